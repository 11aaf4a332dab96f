// The video widget: its open flow with a stand-in player (cache first,
// network with headers, stale opens, the time limit), its looks, the control
// bar, preview files, and real playback on libmpv against the local server.

#include "widgets/app_video.h"

#include "api/local_cache.h"
#include "api/video_file_cache.h"
#include "app/mpv_library.h"
#include "l10n/ui_copy.h"
#include "local_api_server.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "widgets/mpv_player.h"
#include "widgets/overlay_host.h"
#include "widgets/video_file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A player that does what the test says: initialise succeeds, fails, or
// waits until the test (or a dispose) releases it.
class FakePlayer : public VideoPlayer
{
public:
    // Wait keeps initialise() suspended, which lets a test hold an open halfway and decide later
    // how it ends.
    enum class Init { Succeed, Fail, Wait };

    FakePlayer(VideoSource source, Init init)
        : source(std::move(source))
        , init(init)
    { }

    // The duration is copied into the state only after the wait, so a test may still change
    // durationMs while the open hangs. The disposed flag is also read after the wait: a player
    // that was disposed in the meantime throws instead of reporting itself ready.
    QCoro::Task<void> initialise() override
    {
        // Without the check of released, a player let go before this point would wait for a signal
        // that has already been sent.
        if (init == Init::Wait && !released)
            co_await qCoro(&gate, &SignInCancel::cancelled);
        if (init == Init::Fail || disposed)
            throw std::runtime_error("cannot play");
        m_state.initialised = true;
        m_state.durationMs = durationMs;
        m_state.aspectRatio = 16.0 / 9.0;
        emit changed();
    }
    // The flag is set before the signal goes out, since the waiting coroutine may run on from
    // within cancel(). The gate serves here only as something to wait for and has nothing to do
    // with signing in.
    void release()
    {
        released = true;
        gate.cancel();
    }
    void setLooping(bool value) override { looping = value; }
    void setVolume(double value) override { volume = value; }
    QCoro::Task<void> play() override
    {
        ++plays;
        m_state.playing = true;
        emit changed();
        co_return;
    }
    QCoro::Task<void> pause() override
    {
        m_state.playing = false;
        emit changed();
        co_return;
    }
    QCoro::Task<void> seekTo(qint64 positionMs) override
    {
        seeks.push_back(positionMs);
        m_state.positionMs = positionMs;
        emit changed();
        co_return;
    }
    const VideoPlayerState &state() const override { return m_state; }
    QCoro::Task<void> dispose() override
    {
        // Set before release(), so that a waiting initialise() wakes up, sees it and throws. In
        // the other order it could go on to report a ready player.
        disposed = true;
        if (!released)
            release();
        co_return;
    }
    void setViewSize(QSize) override { }
    QImage frame() const override { return {}; }

    // Moves the position as playback would. It leaves seeks alone, so that list holds only what
    // was asked for through seekTo().
    void setPosition(qint64 ms)
    {
        m_state.positionMs = ms;
        emit changed();
    }

    VideoSource source;
    Init init;
    // 65 s, which the control bar shows as 1:05. Position 65'000 is therefore the end.
    qint64 durationMs = 65'000;
    bool disposed = false;
    bool released = false;
    // Looping starts as true and the volume as -1, values the widget has to replace. A test that
    // finds false and 1.0 knows that both setters were called.
    bool looping = true;
    double volume = -1;
    int plays = 0;
    std::vector<qint64> seeks;
    SignInCancel gate;

private:
    VideoPlayerState m_state;
};

