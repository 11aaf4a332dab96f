#pragma once

#include "auth/sign_in_clock.h"
#include "widgets/video_player.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SignInClock;
class VideoFileCache;
class VideoPoster;
class VideoSurface;
class QLabel;
class QPushButton;

// Elapsed and total times of the video controls: whole minutes (not wrapping
// at 60), ":", and the seconds as two digits ("0:07", "75:00").
QString formatVideoTime(qint64 milliseconds);

// What the video widget plays and how.
struct VideoRequest
{
    // An absolute web address, one relative to the API base, "clip.mp4" or
    // "clip.mov", a "placeholder:" address or empty.
    QString url;
    // The media id the video file cache keeps the video under; empty: no cache.
    QString cacheKey;
    QString contentType;
    QString posterUrl;
    // The whole video file in memory; when not empty it is the source.
    std::optional<QByteArray> bytes;
    // Headers of a network source (the API's bearer header for its own content).
    std::optional<MediaHeaders> headers;
    bool autoplay = false;
    bool muted = false;
};

// Services of the video widgets. The defaults play on libmpv, use the
// process's video file cache and real time; tests put their own in.
struct VideoEnvironment
{
    VideoPlayerFactory makePlayer;
    VideoFileCache *cache = nullptr;
    SignInClock *clock = nullptr;
    // Turns an address relative to the API into an absolute one; nothing
    // when it cannot.
    std::function<std::optional<QString>(const QString &)> resolveUrl;

    static VideoEnvironment &current();
    // Back to the defaults.
    static void reset();
};

// Every video of the application plays in this widget: from bytes in memory
// (through a private preview file), from the local copy of the video file
// cache, or streamed from the network with its headers. It shows a poster
// while loading, a play badge when there is nothing to open, a retry button
// when opening failed, and the picture with its control bar once ready.
class AppVideoPlayer : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds openTimeLimit{45};

    explicit AppVideoPlayer(VideoRequest spec, QWidget *parent = nullptr);
    ~AppVideoPlayer() override;

    const VideoRequest &spec() const { return m_spec; }
    // A new source reopens; a change of muted alone only sets the volume, and
    // the cache key, content type, poster and autoplay alone change nothing
    // (a new poster shows at once).
    void setRequest(VideoRequest spec);

    // The player being shown, when ready.
    VideoPlayer *player() const { return m_player.get(); }
    bool isReady() const { return m_ready; }
    bool hasFailed() const { return m_failed; }
    bool isIdle() const { return m_idle; }

    // Opens the full-screen page with the same player.
    void openFullscreen();

    QSize sizeHint() const override { return {640, 360}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> open();
    void startOpen();
    void refresh();
    void retranslate();
    QString resolved() const;
    void applicationStateChanged(Qt::ApplicationState state);
    bool inBackground() const;
    void followBackground();

    VideoRequest m_spec;
    std::unique_ptr<VideoPlayer> m_player;
    int m_openCounter = 0;
    bool m_ready = false;
    bool m_failed = false;
    bool m_idle = false;
    bool m_skipCache = false;
    bool m_resumeOnActive = false;
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
    QPointer<QWindow> m_watchedWindow;

    VideoPoster *m_poster = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorIcon = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_badge = nullptr;
    QWidget *m_spinner = nullptr;
    VideoSurface *m_surface = nullptr;
};

// The picture of a ready player with its control bar: play and pause, the
// elapsed time, the seek bar, the total time and the full-screen button. The
// bar fades out 3 s after it was last shown while the video plays.
class VideoSurface : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds hideDelay{3};

    VideoSurface(
        VideoPlayer *player, bool fullscreen, std::function<void()> fullscreenAction, QWidget *parent = nullptr);
    ~VideoSurface() override;

    void setPlayer(VideoPlayer *player);
    bool controlsVisible() const { return m_controlsVisible; }
    // The bar's opacity as it is drawn now (0 to 1).
    double controlsOpacity() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> toggle();
    QCoro::Task<void> seekToDrag();
    void showControls();
    void scheduleHide();
    void update_();
    void layoutChildren();
    void retranslate();

    QPointer<VideoPlayer> m_player;
    bool m_fullscreen;
    std::function<void()> m_fullscreenAction;
    bool m_controlsVisible = true;
    std::unique_ptr<SignInClock::Timer> m_hideTimer;
    std::optional<double> m_drag;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_frame;

    class VideoView *m_view = nullptr;
    QWidget *m_overlaySpinner = nullptr;
    QWidget *m_overlayBadge = nullptr;
    QWidget *m_bar = nullptr;
    class QGraphicsOpacityEffect *m_barOpacity = nullptr;
    class QPropertyAnimation *m_fade = nullptr;
    class QAbstractButton *m_playPause = nullptr;
    QLabel *m_elapsed = nullptr;
    class QSlider *m_seek = nullptr;
    QLabel *m_total = nullptr;
    class QAbstractButton *m_fullscreenButton = nullptr;
};
