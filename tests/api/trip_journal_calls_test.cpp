// A trip's journal and sharing against the local API server: moments,
// reactions, comments, viewers and the public journal link, with the
// seeded demo journal and the rights of owner, viewer and stranger.

#include "api/api_exception.h"
#include "api/catalog_group_calls.h"
#include "api/logbook_records.h"
#include "api/media_records.h"
#include "api/related_record_calls.h"
#include "api/trip_journal_calls.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

namespace {

// Returns a copy of the first group with this name. When none matches, the result is a
// default-constructed group, so callers test id.isEmpty() instead of handling an error.
CatalogGroup groupNamed(const QList<CatalogGroup> &groups, const QString &name)
{
    for (const CatalogGroup &group : groups) {
        if (group.name == name)
            return group;
    }
    return {};
}

// The result points into list.items, so the list must outlive it. Callers therefore keep the list
// in a named local; passing the result of run(...) directly would leave the pointer dangling. The
// first match wins, and no match gives nullptr.
const TripMoment *momentTitled(const TripMomentList &list, const QString &title)
{
    for (const TripMoment &moment : list.items) {
        if (moment.title == title)
            return &moment;
    }
    return nullptr;
}

// A plain GET of an address outside the API, as a browser opening the link.
int statusOf(TestApi &api, const QString &token, const QString &address)
{
    // The status comes back as a plain value, so a test can compare a refusal such as 404 directly
    // without expecting an exception.
    return run(api.authedGet(QUrl(address), token)).status;
}

} // namespace

// The inherited api and token act as the first account. signInAs adds further clients against the
// same server, so one test can compare what owner, viewer and stranger get for the same trip.
class TripJournalCallsTest : public SignedInServerTest
{
protected:
    // A second client signed in as another account.
    struct Other
    {
        // Declared before api because it is passed to the TestApi constructor. Members are
        // destroyed in reverse order, so the client goes before the engine it was given.
        OfflineEngine offline;
        std::unique_ptr<TestApi> api;
        QString token;
    };
    // Builds the client around the session the server hands out for this email. The Other lives on
    // the heap, so offline keeps its address when the pointer is returned. The media cache is the
    // fixture's own, shared by the clients of one test.
    std::unique_ptr<Other> signInAs(const std::string &email)
    {
        auto other = std::make_unique<Other>();
        other->api = std::make_unique<TestApi>(other->offline, mediaCache.get());
        // The access token is dereferenced unchecked, so the account must already exist: seed the
        // demo logbook or call createUser first.
        other->token = *other->api->sessionFromBody(QByteArray::fromStdString(server->signInAnswer(email))).accessToken;
        return other;
    }

    // The tests that sign in with this address call seedDemoLogbook beforehand.
    static constexpr const char *maraEmail = "mara.lindqvist@kestrovane.local";
};