// Runs the widget against a fake player, a fake clock, a local server and a cache in a temporary
// directory. The widget reaches them through the shared VideoEnvironment, which SetUp fills and
// TearDown resets. Tests steer the player through behaviour and read what was opened from sources
// and players.
class AppVideoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        previousTemp = qgetenv("TMPDIR");
        // On Unix, Qt takes its temporary directory from TMPDIR, so files made there land in this
        // test's own directory and vanish with it.
        qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toUtf8());
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        // The sweep of old preview files happens at the first preview of a run. All tests share
        // one process, so it is armed again for each of them.
        resetPreviewSweep();
        localapi::Options options;
        options.quiet = true;
        server = std::make_unique<localapi::Server>(options);
        server->start();
        cache = std::make_unique<VideoFileCache>(dir.filePath(QStringLiteral("media_video")));
        // Part of the name of a cached file. cachedFile() uses the same key and has to change with
        // it.
        cache->setAccountKey(QStringLiteral("acct"));
        VideoEnvironment &environment = VideoEnvironment::current();
        // The environment keeps plain pointers to the cache and the clock, both owned by the
        // fixture, so it has to be reset before they are gone.
        environment.cache = cache.get();
        environment.clock = &clock;
        environment.makePlayer = [this](const VideoSource &source) -> std::unique_ptr<VideoPlayer> {
            // Recorded before the player exists, so a source whose player then fails to open still
            // counts as one attempt. An unset behaviour means that the open succeeds.
            sources.push_back(source);
            auto player
                = std::make_unique<FakePlayer>(source, behaviour ? behaviour(source) : FakePlayer::Init::Succeed);
            players.push_back(player.get());
            return player;
        };
        window = std::make_unique<QWidget>();
        window->resize(640, 420);
        host = new OverlayHost(window.get());
        window->show();
    }
    void TearDown() override
    {
        // The widgets go first, since they use the players, the cache and the clock. The short
        // wait after it lets the event loop run what their destruction left behind.
        window.reset();
        QTest::qWait(0);
        // Downloads outlive the widget that started them and still need the server and the cache,
        // so both stay until the count is zero.
        ASSERT_TRUE(waitUntil([&] { return cache->downloadsInFlight() == 0; }, 30000));
        VideoEnvironment::reset();
        testsupport::closeIdleConnections();
        server->stop();
        qputenv("TMPDIR", previousTemp);
    }

    // The window owns the widget. Its 640 x 360 px start at the window's corner, so window points
    // such as (320, 100) lie on the picture.
    AppVideoPlayer *make(VideoRequest spec)
    {
        auto *widget = new AppVideoPlayer(std::move(spec), window.get());
        widget->setGeometry(0, 0, 640, 360);
        widget->show();
        return widget;
    }
    QString url(const std::string &path) const { return QString::fromStdString(server->baseUrl() + path); }
    // Puts a file where the cache would have stored it, under the name the cache derives from
    // account and id. The content need not be a real video, as the fake player never reads it.
    QString cachedFile(const QString &id, const QByteArray &bytes = "cached video")
    {
        QDir().mkpath(cache->directory());
        const QString path
            = cache->directory() + QLatin1Char('/') + VideoFileCache::baseNameFor(QStringLiteral("acct"), id) + ".mp4";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    void scriptVideo(const std::string &path, std::int64_t bytes)
    {
        localapi::ScriptedAnswer answer;
        answer.method = "GET";
        answer.path = path;
        answer.status = 200;
        answer.streamBytes = bytes;
        // Equal to the bytes really sent, so the download counts as complete.
        answer.declaredLength = bytes;
        answer.times = -1;
        server->script(answer);
    }
    template <typename T = QWidget> T *shown(AppVideoPlayer *widget, const char *key)
    {
        auto *child = widget->findChild<T *>(QString::fromLatin1(key));
        return child && child->isVisible() ? child : nullptr;
    }
    // Null when nothing was opened yet, and also when the newest player has been deleted, since
    // the list holds guarded pointers.
    FakePlayer *last() const { return players.empty() ? nullptr : players.back(); }

    QTemporaryDir dir;
    QByteArray previousTemp;
    std::unique_ptr<localapi::Server> server;
    std::unique_ptr<VideoFileCache> cache;
    FakeClock clock;
    std::function<FakePlayer::Init(const VideoSource &)> behaviour;
    std::vector<VideoSource> sources;
    std::vector<QPointer<FakePlayer>> players;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
};

TEST_F(AppVideoTest, ACachedVideoPlaysFromItsFileAndStartsNoDownload)
{
    const QString file = cachedFile(QStringLiteral("m1"));
    // The key has spaces around it and still finds the file of m1, so it is trimmed before the
    // lookup.
    auto *widget = make({.url = url("/v/m1.mp4"), .cacheKey = QStringLiteral(" m1 ")});
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }));
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].kind, VideoSource::Kind::File);
    EXPECT_EQ(sources[0].location, file);
    EXPECT_TRUE(shown(widget, "app-video-controls"));
    EXPECT_EQ(cache->downloadsInFlight(), 0);
    // Not a single request of whatever kind: with a cached file the address is not even probed.
    EXPECT_TRUE(server->requestLog().empty());
    EXPECT_FALSE(last()->looping);
    EXPECT_EQ(last()->volume, 1.0);
}

