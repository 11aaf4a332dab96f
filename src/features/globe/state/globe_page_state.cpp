/*
 * Runs the globe page: camera moves, taps, selection changes and settings become marker loads, and
 * what was loaded becomes pins. A move asked for here first records the view being left; viewMoved
 * then gives the loader the new view and schedules a reload, and the loader's signal leads to
 * syncPoints, which redraws. Whether m_display.flatMapZoom holds a value decides if the globe or
 * the flat map is the one shown. The selection controller is shared, so onGlobe reacts to its
 * changes whoever made them. Coroutines that use the page after an await first check a QPointer to
 * it.
 */
#include "features/globe/state/globe_page_state.h"

#include "api/dive_social_records.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "data/location_source.h"
#include "features/globe/state/globe_pin_picker.h"
#include "features/globe/state/globe_temperature.h"
#include "features/globe/state/timeline_loader.h"
#include "map/globe_markers_box.h"
#include "map/globe_view.h"
#include "map/marker_loader.h"

#include <QEasingCurve>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// Gives defaultGlobeHome at each step that yields no position: no source, an unavailable one, or
// no location found. Exceptions are left to the caller. The source is taken by value so that the
// coroutine itself keeps it alive across both awaits.
QCoro::Task<LatLng> askPosition(std::shared_ptr<LocationSource> source)
{
    if (!source)
        co_return defaultGlobeHome;
    const bool available = co_await source->isAvailable();
    if (!available)
        co_return defaultGlobeHome;
    const std::optional<DeviceLocation> found = co_await source->current();
    if (!found)
        co_return defaultGlobeHome;
    co_return LatLng{found->latitude, found->longitude};
}

// Falls back to the highlighted site when neither a site nor a cluster is selected, which the
// display set's function of the same name does not do.
std::optional<QString> selectedSiteId(const GlobeSelectionController &selection)
{
    if (const auto &picked = selection.selection()) {
        if (const auto *site = std::get_if<SiteSelection>(&*picked))
            return site->siteId;
        if (const auto *cluster = std::get_if<ClusterSelection>(&*picked))
            return cluster->siteId;
    }
    return selection.highlightedSiteId();
}

} // namespace

QCoro::Task<LatLng> resolveUserCoordinates(
    std::shared_ptr<LocationSource> source, SignInClock &clock, std::chrono::milliseconds limit)
{
    // The await has to stand inside the try, because a failure of the task surfaces at the
    // co_await and not where the task is made.
    try {
        QCoro::Task<LatLng> asking = askPosition(std::move(source));
        co_return co_await limitedStep(std::move(asking), clock, limit, nullptr);
    } catch (...) {
        // Refused, failed or too late: the page never waits on the position.
        co_return defaultGlobeHome;
    }
}

