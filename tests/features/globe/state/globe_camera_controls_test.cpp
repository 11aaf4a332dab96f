// The globe page's camera controls on a recording globe view, every timer on
// a FakeClock, against the local server: zoom steps and the hand-over between
// the globe and the street map both ways, the wheel, double clicks, the spin
// the street map stops, the home button and the history across both views.

#include "data/location_source.h"
#include "features/globe/state/globe_page_state.h"
#include "map/marker_loader.h"
#include "support/globe_page_fixture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// A device whose position the test moves.
class MovableLocation : public LocationSource
{
public:
    // Neither coroutine suspends, so a caller gets the position as it stands at the moment of the
    // call. A test can move the device between two calls by writing to the field.
    QCoro::Task<bool> isAvailable() override { co_return true; }
    QCoro::Task<std::optional<DeviceLocation>> current() override { co_return position; }

    DeviceLocation position{12.15, -68.27};
};

// Turns the end of a coroutine into a flag that a plain wait can poll. The flag has to outlive the
// task, and it stays false if the task throws, so the wait then runs into its timeout.
QCoro::Task<void> finish(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// The tolerance only absorbs rounding. Longitudes are not wrapped, so 180 and -180 count as
// different places.
bool nearly(LatLng a, LatLng b)
{
    return std::abs(a.latitude - b.latitude) < 1e-9 && std::abs(a.longitude - b.longitude) < 1e-9;
}

} // namespace

class GlobeCameraControlsTest : public GlobePageServerTest
{
protected:
    // Brings a page to rest, so that a test counts only what it causes itself. The recording view
    // does not load anything, which is why the test sends loaded() in its place.
    void openShown(std::shared_ptr<LocationSource> location = nullptr)
    {
        open(std::move(location));
        emit view.loaded();
        ASSERT_TRUE(waitUntilAnswered());
        // Timers on the fake clock fire only when it is advanced. Both delays are run out here, so
        // no marker request and no history entry from the opening is left to fall into the test.
        clock.advance(MarkerLoader::viewSettle);
        clock.advance(GlobePageState::historySettle);
        ASSERT_TRUE(waitUntilAnswered());
        // Cleared last, after the opening's own requests and camera calls have been recorded.
        server->clearLog();
        view.clearCalls();
    }
    size_t markerRequests() const { return server->requests("GET", "/globe/markers").size(); }
    // Runs the home button to its end.
    void pressHome()
    {
        // The flag and the task both stay in scope until the wait ends, as the coroutine writes
        // through the pointer. The wait runs the event loop, which lets any real answers come in.
        bool done = false;
        auto running = finish(page->focusHere(), &done);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    }
};