TEST_F(AppVideoTest, ANetworkOpenWithAMediaIdStartsOneDownloadWithItsHeaders)
{
    scriptVideo("/v/m2.mp4", 5000);
    MediaHeaders headers;
    headers.insert(QStringLiteral("X-Trace"), QStringLiteral("t1"));
    auto *widget = make({.url = url("/v/m2.mp4?sig=1"), .cacheKey = QStringLiteral("m2"), .headers = headers});
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }));
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].kind, VideoSource::Kind::Network);
    EXPECT_EQ(sources[0].location, url("/v/m2.mp4?sig=1"));
    EXPECT_EQ(sources[0].headers, headers);
    ASSERT_TRUE(waitUntil([&] { return cache->downloadsInFlight() == 0; }));
    const auto requests = server->requests("GET", "/v/m2.mp4");
    // The fake player fetches nothing, so this one request is the download into the cache. The
    // header shows that it carries the same headers as the player's source.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("x-trace"), "t1");
    EXPECT_TRUE(run(cache->lookup(QStringLiteral("m2"))));
}

TEST_F(AppVideoTest, AFailingCachedCopyIsEvictedAndTheWidgetStreamsFromThenOn)
{
    const QString file = cachedFile(QStringLiteral("m3"));
    scriptVideo("/v/m3.mp4", 4000);
    scriptVideo("/v/m3b.mp4", 4000);
    // Only files fail, so the same open has to go on to the network by itself. The two sources
    // below are both from the first request.
    behaviour = [](const VideoSource &source) {
        return source.kind == VideoSource::Kind::File ? FakePlayer::Init::Fail : FakePlayer::Init::Succeed;
    };
    auto *widget = make({.url = url("/v/m3.mp4"), .cacheKey = QStringLiteral("m3")});
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }));
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].kind, VideoSource::Kind::File);
    EXPECT_EQ(sources[1].kind, VideoSource::Kind::Network);
    EXPECT_TRUE(players[0].isNull() || players[0]->disposed);
    ASSERT_TRUE(waitUntil([&] { return cache->downloadsInFlight() == 0; }));

    // The download put a good copy back; this widget still does not ask.
    ASSERT_TRUE(run(cache->lookup(QStringLiteral("m3"))));
    // The media id stays the same and its good copy is in the cache. A network source after this
    // change shows that the widget remembers the failure and not just the empty cache.
    auto spec = widget->spec();
    spec.url = url("/v/m3b.mp4");
    widget->setRequest(spec);
    ASSERT_TRUE(waitUntil([&] { return widget->isReady() && sources.size() == 3; }));
    EXPECT_EQ(sources[2].kind, VideoSource::Kind::Network);
}

TEST_F(AppVideoTest, AStaleOpenDisposesItsPlayerAndTheNewestWins)
{
    behaviour = [](const VideoSource &) { return FakePlayer::Init::Wait; };
    auto *widget = make({.url = url("/v/a.mp4")});
    // The second request has to arrive while the first open is under way, or there would be no
    // stale open to test.
    ASSERT_TRUE(waitUntil([&] { return players.size() == 1; }));
    widget->setRequest({.url = url("/v/b.mp4")});
    ASSERT_TRUE(waitUntil([&] { return players.size() == 2; }));
    QPointer<FakePlayer> first = players[0];
    QPointer<FakePlayer> second = players[1];
    // The newer open finishes first, while the older one may still be waiting. That is the order
    // in which a late result could replace the right player.
    second->release();
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }));
    EXPECT_EQ(widget->player(), second.data());
    // The first one finishes too late and is thrown away.
    if (first)
        first->release();
    ASSERT_TRUE(waitUntil([&] { return first.isNull() || first->disposed; }));
    EXPECT_EQ(widget->player(), second.data());
    EXPECT_TRUE(widget->isReady());
}

