/*
 * Drives a disk cache of videos from end to end: a test scripts an answer on a local HTTP server,
 * starts a prefetch, waits until no download is left, and then judges by the files in the
 * directory, the server's request log and lookup(). Tests of lookup, eviction, pruning and
 * clearing need no server and write their files by hand. The rest cover how a stream address with
 * credentials is settled through a redirect, and how bytes, videos and previews are wiped
 * together. Tests that touch the preview folder point TMPDIR at a folder of their own first and
 * put the old value back as their last step.
 */
#include "api/local_cache.h"
#include "api/media_stream.h"
#include "api/video_file_cache.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <vector>

namespace {

// Hidden files are listed too, so a leftover whose name starts with a dot would still be counted.
// The order by name lets a test compare the whole list, and a directory that does not exist gives
// an empty one.
QStringList filesIn(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Goes by the name alone: a file ending in ".part" is a download that has not reached its final
// name.
bool anyPartial(const QString &directory)
{
    for (const QString &name : filesIn(directory)) {
        if (name.endsWith(QLatin1String(".part")))
            return true;
    }
    return false;
}

// Collects the debug lines written while it lives.
class DebugLines
{
public:
    DebugLines()
    {
        // Set before the handler goes in, so that the first message already finds the list.
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(capture);
    }
    ~DebugLines()
    {
        // The handler goes out before the pointer is cleared, the reverse of the constructor.
        // While it is installed, messages are collected here and not passed on to the previous
        // handler.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }

private:
    // Qt takes a plain function without a context argument, so the target has to be static. The
    // message type is ignored, which means warnings are collected as well.
    static void capture(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (s_lines)
            s_lines->append(text);
    }
    // One pointer for the whole class: only one collector can be alive at a time, since a second
    // one would take over the lines of the first.
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

class VideoFileCacheTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        // The base set-up has to come first, as the cache lives in a folder below m_dir.
        cache = std::make_unique<VideoFileCache>(m_dir.filePath(QStringLiteral("media_video")));
        // The key goes into the file names, so it has to match the one fileOf() passes to
        // baseNameFor().
        cache->setAccountKey(QStringLiteral("acct"));
    }
    void TearDown() override
    {
        // Downloads end before the cache is destroyed, and the cache goes before the base class
        // takes its part down.
        settle();
        cache.reset();
        SignedInServerTest::TearDown();
    }

    QString url(const std::string &path) const { return QString::fromStdString(server->baseUrl() + path); }
    QString directory() const { return cache->directory(); }
    // Builds the path a finished download should have: directory, base name made from account key
    // and id, then the extension. It does not look whether the file exists.
    QString fileOf(const QString &id, const QString &extension = QStringLiteral("mp4")) const
    {
        return directory() + QLatin1Char('/') + VideoFileCache::baseNameFor(QStringLiteral("acct"), id)
            + QLatin1Char('.') + extension;
    }
    // Waits until no download runs or waits.
    void settle()
    {
        // A timeout here is a fatal failure, but ASSERT returns only from settle() itself. The
        // caller goes on with its next line, so TearDown() still resets the cache.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cache->downloadsInFlight() == 0; }, 60000));
    }

    // held: each request waits at the server until server->releaseHeld().
    void scriptVideo(
        const std::string &path, std::int64_t bytes, std::chrono::milliseconds delay = {}, bool held = false)
    {
        localapi::ScriptedAnswer answer;
        answer.method = "GET";
        answer.path = path;
        answer.status = 200;
        answer.streamBytes = bytes;
        // Declared length and body agree, so the transfer counts as complete. With 1000 declared
        // and 500 sent, FailedDownloadsLeaveNoFile expects no file at all.
        answer.declaredLength = bytes;
        answer.delay = delay;
        answer.hang = held;
        answer.times = -1;
        server->script(answer);
    }

    std::unique_ptr<VideoFileCache> cache;
};

TEST_F(VideoFileCacheTest, TwoPrefetchesOfOneIdDownloadOnceToTheFinalFile)
{
    // The delay keeps the first download in flight while the second call asks for the same id.
    scriptVideo("/v/a.mp4", 4096, std::chrono::milliseconds(100));
    cache->prefetch(QStringLiteral("a"), url("/v/a.mp4"), {}, QStringLiteral("video/mp4"));
    cache->prefetch(QStringLiteral("a"), url("/v/a.mp4"), {}, QStringLiteral("video/mp4"));
    EXPECT_EQ(cache->downloadsInFlight(), 1);
    settle();
    // The count on the server is the real proof, because two downloads ending in the same final
    // file would look the same on disk.
    EXPECT_EQ(server->requests("GET", "/v/a.mp4").size(), 1u);
    EXPECT_EQ(QFileInfo(fileOf(QStringLiteral("a"))).size(), 4096);
    EXPECT_FALSE(anyPartial(directory()));
    const std::optional<QString> found = run(cache->lookup(QStringLiteral("a")));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, fileOf(QStringLiteral("a")));
}

TEST_F(VideoFileCacheTest, ThreeIdsRunTwoAtOnceAndTheThirdWhenOneEnds)
{
    // The answers are held, so neither running download can end and free its slot before the
    // counts are read.
    for (const char *id : {"1", "2", "3"})
        scriptVideo("/v/" + std::string(id) + ".mp4", 1000, {}, true);
    for (const char *id : {"1", "2", "3"}) {
        const QString name = QString::fromLatin1(id);
        cache->prefetch(name, url("/v/" + std::string(id) + ".mp4"), {}, {});
    }
    // Read straight after the calls, without waiting: prefetch() hands out the slots itself, so
    // three calls give two running and one waiting.
    EXPECT_EQ(cache->activeDownloads(), 2);
    EXPECT_EQ(cache->waitingDownloads(), 1);
    // Both held at the server: the third waits for a slot, however long.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->requestLog().size() == 2; }, 20000));
    // Two requests have reached the server by now, so the third is absent because of the slot
    // limit and not because the machine is slow.
    EXPECT_TRUE(server->requests("GET", "/v/3.mp4").empty());
    EXPECT_EQ(cache->waitingDownloads(), 1);
    // Let go, the two end and the third takes a freed slot.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Called on each turn of the wait and not once before it. The third request reaches
            // the server only after a slot is freed, is held there in its turn, and needs a
            // release of its own.
            server->releaseHeld();
            return server->requests("GET", "/v/3.mp4").size() == 1 && cache->downloadsInFlight() == 0;
        },
        20000));
    settle();
    EXPECT_EQ(server->requests("GET", "/v/3.mp4").size(), 1u);
    EXPECT_EQ(filesIn(directory()).size(), 3);
    EXPECT_EQ(cache->activeDownloads(), 0);
}

