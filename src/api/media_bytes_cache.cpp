/*
 * Keeps media bytes in memory and on disk, and lets callers who want the same item at the same
 * time share one load. A get looks in memory, then joins a running load, then tries the disk, and
 * last calls the loader. The memory side is a list ordered from least to most recently used plus
 * an index of iterators into it; list, index and byte total must change together. Evicting or
 * clearing raises a generation number, by which a load that began earlier knows not to store its
 * result.
 */
#include "api/media_bytes_cache.h"

#include <QPromise>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

// Every cache of the process, so that clearing the local caches reaches them all.
std::vector<MediaBytesCache *> &registry()
{
    static std::vector<MediaBytesCache *> caches;
    return caches;
}

const std::array<QString, 3> &cachedVariants()
{
    static const std::array<QString, 3> variants{
        QStringLiteral("thumb"), QStringLiteral("card"), QStringLiteral("hero")};
    return variants;
}

} // namespace

MediaBytesCache::MediaBytesCache(QString directory, Limits limits)
    : m_limits(limits)
    , m_disk(std::move(directory))
{
    registry().push_back(this);
}

MediaBytesCache::~MediaBytesCache()
{
    // Without this, clearAll would call clear on a destroyed cache.
    auto &caches = registry();
    caches.erase(std::remove(caches.begin(), caches.end(), this), caches.end());
}

bool MediaBytesCache::isCachedVariant(const QString &variant)
{
    return variant == QLatin1String("thumb") || variant == QLatin1String("card") || variant == QLatin1String("hero");
}

QString MediaBytesCache::keyOf(const QString &mediaId, const QString &variant) const
{
    // The account is part of the key, so two accounts never share an entry for the same media id.
    return m_accountKey + QLatin1Char('/') + mediaId + QLatin1Char('/') + variant;
}

bool MediaBytesCache::inMemory(const QString &mediaId, const QString &variant) const
{
    return m_index.contains(keyOf(mediaId, variant));
}

void MediaBytesCache::forget(const QString &key)
{
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return;
    // The size must be read before the list node is erased, and the node before the index entry
    // that leads to it.
    m_memoryBytes -= it.value()->second.size();
    m_lru.erase(it.value());
    m_index.erase(it);
}

void MediaBytesCache::remember(const QString &key, const QByteArray &bytes)
{
    // An oversized item stays out of memory, though load still hands it to the disk store.
    if (bytes.size() > m_limits.itemBytes)
        return;
    // Drops an older entry under the same key first, or its bytes would be counted twice.
    forget(key);
    m_lru.emplace_back(key, bytes);
    m_index.insert(key, std::prev(m_lru.end()));
    m_memoryBytes += bytes.size();
    // With a limit of 100, 90 held and 30 added make 120, so the oldest entries go until at most
    // 100 remain. An item above the whole limit ends up dropping itself.
    while (m_memoryBytes > m_limits.memoryBytes && !m_lru.empty()) {
        m_memoryBytes -= m_lru.front().second.size();
        m_index.remove(m_lru.front().first);
        m_lru.pop_front();
    }
}

bool MediaBytesCache::stillWanted(const QString &key, quint64 generation) const
{
    // A load begun at generation 4 is refused once an evict has marked its key with 5; one begun
    // after that evict has 5 itself and passes.
    return m_clearedAt <= generation && m_evictedAt.value(key, 0) <= generation;
}

QCoro::Task<MediaBytesCache::Bytes> MediaBytesCache::get(QString mediaId, QString variant, Loader loader)
{
    if (mediaId.isEmpty() || !isCachedVariant(variant))
        co_return co_await loader();

    QString key = keyOf(mediaId, variant);
    if (const auto hit = m_index.find(key); hit != m_index.end()) {
        // Moves the entry to the most recently used end; splice keeps the iterator in the index
        // valid.
        m_lru.splice(m_lru.end(), m_lru, hit.value());
        // A copy first: QCoro moves from an lvalue of another type handed to
        // co_return, which would empty the kept bytes for every later caller.
        Bytes kept = hit.value()->second;
        co_return kept;
    }
    if (const auto running = m_inFlight.find(key); running != m_inFlight.end()) {
        // A copy of the future, because the map entry may be removed while this caller waits.
        QFuture<Bytes> shared = running->future;
        co_await shared;
        co_return shared.result(); // rethrows the loader's failure
    }
    co_return co_await load(std::move(key), std::move(loader));
}

QCoro::Task<MediaBytesCache::Bytes> MediaBytesCache::load(QString key, Loader loader)
{
    // The disk answers at once: no other caller can come between.
    if (Bytes onDisk = co_await m_disk.read(key); onDisk && !onDisk->isEmpty()) {
        remember(key, *onDisk);
        co_return onDisk;
    }

    // Taken before the loader runs, so that an evict or clear during the wait shows up as a higher
    // number.
    const quint64 generation = m_generation;
    const quint64 serial = ++m_serial;
    auto promise = std::make_shared<QPromise<Bytes>>();
    promise->start();
    m_inFlight.insert(key, InFlight{promise->future(), serial});
    // An evict or clear may have dropped this entry and a newer load taken
    // the key: each load removes only its own entry.
    const auto done = [this, key, serial] {
        const auto it = m_inFlight.find(key);
        if (it != m_inFlight.end() && it->serial == serial)
            m_inFlight.erase(it);
    };

    Bytes bytes;
    try {
        bytes = co_await loader();
    } catch (...) {
        // Callers who joined get the same exception through the future. Nothing is stored, so the
        // next get tries again.
        promise->setException(std::current_exception());
        promise->finish();
        done();
        throw;
    }
    if (bytes && !bytes->isEmpty() && stillWanted(key, generation)) {
        remember(key, *bytes);
        [[maybe_unused]] auto writing = m_disk.write(key, *bytes); // not awaited
    }
    // Callers get the bytes even when an eviction kept them out of the cache.
    promise->addResult(bytes);
    promise->finish();
    done();
    co_return bytes;
}

void MediaBytesCache::evict(const QString &mediaId)
{
    // Raised before the marks are set, so each running load of this item has a lower number than
    // its mark.
    ++m_generation;
    for (const QString &variant : cachedVariants()) {
        const QString key = keyOf(mediaId, variant);
        forget(key);
        m_inFlight.remove(key);
        m_evictedAt.insert(key, m_generation);
        [[maybe_unused]] auto removing = m_disk.remove(key); // not awaited
    }
}

void MediaBytesCache::clear()
{
    m_clearedAt = ++m_generation;
    // The single clear mark is newer than every evict mark, so it refuses all earlier loads and
    // the marks can go.
    m_evictedAt.clear();
    m_inFlight.clear();
    m_lru.clear();
    m_index.clear();
    m_memoryBytes = 0;
    [[maybe_unused]] auto clearing = m_disk.clear(); // not awaited
}

void MediaBytesCache::clearAll()
{
    for (MediaBytesCache *cache : registry())
        cache->clear();
}