// Needs no server: each record is read from literal JSON. Absent optional fields take defaults,
// while a required field that is missing or a value of the wrong type throws JsonTypeError.
TEST(TripJournalRecords, ReadStrictlyWithTheirDefaults)
{
    // The auto return type makes this an object by value, so it stays valid after the temporary
    // parsed value is gone.
    const auto object = [](const char *text) { return boost::json::parse(text).as_object(); };
    // Only the id and time are given. A moment without a kind counts as a surface moment, and one
    // with neither title nor place has an empty label.
    const TripMoment bare = TripMoment::fromJson(object(R"({"id":"m1","occurred_at":"2024-05-07T10:15:00Z"})"));
    EXPECT_TRUE(bare.isSurface());
    EXPECT_EQ(bare.label(), QString());
    EXPECT_EQ(bare.occurredAt, QDateTime(QDate(2024, 5, 7), QTime(10, 15), Qt::UTC));
    // A title of blanks counts as no title, so the label falls through to the place, which is
    // trimmed: " Ras Mohammed " becomes "Ras Mohammed".
    const TripMoment placed = TripMoment::fromJson(object(
        R"({"id":"m2","kind":"dive","title":"  ","place":" Ras Mohammed ","occurred_at":"2024-05-07T10:15:00Z"})"));
    EXPECT_FALSE(placed.isSurface());
    EXPECT_EQ(placed.label(), QStringLiteral("Ras Mohammed"));

    // Reactions are read leniently: 1.9 is cut to 1 and the text value under "x" is dropped,
    // leaving two entries. The bare 1 in comments is skipped because it is not an object, leaving
    // one comment.
    const TripMomentSocial social = TripMomentSocial::fromJson(
        object(R"({"reactions":{"heart":3,"thumb":1.9,"x":"a"},"viewer_reaction":"heart","comments":[1,)"
               R"({"id":"c1","body":"Nice","author_name":"Mara","mine":true,"created_at":"2024-05-07T10:15:00Z"}]})"));
    EXPECT_EQ(social.reactions, (QMap<QString, qint64>{{QStringLiteral("heart"), 3}, {QStringLiteral("thumb"), 1}}));
    EXPECT_EQ(social.heartCount(), 3);
    EXPECT_EQ(social.thumbCount(), 1);
    ASSERT_EQ(social.comments.size(), 1);
    EXPECT_TRUE(social.comments[0].mine);
    // Reactions given as an array instead of an object read as none at all, and a missing heart
    // entry counts as 0.
    EXPECT_EQ(TripMomentSocial::fromJson(object(R"({"reactions":[1]})")).heartCount(), 0);

    // The active flag alone does not make a link usable. Other tests check usable() before they
    // dereference url.
    const TripJournalLink half = TripJournalLink::fromJson(object(R"({"active":true})"));
    EXPECT_TRUE(half.active);
    EXPECT_FALSE(half.usable());

    // Four ways to fail: a time that does not parse, no time, a fractional count and a numeric
    // title. Unlike the reaction map, where 1.9 became 1, heart_count does not accept 2.5.
    for (const char *unreadable : {R"({"id":"m","occurred_at":"yesterday"})", R"({"id":"m"})",
             R"({"id":"m","occurred_at":"2024-05-07T10:15:00Z","heart_count":2.5})",
             R"({"id":"m","occurred_at":"2024-05-07T10:15:00Z","title":3})"}) {
        EXPECT_THROW(TripMoment::fromJson(object(unreadable)), json::JsonTypeError) << unreadable;
    }
    // A comment that is an object but lacks required fields throws, whereas a non-object entry is
    // merely skipped. A viewer with only a name is refused in the same way.
    EXPECT_THROW(TripMomentSocial::fromJson(object(R"({"comments":[{"id":"c1","body":"x"}]})")), json::JsonTypeError);
    EXPECT_THROW(TripViewer::fromJson(object(R"({"name":"Mara"})")), json::JsonTypeError);
}

