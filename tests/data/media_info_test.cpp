// The details of a library medium as the media editor and the media tab read
// them, and which items the media tab lists in which order.

#include "data/format.h"
#include "data/media_info.h"
#include "l10n/ui_copy.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace bj = boost::json;

// Installs a locale name source for the length of one scope. The destructor sets the source to
// nullptr instead of the one that was there before, so two of these must not be nested: the inner
// one would end the outer one's effect.
class WithNumberLocale
{
public:
    explicit WithNumberLocale(const char *name)
    {
        // The lambda holds its own QString copy of the name, so the source stays valid for as long
        // as it is installed, whatever happens to the caller's char pointer.
        setSystemLocaleNameSource([n = QString::fromLatin1(name)] { return n; });
    }
    ~WithNumberLocale() { setSystemLocaleNameSource(nullptr); }
};

// Builds the time in the machine's own zone, so a test can expect the same wall clock, such as
// 14:07, wherever it runs. The noon default keeps tests that care about the date alone away from
// midnight.
QDateTime local(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// Sets an id and a type and leaves the rest at its defaults. The tests rely on those defaults
// meaning "not known": the first case of the detail table expects an empty text from such a
// medium.
LogbookMedia item(const char *id, const char *type = "image/jpeg")
{
    LogbookMedia media;
    media.id = QString::fromLatin1(id);
    media.contentType = QString::fromLatin1(type);
    return media;
}

// SetUp binds English again before each test, so a test may end with another language bound, as
// the search test does with German.
class MediaInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        syncSystemLocale(QStringLiteral("en"));
    }
    void TearDown() override { syncSystemLocale(QStringLiteral("en")); }
};

TEST_F(MediaInfoTest, TheDetailLinesComeFromTheRecordFirstThenFromTheExifMap)
{
    // Built before a case installs its number locale, so the cases that expect it rely on
    // formatDate giving the same text with and without en_GB.
    const QString takenLine = QStringLiteral("Opname ") + formatDate(QDate(2024, 3, 5)) + QStringLiteral(" 14:07");
    // Each case changes a fresh medium and compares the whole text, so an unexpected extra line
    // fails too. 1,000 bytes must read "1 kB", which fixes the unit at 1000 bytes, not 1024;
    // 1,536,000 bytes are then 1.536 MB, shown as 1.5.
    const struct Case
    {
        const char *what;
        std::function<void(LogbookMedia &)> fill;
        const char *locale;
        QString expected;
    } cases[] = {
        {"nothing known", [](LogbookMedia &) {}, "en_GB", QString()},
        {"1,536,000 bytes in English", [](LogbookMedia &m) { m.byteSize = 1'536'000; }, "en_GB",
            QStringLiteral("1.5 MB")},
        {"1,536,000 bytes with Dutch numbers", [](LogbookMedia &m) { m.byteSize = 1'536'000; }, "nl_NL.UTF-8",
            QStringLiteral("1,5 MB")},
        {"1,000 bytes", [](LogbookMedia &m) { m.byteSize = 1000; }, "en_GB", QStringLiteral("1 kB")},
        {"time taken from the record, before the map's",
            [](LogbookMedia &m) {
                // The record and the map hold different years on purpose: 2024 in the result
                // proves that the record's time was used.
                m.exifTakenAt = local(2024, 3, 5, 14, 7);
                m.exif["taken_at"] = "2020-01-01T08:00:00";
            },
            "en_GB", takenLine},
        {"time taken from the map", [](LogbookMedia &m) { m.exif["taken_at"] = "2024-03-05T14:07:00"; }, "en_GB",
            takenLine},
        {"an unreadable time in the map", [](LogbookMedia &m) { m.exif["taken_at"] = "yesterday"; }, "en_GB",
            QString()},
        {"camera make and model",
            [](LogbookMedia &m) {
                // Make and model are joined by one space. The cases with the model alone and the
                // make alone show that the absent half leaves no stray space.
                m.exif["camera_make"] = "OM System";
                m.exif["camera_model"] = "TG-7";
            },
            "en_GB", QStringLiteral("Camera OM System TG-7")},
        {"camera model alone", [](LogbookMedia &m) { m.exif["camera_model"] = "HERO12"; }, "en_GB",
            QStringLiteral("Camera HERO12")},
        {"size needs both sides", [](LogbookMedia &m) { m.widthPx = 4000; }, "en_GB", QString()},
        {"size",
            [](LogbookMedia &m) {
                m.widthPx = 4000;
                m.heightPx = 3000;
            },
            "en_GB", QStringLiteral("Afmeting 4000 × 3000")},
        {"duration rounded", [](LogbookMedia &m) { m.exif["duration_s"] = 12.6; }, "en_GB",
            QStringLiteral("Duur 13 s")},
        {"no duration of 0 or as text",
            [](LogbookMedia &m) {
                // Two values that are present but give no line: a duration of 0, and a JSON null
                // where a time text is expected.
                m.exif["duration_s"] = 0;
                m.exif["taken_at"] = bj::value(nullptr);
            },
            "en_GB", QString()},
        {"GPS from the record, before the map's",
            [](LogbookMedia &m) {
                // Coordinates are rounded to five decimals, so 12.1234567 becomes 12.12346. They
                // keep the decimal point under the Dutch locale, where a file size gets a comma,
                // because a comma already separates latitude from longitude.
                m.gpsLatitude = 12.1234567;
                m.gpsLongitude = -68.25;
                m.exif["gps"] = bj::object{{"lat", 1.0}, {"lon", 2.0}};
            },
            "nl_NL.UTF-8", QStringLiteral("GPS 12.12346, -68.25000")},
        {"GPS from the map",
            [](LogbookMedia &m) {
                m.exif["gps"] = bj::object{{"lat", 28.5}, {"lon", 34.5}};
            },
            "en_GB", QStringLiteral("GPS 28.50000, 34.50000")},
        {"GPS in the map needs numbers",
            [](LogbookMedia &m) {
                // The latitude is text here. It is not parsed as a number, and the longitude is
                // not shown on its own either.
                m.exif["gps"] = bj::object{{"lat", "28"}, {"lon", 34}};
            },
            "en_GB", QString()},
        {"EXIF source", [](LogbookMedia &m) { m.exif["source"] = "exif"; }, "en_GB", QStringLiteral("Source: EXIF")},
        {"video file source", [](LogbookMedia &m) { m.exif["source"] = "container"; }, "en_GB",
            QStringLiteral("Source: video file")},
        {"all lines in their order",
            [](LogbookMedia &m) {
                // The fields are filled in another order than the expected lines, so the order
                // must come from formatMediaExif: time, camera, size, duration, GPS, file size,
                // source.
                m.byteSize = 2048;
                m.exif["source"] = "exif";
                m.gpsLatitude = 1;
                m.gpsLongitude = 2;
                m.exif["duration_s"] = 3;
                m.widthPx = 4;
                m.heightPx = 5;
                m.exif["camera_make"] = "Sony";
                m.exifTakenAt = local(2024, 3, 5, 14, 7);
            },
            "en_GB",
            takenLine
                + QStringLiteral("\nCamera Sony\nAfmeting 4 × 5\nDuur 3 s\nGPS 1.00000, 2.00000\n2 kB\nSource: EXIF")},
    };
    for (const Case &c : cases) {
        // Declared inside the loop, so the source is cleared before the next case installs its
        // own.
        const WithNumberLocale numbers(c.locale);
        LogbookMedia media = item("m");
        c.fill(media);
        EXPECT_EQ(formatMediaExif(media), c.expected) << c.what;
    }
}

