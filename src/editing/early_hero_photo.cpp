#include "editing/early_hero_photo.h"

#include "api/http_api.h"
#include "api/http_client.h"
#include "api/media_urls.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

std::optional<QString> mediaContentPathId(const QString &address)
{
    static const QRegularExpression pattern(QStringLiteral("/media/([^/?]+)/content"));
    const QRegularExpressionMatch match = pattern.match(address);
    if (!match.hasMatch() || match.captured(1).isEmpty())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> sniffedMediaType(const QByteArray &bytes)
{
    const QString name = QMimeDatabase().mimeTypeForData(bytes).name();
    if (name.startsWith(QLatin1String("image/")) || name.startsWith(QLatin1String("video/")))
        return name;
    return std::nullopt;
}

namespace {

// The GET of a photo address gives up after this long and reads at most this much.
constexpr std::chrono::milliseconds photoFetchLimit{8000};
constexpr qint64 photoMaxBytes = 25LL * 1024 * 1024;

// The GET into a buffer that lives as long as the request does: the time
// limit may stop waiting for it before it ends.
QCoro::Task<HttpStreamResult> streamOwned(
    HttpClient *client, std::shared_ptr<HttpClient> own, HttpRequest request, std::shared_ptr<QBuffer> sink)
{
    // own, when set, is the client itself: held here for as long as the request runs.
    [[maybe_unused]] const std::shared_ptr<HttpClient> kept = std::move(own);
    co_return co_await client->stream(std::move(request), *sink, photoMaxBytes);
}

} // namespace

QCoro::Task<std::optional<FetchedPhoto>> fetchPhotoAddress(
    QString address, std::optional<QString> bearer, QString apiBase, SignInClock &clock)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return std::nullopt;
    HttpClient *installed = HttpClient::installed();
    std::shared_ptr<HttpClient> own;
    if (!installed) {
        own = std::make_shared<HttpClient>();
        installed = own.get();
    }
    HttpRequest request;
    request.url = url;
    // The request ends on its own too, so nothing outlives its editor for long.
    request.timeout = photoFetchLimit;
    if (bearer && !bearer->isEmpty() && needsApiBearer(address, apiBase)) {
        request.headers.append({"Authorization", "Bearer " + bearer->toUtf8()});
        // A redirect comes back as the answer: the token never follows it elsewhere.
        request.followRedirects = false;
    }
    auto sink = std::make_shared<QBuffer>();
    sink->open(QIODevice::WriteOnly);
    HttpStreamResult result;
    try {
        auto streaming = streamOwned(installed, own, std::move(request), sink);
        result = co_await limitedStep(std::move(streaming), clock, photoFetchLimit, nullptr);
    } catch (...) {
        co_return std::nullopt;
    }
    if (result.status != 200 || result.cutOff || sink->data().isEmpty())
        co_return std::nullopt;
    FetchedPhoto photo{sink->data(), {}};
    for (const auto &[name, value] : result.headers) {
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            photo.contentType = QString::fromLatin1(value).trimmed();
    }
    co_return photo;
}

EarlyHeroPhoto::EarlyHeroPhoto(HttpKestrovaneApi &api, SignInClock &clock, Options options, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_options(std::move(options))
{ }

EarlyHeroPhoto::~EarlyHeroPhoto()
{
    dispose();
}

void EarlyHeroPhoto::start(const QString &address, std::optional<QString> token, bool hold)
{
    if (m_disposed || address.isEmpty())
        return;
    m_contentId = m_options.contentId ? m_options.contentId(address) : std::nullopt;
    if (hold) {
        m_hold = true;
        QPointer<EarlyHeroPhoto> self(this);
        m_holdTimer = m_clock.start(holdLimit, [self] {
            if (self)
                self->release();
        });
        emit changed();
    }
    [[maybe_unused]] auto loading = load(address, std::move(token));
}

void EarlyHeroPhoto::release()
{
    m_holdTimer.reset();
    if (m_disposed || !m_hold)
        return;
    m_hold = false;
    emit changed();
}

void EarlyHeroPhoto::dispose()
{
    m_disposed = true;
    m_holdTimer.reset();
}

QCoro::Task<void> EarlyHeroPhoto::load(QString address, std::optional<QString> token)
{
    QPointer<EarlyHeroPhoto> self(this);
    std::optional<QByteArray> bytes;
    const std::optional<QString> contentId = m_contentId;
    const bool hasToken = token && !token->isEmpty();
    if (contentId && hasToken) {
        try {
            const QString variant = QStringLiteral("hero");
            bytes = co_await m_api.getMediaBytes(*token, *contentId, variant);
        } catch (...) {
            bytes.reset();
        }
        if (!self || m_disposed)
            co_return;
    }
    if ((!bytes || bytes->isEmpty()) && (!contentId || m_options.directGetForContent)) {
        // Only the API's own content may carry the token; fetchDirect still checks the origin.
        std::optional<QString> directToken;
        if (contentId)
            directToken = token;
        const auto fetched = co_await fetchPhotoAddress(address, directToken, m_api.baseUrl(), m_clock);
        if (!self || m_disposed)
            co_return;
        if (fetched)
            bytes = fetched->bytes;
    }
    if (bytes && !bytes->isEmpty() && sniffedMediaType(*bytes)) {
        m_holdTimer.reset();
        m_bytes = bytes;
        emit changed();
        // The page paints the photo with this change; the form follows on the next turn.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->release();
        });
        co_return;
    }
    release();
}