// Each check on requestLog().back() must come before the next call to the server, because it looks
// at the latest request only.
TEST_F(TripJournalCallsTest, BodiesAsTheServerReadsThem)
{
    // In this POSIX notation the sign is reversed: UTC-2 is two hours ahead of UTC. Local noon is
    // therefore 10:00 UTC, which shows up any missing conversion.
    const ScopedTimeZone zone("UTC-2");
    const CatalogGroup trip = run(createCatalogGroup(*api, token, QStringLiteral("trip"), QStringLiteral("Sinai")));
    // Built without a time zone, so it means local time and depends on the zone set above.
    const QDateTime noonLocal(QDate(2024, 5, 7), QTime(12, 0));
    const TripMoment created = run(createSurfaceMoment(*api, token, trip.id,
        {.title = QStringLiteral("Lunch"),
            .body = QStringLiteral("On the beach"),
            .occurredAt = noonLocal,
            .latitude = 27.9,
            .longitude = 34.3}));
    const boost::json::object sent = jsonBodyOf(server->requestLog().back());
    // The exact count catches extra fields that the single lookups below would miss.
    EXPECT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent.at("title"), "Lunch");
    EXPECT_EQ(sent.at("body"), "On the beach");
    EXPECT_EQ(sent.at("occurred_at"), "2024-05-07T10:00:00.000Z") << "UTC with milliseconds and Z";
    EXPECT_EQ(sent.at("latitude").as_double(), 27.9);
    EXPECT_EQ(sent.at("longitude").as_double(), 34.3);
    // QDateTime equality compares instants, so this holds whichever zone the returned time is
    // expressed in.
    EXPECT_EQ(created.occurredAt, noonLocal);
    EXPECT_EQ(created.latitude, 27.9);

    // The empty body is sent as "" and so clears the text, while the unset coordinates are left
    // out of the request. One hour after local noon is 13:00, sent as 11:00 UTC.
    const TripMoment patched = run(patchSurfaceMoment(*api, token, trip.id, created.id,
        {.title = QStringLiteral("Late lunch"), .body = QString(), .occurredAt = noonLocal.addSecs(3600)}));
    EXPECT_EQ(server->requestLog().back().method, "PATCH");
    // Compared as raw text, so the order of the keys and the absence of other fields are checked
    // too.
    EXPECT_EQ(server->requestLog().back().body,
        R"({"title":"Late lunch","body":"","occurred_at":"2024-05-07T11:00:00.000Z"})");
    EXPECT_EQ(patched.title, QStringLiteral("Late lunch"));
    EXPECT_EQ(patched.longitude, 34.3) << "a patch without coordinates keeps them";

    // The answer carries the moment's updated totals, so no separate read is needed after
    // reacting.
    TripMomentSocial social = run(
        putTripMomentReaction(*api, token, trip.id, QStringLiteral("surface"), created.id, QStringLiteral("heart")));
    EXPECT_EQ(server->requestLog().back().body, R"({"kind":"heart"})");
    EXPECT_EQ(social.heartCount(), 1);
    EXPECT_EQ(social.viewerReaction, QStringLiteral("heart"));
    // Taking a reaction back is the same PUT with an explicit null kind; an omitted field would
    // not match the body expected here.
    social = run(putTripMomentReaction(*api, token, trip.id, QStringLiteral("surface"), created.id, std::nullopt));
    EXPECT_EQ(server->requestLog().back().body, R"({"kind":null})");
    EXPECT_EQ(social.heartCount(), 0);
    EXPECT_FALSE(social.viewerReaction.has_value());

    // Minting posts nothing, and with no body there must be no content type either.
    const TripJournalLink link = run(mintTripJournalLink(*api, token, trip.id));
    EXPECT_EQ(server->requestLog().back().body, "");
    EXPECT_FALSE(server->requestLog().back().header("content-type").has_value());
    EXPECT_TRUE(link.usable());

    run(deleteSurfaceMoment(*api, token, trip.id, created.id));
    EXPECT_TRUE(run(listTripMoments(*api, token, trip.id)).items.isEmpty());
    // As a path segment, ".." would change the address being called. The id is refused with
    // invalid_argument, not with the ApiException that a server refusal gives.
    EXPECT_THROW(run(listTripMoments(*api, token, QStringLiteral(".."))), std::invalid_argument);
}

