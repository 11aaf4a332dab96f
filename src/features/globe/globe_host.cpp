/*
 * Shows one of two views, the globe or a flat street map laid over it, and m_flatMap being
 * non-null is what tells every method which one is up. Input, the selection and the buttons move
 * the view; viewMoved then hands the new view to the marker loader and schedules a reload. The
 * loader's signals come back to syncPoints, which passes markers and temperature to the view that
 * shows. Handlers that change a setting or the history emit controlsChanged, which redraws the
 * floating controls from the current state. A move that should be undoable calls noteLeaving
 * before it touches the view.
 */
#include "features/globe/globe_host.h"

#include "features/globe/globe_controls.h"
#include "features/globe/globe_layer_column.h"
#include "features/globe/globe_map.h"
#include "features/globe/state/globe_pin_picker.h"
#include "features/globe/state/globe_temperature.h"
#include "map/globe_markers_box.h"
#include "map/marker_loader.h"
#include "shell/app_window.h"
#include "widgets/globe_halo.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/software_globe_view.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A picked site or cluster wins over the highlight. Any other kind of pick, or none, falls back to
// the highlighted site, which may be empty too.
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

// The loader, the picker and the temperature layer get the session and settings before their
// signals are connected, and the first reload comes last, when every handler is in place.
// m_seenReloads starts at the current count, so the first selection change is not taken for a
// change on the server.
GlobeHost::GlobeHost(HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection,
    SignInClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_selection(selection)
    , m_clock(clock)
    , m_globe(new SoftwareGlobeView(this))
    , m_loader(new MarkerLoader(api, clock, this))
    , m_picker(new GlobePinPicker(api, clock, selection, this))
    , m_temperature(new GlobeTemperatureLayer(api, this))
    , m_halo(new GlobeHalo(this))
    , m_layers(new GlobeLayerColumn({
                                        .toggleLayer = [this](const QString &layer) { toggleLayer(layer); },
                                        .setDensity = [this](double value) { setDensity(value); },
                                        .setOwnBundle = [this](double value) { setOwnBundle(value); },
                                        .setOtherBundle = [this](double value) { setOtherBundle(value); },
                                        .toggleHorizon = [this] { toggleHorizonPins(); },
                                        .toggleTemperature = [this] { toggleTemperature(); },
                                        .setTemperatureMode = [this](double value) { setTemperatureMode(value); },
                                        .setTemperatureDepth = [this](double value) { setTemperatureDepth(value); },
                                    },
          this))
    , m_zoomControls(new ZoomControls({}, this))
    , m_settings(GlobeSettings::load())
    , m_seenReloads(selection.reloadCount())
{
    setObjectName(QStringLiteral("globe-page"));
    // The home page is in the start's first frame: the Earth follows it.
    m_globe->setEarthAfterFirstFrame(true);
    // Lets eventFilter see the globe's wheel and mouse events before the globe does.
    m_globe->installEventFilter(this);
    // The halo glows behind the globe; the controls float above it.
    m_halo->stackUnder(m_globe);
    m_layers->raise();
    m_zoomControls->raise();
    connect(m_layers, &GlobeLayerColumn::resized, this, &GlobeHost::placeControls);
    // The page listens to its own signal, so a handler has only to emit it to have the controls
    // redrawn.
    connect(this, &GlobeHost::controlsChanged, this, &GlobeHost::refreshControls);

    m_loader->setAccessToken(session.accessToken);
    m_loader->setController(&m_selection);
    m_loader->setActiveLayers(m_selection.activeLayers());
    m_loader->setDensity(m_settings.density());
    m_loader->setBundles(m_settings.ownBundle(), m_settings.otherBundle());
    // Without a home in the selection the loader keeps its own, which focusHere later falls back
    // to.
    if (const auto &home = m_selection.home())
        m_loader->setHome(*home);
    m_loader->setView({.globeCentre = m_globe->center(), .globeZoom = m_globe->zoom()});
    m_display.controller = &m_selection;
    // This flag lives both in m_display, which draws, and in the loader, which fetches;
    // toggleHorizonPins sets both too.
    m_display.horizonPinsOn = true;
    m_loader->setHorizonPinsOn(m_display.horizonPinsOn);

    m_picker->setAccessToken(session.accessToken);
    m_picker->setMarkerSettings(m_settings.density(), m_settings.ownBundle(), m_settings.otherBundle());
    // Both callbacks read m_display when the picker asks, so the answers match what was last drawn
    // and not what was there at construction.
    m_picker->setLayerForSite([this](const QString &siteId) { return m_display.layerForSite(siteId); });
    m_picker->setScreenMembers(
        [this](const ClusterSelection &cluster) { return m_display.screenClusterMembers(cluster); });
    m_temperature->setAccessToken(session.accessToken);

    GlobeView &view = m_globe->controller();
    connect(&view, &GlobeView::loaded, this, &GlobeHost::syncPoints);
    connect(&view, &GlobeView::zoomChanged, this, &GlobeHost::onGlobeZoom);
    // Only markers are entered in m_itemMarkers, so an id without one, such as a temperature
    // item's, is ignored.
    connect(&view, &GlobeView::itemTapped, this, [this](const QString &id) {
        const auto found = m_itemMarkers.constFind(id);
        if (found != m_itemMarkers.constEnd())
            onPinTap(*found);
    });
    connect(&view, &GlobeView::globeTapped, this, &GlobeHost::onGlobeTap);
    connect(m_loader, &MarkerLoader::markersChanged, this, &GlobeHost::syncPoints);
    // A refused layer is named as one to confirm.
    connect(m_loader, &MarkerLoader::markersChanged, this, &GlobeHost::refreshControls);
    connect(m_loader, &MarkerLoader::horizonChanged, this, &GlobeHost::syncPoints);
    // Temperature is loaded for the loader's bounding box, so it has to follow whenever the
    // markers were loaded for a new view.
    connect(m_loader, &MarkerLoader::viewReloaded, this, [this] {
        if (m_temperature->isOn())
            loadTemperature();
    });
    // New temperature data can alter the caption and the depth slider as well as the cells, hence
    // both updates.
    connect(m_temperature, &GlobeTemperatureLayer::changed, this, [this] {
        syncPoints();
        emit controlsChanged();
    });
    connect(&m_selection, &GlobeSelectionController::changed, this, &GlobeHost::onSelectionChanged);

    applySpin();
    refreshControls();
    reloadMarkers(true);
}

GlobeHost::~GlobeHost() = default;

void GlobeHost::setAnimationsEnabled(bool on)
{
    m_globe->setAnimationsEnabled(on);
    m_layers->setAnimationsEnabled(on);
}

// Hands over the complete state each time, so the controls cannot drift from the settings, the
// loader or the temperature layer.
void GlobeHost::refreshControls()
{
    m_layers->setState({
        .activeLayers = m_loader->activeLayers(),
        .skippedLayers = m_loader->skippedLayers(),
        .density = m_settings.density(),
        .ownBundle = m_settings.ownBundle(),
        .otherBundle = m_settings.otherBundle(),
        .horizonOn = m_display.horizonPinsOn,
        .temperatureOn = m_temperature->isOn(),
        .temperatureModeStop = m_temperature->modeStop(),
        .temperatureCaption = m_temperature->caption(),
        .offersDepth = m_temperature->offersDepth(),
        .depthStop = m_temperature->depthStop(),
        .depthLabel = m_temperature->depthLabel(),
    });
    // An empty previousView is what disables the back button, so every change of m_history must be
    // followed by controlsChanged.
    m_zoomControls->setInputs({
        .zoomIn = [this] { nudgeZoom(1); },
        .zoomOut = [this] { nudgeZoom(-1); },
        .previousView = m_history.isEmpty() ? std::function<void()>() : std::function<void()>([this] { goBackView(); }),
        .recenter = [this] { focusHere(); },
        .spinning = m_settings.spin(),
        .spin = [this] { toggleSpin(); },
    });
    placeControls();
}

void GlobeHost::placeControls()
{
    constexpr int margin = 16;
    // The column grows downwards as it opens, so nothing above the pointer moves.
    m_layers->move(margin, margin);
    // The size has to be settled first, because the position is worked out from it. With a column
    // 240 high, a page 800 high puts its top at 280; a page 250 high would give 5, so the margin
    // of 16 applies.
    m_zoomControls->adjustSize();
    m_zoomControls->move(
        width() - m_zoomControls->width() - margin, std::max(margin, (height() - m_zoomControls->height()) / 2));
}

// Must run after anything that changes the globe's size, zoom or visibility, since the halo is a
// separate widget behind it.
void GlobeHost::placeHalo()
{
    const GlobeProjection view = m_globe->projection();
    m_halo->setVisible(!m_flatMap);
    // Divides the zoom's doubling back out of the disc's diameter, as the halo gets the zoom
    // separately. A radius of 400 at zoom 1 gives 2 * 400 / 2 = 400.
    m_halo->setDiameter(2 * view.radius() / std::exp2(m_globe->zoom()));
    m_halo->setZoom(m_globe->zoom());
    // The disc's centre is in the globe's coordinates; the halo is its sibling and needs the
    // page's.
    m_halo->centreOn(m_globe->mapToParent(view.discCentre()));
}

bool GlobeHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_globe)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        // The sendEvent call below passes through this filter again. The flag lets that inner pass
        // through to the globe; without it the filter would call itself without end.
        if (m_forwardingWheel)
            break;
        // Qt counts in eighths of a degree, so a usual wheel notch is 120 and scrolling away from
        // the user is positive.
        const int angle = static_cast<QWheelEvent *>(event)->angleDelta().y();
        // Already close enough: the step opens the map and the globe never sees it.
        if (angle > 0 && m_globe->zoom() >= enterWheelZoom) {
            enterMap();
            return true;
        }
        // The globe zooms first; a step that brought it to its closest zoom
        // goes on into the street map.
        m_forwardingWheel = true;
        QCoreApplication::sendEvent(m_globe, event);
        m_forwardingWheel = false;
        // Asks for at least a third of a usual notch. A touchpad's step of 8 may zoom the globe
        // but does not open the map here, while a notch of 120 does.
        if (angle >= 40 && m_globe->zoom() >= enterStepZoom)
            enterMap();
        // The globe has had the event through sendEvent, so it is consumed here; passing it on
        // would zoom twice.
        return true;
    }
    case QEvent::MouseButtonPress:
        // A drag takes over from any turn under way.
        m_turnTarget.reset();
        // The release compares against this, so a click that leaves the centre where it was starts
        // no reload.
        m_pressCentre = m_globe->center();
        break;
    case QEvent::MouseButtonRelease:
        // A drag turned the globe: the markers follow once it settles.
        if (m_globe->center() != m_pressCentre)
            viewMoved();
        placeHalo();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void GlobeHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The globe is resized first, because placeHalo reads its projection.
    m_globe->setGeometry(rect());
    if (m_flatMap)
        m_flatMap->setGeometry(rect());
    placeHalo();
    placeControls();
}

void GlobeHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindowAnimations();
}

// Called on each show, since the page may not sit in its AppWindow at construction. The flag is
// set only once that window is found, so earlier shows try again and later ones do not connect
// twice.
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

// Pass true when the active layers or the server's data changed, false when only marker settings
// or the wish list's pins did.
void GlobeHost::reloadMarkers(bool resetSelection)
{
    [[maybe_unused]] auto running = m_loader->reload(resetSelection); // runs on by itself
}

// Copies the loader's results into m_display, then redraws only the view that shows. While the
// flat map is up the globe's items grow stale, so exitMap calls this again once the map is gone.
void GlobeHost::syncPoints()
{
    m_display.shownMarkers = m_loader->shownMarkers();
    m_display.keptOwnMarkers = m_loader->keptOwnMarkers();
    m_display.activeLayers = m_loader->activeLayers();
    m_display.horizonSites = m_loader->horizonSites();

    const QList<GlobeMarker> visible = m_display.visibleMarkers();
    const bool fahrenheit = LogbookPrefsScope::settingsOf(this).fahrenheit();
    if (m_flatMap) {
        // The map gets the wish list as a set of site ids; with its pins switched off the set
        // stays empty.
        QSet<QString> wishList;
        if (m_display.horizonPinsOn) {
            for (const HorizonSiteView &site : m_display.horizonSites)
                wishList.insert(site.siteId);
        }
        m_flatMap->setMarkers(visible, selectedSiteId(m_selection), wishList);
        m_flatMap->setTemperature(m_temperature->isOn() ? m_temperature->cells() : QList<GlobeTempCell>(),
            m_temperature->days(), m_temperature->depthLabel());
        return;
    }
    // Rebuilt together with the globe's items, so that a tapped id leads to the marker drawn under
    // it.
    m_itemMarkers.clear();
    m_itemMarkers.reserve(visible.size());
    for (const GlobeMarker &marker : visible)
        m_itemMarkers.insert(globeItemId(marker), marker);
    QList<GlobeItem> items = m_display.items();
    items.append(m_temperature->items(fahrenheit));
    m_globe->replaceItems(items);
}