// The view and the selection controller are not owned and must outlive the page, while the loader,
// the picker and the temperature layer are made with it as their parent. m_seenReloads starts at
// the controller's present count, so reloads counted before the page existed trigger nothing here.
GlobePageState::GlobePageState(HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection,
    GlobeView &view, SignInClock &clock, std::shared_ptr<LocationSource> location, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(session)
    , m_selection(selection)
    , m_view(view)
    , m_clock(clock)
    , m_location(std::move(location))
    , m_loader(new MarkerLoader(api, clock, this))
    , m_picker(new GlobePinPicker(api, clock, selection, this))
    , m_temperature(new GlobeTemperatureLayer(api, this))
    // The preferences answer at once, so the first load already asks with them.
    , m_settings(GlobeSettings::load())
    , m_seenReloads(selection.reloadCount())
{
    m_display.controller = &m_selection;
    m_display.horizonPinsOn = true;
    m_display.timelineShown = m_display.timelineShown || m_settings.timeline();

    m_loader->setAccessToken(m_session.accessToken);
    m_loader->setController(&m_selection);
    m_loader->setDensity(m_settings.density());
    m_loader->setBundles(m_settings.ownBundle(), m_settings.otherBundle());
    m_loader->setHome(m_home);
    m_loader->setHorizonPinsOn(m_display.horizonPinsOn);
    m_loader->setView({.globeCentre = m_view.center(), .globeZoom = m_view.zoom()});

    m_picker->setAccessToken(m_session.accessToken);
    m_picker->setMarkerSettings(m_settings.density(), m_settings.ownBundle(), m_settings.otherBundle());
    // Both callbacks read m_display when the picker calls them, so they answer from the lists that
    // syncPoints last filled in.
    m_picker->setLayerForSite([this](const QString &siteId) { return m_display.layerForSite(siteId); });
    m_picker->setScreenMembers(
        [this](const ClusterSelection &cluster) { return m_display.screenClusterMembers(cluster); });
    m_temperature->setAccessToken(m_session.accessToken);

    connect(&m_view, &GlobeView::loaded, this, &GlobePageState::onGlobeLoaded);
    connect(&m_view, &GlobeView::zoomChanged, this, &GlobePageState::onGlobeZoom);
    connect(&m_view, &GlobeView::itemTapped, this, [this](const QString &id) {
        // The table holds the markers of the last globe redraw, and an id that is not among them
        // is ignored.
        const auto found = m_itemMarkers.constFind(id);
        if (found != m_itemMarkers.constEnd())
            pinTapped(*found);
    });
    connect(&m_view, &GlobeView::globeTapped, this, [this](LatLng position) { globeTapped(position); });
    // A tap beside the globe has no position. It still clears the selection and can complete a
    // double click, which then zooms in without turning.
    connect(&m_view, &GlobeView::spaceTapped, this, [this] { globeTapped(std::nullopt); });
    connect(m_loader, &MarkerLoader::markersChanged, this, &GlobePageState::syncPoints);
    // A refused layer is named as one to confirm.
    connect(m_loader, &MarkerLoader::markersChanged, this, &GlobePageState::controlsChanged);
    connect(m_loader, &MarkerLoader::horizonChanged, this, &GlobePageState::syncPoints);
    // The temperatures are loaded for the box of the current view, so a reload for a moved view
    // has to fetch them again.
    connect(m_loader, &MarkerLoader::viewReloaded, this, [this] {
        if (m_temperature->isOn())
            loadTemperature();
    });
    connect(m_temperature, &GlobeTemperatureLayer::changed, this, [this] {
        syncPoints();
        emit controlsChanged();
    });

    // Bound for good: the shell makes one controller and one page.
    m_selection.setActiveLayers(m_loader->activeLayers());
    m_selection.setHome(m_home);
    // Connected last, so that whatever the two calls above announce does not reach onGlobe while
    // the page is still being built.
    connect(&m_selection, &GlobeSelectionController::changed, this, &GlobePageState::onGlobe);
}

GlobePageState::~GlobePageState() = default;

// The markers do not wait for the position: they are asked for with the home known so far, and
// locateUser moves the home and the globe once it has an answer.
void GlobePageState::start()
{
    [[maybe_unused]] auto locating = locateUser(); // runs on by itself
    reloadMarkers(true);
    if (m_display.timelineShown)
        loadTimeline();
}

QCoro::Task<void> GlobePageState::locateUser()
{
    // The page can be destroyed while the position is awaited. self is null then, and no member
    // may be touched.
    QPointer self(this);
    const LatLng found = co_await resolveUserCoordinates(m_location, m_clock, locateLimit);
    if (!self)
        co_return;
    m_home = found;
    m_selection.setHome(found);
    m_loader->setHome(found);
    m_view.turnTo(found, false);
}

void GlobePageState::setSession(const Session &session)
{
    // Compared before m_session is overwritten. A session with the same token and user is stored
    // too, but what was loaded stays valid.
    const bool sameAccount = session.accessToken == m_session.accessToken && session.userId == m_session.userId;
    m_session = session;
    if (sameAccount)
        return;
    m_loader->setAccessToken(session.accessToken);
    m_picker->setAccessToken(session.accessToken);
    m_temperature->setAccessToken(session.accessToken);
    // What was loaded under the other sign-in is asked again by the next
    // reload; nothing is sent from here.
    m_loader->forgetAccount();
}

void GlobePageState::onGlobeLoaded()
{
    // Camera calls before the view was on the screen were lost.
    m_attached = true;
    m_view.turnTo(m_home, false);
    // Relies on m_attached being set above, since applySpin does nothing before that.
    applySpin();
    syncPoints();
}

// Handles a change in steps and stops at the first that calls for other markers: the own layer
// missing in log mode, markers loaded for the other mode, or a new reload count. Only a change
// that gets past all three reaches the camera, the spin and the cluster's members.
void GlobePageState::onGlobe()
{
    const bool logMode = m_selection.logMode();
    if (logMode && !m_loader->activeLayers().contains(QStringView(globe_layer::own))) {
        // The logbook is about the diver's own dives: their pins come back on.
        QStringList layers = m_loader->activeLayers();
        layers.append(QString::fromUtf16(globe_layer::own));
        // This also hands the layers to the controller, which may call this listener again. The
        // loader has the own layer by then, so the branch is not entered a second time.
        setActiveLayers(layers);
        reloadMarkers(false);
        return;
    }
    if (const std::optional<bool> applied = m_loader->appliedLogMode(); applied && *applied != logMode) {
        // The markers follow the mode once it has held for a turn, so a quick
        // switch there and back asks for nothing.
        m_logModeCheck = m_clock.start(0ms, [this, logMode] {
            // Both modes are read again when the timer fires: after a switch back, or a load that
            // has applied the mode meanwhile, there is nothing left to ask for.
            const std::optional<bool> shown = m_loader->appliedLogMode();
            if (m_selection.logMode() == logMode && shown && *shown != logMode)
                reloadMarkers(false);
        });
        syncPoints();
        return;
    }
    // A count is compared and not a flag, so several requests made before this runs, say from 3 to
    // 5, lead to one reload.
    if (m_selection.reloadCount() != m_seenReloads) {
        // Something on the server changed: everything loads anew.
        m_seenReloads = m_selection.reloadCount();
        m_loader->forgetLoaded();
        reloadMarkers(true);
        if (m_display.timelineShown)
            loadTimeline();
        return;
    }
    syncPoints();

    // The camera target wins over a focus asked for with it; taking both
    // announces nothing, so no second call of this listener follows.
    if (const auto camera = m_selection.pendingCamera()) {
        const GlobeCameraTarget target = *camera;
        m_selection.consumePendingCamera();
        applyCamera(target);
    } else if (const auto focus = m_selection.pendingFocus()) {
        const LatLng position = *focus;
        m_selection.consumePendingCamera();
        focusSelection(position);
    }

    applySpin();

    // A cluster picked anywhere loads its members here; one picked by a pin
    // click is already loading them.
    if (const auto &picked = m_selection.selection()) {
        // This listener runs on every change of the selection, so members that are resolved, known
        // to be unavailable or already being fetched must not be asked for again.
        if (const auto *cluster = std::get_if<ClusterSelection>(&*picked); cluster && !cluster->resolved
            && !cluster->membersUnavailable && m_picker->expandingClusterId() != cluster->siteId) {
            [[maybe_unused]] auto running = m_picker->expand(*cluster); // runs on by itself
        }
    }
}

// Changes only the centre and keeps the zoom, on the globe as on the flat map, where the empty
// second argument stands for an unchanged zoom.
void GlobePageState::focusSelection(LatLng position)
{
    noteLeaving();
    if (m_display.flatMapZoom) {
        m_flatMapCentre = position;
        emit flatMapTurned(position, std::nullopt);
        return;
    }
    turnGlobe(position, focusTurnMs);
    viewMoved();
}

void GlobePageState::onGlobeZoom(double)
{
    // The code itself sets the hidden globe's zoom while the flat map is open, and that is no move
    // of the view the diver sees.
    if (!m_display.flatMapZoom)
        viewMoved();
}

void GlobePageState::reloadMarkers(bool resetSelection)
{
    [[maybe_unused]] auto running = m_loader->reload(resetSelection); // runs on by itself
}

void GlobePageState::loadTimeline()
{
    emit timelineReloadRequested();
    [[maybe_unused]] auto running = loadTimelineEvents(); // runs on by itself
}

// Loads in two stages: the local events are shown as soon as they arrive, then the feed's are
// merged in. One load runs at a time. Calls made meanwhile only set m_timelineAgain, so three of
// them lead to a single repeat at the end.
QCoro::Task<void> GlobePageState::loadTimelineEvents()
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || !m_display.timelineShown)
        co_return;
    if (m_timelineRunning) {
        m_timelineAgain = true;
        co_return;
    }
    m_timelineRunning = true;
    // The spinner is for an empty timeline only; a reload leaves the old events on show until the
    // new ones replace them.
    if (m_display.timeline.isEmpty()) {
        m_timelineLoading = true;
        emit timelineChanged();
    }
    QPointer self(this);
    const QString token = *m_session.accessToken;
    try {
        const QList<TimelineEvent> local = co_await loadLocalTimelineEvents(m_api, token, m_loader->shownMarkers());
        // The timeline may have been switched off during the await, and late events must not bring
        // it back. The same test follows the feed's await.
        if (self && m_display.timelineShown) {
            m_display.timeline = capTimelineEvents(local);
            m_timelineLoading = false;
            syncPoints();
            emit timelineChanged();
            const FeedTimelineEvents feed = co_await loadFeedTimelineEvents(m_api, token);
            if (self && m_display.timelineShown) {
                // The cap is applied anew to all local events plus the feed's, not to the list
                // that was already capped above.
                m_display.timeline = capTimelineEvents(local + feed.items, feed.failed);
                syncPoints();
                emit timelineChanged();
            }
        }
    } catch (...) {
        // The previous events stay; only the spinner stops.
        if (self) {
            m_timelineLoading = false;
            emit timelineChanged();
        }
    }
    if (!self)
        co_return;
    m_timelineRunning = false;
    // Has to follow the reset of m_timelineRunning, or the repeated call would only set the flag
    // again and return.
    if (m_timelineAgain && m_display.timelineShown) {
        m_timelineAgain = false;
        co_await loadTimelineEvents();
    }
}