// The server is scripted to answer with chosen statuses, so the ids here need not exist. What is
// under test is how each call turns a status into success, a text or an exception.
TEST_F(TripJournalCallsTest, RefusalsGiveTheTextsAndStatuses)
{
    const QString trip = QStringLiteral("t1");
    const QString kind = QStringLiteral("surface");
    const QString moment = QStringLiteral("m1");
    // Earlier scripts are cleared first because several rows use the same method and path with
    // different statuses, and each row must meet its own answer.
    const auto answer = [this](const char *method, const char *path, int status) {
        server->clearScripts();
        server->script({.method = method, .path = path, .status = status, .body = "{}", .times = -1});
    };
    // For the journal link, 403 and 404 have shared texts, while 500 gives the text of the action:
    // errTripShareMint for reading or minting, errTripShareRevoke for revoking. Adding a viewer
    // reports errTripShareBuddy even on 500.
    const struct
    {
        const char *method;
        const char *path;
        int status;
        // A function instead of a started task, so the request is made only after the row's script
        // is in place. The lambdas are coroutines that capture by reference. Their closures stay
        // in this array while run() works, which keeps the captures valid; a temporary closure
        // would be gone once the coroutine resumed.
        std::function<QCoro::Task<void>()> call;
        const char *text; // nullptr: succeeds
    } cases[] = {
        {"GET", "/trips/t1/journal-link", 404,
            [&]() -> QCoro::Task<void> { co_await getTripJournalLink(*api, token, trip); }, "errTripShareUnavailable"},
        {"GET", "/trips/t1/journal-link", 403,
            [&]() -> QCoro::Task<void> { co_await getTripJournalLink(*api, token, trip); }, "errTripShareBuddy"},
        {"GET", "/trips/t1/journal-link", 500,
            [&]() -> QCoro::Task<void> { co_await getTripJournalLink(*api, token, trip); }, "errTripShareMint"},
        {"POST", "/trips/t1/journal-link", 500,
            [&]() -> QCoro::Task<void> { co_await mintTripJournalLink(*api, token, trip); }, "errTripShareMint"},
        {"DELETE", "/trips/t1/journal-link", 403,
            [&]() -> QCoro::Task<void> { co_await revokeTripJournalLink(*api, token, trip); }, "errTripShareBuddy"},
        {"DELETE", "/trips/t1/journal-link", 500,
            [&]() -> QCoro::Task<void> { co_await revokeTripJournalLink(*api, token, trip); }, "errTripShareRevoke"},
        {"DELETE", "/trips/t1/journal-link", 200,
            [&]() -> QCoro::Task<void> { co_await revokeTripJournalLink(*api, token, trip); }, nullptr},
        {"POST", "/trips/t1/viewers", 500,
            [&]() -> QCoro::Task<void> { co_await addTripViewer(*api, token, trip, QStringLiteral("u2")); },
            "errTripShareBuddy"},
        {"DELETE", "/trips/t1/viewers/u2", 404,
            [&]() -> QCoro::Task<void> { co_await removeTripViewer(*api, token, trip, QStringLiteral("u2")); },
            "errTripShareUnavailable"},
        {"DELETE", "/trips/t1/viewers/u2", 200,
            [&]() -> QCoro::Task<void> { co_await removeTripViewer(*api, token, trip, QStringLiteral("u2")); },
            nullptr},
        {"DELETE", "/trips/t1/moments/surface/m1/comments/c1", 200,
            [&]() -> QCoro::Task<void> {
                // Deleting a comment succeeds on 204 but not on 200, so this row expects a failure
                // although the status is in the success range. Deleting a moment, further down,
                // accepts both.
                co_await deleteTripMomentComment(*api, token, trip, kind, moment, QStringLiteral("c1"));
            },
            "errTripMomentSocial"},
        {"DELETE", "/trips/t1/moments/surface/m1/comments/c1", 204,
            [&]() -> QCoro::Task<void> {
                co_await deleteTripMomentComment(*api, token, trip, kind, moment, QStringLiteral("c1"));
            },
            nullptr},
        {"DELETE", "/trips/t1/moments/m1", 200,
            [&]() -> QCoro::Task<void> { co_await deleteSurfaceMoment(*api, token, trip, moment); }, nullptr},
        {"DELETE", "/trips/t1/moments/m1", 204,
            [&]() -> QCoro::Task<void> { co_await deleteSurfaceMoment(*api, token, trip, moment); }, nullptr},
        {"DELETE", "/trips/t1/moments/m1", 409,
            [&]() -> QCoro::Task<void> { co_await deleteSurfaceMoment(*api, token, trip, moment); },
            "errTripMomentSave"},
        {"GET", "/trips/t1/moments", 500, [&]() -> QCoro::Task<void> { co_await listTripMoments(*api, token, trip); },
            "errTripMomentLoad"},
        {"GET", "/trips/t1/moments/surface/m1/social", 404,
            [&]() -> QCoro::Task<void> { co_await getTripMomentSocial(*api, token, trip, kind, moment); },
            "errTripMomentSocial"},
    };
    for (const auto &c : cases) {
        const std::string path = c.path;
        // Must precede c.call(), or the request would meet the previous row's script.
        answer(c.method, path.c_str(), c.status);
        const std::string label = std::string(c.method) + " " + path + " " + std::to_string(c.status);
        if (!c.text) {
            EXPECT_NO_THROW(run(c.call())) << label;
            continue;
        }
        // The exception keeps the server's status beside the text, even when that status is 200,
        // as in the comment row.
        const ApiException failure = failureOf(c.call());
        EXPECT_EQ(failure.message(), UiCopy::t(c.text)) << label;
        EXPECT_EQ(failure.status(), c.status) << label;
    }
    answer("GET", "/trips/t1/viewers", 500);
    EXPECT_TRUE(run(listTripViewers(*api, token, trip)).isEmpty()) << "the viewer list never fails on a status";
    // Without this the scripted 500 for the same path would still be in place.
    server->clearScripts();
    server->script({.method = "GET",
        .path = "/trips/t1/viewers",
        .status = 200,
        .body = R"({"items":[{"user_id":"u1","name":"Mara"},"x",3]})"});
    // Entries that are not objects are skipped: of the three items, "x" and 3 drop out and Mara
    // remains.
    EXPECT_EQ(run(listTripViewers(*api, token, trip)).size(), 1);
    // No clearing is needed here, as this script is for a different path. An answer with status
    // 200 but an unreadable time surfaces as JsonTypeError, so callers can tell it from a refusal.
    server->script({.method = "GET",
        .path = "/trips/t1/moments/surface/m1/social",
        .status = 200,
        .body = R"({"comments":[{"id":"c1","created_at":"soon"}]})"});
    EXPECT_THROW(run(getTripMomentSocial(*api, token, trip, kind, moment)), json::JsonTypeError);
}

