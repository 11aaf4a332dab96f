// The API client's transport against the local API server over real HTTP.

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/video_file_cache.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A request without the header yields an empty string, which can never equal a "Bearer ..." value.
std::string bearerOf(const localapi::LoggedRequest &request)
{
    return request.header("authorization").value_or("");
}

} // namespace

class HttpApiTest : public LocalServerTest
{
};

// Both calls are created before either is waited for. Finishing the first before creating the
// second would let the refresh end early, and the sharing would no longer be tested.
TEST_F(HttpApiTest, ConcurrentUnauthorisedCallsShareOneRefresh)
{
    signIn();
    server->expireAccessTokens();
    server->clearLog();
    // Hold the refresh long enough for both 401s to arrive while it runs.
    server->script({.method = "POST", .path = "/auth/refresh", .delay = 300ms});

    auto first = api->authedGet(api->endpoint(QStringLiteral("/me/profile")), QStringLiteral("ignored"));
    auto second = api->authedGet(api->endpoint(QStringLiteral("/me/profile")), QStringLiteral("ignored"));
    EXPECT_EQ(run(std::move(first)).status, 200);
    EXPECT_EQ(run(std::move(second)).status, 200);

    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    // Read only after both calls have finished, so this is the token the refresh brought. Five
    // profile requests are expected in all: two with the expired token and three with this one.
    const std::string fresh = "Bearer " + api->accessToken()->toStdString();
    int unauthorised = 0, resentWithFreshToken = 0;
    for (const auto &request : server->requests("GET", "/me/profile")) {
        if (bearerOf(request) == fresh)
            ++resentWithFreshToken;
        else
            ++unauthorised;
    }
    EXPECT_EQ(unauthorised, 2);
    // Two re-sends, plus the profile that completes the refreshed session.
    EXPECT_EQ(resentWithFreshToken, 3);
}

// The caller passes "outdated", yet the request carries the token the client holds from sign-in.
// Callers may therefore keep an old copy across a refresh without causing a 401.
TEST_F(HttpApiTest, ClientsNewerTokenReplacesTheCallersCopy)
{
    const Session session = signIn();
    run(api->authedGet(api->endpoint(QStringLiteral("/me/profile")), QStringLiteral("outdated")));
    const auto sent = server->requests("GET", "/me/profile");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(bearerOf(sent[0]), "Bearer " + session.accessToken->toStdString());
}

TEST_F(HttpApiTest, ResentUnauthorisedComesBackWithoutSecondRefresh)
{
    signIn();
    // The script has to outlast the first answer, because the re-sent request must meet a 401 too.
    // The expected traffic is probe, refresh, probe, and then the second 401 is handed back as a
    // response, not thrown.
    server->script({.method = "GET", .path = "/probe", .status = 401, .body = R"({"detail":"no"})", .times = -1});
    const HttpResponse response = run(api->authedGet(api->endpoint(QStringLiteral("/probe")), QString()));
    EXPECT_EQ(response.status, 401);
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    EXPECT_EQ(server->requests("GET", "/probe").size(), 2u);
}

// There is no sign-in here, so the client has nothing to refresh with and returns the 401 as an
// ordinary response.
TEST_F(HttpApiTest, WithoutRefreshTokenA401ComesBackAtOnce)
{
    const HttpResponse response
        = run(api->authedGet(api->endpoint(QStringLiteral("/me/profile")), QStringLiteral("x")));
    EXPECT_EQ(response.status, 401);
    EXPECT_TRUE(server->requests("POST", "/auth/refresh").empty());
}

TEST_F(HttpApiTest, RefreshRefusedCarriesItsStatus)
{
    // The message checked below is localised, so the language is fixed before the call that
    // produces it.
    UiCopy::bind(QStringLiteral("en"));
    server->script({.method = "POST", .path = "/auth/refresh", .status = 403, .body = "{}"});
    try {
        run(api->refresh(QStringLiteral("whatever")));
        FAIL() << "refresh should fail";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Session expired"));
        EXPECT_EQ(e.status(), 403);
    }
}

