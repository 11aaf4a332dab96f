/*
 * Puts a 3-D globe and a flat street map in one page and keeps their controls, timeline strip and
 * status widgets in place around them. Input goes to GlobePageState, directly or through
 * callbacks, and its signals come back to slots that re-read the state and redraw. Which map is
 * current rests on m_flatMap and m_leavingMap: the first is the open map, the second one that has
 * been closed but may still be fading. Layout flows from mapWell() through placeControls() to
 * placeHalo(), so whatever changes the strip or the log mode has to run these again afterwards.
 */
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
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/globe_halo.h"
#include "widgets/icon_button.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/overlay_host.h"
#include "widgets/software_globe_view.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// The state is built on the globe view's controller, so the view has to exist before it. The
// column's callbacks look m_state up when they are called, not when they are made.
GlobePage::GlobePage(HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection,
    SignInClock &clock, std::shared_ptr<LocationSource> location, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_clock(clock)
    , m_globe(new SoftwareGlobeView(this))
    , m_state(new GlobePageState(api, session, selection, m_globe->controller(), clock, std::move(location), this))
    , m_halo(new GlobeHalo(this))
    , m_layers(new GlobeLayerColumn(
          {
              .toggleLayer = [this](const QString &layer) { m_state->toggleLayer(layer); },
              .setDensity = [this](double value) { m_state->setDensity(value); },
              .setOwnBundle = [this](double value) { m_state->setOwnBundle(value); },
              .setOtherBundle = [this](double value) { m_state->setOtherBundle(value); },
              .toggleHorizon = [this] { m_state->toggleHorizonPins(); },
              .toggleTemperature = [this] { m_state->toggleTemperature(); },
              .setTemperatureMode = [this](double value) { m_state->setTemperatureMode(value); },
              .setTemperatureDepth = [this](double value) { m_state->setTemperatureDepth(value); },
              .toggleTimeline = [this] { [[maybe_unused]] auto switching = m_state->toggleTimeline(); },
              .openSpecies = [this] { [[maybe_unused]] auto opening = openSpecies(); },
              .openChat = [this] { [[maybe_unused]] auto opening = openChats(); },
          },
          clock, this))
    , m_zoomControls(new ZoomControls({}, this))
    , m_strip(new UserTimelineStrip(this))
    , m_mapFade(new QVariantAnimation(this))
    , m_errorBanner(new QFrame(this))
    , m_errorText(new QLabel(m_errorBanner))
    , m_spinner(new BusySpinner(22, 2.5, kTeal, this))
    , m_controlsFade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("globe-page"));
    // The home page is in the start's first frame: the Earth follows it.
    m_globe->setEarthAfterFirstFrame(true);
    // The page sees the globe's wheel and mouse events before the globe does; eventFilter() either
    // swallows them or lets them through.
    m_globe->installEventFilter(this);
    // The halo glows behind the globe; the controls float above it.
    m_halo->stackUnder(m_globe);
    m_layers->raise();
    m_zoomControls->raise();
    // The setting is looked up on each call, so a changed unit or a page moved elsewhere in the
    // widget tree needs no new hand-over.
    m_state->setFahrenheit([this] { return LogbookPrefsScope::settingsOf(this).fahrenheit(); });

    m_strip->hide();

    // The failure of a marker load, across the bottom of the map.
    m_errorBanner->setObjectName(QStringLiteral("globe-error"));
    m_errorBanner->setAttribute(Qt::WA_StyledBackground);
    m_errorBanner->setStyleSheet(
        QStringLiteral("#globe-error { background: rgba(20, 24, 32, 230); border-radius: 14px; }"
                       "#globe-error QLabel { color: white; }"));
    m_errorText->setObjectName(QStringLiteral("globe-error-text"));
    m_errorText->setWordWrap(true);
    // Error text can carry characters that look like markup; as plain text they are shown as they
    // are.
    m_errorText->setTextFormat(Qt::PlainText);
    auto *retry = new IconButton(MaterialIcon::refresh, 6, m_errorBanner);
    retry->setObjectName(QStringLiteral("globe-error-retry"));
    retry->setInk(QColor(Qt::white));
    connect(retry, &QAbstractButton::clicked, this, [this] { m_state->retryMarkers(); });
    auto *dismiss = new IconButton(MaterialIcon::close, 6, m_errorBanner);
    dismiss->setObjectName(QStringLiteral("globe-error-dismiss"));
    dismiss->setInk(QColor(Qt::white));
    connect(dismiss, &QAbstractButton::clicked, this, [this] { m_state->dismissMarkerError(); });
    auto *bannerRow = new QHBoxLayout(m_errorBanner);
    bannerRow->setContentsMargins(16, 6, 6, 6);
    bannerRow->addWidget(m_errorText, 1);
    bannerRow->addWidget(retry);
    bannerRow->addWidget(dismiss);
    m_errorBanner->hide();
    m_spinner->setObjectName(QStringLiteral("globe-loading"));
    m_spinner->hide();
    // Finds the two buttons by object name, so it has to come after both have been made and named.
    retranslate();
    connect(&m_state->loader(), &MarkerLoader::statusChanged, this, &GlobePage::refreshStatus);

    // The street map fades in over the globe and out of it.
    m_mapFade->setEasingCurve(QEasingCurve::InOutCubic);
    // One animation serves both directions, so the map is looked up at each step. A map without an
    // effect already draws at full strength and is passed over.
    connect(m_mapFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        GlobeFlatMap *map = m_flatMap ? m_flatMap : m_leavingMap;
        if (auto *effect = map ? qobject_cast<QGraphicsOpacityEffect *>(map->graphicsEffect()) : nullptr)
            effect->setOpacity(value.toDouble());
    });
    // The end value tells which way the fade went: 1 for in, 0 for out. A fade stopped part-way
    // does not emit finished, so a reversed fade gets the ending of its last direction alone.
    connect(m_mapFade, &QVariantAnimation::finished, this,
        [this] { endFlatMapFade(m_mapFade->endValue().toDouble() >= 1); });
    m_controlsFade->setDuration(logModeFadeMs);
    connect(m_controlsFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        for (QWidget *control : {static_cast<QWidget *>(m_layers), static_cast<QWidget *>(m_zoomControls)}) {
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(control->graphicsEffect()))
                effect->setOpacity(value.toDouble());
        }
    });
    connect(m_controlsFade, &QVariantAnimation::finished, this, [this] {
        // Faded out they are gone; faded in they draw plainly again.
        m_layers->setGraphicsEffect(nullptr);
        m_zoomControls->setGraphicsEffect(nullptr);
        m_layers->setVisible(!m_logMode);
        m_zoomControls->setVisible(!m_logMode);
    });
    connect(&selection, &GlobeSelectionController::changed, this, &GlobePage::applyLogMode);
    connect(m_state, &GlobePageState::flatMapRemoved, this, &GlobePage::removeFlatMap);
    connect(m_state, &GlobePageState::timelineChanged, this, &GlobePage::refreshTimeline);
    connect(m_state, &GlobePageState::timelineNotice, this, &GlobePage::showTimelineNotice);
    connect(&selection, &GlobeSelectionController::changed, this, &GlobePage::refreshTimeline);

    connect(m_layers, &GlobeLayerColumn::resized, this, &GlobePage::placeControls);
    connect(m_state, &GlobePageState::controlsChanged, this, &GlobePage::refreshControls);
    connect(m_state, &GlobePageState::flatMapOpened, this, &GlobePage::openFlatMap);
    connect(m_state, &GlobePageState::flatMapTurned, this, &GlobePage::turnFlatMap);
    connect(m_state, &GlobePageState::flatMapClosed, this, &GlobePage::closeFlatMap);
    connect(m_state, &GlobePageState::flatMapPointsChanged, this, &GlobePage::showFlatMapPoints);
    // The halo is sized and centred from the globe's projection, so it is placed again at each
    // zoom step.
    connect(&m_globe->controller(), &GlobeView::zoomChanged, this, &GlobePage::placeHalo);
    connect(m_globe, &SoftwareGlobeView::selectionDismissed, m_state, &GlobePageState::dismissSelection);

    refreshControls();
    // Started after the connections above, so that whatever it signals straight away already
    // reaches the page.
    m_state->start();
    // Signals report changes; the timeline and the log mode that hold from the outset are read
    // here once.
    refreshTimeline();
    applyLogMode();
}

