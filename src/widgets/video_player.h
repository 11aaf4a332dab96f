#pragma once

#include "api/video_file_cache.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// What the video widgets read back from a player.
struct VideoPlayerState
{
    bool initialised = false;
    bool playing = false;
    bool buffering = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    double aspectRatio = 0; // width / height of the picture; 0 while unknown
    QString error; // the player's error description, empty when none
};

// Where a player reads its video: a local file, or a network address with the
// headers every request of the stream carries.
struct VideoSource
{
    enum class Kind { File, Network } kind = Kind::File;
    QString location;
    MediaHeaders headers;
};

// One video playback. The widgets drive every player through this interface,
// so that tests can stand in a player of their own.
class VideoPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes when the video is ready (duration and picture size known);
    // throws when it cannot be played.
    virtual QCoro::Task<void> initialise() = 0;
    virtual void setLooping(bool looping) = 0;
    // 0 (muted) to 1 (full volume).
    virtual void setVolume(double volume) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> seekTo(qint64 positionMs) = 0;
    virtual const VideoPlayerState &state() const = 0;
    // Ends the playback and frees what it holds; the object is deleted by its owner afterwards.
    virtual QCoro::Task<void> dispose() = 0;

    // The size, in device pixels, at which the view shows the picture: frames
    // are rendered at that size, not the video's own.
    virtual void setViewSize(QSize size) = 0;
    // The last rendered frame; null before the first.
    virtual QImage frame() const = 0;

signals:
    // Any member of the state changed.
    void changed();
    // A new frame was rendered.
    void frameChanged();
};

using VideoPlayerFactory = std::function<std::unique_ptr<VideoPlayer>(const VideoSource &source)>;
