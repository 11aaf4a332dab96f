// The time-zone strip's maths: offset texts, the site's offset from the
// nearest tzdata zone of its country (else from its country's offsets, its
// longitude and summer time by tzdata or by list and region), the phrases
// against the device, and the map's projection and solar bands.

#include "features/site/state/site_timezone_offsets.h"

#include "l10n/ui_copy.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks how a site's UTC offset is found and shown, from reading tzdata's zone table to the
// phrase against the device's time. The lookup goes from the sure to the estimated: the nearest
// zone of the country at the instant given, then the listed offset closest to solar time with a
// summer hour by date and region, then solar time alone. Instants are passed in as fixed dates, so
// results do not depend on the day of the run, but several tests need the system's tzdata. This
// helper gives noon at a fixed offset, one hour east of UTC by default, which keeps the calendar
// day clear of midnight.
QDateTime localOn(int year, int month, int day, int offsetMinutes = 60)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::OffsetFromUTC, offsetMinutes * 60);
}

TEST(UtcOffsets, ParseAndFormat)
{
    // Spaces around the text and letter case are ignored, and the minutes may be left out: UTC-3
    // gives -180. When minutes are given they need two digits, hours take at most two, and another
    // prefix is refused. The sign covers hours and minutes alike, so UTC-03:30 is -(3 * 60 + 30) =
    // -210.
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
        // Asserting presence first keeps a refused text apart from a real offset of 0, which the
        // first row expects.
        ASSERT_EQ(parsed.has_value(), c.minutes.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->count(), *c.minutes) << c.text;
        }
    }
    EXPECT_EQ(formatUtcOffset(UtcOffset(-330)), QStringLiteral("UTC-05:30"));
    EXPECT_EQ(formatUtcOffset(UtcOffset(345)), QStringLiteral("UTC+05:45"));
    EXPECT_EQ(formatUtcOffset(UtcOffset(0)), QStringLiteral("UTC+00:00"));
    // The hours are 0 here, so the sign must come from the whole offset; taken from the hours it
    // would be lost.
    EXPECT_EQ(formatUtcOffset(UtcOffset(-30)), QStringLiteral("UTC-00:30"));
}

TEST(UtcOffsets, WithoutATzdataZoneTheNearestOffsetAndTheHemisphereWindowDecide)
{
    // "XX" is no country tzdata knows: the list and the region decide.
    const QString unknown = QStringLiteral("XX");
    const std::optional<QString> europe = QStringLiteral("EUROPE ");
    // Solar time is four minutes per degree: 7.5° gives 30, 3.75° gives 15. It picks among the
    // listed offsets, and becomes the result itself when none can be read, as with "bogus". The
    // summer hour is added to a listed offset when region and date allow it. In the north the
    // window runs from 25 March to 24 October, both included, so UTC+01:00 gives 60 on 24 March
    // and 120 a day later. In the south it opens on 1 October and includes January.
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
        {"tie", unknown, std::nullopt, {QStringLiteral("UTC-05:00"), QStringLiteral("UTC-06:00")}, 35, -82.5,
            localOn(2026, 1, 10), -300},
        {"solar east", unknown, std::nullopt, {QStringLiteral("bogus")}, 35, 7.5, localOn(2026, 7, 1), 30},
        {"solar west", unknown, std::nullopt, {}, 35, -7.5, localOn(2026, 7, 1), -30},
        {"solar quarter", unknown, std::nullopt, {}, 35, 3.75, localOn(2026, 7, 1), 15},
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
        // No country at all: the estimate too.
        {"no country", QString(), QStringLiteral("Europe"), {QStringLiteral("UTC+01:00")}, 45, 5, localOn(2026, 7, 1),
            120},
        // tzdata's zones decide: Colombia keeps no summer time, the Netherlands and Chile do.
        {"Colombia in July", QStringLiteral("CO"), QStringLiteral("Americas"), {QStringLiteral("UTC-05:00")}, 4.6, -74,
            localOn(2026, 7, 15), -300},
        {"Netherlands in July", QStringLiteral("nl "), QStringLiteral("Western Europe"), {QStringLiteral("UTC+01:00")},
            52, 4.9, localOn(2026, 7, 15), 120},
        {"Chile in January", QStringLiteral("CL"), QStringLiteral("South America"), {QStringLiteral("UTC-04:00")}, -33,
            -70.6, localOn(2026, 1, 15), -180},
    };
    for (const auto &c : cases) {
        // Code and region are passed with the spaces and letter case of the table, "nl " and
        // "EUROPE " among them, so these rows also hold that both are normalised before the
        // lookup.
        EXPECT_EQ(siteTimeOffset(c.code, c.now, c.region, c.zones, c.latitude, c.longitude).count(), c.minutes)
            << c.name;
    }
}