// Runs on every change of the shared selection, whoever made it: first a reload, which ends the
// call, then a requested move of the view, then the spin and a cluster's members.
void GlobeHost::onSelectionChanged()
{
    if (m_selection.reloadCount() != m_seenReloads) {
        // Something on the server changed: everything loads anew.
        m_seenReloads = m_selection.reloadCount();
        m_loader->forgetLoaded();
        reloadMarkers(true);
        return;
    }
    syncPoints();
    if (const auto camera = m_selection.pendingCamera()) {
        // Copied and consumed before the move, so a change signalled during it does not find the
        // same request still pending.
        const GlobeCameraTarget target = *camera;
        m_selection.consumePendingCamera();
        applyCamera(target);
    } else if (const auto focus = m_selection.pendingFocus()) {
        const LatLng position = *focus;
        m_selection.consumePendingCamera();
        if (m_flatMap) {
            m_flatMap->setCentre(position);
        } else {
            noteLeaving();
            turnGlobe(position, focusTurnMs);
            viewMoved();
        }
    }
    applySpin();
    // A cluster picked anywhere loads its members here; one picked by a pin
    // click is already loading them.
    if (const auto &picked = m_selection.selection()) {
        // Every selection change passes here, so clusters that are resolved, known to be
        // unavailable or being expanded by the picker are skipped; otherwise their members would
        // be requested over and over.
        if (const auto *cluster = std::get_if<ClusterSelection>(&*picked); cluster && !cluster->resolved
            && !cluster->membersUnavailable && m_picker->expandingClusterId() != cluster->siteId) {
            [[maybe_unused]] auto running = m_picker->expand(*cluster); // runs on by itself
        }
    }
}

