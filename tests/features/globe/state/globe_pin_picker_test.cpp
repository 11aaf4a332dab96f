// Clicks on globe pins over real HTTP against the local server: a site pin
// picks its site and a second click lets it go; a cluster pin picks the
// cluster, asks once for its members by id (12 s at most, on a FakeClock) and
// drops an answer that comes after the diver moved on; a cluster the flat map
// made takes the pins it was made of, with no request.

#include "api/globe_layers.h"
#include "features/globe/state/globe_pin_picker.h"
#include "map/globe_markers_box.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Makes a pin for one site. The label repeats the id, and `clustered` is left at its default, so
// tests that need a cluster go through cluster() below.
GlobeMarker site(const char *id, double latitude = 10, double longitude = 20)
{
    GlobeMarkerFields m;
    m.siteId = QString::fromUtf8(id);
    m.layer = QStringLiteral("external");
    m.label = m.siteId;
    m.position = {latitude, longitude};
    return m;
}

// Starts from site(id), so the cluster also has `id` as its siteId and lies at latitude 10,
// longitude 20. A null `clusterId` leaves the field unset, and the picker then has to ask by area
// instead of by id.
GlobeMarker cluster(const char *id, qint64 count, std::optional<qint64> level, const char *clusterId)
{
    // The fields are copied out of the temporary marker so that they can be changed before they
    // are wrapped as a marker again.
    GlobeMarkerFields m = *site(id);
    m.clustered = count;
    m.clusterLevel = level;
    if (clusterId)
        m.clusterId = QString::fromUtf8(clusterId);
    return m;
}

// A markers answer of n single sites.
std::string membersBody(int n)
{
    boost::json::array items;
    for (int i = 0; i < n; ++i) {
        // Longitudes step by 0.01, so members differ in place as well as in id. With n = 0 the
        // body is still a well-formed answer whose list is empty, which is a different case from a
        // failed request.
        items.push_back(boost::json::object{{"site_id", "m" + std::to_string(i)}, {"layer", "external"},
            {"label", "Member " + std::to_string(i)}, {"lat", 10.0}, {"lon", 20.0 + i * 0.01}, {"clustered", 1}});
    }
    return boost::json::serialize(boost::json::object{{"items", items}, {"skipped_layers", boost::json::array()}});
}

// Null both when nothing is picked and when the pick is a site. The pointer reaches into the
// controller's selection, so tests call this again after a wait instead of keeping an older
// result.
const ClusterSelection *pickedCluster(const GlobeSelectionController &controller)
{
    return controller.selection() ? std::get_if<ClusterSelection>(&*controller.selection()) : nullptr;
}

} // namespace

// Joins a picker to the local server through the inherited api and token. The picker is declared
// after the clock and the controller it was built with, so it is also destroyed before them.
class GlobePinPickerTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        picker = std::make_unique<GlobePinPicker>(*api, clock, controller);
        picker->setAccessToken(token);
    }
    void TearDown() override
    {
        // Held answers end with the server, before the picker goes.
        SignedInServerTest::TearDown();
        picker.reset();
    }

    std::vector<localapi::LoggedRequest> memberRequests() const { return server->requests("GET", "/globe/markers"); }
    // The 400 ms delay leaves time to look at the loading state, or to change the selection,
    // before the answer arrives.
    void holdMembers(int n)
    {
        server->script(
            {.method = "GET", .path = "/globe/markers", .status = 200, .body = membersBody(n), .delay = 400ms});
    }

    FakeClock clock;
    GlobeSelectionController controller;
    std::unique_ptr<GlobePinPicker> picker;
};

TEST_F(GlobePinPickerTest, ASecondClickOnThePickedSiteLetsItGo)
{
    const GlobeMarker pin = site("s1");
    EXPECT_FALSE(picker->tap(pin)) << "a site moves the view through its focus";
    ASSERT_TRUE(controller.siteSelection());
    EXPECT_EQ(controller.siteSelection()->siteId, QStringLiteral("s1"));
    EXPECT_EQ(controller.highlightedSiteId(), QStringLiteral("s1"));
    EXPECT_EQ(controller.pendingFocus(), pin->position);
    EXPECT_TRUE(controller.pinHandled());

    // The same pin again clears the selection and the highlight together, and picking a site has
    // sent no members request at any point.
    picker->tap(pin);
    EXPECT_FALSE(controller.hasSelection());
    EXPECT_FALSE(controller.highlightedSiteId());
    EXPECT_TRUE(memberRequests().empty());
}

