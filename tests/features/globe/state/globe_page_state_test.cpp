// The globe page's state against the local server over real HTTP, driving a
// recording globe view, with every timer on a FakeClock: the stored
// preferences in the first and only start-up request, the device position
// that never holds the page up, the selection listener's order, a later
// sign-in, the slow spin and the view history.

#include "data/location_source.h"
#include "features/globe/state/globe_page_state.h"
#include "features/globe/state/globe_temperature.h"
#include "map/globe_markers_cache.h"
#include "map/marker_loader.h"
#include "support/fake_clock.h"
#include "support/globe_page_fixture.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

using namespace std::chrono_literals;

namespace {

// A source whose position comes only after a long while on the clock.
class SlowLocation : public LocationSource
{
public:
    // The clock is kept by reference and has to outlive this source and any call to current()
    // still waiting on it.
    SlowLocation(SignInClock &clock, DeviceLocation position)
        : m_clock(clock)
        , m_position(position)
    { }

    QCoro::Task<bool> isAvailable() override { co_return true; }
    QCoro::Task<std::optional<DeviceLocation>> current() override
    {
        // The wait runs on the test's clock, so no position comes until a test advances it by the
        // full 60 seconds.
        co_await pauseStep(60s, m_clock, nullptr);
        answered = true;
        co_return m_position;
    }

    // Set just before the position is returned, so a test can tell that the pause is over and the
    // late answer is on its way.
    bool answered = false;

private:
    SignInClock &m_clock;
    DeviceLocation m_position;
};

// The tolerance of 1e-9 degrees, about a tenth of a millimetre on the ground, only absorbs
// rounding. Longitudes are not wrapped, so 180 and -180 count as different places.
bool nearlyAt(LatLng a, LatLng b)
{
    return std::abs(a.latitude - b.latitude) < 1e-9 && std::abs(a.longitude - b.longitude) < 1e-9;
}

} // namespace

class GlobePageStateTest : public GlobePageServerTest
{
protected:
    // Opens the page on the screen and lets the first load land.
    void openShown()
    {
        open();
        emit view.loaded();
        ASSERT_TRUE(waitUntilAnswered());
        ASSERT_FALSE(page->loader().shownMarkers().isEmpty());
        // Start-up requests and view calls are dropped here, so a test that follows counts only
        // what it causes itself.
        server->clearLog();
        view.clearCalls();
    }

    size_t markerRequests() const { return server->requests("GET", "/globe/markers").size(); }
    size_t horizonRequests() const { return server->requests("GET", "/me/horizon").size(); }
    // The slow spin's calls: a speed when started, none when stopped.
    std::vector<std::optional<double>> spins() const
    {
        std::vector<std::optional<double>> out;
        // Calls are copied in the order they were made, so a stop followed by a start reads as an
        // empty value and then a speed.
        for (const auto &spin : view.callsOf<RecordingGlobeView::Spin>())
            out.push_back(spin.speed);
        return out;
    }
    // The view settles: a move, then the history's pause.
    void moveAndSettle(LatLng to)
    {
        page->dragStarted();
        view.turnTo(to, false);
        page->viewMoved();
        clock.advance(GlobePageState::historySettle);
    }
};

