// The browser sign-in flow against the local API server, with time driven by
// hand: start, open, poll and hand-off, its time limits and cancellation.

#include "api/api_exception.h"
#include "api/deployment.h"
#include "auth/browser_sign_in.h"
#include "crypto.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"

#include <QElapsedTimer>
#include <QTest>

#include <httplib.h>

#include <gtest/gtest.h>

#include <ctime>

using namespace std::chrono_literals;

namespace {

// Shared between the test and the running coroutine, so it outlives whichever of them ends first.
struct FlowResult
{
    std::optional<Session> session;
    std::exception_ptr error;
    bool done = false;

    // Turns the outcome into one text to compare: the message of an ApiException, "MFA" when a
    // second factor is asked for, and the prefix "unwrapped: " for other standard exceptions.
    std::string failure() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const ApiException &e) {
            return e.message().toStdString();
        } catch (const MfaRequiredException &) {
            return "MFA";
        } catch (const std::exception &e) {
            return std::string("unwrapped: ") + e.what();
        }
        return "no failure";
    }
};

// Both parameters are taken by value, because the coroutine goes on after its caller has returned
// and must own what it uses.
QCoro::Task<void> capture(QCoro::Task<Session> task, std::shared_ptr<FlowResult> out)
{
    try {
        out->session = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    // Set last and on both paths, so a test that sees it finds the session or the error already in
    // place.
    out->done = true;
}

// Processes events until done, calling step before each wait.
bool drive(const std::function<bool()> &done, const std::function<void()> &step = {})
{
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        // This limit runs on real time and not on the fake clock, so a flow that hangs gives false
        // instead of blocking the run.
        if (guard.elapsed() > 30000)
            return false;
        if (step)
            step();
        // Events get a short turn only, so done() and the limit above are looked at again soon.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace

class BrowserSignInTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        // The flow's own client, so the test can wait for late answers.
        client = std::make_unique<HttpClient>();
        // Installed before the base set-up, so what is built there already finds this client.
        HttpClient::install(client.get());
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        // The flow's waits run on the fake clock, and opening the browser ends up in
        // openBrowser(). The callback holds this fixture, which is why TearDown() resets the API
        // object.
        api->setBrowserSignInEnvironment({&clock, [this](QUrl url) { return openBrowser(std::move(url)); }});
    }

    void TearDown() override
    {
        // A step that lost its race still runs to its end; let it finish.
        EXPECT_TRUE(QTest::qWaitFor([&] { return client->requestsInFlight() == 0; }, 20000));
        // Close the client's connections before the server stops.
        api.reset();
        // Uninstalled before it is destroyed, so that no global pointer to a dead client remains.
        HttpClient::install(nullptr);
        client.reset();
        LocalServerTest::TearDown();
    }

    // The "browser": records the page and, when asked to, signs in on it.
    QCoro::Task<bool> openBrowser(QUrl url)
    {
        opened.append(url);
        // The form is sent with a blocking call, so the sign-in on the page is complete before the
        // flow learns that the browser has opened.
        if (completePage)
            submitPage(url, "continue");
        co_return browserOpens;
    }

    void submitPage(const QUrl &url, const char *action)
    {
        httplib::Client page(server->baseUrl());
        page.set_read_timeout(120); // a loaded CI machine is slow, not broken
        // The state from the opened address ties this form to the flow that was started.
        const httplib::Params form{{"state", QUrlQuery(url).queryItemValue(QStringLiteral("state")).toStdString()},
            {"email", demoEmail}, {"password", demoPassword}, {"action", action}};
        auto answer = page.Post(url.path().toStdString(), form);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 303) << answer->body;
    }

    std::shared_ptr<FlowResult> startFlow(std::shared_ptr<SignInCancel> cancel = {}, QString mfaCode = {})
    {
        auto result = std::make_shared<FlowResult>();
        // Dropping the task at the end of this function does not stop the coroutine. Its outcome
        // arrives later through the shared result, once drive() processes events.
        [[maybe_unused]] auto running = capture(
            api->signInWithProvider(QStringLiteral("google"), {}, std::move(cancel), std::move(mfaCode)), result);
        return result;
    }

    std::unique_ptr<HttpClient> client;
    FakeClock clock;
    QList<QUrl> opened;
    // Together with browserOpens this sets how the fake browser behaves. A test changes them
    // before it calls startFlow().
    bool completePage = true;
    bool browserOpens = true;
};