QCoro::Task<void> GlobePageState::toggleTimeline()
{
    const bool on = !m_display.timelineShown;
    m_display.timelineShown = on;
    emit timelineChanged();
    emit controlsChanged();
    // Stored before the load, so a page gone meanwhile still remembers it.
    m_settings.setTimeline(on);
    if (on) {
        co_await loadTimelineEvents();
        co_return;
    }
    // Keeps a load that is still running from starting another when it ends.
    m_timelineAgain = false;
    m_timelineLoading = false;
    m_display.timeline.clear();
    syncPoints();
    emit timelineChanged();
}

void GlobePageState::setTimelineHeart(const QString &id, qint64 count, bool hearted)
{
    // An id that is no longer in the list matches nothing, so an answer that arrives after the
    // timeline was cleared changes no event.
    for (TimelineEvent &shown : m_display.timeline) {
        if (shown.id == id) {
            shown.heartCount = count;
            shown.hearted = hearted;
        }
    }
    emit timelineChanged();
}

// Shows the change before the server has answered. The answer's count then replaces the assumed
// one, or after a failure the old state is put back. event is a copy taken by value, so it still
// holds the state from before the tap when the await ends.
QCoro::Task<void> GlobePageState::toggleTimelineHeart(TimelineEvent event)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || !event.diveId || !event.canHeart
        || m_heartSaves.contains(event.id))
        co_return;
    const bool on = !event.hearted;
    // Taking a heart back turns a count of 5 into 4, while a count of 0 stays 0 and does not go
    // negative.
    const qint64 count = on ? event.heartCount + 1 : std::max<qint64>(0, event.heartCount - 1);
    m_heartSaves.insert(event.id);
    setTimelineHeart(event.id, count, on);
    QPointer self(this);
    const QString token = *m_session.accessToken;
    try {
        // Named: the task must outlive the await it is resumed from.
        QCoro::Task<DiveHeart> saving
            = on ? m_api.setDiveHeart(token, *event.diveId) : m_api.clearDiveHeart(token, *event.diveId);
        const DiveHeart answer = co_await std::move(saving);
        if (!self)
            co_return;
        setTimelineHeart(event.id, answer.heartCount, answer.hearted);
    } catch (...) {
        if (!self)
            co_return;
        setTimelineHeart(event.id, event.heartCount, event.hearted);
        emit timelineNotice(humanizeApiError(std::current_exception()));
    }
    // Reached after an answer and after a failure alike; without it the event's heart could not be
    // tapped again.
    m_heartSaves.remove(event.id);
}