TEST_F(AppVideoTest, OnlyARealChangeOfSourceReopens)
{
    const QByteArray clip("not really a video, but bytes");
    auto *widget = make({.url = url("/v/x.mp4?sig=1#t=2")});
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }));
    auto spec = widget->spec();
    // Only the query and the fragment differ from the open address, as with a freshly signed link
    // to the same video. Together with a new poster and autoplay this must not interrupt playback.
    spec.url = url("/v/x.mp4?sig=2");
    spec.posterUrl = url("/p.jpg");
    spec.autoplay = true;
    widget->setRequest(spec);
    // Time for a wrong reopen to create its player, which the count after it would then show.
    QTest::qWait(50);
    EXPECT_EQ(sources.size(), 1u);

    spec.muted = true;
    widget->setRequest(spec);
    // Checked without waiting: muting reaches the running player at once and needs no new one.
    EXPECT_EQ(last()->volume, 0.0);
    EXPECT_EQ(sources.size(), 1u);

    spec.bytes = clip;
    widget->setRequest(spec);
    ASSERT_TRUE(waitUntil([&] { return sources.size() == 2 && widget->isReady(); }));
    EXPECT_EQ(sources[1].kind, VideoSource::Kind::File);
    widget->setRequest(spec); // the very same array
    QTest::qWait(50);
    EXPECT_EQ(sources.size(), 2u);
    // This constructor copies the bytes into a new buffer, while a copied request shares its
    // buffer. The content is equal but the array is not, and that is enough to open again.
    spec.bytes = QByteArray(clip.constData(), clip.size()); // equal content, another array
    widget->setRequest(spec);
    ASSERT_TRUE(waitUntil([&] { return sources.size() == 3 && widget->isReady(); }));
    EXPECT_EQ(sources[2].location, sources[1].location); // one preview file per content
}

TEST_F(AppVideoTest, AnOpenOverTheTimeLimitFailsAndRetryOpensAgain)
{
    behaviour = [](const VideoSource &) { return FakePlayer::Init::Wait; };
    auto *widget = make({.url = url("/v/slow.mp4")});
    // The clock moves only by hand, so the timer has to exist before time is advanced. Otherwise
    // the 44 s would pass before the limit began to run.
    ASSERT_TRUE(waitUntil([&] { return clock.hasTimer(std::chrono::seconds(45)); }));
    EXPECT_TRUE(shown(widget, "app-video-loading"));
    clock.advance(std::chrono::seconds(44));
    QTest::qWait(20);
    EXPECT_FALSE(widget->hasFailed());
    // 44 + 1 = 45 s, exactly the limit, so the open fails on the limit itself and not a second
    // after it.
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return widget->hasFailed(); }));
    auto *retry = shown<QPushButton>(widget, "app-video-retry");
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), QStringLiteral("Try again"));
    EXPECT_TRUE(shown(widget, "app-video-error"));
    EXPECT_TRUE(players[0].isNull() || players[0]->disposed);

    // From here on players succeed, so the retry can finish. It counts as the second source.
    behaviour = nullptr;
    clickOn(window.get(), centreOf(window.get(), retry));
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }));
    EXPECT_EQ(sources.size(), 2u);
}

TEST_F(AppVideoTest, NothingToOpenShowsThePosterWithThePlayBadge)
{
    // An empty address, a placeholder and bare file names, also with spaces and in capitals, give
    // nothing to open. The key m9 has no cached file either, so the widget stays idle rather than
    // failed.
    for (const QString &address :
        {QString(), QStringLiteral("placeholder:m9"), QStringLiteral("clip.mp4"), QStringLiteral(" CLIP.MOV ")}) {
        SCOPED_TRACE(address.toStdString());
        auto *widget = make({.url = address, .cacheKey = QStringLiteral("m9")});
        ASSERT_TRUE(waitUntil([&] { return widget->isIdle(); }));
        EXPECT_TRUE(shown(widget, "site-photo-viewer-play"));
        EXPECT_FALSE(shown(widget, "app-video-loading"));
        // All these widgets take the same place in the window, so each is removed before the next
        // one is made.
        delete widget;
    }
    EXPECT_TRUE(sources.empty());
}

