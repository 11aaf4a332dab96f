// Buddy cards and links, shares, conversations, join codes and notices
// against the local API server: what the calls send, how they read the
// answers (scripted where a status or a body is forced) and what the server
// lets each account do.

#include "api/api_exception.h"
#include "api/buddy_records.h"
#include "api/join_calls.h"
#include "api/join_codes.h"
#include "api/logbook_records.h"
#include "api/logbook_row_records.h"
#include "api/notice_records.h"
#include "api/related_record_calls.h"
#include "api/social_calls.h"
#include "auth/browser_sign_in.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Drops the result of a call so that calls with different results fit one table of std::function.
// An error still passes through the co_await to whoever runs the task. The task is taken by value,
// so it lives in the coroutine's own frame until it ends.
template <typename T> QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Chosen over the template for a call without a result, so the tables can wrap both kinds alike.
QCoro::Task<void> discard(QCoro::Task<void> task)
{
    co_await std::move(task);
}

// Throws when the text is not JSON or not an object, so a slip in a test's own literal shows at
// once.
boost::json::object object(const char *text)
{
    return boost::json::parse(text).as_object();
}

} // namespace

// The inherited api and token belong to the demo account. The helpers here add further accounts,
// which the tests need to see both sides of a link or a share.
class SocialCallsTest : public SignedInServerTest
{
protected:
    // A second client signed in as another account.
    struct Other
    {
        // Declared before the client that is built on it, so it is created first and destroyed
        // last.
        OfflineEngine offline;
        std::unique_ptr<TestApi> api;
        QString token;
    };
    // Takes the server's sign-in answer for the account and reads the session from it, as the
    // client would. The account must exist already. The second client has its own offline engine
    // but shares the media cache of the first.
    std::unique_ptr<Other> signInAs(const std::string &email)
    {
        auto other = std::make_unique<Other>();
        other->api = std::make_unique<TestApi>(other->offline, mediaCache.get());
        // The answer must carry an access token, since it is dereferenced straight away.
        other->token = *other->api->sessionFromBody(QByteArray::fromStdString(server->signInAnswer(email))).accessToken;
        return other;
    }
    QString idOf(const char *email) { return QString::fromStdString(server->userId(email)); }
    // The body of the latest request of any client, so it must be read right after the call in
    // question. The log must not be empty.
    std::string lastBody() { return server->requestLog().back().body; }

    static constexpr const char *maraEmail = "mara.lindqvist@kestrovane.local";
    static constexpr const char *tobiasEmail = "tobias.reyes@kestrovane.local";
    static constexpr const char *inesEmail = "ines.okafor@kestrovane.local";
};

// Pins the exact text of the bodies: which members are sent, in what order, and what becomes of
// blank ones.
TEST_F(SocialCallsTest, BodiesTravelAsTheServerExpectsThem)
{
    // Three kinds of gap in one card: a name with spaces around it, an email of spaces alone, and
    // a null city.
    NewBuddy ann;
    ann.name = QStringLiteral(" Ann ");
    ann.email = QStringLiteral("   ");
    ann.city = QString();
    const NamedEntity created = run(createBuddy(*api, token, ann));
    // A new card is sent without its blank members, and the name is trimmed.
    EXPECT_EQ(lastBody(), R"({"name":"Ann"})");
    EXPECT_EQ(created.name, QStringLiteral("Ann"));

    const BuddyFiche patched = run(patchBuddy(*api, token, created.id, ann));
    // A patch names every member and sends null for each blank one, where creating leaves it out.
    // The same card therefore gives two different bodies.
    EXPECT_EQ(lastBody(),
        R"({"name":"Ann","email":null,"phone":null,"phone_work":null,"certification":null,"cert_number":null,)"
        R"("professional_agency":null,"address":null,"city":null,"country":null,"website":null,"birthday":null,)"
        R"("sex":null})");
    EXPECT_EQ(server->requestLog().back().header("content-type"), "application/json");
    EXPECT_EQ(patched.id, created.id);

    NewBuddy full = ann;
    // A year below 1000 must be padded to four digits to remain an ISO date, as the check of
    // "0987-03-05" shows.
    full.birthday = QDate(987, 3, 5);
    full.city = QStringLiteral(" Ghent ");
    full.sex = QStringLiteral("f");
    const BuddyFiche stored = run(patchBuddy(*api, token, created.id, full));
    EXPECT_EQ(jsonBodyOf(server->requestLog().back()).at("birthday").as_string(), "0987-03-05");
    // The date has made the round trip through the server and back into a QDate.
    EXPECT_EQ(stored.birthday, QDate(987, 3, 5));
    EXPECT_EQ(stored.city, QStringLiteral("Ghent"));
    // The server keeps every member of a new card too.
    full.name = QStringLiteral("Bea");
    full.phone = QStringLiteral("+32 9 123");
    run(createBuddy(*api, token, full));
    // The blank email and the members not set are missing here too, while the given ones keep the
    // order they have in a patch.
    EXPECT_EQ(lastBody(), R"({"name":"Bea","phone":"+32 9 123","city":"Ghent","birthday":"0987-03-05","sex":"f"})");
    const QList<BuddyFiche> fiches = run(api->listBuddyFiches(token, false));
    // Searched by name, because the card created first is in the list as well.
    const auto bea = std::find_if(fiches.cbegin(), fiches.cend(), [](const BuddyFiche &f) { return f.name == "Bea"; });
    ASSERT_NE(bea, fiches.cend());
    EXPECT_EQ(bea->phone, QStringLiteral("+32 9 123"));
    EXPECT_EQ(bea->sex, QStringLiteral("f"));

    // Only the intent, then the dive's members as far as they are given.
    server->script({.method = "POST", .path = "/me/join-codes", .status = 201, .body = "{}"});
    // An empty buddy id and an absent dive id both stay out of the body.
    run(mintJoin(*api, token, {.intent = QStringLiteral("buddy"), .buddyId = QString(), .diveId = std::nullopt}));
    EXPECT_EQ(lastBody(), R"({"intent":"buddy"})");
    server->script({.method = "POST", .path = "/me/join-codes", .status = 201, .body = "{}"});
    run(mintJoin(*api, token,
        {.intent = QStringLiteral("dive"),
            .buddyId = QString(),
            .diveId = QStringLiteral("d1"),
            .role = QStringLiteral("buddy")}));
    EXPECT_EQ(lastBody(), R"({"intent":"dive","dive_id":"d1","role":"buddy"})");

    // The path is a wildcard because the token below holds a slash and a space, which are encoded
    // on the way.
    server->script({.method = "POST", .path = "/me/join/*", .status = 200, .body = "{}"});
    run(api->acceptJoin(token, QStringLiteral("a/b c")));
    // The slash becomes %2F and the space %20, so the token remains a single path segment.
    EXPECT_EQ(server->requestLog().back().rawPath, "/me/join/a%2Fb%20c/accept");
}

