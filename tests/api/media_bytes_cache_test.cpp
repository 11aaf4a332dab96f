// The media byte cache: memory over disk, one load per key, account keys,
// eviction and clearing, and the disk directory's pruning and whole-file writes.

#include "api/media_bytes_cache.h"
#include "support/local_server.h"

#include <QCoro/QCoroTimer>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

using Bytes = MediaBytesCache::Bytes;

// A loader that counts its runs and answers after a short wait, so that
// calls made together overlap.
struct CountingLoader
{
    // Shared, so that copies of the loader handed to the cache count into the same number that the
    // test reads afterwards.
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    // Left unset this is nullopt. A loader that should not run therefore also spoils the
    // comparison of the bytes if it does run.
    Bytes answer;
    std::chrono::milliseconds wait{0};

    MediaBytesCache::Loader loader() const
    {
        // The captures are copies, so later changes to the struct do not reach a loader already
        // made. They live in the lambda and not in the coroutine's frame, so the lambda must
        // outlive the wait, after which answer is read.
        return [runs = runs, answer = answer, wait = wait]() -> QCoro::Task<Bytes> {
            // Counted before the wait, so a load that is still running already shows in the
            // number.
            ++*runs;
            // With a wait of 0 the loader answers without suspending.
            if (wait.count() > 0)
                co_await QCoro::sleepFor(wait);
            co_return answer;
        };
    }
};

// A different letter per item lets a test tell whose bytes came back, not just how many.
QByteArray filled(qint64 size, char c = 'm')
{
    return QByteArray(size, c);
}

class MediaBytesCacheTest : public ::testing::Test
{
protected:
    // Declared before cache, because newCache() needs the path and members are built in this
    // order. They are destroyed in reverse, so the cache goes before its directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<MediaBytesCache> cache = newCache();

    // Each call uses the same directory and the same account but starts with empty memory, so
    // replacing the cache with a new one stands for a restart of the program.
    std::unique_ptr<MediaBytesCache> newCache()
    {
        auto made = std::make_unique<MediaBytesCache>(dir.filePath(QStringLiteral("media_bytes")));
        made->setAccountKey(QStringLiteral("user-1"));
        return made;
    }

    // Runs one look-up to its end. Tests about overlapping calls use cache->get() directly and
    // hold the tasks instead.
    Bytes get(const QString &id, const QString &variant, const CountingLoader &loader)
    {
        return run(cache->get(id, variant, loader.loader()));
    }

    // Takes the full key, account/id/variant as in user-1/m1/card, and gives the path of the file
    // that the disk cache uses for it.
    QString diskFile(const QString &key) const
    {
        return cache->directory() + QLatin1Char('/') + MediaDiskCache::fileName(key);
    }
};

} // namespace

TEST_F(MediaBytesCacheTest, CallsTogetherShareOneLoad)
{
    CountingLoader loader{.answer = QByteArray("jpeg"), .wait = 30ms};
    // Both calls are made before either is run to its end. The wait of 30 ms keeps the first load
    // open while the second call arrives, so the second has a load to join.
    auto first = cache->get(QStringLiteral("m1"), QStringLiteral("card"), loader.loader());
    auto second = cache->get(QStringLiteral("m1"), QStringLiteral("card"), loader.loader());
    EXPECT_EQ(run(std::move(first)), QByteArray("jpeg"));
    EXPECT_EQ(run(std::move(second)), QByteArray("jpeg"));
    EXPECT_EQ(*loader.runs, 1);
    // Kept: the next call answers from memory.
    EXPECT_EQ(get(QStringLiteral("m1"), QStringLiteral("card"), loader), QByteArray("jpeg"));
    EXPECT_EQ(*loader.runs, 1);
}