TEST_F(AppVideoTest, BytesArePlayedFromAPrivatePreviewFileNamedByContent)
{
    const QByteArray first(1000, 'a');
    // A file name built from the length alone would be the same for both, and the second video
    // would overwrite or reuse the first.
    const QByteArray second(1000, 'b'); // same length, other video
    auto *one = make({.url = QStringLiteral("clip.mov"), .bytes = first});
    ASSERT_TRUE(waitUntil([&] { return one->isReady(); }));
    auto *two = make({.url = QStringLiteral("clip.mp4"), .bytes = second});
    ASSERT_TRUE(waitUntil([&] { return two->isReady(); }));
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_TRUE(sources[0].location.endsWith(QLatin1String(".mov")));
    EXPECT_TRUE(sources[1].location.endsWith(QLatin1String(".mp4")));
    for (size_t i = 0; i < 2; ++i) {
        QFile file(sources[i].location);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), i == 0 ? first : second);
        // The reading bits of group and others and the writing bit of the group must all be clear,
        // which leaves an empty set.
        EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup),
            QFileDevice::Permissions());
    }
}

TEST_F(AppVideoTest, TheFirstPreviewOfARunSweepsFilesOlderThanTwelveHours)
{
    const std::optional<QString> folder = privatePreviewVideoDirectory();
    ASSERT_TRUE(folder);
    // Creates a file and moves its modification time back by the given hours, as the sweep judges
    // a file by its age.
    const auto aged = [&](const char *name, int hours) {
        const QString path = *folder + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.flush(); // written before the time is set, or closing would touch it again
        EXPECT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-hours * 3600), QFileDevice::FileModificationTime));
        return path;
    };
    // 13 and 11 hours lie on either side of the limit of twelve, so the test notices a sweep that
    // removes too much as well as one that removes nothing.
    const QString old = aged("kv-vid-old.mp4", 13);
    const QString recent = aged("kv-vid-recent.mp4", 11);
    auto *widget = make({.url = QStringLiteral("clip.mp4"), .bytes = QByteArray("bytes")});
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(recent));
}

TEST_F(AppVideoTest, APreviewFolderOthersMayWriteGivesTheFailedLook)
{
    // The folder is made here with write access for the group before the widget first needs it, so
    // the widget meets a folder that it has to refuse.
    const QString folder = previewVideoDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    auto *widget = make({.url = QStringLiteral("clip.mp4"), .bytes = QByteArray("bytes")});
    ASSERT_TRUE(waitUntil([&] { return widget->hasFailed(); }));
    EXPECT_TRUE(shown(widget, "app-video-retry"));
    EXPECT_TRUE(sources.empty());
    // The refusal comes before anything is written, and no player was created either.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST(VideoTime, MinutesAndTwoDigitSeconds)
{
    struct Case
    {
        qint64 ms;
        const char *text;
    };
    // Part seconds are cut off, not rounded: 225'999 ms are 225 s, or 3:45. Minutes run on past 59
    // with no hours, so 75 * 60'000 ms give 75:00, and a negative time counts as zero.
    for (const Case c : {Case{0, "0:00"}, Case{7'000, "0:07"}, Case{65'000, "1:05"}, Case{225'999, "3:45"},
             Case{3'600'000, "60:00"}, Case{75 * 60'000, "75:00"}, Case{-5, "0:00"}}) {
        EXPECT_EQ(formatVideoTime(c.ms), QString::fromLatin1(c.text)) << c.ms;
    }
}

TEST_F(AppVideoTest, AZeroDurationDisablesTheSeekBar)
{
    // The player waits so that its duration can be set to zero before initialise() copies it into
    // the state.
    behaviour = [](const VideoSource &) { return FakePlayer::Init::Wait; };
    auto *widget = make({.url = url("/v/live.mp4")});
    ASSERT_TRUE(waitUntil([&] { return players.size() == 1; }));
    players[0]->durationMs = 0;
    players[0]->release();
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }));
    auto *seek = widget->findChild<QSlider *>(QStringLiteral("app-video-seek"));
    ASSERT_TRUE(seek);
    EXPECT_FALSE(seek->isEnabled());
    EXPECT_EQ(widget->findChild<QLabel *>(QStringLiteral("app-video-elapsed"))->text(), QStringLiteral("0:00"));
    EXPECT_EQ(widget->findChild<QLabel *>(QStringLiteral("app-video-total"))->text(), QStringLiteral("0:00"));
}

TEST_F(AppVideoTest, TheBarHidesThreeSecondsAfterTheLastMoveWhilePlayingAndStaysWhilePaused)
{
    auto *widget = make({.url = url("/v/bar.mp4"), .autoplay = true});
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }));
    auto *surface = widget->findChild<VideoSurface *>();
    ASSERT_TRUE(surface);
    EXPECT_TRUE(last()->state().playing);
    EXPECT_EQ(widget->findChild<QLabel *>(QStringLiteral("app-video-total"))->text(), QStringLiteral("1:05"));

    // The move comes at 2 s and starts the three seconds afresh. At 4 s the bar is still there,
    // and at 5 s, three after the move, it goes.
    clock.advance(std::chrono::seconds(2));
    QTest::mouseMove(window->windowHandle(), QPoint(320, 100));
    ASSERT_TRUE(waitUntil([&] { return surface->controlsVisible(); }));
    clock.advance(std::chrono::seconds(2)); // 4 s after the start, 2 s after the move
    EXPECT_TRUE(surface->controlsVisible());
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(surface->controlsVisible());
    // The bar counts as hidden at once, but its opacity fades in real time, which the fake clock
    // does not drive. Hence the wait.
    ASSERT_TRUE(waitUntil([&] { return surface->controlsOpacity() == 0.0; }));

    // A tap while hidden shows the bar; a tap while shown pauses, and paused it stays.
    clickOn(window.get(), QPoint(320, 100));
    ASSERT_TRUE(waitUntil([&] { return surface->controlsVisible(); }));
    EXPECT_TRUE(last()->state().playing);
    clickOn(window.get(), QPoint(320, 100));
    ASSERT_TRUE(waitUntil([&] { return !last()->state().playing; }));
    clock.advance(std::chrono::seconds(10));
    EXPECT_TRUE(surface->controlsVisible());
    EXPECT_TRUE(waitUntil([&] { return surface->controlsOpacity() == 1.0; }));
    // Real time for a fade that should not happen, so that one which had just begun would be seen.
    QTest::qWait(300);
    EXPECT_EQ(surface->controlsOpacity(), 1.0);
}

