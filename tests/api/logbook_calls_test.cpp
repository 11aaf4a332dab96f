// Logbook settings and the profile patch against the local API server.

#include "api/api_exception.h"
#include "api/logbook_records.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

// A first dive number below 1 is raised to 1, while a number above it is kept. Units are stored
// exactly as sent and compared with regard to case, so "Imperial" survives as text but does not
// count as imperial.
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
    // A value of the wrong kind is an error, in contrast to a number that is merely too small. 2.5
    // is refused, not cut to 2.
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
    // Has to come before the first patch, because the server keeps what is stored. An account
    // without settings reads as the default record.
    EXPECT_EQ(run(api->logbookSettings(token)), LogbookSettings{});

    // Only the scale is given, so only its key may be in the body. A key sent for the others would
    // overwrite stored values.
    const LogbookSettings stored = run(api->patchLogbookSettings(token, {.tempScale = QStringLiteral("f")}));
    auto sent = server->requests("PATCH", "/me/logbook");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"temp_scale":"f"})");
    EXPECT_EQ(sent[0].header("content-type"), "application/json");
    // The answer holds the complete settings, including the members that were not sent.
    EXPECT_EQ(stored, (LogbookSettings{1, QStringLiteral("metric"), QStringLiteral("f")}));

    run(api->patchLogbookSettings(
        token, {.firstDiveNumber = 42, .units = QStringLiteral("imperial"), .tempScale = QStringLiteral("c")}));
    // The first patch is in the log too, so the latest request is taken. The body is compared as
    // text, which also fixes the order of the keys.
    EXPECT_EQ(server->requests("PATCH", "/me/logbook").back().body,
        R"({"first_dive_number":42,"units":"imperial","temp_scale":"c"})");
    EXPECT_EQ(run(api->logbookSettings(token)), (LogbookSettings{42, QStringLiteral("imperial"), QStringLiteral("c")}));

    // A patch with nothing in it is still sent, as an empty object.
    run(api->patchLogbookSettings(token, {}));
    EXPECT_EQ(server->requests("PATCH", "/me/logbook").back().body, "{}");
}