TEST(UtcOffsets, TheSiteTakesTheNearestZoneOfItsCountryAtTheInstantShown)
{
    // Without the table the lookups below would find no zone and the failures would say little
    // about the cause, so the test stops here.
    ASSERT_FALSE(systemTzdataZoneTable().isEmpty()) << "the system's tzdata is installed";
    // Instants a day before and after each change of 2026 (noon UTC), else
    // one in January and one in July. Offsets as tzdata gives them.
    const struct
    {
        const char *name, *code;
        double latitude, longitude;
        const char *zone;
        std::vector<std::array<int, 3>> monthDayMinutes;
    } sites[] = {
        // Queensland keeps no summer time; Lindeman is its nearest listed place.
        {"Cairns", "AU", -16.92, 145.77, "Australia/Lindeman", {{1, 15, 600}, {7, 15, 600}}},
        {"Fakarava", "PF", -16.05, -145.65, "Pacific/Tahiti", {{1, 15, -600}, {7, 15, -600}}},
        {"Kona", "US", 19.64, -155.99, "Pacific/Honolulu", {{1, 15, -600}, {7, 15, -600}}},
        {"Cozumel", "MX", 20.42, -86.92, "America/Cancun", {{1, 15, -300}, {7, 15, -300}}},
        {"Dahab", "EG", 28.49, 34.51, "Africa/Cairo", {{4, 22, 120}, {4, 24, 180}, {10, 28, 180}, {10, 30, 120}}},
        // Florida has no place of its own in the table: the nearest is an Eastern one.
        {"Key Largo", "US", 25.09, -80.44, "America/Kentucky/Monticello",
            {{3, 7, -300}, {3, 9, -240}, {10, 31, -240}, {11, 2, -300}}},
        {"Malta", "MT", 35.9, 14.5, "Europe/Malta", {{3, 28, 60}, {3, 30, 120}, {10, 24, 120}, {10, 26, 60}}},
        {"Tenerife", "ES", 28.3, -16.6, "Atlantic/Canary", {{3, 28, 0}, {3, 30, 60}, {10, 24, 60}, {10, 26, 0}}},
        {"Sydney", "AU", -33.8, 151.28, "Australia/Sydney", {{4, 3, 660}, {4, 5, 600}, {10, 2, 600}, {10, 4, 660}}},
        {"Lord Howe", "AU", -31.55, 159.08, "Australia/Lord_Howe",
            {{4, 3, 660}, {4, 5, 630}, {10, 2, 630}, {10, 4, 660}}},
        {"Bonaire", "BQ", 12.15, -68.27, "America/Kralendijk", {{1, 15, -240}, {7, 15, -240}}},
        {"Raja Ampat", "ID", -0.5, 130.5, "Asia/Jayapura", {{1, 15, 540}, {7, 15, 540}}},
        {"Komodo", "ID", -8.55, 119.45, "Asia/Makassar", {{1, 15, 480}, {7, 15, 480}}},
        {"Sipadan", "MY", 4.11, 118.63, "Asia/Kuching", {{1, 15, 480}, {7, 15, 480}}},
        {"Blue Hole", "BZ", 17.32, -87.53, "America/Belize", {{1, 15, -360}, {7, 15, -360}}},
        {"Darwin Arch", "EC", 1.67, -91.99, "Pacific/Galapagos", {{1, 15, -360}, {7, 15, -360}}},
        {"Cabo Pulmo", "MX", 23.44, -109.42, "America/Mazatlan", {{1, 15, -420}, {7, 15, -420}}},
        {"Azores", "PT", 37.74, -25.67, "Atlantic/Azores", {{3, 28, -60}, {3, 30, 0}, {10, 24, 0}, {10, 26, -60}}},
        {"Madeira", "PT", 32.65, -16.9, "Atlantic/Madeira", {{3, 28, 0}, {3, 30, 60}, {10, 24, 60}, {10, 26, 0}}},
        {"Scapa Flow", "GB", 58.9, -3.1, "Europe/London", {{3, 28, 0}, {3, 30, 60}, {10, 24, 60}, {10, 26, 0}}},
        {"Catalina", "US", 33.44, -118.5, "America/Los_Angeles",
            {{3, 7, -480}, {3, 9, -420}, {10, 31, -420}, {11, 2, -480}}},
        {"Chuuk", "FM", 7.42, 151.85, "Pacific/Chuuk", {{1, 15, 600}, {7, 15, 600}}},
        {"Ningaloo", "AU", -22.7, 113.67, "Australia/Perth", {{1, 15, 480}, {7, 15, 480}}},
        {"Bermuda", "BM", 32.3, -64.8, "Atlantic/Bermuda", {{3, 7, -240}, {3, 9, -180}, {10, 31, -180}, {11, 2, -240}}},
        {"Nassau", "BS", 25.0, -77.4, "America/Nassau", {{3, 7, -300}, {3, 9, -240}, {10, 31, -240}, {11, 2, -300}}},
        {"Easter Island", "CL", -27.1, -109.4, "Pacific/Easter",
            {{4, 4, -300}, {4, 6, -360}, {9, 5, -360}, {9, 7, -300}}},
        {"Poor Knights", "NZ", -35.48, 174.74, "Pacific/Auckland",
            {{4, 3, 780}, {4, 5, 720}, {9, 25, 720}, {9, 27, 780}}},
        {"Beqa", "FJ", -18.4, 178.1, "Pacific/Fiji", {{1, 15, 720}, {7, 15, 720}}},
        {"Hobart", "AU", -43.1, 147.9, "Australia/Hobart", {{4, 3, 660}, {4, 5, 600}, {10, 2, 600}, {10, 4, 660}}},
        {"Havelock", "IN", 11.97, 92.99, "Asia/Kolkata", {{1, 15, 330}, {7, 15, 330}}},
        {"Tofo", "MZ", -23.85, 35.55, "Africa/Maputo", {{1, 15, 120}, {7, 15, 120}}},
        {"Rovinj", "HR", 45.08, 13.64, "Europe/Zagreb", {{3, 28, 60}, {3, 30, 120}, {10, 24, 120}, {10, 26, 60}}},
    };
    for (const auto &site : sites) {
        // The zone is checked apart from the offset because neighbouring zones often share one: a
        // wrong pick could still give the right minutes on the dates listed.
        EXPECT_EQ(siteTimeZoneId(QString::fromLatin1(site.code), site.latitude, site.longitude),
            std::optional<QByteArray>(site.zone))
            << site.name;
        // Both sides of a change are tried, since a zone's standard offset alone would pass half
        // of the dates. Lord Howe shows why the shift cannot be taken as an hour: it goes from 660
        // to 630 minutes in April. For Kona the answer must be -600, although the record passed in
        // says UTC+03:00.
        for (const auto &[month, day, minutes] : site.monthDayMinutes) {
            // The device is in Amsterdam in winter: only the instant counts.
            const QDateTime now = QDateTime(QDate(2026, month, day), QTime(12, 0), Qt::UTC).toOffsetFromUtc(3600);
            // The country's record lists one standard offset that is far from right: it is not read.
            EXPECT_EQ(siteTimeOffset(QString::fromLatin1(site.code), now, QStringLiteral("Oceania"),
                          {QStringLiteral("UTC+03:00")}, site.latitude, site.longitude)
                          .count(),
                minutes)
                << site.name << " on " << month << "/" << day;
        }
    }
}

