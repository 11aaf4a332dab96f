// What the season strip shows, without widgets: which body wins, the chart's
// height and bars, the climate stubs, and the texts of the tooltips, the
// fact panels, the month's life and the attribution.

#include "data/season_strip_model.h"

#include "data/format.h"
#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

namespace {

// The locale en_US sets how numbers are written, not the units: the tests get metric texts under
// it unless they pass SeasonUnits. The source is global, so TearDown clears it.
class SeasonStripModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
    }
    void TearDown() override { setSystemLocaleNameSource(nullptr); }
};

// Takes the month counted from 1, the number of observations, and the bar's share of the highest
// month, normally 0 to 1.
SiteSeasonMonth month(qint64 m, qint64 observations, double relative)
{
    return {m, observations, relative};
}

// Sea temperature and wave height can each be absent, and the two are handled separately in the
// texts and stubs.
SiteSeasonClimate climate(qint64 m, std::optional<double> sst, std::optional<double> wave = std::nullopt)
{
    return {m, sst, wave};
}

// The scientific name is derived from the id, so a test can tell from the text which item it got.
// Without a Dutch name the item has no common name at all.
SiteLifeItem item(const QString &id, qint64 score, std::optional<QString> nl = std::nullopt,
    const QString &kingdom = QStringLiteral("animalia"))
{
    SiteLifeItem out;
    out.taxon.id = id;
    out.taxon.scientificName = QStringLiteral("Species ") + id;
    out.taxon.vernacularNl = nl;
    out.taxon.kingdom = kingdom;
    out.score = score;
    return out;
}

TEST_F(SeasonStripModelTest, BodyPriority)
{
    SiteSeason empty;
    SiteSeason tooWideEmpty;
    tooWideEmpty.tooWide = true;
    SiteSeason withClimateOnly;
    // The month has 0 observations, so it is the climate alone that earns this season a chart.
    withClimateOnly.months = {month(1, 0, 0)};
    withClimateOnly.climate = {climate(1, 20.0)};
    SiteSeason withDivesOnly;
    withDivesOnly.dives = {{3, 1, 0, 1.0}};
    SiteSeason zeroDives;
    // A relative height of 1.0 does not make up for 0 own and 0 shared dives: such an entry counts
    // as no data.
    zeroDives.dives = {{3, 0, 0, 1.0}};
    SiteSeason observed;
    observed.months = {month(5, 4, 1.0)};
    // The order of precedence is busy, too wide, chart, little data. The cases that would fit two
    // bodies, such as a busy strip with observations, fix which one wins.
    const struct
    {
        const char *name;
        std::optional<SiteSeason> season;
        bool busy;
        SeasonBody body;
    } cases[] = {
        {"busy without season", std::nullopt, true, SeasonBody::Busy},
        {"busy beats too wide", tooWideEmpty, true, SeasonBody::Busy},
        {"busy beats a chart", observed, true, SeasonBody::Busy},
        {"too wide even when empty", tooWideEmpty, false, SeasonBody::TooWide},
        {"absent", std::nullopt, false, SeasonBody::LittleData},
        {"empty", empty, false, SeasonBody::LittleData},
        {"dive entries without dives", zeroDives, false, SeasonBody::LittleData},
        {"empty with climate", withClimateOnly, false, SeasonBody::Chart},
        {"empty with dives", withDivesOnly, false, SeasonBody::Chart},
        {"observations", observed, false, SeasonBody::Chart},
    };
    for (const auto &c : cases)
        EXPECT_EQ(seasonBodyFor(c.season, c.busy), c.body) << c.name;
}

TEST_F(SeasonStripModelTest, ChartHeightFollowsTheWindow)
{
    // The height follows the window between a floor of 56 and a ceiling of 88, here 80 for a
    // window of 1000. The flag adds 22 on top, also at the floor, so 56 becomes 78.
    EXPECT_EQ(seasonChartBoxHeight(1000, false), 80);
    EXPECT_EQ(seasonChartBoxHeight(1000, true), 102);
    EXPECT_EQ(seasonChartBoxHeight(500, false), 56);
    EXPECT_EQ(seasonChartBoxHeight(500, true), 78);
    EXPECT_EQ(seasonChartBoxHeight(2000, false), 88);
}