void GlobePage::retranslate()
{
    if (auto *retry = m_errorBanner->findChild<QAbstractButton *>(QStringLiteral("globe-error-retry"))) {
        retry->setToolTip(UiCopy::t("retry"));
        retry->setAccessibleName(UiCopy::t("retry"));
    }
    if (auto *dismiss = m_errorBanner->findChild<QAbstractButton *>(QStringLiteral("globe-error-dismiss"))) {
        dismiss->setToolTip(UiCopy::t("close"));
        dismiss->setAccessibleName(UiCopy::t("close"));
    }
}

QWidget &GlobePage::loadingSpinner() const
{
    return *m_spinner;
}

// Gives the globe's radius in pixels for the well's shorter side. A side of 800 gives 336, or 272
// in log mode. At 1200 the plain 504 is cut to 460, and at 40 the plain 16.8 is lifted to 24. The
// upper bound is itself at least 24, which std::clamp needs to be valid.
double GlobePage::globeRadius(double shortest, bool logMode)
{
    const double largest = std::clamp(shortest * (logMode ? 0.40 : 0.48), 24.0, 460.0);
    return std::clamp(shortest * (logMode ? 0.34 : 0.42), 24.0, largest);
}

// Measures the window, not the page, and wants both sides large enough: a wide but low window does
// not count.
bool GlobePage::largeScreen() const
{
    const QWidget *top = window();
    return top->width() >= GlobeLayerColumn::largeScreenWidth && top->height() >= GlobeLayerColumn::largeScreenHeight;
}