TEST(UtcOffsets, TheZoneTableIsReadFromTzdataAndMissedGracefully)
{
    // Seconds in a position, several countries on one row, comments and a broken row.
    const QList<TzdataZoneLocation> rows
        = parseTzdataZoneTable("# comment\n"
                               "US\t+404251-0740023\tAmerica/New_York\tEastern (most areas)\n"
                               "AE,OM,RE\t+2518+05518\tAsia/Dubai\n"
                               "NL\tnowhere\tEurope/Amsterdam\n"
                               "XX\t+0000+00000\tNo/Such_Zone\n");
    // The comment and the row whose position cannot be read are dropped. The XX row stays, because
    // parsing looks at the position and not at whether the zone exists.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].zoneId, QByteArray("America/New_York"));
    // Positions are degrees, minutes and optional seconds written together: +404251 is 40 + 42/60
    // + 51/3600 = 40.714167. Longitude has three digits for the degrees, so -0740023 is -(74 +
    // 0/60 + 23/3600), with the sign over the whole sum.
    EXPECT_NEAR(rows[0].latitude, 40.714167, 1e-5);
    EXPECT_NEAR(rows[0].longitude, -74.006389, 1e-5);
    EXPECT_EQ(rows[1].countries, QStringList({QStringLiteral("AE"), QStringLiteral("OM"), QStringLiteral("RE")}));
    EXPECT_NEAR(rows[1].longitude, 55.3, 1e-9);
    // The country is trimmed, compared without regard to case and looked for in the row's whole
    // list, where OM stands second.
    EXPECT_EQ(nearestCountryZone(rows, QStringLiteral(" om"), 23.6, 58.5), std::optional<QByteArray>("Asia/Dubai"));
    // A zone Qt does not know, a country without a row, no country, no table.
    EXPECT_EQ(nearestCountryZone(rows, QStringLiteral("XX"), 0, 0), std::nullopt);
    // The NL row was dropped for its position, so the country has no candidates left. No zone is
    // returned, not the nearest one of another country.
    EXPECT_EQ(nearestCountryZone(rows, QStringLiteral("NL"), 52, 5), std::nullopt);
    EXPECT_EQ(nearestCountryZone(rows, QString(), 40, -74), std::nullopt);
    EXPECT_EQ(nearestCountryZone({}, QStringLiteral("US"), 40, -74), std::nullopt);

    // zone.tab first, zone1970.tab when it is missing, nothing from an empty directory.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(readTzdataZoneTable(dir.path()).isEmpty());
    // The file object closes when the lambda ends, so the text is on disk before the table is
    // read. A failed assertion in here leaves the lambda, not the test around it.
    const auto write = [&](const char *name, const QByteArray &text) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("zone1970.tab", "MT\t+3554+01431\tEurope/Malta\n");
    ASSERT_EQ(readTzdataZoneTable(dir.path()).size(), 1);
    EXPECT_EQ(readTzdataZoneTable(dir.path())[0].zoneId, QByteArray("Europe/Malta"));
    write("zone.tab", "MT\t+3554+01431\tEurope/Malta\nGB\t+513030-0000731\tEurope/London\n");
    // Both files exist now. Two rows mean that zone.tab was read alone: merging would give three,
    // and keeping the earlier result would give one.
    EXPECT_EQ(readTzdataZoneTable(dir.path()).size(), 2);
}

