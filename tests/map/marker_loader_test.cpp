// Loading the globe's markers over real HTTP against the local server, with
// time on a FakeClock: the cache of the last views, the generations that let
// only the newest load act, the quiet retries, the own pins carried from
// answer to answer, the wish list and the view debounce.

#include "api/failures.h"
#include "map/globe_markers_box.h"
#include "map/globe_selection.h"
#include "map/marker_loader.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One marker of a scripted answer. A clustered value above 1 makes it a cluster, which the loader
// does not carry over to the next view.
struct Pin
{
    const char *siteId;
    const char *layer;
    qint64 clustered = 1;
};

// A markers answer holding pins, each at its own place.
std::string markersBody(std::initializer_list<Pin> pins)
{
    boost::json::array items;
    // Raised before it is used, so the pins stand at longitudes 1, 2, 3 and so on, in the order
    // given.
    double lon = 0;
    for (const Pin &pin : pins) {
        items.push_back(boost::json::object{{"site_id", pin.siteId}, {"layer", pin.layer}, {"label", pin.siteId},
            {"lat", 10.0}, {"lon", lon += 1}, {"clustered", pin.clustered}});
    }
    return boost::json::serialize(boost::json::object{{"items", items}, {"skipped_layers", boost::json::array()}});
}

// Sets just what the merge cases tell apart: id, layer and cluster size. Position and label keep
// their defaults.
GlobeMarker marker(const char *siteId, const char *layer, qint64 clustered = 1)
{
    GlobeMarkerFields m;
    m.siteId = QString::fromUtf8(siteId);
    m.layer = QString::fromUtf8(layer);
    m.clustered = clustered;
    return m;
}

QStringList siteIds(const QList<GlobeMarker> &markers)
{
    QStringList ids;
    for (const GlobeMarker &m : markers)
        ids << m->siteId;
    return ids;
}

} // namespace

// In the first row the answer has no own marker, so the kept pins are added behind it: o1 goes in,
// oc is left out as a cluster, and o2 is left out because the answer already has that id, though
// on another layer. The kept list itself stays whole, oc included.
TEST(MergeViewportMarkers, CarriesOnlyTheOwnSingleSitePins)
{
    const QStringList all{QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};
    const QList<GlobeMarker> kept{marker("o1", "own"), marker("oc", "own", 4), marker("o2", "own")};
    // merged is what gets shown and keptOwn what the next merge starts from, so the two can
    // differ. In the second row one own marker in the answer is enough to replace the kept list.
    // In the third, own is off, so x is dropped although the answer holds it.
    const struct
    {
        const char *name;
        QList<GlobeMarker> answer;
        QStringList layers;
        bool ownActive;
        QStringList merged;
        QStringList keptOwn;
    } cases[] = {
        {"no own markers keep the single own pins", {marker("e1", "external"), marker("o2", "other")}, all, true,
            {"e1", "o2", "o1"}, {"o1", "oc", "o2"}},
        {"an answer with own markers replaces them", {marker("o3", "own"), marker("e1", "external")}, all, true,
            {"o3", "e1"}, {"o3"}},
        {"own switched off empties the kept list", {marker("e1", "external"), marker("x", "own")},
            {QStringLiteral("external")}, false, {"e1"}, {}},
        {"layers not asked for are left out", {marker("b1", "other"), marker("e1", "external")},
            {QStringLiteral("own"), QStringLiteral("external")}, true, {"e1", "o1", "o2"}, {"o1", "oc", "o2"}},
    };
    for (const auto &c : cases) {
        const MergedMarkers out = mergeViewportMarkers(c.answer, c.layers, c.ownActive, kept);
        EXPECT_EQ(siteIds(out.merged), c.merged) << c.name;
        EXPECT_EQ(siteIds(out.keptOwn), c.keptOwn) << c.name;
    }
}

