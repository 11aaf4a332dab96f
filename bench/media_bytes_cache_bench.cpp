// The media byte cache on a hit, as list rows and thumbnails ask it while
// they paint, next to honest anchors measured in the same run:
//  - a memory hit over 10,000 keys against building the same key texts and
//    looking them up in a QHash<QString, QByteArray> (no SHA-1, no file, no
//    suspension): the "ratio" counter should stay at or below 3;
//  - a disk hit against a plain QFile read of the same file: the "ratio"
//    counter should stay at or below 2.

#include "api/media_bytes_cache.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = MediaBytesCache::Bytes;

const QString account = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
const QString variant = QStringLiteral("thumb");

QStringList mediaIds(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(QStringLiteral("0190a1b2-0000-7000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
    return ids;
}

// Awaits every key once; on hits nothing suspends, so this runs to its end at once.
QCoro::Task<qint64> readAll(MediaBytesCache &cache, const QStringList &ids, MediaBytesCache::Loader loader)
{
    qint64 total = 0;
    for (const QString &id : ids) {
        const Bytes bytes = co_await cache.get(id, variant, loader);
        total += bytes ? bytes->size() : 0;
    }
    co_return total;
}

const MediaBytesCache::Loader neverCalled = []() -> QCoro::Task<Bytes> { co_return QByteArray("miss"); };

double nanos(Clock::duration d)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

} // namespace

static void BM_MemoryHitAgainstHashLookup(benchmark::State &state)
{
    const QStringList ids = mediaIds(10'000);
    const QByteArray thumb(2048, 't');
    QTemporaryDir dir;
    MediaBytesCache cache(dir.filePath(QStringLiteral("media_bytes")));
    cache.setAccountKey(account);
    QHash<QString, QByteArray> plain;
    for (const QString &id : ids) {
        plain.insert(account + QLatin1Char('/') + id + QLatin1Char('/') + variant, thumb);
        const MediaBytesCache::Loader load = [thumb]() -> QCoro::Task<Bytes> { co_return thumb; };
        auto warm = cache.get(id, variant, load);
    }
    double anchorNs = 0, cacheNs = 0;
    for (auto _ : state) {
        auto begin = Clock::now();
        qint64 anchorTotal = 0;
        for (const QString &id : ids) {
            const QString key = account + QLatin1Char('/') + id + QLatin1Char('/') + variant;
            anchorTotal += plain.value(key).size();
        }
        benchmark::DoNotOptimize(anchorTotal);
        anchorNs += nanos(Clock::now() - begin);

        begin = Clock::now();
        auto task = readAll(cache, ids, neverCalled);
        cacheNs += nanos(Clock::now() - begin);
        if (!task.isReady())
            state.SkipWithError("a memory hit suspended");
    }
    state.counters["anchor_ns_per_key"] = anchorNs / double(state.iterations()) / double(ids.size());
    state.counters["cache_ns_per_key"] = cacheNs / double(state.iterations()) / double(ids.size());
    state.counters["ratio"] = cacheNs / anchorNs;
}
BENCHMARK(BM_MemoryHitAgainstHashLookup)->Unit(benchmark::kMillisecond);

static void BM_DiskHitAgainstFileRead(benchmark::State &state)
{
    const QStringList ids = mediaIds(200);
    const QByteArray card(48 * 1024, 'c');
    QTemporaryDir dir;
    // Nothing stays in memory, so every get is answered from disk.
    MediaBytesCache cache(dir.filePath(QStringLiteral("media_bytes")), MediaCacheLimits{.itemBytes = 0});
    cache.setAccountKey(account);
    QStringList paths;
    for (const QString &id : ids) {
        const MediaBytesCache::Loader load = [card]() -> QCoro::Task<Bytes> { co_return card; };
        auto warm = cache.get(id, variant, load);
        paths.append(cache.directory() + QLatin1Char('/')
            + MediaDiskCache::fileName(account + QLatin1Char('/') + id + QLatin1Char('/') + variant));
    }
    double anchorNs = 0, cacheNs = 0;
    for (auto _ : state) {
        auto begin = Clock::now();
        qint64 anchorTotal = 0;
        for (const QString &path : paths) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                anchorTotal += file.readAll().size();
        }
        benchmark::DoNotOptimize(anchorTotal);
        anchorNs += nanos(Clock::now() - begin);

        begin = Clock::now();
        auto task = readAll(cache, ids, neverCalled);
        cacheNs += nanos(Clock::now() - begin);
        if (!task.isReady())
            state.SkipWithError("a disk hit suspended");
    }
    state.counters["anchor_us_per_read"] = anchorNs / 1000.0 / double(state.iterations()) / double(ids.size());
    state.counters["cache_us_per_read"] = cacheNs / 1000.0 / double(state.iterations()) / double(ids.size());
    state.counters["ratio"] = cacheNs / anchorNs;
}
BENCHMARK(BM_DiskHitAgainstFileRead)->Unit(benchmark::kMillisecond);
