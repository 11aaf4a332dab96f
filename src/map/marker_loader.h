#pragma once

// Loads the globe's markers for the part of the world in view: the box of the
// view, the marker cache of the last views, the request with its quiet
// retries, the merge that keeps the diver's own pins, and the wish list. The
// globe page owns one, tells it the view and the settings, and draws what it
// announces.
//
// Loads overlap freely: every request raises a generation, and only the
// request whose generation is still current may apply its answer or its
// failure. Every wait runs on the SignInClock, so tests drive time by hand.

#include "api/globe_layers.h"
#include "api/horizon_records.h"
#include "auth/sign_in_clock.h"
#include "map/globe_markers_cache.h"
#include "map/globe_selection.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class HttpKestrovaneApi;

// The markers of an answer that belong to the active layers, followed by the
// own single-site pins of earlier answers when this one has no own markers;
// and the own pins to carry on.
struct MergedMarkers
{
    QList<GlobeMarker> merged;
    QList<GlobeMarker> keptOwn;
};
MergedMarkers mergeViewportMarkers(const QList<GlobeMarker> &markers, const QStringList &activeLayers, bool ownActive,
    const QList<GlobeMarker> &keptOwn);

// Where the globe looks: the 3-D globe's centre and zoom, and while the flat
// map is shown its centre and whole-number zoom.
struct GlobeMarkerView
{
    std::optional<LatLng> globeCentre;
    double globeZoom = 0;
    bool flatMapShown = false;
    std::optional<LatLng> flatMapCentre;
    int flatMapZoom = 6;
};

class MarkerLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds viewSettle{420};
    static constexpr std::chrono::milliseconds retryStep{280};

    MarkerLoader(HttpKestrovaneApi &api, SignInClock &clock, QObject *parent = nullptr);
    ~MarkerLoader() override;

    // ---- What the page tells ----
    void setAccessToken(std::optional<QString> token) { m_token = std::move(token); }
    void setController(GlobeSelectionController *controller) { m_controller = controller; }
    void setView(const GlobeMarkerView &view) { m_view = view; }
    void setHome(LatLng home) { m_home = home; }
    LatLng home() const { return m_home; }
    // Server layer ids in the order they are asked for; never empty.
    void setActiveLayers(QStringList layers) { m_activeLayers = std::move(layers); }
    void setDensity(double density) { m_density = density; }
    void setBundles(qint64 own, qint64 other)
    {
        m_ownBundle = own;
        m_otherBundle = other;
    }
    void setHorizonPinsOn(bool on) { m_horizonPinsOn = on; }

    // ---- What the page reads ----
    const QList<GlobeMarker> &shownMarkers() const { return m_shown; }
    const QStringList &skippedLayers() const { return m_skipped; }
    const QList<GlobeMarker> &keptOwnMarkers() const { return m_keptOwn; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    bool loading() const { return m_loading; }
    const QStringList &activeLayers() const { return m_activeLayers; }
    bool horizonLoaded() const { return m_horizonLoaded; }
    bool horizonLoading() const { return m_horizonLoading; }
    const QList<HorizonSiteView> &horizonSites() const { return m_horizonSites; }
    GlobeMarkersCache &cache() { return m_cache; }
    // The log mode the shown markers were asked in; none before the first answer.
    std::optional<bool> appliedLogMode() const
    {
        return m_lastQuery ? std::optional<bool>(m_lastQuery->compact) : std::nullopt;
    }

    // The centre of the view: the flat map's while it is shown (else the
    // globe's), the globe's otherwise; home when the source has none.
    LatLng viewCenter() const;
    // The box of the view: by globe zoom, or by the flat map's tile zoom.
    QString bboxForView() const;

    // Forgets the failure text of the last load (the banner's close and retry).
    void clearError();
    // Loads the markers of the view. Without resetSelection, a load whose box,
    // layers and settings equal those of the shown markers does nothing.
    QCoro::Task<void> reload(bool resetSelection = true);
    // Reloads (keeping the selection) once the view has been still for 420 ms.
    void scheduleViewReload();
    // Loads the wish list once while its pins are wanted; failures are silent
    // and leave it to the next marker load.
    QCoro::Task<void> ensureHorizon(QString token);
    // Everything on the server may have changed: empties the cache, forgets
    // the wish list and the last query.
    void forgetLoaded();
    // Another sign-in: as forgetLoaded, and the wish-list pins go too. Sends
    // nothing; the next reload asks again.
    void forgetAccount();

signals:
    // The shown markers, skipped layers and kept own pins changed.
    void markersChanged();
    // The busy flag or the error text changed.
    void statusChanged();
    void horizonChanged();
    // The debounced reload of a settled view ran; the page reloads what else
    // follows the view (the temperature layer).
    void viewReloaded();

private:
    struct Query
    {
        QString box;
        QString layers;
        double density = 1.0;
        qint64 ownBundle = 0;
        qint64 otherBundle = 0;
        bool compact = false;
        friend bool operator==(const Query &, const Query &) = default;
    };

    QCoro::Task<void> fetchMarkers(int attempt, bool silent, QString box, QString key, bool compact, QString layersText,
        bool resetSelection, QString token);
    void applyMarkerResult(
        const GlobePageResult &result, const QString &box, bool compact, const QString &layersText, bool reset);
    void setStatus(bool loading, std::optional<QString> error);

    HttpKestrovaneApi &m_api;
    SignInClock &m_clock;
    GlobeMarkersCache m_cache;
    QPointer<GlobeSelectionController> m_controller;
    std::optional<QString> m_token;
    GlobeMarkerView m_view;
    LatLng m_home = defaultGlobeHome;
    QStringList m_activeLayers;
    double m_density = 1.0;
    qint64 m_ownBundle = 0;
    qint64 m_otherBundle = 0;
    bool m_horizonPinsOn = true;

    QList<GlobeMarker> m_shown;
    QStringList m_skipped;
    QList<GlobeMarker> m_keptOwn;
    std::optional<QString> m_errorText;
    bool m_loading = false;
    std::optional<Query> m_lastQuery;
    quint64 m_generation = 0;
    // The controller's pick count when the newest resetting reload was asked.
    quint64 m_resetFromPick = 0;

    bool m_horizonLoaded = false;
    bool m_horizonLoading = false;
    QList<HorizonSiteView> m_horizonSites;

    std::unique_ptr<SignInClock::Timer> m_reloadTimer;
};
