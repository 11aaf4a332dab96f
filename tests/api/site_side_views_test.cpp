// The side views of a site against the local API server: the community
// board with its withheld totals, the marine life of any visible site, the
// season of a site and of an area; the empty records every refusal gives,
// and the reading of the records.

#include "api/json.h"
#include "api/site_life.h"
#include "api/user_site.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <QDateTime>

#include <boost/json.hpp>

#include <gtest/gtest.h>

namespace {

class SiteSideViewsTest : public SignedInServerTest
{
protected:
    // Goes through the client's own list, so the demo logbook has to be seeded first. An unknown
    // name records a failure and gives an empty id, with which the test runs on.
    QString ownSiteId(const QString &name)
    {
        for (const UserSite &site : run(api->listMySites(token))) {
            if (site.name == name)
                return site.id;
        }
        ADD_FAILURE() << "no site " << name.toStdString();
        return {};
    }
};

// Adds one dive at a time to a site without logs and reads the board after each, so the change at
// the third log is seen from both sides.
TEST_F(SiteSideViewsTest, TheBoardShowsTotalsFromThreeLogsAsItsHintSays)
{
    server->seedDemoLogbook(demoEmail);
    const QString site = ownSiteId(QStringLiteral("Oostvoornse Meer"));
    // The counts in the loop are exact, which holds only if the site starts without logs.
    ASSERT_TRUE(run(api->getSiteBoard(token, site)).isEmpty());
    const std::string me = server->userId(demoEmail);
    // Ten days back in milliseconds, 864,000,000 before now, so that the dives are recent ones.
    const std::int64_t recent = QDateTime::currentMSecsSinceEpoch() - 10LL * 86'400'000;
    for (int i = 1; i <= 3; ++i) {
        // The id, the number and the start all vary with i, which keeps the three rows apart. The
        // site_id ties each dive to the board being read.
        server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, site_id, created_at) "
                     "VALUES ('board-"
            + std::to_string(i) + "', '" + me + "', '{}', " + std::to_string(9000 + i) + ", "
            + std::to_string(recent + i) + ", 2400, '" + site.toStdString() + "', 0)");
        const SiteBoard board = run(api->getSiteBoard(token, site));
        // Withheld at one and two logs, shown at three.
        EXPECT_EQ(board.suppressed, i < 3) << i << " logs";
        // A withheld total is absent and not 0, so it cannot be mistaken for a site without dives.
        EXPECT_EQ(board.logCount, i < 3 ? std::nullopt : std::optional<qint64>(3)) << i << " logs";
        // The diver's own count is given from the first log on, whether or not the total is
        // withheld.
        EXPECT_EQ(board.ownLogCount, i);
    }
    // The hint states the threshold in words, so a change of the number needs a change of the
    // text.
    EXPECT_TRUE(UiCopy::t("anonTotalsHint").contains(QStringLiteral("3")));
}

// A refusal of any of these views gives an empty record and no error, whether the site is missing
// or the server has failed.
TEST_F(SiteSideViewsTest, RefusedAnswersGiveTheEmptyRecords)
{
    for (const int status : {404, 500}) {
        SCOPED_TRACE(status);
        // The bodies are not JSON, so an attempt to read them would fail. The empty records below
        // must therefore come from the status alone.
        for (const char *view : {"board", "life", "season"}) {
            server->script(
                {.method = "GET", .path = std::string("/sites/s1/") + view, .status = status, .body = "<html>garbage"});
        }
        server->script({.method = "GET", .path = "/globe/season", .status = status, .body = "garbage"});
        EXPECT_TRUE(run(api->getSiteBoard(token, QStringLiteral("s1"))).isEmpty());
        EXPECT_TRUE(run(api->getSiteLife(token, QStringLiteral("s1"))).isEmpty());
        const SiteSeason season = run(api->getSiteSeason(token, QStringLiteral("s1")));
        // A refused season is not marked as too wide either, so the two cases can be told apart.
        EXPECT_TRUE(season.isEmpty() && !season.hasClimate() && !season.hasDives() && !season.tooWide);
        EXPECT_TRUE(run(api->getGlobeSeason(token, QStringLiteral("1.0,2.0,3.0,4.0"))).isEmpty());
    }
    // The commas of the box travel percent-encoded. The entry looked at is the latest request, the
    // one from the round with status 500.
    EXPECT_EQ(server->requests("GET", "/globe/season").back().query, "bbox=1.0%2C2.0%2C3.0%2C4.0");
    // Sites the diver cannot see have none of the three.
    EXPECT_TRUE(run(api->getSiteBoard(token, QStringLiteral("no-such-site"))).isEmpty());
    EXPECT_TRUE(run(api->getSiteLife(token, QStringLiteral("no-such-site"))).isEmpty());
    EXPECT_TRUE(run(api->getSiteSeason(token, QStringLiteral("no-such-site"))).isEmpty());
}