void GlobePage::refreshStatus()
{
    const MarkerLoader &loader = m_state->loader();
    m_spinner->setVisible(loader.loading());
    m_errorBanner->setVisible(loader.errorText().has_value());
    m_errorText->setText(loader.errorText().value_or(QString()));
    if (loader.errorText())
        m_errorText->setAccessibleName(*loader.errorText());
    // The wrapped message decides the banner's height, so the banner is placed again after its
    // text has changed.
    placeControls();
}

// Runs on every change of the selection, so it first sorts out the calls in which the mode stayed
// the same.
void GlobePage::applyLogMode()
{
    const bool logMode = m_state->selection().logMode();
    if (logMode == m_logMode && m_controlsFade->state() != QAbstractAnimation::Running)
        return;
    if (logMode != m_logMode) {
        m_logMode = logMode;
        // The controls take no input from the moment they start to go.
        for (QWidget *control : {static_cast<QWidget *>(m_layers), static_cast<QWidget *>(m_zoomControls)}) {
            // Disabling shuts out the keyboard too; being transparent for the mouse lets clicks
            // through to what lies beneath a fading control.
            control->setEnabled(!logMode);
            control->setAttribute(Qt::WA_TransparentForMouseEvents, logMode);
        }
        if (logMode)
            m_layers->collapse();
        m_controlsFade->stop();
        // While the constructor runs the page is not visible, so a log mode that is already on
        // takes hold at once, without a fade.
        if (m_state->animationsEnabled() && isVisible()) {
            for (QWidget *control : {static_cast<QWidget *>(m_layers), static_cast<QWidget *>(m_zoomControls)}) {
                auto *effect = new QGraphicsOpacityEffect(control);
                // The effect gets its starting opacity before the control is shown, or a returning
                // control would flash up at full strength for a moment. Installing it deletes any
                // effect left from a fade cut short.
                effect->setOpacity(logMode ? 1.0 : 0.0);
                control->setGraphicsEffect(effect);
                control->show();
            }
            m_controlsFade->setStartValue(logMode ? 1.0 : 0.0);
            m_controlsFade->setEndValue(logMode ? 0.0 : 1.0);
            m_controlsFade->start();
        } else {
            m_layers->setGraphicsEffect(nullptr);
            m_zoomControls->setGraphicsEffect(nullptr);
            m_layers->setVisible(!logMode);
            m_zoomControls->setVisible(!logMode);
        }
        // The globe's size depends on m_logMode, which has its new value by now.
        placeHalo();
    }
}

// Deleting a child by hand also takes it off the page's list of children, so QObject's own
// clean-up does not delete it a second time.
GlobePage::~GlobePage()
{
    // The state goes first: it drives the globe view, a child made before it.
    delete m_state;
}

void GlobePage::setSession(const Session &session)
{
    m_state->setSession(session);
}