// Fixture for a signed-in loader whose timers run on a clock moved by hand while its requests go
// over real connections. Retry and debounce waits pass when a test calls advance(), but answers
// arrive in real time, so a test has to wait for an answer, or for a timer to be set, before it
// moves the clock on.
class MarkerLoaderTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        // api and token belong to the base class, so its setup runs before the loader is made from
        // them.
        SignedInServerTest::SetUp();
        loader = std::make_unique<MarkerLoader>(*api, clock);
        loader->setAccessToken(token);
        loader->setController(&controller);
    }
    void TearDown() override
    {
        SignedInServerTest::TearDown();
        loader.reset();
    }

    // Counts what has reached the server, so a resend by the network layer is included.
    size_t markerRequests() const { return server->requests("GET", "/globe/markers").size(); }
    size_t horizonRequests() const { return server->requests("GET", "/me/horizon").size(); }
    // Queues one answer for the given number of marker requests. A request with no script gets the
    // local server's own answer, which the first test below relies on.
    void scriptMarkers(std::string body, int times = 1)
    {
        server->script(
            {.method = "GET", .path = "/globe/markers", .status = 200, .body = std::move(body), .times = times});
    }
    // Runs a load to its end.
    void load(bool reset = true)
    {
        // Finishes the marker load, then waits for other requests it set off, such as the wish
        // list, so that counts are settled when a test reads them. A failing ASSERT here leaves
        // just this helper, not the calling test.
        run(loader->reload(reset));
        ASSERT_TRUE(waitUntilAnswered());
    }
    // Sets the view and sends nothing; a load has to be asked for separately.
    void lookAt(LatLng centre, double zoom) { loader->setView({.globeCentre = centre, .globeZoom = zoom}); }

    // Members are destroyed in reverse order, so clock and controller, both handed to the loader,
    // outlive it.
    FakeClock clock;
    GlobeSelectionController controller;
    std::unique_ptr<MarkerLoader> loader;
};

TEST_F(MarkerLoaderTest, LoadsTheViewAndHandsItToTheController)
{
    lookAt({52, 4}, 1.35);
    // Something has to be selected first, or the check that a reset clears it would prove nothing.
    controller.select(SiteSelection{.siteId = QStringLiteral("x")});
    load();

    ASSERT_EQ(markerRequests(), 1u);
    // The box reads west, south, east, north, with its commas encoded as %2C. At zoom 1.35 it
    // reaches about 21.818 degrees each way from latitude 52, longitude 4: 4 - 21.818 = -17.818
    // and 52 + 21.818 = 73.818.
    EXPECT_EQ(server->requests("GET", "/globe/markers").back().query,
        "bbox=-17.818181818181817%2C30.181818181818183%2C25.818181818181817%2C73.81818181818181"
        "&layers=own%2Cexternal%2Cother");
    EXPECT_FALSE(loader->shownMarkers().isEmpty());
    EXPECT_EQ(siteIds(controller.worldMarkers()), siteIds(loader->shownMarkers()));
    EXPECT_FALSE(controller.hasSelection()) << "a load with reset clears the selection";
    EXPECT_FALSE(loader->loading());

    // The same view and settings without reset ask nothing.
    run(loader->reload(false));
    EXPECT_EQ(markerRequests(), 1u);
    // Without a token nothing is loaded.
    loader->setAccessToken(std::nullopt);
    run(loader->reload(true));
    EXPECT_EQ(markerRequests(), 1u);
}