TEST_F(GlobeCameraControlsTest, ZoomStepsHandOverBetweenTheGlobeAndTheStreetMap)
{
    enum class Start { Globe, Map };
    // The closest globe zoom is 2.6 and the street map runs from level 6 to 16. A step in from 1.7
    // would reach 2.7, so the map opens at 6 with the globe held at 2.6, while 1.5 only reaches
    // 2.5. A step out from level 6 puts the globe at 2.6 - 1 = 1.6.
    const struct
    {
        const char *what;
        Start start;
        double zoom; // the globe's, or the street map's level
        int step;
        std::optional<int> mapZoomAfter; // none: the globe shows
        double globeZoomAfter;
        bool moves; // something is recorded and reloaded
    } cases[] = {
        {"in at 1.7 opens the street map", Start::Globe, 1.7, +1, 6, 2.6, true},
        {"in at 1.5 stays on the globe", Start::Globe, 1.5, +1, std::nullopt, 2.5, true},
        {"out at -1.2 does nothing", Start::Globe, -1.2, -1, std::nullopt, -1.2, false},
        {"in at level 16 does nothing", Start::Map, 16, +1, 16, 2.6, false},
        {"in at level 8", Start::Map, 8, +1, 9, 2.6, true},
        {"out at level 6 goes back to the globe", Start::Map, 6, -1, std::nullopt, 1.6, true},
    };
    for (const auto &c : cases) {
        openShown();
        const LatLng centre{20.5, 38.25};
        view.turnTo(centre, false);
        if (c.start == Start::Map) {
            page->enterMap(centre, int(c.zoom));
        } else {
            view.setZoom(c.zoom, false);
        }
        // The move to the starting view is itself a change of view. Letting both delays pass here
        // keeps it out of the counts taken next.
        clock.advance(MarkerLoader::viewSettle);
        clock.advance(GlobePageState::historySettle);
        ASSERT_TRUE(waitUntilAnswered()) << c.what;
        server->clearLog();
        view.clearCalls();
        const qsizetype historyBefore = page->history().views().size();

        if (c.start == Start::Map)
            page->nudgeFlatMapZoom(c.step);
        else
            page->nudgeGlobeZoom(c.step);

        // An empty value means that the globe is showing, so this one comparison covers both the
        // view and the level.
        EXPECT_EQ(page->flatMapZoom(), c.mapZoomAfter) << c.what;
        // The globe's zoom is checked even while the street map covers it, because it is where a
        // step back out starts from.
        EXPECT_NEAR(view.zoom(), c.globeZoomAfter, 1e-9) << c.what;
        if (c.mapZoomAfter)
            EXPECT_TRUE(nearly(page->flatMapCentre(), centre)) << c.what;
        else
            EXPECT_TRUE(nearly(view.center(), centre)) << c.what;
        EXPECT_EQ(page->history().views().size() > historyBefore, c.moves) << c.what;
        // The loader waits this long after a move before it asks. Only when the delay has passed
        // does a count of zero requests mean anything.
        clock.advance(MarkerLoader::viewSettle);
        ASSERT_TRUE(waitUntilAnswered()) << c.what;
        if (!c.moves) {
            EXPECT_EQ(markerRequests(), 0u) << c.what;
            // A step beyond the limit must not even repeat the current zoom to the view.
            EXPECT_TRUE(view.callsOf<RecordingGlobeView::Zoom>().empty()) << c.what;
        }
        // Runs the pending history timer out before the next case opens its page.
        clock.advance(GlobePageState::historySettle);
    }
}

TEST_F(GlobeCameraControlsTest, TheStreetMapLeftBehindGoesAfter560MsUnlessEnteredAgain)
{
    openShown();
    QSignalSpy closed(page.get(), &GlobePageState::flatMapClosed);
    QSignalSpy removed(page.get(), &GlobePageState::flatMapRemoved);
    QSignalSpy opened(page.get(), &GlobePageState::flatMapOpened);

    // Entered without a level the map opens at 6, its lowest, so a single step out already leaves
    // it.
    page->enterMap(LatLng{12.15, -68.27});
    page->nudgeFlatMapZoom(-1);
    EXPECT_EQ(closed.count(), 1);
    // One millisecond short of the delay and then exactly on it pins the moment of removal from
    // both sides.
    clock.advance(GlobePageState::mapRemoval - 1ms);
    EXPECT_EQ(removed.count(), 0);
    clock.advance(1ms);
    EXPECT_EQ(removed.count(), 1);

    // Entered again within the 560 ms: the map stays.
    page->enterMap(LatLng{12.15, -68.27});
    page->nudgeFlatMapZoom(-1);
    clock.advance(GlobePageState::mapRemoval / 2);
    page->enterMap(LatLng{12.15, -68.27});
    // Twice the full delay would be enough for a removal still pending from the step out. The
    // count stays at the 1 of the first round, so entering again has called it off.
    clock.advance(GlobePageState::mapRemoval * 2);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(page->flatMapZoom(), 6);
    // Three openings: the first entry, the second, and the return within the delay.
    EXPECT_EQ(opened.count(), 3);
}

TEST_F(GlobeCameraControlsTest, OnlyAnUpwardWheelAtTheClosestZoomOrAStrongOneWithinAStepOpensTheStreetMap)
{
    // At the closest zoom, 2.6, even a delta of 1 opens the map. From 1.7, which is 0.9 away and
    // so within one step, it takes a stronger turn, 40 but not 30. From 1.5 the gap is 1.1, and
    // 120 is not enough. Downward turns never open it in these cases.
    const struct
    {
        double zoom;
        int delta;
        bool opens;
    } cases[] = {
        {1.7, 30, false},
        {1.7, 40, true},
        {1.5, 120, false},
        {2.6, 1, true},
        {2.6, -120, false},
        {2.6, -40, false},
    };
    for (const auto &c : cases) {
        openShown();
        view.setZoom(c.zoom, false);
        EXPECT_EQ(page->wheelTurned(c.delta), c.opens) << c.zoom << " by " << c.delta;
        EXPECT_EQ(page->flatMapZoom().has_value(), c.opens) << c.zoom << " by " << c.delta;
        // On the street map the wheel is the map's.
        if (c.opens) {
            EXPECT_FALSE(page->wheelTurned(120));
        }
    }
}