QCoro::Task<void> GlobePage::openSpecies()
{
    if (ShellDestinations *destinations = this->destinations())
        co_await destinations->showLifeCollectionPage(this, m_api, m_state->session());
}

QCoro::Task<void> GlobePage::openChats()
{
    constexpr int chatTab = 1;
    if (ShellDestinations *destinations = this->destinations())
        co_await destinations->openBuddiesSheet(this, m_api, m_state->session(), chatTab);
}

void GlobePage::setAnimationsEnabled(bool on)
{
    m_state->setAnimationsEnabled(on);
    m_globe->setAnimationsEnabled(on);
    m_layers->setAnimationsEnabled(on);
    if (m_flatMap)
        m_flatMap->setAnimationsEnabled(on);
}

// Hands the column and the zoom controls a complete snapshot instead of single changes, so it can
// be called from anywhere and as often as needed. It ends in placeControls() because new contents
// can change their sizes.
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
        .timelineShown = m_state->timelineShown(),
        .largeScreen = largeScreen(),
    });
    // Remembers what the column was last told. showEvent() and eventFilter() compare against it,
    // so a window resize leads to a refresh only when it crosses the large-screen limit.
    m_shownLarge = largeScreen();
    // With no earlier view in the history, previousView is an empty function, so the controls can
    // tell that there is nothing to go back to.
    m_zoomControls->setInputs({
        .zoomIn = [this] { nudgeZoom(1); },
        .zoomOut = [this] { nudgeZoom(-1); },
        .previousView = m_state->history().isEmpty() ? std::function<void()>()
                                                     : std::function<void()>([this] { m_state->goBackView(); }),
        .recenter = [this] { [[maybe_unused]] auto homing = m_state->focusHere(); },
        .spinning = settings.spin(),
        .spin = [this] { m_state->toggleSpin(); },
    });
    placeControls();
}

void GlobePage::refreshTimeline()
{
    const GlobeSelectionController &selection = m_state->selection();
    refreshControls();
    // The strip gives way to the log mode and to a picked selection, even while the timeline
    // itself is switched on.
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
    // Visibility comes before the layout: mapWell() asks whether the strip is hidden, so placing
    // the controls first would size the well for the old state.
    m_strip->setVisible(shown);
    placeControls();
}

// Tries the targets in a fixed order: the chat link, then the shared record, then the web address
// and the site. The event is taken by value because the coroutine still reads it after a wait,
// when the strip's own copy may be gone.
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
        // A copy of its own, which stays the same while the sheet is open even if setSession() is
        // called meanwhile.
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
            // Without a person's name the peer's is cut out of the title. If the prefix were
            // "From: ", the title "From: Reef Club" would leave "Reef Club"; a title without the
            // prefix is kept whole. An empty prefix would match at 0, hence the extra check.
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
    // Opening the address does not finish the job: the site is focused afterwards too. An address
    // that is passed over, such as "mailto:" or one without a host, goes straight on to the site.
    if (event.url && !event.url->isEmpty()) {
        // Only web addresses with a host leave the application.
        const QUrl address(*event.url, QUrl::StrictMode);
        const QString scheme = address.scheme().toLower();
        if (address.isValid() && (scheme == u"https" || scheme == u"http") && !address.host().isEmpty())
            co_await launchContactUri(address);
        // The page may have been destroyed during the wait; m_state must not be touched then.
        if (!self)
            co_return;
    }
    m_state->focusTimelineSite(event);
}

QCoro::Task<void> GlobePage::openTimelineProfile(TimelineEvent event)
{
    // An event with no dive id, or with no profile recorded for it, opens nothing.
    if (!event.diveId || !event.hasProfile)
        co_return;
    if (ShellDestinations *destinations = this->destinations())
        co_await destinations->openDiveProfileViewer(
            this, m_api, m_state->session(), *event.diveId, event.professional, event.title);
}

QCoro::Task<void> GlobePage::suggestTimelineSource()
{
    // The token is the one held when the dialog opened; a session set while the dialog is up does
    // not change who sends the suggestion.
    const Session session = m_state->session();
    if (!session.accessToken || session.accessToken->isEmpty())
        co_return;
    QPointer<GlobePage> self(this);
    const std::optional<TimelineSuggestDraft> draft = co_await showSuggestFeedDialog(this);
    // No draft means that nothing is sent, and a page that went away while the dialog was open has
    // no m_api left to call through.
    if (!self || !draft)
        co_return;
    // Both outcomes end in a toast, and both check the page again, since the request is another
    // wait during which it can go away.
    try {
        co_await suggestTimelineFeed(m_api, *session.accessToken, draft->countryCode, draft->name, draft->url);
        if (self)
            showTimelineNotice(UiCopy::t("thanksInReview"));
    } catch (...) {
        if (self)
            showTimelineNotice(humanizeApiError(std::current_exception()));
    }
}

