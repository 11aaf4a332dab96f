// Trips and categories: creating, changing, filing dives and reading the
// lists, against the local API server.

#include "api/api_exception.h"
#include "api/catalog_group_calls.h"
#include "api/logbook_records.h"
#include "api/related_record_calls.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives the first match by value, so callers may pass a temporary list without keeping a reference
// into it. When no group has the name the result is a default-made one; comparing its name or
// checking its id then shows that the group was not found.
CatalogGroup groupNamed(const QList<CatalogGroup> &groups, const QString &name)
{
    for (const CatalogGroup &group : groups) {
        if (group.name == name)
            return group;
    }
    return {};
}

// The client's request of any verb, published for the status checks below.
struct AuthedRequest : HttpKestrovaneApi
{
    using HttpKestrovaneApi::authedRequest;
};

// The status the server answers a renaming PATCH of path with.
int patchStatus(TestApi &api, const QString &token, const QString &path)
{
    // The using declaration names the base class's own member, so this pointer has the base
    // class's type and can be applied to api, which is not an AuthedRequest.
    const auto send = &AuthedRequest::authedRequest;
    // Goes around patchCatalogGroup, whose failures carry the call's text but no status. A refusal
    // comes back here as an ordinary response, so 403 and 404 can be told apart.
    return run((api.*send)("PATCH", api.endpoint(path), token, QByteArray(R"({"name":"Mine"})"))).status;
}

} // namespace

// Adds nothing to its base; it gives these tests their own suite name. The signed-in api, token
// and server they use are inherited.
class CatalogGroupCallsTest : public SignedInServerTest
{
};

// All six requests are sent first and compared with the table afterwards, by position. A call
// added among them needs a row at the same place in the table.
TEST_F(CatalogGroupCallsTest, BodiesSendTheFlagsAndOnlyATripsDays)
{
    // The days go as their own fields, whatever the zone (two hours east of UTC here).
    const ScopedTimeZone zone("UTC-2");
    // Midnight on 7 May in this zone is 22:00 UTC on 6 May. A day turned into a UTC instant on its
    // way out would be sent as 2024-05-06 and fail the body check.
    const QDate may7(2024, 5, 7);
    const QDate may9(2024, 5, 9);

    // No last day is given, and the expected POST body leaves ended_on out altogether. A PATCH
    // differs: there a missing day is written as null.
    CatalogGroup trip = run(createCatalogGroup(
        *api, token, QStringLiteral("trip"), QStringLiteral("Red Sea"), {.locked = true, .startedOn = may7}));
    CatalogGroup existing = trip;
    // The days are reset on a copy because copyWith keeps whatever it is not given, so it has no
    // way to clear a field. The patch below then sends both days as null.
    existing.endedOn.reset();
    existing.startedOn.reset();
    // Both days are passed here although a category has none: the expected body holds neither
    // started_on nor ended_on.
    CatalogGroup category = run(createCatalogGroup(*api, token, QStringLiteral("category"), QStringLiteral("Wrecks"),
        {.displayed = false, .startedOn = may7, .endedOn = may9}));
    // The kind is compared exactly. "Trip" with a capital is not "trip", so this group is posted
    // to /categories and its day is left out, while the returned record still says "Trip".
    const CatalogGroup oddKind
        = run(createCatalogGroup(*api, token, QStringLiteral("Trip"), QStringLiteral("Odd"), {.startedOn = may7}));
    const CatalogGroup patchedTrip
        = run(patchCatalogGroup(*api, token, existing.copyWith({.name = QStringLiteral("Red Sea 24")})));
    // Starts from the create call's answer, not from patchedTrip. A patch sends the whole group,
    // so this one also puts the name back to "Red Sea" and the first day back to 7 May.
    const CatalogGroup patchedDays
        = run(patchCatalogGroup(*api, token, trip.copyWith({.calcStats = false, .endedOn = may9})));
    // The answer is dropped; the change is checked at the end through the list.
    run(patchCatalogGroup(*api, token, category.copyWith({.printable = false})));

    // Copied before the list call near the end adds its own requests. The count of six also needs
    // the log to be empty when the test body starts.
    const auto log = server->requestLog();
    const struct
    {
        const char *method;
        // Owned text, unlike its neighbours, because the PATCH paths are joined from ids the
        // server has just given out.
        std::string path;
        const char *body;
    } cases[] = {
        {"POST", "/trips",
            R"({"name":"Red Sea","locked":true,"printable":true,"displayed":true,"calc_stats":true,)"
            R"("started_on":"2024-05-07"})"},
        {"POST", "/categories",
            R"({"name":"Wrecks","locked":false,"printable":true,"displayed":false,"calc_stats":true})"},
        {"POST", "/categories", R"({"name":"Odd","locked":false,"printable":true,"displayed":true,"calc_stats":true})"},
        {"PATCH", "/trips/" + trip.id.toStdString(),
            R"({"name":"Red Sea 24","locked":true,"printable":true,"displayed":true,"calc_stats":true,)"
            R"("started_on":null,"ended_on":null})"},
        {"PATCH", "/trips/" + trip.id.toStdString(),
            R"({"name":"Red Sea","locked":true,"printable":true,"displayed":true,"calc_stats":false,)"
            R"("started_on":"2024-05-07","ended_on":"2024-05-09"})"},
        {"PATCH", "/categories/" + category.id.toStdString(),
            R"({"name":"Wrecks","locked":false,"printable":false,"displayed":false,"calc_stats":true})"},
    };
    // Has to stop the test on a mismatch, since the loop indexes the log by the table's length.
    ASSERT_EQ(log.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(log[i].method, cases[i].method) << i;
        EXPECT_EQ(log[i].path, cases[i].path) << i;
        // Bodies are compared as text, so the order of the keys and the spacing count as well as
        // the values.
        EXPECT_EQ(log[i].body, cases[i].body) << i;
        EXPECT_EQ(log[i].header("content-type"), "application/json") << i;
    }

    // The server keeps what was sent and answers the whole group.
    EXPECT_TRUE(trip.isTrip());
    EXPECT_TRUE(trip.locked);
    EXPECT_EQ(trip.startedOn, may7);
    EXPECT_FALSE(trip.endedOn.has_value());
    EXPECT_FALSE(category.displayed);
    EXPECT_FALSE(category.startedOn.has_value());
    EXPECT_EQ(oddKind.kind, QStringLiteral("Trip"));
    EXPECT_EQ(patchedTrip.name, QStringLiteral("Red Sea 24"));
    EXPECT_FALSE(patchedTrip.startedOn.has_value()) << "a null day clears it";
    EXPECT_EQ(patchedDays.startedOn, may7);
    EXPECT_EQ(patchedDays.endedOn, may9);
    EXPECT_FALSE(patchedDays.calcStats);
    const QList<CatalogGroup> groups = run(api->listCatalogGroups(token));
    // Compares the whole record. The second patch undid the renaming, so the trip is found under
    // its first name; had it stayed "Red Sea 24", the lookup would give an empty group and fail
    // here.
    EXPECT_EQ(groupNamed(groups, QStringLiteral("Red Sea")), patchedDays);
    EXPECT_FALSE(groupNamed(groups, QStringLiteral("Wrecks")).printable);
}

