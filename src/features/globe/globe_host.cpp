#include "features/globe/globe_host.h"

#include "features/globe/globe_map.h"
#include "map/globe_markers_box.h"
#include "map/globe_selection.h"
#include "map/marker_loader.h"
#include "shell/app_window.h"
#include "widgets/software_globe_view.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QSet>
#include <QWheelEvent>

namespace {

// The site a pin stands for, as the selection keeps it.
SiteSelection siteOf(const GlobeMarker &marker)
{
    return SiteSelection{
        .siteId = marker.siteId,
        .layer = marker.layer,
        .position = marker.position,
        .name = marker.label,
        .diveCount = marker.diveCount,
        .lastDive = marker.lastDiveAt,
        .photo = marker.photoUrl,
        .countryCode = marker.countryCode,
        .region = marker.region,
        .buddyName = marker.buddyName,
    };
}

ClusterSelection clusterOf(const GlobeMarker &marker)
{
    return ClusterSelection{
        .siteId = marker.siteId,
        .count = marker.clustered,
        .position = marker.position,
        .label = marker.label,
        .diveCount = marker.diveCount,
        .clusterId = marker.clusterId,
        .clusterLevel = marker.clusterLevel,
        .countryCode = marker.countryCode,
        .region = marker.region,
    };
}

// Until its members load, a picked cluster stands for itself as one site.
GlobeMarker asSingleSite(const GlobeMarker &marker)
{
    GlobeMarker single;
    single.siteId = marker.siteId;
    single.layer = marker.layer;
    single.position = marker.position;
    single.label = marker.label;
    single.diveCount = marker.diveCount;
    single.photoUrl = marker.photoUrl;
    single.lastDiveAt = marker.lastDiveAt;
    single.countryCode = marker.countryCode;
    single.region = marker.region;
    single.buddyName = marker.buddyName;
    return single;
}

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

GlobeHost::GlobeHost(HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection,
    SignInClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_selection(selection)
    , m_globe(new SoftwareGlobeView(this))
    , m_loader(new MarkerLoader(api, clock, this))
    , m_seenReloads(selection.reloadCount())
{
    setObjectName(QStringLiteral("globe-page"));
    m_globe->installEventFilter(this);

    m_loader->setAccessToken(session.accessToken);
    m_loader->setController(&m_selection);
    m_loader->setActiveLayers(m_selection.activeLayers());
    if (const auto &home = m_selection.home())
        m_loader->setHome(*home);
    m_loader->setView({.globeCentre = m_globe->center(), .globeZoom = m_globe->zoom()});
    m_display.controller = &m_selection;
    m_display.horizonPinsOn = true;
    m_loader->setHorizonPinsOn(m_display.horizonPinsOn);

    GlobeView &view = m_globe->controller();
    connect(&view, &GlobeView::loaded, this, &GlobeHost::syncPoints);
    connect(&view, &GlobeView::zoomChanged, this, &GlobeHost::onGlobeZoom);
    connect(&view, &GlobeView::itemTapped, this, [this](const QString &id) {
        const auto found = m_itemMarkers.constFind(id);
        if (found != m_itemMarkers.constEnd())
            onPinTap(*found);
    });
    connect(&view, &GlobeView::globeTapped, this, &GlobeHost::onGlobeTap);
    connect(m_loader, &MarkerLoader::markersChanged, this, &GlobeHost::syncPoints);
    connect(m_loader, &MarkerLoader::horizonChanged, this, &GlobeHost::syncPoints);
    connect(&m_selection, &GlobeSelectionController::changed, this, &GlobeHost::onSelectionChanged);

    [[maybe_unused]] auto running = m_loader->reload(true); // runs on by itself
}

GlobeHost::~GlobeHost() = default;

void GlobeHost::setAnimationsEnabled(bool on)
{
    m_globe->setAnimationsEnabled(on);
}

bool GlobeHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_globe)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        if (m_forwardingWheel)
            break;
        const int angle = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (angle > 0 && m_globe->zoom() >= enterWheelZoom) {
            enterMap();
            return true;
        }
        // The globe zooms first; a step that brought it to its closest zoom
        // goes on into the street map.
        m_forwardingWheel = true;
        QCoreApplication::sendEvent(m_globe, event);
        m_forwardingWheel = false;
        if (angle >= 40 && m_globe->zoom() >= enterStepZoom)
            enterMap();
        return true;
    }
    case QEvent::MouseButtonPress:
        // A drag takes over from any turn under way.
        m_turnTarget.reset();
        m_pressCentre = m_globe->center();
        break;
    case QEvent::MouseButtonRelease:
        // A drag turned the globe: the markers follow once it settles.
        if (m_globe->center() != m_pressCentre)
            viewMoved();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void GlobeHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_globe->setGeometry(rect());
    if (m_flatMap)
        m_flatMap->setGeometry(rect());
}

void GlobeHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindowAnimations();
}

void GlobeHost::followWindowAnimations()
{
    if (m_followsWindow)
        return;
    auto *app = qobject_cast<AppWindow *>(window());
    if (!app)
        return;
    m_followsWindow = true;
    setAnimationsEnabled(app->animationsEnabled());
    connect(app, &AppWindow::animationsEnabledChanged, this, &GlobeHost::setAnimationsEnabled);
}

