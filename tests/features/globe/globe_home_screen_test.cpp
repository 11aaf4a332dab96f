// The home globe's screen as the diver uses it, against the local server over
// real HTTP: the layer column's switches, sliders, temperature and shortcuts,
// the log mode that puts the controls away and shrinks the globe, the error
// banner of a failed load with its retry, the wheel into the street map and
// the large-screen rule. Timers run on a FakeClock.

#include "features/globe/globe_controls.h"
#include "features/globe/globe_layer_column.h"
#include "features/globe/globe_map.h"
#include "features/globe/globe_page.h"
#include "features/globe/state/globe_page_state.h"
#include "features/globe/state/globe_settings.h"
#include "features/globe/state/globe_temperature.h"
#include "features/globe/timeline_strip.h"
#include "l10n/ui_copy.h"
#include "map/marker_loader.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/temp_settings.h"
#include "support/test_destinations.h"
#include "support/ui_test.h"
#include "support/wait_until.h"
#include "support/wheel_event.h"
#include "widgets/overlay_host.h"
#include "widgets/software_globe_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Records the shortcuts' openers; the species page opens its placeholder.
class HomeRecordingDestinations : public TestDestinations
{
public:
    QCoro::Task<void> openBuddiesSheet(QWidget *, HttpKestrovaneApi &, Session, int tab) override
    {
        // Only notes which tab was asked for. No sheet opens, so nothing covers the column for the
        // clicks that follow.
        buddyTabs.append(tab);
        co_return;
    }
    QCoro::Task<void> showLifeCollectionPage(QWidget *context, HttpKestrovaneApi &api, Session session) override
    {
        ++lifeCollections;
        // Counts first and then opens the placeholder page, so a test can check both that it was
        // called once and that a page came up.
        co_await PlaceholderDestinations::showLifeCollectionPage(context, api, session);
    }

    // These last for the whole test, over any number of openPage() calls.
    QList<int> buddyTabs;
    int lifeCollections = 0;
};

} // namespace

// Drives a whole GlobePage against the local server. openPage() builds the window and waits for
// the first load; after that a test clicks, turns the wheel or sets state, waits with
// waitUntilAnswered() and reads the requests the server logged. Selection, clock, settings and
// destinations belong to the fixture and outlast each page.
class GlobeHomeScreenTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        // The base class goes first: the server, the API client and the token that openPage() uses
        // come from there.
        SignedInServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
    }
    void TearDown() override
    {
        // Requests still under way are answered before the page goes, and the page goes before the
        // base class takes down the server and client it uses.
        EXPECT_TRUE(waitUntilAnswered());
        window.reset();
        SignedInServerTest::TearDown();
    }

    // A page in a window of its own, its first load landed.
    void openPage(QSize size = {1000, 720})
    {
        // A test may open several pages in a row. The old one has to finish its requests and be
        // gone before the new one is made, since both would use the same selection and clock.
        EXPECT_TRUE(waitUntilAnswered());
        window.reset();
        window = std::make_unique<QWidget>();
        window->resize(size);
        // Toasts need a host in the window; the window owns it as its child.
        new OverlayHost(window.get());
        Session session;
        session.accessToken = token;
        // The window owns the page too. The pointer is valid until the next openPage() or
        // TearDown(), so tests must not keep widgets of an earlier page.
        page = new GlobePage(*api, session, selection, clock, nullptr, window.get());
        page->setDestinations(&destinations);
        // Without animations a change of state shows at once, which lets tests check visibility
        // and sizes right after a click.
        page->setAnimationsEnabled(false);
        page->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitUntilAnswered());
        // The requests of the first load are dropped, so a test counts only those it causes
        // itself.
        server->clearLog();
    }

    // Finds a layer by its id among the units the page has at that moment; null when there is
    // none.
    LayerUnit *unit(const QString &layer) const
    {
        for (LayerUnit *found : page->findChildren<LayerUnit *>())
            if (found->inputs().layerId == layer)
                return found;
        return nullptr;
    }
    // Null when no such button exists. click() asserts on that, other callers have to check for
    // themselves.
    QAbstractButton *button(const QString &key) const { return page->findChild<QAbstractButton *>(key); }
    void click(QWidget *target)
    {
        ASSERT_NE(target, nullptr);
        clickOn(window.get(), centreOf(window.get(), target));
    }
    // A press on a slider at a share of its track and a release there.
    void pressSlider(QSlider *slider, double share, double releaseShare = -1)
    {
        // Both shares run from 0 at the left edge to 1 at the right. A negative release share
        // means a plain click without a drag.
        const int y = slider->height() / 2;
        const auto at = [&](double s) { return QPoint(int(slider->width() * s), y); };
        QTest::mousePress(slider, Qt::LeftButton, {}, at(share));
        if (releaseShare >= 0) {
            // Built by hand because a drag needs a move event that says the left button is held.
            QMouseEvent move(QEvent::MouseMove, at(releaseShare), slider->mapToGlobal(at(releaseShare)), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(slider, &move);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at(releaseShare >= 0 ? releaseShare : share));
    }
    std::vector<localapi::LoggedRequest> markerRequests() const { return server->requests("GET", "/globe/markers"); }

    TempSettings temp;
    // Stands still until a test advances it, so the page's delays run out at exactly the moment a
    // test chooses.
    FakeClock clock;
    GlobeSelectionController selection;
    HomeRecordingDestinations destinations;
    std::unique_ptr<QWidget> window;
    GlobePage *page = nullptr;
};

