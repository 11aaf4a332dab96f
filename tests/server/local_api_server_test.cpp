// The local API server itself: accounts, rotating refresh tokens, scripted answers.

#include "support/local_server.h"

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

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

    auto login = post(server, "/auth/login", R"({"email":"DEMO@example.test","password":"secret-password"})");
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 200);
    const auto answer = boost::json::parse(login->body).as_object();
    EXPECT_EQ(answer.at("user").at("email").as_string(), "demo@example.test");
    EXPECT_EQ(answer.at("user").at("flags").at("groups").as_bool(), true);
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
        localapi::Server server({.dbPath = path, .quiet = true});
        server.createUser("a@example.test", "plain-secret-123");
    }
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("plain-secret-123"));
}

TEST(LocalApiServer, ScriptedAnswersRunOutAndRegister)
{
    localapi::Server server({.quiet = true});
    server.start();
    server.script({.method = "POST", .path = "/auth/*", .status = 503, .body = R"({"detail":"busy"})",
                   .headers = {{"Retry-After", "9"}}, .times = 1});
    auto scripted = post(server, "/auth/refresh", "{}");
    ASSERT_TRUE(scripted);
    EXPECT_EQ(scripted->status, 503);
    EXPECT_EQ(scripted->get_header_value("Retry-After"), "9");
    auto real = post(server, "/auth/refresh", "{}");
    ASSERT_TRUE(real);
    EXPECT_EQ(real->status, 401);
    EXPECT_EQ(server.requests("POST", "/auth/refresh").size(), 2u);

    httplib::Client client(server.baseUrl());
    client.set_read_timeout(120); // a loaded CI machine is slow, not broken
    EXPECT_EQ(client.Get("/nowhere")->status, 404);
    EXPECT_EQ(client.Get("/auth/login")->status, 405);
    EXPECT_EQ(client.Get("/__test/log")->status, 404) << "test control is off unless asked for";
}
