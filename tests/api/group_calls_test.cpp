// Dive groups against the local API server: how the calls read answers
// (scripted where a status or a body is forced), which texts refusals give,
// the bytes and paths they send.

#include "api/api_exception.h"
#include "api/group_records.h"
#include "api/join_calls.h"
#include "api/join_codes.h"
#include "api/json.h"
#include "api/notice_records.h"
#include "api/social_calls.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <algorithm>
#include <functional>

namespace {

// Drops a call's result so that calls with different result types fit one std::function returning
// Task<void>. The task is taken by value and so lives in this coroutine's frame until it is done;
// an exception from it passes through to the caller.
template <typename T> QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Meant for texts that end in Z. The result carries the UTC time spec, so it does not depend on
// the time zone of the machine that runs the tests.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

} // namespace

// Base of the group tests. Its helpers force one answer and then make the call that reads it, so a
// test can state a JSON body and look at the record that comes out.
class GroupCallsTest : public SignedInServerTest
{
protected:
    // The card a scripted 200 of GET /groups/g1 gives.
    GroupCard cardOf(const char *body)
    {
        server->script({.method = "GET", .path = "/groups/g1", .status = 200, .body = body});
        return run(api->getGroup(token, QStringLiteral("g1")));
    }
    // Wraps the post in a page with one item, because posts are read here through the listing.
    // value(0) gives a default post if the page turns out empty, where operator[] would be out of
    // range. A type error in the post comes out of run() and so out of this helper.
    GroupPost postOf(const char *post)
    {
        const std::string body = std::string(R"({"items":[)") + post + "]}";
        server->script({.method = "GET", .path = "/groups/g1/posts", .status = 200, .body = body});
        const GroupPaged<GroupPost> page
            = run(api->listGroupPosts(token, QStringLiteral("g1"), QStringLiteral("discussion")));
        return page.items.value(0);
    }
    std::string lastBody() { return server->requestLog().back().body; }
};

TEST_F(GroupCallsTest, CardsAreReadByTheirKinds)
{
    // With only an id given, the checks below are about defaults. They are the closed ones:
    // private, by invitation, and no standing for the viewer, so a card that leaves members out
    // never looks more open than it is.
    const GroupCard bare = cardOf(R"({"id":"g1"})");
    EXPECT_EQ(bare.id, QStringLiteral("g1"));
    EXPECT_TRUE(bare.name.isEmpty() && bare.tagline.isEmpty() && bare.region.isEmpty());
    EXPECT_EQ(bare.visibility, QStringLiteral("private"));
    EXPECT_EQ(bare.joinMode, QStringLiteral("invite"));
    EXPECT_EQ(bare.membersCount + bare.eventsCount + bare.discussionsCount, 0);
    EXPECT_FALSE(bare.coverMediaId || bare.viewerStatus || bare.about || bare.membership);
    EXPECT_FALSE(bare.frozen);
    EXPECT_TRUE(bare.modules.isEmpty());
    EXPECT_FALSE(bare.isActive() || bare.isAdmin() || bare.isPublic());

    using Check = std::function<void(const GroupCard &)>;
    // Shows where reading forgives and where it does not. A membership that is no object is
    // dropped, and so are stray elements inside a list. A wrong type for a text, a count, a flag
    // or a list as a whole makes the card unreadable, and so does one inside an embedded event,
    // such as a title of 3.
    const struct
    {
        const char *body;
        Check check; // nullptr: the card is unreadable
    } cases[] = {
        {R"({"id":"g1","membership":"active"})", [](const GroupCard &c) { EXPECT_FALSE(c.membership); }},
        {R"({"id":"g1","membership":{}})",
            [](const GroupCard &c) {
                // An empty object still counts as a membership. Its status then defaults to left,
                // so the card is not active, although the role reads as member.
                ASSERT_TRUE(c.membership);
                EXPECT_EQ(c.membership->role, QStringLiteral("member"));
                EXPECT_EQ(c.membership->status, QStringLiteral("left"));
                EXPECT_TRUE(c.membership->userId.isEmpty() && c.membership->displayName.isEmpty());
                EXPECT_FALSE(c.isActive());
            }},
        {R"({"membership":{"status":"active","role":"admin"},"visibility":"public"})",
            [](const GroupCard &c) { EXPECT_TRUE(c.isActive() && c.isAdmin() && c.isPublic()); }},
        {R"({"modules":[{"id":"news"},{"enabled":false},7]})",
            [](const GroupCard &c) {
                // The 7 is dropped, so three elements give two modules. A module without "enabled"
                // counts as switched on, and one without an id is kept with an empty id.
                ASSERT_EQ(c.modules.size(), 2);
                EXPECT_EQ(c.modules[0], (GroupModule{QStringLiteral("news"), true}));
                EXPECT_EQ(c.modules[1], (GroupModule{QString(), false}));
                EXPECT_EQ(json::serialize(c.modules[0].toJson()), R"({"id":"news","enabled":true})");
            }},
        {R"({"members_count":12.8,"events_count":-2.5})",
            [](const GroupCard &c) {
                // Fractions are cut toward zero, not rounded: 12.8 gives 12, and -2.5 gives -2
                // where rounding down would give -3.
                EXPECT_EQ(c.membersCount, 12);
                EXPECT_EQ(c.eventsCount, -2);
            }},
        {R"({"members_count":"12"})", nullptr},
        {R"({"frozen":"yes"})", nullptr},
        {R"({"frozen":null})", [](const GroupCard &c) { EXPECT_FALSE(c.frozen); }},
        {R"({"frozen":true,"about":"Hi","cover_media_id":"m1","viewer_status":"invited"})",
            [](const GroupCard &c) {
                EXPECT_TRUE(c.frozen);
                EXPECT_EQ(c.about, QStringLiteral("Hi"));
                EXPECT_EQ(c.coverMediaId, QStringLiteral("m1"));
                EXPECT_EQ(c.viewerStatus, QStringLiteral("invited"));
            }},
        {R"({"upcoming_events":[{"id":"e1","title":3}]})", nullptr},
        {R"({"upcoming_events":[{"starts_at":"never"},"x"],"discussion_titles":[{"created_at":null}]})",
            [](const GroupCard &c) { EXPECT_TRUE(c.name.isEmpty()); }},
        {R"({"discussion_titles":[{"created_at":5}]})", nullptr},
        {R"({"news_titles":[7,null,"Boat day"],"name":"Zee"})",
            [](const GroupCard &c) { EXPECT_EQ(c.name, QStringLiteral("Zee")); }},
        {R"({"news_titles":"Boat day"})", nullptr},
        {R"({"id":12})", nullptr},
        {R"({"avatar_media_id":4})", nullptr},
        {R"({"modules":{"id":"news"}})", nullptr},
    };
    for (const auto &c : cases) {
        // An empty std::function tests false, which is how the nullptr rows are told apart.
        // Calling it would throw std::bad_function_call.
        if (!c.check) {
            // A type error reaches the caller as it is, not as an ApiException.
            EXPECT_THROW(cardOf(c.body), json::JsonTypeError) << c.body;
            continue;
        }
        c.check(cardOf(c.body));
    }
}

