// Buddy links and shares against the local API server, with its seeded buddies.

#include "api/buddy_records.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

// Exercises listing buddy links and sharing dives as a signed-in diver, checking both the parsed
// result and the exact request. Tests on seeded data use the server's own answers, and where
// needed add rows through SQL before calling the client. The others script an answer to pin down
// how the client treats odd statuses and JSON types. The token passed to the calls comes from the
// base fixture.
class BuddyCallsTest : public SignedInServerTest
{
protected:
    QString idOf(const char *email) { return QString::fromStdString(server->userId(email)); }

    // A dive of the signed-in diver, stored on the server.
    void addDive(const std::string &id)
    {
        // Writes the row directly, so no request enters the log. The owner matters: a dive
        // belonging to another user yields no grant, as the sharing test shows with dive-x.
        server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, created_at) VALUES ('" + id + "', '"
            + server->userId(demoEmail) + "', '{}', 1, 0, 0)");
    }
};

TEST_F(BuddyCallsTest, AcceptedFilterReadsTheSeededBuddies)
{
    const QList<BuddyLinkItem> links = run(api->listBuddyLinks(token, QStringLiteral("accepted")));
    const auto sent = server->requests("GET", "/buddy-links");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "status=accepted");

    // The checks below go by index, so the size is asserted first; they also depend on the order
    // in which the server lists the links.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].peerUserId, idOf("mara.lindqvist@kestrovane.local"));
    EXPECT_EQ(links[0].peerDisplayName, QStringLiteral("Mara Lindqvist"));
    EXPECT_EQ(links[0].direction, QStringLiteral("outbound"));
    // The mask keeps the first letter and the domain: "mara.lindqvist" is reduced to "m***".
    EXPECT_EQ(links[0].peerEmailMasked, QStringLiteral("m***@kestrovane.local"));
    EXPECT_TRUE(links[0].peerAvatarMediaId.has_value());
    EXPECT_TRUE(links[0].avatarBytes.has_value()) << "the peer's profile picture, fetched with the list";
    EXPECT_TRUE(links[0].createdAt.has_value());
    EXPECT_EQ(links[1].peerDisplayName, QStringLiteral("Tobias Reyes"));
    EXPECT_TRUE(links[1].isInbound());
    for (const BuddyLinkItem &link : links)
        EXPECT_EQ(link.status, QStringLiteral("accepted"));

    // Without a filter the waiting invitation comes too, and no status is sent.
    const QList<BuddyLinkItem> all = run(api->listBuddyLinks(token));
    // The filtered request is still in the log, so the newest entry is the one to look at.
    EXPECT_EQ(server->requests("GET", "/buddy-links").back().query, "");
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[2].status, QStringLiteral("pending"));
    EXPECT_EQ(all[2].peerDisplayName, QStringLiteral("Ines Okafor"));
    EXPECT_TRUE(all[2].isInbound());
}

TEST_F(BuddyCallsTest, SeedingTwiceAddsNoSecondLink)
{
    server->seedDemo(demoEmail, demoPassword);
    // Three is the seeded total, two accepted links and one pending; a second seeding that added
    // rows would raise it.
    EXPECT_EQ(run(api->listBuddyLinks(token)).size(), 3);
}

TEST_F(BuddyCallsTest, AnswersThatAreNoListGiveNoLinks)
{
    // None of these throws. An object that wraps its list in "items" is not unpacked, and error
    // statuses give the same empty result as a null body.
    const struct
    {
        int status;
        const char *body;
    } cases[] = {{200, R"({"items":[{"id":"l1"}]})"}, {200, "null"}, {500, "[]"}, {404, R"({"detail":"Not found"})"}};
    for (const auto &c : cases) {
        server->script({.method = "GET", .path = "/buddy-links", .status = c.status, .body = c.body});
        EXPECT_TRUE(run(api->listBuddyLinks(token, QStringLiteral("accepted"))).isEmpty()) << c.body;
    }
}

TEST_F(BuddyCallsTest, LinkDefaultsAndUnreadableLinks)
{
    // Bound before the read because the fallback name is chosen while the answer is parsed.
    UiCopy::bind(QStringLiteral("fr"));
    server->script({.method = "GET",
        .path = "/buddy-links",
        .status = 200,
        .body = R"([3, {"id":"l1","peer_display_name":null,"created_at":"not a date"}])"});
    const QList<BuddyLinkItem> links = run(api->listBuddyLinks(token));
    // Restored before the checks, which shows that the name was stored as text and is not looked
    // up again, and keeps French from reaching later tests.
    UiCopy::bind(QStringLiteral("en"));
    // The bare 3 is skipped because it is no object, while the sparse link after it is kept and
    // filled with defaults.
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].id, QStringLiteral("l1"));
    EXPECT_EQ(links[0].direction, QStringLiteral("outbound"));
    EXPECT_FALSE(links[0].isInbound());
    EXPECT_EQ(links[0].status, QStringLiteral("pending"));
    EXPECT_EQ(links[0].peerUserId, QString());
    EXPECT_EQ(links[0].peerDisplayName, QString::fromUtf8("Binôme")) << "the language bound when it was read";
    // Text that is no date gives an empty value, whereas a number in the same field throws in the
    // loop below.
    EXPECT_FALSE(links[0].createdAt.has_value());

    // A missing id or a field of the wrong type fails the whole read. A null display name was
    // accepted above, but a list in its place is not.
    for (const char *bad : {R"([{"peer_user_id":"u"}])", R"([{"id":7}])", R"([{"id":"l","status":1}])",
             R"([{"id":"l","peer_display_name":["x"]}])", R"([{"id":"l","created_at":5}])"}) {
        server->script({.method = "GET", .path = "/buddy-links", .status = 200, .body = bad});
        EXPECT_THROW(run(api->listBuddyLinks(token)), json::JsonTypeError) << bad;
    }
}

