// Logbook settings and the profile patch against the local API server.

#include "api/api_exception.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

TEST(LogbookSettingsRecord, ReadsWithDefaultsAndExactValues)
{
    const struct
    {
        const char *json;
        int first;
        const char *units;
        const char *scale;
        bool imperial;
    } cases[] = {
        {"{}", 1, "metric", "c", false},
        {R"({"first_dive_number":null,"units":null})", 1, "metric", "c", false},
        {R"({"first_dive_number":0})", 1, "metric", "c", false},
        {R"({"first_dive_number":-5})", 1, "metric", "c", false},
        {R"({"first_dive_number":120,"units":"imperial","temp_scale":"f"})", 120, "imperial", "f", true},
        {R"({"units":"Imperial"})", 1, "Imperial", "c", false},
    };
    for (const auto &c : cases) {
        const LogbookSettings s = LogbookSettings::fromJson(boost::json::parse(c.json).as_object());
        EXPECT_EQ(s.firstDiveNumber, c.first) << c.json;
        EXPECT_EQ(s.units, QString::fromLatin1(c.units)) << c.json;
        EXPECT_EQ(s.tempScale, QString::fromLatin1(c.scale)) << c.json;
        EXPECT_EQ(s.imperial(), c.imperial) << c.json;
    }
    for (const char *unreadable :
        {R"({"first_dive_number":"3"})", R"({"first_dive_number":2.5})", R"({"units":1})", R"({"temp_scale":true})"}) {
        EXPECT_THROW(LogbookSettings::fromJson(boost::json::parse(unreadable).as_object()), json::JsonTypeError)
            << unreadable;
    }
}

class LogbookCallsTest : public SignedInServerTest
{
};

TEST_F(LogbookCallsTest, SettingsRoundTripSendingOnlyWhatIsGiven)
{
    EXPECT_EQ(run(api->logbookSettings(token)), LogbookSettings{});

    const LogbookSettings stored = run(api->patchLogbookSettings(token, {.tempScale = QStringLiteral("f")}));
    auto sent = server->requests("PATCH", "/me/logbook");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"temp_scale":"f"})");
    EXPECT_EQ(sent[0].header("content-type"), "application/json");
    EXPECT_EQ(stored, (LogbookSettings{1, QStringLiteral("metric"), QStringLiteral("f")}));

    run(api->patchLogbookSettings(
        token, {.firstDiveNumber = 42, .units = QStringLiteral("imperial"), .tempScale = QStringLiteral("c")}));
    EXPECT_EQ(server->requests("PATCH", "/me/logbook").back().body,
        R"({"first_dive_number":42,"units":"imperial","temp_scale":"c"})");
    EXPECT_EQ(run(api->logbookSettings(token)), (LogbookSettings{42, QStringLiteral("imperial"), QStringLiteral("c")}));

    run(api->patchLogbookSettings(token, {}));
    EXPECT_EQ(server->requests("PATCH", "/me/logbook").back().body, "{}");
}

TEST_F(LogbookCallsTest, SettingsFailures)
{
    EXPECT_THROW(
        {
            try {
                run(api->patchLogbookSettings(token, {.units = QStringLiteral("kelvin")}));
            } catch (const ApiException &e) {
                EXPECT_EQ(e.message(), UiCopy::t("errLogbookSettingsSave"));
                EXPECT_FALSE(e.status().has_value());
                throw;
            }
        },
        ApiException);
    EXPECT_EQ(run(api->logbookSettings(token)).units, QStringLiteral("metric")) << "a refused change stores nothing";

    server->script({.method = "GET", .path = "/me/logbook", .status = 500, .body = "{}"});
    try {
        run(api->logbookSettings(token));
        FAIL();
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message(), UiCopy::t("errLogbookSettingsLoad"));
    }
    server->script({.method = "GET", .path = "/me/logbook", .status = 200, .body = "[]"});
    EXPECT_THROW(run(api->logbookSettings(token)), json::JsonTypeError);
}

TEST_F(LogbookCallsTest, ProfilePatchSendsGivenFieldsAndReadsBack)
{
    ProfileMe profile = run(api->patchProfile(token, {.profilePublic = false}));
    EXPECT_EQ(server->requests("PATCH", "/me/profile").back().body, R"({"profile_public":false})");
    EXPECT_FALSE(profile.profilePublic);
    EXPECT_TRUE(profile.avatarBytes.has_value()) << "the avatar thumbnail comes with the answer";

    profile = run(api->patchProfile(token,
        {.firstName = QStringLiteral("Ada"),
            .lastName = QStringLiteral("Lovelace"),
            .profilePublic = true,
            .locale = QStringLiteral("de"),
            .defaultLogLevel = QStringLiteral("advanced")}));
    EXPECT_EQ(server->requests("PATCH", "/me/profile").back().body,
        R"({"first_name":"Ada","last_name":"Lovelace","profile_public":true,"locale":"de",)"
        R"("default_log_level":"advanced"})");
    const ProfileMe reread = run(api->getProfile(token));
    EXPECT_EQ(reread.firstName, QStringLiteral("Ada"));
    EXPECT_EQ(reread.lastName, QStringLiteral("Lovelace"));
    EXPECT_TRUE(reread.profilePublic);
    EXPECT_EQ(reread.locale, QStringLiteral("de"));
    EXPECT_EQ(reread.defaultLogLevel, QStringLiteral("advanced"));

    try {
        run(api->patchProfile(token, {.defaultLogLevel = QStringLiteral("legendary")}));
        FAIL();
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message(), UiCopy::t("errProfileSave"));
    }
    EXPECT_EQ(run(api->getProfile(token)).defaultLogLevel, QStringLiteral("advanced"));
}
