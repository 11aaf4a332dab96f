// Server answers with reals no site or marker can have: each reads without
// undefined behaviour, and what the site page and the globe make of it is
// sane (no chip, no position, no marker).

#include "api/globe_layers.h"
#include "api/json.h"
#include "api/site_detail.h"
#include "features/site/state/site_facts.h"
#include "features/site/state/site_timezone_offsets.h"

#include <gtest/gtest.h>

namespace {

SiteDetail siteOf(const char *text)
{
    return SiteDetail::fromJson(json::parseObject(QByteArray(text)));
}

} // namespace

TEST(HostileSiteAnswers, RealsOutOfRangeReadAsNothing)
{
    // A catalogue depth no integer holds gives no depth chip.
    const SiteDetail deep
        = siteOf(R"({"id":"s1","name":"Blue Hole","catalog":{"source":"opendivemap","max_depth_m":1e300}})");
    ASSERT_TRUE(deep.catalog);
    for (const QString &chip : deep.catalog->odmFactChips())
        EXPECT_FALSE(chip.startsWith(QStringLiteral("Max."))) << chip.toStdString();
    const SiteDetail shallow
        = siteOf(R"({"id":"s1","name":"Blue Hole","catalog":{"source":"opendivemap","max_depth_m":41.6}})");
    EXPECT_TRUE(shallow.catalog->odmFactChips().contains(QStringLiteral("Max. 42 m")));

    // A longitude off the globe is no position; the zone strip's solar guess
    // stays a zone even when handed one.
    const SiteDetail east = siteOf(R"({"id":"s1","name":"Blue Hole","latitude":35.9,"longitude":1e300,)"
                                   R"("country":{"code":"MT","name":"Malta","timezones":["GMT+1"]}})");
    EXPECT_EQ(east.longitude, std::nullopt);
    EXPECT_EQ(east.latitude, 35.9);
    const QDateTime now(QDate(2024, 1, 10), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(
        estimatedSiteTimeOffset(QStringLiteral("MT"), now, std::nullopt, east.country->timezones, 35.9, 1e300).count(),
        0);
    EXPECT_EQ(
        estimatedSiteTimeOffset(QStringLiteral("MT"), now, std::nullopt, east.country->timezones, 35.9, 15).count(),
        60);
    // Malta has one zone of its own, whatever the position says.
    EXPECT_EQ(siteTimeOffset(QStringLiteral("MT"), now, std::nullopt, east.country->timezones, 35.9, 1e300).count(), 60);

    // A latitude off the globe: no position, and no degrees written for one.
    const SiteDetail north
        = siteOf(R"({"id":"s1","name":"Blue Hole","latitude":3.222222222222222e+59,"longitude":14.19})");
    EXPECT_EQ(north.latitude, std::nullopt);
    EXPECT_EQ(north.longitude, 14.19);
    const auto dms = [](double latitude, double longitude) {
        return formatDms(
            latitude, longitude, QStringLiteral("E"), QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("W"));
    };
    EXPECT_EQ(dms(3.222222222222222e+59, 14.19), QString());
    EXPECT_EQ(dms(35.5, 14.25), QStringLiteral("35° 30.000' N · 14° 15.000' E"));

    // A site depth too large for a real makes the answer unreadable, as a
    // depth given as a word would.
    EXPECT_THROW(siteOf(R"({"id":"s1","name":"Blue Hole","depth_max_m":1e400})"), json::JsonTypeError);
}

TEST(HostileSiteAnswers, MarkersOffTheGlobeAreRefused)
{
    const auto page = [](const char *position) {
        return GlobePageResult::fromJson(
            QByteArray(R"({"items":[{"site_id":"s1","layer":"own","label":"Blue Hole",)") + position + "}]}");
    };
    EXPECT_EQ(page(R"("lat":36.0,"lon":14.19)").items.size(), 1);
    for (const char *position : {R"("lat":36.0,"lon":1e400)", R"("lat":36.0,"lon":-180.01)", R"("lat":1e300,"lon":1)",
             R"("lat":-1e400,"lon":1)"})
        EXPECT_THROW(page(position), json::JsonTypeError) << position;
}
