/*
 * Fetches pictures over the network, decodes them to the wanted size and keeps them in a cache
 * limited by kilobytes. Every load is reduced to a normalised key that indexes both the cache and
 * the list of waiters, so equal requests in flight share one download. Cache hits, refused
 * addresses and finished replies all end in deliver(), reached through the event loop and never
 * from within load(). A failure arrives as a null image and is not cached, so a later load tries
 * again.
 */
#include "widgets/network_image_loader.h"

#include "widgets/image_decode.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// Pictures are shown small; a larger one is decoded at most this wide or high.
constexpr int kMaxSide = 1024;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only IP literals parse here and no name is looked up, so any host name other than localhost
    // gives a null address and counts as not loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Headers that would carry an identity: never sent with a picture request,
// whoever asks.
bool isCredentialHeader(const QByteArray &name)
{
    const QByteArray lower = name.trimmed().toLower();
    return lower == "authorization" || lower == "proxy-authorization" || lower == "cookie";
}

QImage decode(const QByteArray &bytes, int decodeWidth, QSize decodeSize)
{
    // A fixed size takes precedence over a width; with neither, only the kMaxSide limit applies.
    if (!decodeSize.isEmpty()) {
        // Tiles are shown at one fixed size whatever their own: decoded
        // straight to it, so painting never scales.
        QImage image = decodePicture(bytes, {.cover = decodeSize});
        // The proportions are ignored because the result must have exactly this size; a null image
        // is passed on as the sign of failure.
        if (!image.isNull() && image.size() != decodeSize)
            image = image.scaled(decodeSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    if (decodeWidth > 0)
        return decodePicture(bytes, {.width = decodeWidth});
    QImage image = decodePicture(bytes, {.cover = QSize(kMaxSide, kMaxSide)});
    // An image of 2048 by 1024 becomes 1024 by 512.
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

size_t qHash(const NetworkImageLoader::Request &request, size_t seed) noexcept
{
    size_t hash
        = qHashMulti(seed, request.url, request.decodeWidth, request.decodeSize.width(), request.decodeSize.height());
    // Headers are folded in one after another, so their order counts: the same headers in another
    // order will normally hash differently and be fetched separately.
    for (const auto &[name, value] : request.headers)
        hash = qHashMulti(hash, name, value);
    return hash;
}

NetworkImageLoader::NetworkImageLoader(QObject *parent, int cacheKilobytes)
    : QObject(parent)
    // A child of the loader, so that tests find the process-wide loader's
    // manager and close its kept-alive connections before a server stops.
    , m_network(std::make_unique<QNetworkAccessManager>(this))
    , m_cache(cacheKilobytes)
{
    // An https address must never be sent on to plain http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

NetworkImageLoader::~NetworkImageLoader() = default;

NetworkImageLoader &NetworkImageLoader::shared()
{
    // Created on first use and owned by the application object, which should therefore exist
    // before the first call.
    static NetworkImageLoader *loader = new NetworkImageLoader(QCoreApplication::instance());
    return *loader;
}

bool NetworkImageLoader::isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    // Plain http is accepted only for this machine itself; any other scheme, or a URL without a
    // host, is refused.
    return scheme == u"http" && isLoopbackHost(url.host());
}

QImage NetworkImageLoader::cached(const QUrl &url, int decodeWidth) const
{
    return cached(Request{.url = url, .decodeWidth = std::max(0, decodeWidth)});
}

NetworkImageLoader::Request NetworkImageLoader::normalised(Request request)
{
    // Lookups and loads both pass through here, so they agree on the key: a width of -5 and one of
    // 0 share an entry, as do requests that differ only in a credential header.
    request.decodeWidth = std::max(0, request.decodeWidth);
    request.headers.removeIf([](const auto &header) { return isCredentialHeader(header.first); });
    return request;
}

QImage NetworkImageLoader::cached(const Request &request) const
{
    const QImage *image = m_cache.object(normalised(request));
    return image ? *image : QImage();
}

void NetworkImageLoader::clearCache()
{
    m_cache.clear();
}

void NetworkImageLoader::load(const QUrl &url, QObject *receiver, Done done)
{
    load(url, 0, receiver, std::move(done));
}

void NetworkImageLoader::load(const QUrl &url, int decodeWidth, QObject *receiver, Done done)
{
    load(Request{.url = url, .decodeWidth = std::max(0, decodeWidth)}, receiver, std::move(done));
}

void NetworkImageLoader::load(const Request &request, QObject *receiver, Done done)
{
    const Key key = normalised(request);
    const QUrl url = key.url;
    // The waiter is registered before anything else, so the list's size shows whether an answer is
    // already on its way. deliver() must run once for each list begun here, or later loads of the
    // same key would wait forever.
    auto &waiters = m_waiting[key];
    waiters.append({QPointer<QObject>(receiver), std::move(done)});
    if (waiters.size() > 1)
        return; // asked for already: the answer serves every waiter
    if (const QImage *image = m_cache.object(key)) {
        // The cache may drop its entry before the timer fires, so the image is held by value;
        // QImage shares the pixels, which keeps this cheap.
        const QImage copy = *image;
        QTimer::singleShot(0, this, [this, key, copy] { deliver(key, copy); });
        return;
    }
    if (!isAllowed(url)) {
        // Refusals are also answered later, so a caller's callback never runs before load() has
        // returned.
        QTimer::singleShot(0, this, [this, key] { deliver(key, QImage()); });
        return;
    }
    QNetworkRequest get(url);
    // Only the picture is asked for: no cookies, no credentials, no token.
    get.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    get.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    get.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : key.headers)
        get.setRawHeader(name, value);
    QNetworkReply *reply = m_network->get(get);
    ++m_requestsSent;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // Checks the announced size too, so an oversized picture can stop early. abort() makes the
        // reply finish with an error, and its waiters get a null image through finish().
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { finish(key, reply); });
}

void NetworkImageLoader::finish(const Key &key, QNetworkReply *reply)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        // Reading one byte past the limit tells a picture of exactly maxBytes, which is accepted,
        // from a larger one.
        const QByteArray bytes = reply->read(maxBytes + 1);
        if (bytes.size() <= maxBytes)
            image = decode(bytes, key.decodeWidth, key.decodeSize);
    }
    // The cost is in kilobytes, at least 1 so that tiny images count too: 200 by 100 pixels at 4
    // bytes each are 80000 bytes and cost 78. The cache owns the new copy and may delete it at
    // once if it exceeds the limit, so the local image is the one delivered.
    if (!image.isNull())
        m_cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    deliver(key, image);
}

void NetworkImageLoader::deliver(const Key &key, const QImage &image)
{
    // Emitted once for the key, however many waiters there are.
    if (image.isNull())
        emit failed(key.url, key.decodeWidth);
    // Taken out of the map before the callbacks run, so one that loads the same key again starts a
    // new round instead of changing the list being walked.
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter &waiter : waiters) {
        // A receiver destroyed in the meantime has turned null, and its callback, which may refer
        // to it, is skipped.
        if (waiter.receiver)
            waiter.done(image);
    }
}
