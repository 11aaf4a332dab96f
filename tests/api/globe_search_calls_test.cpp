// The globe search over real HTTP against the local server's seeded sites,
// catalogue, buddies' shared sites and places; the hit records; and the
// directory entry as a search hit.

#include "api/directory_records.h"
#include "api/globe_search.h"
#include "support/local_server.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The order counts: the layers go into the query in this order, and the first test compares that
// query as a whole text.
const QStringList kSearchLayers{QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};

} // namespace

// Gives the tests a search with short arguments and ways to pick hits out of the answer. The
// requests go out with the signed-in account's token.
class GlobeSearchCallsTest : public SignedInServerTest
{
protected:
    // Without a position neither lat nor lon is sent, as the query compared in the first test
    // shows.
    GlobeSearchResult search(const QString &text, std::optional<double> lat = std::nullopt,
        std::optional<double> lon = std::nullopt, QStringList layers = kSearchLayers)
    {
        return run(api->searchGlobe(token, layers, text, lat, lon));
    }
    // The query of the latest search as it was sent, still percent-encoded, so a comma between
    // layers shows as %2C. The fallback text keeps an empty log from being read with back().
    std::string lastQuery() const
    {
        const auto log = server->requests("GET", "/globe/search");
        return log.empty() ? std::string("(no request)") : log.back().query;
    }
    // Keeps the order of the answer and puts "-" for a hit without a layer, so the size of the
    // list is also the number of hits of that kind.
    static QStringList layersOf(const GlobeSearchResult &result, const QString &kind)
    {
        QStringList out;
        for (const GlobeSearchHit &hit : result.items) {
            if (hit.kind == kind)
                out << hit.layer.value_or(QStringLiteral("-"));
        }
        return out;
    }
    // The pointer leads into result.items, so the result has to be held in a variable for as long
    // as the hit is used. Labels must match exactly; "Dahab" does not find "Blue Hole Dahab".
    static const GlobeSearchHit *find(const GlobeSearchResult &result, const QString &label)
    {
        for (const GlobeSearchHit &hit : result.items) {
            if (hit.label == label)
                return &hit;
        }
        return nullptr;
    }
};

TEST_F(GlobeSearchCallsTest, DahabFindsOwnSiteCatalogueSharedSiteAndPlace)
{
    const GlobeSearchResult dahab = search(QStringLiteral("dahab"));
    EXPECT_EQ(lastQuery(), "q=dahab&layers=own%2Cexternal%2Cother&limit=12");
    ASSERT_LE(dahab.items.size(), 12);
    const GlobeSearchHit *own = find(dahab, QStringLiteral("Blue Hole Dahab"));
    // Fatal on purpose: the lines below dereference the pointer, which is null when no hit has the
    // label.
    ASSERT_TRUE(own);
    EXPECT_EQ(own->layer, QStringLiteral("own"));
    EXPECT_EQ(own->countryCode, QStringLiteral("EG"));
    EXPECT_TRUE(own->siteId && !own->siteId->isEmpty());

    const GlobeSearchHit *catalogue = find(dahab, QStringLiteral("The Canyon"));
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->layer, QStringLiteral("external"));
    EXPECT_EQ(catalogue->externalSource, QStringLiteral("quornelby"));
    EXPECT_EQ(catalogue->region, QStringLiteral("South Sinai"));
    ASSERT_TRUE(catalogue->photoUrl);

    const GlobeSearchHit *shared = find(dahab, QStringLiteral("Golden Blocks, Dahab"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->layer, QStringLiteral("other"));
    EXPECT_EQ(shared->buddyName, QStringLiteral("Mara Lindqvist"));

    const GlobeSearchHit *place = find(dahab, QStringLiteral("Dahab"));
    ASSERT_TRUE(place);
    EXPECT_TRUE(place->isPlace());
    EXPECT_EQ(place->placeKind, QStringLiteral("city"));
    // The box is one text with four parts between commas, not four numbers.
    EXPECT_EQ(place->bbox.split(u',').size(), 4);
    EXPECT_GE(place->siteCount, 5);
    // The preview is a sample of the place's sites: three are sent while siteCount is five or
    // more.
    EXPECT_EQ(place->preview.size(), 3);
    for (const GlobeSearchHit &site : place->preview)
        EXPECT_EQ(site.kind, QStringLiteral("site"));

    // The diver's own come first without a position.
    EXPECT_EQ(dahab.items.first().layer, QStringLiteral("own"));
}

TEST_F(GlobeSearchCallsTest, MatchingIgnoresCaseAndAccentsAndKnowsCountryNames)
{
    // The query differs from the label in both case and accent, so either kind of folding failing
    // alone would lose the hit.
    const GlobeSearchResult cabron = search(QStringLiteral("CABRON"));
    ASSERT_TRUE(find(cabron, QStringLiteral("El Cabrón")));

    // A country name in another language finds the country and its sites.
    const GlobeSearchResult egypt
        = search(QStringLiteral("ägypten"), std::nullopt, std::nullopt, QStringList{QStringLiteral("external")});
    // The query is German but the label comes back in English, so the country was not found by
    // comparing the query with its label.
    const GlobeSearchHit *country = find(egypt, QStringLiteral("Egypt"));
    ASSERT_TRUE(country);
    EXPECT_EQ(country->placeKind, QStringLiteral("country"));
    // Sites are counted apart, because the country itself is a hit in the same answer.
    EXPECT_EQ(layersOf(egypt, QStringLiteral("site")).size(), 9);
    EXPECT_EQ(search(QStringLiteral("e")).items.size(), 12) << "the limit holds";
    EXPECT_FALSE(layersOf(egypt, QStringLiteral("site")).contains(QStringLiteral("own")))
        << "only the layers asked for";
}

