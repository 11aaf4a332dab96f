#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>


// The folder of the preview files the video player writes for videos held in
// memory: "kestrovane-preview-video" in the system's temporary directory.
QString previewVideoDirectory();
// The preview folder, created private to the user when missing. Nothing when
// the name is taken by a symbolic link or anything but a folder, or by a
// folder that is not the user's own or that others may write to: in the shared
// temporary directory such a folder could be someone else's trap.
std::optional<QString> privatePreviewVideoDirectory();
// Deletes the preview folder with everything in it; every error is ignored.
QCoro::Task<void> clearPreviewVideoFiles();

// Wipes every local media cache at the user's request: the byte caches of the
// process (memory at once, then their disk), the video file cache and the
// preview folder.
QCoro::Task<void> clearLocalMediaCaches();