TEST_F(GlobeHomeScreenTest, LayerSwitchesNeverEmptyTheSetAndEachReloadsOnceWithTheSelectionReset)
{
    openPage();
    // Folded, the column shows only icons; it is opened first so that the clicks meet the full
    // switches.
    page->layerColumn().expand();
    // Sites and buddies off: the own dives are the last layer.
    for (const char *layer : {"layer-external", "layer-other"}) {
        server->clearLog();
        click(button(QString::fromLatin1(layer)));
        ASSERT_TRUE(waitUntilAnswered());
        // One request for each switch: none would leave stale markers, and two would load the same
        // thing twice.
        EXPECT_EQ(markerRequests().size(), 1u) << layer;
    }
    EXPECT_EQ(page->state().loader().activeLayers(), QStringList{QStringLiteral("own")});

    // A picked site goes with the reload a switch sends.
    ASSERT_FALSE(page->state().loader().shownMarkers().isEmpty());
    // Any marker will do, but one must be there; the assertion above guards the front() of an
    // empty list.
    selection.select(SiteSelection::fromMarker(page->state().loader().shownMarkers().front()));
    ASSERT_TRUE(selection.hasSelection());
    server->clearLog();
    click(button(QStringLiteral("layer-own")));
    ASSERT_TRUE(waitUntilAnswered());
    // The click on the last layer is not simply ignored: the layer stays on, yet the selection is
    // still dropped below, as with any other switch.
    EXPECT_EQ(page->state().loader().activeLayers(), QStringList{QStringLiteral("own")}) << "the last layer stays on";
    EXPECT_TRUE(unit(QStringLiteral("own"))->inputs().on);
    // The same layers may come from the cache: at most one request.
    EXPECT_LE(markerRequests().size(), 1u);
    EXPECT_FALSE(selection.hasSelection());
}

