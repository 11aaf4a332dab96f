// The time-zone strip's maths: offset texts, the site's offset from its
// country's offsets, its longitude and summer time (tzdata first, the guess
// by list and region for codes tzdata does not know), the phrases against the
// device, and the map's projection and solar bands.

#include "features/site/state/site_timezone_offsets.h"

#include "l10n/ui_copy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

QDateTime localOn(int year, int month, int day, int offsetMinutes = 60)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::OffsetFromUTC, offsetMinutes * 60);
}

TEST(UtcOffsets, ParseAndFormat)
{
    const struct
    {
        const char *text;
        std::optional<int> minutes;
    } cases[] = {
        {"UTC", 0},
        {" utc+05:30 ", 330},
        {"UTC+05:30", 330},
        {"UTC-03:30", -210},
        {"UTC-3", -180},
        {"UTC+14:00", 840},
        {"UTC+5:3", std::nullopt},
        {"GMT+1", std::nullopt},
        {"UTC+123", std::nullopt},
        {"UTC\u22125", std::nullopt}, // only the ASCII hyphen is a minus
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<UtcOffset> parsed = parseUtcOffset(QString::fromUtf8(c.text));
        ASSERT_EQ(parsed.has_value(), c.minutes.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->count(), *c.minutes) << c.text;
        }
    }
    EXPECT_EQ(formatUtcOffset(UtcOffset(-330)), QStringLiteral("UTC-05:30"));
    EXPECT_EQ(formatUtcOffset(UtcOffset(345)), QStringLiteral("UTC+05:45"));
    EXPECT_EQ(formatUtcOffset(UtcOffset(0)), QStringLiteral("UTC+00:00"));
    EXPECT_EQ(formatUtcOffset(UtcOffset(-30)), QStringLiteral("UTC-00:30"));
}

TEST(UtcOffsets, SiteOffsetPicksTheNearestAndAddsSummerTimeInItsHemisphereWindow)
{
    // "XX" is no country tzdata knows: the list and the region decide.
    const QString unknown = QStringLiteral("XX");
    const std::optional<QString> europe = QStringLiteral("EUROPE ");
    const struct
    {
        const char *name;
        QString code;
        std::optional<QString> region;
        QStringList zones;
        double latitude;
        double longitude;
        QDateTime now;
        int minutes;
    } cases[] = {
        // −330 minutes of solar time lie 30 from both: the first wins.
        {"tie", QStringLiteral("JP"), std::nullopt, {QStringLiteral("UTC-05:00"), QStringLiteral("UTC-06:00")}, 35,
            -82.5, localOn(2026, 1, 10), -300},
        {"solar east", QStringLiteral("JP"), std::nullopt, {QStringLiteral("bogus")}, 35, 7.5, localOn(2026, 7, 1), 30},
        {"solar west", QStringLiteral("JP"), std::nullopt, {}, 35, -7.5, localOn(2026, 7, 1), -30},
        {"solar quarter", QStringLiteral("JP"), std::nullopt, {}, 35, 3.75, localOn(2026, 7, 1), 15},
        // Without a usable offset no summer hour is guessed.
        {"solar in summer", unknown, europe, {}, 45, 15, localOn(2026, 7, 1), 60},
        {"24 March", unknown, europe, {QStringLiteral("UTC+01:00")}, 45, 5, localOn(2026, 3, 24), 60},
        {"25 March", unknown, europe, {QStringLiteral("UTC+01:00")}, 45, 5, localOn(2026, 3, 25), 120},
        {"24 October", unknown, europe, {QStringLiteral("UTC+01:00")}, 45, 5, localOn(2026, 10, 24), 120},
        {"25 October", unknown, europe, {QStringLiteral("UTC+01:00")}, 45, 5, localOn(2026, 10, 25), 60},
        {"south in January", unknown, QStringLiteral("Oceania"), {QStringLiteral("UTC+10:00")}, -33, 151,
            localOn(2026, 1, 15), 660},
        {"south on 1 October", unknown, QStringLiteral("Oceania"), {QStringLiteral("UTC+10:00")}, -33, 151,
            localOn(2026, 10, 1), 660},
        {"south in July", unknown, QStringLiteral("Oceania"), {QStringLiteral("UTC+10:00")}, -33, 151,
            localOn(2026, 7, 15), 600},
        {"south on 30 September", unknown, QStringLiteral("Oceania"), {QStringLiteral("UTC+10:00")}, -33, 151,
            localOn(2026, 9, 30), 600},
        {"unknown in the Americas", unknown, QStringLiteral("americas"), {QStringLiteral("UTC-05:00")}, 4.6, -74,
            localOn(2026, 7, 15), -240},
        {"ZA never", QStringLiteral("ZA"), europe, {QStringLiteral("UTC+02:00")}, 10, 30, localOn(2026, 7, 15), 120},
        // tzdata knows these: Colombia keeps no summer time, the Netherlands and Chile do.
        {"Colombia in July", QStringLiteral("CO"), QStringLiteral("Americas"), {QStringLiteral("UTC-05:00")}, 4.6, -74,
            localOn(2026, 7, 15), -300},
        {"Netherlands in July", QStringLiteral("nl "), QStringLiteral("Western Europe"), {QStringLiteral("UTC+01:00")},
            52, 4.9, localOn(2026, 7, 15), 120},
        {"Chile in January", QStringLiteral("CL"), QStringLiteral("South America"), {QStringLiteral("UTC-04:00")}, -33,
            -70.6, localOn(2026, 1, 15), -180},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(siteTimeOffset(c.code, c.now, c.region, c.zones, c.latitude, c.longitude).count(), c.minutes)
            << c.name;
    }
}

