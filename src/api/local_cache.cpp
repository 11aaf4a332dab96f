#include "api/local_cache.h"

#include "api/media_bytes_cache.h"
#include "api/video_file_cache.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class FolderState { Missing, Private, Foreign };

FolderState folderState(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return FolderState::Missing;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return FolderState::Foreign;
    return FolderState::Private;
}

} // namespace

QString previewVideoDirectory()
{
    return QDir::tempPath() + QStringLiteral("/kestrovane-preview-video");
}

std::optional<QString> privatePreviewVideoDirectory()
{
    const QString path = previewVideoDirectory();
    FolderState state = folderState(path);
    if (state == FolderState::Missing) {
        // mkdir is atomic: a folder someone else made in between is checked below.
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return std::nullopt;
        state = folderState(path);
    }
    if (state != FolderState::Private)
        return std::nullopt;
    return path;
}

QCoro::Task<void> clearPreviewVideoFiles()
{
    // Only the user's own folder: the contents of a folder or link planted
    // under that name are not ours to delete.
    const QString path = previewVideoDirectory();
    if (folderState(path) == FolderState::Private)
        QDir(path).removeRecursively();
    co_return;
}

QCoro::Task<void> clearLocalMediaCaches()
{
    MediaBytesCache::clearAll();
    co_await videoFileCache().clear();
    co_await clearPreviewVideoFiles();
}