TEST_F(BuddyCallsTest, SharingADiveSendsTheKeysInOrderAndCountsTheGrants)
{
    addDive("dive-1");
    const QString mara = idOf("mara.lindqvist@kestrovane.local");
    const QString ines = idOf("ines.okafor@kestrovane.local"); // only invited: skipped
    // The result is the server's count of new grants, not the number of buddies sent: two go out
    // and one is granted.
    EXPECT_EQ(run(api->createShares(token, {QStringLiteral("dive-1")}, {mara, ines})), 1);
    // The body is compared as text, so key order counts, and an empty list such as the sites here
    // must be left out entirely.
    EXPECT_EQ(server->requestLog().back().body,
        R"({"grantee_user_ids":[")" + mara.toStdString() + R"(",")" + ines.toStdString()
            + R"("],"dive_ids":["dive-1"],"all_dives":false})");
    EXPECT_EQ(server->requestLog().back().header("content-type"), "application/json");
    // Granted once: the same share again makes no new grant.
    EXPECT_EQ(run(api->createShares(token, {QStringLiteral("dive-1")}, {mara})), 0);

    // All dives: no dive or site list is sent.
    const QString tobias = idOf("tobias.reyes@kestrovane.local");
    EXPECT_EQ(run(api->createShares(token, {}, {tobias}, {}, true)), 1);
    EXPECT_EQ(server->requestLog().back().body,
        R"({"grantee_user_ids":[")" + tobias.toStdString() + R"("],"all_dives":true})");
    // The fourth argument holds the site ids. With no dives given, dive_ids is absent, yet
    // all_dives is still sent as false.
    EXPECT_EQ(run(api->createShares(token, {}, {tobias}, {QStringLiteral("site-9")})), 1);
    EXPECT_EQ(server->requestLog().back().body,
        R"({"grantee_user_ids":[")" + tobias.toStdString() + R"("],"site_ids":["site-9"],"all_dives":false})");

    // Someone else's dive is not granted.
    server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, created_at) VALUES ('dive-x', '"
        + server->userId("tobias.reyes@kestrovane.local") + "', '{}', 1, 0, 0)");
    // The call does not fail for a dive the diver does not own; it reports 0 grants.
    EXPECT_EQ(run(api->createShares(token, {QStringLiteral("dive-x")}, {mara})), 0);
}

TEST_F(BuddyCallsTest, ShareRefusalsAndAnswers)
{
    const struct
    {
        int status;
        const char *body;
        // Names the copy entry expected for the refusal. A 403 gives the confirm-your-email text
        // even for an unrelated detail, and a 201 counts as a failure although its body reports a
        // grant.
        const char *key;
    } refusals[] = {{403, R"({"detail":"Something else"})", "errConfirmEmailShareGeneric"},
        {201, R"({"granted":1})", "errShareFail"}, {500, "{}", "errShareFail"}, {422, "{}", "errShareFail"}};
    for (const auto &c : refusals) {
        server->script({.method = "POST", .path = "/shares", .status = c.status, .body = c.body});
        EXPECT_EQ(failureTextWithoutStatus(api->createShares(token, {QStringLiteral("d")}, {QStringLiteral("u")})),
            UiCopy::t(c.key))
            << c.status;
    }
    server->script({.method = "POST", .path = "/shares", .status = 200, .body = "{}"});
    // An absent count reads as 0, and so does the null in the next answer.
    EXPECT_EQ(run(api->createShares(token, {QStringLiteral("d")}, {QStringLiteral("u")})), 0);
    server->script({.method = "POST", .path = "/shares", .status = 200, .body = R"({"granted":null})"});
    EXPECT_EQ(run(api->createShares(token, {QStringLiteral("d")}, {QStringLiteral("u")})), 0);
    // A body that is no object, a fraction and a number in quotes all throw, so a malformed count
    // is never rounded or converted.
    for (const char *bad : {"[]", R"({"granted":1.5})", R"({"granted":"2"})"}) {
        server->script({.method = "POST", .path = "/shares", .status = 200, .body = bad});
        EXPECT_THROW(run(api->createShares(token, {QStringLiteral("d")}, {QStringLiteral("u")})), json::JsonTypeError)
            << bad;
    }
}

TEST_F(BuddyCallsTest, AnUnconfirmedSharerIsRefused)
{
    addDive("dive-1");
    // The flag is cleared after the sign-in, so the refusal depends on the account's state at the
    // time of sharing, not at login.
    server->exec("UPDATE users SET email_verified = 0 WHERE email = 'diver@example.test'");
    EXPECT_EQ(failureTextWithoutStatus(
                  api->createShares(token, {QStringLiteral("dive-1")}, {idOf("mara.lindqvist@kestrovane.local")})),
        UiCopy::t("errConfirmEmailShareGeneric"));
    // The last logged request is the POST, so the refusal came from the server and not from a
    // check in the client.
    EXPECT_EQ(server->requestLog().back().method, "POST");
}