void GlobeHost::onGlobeZoom(double)
{
    // The halo follows each zoom step, but behind a flat map the globe's zoom is no move of the
    // visible view.
    placeHalo();
    if (!m_flatMap)
        viewMoved();
}

void GlobeHost::onPinTap(GlobeMarker marker)
{
    // A copy: picking redraws the pins, and with them the marker a click came from.
    const std::optional<GlobeCameraTarget> camera = m_picker->tap(marker);
    // The views report a click on a pin as the pin's alone: no tap on the
    // globe or the map follows to reset the flag.
    m_selection.resetPinHandled();
    if (camera)
        applyCamera(*camera);
}

// A tap beside the pins clears the selection and the highlights, and is silent when there are
// none. The flag is reset in either case, so it holds for one tap only.
void GlobeHost::onGlobeTap()
{
    if (!m_selection.pinHandled()
        && (m_selection.hasSelection() || m_selection.highlightedSiteId() || m_selection.highlightedDiveId()))
        m_selection.clear();
    m_selection.resetPinHandled();
}

// During a turn this gives the place the globe is heading for, not the point it happens to pass.
// flatMapZoom is set only while the map is up, which tells goBackView which view to restore.
GlobeViewpoint GlobeHost::snapshot() const
{
    const LatLng centre = m_flatMap ? m_flatMap->centre() : m_turnTarget.value_or(m_globe->center());
    return GlobeViewpoint{
        .latitude = centre.latitude,
        .longitude = centre.longitude,
        .globeZoom = m_globe->zoom(),
        .flatMapZoom = m_display.flatMapZoom,
    };
}

