#pragma once

#include "api/http_client.h"
#include "api/json.h"
#include "api/media_bytes_cache.h"
#include "api/session.h"

#include <QFuture>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class OfflineEngine;

// The single client of the cloud REST API. Every endpoint method takes the
// caller's access token first; the client's own freshest token wins over it.
// A 401 answer triggers one shared token refresh and one re-send.
class HttpKestrovaneApi
{
public:
    explicit HttpKestrovaneApi(OfflineEngine &offline, MediaBytesCache *mediaCache = nullptr);
    ~HttpKestrovaneApi();
    HttpKestrovaneApi(const HttpKestrovaneApi &) = delete;
    HttpKestrovaneApi &operator=(const HttpKestrovaneApi &) = delete;

    // Called each time the client remembers a new session (sign-in, refresh,
    // profile completion); the app root saves it.
    std::function<void(const Session &)> onSessionChanged;

    const QString &baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }
    const std::optional<QString> &accessToken() const { return m_accessToken; }
    const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    OfflineEngine &offline() { return m_offline; }
    MediaBytesCache &mediaCache() { return *m_mediaCache; }
    bool flushing() const { return m_flushing; }

    // The URL of an endpoint path ("/auth/refresh") with optional query.
    QUrl endpoint(const QString &path, const QUrlQuery &query = {}) const;
    // An identifier as one percent-encoded path segment: "/", "?", "#" and
    // blanks can never change which endpoint a request reaches. Throws
    // std::invalid_argument for "", "." and "..", which cannot be one segment.
    static QString pathSegment(const QString &id);

    // Sign-in state.
    QCoro::Task<Session> refresh(QString refreshToken);
    QCoro::Task<ProfileMe> getProfile(QString accessToken);

    // Media bytes through the client's cache ("thumb", "card" and "hero" are cached).
    QCoro::Task<std::optional<QByteArray>> getMediaBytes(QString accessToken, QString mediaId,
                                                         QString variant = QStringLiteral("card"));

protected:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    using SendFn = std::function<QCoro::Task<HttpResponse>(QString token)>;

    static Headers bearer(const QString &token, bool json = false);
    QString liveToken(const QString &token) const;
    // One authorised exchange: send, and after a 401 one shared refresh and one
    // re-send built anew by send. Without mayRefresh a 401 comes back as it is.
    QCoro::Task<HttpResponse> sendAuthed(QString token, SendFn send, bool mayRefresh = true);
    QCoro::Task<HttpResponse> authedGet(QUrl url, QString token, bool mayRefresh = true);
    QCoro::Task<HttpResponse> authedPost(QUrl url, QString token, std::optional<QByteArray> body = std::nullopt);
    // Requests without a token: a POST carries only the JSON content type, a GET no header.
    QCoro::Task<HttpResponse> plainPost(QUrl url, QByteArray body);
    QCoro::Task<HttpResponse> plainGet(QUrl url);
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // For a 2xx answer, convert(decoded body); any other status throws ApiException(message).
    template <typename Convert>
    static auto decodeJson(const HttpResponse &response, const QString &message, Convert convert)
    {
        if (response.status < 200 || response.status > 299)
            throw_api(message);
        const boost::json::value value = json::parse(response.body);
        return convert(value);
    }
    [[noreturn]] static void throw_api(const QString &message);

    QCoro::Task<bool> refreshAccess();
    QCoro::Task<Session> hydrateSession(Session session, bool insideRefresh = false);
    void rememberSession(const Session &session);
    Session sessionFromBody(const QByteArray &body);
    QCoro::Task<ProfileMe> fetchProfile(QString accessToken, bool mayRefresh);
    QCoro::Task<ProfileMe> profileFromBody(QString token, QByteArray body, bool mayRefresh);
    QCoro::Task<std::optional<QByteArray>> fetchMediaBytes(QString accessToken, QString mediaId, QString variant,
                                                           bool mayRefresh);

private:
    QString m_baseUrl;
    HttpClient *m_http = nullptr;
    std::unique_ptr<HttpClient> m_ownHttp;
    OfflineEngine &m_offline;
    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    std::optional<QFuture<Session>> m_refreshInFlight;
    bool m_flushing = false;
    std::unique_ptr<MediaBytesCache> m_ownMediaCache;
    MediaBytesCache *m_mediaCache = nullptr;
};

// The client is the only implementation of the API; callers name it by this.
using KestrovaneApi = HttpKestrovaneApi;