void GlobePageState::focusTimelineSite(const TimelineEvent &event)
{
    if (!event.siteId || !event.position)
        return;
    // The diver's own dives and sites are the own layer's, whether or not the
    // globe has loaded their pins yet.
    const bool own = event.kind == u"dive" || event.kind == u"site";
    const QString layer = own ? QString::fromUtf16(globe_layer::own) : m_display.layerForSite(*event.siteId);
    // The camera is not moved from here. The focus requested at the end stays with the controller,
    // and onGlobe turns the view when it finds it pending.
    m_selection.highlightSite(*event.siteId);
    SiteSelection site;
    site.siteId = *event.siteId;
    site.layer = layer;
    site.position = *event.position;
    site.name = event.title;
    site.diveCount = event.diveId ? 1 : 0;
    site.photo = event.imageUrl;
    m_selection.select(site, event.diveId);
    m_selection.requestFocus(*event.position);
}

// The only place that copies the loader's lists into m_display, so a change to the markers, the
// layers, the temperatures or flatMapZoom shows only after a call. It feeds either the flat map or
// the globe, never both; while the map is open the globe keeps its last items.
void GlobePageState::syncPoints()
{
    m_display.shownMarkers = m_loader->shownMarkers();
    m_display.keptOwnMarkers = m_loader->keptOwnMarkers();
    m_display.activeLayers = m_loader->activeLayers();
    m_display.horizonSites = m_loader->horizonSites();

    const QList<GlobeMarker> visible = m_display.visibleMarkers();
    if (m_display.flatMapZoom) {
        GlobeFlatMapPoints points;
        points.markers = visible;
        points.selectedSiteId = selectedSiteId(m_selection);
        if (m_display.horizonPinsOn) {
            for (const HorizonSiteView &site : std::as_const(m_display.horizonSites))
                points.wishListSiteIds.insert(site.siteId);
        }
        if (m_temperature->isOn())
            points.cells = m_temperature->cells();
        points.days = m_temperature->days();
        points.depthLabel = m_temperature->depthLabel();
        m_flatMapPoints = std::move(points);
        emit flatMapPointsChanged();
        return;
    }
    // Table and items must come from the same markers and the same globeItemId, or a tapped id
    // would not find its pin. items() works out the visible markers a second time, from fields
    // that have not changed since.
    m_itemMarkers.clear();
    m_itemMarkers.reserve(visible.size());
    for (const GlobeMarker &marker : visible)
        m_itemMarkers.insert(globeItemId(marker), marker);
    QList<GlobeItem> items = m_display.items();
    // An unset m_fahrenheit counts as false.
    items.append(m_temperature->items(m_fahrenheit && m_fahrenheit()));
    m_view.replaceItems(items);
}

