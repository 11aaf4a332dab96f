/*
 * Checks how failures are put into words and numbers: waiting times, retry hints, error texts and
 * storage sizes, along with the handler for unlocked milestones. Inputs are built by hand, so no
 * server is involved. Several functions depend on process-wide state, namely the bound language,
 * an environment variable read through Deployment, the locale source and the milestone handler. A
 * test that changes the environment, locale source or handler resets it at its end, so later tests
 * are not affected.
 */
#include "api/api_exception.h"
#include "api/deployment.h"
#include "api/failures.h"
#include "api/milestone_unlocks.h"
#include "data/format.h"
#include "l10n/ui_copy.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <boost/json.hpp>

class FailureTexts : public ::testing::Test
{
protected:
    // The expected texts are English, so the language is bound before each test of this fixture.
    void SetUp() override { UiCopy::bind(QStringLiteral("en")); }
};

TEST_F(FailureTexts, FormatWaitRoundsUpAndCarries)
{
    // Waits are rounded up so that nobody is told to retry too early. Up to 59 the unit is
    // seconds, with a minimum of 1; then minutes, so 61 gives 2. The carry is the subtle part:
    // 7170 s is 119.5 minutes, which rounds to 120 and must read "2 hours", not "1 hour and 60
    // minutes". 3599 stays "60 minutes", as hours start at 3600.
    const struct
    {
        int seconds;
        const char *text;
    } cases[] = {
        {-5, "1 second"},
        {0, "1 second"},
        {1, "1 second"},
        {59, "59 seconds"},
        {60, "1 minute"},
        {61, "2 minutes"},
        {3599, "60 minutes"},
        {3600, "1 hour"},
        {3601, "1 hour and 1 minute"},
        {3660, "1 hour and 1 minute"},
        {7170, "2 hours"},
        {7199, "2 hours"},
        {9000, "2 hours and 30 minutes"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatWait(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    EXPECT_EQ(rateLimitWaitMessage(61), QStringLiteral("Too many attempts. You can try again in 2 minutes."));
}

TEST_F(FailureTexts, RetryAfterReadsBodyThenHeader)
{
    // Builds a 429 answer; without a header value, no header is added at all.
    const auto response = [](const char *body, std::optional<const char *> header, const char *name = "Retry-After") {
        HttpResponse r;
        r.status = 429;
        r.body = body;
        if (header)
            r.headers.append(std::pair<QByteArray, QByteArray>(name, *header));
        return r;
    };
    // The body wins over the header when it holds a usable number, also as text: "40" beats the
    // header's 5. Fractions round up, so 12.5 becomes 13. A body that is no JSON, or a value such
    // as true, falls back to the header, whose name matches in any case. If neither is usable
    // there is no hint, which is not the same as 0.
    EXPECT_EQ(retryAfterSeconds(response(R"({"retry_after_s":12.5})", std::nullopt)), 13);
    EXPECT_EQ(retryAfterSeconds(response(R"({"retry_after_s":"40"})", "5")), 40);
    EXPECT_EQ(retryAfterSeconds(response("<html>", "30")), 30);
    EXPECT_EQ(retryAfterSeconds(response(R"({"retry_after_s":true})", "7", "retry-after")), 7);
    EXPECT_EQ(retryAfterSeconds(response(R"({"retry_after_s":"soon"})", "later")), std::nullopt);
    EXPECT_EQ(retryAfterSeconds(response("", std::nullopt)), std::nullopt);
}

TEST_F(FailureTexts, HumanizeTellsTransportFromOtherFailures)
{
    // Setting the variable has no effect until Deployment is reloaded, so the two belong together.
    // With a loopback address the text tells the user to start the server; with a remote one,
    // further down, it asks them to wait.
    qputenv("KESTROVANE_API_BASE_URL", "http://127.0.0.1:8025");
    Deployment::reload();
    EXPECT_EQ(humanizeApiError(ApiException(QStringLiteral("Dive could not be saved"), 500)),
        QStringLiteral("Dive could not be saved"));
    // Sign-in words only where one signs in: every other screen says what fits any screen.
    EXPECT_EQ(humanizeApiError(NetworkError("Connection refused (127.0.0.1:8025)")),
        QStringLiteral("The server is unreachable. Start it first, then try again."));
    EXPECT_EQ(humanizeApiError(std::runtime_error("bad JSON")), QStringLiteral("Something went wrong. Try again."));
    // An exception that is not derived from std::exception, here a plain int, must still end in
    // the general text.
    EXPECT_EQ(humanizeApiError(std::make_exception_ptr(42)), QStringLiteral("Something went wrong. Try again."));
    EXPECT_EQ(humanizeSignInError(NetworkError("Connection refused (127.0.0.1:8025)")),
        QStringLiteral("The server is unreachable. Start it first and try logging in again."));
    EXPECT_EQ(humanizeSignInError(std::runtime_error("bad JSON")), QStringLiteral("Could not log in. Try again."));
    EXPECT_EQ(humanizeSignInError(std::make_exception_ptr(42)), QStringLiteral("Could not log in. Try again."));
    EXPECT_EQ(humanizeSignInError(ApiException(QStringLiteral("Email or password is incorrect."), 401)),
        QStringLiteral("Email or password is incorrect."));

    qputenv("KESTROVANE_API_BASE_URL", "https://api.example.test");
    Deployment::reload();
    for (const QString &text : {humanizeApiError(NetworkError("Connection timed out")),
             humanizeSignInError(NetworkError("Connection timed out"))})
        EXPECT_EQ(text, QStringLiteral("The server is unreachable right now. Try again in a moment."));
    // Removes the variable and reloads, so that later tests in the process do not keep the remote
    // address.
    qunsetenv("KESTROVANE_API_BASE_URL");
    Deployment::reload();

    // The match goes by message text and includes a Dutch one. A certificate failure is excluded
    // below although it also speaks of a failed connection, since trying again would not cure it.
    for (const char *text : {"SocketException: x", "Connection reset by peer", "Failed host lookup: 'a'",
             "Network is unreachable", "verbinding geweigerd"})
        EXPECT_TRUE(isTransientNetworkText(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(isTransientNetworkText(QStringLiteral("Secure connection failed: certificate")));
}

TEST_F(FailureTexts, StorageBytesStepIn1024)
{
    // Fixes the decimal separator, which follows the system locale and not the bound language:
    // 1536 bytes is 1.5 kB here and 1,5 kB under the German locale.
    setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1536, "1.5 kB"},
        {10240, "10 kB"},
        {1048576, "1 MB"},
        {5767168, "5.5 MB"},
        {1073741824, "1 GB"},
        {Q_INT64_C(16106127360), "15 GB"},
    };
    // A unit starts at a full 1024 of the one below, so 1023 stays in bytes. Whole values show no
    // decimals, as with 10240, while 5767168 / 1048576 gives 5.5.
    for (const auto &c : cases)
        EXPECT_EQ(formatStorageBytes(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    setSystemLocaleNameSource([] { return QStringLiteral("de_DE.UTF-8"); });
    EXPECT_EQ(formatStorageBytes(1536), QStringLiteral("1,5 kB"));
    setSystemLocaleNameSource(nullptr);
}

TEST(MilestoneUnlocks, HandsNonEmptyCodesToTheOneHandler)
{
    QList<QList<MilestoneUnlock>> received;
    int owner = 0;
    // The address of owner serves as the key under which the handler is registered. The lambda
    // captures a local list by reference, so it has to be cleared before the test returns.
    setMilestoneUnlockHandler(&owner, [&](const QList<MilestoneUnlock> &unlocks) { received.append(unlocks); });

    // The empty code and the bare 7 are dropped, and the remaining unlock arrives in a single
    // call.
    emitMilestoneUnlocks(boost::json::parse(R"({"newly_unlocked":[{"code":""},{"code":"dives_10"},7]})"));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], QList<MilestoneUnlock>({{QStringLiteral("dives_10")}}));

    // When nothing usable remains, the handler is not called at all, so it never has to deal with
    // an empty list.
    emitMilestoneUnlocks(boost::json::parse(R"({"newly_unlocked":[]})"));
    emitMilestoneUnlocks(boost::json::parse(R"({"newly_unlocked":[{"code":""}]})"));
    EXPECT_EQ(received.size(), 1);
    // A code of the wrong type throws, unlike an element that is no object, which is skipped.
    EXPECT_THROW(emitMilestoneUnlocks(boost::json::parse(R"({"newly_unlocked":[{"code":5}]})")), std::exception);

    // Only the owner clears its handler.
    int other = 0;
    clearMilestoneUnlockHandler(&other);
    EXPECT_TRUE(hasMilestoneUnlockHandler());
    clearMilestoneUnlockHandler(&owner);
    EXPECT_FALSE(hasMilestoneUnlockHandler());
    // Without a handler the unlock goes nowhere and causes no error.
    emitMilestoneUnlocks(boost::json::parse(R"({"newly_unlocked":[{"code":"x"}]})"));
    EXPECT_EQ(received.size(), 1);
}
