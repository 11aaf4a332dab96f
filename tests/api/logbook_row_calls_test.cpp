// The calls of the logbook's site, dive centre and buddy rows against the
// local API server: its own rules first, scripted refusals for the texts.

#include "api/api_exception.h"
#include "api/buddy_records.h"
#include "api/logbook_records.h"
#include "api/logbook_row_records.h"
#include "api/user_site.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

namespace {

// The base fixture supplies the local server, the api client and the token that these tests pass
// to each call.
class LogbookRowCallsTest : public SignedInServerTest
{
protected:
    // Lists the sites again at each call, so the result shows what the server holds at that moment
    // and not an earlier snapshot. The first site of that name wins; nullopt means that no site
    // has it.
    std::optional<UserSite> site(const QString &name)
    {
        for (const UserSite &s : run(api->listMySites(token))) {
            if (s.name == name)
                return s;
        }
        return std::nullopt;
    }
};

TEST_F(LogbookRowCallsTest, DeletingASiteUnlinksItsDivesAndKeepsThem)
{
    // The demo logbook brings the dives. Without a site whose diveCount is above 0 the ASSERT
    // below ends the test.
    server->seedDemoLogbook(demoEmail);
    std::optional<UserSite> dived;
    // The loop has no break, so the last site with dives is the one taken.
    for (const UserSite &s : run(api->listMySites(token))) {
        if (s.diveCount > 0)
            dived = s;
    }
    ASSERT_TRUE(dived);
    const QList<DiveListItem> linked = run(api->listSiteLinkedDives(token, dived->id));
    // diveCount is above 0 here, so equal sizes also guarantee that first() below has an element.
    ASSERT_EQ(linked.size(), dived->diveCount);
    EXPECT_FALSE(linked.first().id.isEmpty());
    EXPECT_TRUE(linked.first().number.has_value());
    EXPECT_TRUE(linked.first().startedAt.isValid());
    const qint64 before = run(api->listDives(token)).total;

    run(api->deleteSite(token, dived->id));
    // A name does not identify a site: this passes when the name is gone, and also when it now
    // belongs to a site with another id.
    EXPECT_FALSE(site(dived->name).has_value() && site(dived->name)->id == dived->id);
    EXPECT_EQ(run(api->listDives(token)).total, before) << "the dives stay";
    EXPECT_EQ(failureTextWithoutStatus(api->listSiteLinkedDives(token, dived->id)), UiCopy::t("errDivesLoad"))
        << "a gone site has no list, not an empty one";
    // Deleting the same site twice is a refusal, not a silent success.
    EXPECT_EQ(failureText(api->deleteSite(token, dived->id)), UiCopy::t("errSiteDelete"));
}

TEST_F(LogbookRowCallsTest, SuggestingFollowsTheCataloguesRules)
{
    const std::optional<UserSite> complete = site(QStringLiteral("Blue Hole Dahab"));
    const std::optional<UserSite> incomplete = site(QStringLiteral("Oostvoornse Meer"));
    // Both sites are dereferenced from here on, so the test must stop if either is not listed.
    ASSERT_TRUE(complete && incomplete);
    EXPECT_TRUE(complete->isReadyForCatalog());
    EXPECT_FALSE(incomplete->isReadyForCatalog());
    EXPECT_EQ(site(QStringLiteral("Silfra"))->catalogSuggestStatus, QStringLiteral("approved"));

    const SiteCatalogSuggestion sent = run(api->suggestSiteForCatalog(token, complete->id));
    // Read this before the next look-up: site() sends a request of its own, which would then be
    // the last one in the log.
    EXPECT_EQ(server->requestLog().back().body, "{}");
    EXPECT_EQ(sent.status, QStringLiteral("pending"));
    EXPECT_EQ(sent.siteId, complete->id);
    EXPECT_EQ(site(complete->name)->catalogSuggestStatus, QStringLiteral("pending"));

    // Refusals carry the server's words and status.
    const ApiException again = failureOf(api->suggestSiteForCatalog(token, complete->id));
    EXPECT_EQ(again.status(), 409);
    EXPECT_EQ(again.message(), QStringLiteral("This site was already suggested."));
    // This site has not been suggested yet, so the 422 comes from its missing data and not from a
    // repeated suggestion.
    EXPECT_EQ(failureOf(api->suggestSiteForCatalog(token, incomplete->id)).status(), 422);
    // The site that just got a 422 now gets the email text, which shows that the server checks the
    // email before it checks whether the site is complete.
    server->exec("UPDATE users SET email_verified = 0");
    EXPECT_EQ(failureText(api->suggestSiteForCatalog(token, incomplete->id)),
        QStringLiteral("Confirm your email first to suggest a site."));

    // Without a detail: the fixed fallback, with the status.
    for (const auto &[status, body] : {std::pair{500, "{}"}, std::pair{500, "<html>Bad gateway</html>"},
             std::pair{409, R"({"detail": "   "})"}, std::pair{400, R"({"detail": null})"}}) {
        // Dropping the earlier scripts leaves this round's answer as the one in force. A detail of
        // blanks or null counts as no detail, and so does a body that is not JSON.
        server->clearScripts();
        server->script({.method = "POST", .path = "/*", .status = status, .body = body});
        const ApiException bare = failureOf(api->suggestSiteForCatalog(token, complete->id));
        EXPECT_EQ(bare.message(), UiCopy::t("errSuggestLocation")) << body;
        EXPECT_EQ(bare.status(), status) << body;
    }
}

TEST_F(LogbookRowCallsTest, ADiveCentreInUseStaysAndAnUnusedOneGoes)
{
    server->seedDemoLogbook(demoEmail);
    QList<DiveSchool> schools = run(api->listDiveSchools(token));
    const auto inUse
        = std::find_if(schools.cbegin(), schools.cend(), [](const DiveSchool &s) { return s.diveCount > 0; });
    ASSERT_NE(inUse, schools.cend());
    // A copy, because schools is assigned again further down and the iterator inUse would then
    // point into the old list.
    const DiveSchool used = *inUse;
    // Each refusal has its own text and neither carries the status.
    EXPECT_EQ(failureTextWithoutStatus(api->deleteDiveSchool(token, used.id)),
        QStringLiteral("Dives are still attached to this dive centre."));

    // The unused centre is written straight into the database. The SELECT takes the owner's id
    // from the users table, so the row belongs to the signed-in diver and shows up in the list.
    server->exec("INSERT INTO operators(id, owner_id, name, created_at) SELECT 'op-unused', id, 'Nobody dives here', 0 "
                 "FROM users WHERE email = 'diver@example.test'");
    run(api->deleteDiveSchool(token, QStringLiteral("op-unused")));
    schools = run(api->listDiveSchools(token));
    EXPECT_TRUE(std::none_of(
        schools.cbegin(), schools.cend(), [](const DiveSchool &s) { return s.id == QLatin1String("op-unused"); }));
    // The refused delete above must have left the used centre in place.
    EXPECT_TRUE(std::any_of(schools.cbegin(), schools.cend(), [&](const DiveSchool &s) { return s.id == used.id; }));
    EXPECT_EQ(failureTextWithoutStatus(api->deleteDiveSchool(token, QStringLiteral("op-unused"))),
        QStringLiteral("Dive centre could not be deleted"));
    // Only 204 deletes: a 200 is a refusal too.
    server->script({.method = "DELETE", .path = "/operators/" + used.id.toStdString(), .status = 200, .body = "{}"});
    // The server's own refusal for this centre would say that dives are attached. The general text
    // shows that the scripted 200 was what the client judged.
    EXPECT_EQ(failureTextWithoutStatus(api->deleteDiveSchool(token, used.id)),
        QStringLiteral("Dive centre could not be deleted"));
}

TEST_F(LogbookRowCallsTest, DeletingABuddyCard)
{
    server->seedDemoLogbook(demoEmail);
    const QList<BuddyFiche> before = run(api->listBuddyFiches(token, false));
    ASSERT_FALSE(before.isEmpty());
    // before keeps the list as it was, so its first id can be used again for the second delete,
    // which must fail.
    run(api->deleteBuddy(token, before.first().id));
    EXPECT_EQ(run(api->listBuddyFiches(token, false)).size(), before.size() - 1);
    EXPECT_EQ(failureText(api->deleteBuddy(token, before.first().id)), UiCopy::t("errBuddyDelete"));
}

TEST_F(LogbookRowCallsTest, OneConversationPerAcceptedLink)
{
    const QList<ChatSummary> chats = run(api->listChats(token));
    const QList<BuddyLinkItem> accepted = run(api->listBuddyLinks(token, QStringLiteral("accepted")));
    // Equal counts and a matching link for each chat are checked together: the counts catch a link
    // without a chat, the loop a chat without a link.
    ASSERT_EQ(chats.size(), accepted.size());
    ASSERT_FALSE(chats.isEmpty());
    for (const ChatSummary &chat : chats) {
        // Link id and peer must match on the same link; two halves from different links do not
        // count.
        EXPECT_TRUE(std::any_of(accepted.cbegin(), accepted.cend(),
            [&](const BuddyLinkItem &link) { return link.id == chat.linkId && link.peerUserId == chat.peerUserId; }));
        EXPECT_FALSE(chat.peerDisplayName.isEmpty());
        EXPECT_TRUE(chat.peerAvatarMediaId.has_value());
    }

    // Any other answer counts as no conversation; a body that is no JSON
    // reaches the caller.
    server->clearScripts();
    server->script({.method = "GET", .path = "/me/chats", .status = 200, .body = "x"});
    EXPECT_THROW(run(api->listChats(token)), json::JsonTypeError);
    // The 500 carries a valid empty list and the 200 an object where a list belongs, so status and
    // shape are tested apart.
    for (const auto &[status, body] : {std::pair{500, "[]"}, std::pair{200, R"({"items":[]})"}}) {
        server->clearScripts();
        server->script({.method = "GET", .path = "/me/chats", .status = status, .body = body});
        EXPECT_TRUE(run(api->listChats(token)).isEmpty()) << status << body;
    }
}

} // namespace