TEST_F(SeasonStripModelTest, BarsAndStubsStayInsideTheirRoom)
{
    SiteSeason season;
    // Months 0 and 13 are not drawn; a relative of 1.4 counts as 1; a later
    // entry of a month replaces an earlier one.
    season.months
        = {month(0, 9, 1.0), month(13, 9, 1.0), month(2, 3, 1.4), month(3, 0, 0.6), month(4, 1, 0.1), month(4, 2, 0.5)};
    season.climate = {climate(2, 26.0), climate(3, 26.0), climate(4, std::nullopt, 0.8)};
    // Own dives come before shared dives in these entries. Month 3 has neither, and month 13 does
    // not exist.
    season.dives = {{2, 2, 1, 0.5}, {3, 0, 0, 1.0}, {13, 4, 0, 1.0}};
    const auto columns = seasonColumns(season, 2, {});
    // There are twelve columns whatever the season holds, and the index is the month minus 1:
    // columns[1] is February.
    ASSERT_EQ(columns.size(), 12u);
    for (const SeasonMonthColumn &c : columns) {
        EXPECT_GE(c.barHeight, 0.0);
        EXPECT_LE(c.barHeight, 1.0);
        // As soon as the season has any climate, months without a climate entry get a stub as
        // well.
        ASSERT_TRUE(c.stub) << c.month;
        EXPECT_LE(c.stub->height, 1.0);
        if (c.dive) {
            EXPECT_LE(c.dive->height, 1.0);
        }
    }
    const SeasonMonthColumn &feb = columns[1];
    EXPECT_TRUE(feb.selected);
    EXPECT_DOUBLE_EQ(feb.barHeight, 1.0);
    EXPECT_DOUBLE_EQ(feb.tealTint, 1.0);
    ASSERT_TRUE(feb.dive);
    // A dive bar starts at 0.1 and grows by 0.72 times its relative height: 0.36 + 0.1 = 0.46.
    EXPECT_DOUBLE_EQ(feb.dive->height, 0.5 * 0.72 + 0.1);
    EXPECT_EQ(feb.dive->own, 2);
    EXPECT_EQ(feb.dive->shared, 1);
    // Equal sea temperatures: every stub with one is 0.7 of its cell.
    EXPECT_TRUE(feb.stub->hasSea);
    // With 26.0 as both the lowest and the highest temperature there is no range to divide by, so
    // a fixed height is used.
    EXPECT_DOUBLE_EQ(feb.stub->height, 0.7);
    EXPECT_DOUBLE_EQ(columns[2].stub->height, 0.7);
    // Observations 0 with a relative above 0: a month without observations.
    EXPECT_FALSE(columns[2].hasObservations);
    // The relative height of 0.6 is ignored without observations, and the bar keeps its minimum.
    EXPECT_DOUBLE_EQ(columns[2].barHeight, 0.08);
    EXPECT_FALSE(columns[2].dive); // own 0 and shared 0 draw no dive bar
    // The later April entry counts: 0.5 gives 0.44 + 0.12 = 0.56, where the earlier 0.1 would give
    // 0.208.
    EXPECT_DOUBLE_EQ(columns[3].barHeight, 0.5 * 0.88 + 0.12);
    // Without a sea temperature: a faint stub of 20 %.
    EXPECT_FALSE(columns[3].stub->hasSea);
    EXPECT_DOUBLE_EQ(columns[3].stub->height, 0.2);
    // The 9 observations of month 0 must not end up in January, nor the dives of month 13 in
    // December.
    EXPECT_EQ(columns[0].observations, 0);
    EXPECT_FALSE(columns[11].dive);

    SiteSeason ranged;
    // Stubs run from 0.22 for the coldest month to 1.0 for the warmest. 25 lies halfway between 20
    // and 30, so its stub is 0.39 + 0.22 = 0.61.
    ranged.climate = {climate(1, 20.0), climate(2, 30.0), climate(3, 25.0)};
    const auto spread = seasonColumns(ranged, std::nullopt, {});
    EXPECT_DOUBLE_EQ(spread[0].stub->height, 0.22);
    EXPECT_DOUBLE_EQ(spread[1].stub->height, 1.0);
    EXPECT_DOUBLE_EQ(spread[2].stub->height, 0.5 * 0.78 + 0.22);
    EXPECT_DOUBLE_EQ(spread[1].stub->blueTint, 1.0);
    // Without climate there are no stubs; an empty season draws 0.08 bars.
    const auto bare = seasonColumns(SiteSeason{}, std::nullopt, {});
    EXPECT_FALSE(bare[0].stub);
    EXPECT_DOUBLE_EQ(bare[0].barHeight, 0.08);
}