// Ages count from the first load: neither the reuse at 120 s nor the refused refresh renews the
// entry, otherwise it would still be there at 900.001 s.
TEST_F(MarkerLoaderTest, CachedViewsAreReusedRefreshedQuietlyThenDropped)
{
    scriptMarkers(markersBody({{"first", "external"}}));
    load();
    ASSERT_EQ(siteIds(loader->shownMarkers()), QStringList{"first"});

    // Fresh at 120 s: shown without a request.
    clock.advance(120s);
    run(loader->reload(true));
    EXPECT_EQ(markerRequests(), 1u);
    EXPECT_EQ(siteIds(loader->shownMarkers()), QStringList{"first"});

    // Past 120 s: shown at once, then refreshed without a sign; a refused
    // refresh shows nothing and keeps the cached markers.
    clock.advance(1ms);
    server->script({.method = "GET", .path = "/globe/markers", .status = 500, .body = "{}"});
    // Set up before the reload, so it catches a status change at any point of the quiet refresh.
    QSignalSpy status(loader.get(), &MarkerLoader::statusChanged);
    // Started but not run to its end, so the next lines see the state while the request is under
    // way.
    [[maybe_unused]] auto refresh = loader->reload(true);
    EXPECT_EQ(siteIds(loader->shownMarkers()), QStringList{"first"});
    EXPECT_FALSE(loader->loading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return markerRequests() == 2; }, 20000));
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(loader->errorText(), std::nullopt);
    EXPECT_EQ(siteIds(loader->shownMarkers()), QStringList{"first"});

    // At 900.001 s the entry is gone and the view loads visibly.
    clock.advance(900'001ms - 120'001ms);
    // The clock stood at 120.001 s, so the step just made was 780 s.
    scriptMarkers(markersBody({{"second", "external"}}));
    [[maybe_unused]] auto visible = loader->reload(true);
    EXPECT_TRUE(loader->loading());
    ASSERT_TRUE(waitUntilAnswered());
    // The first load, the refused refresh and this one make three, so the refusal was not sent
    // again.
    EXPECT_EQ(markerRequests(), 3u);
    EXPECT_EQ(siteIds(loader->shownMarkers()), QStringList{"second"});
    EXPECT_FALSE(loader->loading());
}

// Both loads ask for the same view, so the order in which they were started is all that tells them
// apart.
TEST_F(MarkerLoaderTest, ASupersededLoadNeverChangesTheShownMarkers)
{
    // The first request is held and answers last.
    server->script({.method = "GET",
        .path = "/globe/markers",
        .status = 200,
        .body = markersBody({{"stale", "external"}}),
        .hang = true});
    [[maybe_unused]] auto first = loader->reload(true);
    // The first request has to take the held script before the next answer is queued, or the two
    // loads could get each other's answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return markerRequests() == 1; }, 20000));

    scriptMarkers(markersBody({{"newest", "external"}}));
    [[maybe_unused]] auto second = loader->reload(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loader->shownMarkers().isEmpty(); }, 20000));
    ASSERT_EQ(siteIds(loader->shownMarkers()), QStringList{"newest"});

    server->releaseHeld();
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_EQ(siteIds(loader->shownMarkers()), QStringList{"newest"});
    EXPECT_EQ(siteIds(controller.worldMarkers()), QStringList{"newest"});
    EXPECT_FALSE(loader->loading());
}