TEST_F(GlobePageStateTest, TheStoredPreferencesGoWithTheFirstAndOnlyStartRequest)
{
    // An invalid QVariant stands for a key that is not stored at all, as opposed to one stored
    // with a default value.
    const QVariant absent;
    const struct
    {
        QVariant density;
        QVariant ownBundle;
        QVariant otherBundle;
        // The exact query expected, with commas encoded as %2C. Values that change nothing are
        // left out: density 1.0 and bundles of 0. The others are brought into range: 0.6 goes out
        // as 0.5, 1e308 as 1.25 and a bundle of 9 as 5, while -2, "many" and NaN are not sent.
        const char *query;
    } cases[] = {
        {absent, absent, absent, "bbox=-180%2C-80%2C180%2C80&layers=own%2Cexternal%2Cother"},
        {1.0, 0, 0, "bbox=-180%2C-80%2C180%2C80&layers=own%2Cexternal%2Cother"},
        {0.6, 9, -2, "bbox=-180%2C-80%2C180%2C80&layers=own%2Cexternal%2Cother&density=0.5&own_bundle=5"},
        {1e308, QStringLiteral("many"), 3,
            "bbox=-180%2C-80%2C180%2C80&layers=own%2Cexternal%2Cother&density=1.25&other_bundle=3"},
        {std::numeric_limits<double>::quiet_NaN(), absent, absent,
            "bbox=-180%2C-80%2C180%2C80&layers=own%2Cexternal%2Cother"},
    };
    for (const auto &c : cases) {
        QSettings stored;
        // Keys stored by the previous case would otherwise show up in this one's query.
        stored.clear();
        for (const auto &[key, value] :
            {std::pair{GlobeSettings::densityKey, c.density}, std::pair{GlobeSettings::ownBundleKey, c.ownBundle},
                std::pair{GlobeSettings::otherBundleKey, c.otherBundle}}) {
            // Only valid values are written, so an absent preference really has no key.
            if (value.isValid())
                stored.setValue(key, value);
        }
        // The preferences have to be in place before open(), because the very first request must
        // carry them.
        stored.sync();
        server->clearLog();
        open();
        // The view comes on the screen and reports its zoom, as the real one
        // does; the reload that follows the settled view finds nothing new.
        emit view.loaded();
        emit view.zoomChanged(0);
        ASSERT_TRUE(waitUntilAnswered());
        // Moves past the pause after which a settled view reloads. A second request would go out
        // here and make the count 2.
        clock.advance(MarkerLoader::viewSettle);
        ASSERT_TRUE(waitUntilAnswered());
        const auto requests = server->requests("GET", "/globe/markers");
        ASSERT_EQ(requests.size(), 1u) << c.query;
        EXPECT_EQ(requests.front().query, c.query);
    }
}

TEST_F(GlobePageStateTest, TheDevicePositionNeverHoldsThePageUp)
{
    // Latitude comes first, then longitude, matching the bonaire constant below.
    QSettings().setValue(DesktopLocationSource::settingsKey(), QStringLiteral("12.084,-68.284"));
    // The first two cases share this source. Removing the stored setting between them is what
    // leaves it without a position.
    const auto fixed = std::make_shared<DesktopLocationSource>();
    const LatLng bonaire{12.084, -68.284};
    const struct
    {
        const char *name;
        std::function<std::shared_ptr<LocationSource>()> source;
        // False removes the stored position, and nothing writes it again, so the one case that
        // needs it has to run first.
        bool fixedPosition;
        LatLng home;
    } cases[] = {
        {"a fixed position", [&] { return fixed; }, true, bonaire},
        {"refused: no fixed position", [&] { return fixed; }, false, defaultGlobeHome},
        {"no source", [] { return nullptr; }, false, defaultGlobeHome},
        {"never answering",
            [&] {
                // This position differs from the default home, so a late answer that was wrongly
                // applied would show.
                return std::make_shared<SlowLocation>(clock, DeviceLocation{-8.5, 119.6});
            },
            false, defaultGlobeHome},
    };
    for (const auto &c : cases) {
        if (!c.fixedPosition)
            QSettings().remove(DesktopLocationSource::settingsKey());
        server->clearLog();
        view.clearCalls();
        // Held for the whole round, because the late-answer check below looks at the same object
        // again.
        const std::shared_ptr<LocationSource> source = c.source();
        open(source);
        emit view.loaded();
        // The markers are asked for and shown before any position came.
        ASSERT_TRUE(waitUntilAnswered());
        // The clock has not moved yet, so the request cannot have waited for the position or for
        // its time limit.
        EXPECT_EQ(markerRequests(), 1u) << c.name;
        EXPECT_FALSE(page->loader().shownMarkers().isEmpty()) << c.name;
        // Ends the wait for a source that has not answered; the page then falls back to the
        // default home.
        clock.advance(GlobePageState::locateLimit);
        // The turn home may need the event loop to run, so it is waited for. Only a turn without
        // animation counts, and other turns may come before or after it.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto turns = view.callsOf<RecordingGlobeView::Turn>();
            return std::any_of(turns.begin(), turns.end(),
                [&](const RecordingGlobeView::Turn &turn) { return !turn.animate && nearlyAt(turn.position, c.home); });
        })) << c.name;
        EXPECT_TRUE(nearlyAt(view.center(), c.home)) << c.name;
        // The home is held in the page and in the selection controller, and both must agree with
        // where the view ended up.
        EXPECT_TRUE(nearlyAt(page->home(), c.home)) << c.name;
        ASSERT_TRUE(selection.home()) << c.name;
        EXPECT_TRUE(nearlyAt(*selection.home(), c.home)) << c.name;

        // A position that comes after the limit changes nothing.
        if (auto *slow = dynamic_cast<SlowLocation *>(source.get())) {
            // The source started its 60 second pause when it was asked, so another 60 seconds ends
            // it whatever the limit was.
            clock.advance(60s);
            ASSERT_TRUE(QTest::qWaitFor([&] { return slow->answered; }));
            // The source marks itself answered before its result is handed over, so pending events
            // run first to give the page the chance to react wrongly.
            QCoreApplication::processEvents();
            EXPECT_TRUE(nearlyAt(view.center(), defaultGlobeHome));
            EXPECT_TRUE(nearlyAt(*selection.home(), defaultGlobeHome));
        }
        // Lets open requests finish before the next round opens another page and clears the log.
        ASSERT_TRUE(waitUntilAnswered());
    }
}

