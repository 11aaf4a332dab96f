// The globe's marker and temperature calls over real HTTP against the local
// server: the exact query bytes, the reading of their answers, and the split
// between a refusal and an unreachable service.

#include "api/globe_layers.h"
#include "api/globe_search.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

namespace {

// The whole-globe box as the callers pass it. Its commas appear as %2C in the expected queries.
const QString kWorld = QStringLiteral("-180,-80,180,80");
const QStringList kAllLayers{QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};

} // namespace

class GlobeCallsTest : public SignedInServerTest
{
protected:
    // Returns the query of the latest request to the path. The placeholder makes a missing request
    // show up as a readable mismatch instead of an access to an empty log.
    std::string lastQuery(const char *path) const
    {
        const auto log = server->requests("GET", path);
        return log.empty() ? std::string("(no request)") : log.back().query;
    }
    // Queues the same answer for both globe calls, so one status can be checked against each of
    // them.
    void scriptBoth(int status, const std::string &body)
    {
        for (const char *path : {"/globe/markers", "/globe/temperature"})
            server->script({.method = "GET", .path = path, .status = status, .body = body});
    }
};

TEST_F(GlobeCallsTest, MarkerQueriesSendOnlyWhatDiffersFromTheDefaults)
{
    // Defaults are left out of the query: density 1.0, bundles of 0, compact off and clustering
    // on. An empty cluster id is dropped just like an absent one. The box and the layers are
    // always sent, and an empty layer list leaves the bare key "layers". The comparison is exact,
    // so parameter order and number format count too, as in density=2.0.
    const struct
    {
        QStringList layers;
        bool compact;
        double density;
        qint64 ownBundle, otherBundle;
        bool cluster;
        std::optional<QString> clusterId;
        const char *query;
    } cases[] = {
        {kAllLayers, false, 1.0, 0, 0, true, std::nullopt, "bbox=-180%2C-80%2C180%2C80&layers=own%2Cexternal%2Cother"},
        {{QStringLiteral("own"), QStringLiteral("external")}, false, 2.0, 0, 0, true, std::nullopt,
            "bbox=-180%2C-80%2C180%2C80&layers=own%2Cexternal&density=2.0"},
        {kAllLayers, false, 0.75, 0, 0, true, QString(),
            "bbox=-180%2C-80%2C180%2C80&layers=own%2Cexternal%2Cother&density=0.75"},
        {kAllLayers, true, 1.25, 2, 3, true, std::nullopt,
            "bbox=-180%2C-80%2C180%2C80&layers=own%2Cexternal%2Cother&density=1.25&own_bundle=2&other_bundle=3"
            "&compact=true"},
        {{QStringLiteral("other")}, false, 1.0, 0, 4, false, std::nullopt,
            "bbox=-180%2C-80%2C180%2C80&layers=other&other_bundle=4&cluster=0"},
        {kAllLayers, false, 1.0, 0, 0, false, QStringLiteral("g3:12:7"),
            "bbox=-180%2C-80%2C180%2C80&layers=own%2Cexternal%2Cother&cluster_id=g3%3A12%3A7&cluster=0"},
        {{}, false, 1.0, 0, 0, true, std::nullopt, "bbox=-180%2C-80%2C180%2C80&layers"},
    };
    for (const auto &c : cases) {
        run(api->markers(
            token, kWorld, c.layers, c.compact, c.density, c.ownBundle, c.otherBundle, c.cluster, c.clusterId));
        EXPECT_EQ(lastQuery("/globe/markers"), c.query);
    }
}

TEST_F(GlobeCallsTest, TemperatureQueriesLeaveOutNoDaysAndTheSurface)
{
    // Zero or negative days are left out, and so is a depth that is empty or "surface". The plus
    // in "30+" must become %2B, because a bare plus in a query can be read as a space.
    const struct
    {
        qint64 days;
        const char *depth;
        const char *mode;
        const char *query;
    } cases[] = {
        {0, "surface", "sst", "bbox=-180%2C-80%2C180%2C80&mode=sst"},
        {0, "", "air", "bbox=-180%2C-80%2C180%2C80&mode=air"},
        {14, "10-20", "sst", "bbox=-180%2C-80%2C180%2C80&mode=sst&days=14&depth=10-20"},
        {-1, "30+", "own", "bbox=-180%2C-80%2C180%2C80&mode=own&depth=30%2B"},
    };
    for (const auto &c : cases) {
        run(api->globeTemperature(token, kWorld, c.days, QString::fromUtf8(c.depth), QString::fromUtf8(c.mode)));
        EXPECT_EQ(lastQuery("/globe/temperature"), c.query);
    }
}