// One held by the page wins over the one looked up from its place in the widget tree. The result
// can be null, so callers check it before use.
ShellDestinations *GlobePage::destinations() const
{
    return m_destinations ? m_destinations : ShellDestinations::of(this);
}

void GlobePage::showTimelineNotice(const QString &text)
{
    if (OverlayHost *host = OverlayHost::of(this))
        host->showToast({.text = text, .key = QStringLiteral("globe-timeline-notice")});
}

QRect GlobePage::mapWell() const
{
    // The strip is checked by its own flag: the page may itself be hidden.
    const int strip = m_strip->isHidden() ? 0 : UserTimelineStrip::stripHeight;
    // A page lower than the strip yields an empty well instead of a negative height.
    return QRect(0, 0, width(), std::max(0, height() - strip));
}

void GlobePage::placeControls()
{
    constexpr int margin = 16;
    // The map well takes what the timeline strip below it leaves; the globe
    // and the street maps fill it.
    const QRect well = mapWell();
    // While the strip is hidden the well takes the full height, so the strip's place lies just
    // below the page's lower edge.
    m_strip->setGeometry(0, well.height(), width(), UserTimelineStrip::stripHeight);
    // Layout runs often, and most of its triggers leave the well alone; the maps are resized and
    // the halo moved only when it has really changed.
    if (m_globe->geometry() != well) {
        m_globe->setGeometry(well);
        for (GlobeFlatMap *map : {m_flatMap, m_leavingMap}) {
            if (map)
                map->setGeometry(well);
        }
        placeHalo();
    }
    // The column grows downwards as it opens, so nothing above the pointer
    // moves; its chips scroll within the well.
    m_layers->setMaxHeight(std::max(0, well.height() - 2 * margin));
    m_layers->move(margin, margin);
    // The width has to be up to date before the right-aligned position is worked out from it.
    m_zoomControls->adjustSize();
    m_zoomControls->move(width() - m_zoomControls->width() - margin, margin);
    // The spinner bottom right, the banner across the bottom of the well.
    const int bottom = well.height() - margin;
    m_spinner->move(width() - m_spinner->width() - margin, bottom - m_spinner->height());
    m_spinner->raise();
    // A page 1000 wide gives a banner of 640 starting at 180; one 400 wide gives 368 starting at
    // 16.
    const int bannerWidth = std::max(0, std::min(width() - 2 * margin, 640));
    // The width is fixed first, because the height that adjustSize() finds depends on where the
    // message wraps.
    m_errorBanner->setFixedWidth(bannerWidth);
    m_errorBanner->adjustSize();
    int bannerBottom = bottom;
    const OverlayHost *host = OverlayHost::of(this);
    // The toast's place is converted from the window's coordinates to the page's and tested
    // against the banner's usual spot. If they overlap, the banner ends 8 px above the toast: a
    // toast top at 500 puts the banner's bottom at 492.
    if (const QWidget *toast = host ? host->currentToast() : nullptr; toast && toast->isVisible() && window()) {
        const QRect over(mapFrom(window(), toast->geometry().topLeft()), toast->size());
        const QRect banner(
            (width() - bannerWidth) / 2, bottom - m_errorBanner->height(), bannerWidth, m_errorBanner->height());
        if (banner.intersects(over))
            bannerBottom = over.top() - 8;
    }
    m_errorBanner->move((width() - bannerWidth) / 2, bannerBottom - m_errorBanner->height());
    m_errorBanner->raise();
}