TEST_F(LogbookCallsTest, SettingsFailures)
{
    // The inner block checks the text and the missing status, then throws again so that the outer
    // check sees the exception. Without the second throw the test would fail even on a correct
    // refusal.
    EXPECT_THROW(
        {
            try {
                // No script is set, so the refusal comes from the local server's own check of the
                // units.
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
    // The status is a success but the body is a list, so the failure is one of reading and not an
    // ApiException with a text for the user.
    server->script({.method = "GET", .path = "/me/logbook", .status = 200, .body = "[]"});
    EXPECT_THROW(run(api->logbookSettings(token)), json::JsonTypeError);
}

TEST_F(LogbookCallsTest, ProfilePatchSendsGivenFieldsAndReadsBack)
{
    // False is a given value and must be sent; only a member left unset is omitted.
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
    // Asks again instead of relying on the answer to the patch, which shows that the values were
    // stored.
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
    // The refused level leaves the one stored before.
    EXPECT_EQ(run(api->getProfile(token)).defaultLogLevel, QStringLiteral("advanced"));
}

TEST_F(LogbookCallsTest, DeletingACatalogGroupPicksItsPathAndCascade)
{
    CatalogGroup trip;
    // The slash in the id would make a third path segment if it were not encoded.
    trip.id = QStringLiteral("t/1");
    trip.kind = QStringLiteral("trip");
    CatalogGroup category;
    // The kind is left unset here, and such a group is deleted as a category.
    category.id = QStringLiteral("c1");
    // One script answers both deletions: the path matches either kind, and -1 keeps it in force
    // after the first.
    server->script({.method = "DELETE", .path = "/*", .status = 204, .body = "", .times = -1});
    run(api->deleteCatalogGroup(token, true, trip));
    run(api->deleteCatalogGroup(token, false, category));
    const auto log = server->requestLog();
    ASSERT_EQ(log.size(), 2u);
    // The logged path is already decoded, so it looks the same with or without encoding; the count
    // of segments tells them apart.
    EXPECT_EQ(log[0].path, "/trips/t/1");
    EXPECT_EQ(log[0].segments.size(), 2u) << "the id is one path segment";
    EXPECT_EQ(log[0].query, "cascade=1");
    EXPECT_EQ(log[1].path, "/categories/c1");
    EXPECT_EQ(log[1].query, "");

    // A conflict has its own text, telling the user that the group still has dives; other statuses
    // give the general one for the kind. Even a 200 is a failure, since deleting expects 204.
    const struct
    {
        int status;
        bool trip;
        const char *text;
    } refusals[] = {
        {409, true, "errTripHasDives"},
        {409, false, "errCatHasDives"},
        {500, true, "errTripDelete"},
        {404, false, "errCatDelete"},
        {200, true, "errTripDelete"},
    };
    for (const auto &c : refusals) {
        // The previous script does not run out, so it is removed before the next status is set.
        server->clearScripts();
        server->script({.method = "DELETE", .path = "/*", .status = c.status, .body = "{}", .times = -1});
        EXPECT_EQ(failureTextWithoutStatus(api->deleteCatalogGroup(token, false, c.trip ? trip : category)),
            UiCopy::t(c.text))
            << c.status;
    }
}

TEST_F(LogbookCallsTest, ConvertingACategorySendsTheFlagAndReadsTheNewTrip)
{
    server->script({.method = "POST",
        .path = "/categories/c1/convert-to-trip",
        .status = 200,
        .body = R"({"trip":{"id":9,"name":"Wrecks","started_on":"2024-03-03"},"converted":4})"});
    const CategoryConvertResult result = run(api->convertCategoryToTrip(token, QStringLiteral("c1"), true));
    EXPECT_EQ(server->requestLog().back().body, R"({"clear_category":true})");
    EXPECT_EQ(result.trip.id, QStringLiteral("9"));
    EXPECT_EQ(result.trip.name, QStringLiteral("Wrecks"));
    // The answer names no kind, so the trip is marked as one by the call itself.
    EXPECT_TRUE(result.trip.isTrip());
    EXPECT_EQ(result.trip.startedOn, QDate(2024, 3, 3));
    EXPECT_EQ(result.converted, 4);

    server->script(
        {.method = "POST", .path = "/categories/c1/convert-to-trip", .status = 200, .body = R"({"trip":{"id":"x"}})"});
    // A missing count reads as 0, but a missing trip, as in the answer below, makes the result
    // unreadable.
    EXPECT_EQ(run(api->convertCategoryToTrip(token, QStringLiteral("c1"), false)).converted, 0);
    EXPECT_EQ(server->requestLog().back().body, R"({"clear_category":false})");
    server->script(
        {.method = "POST", .path = "/categories/c1/convert-to-trip", .status = 200, .body = R"({"converted":2})"});
    EXPECT_THROW(run(api->convertCategoryToTrip(token, QStringLiteral("c1"), false)), json::JsonTypeError);
    server->script({.method = "POST", .path = "/categories/c1/convert-to-trip", .status = 404, .body = "{}"});
    const ApiException refused = failureOf(api->convertCategoryToTrip(token, QStringLiteral("c1"), false));
    EXPECT_EQ(refused.message(), UiCopy::t("errCatEdit"));
    // Unlike a refused deletion, this failure keeps its status for the caller.
    EXPECT_EQ(refused.status(), 404);
}

TEST_F(LogbookCallsTest, ConvertingAndDeletingAgainstTheServersOwnRules)
{
    // Nothing is scripted in this test, so the seeded logbook and the server's rules decide each
    // answer.
    server->seedDemoLogbook(demoEmail);
    const QList<CatalogGroup> groups = run(api->listCatalogGroups(token));
    std::optional<CatalogGroup> category;
    // Picks the last category that has dives. An empty one would make the count zero and leave
    // nothing to block the deletion further down.
    for (const CatalogGroup &group : groups)
        if (!group.isTrip() && !group.diveIds.isEmpty())
            category = group;
    ASSERT_TRUE(category);
    const CategoryConvertResult converted = run(api->convertCategoryToTrip(token, category->id, false));
    // Each dive of the category is counted as converted.
    EXPECT_EQ(converted.converted, category->diveIds.size());
    EXPECT_EQ(converted.trip.name, category->name);
    // The new trip took over the dives, so deleting it without cascade is refused. The trip is
    // still there afterwards, which the deletion with cascade relies on.
    EXPECT_EQ(
        failureTextWithoutStatus(api->deleteCatalogGroup(token, false, converted.trip)), UiCopy::t("errTripHasDives"));
    run(api->deleteCatalogGroup(token, true, converted.trip));
    for (const CatalogGroup &group : run(api->listCatalogGroups(token)))
        EXPECT_NE(group.id, converted.trip.id);
}
