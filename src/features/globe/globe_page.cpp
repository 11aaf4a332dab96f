#include "features/globe/globe_page.h"

#include "features/globe/globe_controls.h"
#include "features/globe/globe_layer_column.h"
#include "features/globe/globe_map.h"
#include "features/globe/state/globe_page_state.h"
#include "features/globe/state/globe_temperature.h"
#include "map/globe_markers_box.h"
#include "map/marker_loader.h"
#include "widgets/globe_halo.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/software_globe_view.h"

#include <QCoreApplication>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

GlobePage::GlobePage(HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection,
    SignInClock &clock, std::shared_ptr<LocationSource> location, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_globe(new SoftwareGlobeView(this))
    , m_state(new GlobePageState(api, session, selection, m_globe->controller(), clock, std::move(location), this))
    , m_halo(new GlobeHalo(this))
    , m_layers(
          new GlobeLayerColumn({
                                   .toggleLayer = [this](const QString &layer) { m_state->toggleLayer(layer); },
                                   .setDensity = [this](double value) { m_state->setDensity(value); },
                                   .setOwnBundle = [this](double value) { m_state->setOwnBundle(value); },
                                   .setOtherBundle = [this](double value) { m_state->setOtherBundle(value); },
                                   .toggleHorizon = [this] { m_state->toggleHorizonPins(); },
                                   .toggleTemperature = [this] { m_state->toggleTemperature(); },
                                   .setTemperatureMode = [this](double value) { m_state->setTemperatureMode(value); },
                                   .setTemperatureDepth = [this](double value) { m_state->setTemperatureDepth(value); },
                               },
              this))
    , m_zoomControls(new ZoomControls({}, this))
{
    setObjectName(QStringLiteral("globe-page"));
    // The home page is in the start's first frame: the Earth follows it.
    m_globe->setEarthAfterFirstFrame(true);
    m_globe->installEventFilter(this);
    // The halo glows behind the globe; the controls float above it.
    m_halo->stackUnder(m_globe);
    m_layers->raise();
    m_zoomControls->raise();
    m_state->setFahrenheit([this] { return LogbookPrefsScope::settingsOf(this).fahrenheit(); });

    connect(m_layers, &GlobeLayerColumn::resized, this, &GlobePage::placeControls);
    connect(m_state, &GlobePageState::controlsChanged, this, &GlobePage::refreshControls);
    connect(m_state, &GlobePageState::flatMapOpened, this, &GlobePage::openFlatMap);
    connect(m_state, &GlobePageState::flatMapTurned, this, &GlobePage::turnFlatMap);
    connect(m_state, &GlobePageState::flatMapClosed, this, &GlobePage::closeFlatMap);
    connect(m_state, &GlobePageState::flatMapPointsChanged, this, &GlobePage::showFlatMapPoints);
    connect(&m_globe->controller(), &GlobeView::zoomChanged, this, &GlobePage::placeHalo);

    refreshControls();
    m_state->start();
}

GlobePage::~GlobePage()
{
    // The state goes first: it drives the globe view, a child made before it.
    delete m_state;
}

void GlobePage::setSession(const Session &session)
{
    m_state->setSession(session);
}

void GlobePage::setAnimationsEnabled(bool on)
{
    m_state->setAnimationsEnabled(on);
    m_globe->setAnimationsEnabled(on);
    m_layers->setAnimationsEnabled(on);
    if (m_flatMap)
        m_flatMap->setAnimationsEnabled(on);
}

void GlobePage::refreshControls()
{
    const GlobeTemperatureLayer &temperature = m_state->temperature();
    const GlobeSettings &settings = m_state->settings();
    m_layers->setState({
        .activeLayers = m_state->loader().activeLayers(),
        .skippedLayers = m_state->loader().skippedLayers(),
        .density = settings.density(),
        .ownBundle = settings.ownBundle(),
        .otherBundle = settings.otherBundle(),
        .horizonOn = m_state->displaySet().horizonPinsOn,
        .temperatureOn = temperature.isOn(),
        .temperatureModeStop = temperature.modeStop(),
        .temperatureCaption = temperature.caption(),
        .offersDepth = temperature.offersDepth(),
        .depthStop = temperature.depthStop(),
        .depthLabel = temperature.depthLabel(),
    });
    m_zoomControls->setInputs({
        .zoomIn = [this] { nudgeZoom(1); },
        .zoomOut = [this] { nudgeZoom(-1); },
        .previousView = m_state->history().isEmpty() ? std::function<void()>()
                                                     : std::function<void()>([this] { m_state->goBackView(); }),
        .recenter = [this] { m_state->focusHere(); },
        .spinning = settings.spin(),
        .spin = [this] { m_state->toggleSpin(); },
    });
    placeControls();
}

void GlobePage::placeControls()
{
    constexpr int margin = 16;
    // The column grows downwards as it opens, so nothing above the pointer moves.
    m_layers->move(margin, margin);
    m_zoomControls->adjustSize();
    m_zoomControls->move(
        width() - m_zoomControls->width() - margin, std::max(margin, (height() - m_zoomControls->height()) / 2));
}

void GlobePage::placeHalo()
{
    const GlobeProjection view = m_globe->projection();
    m_halo->setVisible(!m_flatMap);
    m_halo->setDiameter(2 * view.radius() / std::exp2(m_globe->zoom()));
    m_halo->setZoom(m_globe->zoom());
    m_halo->centreOn(m_globe->mapToParent(view.discCentre()));
}

bool GlobePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_globe)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        if (m_forwardingWheel)
            break;
        const int angle = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (angle > 0 && m_globe->zoom() >= GlobePageState::enterWheelZoom) {
            m_state->enterMap();
            return true;
        }
        // The globe zooms first; a step that brought it to its closest zoom
        // goes on into the street map.
        m_forwardingWheel = true;
        QCoreApplication::sendEvent(m_globe, event);
        m_forwardingWheel = false;
        if (angle >= 40 && m_globe->zoom() >= GlobePageState::enterStepZoom)
            m_state->enterMap();
        return true;
    }
    case QEvent::MouseButtonPress:
        // A drag takes over from any turn under way.
        m_state->dragStarted();
        m_pressCentre = m_globe->center();
        break;
    case QEvent::MouseButtonRelease:
        // A drag turned the globe: the markers follow once it settles.
        if (m_pressCentre && m_globe->center() != *m_pressCentre)
            m_state->viewMoved();
        m_pressCentre.reset();
        placeHalo();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void GlobePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_globe->setGeometry(rect());
    if (m_flatMap)
        m_flatMap->setGeometry(rect());
    placeHalo();
    placeControls();
}

