#include "api/media_disk_cache_io.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

MediaDiskCache::MediaDiskCache(QString directory)
    : m_directory(std::move(directory))
{
    if (m_directory.isEmpty())
        m_directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/media_bytes");
}

QString MediaDiskCache::fileName(const QString &key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

const std::optional<QString> &MediaDiskCache::opened()
{
    if (!m_open) {
        m_open = true;
        if (QDir().mkpath(m_directory)) {
            m_opened = m_directory;
            prune(m_directory);
        } else {
            m_opened.reset();
        }
    }
    return m_opened;
}

QCoro::Task<std::optional<QByteArray>> MediaDiskCache::read(QString key)
{
    const std::optional<QString> &dir = opened();
    if (!dir)
        co_return std::nullopt;
    QFile file(*dir + QLatin1Char('/') + fileName(key));
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        co_return std::nullopt;
    // The modification time records the last use, so the prune keeps what is
    // shown often; a file that cannot be touched only ages.
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    co_return bytes;
}

QCoro::Task<void> MediaDiskCache::write(QString key, QByteArray bytes)
{
    const std::optional<QString> &dir = opened();
    if (!dir)
        co_return;
    // QSaveFile writes a temporary file beside the target and renames it over
    // the target only when every byte is on disk.
    QSaveFile file(*dir + QLatin1Char('/') + fileName(key));
    if (!file.open(QIODevice::WriteOnly))
        co_return;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        co_return;
    }
    file.commit();
}

QCoro::Task<void> MediaDiskCache::remove(QString key)
{
    const std::optional<QString> &dir = opened();
    if (dir)
        QFile::remove(*dir + QLatin1Char('/') + fileName(key));
    co_return;
}

QCoro::Task<void> MediaDiskCache::clear()
{
    // The next use creates (and prunes) the directory anew.
    m_open = false;
    m_opened.reset();
    QDir(m_directory).removeRecursively();
    co_return;
}

void MediaDiskCache::prune(const QString &directory)
{
    struct Entry
    {
        QString path;
        qint64 size;
        QDateTime modified;
    };
    const QDir dir(directory);
    if (!dir.exists())
        return;
    QList<Entry> entries;
    qint64 total = 0;
    for (const QFileInfo &info :
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        entries.append({info.filePath(), info.size(), info.lastModified()});
        total += info.size();
    }
    if (total <= budgetBytes)
        return;
    std::stable_sort(
        entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
    for (const Entry &entry : std::as_const(entries)) {
        if (total <= pruneTargetBytes)
            break;
        // A file that cannot be deleted still takes its room: keep counting it.
        if (QFile::remove(entry.path))
            total -= entry.size;
    }
}