TEST_F(GlobePinPickerTest, ATimelinePinPicksItsSiteOnTheLayerItIsLoadedOn)
{
    // This lookup names the layer the site is loaded on. Its answer has to win over the pin's own
    // "timeline" layer when the selection is made.
    picker->setLayerForSite([](const QString &) { return QStringLiteral("external"); });
    GlobeMarker pin = site("s2");
    pin.edit().layer = QStringLiteral("timeline");
    pin.edit().parentId = QStringLiteral("p");
    picker->tap(pin);
    ASSERT_TRUE(controller.siteSelection());
    EXPECT_EQ(controller.siteSelection()->layer, QStringLiteral("external"));
}

TEST_F(GlobePinPickerTest, AServerClusterAsksOnceForItsMembersAndFitsItsArea)
{
    // Nine members against a pin count of 12: the different numbers show whether a count comes
    // from the pin or from the loaded list.
    holdMembers(9);
    const GlobeMarker pin = cluster("c1", 12, 1, "external:3:4:5");
    const std::optional<GlobeCameraTarget> camera = picker->tap(pin);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->flatMapZoom, 8) << "a cluster of level 1 fits 6 degrees";

    // Loading: the cluster lists itself and stays unresolved.
    const ClusterSelection *picked = pickedCluster(controller);
    ASSERT_TRUE(picked);
    EXPECT_FALSE(picked->resolved);
    EXPECT_EQ(controller.clusterMembers().size(), 1);
    EXPECT_EQ(controller.clusterSiteCount(), 12);
    EXPECT_EQ(picker->expandingClusterId(), QStringLiteral("c1"));

    // A second click while it loads, and the listener's own start, ask nothing.
    run(picker->expand(*picked));
    ASSERT_TRUE(QTest::qWaitFor([&] { return memberRequests().size() == 1; }));
    const QUrlQuery query(QString::fromStdString(memberRequests().front().query));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("cluster")), QStringLiteral("0"));
    // Fully decoded, because the colons of the id and the commas of the box may be percent-encoded
    // in the logged query.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("cluster_id"), QUrl::FullyDecoded), QStringLiteral("external:3:4:5"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("bbox"), QUrl::FullyDecoded), worldMarkersBbox());

    ASSERT_TRUE(QTest::qWaitFor([&] { return pickedCluster(controller) && pickedCluster(controller)->resolved; }));
    EXPECT_EQ(controller.clusterMembers().size(), 9);
    EXPECT_EQ(pickedCluster(controller)->memberSiteIds.size(), 9);
    // The count now follows the nine listed members and no longer the 12 of the pin.
    EXPECT_EQ(controller.clusterSiteCount(), 9);
    EXPECT_FALSE(picker->expandingClusterId());
    // Counted again at the end, since a duplicate request could have reached the server after the
    // first wait was over.
    EXPECT_EQ(memberRequests().size(), 1u);
}

TEST_F(GlobePinPickerTest, AnAnswerAfterTheDiverMovedOnIsDropped)
{
    holdMembers(9);
    picker->tap(cluster("c1", 12, 2, "external:3:4:5"));
    // Made while the answer is still delayed, so the cluster is no longer the selection when its
    // members arrive.
    controller.select(SiteSelection{.siteId = QStringLiteral("elsewhere")});
    ASSERT_TRUE(waitUntilAnswered());
    // The server having answered does not mean that the picker has handled the answer. Without
    // this second wait the checks below could pass too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->expandingClusterId(); }));
    ASSERT_TRUE(controller.siteSelection());
    EXPECT_EQ(controller.siteSelection()->siteId, QStringLiteral("elsewhere"));
    EXPECT_TRUE(controller.clusterMembers().isEmpty());
}

TEST_F(GlobePinPickerTest, TwelveSecondsWithoutAnAnswerKeepTheClustersCount)
{
    // The answer is held back, so only the fake clock can end the loading.
    server->script(heldUntilReleased("GET", "/globe/markers"));
    picker->tap(cluster("c1", 12, std::nullopt, "external:3:4:5"));
    // Waiting for the request makes sure that the load is under way before the clock moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return memberRequests().size() == 1; }));
    // One millisecond short of the 12 s limit; the next step reaches it exactly.
    clock.advance(11999ms);
    EXPECT_FALSE(pickedCluster(controller)->resolved);
    clock.advance(1ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickedCluster(controller)->resolved; }));
    EXPECT_FALSE(pickedCluster(controller)->membersUnavailable) << "the cluster's own entry stays listed";
    EXPECT_EQ(controller.clusterSiteCount(), 12) << "never a member count of 1";
    EXPECT_FALSE(picker->expandingClusterId());
    server->releaseHeld();
}