TEST_F(AppVideoTest, PlaybackPausesOnlyOutOfSightAndPlaysOnWhenBack)
{
    auto *widget = make({.url = url("/v/sight.mp4"), .autoplay = true});
    ASSERT_TRUE(waitUntil([&] { return widget->isReady() && last()->state().playing; }));
    // Autoplay has already counted as a play, so the cases below count on from this number.
    const int startPlays = last()->plays;

    // Another window taking the focus leaves the video in sight.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(last()->state().playing);

    const struct
    {
        const char *what;
        std::function<void()> leave, back;
    } cases[] = {
        {"hidden application", [] { emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden); },
            [] { emit qGuiApp->applicationStateChanged(Qt::ApplicationActive); }},
        {"suspended application", [] { emit qGuiApp->applicationStateChanged(Qt::ApplicationSuspended); },
            [] { emit qGuiApp->applicationStateChanged(Qt::ApplicationActive); }},
        {"minimised window", [this] { window->windowHandle()->setWindowStates(Qt::WindowMinimized); },
            [this] { window->windowHandle()->setWindowStates(Qt::WindowNoState); }},
    };
    int plays = startPlays;
    for (const auto &c : cases) {
        c.leave();
        EXPECT_TRUE(waitUntil([&] { return !last()->state().playing; })) << c.what;
        c.back();
        EXPECT_TRUE(waitUntil([&] { return last()->state().playing; })) << c.what;
        // Exactly one more play for each return. A second call would mean that two causes both
        // started the video again.
        EXPECT_EQ(last()->plays, ++plays) << c.what;
    }

    // Paused by the diver, it stays paused when it comes back into sight.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    // Pauses the player directly while the application is merely inactive. Going out of sight then
    // finds nothing to pause, so coming back has nothing to resume.
    run(last()->pause());
    emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(last()->state().playing);
    EXPECT_EQ(last()->plays, plays);
}

