// The place, weather and nearby-centre look-ups over real HTTP against the
// local server's gazetteer, climate table and directory: what they send, what
// they read, and the answers that give nothing.

#include "api/directory_records.h"
#include "api/place_records.h"
#include "support/local_server.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Needs no seeding: the places, temperatures and centres come from the server's own tables. The
// checks compare whole query strings, so the order and format of the parameters count too.
class PlaceCallsTest : public SignedInServerTest
{
protected:
    // Gives the query of the newest request to the path, or a placeholder when there was none, so
    // an expected query can't match by accident when nothing was sent.
    std::string lastQuery(const char *path) const
    {
        const auto log = server->requests("GET", path);
        return log.empty() ? std::string("(no request)") : log.back().query;
    }
};

TEST_F(PlaceCallsTest, GeocodeFindsGazetteerPlacesByNameRegionAndCountry)
{
    // The outer blanks are cut before sending, and the inner one is encoded as a plus sign. The
    // limit of three goes along with each of the checked queries.
    const QList<GeoHit> salt = run(api->geocodePlaces(token, QStringLiteral("  Salt Pier "), QStringLiteral("BQ")));
    EXPECT_EQ(lastQuery("/meteo/geocode"), "q=Salt+Pier&count=3&country_code=BQ");
    ASSERT_EQ(salt.size(), 1);
    EXPECT_EQ(salt[0].label, QStringLiteral("Salt Pier, Bonaire"));
    EXPECT_DOUBLE_EQ(salt[0].latitude, 12.084);
    EXPECT_DOUBLE_EQ(salt[0].longitude, -68.284);
    EXPECT_EQ(salt[0].countryCode, QStringLiteral("BQ"));
    EXPECT_EQ(salt[0].region, QStringLiteral("Bonaire"));

    // "name, region": both parts must match; at most three places.
    const QList<GeoHit> gozo = run(api->geocodePlaces(token, QStringLiteral("blue hole, gozo")));
    ASSERT_EQ(gozo.size(), 0) << "Blue Hole is in Dahab; Gozo's is Dwejra";
    const QList<GeoHit> dahab = run(api->geocodePlaces(token, QStringLiteral("dahab, south sinai")));
    ASSERT_GE(dahab.size(), 1);
    EXPECT_EQ(dahab[0].label, QStringLiteral("Dahab"));
    // A single letter could match many names, which puts the limit of three to the test.
    EXPECT_LE(run(api->geocodePlaces(token, QStringLiteral("a"))).size(), 3);
    // Nothing but commas names no place.
    EXPECT_TRUE(run(api->geocodePlaces(token, QStringLiteral(",, ,"))).isEmpty());

    // Only a two-letter code travels; a blank text asks nothing.
    run(api->geocodePlaces(token, QStringLiteral("Dahab"), QStringLiteral("EGY")));
    EXPECT_EQ(lastQuery("/meteo/geocode"), "q=Dahab&count=3");
    // An empty result alone could also come from an answer without hits. The unchanged number of
    // requests proves that the blank text stopped the call before it was sent.
    const size_t before = server->requests("GET", "/meteo/geocode").size();
    EXPECT_TRUE(run(api->geocodePlaces(token, QStringLiteral("   "))).isEmpty());
    EXPECT_EQ(server->requests("GET", "/meteo/geocode").size(), before);
}

TEST_F(PlaceCallsTest, ReverseGivesTheNearestPlaceOrNothingFarFromAny)
{
    // The hit takes its country and region from the nearest place, but its latitude is the 12.1
    // that was asked for.
    const std::optional<GeoHit> bonaire = run(api->reverseGeocode(token, 12.1, -68.28));
    EXPECT_EQ(lastQuery("/meteo/reverse"), "latitude=12.1&longitude=-68.28");
    ASSERT_TRUE(bonaire);
    EXPECT_EQ(bonaire->countryCode, QStringLiteral("BQ"));
    EXPECT_EQ(bonaire->region, QStringLiteral("Bonaire"));
    EXPECT_DOUBLE_EQ(bonaire->latitude, 12.1);
    // The middle of the South Atlantic has no place.
    EXPECT_FALSE(run(api->reverseGeocode(token, -30.0, -20.0)));
}

TEST_F(PlaceCallsTest, AirTemperatureFollowsRegionAndMonthWithAirFallbackWithoutSea)
{
    // The zone is 7200 seconds ahead of UTC, so 11:30 on the clock must travel as 09:30 with a Z.
    // Sending local time would shift the request by two hours. The colons are percent-encoded in
    // the query.
    const QDateTime july(QDate(2031, 7, 4), QTime(11, 30), QTimeZone(7200));
    const std::optional<AirTempSuggestion> bonaire = run(api->suggestAirTemp(token, july, 12.084, -68.284));
    EXPECT_EQ(lastQuery("/meteo/air-temp"), "at=2031-07-04T09%3A30%3A00.000Z&latitude=12.084&longitude=-68.284");
    ASSERT_TRUE(bonaire);
    // Air and water are separate values, 29 and 28 degrees here. The water value is optional and
    // can be absent while the air value is there.
    EXPECT_DOUBLE_EQ(bonaire->celsius, 29);
    EXPECT_EQ(bonaire->surfaceCelsius, 28.0);
    EXPECT_EQ(bonaire->label, QStringLiteral("Historische meteo"));
    EXPECT_NE(bonaire->surfaceSource, QStringLiteral("air-fallback"));

    const QDateTime january(QDate(2031, 1, 15), QTime(10, 0), QTimeZone::utc());
    // This point has a place nearby but no sea temperature. The suggestion still comes, with the
    // surface value left empty and the source set to the fallback, so a caller must test the
    // surface value before using it.
    const std::optional<AirTempSuggestion> lake = run(api->suggestAirTemp(token, january, 52.229, 4.952));
    ASSERT_TRUE(lake);
    EXPECT_DOUBLE_EQ(lake->celsius, 3);
    EXPECT_FALSE(lake->surfaceCelsius);
    EXPECT_EQ(lake->surfaceSource, QStringLiteral("air-fallback"));

    // Without a latitude nothing is asked; far from every place there is no value.
    const size_t before = server->requests("GET", "/meteo/air-temp").size();
    EXPECT_FALSE(run(api->suggestAirTemp(token, january, std::nullopt, 4.9)));
    EXPECT_EQ(server->requests("GET", "/meteo/air-temp").size(), before);
    EXPECT_FALSE(run(api->suggestAirTemp(token, january, -30.0, -20.0)));
}