TEST_F(TripJournalCallsTest, AReactionAnswered401IsSentAgainWithTheNewToken)
{
    const CatalogGroup trip = run(createCatalogGroup(*api, token, QStringLiteral("trip"), QStringLiteral("Dahab")));
    const TripMoment moment = run(createSurfaceMoment(
        *api, token, trip.id, {.title = QStringLiteral("Blue Hole"), .occurredAt = QDateTime::currentDateTimeUtc()}));
    // Expiring comes after the setup calls, so the reaction is the first request to meet 401. The
    // log is then emptied to leave only what the reaction causes.
    server->expireAccessTokens();
    server->clearLog();
    const TripMomentSocial social = run(
        putTripMomentReaction(*api, token, trip.id, QStringLiteral("surface"), moment.id, QStringLiteral("thumb")));
    EXPECT_EQ(social.thumbCount(), 1);
    // Filtering by method and path keeps whatever is sent to renew the session out of the count:
    // one refused PUT and one repeat.
    const auto sent = server->requests(
        "PUT", "/trips/" + trip.id.toStdString() + "/moments/surface/" + moment.id.toStdString() + "/reactions");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].header("authorization"), sent[1].header("authorization"));
    // The repeat must carry the token the client now holds, and the same body as the first
    // attempt.
    EXPECT_EQ(sent[1].header("authorization"), "Bearer " + api->accessToken()->toStdString());
    EXPECT_EQ(sent[1].body, R"({"kind":"thumb"})");
}