// Posts the bodies by hand, because NewBuddy carries its birthday as a QDate and could not express
// these. The three are a day that February does not have, a free text and a number, and the server
// answers each with 422.
TEST_F(SocialCallsTest, ABirthdayThatIsNoDayIsRefused)
{
    for (const char *body : {R"({"name":"X","birthday":"1987-02-30"})", R"({"name":"X","birthday":"5 March"})",
             R"({"name":"X","birthday":7})"}) {
        const HttpResponse answer
            = run(api->authedPost(api->endpoint(QStringLiteral("/buddies")), token, QByteArray(body)));
        EXPECT_EQ(answer.status, 422) << body;
    }
}

// Each case forces one status and body and checks the text the diver sees and the status the error
// keeps. Texts depend on the call as well as the status: a 404 reads differently for accepting an
// invitation, declining it and minting a code.
TEST_F(SocialCallsTest, RefusalsBecomeTheirTexts)
{
    UiCopy::bind(QStringLiteral("en"));
    // The paths in the table are written out with this id, so the two must agree.
    const QString id = QStringLiteral("x1");
    using Call = std::function<QCoro::Task<void>()>;
    // The lambdas start nothing yet. The request goes out when the loop calls them, after the
    // answer for that case has been scripted.
    const auto deleteBuddyCall = [&] { return discard(api->deleteBuddy(token, id)); };
    const auto unlink = [&] { return discard(deleteBuddyLink(*api, token, id)); };
    const auto stopDive = [&] { return discard(revokeDiveShare(*api, token, id, id)); };
    const auto stopSite = [&] { return discard(revokeSiteShare(*api, token, id, id)); };
    const auto invite = [&] { return discard(inviteBuddy(*api, token, QStringLiteral("a@b.example"))); };
    const auto accept = [&] { return discard(acceptBuddyLink(*api, token, id)); };
    const auto reject = [&] { return discard(rejectBuddyLink(*api, token, id)); };
    const auto share = [&] { return discard(api->createShares(token, {id}, {id})); };
    const auto mint = [&] { return discard(mintJoin(*api, token, {.intent = QStringLiteral("group")})); };
    const auto join = [&] { return discard(api->acceptJoin(token, id)); };
    const QString invalidInvite = UiCopy::t("errInviteGone");
    const struct
    {
        Call call;
        const char *method;
        const char *path;
        // A success of another kind counts as a refusal too: a delete answered with 200, shares
        // answered with 201, or an accepted join code answered with 201.
        int status;
        // The server's detail is shown for a 409 on accepting an invitation, "Already answered",
        // but not for a 403 or a 500 there. "Email verification required" is turned into the app's
        // own text even with a 409. Minting knows "group_frozen" and otherwise ignores the detail.
        const char *body;
        QString text;
        // The status that stays on the error for the caller. Where it is empty the error carries
        // the text alone.
        std::optional<int> keptStatus;
    } cases[] = {
        {deleteBuddyCall, "DELETE", "/buddies/x1", 200, "{}", UiCopy::t("errBuddyDelete"), 200},
        {unlink, "DELETE", "/buddy-links/x1", 200, "{}", UiCopy::t("errBuddyUnlink"), std::nullopt},
        {stopDive, "DELETE", "/shares/dives/x1/x1", 200, "{}", UiCopy::t("errShareStop"), std::nullopt},
        {stopSite, "DELETE", "/shares/sites/x1/x1", 200, "{}", UiCopy::t("errShareStopSite"), std::nullopt},
        {invite, "POST", "/buddy-links", 403, "{}", UiCopy::t("errConfirmEmailInviteDiver"), 403},
        {invite, "POST", "/buddy-links", 422, "{}", UiCopy::t("errInviteEmail"), std::nullopt},
        {invite, "POST", "/buddy-links", 429, "{}", UiCopy::t("errInviteQuota"), std::nullopt},
        {invite, "POST", "/buddy-links", 500, "{}", UiCopy::t("errInviteSend"), std::nullopt},
        {accept, "POST", "/buddy-links/x1/accept", 403, R"({"detail":"Group is full"})",
            UiCopy::t("errConfirmEmailFirst"), 403},
        {accept, "POST", "/buddy-links/x1/accept", 404, "{}", UiCopy::t("errInviteGone"), 404},
        {accept, "POST", "/buddy-links/x1/accept", 409, R"({"detail":"Already answered"})",
            QStringLiteral("Already answered"), 409},
        {accept, "POST", "/buddy-links/x1/accept", 500, R"({"detail":"Not found"})", UiCopy::t("errInviteAccept"), 500},
        {accept, "POST", "/buddy-links/x1/accept", 409, R"({"detail":"Email verification required"})",
            UiCopy::t("errConfirmEmailFirst"), 409},
        {reject, "POST", "/buddy-links/x1/reject", 404, R"({"detail":"Not found"})", UiCopy::t("errInviteDecline"),
            std::nullopt},
        {share, "POST", "/shares", 201, R"({"granted":1})", UiCopy::t("errShareFail"), std::nullopt},
        {mint, "POST", "/me/join-codes", 403, R"({"detail":"group_frozen"})", UiCopy::t("errGroupFrozen"),
            std::nullopt},
        {mint, "POST", "/me/join-codes", 403, R"({"detail":"other"})", UiCopy::t("errConfirmEmailInviteBuddy"),
            std::nullopt},
        {mint, "POST", "/me/join-codes", 429, "{}", UiCopy::t("errQrQuota"), std::nullopt},
        {mint, "POST", "/me/join-codes", 404, R"({"detail":"Not found"})", UiCopy::t("errJoinMint404"), std::nullopt},
        {mint, "POST", "/me/join-codes", 500, R"({"detail":"Internal Server Error"})", UiCopy::t("errJoinMint"),
            std::nullopt},
        // The server's own wording stays out: the table's text shows.
        {mint, "POST", "/me/join-codes", 409, R"({"detail":"Code limit reached"})", UiCopy::t("errJoinMint"),
            std::nullopt},
        {mint, "POST", "/me/join-codes", 201, "[]", UiCopy::t("errJoinMint"), std::nullopt},
        {join, "POST", "/me/join/x1/accept", 400, "{}", invalidInvite, std::nullopt},
        {join, "POST", "/me/join/x1/accept", 404, "{}", invalidInvite, std::nullopt},
        {join, "POST", "/me/join/x1/accept", 403, R"({"detail":"group_frozen"})",
            QStringLiteral("This group is frozen."), std::nullopt},
        {join, "POST", "/me/join/x1/accept", 403, "{}", QStringLiteral("Could not link."), std::nullopt},
        {join, "POST", "/me/join/x1/accept", 200, "[]", QStringLiteral("Could not link."), std::nullopt},
        {join, "POST", "/me/join/x1/accept", 201, "{}", QStringLiteral("Could not link."), std::nullopt},
    };
    for (const auto &c : cases) {
        // A script left over from the case before could otherwise answer this one.
        server->clearScripts();
        server->script({.method = c.method, .path = c.path, .status = c.status, .body = c.body});
        // The table holds failures alone, so each call must end in an ApiException.
        const ApiException failure = failureOf(c.call());
        EXPECT_EQ(failure.message(), c.text) << c.path << " " << c.status;
        EXPECT_EQ(failure.status(), c.keptStatus) << c.path << " " << c.status;
    }

    // Successes that read nothing.
    server->script({.method = "POST", .path = "/me/notifications/n1/read", .status = 500, .body = "{}"});
    // Marking a notice as read passes over a refusal: with status 500 this must not throw.
    run(markNotificationRead(*api, token, QStringLiteral("n1")));
    // The body of an accepted invitation is not read, so text that is no JSON does no harm, nor
    // does the empty 204 further down.
    server->script({.method = "POST", .path = "/buddy-links/x1/accept", .status = 200, .body = "not json"});
    run(acceptBuddyLink(*api, token, id));
    server->script({.method = "POST", .path = "/buddy-links/x1/accept", .status = 204});
    run(acceptBuddyLink(*api, token, id));
    server->script({.method = "POST", .path = "/me/chats/x1/read", .status = 204});
    // A 204 has no count to read, which gives 0.
    EXPECT_EQ(run(markChatRead(*api, token, id)), 0);
    server->script({.method = "GET", .path = "/me/chats/x1/messages", .status = 500, .body = "[]"});
    EXPECT_EQ(failureTextWithoutStatus(listChatMessages(*api, token, id)), UiCopy::t("errChatLoad"));
}