TEST_F(GlobePageStateTest, LogModeBringsTheOwnLayerBackAndReloadsOnceAndAQuickSwitchChangesNothing)
{
    openShown();
    // Switches the own layer off and causes a reload of its own, which is waited for and cleared
    // from the log below.
    page->toggleLayer(QStringLiteral("own"));
    ASSERT_TRUE(waitUntilAnswered());
    ASSERT_FALSE(selection.activeLayers().contains(QStringLiteral("own")));
    server->clearLog();
    view.clearCalls();

    // Entering the logbook with the own dives off: they come back on and the
    // markers load once; the listener does nothing else.
    selection.setLogMode(true);
    // Checked without advancing the clock or waiting, so the layer must come back within the
    // setLogMode call itself, in both the loader and the controller.
    EXPECT_TRUE(page->loader().activeLayers().contains(QStringLiteral("own")));
    EXPECT_TRUE(selection.activeLayers().contains(QStringLiteral("own")));
    EXPECT_TRUE(view.calls().empty());
    ASSERT_TRUE(waitUntilAnswered());
    // Gives a delayed reload its chance to run; the count must still be 1 afterwards.
    clock.advance(MarkerLoader::viewSettle);
    ASSERT_TRUE(waitUntilAnswered());
    ASSERT_EQ(markerRequests(), 1u);
    EXPECT_NE(server->requests("GET", "/globe/markers").front().query.find("own"), std::string::npos);
    EXPECT_TRUE(page->loader().appliedLogMode() == true);

    // Out of the logbook: the markers follow the mode once the clock has
    // turned (here from the cache, which still holds the globe's answer).
    selection.setLogMode(false);
    // Leaving the logbook is not applied within the call; the loader still has the old mode until
    // the clock turns.
    EXPECT_TRUE(page->loader().appliedLogMode() == true);
    // Advancing by zero runs what is already due without letting any longer pause end.
    clock.advance(0ms);
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_TRUE(page->loader().appliedLogMode() == false);

    // Into the logbook and out again before the turn: nothing follows.
    server->clearLog();
    selection.setLogMode(true);
    // The own layer is on this time, so entering waits for the turn as well. When the turn comes,
    // the mode is again the one already applied, and there is nothing to load.
    selection.setLogMode(false);
    clock.advance(0ms);
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_TRUE(page->loader().appliedLogMode() == false);
    EXPECT_EQ(markerRequests(), 0u);
}

TEST_F(GlobePageStateTest, ARaisedReloadCountEmptiesTheCacheAndReloadsMarkersAndWishListButAHiddenTimeline)
{
    for (const bool timeline : {false, true}) {
        // Stored before the page opens, since the page takes its timeline state from the settings.
        QSettings().setValue(GlobeSettings::timelineKey, timeline);
        openShown();
        // Without something in the cache, the check that it was emptied would prove nothing.
        ASSERT_GT(page->loader().cache().size(), 0);
        ASSERT_TRUE(page->loader().horizonLoaded());
        EXPECT_EQ(page->timelineShown(), timeline);
        // Each round opens its own page, so the spy has to be attached after openShown().
        QSignalSpy timelineLoads(page.get(), &GlobePageState::timelineReloadRequested);

        selection.requestReload();
        // The cache is empty as soon as the call returns. Otherwise the reload could be answered
        // from it and no marker request would be sent.
        EXPECT_EQ(page->loader().cache().size(), 0) << timeline;
        EXPECT_TRUE(view.calls().empty()) << "nothing moves";
        ASSERT_TRUE(waitUntilAnswered());
        EXPECT_EQ(markerRequests(), 1u) << timeline;
        EXPECT_EQ(horizonRequests(), 1u) << timeline;
        // The page asks for the timeline through this signal, and only when the timeline is shown.
        EXPECT_EQ(timelineLoads.count(), timeline ? 1 : 0);
    }
}

