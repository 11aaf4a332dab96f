#pragma once

#include "widgets/video_player.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Writes a video held in memory to the private preview folder and returns the
// file. Files are named by a digest of their bytes, so a file is written once
// per content and never stands for another video. The first call of a run
// first removes preview files older than 12 hours. Throws when the folder
// cannot be used safely or the file cannot be written.
QString writePreviewVideoFile(const QByteArray &bytes, const QString &hint);

// Deletes the plain files of folder last modified more than 12 hours before now.
void sweepPreviewVideoFiles(const QString &folder, const QDateTime &now);
// Makes the next preview of the run sweep again (tests of a "new run").
void resetPreviewSweep();

// A player on a preview file of the bytes; nothing for empty bytes. The hint
// (the address the widget holds) only chooses the extension.
QCoro::Task<std::unique_ptr<VideoPlayer>> videoControllerFromBytes(
    QByteArray bytes, QString hint, VideoPlayerFactory factory);
// A player on a cached file; nothing without a file.
std::unique_ptr<VideoPlayer> videoControllerFromCached(
    const std::optional<QString> &file, const VideoPlayerFactory &factory);