// Covers the other half of reading: what fails the whole answer, followed by the gaps that are
// filled with a default or skipped.
TEST_F(SocialCallsTest, AnswersAreReadStrictly)
{
    UiCopy::bind(QStringLiteral("en"));
    const QString id = QStringLiteral("x1");
    using Call = std::function<QCoro::Task<void>()>;
    const auto fiches = [&] { return discard(api->listBuddyFiches(token, false)); };
    const auto shares = [&] { return discard(listShares(*api, token)); };
    const auto share = [&] { return discard(api->createShares(token, {id}, {id})); };
    const auto notices = [&] { return discard(listNotifications(*api, token)); };
    const auto messages = [&] { return discard(listChatMessages(*api, token, id)); };
    const auto chats = [&] { return discard(api->listChats(token)); };
    // Every answer here has status 200, so the body alone is at fault. A missing id and a member
    // of the wrong kind fail the list, and so does a bare array for the buddies, which are
    // expected under "items".
    const struct
    {
        Call call;
        const char *method;
        const char *path;
        int status;
        const char *body;
    } unreadable[] = {
        {fiches, "GET", "/buddies", 200, R"({"items":[{"id":"b","email":5}]})"},
        {fiches, "GET", "/buddies", 200, R"([{"id":"b"}])"},
        {shares, "GET", "/shares", 200, R"({"items":[{"user_id":"u","dives":[{"id":"d","started_at":5}]}]})"},
        {shares, "GET", "/shares", 200, R"({"items":[{"name":"no id"}]})"},
        {share, "POST", "/shares", 200, R"({"granted":"3"})"},
        {notices, "GET", "/me/notifications", 200, R"([{"id":"n","title":7}])"},
        {messages, "GET", "/me/chats/x1/messages", 200, R"([{"id":"m"}])"},
        {chats, "GET", "/me/chats", 200, "not json"},
        {chats, "GET", "/me/chats", 200, R"([{"link_id":4}])"},
    };
    for (const auto &c : unreadable) {
        server->clearScripts();
        server->script({.method = c.method, .path = c.path, .status = c.status, .body = c.body});
        // The reading error comes through as it is and is not turned into an ApiException with a
        // text for the diver.
        EXPECT_THROW(run(c.call()), json::JsonTypeError) << c.path << " " << c.body;
    }

    // A null list is taken as an empty one.
    server->script({.method = "GET", .path = "/buddies", .status = 200, .body = R"({"items":null})"});
    EXPECT_TRUE(run(api->listBuddyFiches(token)).isEmpty());
    // The bare 1 is no row and is skipped. A row without a name is kept with an empty one, whereas
    // the email given as a number above fails the answer.
    server->script({.method = "GET", .path = "/buddies", .status = 200, .body = R"({"items":[1,{"id":"b"}]})"});
    const QList<BuddyFiche> one = run(api->listBuddyFiches(token));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].name, QString());
    // A link with nothing but its id is left out of the list, and the answer still succeeds.
    server->script({.method = "GET", .path = "/buddy-links", .status = 200, .body = R"({"items":[{"id":"l"}]})"});
    EXPECT_TRUE(run(api->listBuddyLinks(token)).isEmpty());
    // A refused list of notices is empty, while a refused list of messages is an error.
    server->script({.method = "GET", .path = "/me/notifications", .status = 404, .body = "[]"});
    EXPECT_TRUE(run(listNotifications(*api, token)).isEmpty());
    // Messages are accepted under "items" as well as in the bare array used further down.
    server->script({.method = "GET", .path = "/me/chats/x1/messages", .status = 200, .body = R"({"items":[]})"});
    EXPECT_TRUE(run(listChatMessages(*api, token, id)).isEmpty());

    // A share row without a link, the unread count and the kind.
    server->script({.method = "GET",
        .path = "/me/chats",
        .status = 200,
        .body = R"([{"peer_user_id":"u","unread":2.9,"kind":"medical_share","disclosure_id":"d"},{"link_id":"l"}])"});
    const QList<ChatSummary> rows = run(api->listChats(token));
    ASSERT_EQ(rows.size(), 2);
    // A conversation without a link id is kept, here a medical share with an id of its own.
    EXPECT_EQ(rows[0].linkId, QString());
    // The unread count loses its fraction, 2.9 giving 2.
    EXPECT_EQ(rows[0].unread, 2);
    EXPECT_EQ(rows[0].kind, QStringLiteral("medical_share"));
    // Stands in for a missing name of the other diver.
    EXPECT_EQ(rows[0].peerDisplayName, QStringLiteral("Buddy"));
    // A row that gives no kind is an ordinary conversation.
    EXPECT_EQ(rows[1].kind, QStringLiteral("chat"));
    EXPECT_EQ(rows[1].unread, 0);

    server->script({.method = "GET",
        .path = "/me/chats/x1/messages",
        .status = 200,
        .body = R"([{"id":"m","link_id":"l","body":"hi"}])"});
    const QList<ChatMessage> read = run(listChatMessages(*api, token, id));
    ASSERT_EQ(read.size(), 1);
    // A message without a time gets the start of 1970 in UTC, so the field holds a valid instant
    // in any case.
    EXPECT_EQ(read[0].createdAt, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    // Comparing two QDateTime values compares the instants whatever their time zone, so the zone
    // needs a check of its own.
    EXPECT_EQ(read[0].createdAt.timeSpec(), Qt::UTC);
    EXPECT_FALSE(read[0].mine);

    server->script({.method = "GET",
        .path = "/shares",
        .status = 200,
        .body = R"({"items":[{"user_id":"u","sites":[{"id":"s"}],"dives":[{"id":"d","started_at":"soon"}]}]})"});
    const QList<ShareBuddyGroup> groups = run(listShares(*api, token));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].name, QStringLiteral("Buddy"));
    ASSERT_EQ(groups[0].sites.size(), 1);
    // The fallback name of a site is this fixed word even with English bound.
    EXPECT_EQ(groups[0].sites[0].name, QStringLiteral("Locatie"));
    EXPECT_EQ(groups[0].sites[0].diveCount, 0);
    ASSERT_EQ(groups[0].dives.size(), 1);
    // "soon" has the right kind but is no instant, so the dive stays without a start. The number 5
    // in the same place failed the answer above.
    EXPECT_FALSE(groups[0].dives[0].startedAt.has_value());

    // Taken before the call: the answer names no expiry, and the mint then gets the current time.
    // That moment must lie between this one and the one read at the end.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    server->script({.method = "POST", .path = "/me/join-codes", .status = 201, .body = R"({"url":"https://x/j/t"})"});
    const JoinMint mint = run(mintJoin(*api, token, {.intent = QStringLiteral("buddy")}));
    EXPECT_EQ(mint.url, QStringLiteral("https://x/j/t"));
    EXPECT_GE(mint.expiresAt, before);
    EXPECT_LE(mint.expiresAt, QDateTime::currentDateTimeUtc());
}