void GlobePageState::pinTapped(GlobeMarker marker)
{
    // A copy: picking redraws the pins, and with them the marker a click came from.
    const std::optional<GlobeCameraTarget> camera = m_picker->tap(marker);
    // The views report a click on a pin as the pin's alone: no tap on the
    // globe or the map follows to reset the flag. Nor does it start a
    // double click.
    m_selection.resetPinHandled();
    m_lastGlobeTap.reset();
    if (camera)
        applyCamera(*camera);
}

// A tap that no pin took clears the selection, and a second one within doubleClickWindow also
// zooms in. The stored time is dropped after that, so a third quick tap begins a new pair and does
// not zoom again.
void GlobePageState::globeTapped(std::optional<LatLng> position)
{
    const bool pinHandled = m_selection.pinHandled();
    if (!pinHandled
        && (m_selection.hasSelection() || m_selection.highlightedSiteId() || m_selection.highlightedDiveId()))
        m_selection.clear();
    const std::chrono::milliseconds now = m_clock.now();
    if (!pinHandled && m_lastGlobeTap && now - *m_lastGlobeTap < doubleClickWindow) {
        zoomInAt(position);
        m_lastGlobeTap.reset();
        m_selection.resetPinHandled();
        return;
    }
    m_lastGlobeTap = pinHandled ? std::nullopt : std::optional(now);
    m_selection.resetPinHandled();
}

void GlobePageState::flatMapTapped()
{
    dismissSelection();
}

void GlobePageState::dismissSelection()
{
    if (m_selection.hasSelection() || m_selection.highlightedSiteId() || m_selection.highlightedDiveId())
        m_selection.clear();
    m_selection.resetPinHandled();
}

// True means that the turn was used up by opening the flat map. A strong turn opens it one level
// early, as soon as one more step would reach enterStepZoom; a weaker one needs the globe to be at
// enterWheelZoom already.
bool GlobePageState::wheelTurned(int delta)
{
    // Downwards the globe zooms out by itself.
    if (m_display.flatMapZoom || delta <= 0)
        return false;
    const double zoom = m_view.zoom();
    if (zoom >= enterWheelZoom || (delta >= strongWheelDelta && zoom + 1 >= enterStepZoom)) {
        enterMap();
        return true;
    }
    return false;
}

void GlobePageState::dismissMarkerError()
{
    m_loader->clearError();
}

void GlobePageState::retryMarkers()
{
    m_loader->clearError();
    reloadMarkers(false);
}

GlobeViewpoint GlobePageState::snapshot() const
{
    // While the globe turns, its target is taken and not the centre it is passing, so a view
    // recorded halfway is the one the turn was heading for.
    const LatLng centre = m_display.flatMapZoom ? m_flatMapCentre : m_turnTarget.value_or(m_view.center());
    return GlobeViewpoint{
        .latitude = centre.latitude,
        .longitude = centre.longitude,
        .globeZoom = m_view.zoom(),
        .flatMapZoom = m_display.flatMapZoom,
    };
}

// Must run before the camera or flatMapZoom changes, because snapshot reads the live state.
void GlobePageState::noteLeaving()
{
    m_history.leave(snapshot());
    emit controlsChanged();
}

void GlobePageState::scheduleHistorySettle()
{
    // Restarted by every move, so a burst of moves settles once.
    m_settleTimer = m_clock.start(historySettle, [this] {
        m_history.settled(snapshot());
        emit controlsChanged();
    });
}