TEST_F(VideoFileCacheTest, ACachedIdTakesASlotAndSendsNothing)
{
    // The file is placed before the cache has done anything, so its directory has to be made by
    // hand.
    QDir().mkpath(directory());
    // Stored as mov while the address below ends in mp4: the id decides whether a video is cached,
    // not the extension of the address.
    QFile file(fileOf(QStringLiteral("c"), QStringLiteral("mov")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("cached");
    file.close();
    cache->prefetch(QStringLiteral("c"), url("/v/c.mp4"), {}, {});
    settle();
    EXPECT_EQ(cache->activeDownloads(), 0); // the slot is free again
    EXPECT_TRUE(server->requestLog().empty());
}

TEST_F(VideoFileCacheTest, FailedDownloadsLeaveNoFile)
{
    struct Case
    {
        const char *name;
        int status;
        std::int64_t streamBytes;
        std::int64_t declaredLength;
    };
    // The first row is 300 * 1024 * 1024 + 1 = 314572801 bytes. The empty body is complete by its
    // own declared length of 0 and still must not be kept, in line with lookup(), which skips
    // empty files.
    const std::vector<Case> cases = {
        {"declared one byte over the cap", 200, 314'572'801, 314'572'801},
        {"body shorter than declared", 200, 500, 1000},
        {"empty body", 200, 0, 0},
        {"not found", 404, -1, -1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A path and an id of its own for each case keep the request count at one per case and
        // stop an earlier case from answering for a later one.
        const std::string path = "/v/fail" + std::to_string(++n) + ".mp4";
        localapi::ScriptedAnswer answer;
        answer.method = "GET";
        answer.path = path;
        answer.status = c.status;
        answer.streamBytes = c.streamBytes;
        answer.declaredLength = c.declaredLength;
        server->script(answer);
        const QString id = QStringLiteral("fail%1").arg(n);
        cache->prefetch(id, url(path), {}, {});
        settle();
        // Exactly one request also shows that a failed download is not tried again.
        EXPECT_EQ(server->requests("GET", path).size(), 1u);
        // The directory is not emptied between cases, so this covers what the earlier ones might
        // have left too.
        EXPECT_TRUE(filesIn(directory()).isEmpty()) << filesIn(directory()).join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(run(cache->lookup(id)));
    }
}

TEST_F(VideoFileCacheTest, ABodyWithoutALengthIsCutOffPastTheCap)
{
    // A cache of its own with a small cap: the same cut-off as at 300 MiB,
    // without streaming 300 MiB through a loaded machine.
    constexpr qint64 cap = 256 * 1024;
    VideoFileCache capped(m_dir.filePath(QStringLiteral("capped")), cap);
    capped.setAccountKey(QStringLiteral("acct"));
    // Without a second argument the cap is the default one.
    EXPECT_EQ(
        VideoFileCache(m_dir.filePath(QStringLiteral("other"))).maxFileBytes(), VideoFileCache::defaultMaxFileBytes);
    // The cap itself is still allowed: 262144 bytes are kept, while 262145 and 1048576 are not.
    for (const std::int64_t bytes : {cap, cap + 1, 4 * cap}) {
        const std::string path = "/v/endless-" + std::to_string(bytes) + ".mp4";
        const QString id = QStringLiteral("endless-%1").arg(bytes);
        localapi::ScriptedAnswer answer;
        answer.method = "GET";
        answer.path = path;
        answer.status = 200;
        answer.streamBytes = bytes;
        answer.declaredLength = -1; // chunked: the size shows only while it arrives
        server->script(answer);
        capped.prefetch(id, url(path), {}, QStringLiteral("video/mp4"));
        // settle() watches the fixture's cache, so this one needs a wait of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return capped.downloadsInFlight() == 0; }, 20000)) << bytes;
        const std::optional<QString> kept = run(capped.lookup(id));
        EXPECT_EQ(kept.has_value(), bytes <= cap) << bytes;
        if (kept) {
            EXPECT_EQ(QFileInfo(*kept).size(), bytes);
        }
        EXPECT_FALSE(anyPartial(capped.directory())) << bytes;
    }
    // Only the body of exactly the cap remains. The two that were cut off left nothing under any
    // name.
    EXPECT_EQ(filesIn(capped.directory()).size(), 1);
}

TEST_F(VideoFileCacheTest, OnlyWebAddressesWithAnIdAreFetched)
{
    // A data address, a path without a host and a bare file name: none of them names a web server
    // to ask.
    for (const QString &address : {QStringLiteral("data:video/mp4;base64,AAAA"), QStringLiteral("/media/m1/content"),
             QStringLiteral("clip.mp4")}) {
        cache->prefetch(QStringLiteral("m1"), address, {}, {});
        // Looked at without waiting, because the refusal happens within the call and never takes a
        // slot.
        EXPECT_EQ(cache->downloadsInFlight(), 0) << address.toStdString();
    }
    // The address is a good one here, so only the empty id can be the reason for the refusal.
    cache->prefetch(QString(), url("/v/x.mp4"), {}, {});
    EXPECT_EQ(cache->downloadsInFlight(), 0);
    ASSERT_TRUE(waitUntilAnswered()); // a request it started would have been answered
    EXPECT_TRUE(server->requestLog().empty());
}

TEST_F(VideoFileCacheTest, StreamsTheApiContentWithTheBearerHeader)
{
    const std::string bytes(200'000, 'v');
    // The bytes are stored as the demo user's media and come from the API's own content route, not
    // from a scripted answer.
    const std::string id = server->addMedia(server->userId(demoEmail), "video/mp4", bytes);
    const QString address = url("/media/" + id + "/content");
    MediaHeaders headers;
    headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    cache->prefetch(QString::fromStdString(id), address, headers, QStringLiteral("video/mp4"));
    settle();
    const auto requests = server->requests("GET", "/media/" + id + "/content");
    // Fatal, since the next line reads the first entry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("authorization"), "Bearer " + token.toStdString());
    QFile file(fileOf(QString::fromStdString(id)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), bytes);
}

TEST_F(VideoFileCacheTest, AFailureIsLoggedWithoutQueryOrHeaders)
{
    localapi::ScriptedAnswer answer;
    answer.path = "/v/signed.mp4";
    answer.status = 403;
    server->script(answer);
    MediaHeaders headers;
    headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer secret-token"));
    // Declared after the set-up, so only messages from here on are collected.
    DebugLines debug;
    cache->prefetch(QStringLiteral("s"), url("/v/signed.mp4?signature=secret-signature"), headers, {});
    settle();
    QStringList lines = debug.lines();
    // Qt or other code may write lines of its own meanwhile, so only those with the cache's prefix
    // are judged. The filter works on a copy, and the full list stays at hand for the failure
    // message.
    lines.removeIf([](const QString &line) { return !line.startsWith(QLatin1String("video cache")); });
    ASSERT_EQ(lines.size(), 1) << debug.lines().join(QLatin1Char('\n')).toStdString();
    const QString line = lines.first();
    EXPECT_TRUE(line.startsWith(QLatin1String("video cache download failed: "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QLatin1String("403"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QLatin1String("/v/signed.mp4"))) << line.toStdString();
    // The word occurs in both the bearer token and the signature in the query, so one check covers
    // both.
    EXPECT_FALSE(line.contains(QLatin1String("secret"))) << line.toStdString();
}

TEST_F(VideoFileCacheTest, LeftoversOfAnEarlierRunGoBeforeTheFirstDownloadWrites)
{
    // An earlier run stopped in the middle of this very download.
    QDir().mkpath(directory());
    const QString leftover = fileOf(QStringLiteral("a")) + QStringLiteral(".part");
    // This name belongs to no id used here. It shows that the sweep takes all partial files and
    // not just the one about to be written again.
    const QString other = directory() + QStringLiteral("/0123.mp4.part");
    for (const QString &path : {leftover, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half");
    }
    scriptVideo("/v/a.mp4", 3000);
    cache->prefetch(QStringLiteral("a"), url("/v/a.mp4"), {}, {});
    settle();
    // Compares the whole listing: both partial files are gone and the finished download is the
    // only file.
    EXPECT_EQ(filesIn(directory()), QStringList{QFileInfo(fileOf(QStringLiteral("a"))).fileName()});
    // Exactly 3000 bytes, not 3004: the four bytes of the leftover were neither kept nor
    // continued.
    EXPECT_EQ(QFileInfo(fileOf(QStringLiteral("a"))).size(), 3000);
}

TEST(VideoFileCacheNames, ExtensionFromTypeAndAddress)
{
    struct Case
    {
        const char *type;
        const char *url;
        const char *extension;
    };
    // An empty type leaves the decision to the address. CLIP.MOV?x=1 gives mov, so letter case and
    // query do not matter, while a?name=b.mov gives mp4, because a name inside the query does not
    // count and mp4 is the fallback.
    const std::vector<Case> cases = {
        {"video/quicktime", "https://x.test/v", "mov"},
        {"", "https://x.test/CLIP.MOV?x=1", "mov"},
        {"video/webm", "https://x.test/v", "webm"},
        {"", "https://x.test/a.webm", "webm"},
        {"video/mp4", "https://x.test/a", "mp4"},
        {"", "https://x.test/a?name=b.mov", "mp4"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VideoFileCache::extensionFor(QString::fromLatin1(c.type), QString::fromLatin1(c.url)),
            QString::fromLatin1(c.extension))
            << c.type << " " << c.url;
    }
}

// Works on files alone, without a server. No account key is set here, so a test that looks videos
// up by id sets one itself.
class VideoFileCacheDiskTest : public ::testing::Test
{
protected:
    // Declared before the cache, whose initializer uses its path. It is also destroyed after the
    // cache for the same reason.
    QTemporaryDir m_dir;
    VideoFileCache cache{m_dir.filePath(QStringLiteral("media_video"))};

    // Makes a file of a given size and age, the two things pruning goes by. It uses EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QString make(const QString &name, qint64 size, const QDateTime &modified = QDateTime::currentDateTime())
    {
        QDir().mkpath(cache.directory());
        const QString path = cache.directory() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size)); // sparse: no disk is used
        // Set after resize(), which would otherwise stamp the file with the present time.
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    }
};

TEST_F(VideoFileCacheDiskTest, LookupTriesEachExtensionAndSkipsEmptyFiles)
{
    cache.setAccountKey(QStringLiteral("acct"));
    const QString base = VideoFileCache::baseNameFor(QStringLiteral("acct"), QStringLiteral("m"));
    // The empty mp4 has the right name but must not end the search. The lookup has to go on to the
    // mov.
    make(base + QStringLiteral(".mp4"), 0);
    const QString mov = make(base + QStringLiteral(".mov"), 10, QDateTime::currentDateTime().addDays(-3));
    const std::optional<QString> found = run(cache.lookup(QStringLiteral("m")));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, mov);
    // A hit counts as played now.
    EXPECT_GT(QFileInfo(mov).lastModified(), QDateTime::currentDateTime().addSecs(-60));
    EXPECT_FALSE(run(cache.lookup(QStringLiteral("other"))));
    EXPECT_FALSE(run(cache.lookup(QString())));

    // Evicting takes the id alone, so the cache has to find the mov extension by itself.
    run(cache.evict(QStringLiteral("m")));
    EXPECT_FALSE(QFile::exists(mov));
}

TEST_F(VideoFileCacheDiskTest, PruneKeepsTheRecentlyPlayedWithinEightyPercent)
{
    run(cache.prune()); // opens the directory: its sweep of earlier runs is over
    const qint64 mib = 1024 * 1024;
    const QDateTime now = QDateTime::currentDateTime();
    QStringList paths;
    // Each file has 1073741824 / 10 = 107374182 bytes. Eight of them make 858993456, just under 80
    // percent of 1 GiB, and a ninth would go over. So v00 to v03 have to go and v04 to v11 stay.
    // They are one minute apart, which leaves no tie in the order.
    for (int i = 0; i < 12; ++i) // 1.2 GiB, oldest first
        paths << make(
            QStringLiteral("v%1.mp4").arg(i, 2, 10, QLatin1Char('0')), 1024 * mib / 10, now.addSecs(-3600 + i * 60));
    // Older than all the others, so it would be the first to go if pruning looked at it. Made
    // after the sweep, it stands for a download that is still being written.
    const QString partial = make(QStringLiteral("v99.mp4.part"), 300 * mib, now.addDays(-10));
    run(cache.prune());
    qint64 total = 0;
    for (const QString &name : filesIn(cache.directory())) {
        if (!name.endsWith(QLatin1String(".part")))
            total += QFileInfo(cache.directory() + QLatin1Char('/') + name).size();
    }
    EXPECT_LE(double(total), 0.8 * double(VideoFileCache::defaultMaxBytes));
    // The lower bound catches a prune that removes more than it has to.
    EXPECT_GT(double(total), 0.7 * double(VideoFileCache::defaultMaxBytes));
    EXPECT_TRUE(QFile::exists(partial));
    // The oldest went, the newest stayed.
    EXPECT_FALSE(QFile::exists(paths.first()));
    // The edge of the cut: this is the last file to go, and the next one is the first to stay.
    EXPECT_FALSE(QFile::exists(paths[3]));
    EXPECT_TRUE(QFile::exists(paths[4]));
    EXPECT_TRUE(QFile::exists(paths.last()));
}

TEST_F(VideoFileCacheDiskTest, ClearRemovesTheDirectoryAndTheNextUseMakesItAgain)
{
    make(QStringLiteral("a.mp4"), 10);
    run(cache.clear());
    EXPECT_FALSE(QDir(cache.directory()).exists());
    // The lookup finds nothing, yet it opens the cache and so makes the directory checked below.
    EXPECT_FALSE(run(cache.lookup(QStringLiteral("a"))));
    EXPECT_TRUE(QDir(cache.directory()).exists());
}

TEST(MediaStream, TheBearerHeaderStaysWithItsOrigin)
{
    localapi::Options options;
    options.quiet = true;
    localapi::Server api(options);
    // Two servers on one machine differ in their port, which is enough to make them different
    // origins.
    localapi::Server storage(options);
    api.start();
    storage.start();
    localapi::ScriptedAnswer away;
    away.path = "/media/m1/content";
    away.status = 302;
    // An absolute address on the other server, as an API would send for a file kept in separate
    // storage.
    away.headers = {{"Location", storage.baseUrl() + "/blobs/m1.mp4?sig=abc"}};
    api.script(away);
    localapi::ScriptedAnswer within;
    within.path = "/media/m2/content";
    within.status = 302;
    // A relative address, which has to be resolved against the API's own and so stays within its
    // origin.
    within.headers = {{"Location", "/media/m2/original"}};
    api.script(within);

    MediaHeaders bearer;
    bearer.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer t"));
    const QString base = QString::fromStdString(api.baseUrl());
    const MediaStream elsewhere = run(settleCredentialedStream({base + QStringLiteral("/media/m1/content"), bearer}));
    EXPECT_EQ(elsewhere.url, QString::fromStdString(storage.baseUrl() + "/blobs/m1.mp4?sig=abc"));
    // The token was meant for the API, so it must not travel on to another origin.
    EXPECT_TRUE(elsewhere.headers.isEmpty());
    EXPECT_TRUE(storage.requestLog().empty()); // only the API was asked

    const MediaStream same = run(settleCredentialedStream({base + QStringLiteral("/media/m2/content"), bearer}));
    EXPECT_EQ(same.url, base + QStringLiteral("/media/m2/original"));
    EXPECT_EQ(same.headers, bearer);

    // Without headers there is no credential to guard, so the address comes back as given and the
    // redirect is not resolved here.
    const MediaStream plain = run(settleCredentialedStream({base + QStringLiteral("/media/m1/content"), {}}));
    EXPECT_EQ(plain.url, base + QStringLiteral("/media/m1/content"));
    api.stop();
    storage.stop();
}

TEST(LocalMediaCaches, ClearingWipesBytesVideosAndPreviews)
{
    QTemporaryDir temp;
    const QByteArray previousTemp = qgetenv("TMPDIR");
    // Changed only after the temporary folder exists and before the preview folder is first asked
    // for, so that folder ends up inside it.
    qputenv("TMPDIR", temp.path().toUtf8());
    // This call also makes the folder, which the file below needs in order to open.
    ASSERT_TRUE(privatePreviewVideoDirectory());
    QFile preview(previewVideoDirectory() + QStringLiteral("/kv-vid-x.mp4"));
    ASSERT_TRUE(preview.open(QIODevice::WriteOnly));
    preview.close();

    MediaBytesCache bytes(temp.filePath(QStringLiteral("media_bytes")));
    bytes.setAccountKey(QStringLiteral("a"));
    const MediaBytesCache::Loader jpeg = []() -> QCoro::Task<MediaBytesCache::Bytes> { co_return QByteArray("jpeg"); };
    run(bytes.get(QStringLiteral("m"), QStringLiteral("thumb"), jpeg));
    // Makes sure the entry is there first, or its absence after the clearing would prove nothing.
    ASSERT_TRUE(bytes.inMemory(QStringLiteral("m"), QStringLiteral("thumb")));
    run(videoFileCache().lookup(QStringLiteral("warm"))); // opens the directory
    ASSERT_TRUE(QDir(videoFileCache().directory()).exists());

    // The local bytes cache is not passed in, and clearing has to reach it all the same.
    run(clearLocalMediaCaches());
    EXPECT_FALSE(bytes.inMemory(QStringLiteral("m"), QStringLiteral("thumb")));
    bool loaded = false;
    // The loader is the last resort after memory and disk, so its being called shows that neither
    // holds the entry any more.
    const MediaBytesCache::Loader counting = [&loaded]() -> QCoro::Task<MediaBytesCache::Bytes> {
        loaded = true;
        co_return std::nullopt;
    };
    run(bytes.get(QStringLiteral("m"), QStringLiteral("thumb"), counting));
    EXPECT_TRUE(loaded); // nothing left on disk either
    // Asked through QDir and not through a lookup, because a lookup would make the directory
    // again.
    EXPECT_FALSE(QDir(videoFileCache().directory()).exists());
    EXPECT_FALSE(QDir(previewVideoDirectory()).exists());
    qputenv("TMPDIR", previousTemp);
}

TEST(LocalMediaCaches, APreviewFolderOthersMayWriteIsNotUsed)
{
    QTemporaryDir temp;
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    ASSERT_TRUE(QDir().mkpath(previewVideoDirectory()));
    // The group may write here as well, and that alone has to rule the folder out.
    QFile::setPermissions(previewVideoDirectory(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    EXPECT_FALSE(privatePreviewVideoDirectory());
    QDir().rmdir(previewVideoDirectory());
    // A link in its place, even to a private folder, is not used either.
    QDir().mkpath(temp.filePath(QStringLiteral("elsewhere")));
    // Owner only, so the permissions cannot be the reason for the refusal: it has to come from the
    // link.
    QFile::setPermissions(temp.filePath(QStringLiteral("elsewhere")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("elsewhere")), previewVideoDirectory()));
    EXPECT_FALSE(privatePreviewVideoDirectory());
    // Removes the link and not the folder it leads to. With the place free, the next call can make
    // a folder of its own.
    QFile::remove(previewVideoDirectory());
    const std::optional<QString> made = privatePreviewVideoDirectory();
    ASSERT_TRUE(made);
    EXPECT_EQ(QFileInfo(*made).permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther), 0);
    qputenv("TMPDIR", previousTemp);
}

} // namespace