TEST(CatalogGroupRecord, CopyWithKeepsWhatIsNotGiven)
{
    CatalogGroup trip;
    trip.id = QStringLiteral("t1");
    trip.kind = QStringLiteral("trip");
    trip.name = QStringLiteral("Bonaire");
    trip.diveCount = 2;
    trip.diveIds = {QStringLiteral("a"), QStringLiteral("b")};
    trip.startedOn = QDate(2024, 1, 2);
    trip.endedOn = QDate(2024, 1, 9);
    // Three fields are given; the id, the dives, their count and both days have to come through
    // untouched.
    const CatalogGroup copy = trip.copyWith({.name = QStringLiteral("Klein Bonaire"), .locked = true, .shared = true});
    // Built from the source record and compared as a whole, so a field that copyWith loses shows
    // up even though no line here names it.
    CatalogGroup expected = trip;
    expected.name = QStringLiteral("Klein Bonaire");
    expected.locked = true;
    expected.shared = true;
    EXPECT_EQ(copy, expected);
    // The two days are independent: giving the last day leaves the first one as it was.
    EXPECT_EQ(trip.copyWith({.endedOn = QDate(2024, 1, 10)}).startedOn, QDate(2024, 1, 2));
    EXPECT_EQ(trip.copyWith({}), trip);
}