TEST_F(MediaBytesCacheTest, EveryLookUpOfAKeptPictureGetsItsBytes)
{
    // Rows built again (a theme, a width, a reload) ask for the same cover
    // many times: each answer from memory is a copy, never the kept bytes
    // themselves handed away.
    CountingLoader loader{.answer = QByteArray("cover")};
    // Round 0 loads and rounds 1 to 3 answer from memory. Bytes moved out of the cache would show
    // as an empty answer from a later round.
    for (int round = 0; round < 4; ++round)
        EXPECT_EQ(get(QStringLiteral("m1"), QStringLiteral("card"), loader), QByteArray("cover")) << round;
    EXPECT_EQ(*loader.runs, 1);
    EXPECT_TRUE(cache->inMemory(QStringLiteral("m1"), QStringLiteral("card")));
}

TEST_F(MediaBytesCacheTest, AFailedLoadReachesEveryCallerAndKeepsNothing)
{
    // The wait before the throw lets the second call join the load, so that one failure has two
    // callers to reach.
    const MediaBytesCache::Loader failing = []() -> QCoro::Task<Bytes> {
        co_await QCoro::sleepFor(20ms);
        throw NetworkError("connection refused");
    };
    auto first = cache->get(QStringLiteral("m1"), QStringLiteral("thumb"), failing);
    auto second = cache->get(QStringLiteral("m1"), QStringLiteral("thumb"), failing);
    EXPECT_THROW(run(std::move(first)), NetworkError);
    EXPECT_THROW(run(std::move(second)), NetworkError);
    CountingLoader loader{.answer = QByteArray("ok")};
    // A kept error, or an entry for a load still thought to be running, would stop this loader
    // from being run.
    EXPECT_EQ(get(QStringLiteral("m1"), QStringLiteral("thumb"), loader), QByteArray("ok"));
    EXPECT_EQ(*loader.runs, 1);
}

TEST_F(MediaBytesCacheTest, WhatIsNotCachedRunsTheLoaderEveryTime)
{
    const struct
    {
        const char *id;
        const char *variant;
        Bytes answer;
    } cases[] = {
        {"m1", "original", QByteArray("big")}, // only thumb, card and hero are kept
        {"", "card", QByteArray("x")}, // no id, no key
        {"m2", "card", std::nullopt}, // nothing came
        {"m3", "hero", QByteArray()}, // an empty answer
    };
    for (const auto &c : cases) {
        CountingLoader loader{.answer = c.answer};
        const QString id = QString::fromUtf8(c.id), variant = QString::fromUtf8(c.variant);
        // The comparison is between optionals, so nullopt and an empty array are different
        // answers, and each must come back as the loader gave it.
        EXPECT_EQ(get(id, variant, loader), c.answer) << c.id << c.variant;
        EXPECT_EQ(get(id, variant, loader), c.answer) << c.id << c.variant;
        // Two calls and two runs: neither memory nor disk answered the second one.
        EXPECT_EQ(*loader.runs, 2) << c.id << c.variant;
        EXPECT_FALSE(cache->inMemory(id, variant)) << c.id << c.variant;
    }
    EXPECT_EQ(cache->memoryBytes(), 0);
}

TEST_F(MediaBytesCacheTest, TheItemLimitKeepsLargeItemsOnDiskOnly)
{
    // 12 MiB, 12 * 1024 * 1024. The limit is inclusive: an item of exactly this size stays in
    // memory, one byte more does not.
    const qint64 limit = 12'582'912;
    CountingLoader atLimit{.answer = filled(limit)};
    EXPECT_EQ(get(QStringLiteral("fits"), QStringLiteral("hero"), atLimit)->size(), limit);
    EXPECT_TRUE(cache->inMemory(QStringLiteral("fits"), QStringLiteral("hero")));

    CountingLoader over{.answer = filled(limit + 1, 'o')};
    EXPECT_EQ(get(QStringLiteral("big"), QStringLiteral("hero"), over)->size(), limit + 1);
    EXPECT_FALSE(cache->inMemory(QStringLiteral("big"), QStringLiteral("hero")));
    // The larger item adds nothing to the count, so the sum is that of the first item alone.
    EXPECT_EQ(cache->memoryBytes(), limit);
    // Read back from disk, not loaded again.
    EXPECT_EQ(get(QStringLiteral("big"), QStringLiteral("hero"), over), filled(limit + 1, 'o'));
    EXPECT_EQ(*over.runs, 1);
}