// The order of the steps matters: Mara's reaction replaces a seeded one, and the counts checked
// for the owner are those before she acts.
TEST_F(TripJournalCallsTest, TheSeededJournalAndWhoMayDoWhat)
{
    server->seedDemoLogbook(demoEmail);
    const CatalogGroup egypt = groupNamed(run(api->listCatalogGroups(token)), QStringLiteral("Egypt 2023"));
    // groupNamed gives an empty id when the trip is not found, so this stops the test before that
    // id is used in further calls.
    ASSERT_FALSE(egypt.id.isEmpty());

    // The owner's journal: the dives and two surface moments with photos,
    // Mara's hearts and comments, one of them answered by the diver.
    const TripMomentList journal = run(listTripMoments(*api, token, egypt.id));
    EXPECT_EQ(journal.items.size(), egypt.diveIds.size() + 2);
    // Points into journal, which stays alive to the end of the test; Mara's calls below use this
    // moment's kind and id too.
    const TripMoment *sunset = momentTitled(journal, QStringLiteral("Sunset on the top deck"));
    ASSERT_TRUE(sunset);
    EXPECT_EQ(sunset->photoCount, 2);
    EXPECT_TRUE(sunset->coverUrl.has_value());
    EXPECT_EQ(sunset->heartCount, 1);
    EXPECT_EQ(sunset->commentCount, 2);
    const TripMomentSocial sunsetSocial = run(getTripMomentSocial(*api, token, egypt.id, sunset->kind, sunset->id));
    ASSERT_EQ(sunsetSocial.comments.size(), 2);
    EXPECT_EQ(sunsetSocial.comments[0].authorName, QStringLiteral("Mara Lindqvist"));
    // The mine flag depends on who asks: for the demo diver, Mara's comment is not his own, but
    // his reply after it is.
    EXPECT_FALSE(sunsetSocial.comments[0].mine);
    EXPECT_TRUE(sunsetSocial.comments[1].mine);
    const QList<TripViewer> viewers = run(listTripViewers(*api, token, egypt.id));
    ASSERT_EQ(viewers.size(), 1);
    EXPECT_EQ(viewers[0].name, QStringLiteral("Mara Lindqvist"));
    EXPECT_TRUE(viewers[0].chatLinkId.has_value());
    const TripJournalLink link = run(getTripJournalLink(*api, token, egypt.id));
    ASSERT_TRUE(link.usable());

    // Mara, a viewer: sees the trip as shared, reacts and comments, but may
    // not change the trip or its journal.
    const auto mara = signInAs(maraEmail);
    EXPECT_FALSE(groupNamed(run(mara->api->listSharedTrips(mara->token)), QStringLiteral("Egypt 2023")).id.isEmpty());
    const TripMomentComment comment = run(createTripMomentComment(
        *mara->api, mara->token, egypt.id, sunset->kind, sunset->id, QStringLiteral("Again next year?")));
    EXPECT_TRUE(comment.mine);
    // Hearts go from 1 to 0 and thumbs from 0 to 1. The whole map is compared, so the heart entry
    // must remain with a zero.
    EXPECT_EQ(
        run(putTripMomentReaction(*mara->api, mara->token, egypt.id, sunset->kind, sunset->id, QStringLiteral("thumb")))
            .reactions,
        (QMap<QString, qint64>{{QStringLiteral("heart"), 0}, {QStringLiteral("thumb"), 1}}))
        << "one reaction per user: the thumb replaces her heart";
    // copyWith changes just the name, so the refusal is for an ordinary rename by someone who may
    // only view.
    EXPECT_EQ(failureText(patchCatalogGroup(*mara->api, mara->token, egypt.copyWith({.name = QStringLiteral("Mine")}))),
        UiCopy::t("errTripSave"));
    // The right to change the trip is checked even when there is nothing to assign.
    EXPECT_EQ(failureOf(assignDivesToTrip(*mara->api, mara->token, {}, egypt.id)).status(), 403);
    EXPECT_EQ(failureOf(createSurfaceMoment(*mara->api, mara->token, egypt.id,
                            {.title = QStringLiteral("x"), .occurredAt = QDateTime::currentDateTimeUtc()}))
                  .status(),
        403);
    EXPECT_EQ(
        failureOf(revokeTripJournalLink(*mara->api, mara->token, egypt.id)).message(), UiCopy::t("errTripShareBuddy"));
    // The owner deletes any comment; the diver's own go too.
    run(deleteTripMomentComment(*api, token, egypt.id, sunset->kind, sunset->id, comment.id));

    // A stranger sees nothing of it.
    server->createUser("stranger@example.test", "a long password 1");
    // The account has to be created first, since signInAs relies on a sign-in answer that holds a
    // token.
    const auto stranger = signInAs("stranger@example.test");
    // A stranger gets 404 where a viewer's forbidden change gets 403, so the answer does not
    // reveal that the trip exists.
    EXPECT_EQ(failureOf(listTripMoments(*stranger->api, stranger->token, egypt.id)).status(), 404);
    EXPECT_TRUE(run(stranger->api->listSharedTrips(stranger->token)).isEmpty());

    // Komodo, Mara's trip shared with the demo diver: read, react, comment; not write.
    const CatalogGroup komodo = groupNamed(run(api->listSharedTrips(token)), QStringLiteral("Komodo with Mara"));
    ASSERT_FALSE(komodo.id.isEmpty());
    const TripMomentList komodoJournal = run(listTripMoments(*api, token, komodo.id));
    const TripMoment *rinca = momentTitled(komodoJournal, QStringLiteral("Komodo dragons on Rinca"));
    ASSERT_TRUE(rinca);
    // The total of 1 means that the diver's own heart is the only one on this moment.
    EXPECT_EQ(run(putTripMomentReaction(*api, token, komodo.id, rinca->kind, rinca->id, QStringLiteral("heart")))
                  .heartCount(),
        1);
    const TripMomentComment mine
        = run(createTripMomentComment(*api, token, komodo.id, rinca->kind, rinca->id, QStringLiteral("Big lizards!")));
    // A viewer may delete a comment of their own, though changing or deleting the moment itself is
    // refused below.
    run(deleteTripMomentComment(*api, token, komodo.id, rinca->kind, rinca->id, mine.id));
    // The original time is sent back unchanged, so the attempted change is only the title.
    EXPECT_EQ(failureOf(patchSurfaceMoment(*api, token, komodo.id, rinca->id,
                            {.title = QStringLiteral("Mine"), .occurredAt = rinca->occurredAt}))
                  .status(),
        403);
    EXPECT_EQ(failureOf(deleteSurfaceMoment(*api, token, komodo.id, rinca->id)).status(), 403);
}