TEST_F(CatalogGroupCallsTest, RefusalsGiveTheCallsTexts)
{
    // Earlier answers are dropped first because several rows script the same path. POST /trips,
    // for instance, is to answer 403, 422, 403 and then 500, and each row must meet its own
    // answer.
    const auto refuse = [this](const char *method, const char *path, int status, const char *body = "{}") {
        server->clearScripts();
        server->script({.method = method, .path = path, .status = status, .body = body, .times = -1});
    };
    // For a new trip this code selects the quota text in place of the usual one. The category row
    // sends the same body and still expects its ordinary text.
    const char *quota = R"({"detail":{"code":"storage_quota_exceeded"}})";
    CatalogGroup trip;
    trip.id = QStringLiteral("t1");
    trip.kind = QStringLiteral("trip");
    // No kind is set on this group, and its patch is still expected at /categories/c1.
    CatalogGroup category;
    category.id = QStringLiteral("c1");

    const struct
    {
        const char *name;
        // Deferred, so that a row's refusal is scripted right before its own call and not while
        // the table is being built. The lambdas capture by reference; trip, category and quota are
        // declared above the table and outlive it.
        std::function<ApiException()> call;
        const char *text;
        // The status the failure must carry, which is not always the one scripted. The trip patch
        // is answered 404 and reports none, while assign, detach and convert pass on their 500,
        // 403 and 404.
        std::optional<int> status;
    } cases[] = {
        {"quick trip over quota",
            [&] {
                refuse("POST", "/trips", 403, quota);
                return failureOf(createTrip(*api, token, QStringLiteral("X")));
            },
            "errQuota", std::nullopt},
        {"quick trip refused",
            [&] {
                refuse("POST", "/trips", 422);
                return failureOf(createTrip(*api, token, QStringLiteral("X")));
            },
            "errTripSave", std::nullopt},
        {"trip over quota",
            [&] {
                refuse("POST", "/trips", 403, quota);
                return failureOf(createCatalogGroup(*api, token, QStringLiteral("trip"), QStringLiteral("X")));
            },
            "errQuota", std::nullopt},
        {"trip refused",
            [&] {
                refuse("POST", "/trips", 500);
                return failureOf(createCatalogGroup(*api, token, QStringLiteral("trip"), QStringLiteral("X")));
            },
            "errTripSave", std::nullopt},
        {"category refused, even over quota",
            [&] {
                refuse("POST", "/categories", 403, quota);
                return failureOf(createCatalogGroup(*api, token, QStringLiteral("category"), QStringLiteral("X")));
            },
            "errCatAdd", std::nullopt},
        {"quick category refused",
            [&] {
                refuse("POST", "/categories", 500);
                return failureOf(createCategory(*api, token, QStringLiteral("X")));
            },
            "errAddFailed", std::nullopt},
        {"trip patch",
            [&] {
                refuse("PATCH", "/trips/t1", 404);
                return failureOf(patchCatalogGroup(*api, token, trip));
            },
            "errTripSave", std::nullopt},
        {"category patch",
            [&] {
                refuse("PATCH", "/categories/c1", 500);
                return failureOf(patchCatalogGroup(*api, token, category));
            },
            "errCatEdit", std::nullopt},
        {"assign",
            [&] {
                refuse("POST", "/trips/t1/dives", 500);
                return failureOf(assignDivesToTrip(*api, token, {QStringLiteral("d1")}, QStringLiteral("t1")));
            },
            "errTripAssign", 500},
        {"detach",
            [&] {
                refuse("POST", "/trips/t1/dives/detach", 403);
                return failureOf(detachDivesFromTrip(*api, token, {QStringLiteral("d1")}, QStringLiteral("t1")));
            },
            "errTripDetach", 403},
        {"convert",
            [&] {
                refuse("POST", "/categories/c1/convert-to-trip", 404);
                return failureOf(api->convertCategoryToTrip(token, QStringLiteral("c1"), false));
            },
            "errCatEdit", 404},
    };
    for (const auto &c : cases) {
        const ApiException failure = c.call();
        // The table holds copy keys, so rewording a text does not break the test, but choosing
        // another key does.
        EXPECT_EQ(failure.message(), UiCopy::t(c.text)) << c.name;
        EXPECT_EQ(failure.status(), c.status) << c.name;
    }
}

