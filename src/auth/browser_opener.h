#pragma once

// Opening the provider's sign-in page in the user's browser on Linux and
// under WSL. The address comes from the server, so it is checked first and
// always travels as one argument of a program started without a shell.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

struct ProcessOutcome
{
    bool started = false; // the program could be started
    bool finished = false; // it ended within the limit
    int exitCode = -1; // meaningful when finished
};

// Runs child processes; tests replace it.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    // Runs program with arguments, no shell and no terminal, waiting at most
    // limit. A process that outlives the limit is left running.
    virtual QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments, std::chrono::milliseconds limit)
        = 0;

    static ProcessRunner &system();
};

struct OpenerCommand
{
    QString program;
    QStringList arguments;

    friend bool operator==(const OpenerCommand &, const OpenerCommand &) = default;
};

// Whether a sign-in page address may be opened: https, or http to this
// machine (the local API server's own sign-in page). Nothing else reaches a
// browser or a program.
bool isOpenableAuthorizationUrl(const QUrl &url);

// The programs tried in order: under WSL Explorer and PowerShell first, then
// xdg-open, wslview and gio everywhere.
QList<OpenerCommand> browserOpeners(const QUrl &url, bool wsl);

// PowerShell's -EncodedCommand argument for a script: base64 of its UTF-16LE text.
QString powerShellEncodedCommand(const QString &script);

// Whether this Linux runs under WSL (/proc/version names Microsoft or WSL).
bool runningOnWsl(const QString &procVersionPath = QStringLiteral("/proc/version"));

// The desktop's own URL launcher, used when no opener program succeeded. The
// core knows no GUI, so the application installs it at start.
void setExternalUrlLauncher(std::function<bool(const QUrl &)> launcher);
// Hands url to that launcher as it is: its answer, false when none is
// installed or it throws. Callers check the address first.
bool launchExternalUrl(const QUrl &url);

// Opens a sign-in page in the user's browser; true when an opener reported
// success. An address that is not openable opens nothing and gives false.
QCoro::Task<bool> openAuthorizationUrl(QUrl url, ProcessRunner &runner, bool wsl);
QCoro::Task<bool> openAuthorizationUrl(QUrl url);