TEST_F(MediaBytesCacheTest, PastTheBudgetTheLeastRecentlyUsedGoFirst)
{
    const qint64 item = 12'582'912; // four fill the 48 MiB budget exactly
    const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    for (const QString &id : ids) {
        // Each picture is filled with the letter of its own id, so the hit on "a" below can be
        // checked by content.
        CountingLoader loader{.answer = filled(item, id.at(0).toLatin1())};
        get(id, QStringLiteral("card"), loader);
    }
    for (const QString &id : ids)
        EXPECT_TRUE(cache->inMemory(id, QStringLiteral("card"))) << id.toStdString();
    // A hit makes "a" the most recent, so "b" is the oldest when "e" arrives.
    CountingLoader unused;
    // A look-up that is answered from memory also changes the order of eviction, which the rest of
    // the test depends on.
    EXPECT_EQ(get(QStringLiteral("a"), QStringLiteral("card"), unused), filled(item, 'a'));
    EXPECT_EQ(*unused.runs, 0);
    // One byte is enough to pass the full budget, and dropping a single item makes room again, so
    // exactly one of the four has to go.
    CountingLoader fifth{.answer = filled(1, 'e')};
    get(QStringLiteral("e"), QStringLiteral("card"), fifth);
    EXPECT_TRUE(cache->inMemory(QStringLiteral("a"), QStringLiteral("card")));
    EXPECT_FALSE(cache->inMemory(QStringLiteral("b"), QStringLiteral("card")));
    EXPECT_TRUE(cache->inMemory(QStringLiteral("e"), QStringLiteral("card")));
    // What remains is a, c, d and e: 3 * 12,582,912 + 1 = 37,748,737 bytes.
    EXPECT_EQ(cache->memoryBytes(), 3 * item + 1);
}

TEST_F(MediaBytesCacheTest, EvictMakesEveryVariantLoadAgain)
{
    const QStringList variants{QStringLiteral("thumb"), QStringLiteral("card"), QStringLiteral("hero")};
    CountingLoader loader{.answer = QByteArray("pixels")};
    for (const QString &variant : variants)
        get(QStringLiteral("m1"), variant, loader);
    CountingLoader other{.answer = QByteArray("other")};
    get(QStringLiteral("m2"), QStringLiteral("card"), other);
    ASSERT_EQ(*loader.runs, 3);

    // Evicting takes the id without a variant, so thumb, card and hero of m1 go together, from
    // memory and from disk.
    cache->evict(QStringLiteral("m1"));
    for (const QString &variant : variants) {
        EXPECT_FALSE(cache->inMemory(QStringLiteral("m1"), variant));
        // Both checks must come before the get in the same round, which loads the variant again
        // and would put the file back.
        EXPECT_FALSE(QFile::exists(diskFile(QStringLiteral("user-1/m1/") + variant))) << variant.toStdString();
        get(QStringLiteral("m1"), variant, loader);
    }
    // Three loads before the eviction and three after it.
    EXPECT_EQ(*loader.runs, 6);
    get(QStringLiteral("m2"), QStringLiteral("card"), other);
    EXPECT_EQ(*other.runs, 1) << "another id stays cached";
}

TEST_F(MediaBytesCacheTest, AnotherAccountMissesAndTheFilesStay)
{
    CountingLoader first{.answer = QByteArray("first account")};
    get(QStringLiteral("m1"), QStringLiteral("thumb"), first);
    // The account is part of the key, so the same id and variant now name another entry. The bytes
    // of user-1 are not deleted, just no longer found.
    cache->setAccountKey(QStringLiteral("user-2"));
    CountingLoader second{.answer = QByteArray("second account")};
    EXPECT_EQ(get(QStringLiteral("m1"), QStringLiteral("thumb"), second), QByteArray("second account"));
    EXPECT_EQ(*second.runs, 1);
    EXPECT_TRUE(QFile::exists(diskFile(QStringLiteral("user-1/m1/thumb"))));
    EXPECT_TRUE(QFile::exists(diskFile(QStringLiteral("user-2/m1/thumb"))));
    // A new process of the first account finds its bytes on disk.
    cache = newCache();
    CountingLoader again;
    // newCache() sets user-1 again and has nothing in memory, so these bytes can come from the
    // disk file alone.
    EXPECT_EQ(get(QStringLiteral("m1"), QStringLiteral("thumb"), again), QByteArray("first account"));
    EXPECT_EQ(*again.runs, 0);
}

