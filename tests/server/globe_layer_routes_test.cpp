// The local server's globe layers over real HTTP: clusters that stay the same
// for the same box and whose members add up, buddies' sites only when
// shared, and temperature cells on their grid.

#include "api/globe_layers.h"
#include "support/local_server.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

const QString kWorld = QStringLiteral("-180,-80,180,80");
const QStringList kAllLayers{QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};

// A marker counts for as many sites as it stands for: a cluster of 12 and three single pins give
// 15. The total is therefore the same whether or not the answer was clustered, and tests use that
// to compare the two.
qint64 sitesBehind(const GlobePageResult &page, const QString &layer)
{
    qint64 total = 0;
    for (const GlobeMarker &marker : page.items) {
        if (marker->layer == layer)
            total += marker->clustered;
    }
    return total;
}

} // namespace

// Builds on the signed-in fixture, from which the tests take the running server, the api client,
// the token and run(), which turns a pending call into its result.
class GlobeLayerRoutesTest : public SignedInServerTest
{
protected:
    // Only the arguments the tests vary are exposed. By default all three layers are asked for,
    // clustered. Passing cluster as false together with a cluster id asks for the single sites
    // behind that cluster.
    GlobePageResult markersOf(const QString &bbox, QStringList layers = kAllLayers, bool cluster = true,
        std::optional<QString> clusterId = std::nullopt, bool compact = false)
    {
        return run(api->markers(token, bbox, layers, compact, 1.0, 0, 0, cluster, clusterId));
    }
};

TEST_F(GlobeLayerRoutesTest, TheWorldIsClusteredTheSameWayEveryTimeAndClustersHoldTheirMembers)
{
    const GlobePageResult first = markersOf(kWorld);
    const GlobePageResult again = markersOf(kWorld);
    QStringList ids, idsAgain;
    for (const GlobeMarker &m : first.items)
        ids << m->siteId;
    for (const GlobeMarker &m : again.items)
        idsAgain << m->siteId;
    // The lists are compared in order, so the same clusters in another order would fail as well.
    EXPECT_EQ(ids, idsAgain);
    EXPECT_TRUE(first.skippedLayers.isEmpty());
    // This adds up the sites behind the markers, while the next check counts the markers
    // themselves. Together they show that many sites were folded into few markers and that none
    // were simply dropped to keep the answer short.
    EXPECT_GE(sitesBehind(first, QStringLiteral("external")), 20000) << "the coastal catalogue gives the world scale";
    EXPECT_LT(first.items.size(), 400) << "the world view shows clusters, not every site";

    int clusters = 0;
    for (const GlobeMarker &cluster : first.items) {
        if (cluster->clustered < 2)
            continue;
        ++clusters;
        SCOPED_TRACE(cluster->siteId.toStdString());
        // A cluster has to carry all three values. The assertion stops the test here, because the
        // cluster id is what the request for its members is built on.
        ASSERT_TRUE(cluster->clusterId && cluster->clusterLevel && cluster->parentId);
        EXPECT_EQ(cluster->clusterLevel, 0) << "the world's clusters span countries";
        EXPECT_FALSE(cluster->label.isEmpty());
        // The layer is narrowed to the cluster's own and clustering is off, so each item that
        // comes back is one site and the list's length can be held against the cluster's count.
        const GlobePageResult members = markersOf(kWorld, {cluster->layer}, false, cluster->clusterId);
        EXPECT_EQ(members.items.size(), cluster->clustered) << "the members add up to the cluster's count";
        QSet<QString> memberIds;
        for (const GlobeMarker &member : members.items) {
            EXPECT_EQ(member->clustered, 1);
            EXPECT_EQ(member->layer, cluster->layer);
            memberIds.insert(member->siteId);
        }
        // A set drops duplicates, so equal sizes prove that no site is listed twice. Without this
        // a repeated member could make up for a missing one in the count above.
        EXPECT_EQ(memberIds.size(), members.items.size());
    }
    // The checks in the loop mean nothing if it never met a cluster, so at least six are required.
    EXPECT_GT(clusters, 5);

    // Asked within a box, a cluster gives only its members that lie in it.
    const auto biggest = std::max_element(first.items.cbegin(), first.items.cend(),
        [](const GlobeMarker &a, const GlobeMarker &b) { return a->clustered < b->clustered; });
    // The biggest cluster is used because its members are the most likely to spread beyond a box
    // of six degrees a side around its position.
    const LatLng at = (*biggest)->position;
    const QString box = QStringLiteral("%1,%2,%3,%4")
                            .arg(at.longitude - 3)
                            .arg(at.latitude - 3)
                            .arg(at.longitude + 3)
                            .arg(at.latitude + 3);
    const GlobePageResult inBox = markersOf(box, {(*biggest)->layer}, false, (*biggest)->clusterId);
    // Strictly fewer members than the whole cluster: if the server ignored the box, the counts
    // would be equal and this would fail.
    EXPECT_LT(inBox.items.size(), (*biggest)->clustered);
    for (const GlobeMarker &member : inBox.items) {
        EXPECT_LE(std::abs(member->position.latitude - at.latitude), 3.0001) << member->siteId.toStdString();
        EXPECT_LE(std::abs(member->position.longitude - at.longitude), 3.0001) << member->siteId.toStdString();
    }

    // A narrower box of the same level keeps the clusters of the cells it
    // touches whole, and leaves out the cells it does not.
    const GlobePageResult narrower = markersOf(QStringLiteral("-180,-80,90,80"), {QStringLiteral("external")});
    int common = 0;
    for (const GlobeMarker &cluster : narrower.items) {
        // The box ends at 90 degrees east, but a cell that it touches is kept whole, so a
        // cluster's position may lie somewhat past that edge. The limit of 135 leaves room for
        // this and still catches clusters from far outside.
        EXPECT_LT(cluster->position.longitude, 135.0) << cluster->siteId.toStdString();
        for (const GlobeMarker &world : first.items) {
            // Markers without a cluster id are left out first, so single pins are never counted as
            // clusters that both answers share.
            if (cluster->clusterId && world->clusterId == cluster->clusterId) {
                ++common;
                EXPECT_EQ(world->clustered, cluster->clustered) << cluster->siteId.toStdString();
            }
        }
    }
    EXPECT_GT(common, 5);
}

