#include "widgets/network_image_loader.h"

#include "widgets/image_decode.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// Cache cost is in kilobytes of decoded pixels: about 8 MB of pictures.
constexpr int kCacheKilobytes = 8 * 1024;
// Pictures are shown small; a larger one is decoded at most this wide or high.
constexpr int kMaxSide = 1024;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QImage decode(const QByteArray &bytes, int decodeWidth)
{
    if (decodeWidth > 0)
        return decodePicture(bytes, {.width = decodeWidth});
    QImage image = decodePicture(bytes, {.cover = QSize(kMaxSide, kMaxSide)});
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

NetworkImageLoader::NetworkImageLoader(QObject *parent)
    : QObject(parent)
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_cache(kCacheKilobytes)
{
    // An https address must never be sent on to plain http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

NetworkImageLoader::~NetworkImageLoader() = default;

NetworkImageLoader &NetworkImageLoader::shared()
{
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
    return scheme == u"http" && isLoopbackHost(url.host());
}

QImage NetworkImageLoader::cached(const QUrl &url, int decodeWidth) const
{
    const QImage *image = m_cache.object(Key(url, std::max(0, decodeWidth)));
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
    const Key key(url, std::max(0, decodeWidth));
    auto &waiters = m_waiting[key];
    waiters.append({QPointer<QObject>(receiver), std::move(done)});
    if (waiters.size() > 1)
        return; // asked for already: the answer serves every waiter
    if (const QImage *image = m_cache.object(key)) {
        const QImage copy = *image;
        QTimer::singleShot(0, this, [this, key, copy] { deliver(key, copy); });
        return;
    }
    if (!isAllowed(url)) {
        QTimer::singleShot(0, this, [this, key] { deliver(key, QImage()); });
        return;
    }
    QNetworkRequest request(url);
    // Only the picture is asked for: no cookies, no credentials, no token.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = m_network->get(request);
    ++m_requestsSent;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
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
        const QByteArray bytes = reply->read(maxBytes + 1);
        if (bytes.size() <= maxBytes)
            image = decode(bytes, key.second);
    }
    if (!image.isNull())
        m_cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    deliver(key, image);
}

void NetworkImageLoader::deliver(const Key &key, const QImage &image)
{
    if (image.isNull())
        emit failed(key.first, key.second);
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter &waiter : waiters) {
        if (waiter.receiver)
            waiter.done(image);
    }
}