TEST_F(CatalogGroupCallsTest, ListsAskWithAnEmptyQueryAndKeepAGoodHalf)
{
    // Both halves need content: the checks below look at a category at the front and a trip at the
    // back.
    server->seedDemoLogbook(demoEmail);
    // Leaves the list call's two requests as entries 0 and 1.
    server->clearLog();
    const QList<CatalogGroup> all = run(api->listCatalogGroups(token));
    const auto log = server->requestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/categories");
    EXPECT_EQ(log[1].path, "/trips");
    EXPECT_EQ(log[0].query, "q=");
    EXPECT_EQ(log[1].query, "q=");
    // front() and back() must not be called on an empty list, so the test stops here if there is
    // nothing.
    ASSERT_FALSE(all.isEmpty());
    EXPECT_FALSE(all.front().isTrip()) << "categories come first";
    EXPECT_TRUE(all.back().isTrip());

    // One refused half does not fail the call: the categories are missing and the trips still
    // arrive.
    server->script({.method = "GET", .path = "/categories", .status = 500, .body = "{}"});
    const QList<CatalogGroup> tripsOnly = run(api->listCatalogGroups(token));
    // Without this an empty list would pass the loop below without checking anything.
    ASSERT_FALSE(tripsOnly.isEmpty());
    for (const CatalogGroup &group : tripsOnly)
        EXPECT_TRUE(group.isTrip()) << group.name.toStdString();
    server->script({.method = "GET", .path = "/categories", .status = 500, .body = "{}"});
    // With both halves refused, 500 and 404, the answer is an empty list and not an exception.
    server->script({.method = "GET", .path = "/trips", .status = 404, .body = "{}"});
    EXPECT_TRUE(run(api->listCatalogGroups(token)).isEmpty());
}

TEST_F(CatalogGroupCallsTest, ReadingIsStrict)
{
    // Categories are answered with an empty list, so whatever the call returns or throws comes
    // from the trips under test.
    const auto answerTrips = [this](const char *items) {
        server->clearScripts();
        server->script({.method = "GET", .path = "/categories", .status = 200, .body = R"({"items":[]})"});
        server->script({.method = "GET", .path = "/trips", .status = 200, .body = items});
    };
    // Shows what is tolerated. The number 12 becomes the id "12", the empty day reads as no day,
    // and the entries 7 and "y" are skipped because they are not objects, which leaves one group
    // of three.
    answerTrips(R"({"items":[{"id":"t1","dive_ids":[12,"x"],"dive_count":2,"started_on":""},7,"y"]})");
    const QList<CatalogGroup> groups = run(api->listCatalogGroups(token));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].diveIds, (QStringList{QStringLiteral("12"), QStringLiteral("x")}));
    EXPECT_EQ(groups[0].diveCount, 2);
    EXPECT_FALSE(groups[0].startedOn.has_value());

    // Text for a flag, a fraction for a count, an object without an id, and items that are not a
    // list. Each of these throws, whereas a refused status merely leaves its half out.
    for (const char *unreadable : {R"({"items":[{"id":"t1","locked":"true"}]})",
             R"({"items":[{"id":"t1","dive_count":3.5}]})", R"({"items":[{"name":"no id"}]})", R"({"items":{}})"}) {
        answerTrips(unreadable);
        EXPECT_THROW(run(api->listCatalogGroups(token)), json::JsonTypeError) << unreadable;
    }

    // The answer says shared is false and names no kind. The record must still come out as a
    // shared trip, because that follows from the list it was read from.
    server->script({.method = "GET",
        .path = "/trips/shared",
        .status = 200,
        .body = R"({"items":[{"id":"s1","name":"Komodo","shared":false}]})"});
    const QList<CatalogGroup> shared = run(api->listSharedTrips(token));
    ASSERT_EQ(shared.size(), 1);
    EXPECT_TRUE(shared[0].shared);
    EXPECT_TRUE(shared[0].isTrip());

    // A quick create needs the answer's name as well as its id.
    server->script({.method = "POST", .path = "/categories", .status = 201, .body = R"({"id":"c9"})"});
    EXPECT_THROW(run(createCategory(*api, token, QStringLiteral("Night"))), json::JsonTypeError);
    // The scripted answer was used up by the call before, so this one reaches the real server. The
    // blanks around the name are gone from the answer.
    const NamedEntity created = run(createCategory(*api, token, QStringLiteral(" Night ")));
    EXPECT_EQ(created.name, QStringLiteral("Night"));
    EXPECT_EQ(created.source, QStringLiteral("categories"));
}

TEST_F(CatalogGroupCallsTest, APatchAnswered401IsSentAgainWithTheNewToken)
{
    const CatalogGroup trip = run(createCatalogGroup(*api, token, QStringLiteral("trip"), QStringLiteral("Malta")));
    // The token held by the test is now stale, yet it is still the one passed to the patch; the
    // client has to get a new one by itself.
    server->expireAccessTokens();
    server->clearLog();
    const CatalogGroup patched = run(patchCatalogGroup(*api, token, trip.copyWith({.name = QStringLiteral("Gozo")})));
    EXPECT_EQ(patched.name, QStringLiteral("Gozo"));
    const auto sent = server->requests("PATCH", "/trips/" + trip.id.toStdString());
    // The first PATCH is refused and the second is the repeat. The test must stop on any other
    // count, as both entries are read below.
    ASSERT_EQ(sent.size(), 2u);
    // Read after the call, so this is the renewed token and not the one the test passed in.
    EXPECT_EQ(sent[1].header("authorization"), "Bearer " + api->accessToken()->toStdString());
    EXPECT_NE(sent[0].header("authorization"), sent[1].header("authorization"));
    // The repeat must carry the full body again, not an empty or partly sent one.
    EXPECT_EQ(sent[0].body, sent[1].body);
}

