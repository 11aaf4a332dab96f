// Offers to take a dive over, hearts and sightings against the local API server.

#include "api/api_exception.h"
#include "api/dive_records.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

// Adds nothing to the signed-in fixture; it gives these tests a suite name of their own.
class DiveSocialCallsTest : public SignedInServerTest
{
};

// Walks one offer through two accounts: the signed-in diver offers a dive, then the buddy lists
// the offer, accepts it and finds the dive in their own logbook. The order matters, because the
// last two checks rely on the offer being used up.
TEST_F(DiveSocialCallsTest, AnOfferReachesTheBuddyWhoTakesItOver)
{
    server->createUser("buddy@example.test", "another good password");
    const QString buddyId = QString::fromStdString(server->userId("buddy@example.test"));
    // The dive is written straight into the server's table, so no client call for creating dives
    // is involved. The start is given twice and both must agree: 1726305000000 ms is
    // 2024-09-14T09:10:00Z, the same instant as started_at in the JSON body.
    server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, created_at) VALUES ('dive-1', '"
        + server->userId(demoEmail) + R"(', '{"started_at":"2024-09-14T09:10:00Z","max_depth_m":18.5}', 1, )"
        + "1726305000000, 2400, 0)");
    // One id belongs to an account and one does not. The call still succeeds, and the body checked
    // next shows that the client passes both ids on unfiltered, in the order given.
    run(api->inviteDiveAdopt(token, true, {buddyId, QStringLiteral("not-an-account")}, QStringLiteral("dive-1")));
    EXPECT_EQ(server->requestLog().back().body,
        R"({"buddy_ids":[")" + buddyId.toStdString() + R"(","not-an-account"],"allow_media":true})");

    // The buddy gets an engine and a client of their own, so queued work and offline data stay
    // apart from the first diver's. The media cache is shared between the two clients.
    OfflineEngine buddyOffline;
    TestApi buddy(buddyOffline, mediaCache.get());
    // The session comes from a sign-in answer handed over by the test server, so the buddy's
    // client sends no sign-in request. The dereference requires that answer to hold an access
    // token.
    const QString buddyToken
        = *buddy.sessionFromBody(QByteArray::fromStdString(server->signInAnswer("buddy@example.test"))).accessToken;
    const QList<DiveAdoptInvite> invites = run(buddy.listDiveAdopts(buddyToken));
    ASSERT_EQ(invites.size(), 1);
    EXPECT_TRUE(invites[0].allowMedia);
    EXPECT_EQ(invites[0].startedAt, QDateTime::fromString(QStringLiteral("2024-09-14T09:10:00Z"), Qt::ISODate));
    // The returned id is that of the dive in the buddy's logbook, which is why it is compared with
    // the listed item below rather than with dive-1.
    const QString adopted = run(buddy.acceptDiveAdopt(buddyToken, invites[0].id));
    EXPECT_FALSE(adopted.isEmpty());
    const DiveListResult logbook = run(buddy.listDives(buddyToken));
    ASSERT_EQ(logbook.items.size(), 1);
    EXPECT_EQ(logbook.items[0].id, adopted);
    EXPECT_TRUE(run(buddy.listDiveAdopts(buddyToken)).isEmpty());
    // An accepted offer can no longer be declined: the server refuses, and the client reports its
    // text for a failed rejection.
    EXPECT_EQ(failureTextWithoutStatus(buddy.declineDiveAdopt(buddyToken, invites[0].id)), UiCopy::t("errAdoptReject"));
}

