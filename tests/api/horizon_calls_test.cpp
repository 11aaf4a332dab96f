// The wish list's board over real HTTP against the local server: the demo
// account's sites, how entries are read, and the refusals.

#include "api/horizon_records.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

#include <set>

using HorizonCallsTest = SignedInServerTest;

// Runs against the data the server starts with, with no script in place, so a change to the demo
// account's board has to be matched here.
TEST_F(HorizonCallsTest, TheDemoBoardHoldsFiveCatalogueSitesInThreeRegions)
{
    const HorizonBoard board = run(api->getHorizon(token));

    ASSERT_EQ(board.sites.size(), 5);
    std::set<QString> regions;
    std::set<QString> entryIds;
    for (const HorizonSiteView &site : board.sites) {
        EXPECT_TRUE(site.siteId.startsWith(u"cat-")) << site.siteId.toStdString();
        EXPECT_FALSE(site.name.isEmpty());
        EXPECT_TRUE(site.latitude && site.longitude) << site.siteId.toStdString();
        EXPECT_NE(site.id, site.siteId);
        regions.insert(site.region.value_or(QString()));
        // A site without a region would add a null string as a fourth member and fail the
        // comparison below, where dereferencing an empty optional would be undefined behaviour.
        entryIds.insert(site.id);
    }
    EXPECT_EQ(
        regions, (std::set<QString>{QStringLiteral("Zeeland"), QStringLiteral("Bali"), QStringLiteral("Ari Atoll")}));
    // The set drops repeats, so five members from five sites prove that no two entries share an
    // id.
    EXPECT_EQ(entryIds.size(), 5u);
    const HorizonSiteView &first = board.sites.first();
    EXPECT_EQ(first.siteId, u"cat-zeelandbrug");
    EXPECT_EQ(first.name, u"Zeelandbrug");
    EXPECT_EQ(first.countryCode, QStringLiteral("NL"));
    EXPECT_DOUBLE_EQ(*first.latitude, 51.63);
    EXPECT_EQ(server->requests("GET", "/me/horizon").size(), 1u);
}

TEST_F(HorizonCallsTest, EntriesReadTheirDefaultsAndSkipWhatIsNoObject)
{
    // Of the three elements in "sites", 7 and "x" are not objects and are dropped, leaving one
    // entry. Its numeric id 3 is read as the text "3", its null name falls back to "Site", and the
    // absent longitude stays empty while latitude 1 is kept.
    server->script({.method = "GET",
        .path = "/me/horizon",
        .status = 200,
        .body = R"({"trips":[{"id":"t1"}],"sites":[7,{"id":3,"site_id":"s-1","name":null,"latitude":1,)"
                R"("water_type":"salt","max_depth_m":30},"x"]})"});
    const HorizonBoard board = run(api->getHorizon(token));

    ASSERT_EQ(board.sites.size(), 1);
    const HorizonSiteView &site = board.sites.first();
    EXPECT_EQ(site.id, u"3");
    EXPECT_EQ(site.siteId, u"s-1");
    EXPECT_EQ(site.name, u"Site");
    EXPECT_EQ(site.latitude, 1.0);
    EXPECT_EQ(site.longitude, std::nullopt);
    EXPECT_EQ(site.photoUrl, std::nullopt);
    EXPECT_EQ(site.region, std::nullopt);
}

TEST_F(HorizonCallsTest, RefusalsCarryTheStatusAndUnreadableAnswersPassThrough)
{
    // 204 is in the list because a success status without a board is refused just like 500 or 404.
    for (const int status : {500, 404, 204}) {
        server->script({.method = "GET", .path = "/me/horizon", .status = status, .body = "{}"});
        const ApiException failure = failureOf(api->getHorizon(token));
        EXPECT_EQ(failure.message(), u"Horizon could not be loaded") << status;
        EXPECT_EQ(failure.status(), status);
    }

    // A site without its site id is no entry the board can show.
    server->script({.method = "GET", .path = "/me/horizon", .status = 200, .body = R"({"sites":[{"id":"e1"}]})"});
    // The status is 200 here, so the parser's own exception reaches the caller without being
    // turned into an ApiException.
    EXPECT_THROW(run(api->getHorizon(token)), json::JsonTypeError);
    server->script({.method = "GET", .path = "/me/horizon", .drop = true});
    EXPECT_THROW(run(api->getHorizon(token)), NetworkError);
}