// Compares three sites: one with enough logs, one below the threshold and one without any.
TEST_F(SiteSideViewsTest, TheBoardCountsEveryonesLogsAndWithholdsThemBelowK)
{
    server->seedDemoLogbook(demoEmail);
    const SiteBoard full = run(api->getSiteBoard(token, ownSiteId(QStringLiteral("Blue Hole Dahab"))));
    EXPECT_FALSE(full.suppressed);
    // Fatal, since the next line reads the optional.
    ASSERT_TRUE(full.logCount);
    EXPECT_GE(*full.logCount, 5);
    EXPECT_GT(full.ownLogCount, 0);
    EXPECT_FALSE(full.topTaxa.isEmpty());
    for (const SiteBoardTaxon &taxon : full.topTaxa)
        EXPECT_GT(taxon.count, 0);
    EXPECT_FALSE(full.visibilityBands.isEmpty());
    EXPECT_FALSE(full.waterTempBands.isEmpty());
    // The demo's buddies who dived there.
    ASSERT_FALSE(full.buddies.isEmpty());
    EXPECT_GT(full.buddies[0].diveCount, 0);

    // Silfra has fewer recent logs than k: no counts, no bands, no species.
    const SiteBoard few = run(api->getSiteBoard(token, ownSiteId(QStringLiteral("Silfra"))));
    EXPECT_TRUE(few.suppressed);
    EXPECT_FALSE(few.logCount);
    EXPECT_TRUE(few.topTaxa.isEmpty() && few.visibilityBands.isEmpty() && few.waterTempBands.isEmpty());
    EXPECT_GT(few.ownLogCount, 0) << "the diver's own logs still count";
    // The diver's own count is enough to make a board non-empty, even with everything else
    // withheld.
    EXPECT_FALSE(few.isEmpty());

    // The sparse site has nothing at all.
    const QString sparse = ownSiteId(QStringLiteral("Oostvoornse Meer"));
    EXPECT_TRUE(run(api->getSiteBoard(token, sparse)).isEmpty());
    const SiteSeason season = run(api->getSiteSeason(token, sparse));
    EXPECT_TRUE(season.isEmpty() && !season.hasClimate() && !season.hasDives());
    EXPECT_TRUE(run(api->getSiteLife(token, sparse)).isEmpty());
}

// Reads the life of an own site and of two with fixed ids, to show that the view is not limited to
// the diver's own sites.
TEST_F(SiteSideViewsTest, LifeOfAnyVisibleSiteComesRankedWithScores)
{
    server->seedDemoLogbook(demoEmail);
    for (const QString &id : {ownSiteId(QStringLiteral("Blue Hole Dahab")), QStringLiteral("cat-dahab-bells"),
             QStringLiteral("shared-mara-golden-blocks")}) {
        SCOPED_TRACE(id.toStdString());
        const SiteLife life = run(api->getSiteLife(token, id));
        // Both lists are read with first() below, which needs at least one element.
        ASSERT_FALSE(life.animals.isEmpty());
        ASSERT_FALSE(life.plants.isEmpty());
        EXPECT_EQ(life.plants.first().taxon.kingdom, QStringLiteral("plantae"));
        // Compares each animal with the one before it. Equal scores may follow each other.
        for (qsizetype i = 1; i < life.animals.size(); ++i)
            EXPECT_LE(life.animals[i].score, life.animals[i - 1].score);
        // Scores that were all 0 would pass the order check, so the top one has to be above it.
        EXPECT_GT(life.animals.first().score, 0);
    }
}

TEST_F(SiteSideViewsTest, TheSeasonOfASiteAndOfAnArea)
{
    server->seedDemoLogbook(demoEmail);
    const SiteSeason dahab = run(api->getSiteSeason(token, ownSiteId(QStringLiteral("Blue Hole Dahab"))));
    EXPECT_FALSE(dahab.isEmpty());
    EXPECT_EQ(dahab.months.size(), 12);
    EXPECT_TRUE(dahab.hasClimate());
    EXPECT_TRUE(dahab.hasDives());
    ASSERT_TRUE(dahab.climateSource);
    // Stays 0 when no month qualifies, which the check after the loop catches.
    qint64 busiest = 0;
    for (const SiteSeasonMonth &month : dahab.months) {
        // A month with observations must have species to show; one without is not checked.
        if (month.observations > 0) {
            EXPECT_FALSE(dahab.lifeFor(month.month).isEmpty()) << month.month;
        }
        // The comparison is exact, so the peak month has to come as precisely 1.0.
        if (month.relative == 1.0)
            busiest = month.month;
    }
    EXPECT_GT(busiest, 0);

    // The Red Sea around Dahab as an area; a box wider than a season covers.
    const SiteSeason area = run(api->getGlobeSeason(token, QStringLiteral("33.5,27.0,35.5,29.5")));
    EXPECT_FALSE(area.isEmpty());
    EXPECT_TRUE(area.hasClimate());
    // The box comes back in the very text in which it was asked for.
    EXPECT_EQ(area.bbox, QStringLiteral("33.5,27.0,35.5,29.5"));
    const SiteSeason wide = run(api->getGlobeSeason(token, QStringLiteral("-180,-80,180,80")));
    // A box spanning 360 by 160 degrees is answered with a flag of its own. The record is empty as
    // well, so isEmpty alone would not tell why.
    EXPECT_TRUE(wide.tooWide);
    EXPECT_TRUE(wide.isEmpty() && !wide.hasClimate() && !wide.hasDives());
}