TEST_F(AppVideoTest, PlayAfterTheEndStartsFromTheBeginning)
{
    auto *widget = make({.url = url("/v/end.mp4")});
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }));
    // Position and duration are now equal, which is how the widget can tell that the video has
    // ended.
    last()->setPosition(65'000);
    auto *playPause = widget->findChild<QAbstractButton *>(QStringLiteral("app-video-play-pause"));
    ASSERT_TRUE(playPause);
    clickOn(window.get(), centreOf(window.get(), playPause));
    ASSERT_TRUE(waitUntil([&] { return last()->state().playing; }));
    // One seek, to zero. Without it the player would be told to play from its last frame.
    EXPECT_EQ(last()->seeks, std::vector<qint64>{0});
}

TEST_F(AppVideoTest, FullScreenShowsTheSamePlayerOnTheOverlayLayer)
{
    auto *widget = make({.url = url("/v/fs.mp4")});
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }));
    auto *button = widget->findChild<QAbstractButton *>(QStringLiteral("app-video-fullscreen"));
    ASSERT_TRUE(button);
    clickOn(window.get(), centreOf(window.get(), button));
    ASSERT_TRUE(waitUntil([&] { return host->count() == 1; }));
    QWidget *page = host->topContent();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->findChild<VideoSurface *>());
    auto *close = page->findChild<QAbstractButton *>(QStringLiteral("app-video-fullscreen-close"));
    ASSERT_TRUE(waitUntil([&] { return close && close->isVisible(); }));
    clickOn(window.get(), centreOf(window.get(), close));
    ASSERT_TRUE(waitUntil([&] { return host->count() == 0; }));
    // Still one source after opening and closing the page, so both surfaces used the same player
    // and nothing was loaded twice.
    EXPECT_EQ(sources.size(), 1u);
    EXPECT_TRUE(widget->isReady());
}

// ---- real playback on libmpv ----