TEST(UtcOffsets, SummerTimeByTzdataWhereItKnowsTheCountryElseByListAndRegion)
{
    ASSERT_TRUE(QTimeZone(QByteArrayLiteral("America/Bogota")).isValid()) << "the system's tzdata is installed";
    // The answer has three states. An empty optional is not equal to false, so this line demands
    // that tzdata knows Colombia and finds no summer time, while XX below must give no answer at
    // all.
    EXPECT_EQ(tzdataObservesDst(QStringLiteral("CO"), 2026), false);
    EXPECT_EQ(tzdataObservesDst(QStringLiteral("NL"), 2026), true);
    EXPECT_EQ(tzdataObservesDst(QStringLiteral("ZA"), 2026), false);
    EXPECT_EQ(tzdataObservesDst(QStringLiteral("XX"), 2026), std::nullopt);
    EXPECT_EQ(tzdataObservesDst(QStringLiteral("1"), 2026), std::nullopt);
    // The guess marks the whole of the Americas: tzdata overrules it where it can.
    EXPECT_TRUE(likelyObservesDst(QStringLiteral("CO"), QStringLiteral("Americas")));
    // For Colombia the region alone says yes and tzdata says no, and tzdata wins. For XX it has no
    // answer, so the region's yes stands.
    EXPECT_FALSE(countryObservesDst(QStringLiteral("CO"), QStringLiteral("Americas"), 2026));
    EXPECT_TRUE(countryObservesDst(QStringLiteral("XX"), QStringLiteral("Americas"), 2026));
    // The list of exceptions is asked before the region: South Africa stays without summer time
    // even when the record places it in Europe.
    EXPECT_FALSE(likelyObservesDst(QStringLiteral(" za"), QStringLiteral("Europe")));
    EXPECT_FALSE(likelyObservesDst(QStringLiteral("XX"), QStringLiteral("Africa")));
    // With neither a known country nor a region the guess is no, so no hour is added on no
    // evidence.
    EXPECT_FALSE(likelyObservesDst(QStringLiteral("XX"), std::nullopt));
    EXPECT_TRUE(likelyObservesDst(QStringLiteral("XX"), QStringLiteral(" Oceania")));
}