TEST_F(GlobeHomeScreenTest, TheSitesSliderSnapsSendsOneRequestAndIsRemembered)
{
    openPage();
    page->layerColumn().expand();
    QSlider *density = page->findChild<QSlider *>(QStringLiteral("globe-density"));
    ASSERT_NE(density, nullptr);
    // 0.6 of the way from 0.25 to 1.25 lies at 0.35 of the track.
    pressSlider(density, 0.35);
    ASSERT_TRUE(waitUntilAnswered());
    // The track runs from 0.25 to 1.25, so 0.35 of it is 0.60. The stops are 0.25 apart, and 0.5
    // is nearer than 0.75.
    EXPECT_DOUBLE_EQ(page->state().settings().density(), 0.5);
    // The caption gives the distance from the full density of 1: 0.5 reads as −50 %.
    EXPECT_EQ(unit(QStringLiteral("external"))->inputs().slider.caption, QStringLiteral("Sites −50%"));
    const auto requests = markerRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests.front().query.find("density=0.5"), std::string::npos) << requests.front().query;
    // Read through a fresh QSettings, so it is the stored value and not the page's own copy.
    EXPECT_DOUBLE_EQ(QSettings().value(GlobeSettings::densityKey).toDouble(), 0.5);

    // A drag within the step changes nothing and sends nothing.
    server->clearLog();
    // 0.37 of the track is 0.62, still below 0.625, the middle between 0.5 and 0.75. Both ends of
    // the drag snap to 0.5.
    pressSlider(density, 0.35, 0.37);
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_TRUE(markerRequests().empty());
    EXPECT_DOUBLE_EQ(page->state().settings().density(), 0.5);

    // Bundles read as "Automatic" and "Tighter +60%" and are stored too.
    QSlider *own = page->findChild<QSlider *>(QStringLiteral("globe-bundle-own"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(unit(QStringLiteral("own"))->inputs().slider.caption, UiCopy::t("globeAuto"));
    pressSlider(own, 0.6);
    ASSERT_TRUE(waitUntilAnswered());
    // 0.6 of a track from 0 to 5 is stop 3, and each stop adds 20 %, hence the +60 % in the
    // caption.
    EXPECT_EQ(page->state().settings().ownBundle(), 3);
    EXPECT_EQ(unit(QStringLiteral("own"))->inputs().slider.caption, QStringLiteral("Tighter +60%"));
    EXPECT_EQ(QSettings().value(GlobeSettings::ownBundleKey).toInt(), 3);
}

TEST_F(GlobeHomeScreenTest, TemperatureModesCaptionsDepthAndTheirRequest)
{
    // The depth counts only in modes with a number of days. The last row sets depth 2 and then
    // picks a mode without days: caption, slider and request all leave the depth out. In the first
    // two rows the layer is off, so changing the mode sends nothing.
    const struct
    {
        bool layerOn;
        int depth; // a depth position, or -1 for none set
        int mode;
        const char *mode_;
        int days;
        QString caption;
        bool depthShown;
        const char *query; // the temperature request's query after its box, none without
    } cases[] = {
        {false, -1, 1, "sst", 0, QStringLiteral("Water"), false, nullptr},
        {false, -1, 0, "air", 0, QStringLiteral("Air"), false, nullptr},
        {true, 2, 4, "sst", 30, QStringLiteral("Dives (30 d) · 10–20 m"), true, "&mode=sst&days=30&depth=10-20"},
        {true, -1, 5, "sst", 60, QStringLiteral("Dives (60 d)"), true, "&mode=sst&days=60"},
        {true, 2, 1, "sst", 0, QStringLiteral("Water"), false, "&mode=sst"},
    };
    for (const auto &c : cases) {
        // A new page for each row, so neither the depth nor the switched-on layer of the row
        // before is carried over. The click below turns the layer on only because it starts off.
        openPage();
        page->layerColumn().expand();
        if (c.layerOn)
            click(button(QStringLiteral("layer-temperature")));
        if (c.depth >= 0)
            page->state().setTemperatureDepth(c.depth);
        // Switching the layer on and setting the depth may send requests of their own. They have
        // to be answered and cleared, so that the count below belongs to the mode alone.
        ASSERT_TRUE(waitUntilAnswered());
        server->clearLog();
        page->state().setTemperatureMode(c.mode);
        ASSERT_TRUE(waitUntilAnswered());
        const GlobeTemperatureLayer &temperature = page->state().temperature();
        EXPECT_EQ(temperature.mode(), QString::fromLatin1(c.mode_)) << c.mode;
        EXPECT_EQ(temperature.days(), c.days) << c.mode;
        LayerUnit *layer = unit(QStringLiteral("temperature"));
        EXPECT_EQ(layer->inputs().slider.caption, c.caption) << c.mode;
        // The second slider does not exist in modes without days, so null has to be ruled out
        // before its visibility is read.
        EXPECT_EQ(layer->secondSlider() != nullptr && layer->secondSlider()->isVisible(), c.depthShown) << c.mode;
        const auto requests = server->requests("GET", "/globe/temperature");
        if (!c.query) {
            EXPECT_TRUE(requests.empty()) << c.mode;
            continue;
        }
        ASSERT_EQ(requests.size(), 1u) << c.mode;
        const std::string &query = requests.front().query;
        // The box depends on the view, so only its name is checked; the rest has to match to the
        // last character, which also catches a depth sent where none belongs.
        EXPECT_EQ(query.rfind("bbox=", 0), 0u) << query;
        EXPECT_TRUE(query.ends_with(c.query)) << query;
    }
}

TEST_F(GlobeHomeScreenTest, TheShortcutsOpenTheChatsAndTheSpeciesAndALargeScreenShowsThemAlways)
{
    // Wide enough but not high enough: 1200 x 650 fails the large-screen rule, while the narrower
    // 1100 x 700 further down meets it.
    openPage({1200, 650});
    page->layerColumn().expand();
    GlobeLayerColumn &column = page->layerColumn();
    EXPECT_TRUE(column.moreChip().isVisible()) << "1200 x 650 is not a large screen";
    EXPECT_FALSE(column.chatChip().isVisible());
    // The same chip opens and closes the shortcuts, so its title turns to "less" while they are
    // shown.
    click(column.moreChip().button());
    ASSERT_TRUE(column.chatChip().isVisible());
    EXPECT_EQ(column.moreChip().inputs().title, UiCopy::t("globeLayerLess"));

    // The chips below the fold are scrolled to, as the diver would.
    auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("globe-layer-scroll"));
    ASSERT_NE(scroll, nullptr);
    // A chip outside the scroll area's visible part cannot be hit: a click at its position would
    // land on whatever is there.
    scroll->ensureWidgetVisible(&column.chatChip());
    click(column.chatChip().button());
    // The click starts a coroutine, so the call is waited for instead of being expected at once.
    ASSERT_TRUE(waitUntil([&] { return !destinations.buddyTabs.isEmpty(); }));
    EXPECT_EQ(destinations.buddyTabs, QList<int>{1}) << "the buddies sheet on its chat tab";

    scroll->ensureWidgetVisible(&column.speciesChip());
    click(column.speciesChip().button());
    QWidget *sheet = nullptr;
    // The predicate stores the page it finds, so the same pointer serves the checks after the
    // wait.
    ASSERT_TRUE(waitUntil([&] {
        return (sheet = window->findChild<QWidget *>(QStringLiteral("placeholder-life-collection"))) != nullptr;
    }));
    EXPECT_EQ(destinations.lifeCollections, 1);
    auto *title = sheet->findChild<QLabel *>(QStringLiteral("placeholder-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), UiCopy::t("mySpecies"));

    // At 1100 x 700 the shortcuts stand without "More".
    openPage({1100, 700});
    EXPECT_FALSE(page->layerColumn().moreChip().isVisible());
    EXPECT_TRUE(page->layerColumn().timelineChip().isVisible());
    EXPECT_TRUE(page->layerColumn().chatChip().isVisible());

    // The rule follows the window as it shrinks and grows, with nothing else
    // changing on the page.
    openPage({1000, 650});
    ASSERT_TRUE(page->layerColumn().moreChip().isVisible());
    ASSERT_FALSE(page->layerColumn().chatChip().isVisible());
    window->resize(1280, 800);
    // The window system may apply a new size later, so the test waits for the width. The column
    // has to be right as soon as the size is, without another wait.
    ASSERT_TRUE(waitUntil([&] { return window->width() == 1280; }));
    EXPECT_FALSE(page->layerColumn().moreChip().isVisible()) << "the window grew to a large screen";
    EXPECT_TRUE(page->layerColumn().chatChip().isVisible());
    window->resize(900, 650);
    ASSERT_TRUE(waitUntil([&] { return window->width() == 900; }));
    EXPECT_TRUE(page->layerColumn().moreChip().isVisible()) << "and shrank again";
    EXPECT_FALSE(page->layerColumn().chatChip().isVisible());
}

TEST_F(GlobeHomeScreenTest, LogModePutsTheControlsAwayShrinksTheGlobeAndHidesTheStrip)
{
    openPage();
    const double shortest = std::min(page->width(), page->height());
    // On the 1000 x 720 page the shorter side is 720, which gives 0.42 × 720 = 302.4.
    EXPECT_NEAR(page->globe().projection().radius(), 0.42 * shortest, 1e-6);
    // The task is not awaited; the test waits for the strip to show instead. Naming the result
    // keeps the compiler from warning that it is dropped.
    [[maybe_unused]] auto timeline = page->state().toggleTimeline();
    ASSERT_TRUE(waitUntil([&] { return page->timelineStrip().isVisible(); }));
    // The strip takes its slot below the well, and the globe is sized to what is left.
    const double wellShortest = std::min(page->width(), page->height() - UserTimelineStrip::stripHeight);
    EXPECT_NEAR(page->globe().projection().radius(), 0.42 * wellShortest, 1e-6);
    QAbstractButton *zoomIn = button(QStringLiteral("zoom-in"));
    ASSERT_TRUE(zoomIn->isVisible());
    // Both positions are taken while the buttons are still shown, because these very spots are
    // clicked after the controls have gone.
    const QPoint zoomAt = centreOf(window.get(), zoomIn);
    const QPoint layerAt = centreOf(window.get(), button(QStringLiteral("layer-own")));

    selection.setLogMode(true);
    EXPECT_FALSE(page->layerColumn().isVisible());
    EXPECT_FALSE(page->zoomControls().isVisible());
    EXPECT_FALSE(page->timelineStrip().isVisible());
    // Measured against the whole page again, as the strip is gone as well: 0.34 × 720 = 244.8.
    EXPECT_NEAR(page->globe().projection().radius(), 0.34 * shortest, 1e-6);
    // Where the buttons stood, clicks reach the globe.
    const double zoom = page->globe().zoom();
    clickOn(window.get(), zoomAt);
    // Apart, so the two clicks on the globe make no double click.
    clock.advance(1s);
    clickOn(window.get(), layerAt);
    // An unchanged zoom rules out both a hidden zoom button that still reacts and the two clicks
    // counting as a double click.
    EXPECT_DOUBLE_EQ(page->globe().zoom(), zoom);
    // The other layers are on too, so a click reaching the hidden switch would really have turned
    // this one off.
    EXPECT_TRUE(page->state().loader().activeLayers().contains(u"own"));

    selection.setLogMode(false);
    EXPECT_TRUE(page->layerColumn().isVisible());
    EXPECT_TRUE(page->zoomControls().isVisible());
    // The strip comes back by itself, without another toggle, so log mode hides it but does not
    // switch the timeline off.
    EXPECT_TRUE(page->timelineStrip().isVisible());
    EXPECT_NEAR(page->globe().projection().radius(), 0.42 * wellShortest, 1e-6);
    click(zoomIn);
    EXPECT_GT(page->globe().zoom(), zoom);
}

TEST_F(GlobeHomeScreenTest, LogModeFadesTheControlsOutOver280Ms)
{
    openPage();
    // openPage() turned animations off; this test is about the fade itself, so they go back on.
    page->setAnimationsEnabled(true);
    selection.setLogMode(true);
    // Checked without a wait: the buttons are still visible while fading and must not take clicks
    // in that time.
    EXPECT_FALSE(page->zoomControls().isEnabled()) << "no input from the start of the fade";
    ASSERT_TRUE(waitUntil([&] { return !page->zoomControls().isVisible() && !page->layerColumn().isVisible(); }));
    selection.setLogMode(false);
    // The way back is the other way round: the controls take input at once, while they are still
    // fading in.
    EXPECT_TRUE(page->zoomControls().isEnabled());
    EXPECT_TRUE(page->zoomControls().isVisible());
    // The opacity effect has to be removed at the end and not left at full opacity, or each
    // repaint would still go through it.
    ASSERT_TRUE(waitUntil([&] { return page->zoomControls().graphicsEffect() == nullptr; }));
}

TEST_F(GlobeHomeScreenTest, AFailedLoadShowsTheBannerAndItsRetryLoadsAgain)
{
    // Scripted before the page opens, so that the first load meets it. The answer serves one
    // request only, which is why the retry below succeeds.
    server->script({.method = "GET", .path = "/globe/markers", .status = 503, .body = R"({"detail":"down"})"});
    openPage();
    QWidget &banner = page->errorBanner();
    ASSERT_TRUE(waitUntil([&] { return banner.isVisible(); }));
    auto *text = banner.findChild<QLabel *>(QStringLiteral("globe-error-text"));
    ASSERT_NE(text, nullptr);
    // The banner shows the loader's own text. The next line is needed because two empty texts
    // would also be equal.
    EXPECT_EQ(text->text(), page->state().loader().errorText().value_or(QString()));
    EXPECT_FALSE(text->text().isEmpty());
    QAbstractButton *retry = button(QStringLiteral("globe-error-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->toolTip(), UiCopy::t("retry"));

    // A toast of the window takes the bottom edge: the banner stands above it, not under it.
    OverlayHost *host = OverlayHost::of(window.get());
    // The banner's place without a toast, to compare with once the toast has gone.
    const int resting = banner.geometry().bottom();
    host->showToast({.text = QStringLiteral("Saved on this device."), .key = QStringLiteral("test-toast")});
    QWidget *toast = host->currentToast();
    ASSERT_TRUE(toast);
    // The toast is placed in the window and the banner in the page, so the toast's corner is
    // turned into page coordinates before the two are compared.
    const QRect toastArea(page->mapFrom(window.get(), toast->geometry().topLeft()), toast->size());
    EXPECT_FALSE(banner.geometry().intersects(toastArea));
    EXPECT_LT(banner.geometry().bottom(), toastArea.top());
    host->hideToast();
    EXPECT_EQ(banner.geometry().bottom(), resting);

    click(retry);
    // The banner goes with the click, before the server has answered, so the old error does not
    // stand beside a running load.
    EXPECT_FALSE(banner.isVisible());
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_EQ(markerRequests().size(), 1u);
    // An answered request is not yet a drawn globe; the items show that the markers really
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return page->globe().itemCount() > 0; }));
    EXPECT_FALSE(banner.isVisible());

    // Closing it only puts the text away.
    server->script({.method = "GET", .path = "/globe/markers", .status = 503, .body = R"({"detail":"down"})"});
    // Switching a layer forces a reload, which runs into the second scripted failure and brings
    // the banner back.
    page->state().toggleLayer(QStringLiteral("other"));
    ASSERT_TRUE(waitUntil([&] { return banner.isVisible(); }));
    server->clearLog();
    click(button(QStringLiteral("globe-error-dismiss")));
    EXPECT_FALSE(banner.isVisible());
    ASSERT_TRUE(waitUntilAnswered());
    // Closing is not a retry: no request may follow it.
    EXPECT_TRUE(markerRequests().empty());
}

TEST_F(GlobeHomeScreenTest, TheWheelOpensTheStreetMapOnlyWhenStrongEnoughAndItGoesAfterLeaving)
{
    openPage();
    SoftwareGlobeView &globe = page->globe();
    // Sends one wheel step of the given angle to the middle of the globe. Positive values zoom in,
    // and 120 is one notch of an ordinary wheel.
    const auto turn = [&](int delta) {
        const QPointF middle = globe.rect().center();
        QWheelEvent event(middle, globe.mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(&globe, &event);
    };
    // The zoom is set anew before each turn, so that each one starts from 1.7 and not from where
    // the last one ended.
    globe.setZoom(1.7, false);
    turn(30);
    // A turn of 30 is too weak and only zooms the globe, while 40 below opens the map. The −120
    // between them is strong but points outwards.
    EXPECT_EQ(page->flatMap(), nullptr);
    EXPECT_GT(globe.zoom(), 1.7) << "the globe zoomed by itself";
    globe.setZoom(1.7, false);
    turn(-120);
    EXPECT_EQ(page->flatMap(), nullptr);
    globe.setZoom(1.7, false);
    turn(40);
    ASSERT_NE(page->flatMap(), nullptr);
    EXPECT_EQ(page->state().flatMapZoom(), 6);

    // Out of the street map: it stays, unseen, 560 ms, then goes.
    GlobeFlatMap *map = page->flatMap();
    // The old map moves from flatMap() to leavingFlatMap() as the same object. The pointer is
    // compared before the clock advances and not used after that, since the map is then removed.
    click(button(QStringLiteral("zoom-out")));
    EXPECT_EQ(page->flatMap(), nullptr);
    EXPECT_EQ(page->leavingFlatMap(), map);
    EXPECT_TRUE(globe.isVisible());
    // A little below the 1.7 used above, so the globe comes back on its own side of the change to
    // the street map.
    EXPECT_DOUBLE_EQ(globe.zoom(), 1.6);
    clock.advance(GlobePageState::mapRemoval);
    EXPECT_EQ(page->leavingFlatMap(), nullptr);
}

TEST_F(GlobeHomeScreenTest, TheTimelineStripHasItsOwnSlotBelowTheMapWell)
{
    openPage();
    const QRect whole = page->rect();
    EXPECT_EQ(page->globe().geometry(), whole) << "without the strip the well is the page";
    [[maybe_unused]] auto timeline = page->state().toggleTimeline();
    ASSERT_TRUE(waitUntil([&] { return page->timelineStrip().isVisible(); }));

    const QRect strip = page->timelineStrip().geometry();
    // The strip spans the full width at the bottom, and the globe ends exactly where it starts: no
    // gap and no overlap.
    EXPECT_EQ(strip,
        QRect(0, whole.height() - UserTimelineStrip::stripHeight, whole.width(), UserTimelineStrip::stripHeight));
    const QRect well = page->globe().geometry();
    EXPECT_EQ(well, QRect(0, 0, whole.width(), whole.height() - UserTimelineStrip::stripHeight));
    // Nothing of the well lies over the strip: the column, the spinner and
    // the disc all end above it.
    EXPECT_LE(page->layerColumn().geometry().bottom(), well.bottom());
    EXPECT_LE(page->loadingSpinner().geometry().bottom(), well.bottom());
    const QPointF disc = page->globe().projection().discCentre();
    // The disc is measured in the globe's coordinates. The well starts at the page's top left
    // corner, so its height is also where the strip begins.
    EXPECT_LE(disc.y() + page->globe().projection().radius(), well.height());
    // The street map fills the well too.
    page->state().enterMap(LatLng{52.37, 4.9});
    ASSERT_NE(page->flatMap(), nullptr);
    EXPECT_EQ(page->flatMap()->geometry(), well);

    // Picking a site puts the strip away and the well takes the whole page again.
    selection.select(SiteSelection::fromMarker(page->state().loader().shownMarkers().front()));
    EXPECT_FALSE(page->timelineStrip().isVisible());
    // Both maps are checked, because the globe lies behind the street map and would otherwise
    // return at the old size.
    EXPECT_EQ(page->flatMap()->geometry(), whole);
    EXPECT_EQ(page->globe().geometry(), whole);
}

TEST_F(GlobeHomeScreenTest, TheLayerColumnFoldsOnTheClock160MsAfterThePointerLeavesAndAtOnceOnAPressOutside)
{
    openPage();
    GlobeLayerColumn &column = page->layerColumn();
    const QPoint inside = centreOf(window.get(), button(QStringLiteral("layer-own")));
    const QPoint beside = page->mapTo(window.get(), QPoint(page->width() / 2, page->height() - 40));
    // The spot has to lie outside even the column's full area, or the pointer would never leave
    // it.
    ASSERT_FALSE(column.geometry().contains(page->mapFrom(window.get(), beside)));
    // Goes through the window handle so that Qt creates the enter and leave events itself; these
    // arrive later, hence the wait after each move.
    const auto moveTo = [&](QPoint at) { QTest::mouseMove(window->windowHandle(), at); };

    moveTo(inside);
    ASSERT_TRUE(waitUntil([&] { return column.hovering(); }));
    EXPECT_DOUBLE_EQ(column.expansion(), 1.0);

    // Out and back within the delay: it stays open.
    moveTo(beside);
    ASSERT_TRUE(waitUntil([&] { return !column.hovering(); }));
    // One millisecond short of the delay, so 159 of the 160 ms.
    clock.advance(GlobeLayerColumn::collapseDelay - 1ms);
    EXPECT_DOUBLE_EQ(column.expansion(), 1.0);
    moveTo(centreOf(window.get(), button(QStringLiteral("layer-own"))));
    ASSERT_TRUE(waitUntil([&] { return column.hovering(); }));
    // A whole delay passes with the pointer back inside. The fold that was pending must have been
    // dropped, or it would run now.
    clock.advance(GlobeLayerColumn::collapseDelay);
    EXPECT_DOUBLE_EQ(column.expansion(), 1.0);

    // Out for the whole delay: it folds when the clock says so.
    moveTo(beside);
    ASSERT_TRUE(waitUntil([&] { return !column.hovering(); }));
    // The delay counts from this second leaving: nothing after 159 ms, and folded with the one
    // millisecond that follows.
    clock.advance(GlobeLayerColumn::collapseDelay - 1ms);
    EXPECT_DOUBLE_EQ(column.expansion(), 1.0);
    clock.advance(1ms);
    EXPECT_DOUBLE_EQ(column.expansion(), 0.0);

    // Opened by a control, a click inside keeps it open; a press anywhere
    // outside folds it at once, without waiting for the clock.
    click(button(QStringLiteral("layer-own")));
    EXPECT_DOUBLE_EQ(column.expansion(), 1.0);
    click(button(QStringLiteral("layer-own")));
    EXPECT_DOUBLE_EQ(column.expansion(), 1.0);
    // Even a press on another control folds the column, and it still reaches that control.
    click(button(QStringLiteral("zoom-in")));
    EXPECT_DOUBLE_EQ(column.expansion(), 0.0);
    EXPECT_FALSE(column.hovering());
    // Opened from code this time, without the pointer having been inside, and a press beside it
    // folds it all the same.
    column.expand();
    clickOn(window.get(), beside);
    EXPECT_DOUBLE_EQ(column.expansion(), 0.0);
}

TEST_F(GlobeHomeScreenTest, ChipsThatOverflowScrollWithASlimBarShownWhileTheColumnIsHovered)
{
    // A low window, made lower still by the strip, so that the open chips cannot fit.
    openPage({1000, 560});
    GlobeLayerColumn &column = page->layerColumn();
    // The timeline on shows the shortcuts and takes the strip's room.
    [[maybe_unused]] auto timeline = page->state().toggleTimeline();
    ASSERT_TRUE(waitUntil([&] { return page->timelineStrip().isVisible(); }));
    QScrollBar &bar = column.scrollBar();
    EXPECT_FALSE(bar.isVisible()) << "folded and not under the pointer, no bar";

    QTest::mouseMove(window->windowHandle(), centreOf(window.get(), button(QStringLiteral("layer-own"))));
    ASSERT_TRUE(waitUntil([&] { return column.hovering(); }));
    // With nothing to scroll the bar would rightly stay hidden and the checks below would mean
    // nothing, so this stops the test.
    ASSERT_GT(bar.maximum(), 0) << "the open chips are taller than the well";
    ASSERT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.width(), GlobeLayerColumn::scrollBarWidth);
    EXPECT_EQ(bar.objectName(), QStringLiteral("globe-layer-scrollbar"));
    EXPECT_FALSE(bar.accessibleName().isEmpty());
    // Beside the chips, not over them.
    const QRect chips = column.timelineChip().parentWidget()->geometry();
    // The bar's left edge is brought into the column's coordinates; it must not start before the
    // chips end, or it would cover their help buttons.
    EXPECT_GE(bar.mapTo(&column, QPoint(0, 0)).x(), chips.right());

    // Interactive: a click low on its track scrolls the chips down.
    clickOn(window.get(), bar.mapTo(window.get(), QPoint(bar.width() / 2, bar.height() - 4)));
    EXPECT_GT(bar.value(), 0);
    // The click on the bar counts as inside the column and does not fold it.
    EXPECT_DOUBLE_EQ(column.expansion(), 1.0);

    // Without the pointer the bar goes.
    QTest::mouseMove(window->windowHandle(), page->mapTo(window.get(), QPoint(page->width() / 2, 40)));
    ASSERT_TRUE(waitUntil([&] { return !column.hovering(); }));
    // The bar goes as soon as the pointer has left; the clock was not advanced, so the fold delay
    // has not run out yet.
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(GlobeHomeScreenTest, ClicksBesideTheSphereLetTheSelectionGoAndTwoWithin350MsZoomIn)
{
    openPage();
    SoftwareGlobeView &globe = page->globe();
    // A zoom of −1 makes the disc small enough to leave free space around it inside the well.
    globe.setZoom(-1, false);
    const GlobeProjection view = globe.projection();
    // Low in the well, right of the small disc: the space around the globe.
    const QPoint space(int(view.discCentre().x() + view.radius()) + 40, page->height() - 12);
    // Two conditions for a fair click: the point meets no part of the sphere, and no control lies
    // over the globe there.
    ASSERT_FALSE(view.unproject(QPointF(space)).has_value());
    ASSERT_EQ(page->childAt(space), &globe);
    selection.select(SiteSelection::fromMarker(page->state().loader().shownMarkers().front()));
    ASSERT_TRUE(selection.hasSelection());

    clickOn(window.get(), page->mapTo(window.get(), space));
    EXPECT_FALSE(selection.hasSelection());
    // The first click lets the selection go but does not zoom; that takes a second one in time.
    EXPECT_DOUBLE_EQ(globe.zoom(), -1);
    // 300 ms lies inside the limit of 350, so the pair counts and the zoom goes up by one, from −1
    // to 0.
    clock.advance(300ms);
    clickOn(window.get(), page->mapTo(window.get(), space));
    EXPECT_DOUBLE_EQ(globe.zoom(), 0) << "two clicks within 350 ms zoom in a step";

    // A full second separates this click from the pair before, so it starts a new one. The next
    // comes after 400 ms, too late for the limit, and the zoom stays at 0.
    clock.advance(1s);
    clickOn(window.get(), page->mapTo(window.get(), space));
    clock.advance(400ms);
    clickOn(window.get(), page->mapTo(window.get(), space));
    EXPECT_DOUBLE_EQ(globe.zoom(), 0);
}