// Reads notices from JSON text alone. The payload may come as an object or as a text holding one,
// and a payload that is neither is taken as empty.
TEST(NoticeRecords, PayloadKindsAndGetters)
{
    const AppNotification asText = AppNotification::fromJson(object(R"({"id":"n","payload":"{\"group_id\": 7}"})"));
    const AppNotification asObject = AppNotification::fromJson(object(R"({"id":"n","payload":{"group_id":7}})"));
    // The id is the number 7 in both payloads and is handed out as text.
    EXPECT_EQ(asText.groupId(), QStringLiteral("7"));
    EXPECT_EQ(asObject.groupId(), QStringLiteral("7"));
    // Arrays, broken JSON, a number, null and an empty text: none of them fails the notice, which
    // merely has no payload.
    for (const char *payload : {R"("[1,2]")", R"("{not json")", "[1,2]", "5", "null", R"("")"}) {
        const AppNotification notice
            = AppNotification::fromJson(object((std::string(R"({"id":"n","payload":)") + payload + "}").c_str()));
        EXPECT_TRUE(notice.payload.empty()) << payload;
        EXPECT_EQ(notice.groupId(), std::nullopt) << payload;
    }
    // Ids may be numbers and become text, 5 giving "5" and 2.5 giving "2.5". A name must be a text
    // already, so the 5 as peer name gives nothing. An empty id counts as none.
    const AppNotification typed = AppNotification::fromJson(
        object(R"({"id":"n","payload":{"peer_name":5,"dive_id":5,"trip_id":"","link_id":2.5,"trip_name":"Red Sea"}})"));
    EXPECT_EQ(typed.peerName(), std::nullopt);
    EXPECT_EQ(typed.diveId(), QStringLiteral("5"));
    EXPECT_EQ(typed.tripId(), std::nullopt);
    EXPECT_EQ(typed.linkId(), QStringLiteral("2.5"));
    EXPECT_EQ(typed.tripName(), QStringLiteral("Red Sea"));

    const auto kind = [](const char *k) {
        return AppNotification::fromJson(object((std::string(R"({"id":"n","kind":")") + k + "\"}").c_str()));
    };
    EXPECT_TRUE(kind("dive_validation_request").isDiveValidation());
    EXPECT_TRUE(kind("dive_validated").isDiveValidation());
    // One more letter is enough for no match, so the kinds are not recognised by how they begin.
    EXPECT_FALSE(kind("dive_validationx").isDiveValidation());
    EXPECT_TRUE(kind("trip_unshared").isTripShare());
    // The comparison heeds upper and lower case.
    EXPECT_FALSE(kind("Dive_share").isDiveShare());
    const AppNotification bare = AppNotification::fromJson(object(R"({"id":"n"})"));
    EXPECT_EQ(bare.kind, QString());
    // A notice without a kind belongs to none of the groups.
    EXPECT_FALSE(bare.isDiveShare() || bare.isDiveHeart() || bare.isDiveAdopt() || bare.isDiveValidation()
        || bare.isTripShare() || bare.isGroupJoinRequest() || bare.isGroupInvite());
    // The id is required, and a time given as a number fails the notice. Both are stricter than
    // the payload.
    EXPECT_THROW(AppNotification::fromJson(object(R"({"kind":"chat"})")), json::JsonTypeError);
    EXPECT_THROW(AppNotification::fromJson(object(R"({"id":"n","created_at":3})")), json::JsonTypeError);
}

// Two entrances: joinTokenFromUri takes an address and may find no token, while extractJoinToken
// takes pasted text and gives an empty string at worst.
TEST(JoinTokens, AreFoundInLinksAndPastedTexts)
{
    const struct
    {
        const char *address;
        std::optional<QString> token;
    } links[] = {
        {"https://kestrovane.com/j/abc123", QStringLiteral("abc123")},
        {"https://kestrovane.com/x/j/abc123/", QStringLiteral("abc123")},
        {"https://kestrovane.com/?join=%20abc%20", QStringLiteral("abc")},
        {"https://kestrovane.com/?join=https://kestrovane.com/j/inner?x=1", QStringLiteral("inner")},
        {"https://kestrovane.com/j/path?join=", QStringLiteral("path")},
        {"https://kestrovane.com/j/path?join=query", QStringLiteral("query")},
        {"kestrovane://j/xyz", std::nullopt},
        {"kestrovane://open/j/xyz", QStringLiteral("xyz")},
        {"https://kestrovane.com/j", std::nullopt},
        {"https://kestrovane.com/k/abc", std::nullopt},
        {"https://kestrovane.com/a/magic#token=1", std::nullopt},
    };
    for (const auto &c : links)
        EXPECT_EQ(joinTokenFromUri(QUrl(QString::fromLatin1(c.address))), c.token) << c.address;

    // With several "/j/" the text after the last one counts. Query and fragment are cut off in
    // either order. A single slash at the end is removed, so "abc//" keeps one.
    const struct
    {
        const char *text;
        const char *token;
    } texts[] = {
        {"  abc/  ", "abc"},
        {"abc//", "abc/"},
        {"https://x/j/first/j/second", "second"},
        {"abc#frag?q=1", "abc"},
        {"abc?q=1#frag", "abc"},
        {"/j/", ""},
        {"   ", ""},
    };
    for (const auto &c : texts)
        EXPECT_EQ(extractJoinToken(QString::fromLatin1(c.text)), QString::fromLatin1(c.token)) << c.text;
}

// The token expires on the server while the client still holds it, so the first request is refused
// and the client has to recover unaided.
TEST_F(SocialCallsTest, ARefusedTokenIsRefreshedOnceForTheLinks)
{
    server->expireAccessTokens();
    // The counts below start here, without the requests made while signing in.
    server->clearLog();
    EXPECT_FALSE(run(api->listBuddyLinks(token)).isEmpty());
    // One refresh, and the list asked for twice: the refused request and its repeat.
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    EXPECT_EQ(server->requests("GET", "/buddy-links").size(), 2u);
}

// Covers both uses of the second argument: without avatars the cards are read and no media is
// asked for, with them each picture is tried as a thumbnail first.
TEST_F(SocialCallsTest, AvatarsFallBackToTheCardAndListsWithoutAvatarsAskNothing)
{
    const std::string demo = server->userId(demoEmail);
    const std::string media = server->addMedia(demo, "image/png", "card-bytes");
    // The row is written straight into the database, to tie the card to the picture stored above.
    server->exec("INSERT INTO buddies(id, owner_id, name, avatar_media_id, created_at) VALUES ('b1', '" + demo
        + "', 'Ann', '" + media + "', 0)");
    server->clearLog();
    EXPECT_EQ(run(api->listBuddyFiches(token, false)).size(), 1);
    EXPECT_TRUE(server->requests("GET", "/media/*").empty());

    // The script answers one request. The thumbnail gets the 404, and the next request for the
    // same path reaches the stored picture.
    server->script({.method = "GET", .path = "/media/" + media + "/content", .status = 404});
    const QList<BuddyFiche> fiches = run(api->listBuddyFiches(token));
    ASSERT_EQ(fiches.size(), 1);
    EXPECT_EQ(fiches[0].avatarBytes, QByteArray("card-bytes"));
    const auto asked = server->requests("GET", "/media/*");
    // The order counts: the small variant first, then the card variant as the fallback.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].query, "variant=thumb");
    EXPECT_EQ(asked[1].query, "variant=card");
}

// Three cards with a picture each, the middle one held back by the server. When its time runs out
// the list must arrive with the other two.
TEST_F(SocialCallsTest, AnAvatarPastItsLimitLeavesOnlyItsCardBare)
{
    FakeClock clock;
    BrowserSignInEnvironment environment;
    environment.clock = &clock;
    // Puts the client on the fake clock, so the limit is reached by advancing it and not by
    // waiting.
    api->setBrowserSignInEnvironment(environment);
    const std::string demo = server->userId(demoEmail);
    std::vector<std::string> media;
    for (int i = 0; i < 3; ++i) {
        media.push_back(server->addMedia(demo, "image/png", "bytes-" + std::to_string(i)));
        server->exec("INSERT INTO buddies(id, owner_id, name, avatar_media_id, created_at) VALUES ('b"
            + std::to_string(i) + "', '" + demo + "', 'Buddy " + std::to_string(i) + "', '" + media.back() + "', 0)");
    }
    // Held open, not refused, so that the time limit ends the fetch and not an answer.
    server->script(heldUntilReleased("GET", "/media/" + media[1] + "/content"));

    QEventLoop loop;
    std::optional<QList<BuddyFiche>> result;
    std::exception_ptr error;
    bool done = false;
    // Starts the call and returns at once, because the test has to act while it is under way. The
    // result, the error and the done flag are filled in later from the event loop.
    auto driver = testsupport::drive(api->listBuddyFiches(token), result, error, done, loop);
    // Waits until all three pictures are asked for and only the held one is still open. Advancing
    // the clock sooner could time out the others as well.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return server->requests("GET", "/media/*").size() == 3 && HttpClient::requestsInFlightEverywhere() == 1;
        },
        20000));
    // The list is still waiting for the held picture.
    EXPECT_FALSE(done);
    // Carries the held fetch past its limit.
    clock.advance(4s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    ASSERT_FALSE(error);
    ASSERT_EQ(result->size(), 3);
    EXPECT_EQ((*result)[0].avatarBytes, QByteArray("bytes-0"));
    EXPECT_EQ((*result)[1].avatarBytes, std::nullopt);
    EXPECT_EQ((*result)[2].avatarBytes, QByteArray("bytes-2"));
    server->releaseHeld();
    // Lets the late answer come in before the last check, which shows that it no longer changes
    // the list.
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_EQ((*result)[1].avatarBytes, std::nullopt);
}

