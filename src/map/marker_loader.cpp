/*
 * Turns the current view and settings into markers on screen. A reload builds a query and a cache
 * key from them, shows a cached answer at once if there is one, and otherwise, or when that answer
 * is no longer fresh, sends a request. Both paths end in applyMarkerResult, which merges in the
 * kept own pins, hands the result to the selection controller and announces it. Because loads
 * overlap, code that resumes after a wait first checks that the loader still exists, and marker
 * loads also check that their generation is current.
 */
#include "map/marker_loader.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "map/basemap_tiles.h"
#include "map/globe_markers_box.h"

#include <QSet>

// Kept pins come into play only while the own layer is active and this answer has no own markers.
// With the layer off, nothing is carried on, so switching it back on doesn't revive old pins.
MergedMarkers mergeViewportMarkers(const QList<GlobeMarker> &markers, const QStringList &activeLayers, bool ownActive,
    const QList<GlobeMarker> &keptOwn)
{
    MergedMarkers out;
    QList<GlobeMarker> ownNow;
    for (const GlobeMarker &marker : markers) {
        if (!activeLayers.contains(marker->layer))
            continue;
        out.merged << marker;
        if (marker->layer == QStringView(globe_layer::own))
            ownNow << marker;
    }
    // A view whose answer holds no own markers keeps the last own pins on
    // screen, so panning never makes the diver's own sites blink away.
    out.keptOwn = !ownActive || !ownNow.isEmpty() ? ownNow : keptOwn;
    if (!ownActive)
        return out;
    // Site ids of all layers count here, so a kept pin gives way to a new marker of the same site
    // even if that marker belongs to another layer. When the answer had own markers, the kept list
    // equals them and the loop below adds nothing.
    QSet<QString> seen;
    for (const GlobeMarker &marker : std::as_const(out.merged))
        seen.insert(marker->siteId);
    for (const GlobeMarker &marker : std::as_const(out.keptOwn)) {
        // A cluster stands for sites of the old view only.
        if (marker->clustered > 1 || seen.contains(marker->siteId))
            continue;
        seen.insert(marker->siteId);
        out.merged << marker;
    }
    return out;
}