TEST_F(MarkerLoaderTest, DroppedConnectionsAreRetriedAt280And560ThenShowTheError)
{
    scriptMarkers(markersBody({{"shown", "external"}}));
    load();
    ASSERT_EQ(siteIds(loader->shownMarkers()), QStringList{"shown"});

    // A view not loaded before, so reload(false) has a reason to ask and no cached answer can
    // serve it.
    lookAt({52, 4}, 2.6);
    // Every marker request is dropped from here on. The network layer may send
    // a dropped request once more on its own, so the server can see more
    // requests than the loader made: the attempts are read off the retry timers.
    server->script({.method = "GET", .path = "/globe/markers", .drop = true, .times = -1});
    [[maybe_unused]] auto loading = loader->reload(false);
    // The first attempt goes out at once, the next after 280 ms and the last after a further 560
    // ms. Each round waits for the timer to be set, since the drop is noticed in real time, then
    // stops 1 ms short of it before stepping over the edge.
    for (const auto wait : {280ms, 560ms}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.hasTimer(wait); }, 20000)) << wait.count();
        const size_t sent = markerRequests();
        clock.advance(wait - 1ms);
        EXPECT_TRUE(clock.hasTimer(wait)) << "not before " << wait.count() << " ms";
        EXPECT_TRUE(loader->loading());
        clock.advance(1ms);
        EXPECT_FALSE(clock.hasTimer(wait));
        ASSERT_TRUE(QTest::qWaitFor([&] { return markerRequests() > sent; }, 20000)) << wait.count();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loader->loading(); }, 20000));
    // A lower bound, as resends may add to it: one request for the first load and three for this
    // one.
    EXPECT_GE(markerRequests(), 4u) << "three attempts after the first load";
    // The waits grow by 280 ms, so 840 would be the next.
    EXPECT_FALSE(clock.hasTimer(840ms)) << "no fourth attempt";
    server->clearScripts();

    // The same text a dropped call gives anywhere else.
    server->script({.method = "GET", .path = "/globe/markers", .drop = true});
    // Taken from a real dropped call, so the wording can change without touching this test. It
    // stays empty if the call does not throw, and the assertion below then stops the test.
    QString expected;
    try {
        run(api->markers(token, worldMarkersBbox(), defaultGlobeLayers(), false, 1.0, 0, 0));
    } catch (const std::exception &e) {
        expected = humanizeApiError(e);
    }
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(loader->errorText(), expected);
    // The failed load leaves the earlier markers in place, although the view has moved on.
    EXPECT_EQ(siteIds(loader->shownMarkers()), QStringList{"shown"});
    EXPECT_EQ(siteIds(controller.worldMarkers()), QStringList{"shown"});
}

// A refusal is an answer, unlike a dropped connection, so no retry timer is set and one request is
// all the server sees.
TEST_F(MarkerLoaderTest, ARefusalIsNotRetried)
{
    server->script({.method = "GET", .path = "/globe/markers", .status = 403, .body = "{}"});
    [[maybe_unused]] auto refused = loader->reload(true);
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_EQ(markerRequests(), 1u);
    EXPECT_FALSE(clock.hasTimer(280ms));
    EXPECT_EQ(loader->errorText(), QStringLiteral("Globe could not be loaded"));
    EXPECT_FALSE(loader->loading());
    // The next visible load clears the error as it starts.
    [[maybe_unused]] auto again = loader->reload(true);
    // Read before the new answer is in, so it is the start of the load that clears the text. That
    // loading() is true also shows that the refusal left no cached entry to show instead.
    EXPECT_EQ(loader->errorText(), std::nullopt);
    EXPECT_TRUE(loader->loading());
    ASSERT_TRUE(waitUntilAnswered());
}

// Of the first view's three markers just mine is carried behind far: mine-cluster stands for
// several sites, and cat is not on the own layer.
TEST_F(MarkerLoaderTest, OwnPinsOfTheLastViewStayWhenAnAnswerHasNone)
{
    scriptMarkers(markersBody({{"mine", "own"}, {"mine-cluster", "own", 3}, {"cat", "external"}}));
    load();
    lookAt({-8, 115}, 2.0);
    scriptMarkers(markersBody({{"far", "external"}}));
    load(false);

    EXPECT_EQ(siteIds(loader->shownMarkers()), (QStringList{"far", "mine"}));
    EXPECT_EQ(siteIds(controller.worldMarkers()), (QStringList{"far", "mine"}));

    loader->setActiveLayers({QStringLiteral("external")});
    // The answer holds an own pin although that layer is now off, to show that the answer itself
    // is filtered by the active layers.
    scriptMarkers(markersBody({{"far", "external"}, {"mine", "own"}}));
    load();
    EXPECT_EQ(siteIds(loader->shownMarkers()), QStringList{"far"});
    EXPECT_TRUE(loader->keptOwnMarkers().isEmpty());
    EXPECT_EQ(controller.activeLayers(), QStringList{"external"});
}