void GlobePage::placeHalo()
{
    // The globe's size follows the well's and the log mode.
    const QRect well = mapWell();
    const double shortest = std::min(well.width(), well.height());
    // The view takes its radius as a share of the shorter side: 336 of 800 is 0.42, while the cap
    // makes it 460 of 1200, about 0.38. An empty well is skipped, as it would divide by zero.
    if (shortest > 0)
        m_globe->setRadiusShare(globeRadius(shortest, m_logMode) / shortest);
    // Read after the share is set, so that the halo follows the new radius and not the previous
    // one.
    const GlobeProjection view = m_globe->projection();
    m_halo->setVisible(!m_flatMap);
    // The zoom is divided out because it is handed over separately: a radius of 672 at zoom 1
    // gives a diameter of 672, the same as a radius of 336 at zoom 0.
    m_halo->setDiameter(2 * view.radius() / std::exp2(m_globe->zoom()));
    m_halo->setZoom(m_globe->zoom());
    m_halo->centreOn(m_globe->mapToParent(view.discCentre()));
}

// Keeps the filter on one window at a time: when the page turns up in another one, the old window
// is released first. A page that is its own window needs no filter.
void GlobePage::watchWindow()
{
    QWidget *top = window();
    if (top == this || top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
}

void GlobePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    // The window's toasts sit where the error banner does: it moves up while one shows.
    if (OverlayHost *host = OverlayHost::of(this))
        connect(host, &OverlayHost::toastChanged, this, &GlobePage::placeControls, Qt::UniqueConnection);
    // The window can have been resized, or the page put into another one, while nothing was
    // watching.
    if (largeScreen() != m_shownLarge)
        refreshControls();
    placeControls();
}

// Returning true keeps an event from the globe; the cases that break fall through to the base
// class, and the globe then handles the event as well.
bool GlobePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && watched != this) {
        // The shortcuts' rule follows the window as it grows and shrinks.
        if (event->type() == QEvent::Resize && largeScreen() != m_shownLarge)
            refreshControls();
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_globe)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        // Upwards at the closest zoom, or strongly within a step of it, the
        // street map takes over; otherwise the globe zooms by itself.
        if (m_state->wheelTurned(static_cast<QWheelEvent *>(event)->angleDelta().y()))
            return true;
        // The globe turns towards the pointer as it zooms: a turn under way
        // is the diver's now, and the markers load for where it looks.
        m_state->dragStarted();
        break;
    }
    case QEvent::MouseButtonPress:
        // A drag takes over from any turn under way.
        m_state->dragStarted();
        // Kept until the release, where it tells a drag from a plain click: a centre that has not
        // moved reports nothing, so a click does not set off a marker load.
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
    placeControls();
    placeHalo();
}

// A map that is fading out no longer counts: m_flatMap is null by then, and the buttons zoom the
// globe again.
void GlobePage::nudgeZoom(int step)
{
    if (m_flatMap)
        m_state->nudgeFlatMapZoom(step);
    else
        m_state->nudgeGlobeZoom(step);
}

// At most one of m_flatMap and m_leavingMap is set at any time. A map that comes back keeps its
// connections to the state, so they are made for a new map alone; a second set would report
// everything twice.
void GlobePage::openFlatMap(LatLng centre, int zoom)
{
    if (m_flatMap)
        return;
    if (m_leavingMap) {
        // Entered again before it went: the map left behind comes back.
        m_flatMap = m_leavingMap;
        m_leavingMap = nullptr;
        m_flatMap->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        m_flatMap->setView(centre, zoom);
        fadeFlatMap(true);
        return;
    }
    const auto layerColour = [](const QString &layer) { return QColor::fromRgba(globeLayerColor(layer)); };
    m_flatMap = new GlobeFlatMap(centre, zoom, layerColour, m_clock, NetworkImageLoader::shared(), this);
    m_flatMap->setAnimationsEnabled(m_state->animationsEnabled());
    m_flatMap->setGeometry(mapWell());
    // The reports go to the state, not to the page. removeFlatMap() relies on this when it cuts
    // all of them with a single disconnect from m_state.
    connect(m_flatMap, &GlobeFlatMap::viewChanged, m_state, &GlobePageState::flatMapMoved);
    connect(m_flatMap, &GlobeFlatMap::zoomLevelChanged, m_state, &GlobePageState::flatMapZoomed);
    connect(m_flatMap, &GlobeFlatMap::pinTapped, m_state, &GlobePageState::pinTapped);
    connect(m_flatMap, &GlobeFlatMap::mapTapped, m_state, &GlobePageState::flatMapTapped);
    // The map asks only from its lowest level: the zoom-out step there is
    // the way back to the globe.
    connect(m_flatMap, &GlobeFlatMap::zoomOutPastMin, m_state, [this] { m_state->nudgeFlatMapZoom(-1); });
    m_flatMap->show();
    fadeFlatMap(true);
    // The fade has just raised the map above its siblings, so the controls go back on top;
    // placeControls() then does the same for the spinner and the banner.
    m_layers->raise();
    m_zoomControls->raise();
    placeControls();
}