TEST_F(GroupCallsTest, PostsEventsAndPagesAreReadByTheirKinds)
{
    // The same unreadable text stands in created_at and last_comment_at, to show that the two
    // fields treat it differently.
    const GroupPost post = postOf(R"({"id":"p1","reactions":{"wow":null,"heart":2.9,"thumb":4},"created_at":"later",)"
                                  R"("last_comment_at":"later"})");
    EXPECT_EQ(post.kind, QStringLiteral("discussion"));
    // The pairs are compared in order, so the body's own order must survive; sorted by name, wow
    // would come last. The null count reads as 0, and 2.9 is cut to 2.
    const QList<std::pair<QString, qint64>> reactions{{"wow", 0}, {"heart", 2}, {"thumb", 4}};
    EXPECT_EQ(post.reactions, reactions);
    // The creation time has no "none" to fall back on, so unreadable text gives the epoch. The
    // optional last comment time is simply absent.
    EXPECT_EQ(post.createdAt, QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
    // Needed beside the comparison above, because QDateTime values for the same instant are equal
    // even when their time specs differ.
    EXPECT_EQ(post.createdAt.timeSpec(), Qt::UTC);
    EXPECT_FALSE(post.lastCommentAt);
    EXPECT_FALSE(post.locked);

    // One wrong type per body. Nothing is converted: a 1 is no flag and "2" is no count.
    const char *unreadablePosts[] = {
        R"({"reactions":["heart"]})",
        R"({"reactions":{"heart":"2"}})",
        R"({"last_comment_at":5})",
        R"({"locked":1})",
        R"({"group_id":5})",
    };
    for (const char *body : unreadablePosts)
        EXPECT_THROW(postOf(body), json::JsonTypeError) << body;

    server->script({.method = "GET",
        .path = "/groups/g1/events",
        .status = 200,
        .body = R"({"items":[{"id":"e1","starts_at":"soon","latitude":51.5,"yes_count":3.7},"e2",null],)"
                R"("total":9.9,"limit":null})"});
    const GroupPaged<GroupEvent> events = run(api->listGroupEvents(token, QStringLiteral("g1")));
    // The text and the null among the items are dropped, leaving one event.
    ASSERT_EQ(events.items.size(), 1);
    EXPECT_EQ(events.items[0].startsAt, QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
    EXPECT_EQ(events.items[0].latitude, 51.5);
    EXPECT_FALSE(events.items[0].longitude);
    EXPECT_EQ(events.items[0].yesCount, 3);
    // The total is taken from the answer, 9.9 cut to 9, and not counted from the one item kept.
    // The offset is missing and the limit null, so both fall back to their defaults, 0 and 20.
    EXPECT_EQ(events.total, 9);
    EXPECT_EQ(events.offset, 0);
    EXPECT_EQ(events.limit, 20);

    server->script(
        {.method = "GET", .path = "/groups/g1/events", .status = 200, .body = R"({"items":[{"ends_at":7}]})"});
    // A number where an instant belongs throws, while the text "soon" above was accepted as the
    // epoch.
    EXPECT_THROW(run(api->listGroupEvents(token, QStringLiteral("g1"))), json::JsonTypeError);

    server->script({.method = "GET",
        .path = "/groups/g1/members",
        .status = 200,
        .body = R"({"items":[{"user_id":"u1","role":"admin","status":"active"},"u2",null],"total":"3"})"});
    EXPECT_THROW(run(api->listGroupMembers(token, QStringLiteral("g1"))), json::JsonTypeError)
        << "a page's total is read although not kept";
    server->script({.method = "GET",
        .path = "/groups/g1/members",
        .status = 200,
        .body = R"({"items":[{"user_id":"u1","role":"admin","status":"active"},"u2",null]})"});
    const GroupMemberListPage members = run(api->listGroupMembers(token, QStringLiteral("g1")));
    // This is the body that just failed, without its total of "3", so that member alone caused the
    // refusal.
    ASSERT_EQ(members.items.size(), 1);
    EXPECT_TRUE(members.items[0].isAdmin() && members.items[0].isActive());

    server->script({.method = "GET", .path = "/groups/g1/posts/p1/comments", .status = 200, .body = "[1,2]"});
    // A body that is valid JSON but no object gives the empty page, not an error.
    EXPECT_EQ(run(api->listGroupComments(token, QStringLiteral("g1"), QStringLiteral("p1"))),
        GroupPaged<GroupComment>::empty());
}

TEST_F(GroupCallsTest, StatusesDecideSuccess)
{
    const QString g = QStringLiteral("g1");
    using Call = std::function<QCoro::Task<void>()>;
    // Each lambda makes a new task when it is called, so one of them can serve several rows of the
    // table. The calls with a result go through discard to fit the same type.
    const Call leave = [&] { return api->leaveGroup(token, g); };
    const Call reject = [&] { return api->rejectGroupInvite(token, g); };
    const Call comment = [&] { return discard(api->createGroupComment(token, g, QStringLiteral("p1"), "Hi")); };
    const Call get = [&] { return discard(api->getGroup(token, g)); };
    const Call mine = [&] { return discard(api->listMyGroups(token)); };
    // Success depends on the status and, for some calls, on the shape of the body. Leaving and
    // declining take 204, and a 200 fails even with a body that sounds fine. A new comment needs
    // 201, not 200. Reading a group accepts 200 and 201 but must get an object, whereas the list
    // of groups also puts up with an array.
    const struct
    {
        Call call;
        const char *method;
        const char *path;
        int status;
        const char *body;
        QString failure; // empty: the call succeeds
    } cases[] = {
        {leave, "POST", "/groups/g1/members/me/leave", 204, "", {}},
        {leave, "POST", "/groups/g1/members/me/leave", 200, R"({"detail":"Already left"})", "Leave"},
        {leave, "POST", "/groups/g1/members/me/leave", 200, "{}", "Leave"},
        {reject, "POST", "/groups/g1/members/me/reject", 204, "", {}},
        {reject, "POST", "/groups/g1/members/me/reject", 200, "{}", "Decline"},
        {comment, "POST", "/groups/g1/posts/p1/comments", 200, R"({"id":"c1"})", "Groups"},
        {comment, "POST", "/groups/g1/posts/p1/comments", 201, R"({"id":"c1"})", {}},
        {get, "GET", "/groups/g1", 200, R"([{"id":"g1"}])", "Groups"},
        {get, "GET", "/groups/g1", 201, R"({"id":"g1"})", {}},
        {get, "GET", "/groups/g1", 200, "not json", "Groups"},
        {mine, "GET", "/me/groups", 200, R"([{"id":"g1"}])", {}},
        {mine, "GET", "/me/groups", 429, "{}", "Groups"},
        {leave, "POST", "/groups/g1/members/me/leave", 429, "{}", "Leave"},
    };
    for (const auto &c : cases) {
        // Clears what the rows before have scripted, so the answer to this row can only be its
        // own.
        server->clearScripts();
        server->script({.method = c.method, .path = c.path, .status = c.status, .body = c.body});
        if (c.failure.isEmpty()) {
            EXPECT_NO_THROW(run(c.call())) << c.path << " " << c.status;
            continue;
        }
        // The message is the call's own short text and the status stays empty, even for the 429
        // rows. A caller cannot tell from such an exception which status the server sent.
        const ApiException failure = failureOf(c.call());
        EXPECT_EQ(failure.message(), c.failure) << c.path << " " << c.status;
        EXPECT_EQ(failure.status(), std::nullopt) << c.path;
    }
    server->script({.method = "GET", .path = "/me/groups", .status = 200, .body = R"([{"id":"g1"}])"});
    EXPECT_TRUE(run(api->listMyGroups(token)).items.isEmpty()) << "a list answer is the empty page";

    // A refused token: one refresh and one re-send, whose answer is final.
    server->clearLog();
    // The log is cleared just before, so the counts below hold nothing from the table above.
    server->expireAccessTokens();
    run(api->listMyGroups(token));
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    // The first request is the one refused for its token, the second the one sent again after the
    // refresh.
    EXPECT_EQ(server->requests("GET", "/me/groups").size(), 2u);
}

TEST_F(GroupCallsTest, RefusalsAreWorded)
{
    const QString g = QStringLiteral("g1");
    const QString u = QStringLiteral("u1");
    using Call = std::function<QCoro::Task<void>()>;
    const Call create = [&] { return discard(api->createGroup(token, "request", {}, "Zee", "", "public")); };
    const Call patch = [&] { return discard(api->patchGroup(token, g, "Zee", "", "public")); };
    const Call invite = [&] { return discard(api->inviteGroupMember(token, g, u)); };
    const Call reject = [&] { return api->rejectGroupInvite(token, g); };
    const Call get = [&] { return discard(api->getGroup(token, g)); };
    const Call join = [&] { return discard(api->joinGroup(token, g)); };
    // A known code in "detail" picks a text written for it. Anything else, whether other wording,
    // a server error or a body that is no JSON, gives the fallback of the call. The fallback for
    // inviting is the same sentence as the text for group_invite_not_linked, so its 500 row shows
    // the fallback and not a recognised code.
    const struct
    {
        Call call;
        const char *method;
        const char *path;
        int status;
        const char *body;
        const char *text;
    } cases[] = {
        {join, "POST", "/groups/g1/join", 409, R"({"detail":"group_size_cap"})", "This group is full."},
        {join, "POST", "/groups/g1/join", 409, R"({"detail":"group_last_admin"})", "The last admin cannot leave."},
        {join, "POST", "/groups/g1/join", 403, R"({"detail":"group_frozen"})", "This group is frozen."},
        {join, "POST", "/groups/g1/join", 403, R"({"detail":"group_post_locked"})", "This discussion is locked."},
        {invite, "POST", "/groups/g1/invites", 403, R"({"detail":"group_invite_not_linked"})",
            "You can only invite linked buddies."},
        {join, "POST", "/groups/g1/join", 403, R"({"detail":"group_invite_only"})",
            "This group takes members by invitation only."},
        {patch, "PATCH", "/groups/g1", 403, R"({"detail":"group_admins_only"})",
            "Only the group’s admins can do this."},
        {join, "POST", "/groups/g1/join", 403, R"({"detail":"group_members_only"})",
            "Only members of the group can do this."},
        // Any other detail is the server's wording: the call's own text shows.
        {join, "POST", "/groups/g1/join", 400, R"({"detail":"Bring your own tank"})", "Join"},
        {get, "GET", "/groups/g1", 404, R"({"detail":"Not found"})", "Groups"},
        {get, "GET", "/groups/g1", 404, R"({"detail":"Gone diving"})", "Groups"},
        {create, "POST", "/groups", 500, R"({"detail":"Internal Server Error"})", "Create group"},
        {patch, "PATCH", "/groups/g1", 500, R"({"detail":"Internal Server Error"})", "Save"},
        {invite, "POST", "/groups/g1/invites", 500, R"({"detail":"Internal Server Error"})",
            "You can only invite linked buddies."},
        {reject, "POST", "/groups/g1/members/me/reject", 500, R"({"detail":"Internal Server Error"})", "Decline"},
        {join, "POST", "/groups/g1/join", 500, "Internal Server Error", "Join"},
    };
    for (const auto &c : cases) {
        server->clearScripts();
        server->script({.method = c.method, .path = c.path, .status = c.status, .body = c.body});
        // Decoded as UTF-8 because the text about the admins has a typographic apostrophe, which a
        // Latin-1 reading would garble.
        EXPECT_EQ(failureOf(c.call()).message(), QString::fromUtf8(c.text)) << c.path << " " << c.body;
    }
    // The wording follows the language bound when the call fails, so the lambdas made earlier now
    // answer in German.
    UiCopy::bind(QStringLiteral("de"));
    server->script({.method = "POST", .path = "/groups/g1/members/me/reject", .status = 500, .body = "{}"});
    EXPECT_EQ(failureOf(reject()).message(), QStringLiteral("Ablehnen"));
    // "Admins only" resembles group_admins_only but is not that code, so the text for joining is
    // shown and not the one about admins.
    server->script({.method = "POST", .path = "/groups/g1/join", .status = 403, .body = R"({"detail":"Admins only"})"});
    EXPECT_EQ(failureOf(join()).message(), QStringLiteral("Beitreten"));
}

TEST_F(GroupCallsTest, BodiesAreSentAsWritten)
{
    const QString g = QStringLiteral("g1");
    const QString p = QStringLiteral("p1");
    const QString e = QStringLiteral("e1");
    // The smallest bodies that the three kinds of record can be read from. The answers do not
    // matter in this test, but an unreadable one would throw before the request is looked at.
    const char *card = R"({"id":"g1"})";
    const char *post = R"({"id":"p1"})";
    const char *event = R"({"id":"e1"})";
    // Scripts one answer, runs the call and returns the last request in the log. The request is
    // handed back by value, so r can be kept and reassigned while later calls add to the log. A
    // call that throws ends the test here, so each status given must be one the call accepts.
    const auto sent = [&](const char *method, const char *path, int status, const char *answer,
                          const std::function<QCoro::Task<void>()> &call) {
        server->clearScripts();
        server->script({.method = method, .path = path, .status = status, .body = answer});
        run(call());
        const localapi::LoggedRequest request = server->requestLog().back();
        EXPECT_EQ(request.method, method);
        return request;
    };

    // Deliberately out of order: the body below must list u2 before u1, as given and not sorted.
    const QStringList members{QStringLiteral("u2"), QStringLiteral("u1")};
    // The join mode is the second argument and the visibility the last. Both are texts, so
    // swapping them would compile; the body checked below is what would show it.
    auto r = sent("POST", "/groups", 201, card,
        [&] { return discard(api->createGroup(token, "request", members, "Zee", "Reefs", "public")); });
    // Compared as text, so the order of the members counts as well as their values. The region is
    // sent empty, although the call has no argument for it.
    EXPECT_EQ(r.body,
        R"({"name":"Zee","tagline":"Reefs","region":"","visibility":"public","join_mode":"request",)"
        R"("member_user_ids":["u2","u1"]})");
    EXPECT_EQ(r.header("content-type"), "application/json");

    r = sent("PATCH", "/groups/g1", 200, card,
        [&] { return discard(api->patchGroup(token, g, "Zee", "Reefs", "private")); });
    // A change carries neither region nor join_mode, both of which creating a group does send.
    EXPECT_EQ(r.body, R"({"name":"Zee","tagline":"Reefs","visibility":"private"})");

    {
        // Amsterdam is two hours ahead of UTC in July, so 20:00 local time has to go out as
        // 18:00Z. The zone must be in force before the local time is built and while the call
        // converts it; the braces limit it to this case.
        const ScopedTimeZone zone("Europe/Amsterdam");
        const QDateTime local(QDate(2026, 7, 4), QTime(20, 0), Qt::LocalTime);
        r = sent("POST", "/groups/g1/events", 201, event, [&] {
            return discard(
                api->createGroupEvent(token, g, "Night dive", "Torches", local, "Zeelandbrug", 51.6, std::nullopt));
        });
        // The serializer writes the double 51.6 in exponent form, as 5.16E1. The longitude was
        // passed as none and is left out, not sent as null.
        EXPECT_EQ(r.body,
            R"({"title":"Night dive","body":"Torches","starts_at":"2026-07-04T18:00:00.000Z",)"
            R"("place_text":"Zeelandbrug","latitude":5.16E1})");
    }
    r = sent("PATCH", "/groups/g1/events/e1", 200, event, [&] {
        return discard(
            api->patchGroupEvent(token, g, e, "T", "", utc("2026-07-04T06:30:00Z"), "", std::nullopt, std::nullopt));
    });
    // An empty text and a missing value are not the same here: body and place_text are sent empty,
    // while the two coordinates do not appear.
    EXPECT_EQ(r.body, R"({"title":"T","body":"","starts_at":"2026-07-04T06:30:00.000Z","place_text":""})");

    // A link made of blanks counts as no link and is left out of the body. The next call has a
    // real one with blanks around it, which are trimmed off.
    r = sent("POST", "/groups/g1/posts", 201, post,
        [&] { return discard(api->createGroupPost(token, g, "news", "Boat", "Full", "   ")); });
    EXPECT_EQ(r.body, R"({"kind":"news","title":"Boat","body":"Full"})");
    r = sent("POST", "/groups/g1/posts", 201, post,
        [&] { return discard(api->createGroupPost(token, g, "news", "Boat", "Full", " https://x.example/a ")); });
    EXPECT_EQ(r.body, R"({"kind":"news","title":"Boat","body":"Full","link_url":"https://x.example/a"})");

    // Holds only what the caller has set. Members left alone stay out of the body, so locking a
    // post sends neither its title nor its text.
    HttpKestrovaneApi::GroupPostChanges onlyLocked;
    onlyLocked.locked = true;
    r = sent("PATCH", "/groups/g1/posts/p1", 200, post,
        [&] { return discard(api->patchGroupPost(token, g, p, onlyLocked)); });
    EXPECT_EQ(r.body, R"({"locked":true})");
    const HttpKestrovaneApi::GroupPostChanges nothing;
    r = sent(
        "PATCH", "/groups/g1/posts/p1", 200, post, [&] { return discard(api->patchGroupPost(token, g, p, nothing)); });
    // Without a change the request is still made, with an empty object; the client does not skip
    // it.
    EXPECT_EQ(r.body, "{}");

    r = sent("PUT", "/groups/g1/posts/p1/reactions", 200, post,
        [&] { return discard(api->reactGroupPost(token, g, p, std::nullopt)); });
    // No reaction is sent as an explicit null, unlike the link and the coordinates above, which
    // are left out when missing.
    EXPECT_EQ(r.body, R"({"kind":null})");
    // This call has no result, so it needs no discard. It accepts a 200 with an empty body, where
    // leaving a group insists on 204.
    r = sent("PUT", "/groups/g1/events/e1/rsvp", 200, "", [&] { return api->putGroupRsvp(token, g, e, "maybe"); });
    EXPECT_EQ(r.body, R"({"status":"maybe"})");
    EXPECT_EQ(r.header("content-type"), "application/json");

    // Bodiless POSTs carry neither a body nor a content type.
    const std::function<QCoro::Task<void>()> bodiless[] = {
        [&] { return discard(api->joinGroup(token, g)); },
        [&] { return api->leaveGroup(token, g); },
        [&] { return discard(api->acceptGroupInvite(token, g)); },
        [&] { return api->rejectGroupInvite(token, g); },
        [&] { return discard(api->acceptGroupRequest(token, g, QStringLiteral("u1"))); },
        [&] { return api->rejectGroupRequest(token, g, QStringLiteral("u1")); },
        [&] { return api->addGroupEventHorizon(token, g, e); },
    };
    for (const auto &call : bodiless) {
        server->clearScripts();
        // The wildcard matches the path of each call in the list, so one script serves them in
        // turn.
        server->script({.method = "POST", .path = "/groups/*", .status = 200, .body = card});
        try {
            run(call());
        } catch (const ApiException &) {
            // The result-less calls want 204; only the request matters here.
        }
        const localapi::LoggedRequest request = server->requestLog().back();
        EXPECT_TRUE(request.body.empty()) << request.path;
        // The header has to be absent; one that is present but empty would not equal nullopt.
        EXPECT_EQ(request.header("content-type"), std::nullopt) << request.path;
        EXPECT_EQ(request.header("authorization"), "Bearer " + token.toStdString()) << request.path;
    }

    // A search text of blanks drops q from the query altogether, and " wreck " is trimmed to
    // q=wreck. Offset and limit are sent in both cases.
    r = sent("GET", "/groups", 200, "{}", [&] { return discard(api->discoverGroups(token, "  ")); });
    EXPECT_EQ(r.query, "offset=0&limit=20");
    r = sent("GET", "/groups", 200, "{}", [&] { return discard(api->discoverGroups(token, " wreck ")); });
    EXPECT_EQ(r.query, "q=wreck&offset=0&limit=20");
    r = sent("GET", "/groups/g1/posts", 200, "{}",
        [&] { return discard(api->listGroupPosts(token, g, QStringLiteral("news"))); });
    // Unlike discovery, the list of posts sends no offset or limit.
    EXPECT_EQ(r.query, "kind=news");
}

TEST_F(GroupCallsTest, IdsStayOneSegment)
{
    server->script({.method = "GET", .path = "*", .status = 200, .body = R"({"id":"x"})"});
    // Unescaped, this id would add a path segment and start a query. It must travel as a%2Fb%3Fc,
    // which the server decodes back into the single segment "a/b?c".
    run(api->getGroup(token, QStringLiteral("a/b?c")));
    const localapi::LoggedRequest request = server->requestLog().back();
    EXPECT_EQ(request.rawPath, "/groups/a%2Fb%3Fc");
    EXPECT_EQ(request.segments, (std::vector<std::string>{"groups", "a/b?c"}));
    // Taken before the bad ids are tried, so that the comparison at the end shows they were
    // refused before anything was sent.
    const size_t sent = server->requestLog().size();
    // An empty id would leave the segment blank, and ".." stands for the parent path, so either
    // could make the request reach another address. Both are refused with std::invalid_argument,
    // which is no answer of the server.
    for (const QString &bad : {QString(), QStringLiteral("..")}) {
        EXPECT_THROW(run(api->getGroup(token, bad)), std::invalid_argument);
        EXPECT_THROW(run(api->leaveGroup(token, bad)), std::invalid_argument);
        EXPECT_THROW(run(api->deleteGroupComment(token, QStringLiteral("g1"), QStringLiteral("p1"), bad)),
            std::invalid_argument);
    }
    EXPECT_EQ(server->requestLog().size(), sent);
}

// What the server lets each account do, across the demo account (the
// groups' admin) and Mara, an accepted buddy of it.
class GroupRulesTest : public GroupCallsTest
{
protected:
    // A second signed-in account with an engine, client and token of its own. The client is built
    // on the engine, so the engine is declared first: members are destroyed in reverse order, and
    // the client goes before what it uses.
    struct Other
    {
        OfflineEngine offline;
        std::unique_ptr<TestApi> api;
        QString token;
    };
    // Signs in without going through a sign-in call: the server supplies the body of such an
    // answer, and the client turns it into a session. The account sits on the heap so that its
    // engine keeps its address. The media cache is the fixture's, shared with the demo account's
    // client.
    std::unique_ptr<Other> signInAs(const std::string &email)
    {
        auto other = std::make_unique<Other>();
        other->api = std::make_unique<TestApi>(other->offline, mediaCache.get());
        other->token = *other->api->sessionFromBody(QByteArray::fromStdString(server->signInAnswer(email))).accessToken;
        return other;
    }
    QString idOf(const char *email) { return QString::fromStdString(server->userId(email)); }
    // A group of the demo account with Mara as an active member.
    GroupCard clubWithMara(Other &mara, const char *visibility, const char *joinMode)
    {
        const QStringList invited{idOf(maraEmail)};
        const GroupCard club = run(api->createGroup(token, joinMode, invited, "Club", "", visibility));
        run(mara.api->acceptGroupInvite(mara.token, club.id));
        return club;
    }

    static constexpr const char *maraEmail = "mara.lindqvist@kestrovane.local";
    static constexpr const char *tobiasEmail = "tobias.reyes@kestrovane.local";
    // An account linked to no one.
    static constexpr const char *strangerEmail = "stranger@example.test";
    void SetUp() override
    {
        // The base set-up has to run first, since the server it prepares is used on the next line.
        GroupCallsTest::SetUp();
        server->createUser(strangerEmail, "stranger password");
    }
};

// Unlike the tests above, nothing is scripted here: the local server applies its own rules, and
// the test checks that each refusal arrives as the right text.
TEST_F(GroupRulesTest, RefusalsReachTheDiverAsTheirTexts)
{
    const auto mara = signInAs(maraEmail);
    const GroupCard club = clubWithMara(*mara, "public", "request");
    EXPECT_TRUE(club.isAdmin() && club.isActive());
    const QString g = club.id;
    const GroupPost locked = run(api->createGroupPost(token, g, "discussion", "Parking", "Dike road", ""));
    // Used twice: the demo account locks a post with it here, and in the table a member tries the
    // same change and is refused.
    HttpKestrovaneApi::GroupPostChanges lock;
    lock.locked = true;
    run(api->patchGroupPost(token, g, locked.id, lock));
    const GroupPost open = run(api->createGroupPost(token, g, "discussion", "Suits", "", ""));
    const GroupComment mine = run(api->createGroupComment(token, g, open.id, "Drysuit"));
    const GroupEvent event
        = run(api->createGroupEvent(token, g, "Bridge", "", utc("2030-01-05T09:00:00Z"), "", {}, {}));
    const QStringList none;
    // Both groups take members by invitation and differ in visibility. Asked by an outsider, the
    // public one says that it is by invitation only, while the private one gives just the general
    // text, which tells nothing about the group.
    const GroupCard secret = run(api->createGroup(token, "invite", none, "Secret", "", "private"));
    const GroupCard invitesOnly = run(api->createGroup(token, "invite", none, "Cenotes", "", "public"));

    using Call = std::function<QCoro::Task<void>()>;
    Other &m = *mara;
    // The rows run in order on the same groups and are meant to be refused, so none should change
    // what the next one meets. A new row that succeeds, such as one that really leaves the group,
    // would alter the rows after it.
    const struct
    {
        const char *what;
        Call call;
        const char *text;
    } cases[] = {
        {"a member patches the group", [&] { return discard(m.api->patchGroup(m.token, g, "Mine", "", "public")); },
            "Only the group’s admins can do this."},
        {"a member invites", [&] { return discard(m.api->inviteGroupMember(m.token, g, idOf(tobiasEmail))); },
            "Only the group’s admins can do this."},
        {"a member posts news", [&] { return discard(m.api->createGroupPost(m.token, g, "news", "N", "", "")); },
            "Only the group’s admins can do this."},
        {"a member locks a post", [&] { return discard(m.api->patchGroupPost(m.token, g, open.id, lock)); },
            "Only its author or an admin can change this post."},
        {"a member edits another's event",
            [&] {
                return discard(
                    m.api->patchGroupEvent(m.token, g, event.id, "X", "", utc("2030-01-05T09:00:00Z"), "", {}, {}));
            },
            "Only its creator or an admin can change this event."},
        {"a member deletes another's comment", [&] { return m.api->deleteGroupComment(m.token, g, open.id, mine.id); },
            "Only its author or an admin can delete this comment."},
        {"a diver asks to join a public group that invites",
            [&] { return discard(m.api->joinGroup(m.token, invitesOnly.id)); },
            "This group takes members by invitation only."},
        {"an unlinked diver is invited", [&] { return discard(api->inviteGroupMember(token, g, idOf(strangerEmail))); },
            "You can only invite linked buddies."},
        {"the last admin leaves", [&] { return api->leaveGroup(token, g); }, "The last admin cannot leave."},
        {"a comment on a locked post", [&] { return discard(m.api->createGroupComment(m.token, g, locked.id, "Hi")); },
            "This discussion is locked."},
        {"a reaction on a locked post",
            [&] { return discard(m.api->reactGroupPost(m.token, g, locked.id, QStringLiteral("heart"))); },
            "This discussion is locked."},
        {"a stranger reads a private group", [&] { return discard(m.api->getGroup(m.token, secret.id)); }, "Groups"},
        {"a stranger lists its members", [&] { return discard(m.api->listGroupMembers(m.token, secret.id)); },
            "Groups"},
        {"a stranger joins an invite-only group", [&] { return discard(m.api->joinGroup(m.token, secret.id)); },
            "Groups"},
        {"an event without a site on the wish list", [&] { return api->addGroupEventHorizon(token, g, event.id); },
            "Groups"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failureOf(c.call()).message(), QString::fromUtf8(c.text)) << c.what;
    // The same refusal again in Dutch, to show that the rule's text is translated and not taken
    // from the server's wording.
    UiCopy::bind(QStringLiteral("nl"));
    EXPECT_EQ(failureOf(discard(m.api->joinGroup(m.token, invitesOnly.id))).message(),
        QStringLiteral("Deze groep neemt alleen leden op via een uitnodiging."));
    // The refusals below are compared in English.
    UiCopy::bind(QStringLiteral("en"));

    // Every write to a frozen group is refused; reading goes on.
    server->exec("UPDATE dive_groups SET frozen = 1 WHERE id = '" + g.toStdString() + "'");
    // Writes by both the admin and the member, none of them barred by the rules in the table
    // above, so it is the freeze that stops them. Even leaving is refused.
    const Call frozenWrites[] = {
        [&] { return discard(api->patchGroup(token, g, "Club", "", "public")); },
        [&] { return discard(m.api->createGroupComment(m.token, g, open.id, "Hi")); },
        [&] { return m.api->putGroupRsvp(m.token, g, event.id, "yes"); },
        [&] { return m.api->leaveGroup(m.token, g); },
        [&] { return discard(api->createGroupEvent(token, g, "T", "", utc("2030-01-05T09:00:00Z"), "", {}, {})); },
    };
    for (const Call &write : frozenWrites)
        EXPECT_EQ(failureOf(write()).message(), QStringLiteral("This group is frozen."));
    EXPECT_TRUE(run(m.api->getGroup(m.token, g)).frozen);
}

// Follows the ways into a group: joining at once, asking and being accepted, and accepting an
// invitation when the group is full.
TEST_F(GroupRulesTest, JoiningFollowsTheGroupsMode)
{
    const auto mara = signInAs(maraEmail);
    const QStringList none;
    const GroupCard open = run(api->createGroup(token, "open", none, "Open", "", "public"));
    const GroupCard asking = run(api->createGroup(token, "request", none, "Asking", "", "public"));

    // In an open group joining takes effect at once: the card already counts two members, the
    // creator and the new one.
    const GroupCard joined = run(mara->api->joinGroup(mara->token, open.id));
    EXPECT_EQ(joined.viewerStatus, QStringLiteral("active"));
    EXPECT_TRUE(joined.isActive());
    EXPECT_EQ(joined.membersCount, 2);

    // The same call on a group that asks first gives a request. The viewer has a status but is not
    // active until an admin accepts.
    const GroupCard requested = run(mara->api->joinGroup(mara->token, asking.id));
    EXPECT_EQ(requested.viewerStatus, QStringLiteral("requested"));
    EXPECT_FALSE(requested.isActive());
    // Read with the demo account's token, since the request is addressed to the group's admin. Its
    // payload names the group and the person asking, the two ids that acceptGroupRequest takes.
    const QList<AppNotification> notices = run(listNotifications(*api, token));
    const auto request = std::find_if(notices.cbegin(), notices.cend(),
        [](const AppNotification &n) { return n.kind == QLatin1String("group_join_request"); });
    ASSERT_NE(request, notices.cend());
    EXPECT_EQ(request->payload.at("group_id").as_string(), asking.id.toStdString());
    EXPECT_EQ(request->payload.at("member_user_id").as_string(), server->userId(maraEmail));
    EXPECT_EQ(request->payload.at("peer_name").as_string(), "Mara Lindqvist");

    // The admin answers; Mara's groups then hold both.
    EXPECT_TRUE(run(api->acceptGroupRequest(token, asking.id, idOf(maraEmail))).isAdmin());
    QStringList names;
    for (const GroupCard &card : run(mara->api->listMyGroups(mara->token)).items)
        names.append(card.name);
    EXPECT_TRUE(names.contains("Open") && names.contains("Asking")) << names.join(",").toStdString();

    // Members: active and invited, admins first.
    run(api->inviteGroupMember(token, open.id, idOf(tobiasEmail)));
    // Three entries though only two people have joined: an invited person is listed as well, after
    // the active ones.
    const GroupMemberListPage members = run(mara->api->listGroupMembers(mara->token, open.id));
    ASSERT_EQ(members.items.size(), 3);
    EXPECT_TRUE(members.items[0].isAdmin());
    EXPECT_EQ(members.items[2].status, QStringLiteral("invited"));

    // Discovery finds public groups by folded name, tagline or region.
    const QList<GroupCard> found = run(mara->api->discoverGroups(mara->token, QStringLiteral("ASKÍNG"))).items;
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].id, asking.id);

    // A group at its cap takes no one more.
    server->exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
        "INSERT INTO users(id, email, created_at) SELECT 'filler-' || i, 'filler' || i || '@x.test', 0 FROM n");
    // Adds the 250 filler accounts made just above as active members in one statement, which
    // spares 250 joins. With the two already active the group now has 252. If the server's cap
    // were raised beyond that, the refusal below would no longer come.
    server->exec("INSERT INTO dive_group_members(group_id, user_id, membership, role) SELECT '" + open.id.toStdString()
        + "', id, 'active', 'member' FROM users WHERE id LIKE 'filler-%'");
    const auto tobias = signInAs(tobiasEmail);
    // This invitation was sent before the group filled up, so the cap is checked on acceptance and
    // an invitation holds no place.
    EXPECT_EQ(failureOf(tobias->api->acceptGroupInvite(tobias->token, open.id)).message(),
        QStringLiteral("This group is full."));
}

TEST_F(GroupRulesTest, ARepeatedRequestOrInvitationAnswersWhatIsHeldAndNotifiesOnce)
{
    const auto mara = signInAs(maraEmail);
    const auto tobias = signInAs(tobiasEmail);
    const QStringList none;
    const GroupCard asking = run(api->createGroup(token, "request", none, "Asking", "", "public"));
    const GroupCard club = run(api->createGroup(token, "invite", none, "Club", "", "public"));
    // Counts one kind of notice, so that notices of other kinds in the same list do not disturb
    // the result.
    const auto count = [](const QList<AppNotification> &notices, const char *kind) {
        return std::count_if(notices.cbegin(), notices.cend(),
            [kind](const AppNotification &n) { return n.kind == QLatin1String(kind); });
    };

    // Asking again is no error: each of the three calls answers with the request already held, and
    // the admin gets one notice, not three.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run(mara->api->joinGroup(mara->token, asking.id)).viewerStatus, QStringLiteral("requested"));
    EXPECT_EQ(count(run(listNotifications(*api, token)), "group_join_request"), 1);

    // Tobias invited twice, then Mara, a member already.
    for (int i = 0; i < 2; ++i)
        run(api->inviteGroupMember(token, club.id, idOf(tobiasEmail)));
    // Read through the invited account's own client and token, as the notice belongs to that
    // account.
    EXPECT_EQ(count(run(listNotifications(*tobias->api, tobias->token)), "group_invite"), 1);
    run(api->inviteGroupMember(token, club.id, idOf(maraEmail)));
    // Makes the account an active member before it is invited once more. The single group_invite
    // expected for it below stems from the invitation just accepted.
    run(mara->api->acceptGroupInvite(mara->token, club.id));
    // Cleared here so that the count below covers the repeated invitation alone.
    server->clearLog();
    const GroupCard held = run(api->inviteGroupMember(token, club.id, idOf(maraEmail)));
    // The creator and the one active member. The other account is invited but has not accepted, so
    // it is not counted here, although the member list below has three entries.
    EXPECT_EQ(held.membersCount, 2);
    // One request for one invitation: the client neither repeats the call nor adds a second group
    // call to it.
    ASSERT_EQ(server->requests("POST", "/groups/*").size(), 1u);
    EXPECT_EQ(count(run(listNotifications(*mara->api, mara->token)), "group_invite"), 1);
    const GroupMemberListPage members = run(api->listGroupMembers(token, club.id));
    ASSERT_EQ(members.items.size(), 3);
    // Index 0 is the admin. An invitation that turned the member back into an invited one would
    // show at this index.
    EXPECT_EQ(members.items[1].status, QStringLiteral("active")) << "a member stays a member";
}

TEST_F(GroupRulesTest, CoversReachWhoSeesTheGroup)
{
    const auto mara = signInAs(maraEmail);
    const GroupCard club = clubWithMara(*mara, "private", "invite");
    // Not a real picture, just some bytes to recognise: the test compares them as they come back
    // and never decodes them.
    const std::string bytes = "\x89PNG cover bytes";
    const QString media = QString::fromStdString(server->addMedia(server->userId(demoEmail), "image/png", bytes));
    // Attached to the group in the role "hero", the media becomes the coverMediaId that the card
    // shows.
    run(api->attachMedia(token, club.id, QStringLiteral("group"), media, QStringLiteral("hero")));
    EXPECT_EQ(run(mara->api->getGroup(mara->token, club.id)).coverMediaId, media);
    // The media belongs to the demo account. The member can load it because the group shows it,
    // not because it is hers.
    EXPECT_EQ(run(mara->api->getMediaBytes(mara->token, media, QStringLiteral("original"))),
        QByteArray::fromStdString(bytes));
    const auto tobias = signInAs(tobiasEmail);
    // The file exists, but this account is outside the private group and gets none, not an
    // exception. The clients share one media cache, so bytes loaded for the member must not leak
    // out this way either.
    EXPECT_EQ(run(tobias->api->getMediaBytes(tobias->token, media, QStringLiteral("original"))), std::nullopt);

    // Only an admin gives the group a picture.
    const QString marasOwn = QString::fromStdString(server->addMedia(server->userId(maraEmail), "image/png", bytes));
    EXPECT_THROW(
        run(mara->api->attachMedia(mara->token, club.id, QStringLiteral("group"), marasOwn, QStringLiteral("hero"))),
        ApiException);
    // The refused attachment must leave the cover as it was.
    EXPECT_EQ(run(api->getGroup(token, club.id)).coverMediaId, media);
}

// Checks who can make a code for a group, and that a freeze stops both making a code and using one
// already handed out.
TEST_F(GroupRulesTest, GroupCodesComeFromAdminsOfGroupsThatAreNotFrozen)
{
    const auto mara = signInAs(maraEmail);
    const GroupCard club = clubWithMara(*mara, "private", "invite");
    JoinIntent intent;
    intent.intent = QStringLiteral("group");
    intent.groupId = club.id;
    // A member who is no admin gets the "not found" text, not the one about admins used by other
    // calls. It is looked up by key, so the check follows changes in the wording.
    const QString notFound = UiCopy::t("errJoinMint404");
    EXPECT_EQ(failureOf(mintJoin(*mara->api, mara->token, intent)).message(), notFound) << "a member mints none";
    // Made before the freeze, so that the same code can be tried while the group is frozen and
    // again afterwards.
    const JoinMint code = run(mintJoin(*api, token, intent));
    // acceptJoin takes the token alone, not the whole address, so it is first cut out of the
    // code's URL.
    const QString joinToken = extractJoinToken(code.url);

    const auto stranger = signInAs(strangerEmail);
    server->exec("UPDATE dive_groups SET frozen = 1 WHERE id = '" + club.id.toStdString() + "'");
    EXPECT_EQ(failureOf(mintJoin(*api, token, intent)).message(), QStringLiteral("This group is frozen."));
    // The account has no link to anyone and no membership here, so the code is its one way in. The
    // freeze is what stops it, as the same call works below.
    EXPECT_EQ(failureOf(stranger->api->acceptJoin(stranger->token, joinToken)).message(),
        QStringLiteral("This group is frozen."));
    server->exec("UPDATE dive_groups SET frozen = 0 WHERE id = '" + club.id.toStdString() + "'");
    // The refused attempt did not use the code up: once the group is no longer frozen, the same
    // token is accepted.
    EXPECT_EQ(run(stranger->api->acceptJoin(stranger->token, joinToken)).groupId, club.id);
    // A code lets its holder in as an active member at once, even into a private group that takes
    // members by invitation.
    EXPECT_TRUE(run(stranger->api->getGroup(stranger->token, club.id)).isActive());
}
