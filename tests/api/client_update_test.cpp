// The update check's request, its 24-hour rule and its stored time, against
// the local API server.

#include "api/client_update.h"
#include "api/json.h"
#include "support/local_server.h"
#include "support/temp_settings.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Parses the text and throws unless its top level is an object, so callers pass whole JSON
// objects.
ClientUpdateInfo infoOf(const char *text)
{
    return ClientUpdateInfo::fromJson(boost::json::parse(text).as_object());
}

// Gives 0 for a missing key and for a value that is not a number, so the tests below take anything
// above 0 as a stored time.
qint64 storedMs()
{
    return QSettings().value(QLatin1String(clientUpdateLastCheckKey), 0).toLongLong();
}

// Writes milliseconds since the epoch, the unit that storedMs reads back, so a test can pretend
// that the last check was at any time.
void store(const QDateTime &at)
{
    QSettings().setValue(QLatin1String(clientUpdateLastCheckKey), at.toMSecsSinceEpoch());
}

} // namespace

TEST(ClientUpdateInfo, ReadsTrimsAndRejectsWrongKinds)
{
    const ClientUpdateInfo soft = infoOf(R"({"update":" soft ","latest_version":" 2.1.0 ","latest_build":51,
                                            "download_url":" https://example.test/k.deb ","notes":"\n Fixes \n"})");
    EXPECT_TRUE(soft.isSoft());
    EXPECT_FALSE(soft.isForce());
    EXPECT_EQ(soft.latestVersion, QStringLiteral("2.1.0"));
    EXPECT_EQ(soft.downloadUrl, QStringLiteral("https://example.test/k.deb"));
    EXPECT_EQ(soft.notes, QStringLiteral("Fixes"));

    // A null update reads as "none", and a build of 51.5 is tolerated. The text "51" further down
    // is not: it throws.
    const ClientUpdateInfo empty = infoOf(R"({"update":null,"latest_build":51.5})");
    EXPECT_EQ(empty.update, QStringLiteral("none"));
    EXPECT_TRUE(empty.latestVersion.isEmpty());

    EXPECT_TRUE(infoOf(R"({"update":"force"})").isForce());
    EXPECT_FALSE(infoOf(R"({"update":"FORCE"})").isForce()) << "kinds are exact";
    EXPECT_THROW(infoOf(R"({"update":3})"), json::JsonTypeError);
    EXPECT_THROW(infoOf(R"({"update":"soft","latest_build":"51"})"), json::JsonTypeError);
    // The notes are checked even when the answer names no update at all.
    EXPECT_THROW(infoOf(R"({"notes":["a"]})"), json::JsonTypeError);
}