TEST_F(GlobePageStateTest, ACameraTargetWinsOverAFocusAndBothGoWithoutASecondNotification)
{
    openShown();
    const LatLng focus{10, 20};
    const LatLng target{-8.5, 119.6};
    {
        // Both wait for the page's next listener call.
        const QSignalBlocker quiet(&selection);
        // With signals blocked, the page does not hear of either request, so both stay pending
        // together. Unblocked, the focus would be handled before the camera target was even set.
        selection.requestFocus(focus);
        selection.requestCamera({target, 1.5, std::nullopt});
    }
    QSignalSpy notifications(&selection, &GlobeSelectionController::changed);
    // The highlight itself is of no interest; it only makes the controller notify the page, which
    // then finds both requests.
    selection.highlightSite(QStringLiteral("somewhere"));

    // The one notification is the highlight's. Clearing the two requests must not send another,
    // which would call the listener again while it is still at work.
    EXPECT_EQ(notifications.count(), 1);
    EXPECT_FALSE(selection.pendingCamera());
    EXPECT_FALSE(selection.pendingFocus());
    const auto turns = view.callsOf<RecordingGlobeView::Turn>();
    // A single turn shows that the focus was dropped and not carried out before the target.
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_TRUE(nearlyAt(turns.front().position, target));
    EXPECT_EQ(turns.front().ms, GlobePageState::focusTurnMs);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.5);
    ASSERT_EQ(page->history().views().size(), 1);
    // The entry holds the starting zoom of 0, not the 1.5 just applied.
    EXPECT_EQ(page->history().views().front().globeZoom, 0) << "the view left is the way back";
}

TEST_F(GlobePageStateTest, AnotherSignInForgetsWhatWasLoadedAndAsksOnlyAtTheNextReload)
{
    // A second sign-in for a different access token that the server accepts, needed for the
    // requests at the end of the round.
    const Session other = signIn();
    ASSERT_NE(other.accessToken, session.accessToken);
    const struct
    {
        const char *name;
        std::optional<QString> token;
        std::optional<QString> userId;
        // Either a changed token or a changed user is enough to forget the loaded data.
        bool forgets;
    } cases[] = {
        {"the same token and user", session.accessToken, session.userId, false},
        {"a new token for the same user", other.accessToken, session.userId, true},
        {"the same token for another user", session.accessToken, QStringLiteral("someone-else"), true},
    };
    for (const auto &c : cases) {
        openShown();
        const int cached = page->loader().cache().size();
        ASSERT_GT(cached, 0);
        ASSERT_FALSE(page->loader().horizonSites().isEmpty());

        Session next = session;
        next.accessToken = c.token;
        next.userId = c.userId;
        // Flipped in every case, so the first case also shows that the new session is taken over
        // although nothing is forgotten.
        next.emailVerified = !session.emailVerified;
        page->setSession(next);
        EXPECT_EQ(page->session().emailVerified, next.emailVerified) << c.name;
        EXPECT_EQ(page->loader().cache().size(), c.forgets ? 0 : cached) << c.name;
        EXPECT_EQ(page->loader().horizonSites().isEmpty(), c.forgets) << c.name;
        // This flag has to drop along with the sites; it is what makes the next reload ask for the
        // wish list again.
        EXPECT_EQ(page->loader().horizonLoaded(), !c.forgets) << c.name;
        ASSERT_TRUE(waitUntilAnswered());
        EXPECT_EQ(markerRequests() + horizonRequests(), 0u) << c.name << ": nothing is sent";

        // The next reload asks for the box again, with the new token.
        page->viewMoved();
        // The move only starts the pause, and the reload runs when it ends. In the unchanged case
        // the box is still in the cache and the wish list still counts as loaded, so nothing is
        // sent.
        clock.advance(MarkerLoader::viewSettle);
        ASSERT_TRUE(waitUntilAnswered());
        EXPECT_EQ(markerRequests(), c.forgets ? 1u : 0u) << c.name;
        EXPECT_EQ(horizonRequests(), c.forgets ? 1u : 0u) << c.name;
    }
}

