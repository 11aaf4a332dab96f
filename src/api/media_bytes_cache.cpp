#include "api/media_bytes_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

MediaBytesCache::MediaBytesCache(QString directory, qint64 memoryLimitBytes)
    : m_directory(std::move(directory))
    , m_memoryLimit(memoryLimitBytes)
{
    if (m_directory.isEmpty())
        m_directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/media_bytes");
}

bool MediaBytesCache::isCachedVariant(const QString &variant)
{
    return variant == QLatin1String("thumb") || variant == QLatin1String("card") || variant == QLatin1String("hero");
}

QString MediaBytesCache::cacheKey(const QString &mediaId, const QString &variant) const
{
    return m_accountKey + QLatin1Char('/') + mediaId + QLatin1Char('/') + variant;
}

QString MediaBytesCache::diskPath(const QString &key) const
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_directory + QLatin1Char('/') + QString::fromLatin1(digest);
}

void MediaBytesCache::remember(const QString &key, const QByteArray &bytes)
{
    if (auto it = m_index.find(key); it != m_index.end()) {
        m_memoryBytes -= it.value()->second.size();
        m_lru.erase(it.value());
        m_index.erase(it);
    }
    if (bytes.size() > m_memoryLimit)
        return;
    m_lru.emplace_front(key, bytes);
    m_index.insert(key, m_lru.begin());
    m_memoryBytes += bytes.size();
    while (m_memoryBytes > m_memoryLimit && !m_lru.empty()) {
        m_memoryBytes -= m_lru.back().second.size();
        m_index.remove(m_lru.back().first);
        m_lru.pop_back();
    }
}

std::optional<QByteArray> MediaBytesCache::get(const QString &mediaId, const QString &variant)
{
    const QString key = cacheKey(mediaId, variant);
    if (auto it = m_index.find(key); it != m_index.end()) {
        m_lru.splice(m_lru.begin(), m_lru, it.value());
        return m_lru.front().second;
    }
    QFile file(diskPath(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    remember(key, bytes);
    return bytes;
}

void MediaBytesCache::put(const QString &mediaId, const QString &variant, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const QString key = cacheKey(mediaId, variant);
    remember(key, bytes);
    // The disk copy is a convenience; a full disk only costs a later download.
    if (!QDir().mkpath(m_directory))
        return;
    QSaveFile file(diskPath(key));
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

void MediaBytesCache::clear()
{
    m_lru.clear();
    m_index.clear();
    m_memoryBytes = 0;
    QDir(m_directory).removeRecursively();
}
