// Opening the sign-in page: which programs run, with which arguments.

#include "auth/browser_opener.h"
#include "support/local_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Stands in for real processes: it records each call and returns the outcome set for that program.
class ScriptedRunner : public ProcessRunner
{
public:
    // program → outcome; programs not named here cannot be started.
    QHash<QString, ProcessOutcome> outcomes;
    // In the order of the calls, which is how the tests check the order of the openers.
    QList<OpenerCommand> calls;

    // The time limit is ignored, so a program that outlives it is played by an outcome with
    // finished set to false.
    QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments, std::chrono::milliseconds) override
    {
        calls.append({program, arguments});
        co_return outcomes.value(program);
    }
};

// The fields are started, finished and exit code.
const ProcessOutcome exitedWith0{true, true, 0};
const ProcessOutcome exitedWith1{true, true, 1};

QStringList programs(const QList<OpenerCommand> &commands)
{
    QStringList names;
    for (const OpenerCommand &command : commands)
        names.append(command.program);
    return names;
}

// The launcher is global to the process. Clearing it in the destructor keeps it from leaking into
// later tests, even when an ASSERT leaves the test early.
class LauncherGuard
{
public:
    explicit LauncherGuard(std::function<bool(const QUrl &)> launcher) { setExternalUrlLauncher(std::move(launcher)); }
    ~LauncherGuard() { setExternalUrlLauncher({}); }
};

} // namespace

TEST(BrowserOpener, UnderWslTheOpenersFallThroughInOrder)
{
    // The apostrophe would end a quoted PowerShell string and the ampersand has a meaning of its
    // own in shells, so this address shows up careless quoting.
    const QUrl url(QStringLiteral("https://accounts.example/o/auth?state=a'b&x=1"));
    ScriptedRunner runner;
    // Starting is not enough: an exit code of 1 sends the search on. The two Windows programs and
    // wslview have no outcome and count as not started, so gio is the first to succeed.
    runner.outcomes[QStringLiteral("xdg-open")] = exitedWith1;
    runner.outcomes[QStringLiteral("gio")] = exitedWith0;
    EXPECT_TRUE(run(openAuthorizationUrl(url, runner, true)));
    EXPECT_EQ(programs(runner.calls),
        (QStringList{QStringLiteral("/mnt/c/Windows/explorer.exe"),
            QStringLiteral("/mnt/c/Windows/System32/WindowsPowerShell/v1.0/powershell.exe"), QStringLiteral("xdg-open"),
            QStringLiteral("wslview"), QStringLiteral("gio")}));

    // The address travels as one argument, and PowerShell gets it only inside
    // an encoded script, single-quoted with the apostrophe doubled.
    const QString text = url.toString(QUrl::FullyEncoded);
    EXPECT_EQ(runner.calls[0].arguments, QStringList{text});
    const QStringList powerShell = runner.calls[1].arguments;
    EXPECT_FALSE(powerShell.contains(QStringLiteral("-Command")));
    // Fatal, since the lines below read entries 3 and 4.
    ASSERT_EQ(powerShell.size(), 5);
    EXPECT_EQ(powerShell[3], QStringLiteral("-EncodedCommand"));
    const QByteArray utf16 = QByteArray::fromBase64(powerShell[4].toLatin1());
    // PowerShell expects the script as base64 over UTF-16, so the byte count is halved to get the
    // number of characters.
    const QString script = QString::fromUtf16(reinterpret_cast<const char16_t *>(utf16.constData()), utf16.size() / 2);
    EXPECT_EQ(script, QStringLiteral("Start-Process -FilePath 'https://accounts.example/o/auth?state=a''b&x=1'"));
    // Unlike the other openers, gio needs a subcommand before the address.
    EXPECT_EQ(runner.calls[4].arguments, (QStringList{QStringLiteral("open"), text}));
}

