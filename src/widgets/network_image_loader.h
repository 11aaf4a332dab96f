#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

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

    explicit NetworkImageLoader(QObject *parent = nullptr);
    ~NetworkImageLoader() override;

    // The loader the widgets share.
    static NetworkImageLoader &shared();

    // Whether an address may be fetched: https, or http to this machine.
    static bool isAllowed(const QUrl &url);

    // The decoded picture of url at a decode width (0: its own size, at most
    // 1024 px a side) when it is in the cache, else a null image.
    QImage cached(const QUrl &url, int decodeWidth = 0) const;

    // Loads url and calls done with the picture, or with a null image when
    // the address is not allowed or the load fails; always later, from the
    // event loop. done is dropped when receiver is gone by then. With a
    // decode width the picture is decoded that many pixels wide (never
    // wider than it is): a thumbnail never holds the full photo.
    void load(const QUrl &url, QObject *receiver, Done done);
    void load(const QUrl &url, int decodeWidth, QObject *receiver, Done done);

signals:
    // Loading url failed (refused, unreachable, not a picture); the waiters
    // were handed a null image.
    void failed(const QUrl &url, int decodeWidth);

public:
    // How many requests were sent (tests).
    int requestsSent() const { return m_requestsSent; }
    // Empties the memory cache (tests).
    void clearCache();

    // Answers larger than this are refused, so a hostile server cannot make
    // the app hold or decode a huge body.
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;

private:
    struct Waiter
    {
        QPointer<QObject> receiver;
        Done done;
    };
    // A picture is kept per address and decode width.
    using Key = std::pair<QUrl, int>;
    void finish(const Key &key, QNetworkReply *reply);
    void deliver(const Key &key, const QImage &image);

    std::unique_ptr<QNetworkAccessManager> m_network;
    QHash<Key, QList<Waiter>> m_waiting;
    QCache<Key, QImage> m_cache;
    int m_requestsSent = 0;
};