TEST_F(GlobeCameraControlsTest, TwoClicksWithin350MsTurnThereAndZoomInButAPinNeverCounts)
{
    const LatLng first{10, 20};
    const LatLng second{11, 21};
    // The limit itself is outside: 349 ms make a double click, 350 ms do not.
    const struct
    {
        std::chrono::milliseconds apart;
        bool zooms;
    } cases[] = {{300ms, true}, {349ms, true}, {350ms, false}, {400ms, false}};
    for (const auto &c : cases) {
        openShown();
        view.setZoom(0.5, false);
        page->globeTapped(first);
        clock.advance(c.apart);
        page->globeTapped(second);
        EXPECT_NEAR(view.zoom(), c.zooms ? 1.5 : 0.5, 1e-9) << c.apart.count();
        if (!c.zooms)
            continue;
        // The globe turns to the place of the second click, not the first.
        EXPECT_TRUE(nearly(view.callsOf<RecordingGlobeView::Turn>().back().position, second));
        // A third click right after a double click starts anew.
        clock.advance(100ms);
        // This click comes only 100 ms after the last, well within the limit, but a finished
        // double click uses up both of its clicks, so the zoom stays at 1.5.
        page->globeTapped(second);
        EXPECT_NEAR(view.zoom(), 1.5, 1e-9) << c.apart.count();
    }

    // A click on a pin picks its site, and the click on the globe that
    // follows neither clears it nor makes a double click.
    openShown();
    view.setZoom(0.5, false);
    const QList<GlobeMarker> &shown = page->loader().shownMarkers();
    // A pin that stands for a single site is needed, as a cluster is not one site to pick.
    const auto single
        = std::find_if(shown.begin(), shown.end(), [](const GlobeMarker &m) { return m->clustered <= 1; });
    ASSERT_NE(single, shown.end());
    // Copied, because the list is a reference into the loader, which may change it once the pin is
    // tapped.
    const GlobeMarker pin = *single;
    // The two clicks on the globe are only 200 ms apart and would make a double click if the pin
    // between them did not break the pair.
    page->globeTapped(first);
    clock.advance(100ms);
    page->pinTapped(pin);
    ASSERT_TRUE(selection.hasSelection());
    const double zoom = view.zoom();
    clock.advance(100ms);
    page->globeTapped(first);
    EXPECT_NEAR(view.zoom(), zoom, 1e-9) << "the pin did not count as a first click";
    EXPECT_FALSE(selection.hasSelection()) << "a click beside the pins lets the site go";
    ASSERT_TRUE(waitUntilAnswered());
}

TEST_F(GlobeCameraControlsTest, PreviousViewAfterADoubleClickReturnsToTheViewLeft)
{
    const LatLng left{-8.5, 115.2};
    const LatLng clicked{12, 40};
    // From 0.5 the double click stays on the globe at 1.5. From 1.7 it goes over to the street
    // map, so going back is tried from both views.
    for (const double zoom : {0.5, 1.7}) {
        openShown();
        // The diver dragged the globe there.
        page->dragStarted();
        view.turnTo(left, false);
        view.setZoom(zoom, false);
        page->viewMoved();
        // The dragged view has to settle before the clicks, so that it is the one the history
        // keeps.
        clock.advance(GlobePageState::historySettle);
        page->globeTapped(clicked);
        clock.advance(100ms);
        page->globeTapped(clicked);
        clock.advance(GlobePageState::historySettle);
        ASSERT_FALSE(page->history().isEmpty()) << zoom;
        // The newest entry must be the view before the first click, with no entry in between for
        // the turn or the zoom that the double click caused.
        const GlobeViewpoint back = page->history().views().back();
        EXPECT_NEAR(back.latitude, left.latitude, 1e-9) << zoom;
        EXPECT_NEAR(back.longitude, left.longitude, 1e-9) << zoom;
        EXPECT_NEAR(back.globeZoom, zoom, 1e-9) << zoom;
        EXPECT_FALSE(back.flatMapZoom) << zoom;

        page->goBackView();
        EXPECT_FALSE(page->flatMapZoom()) << zoom;
        EXPECT_TRUE(nearly(view.center(), left)) << zoom;
        EXPECT_NEAR(view.zoom(), zoom, 1e-9) << zoom;
        clock.advance(GlobePageState::historySettle);
    }
}