void GlobePage::nudgeZoom(int step)
{
    if (m_flatMap)
        m_state->nudgeFlatMapZoom(step);
    else
        m_state->nudgeGlobeZoom(step);
}

void GlobePage::openFlatMap(LatLng centre, int zoom)
{
    if (m_flatMap)
        return;
    const auto layerColour = [](const QString &layer) { return QColor::fromRgba(globeLayerColor(layer)); };
    m_flatMap = new GlobeFlatMap(centre, zoom, layerColour, m_clock, NetworkImageLoader::shared(), this);
    m_flatMap->setAnimationsEnabled(m_state->animationsEnabled());
    m_flatMap->setGeometry(rect());
    connect(m_flatMap, &GlobeFlatMap::viewChanged, m_state, &GlobePageState::flatMapMoved);
    connect(m_flatMap, &GlobeFlatMap::zoomLevelChanged, m_state, &GlobePageState::flatMapZoomed);
    connect(m_flatMap, &GlobeFlatMap::pinTapped, m_state, &GlobePageState::pinTapped);
    connect(m_flatMap, &GlobeFlatMap::mapTapped, m_state, &GlobePageState::globeTapped);
    // The map asks only from its lowest level: the zoom-out step there is
    // the way back to the globe.
    connect(m_flatMap, &GlobeFlatMap::zoomOutPastMin, m_state, &GlobePageState::exitMap);
    m_globe->hide();
    m_halo->hide();
    m_flatMap->show();
    m_layers->raise();
    m_zoomControls->raise();
}

void GlobePage::turnFlatMap(LatLng centre, std::optional<int> zoom)
{
    if (!m_flatMap)
        return;
    m_flatMap->setView(centre, zoom.value_or(m_state->flatMapZoom().value_or(GlobePageState::flatMapStartZoom)));
}

void GlobePage::closeFlatMap()
{
    if (!m_flatMap)
        return;
    // The map goes on its next turn: this may run inside its own wheel event.
    m_flatMap->hide();
    m_flatMap->disconnect(m_state);
    m_flatMap->deleteLater();
    m_flatMap = nullptr;
    m_globe->show();
    placeHalo();
}

void GlobePage::showFlatMapPoints()
{
    if (!m_flatMap)
        return;
    const GlobeFlatMapPoints &points = m_state->flatMapPoints();
    // The page hands its centre and level back on every change: the map
    // tells them from its own reports and does not move for those.
    m_flatMap->setView(m_state->flatMapCentre(), m_state->flatMapZoom().value_or(GlobePageState::flatMapStartZoom));
    m_flatMap->setMarkers(points.markers, points.selectedSiteId, points.wishListSiteIds);
    m_flatMap->setTemperature(points.cells, points.days, points.depthLabel);
}