// A target with a map zoom opens or moves the flat map. One without turns the globe if that is
// shown; over an open map it only moves the map's centre, and its globe zoom is not used.
void GlobePageState::applyCamera(const GlobeCameraTarget &target)
{
    noteLeaving();
    if (target.flatMapZoom) {
        showFlatMap(target.position, *target.flatMapZoom);
        // The hidden globe follows to the same place at its closest zoom, so it is already there
        // when the map closes.
        m_view.setZoom(GlobeView::maxZoom, false);
        m_view.turnTo(target.position, m_animations);
    } else if (!m_display.flatMapZoom) {
        m_view.setZoom(std::clamp(target.globeZoom, GlobeView::minZoom, GlobeView::maxZoom), m_animations);
        turnGlobe(target.position, focusTurnMs);
    } else {
        m_flatMapCentre = target.position;
        emit flatMapTurned(target.position, std::nullopt);
    }
    viewMoved();
}

void GlobePageState::nudgeGlobeZoom(int step)
{
    const double next = m_view.zoom() + step;
    // Tested on the unclamped value: a step in that reaches enterStepZoom changes to the flat map
    // and does not stop at the globe's own limit.
    if (step > 0 && next >= enterStepZoom) {
        enterMap();
        return;
    }
    const double clamped = std::clamp(next, GlobeView::minZoom, GlobeView::maxZoom);
    // Already at the end of the range: nothing is recorded or reloaded.
    if (clamped == m_view.zoom())
        return;
    noteLeaving();
    m_view.setZoom(clamped, m_animations);
    viewMoved();
}

void GlobePageState::zoomInAt(std::optional<LatLng> position)
{
    // The view left is the one before the turn: recorded once, before anything
    // moves, so "Previous view" comes back to it and not to the clicked spot.
    const double next = m_view.zoom() + 1;
    if (next >= enterStepZoom) {
        // enterMap records the view being left by itself, so noteLeaving is called only on the
        // path below.
        enterMap(position);
        return;
    }
    noteLeaving();
    if (position)
        turnGlobe(*position, std::nullopt);
    m_view.setZoom(std::min(next, GlobeView::maxZoom), m_animations);
    viewMoved();
}

void GlobePageState::nudgeFlatMapZoom(int step)
{
    if (!m_display.flatMapZoom)
        return;
    const int level = *m_display.flatMapZoom;
    // A step out from the lowest map level leads back to the globe. At flatMapStartZoom, step -1
    // leaves the map, while one level higher it only lowers the zoom.
    if (step < 0 && level <= flatMapStartZoom) {
        exitMap();
        // Behind the map the globe stood at its closest zoom, so it is pulled back once the map
        // has closed.
        m_view.setZoom(exitGlobeZoom, m_animations);
        viewMoved();
        return;
    }
    const int next = std::clamp(level + step, flatMapStartZoom, flatMapMaxZoom);
    if (next == level)
        return;
    noteLeaving();
    m_display.flatMapZoom = next;
    m_lastFlatMapZoom = next;
    emit flatMapTurned(m_flatMapCentre, next);
    viewMoved();
    syncPoints();
}

// With no earlier view to return to, the camera stays where it is.
void GlobePageState::goBackView()
{
    const std::optional<GlobeViewpoint> view = m_history.pop();
    emit controlsChanged();
    if (view)
        restoreViewpoint(*view);
}

void GlobePageState::restoreViewpoint(const GlobeViewpoint &view)
{
    const LatLng position{view.latitude, view.longitude};
    if (view.flatMapZoom) {
        showFlatMap(position, *view.flatMapZoom);
        m_view.setZoom(GlobeView::maxZoom, false);
        m_view.turnTo(position, m_animations);
    } else {
        // The map is only hidden: it stays, unseen, where a later entry or a
        // step back finds it.
        hideFlatMap(false);
        m_view.setZoom(std::clamp(view.globeZoom, GlobeView::minZoom, GlobeView::maxZoom), false);
        turnGlobe(position, focusTurnMs);
    }
    // The settle after it makes the restored view the current one.
    viewMoved();
}

QCoro::Task<void> GlobePageState::focusHere()
{
    noteLeaving();
    if (m_settings.spin()) {
        m_settings.setSpin(false);
        applySpin();
    }
    // Goes to the home already known without waiting for the position; the view moves a second
    // time only if the answer differs enough.
    applyHomeView();
    emit controlsChanged();

    QPointer self(this);
    const LatLng found = co_await resolveUserCoordinates(m_location, m_clock, locateLimit);
    if (!self)
        co_return;
    // Both axes must be within homeMovedDegrees for the view to stay; a larger change of the
    // latitude or the longitude alone moves the home.
    if (std::abs(found.latitude - m_home.latitude) < homeMovedDegrees
        && std::abs(found.longitude - m_home.longitude) < homeMovedDegrees)
        co_return;
    m_home = found;
    m_selection.setHome(found);
    m_loader->setHome(found);
    applyHomeView();
}