TEST_F(CatalogGroupCallsTest, FilingDivesAndTheOwnersRights)
{
    server->seedDemoLogbook(demoEmail);
    const QList<CatalogGroup> groups = run(api->listCatalogGroups(token));
    const CatalogGroup egypt = groupNamed(groups, QStringLiteral("Egypt 2023"));
    // The first two dives are taken by index below.
    ASSERT_GE(egypt.diveIds.size(), 2);
    const CatalogGroup fresh = run(createCatalogGroup(*api, token, QStringLiteral("trip"), QStringLiteral("Split")));

    const QStringList moving{egypt.diveIds[0], egypt.diveIds[1]};
    // The answer is the number of dives filed.
    EXPECT_EQ(run(assignDivesToTrip(*api, token, moving, fresh.id)), 2);
    EXPECT_EQ(server->requestLog().back().body,
        R"({"dive_ids":[")" + moving[0].toStdString() + R"(",")" + moving[1].toStdString() + R"("]})");
    // The lists are snapshots, so the groups are read again after each change.
    QList<CatalogGroup> after = run(api->listCatalogGroups(token));
    EXPECT_EQ(groupNamed(after, QStringLiteral("Split")).diveIds, moving);
    // Filing a dive in one trip takes it out of the other: two dives moved, so the old trip counts
    // two fewer.
    EXPECT_EQ(groupNamed(after, QStringLiteral("Egypt 2023")).diveCount, egypt.diveCount - 2);

    // An unknown id neither fails the call nor counts: two ids are sent and one dive is detached.
    EXPECT_EQ(run(detachDivesFromTrip(*api, token, {moving[0], QStringLiteral("not-a-dive")}, fresh.id)), 1);
    after = run(api->listCatalogGroups(token));
    EXPECT_EQ(groupNamed(after, QStringLiteral("Split")).diveIds, QStringList{moving[1]});

    // Mara's Komodo trip is shared with the demo diver: readable, not writable.
    const QList<CatalogGroup> shared = run(api->listSharedTrips(token));
    const CatalogGroup komodo = groupNamed(shared, QStringLiteral("Komodo with Mara"));
    // An empty id would mean the trip was not found, and the refusals below would then concern a
    // malformed path instead of missing rights.
    ASSERT_FALSE(komodo.id.isEmpty());
    EXPECT_EQ(failureOf(assignDivesToTrip(*api, token, moving, komodo.id)).status(), 403);
    // This call yields its text alone, so the 403 behind it is checked separately with a plain
    // PATCH below.
    EXPECT_EQ(failureText(patchCatalogGroup(*api, token, komodo.copyWith({.name = QStringLiteral("Mine")}))),
        UiCopy::t("errTripSave"));
    EXPECT_EQ(patchStatus(*api, token, "/trips/" + komodo.id), 403);
    // The lookup is by the old name, so it finds the trip only if neither patch renamed it.
    EXPECT_EQ(groupNamed(run(api->listSharedTrips(token)), QStringLiteral("Komodo with Mara")).name,
        QStringLiteral("Komodo with Mara"));

    // Another diver's trip that is not shared is not there at all.
    server->createUser("stranger@example.test", "a long password 1");
    // The second diver gets an offline engine and a client of their own, apart from the signed-in
    // one.
    OfflineEngine strangerOffline;
    TestApi stranger(strangerOffline, mediaCache.get());
    const QString strangerToken
        = *stranger.sessionFromBody(QByteArray::fromStdString(server->signInAnswer("stranger@example.test")))
               .accessToken;
    // No dives are sent, so the 404 can only be about the trip. It also differs from the 403 for a
    // shared trip, which the caller is allowed to see.
    EXPECT_EQ(failureOf(assignDivesToTrip(stranger, strangerToken, {}, egypt.id)).status(), 404);
    EXPECT_EQ(failureText(patchCatalogGroup(stranger, strangerToken, egypt)), UiCopy::t("errTripSave"));
    EXPECT_EQ(patchStatus(stranger, strangerToken, "/trips/" + egypt.id), 404);
    EXPECT_EQ(groupNamed(run(api->listCatalogGroups(token)), QStringLiteral("Egypt 2023")).name,
        QStringLiteral("Egypt 2023"));
}