TEST_F(GlobeLayerRoutesTest, AZoomedViewShowsSinglePinsNamedAfterTheNearestPlace)
{
    // The box is only 0.15 degrees a side, small enough for sites to appear as pins of their own.
    const GlobePageResult dahab = markersOf(QStringLiteral("34.45,28.45,34.6,28.6"), {QStringLiteral("external")});
    int named = 0;
    for (const GlobeMarker &marker : dahab.items) {
        EXPECT_GE(marker->position.latitude, 28.4);
        // Clusters and sites named after other places may also be in the view, so only matching
        // pins are counted, and at least three must be found.
        if (marker->clustered == 1 && marker->label.startsWith(QStringLiteral("Dahab, "))) {
            ++named;
            EXPECT_TRUE(marker->externalSource);
            EXPECT_EQ(marker->countryCode, QStringLiteral("EG"));
        }
    }
    EXPECT_GT(named, 2);

    // The last argument asks for the compact form, in which no marker has a photo address and
    // clusters have no label. Single pins may still have one.
    const GlobePageResult compact = markersOf(kWorld, {QStringLiteral("external")}, true, std::nullopt, true);
    for (const GlobeMarker &marker : compact.items) {
        EXPECT_FALSE(marker->photoUrl) << marker->siteId.toStdString();
        if (marker->clustered > 1) {
            EXPECT_TRUE(marker->label.isEmpty());
        }
    }
}

TEST_F(GlobeLayerRoutesTest, BuddiesSitesShowOnlyWhenSharedAndUnknownLayersAreSkipped)
{
    const std::string mara = server->userId("mara.lindqvist@kestrovane.local");
    // The row goes straight into the database with nothing that shares it. Its position lies
    // inside the world box, so the box cannot be the reason it is absent below.
    server->exec("INSERT INTO sites(id, owner_id, name, country_code, latitude, longitude, created_at) VALUES "
                 "('mara-private-reef', '"
        + mara + "', 'Private reef', 'EG', 28.51, 34.52, 0)");

    const GlobePageResult other
        = markersOf(kWorld, {QStringLiteral("other"), QStringLiteral("horizon"), QStringLiteral("7")}, false);
    // Unknown names are reported in the order they were asked for, and the known layer in the same
    // request is still answered.
    EXPECT_EQ(other.skippedLayers, (QStringList{QStringLiteral("horizon"), QStringLiteral("7")}));
    QStringList ids;
    for (const GlobeMarker &marker : other.items) {
        ids << marker->siteId;
        EXPECT_EQ(marker->layer, QStringLiteral("other"));
        EXPECT_EQ(marker->buddyName, QStringLiteral("Mara Lindqvist"));
        EXPECT_EQ(marker.sourceLabel(), QStringLiteral("Buddy · Mara Lindqvist"));
    }
    EXPECT_TRUE(ids.contains(QStringLiteral("shared-mara-golden-blocks")));
    EXPECT_FALSE(ids.contains(QStringLiteral("mara-private-reef")));
    // The unclustered list has one entry for each site, so its length must equal the sum of the
    // cluster counts. A hidden site that was only counted would make the sum one too high.
    EXPECT_EQ(sitesBehind(markersOf(kWorld, {QStringLiteral("other")}), QStringLiteral("other")), ids.size())
        << "no cluster counts the unshared site either";

    const GlobePageResult own = markersOf(QStringLiteral("34.4,28.4,34.7,28.7"), {QStringLiteral("own")}, false);
    ASSERT_FALSE(own.items.isEmpty());
    for (const GlobeMarker &marker : own.items)
        EXPECT_EQ(marker.sourceLabel(), QStringLiteral("Own logbook"));
}