// A load still running when its key is evicted, or the cache cleared (sign-out),
// must not bring the bytes back into memory or onto disk.
TEST_F(MediaBytesCacheTest, ALoadThatEndsAfterEvictOrClearKeepsNothing)
{
    // The first round evicts the one id, the second clears the whole cache. The flag in the
    // messages tells which round failed.
    for (const bool clearAll : {false, true}) {
        CountingLoader slow{.answer = QByteArray("deleted photo"), .wait = 30ms};
        // The load is started here and is still waiting when the eviction or the clearing below
        // happens.
        auto pending = cache->get(QStringLiteral("m1"), QStringLiteral("card"), slow.loader());
        if (clearAll)
            cache->clear();
        else
            cache->evict(QStringLiteral("m1"));
        EXPECT_EQ(run(std::move(pending)), QByteArray("deleted photo")) << "the caller still gets its answer";
        EXPECT_FALSE(cache->inMemory(QStringLiteral("m1"), QStringLiteral("card"))) << clearAll;
        EXPECT_FALSE(QFile::exists(diskFile(QStringLiteral("user-1/m1/card")))) << clearAll;
        CountingLoader next{.answer = QByteArray("new")};
        EXPECT_EQ(get(QStringLiteral("m1"), QStringLiteral("card"), next), QByteArray("new")) << clearAll;
        // A run of this loader proves that the late bytes were not kept anywhere the cache looks.
        EXPECT_EQ(*next.runs, 1) << clearAll;
        // Without this the second round would find "new" under m1/card, and its slow load would
        // not start.
        cache->clear();
    }
}

TEST_F(MediaBytesCacheTest, ClearAllEmptiesEveryCache)
{
    // Made directly and not through newCache(), since it needs a directory of its own; the two
    // caches share nothing but the static clearAll().
    auto second = std::make_unique<MediaBytesCache>(dir.filePath(QStringLiteral("second")));
    CountingLoader loader{.answer = QByteArray("bytes")};
    get(QStringLiteral("m1"), QStringLiteral("thumb"), loader);
    run(second->get(QStringLiteral("m1"), QStringLiteral("thumb"), loader.loader()));
    MediaBytesCache::clearAll();
    EXPECT_EQ(cache->memoryBytes(), 0);
    EXPECT_EQ(second->memoryBytes(), 0);
    // The directories must be gone as soon as clearAll() returns; nothing is run in between.
    EXPECT_FALSE(QDir(cache->directory()).exists());
    EXPECT_FALSE(QDir(second->directory()).exists());
    // A cache that is gone is no longer reached.
    second.reset();
    // The destroyed cache must have taken itself off the list that clearAll() walks, or this call
    // would reach freed memory.
    MediaBytesCache::clearAll();
}

// ---- The disk directory ----

namespace {

// The ASSERTs need a void function and leave just this helper, not the test that calls it.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    // ReadWrite keeps the contents, where WriteOnly alone would cut the file to zero bytes. The
    // file has to be open for its time to be set.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Adds up the lengths of the files directly in the directory. A sparse file counts with its full
// length, however few blocks it takes on the disk.
qint64 directorySize(const QString &path)
{
    qint64 total = 0;
    for (const QFileInfo &info : QDir(path).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

} // namespace

TEST(MediaDiskCache, OpeningCutsTheDirectoryLeastRecentlyReadFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("media_bytes"));
    const qint64 tenMiB = 10 * 1024 * 1024;
    MediaDiskCache earlier(path);
    // This also gets the opening over with while there is nothing to prune; otherwise the read of
    // k0 below would be the one that cuts the directory.
    run(earlier.read(QStringLiteral("warm-up"))); // opens (and prunes) an empty directory

    // 21 sparse files of 10 MiB, k0 written longest ago.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    // 21 files of 10 MiB make 210 MiB, enough to go over the budget, and each is dated one minute
    // after the one before it.
    for (int i = 0; i < 21; ++i) {
        const QString file = path + QLatin1Char('/') + MediaDiskCache::fileName(QStringLiteral("k%1").arg(i));
        QFile sparse(file);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(tenMiB));
        sparse.close();
        // Done after the file is closed, since creating and resizing it would set the time to now.
        setModified(file, start.addSecs(i * 60));
    }
    // Reading k0 marks it as just used.
    EXPECT_EQ(run(earlier.read(QStringLiteral("k0")))->size(), tenMiB);