TEST_F(TripJournalCallsTest, ARevokedLinkIsGoneAndANewMintGivesANewAddress)
{
    const CatalogGroup trip = run(createCatalogGroup(*api, token, QStringLiteral("trip"), QStringLiteral("Zanzibar")));
    // A trip whose link was never minted reads as inactive instead of failing with an error.
    EXPECT_FALSE(run(getTripJournalLink(*api, token, trip.id)).active);
    const TripJournalLink first = run(mintTripJournalLink(*api, token, trip.id));
    ASSERT_TRUE(first.usable());
    EXPECT_EQ(first.title, QStringLiteral("Zanzibar"));
    EXPECT_EQ(run(mintTripJournalLink(*api, token, trip.id)).url, first.url) << "minting a live link keeps it";
    // The url is optional; the usable() assertion above is what allows it to be dereferenced.
    EXPECT_EQ(statusOf(*api, token, *first.url), 200);

    run(revokeTripJournalLink(*api, token, trip.id));
    EXPECT_FALSE(run(getTripJournalLink(*api, token, trip.id)).active);
    // The address taken before the revocation is tried again, which shows that the page itself is
    // closed and not just the flag in the record.
    EXPECT_EQ(statusOf(*api, token, *first.url), 404);

    const TripJournalLink second = run(mintTripJournalLink(*api, token, trip.id));
    ASSERT_TRUE(second.usable());
    EXPECT_NE(second.url, first.url);
    EXPECT_EQ(statusOf(*api, token, *second.url), 200);
    // Minting again does not revive the old address: whoever holds only that one stays shut out.
    EXPECT_EQ(statusOf(*api, token, *first.url), 404);

    // Viewers: only a linked buddy; removing them takes the trip away again.
    server->createUser("buddy@example.test", "another good password");
    const QString buddyId = QString::fromStdString(server->userId("buddy@example.test"));
    // At this point the account exists but is not linked to any of the owner's buddies, so adding
    // it is refused.
    EXPECT_EQ(failureOf(addTripViewer(*api, token, trip.id, buddyId)).message(), UiCopy::t("errTripShareBuddy"));
    run(createBuddy(*api, token, {.name = QStringLiteral("Bo")}));
    // The link is written straight into the database. After that, the same addTripViewer call that
    // was just refused succeeds.
    server->exec("UPDATE buddies SET linked_user_id = '" + buddyId.toStdString() + "' WHERE name = 'Bo'");
    EXPECT_EQ(run(addTripViewer(*api, token, trip.id, buddyId)).userId, buddyId);
    const auto buddy = signInAs("buddy@example.test");
    EXPECT_EQ(run(buddy->api->listSharedTrips(buddy->token)).size(), 1);
    run(removeTripViewer(*api, token, trip.id, buddyId));
    // The buddy's session is the same as before, so the trip disappears without a new sign-in.
    EXPECT_TRUE(run(buddy->api->listSharedTrips(buddy->token)).isEmpty());
}