TEST_F(GlobePinPickerTest, AFailureOrAnEmptyAnswerEndsTheLoading)
{
    server->script({.method = "GET", .path = "/globe/markers", .status = 500, .body = "{}"});
    picker->tap(cluster("c1", 5, 1, "external:3:4:5"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickedCluster(controller)->resolved; }));
    EXPECT_EQ(controller.clusterSiteCount(), 5);

    server->script({.method = "GET", .path = "/globe/markers", .status = 200, .body = membersBody(0)});
    // Another id than the first cluster's, so this click is a new pick and not a second click that
    // lets the first one go.
    picker->tap(cluster("c2", 7, 1, "external:3:4:6"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickedCluster(controller)->resolved; }));
    EXPECT_EQ(controller.clusterMembers().size(), 1) << "an empty answer keeps the listed members";
    EXPECT_FALSE(pickedCluster(controller)->membersUnavailable);
}

TEST_F(GlobePinPickerTest, AClusterWithoutIdAsksAroundItUnlessItLiesOnTheDateLine)
{
    holdMembers(3);
    picker->tap(cluster("c1", 4, 0, nullptr));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickedCluster(controller)->resolved; }));
    ASSERT_EQ(memberRequests().size(), 1u);
    const QUrlQuery query(QString::fromStdString(memberRequests().front().query));
    // The order is west, south, east, north, each 5 degrees from the pin: longitude 20 gives 15
    // and 25, latitude 10 gives 5 and 15.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("bbox"), QUrl::FullyDecoded), QStringLiteral("15.0,5.0,25.0,15.0"));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("cluster_id")));

    GlobeMarker dateLine = cluster("c2", 4, 0, nullptr);
    // Five degrees east of 178 is 183, past the date line at 180, so no plain box fits around this
    // pin.
    dateLine.edit().position = {-17, 178};
    picker->tap(dateLine);
    EXPECT_TRUE(pickedCluster(controller)->resolved) << "skipped at once";
    // Still the one request of the first cluster.
    EXPECT_EQ(memberRequests().size(), 1u);
}

TEST_F(GlobePinPickerTest, AClusterOfTheFlatMapTakesItsOwnPinsWithoutARequest)
{
    const QList<GlobeMarker> pins{site("a"), site("b"), site("c")};
    // Pins are handed out only for the cluster whose siteId is "a". The marker below gets that
    // siteId because cluster() passes its id on to site().
    picker->setScreenMembers(
        [&](const ClusterSelection &picked) { return picked.siteId == u"a" ? pins : QList<GlobeMarker>(); });
    GlobeMarker pin = cluster("a", 3, 3, "screen|12|a");
    picker->tap(pin);
    ASSERT_TRUE(pickedCluster(controller));
    // Read straight after the click with no wait: the members are already at hand, so there is no
    // loading state in between.
    EXPECT_TRUE(pickedCluster(controller)->resolved);
    EXPECT_EQ(pickedCluster(controller)->memberSiteIds,
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(controller.clusterSiteCount(), 3);
    // A request sent by mistake might not be in the log yet, so the empty check comes only after
    // this wait.
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_TRUE(memberRequests().empty());
}

TEST_F(GlobePinPickerTest, TheRealServerListsAClustersMembersById)
{
    const GlobePageResult world = run(api->markers(token, worldMarkersBbox(), defaultGlobeLayers(), false, 1.0, 0, 0));
    // Only a cluster with a non-empty id will do, because one without an id would be asked for by
    // area and would not test the lookup by id.
    const auto found = std::find_if(world.items.cbegin(), world.items.cend(),
        [](const GlobeMarker &m) { return m->clustered > 1 && m->clusterId && !m->clusterId->isEmpty(); });
    ASSERT_NE(found, world.items.cend()) << "the world view holds a catalogue cluster";
    picker->tap(*found);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickedCluster(controller) && pickedCluster(controller)->resolved; }));
    // Nothing is scripted here, so the count on the pin and the length of the member list both
    // come from the server and have to agree.
    EXPECT_EQ(controller.clusterMembers().size(), (*found)->clustered);
    for (const GlobeMarker &member : controller.clusterMembers())
        EXPECT_EQ(member->clustered, 1) << member->siteId.toStdString();
}