// exitMap comes first because it turns the globe to the map's centre, a target that the turn home
// then replaces. Before the view has loaded no turn is made here, as onGlobeLoaded turns to m_home
// itself.
void GlobePageState::applyHomeView()
{
    exitMap(false);
    m_view.resetPan();
    m_view.setZoom(0, false);
    if (m_attached)
        turnGlobe(m_home, homeTurnMs);
    viewMoved();
}

void GlobePageState::toggleSpin()
{
    m_settings.setSpin(!m_settings.spin());
    applySpin();
    emit controlsChanged();
}

// Brings the view in line with what is wanted and may be called at any time, since m_rotating
// makes a repeated call do nothing. A selection only pauses the spin: the setting stays on, so the
// next call without a selection starts it again.
void GlobePageState::applySpin()
{
    if (!m_attached)
        return;
    const bool wanted = m_settings.spin() && !m_display.flatMapZoom && !m_selection.hasSelection();
    if (wanted && !m_rotating) {
        // The spin moves the centre on: a finished turn's target is stale.
        m_turnTarget.reset();
        m_view.startSpin(spinSpeed);
        m_rotating = true;
    } else if (!wanted && m_rotating) {
        m_view.stopSpin();
        m_rotating = false;
    }
}

// The loader and the controller are each given the layers, so both must be told here or they would
// disagree. Nothing is loaded from here; the callers reload.
void GlobePageState::setActiveLayers(QStringList layers)
{
    m_loader->setActiveLayers(layers);
    m_selection.setActiveLayers(std::move(layers));
    emit controlsChanged();
}

void GlobePageState::toggleLayer(const QString &layer)
{
    QStringList layers = m_loader->activeLayers();
    if (layers.contains(layer))
        layers.removeAll(layer);
    else
        layers.append(layer);
    // At least one layer stays on: switching off own when it is the only one empties the list, and
    // own is put back.
    if (layers.isEmpty())
        layers.append(layer);
    setActiveLayers(layers);
    reloadMarkers(true);
}

void GlobePageState::setDensity(double sliderValue)
{
    // The setter's answer decides, so a slider value that changes nothing sets off no reload. The
    // two bundle sliders work alike.
    if (m_settings.setDensity(sliderValue))
        markerSettingsChanged();
}

void GlobePageState::setOwnBundle(double sliderValue)
{
    if (m_settings.setOwnBundle(sliderValue))
        markerSettingsChanged();
}

void GlobePageState::setOtherBundle(double sliderValue)
{
    if (m_settings.setOtherBundle(sliderValue))
        markerSettingsChanged();
}

// The picker gets the same three values as the loader, so that a cluster's members are asked for
// under the settings its pin was loaded with.
void GlobePageState::markerSettingsChanged()
{
    m_loader->setDensity(m_settings.density());
    m_loader->setBundles(m_settings.ownBundle(), m_settings.otherBundle());
    m_picker->setMarkerSettings(m_settings.density(), m_settings.ownBundle(), m_settings.otherBundle());
    reloadMarkers(false);
    emit controlsChanged();
}

void GlobePageState::toggleTemperature()
{
    m_temperature->setOn(!m_temperature->isOn());
    if (m_temperature->isOn())
        loadTemperature();
    // Switching off takes the cells away at once. After switching on, the loaded cells arrive
    // through the layer's changed signal, which calls syncPoints again.
    syncPoints();
    emit controlsChanged();
}

void GlobePageState::setTemperatureMode(double sliderValue)
{
    // The setter stands first in the condition so that it also runs while the layer is off; the
    // new stop is then passed on without a load.
    if (m_temperature->setModeStop(sliderValue) && m_temperature->isOn())
        loadTemperature();
    emit controlsChanged();
}

void GlobePageState::setTemperatureDepth(double sliderValue)
{
    if (m_temperature->setDepthStop(sliderValue) && m_temperature->isOn())
        loadTemperature();
    emit controlsChanged();
}

void GlobePageState::toggleHorizonPins()
{
    m_display.horizonPinsOn = !m_display.horizonPinsOn;
    m_loader->setHorizonPinsOn(m_display.horizonPinsOn);
    // Only switching on needs a load. Switching off is done by the redraw below, since the display
    // set leaves these pins out by itself.
    if (m_display.horizonPinsOn)
        reloadMarkers(false);
    syncPoints();
    emit controlsChanged();
}

void GlobePageState::loadTemperature()
{
    [[maybe_unused]] auto running = m_temperature->load(m_loader->bboxForView()); // runs on by itself
}