TEST_F(HttpApiTest, RefreshRotatesTokensAndCompletesTheProfile)
{
    const Session first = signIn();
    QList<Session> reported;
    // Set after sign-in so that only the refresh is reported. The callback writes to a local list
    // by reference, so it must not be called once this test body has ended.
    api->onSessionChanged = [&](const Session &s) { reported.append(s); };

    const Session refreshed = run(api->refresh(*first.refreshToken));
    EXPECT_NE(refreshed.accessToken, first.accessToken);
    EXPECT_NE(refreshed.refreshToken, first.refreshToken);
    EXPECT_EQ(api->refreshToken(), refreshed.refreshToken);
    EXPECT_EQ(refreshed.firstName, QStringLiteral("Demo"));
    // This must be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(refreshed.avatarBytes.has_value());
    EXPECT_TRUE(refreshed.avatarBytes->startsWith("\x89PNG"));
    ASSERT_EQ(reported.size(), 2) << "remembered once parsed and once completed";
    // The first report carries the new tokens before the profile has been read, hence no avatar.
    // The second is the completed session, equal to the one the caller receives.
    EXPECT_FALSE(reported[0].avatarBytes.has_value());
    EXPECT_EQ(reported[1], refreshed);

    // The old refresh token is spent.
    EXPECT_THROW(run(api->refresh(*first.refreshToken)), ApiException);
}

// The new tokens are already valid when the profile is read, so a 500 there costs only the profile
// details and does not fail the refresh.
TEST_F(HttpApiTest, RefreshWhoseProfileFailsStillSignsIn)
{
    const Session first = signIn();
    server->script({.method = "GET", .path = "/me/profile", .status = 500, .body = "{}"});
    const Session refreshed = run(api->refresh(*first.refreshToken));
    EXPECT_TRUE(refreshed.isSignedIn());
    EXPECT_FALSE(refreshed.avatarBytes.has_value()) << "no profile step, so no avatar";
}

// The refresh reads the profile as its last step. If a 401 on that read joined the running refresh
// like other calls do, the refresh would wait for itself and this test would hang.
TEST_F(HttpApiTest, ProfileAnswered401InsideRefreshDoesNotWaitOnIt)
{
    signIn();
    server->expireAccessTokens();
    // The request that triggers the refresh, then the refreshed profile, both 401.
    server->script({.method = "GET", .path = "/probe", .status = 401, .body = "{}", .times = 2});
    // Answers the profile read inside the refresh. The two probe answers above cover the first
    // request and its re-send, so the caller ends with a 401 after a single refresh.
    server->script({.method = "GET", .path = "/me/profile", .status = 401, .body = "{}"});
    const HttpResponse response = run(api->authedGet(api->endpoint(QStringLiteral("/probe")), QString()));
    EXPECT_EQ(response.status, 401);
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    // The refused profile read does not discard the tokens the refresh obtained.
    EXPECT_TRUE(api->accessToken().has_value());
}

TEST_F(HttpApiTest, RememberingSetsTheAccountKeyEverywhere)
{
    Session s;
    s.accessToken = QStringLiteral("a");
    s.email = QStringLiteral("diver@example.test");
    // With no user id set, the email serves as the key for all the stores.
    api->rememberSession(s);
    EXPECT_EQ(offline->accountKey(), QStringLiteral("diver@example.test"));
    EXPECT_EQ(mediaCache->accountKey(), QStringLiteral("diver@example.test"));
    EXPECT_EQ(videoFileCache().accountKey(), QStringLiteral("diver@example.test"));

    // Once an id is known it takes precedence over the email, which is still set.
    s.userId = QStringLiteral("user-1");
    api->rememberSession(s);
    EXPECT_EQ(offline->accountKey(), QStringLiteral("user-1"));
    EXPECT_EQ(mediaCache->accountKey(), QStringLiteral("user-1"));

    // An empty id is not treated like the unset id at the start: the key neither falls back to the
    // new email nor is cleared, but stays "user-1".
    s.userId = QString();
    s.email = QStringLiteral("other@example.test");
    api->rememberSession(s);
    EXPECT_EQ(offline->accountKey(), QStringLiteral("user-1")) << "an empty id changes nothing";
}

