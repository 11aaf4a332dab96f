// The local server's own sign-in pieces: TOTP codes and the browser sign-in page.

#include "crypto.h"
#include "local_api_server.h"

#include <httplib.h>

#include <gtest/gtest.h>

// Checks the server's sign-in code at two levels: the base32 and TOTP functions are called
// directly, while the browser flow runs over HTTP against a started server. In that flow one state
// value, issued by the start request, ties together the authorize page, the password form and the
// pending poll. A correct password turns the pending answer into a ticket, which the handoff route
// then accepts a single time.
TEST(LocalApiAuth, TotpMatchesTheRfcVectors)
{
    // RFC 6238, appendix B, SHA-1 with the 20-byte ASCII key "12345678901234567890";
    // the last six of its eight-digit codes.
    const std::string secret = localapi::base32Encode("12345678901234567890");
    EXPECT_EQ(secret, "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    const struct
    {
        std::int64_t time;
        const char *code;
    } cases[] = {
        {59, "287082"},
        {1111111109, "081804"},
        {1111111111, "050471"},
        {1234567890, "005924"},
        {2000000000, "279037"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(localapi::totpCode(secret, c.time), c.code) << c.time;
    // With 30-second steps, time 59 lies in step 1 (30 to 59). Time 89 lies in step 2, so the code
    // is one step old and passes; time 149 lies in step 4, three steps on, and fails.
    EXPECT_TRUE(localapi::verifyTotp(secret, "287082", 59 + 30)) << "the step before is still good";
    EXPECT_FALSE(localapi::verifyTotp(secret, "287082", 59 + 90));
    // Decoding has to accept lower case and spaces between groups, the way a person may type the
    // secret.
    EXPECT_EQ(localapi::base32Decode("gezd gnbv gy3t qojq gezd gnbv gy3t qojq"), "12345678901234567890");
}

TEST(LocalApiAuth, BrowserSignInReturnsOnlyToItsOwnCallback)
{
    localapi::Server server({.quiet = true});
    server.start();
    server.createUser("diver@example.test", "a long password");
    httplib::Client client(server.baseUrl());
    client.set_read_timeout(120); // a loaded CI machine is slow, not broken
    const auto start = [&](const std::string &redirect) {
        return client.Post(
            "/auth/oidc/google/start", R"({"handoff":true,"redirect_uri":")" + redirect + R"("})", "application/json");
    };
    // The path equals the accepted one below, so the host alone causes the 400.
    EXPECT_EQ(start("https://evil.example/auth/oidc/google/callback")->status, 400);
    EXPECT_EQ(client.Post("/auth/oidc/other/start", "{}", "application/json")->status, 404);

    auto started = start(server.baseUrl() + "/auth/oidc/google/callback");
    ASSERT_EQ(started->status, 200);
    const auto answer = boost::json::parse(started->body).as_object();
    const std::string state(answer.at("state").as_string());
    const std::string pendingPath = "/auth/oidc/google/pending?state=" + state;
    // 204 means the state is known but nobody has signed in yet; the same poll later carries the
    // ticket.
    EXPECT_EQ(client.Get(pendingPath)->status, 204);

    const auto page = client.Get("/auth/oidc/google/authorize?state=" + state);
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("name=\"password\""), std::string::npos);

    const auto submit = [&](const char *password) {
        return client.Post("/auth/oidc/google/authorize",
            httplib::Params{
                {"state", state}, {"email", "diver@example.test"}, {"password", password}, {"action", "continue"}});
    };
    // The failed attempt must leave the state usable, because the next submit signs in with the
    // same one.
    EXPECT_EQ(submit("wrong password")->status, 401);
    EXPECT_EQ(client.Get(pendingPath)->status, 204) << "a wrong password hands out nothing";
    const auto accepted = submit("a long password");
    ASSERT_EQ(accepted->status, 303);
    EXPECT_EQ(accepted->get_header_value("Location"), server.baseUrl() + "/auth/oidc/google/callback?state=" + state);

    const auto pending = boost::json::parse(client.Get(pendingPath)->body).as_object();
    const std::string ticket(pending.at("ticket").as_string());
    const std::string handoff = R"({"ticket":")" + ticket + R"("})";
    EXPECT_EQ(client.Post("/auth/oidc/handoff", handoff, "application/json")->status, 200);
    // The body is identical to the line before, so only the ticket having been spent can change
    // the answer from 200 to 400.
    EXPECT_EQ(client.Post("/auth/oidc/handoff", handoff, "application/json")->status, 400) << "a ticket is good once";
}