TEST_F(GlobeCameraControlsTest, TheStreetMapStopsTheSpinWithoutStoringIt)
{
    openShown();
    page->toggleSpin();
    ASSERT_TRUE(page->rotating());
    ASSERT_TRUE(QSettings().value(GlobeSettings::spinKey).toBool());
    // Created after the spin was switched on, so it counts only the change that the street map
    // brings.
    QSignalSpy controls(page.get(), &GlobePageState::controlsChanged);

    view.setZoom(1.7, false);
    page->nudgeGlobeZoom(1);
    ASSERT_EQ(page->flatMapZoom(), 6);
    EXPECT_FALSE(page->spinning()) << "the spin button shows it off";
    EXPECT_FALSE(page->rotating());
    // Asks the view as well as the page: no speed means that the globe itself has been told to
    // stop.
    EXPECT_FALSE(view.spinSpeed());
    EXPECT_GT(controls.count(), 0);
    EXPECT_TRUE(QSettings().value(GlobeSettings::spinKey).toBool()) << "the stored choice stays";

    // Leaving the street map does not start it again.
    page->nudgeFlatMapZoom(-1);
    EXPECT_FALSE(page->spinning());
    EXPECT_FALSE(view.spinSpeed());
}

TEST_F(GlobeCameraControlsTest, HomeTurnsAgainOnlyWhenTheDeviceMovedFiveHundredthsOfADegree)
{
    auto device = std::make_shared<MovableLocation>();
    const LatLng start{device->position.latitude, device->position.longitude};
    // Home lies at longitude -68.27. Moved by 0.04 the device is still near enough, and one turn
    // to the known home does. Moved by 0.06, to -68.21, the page first turns to the old home and
    // then to the new one.
    const struct
    {
        double moved;
        size_t turns;
    } cases[] = {{0.04, 1}, {0.06, 2}};
    for (const auto &c : cases) {
        // Put back for each case, since the one before has moved it.
        device->position = {start.latitude, start.longitude};
        openShown(device);
        // The page has to know the starting position as its home before the device moves, or there
        // would be no old home to compare with.
        ASSERT_TRUE(QTest::qWaitFor([&] { return nearly(page->home(), start); }));
        view.clearCalls();
        device->position.longitude = start.longitude + c.moved;
        pressHome();
        const auto turns = view.callsOf<RecordingGlobeView::Turn>();
        ASSERT_EQ(turns.size(), c.turns) << c.moved;
        EXPECT_EQ(turns.front().ms, GlobePageState::homeTurnMs);
        // After the small move the old home stays in force, although the device now reports
        // another place. Page and selection must agree on it.
        const LatLng home = c.turns > 1 ? LatLng{start.latitude, start.longitude + c.moved} : start;
        EXPECT_TRUE(nearly(turns.back().position, home)) << c.moved;
        EXPECT_TRUE(nearly(page->home(), home)) << c.moved;
        ASSERT_TRUE(selection.home());
        EXPECT_TRUE(nearly(*selection.home(), home)) << c.moved;
        EXPECT_DOUBLE_EQ(view.zoom(), 0);
    }
}

