#pragma once

#include "widgets/video_player.h"

#include <QCoro/QCoroTask>

struct MpvLibrary;
struct mpv_handle;
struct mpv_render_context;

// A player on libmpv. Frames are drawn by libmpv's software renderer into an
// image of the view's size (no GPU is needed); libmpv's wake-ups, which come
// from its own threads, are handed to the UI thread through queued calls.
class MpvPlayer : public VideoPlayer
{
    Q_OBJECT
public:
    struct Options
    {
        QString audioOutput; // libmpv's "ao"; empty: its own choice ("null" in tests)
        bool renderFrames = true; // false: "vo=null", nothing is drawn (the benchmark's anchor)
        bool untimed = false; // decode as fast as possible (the benchmark)
        const MpvLibrary *library = nullptr; // the libmpv to play on; none: the process's (mpvLibrary())
    };
    // The options of players made by the default factory (tests set "ao=null").
    static Options &defaultOptions();

    explicit MpvPlayer(VideoSource source, Options options = defaultOptions(), QObject *parent = nullptr);
    ~MpvPlayer() override;

    QCoro::Task<void> initialise() override;
    void setLooping(bool looping) override;
    void setVolume(double volume) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seekTo(qint64 positionMs) override;
    const VideoPlayerState &state() const override { return m_state; }
    QCoro::Task<void> dispose() override;
    void setViewSize(QSize size) override;
    QImage frame() const override { return m_frame; }

    // Frames rendered so far.
    int framesRendered() const { return m_framesRendered; }
    // Whether playback reached the end of the file.
    bool reachedEnd() const { return m_reachedEnd; }

signals:
    void loadSettled();

private:
    void drainEvents();
    void renderFrame(bool force);
    void destroyHandle();

    VideoSource m_source;
    Options m_options;
    const MpvLibrary *m_lib;
    mpv_handle *m_mpv = nullptr;
    mpv_render_context *m_render = nullptr;
    VideoPlayerState m_state;
    bool m_loadSettled = false;
    bool m_fileLoaded = false;
    bool m_reachedEnd = false;
    QString m_loadError;
    QSize m_viewSize;
    QImage m_frame;
    int m_framesRendered = 0;
    qint64 m_width = 0;
    qint64 m_height = 0;
};