TEST_F(GlobePageStateTest, ASelectionStopsTheSpinAndClearingItStartsItOnlyWhenWantedAndOnScreen)
{
    // openShown() is not used here, because the moment the view reports itself loaded is part of
    // what is tested.
    open();
    ASSERT_TRUE(waitUntilAnswered());
    GlobeMarkerFields site;
    site.siteId = QStringLiteral("s1");
    site.layer = QStringLiteral("own");
    site.position = {28.5, 34.5};

    // Wanted before the view is on the screen: it starts once the view is.
    page->toggleSpin();
    // The wish to spin is remembered, but no call reaches a view that is not on the screen yet.
    EXPECT_TRUE(spins().empty());
    emit view.loaded();
    EXPECT_EQ(spins(), (std::vector<std::optional<double>>{GlobePageState::spinSpeed}));
    EXPECT_TRUE(page->rotating());

    view.clearCalls();
    selection.select(SiteSelection::fromMarker(site));
    // The selection stops the spin without cancelling the wish for it, which is why clearing the
    // selection can start it again.
    EXPECT_EQ(spins(), (std::vector<std::optional<double>>{std::nullopt}));
    selection.clear();
    // The calls were not cleared in between, so the list holds the earlier stop as well as the new
    // start.
    EXPECT_EQ(spins(), (std::vector<std::optional<double>>{std::nullopt, GlobePageState::spinSpeed}));

    // Not wanted: a cleared selection starts nothing.
    page->toggleSpin();
    // Switching the spin off may record a stop of its own, which must not count towards the check
    // below.
    view.clearCalls();
    selection.select(SiteSelection::fromMarker(site));
    selection.clear();
    // Not even a stop is sent, as there was no spin for the selection to stop.
    EXPECT_TRUE(spins().empty());
    EXPECT_FALSE(page->rotating());
    EXPECT_FALSE(QSettings().value(GlobeSettings::spinKey).toBool()) << "the preference follows";
}

TEST_F(GlobePageStateTest, TheHistorySettlesOncePerPauseAndRestoresWithoutEntriesOfItsOwn)
{
    openShown();
    // The starting centre, which the history should return to in the end.
    const LatLng a = view.center();
    const LatLng b{10, 20};
    const LatLng c{-20, 40};
    page->viewMoved();
    clock.advance(GlobePageState::historySettle);
    // The view settled where it already was, so there is nothing to go back to.
    ASSERT_TRUE(page->history().isEmpty());

    // Two drags within the pause settle once: the view before them goes in.
    page->dragStarted();
    view.turnTo(b, false);
    page->viewMoved();
    // Only half the pause passes before the view moves again, so b never settles and must not
    // become an entry.
    clock.advance(GlobePageState::historySettle / 2);
    view.turnTo(c, false);
    page->viewMoved();
    clock.advance(GlobePageState::historySettle);
    ASSERT_EQ(page->history().views().size(), 1);
    // The entry is a, the last settled view, and not b, which was only passed through.
    EXPECT_TRUE(nearlyAt({page->history().views()[0].latitude, page->history().views()[0].longitude}, a));

    // A drag that ends where it began pushes nothing.
    page->dragStarted();
    view.turnTo(b, false);
    // The drag passes through b but ends on c, the view that last settled.
    view.turnTo(c, false);
    page->viewMoved();
    clock.advance(GlobePageState::historySettle);
    EXPECT_EQ(page->history().views().size(), 1);

    // Two camera moves leave c and then b; back restores b, adding nothing.
    page->applyCamera({b, 1, std::nullopt});
    // The pause between the two moves makes each an entry of its own; without it they would settle
    // as one.
    clock.advance(GlobePageState::historySettle);
    page->applyCamera({a, 2, std::nullopt});
    clock.advance(GlobePageState::historySettle);
    // The history is now a, c, b: a from the drags, c left by the first move and b by the second.
    ASSERT_EQ(page->history().views().size(), 3);
    page->goBackView();
    clock.advance(GlobePageState::historySettle);
    // Going back took b out. The restored view then settled without being added, leaving a and c.
    ASSERT_EQ(page->history().views().size(), 2);
    EXPECT_TRUE(nearlyAt(view.center(), b));
    EXPECT_DOUBLE_EQ(view.zoom(), 1);

    // Back twice before the restore settled: both go, the camera ends on the second.
    page->goBackView();
    page->goBackView();
    // The first step takes out c and the second takes out a, both before any settling, so the
    // camera ends on a.
    clock.advance(GlobePageState::historySettle);
    EXPECT_TRUE(page->history().isEmpty());
    EXPECT_TRUE(nearlyAt(view.center(), a));
    page->goBackView();
    EXPECT_TRUE(nearlyAt(view.center(), a)) << "nothing to go back to";
}