TEST_F(PlaceCallsTest, NearbyCentresWithinFortyKilometresNearestFirst)
{
    // The radius is in metres, so 40000 is the forty kilometres of the test's name, and the
    // distances in the hits are compared in the same unit.
    const DirectoryListResult bonaire = run(api->directoryNearby(token, 12.084, -68.284, 40000));
    EXPECT_EQ(lastQuery("/operators/directory/nearby"), "lat=12.084&lon=-68.284&radius_m=40000");
    EXPECT_TRUE(bonaire.showsItems());
    // Two hits are needed, because the order is checked by comparing the first with the second.
    ASSERT_GE(bonaire.items.size(), 2);
    for (const DirectoryHit &hit : bonaire.items) {
        EXPECT_EQ(hit.countryCode, QStringLiteral("BQ"));
        EXPECT_LE(hit.distance, 40000);
    }
    EXPECT_LE(bonaire.items[0].distance, bonaire.items[1].distance);
    // The decimals keep this point from being turned away as coarse, as 12.0 is in the next test,
    // so the empty list comes from the distance to any centre.
    EXPECT_TRUE(run(api->directoryNearby(token, -30.0123, -20.0123, 40000)).items.isEmpty());
}

TEST_F(PlaceCallsTest, NearbySendsOnlySavedSiteIdsAndIsBlockedForCoarseOrDisabled)
{
    const QString saved = QStringLiteral("0190f6c2-7d1a-7c3e-9a55-2b9f8c1d4e7a");
    // This id has the same 36 characters and dashes in similar places as the saved one, so a check
    // of the length alone would let it through.
    const QString draft = QStringLiteral("draft-f6c2-7d1a-7c3e-9a55-2b9f8c1d4e");
    const struct
    {
        QString id;
        bool sent;
    } ids[] = {{saved, true}, {draft, false}, {QStringLiteral("site-12"), false}};
    // The look-up goes out for all three ids; what differs is whether the site id is added. An id
    // that doesn't qualify is left out and does not stop the search.
    for (const auto &c : ids) {
        SCOPED_TRACE(c.id.toStdString());
        run(api->directoryNearby(token, 12.084, -68.284, 40000, c.id));
        EXPECT_EQ(lastQuery("/operators/directory/nearby").find("site_id=") != std::string::npos, c.sent);
    }

    // The latitude is a whole degree, and one such coordinate is enough. The result then carries a
    // reason and hides its items, which keeps it apart from a search that found no centre.
    const DirectoryListResult coarse = run(api->directoryNearby(token, 12.0, -68.284, 40000));
    EXPECT_EQ(coarse.blocked, QStringLiteral("coarse_position"));
    EXPECT_FALSE(coarse.showsItems());

    // The statement has no condition, so it switches the directory off for all users. This has to
    // come last, since later searches in the test would get no items.
    server->exec("UPDATE users SET flags = '{\"operators_directory\":false}'");
    const DirectoryListResult off = run(api->directoryNearby(token, 12.084, -68.284, 40000));
    EXPECT_TRUE(off.disabled);
    EXPECT_TRUE(off.items.isEmpty());
}

TEST_F(PlaceCallsTest, ScriptedAnswersThatReadAsNothingOrFail)
{
    const QDateTime at(QDate(2031, 7, 4), QTime(9, 30), QTimeZone::utc());
    server->script({.method = "GET", .path = "/meteo/air-temp", .status = 200, .body = R"({"celsius": "29"})"});
    // The exception is caught by hand because its message is checked too. Without the failure
    // after the call, a suggestion read from the text "29" would pass unnoticed.
    try {
        run(api->suggestAirTemp(token, at, 12.0, -68.0));
        ADD_FAILURE() << "a text as celsius was read";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "missing celsius");
    }

    // Four bodies with status 200 count as no place: null, an empty object, a list even with a
    // good place in it, and no body at all.
    for (const char *body : {"null", "{}", R"([{"label": "Dahab", "latitude": 1, "longitude": 2}])", ""}) {
        server->script({.method = "GET", .path = "/meteo/reverse", .status = 200, .body = body});
        EXPECT_FALSE(run(api->reverseGeocode(token, 28.5, 34.5))) << body;
    }
    // A country without a place name is no place: the call fails, and its
    // caller fills nothing.
    server->script({.method = "GET", .path = "/meteo/reverse", .status = 200, .body = R"({"country_code": "EG"})"});
    EXPECT_ANY_THROW(run(api->reverseGeocode(token, 28.5, 34.5)));
}

} // namespace
