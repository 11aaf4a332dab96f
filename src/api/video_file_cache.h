#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// The process-wide on-disk cache of full-size videos, per account.
class VideoFileCache
{
public:
    explicit VideoFileCache(QString root = {});

    const QString &accountKey() const { return m_accountKey; }
    void setAccountKey(const QString &key) { m_accountKey = key; }
    const QString &root() const { return m_root; }

    // Deletes the whole cache directory; failures are ignored.
    QCoro::Task<void> clear();
    // Deletes the cached video of the id under the current account key;
    // failures are ignored.
    QCoro::Task<void> evict(QString mediaId);

private:
    QString m_root;
    QString m_accountKey;
};

VideoFileCache &videoFileCache();