TEST_F(MarkerLoaderTest, TheWishListLoadsOnceWhilePinsAreOn)
{
    load();
    // The marker load sets off the wish list by itself. The list is a request of its own, hence
    // the separate wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader->horizonLoaded(); }, 20000));
    EXPECT_EQ(loader->horizonSites().size(), 5);
    // Another view, so this load is not served from the cache, and the wish-list count still has
    // to stay at 1.
    lookAt({52, 4}, 2.0);
    load();
    EXPECT_EQ(horizonRequests(), 1u);

    // Switched off, a forgotten list is not asked for.
    loader->forgetLoaded();
    // The list has just been dropped, so with the pins on the next load would ask for it again;
    // this switch is what holds it back.
    loader->setHorizonPinsOn(false);
    load();
    EXPECT_EQ(horizonRequests(), 1u);
    EXPECT_FALSE(loader->horizonLoaded());
}

TEST_F(MarkerLoaderTest, AFailedWishListIsAskedForAgainByTheNextLoad)
{
    server->script({.method = "GET", .path = "/me/horizon", .status = 500, .body = "{}"});
    load();
    EXPECT_EQ(horizonRequests(), 1u);
    EXPECT_FALSE(loader->horizonLoaded());
    EXPECT_FALSE(loader->horizonLoading());
    EXPECT_EQ(loader->errorText(), std::nullopt) << "wish-list failures are silent";

    // The view has to move, because reload(false) asks nothing for a view that is already loaded.
    lookAt({10, 100}, 2.0);
    load(false);
    EXPECT_EQ(horizonRequests(), 2u);
    EXPECT_TRUE(loader->horizonLoaded());
}

TEST_F(MarkerLoaderTest, NoSecondWishListLoadWhileOneRuns)
{
    server->script(heldUntilReleased("GET", "/me/horizon"));
    QSignalSpy loaded(loader.get(), &MarkerLoader::horizonChanged);
    [[maybe_unused]] auto first = loader->ensureHorizon(token);
    ASSERT_TRUE(QTest::qWaitFor([&] { return horizonRequests() == 1; }, 20000));
    EXPECT_TRUE(loader->horizonLoading());
    [[maybe_unused]] auto second = loader->ensureHorizon(token);
    // This finishes while the wish list is still held, so a marker load does not wait for the list
    // it asks for.
    run(loader->reload(true)); // a marker load asks for it too
    server->releaseHeld();
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_EQ(horizonRequests(), 1u);
    EXPECT_TRUE(loader->horizonLoaded());
    // Three calls asked for the list, yet there is one request and one signal.
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(MarkerLoaderTest, AMovingViewLoadsOnce420msAfterItSettles)
{
    QSignalSpy settled(loader.get(), &MarkerLoader::viewReloaded);
    // Each round schedules again 1 ms before the wait of 420 ms would end, which starts it over.
    // After 3 × 419 = 1257 ms nothing has been asked for.
    for (const double zoom : {1.0, 1.5, 2.0}) {
        lookAt({52, 4}, zoom);
        loader->scheduleViewReload();
        clock.advance(419ms);
    }
    // Gives a request sent too early the time to reach the server, so that the count of 0 means
    // something.
    EXPECT_TRUE(waitUntilAnswered());
    EXPECT_EQ(markerRequests(), 0u);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntilAnswered());
    ASSERT_TRUE(QTest::qWaitFor([&] { return markerRequests() == 1; }, 20000));
    ASSERT_TRUE(waitUntilAnswered());
    // The box of the last zoom, 2.0; the views at 1.0 and 1.5 are passed over. rfind from position
    // 0 returns 0 just when the query begins with this text.
    const std::string box = markersBboxForZoom({52, 4}, 2.0).replace(u',', QStringLiteral("%2C")).toStdString();
    EXPECT_EQ(server->requests("GET", "/globe/markers").back().query.rfind("bbox=" + box + "&", 0), 0u);
    EXPECT_EQ(settled.count(), 1);
    EXPECT_FALSE(clock.hasTimer(420ms));
}