TEST(UtcOffsets, SummerTimeByTzdataWhereItKnowsTheCountryElseByListAndRegion)
{
    ASSERT_TRUE(QTimeZone(QByteArrayLiteral("America/Bogota")).isValid()) << "the system's tzdata is installed";
    EXPECT_EQ(tzdataObservesDst(QStringLiteral("CO"), 2026), false);
    EXPECT_EQ(tzdataObservesDst(QStringLiteral("NL"), 2026), true);
    EXPECT_EQ(tzdataObservesDst(QStringLiteral("ZA"), 2026), false);
    EXPECT_EQ(tzdataObservesDst(QStringLiteral("XX"), 2026), std::nullopt);
    EXPECT_EQ(tzdataObservesDst(QStringLiteral("1"), 2026), std::nullopt);
    // The guess marks the whole of the Americas: tzdata overrules it where it can.
    EXPECT_TRUE(likelyObservesDst(QStringLiteral("CO"), QStringLiteral("Americas")));
    EXPECT_FALSE(countryObservesDst(QStringLiteral("CO"), QStringLiteral("Americas"), 2026));
    EXPECT_TRUE(countryObservesDst(QStringLiteral("XX"), QStringLiteral("Americas"), 2026));
    EXPECT_FALSE(likelyObservesDst(QStringLiteral(" za"), QStringLiteral("Europe")));
    EXPECT_FALSE(likelyObservesDst(QStringLiteral("XX"), QStringLiteral("Africa")));
    EXPECT_FALSE(likelyObservesDst(QStringLiteral("XX"), std::nullopt));
    EXPECT_TRUE(likelyObservesDst(QStringLiteral("XX"), QStringLiteral(" Oceania")));
}

TEST(UtcOffsets, YouLineAndPhrases)
{
    UiCopy::bind(QStringLiteral("en"));
    EXPECT_FALSE(timezoneShowYouLine(179.0, UtcOffset(0), UtcOffset(600), -179.0)); // 2° the short way
    EXPECT_FALSE(timezoneShowYouLine(10.0, UtcOffset(0), UtcOffset(600), 4.0));
    EXPECT_TRUE(timezoneShowYouLine(10.5, UtcOffset(0), UtcOffset(0), 4.0));
    EXPECT_FALSE(timezoneShowYouLine(std::nullopt, UtcOffset(60), UtcOffset(60), 100.0));
    EXPECT_TRUE(timezoneShowYouLine(std::nullopt, UtcOffset(60), UtcOffset(120), 5.0));

    const struct
    {
        int site;
        int device;
        const char *en;
    } cases[] = {
        {540, 120, "7 hours later than your time"},
        {60, 0, "1 hour later than your time"},
        {330, 60, "4,5 hours later than your time"},
        {-300, 60, "6 hours earlier than your time"},
        {15, 0, "0,3 hours later than your time"},
        {90, 0, "1,5 hours later than your time"},
        {60, 60, "Same time as you"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(timezoneDeltaCopy(UtcOffset(c.site), UtcOffset(c.device)), QString::fromUtf8(c.en)) << c.en;
    // A comma in every language.
    for (const char *language : {"nl", "de", "fr", "es"}) {
        UiCopy::bind(QString::fromLatin1(language));
        EXPECT_TRUE(timezoneDeltaCopy(UtcOffset(330), UtcOffset(60)).startsWith(QStringLiteral("4,5 ")))
            << language << " " << timezoneDeltaCopy(UtcOffset(330), UtcOffset(60)).toStdString();
    }
    UiCopy::bind(QStringLiteral("en"));
}

TEST(UtcOffsets, MapProjectionAndSolarBands)
{
    const struct
    {
        double longitude;
        int band;
        double x; // on a 240 px wide map
    } cases[] = {
        {-180, 0, 0},
        {-165, 1, 10},
        {0, 12, 120},
        {179.9, 23, 239.9333},
        {180, 0, 240},
        {540, 0, 240},
        {-200, 22, 226.6667},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(timezoneSolarBand(c.longitude), c.band) << c.longitude;
        EXPECT_NEAR(timezoneLonToX(c.longitude, 240), c.x, 1e-3) << c.longitude;
    }
    EXPECT_EQ(timezoneLonToX(50, 0), 0);
    EXPECT_EQ(timezoneLatToY(0, 140), 70);
    EXPECT_EQ(timezoneLatToY(95, 140), 0);
    EXPECT_EQ(timezoneLatToY(-90, 140), 140);
    EXPECT_EQ(timezoneLatToY(10, -1), 0);
    EXPECT_DOUBLE_EQ(timezoneOffsetToLon(UtcOffset(540)), 135);
    EXPECT_DOUBLE_EQ(timezoneOffsetToLon(UtcOffset(-720)), -180);
    EXPECT_DOUBLE_EQ(timezoneOffsetToLon(UtcOffset(840)), -150);
}

TEST(UtcOffsets, TheDeviceTimeComesFromItsSource)
{
    deviceNowSource() = [] { return localOn(2026, 7, 1, 120); };
    EXPECT_EQ(deviceUtcOffset(deviceNow()).count(), 120);
    deviceNowSource() = nullptr;
    const QDateTime now = deviceNow();
    EXPECT_EQ(deviceUtcOffset(now).count(), QTimeZone::systemTimeZone().offsetFromUtc(now) / 60);
}

} // namespace