TEST_F(BrowserSignInTest, TicketIsExchangedExactlyOnce)
{
    auto result = startFlow();
    ASSERT_TRUE(drive([&] { return result->done; }));
    ASSERT_TRUE(result->session) << result->failure();
    EXPECT_EQ(result->session->email, QString::fromUtf8(demoEmail));
    // Signing in also has to leave the token with the API object, not just in the returned
    // session.
    EXPECT_EQ(api->accessToken(), result->session->accessToken);

    const auto starts = server->requests("POST", "/auth/oidc/google/start");
    ASSERT_EQ(starts.size(), 1u);
    const auto start = boost::json::parse(starts[0].body).as_object();
    EXPECT_EQ(start.at("redirect_uri").as_string(), server->baseUrl() + "/auth/oidc/google/callback");
    EXPECT_EQ(start.at("handoff").as_bool(), true);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/auth/oidc/google/authorize"));
    // One hand-off only, as the name of the test demands.
    EXPECT_EQ(server->requests("POST", "/auth/oidc/handoff").size(), 1u);
}

TEST_F(BrowserSignInTest, HandOffAsksForTheSecondFactorAndTheRetryStartsAfresh)
{
    const std::string secret = server->enableMfa(demoEmail);
    auto first = startFlow();
    ASSERT_TRUE(drive([&] { return first->done; }));
    EXPECT_EQ(first->failure(), "MFA");

    // The code depends on the time and is made from the real clock, not from the fake one.
    const QString code = QString::fromStdString(localapi::totpCode(secret, std::int64_t(std::time(nullptr))));
    // The retry carries the code but nothing from the first attempt, so the counts below expect a
    // second start and a second hand-off.
    auto second = startFlow({}, code);
    ASSERT_TRUE(drive([&] { return second->done; }));
    ASSERT_TRUE(second->session) << second->failure();
    EXPECT_EQ(server->requests("POST", "/auth/oidc/google/start").size(), 2u);
    const auto handoffs = server->requests("POST", "/auth/oidc/handoff");
    // Fatal, since the next line reads the second entry.
    ASSERT_EQ(handoffs.size(), 2u);
    EXPECT_NE(handoffs[1].body.find("\"mfa_code\""), std::string::npos);
}

TEST_F(BrowserSignInTest, PollThatTimesOutContinuesTheLoop)
{
    // The first poll hangs in the server; its time limit passes first.
    server->script({.method = "GET", .path = "/auth/oidc/google/pending", .status = 204, .delay = 300ms});
    auto result = startFlow();
    ASSERT_TRUE(
        drive([&] { return clock.hasTimer(8s) && server->requests("GET", "/auth/oidc/google/pending").size() == 1; }));
    // Fired only after the request has reached the server, so it is the poll itself that times
    // out. The eight seconds pass on the fake clock, while the answer is still delayed in real
    // time.
    clock.fire(8s);
    ASSERT_TRUE(drive([&] { return clock.hasTimer(750ms); }));
    EXPECT_FALSE(result->done) << "a slow poll is not an answer";
    // Ends the pause between two polls. The next poll then brings the ticket.
    clock.fire(750ms);

    ASSERT_TRUE(drive([&] { return result->done; }));
    ASSERT_TRUE(result->session) << result->failure();
    EXPECT_EQ(server->requests("GET", "/auth/oidc/google/pending").size(), 2u);
    EXPECT_EQ(server->requests("POST", "/auth/oidc/handoff").size(), 1u);
}

TEST_F(BrowserSignInTest, ProviderAndPollFailuresBecomeTheirTexts)
{
    // Both words for a cancelled sign-in give the same text, and the spaces around user_cancelled
    // do not matter. An unknown error and a body that is not JSON give the text with advice, while
    // a JSON array or status 500 gives the short one.
    const struct
    {
        int status;
        const char *body;
        const char *text;
    } cases[] = {
        {200, R"({"error":"access_denied"})", "Sign-in was cancelled."},
        {200, R"({"error":" user_cancelled "})", "Sign-in was cancelled."},
        {200, R"({"error":"server_error"})", "Sign-in via google failed. Try again or use your Kestrovane account."},
        {200, "not json", "Sign-in via google failed. Try again or use your Kestrovane account."},
        {200, "[]", "Sign-in via google failed."},
        {500, "{}", "Sign-in via google failed."},
    };
    completePage = false;
    for (const auto &c : cases) {
        // The previous case's answer has to go first, or it could be given to this case's poll.
        server->clearScripts();
        server->script(
            {.method = "GET", .path = "/auth/oidc/google/pending", .status = c.status, .body = c.body, .times = -1});
        auto result = startFlow();
        ASSERT_TRUE(drive([&] { return result->done; }));
        EXPECT_EQ(result->failure(), c.text) << c.body;
    }
    // Checked once for all cases: without a ticket there is nothing to hand off.
    EXPECT_TRUE(server->requests("POST", "/auth/oidc/handoff").empty());
}

