#include "api/video_file_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

VideoFileCache::VideoFileCache(QString root)
    : m_root(std::move(root))
{
    if (m_root.isEmpty())
        m_root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/videos");
}

QCoro::Task<void> VideoFileCache::clear()
{
    QDir(m_root).removeRecursively();
    co_return;
}

QCoro::Task<void> VideoFileCache::evict(QString mediaId)
{
    if (mediaId.isEmpty())
        co_return;
    const QByteArray name = QCryptographicHash::hash(
        (m_accountKey + QLatin1Char('/') + mediaId + QStringLiteral("/original")).toUtf8(), QCryptographicHash::Sha1)
                                .toHex();
    for (const char *extension : {"mp4", "mov", "webm", "m4v"})
        QFile::remove(
            m_root + QLatin1Char('/') + QString::fromLatin1(name) + QLatin1Char('.') + QLatin1String(extension));
}

VideoFileCache &videoFileCache()
{
    static VideoFileCache cache;
    return cache;
}
