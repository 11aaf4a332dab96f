// The texts of the site conditions card: visibility, wind and current with
// their arrows, weather words, day and hour titles, the day summary, the
// cells of the now row and details, and the selected day.

#include "features/site/state/site_conditions_text.h"

#include "data/format.h"
#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

namespace {

// Compares the finished card texts, character for character, with literals. Those texts depend on
// the interface language and the system locale, so the fixture fixes both to English before a test
// reads any of them. Values go in as metric numbers or ISO date strings, and absent ones come out
// as a dash, an empty text or no cell, depending on the function. Column counts and the selected
// day are plain arithmetic and are tested without the fixture.
class ConditionTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        // Pins the locale name, so that expectations such as "2,625 ft" and "Tue 4" do not hang on
        // the machine running the tests.
        setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
        syncSystemLocale(QStringLiteral("en_US"));
    }
    void TearDown() override { setSystemLocaleNameSource(nullptr); }
};

// An arrow covers 45 degrees and a boundary goes to the next one: 22.5 is already ↗ and 337.5 is ↑
// again. Angles wrap, so -45 reads as 315 and 900 as 180. Without a speed the wind direction is
// dropped too.
TEST_F(ConditionTexts, VisibilityWindAndArrows)
{
    const struct
    {
        QString text;
        const char *expected;
    } cases[] = {
        {conditionVisibilityText(800, false), "800 m"},
        {conditionVisibilityText(800, true), "2,625 ft"},
        {conditionVisibilityText(12000, false), "12.0 km"},
        {conditionVisibilityText(12000, true), "39,370.1 ft"},
        {conditionWindText(12.34, 225), "12.3 km/h ↙"},
        {conditionWindText(40), "40.0 km/h"},
        {conditionWindText(std::nullopt, 90), "—"},
        {conditionArrow(0), " ↑"},
        {conditionArrow(90), " →"},
        {conditionArrow(22.5), " ↗"},
        {conditionArrow(337.5), " ↑"},
        {conditionArrow(-45), " ↖"},
        {conditionArrow(720 + 180), " ↓"},
        {conditionArrow(std::nullopt), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
}

// A weather code wins over the server's text, which is used only without a code. Dates that cannot
// be read are shown as they came, and an hour is the same with or without the Z, so no zone shift
// is applied.
TEST_F(ConditionTexts, WeatherDayAndHour)
{
    const struct
    {
        QString text;
        const char *expected;
    } cases[] = {
        {conditionWeatherText(96, QStringLiteral("Onweer")), "Thunder"},
        {conditionWeatherText(56, std::nullopt), "Drizzle"},
        {conditionWeatherText(4, std::nullopt), "Mixed"},
        {conditionWeatherText(std::nullopt, QStringLiteral("Deels zon")), "Deels zon"},
        {conditionWeatherText(std::nullopt, std::nullopt), "—"},
        {conditionDayTitle(QStringLiteral("2024-06-04")), "Tue 4"},
        {conditionDayTitle(QStringLiteral("soon")), "soon"},
        {conditionHourLabel(QStringLiteral("2024-06-04T14:00:00Z")), "14:00"},
        {conditionHourLabel(QStringLiteral("2024-06-05T14:00")), "14:00"},
        {conditionHourLabel(QStringLiteral("later")), "later"},
        {conditionAirRange({.airMaxC = 24}, false), "—–24 °C"},
        {conditionAirRange({}, false), "—"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));

    // The day title follows the language of dates.
    syncSystemLocale(QStringLiteral("nl_NL"));
    EXPECT_EQ(conditionDayTitle(QStringLiteral("2024-06-04")), QStringLiteral("di 4"));
    // The summary below expects English words and decimal points, so the Dutch locale must be gone
    // first.
    syncSystemLocale(QStringLiteral("en_US"));

    SiteConditionDay day;
    day.weatherCode = 2;
    day.waveHeightM = 0.8;
    day.windKmh = 14;
    day.waterC = 24.5;
    EXPECT_EQ(conditionDaySummary(day, {}),
        QString::fromUtf8("Partly sunny  ·  Wave 0.8 m  ·  Wind 14.0 km/h  ·  Seawater 24.5 °C"));
}

TEST_F(ConditionTexts, NowAndDetailCells)
{
    SiteConditions c;
    c.windKmh = 12.34;
    c.windDirDeg = 225;
    c.currentKn = 0.8;
    c.currentDirDeg = 90;
    c.swellHeightM = 1.2;
    c.swellPeriodS = 9;
    c.visibilityM = 800;
    c.humidityPct = 71.6;
    const QList<ConditionCell> now = conditionNowCells(c, {});
    // The now row keeps its five cells and their order; values not set here, at 0 and 3, show a
    // dash.
    ASSERT_EQ(now.size(), 5);
    EXPECT_EQ(now[0].value, QString::fromUtf8("—"));
    EXPECT_EQ(now[2].value, QString::fromUtf8("12.3 km/h ↙"));
    EXPECT_EQ(now[3].value, QString::fromUtf8("—"));
    EXPECT_EQ(now[4].value, QString::fromUtf8("0.8 kn →"));

    QStringList details;
    for (const ConditionCell &cell : conditionDetailCells(c, {}))
        details.append(QString::fromLatin1(cell.labelKey) + u'=' + cell.value);
    // Details leave out what is absent instead of showing a dash: the unset UV index has no cell.
    // Humidity 71.6 rounds to 72%.
    EXPECT_EQ(details, QStringList({"condSwell=1.2 m / 9.0 s", "condVis=800 m", "condHumidity=72%"}));

    // The swell period alone is no detail.
    SiteConditions period;
    period.swellPeriodS = 9;
    EXPECT_FALSE(conditionHasDetails(period));
    // Zero is a measured value, not an absent one.
    period.uvIndex = 0;
    EXPECT_TRUE(conditionHasDetails(period));
}

TEST(ConditionLayout, ColumnsFollowTheWidthAndTheSelectedDayIsClamped)
{
    // Breakpoints are inclusive: 419 still gives two now columns and 420 gives three. An unknown
    // width counts as narrow.
    const struct
    {
        std::optional<int> width;
        int now;
        int details;
    } widths[] = {{std::nullopt, 2, 2}, {419, 2, 2}, {420, 3, 2}, {479, 3, 2}, {480, 3, 3}, {559, 3, 3}, {560, 5, 3}};
    for (const auto &w : widths) {
        EXPECT_EQ(conditionNowColumns(w.width), w.now);
        EXPECT_EQ(conditionDetailColumns(w.width), w.details);
    }
    // Index 6 of three days falls back to the last one, 2; with no days there is nothing to
    // select.
    EXPECT_EQ(conditionSelectedDay(6, 3), 2);
    EXPECT_EQ(conditionSelectedDay(1, 3), 1);
    EXPECT_EQ(conditionSelectedDay(0, 0), std::nullopt);
}

} // namespace