// Holds the first picture of each list and counts what else is under way. With fetches in a row
// there is just that one.
TEST_F(SocialCallsTest, LinkChatAndNoticeAvatarsComeOneAtATime)
{
    server->seedDemoLogbook(demoEmail);
    using Call = std::function<QCoro::Task<void>()>;
    const Call calls[] = {
        [&] { return discard(api->listBuddyLinks(token)); },
        [&] { return discard(api->listChats(token)); },
        [&] { return discard(listNotifications(*api, token)); },
    };
    for (const Call &call : calls) {
        // The three lists may show the same people. A picture still in the cache would not be
        // asked for, so the cache is emptied for each.
        mediaCache->clear();
        server->clearLog();
        localapi::ScriptedAnswer held = heldUntilReleased("GET", "/media/*");
        server->script(held);
        QEventLoop loop;
        std::exception_ptr error;
        bool done = false;
        auto driver = testsupport::driveVoid(call(), error, done, loop);
        // The list itself has been read by the time its first picture is asked for, so the request
        // left open is that picture.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests("GET", "/media/*").size() == 1; }, 20000));
        // Every fetch of a list started at once would be under way by now.
        EXPECT_EQ(HttpClient::requestsInFlightEverywhere(), 1);
        server->releaseHeld();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
        EXPECT_FALSE(error);
        // A list with a single picture would pass the check above in any case, so at least two
        // must have been fetched.
        EXPECT_GE(server->requests("GET", "/media/*").size(), 2u);
    }
}