TEST(BrowserOpener, OutsideWslOnlyTheLinuxOpenersRunThenTheLauncher)
{
    const QUrl url(QStringLiteral("https://accounts.example/auth"));
    ScriptedRunner runner;
    runner.outcomes[QStringLiteral("xdg-open")] = ProcessOutcome{true, false, -1}; // outlived its limit
    // All three openers fail, and without a launcher nothing else is left to try.
    EXPECT_FALSE(run(openAuthorizationUrl(url, runner, false))) << "no launcher installed";
    EXPECT_EQ(programs(runner.calls),
        (QStringList{QStringLiteral("xdg-open"), QStringLiteral("wslview"), QStringLiteral("gio")}));

    QList<QUrl> launched;
    LauncherGuard guard([&](const QUrl &u) {
        launched.append(u);
        return true;
    });
    // The openers still fail, so this time the launcher gets the address and its answer decides
    // the result.
    EXPECT_TRUE(run(openAuthorizationUrl(url, runner, false)));
    EXPECT_EQ(launched, QList<QUrl>{url});
}

TEST(BrowserOpener, OnlyWebAddressesReachAnyProgram)
{
    const struct
    {
        const char *url;
        bool openable;
    } cases[] = {
        {"https://accounts.example/auth?x=1", true},
        {"http://127.0.0.1:8025/auth/oidc/google/authorize?state=s", true},
        {"http://localhost:8025/x", true},
        {"http://[::1]:8025/x", true},
        {"http://accounts.example/auth", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"kestrovane://auth/magic#token=x", false},
        {"https:///no-host", false},
        {"--help", false},
        {"", false},
    };
    ScriptedRunner runner;
    // An address that passes is opened by this program, so the launcher has no part in any of the
    // cases.
    runner.outcomes[QStringLiteral("xdg-open")] = exitedWith0;
    bool launched = false;
    LauncherGuard guard([&](const QUrl &) { return launched = true; });
    for (const auto &c : cases) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(isOpenableAuthorizationUrl(url), c.openable) << c.url;
        // Emptied for each case, so calls made for an earlier address are not held against this
        // one.
        runner.calls.clear();
        EXPECT_EQ(run(openAuthorizationUrl(url, runner, true)), c.openable) << c.url;
        if (!c.openable) {
            EXPECT_TRUE(runner.calls.isEmpty()) << c.url;
        }
    }
    EXPECT_FALSE(launched);
}

TEST(BrowserOpener, WslIsReadFromTheKernelVersion)
{
    QTemporaryDir dir;
    // Rewrites the same file for each text and returns its path.
    const auto versionFile = [&](const QByteArray &text) {
        const QString path = dir.filePath(QStringLiteral("version"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    };
    EXPECT_TRUE(runningOnWsl(versionFile("Linux version 5.15.90.1-microsoft-standard-WSL2 (gcc)")));
    // Spelled with a capital letter here and a small one above, so the match must not depend on
    // case.
    EXPECT_TRUE(runningOnWsl(versionFile("Linux version 4.4.0-19041-Microsoft")));
    EXPECT_FALSE(runningOnWsl(versionFile("Linux version 6.1.0-13-amd64 (debian-kernel@lists.debian.org)")));
    // A version file that cannot be read counts as not being WSL.
    EXPECT_FALSE(runningOnWsl(dir.filePath(QStringLiteral("missing"))));
}

TEST(BrowserOpener, SystemRunnerReportsStartAndExit)
{
    // Runs real programs this time: true and false do nothing but exit with 0 and 1.
    ProcessRunner &runner = ProcessRunner::system();
    const ProcessOutcome ok = run(runner.run(QStringLiteral("true"), {}, std::chrono::seconds(8)));
    EXPECT_TRUE(ok.started && ok.finished);
    EXPECT_EQ(ok.exitCode, 0);
    const ProcessOutcome failed = run(runner.run(QStringLiteral("false"), {}, std::chrono::seconds(8)));
    // A failing exit code still counts as finished. Judging the code is left to the caller.
    EXPECT_TRUE(failed.finished);
    EXPECT_EQ(failed.exitCode, 1);
    const ProcessOutcome missing
        = run(runner.run(QStringLiteral("/nonexistent/kestrovane-opener"), {}, std::chrono::seconds(8)));
    EXPECT_FALSE(missing.started);
}