    MediaDiskCache next(path); // the next start
    // The first read opens the directory for this cache and prunes it, so it must come before the
    // sizes are measured. k1 is the oldest file once k0 has been read.
    EXPECT_FALSE(run(next.read(QStringLiteral("k1"))).has_value());
    EXPECT_LE(directorySize(path), MediaDiskCache::pruneTargetBytes);
    // Five files go, 210 - 50 = 160 MiB. They are k1 to k5, because k0 moved to the end of the
    // order; k0 and the fifteen from k6 to k20 stay.
    EXPECT_EQ(directorySize(path), 16 * tenMiB);
    EXPECT_TRUE(run(next.read(QStringLiteral("k0"))).has_value()) << "recently read";
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(run(next.read(QStringLiteral("k%1").arg(i))).has_value()) << i;
    for (int i = 6; i < 21; ++i)
        EXPECT_TRUE(run(next.read(QStringLiteral("k%1").arg(i))).has_value()) << i;
}

TEST(MediaDiskCache, UnderTheBudgetNothingIsPruned)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("media_bytes"));
    {
        // The inner scope destroys the first cache, so the second one opens a directory that
        // already has a file in it, as after a restart.
        MediaDiskCache cache(path);
        run(cache.write(QStringLiteral("a"), QByteArray("alpha")));
    }
    MediaDiskCache cache(path);
    EXPECT_EQ(run(cache.read(QStringLiteral("a"))), QByteArray("alpha"));
}

// A write cut short (here by the file size limit, as a full disk would) must
// leave the old file whole, never a part of the new one under the key's name.
TEST(MediaDiskCache, AReaderNeverSeesAPartlyWrittenFile)
{
    QTemporaryDir dir;
    MediaDiskCache cache(dir.filePath(QStringLiteral("media_bytes")));
    run(cache.write(QStringLiteral("k"), QByteArray("old bytes")));

    // By default this signal ends the process when a write passes the size limit. Ignored, it
    // turns into a failed write that the cache has to handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Lowers just the soft limit. The hard limit stays, which is what allows the old value to be
    // set again below without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 1 MiB against a limit of 4096 bytes, so the write fails after it has begun. The call is
    // expected to return normally: an exception would fail the test.
    run(cache.write(QStringLiteral("k"), QByteArray(1024 * 1024, 'n')));
    // The limit holds for the whole process, so it is lifted before anything else writes a file.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(run(cache.read(QStringLiteral("k"))), QByteArray("old bytes"));
    // Nothing but the one entry is left behind.
    EXPECT_EQ(QDir(cache.directory()).entryList(QDir::Files).size(), 1);
}

TEST(MediaDiskCache, ClearRemovesTheDirectoryAndTheNextUseMakesItAgain)
{
    QTemporaryDir dir;
    MediaDiskCache cache(dir.filePath(QStringLiteral("media_bytes")));
    run(cache.write(QStringLiteral("k"), QByteArray("bytes")));
    run(cache.clear());
    EXPECT_FALSE(QDir(cache.directory()).exists());
    // A missing directory is a plain miss, not an error.
    EXPECT_FALSE(run(cache.read(QStringLiteral("k"))).has_value());
    run(cache.write(QStringLiteral("k"), QByteArray("again")));
    EXPECT_EQ(run(cache.read(QStringLiteral("k"))), QByteArray("again"));
}