// Call this before the view changes, as it records the view as it stands.
void GlobeHost::noteLeaving()
{
    m_history.leave(snapshot());
    emit controlsChanged();
}

// A target with a map zoom opens or moves the map. One without turns the globe if that shows; if
// the map is up it is only recentred and keeps its zoom.
void GlobeHost::applyCamera(const GlobeCameraTarget &target)
{
    noteLeaving();
    if (target.flatMapZoom) {
        showFlatMap(target.position, *target.flatMapZoom);
        // Lines the hidden globe up with the map at once, with no animation to run unseen.
        m_globe->controller().setZoom(GlobeView::maxZoom, false);
        m_globe->controller().turnTo(target.position, false);
    } else if (!m_flatMap) {
        m_globe->controller().setZoom(
            std::clamp(target.globeZoom, GlobeView::minZoom, GlobeView::maxZoom), m_globe->animationsEnabled());
        turnGlobe(target.position, focusTurnMs);
    } else {
        m_flatMap->setCentre(target.position);
    }
    viewMoved();
}

void GlobeHost::nudgeZoom(int step)
{
    if (m_flatMap) {
        const double zoom = m_flatMap->zoom();
        if (step > 0) {
            m_flatMap->requestZoom(std::min(GlobeFlatMap::maxZoom, zoom + 1));
        } else if (zoom < GlobeFlatMap::minZoom + 1) {
            exitMap();
            return;
        } else {
            m_flatMap->requestZoom(zoom - 1);
        }
        viewMoved();
        return;
    }
    const double next = m_globe->zoom() + step;
    // Judged by the zoom the step would reach, so the press that gets there opens the map itself.
    if (step > 0 && next >= enterStepZoom) {
        enterMap();
        return;
    }
    const double clamped = std::clamp(next, GlobeView::minZoom, GlobeView::maxZoom);
    // At either end of the range nothing changes, so no view is recorded for the back button.
    if (clamped != m_globe->zoom()) {
        noteLeaving();
        m_globe->controller().setZoom(clamped, m_globe->animationsEnabled());
    }
    viewMoved();
}

void GlobeHost::goBackView()
{
    const std::optional<GlobeViewpoint> view = m_history.pop();
    emit controlsChanged();
    if (!view)
        return;
    const LatLng position{view->latitude, view->longitude};
    if (view->flatMapZoom) {
        showFlatMap(position, *view->flatMapZoom);
    } else {
        if (m_flatMap)
            exitMap();
        // If the map was just closed, this and the turn below replace the zoom and the turn that
        // exitMap began.
        m_globe->controller().setZoom(
            std::clamp(view->globeZoom, GlobeView::minZoom, GlobeView::maxZoom), m_globe->animationsEnabled());
        turnGlobe(position, focusTurnMs);
    }
    viewMoved();
}

void GlobeHost::focusHere()
{
    noteLeaving();
    // Comes before exitMap, which applies the spin again and would start it if the setting were
    // still on.
    m_settings.setSpin(false);
    applySpin();
    if (m_flatMap)
        exitMap();
    m_globe->controller().resetPan();
    m_globe->controller().setZoom(0, m_globe->animationsEnabled());
    turnGlobe(m_selection.home().value_or(m_loader->home()), homeTurnMs);
    viewMoved();
    emit controlsChanged();
}