TEST_F(TripJournalCallsTest, TheTripsViewersReadItsMomentsPhotosAndNoOneElseDoes)
{
    server->seedDemoLogbook(demoEmail);
    const CatalogGroup egypt = groupNamed(run(api->listCatalogGroups(token)), QStringLiteral("Egypt 2023"));
    ASSERT_FALSE(egypt.id.isEmpty());
    const TripMomentList journal = run(listTripMoments(*api, token, egypt.id));
    const TripMoment *sunset = momentTitled(journal, QStringLiteral("Sunset on the top deck"));
    ASSERT_TRUE(sunset);
    // The kind of record that photos are attached to and listed for; it goes with the moment's id
    // in the media calls below.
    const QString moment = QStringLiteral("trip_moment");

    // A new photo goes up and onto the moment in two steps; the moment counts it.
    const QString added = run(api->uploadMediaBytes(token, "jpeg", QStringLiteral("image/jpeg"), QStringLiteral("a.jpg")));
    // Attaching needs the id returned by the upload, so the order of the two calls is fixed.
    run(api->attachUploaded(token, sunset->id, moment, added, QStringLiteral("gallery"), std::nullopt));
    // The journal read earlier is a snapshot that still says 2 photos, so the list is fetched
    // again. It goes into a new variable because sunset still points into the old one.
    const TripMomentList recounted = run(listTripMoments(*api, token, egypt.id));
    const TripMoment *counted = momentTitled(recounted, sunset->title);
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->photoCount, 3);

    const QList<DiveMediaItem> owned = run(api->listEntityMedia(token, sunset->id, moment));
    ASSERT_EQ(owned.size(), 3);
    // One address built from the photo's id, requested below with different accounts' tokens, so
    // that only the rights of the reader vary.
    const QString content = api->endpoint(QStringLiteral("/media/") + added + QStringLiteral("/content")).toString();

    // Mara views the trip: she lists the same photos and reads them.
    const auto mara = signInAs(maraEmail);
    const QList<DiveMediaItem> seen = run(mara->api->listEntityMedia(mara->token, sunset->id, moment));
    // An assertion, not an expectation: the loop below indexes both lists by the same position and
    // would run past the shorter one.
    ASSERT_EQ(seen.size(), owned.size());
    for (qsizetype i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].id, owned[i].id);
    EXPECT_EQ(statusOf(*mara->api, mara->token, content), 200);
    // She cannot put her own photo on the diver's moment.
    const QString hers
        = run(mara->api->uploadMediaBytes(mara->token, "jpeg", QStringLiteral("image/jpeg"), QStringLiteral("b.jpg")));
    // Uploading her own photo works; the refusal comes at the second step, when it is to be put on
    // a moment she may only view.
    EXPECT_EQ(failureText(mara->api->attachUploaded(
                  mara->token, sunset->id, moment, hers, QStringLiteral("gallery"), std::nullopt)),
        UiCopy::t("errPhotoLink"));

    // A stranger lists nothing and reads nothing.
    server->createUser("stranger@example.test", "a long password 1");
    const auto stranger = signInAs("stranger@example.test");
    // Listing answers a stranger with an empty list, while reading a known photo address gives
    // 404.
    EXPECT_TRUE(run(stranger->api->listEntityMedia(stranger->token, sunset->id, moment)).isEmpty());
    EXPECT_EQ(statusOf(*stranger->api, stranger->token, content), 404);

    // Once Mara no longer views the trip, the photos are gone for her too.
    run(removeTripViewer(*api, token, egypt.id, QString::fromStdString(server->userId(maraEmail))));
    // Her token and the address are the ones that gave 200 before, so access follows the trip's
    // current viewers and not what was allowed at sign-in.
    EXPECT_EQ(statusOf(*mara->api, mara->token, content), 404);
    EXPECT_TRUE(run(mara->api->listEntityMedia(mara->token, sunset->id, moment)).isEmpty());
}