// Opens the map, or moves the one that is open. The second path neither records a view nor reports
// a move, so the callers finish with viewMoved.
void GlobePageState::showFlatMap(LatLng centre, int zoom)
{
    if (!m_display.flatMapZoom) {
        enterMap(centre, zoom);
        return;
    }
    m_flatMapCentre = centre;
    m_display.flatMapZoom = zoom;
    m_lastFlatMapZoom = zoom;
    emit flatMapTurned(centre, zoom);
    syncPoints();
}

void GlobePageState::enterMap(std::optional<LatLng> centre, int zoom)
{
    if (m_display.flatMapZoom)
        return;
    // Has to come before flatMapZoom is set, or snapshot would describe the map and not the globe
    // view being left.
    noteLeaving();
    // The street map stops the spin for good, without changing what is stored.
    if (m_settings.spin())
        m_settings.setSpin(false, false);
    // A map still fading out is taken up again.
    m_mapExitTimer.reset();
    // Without a given centre the map opens where the globe is heading, or where it looks when no
    // turn target is set.
    m_flatMapCentre = centre.value_or(m_turnTarget.value_or(m_view.center()));
    m_view.setZoom(GlobeView::maxZoom, false);
    m_display.flatMapZoom = zoom;
    m_lastFlatMapZoom = zoom;
    applySpin();
    emit flatMapOpened(m_flatMapCentre, zoom);
    viewMoved();
    syncPoints();
    emit controlsChanged();
}

void GlobePageState::exitMap(bool animateGlobe)
{
    if (!m_display.flatMapZoom)
        return;
    // While a view is being restored, leaving records nothing.
    noteLeaving();
    // Copied first, since a receiver of the signals that hideFlatMap sends could call flatMapMoved
    // and change the member.
    const LatLng centre = m_flatMapCentre;
    hideFlatMap();
    // Set before viewMoved, so the markers load for the map's old centre even while the globe is
    // still turning there.
    m_turnTarget = centre;
    m_view.turnTo(centre, animateGlobe && m_animations);
    viewMoved();
    applySpin();
    emit controlsChanged();
}

// Closing has two stages: flatMapClosed goes out at once and flatMapRemoved after mapRemoval,
// unless the map was opened again meanwhile. With removeLater false the second is not sent.
// flatMapZoom is reset before syncPoints, so the pins go to the globe again, without the map's
// clustering.
void GlobePageState::hideFlatMap(bool removeLater)
{
    if (!m_display.flatMapZoom)
        return;
    m_display.flatMapZoom.reset();
    emit flatMapClosed();
    if (removeLater) {
        m_mapExitTimer = m_clock.start(mapRemoval, [this] {
            if (!m_display.flatMapZoom)
                emit flatMapRemoved();
        });
    }
    syncPoints();
}

void GlobePageState::flatMapMoved(LatLng centre)
{
    m_flatMapCentre = centre;
    viewMoved();
}

void GlobePageState::flatMapZoomed(int zoom)
{
    if (!m_display.flatMapZoom)
        return;
    viewMoved();
    if (*m_display.flatMapZoom == zoom)
        return;
    m_display.flatMapZoom = zoom;
    m_lastFlatMapZoom = zoom;
    syncPoints();
}

void GlobePageState::dragStarted()
{
    // From here on the diver moves the globe, so the last turn's target no longer tells where it
    // looks; snapshot and viewMoved read the view's own centre again.
    m_turnTarget.reset();
}

// The target is stored before the turn starts, so that snapshot and viewMoved use the destination.
// It stays set when the turn has ended, until a drag or the start of the spin clears it.
void GlobePageState::turnGlobe(LatLng position, std::optional<int> ms)
{
    m_turnTarget = position;
    const QEasingCurve curve(QEasingCurve::InOutCubic);
    m_view.turnTo(position, m_animations, ms, curve);
}

// Callers must have updated the turn target, m_flatMapCentre and flatMapZoom first, because the
// loader's view is put together from them here. The loader gets that view before the reload is
// scheduled, so the reload asks for the new place.
void GlobePageState::viewMoved()
{
    // While the globe turns, the markers load for where it is going.
    GlobeMarkerView view{.globeCentre = m_turnTarget.value_or(m_view.center()), .globeZoom = m_view.zoom()};
    if (m_display.flatMapZoom) {
        view.flatMapShown = true;
        view.flatMapCentre = m_flatMapCentre;
        view.flatMapZoom = *m_display.flatMapZoom;
    }
    m_loader->setView(view);
    m_loader->scheduleViewReload();
    scheduleHistorySettle();
}