TEST_F(GlobeSearchCallsTest, APositionListsNearestFirstAndAnEmptyQueryDiscovers)
{
    // "Blue" also fits the Blue Hole in Dahab, so it takes the position near Gozo to decide which
    // comes first.
    const GlobeSearchResult near = search(QStringLiteral("blue"), 36.0, 14.2);
    ASSERT_FALSE(near.items.isEmpty());
    EXPECT_EQ(near.items.first().label, QStringLiteral("Blue Hole Gozo"));

    // An empty text with a position gives suggestions in named sections in place of matches.
    const GlobeSearchResult discover = search(QString(), 52.3676, 4.9041);
    QStringList sections;
    for (const GlobeSearchHit &hit : discover.items)
        sections << hit.section.value_or(QStringLiteral("-"));
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections.first(), QStringLiteral("last"));
    EXPECT_EQ(sections.count(QStringLiteral("nearby")), 4);
    EXPECT_EQ(sections.count(QStringLiteral("popular")), 4);
    // Index 1, because index 0 is taken by the hit of the "last" section.
    EXPECT_EQ(discover.items[1].label, QStringLiteral("Vinkeveense Plassen")) << "nearest to Amsterdam first";

    EXPECT_TRUE(search(QString()).items.isEmpty()) << "no query and no position: nothing to offer";
}

TEST_F(GlobeSearchCallsTest, RefusalsGiveNoHitsAndUnreadableAnswersFail)
{
    // A refused search is taken as one without hits, so the caller sees no error. A 200 whose body
    // cannot be read does throw, as the next script shows.
    server->script({.method = "GET", .path = "/globe/search", .status = 503, .body = "{}"});
    EXPECT_TRUE(search(QStringLiteral("dahab")).items.isEmpty());
    server->script({.method = "GET", .path = "/globe/search", .status = 200, .body = R"({"items":[{"label":"x"}]})"});
    EXPECT_THROW(search(QStringLiteral("dahab")), std::exception) << "a hit without a position is unreadable";
    server->script({.method = "GET",
        .path = "/globe/search",
        .status = 200,
        .body = R"({"items":[1,{"lat":1,"lon":2,"site_id":7,"preview":[{"kind":"place","lat":3,"lon":4},2,)"
                R"({"kind":["place"],"lat":5,"lon":6}]}]})"});
    // The 1 among the items is dropped, which leaves one hit. Its missing kind reads as site, and
    // its numeric site_id 7 becomes the text "7". Of three previews the 2 is dropped, while the
    // one whose kind is a list stays.
    const GlobeSearchResult read = search(QStringLiteral("dahab"));
    ASSERT_EQ(read.items.size(), 1);
    EXPECT_EQ(read.items[0].kind, QStringLiteral("site"));
    EXPECT_EQ(read.items[0].siteId, QStringLiteral("7"));
    EXPECT_EQ(read.items[0].label, QString());
    ASSERT_EQ(read.items[0].preview.size(), 2) << "a preview that is no object is skipped";
    for (const GlobeSearchHit &preview : read.items[0].preview)
        EXPECT_EQ(preview.kind, QStringLiteral("site")) << "previews are always sites, whatever kind they name";
}

TEST_F(GlobeSearchCallsTest, DirectoryEntriesCarryDistanceAndPhotoAsSearchHits)
{
    // The position sent here is what gives the entries a distance for their subtitle.
    const DirectoryListResult dahab = run(api->directorySearch(token, 28.3, 34.5, QStringLiteral("dahab")));
    ASSERT_EQ(dahab.items.size(), 2);
    const GlobeSearchHit hit = dahab.items[0].asSearchHit();
    EXPECT_EQ(hit.kind, QStringLiteral("operator"));
    EXPECT_EQ(hit.layer, QStringLiteral("operator"));
    EXPECT_EQ(hit.siteId, dahab.items[0].id);
    EXPECT_EQ(hit.label, dahab.items[0].name);
    // Only the shape is checked, distance first and city last, so the exact number of kilometres
    // may change with the seeded data.
    EXPECT_TRUE(hit.subtitle->endsWith(QStringLiteral(" · Dahab"))) << hit.subtitle->toStdString();
    EXPECT_TRUE(hit.subtitle->contains(QStringLiteral(" km")));
    EXPECT_TRUE(hit.bbox.isEmpty());
    EXPECT_EQ(hit.countryCode, QStringLiteral("EG"));
    ASSERT_TRUE(hit.photoUrl);
    EXPECT_TRUE(hit.photoUrl->startsWith(QStringLiteral("/globe/photos/")));

    // With neither distance nor city the separator must not be left standing alone. Qt treats a
    // null and an empty QString as equal, so the check accepts either.
    DirectoryHit bare;
    bare.name = QStringLiteral("Nowhere");
    EXPECT_EQ(bare.asSearchHit().subtitle, QString()) << "no distance and no city";
}
