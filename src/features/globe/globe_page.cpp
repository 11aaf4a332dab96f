#include "features/globe/globe_page.h"

#include "api/failures.h"
#include "api/timeline_feed_calls.h"
#include "features/globe/globe_controls.h"
#include "features/globe/globe_layer_column.h"
#include "features/globe/globe_map.h"
#include "features/globe/state/globe_page_state.h"
#include "features/globe/state/globe_temperature.h"
#include "features/globe/state/timeline_loader.h"
#include "features/globe/timeline_strip.h"
#include "l10n/ui_copy.h"
#include "location/contact_launch.h"
#include "map/globe_markers_box.h"
#include "map/marker_loader.h"
#include "shell/shell_destinations.h"
#include "widgets/globe_halo.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/overlay_host.h"
#include "widgets/satellite_chip.h"
#include "widgets/software_globe_view.h"

#include <QCoreApplication>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

GlobePage::GlobePage(HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection,
    SignInClock &clock, std::shared_ptr<LocationSource> location, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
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
    , m_timelineChip(new SatelliteChip(UiCopy::t("timeline"), this))
    , m_strip(new UserTimelineStrip(this))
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

    // The timeline's switch, alone at its place until the layer chips come.
    m_timelineChip->setObjectName(QStringLiteral("globe-timeline-chip"));
    m_timelineChip->setAccessibleName(UiCopy::t("timeline"));
    m_timelineChip->setIcon(GlobeLayerIcon::timeline);
    m_timelineChip->setOnTap([this] { [[maybe_unused]] auto switching = m_state->toggleTimeline(); });
    m_timelineChip->raise();
    m_strip->hide();
    connect(m_state, &GlobePageState::timelineChanged, this, &GlobePage::refreshTimeline);
    connect(m_state, &GlobePageState::timelineNotice, this, &GlobePage::showTimelineNotice);
    connect(&selection, &GlobeSelectionController::changed, this, &GlobePage::refreshTimeline);

    connect(m_layers, &GlobeLayerColumn::resized, this, &GlobePage::placeControls);
    connect(m_state, &GlobePageState::controlsChanged, this, &GlobePage::refreshControls);
    connect(m_state, &GlobePageState::flatMapOpened, this, &GlobePage::openFlatMap);
    connect(m_state, &GlobePageState::flatMapTurned, this, &GlobePage::turnFlatMap);
    connect(m_state, &GlobePageState::flatMapClosed, this, &GlobePage::closeFlatMap);
    connect(m_state, &GlobePageState::flatMapPointsChanged, this, &GlobePage::showFlatMapPoints);
    connect(&m_globe->controller(), &GlobeView::zoomChanged, this, &GlobePage::placeHalo);

    refreshControls();
    m_state->start();
    refreshTimeline();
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

void GlobePage::refreshTimeline()
{
    const GlobeSelectionController &selection = m_state->selection();
    m_timelineChip->setSelected(m_state->timelineShown());
    const bool shown = m_state->timelineShown() && !selection.logMode() && !selection.selection();
    if (shown) {
        m_strip->setInputs({
            .events = m_state->timelineEvents(),
            .loading = m_state->timelineLoading(),
            .onSelect
            = [this](const TimelineEvent &event) { [[maybe_unused]] auto opening = openTimelineEvent(event); },
            .onSuggest = [this] { [[maybe_unused]] auto suggesting = suggestTimelineSource(); },
            .onHeart
            = [this](
                  const TimelineEvent &event) { [[maybe_unused]] auto saving = m_state->toggleTimelineHeart(event); },
            .onOpenProfile
            = [this](const TimelineEvent &event) { [[maybe_unused]] auto opening = openTimelineProfile(event); },
            .photos = {.api = &m_api, .accessToken = m_state->session().accessToken.value_or(QString())},
        });
    }
    m_strip->setVisible(shown);
    placeControls();
}

QCoro::Task<void> GlobePage::openTimelineEvent(TimelineEvent event)
{
    QPointer<GlobePage> self(this);
    // A chat only with a link to open; a shared record alone opens the chat list.
    const bool chatLink = event.chatLinkId && !event.chatLinkId->isEmpty();
    const bool disclosure = event.disclosureId && !event.disclosureId->isEmpty();
    if (chatLink || disclosure) {
        ShellDestinations *destinations = this->destinations();
        if (!destinations)
            co_return;
        const Session session = m_state->session();
        if (!chatLink) {
            constexpr int chatTab = 1;
            co_await destinations->openBuddiesSheet(this, m_api, session, chatTab);
            co_return;
        }
        ChatSheetRequest request;
        request.linkId = *event.chatLinkId;
        if (event.personName) {
            request.peerName = *event.personName;
        } else {
            request.peerName = event.title;
            const QString prefix = UiCopy::t("newMessageFrom");
            if (const qsizetype at = request.peerName.indexOf(prefix); at >= 0 && !prefix.isEmpty())
                request.peerName.remove(at, prefix.size());
        }
        request.disclosureId = event.disclosureId;
        request.peerAvatar = event.avatarBytes;
        co_await destinations->openChatSheet(this, m_api, session, request);
        co_return;
    }
    if (event.url && !event.url->isEmpty()) {
        // Only web addresses with a host leave the application.
        const QUrl address(*event.url, QUrl::StrictMode);
        const QString scheme = address.scheme().toLower();
        if (address.isValid() && (scheme == u"https" || scheme == u"http") && !address.host().isEmpty())
            co_await launchContactUri(address);
        if (!self)
            co_return;
    }
    m_state->focusTimelineSite(event);
}

QCoro::Task<void> GlobePage::openTimelineProfile(TimelineEvent event)
{
    if (!event.diveId || !event.hasProfile)
        co_return;
    if (ShellDestinations *destinations = this->destinations())
        co_await destinations->openDiveProfileViewer(
            this, m_api, m_state->session(), *event.diveId, event.professional, event.title);
}

QCoro::Task<void> GlobePage::suggestTimelineSource()
{
    const Session session = m_state->session();
    if (!session.accessToken || session.accessToken->isEmpty())
        co_return;
    QPointer<GlobePage> self(this);
    const std::optional<TimelineSuggestDraft> draft = co_await showSuggestFeedDialog(this);
    if (!self || !draft)
        co_return;
    try {
        co_await suggestTimelineFeed(m_api, *session.accessToken, draft->countryCode, draft->name, draft->url);
        if (self)
            showTimelineNotice(UiCopy::t("thanksInReview"));
    } catch (...) {
        if (self)
            showTimelineNotice(humanizeApiError(std::current_exception()));
    }
}

ShellDestinations *GlobePage::destinations() const
{
    return m_destinations ? m_destinations : ShellDestinations::of(this);
}

void GlobePage::showTimelineNotice(const QString &text)
{
    if (OverlayHost *host = OverlayHost::of(this))
        host->showToast({.text = text, .key = QStringLiteral("globe-timeline-notice")});
}

void GlobePage::placeControls()
{
    constexpr int margin = 16;
    m_timelineChip->adjustSize();
    m_timelineChip->move(width() - m_timelineChip->width() - margin, margin);
    m_strip->setGeometry(margin, height() - UserTimelineStrip::stripHeight - margin, std::max(0, width() - 2 * margin),
        UserTimelineStrip::stripHeight);
    m_strip->raise();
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