TEST_F(DiveSocialCallsTest, AdoptAnswersAndRefusals)
{
    // Scripted answers stand in for the server's own, which allows shapes it might not produce. A
    // numeric id is turned into text, so 42 comes back as "42", while a body that is no object
    // throws.
    server->script(
        {.method = "POST", .path = "/me/dive-adopts/i1/accept", .status = 200, .body = R"({"adopted_dive_id":42})"});
    EXPECT_EQ(run(api->acceptDiveAdopt(token, QStringLiteral("i1"))), QStringLiteral("42"));
    server->script({.method = "POST", .path = "/me/dive-adopts/i1/accept", .status = 200, .body = "[]"});
    EXPECT_THROW(run(api->acceptDiveAdopt(token, QStringLiteral("i1"))), json::JsonTypeError);

    // Shows which oddities an offer tolerates. A numeric id becomes text and a missing one becomes
    // the text "null". Media is allowed for a JSON true, so neither 1 nor "true" counts. A start
    // that is text but no date leaves the field empty instead of failing the list.
    server->script({.method = "GET",
        .path = "/me/dive-adopts",
        .status = 200,
        .body = R"([{"id":7,"allow_media":1,"started_at":"not a date"},{"allow_media":"true"}])"});
    const QList<DiveAdoptInvite> invites = run(api->listDiveAdopts(token));
    ASSERT_EQ(invites.size(), 2);
    EXPECT_EQ(invites[0].id, QStringLiteral("7"));
    EXPECT_FALSE(invites[0].allowMedia);
    EXPECT_FALSE(invites[0].startedAt.has_value());
    EXPECT_EQ(invites[1].id, QStringLiteral("null"));
    EXPECT_FALSE(invites[1].allowMedia);
    // Wrong JSON types are not tolerated: a number as start, a fraction as duration, text as depth
    // or an element that is no object makes the whole list throw.
    for (const char *bad : {R"([{"started_at":5}])", R"([{"duration_s":1.5}])", R"([{"max_depth_m":"x"}])", "[3]"}) {
        server->script({.method = "GET", .path = "/me/dive-adopts", .status = 200, .body = bad});
        EXPECT_THROW(run(api->listDiveAdopts(token)), json::JsonTypeError) << bad;
    }
    // A top-level object is read as no offers at all, even though a bad element inside a list
    // throws.
    server->script({.method = "GET", .path = "/me/dive-adopts", .status = 200, .body = R"({"items":[]})"});
    EXPECT_TRUE(run(api->listDiveAdopts(token)).isEmpty());

    // With times at -1 this refusal answers every path for the rest of the test, so it has to come
    // after the scripted successes.
    server->script({.method = "*", .path = "/*", .status = 500, .body = "{}", .times = -1});
    EXPECT_EQ(failureTextWithoutStatus(api->inviteDiveAdopt(token, false, {}, QStringLiteral("d"))),
        UiCopy::t("errAdoptInvite"));
    EXPECT_EQ(failureTextWithoutStatus(api->listDiveAdopts(token)), UiCopy::t("errInvitesLoad"));
    EXPECT_EQ(failureTextWithoutStatus(api->acceptDiveAdopt(token, QStringLiteral("i"))), UiCopy::t("errAdoptAccept"));
}

// Hearting twice leaves the count at 1, and clearing brings it back to 0, so repeating the call
// does no harm to the count.
TEST_F(DiveSocialCallsTest, HeartsCountPerDiveAndDiver)
{
    const DiveHeart set = run(api->setDiveHeart(token, QStringLiteral("dive-1")));
    EXPECT_EQ(set, (DiveHeart{1, true}));
    // The request declares JSON but carries no body; the path and the token say everything the
    // server needs.
    const auto put = server->requests("PUT", "/dives/dive-1/heart").at(0);
    EXPECT_EQ(put.header("content-type"), "application/json");
    EXPECT_TRUE(put.body.empty());
    EXPECT_EQ(run(api->setDiveHeart(token, QStringLiteral("dive-1"))), (DiveHeart{1, true}));
    EXPECT_EQ(run(api->clearDiveHeart(token, QStringLiteral("dive-1"))), (DiveHeart{0, false}));

    // Missing fields fall back instead of failing: without a count it is 0, and without the
    // diver's own flag it is false. A 202 is accepted like a 200, and an array as body yields {0,
    // false}.
    const struct
    {
        int status;
        const char *body;
        DiveHeart heart;
    } answers[] = {{200, R"({"heart_count":3})", {3, false}}, {202, "[1,2]", {0, false}}};
    for (const auto &a : answers) {
        server->script({.method = "PUT", .path = "/dives/d/heart", .status = a.status, .body = a.body});
        EXPECT_EQ(run(api->setDiveHeart(token, QStringLiteral("d"))), a.heart) << a.body;
    }
    server->script({.method = "DELETE", .path = "/dives/d/heart", .status = 404, .body = "{}"});
    EXPECT_EQ(failureTextWithoutStatus(api->clearDiveHeart(token, QStringLiteral("d"))), UiCopy::t("errHeartSave"));
    // An empty body is not covered by those fallbacks. It throws a type error even though the
    // status is a success.
    server->script({.method = "DELETE", .path = "/dives/d/heart", .status = 200, .body = ""});
    EXPECT_THROW(run(api->clearDiveHeart(token, QStringLiteral("d"))), json::JsonTypeError);
}