TEST_F(GlobeLayerRoutesTest, TemperatureCellsLieOnATwoDegreeGridAndDeeperBandsAreColder)
{
    const QList<GlobeTempCell> surface
        = run(api->globeTemperature(token, kWorld, 0, QStringLiteral("surface"), QStringLiteral("sst")));
    const QList<GlobeTempCell> deep
        = run(api->globeTemperature(token, kWorld, 0, QStringLiteral("20-30"), QStringLiteral("sst")));
    ASSERT_GT(surface.size(), 20);
    // The loop reads both lists with the same index, so it needs equal lengths, and the comparison
    // relies on both bands listing their cells in the same order.
    ASSERT_EQ(deep.size(), surface.size());
    for (qsizetype i = 0; i < surface.size(); ++i) {
        const GlobeTempCell &cell = surface[i];
        // Cell centres lie on odd degrees: 27 and -33 both leave 1 when their absolute value is
        // divided by 2, while 28 would leave 0. Whole numbers of this size are exact in a double,
        // so an exact comparison holds.
        EXPECT_EQ(std::fmod(std::abs(cell.latitude), 2.0), 1.0);
        EXPECT_EQ(std::fmod(std::abs(cell.longitude), 2.0), 1.0);
        EXPECT_EQ(cell.kind, QStringLiteral("meteo"));
        EXPECT_EQ(deep[i].depth, QStringLiteral("20-30"));
        // The deeper band is exactly three degrees colder than the surface, so a surface cell of
        // 27 goes with 24 here. The tolerance covers floating-point rounding only.
        EXPECT_NEAR(deep[i].celsius, cell.celsius - 3.0, 1e-9);
    }
    const QList<GlobeTempCell> air
        = run(api->globeTemperature(token, QStringLiteral("3,50,8,54"), 0, QString(), QStringLiteral("air")));
    ASSERT_FALSE(air.isEmpty()) << "inland places have air but no sea";
    for (const GlobeTempCell &cell : air)
        EXPECT_EQ(cell.mode, QStringLiteral("air"));
}

TEST(GlobeLayerSeed, TheCoastalCatalogueIsSeededOnce)
{
    QTemporaryDir dir;
    localapi::Options options;
    options.quiet = true;
    // The database is a file in the temporary directory, so it outlives the first server and the
    // second one opens what the first left behind.
    options.dbPath = dir.filePath(QStringLiteral("state.db")).toStdString();
    // Minus one marks that no start has been counted yet; the first pass only records its number
    // for the second to compare with.
    std::int64_t total = -1;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        localapi::Server server(options);
        server.start();
        // Seeding is called on both passes. The second call meets an account and a catalogue that
        // already exist and must leave the number of sites as it was.
        server.seedDemo("diver@example.test", "correct horse battery");
        const auto answer = boost::json::parse(server.signInAnswer("diver@example.test")).as_object();
        httplib::Client client("127.0.0.1", server.port());
        // The whole unclustered world is a large answer: a busy machine may take
        // longer than the client's default five seconds to write it.
        client.set_read_timeout(std::chrono::seconds(60));
        const httplib::Headers headers{
            {"Authorization", "Bearer " + std::string(answer.at("access_token").as_string())}};
        const auto response = client.Get("/globe/markers?bbox=-180,-90,180,90&layers=external&cluster=0", headers);
        ASSERT_TRUE(response);
        ASSERT_EQ(response->status, 200);
        const std::int64_t now
            = std::int64_t(boost::json::parse(response->body).as_object().at("items").as_array().size());
        EXPECT_GE(now, 20000);
        if (total >= 0) {
            EXPECT_EQ(now, total) << "a second start adds nothing";
        }
        total = now;
        // The server is stopped before the next pass opens the same database file.
        server.stop();
    }
}
