// The diver's dive schools against the local API server: the whole form
// going up and coming back, the list's bare query and the texts of refusals.

#include "api/logbook_records.h"
#include "api/related_record_calls.h"
#include "data/format.h"
#include "support/local_server.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

namespace {

// Adds nothing to the base fixture, which supplies the api, token, server and run() used below. It
// gives these tests a suite name of their own.
class DiveSchoolCallsTest : public SignedInServerTest
{
};

TEST_F(DiveSchoolCallsTest, TheWholeFormGoesUpInItsOrderAndComesBackStored)
{
    DiveSchool school;
    // The local id must not reach the server: it is absent from the expected keys, and the created
    // school has to come back with a different one.
    school.id = QStringLiteral("placeholder");
    school.name = QStringLiteral("Reef Academy");
    school.city = QStringLiteral("Dahab");
    school.email = QStringLiteral("info@reef.example");
    school.rating = 4;
    school.tankFilling = QStringLiteral("Nitrox");
    school.thirdLanguage = QStringLiteral("fr");
    school.shopUrl = QStringLiteral("https://reef.example/shop");
    const DiveSchool created = run(api->createDiveSchool(token, school));

    const auto posts = server->requests("POST", "/operators");
    // Asserted before posts[0] is used. It also shows that one create sends one request.
    ASSERT_EQ(posts.size(), 1u);
    const boost::json::object sent = jsonBodyOf(posts[0]);
    std::vector<std::string> keys;
    for (const auto &member : sent)
        keys.emplace_back(member.key());
    const std::vector<std::string> order{"name", "address", "city", "country", "phone", "email", "website", "notes",
        "rating", "agency_number", "parties", "video", "main_language", "shop_type", "tank_filling", "camera_rental",
        "second_language", "group_size", "gear_rental", "education", "third_language", "shop_url"};
    EXPECT_EQ(keys, order);
    // The whole form is sent, so a field that was never filled in appears as null instead of being
    // left out.
    EXPECT_TRUE(sent.at("phone").is_null());
    EXPECT_EQ(sent.at("rating").as_int64(), 4);

    EXPECT_NE(created.id, school.id);
    EXPECT_EQ(created.tankFilling, QStringLiteral("Nitrox"));
    EXPECT_EQ(created.shopUrl, school.shopUrl);
    EXPECT_FALSE(created.phone);

    // A change replaces the form: a cleared text goes as null and clears it.
    DiveSchool changed = created;
    // One field is cleared and another filled in the same change, so both directions are checked
    // with one request.
    changed.city.reset();
    changed.phone = QStringLiteral("+20 69 364 0000");
    const DiveSchool patched = run(api->patchDiveSchool(token, changed));
    EXPECT_EQ(server->requests("PATCH", "/operators/" + created.id.toStdString()).size(), 1u);
    EXPECT_FALSE(patched.city);
    EXPECT_EQ(patched.phone, changed.phone);
    // Not touched by the change, yet still stored afterwards. The patch starts from the created
    // record, so it carries this value along.
    EXPECT_EQ(patched.tankFilling, QStringLiteral("Nitrox"));

    const QList<DiveSchool> listed = run(api->listDiveSchools(token));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0], patched);
    // The query is the bare name q, without an equals sign or a value.
    EXPECT_EQ(server->requests("GET", "/operators").back().query, "q");
}

TEST_F(DiveSchoolCallsTest, RefusalsCarryTheirTextsWithoutAStatus)
{
    DiveSchool school;
    school.id = QStringLiteral("op-missing");
    school.name = QStringLiteral("Nowhere");
    EXPECT_EQ(failureTextWithoutStatus(api->patchDiveSchool(token, school)),
        QStringLiteral("Dive centre could not be changed"));
    // Even a 200 with an id in its body ends in the refusal text for a create.
    server->script({.method = "POST", .path = "/operators", .status = 200, .body = R"({"id":"x"})"});
    EXPECT_EQ(failureTextWithoutStatus(api->createDiveSchool(token, school)),
        QStringLiteral("Dive centre could not be added"));
    server->script({.method = "GET", .path = "/operators", .status = 500, .body = "{}"});
    EXPECT_EQ(
        failureTextWithoutStatus(api->listDiveSchools(token)), QStringLiteral("Dive centres could not be loaded"));
}

TEST_F(DiveSchoolCallsTest, TheLightCreateSendsItsTextsUnchangedAndSkipsEmptyOnes)
{
    // With the two leading texts empty, the last argument goes out as the name and the one before
    // it as the country.
    run(createOperator(*api, token, QString(), QString(), QStringLiteral(" Egypt "), QStringLiteral(" Sinai ")));
    run(createOperator(*api, token, QString(), QString(), QString(), QStringLiteral("Solo")));
    const auto posts = server->requests("POST", "/operators");
    ASSERT_EQ(posts.size(), 2u);
    // Compares the raw body, which fixes the key order and shows that the surrounding spaces are
    // not trimmed.
    EXPECT_EQ(posts[0].body, R"({"name":" Sinai ","country":" Egypt "})");
    // An empty country is dropped here, while the whole form would send null.
    EXPECT_EQ(posts[1].body, R"({"name":"Solo"})");
}

TEST(DiveSchoolRecord, ReadsDefaultsWritesNullsAndJoinsItsSubtitle)
{
    // The subtitle depends on the system locale, so it is fixed to US English. The setting
    // outlives this test, which is why it is reset further down.
    setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
    // A latitude of the wrong kind is tolerated, and a missing name reads as empty. A rating of
    // 4.5, tried at the end, is not tolerated.
    const DiveSchool bare = DiveSchool::fromJson(boost::json::parse(R"({"id":"s1","latitude":"north"})").as_object());
    EXPECT_TRUE(bare.name.isEmpty());
    EXPECT_EQ(bare.diveCount, 0);
    EXPECT_EQ(bare.subtitle(), QStringLiteral("0 dives"));
    const boost::json::object out = bare.toJson();
    EXPECT_FALSE(out.contains("id"));
    // The same 22 members as in the order list of the first test, with id left out.
    EXPECT_EQ(out.size(), 22u);
    EXPECT_TRUE(out.at("phone").is_null());

    DiveSchool school = bare;
    // The city holds an empty string, not nothing. The subtitle has to skip it without leaving a
    // separator at the front.
    school.city = QString();
    school.country = QStringLiteral("Egypt");
    school.diveCount = 1;
    EXPECT_EQ(school.subtitle(), QStringLiteral("Egypt · 1 dive"));
    school.city = QStringLiteral("Dahab");
    school.diveCount = 3;
    school.lastPriceAmount = 45;
    school.lastPriceCurrency = QStringLiteral("EUR");
    // The price joins the subtitle once an amount and a currency are set. The expected text uses
    // the same formatter, so it follows the locale chosen above.
    EXPECT_EQ(school.subtitle(), QStringLiteral("Dahab · Egypt · 3 dives · ") + formatCurrencyAmount("EUR", 45));
    setSystemLocaleNameSource({});

    // A mistyped member makes the school unreadable.
    EXPECT_THROW(
        DiveSchool::fromJson(boost::json::parse(R"({"id":"s1","rating":4.5})").as_object()), json::JsonTypeError);
}

} // namespace
