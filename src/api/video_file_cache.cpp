#include "api/video_file_cache.h"

#include <QDir>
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

VideoFileCache &videoFileCache()
{
    static VideoFileCache cache;
    return cache;
}