TEST_F(GlobeCallsTest, AnswersAreReadStrictlyForMarkersAndTolerantlyForCells)
{
    const std::string marker = R"({"site_id":"s1","layer":"own","lat":1,"lon":2,"label":"Reef"})";
    // The stray 1 among the items makes the whole page fail. The next answer differs just by
    // leaving it out, which shows that the 7 in skipped_layers was not the cause.
    server->script({.method = "GET",
        .path = "/globe/markers",
        .status = 200,
        .body = R"({"items":[)" + marker + R"(,1],"skipped_layers":["horizon",7]})"});
    EXPECT_THROW(run(api->markers(token, kWorld, kAllLayers, false, 1.0, 0, 0)), json::JsonTypeError)
        << "a marker list with something that is no marker";

    server->script({.method = "GET",
        .path = "/globe/markers",
        .status = 200,
        .body = R"({"items":[)" + marker + R"(],"skipped_layers":["horizon",7]})"});
    const GlobePageResult page = run(api->markers(token, kWorld, kAllLayers, false, 1.0, 0, 0));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0]->siteId, QStringLiteral("s1"));
    // The marker's JSON has no cluster size, so it counts as one.
    EXPECT_EQ(page.items[0]->clustered, 1);
    // Layer names that are not text are converted rather than rejected: 7 becomes "7".
    EXPECT_EQ(page.skippedLayers, (QStringList{QStringLiteral("horizon"), QStringLiteral("7")}));

    server->script({.method = "GET", .path = "/globe/markers", .status = 200, .body = R"({"skipped_layers":[]})"});
    EXPECT_THROW(run(api->markers(token, kWorld, kAllLayers, false, 1.0, 0, 0)), json::JsonTypeError)
        << "items is required";

    // Temperature cells are read more leniently than markers: the 3 and the "x" are skipped,
    // leaving 2 of 4 elements. The first cell holds just the position and the temperature, so its
    // other fields show the fallbacks; the second sets them all.
    server->script({.method = "GET",
        .path = "/globe/temperature",
        .status = 200,
        .body = R"({"items":[3,"x",{"lat":10,"lon":20.5,"celsius":26},)"
                R"({"lat":1,"lon":2,"celsius":19.5,"mode":"air","kind":"own","dive_count":4,"depth":"10-20"}]})"});
    const QList<GlobeTempCell> cells = run(api->globeTemperature(token, kWorld, 0, QString(), QStringLiteral("sst")));
    ASSERT_EQ(cells.size(), 2) << "elements that are no cell are skipped";
    EXPECT_EQ(cells[0].longitude, 20.5);
    EXPECT_EQ(cells[0].celsius, 26.0);
    EXPECT_EQ(cells[0].mode, QStringLiteral("sst"));
    EXPECT_EQ(cells[0].kind, QStringLiteral("meteo"));
    EXPECT_EQ(cells[0].depth, QStringLiteral("surface"));
    EXPECT_EQ(cells[0].diveCount, 0);
    EXPECT_EQ(cells[1].mode, QStringLiteral("air"));
    EXPECT_EQ(cells[1].kind, QStringLiteral("own"));
    EXPECT_EQ(cells[1].depth, QStringLiteral("10-20"));
    EXPECT_EQ(cells[1].diveCount, 4);

    // The leniency ends at the element type. An object that lacks its temperature throws.
    server->script({.method = "GET", .path = "/globe/temperature", .status = 200, .body = R"({"items":[{"lat":1}]})"});
    EXPECT_THROW(run(api->globeTemperature(token, kWorld, 0, QString(), QStringLiteral("sst"))), json::JsonTypeError)
        << "a cell without its temperature";
}