QByteArray makeClip(const QString &path, const QString &size, double seconds)
{
    // Generates a test picture with ffmpeg, writes it as H.264 to the path and returns the file's
    // bytes. A missing ffmpeg, a timeout of a minute or an error code gives an empty array, which
    // the fixture reports.
    QProcess ffmpeg;
    // The faststart flag moves the index to the front of the file, so that a player can begin
    // while the rest is still streaming.
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=%1:rate=25").arg(size),
            QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libx264"),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
            QStringLiteral("+faststart"), path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MpvVideoTest : public AppVideoTest
{
protected:
    void SetUp() override
    {
        // The base fixture installs the fake player and the fake clock, so it has to run before
        // they are replaced here.
        AppVideoTest::SetUp();
        VideoEnvironment::current().makePlayer = [this](const VideoSource &source) -> std::unique_ptr<VideoPlayer> {
            sources.push_back(source);
            MpvPlayer::Options options;
            // No sound device is needed, so the tests also run on a machine without one.
            options.audioOutput = QStringLiteral("null");
            return std::make_unique<MpvPlayer>(source, options);
        };
        // Real playback takes real time, and with the hand-moved clock the widget's timers would
        // never fire.
        VideoEnvironment::current().clock = &SignInClock::system();
        // One second at 160 x 90, which gives the duration near 1000 ms and the ratio of 16 to 9
        // that the first playback test expects.
        clip = makeClip(dir.filePath(QStringLiteral("clip.mp4")), QStringLiteral("160x90"), 1.0);
        ASSERT_FALSE(clip.isEmpty()) << "ffmpeg could not make the test clip";
    }
    QByteArray clip;
};

// Without libmpv on the machine a video shows its failed look with "Try
// again" where it would play; nothing else of the app depends on it.
TEST_F(AppVideoTest, WithoutLibmpvAVideoShowsItsFailedLook)
{
    const MpvLibrary missing = MpvLibrary::open("libmpv-not-installed.so.2");
    ASSERT_FALSE(missing.usable());
    VideoEnvironment::current().makePlayer = [&](const VideoSource &source) -> std::unique_ptr<VideoPlayer> {
        sources.push_back(source);
        MpvPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        options.library = &missing;
        return std::make_unique<MpvPlayer>(source, options);
    };
    auto *widget = make({.url = QStringLiteral("clip.mp4"), .bytes = QByteArray("not played"), .autoplay = true});
    ASSERT_TRUE(waitUntil([&] { return widget->hasFailed(); }));
    EXPECT_FALSE(widget->isReady());
    EXPECT_TRUE(shown(widget, "app-video-error"));
    EXPECT_TRUE(shown<QPushButton>(widget, "app-video-retry"));
    // One attempt only: the widget does not try again by itself but leaves that to the button.
    EXPECT_EQ(sources.size(), 1u);
}

TEST_F(MpvVideoTest, AClipFromBytesPlaysToItsEndAndPlayStartsItAgain)
{
    auto *widget = make({.url = QStringLiteral("clip.mp4"), .bytes = clip, .autoplay = true});
    ASSERT_TRUE(waitUntil([&] { return widget->isReady(); }, 30000));
    auto *player = qobject_cast<MpvPlayer *>(widget->player());
    ASSERT_TRUE(player);
    EXPECT_NEAR(player->state().durationMs, 1000, 100);
    EXPECT_NEAR(player->state().aspectRatio, 16.0 / 9.0, 0.01);
    ASSERT_TRUE(waitUntil([&] { return player->reachedEnd() && !player->state().playing; }, 30000));
    EXPECT_GT(player->framesRendered(), 0);
    EXPECT_FALSE(player->frame().isNull());

    auto *playPause = widget->findChild<QAbstractButton *>(QStringLiteral("app-video-play-pause"));
    ASSERT_TRUE(waitUntil([&] { return playPause->isVisible(); }));
    clickOn(window.get(), centreOf(window.get(), playPause));
    // At the end the position is close to 1000 ms, so a value below 500 while playing shows that
    // the clip began again.
    ASSERT_TRUE(waitUntil([&] { return player->state().playing && player->state().positionMs < 500; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return player->reachedEnd(); }, 30000));
}

TEST_F(MpvVideoTest, AClipStreamedFromTheApiWithTheBearerHeaderGetsReady)
{
    server->seedDemo("diver@example.test", "correct horse battery");
    const std::string id = server->addMedia(server->userId("diver@example.test"), "video/mp4", clip.toStdString());
    const auto session = boost::json::parse(server->signInAnswer("diver@example.test")).as_object();
    const QString token = QString::fromStdString(std::string(session.at("access_token").as_string()));
    MediaHeaders headers;
    headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    auto *widget = make({.url = url("/media/" + id + "/content"), .headers = headers});
    // Waiting for either outcome ends the wait as soon as the open fails, instead of after the
    // full 30 seconds.
    ASSERT_TRUE(waitUntil([&] { return widget->isReady() || widget->hasFailed(); }, 30000));
    ASSERT_TRUE(widget->isReady());
    bool sawBearer = false;
    // One request with the token is enough. The player may ask for the same clip several times, so
    // their number is not checked.
    for (const auto &request : server->requests("GET", "/media/" + id + "/content"))
        sawBearer = sawBearer || request.header("authorization") == "Bearer " + token.toStdString();
    EXPECT_TRUE(sawBearer);
}

TEST_F(MpvVideoTest, AContentRouteThatRedirectsElsewhereGetsNoToken)
{
    localapi::Options options;
    options.quiet = true;
    // A second server has its own address, so the redirect leads away from the host for which the
    // token was meant.
    localapi::Server storage(options);
    storage.start();
    localapi::ScriptedAnswer blob;
    blob.path = "/blobs/m7.mp4";
    blob.status = 200;
    blob.body = clip.toStdString();
    blob.times = -1;
    storage.script(blob);
    localapi::ScriptedAnswer away;
    away.path = "/media/m7/content";
    away.status = 302;
    away.headers = {{"Location", storage.baseUrl() + "/blobs/m7.mp4"}};
    away.times = -1;
    server->script(away);

    MediaHeaders headers;
    headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer secret-token"));
    auto *widget = make({.url = url("/media/m7/content"), .headers = headers});
    ASSERT_TRUE(waitUntil([&] { return widget->isReady() || widget->hasFailed(); }, 30000));
    EXPECT_TRUE(widget->isReady());
    const auto requests = storage.requests("GET", "/blobs/m7.mp4");
    // Needed because the loop below would pass without checking anything if the player had not
    // followed the redirect.
    EXPECT_FALSE(requests.empty());
    for (const auto &request : requests)
        EXPECT_FALSE(request.header("authorization").has_value());
    // The player may still be reading from the second server, so the widget goes before that
    // server stops.
    delete widget;
    storage.stop();
}

} // namespace
