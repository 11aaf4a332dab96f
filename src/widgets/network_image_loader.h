#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QSize>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Loads small pictures from outside addresses (country flags now, photos of
// public pages later) for widgets. Requests run asynchronously; an address is
// asked for once at a time however many widgets want it, and its picture is
// decoded when the answer arrives, never while painting. Decoded pictures stay
// in a small memory cache. The requests carry no credentials of the account.
class NetworkImageLoader : public QObject
{
    Q_OBJECT
public:
    // A picture, or a null image when loading failed.
    using Done = std::function<void(const QImage &)>;
    // Extra request headers, in the order they are sent.
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    // What is asked for besides the address. Each part is also part of the
    // picture's identity: the same address with other headers or another
    // decode size is another request and another cache entry.
    struct Request
    {
        QUrl url;
        // Decoded this many pixels wide (aspect kept, never wider than the
        // picture); 0: its own size, at most 1024 px a side.
        int decodeWidth = 0;
        // Decoded to exactly this size (map tiles); empty: see decodeWidth.
        QSize decodeSize;
        Headers headers;

        friend bool operator==(const Request &, const Request &) = default;
    };

    // The memory cache holds at most this many KiB of decoded pixels: enough
    // for the tiles of a large flat map twice over.
    static constexpr int defaultCacheKilobytes = 64 * 1024;

    explicit NetworkImageLoader(QObject *parent = nullptr, int cacheKilobytes = defaultCacheKilobytes);
    ~NetworkImageLoader() override;

    // The loader the widgets share.
    static NetworkImageLoader &shared();

    // Whether an address may be fetched: https, or http to this machine.
    static bool isAllowed(const QUrl &url);

    // The decoded picture of url at a decode width (0: its own size, at most
    // 1024 px a side) when it is in the cache, else a null image.
    QImage cached(const QUrl &url, int decodeWidth = 0) const;
    QImage cached(const Request &request) const;

    // Loads url and calls done with the picture, or with a null image when
    // the address is not allowed or the load fails; always later, from the
    // event loop. done is dropped when receiver is gone by then. With a
    // decode width the picture is decoded that many pixels wide (never
    // wider than it is): a thumbnail never holds the full photo.
    void load(const QUrl &url, QObject *receiver, Done done);
    void load(const QUrl &url, int decodeWidth, QObject *receiver, Done done);
    void load(const Request &request, QObject *receiver, Done done);

signals:
    // Loading url failed (refused, unreachable, not a picture); the waiters
    // were handed a null image.
    void failed(const QUrl &url, int decodeWidth);

public:
    // How many requests were sent (tests).
    int requestsSent() const { return m_requestsSent; }
    // Empties the memory cache (tests).
    void clearCache();
    // KiB of decoded pixels held now, and the most it may hold.
    int cacheKilobytes() const { return int(m_cache.totalCost()); }
    int cacheLimitKilobytes() const { return int(m_cache.maxCost()); }

    // Answers larger than this are refused, so a hostile server cannot make
    // the app hold or decode a huge body.
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;

private:
    struct Waiter
    {
        QPointer<QObject> receiver;
        Done done;
    };
    // A picture is kept per address, decode size and headers.
    using Key = Request;
    friend size_t qHash(const Request &request, size_t seed) noexcept;
    // The request as it is sent and kept: credential headers dropped.
    static Request normalised(Request request);
    void finish(const Key &key, QNetworkReply *reply);
    void deliver(const Key &key, const QImage &image);

    std::unique_ptr<QNetworkAccessManager> m_network;
    QHash<Key, QList<Waiter>> m_waiting;
    QCache<Key, QImage> m_cache;
    int m_requestsSent = 0;
};
