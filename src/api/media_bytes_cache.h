#pragma once

#include "api/media_disk_cache_io.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <list>
#include <optional>

// How much of the media bytes stays in memory.
struct MediaCacheLimits
{
    qint64 memoryBytes = 50'331'648; // 48 MiB in memory
    qint64 itemBytes = 12'582'912; // a larger item lives on disk only
};

// Media bytes by account, media id and variant: a least-recently-used map in
// memory over a disk cache that survives restarts, with one shared load per
// key while a fetch runs. The cache never fetches by itself: the caller hands
// it a loader. Keys are the account key, the media id and the variant joined
// by "/", so two accounts on one machine never see each other's bytes.
class MediaBytesCache
{
public:
    using Bytes = std::optional<QByteArray>;
    using Loader = std::function<QCoro::Task<Bytes>()>;

    using Limits = MediaCacheLimits;

    // directory: where the disk cache lives; empty gives the application cache directory.
    explicit MediaBytesCache(QString directory = {}, Limits limits = {});
    ~MediaBytesCache();
    MediaBytesCache(const MediaBytesCache &) = delete;
    MediaBytesCache &operator=(const MediaBytesCache &) = delete;

    const QString &accountKey() const { return m_accountKey; }
    void setAccountKey(const QString &key) { m_accountKey = key; }

    // Variants kept in the cache: "thumb", "card" and "hero".
    static bool isCachedVariant(const QString &variant);

    // The bytes of the key: from memory, else from disk, else from loader,
    // whose non-empty answer is kept. Calls for a key whose load runs share
    // it (and its failure). Other variants and an empty id run the loader
    // every time and keep nothing.
    QCoro::Task<Bytes> get(QString mediaId, QString variant, Loader loader);
    // Forgets the "thumb", "card" and "hero" bytes of the id under the current
    // account key, in memory and on disk; a load of them that is still
    // running keeps nothing.
    void evict(const QString &mediaId);
    // Empties memory and the whole disk directory; loads still running keep nothing.
    void clear();
    // clear() on every cache of the process.
    static void clearAll();

    const QString &directory() const { return m_disk.directory(); }
    qint64 memoryBytes() const { return m_memoryBytes; }
    // Whether the key's bytes are held in memory (tests and diagnostics).
    bool inMemory(const QString &mediaId, const QString &variant) const;

private:
    struct InFlight
    {
        QFuture<Bytes> future;
        quint64 serial = 0;
    };
    using Lru = std::list<std::pair<QString, QByteArray>>; // least recently used first

    QString keyOf(const QString &mediaId, const QString &variant) const;
    void remember(const QString &key, const QByteArray &bytes);
    void forget(const QString &key);
    // Whether a load that started at generation may still keep bytes of key.
    bool stillWanted(const QString &key, quint64 generation) const;
    QCoro::Task<Bytes> load(QString key, Loader loader);

    Limits m_limits;
    MediaDiskCache m_disk;
    QString m_accountKey;
    qint64 m_memoryBytes = 0;
    Lru m_lru;
    QHash<QString, Lru::iterator> m_index;
    QHash<QString, InFlight> m_inFlight;
    quint64 m_serial = 0;
    // Raised by every evict and clear. A load remembers the value it started
    // with; after a clear, or an evict of its own key, it keeps nothing, so a
    // deleted photo or a signed-out account's pictures do not come back.
    quint64 m_generation = 0;
    quint64 m_clearedAt = 0;
    QHash<QString, quint64> m_evictedAt;
};