TEST_F(HttpApiTest, ProfileWithMissingThumbnailStillLoads)
{
    const Session session = signIn();
    // Answers only the first thumbnail request with 404; later ones reach the server's real route.
    server->script({.method = "GET", .path = "/media/*", .status = 404, .body = "{}"});
    const ProfileMe profile = run(api->getProfile(*session.accessToken));
    EXPECT_TRUE(profile.avatarMediaId.has_value());
    EXPECT_FALSE(profile.avatarBytes.has_value());

    // The next read loads the thumbnail once and then serves it from the cache.
    run(api->getProfile(*session.accessToken));
    run(api->getProfile(*session.accessToken));
    // Three profile reads make two thumbnail requests: the failed one, which is not cached, then
    // the successful one. The third read makes none.
    EXPECT_EQ(server->requests("GET", "/media/*").size(), 2u);
}

TEST_F(HttpApiTest, IdentifiersStayOnePathSegment)
{
    signIn();
    // Each id holds something that would change the URL if inserted raw: a slash splits the path,
    // and "?" or "#" ends it. "%2F" must arrive as those three characters, so the percent sign
    // itself needs escaping. "..." is an ordinary name, unlike the dot segments below.
    for (const char *id : {"a/b", "x?y#z", "caf\xc3\xa9 1", "%2F", "...", "a/../b"}) {
        server->clearLog();
        run(api->getMediaBytes(QString(), QString::fromUtf8(id), QStringLiteral("full")));
        const auto log = server->requestLog();
        ASSERT_EQ(log.size(), 1u) << id;
        // An unescaped "a/b" would give four segments instead of three. It is an ASSERT because
        // the following lines index into the list.
        ASSERT_EQ(log[0].segments.size(), 3u) << id << " reached " << log[0].path;
        EXPECT_EQ(log[0].segments[1], id);
        EXPECT_EQ(log[0].segments[2], "content");
    }
    server->clearLog();
    // Escaping cannot help these: an empty id leaves an empty segment, and URL handling resolves
    // "." and ".." away even when their dots are percent-encoded. They are refused before anything
    // is sent, as the empty log confirms.
    for (const char *id : {"", ".", ".."})
        EXPECT_THROW(
            run(api->getMediaBytes(QString(), QString::fromUtf8(id), QStringLiteral("full"))), std::invalid_argument)
            << id;
    EXPECT_TRUE(server->requestLog().empty());
}

// Covers two ways to fail, a connection dropped during a request and a server that is no longer
// there. Both must be a NetworkError that counts as transient.
TEST_F(HttpApiTest, TransportFailuresReadAsNetworkTrouble)
{
    server->script({.method = "GET", .path = "/probe", .drop = true});
    try {
        run(api->authedGet(api->endpoint(QStringLiteral("/probe")), QStringLiteral("t")));
        FAIL() << "a dropped connection must fail";
    } catch (const NetworkError &e) {
        EXPECT_TRUE(isTransientNetworkError(e)) << e.what();
    }

    // Comes last because the dropped connection above needs a running server.
    stopServer();
    try {
        run(api->authedGet(api->endpoint(QStringLiteral("/probe")), QStringLiteral("t")));
        FAIL() << "a stopped server must fail";
    } catch (const NetworkError &e) {
        EXPECT_TRUE(isTransientNetworkError(e)) << e.what();
    }
}

TEST_F(HttpApiTest, BearerNeverFollowsARedirectToAnotherOrigin)
{
    signIn();
    // A second server has its own base URL, and that makes it another origin for the client.
    localapi::Server elsewhere({.quiet = true});
    elsewhere.start();
    server->script({.method = "GET",
        .path = "/away",
        .status = 302,
        .body = "",
        .headers = {{"Location", elsewhere.baseUrl() + "/collect"}}});
    server->script({.method = "GET",
        .path = "/here",
        .status = 302,
        .body = "",
        .headers = {{"Location", server->baseUrl() + "/me/profile"}}});

    EXPECT_THROW(run(api->authedGet(api->endpoint(QStringLiteral("/away")), QString())), NetworkError);
    // The redirect is not followed at all, so the other server sees no request, not even one
    // without the token.
    EXPECT_TRUE(elsewhere.requestLog().empty());

    // The profile route answers 401 without a valid token, so a 200 shows that a redirect within
    // the same origin is followed with the bearer still attached.
    const HttpResponse sameOrigin = run(api->authedGet(api->endpoint(QStringLiteral("/here")), QString()));
    EXPECT_EQ(sameOrigin.status, 200);
}