TEST_F(SocialCallsTest, TheSeededConversationsSharesAndNotices)
{
    server->seedDemoLogbook(demoEmail);
    const QList<ChatSummary> chats = run(api->listChats(token));
    // Found by name, so the order of the conversations does not matter here.
    const auto tobias = std::find_if(chats.cbegin(), chats.cend(),
        [](const ChatSummary &chat) { return chat.peerDisplayName == QStringLiteral("Tobias Reyes"); });
    ASSERT_NE(tobias, chats.cend());
    EXPECT_EQ(tobias->unread, 2);
    EXPECT_EQ(tobias->lastBody, QStringLiteral("Sending you the photos tonight."));
    EXPECT_TRUE(tobias->lastAt.has_value());
    EXPECT_TRUE(tobias->avatarBytes.has_value());
    const QList<ChatMessage> talk = run(listChatMessages(*api, token, tobias->linkId));
    ASSERT_EQ(talk.size(), 8);
    EXPECT_TRUE(std::any_of(
        talk.cbegin(), talk.cend(), [](const ChatMessage &m) { return m.body.contains(QStringLiteral(":manta:")); }));
    // The call gives the number of messages it marked, the same 2 as the unread count above. The
    // second time there is nothing left to mark.
    EXPECT_EQ(run(markChatRead(*api, token, tobias->linkId)), 2);
    EXPECT_EQ(run(markChatRead(*api, token, tobias->linkId)), 0);

    const QList<ShareBuddyGroup> shares = run(listShares(*api, token));
    ASSERT_EQ(shares.size(), 2);
    for (const ShareBuddyGroup &group : shares) {
        // The two groups may come in either order, so each is recognised by its account.
        if (group.userId == idOf(tobiasEmail)) {
            EXPECT_EQ(group.dives.size(), 3);
            EXPECT_TRUE(group.dives[0].number.has_value());
        } else {
            EXPECT_EQ(group.userId, idOf(maraEmail));
            ASSERT_EQ(group.sites.size(), 1);
            EXPECT_GT(group.sites[0].diveCount, 0);
        }
    }

    // With the invitation and the join request of the demo groups, and
    // Mara's medical file shared.
    const QList<AppNotification> notices = run(listNotifications(*api, token));
    ASSERT_EQ(notices.size(), 6);
    QStringList kinds;
    for (const AppNotification &notice : notices) {
        kinds.append(notice.kind);
        EXPECT_TRUE(notice.avatarBytes.has_value()) << notice.kind.toStdString();
        EXPECT_TRUE(notice.peerName().has_value());
    }
    // Sorted so that the comparison below covers which kinds are there and not their order.
    kinds.sort();
    EXPECT_EQ(kinds,
        QStringList({"buddy_invite", "chat", "dive_share", "group_invite", "group_join_request", "medical_shared"}));
    // Dereferenced without a check of its own, which relies on the kinds just compared.
    const auto invite = std::find_if(
        notices.cbegin(), notices.cend(), [](const AppNotification &n) { return n.kind == "buddy_invite"; });
    EXPECT_TRUE(invite->linkId().has_value());
    run(markNotificationRead(*api, token, notices[0].id));
    // A notice that has been read leaves the list, six becoming five.
    EXPECT_EQ(run(listNotifications(*api, token)).size(), 5);

    // The printed join link links the diver not yet linked.
    const std::optional<std::string> joinToken = server->lastMailedToken(demoEmail, "join");
    ASSERT_TRUE(joinToken.has_value());
    // Counted before accepting, so the check below does not depend on how many links the demo has.
    const int before = run(api->listBuddyLinks(token, QStringLiteral("accepted"))).size();
    run(api->acceptJoin(token, QString::fromStdString(*joinToken)));
    // Accepting a second time is no error and adds no second link.
    run(api->acceptJoin(token, QString::fromStdString(*joinToken)));
    const QList<BuddyLinkItem> after = run(api->listBuddyLinks(token, QStringLiteral("accepted")));
    EXPECT_EQ(after.size(), before + 1);
    EXPECT_TRUE(std::any_of(after.cbegin(), after.cend(),
        [](const BuddyLinkItem &link) { return link.peerDisplayName == QStringLiteral("Noor Haddad"); }));
}