TEST_F(MediaInfoTest, TheSearchFindsLabelTypeAndDetailsAndUntitledItemsByTheirFixedWord)
{
    LogbookMedia png = item("png", "image/png");
    png.title = QStringLiteral("Turtle");
    LogbookMedia untitledVideo = item("clip", "video/mp4");
    // A title of spaces counts as no title, so the clip is labelled and found by its fixed word.
    untitledVideo.title = QStringLiteral("   ");
    LogbookMedia untitledPhoto = item("photo");
    untitledPhoto.exif["camera_make"] = "GoPro";
    const QList<LogbookMedia> all{png, untitledVideo, untitledPhoto};
    const auto ids = [&all](const char *query) {
        QStringList out;
        for (const LogbookMedia &m : media_info::visibleMedia(all, QString::fromUtf8(query), true))
            out.append(m.id);
        // Sorting the ids keeps this test to which items match; the order of the list is tested
        // separately.
        out.sort();
        return out.join(QLatin1Char(','));
    };
    // The results must not change with the language. "foto" is the telling query: it occurs in
    // neither the photo's id, type nor camera make, so it can match through the fixed word alone.
    // " VIDEO " also shows that the query is trimmed and compared without regard to case.
    for (const char *language : {"en", "nl", "de"}) {
        UiCopy::bind(QString::fromLatin1(language));
        EXPECT_EQ(ids("image/png"), QStringLiteral("png")) << language;
        EXPECT_EQ(ids(" VIDEO "), QStringLiteral("clip")) << language;
        EXPECT_EQ(ids("foto"), QStringLiteral("photo")) << language;
        EXPECT_EQ(ids("gopro"), QStringLiteral("photo")) << language;
        EXPECT_EQ(ids("turt"), QStringLiteral("png")) << language;
        EXPECT_EQ(ids(""), QStringLiteral("clip,photo,png")) << language;
    }
    // The subtitle is translated, the label is not.
    UiCopy::bind(QStringLiteral("de"));
    EXPECT_EQ(untitledVideo.displayTitle(), QStringLiteral("Video"));
    EXPECT_EQ(media_info::subtitle(untitledVideo), UiCopy::t("video"));
    EXPECT_EQ(media_info::subtitle(untitledPhoto), UiCopy::t("photo"));
}

// The sort key is the creation time, else the time taken, else the start of 1970. Here the keys
// fall in 2024, 2023, 1970 and 1969, in the order created, taken, undated, old.
TEST_F(MediaInfoTest, ItemsSortByCreationThenTimeTakenThenTheStartOf1970)
{
    LogbookMedia created = item("created");
    created.createdAt = local(2024, 1, 10);
    created.exifTakenAt = local(2000, 1, 1); // the creation time wins
    LogbookMedia taken = item("taken");
    taken.exifTakenAt = local(2023, 6, 1);
    LogbookMedia undated = item("undated");
    LogbookMedia old = item("old");
    // A real date before 1970 must sort as older than an item without any date, not be taken for a
    // missing one.
    old.createdAt = local(1969, 12, 31);
    // The input order matches neither expected order, so an unsorted list would fail both checks.
    const QList<LogbookMedia> all{undated, created, old, taken};
    const auto order = [&all](bool newestFirst) {
        QStringList out;
        for (const LogbookMedia &m : media_info::visibleMedia(all, QString(), newestFirst))
            out.append(m.id);
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(order(true), QStringLiteral("created,taken,undated,old"));
    EXPECT_EQ(order(false), QStringLiteral("old,undated,taken,created"));
    // The row shows the time taken before the creation time, and no date without either.
    EXPECT_EQ(media_info::subtitle(created), QStringLiteral("Photo · ") + formatDate(QDate(2000, 1, 1)));
    // The 1970 fallback serves sorting and must not turn up as a date in the row.
    EXPECT_EQ(media_info::subtitle(undated), QStringLiteral("Photo"));
}

} // namespace
