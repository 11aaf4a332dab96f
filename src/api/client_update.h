#pragma once

// The desktop update check: one unauthorised GET of "/client/update", the
// 24-hour rule between checks on resume, and the time of the last completed
// check in the preference store. The prompts live with the widgets (updates/).

#include <boost/json/fwd.hpp>

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// The answer of one update check.
struct ClientUpdateInfo
{
    QString update = QStringLiteral("none"); // "none", "soft" or "force"
    QString latestVersion; // shown to the user
    QString downloadUrl;
    QString notes;

    // Texts are trimmed; a member of the wrong kind throws json::JsonTypeError.
    static ClientUpdateInfo fromJson(const boost::json::object &json);

    bool isSoft() const { return update == QLatin1String("soft"); }
    bool isForce() const { return update == QLatin1String("force"); }
};

// The application's own version text and build number, sent with the check.
struct AppBuild
{
    QString version;
    int build = 0;
};

// A build number as text, trimmed; 0 when it is not an integer.
int parseBuildNumber(const QString &text);

inline constexpr const char *clientUpdateLastCheckKey = "client_update_last_check_ms";
inline constexpr std::chrono::milliseconds clientUpdateTimeout{8000};
inline constexpr std::chrono::hours clientUpdateResumeInterval{24};

// The time of the last completed check from the default preference store;
// nothing unless a value above 0 is stored.
std::optional<QDateTime> lastCheckAt();
void markChecked(const QDateTime &now);

// Whether a resume may check again: when no check is known, when the last one
// is at least 24 hours old, and when the stored time lies in the future (the
// clock was set back, or the value is damaged), which must not hold checks off
// for as long as it stays ahead.
bool shouldCheckOnResume(const std::optional<QDateTime> &last, const QDateTime &now);

// One request: base + "/client/update?platform=..&channel=beta&version=..&build=..",
// without authorisation and with a time limit. Status 200 with a JSON object
// gives the answer; another status or a JSON value that is not an object gives
// nothing. A body that is not JSON, a member of the wrong kind, a transport
// failure and the time-out throw.
QCoro::Task<std::optional<ClientUpdateInfo>> fetchClientUpdate(QString base, int build, QString platform,
    QString version, std::chrono::milliseconds timeout = clientUpdateTimeout);

// The whole check. Without force it keeps to the 24-hour rule and sends no
// request inside it. A completed request stores its time, whatever its answer;
// a failure stores nothing and gives nothing. Answers "none" give nothing.
QCoro::Task<std::optional<ClientUpdateInfo>> probeClientUpdate(
    QString base, bool force, AppBuild app, std::chrono::milliseconds timeout = clientUpdateTimeout);

// The address a download may be opened at: https with a host only. A plain
// http address could be rewritten on the way and hand over a tampered
// installer, so it is not opened.
std::optional<QUrl> clientDownloadUrl(const QString &address);