// Plays three accounts against each other: the demo diver, a new account invited by him, and one
// that has no part in it.
TEST_F(SocialCallsTest, TheServerActsOnlyForTheParties)
{
    // An invitation: the invitee is told, the inviter cannot accept it.
    auto tobiasSide = signInAs("tobias.reyes@kestrovane.local");
    // A new account has no links, shares or notices yet, so the exact counts below hold.
    server->createUser("lea@example.test", "pw-lea-123456");
    auto lea = signInAs("lea@example.test");
    run(inviteBuddy(*api, token, QStringLiteral("lea@example.test")));
    const QList<BuddyLinkItem> mine = run(api->listBuddyLinks(token));
    // Pending and not inbound means an invitation that this account sent itself.
    const auto sent = std::find_if(mine.cbegin(), mine.cend(),
        [](const BuddyLinkItem &link) { return link.status == "pending" && !link.isInbound(); });
    ASSERT_NE(sent, mine.cend());
    // The inviter and an outsider get the same text as for an invitation that does not exist.
    EXPECT_EQ(failureText(acceptBuddyLink(*api, token, sent->id)), UiCopy::t("errInviteGone"));
    EXPECT_EQ(failureText(acceptBuddyLink(*tobiasSide->api, tobiasSide->token, sent->id)), UiCopy::t("errInviteGone"));
    const QList<AppNotification> told = run(listNotifications(*lea->api, lea->token));
    ASSERT_EQ(told.size(), 1);
    // The notice carries the id of the link, so the invitee can answer from it.
    EXPECT_EQ(told[0].linkId(), sent->id);
    EXPECT_TRUE(run(listNotifications(*tobiasSide->api, tobiasSide->token)).isEmpty());
    EXPECT_EQ(failureText(inviteBuddy(*api, token, QStringLiteral("not an address"))), UiCopy::t("errInviteEmail"));
    // From here on the two are linked, which the sharing below builds on.
    run(acceptBuddyLink(*lea->api, lea->token, sent->id));

    // Both share; unlinking takes both sides' shares.
    const std::string demo = server->userId(demoEmail);
    const std::string leaId = server->userId("lea@example.test");
    // One dive for each side, written directly to the database so that their ids are known.
    server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, created_at) VALUES ('dd', '" + demo
        + "', '{}', 1, 0, 0), ('ld', '" + leaId + "', '{}', 1, 0, 0)");
    // The call returns how many shares were granted.
    EXPECT_EQ(run(api->createShares(token, {QStringLiteral("dd")}, {QString::fromStdString(leaId)})), 1);
    EXPECT_EQ(run(lea->api->createShares(lea->token, {QStringLiteral("ld")}, {QString::fromStdString(demo)})), 1);
    EXPECT_EQ(run(listShares(*lea->api, lea->token)).size(), 1);
    // One side ends the link, and both directions are checked afterwards.
    run(deleteBuddyLink(*lea->api, lea->token, sent->id));
    EXPECT_TRUE(run(listShares(*lea->api, lea->token)).isEmpty());
    // The demo account may have shares with others, so the test looks for this one person and does
    // not expect an empty list.
    for (const ShareBuddyGroup &group : run(listShares(*api, token)))
        EXPECT_NE(group.userId, QString::fromStdString(leaId));

    // Another pair's conversation is not there for a third account.
    const QList<BuddyLinkItem> tobiasLinks
        = run(tobiasSide->api->listBuddyLinks(tobiasSide->token, QStringLiteral("accepted")));
    ASSERT_FALSE(tobiasLinks.isEmpty());
    // The link id is real, but this account is no party to it, and the failure reads like any
    // other failed load.
    EXPECT_EQ(failureText(listChatMessages(*lea->api, lea->token, tobiasLinks[0].id)), UiCopy::t("errChatLoad"));
    EXPECT_EQ(failureText(sendChatMessage(*lea->api, lea->token, QStringLiteral("hi"), tobiasLinks[0].id)),
        UiCopy::t("errChatSend"));
    const ChatMessage sentMessage
        = run(sendChatMessage(*tobiasSide->api, tobiasSide->token, QStringLiteral("  see you  "), tobiasLinks[0].id));
    // The server's answer holds the text without the spaces around it.
    EXPECT_EQ(sentMessage.body, QStringLiteral("see you"));
    EXPECT_TRUE(sentMessage.mine);
    // One text is blank after trimming, the other has 4001 characters. Both end in the same error.
    for (const QString &bad : {QStringLiteral("   "), QString(4001, u'x')}) {
        EXPECT_EQ(failureText(sendChatMessage(*tobiasSide->api, tobiasSide->token, bad, tobiasLinks[0].id)),
            UiCopy::t("errChatSend"));
        // The latest request is the attempt to send, so the refusal came from the server and not
        // from a check in the client.
        EXPECT_EQ(server->requestLog().back().method, "POST");
    }

    // Join codes: an expired one is gone, one's own is refused, one accepted twice links once.
    const JoinMint code = run(mintJoin(*lea->api, lea->token, {.intent = QStringLiteral("buddy")}));
    EXPECT_TRUE(code.url.startsWith(QString::fromStdString(server->baseUrl()) + "/j/"));
    // The token is the part of the address after its last slash.
    const QString joinToken = code.url.section(u'/', -1);
    // The diver who made the code cannot accept it, and reads the same text as for an expired one.
    EXPECT_EQ(failureText(lea->api->acceptJoin(lea->token, joinToken)), UiCopy::t("errInviteGone"));
    run(api->acceptJoin(token, joinToken));
    run(api->acceptJoin(token, joinToken));
    int links = 0;
    // The link from the invitation was deleted above, so the single one found here comes from the
    // code.
    for (const BuddyLinkItem &link : run(api->listBuddyLinks(token)))
        links += link.peerUserId == QString::fromStdString(leaId) ? 1 : 0;
    EXPECT_EQ(links, 1);
    // Puts every code's expiry at the start of 1970, long past. The code is then refused even to
    // the diver who has already used it.
    server->exec("UPDATE join_codes SET expires_at = 0");
    EXPECT_EQ(failureText(api->acceptJoin(token, joinToken)), UiCopy::t("errInviteGone"));
}