// Reads the records straight from JSON text, without the server, to pin which gaps are tolerated
// and which fail the whole record.
TEST(SiteSideRecords, ReadByKind)
{
    const auto season = [](const char *text) { return SiteSeason::fromJson(boost::json::parse(text).as_object()); };
    // The keys are read as numbers: "x" is none and is skipped, "4" holds a text where an object
    // is needed and is skipped too, and "03" means 3 again.
    const SiteSeason life = season(R"({"month_life": {"3": {"animals": [{"id": "t", "scientific_name": "S"}]},
        "x": {"animals": []}, "4": "plenty", "03": {}}})");
    EXPECT_EQ(life.monthLife.keys(), QList<qint64>({3}));
    EXPECT_EQ(life.lifeFor(3).animals.size(), 0) << "the later key 03 replaced it";
    EXPECT_TRUE(life.lifeFor(5).isEmpty());
    // A month outside the year has no entry and is no error.
    EXPECT_FALSE(life.diveFor(13));
    EXPECT_FALSE(life.climateFor(0));

    // Three flags that do not depend on each other. The first record has a dive but no
    // observations, so it is empty and yet has dives; its climate row names only the month and
    // does not count. The third has a wave height alone, which is climate enough, and is still
    // empty.
    const struct
    {
        const char *json;
        bool empty, dives, climate;
    } flags[] = {
        {R"({"months": [{"month": 1, "observations": 0}], "dives": [{"month": 1, "own": 1}],
             "climate": [{"month": 1}]})",
            true, true, false},
        {R"({"months": [{"month": 1, "observations": 2}], "dives": [{"month": 1, "own": 0, "visible": 0}],
             "climate": [{"month": 2, "sst_c": 24.5}]})",
            false, false, true},
        {R"({"months": [], "climate": [{"month": 2, "wave_height_m": 1}]})", true, false, true},
    };
    for (const auto &f : flags) {
        const SiteSeason s = season(f.json);
        EXPECT_EQ(s.isEmpty(), f.empty) << f.json;
        EXPECT_EQ(s.hasDives(), f.dives) << f.json;
        EXPECT_EQ(s.hasClimate(), f.climate) << f.json;
    }
    // A share above 1 is kept as it comes and not cut to 1.
    EXPECT_DOUBLE_EQ(season(R"({"months": [{"month": 2, "relative": 1.4}]})").months[0].relative, 1.4);
    EXPECT_THROW(season(R"({"months": [{"observations": 2}]})"), json::JsonTypeError);
    // The block as a whole must be an object. A bad entry inside it, as in the first record above,
    // is merely skipped.
    EXPECT_THROW(season(R"({"month_life": []})"), json::JsonTypeError);

    const auto board = [](const char *text) { return SiteBoard::fromJson(boost::json::parse(text).as_object()); };
    EXPECT_TRUE(SiteBoard::empty().isEmpty());
    // A total of 0 is an answer, unlike a missing total, so this board is not empty.
    EXPECT_FALSE(board(R"({"log_count": 0})").isEmpty());
    EXPECT_FALSE(board(R"({"suppressed": true, "own_log_count": 2})").isEmpty());
    // A species may lack its scientific name and its count, which read as an empty text and 0. The
    // bare 3 and the text "x" are dropped.
    const SiteBoard taxa = board(R"({"top_taxa": [{"vernacular_nl": "Maanvis"}, 3], "buddies": ["x"]})");
    ASSERT_EQ(taxa.topTaxa.size(), 1);
    EXPECT_TRUE(taxa.topTaxa[0].scientificName.isEmpty());
    EXPECT_EQ(taxa.topTaxa[0].count, 0);
    EXPECT_THROW(board(R"({"log_count": 2.5})"), json::JsonTypeError);
    EXPECT_THROW(board(R"({"k": "five"})"), json::JsonTypeError);

    const auto life2 = [](const char *text) { return SiteLife::fromJson(boost::json::parse(text).as_object()); };
    const SiteLife scored = life2(R"({"animals": [{"id": "t", "scientific_name": "S"}, {"id": "u",
        "scientific_name": "U", "score": 7}]})");
    // A missing score reads as 0, while a missing id, as in the last line of this test, fails the
    // record.
    EXPECT_EQ(scored.animals[0].score, 0);
    EXPECT_EQ(scored.animals[1].score, 7);
    EXPECT_THROW(life2(R"({"plants": [{"scientific_name": "S"}]})"), json::JsonTypeError);
}

} // namespace