TEST_F(SeasonStripModelTest, TooltipsAndClimateInTheDiversUnits)
{
    SiteSeason season;
    season.months = {month(7, 5, 1.0)};
    season.climate = {climate(7, 27.0, 1.1), climate(8, 24.0, 0.4)};
    // August has dives and climate but no observations, so its tooltip says 0 sightings. Its 0 own
    // dives are left out instead of being written as a zero.
    season.dives = {{7, 3, 1, 1.0}, {8, 0, 2, 0.5}};
    const auto metric = seasonColumns(season, std::nullopt, {});
    EXPECT_EQ(metric[6].tooltip,
        QStringLiteral("July · 5 sightings · Sea 27.0 °C · waves 1.1 m · 3 own dives · 1 shared dive"));
    EXPECT_EQ(metric[7].tooltip, QStringLiteral("August · 0 sightings · Sea 24.0 °C · waves 0.4 m · 2 shared dives"));
    // Both units switch to imperial: 27.0 °C is 27 × 1.8 + 32 = 80.6 °F, and 1.1 m is 3.6 ft.
    const SeasonUnits imperial{true, true};
    const auto feet = seasonColumns(season, std::nullopt, imperial);
    EXPECT_EQ(feet[6].tooltip,
        QStringLiteral("July · 5 sightings · Sea 80.6 °F · waves 3.6 ft · 3 own dives · 1 shared dive"));
    EXPECT_EQ(feet[6].shortName, QStringLiteral("Jul"));

    EXPECT_EQ(seasonWaterLine(season, 7, {}), QStringLiteral("Seawater ±27.0 °C · Waves ±1.1 m"));
    EXPECT_EQ(seasonWaterLine(season, 7, imperial), QStringLiteral("Seawater ±80.6 °F · Waves ±3.6 ft"));
    // January has no climate entry, so there is no line at all, not an empty one.
    EXPECT_EQ(seasonWaterLine(season, 1, {}), std::nullopt);
    EXPECT_EQ(seasonClimateRanges(season, {}), QStringLiteral("Sea 24.0–27.0 °C · waves 0.4–1.1 m"));
    EXPECT_EQ(seasonClimateRanges(season, imperial), QStringLiteral("Sea 75.2–80.6 °F · waves 1.3–3.6 ft"));
    SiteSeason one;
    one.climate = {climate(3, 27.0)};
    // One value is written once, not as a range from 27.0 to 27.0, and the wave part is dropped
    // when no month has waves.
    EXPECT_EQ(seasonClimateRanges(one, {}), QStringLiteral("Sea 27.0 °C"));
}