// Ids go into the path of a request. A slash or a question mark in one must not lead to another
// address.
TEST_F(SocialCallsTest, PathIdsStayOneSegment)
{
    server->clearLog();
    // Matches any path, so a wrongly built address would be answered as well and then show up in
    // the log.
    server->script({.method = "POST", .path = "*", .status = 204});
    run(markNotificationRead(*api, token, QStringLiteral("x/../../me")));
    // The slashes are encoded and the dots are not, so the id cannot climb out of its segment.
    EXPECT_EQ(server->requestLog().back().rawPath, "/me/notifications/x%2F..%2F..%2Fme/read");
    server->script({.method = "POST", .path = "*", .status = 204});
    run(markNotificationRead(*api, token, QStringLiteral("a?b")));
    EXPECT_EQ(server->requestLog().back().rawPath, "/me/notifications/a%3Fb/read");
    const size_t sent = server->requestLog().size();
    // Encoding leaves dots as they are, and a segment of one or two dots has a meaning of its own
    // in an address, while an empty id would leave the segment out. These three are therefore
    // refused with invalid_argument.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_THROW(run(markNotificationRead(*api, token, bad)), std::invalid_argument);
        EXPECT_THROW(run(deleteBuddyLink(*api, token, bad)), std::invalid_argument);
        EXPECT_THROW(run(api->acceptJoin(token, bad)), std::invalid_argument);
    }
    // The log has not grown, so the refusals happened before anything was sent.
    EXPECT_EQ(server->requestLog().size(), sent);
}