TEST_F(BrowserSignInTest, CancelEndsAtOnceAndALatePollChangesNothing)
{
    // The poll that is under way when the user cancels would bring a ticket.
    server->script({.method = "GET", .path = "/auth/oidc/google/pending", .delay = 300ms});
    auto cancel = std::make_shared<SignInCancel>();
    auto result = startFlow(cancel);
    // Cancelling only after the poll has reached the server makes sure that an answer is still on
    // its way.
    ASSERT_TRUE(drive([&] { return !server->requests("GET", "/auth/oidc/google/pending").empty(); }));
    cancel->cancel();
    ASSERT_TRUE(drive([&] { return result->done; }));
    EXPECT_EQ(result->failure(), "Sign-in was cancelled.");
    EXPECT_GT(client->requestsInFlight(), 0) << "the flow ended before the poll came back";

    // Waits for that late answer to arrive. Only then do the two checks below show that it was
    // ignored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->requestsInFlight() == 0; }, 20000));
    EXPECT_TRUE(server->requests("POST", "/auth/oidc/handoff").empty());
    EXPECT_FALSE(api->accessToken());
}

TEST_F(BrowserSignInTest, NoTicketWithinTwoMinutesIsTooSlow)
{
    completePage = false;
    const auto begun = clock.now();
    auto result = startFlow();
    ASSERT_TRUE(drive([&] { return result->done; },
        [&] {
            // The timer exists only while the flow pauses between polls. On the other turns a poll
            // is under way and there is nothing to fire.
            if (clock.hasTimer(750ms))
                clock.fire(750ms);
        }));
    EXPECT_EQ(result->failure(), "Sign-in via google took too long. Try again or use your Kestrovane account.");
    // 160 pauses of 750 ms make the 120 seconds. Going over by one pause gives 120.75, which is
    // still below the upper bound.
    EXPECT_GE(clock.now() - begun, 120s);
    EXPECT_LT(clock.now() - begun, 121s);
}

TEST_F(BrowserSignInTest, StartAndOpenFailures)
{
    browserOpens = false;
    completePage = false;
    auto unopened = startFlow();
    ASSERT_TRUE(drive([&] { return unopened->done; }));
    EXPECT_EQ(unopened->failure(), "Could not start sign-in via google. Try again.");
    // If the page could not be opened, no one can sign in on it, so polling must not even begin.
    EXPECT_TRUE(server->requests("GET", "/auth/oidc/google/pending").empty());

    // The wait of 30 seconds in the text comes from the body of the answer. The last row is a
    // success without its address, which surfaces as a plain exception and so gets the prefix from
    // failure().
    const struct
    {
        int status;
        const char *body;
        const char *text;
    } cases[] = {
        {429, R"({"retry_after_s":30})", "Too many attempts. You can try again in 30 seconds."},
        {503, "{}", "Sign-in via google is not available right now."},
        {200, R"({"state":"s"})", "unwrapped: answer without the text member authorization_url"},
    };
    for (const auto &c : cases) {
        // The browser still refuses to open here. A case that got past the start would end with
        // the text about not being able to start, and the comparison would fail.
        server->script({.method = "POST", .path = "/auth/oidc/google/start", .status = c.status, .body = c.body});
        auto result = startFlow();
        ASSERT_TRUE(drive([&] { return result->done; }));
        EXPECT_EQ(result->failure(), c.text);
    }
}

TEST_F(BrowserSignInTest, StartWaitsTwelveSecondsAtMost)
{
    server->script({.method = "POST", .path = "/auth/oidc/google/start", .delay = 300ms});
    auto result = startFlow();
    ASSERT_TRUE(drive([&] { return clock.hasTimer(12s); }));
    // The limit passes on the fake clock while the real answer is only 300 ms late, so the test
    // does not have to wait twelve seconds.
    clock.fire(12s);
    ASSERT_TRUE(drive([&] { return result->done; }));
    ASSERT_TRUE(result->error);
    // Checks the type itself, which failure() would hide behind a text.
    EXPECT_THROW(std::rethrow_exception(result->error), SignInTimeout);
    EXPECT_TRUE(opened.isEmpty());
}

TEST(OidcBrowserCallback, ReturnsToTheApiOrThePublicSite)
{
    Deployment::reload();
    // The slashes at the end of the base address are dropped, so the path is joined with exactly
    // one.
    EXPECT_EQ(oidcBrowserCallback(QStringLiteral("http://127.0.0.1:8025//"), QStringLiteral("google")),
        QStringLiteral("http://127.0.0.1:8025/auth/oidc/google/callback"));
    const Deployment &deployment = Deployment::current();
    // For the API host of the deployment's own domain the browser returns to the public site, not
    // to the API address that was passed in.
    EXPECT_EQ(oidcBrowserCallback(QStringLiteral("https://api.") + deployment.serviceDomain, QStringLiteral("google")),
        deployment.publicSiteUrl + QStringLiteral("/auth/oidc/google/callback"));
}
