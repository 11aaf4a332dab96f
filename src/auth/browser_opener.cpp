/*
 * Opens a sign-in address in the user's browser by trying external programs in turn.
 * openAuthorizationUrl first refuses unsuitable addresses, then runs each command from
 * browserOpeners through a ProcessRunner until one exits with 0, and at last falls back to the
 * launcher set with setExternalUrlLauncher. The waiting is done in coroutines driven by process
 * signals and a timer, so the event loop has to be running.
 */
#include "auth/browser_opener.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>

#include "auth/sign_in_clock.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kOpenerLimit = 8s;

std::function<bool(const QUrl &)> &externalLauncher()
{
    static std::function<bool(const QUrl &)> launcher;
    return launcher;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Waits until reached() holds, checking on every change of the process's
// state, or until limit passes.
QCoro::Task<void> waitForState(QProcess *process, std::function<bool()> reached, std::chrono::milliseconds limit)
{
    // Checked first because the state may already hold, and then no further change would come to
    // end the wait.
    if (reached())
        co_return;
    auto outcome = std::make_shared<signin_detail::Outcome<bool>>();
    // The connection's context object: it dies with this coroutine, and the connection with it, so
    // a later state change cannot call into a finished wait.
    QObject watcher;
    QObject::connect(process, &QProcess::stateChanged, &watcher, [outcome, reached] {
        if (reached())
            outcome->succeed(true);
    });
    const auto timer = SignInClock::system().start(limit, [outcome] { outcome->succeed(false); });
    signin_detail::OutcomeAwaiter<bool> settled{outcome};
    co_await settled;
}

class QProcessRunner : public ProcessRunner
{
public:
    QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments, std::chrono::milliseconds limit) override
    {
        auto *process = new QProcess();
        process->setProgram(program);
        process->setArguments(arguments);
        // With the null device on all three streams the opener neither reads the application's
        // input nor fills a pipe that nobody empties.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start();

        ProcessOutcome outcome;
        const auto begun = std::chrono::steady_clock::now();
        // Named before awaiting: GCC 12 destroys a capturing lambda twice when it
        // becomes a std::function argument inside a co_await expression.
        const std::function<bool()> startEnded = [process] { return process->state() != QProcess::Starting; };
        const std::function<bool()> ended = [process] { return process->state() == QProcess::NotRunning; };
        // Starting ends in Running, or in NotRunning when the program is missing
        // (or already done).
        co_await waitForState(process, startEnded, limit);
        // A quick program may already be done by now, so NotRunning counts as started unless the
        // error says the start failed. A process still in Starting at the limit counts as not
        // started.
        outcome.started = process->state() == QProcess::Running
            || (process->state() == QProcess::NotRunning && process->error() != QProcess::FailedToStart);
        if (!outcome.started) {
            process->deleteLater();
            co_return outcome;
        }
        const auto spent
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
        // Both waits share one limit: if starting took 3 s of 8 s, 5 s remain. The floor of 1 ms
        // keeps the second wait from getting a zero or negative time.
        co_await waitForState(process, ended, std::max(limit - spent, 1ms));
        outcome.finished = process->state() == QProcess::NotRunning;
        if (!outcome.finished) {
            // Deleting a QProcess kills its child; a slow opener may still be
            // bringing up the browser, so let it run and clean up after it.
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            co_return outcome;
        }
        // A crash becomes -1, so its exit code cannot be taken for success.
        outcome.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        process->deleteLater();
        co_return outcome;
    }
};

} // namespace

ProcessRunner &ProcessRunner::system()
{
    static QProcessRunner runner;
    return runner;
}

bool isOpenableAuthorizationUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain http is accepted only for this machine itself; any other host needs https.
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

// PowerShell's -EncodedCommand takes Base64 over UTF-16LE, hence the low byte first: "A" (U+0041)
// becomes the bytes 41 00. Characters beyond 16 bits pass as their two surrogates.
QString powerShellEncodedCommand(const QString &script)
{
    QByteArray utf16le;
    utf16le.reserve(script.size() * 2);
    for (const QChar c : script) {
        utf16le.append(char(c.unicode() & 0xff));
        utf16le.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(utf16le.toBase64());
}

QList<OpenerCommand> browserOpeners(const QUrl &url, bool wsl)
{
    // The fully encoded form holds no blanks, quotes of other alphabets or
    // control characters; inside PowerShell's single quotes only "'" needs
    // doubling. The script travels encoded, so no shell ever parses the address.
    const QString text = url.toString(QUrl::FullyEncoded);
    QList<OpenerCommand> commands;
    if (wsl) {
        QString quoted = text;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        // The order is the order of trying. On WSL the Windows programs come first, and the Linux
        // ones remain as a fallback.
        commands.append({QStringLiteral("/mnt/c/Windows/explorer.exe"), {text}});
        commands.append({QStringLiteral("/mnt/c/Windows/System32/WindowsPowerShell/v1.0/powershell.exe"),
            {QStringLiteral("-NoProfile"), QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"),
                QStringLiteral("-EncodedCommand"),
                powerShellEncodedCommand(QStringLiteral("Start-Process -FilePath '") + quoted + QStringLiteral("'"))}});
    }
    commands.append({QStringLiteral("xdg-open"), {text}});
    commands.append({QStringLiteral("wslview"), {text}});
    commands.append({QStringLiteral("gio"), {QStringLiteral("open"), text}});
    return commands;
}

bool runningOnWsl(const QString &procVersionPath)
{
    QFile file(procVersionPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The kernel's version text names Microsoft or WSL there; lower case makes the test
    // independent of its spelling. An unreadable file counts as not WSL.
    const QString text = QString::fromUtf8(file.read(64 * 1024)).toLower();
    return text.contains(QLatin1String("microsoft")) || text.contains(QLatin1String("wsl"));
}

void setExternalUrlLauncher(std::function<bool(const QUrl &)> launcher)
{
    externalLauncher() = std::move(launcher);
}

bool launchExternalUrl(const QUrl &url)
{
    const auto &launcher = externalLauncher();
    if (!launcher)
        return false;
    // An exception from the launcher becomes a plain false, so callers have one kind of failure to
    // handle.
    try {
        return launcher(url);
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> openAuthorizationUrl(QUrl url, ProcessRunner &runner, bool wsl)
{
    if (!isOpenableAuthorizationUrl(url))
        co_return false;
    for (const OpenerCommand &command : browserOpeners(url, wsl)) {
        const ProcessOutcome outcome = co_await runner.run(command.program, command.arguments, kOpenerLimit);
        // An opener that is missing, exceeds the limit or exits with another code leads on to the
        // next command.
        if (outcome.started && outcome.finished && outcome.exitCode == 0)
            co_return true;
    }
    co_return launchExternalUrl(url);
}

QCoro::Task<bool> openAuthorizationUrl(QUrl url)
{
    co_return co_await openAuthorizationUrl(std::move(url), ProcessRunner::system(), runningOnWsl());
}