TEST_F(GlobeCameraControlsTest, BackFromTheGlobeRestoresTheStreetMapLeftAtItsLevel)
{
    openShown();
    const LatLng centre{28.5, 34.5};
    page->enterMap(centre);
    // Three steps from the opening level: 7, 8, 9.
    for (int level = 6; level < 9; ++level)
        page->nudgeFlatMapZoom(1);
    // Settling puts level 9 on record. Without it the step back could return to a level passed on
    // the way.
    clock.advance(GlobePageState::historySettle);
    ASSERT_EQ(page->flatMapZoom(), 9);

    // The home button leaves the street map for the globe.
    pressHome();
    clock.advance(GlobePageState::historySettle);
    ASSERT_FALSE(page->flatMapZoom());
    QSignalSpy opened(page.get(), &GlobePageState::flatMapOpened);

    page->goBackView();
    EXPECT_EQ(page->flatMapZoom(), 9);
    EXPECT_EQ(page->lastFlatMapZoom(), 9);
    EXPECT_TRUE(nearly(page->flatMapCentre(), centre));
    ASSERT_EQ(opened.count(), 1);
    // The second argument of the signal is the level at which the map opens.
    EXPECT_EQ(opened.front().at(1).toInt(), 9);
    // Going home had taken the globe further out. Under the restored map it is back at its closest
    // zoom, so stepping out of the map later works as usual.
    EXPECT_DOUBLE_EQ(view.zoom(), 2.6);
    clock.advance(GlobePageState::historySettle);
}

TEST_F(GlobeCameraControlsTest, TheStreetMapLeftByAZoomGoesAfter560MsButOneHiddenByAStepBackStays)
{
    const LatLng globeView{10, 20};
    const LatLng mapCentre{28.5, 34.5};
    for (const bool stepBack : {false, true}) {
        openShown();
        view.turnTo(globeView, false);
        page->enterMap(mapCentre);
        // Gives the history the globe view to return to, which the step back in the second run
        // needs.
        clock.advance(GlobePageState::historySettle);
        ASSERT_EQ(page->flatMapZoom(), 6);
        QSignalSpy closed(page.get(), &GlobePageState::flatMapClosed);
        QSignalSpy removed(page.get(), &GlobePageState::flatMapRemoved);

        if (stepBack)
            page->goBackView();
        else
            page->nudgeFlatMapZoom(-1);
        ASSERT_FALSE(page->flatMapZoom()) << stepBack;
        EXPECT_EQ(closed.count(), 1) << stepBack;
        clock.advance(GlobePageState::mapRemoval);
        // Both ways close the map at once, but only the zoom out starts the removal. After a step
        // back the map is merely hidden and may be needed again.
        EXPECT_EQ(removed.count(), stepBack ? 0 : 1) << stepBack;
        EXPECT_TRUE(nearly(page->flatMapCentre(), mapCentre)) << "the centre stays " << stepBack;
        if (stepBack) {
            EXPECT_TRUE(nearly(view.center(), globeView));
        }
        clock.advance(GlobePageState::historySettle);
        ASSERT_TRUE(waitUntilAnswered());
    }
}

TEST_F(GlobeCameraControlsTest, ClicksBesideTheSphereLetTheSelectionGoAndTwoZoomInWithoutATurn)
{
    openShown();
    view.setZoom(0.5, false);
    const QList<GlobeMarker> &shown = page->loader().shownMarkers();
    ASSERT_FALSE(shown.isEmpty());
    selection.select(SiteSelection::fromMarker(shown.front()));
    ASSERT_TRUE(selection.hasSelection());
    view.clearCalls();

    // An empty position stands for a click that missed the sphere.
    page->globeTapped(std::nullopt);
    EXPECT_FALSE(selection.hasSelection()) << "a click on the space around lets the site go";
    EXPECT_NEAR(view.zoom(), 0.5, 1e-9);
    clock.advance(300ms);
    page->globeTapped(std::nullopt);
    // The click that dropped the selection still counts as the first of the pair, 300 ms before
    // the second.
    EXPECT_NEAR(view.zoom(), 1.5, 1e-9) << "two within 350 ms zoom in a step";
    EXPECT_TRUE(view.callsOf<RecordingGlobeView::Turn>().empty()) << "no place to turn to";

    // 400 ms apart they do not.
    clock.advance(1s);
    // A full second has passed since the last pair, so this click starts a new one.
    page->globeTapped(std::nullopt);
    clock.advance(400ms);
    page->globeTapped(std::nullopt);
    EXPECT_NEAR(view.zoom(), 1.5, 1e-9);
    // Runs out the timers that the zoom started and waits for their requests, so that nothing is
    // still open when the fixture is taken down.
    clock.advance(MarkerLoader::viewSettle);
    clock.advance(GlobePageState::historySettle);
    ASSERT_TRUE(waitUntilAnswered());
}
