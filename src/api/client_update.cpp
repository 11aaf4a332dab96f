/*
 * Asks the server whether a newer build exists and remembers when it last asked. probeClientUpdate
 * drives the check: it compares the stored time with the clock through shouldCheckOnResume, lets
 * fetchClientUpdate send the request, stores the time and passes on an answer other than "none".
 * The stored time in QSettings is the one state that outlives a call. fetchClientUpdate lets its
 * exceptions out, and probeClientUpdate turns them into no answer.
 */
#include "api/client_update.h"

#include "api/http_client.h"
#include "api/json.h"

#include <QSettings>
#include <QUrlQuery>

#include <memory>

ClientUpdateInfo ClientUpdateInfo::fromJson(const boost::json::object &object)
{
    ClientUpdateInfo info;
    info.update = json::stringOr(object, "update", info.update).trimmed();
    info.latestVersion = json::stringOr(object, "latest_version").trimmed();
    info.downloadUrl = json::stringOr(object, "download_url").trimmed();
    info.notes = json::stringOr(object, "notes").trimmed();
    // Read for its kind only: a build that is not a number makes the answer unreadable.
    json::optNumber(object, "latest_build");
    return info;
}

int parseBuildNumber(const QString &text)
{
    // " 42 " gives 42; "1.2.3", an empty text and a number too large for int give 0.
    bool ok = false;
    const int build = text.trimmed().toInt(&ok);
    return ok ? build : 0;
}

std::optional<QDateTime> lastCheckAt()
{
    const QSettings prefs;
    bool ok = false;
    const qint64 ms = prefs.value(QLatin1String(clientUpdateLastCheckKey)).toLongLong(&ok);
    // A key that was never stored fails the conversion, so ok covers the first start too.
    if (!ok || ms <= 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

void markChecked(const QDateTime &now)
{
    QSettings prefs;
    prefs.setValue(QLatin1String(clientUpdateLastCheckKey), now.toMSecsSinceEpoch());
}

bool shouldCheckOnResume(const std::optional<QDateTime> &last, const QDateTime &now)
{
    // The test for no value comes first because the second one dereferences last.
    if (!last || *last > now)
        return true;
    // Compared in milliseconds, 24 hours being 86400000, so a check exactly that old is due again.
    return last->msecsTo(now) >= std::chrono::milliseconds(clientUpdateResumeInterval).count();
}

QCoro::Task<std::optional<ClientUpdateInfo>> fetchClientUpdate(
    QString base, int build, QString platform, QString version, std::chrono::milliseconds timeout)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), platform);
    query.addQueryItem(QStringLiteral("channel"), QStringLiteral("beta"));
    query.addQueryItem(QStringLiteral("version"), version);
    query.addQueryItem(QStringLiteral("build"), QString::number(build));
    // base is joined as it stands, so it has to come without a trailing slash.
    QUrl url(base + QStringLiteral("/client/update"));
    url.setQuery(query);

    // A client of its own, gone with this call: the check shares nothing with
    // the signed-in API client, least of all its token.
    auto http = std::make_unique<HttpClient>();
    HttpRequest request{.method = "GET", .url = url, .timeout = timeout};
    const HttpResponse response = co_await http->send(std::move(request));
    if (response.status != 200)
        co_return std::nullopt;
    const boost::json::value value = json::parse(response.body);
    if (!value.is_object())
        co_return std::nullopt;
    co_return ClientUpdateInfo::fromJson(value.get_object());
}

QCoro::Task<std::optional<ClientUpdateInfo>> probeClientUpdate(
    QString base, bool force, AppBuild app, std::chrono::milliseconds timeout)
{
    // Taken once, before the request: the next 24 hours count from the start of this check, not
    // from its answer.
    const QDateTime now = QDateTime::currentDateTime();
    try {
        if (!force && !shouldCheckOnResume(lastCheckAt(), now))
            co_return std::nullopt;
        const auto info = co_await fetchClientUpdate(base, app.build, QStringLiteral("linux"), app.version, timeout);
        // After the await, so that an exception skips it, and before the look at info, so that a
        // 404 also starts a new waiting time.
        markChecked(now);
        if (!info || info->update == QLatin1String("none"))
            co_return std::nullopt;
        co_return info;
    } catch (...) {
        // Silent: the stored time stays, so a later resume tries again.
        co_return std::nullopt;
    }
}

std::optional<QUrl> clientDownloadUrl(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        return std::nullopt;
    return url;
}