void GlobeHost::syncPoints()
{
    m_display.shownMarkers = m_loader->shownMarkers();
    m_display.keptOwnMarkers = m_loader->keptOwnMarkers();
    m_display.activeLayers = m_loader->activeLayers();
    m_display.horizonSites = m_loader->horizonSites();

    const QList<GlobeMarker> visible = m_display.visibleMarkers();
    if (m_flatMap) {
        QSet<QString> wishList;
        if (m_display.horizonPinsOn) {
            for (const HorizonSiteView &site : m_display.horizonSites)
                wishList.insert(site.siteId);
        }
        m_flatMap->setMarkers(visible, selectedSiteId(m_selection), wishList);
        return;
    }
    m_itemMarkers.clear();
    m_itemMarkers.reserve(visible.size());
    for (const GlobeMarker &marker : visible)
        m_itemMarkers.insert(globeItemId(marker), marker);
    m_globe->replaceItems(m_display.items());
}

void GlobeHost::onSelectionChanged()
{
    if (m_selection.reloadCount() != m_seenReloads) {
        // Something on the server changed: everything loads anew.
        m_seenReloads = m_selection.reloadCount();
        m_loader->forgetLoaded();
        [[maybe_unused]] auto running = m_loader->reload(true); // runs on by itself
        return;
    }
    syncPoints();
    if (m_selection.pendingCamera() || !m_selection.pendingFocus())
        return;
    const LatLng focus = *m_selection.pendingFocus();
    m_selection.consumePendingCamera();
    if (m_flatMap) {
        m_flatMap->setCentre(focus);
        return;
    }
    turnGlobe(focus, focusTurnMs);
    viewMoved();
}

void GlobeHost::onGlobeZoom(double)
{
    if (!m_flatMap)
        viewMoved();
}

void GlobeHost::onPinTap(const GlobeMarker &marker)
{
    m_selection.markPinHandled();
    pickPin(marker);
    // The views report a click on a pin as the pin's alone: no tap on the
    // globe or the map follows to reset the flag.
    m_selection.resetPinHandled();
}

void GlobeHost::pickPin(const GlobeMarker &marker)
{
    if (const SiteSelection *site = m_selection.siteSelection(); site && site->siteId == marker.siteId) {
        // A second click on the selected pin lets it go.
        m_selection.clear();
        return;
    }
    m_selection.highlightSite(marker.siteId);
    if (marker.clustered <= 1) {
        GlobeMarker picked = marker;
        if (picked.layer == globe_layer::timeline) {
            picked = asSingleSite(marker);
            picked.layer = m_display.layerForSite(marker.siteId);
        }
        m_selection.select(siteOf(picked), std::nullopt, true);
        return;
    }
    m_selection.select(clusterOf(marker));
    m_selection.setExpand(QStringLiteral("-180,-80,180,80"), {asSingleSite(marker)}, {marker.siteId});
}

void GlobeHost::onGlobeTap()
{
    if (!m_selection.pinHandled()
        && (m_selection.hasSelection() || m_selection.highlightedSiteId() || m_selection.highlightedDiveId()))
        m_selection.clear();
    m_selection.resetPinHandled();
}

void GlobeHost::enterMap()
{
    if (m_flatMap)
        return;
    m_globe->stopSpin();
    m_globe->controller().setZoom(GlobeView::maxZoom, false);
    const auto layerColour = [](const QString &layer) { return QColor::fromRgba(globeLayerColor(layer)); };
    m_flatMap = new GlobeFlatMap(m_globe->center(), flatMapStartZoom, layerColour, NetworkImageLoader::shared(), this);
    m_flatMap->setGeometry(rect());
    connect(m_flatMap, &GlobeFlatMap::viewChanged, this, &GlobeHost::viewMoved);
    connect(m_flatMap, &GlobeFlatMap::integerZoomChanged, this, [this](int zoom) {
        m_display.flatMapZoom = zoom;
        viewMoved();
        syncPoints();
    });
    connect(m_flatMap, &GlobeFlatMap::pinTapped, this, &GlobeHost::onPinTap);
    connect(m_flatMap, &GlobeFlatMap::mapTapped, this, &GlobeHost::onGlobeTap);
    connect(m_flatMap, &GlobeFlatMap::zoomOutPastMinimum, this, &GlobeHost::exitMap);
    m_display.flatMapZoom = flatMapStartZoom;
    m_globe->hide();
    m_flatMap->show();
    viewMoved();
    syncPoints();
}

void GlobeHost::exitMap()
{
    if (!m_flatMap)
        return;
    const LatLng centre = m_flatMap->centre();
    // The map goes on its next turn: this may run inside its own wheel event.
    m_flatMap->hide();
    m_flatMap->deleteLater();
    m_flatMap = nullptr;
    m_display.flatMapZoom.reset();
    m_globe->show();
    turnGlobe(centre, std::nullopt);
    m_globe->controller().setZoom(exitGlobeZoom, true);
    viewMoved();
    syncPoints();
}

void GlobeHost::turnGlobe(LatLng position, std::optional<int> ms)
{
    m_turnTarget = position;
    const QEasingCurve curve(QEasingCurve::InOutCubic);
    m_globe->controller().turnTo(position, true, ms, curve);
}

void GlobeHost::viewMoved()
{
    // While the globe turns, the markers load for where it is going.
    const LatLng centre = m_turnTarget.value_or(m_globe->center());
    GlobeMarkerView view{.globeCentre = centre, .globeZoom = m_globe->zoom()};
    if (m_flatMap) {
        view.flatMapShown = true;
        view.flatMapCentre = m_flatMap->centre();
        view.flatMapZoom = m_display.flatMapZoom.value_or(flatMapStartZoom);
    }
    m_loader->setView(view);
    m_loader->scheduleViewReload();
}
