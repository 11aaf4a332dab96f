/*
 * Keeps in-memory videos as files named by their content and makes players for them.
 * writePreviewVideoFile sweeps old files once per run, then reuses a matching file or writes a
 * temporary one and renames it into place. The two controller functions only build a file source
 * and hand it to the factory; the player they return is not initialised yet.
 */
#include "widgets/video_file_io.h"

#include "api/local_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

// Shared by the whole process: set by the first write that finds its folder, cleared by
// resetPreviewSweep.
bool g_swept = false;

} // namespace

void sweepPreviewVideoFiles(const QString &folder, const QDateTime &now)
{
    // With now at 20:00 the limit is 08:00: a file last changed at 07:59 goes, one changed at
    // exactly 08:00 stays.
    const QDateTime limit = now.addSecs(-12 * 60 * 60);
    // Subfolders are neither listed nor entered. A file that cannot be removed is passed over and
    // stays for a later sweep.
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.isSymLink() && entry.lastModified() < limit)
            QFile::remove(entry.absoluteFilePath());
    }
}

void resetPreviewSweep()
{
    g_swept = false;
}

QString writePreviewVideoFile(const QByteArray &bytes, const QString &hint)
{
    const std::optional<QString> folder = privatePreviewVideoDirectory();
    if (!folder)
        throw std::runtime_error("the preview folder cannot be used");
    if (!g_swept) {
        // Before this run writes or reuses anything: a sweep running later
        // could take a file that was just chosen for reuse.
        g_swept = true;
        sweepPreviewVideoFiles(*folder, QDateTime::currentDateTime());
    }
    // Lower case makes "Clip.MOV" match too. Any hint without either mark, even an empty one,
    // gives mp4.
    const QString lowerHint = hint.toLower();
    const QString extension
        = lowerHint.contains(QLatin1String(".mov")) || lowerHint.contains(QLatin1String("quicktime"))
        ? QStringLiteral("mov")
        : QStringLiteral("mp4");
    // Named by content: the same bytes give the same file, other bytes never do.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    // The extension is part of the name, so the same bytes with a mov hint and an mp4 hint make
    // two files.
    const QString path = *folder + QStringLiteral("/kv-vid-") + digest + QLatin1Char('.') + extension;
    const QFileInfo existing(path);
    // The size test keeps a file cut short from being reused; its content is not read again.
    if (existing.isFile() && !existing.isSymLink() && existing.size() == bytes.size()) {
        // Reused: it counts as fresh for the sweep of later runs.
        QFile file(path);
        // If the file cannot be opened, its time stays old but it is still returned.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        return path;
    }
    const QString temporary = path + QStringLiteral(".tmp");
    // NewOnly refuses an existing file, so a temporary one left by an interrupted write has to go
    // first.
    QFile::remove(temporary);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("cannot write the preview file: " + file.errorString().toStdString());
    // The flush hands buffered bytes to the system here, so that a full disk can show up before
    // the rename.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        QFile::remove(temporary);
        throw std::runtime_error("cannot write the preview file: " + file.errorString().toStdString());
    }
    file.close();
    // QFile::rename does not overwrite, so whatever failed the reuse test above must be removed
    // first.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw std::runtime_error("cannot write the preview file");
    }
    return path;
}

QCoro::Task<std::unique_ptr<VideoPlayer>> videoControllerFromBytes(
    QByteArray bytes, QString hint, VideoPlayerFactory factory)
{
    if (bytes.isEmpty())
        co_return std::unique_ptr<VideoPlayer>();
    VideoSource source;
    source.kind = VideoSource::Kind::File;
    // A failed write throws inside the coroutine, so the caller meets the exception when it awaits
    // the task.
    source.location = writePreviewVideoFile(bytes, hint);
    co_return factory(source);
}

std::unique_ptr<VideoPlayer> videoControllerFromCached(
    const std::optional<QString> &file, const VideoPlayerFactory &factory)
{
    if (!file)
        return nullptr;
    VideoSource source;
    source.kind = VideoSource::Kind::File;
    source.location = *file;
    return factory(source);
}