void GlobePage::turnFlatMap(LatLng centre, std::optional<int> zoom)
{
    if (!m_flatMap)
        return;
    // A turn without a level keeps the one the state holds, and the starting level stands in if it
    // holds none.
    m_flatMap->setView(centre, zoom.value_or(m_state->flatMapZoom().value_or(GlobePageState::flatMapStartZoom)));
}

void GlobePage::closeFlatMap()
{
    if (!m_flatMap)
        return;
    // The map stays a while, fading out over the globe and taking no clicks,
    // so that entering it again finds it.
    m_leavingMap = m_flatMap;
    // Cleared before the calls below: placeHalo() shows the halo only without an open map, and
    // fadeFlatMap() would otherwise not reach the map that is leaving.
    m_flatMap = nullptr;
    m_leavingMap->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The globe was hidden once the map had faded in fully; it has to be back before the map above
    // it turns transparent.
    m_globe->show();
    placeHalo();
    fadeFlatMap(false);
}

void GlobePage::removeFlatMap()
{
    // A map entered again has already moved back to m_flatMap, so a late removal finds nothing
    // here and leaves it alone.
    if (!m_leavingMap)
        return;
    m_mapFade->stop();
    // The map goes on its next turn: this may run inside its own event.
    m_leavingMap->hide();
    // Until its deferred deletion the map still exists and could report; the state is to hear no
    // more from it.
    m_leavingMap->disconnect(m_state);
    m_leavingMap->deleteLater();
    m_leavingMap = nullptr;
}

void GlobePage::fadeFlatMap(bool in)
{
    GlobeFlatMap *map = m_flatMap ? m_flatMap : m_leavingMap;
    if (!map)
        return;
    // An effect still in place means that a fade was cut short or ran out to nothing. Its opacity
    // is kept, so a reversal goes on from there: closed at 0.3 on the way in, the map fades from
    // 0.3 to 0 instead of jumping to 1 first.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(map->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(map);
        effect->setOpacity(in ? 0.0 : 1.0);
        map->setGraphicsEffect(effect);
    }
    map->show();
    map->raise();
    m_mapFade->stop();
    // With animations off the end state is applied directly, as no animation runs that could call
    // endFlatMapFade() through finished.
    if (!m_state->animationsEnabled()) {
        endFlatMapFade(in);
        return;
    }
    m_mapFade->setStartValue(effect->opacity());
    m_mapFade->setEndValue(in ? 1.0 : 0.0);
    m_mapFade->setDuration(crossFadeMs);
    m_mapFade->start();
}

void GlobePage::endFlatMapFade(bool shown)
{
    GlobeFlatMap *map = m_flatMap ? m_flatMap : m_leavingMap;
    if (!map)
        return;
    // Shown, the map draws without an effect and the globe under it rests;
    // left, it waits unseen to be removed.
    if (shown) {
        map->setGraphicsEffect(nullptr);
        m_globe->hide();
        m_halo->hide();
    } else {
        map->hide();
    }
    // fadeFlatMap() raised the map over the controls, so they are lifted above it again whichever
    // way the fade went.
    m_layers->raise();
    m_zoomControls->raise();
}

void GlobePage::showFlatMapPoints()
{
    // Changes that arrive while the globe is showing are dropped here, and a map on its way out
    // keeps the points it last had.
    if (!m_flatMap)
        return;
    const GlobeFlatMapPoints &points = m_state->flatMapPoints();
    // The page hands its centre and level back on every change: the map
    // tells them from its own reports and does not move for those.
    m_flatMap->setView(m_state->flatMapCentre(), m_state->flatMapZoom().value_or(GlobePageState::flatMapStartZoom));
    m_flatMap->setMarkers(points.markers, points.selectedSiteId, points.wishListSiteIds);
    m_flatMap->setTemperature(points.cells, points.days, points.depthLabel);
}