TEST(ClientUpdateRules, ResumeChecksAfterADayOrWhenTheStoredTimeIsAhead)
{
    // A fixed present keeps the limits exact to the millisecond, which the real clock could not.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);
    const struct
    {
        // The day counts as over at exactly 86'400'000 ms: one millisecond less gives no check. A
        // time equal to now is not yet ahead, so 0 gives none either. No value stands for a check
        // that never happened.
        std::optional<qint64> lastOffsetMs; // relative to now
        bool check;
    } cases[] = {
        {std::nullopt, true},
        {-3'600'000, false},
        {-86'400'000 + 1, false},
        {-86'400'000, true},
        {-90 * 86'400'000LL, true},
        {0, false},
        // The clock was set back, or the value is damaged: it must not hold
        // checks off until the clock catches up.
        {60'000, true},
        {10LL * 365 * 86'400'000, true},
    };
    for (const auto &c : cases) {
        const std::optional<QDateTime> last
            = c.lastOffsetMs ? std::optional(now.addMSecs(*c.lastOffsetMs)) : std::nullopt;
        EXPECT_EQ(shouldCheckOnResume(last, now), c.check) << (c.lastOffsetMs ? *c.lastOffsetMs : -1);
    }
}

TEST(ClientUpdateRules, StoredTimeCountsOnlyAboveZero)
{
    // Has to come before the first read, which expects that no time is stored.
    TempSettings settings;
    EXPECT_FALSE(lastCheckAt());
    QSettings().setValue(QLatin1String(clientUpdateLastCheckKey), 0);
    EXPECT_FALSE(lastCheckAt());
    // Text that is not a number counts as no check, just as 0 does.
    QSettings().setValue(QLatin1String(clientUpdateLastCheckKey), QStringLiteral("soon"));
    EXPECT_FALSE(lastCheckAt());
    // The odd 123 ms show that the time is kept to the millisecond and not cut to seconds.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    markChecked(at);
    ASSERT_TRUE(lastCheckAt());
    EXPECT_EQ(*lastCheckAt(), at);
}

TEST(ClientUpdateRules, BuildNumbersAndDownloadAddresses)
{
    EXPECT_EQ(parseBuildNumber(QStringLiteral(" 42 ")), 42);
    // One stray letter spoils the whole text: the result is 0, not 42. Empty text gives 0 too.
    EXPECT_EQ(parseBuildNumber(QStringLiteral("42a")), 0);
    EXPECT_EQ(parseBuildNumber(QString()), 0);

    const struct
    {
        const char *address;
        bool opens;
    } addresses[] = {
        {"https://downloads.example.test/kestrovane-2.1.0.deb", true},
        {" https://example.test/k ", true},
        {"HTTPS://example.test/k", true},
        // Plain http could be rewritten on the way to a tampered installer.
        {"http://example.test/k.deb", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.test/k", false},
        {"https://", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto &a : addresses)
        EXPECT_EQ(clientDownloadUrl(QString::fromUtf8(a.address)).has_value(), a.opens) << a.address;
}

class ClientUpdateCheckTest : public LocalServerTest
{
protected:
    QString base() const { return QString::fromStdString(server->baseUrl()); }
    // Runs one check as version 1.4.0, build 42. The result is empty when the check is skipped,
    // when it fails and when the answer is "none", so tests look at checks() and storedMs() to
    // tell these apart.
    std::optional<ClientUpdateInfo> probe(bool force, std::chrono::milliseconds timeout = clientUpdateTimeout)
    {
        return run(probeClientUpdate(base(), force, {QStringLiteral("1.4.0"), 42}, timeout));
    }
    // A running total for the test, which is why the expected numbers below climb from 1 to 3.
    size_t checks() const { return server->requests("GET", "/client/update").size(); }

    // The test framework builds a new fixture for each test, so a time stored by one test does not
    // reach the next.
    TempSettings settings;
};

TEST_F(ClientUpdateCheckTest, SendsPlatformChannelVersionAndBuildWithoutToken)
{
    signIn(); // a signed-in client must not lend the check its token
    server->setClientUpdate({.update = "soft",
        .latestVersion = "1.5.0",
        .latestBuild = 50,
        .downloadUrl = "https://example.test/k.deb",
        .notes = "Faster"});
    const auto info = probe(true);
    // Stops the test before an empty result is dereferenced.
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isSoft());
    EXPECT_EQ(info->latestVersion, QStringLiteral("1.5.0"));
    EXPECT_EQ(info->notes, QStringLiteral("Faster"));

    const auto sent = server->requests("GET", "/client/update");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "platform=linux&channel=beta&version=1.4.0&build=42");
    EXPECT_FALSE(sent[0].header("authorization"));
}

TEST_F(ClientUpdateCheckTest, StartChecksAlwaysResumeOnlyAfterADay)
{
    const QDateTime before = QDateTime::currentDateTime();
    // One minute old, so the 24-hour rule alone would send nothing.
    store(before.addSecs(-60));

    EXPECT_FALSE(probe(true)) << "\"none\" shows nothing";
    EXPECT_EQ(checks(), 1u) << "the start-up check ignores the 24-hour rule";
    // The stored time was 60 seconds before this mark, so reaching it proves that the check wrote
    // a new one.
    EXPECT_GE(storedMs(), before.toMSecsSinceEpoch()) << "and refreshes the stored time";

    EXPECT_FALSE(probe(false));
    EXPECT_EQ(checks(), 1u) << "a resume within 24 hours sends nothing";

    // One second past the day. Time spent running the test only makes it older, so the result
    // cannot tip over.
    store(QDateTime::currentDateTime().addSecs(-24 * 3600 - 1));
    probe(false);
    EXPECT_EQ(checks(), 2u);

    store(QDateTime::currentDateTime().addYears(5));
    probe(false);
    EXPECT_EQ(checks(), 3u) << "a stored time in the future does not hold checks off";
    // The future time has been replaced by the present one, so it does not trigger a check on
    // every later resume.
    EXPECT_LE(storedMs(), QDateTime::currentDateTime().toMSecsSinceEpoch());
}

TEST_F(ClientUpdateCheckTest, CompletedAnswersStoreTheTimeFailuresDoNot)
{
    const struct
    {
        const char *name;
        localapi::ScriptedAnswer answer;
        // What counts is a completed answer, not a useful one. A 503 and a JSON list store the
        // time; a body that cannot be parsed, a field of the wrong kind and a dropped connection
        // do not.
        bool stored;
    } cases[] = {
        {"503", {.path = "/client/update", .status = 503, .body = R"({"detail":"down"})"}, true},
        {"JSON list", {.path = "/client/update", .status = 200, .body = "[]"}, true},
        {"not JSON", {.path = "/client/update", .status = 200, .body = "<html>"}, false},
        {"wrong kind", {.path = "/client/update", .status = 200, .body = R"({"update":3})"}, false},
        {"dropped", {.path = "/client/update", .drop = true}, false},
    };
    for (const auto &c : cases) {
        // Each row starts without a stored time; otherwise one left by the row before would look
        // like its own.
        QSettings().remove(QLatin1String(clientUpdateLastCheckKey));
        server->script(c.answer);
        EXPECT_FALSE(probe(true)) << c.name;
        EXPECT_EQ(storedMs() > 0, c.stored) << c.name;
    }
}

TEST_F(ClientUpdateCheckTest, TimeOutShowsNothingAndStoresNothing)
{
    // A forced update would be shown if the answer were waited for, so the empty result below
    // comes from the time limit: the answer takes 600 ms and the probe allows 100.
    server->setClientUpdate({.update = "force"});
    server->script({.path = "/client/update", .delay = 600ms});
    EXPECT_FALSE(probe(true, 100ms));
    EXPECT_EQ(storedMs(), 0);
}
