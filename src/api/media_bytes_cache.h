#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <list>
#include <optional>

// Media bytes by account, media id and variant: a memory LRU over a disk cache.
// Keys are the account key, the media id and the variant joined by "/", so two
// accounts on one machine never see each other's bytes.
class MediaBytesCache
{
public:
    // directory: where the disk cache lives; empty gives the application cache directory.
    explicit MediaBytesCache(QString directory = {}, qint64 memoryLimitBytes = 48 * 1024 * 1024);

    const QString &accountKey() const { return m_accountKey; }
    void setAccountKey(const QString &key) { m_accountKey = key; }

    // Variants kept in the cache.
    static bool isCachedVariant(const QString &variant);

    std::optional<QByteArray> get(const QString &mediaId, const QString &variant);
    void put(const QString &mediaId, const QString &variant, const QByteArray &bytes);
    // Empties memory and disk.
    void clear();

    const QString &directory() const { return m_directory; }

private:
    QString cacheKey(const QString &mediaId, const QString &variant) const;
    QString diskPath(const QString &key) const;
    void remember(const QString &key, const QByteArray &bytes);

    QString m_directory;
    QString m_accountKey;
    qint64 m_memoryLimit;
    qint64 m_memoryBytes = 0;
    std::list<std::pair<QString, QByteArray>> m_lru; // most recent first
    QHash<QString, std::list<std::pair<QString, QByteArray>>::iterator> m_index;
};
