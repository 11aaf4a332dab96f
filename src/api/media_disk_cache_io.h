#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The media bytes on disk: one file per key, named by the SHA-1 of the key
// text, in one directory shared by every account. The directory is opened on
// first use (created when needed and pruned from 200 MiB down to 160 MiB,
// the files read longest ago first); after a clear the next use opens it
// again. Disk trouble never reaches the caller: a failed read is a miss, a
// failed write, delete or clear is ignored.
class MediaDiskCache
{
public:
    static constexpr qint64 budgetBytes = 209'715'200;
    static constexpr qint64 pruneTargetBytes = 167'772'160;

    // directory: where the files live; empty gives "media_bytes" under the
    // application cache directory.
    explicit MediaDiskCache(QString directory = {});

    // The bytes of the key, or none. A read marks the file as just used.
    QCoro::Task<std::optional<QByteArray>> read(QString key);
    // Replaces the key's file as a whole: a reader sees the old bytes or the new, never a part.
    QCoro::Task<void> write(QString key, QByteArray bytes);
    QCoro::Task<void> remove(QString key);
    // Deletes the directory with everything in it.
    QCoro::Task<void> clear();

    // The file name of a key: 40 lower-case hexadecimal digits.
    static QString fileName(const QString &key);
    const QString &directory() const { return m_directory; }

    // Cuts the directory down to the prune target when it holds more than
    // the budget; runs when the directory is opened.
    static void prune(const QString &directory);

private:
    // The directory, opened (and pruned) once; none when it cannot be made.
    const std::optional<QString> &opened();

    QString m_directory;
    bool m_open = false;
    std::optional<QString> m_opened;
};