TEST_F(SeasonStripModelTest, DivesTextsAndLegend)
{
    SiteSeason season;
    // Without a selected month the counts are summed: 2 + 1 own and 0 + 1 shared. June has an
    // entry with zeros, which must read like a month without dives.
    season.dives = {{1, 2, 0, 1.0}, {5, 1, 1, 0.5}, {6, 0, 0, 0}};
    EXPECT_EQ(seasonDivesText(season, std::nullopt).text, QStringLiteral("3 own dives · 1 shared dive"));
    EXPECT_FALSE(seasonDivesText(season, std::nullopt).monthPhrases);
    const SeasonDivesText may = seasonDivesText(season, 5);
    EXPECT_EQ(may.text, QStringLiteral("1 own dive · 1 shared dive"));
    // The flag is set for a selected month that has dives, and for neither the whole season nor an
    // empty month.
    EXPECT_TRUE(may.monthPhrases);
    const SeasonDivesText june = seasonDivesText(season, 6);
    EXPECT_EQ(june.text, QStringLiteral("No own or shared dives this month."));
    EXPECT_TRUE(june.muted);
    EXPECT_FALSE(june.monthPhrases);
    EXPECT_TRUE(seasonHasOwnDives(season));
    EXPECT_TRUE(seasonHasSharedDives(season));
    // A null pointer is accepted as "no dives" and gives an empty list.
    EXPECT_TRUE(seasonDiveBits(nullptr).isEmpty());
}

TEST_F(SeasonStripModelTest, MonthLifeNamesCountsAndAttribution)
{
    SiteSeason season;
    SiteLife july;
    // Twelve animals are more than the panel lists, so the result is cut to 8. Animal 0 has no
    // score and animal 1 is the one with a Dutch name.
    for (int i = 0; i < 12; ++i)
        july.animals.append(item(
            QString::number(i), i == 0 ? 0 : 3, i == 1 ? std::optional(QStringLiteral("Koraalduivel")) : std::nullopt));
    july.plants = {item(QStringLiteral("p"), 2, std::nullopt, QStringLiteral("plantae"))};
    season.monthLife.insert(7, july);
    const SeasonMonthLife life = seasonMonthLife(season, 7);
    EXPECT_EQ(life.title, QStringLiteral("In July"));
    ASSERT_EQ(life.animals.size(), 8);
    EXPECT_EQ(life.animals[0].name, QStringLiteral("Species 0"));
    EXPECT_FALSE(life.animals[0].scientific);
    // With a score of 0 the line names the kind of life instead of writing "0 sightings".
    EXPECT_EQ(life.animals[0].countLine, QStringLiteral("Animal"));
    // The Dutch name is used although the interface is English, and the scientific name then moves
    // to its own field. Without a common name the scientific name is the title and that field
    // stays empty.
    EXPECT_EQ(life.animals[1].name, QStringLiteral("Koraalduivel"));
    EXPECT_EQ(life.animals[1].scientific, QStringLiteral("Species 1"));
    EXPECT_EQ(life.animals[1].countLine, QStringLiteral("3 sightings"));
    EXPECT_EQ(life.plants.size(), 1);
    EXPECT_TRUE(seasonMonthLife(season, 3).animals.isEmpty());
    // Month numbers outside 1 to 12 are held to the nearest end: 14 gives December here, and 0
    // gives January in the French check below.
    EXPECT_EQ(seasonMonthLife(season, 14).title, QStringLiteral("In December"));

    EXPECT_EQ(seasonAttribution(std::nullopt),
        QStringLiteral("Season: OBIS observations · Names: WoRMS · Photos: Wikipedia"));
    SiteSeason dives;
    dives.dives = {{2, 1, 0, 1.0}};
    // The logbook is credited only when the season has dives.
    EXPECT_EQ(seasonAttribution(dives),
        QStringLiteral("Season: OBIS observations · Dives: logbook · Names: WoRMS · Photos: Wikipedia"));

    UiCopy::bind(QStringLiteral("fr"));
    EXPECT_EQ(seasonMonthShortName(2), QStringLiteral("févr."));
    EXPECT_EQ(seasonMonthLongName(0), QStringLiteral("janvier"));
    UiCopy::bind(QStringLiteral("de"));
    EXPECT_EQ(seasonMonthShortName(3), QStringLiteral("Mär"));
    // TearDown clears just the number locale, so the language is put back here.
    UiCopy::bind(QStringLiteral("en"));
}

} // namespace
