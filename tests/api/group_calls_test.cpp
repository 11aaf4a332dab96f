// Dive groups against the local API server: how the calls read answers
// (scripted where a status or a body is forced), which texts refusals give,
// the bytes and paths they send.

#include "api/api_exception.h"
#include "api/group_records.h"
#include "api/json.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

namespace {

template <typename T> QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

} // namespace

class GroupCallsTest : public SignedInServerTest
{
protected:
    // The card a scripted 200 of GET /groups/g1 gives.
    GroupCard cardOf(const char *body)
    {
        server->script({.method = "GET", .path = "/groups/g1", .status = 200, .body = body});
        return run(api->getGroup(token, QStringLiteral("g1")));
    }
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
    const struct
    {
        const char *body;
        Check check; // nullptr: the card is unreadable
    } cases[] = {
        {R"({"id":"g1","membership":"active"})", [](const GroupCard &c) { EXPECT_FALSE(c.membership); }},
        {R"({"id":"g1","membership":{}})",
            [](const GroupCard &c) {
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
                ASSERT_EQ(c.modules.size(), 2);
                EXPECT_EQ(c.modules[0], (GroupModule{QStringLiteral("news"), true}));
                EXPECT_EQ(c.modules[1], (GroupModule{QString(), false}));
                EXPECT_EQ(json::serialize(c.modules[0].toJson()), R"({"id":"news","enabled":true})");
            }},
        {R"({"members_count":12.8,"events_count":-2.5})",
            [](const GroupCard &c) {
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
    const GroupPost post = postOf(R"({"id":"p1","reactions":{"wow":null,"heart":2.9,"thumb":4},"created_at":"later",)"
                                  R"("last_comment_at":"later"})");
    EXPECT_EQ(post.kind, QStringLiteral("discussion"));
    const QList<std::pair<QString, qint64>> reactions{{"wow", 0}, {"heart", 2}, {"thumb", 4}};
    EXPECT_EQ(post.reactions, reactions);
    EXPECT_EQ(post.createdAt, QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
    EXPECT_EQ(post.createdAt.timeSpec(), Qt::UTC);
    EXPECT_FALSE(post.lastCommentAt);
    EXPECT_FALSE(post.locked);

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
    ASSERT_EQ(events.items.size(), 1);
    EXPECT_EQ(events.items[0].startsAt, QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
    EXPECT_EQ(events.items[0].latitude, 51.5);
    EXPECT_FALSE(events.items[0].longitude);
    EXPECT_EQ(events.items[0].yesCount, 3);
    EXPECT_EQ(events.total, 9);
    EXPECT_EQ(events.offset, 0);
    EXPECT_EQ(events.limit, 20);

    server->script(
        {.method = "GET", .path = "/groups/g1/events", .status = 200, .body = R"({"items":[{"ends_at":7}]})"});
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
    ASSERT_EQ(members.items.size(), 1);
    EXPECT_TRUE(members.items[0].isAdmin() && members.items[0].isActive());

    server->script({.method = "GET", .path = "/groups/g1/posts/p1/comments", .status = 200, .body = "[1,2]"});
    EXPECT_EQ(run(api->listGroupComments(token, QStringLiteral("g1"), QStringLiteral("p1"))),
        GroupPaged<GroupComment>::empty());
}

TEST_F(GroupCallsTest, StatusesDecideSuccess)
{
    const QString g = QStringLiteral("g1");
    using Call = std::function<QCoro::Task<void>()>;
    const Call leave = [&] { return api->leaveGroup(token, g); };
    const Call reject = [&] { return api->rejectGroupInvite(token, g); };
    const Call comment = [&] { return discard(api->createGroupComment(token, g, QStringLiteral("p1"), "Hi")); };
    const Call get = [&] { return discard(api->getGroup(token, g)); };
    const Call mine = [&] { return discard(api->listMyGroups(token)); };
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
        {leave, "POST", "/groups/g1/members/me/leave", 200, R"({"detail":"Already left"})", "Already left"},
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
        server->clearScripts();
        server->script({.method = c.method, .path = c.path, .status = c.status, .body = c.body});
        if (c.failure.isEmpty()) {
            EXPECT_NO_THROW(run(c.call())) << c.path << " " << c.status;
            continue;
        }
        const ApiException failure = failureOf(c.call());
        EXPECT_EQ(failure.message(), c.failure) << c.path << " " << c.status;
        EXPECT_EQ(failure.status(), std::nullopt) << c.path;
    }
    server->script({.method = "GET", .path = "/me/groups", .status = 200, .body = R"([{"id":"g1"}])"});
    EXPECT_TRUE(run(api->listMyGroups(token)).items.isEmpty()) << "a list answer is the empty page";

    // A refused token: one refresh and one re-send, whose answer is final.
    server->clearLog();
    server->expireAccessTokens();
    run(api->listMyGroups(token));
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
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
        {join, "POST", "/groups/g1/join", 400, R"({"detail":"Bring your own tank"})", "Bring your own tank"},
        {get, "GET", "/groups/g1", 404, R"({"detail":"Not found"})", "Groups"},
        {get, "GET", "/groups/g1", 404, R"({"detail":"Gone diving"})", "Gone diving"},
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
        EXPECT_EQ(failureOf(c.call()).message(), QString::fromUtf8(c.text)) << c.path << " " << c.body;
    }
    UiCopy::bind(QStringLiteral("de"));
    server->script({.method = "POST", .path = "/groups/g1/members/me/reject", .status = 500, .body = "{}"});
    EXPECT_EQ(failureOf(reject()).message(), QStringLiteral("Ablehnen"));
}

TEST_F(GroupCallsTest, BodiesAreSentAsWritten)
{
    const QString g = QStringLiteral("g1");
    const QString p = QStringLiteral("p1");
    const QString e = QStringLiteral("e1");
    const char *card = R"({"id":"g1"})";
    const char *post = R"({"id":"p1"})";
    const char *event = R"({"id":"e1"})";
    const auto sent = [&](const char *method, const char *path, int status, const char *answer,
                          const std::function<QCoro::Task<void>()> &call) {
        server->clearScripts();
        server->script({.method = method, .path = path, .status = status, .body = answer});
        run(call());
        const localapi::LoggedRequest request = server->requestLog().back();
        EXPECT_EQ(request.method, method);
        return request;
    };

    const QStringList members{QStringLiteral("u2"), QStringLiteral("u1")};
    auto r = sent("POST", "/groups", 201, card,
        [&] { return discard(api->createGroup(token, "request", members, "Zee", "Reefs", "public")); });
    EXPECT_EQ(r.body,
        R"({"name":"Zee","tagline":"Reefs","region":"","visibility":"public","join_mode":"request",)"
        R"("member_user_ids":["u2","u1"]})");
    EXPECT_EQ(r.header("content-type"), "application/json");

    r = sent("PATCH", "/groups/g1", 200, card,
        [&] { return discard(api->patchGroup(token, g, "Zee", "Reefs", "private")); });
    EXPECT_EQ(r.body, R"({"name":"Zee","tagline":"Reefs","visibility":"private"})");

    {
        const ScopedTimeZone zone("Europe/Amsterdam");
        const QDateTime local(QDate(2026, 7, 4), QTime(20, 0), Qt::LocalTime);
        r = sent("POST", "/groups/g1/events", 201, event, [&] {
            return discard(
                api->createGroupEvent(token, g, "Night dive", "Torches", local, "Zeelandbrug", 51.6, std::nullopt));
        });
        EXPECT_EQ(r.body,
            R"({"title":"Night dive","body":"Torches","starts_at":"2026-07-04T18:00:00.000Z",)"
            R"("place_text":"Zeelandbrug","latitude":5.16E1})");
    }
    r = sent("PATCH", "/groups/g1/events/e1", 200, event, [&] {
        return discard(
            api->patchGroupEvent(token, g, e, "T", "", utc("2026-07-04T06:30:00Z"), "", std::nullopt, std::nullopt));
    });
    EXPECT_EQ(r.body, R"({"title":"T","body":"","starts_at":"2026-07-04T06:30:00.000Z","place_text":""})");

    r = sent("POST", "/groups/g1/posts", 201, post,
        [&] { return discard(api->createGroupPost(token, g, "news", "Boat", "Full", "   ")); });
    EXPECT_EQ(r.body, R"({"kind":"news","title":"Boat","body":"Full"})");
    r = sent("POST", "/groups/g1/posts", 201, post,
        [&] { return discard(api->createGroupPost(token, g, "news", "Boat", "Full", " https://x.example/a ")); });
    EXPECT_EQ(r.body, R"({"kind":"news","title":"Boat","body":"Full","link_url":"https://x.example/a"})");

    HttpKestrovaneApi::GroupPostChanges onlyLocked;
    onlyLocked.locked = true;
    r = sent("PATCH", "/groups/g1/posts/p1", 200, post,
        [&] { return discard(api->patchGroupPost(token, g, p, onlyLocked)); });
    EXPECT_EQ(r.body, R"({"locked":true})");
    const HttpKestrovaneApi::GroupPostChanges nothing;
    r = sent(
        "PATCH", "/groups/g1/posts/p1", 200, post, [&] { return discard(api->patchGroupPost(token, g, p, nothing)); });
    EXPECT_EQ(r.body, "{}");

    r = sent("PUT", "/groups/g1/posts/p1/reactions", 200, post,
        [&] { return discard(api->reactGroupPost(token, g, p, std::nullopt)); });
    EXPECT_EQ(r.body, R"({"kind":null})");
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
        server->script({.method = "POST", .path = "/groups/*", .status = 200, .body = card});
        try {
            run(call());
        } catch (const ApiException &) {
            // The result-less calls want 204; only the request matters here.
        }
        const localapi::LoggedRequest request = server->requestLog().back();
        EXPECT_TRUE(request.body.empty()) << request.path;
        EXPECT_EQ(request.header("content-type"), std::nullopt) << request.path;
        EXPECT_EQ(request.header("authorization"), "Bearer " + token.toStdString()) << request.path;
    }

    r = sent("GET", "/groups", 200, "{}", [&] { return discard(api->discoverGroups(token, "  ")); });
    EXPECT_EQ(r.query, "offset=0&limit=20");
    r = sent("GET", "/groups", 200, "{}", [&] { return discard(api->discoverGroups(token, " wreck ")); });
    EXPECT_EQ(r.query, "q=wreck&offset=0&limit=20");
    r = sent("GET", "/groups/g1/posts", 200, "{}",
        [&] { return discard(api->listGroupPosts(token, g, QStringLiteral("news"))); });
    EXPECT_EQ(r.query, "kind=news");
}

TEST_F(GroupCallsTest, IdsStayOneSegment)
{
    server->script({.method = "GET", .path = "*", .status = 200, .body = R"({"id":"x"})"});
    run(api->getGroup(token, QStringLiteral("a/b?c")));
    const localapi::LoggedRequest request = server->requestLog().back();
    EXPECT_EQ(request.rawPath, "/groups/a%2Fb%3Fc");
    EXPECT_EQ(request.segments, (std::vector<std::string>{"groups", "a/b?c"}));
    const size_t sent = server->requestLog().size();
    for (const QString &bad : {QString(), QStringLiteral("..")}) {
        EXPECT_THROW(run(api->getGroup(token, bad)), std::invalid_argument);
        EXPECT_THROW(run(api->leaveGroup(token, bad)), std::invalid_argument);
        EXPECT_THROW(run(api->deleteGroupComment(token, QStringLiteral("g1"), QStringLiteral("p1"), bad)),
            std::invalid_argument);
    }
    EXPECT_EQ(server->requestLog().size(), sent);
}
