/*
 * Carries the client's requests and keeps its sign-in. An authorised call goes through sendAuthed,
 * which sends with the freshest token and, on a 401, awaits refreshAccess and sends once more. A
 * refresh or a new sign-in ends in rememberSession, which takes the tokens, points the offline
 * store and the media caches at the account and reports the session. Since these steps wait on the
 * network, they note m_epoch first and compare it afterwards, so that work begun under an earlier
 * sign-in cannot store its session. The mayRefresh flag keeps the profile load inside a refresh
 * from waiting on that same refresh.
 */
#include "api/http_api.h"

#include "api/api_exception.h"
#include "api/deployment.h"
#include "api/media_bytes_cache.h"
#include "api/video_file_cache.h"
#include "auth/browser_sign_in.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"

#include <QPromise>

#include <stdexcept>

#include <QCoro/QCoroFuture>

namespace {

// An empty token counts as no token, so an empty text in an answer cannot displace one that is
// held.
bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

HttpKestrovaneApi::HttpKestrovaneApi(OfflineEngine &offline, MediaBytesCache *mediaCache)
    : m_baseUrl(resolveCompiledApiBase())
    , m_offline(offline)
    , m_browserSignIn(std::make_unique<BrowserSignInEnvironment>())
{
    if (mediaCache) {
        // A cache passed in is only borrowed and must outlive the client; without one the client
        // owns its own. Either way m_mediaCache is set from here on.
        m_mediaCache = mediaCache;
    } else {
        m_ownMediaCache = std::make_unique<MediaBytesCache>();
        m_mediaCache = m_ownMediaCache.get();
    }
    // The same scheme as for the cache: an installed HttpClient is borrowed, else one is made and
    // owned here.
    m_http = HttpClient::installed();
    if (!m_http) {
        m_ownHttp = std::make_unique<HttpClient>();
        m_http = m_ownHttp.get();
    }
}

// Defined here because the header only declares some of the types held by unique_ptr, and deleting
// them needs the full type.
HttpKestrovaneApi::~HttpKestrovaneApi() = default;

void HttpKestrovaneApi::preconnect()
{
    m_http->preconnect(QUrl(m_baseUrl));
}

void HttpKestrovaneApi::throw_api(const QString &message)
{
    // Lets the decodeJson template in the header throw without the header including the exception
    // type.
    throw ApiException(message);
}

QUrl HttpKestrovaneApi::endpoint(const QString &path, const QUrlQuery &query) const
{
    // Strict mode repairs nothing: path must already be encoded, with ids passed through
    // pathSegment, and brings its own leading slash.
    QUrl url(m_baseUrl + path, QUrl::StrictMode);
    // setQuery replaces a query already written in path, so use one way or the other.
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QString HttpKestrovaneApi::pathSegment(const QString &id)
{
    // "." and ".." cannot travel as a segment: URL libraries resolve them even
    // when encoded, and the request would reach another endpoint. No real id
    // looks like that, and neither is an empty one.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw std::invalid_argument("not a valid identifier for a request path");
    // No real id holds a control character; a line break or a NUL in a path
    // only ever comes from a text that was never an id.
    for (const QChar c : id) {
        // The category test adds the control characters from 0x80 to 0x9F to the two plain
        // comparisons: a tab (0x09) fails the first, U+0085 only the last.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            throw std::invalid_argument("not a valid identifier for a request path");
    }
    // The encoding works on the UTF-8 bytes and yields plain ASCII, so fromLatin1 loses nothing:
    // "a/é" becomes "a%2F%C3%A9".
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

HttpKestrovaneApi::Headers HttpKestrovaneApi::bearer(const QString &token, bool json)
{
    Headers headers{{"Authorization", "Bearer " + token.toUtf8()}};
    if (json)
        headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    return headers;
}

QString HttpKestrovaneApi::liveToken(const QString &token) const
{
    // Read anew for each send: after a refresh the second send in sendAuthed gets the new token
    // although its argument has not changed.
    return nonEmpty(m_accessToken) ? *m_accessToken : token;
}

QCoro::Task<HttpResponse> HttpKestrovaneApi::send(HttpRequest request)
{
    return m_http->send(std::move(request));
}

QCoro::Task<HttpResponse> HttpKestrovaneApi::sendAuthed(QString token, SendFn sendFn, bool mayRefresh)
{
    HttpResponse response = co_await sendFn(liveToken(token));
    if (response.status != 401 || !mayRefresh)
        co_return response;
    const bool ok = co_await refreshAccess();
    // The first 401 goes back to the caller, who sees a refused request and not the refresh's own
    // failure.
    if (!ok)
        co_return response;
    // The second answer is returned whatever its status, so a repeated 401 cannot loop.
    co_return co_await sendFn(liveToken(token));
}

// The send functions are named before they are awaited: GCC 12 destroys a
// capturing lambda twice when it is converted to a std::function argument
// inside a co_await expression.

QCoro::Task<HttpResponse> HttpKestrovaneApi::authedGet(QUrl url, QString token, bool mayRefresh)
{
    // May run twice, so it holds its own copy of the URL and builds a fresh request around the
    // token it is handed.
    const SendFn sendGet = [this, url](QString live) -> QCoro::Task<HttpResponse> {
        HttpRequest request{.method = "GET", .url = url, .headers = bearer(live)};
        co_return co_await send(std::move(request));
    };
    co_return co_await sendAuthed(token, sendGet, mayRefresh);
}

QCoro::Task<HttpResponse> HttpKestrovaneApi::authedPost(QUrl url, QString token, std::optional<QByteArray> body)
{
    const SendFn sendPost = [this, url, body](QString live) -> QCoro::Task<HttpResponse> {
        // A body that is present but empty still gets the JSON content type; only an absent one
        // goes without.
        HttpRequest request{.method = "POST", .url = url, .headers = bearer(live, body.has_value())};
        if (body)
            request.body = *body;
        co_return co_await send(std::move(request));
    };
    co_return co_await sendAuthed(token, sendPost);
}

QCoro::Task<HttpResponse> HttpKestrovaneApi::plainPost(QUrl url, QByteArray body)
{
    HttpRequest request{.method = "POST", .url = url, .headers = {{"Content-Type", "application/json"}}, .body = body};
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpKestrovaneApi::plainGet(QUrl url)
{
    HttpRequest request{.method = "GET", .url = url};
    co_return co_await send(std::move(request));
}

QCoro::Task<bool> HttpKestrovaneApi::refreshAccess()
{
    // A refresh from an earlier sign-in is not joined: its epoch is out of date and it will end as
    // expired.
    if (m_refreshInFlight && m_refreshInFlight->epoch == m_epoch) {
        // Someone else's refresh is running: wait for it instead of starting another.
        QFuture<Session> running = m_refreshInFlight->future;
        try {
            co_await running;
            // result() rethrows the failure the running refresh stored, which makes every waiter
            // answer false as well.
            running.result();
        } catch (...) {
            co_return false;
        }
        co_return nonEmpty(m_accessToken);
    }
    if (!nonEmpty(m_refreshToken))
        co_return false;

    const quint64 epoch = m_epoch;
    auto promise = std::make_shared<QPromise<Session>>();
    promise->start();
    // Must be set before the first co_await below; otherwise another call answered 401 in the
    // meantime would start a second refresh.
    m_refreshInFlight = RefreshInFlight{promise->future(), epoch};
    // A refresh of an earlier sign-in may still be running when a newer one
    // starts; each clears only its own entry.
    const auto done = [this, epoch] {
        if (m_refreshInFlight && m_refreshInFlight->epoch == epoch)
            m_refreshInFlight.reset();
    };
    try {
        // The token is passed by value, so a sign-in that resets m_refreshToken during the wait
        // does not touch it.
        const Session session = co_await refresh(*m_refreshToken);
        promise->addResult(session);
        promise->finish();
        done();
        co_return nonEmpty(session.accessToken);
    } catch (...) {
        // Waiters get the failure through the future, the call that started the refresh gets it as
        // false.
        promise->setException(std::current_exception());
        promise->finish();
        done();
        co_return false;
    }
}

QCoro::Task<Session> HttpKestrovaneApi::refresh(QString refreshToken)
{
    const quint64 epoch = m_epoch;
    boost::json::object body;
    body["refresh_token"] = json::toJsonString(refreshToken);
    // Goes out without a bearer token and outside sendAuthed, so a 401 here cannot start another
    // refresh.
    const HttpResponse response = co_await plainPost(endpoint(QStringLiteral("/auth/refresh")), json::serialize(body));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errSessionExpired"), response.status);
    // The user signed out (or in again) while this refresh ran: its session
    // must not come back, so the refresh ends as an expired sign-in.
    if (epoch != m_epoch)
        throw ApiException(UiCopy::t("errSessionExpired"), 401);
    // Takes the new tokens before the profile is asked for; the profile request would otherwise go
    // out with the refused token, since the held one wins.
    const Session session = sessionFromBody(response.body, epoch);
    Session completed = co_await hydrateSession(session, /*insideRefresh=*/true);
    // Checked again because loading the profile waited too.
    if (epoch != m_epoch)
        throw ApiException(UiCopy::t("errSessionExpired"), 401);
    co_return completed;
}

QCoro::Task<Session> HttpKestrovaneApi::hydrateSession(Session session, bool insideRefresh)
{
    const quint64 epoch = m_epoch;
    if (!nonEmpty(session.accessToken))
        co_return session;
    try {
        // The profile that completes a refresh must not wait on that same
        // refresh when it is answered 401: it then counts as a failed step.
        const ProfileMe profile = co_await fetchProfile(*session.accessToken, !insideRefresh);
        Session completed = session.withProfile(profile);
        // Stores nothing once the epoch has moved on, yet completed is still returned; refresh
        // therefore compares the epoch itself.
        rememberSession(completed, epoch);
        co_return completed;
    } catch (...) {
        // A profile that cannot be loaded does not undo the sign-in: the session goes back without
        // it.
        co_return session;
    }
}

void HttpKestrovaneApi::adoptTokens(const Session &session)
{
    // Each token is taken by itself. Holding A1 and R1, an answer with only A2 leaves A2 and R1.
    if (nonEmpty(session.accessToken))
        m_accessToken = session.accessToken;
    if (nonEmpty(session.refreshToken))
        m_refreshToken = session.refreshToken;
}

bool HttpKestrovaneApi::rememberSession(const Session &session, quint64 epoch)
{
    if (epoch != m_epoch)
        return false;
    adoptTokens(session);
    const QString key = session.accountKey();
    // Without an account key the store and the caches stay on the key they had, while the tokens
    // and the report below still go through.
    if (!key.isEmpty()) {
        [[maybe_unused]] auto started = m_offline.setAccount(key); // runs on; not awaited
        m_mediaCache->setAccountKey(key);
        videoFileCache().setAccountKey(key);
    }
    // Called last, so a listener already finds the new tokens and media cache keys in place.
    if (onSessionChanged)
        onSessionChanged(session);
    return true;
}

Session HttpKestrovaneApi::parseSignInAnswer(const QByteArray &body)
{
    const boost::json::object answer = json::parseObject(body);
    const boost::json::value *user = answer.if_contains("user");
    if (!user || !user->is_object())
        throw json::JsonTypeError("sign-in answer without a user object");
    // The token must be a text, but an empty one passes here and is treated as absent later on.
    const boost::json::value *access = answer.if_contains("access_token");
    if (!access || !access->is_string())
        throw json::JsonTypeError("sign-in answer without an access token");
    const std::optional<QString> refresh = json::optString(answer, "refresh_token");
    return sessionFromUser(user->get_object(), json::toQString(access->get_string()), refresh);
}

Session HttpKestrovaneApi::sessionFromBody(const QByteArray &body, quint64 epoch)
{
    Session session = parseSignInAnswer(body);
    rememberSession(session, epoch);
    return session;
}

QCoro::Task<Session> HttpKestrovaneApi::completeSignIn(QByteArray body)
{
    // Parse before counting: an unreadable answer leaves the held sign-in alone.
    const Session session = parseSignInAnswer(body);
    // Makes running work stale: a refresh that noted epoch 4 finds 5 when it resumes and ends as
    // expired.
    const quint64 epoch = ++m_epoch;
    m_accessToken.reset();
    m_refreshToken.reset();
    // Remembered before the profile is loaded, so that the profile request carries the new token
    // and the sign-in stands even if that request fails.
    rememberSession(session, epoch);
    co_return co_await hydrateSession(session);
}

QCoro::Task<ProfileMe> HttpKestrovaneApi::getProfile(QString accessToken)
{
    co_return co_await fetchProfile(std::move(accessToken), true);
}

QCoro::Task<ProfileMe> HttpKestrovaneApi::fetchProfile(QString accessToken, bool mayRefresh)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me/profile")), accessToken, mayRefresh);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errProfileLoad"));
    co_return co_await profileFromBody(accessToken, response.body, mayRefresh);
}

QCoro::Task<ProfileMe> HttpKestrovaneApi::profileFromBody(QString token, QByteArray body, bool mayRefresh)
{
    ProfileMe profile = ProfileMe::fromJson(json::parseObject(body));
    if (profile.avatarMediaId && !profile.avatarMediaId->isEmpty()) {
        // Uses the same mayRefresh as the profile, since inside a refresh a 401 for the picture
        // must not wait on that refresh either.
        const std::optional<QByteArray> bytes
            = co_await fetchMediaBytes(token, *profile.avatarMediaId, QStringLiteral("thumb"), mayRefresh);
        profile = profile.copyWith(bytes);
    }
    co_return profile;
}

QCoro::Task<std::optional<QByteArray>> HttpKestrovaneApi::getMediaBytes(
    QString accessToken, QString mediaId, QString variant)
{
    co_return co_await fetchMediaBytes(std::move(accessToken), std::move(mediaId), std::move(variant), true);
}

QCoro::Task<std::optional<QByteArray>> HttpKestrovaneApi::fetchMediaBytes(
    QString accessToken, QString mediaId, QString variant, bool mayRefresh)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("variant"), variant);
    // An id that cannot be a path segment throws here, before the cache is asked.
    const QUrl url = endpoint(QStringLiteral("/media/") + pathSegment(mediaId) + QStringLiteral("/content"), query);
    // Named, not a temporary inside the co_await operand (GCC 12 destroys
    // such a lambda's captures twice).
    const MediaBytesCache::Loader loader
        = [this, url, accessToken, mayRefresh]() -> QCoro::Task<std::optional<QByteArray>> {
        const HttpResponse response = co_await authedGet(url, accessToken, mayRefresh);
        // Gives none instead of throwing, so a refused picture does not fail the profile it
        // belongs to.
        if (response.status != 200 || response.body.isEmpty())
            co_return std::nullopt;
        co_return response.body;
    };
    co_return co_await m_mediaCache->get(mediaId, variant, loader);
}