void GlobeHost::toggleSpin()
{
    m_settings.setSpin(!m_settings.spin());
    applySpin();
    emit controlsChanged();
}

// The spin runs only with the setting on, the globe showing and nothing selected. A selection
// leaves the setting alone, so clearing it lets the globe spin again; call this after any of the
// three changes.
void GlobeHost::applySpin()
{
    if (m_settings.spin() && !m_flatMap && !m_selection.hasSelection())
        m_globe->controller().startSpin(spinSpeed);
    else
        m_globe->controller().stopSpin();
}

void GlobeHost::toggleLayer(const QString &layer)
{
    QStringList layers = m_loader->activeLayers();
    if (layers.contains(layer))
        layers.removeAll(layer);
    else
        layers.append(layer);
    // At least one layer stays active: switching off the only one takes it out, finds the list
    // empty and puts it back.
    if (layers.isEmpty())
        layers.append(layer);
    // The loader is told first, because a change signalled by the selection leads to syncPoints,
    // which reads the layers from the loader.
    m_loader->setActiveLayers(layers);
    m_selection.setActiveLayers(layers);
    reloadMarkers(true);
    emit controlsChanged();
}

void GlobeHost::setDensity(double sliderValue)
{
    // The setting reports whether it changed, so a slider movement that changes nothing causes no
    // reload.
    if (m_settings.setDensity(sliderValue))
        markerSettingsChanged();
}

void GlobeHost::setOwnBundle(double sliderValue)
{
    if (m_settings.setOwnBundle(sliderValue))
        markerSettingsChanged();
}

void GlobeHost::setOtherBundle(double sliderValue)
{
    if (m_settings.setOtherBundle(sliderValue))
        markerSettingsChanged();
}

// The loader and the picker each hold a copy of these values; both must be updated before the
// reload, or a tapped pin would be judged by other settings than those it was loaded with.
void GlobeHost::markerSettingsChanged()
{
    m_loader->setDensity(m_settings.density());
    m_loader->setBundles(m_settings.ownBundle(), m_settings.otherBundle());
    m_picker->setMarkerSettings(m_settings.density(), m_settings.ownBundle(), m_settings.otherBundle());
    reloadMarkers(false);
    emit controlsChanged();
}

void GlobeHost::toggleTemperature()
{
    m_temperature->setOn(!m_temperature->isOn());
    if (m_temperature->isOn())
        loadTemperature();
    // Takes effect at once: switching off removes the cells here, without waiting for a load.
    syncPoints();
    emit controlsChanged();
}

void GlobeHost::setTemperatureMode(double sliderValue)
{
    // A mode chosen while the layer is off is kept and loaded when it is switched on. The controls
    // are redrawn either way, so the slider shows the stop the layer really has.
    if (m_temperature->setModeStop(sliderValue) && m_temperature->isOn())
        loadTemperature();
    emit controlsChanged();
}

void GlobeHost::setTemperatureDepth(double sliderValue)
{
    if (m_temperature->setDepthStop(sliderValue) && m_temperature->isOn())
        loadTemperature();
    emit controlsChanged();
}

void GlobeHost::toggleHorizonPins()
{
    m_display.horizonPinsOn = !m_display.horizonPinsOn;
    m_loader->setHorizonPinsOn(m_display.horizonPinsOn);
    // Only switching on needs data; switching off just redraws without the pins.
    if (m_display.horizonPinsOn)
        reloadMarkers(false);
    syncPoints();
    emit controlsChanged();
}

void GlobeHost::loadTemperature()
{
    // Uses the loader's box for the view, so the loader must know the current view by then.
    [[maybe_unused]] auto running = m_temperature->load(m_loader->bboxForView()); // runs on by itself
}

void GlobeHost::showFlatMap(LatLng centre, int zoom)
{
    if (!m_flatMap) {
        enterMap(centre, zoom);
        return;
    }
    m_flatMap->requestZoom(zoom);
    m_flatMap->setCentre(centre);
}