// Uses the server's own species data for the full round: add, list, delete, then two refusals, one
// for a sighting already gone and one for an unknown species.
TEST_F(DiveSocialCallsTest, SightingsAreAddedListedAndDeleted)
{
    const QString dive = QStringLiteral("dive-1");
    const DiveSighting added = run(api->addSighting(token, dive, QStringLiteral("taxon-chelonia-mydas")));
    EXPECT_EQ(server->requestLog().back().body, R"({"taxon_id":"taxon-chelonia-mydas"})");
    EXPECT_EQ(added.taxon.scientificName, QStringLiteral("Chelonia mydas"));
    EXPECT_EQ(added.taxon.kingdom, QStringLiteral("animalia"));

    QList<DiveSighting> listed = run(api->listSightings(token, dive));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, added.id);
    run(api->deleteSighting(token, dive, added.id));
    EXPECT_TRUE(run(api->listSightings(token, dive)).isEmpty());
    EXPECT_EQ(failureTextWithoutStatus(api->deleteSighting(token, dive, added.id)), UiCopy::t("errTaxonDelete"));
    EXPECT_EQ(failureTextWithoutStatus(api->addSighting(token, dive, QStringLiteral("no-such-species"))),
        UiCopy::t("errTaxonAdd"));
}

TEST_F(DiveSocialCallsTest, SightingAnswersOutsideTheRules)
{
    // A complete taxon shared by the bodies below, so that what differs between them is the
    // sighting around it or the status.
    const std::string taxon = R"("taxon":{"id":"t1","scientific_name":"Octopus vulgaris"})";
    // A refused listing gives an empty list rather than an error, and so does an object where a
    // list is expected. Callers therefore cannot tell either case from a dive without sightings.
    server->script({.method = "GET", .path = "/dives/d/sightings", .status = 403, .body = "[]"});
    EXPECT_TRUE(run(api->listSightings(token, QStringLiteral("d"))).isEmpty());
    server->script({.method = "GET", .path = "/dives/d/sightings", .status = 200, .body = "{}"});
    EXPECT_TRUE(run(api->listSightings(token, QStringLiteral("d"))).isEmpty());
    // The bare 1 is skipped and the sighting beside it is kept, so the size is 1 and not 2.
    server->script({.method = "GET",
        .path = "/dives/d/sightings",
        .status = 200,
        .body = R"([1,{"id":"s1","dive_id":"d",)" + taxon + "}]"});
    EXPECT_EQ(run(api->listSightings(token, QStringLiteral("d"))).size(), 1);
    // Skipping applies to elements that are no object. A sighting object without its dive_id makes
    // the listing throw.
    server->script(
        {.method = "GET", .path = "/dives/d/sightings", .status = 200, .body = R"([{"id":"s1",)" + taxon + "}]"});
    EXPECT_THROW(run(api->listSightings(token, QStringLiteral("d"))), json::JsonTypeError) << "no dive_id";

    // The body is a complete sighting, so the status alone causes the failure: a 200 does not
    // count as a created sighting.
    server->script({.method = "POST",
        .path = "/dives/d/sightings",
        .status = 200,
        .body = R"({"id":"s1","dive_id":"d",)" + taxon + "}"});
    EXPECT_EQ(failureTextWithoutStatus(api->addSighting(token, QStringLiteral("d"), QStringLiteral("t1"))),
        UiCopy::t("errTaxonAdd"));
    // The same holds for deleting: a 200 is reported as a failure, although the code is a success
    // in HTTP terms.
    server->script({.method = "DELETE", .path = "/dives/d/sightings/s1", .status = 200, .body = "{}"});
    EXPECT_EQ(failureTextWithoutStatus(api->deleteSighting(token, QStringLiteral("d"), QStringLiteral("s1"))),
        UiCopy::t("errTaxonDelete"));
}