TEST_F(GlobeCallsTest, OnlyA200IsAnAnswerAndAnUnreachableServiceStaysANetworkError)
{
    // Even 201 and 204 are refused, although they are success codes, and the valid empty list in
    // the body does not help.
    for (const int status : {201, 204, 403, 500}) {
        scriptBoth(status, R"({"items":[]})");
        EXPECT_EQ(failureTextWithoutStatus(api->markers(token, kWorld, kAllLayers, false, 1.0, 0, 0)),
            QStringLiteral("Globe could not be loaded"))
            << status;
        EXPECT_EQ(failureTextWithoutStatus(api->globeTemperature(token, kWorld, 0, QString(), QStringLiteral("sst"))),
            QStringLiteral("Globe could not be loaded"))
            << status;
    }
    // A dropped connection gives no status at all. It must stay a NetworkError and not become the
    // globe text, so that callers can tell an unreachable service from a refusal.
    server->script({.method = "GET", .path = "/globe/markers", .drop = true});
    EXPECT_THROW(run(api->markers(token, kWorld, kAllLayers, false, 1.0, 0, 0)), NetworkError);
    server->script({.method = "GET", .path = "/globe/temperature", .drop = true});
    EXPECT_THROW(run(api->globeTemperature(token, kWorld, 0, QString(), QStringLiteral("sst"))), NetworkError);
}

// A place has no site id, so its marker gets one made from its kind and label:
// "place:country:Malta". Without a place kind, the middle part falls back to "place". A site keeps
// its own id and layer.
TEST(GlobeSearchHitAsMarker, PlacesGetAnIdOfTheirOwnAndSitesKeepTheirs)
{
    GlobeSearchHit country;
    country.kind = QStringLiteral("place");
    country.placeKind = QStringLiteral("country");
    country.label = QStringLiteral("Malta");
    country.position = {35.94, 14.38};
    country.countryCode = QStringLiteral("MT");
    country.diveCount = 3;
    // Copied from the country, so the missing place kind is the one difference between the two
    // cases.
    GlobeSearchHit place = country;
    place.placeKind.reset();
    GlobeSearchHit site;
    site.siteId = QStringLiteral("cat-umelfaroud");
    site.layer = QStringLiteral("other");
    site.label = QStringLiteral("Um El Faroud");
    site.buddyName = QStringLiteral("Mara");
    site.externalSource = QStringLiteral("catalog");
    site.photoUrl = QStringLiteral("/globe/photos/x.png");
    site.region = QStringLiteral("Malta");

    const struct
    {
        // Held by reference, so the hits above must outlive this table.
        const GlobeSearchHit &hit;
        const char *siteId;
        const char *layer;
    } cases[] = {
        {country, "place:country:Malta", "external"},
        {place, "place:place:Malta", "external"},
        {site, "cat-umelfaroud", "other"},
    };
    for (const auto &c : cases) {
        const GlobeMarker marker = c.hit.asMarker();
        EXPECT_EQ(marker->siteId, QString::fromUtf8(c.siteId));
        EXPECT_EQ(marker->layer, QString::fromUtf8(c.layer));
        EXPECT_EQ(marker->clustered, 1);
        EXPECT_EQ(marker->label, c.hit.label);
        EXPECT_EQ(marker->position, c.hit.position);
        EXPECT_EQ(marker->diveCount, c.hit.diveCount);
        EXPECT_EQ(marker->photoUrl, c.hit.photoUrl);
        EXPECT_EQ(marker->countryCode, c.hit.countryCode);
        EXPECT_EQ(marker->region, c.hit.region);
        EXPECT_EQ(marker->externalSource, c.hit.externalSource);
        EXPECT_EQ(marker->buddyName, c.hit.buddyName);
        // A search hit carries nothing about clusters, parents or the last dive, so these fields
        // must stay unset rather than receive a made-up value.
        EXPECT_FALSE(marker->clusterId || marker->clusterLevel || marker->parentId || marker->lastDiveAt);
    }
}