void GlobeHost::enterMap(std::optional<LatLng> centre, int zoom)
{
    if (m_flatMap)
        return;
    // Has to come before m_flatMap is set, so that the recorded view is the globe's.
    noteLeaving();
    m_globe->stopSpin();
    m_globe->controller().setZoom(GlobeView::maxZoom, false);
    const auto layerColour = [](const QString &layer) { return QColor::fromRgba(globeLayerColor(layer)); };
    // Without a given centre the map opens where the globe is looking.
    m_flatMap
        = new GlobeFlatMap(centre.value_or(m_globe->center()), zoom, layerColour, NetworkImageLoader::shared(), this);
    m_flatMap->setGeometry(rect());
    connect(m_flatMap, &GlobeFlatMap::viewChanged, this, &GlobeHost::viewMoved);
    // Fractional zooming arrives as viewChanged alone; the pins are redrawn here only when a whole
    // level is crossed, after m_display has the new level.
    connect(m_flatMap, &GlobeFlatMap::integerZoomChanged, this, [this](int whole) {
        m_display.flatMapZoom = whole;
        viewMoved();
        syncPoints();
    });
    connect(m_flatMap, &GlobeFlatMap::pinTapped, this, &GlobeHost::onPinTap);
    connect(m_flatMap, &GlobeFlatMap::mapTapped, this, &GlobeHost::onGlobeTap);
    connect(m_flatMap, &GlobeFlatMap::zoomOutPastMinimum, this, &GlobeHost::exitMap);
    // Set by hand, since the signal was connected after construction and reports later changes
    // only; viewMoved and syncPoints below need it.
    m_display.flatMapZoom = zoom;
    m_globe->hide();
    m_halo->hide();
    m_flatMap->show();
    // A new child widget lies on top of its siblings, so the controls are lifted above the map
    // again.
    m_layers->raise();
    m_zoomControls->raise();
    viewMoved();
    syncPoints();
    emit controlsChanged();
}

void GlobeHost::exitMap()
{
    if (!m_flatMap)
        return;
    // The record and the centre are taken while the map still exists.
    noteLeaving();
    const LatLng centre = m_flatMap->centre();
    // The map goes on its next turn: this may run inside its own wheel event.
    m_flatMap->hide();
    m_flatMap->deleteLater();
    // Cleared at once although the widget lives a little longer: the calls below look at this
    // pointer and must already see the globe as the current view.
    m_flatMap = nullptr;
    m_display.flatMapZoom.reset();
    m_globe->show();
    placeHalo();
    turnGlobe(centre, std::nullopt);
    m_globe->controller().setZoom(exitGlobeZoom, true);
    viewMoved();
    syncPoints();
    applySpin();
    emit controlsChanged();
}

// Remembers the target, which viewMoved and snapshot use in place of the moving centre until the
// next mouse press on the globe clears it.
void GlobeHost::turnGlobe(LatLng position, std::optional<int> ms)
{
    m_turnTarget = position;
    const QEasingCurve curve(QEasingCurve::InOutCubic);
    m_globe->controller().turnTo(position, true, ms, curve);
}

// Every change of view ends here, from a drag to a button, whichever view is up.
void GlobeHost::viewMoved()
{
    // While the globe turns, the markers load for where it is going.
    const LatLng centre = m_turnTarget.value_or(m_globe->center());
    GlobeMarkerView view{.globeCentre = centre, .globeZoom = m_globe->zoom()};
    if (m_flatMap) {
        view.flatMapShown = true;
        view.flatMapCentre = m_flatMap->centre();
        // The start zoom stands in if the map's whole zoom level is not known.
        view.flatMapZoom = m_display.flatMapZoom.value_or(flatMapStartZoom);
    }
    m_loader->setView(view);
    m_loader->scheduleViewReload();
    // Once the view has been still a while it counts as a view of its own.
    m_settleTimer = m_clock.start(historySettle, [this] {
        // Taken when the timer fires, so it records where the view came to rest and not where this
        // move began.
        m_history.settled(snapshot());
        emit controlsChanged();
    });
}