MarkerLoader::MarkerLoader(HttpKestrovaneApi &api, SignInClock &clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_cache(clock)
    , m_activeLayers(defaultGlobeLayers())
{ }

MarkerLoader::~MarkerLoader() = default;

// While the flat map is shown but has no centre yet, the globe's centre still serves; home is the
// last resort.
LatLng MarkerLoader::viewCenter() const
{
    std::optional<LatLng> centre = m_view.globeCentre;
    if (m_view.flatMapShown && m_view.flatMapCentre)
        centre = m_view.flatMapCentre;
    return centre.value_or(m_home);
}

QString MarkerLoader::bboxForView() const
{
    if (m_view.flatMapShown)
        return markersBboxForOsmZoom(viewCenter(), m_view.flatMapZoom);
    return markersBboxForZoom(viewCenter(), m_view.globeZoom);
}

QCoro::Task<void> MarkerLoader::reload(bool resetSelection)
{
    if (!m_token)
        co_return;
    const QString token = *m_token;
    const QString box = bboxForView();
    // Sorted for the comparison only: the same layers in another order make an equal query. The
    // request itself gets them in their given order.
    QStringList sorted = m_activeLayers;
    sorted.sort();
    const QString layersText = sorted.join(u',');
    const bool compact = m_controller && m_controller->logMode();
    const Query query{box, layersText, m_density, m_ownBundle, m_otherBundle, compact};
    // The last query is set when an answer is applied, not when a request is sent, so a view whose
    // load failed isn't skipped here and can be asked again.
    if (!resetSelection && m_lastQuery == query)
        co_return;
    const QString key
        = globeMarkersCacheKey(box, compact, m_activeLayers, m_ownBundle, m_otherBundle, m_density, spanOfBbox(box));
    // Remembered before any wait, so that applyMarkerResult can tell a pick made during the load
    // from the one this reload should clear.
    if (resetSelection && m_controller)
        m_resetFromPick = m_controller->pickCount();

    bool silent = false;
    bool reset = resetSelection;
    if (const std::optional<GlobePageResult> cached = m_cache.get(key)) {
        applyMarkerResult(*cached, box, compact, layersText, resetSelection);
        [[maybe_unused]] auto horizon = ensureHorizon(token); // runs on by itself
        if (m_cache.isFresh(key))
            co_return;
        // Shown at once; the refresh behind it shows no sign of itself.
        silent = true;
        // The cached answer has already done the reset; the refresh must not clear the selection a
        // second time.
        reset = false;
    }
    co_await fetchMarkers(0, silent, box, key, compact, layersText, reset, token);
}

// The strings are taken by value because the coroutine outlives its caller's references across the
// waits and retries.
QCoro::Task<void> MarkerLoader::fetchMarkers(int attempt, bool silent, QString box, QString key, bool compact,
    QString layersText, bool resetSelection, QString token)
{
    QPointer self(this);
    // Raising the number makes every request still under way stale: its answer is neither cached
    // nor applied, and its failure is dropped without a retry.
    const quint64 generation = ++m_generation;
    if (!silent)
        setStatus(true, std::nullopt);

    // The failure is carried out of the handler because co_await isn't allowed inside a catch
    // block, and the retry below has to wait.
    std::exception_ptr failure;
    try {
        const GlobePageResult result
            = co_await m_api.markers(token, box, m_activeLayers, compact, m_density, m_ownBundle, m_otherBundle);
        // The pointer is tested first, since reading m_generation of a destroyed loader would be
        // invalid.
        if (!self || generation != m_generation)
            co_return;
        m_cache.put(key, result);
        applyMarkerResult(result, box, compact, layersText, resetSelection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_await ensureHorizon(token);
        co_return;
    }
    if (!self || generation != m_generation)
        co_return;

    bool transient = false;
    // Rethrown just to get at the exception object; anything not derived from std::exception
    // counts as not transient.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        transient = isTransientNetworkError(e);
    } catch (...) { }
    // Attempts run 0, 1, 2: after the first failure the wait is 280 ms, after the second 560 ms,
    // and a third failure is final.
    if (attempt < 2 && transient) {
        const std::chrono::milliseconds wait = (attempt + 1) * retryStep;
        co_await pauseStep(wait, m_clock, nullptr);
        if (!self || generation != m_generation)
            co_return;
        co_await fetchMarkers(attempt + 1, silent, box, key, compact, layersText, resetSelection, token);
        co_return;
    }
    // A failed silent refresh leaves the cached markers on screen and reports nothing.
    if (!silent)
        setStatus(false, humanizeApiError(failure));
}

void MarkerLoader::applyMarkerResult(
    const GlobePageResult &result, const QString &box, bool compact, const QString &layersText, bool reset)
{
    m_lastQuery = Query{box, layersText, m_density, m_ownBundle, m_otherBundle, compact};
    const bool ownActive = m_activeLayers.contains(QStringView(globe_layer::own));
    MergedMarkers merged = mergeViewportMarkers(result.items, m_activeLayers, ownActive, m_keptOwn);
    m_keptOwn = std::move(merged.keptOwn);
    m_shown = std::move(merged.merged);
    m_skipped = result.skippedLayers;
    // The error of an earlier load stays until the next visible load starts.
    if (m_loading) {
        m_loading = false;
        emit statusChanged();
    }
    if (m_controller) {
        // What was picked when the reload was asked goes; a pick made while
        // it loaded (a timeline card, a search hit) stays.
        if (reset && m_controller->pickCount() == m_resetFromPick)
            m_controller->clear();
        m_controller->setActiveLayers(m_activeLayers);
        m_controller->setWorldSnapshot(m_shown, m_skipped);
    }
    emit markersChanged();
}

// Keeps the busy flag as it is, and signals nothing when there was no error to clear.
void MarkerLoader::clearError()
{
    if (m_errorText)
        setStatus(m_loading, std::nullopt);
}

void MarkerLoader::setStatus(bool loading, std::optional<QString> error)
{
    m_loading = loading;
    m_errorText = std::move(error);
    emit statusChanged();
}

void MarkerLoader::scheduleViewReload()
{
    // Replacing the timer stops the one of an earlier move.
    m_reloadTimer = m_clock.start(viewSettle, [this] {
        [[maybe_unused]] auto running = reload(false); // runs on by itself
        // Sent once reload first suspends or returns, so the new markers may still be on their
        // way. It is also sent when the query was unchanged and nothing was loaded.
        emit viewReloaded();
    });
}

// Takes the token by value: reload starts this without awaiting it and may end, along with its own
// copy, while the request still runs.
QCoro::Task<void> MarkerLoader::ensureHorizon(QString token)
{
    if (!m_horizonPinsOn || m_horizonLoaded || m_horizonLoading)
        co_return;
    QPointer self(this);
    // Overlapping marker loads each call this; the flag keeps a second request from starting while
    // one is out.
    m_horizonLoading = true;
    try {
        const HorizonBoard board = co_await m_api.getHorizon(token);
        if (!self)
            co_return;
        m_horizonLoaded = true;
        m_horizonSites = board.sites;
        emit horizonChanged();
    } catch (...) {
        // Silent: the wish list stays not loaded, so the next load tries again.
    }
    // Reached after success and failure alike. The loader may have gone during a request that
    // failed, hence the check.
    if (self)
        m_horizonLoading = false;
}

// Without dropping the last query, a reload that keeps the selection would take the unchanged view
// as already loaded. The wish-list sites stay until a new answer replaces them.
void MarkerLoader::forgetLoaded()
{
    m_cache.clear();
    m_horizonLoaded = false;
    m_lastQuery.reset();
}

void MarkerLoader::forgetAccount()
{
    forgetLoaded();
    m_horizonSites.clear();
}