TEST_F(GlobePageStateTest, ARestoreTurnsAnimatedOrJumpsWhenMotionIsReduced)
{
    for (const bool animations : {true, false}) {
        openShown();
        // Set in each round after openShown(), since that opens another page.
        page->setAnimationsEnabled(animations);
        page->applyCamera({{10, 20}, 1.2, std::nullopt});
        // The move has to settle first, or the starting view would not be in the history to go
        // back to.
        clock.advance(GlobePageState::historySettle);
        view.clearCalls();
        page->goBackView();
        const auto turns = view.callsOf<RecordingGlobeView::Turn>();
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(turns.front().animate, animations);
        // The duration is passed in both cases; only the animate flag decides whether the view
        // turns or jumps.
        EXPECT_EQ(turns.front().ms, GlobePageState::focusTurnMs);
        const auto zooms = view.callsOf<RecordingGlobeView::Zoom>();
        ASSERT_EQ(zooms.size(), 1u);
        EXPECT_FALSE(zooms.front().animate) << "the zoom is set at once";
        EXPECT_DOUBLE_EQ(view.zoom(), 0);
        // Lets the restored view settle before the next round opens another page.
        clock.advance(GlobePageState::historySettle);
    }
}

TEST_F(GlobePageStateTest, TheTemperatureLayerOffTakesItsCellsOffTheGlobeAndTheStreetMapAndOnLoadsThemAgain)
{
    openShown();
    // Counts what the view was last given, so it shows whether the cells really reached the globe
    // or left it.
    const auto temperatureItems = [&] {
        return std::count_if(view.items().begin(), view.items().end(),
            [](const GlobeItem &item) { return item.temperature.has_value(); });
    };
    const auto temperatureRequests = [&] { return server->requests("GET", "/globe/temperature").size(); };

    page->toggleTemperature();
    ASSERT_TRUE(waitUntilAnswered());
    // The server having answered does not mean the page has taken the answer in, so the loading
    // flag is waited for too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->temperature().loading(); }));
    ASSERT_EQ(temperatureRequests(), 1u);
    ASSERT_FALSE(page->temperature().cells().isEmpty()) << "the seeded climate answers";
    EXPECT_GT(temperatureItems(), 0);

    page->toggleTemperature();
    EXPECT_TRUE(page->temperature().cells().isEmpty());
    // Checked without any waiting: switching off must clear the view within the call.
    EXPECT_EQ(temperatureItems(), 0);

    // On the street map too: on loads, off empties what it shows.
    page->enterMap(LatLng{52.37, 4.9});
    // Forgets the first load, so a count of 1 below can only be the new one and not cells kept
    // from before.
    server->clearLog();
    page->toggleTemperature();
    ASSERT_TRUE(waitUntilAnswered());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->temperature().loading(); }));
    EXPECT_EQ(temperatureRequests(), 1u) << "on again, the cells load anew";
    EXPECT_FALSE(page->flatMapPoints().cells.isEmpty());
    page->toggleTemperature();
    EXPECT_TRUE(page->temperature().cells().isEmpty());
    EXPECT_TRUE(page->flatMapPoints().cells.isEmpty());
    // Runs any reload still waiting for the view to settle, so that its request is answered before
    // the test ends.
    clock.advance(MarkerLoader::viewSettle);
    ASSERT_TRUE(waitUntilAnswered());
}