TEST(UtcOffsets, YouLineAndPhrases)
{
    UiCopy::bind(QStringLiteral("en"));
    // With both longitudes known their distance decides and the offsets are not consulted: here
    // these differ by 600 minutes and the line still stays away. 179 and -179 are 358 apart by
    // subtraction, but 2 across the date line.
    EXPECT_FALSE(timezoneShowYouLine(179.0, UtcOffset(0), UtcOffset(600), -179.0)); // 2° the short way
    EXPECT_FALSE(timezoneShowYouLine(10.0, UtcOffset(0), UtcOffset(600), 4.0));
    // A distance of 6° is still too close and 6.5° is enough. The offsets are equal here, which
    // does not hold the line back.
    EXPECT_TRUE(timezoneShowYouLine(10.5, UtcOffset(0), UtcOffset(0), 4.0));
    // Without the first longitude the offsets decide: equal ones hide the line and different ones
    // show it, whatever the other longitude is.
    EXPECT_FALSE(timezoneShowYouLine(std::nullopt, UtcOffset(60), UtcOffset(60), 100.0));
    EXPECT_TRUE(timezoneShowYouLine(std::nullopt, UtcOffset(60), UtcOffset(120), 5.0));

    // The phrase is built from site minus device: 540 - 120 = 420 minutes, 7 hours later; -300 -
    // 60 = -360, 6 hours earlier. Hours get one decimal when they are not whole, with halves
    // rounded up, so 15 minutes is 0.25 and reads 0,3. Exactly one hour takes the singular, and no
    // difference has its own sentence.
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
    // The loop leaves Spanish bound, and the binding is shared by the whole program, so English is
    // put back for the tests that follow.
    UiCopy::bind(QStringLiteral("en"));
}

TEST(UtcOffsets, MapProjectionAndSolarBands)
{
    // Bands are 15° wide and count from -180: -165 gives (-165 + 180) / 15 = 1, and 0 gives 12.
    // Longitudes outside the range are wrapped first, so -200 becomes 160, band 22, at 340 / 360 *
    // 240 = 226.6667. At 180 the two functions part: the band starts over at 0, while x stays at
    // the right edge, 240, instead of jumping to the left one.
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
    // A map without a size, as in a zero width or a negative height, gives 0 instead of a position
    // outside it.
    EXPECT_EQ(timezoneLonToX(50, 0), 0);
    EXPECT_EQ(timezoneLatToY(0, 140), 70);
    // Latitude is clamped and not wrapped: 95 counts as 90, the top edge. Y grows downwards, so
    // -90 lies at the full height.
    EXPECT_EQ(timezoneLatToY(95, 140), 0);
    EXPECT_EQ(timezoneLatToY(-90, 140), 140);
    EXPECT_EQ(timezoneLatToY(10, -1), 0);
    EXPECT_DOUBLE_EQ(timezoneOffsetToLon(UtcOffset(540)), 135);
    EXPECT_DOUBLE_EQ(timezoneOffsetToLon(UtcOffset(-720)), -180);
    // Four minutes make a degree, so 840 gives 210, which is wrapped to -150. Offsets beyond
    // +12:00 thus land on the western side of the map.
    EXPECT_DOUBLE_EQ(timezoneOffsetToLon(UtcOffset(840)), -150);
}

TEST(UtcOffsets, TheDeviceTimeComesFromItsSource)
{
    // The source is a replaceable function that deviceNow() calls, which lets a test set the clock
    // and the zone together.
    deviceNowSource() = [] { return localOn(2026, 7, 1, 120); };
    EXPECT_EQ(deviceUtcOffset(deviceNow()).count(), 120);
    // Clearing the source brings back the system's clock. Left in place, it would give later tests
    // a fixed day in July 2026.
    deviceNowSource() = nullptr;
    const QDateTime now = deviceNow();
    // One instant is used for both sides, so a change of summer time between two readings cannot
    // make them differ. Qt gives the offset in seconds, hence the division by 60.
    EXPECT_EQ(deviceUtcOffset(now).count(), QTimeZone::systemTimeZone().offsetFromUtc(now) / 60);
}

} // namespace
