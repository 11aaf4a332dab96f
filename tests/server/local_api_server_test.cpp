// The local API server itself: accounts, rotating refresh tokens, scripted answers.

#include "support/local_server.h"

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

// Returns the raw result, so a test can tell an answer with an error status from no answer at all.
// The body is always sent as JSON.
httplib::Result post(localapi::Server &server, const std::string &path, const std::string &body)
{
    httplib::Client client(server.baseUrl());
    client.set_read_timeout(120); // a loaded CI machine is slow, not broken
    return client.Post(path, body, "application/json");
}

} // namespace

TEST(LocalApiServer, LoginAndRotatingRefresh)
{
    localapi::Server server({.quiet = true});
    server.start();
    server.seedDemo("demo@example.test", "secret-password");

    auto wrong = post(server, "/auth/login", R"({"email":"demo@example.test","password":"nope"})");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);

    // The email is accepted in another case than it was registered in, and the answer gives it
    // back in the registered lower case.
    auto login = post(server, "/auth/login", R"({"email":"DEMO@example.test","password":"secret-password"})");
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 200);
    const auto answer = boost::json::parse(login->body).as_object();
    EXPECT_EQ(answer.at("user").at("email").as_string(), "demo@example.test");
    EXPECT_EQ(answer.at("user").at("flags").at("groups").as_bool(), true);
    // The token is copied out because it is sent twice: the first refresh uses it up and the
    // second must be refused.
    const std::string refresh(answer.at("refresh_token").as_string());

    auto refreshed = post(server, "/auth/refresh", R"({"refresh_token":")" + refresh + R"("})");
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->status, 200);
    auto reused = post(server, "/auth/refresh", R"({"refresh_token":")" + refresh + R"("})");
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->status, 401) << "a refresh token is good for one refresh";
}

TEST(LocalApiServer, PasswordsAreNeverStoredPlain)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("api.sqlite")).toStdString();
    {
        // The inner scope destroys the server before the file is read, so its database is closed
        // by then. The server is never started: creating a user needs no listening port.
        localapi::Server server({.dbPath = path, .quiet = true});
        server.createUser("a@example.test", "plain-secret-123");
    }
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes of the whole file are searched, so the password would be found in whatever
    // table or column it had been written to.
    EXPECT_FALSE(file.readAll().contains("plain-secret-123"));
}

TEST(LocalApiServer, ScriptedAnswersRunOutAndRegister)
{
    localapi::Server server({.quiet = true});
    server.start();
    // The scripted answer stands in front of the real route for each POST under /auth/, but only
    // once. The first request gets 503 and the second falls through to the real handler.
    server.script({.method = "POST",
        .path = "/auth/*",
        .status = 503,
        .body = R"({"detail":"busy"})",
        .headers = {{"Retry-After", "9"}},
        .times = 1});
    auto scripted = post(server, "/auth/refresh", "{}");
    ASSERT_TRUE(scripted);
    EXPECT_EQ(scripted->status, 503);
    EXPECT_EQ(scripted->get_header_value("Retry-After"), "9");
    // With the script used up, the real refresh route answers, and a body without a token is
    // refused with 401.
    auto real = post(server, "/auth/refresh", "{}");
    ASSERT_TRUE(real);
    EXPECT_EQ(real->status, 401);
    // The request log counts both calls, the scripted one as well as the one the real route
    // handled.
    EXPECT_EQ(server.requests("POST", "/auth/refresh").size(), 2u);

    httplib::Client client(server.baseUrl());
    client.set_read_timeout(120); // a loaded CI machine is slow, not broken
    EXPECT_EQ(client.Get("/nowhere")->status, 404);
    // A path that exists but is asked with the wrong method gives 405, unlike an unknown path,
    // which gives 404.
    EXPECT_EQ(client.Get("/auth/login")->status, 405);
    EXPECT_EQ(client.Get("/__test/log")->status, 404) << "test control is off unless asked for";
}

TEST(LocalApiServer, ANewDiveOverlapsAnyDiveItsTimeMeetsHoweverLongAgoThatDiveStarted)
{
    localapi::Server server({.quiet = true});
    server.start();
    // Every case on a new account with a long dive from 10:00 to 13:00 and a
    // short one from 20:00 to 20:30.
    const struct
    {
        const char *start;
        int durationS;
        int status;
    } cases[] = {
        {"2024-05-01T12:00:00.000Z", 600, 409}, // inside the long dive, which began two hours earlier
        {"2024-05-01T12:59:59.000Z", 0, 409}, // its last second
        {"2024-05-01T13:00:00.000Z", 600, 201}, // right after it ends
        {"2024-05-01T09:00:00.000Z", 3660, 409}, // runs into its start
        {"2024-05-01T09:00:00.000Z", 3600, 201}, // ends as it starts
        {"2024-05-01T20:00:00.000Z", 0, 409}, // the same start as the short dive
        {"2024-05-01T19:00:00.000Z", 3600, 201}, // ends as the short dive starts
        {"2024-05-02T08:00:00.000Z", 3000, 201}, // another day
    };
    int account = 0;
    for (const auto &c : cases) {
        // A new account for each case keeps the dives accepted in earlier cases from colliding
        // with later ones.
        const std::string email = "overlap-" + std::to_string(++account) + "@example.test";
        server.createUser(email, "a-long-password-1");
        const auto session = boost::json::parse(server.signInAnswer(email)).as_object();
        httplib::Client client(server.baseUrl());
        client.set_read_timeout(120);
        const httplib::Headers auth{{"Authorization", "Bearer " + std::string(session.at("access_token").as_string())}};
        // Sends only a start and a duration, which is all the server needs to accept a dive and to
        // judge overlap.
        const auto create = [&](const std::string &start, int duration) {
            boost::json::object dive{{"started_at", start}, {"duration_s", duration}};
            return client.Post("/dives", auth, boost::json::serialize(dive), "application/json");
        };
        // Both background dives must be accepted, or the expected statuses below would have
        // nothing to collide with. Three hours are 10800 seconds and end at 13:00.
        ASSERT_EQ(create("2024-05-01T10:00:00.000Z", 3 * 3600)->status, 201);
        ASSERT_EQ(create("2024-05-01T20:00:00.000Z", 1800)->status, 201);
        const auto answer = create(c.start, c.durationS);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status) << c.start << " for " << c.durationS << " s";
    }
}

TEST(LocalApiServer, ASecondServerOnAPortAlreadyServedFailsToStart)
{
    localapi::Server first({.quiet = true});
    // start() returns the port the server listens on, which the second server is then told to use.
    const int port = first.start();
    localapi::Server second({.port = port, .quiet = true});
    // Starting must fail with an exception. Two servers sharing one port would leave it open which
    // of them answers a request.
    EXPECT_THROW(second.start(), std::runtime_error);
    auto answer = httplib::Client(first.baseUrl()).Get("/me");
    ASSERT_TRUE(answer) << "the first server still answers";
}
