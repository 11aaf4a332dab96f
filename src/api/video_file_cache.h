#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <functional>
#include <optional>

// Request headers of a media address, by name.
using MediaHeaders = QMap<QString, QString>;

// The process-wide on-disk cache of full-size videos, per account. A video
// played over the network is downloaded in the background, so that the next
// play starts from disk; the directory is kept within its budget, least
// recently played first.
class VideoFileCache
{
public:
    static constexpr qint64 defaultMaxBytes = 1'073'741'824; // 1 GiB
    static constexpr qint64 defaultMaxFileBytes = 314'572'800; // 300 MiB: larger videos always stream
    static constexpr int maxConcurrent = 2;

    // directory: where the videos live; empty gives "media_video" in the
    // application cache directory. A video larger than fileLimit bytes is not kept.
    explicit VideoFileCache(QString directory = {}, qint64 fileLimit = defaultMaxFileBytes);
    VideoFileCache(const VideoFileCache &) = delete;
    VideoFileCache &operator=(const VideoFileCache &) = delete;

    const QString &accountKey() const { return m_accountKey; }
    // An empty key changes nothing.
    void setAccountKey(const QString &key);
    const QString &directory() const { return m_directory; }
    qint64 maxBytes() const { return m_maxBytes; }
    qint64 maxFileBytes() const { return m_maxFileBytes; }

    // Asked before each download; the default always answers yes.
    void setPermissionCheck(std::function<QCoro::Task<bool>()> check) { m_permission = std::move(check); }

    // The cached video of the id under the current account, or nothing. A hit
    // counts as played now, so the prune keeps it.
    QCoro::Task<std::optional<QString>> lookup(QString mediaId);
    // Starts a background download and returns at once. Does nothing for an
    // empty id, an address that is not http(s), or a download of the same key
    // already under way. The headers are sent unchanged.
    void prefetch(QString mediaId, QString url, MediaHeaders headers, QString contentType);
    // Deletes the file a lookup of the id would find; errors are ignored.
    QCoro::Task<void> evict(QString mediaId);
    // Deletes the whole directory; the next use creates it again.
    QCoro::Task<void> clear();
    // Cuts the directory back to 80 % of the budget when it is over it.
    QCoro::Task<void> prune();

    // The extension a download writes, from the content type and the address.
    static QString extensionFor(const QString &contentType, const QString &url);
    // The file name of a video without its extension.
    static QString baseNameFor(const QString &accountKey, const QString &mediaId);

    int activeDownloads() const { return m_active; }
    int waitingDownloads() const { return int(m_waiting.size()); }
    int downloadsInFlight() const { return int(m_inFlight.size()); }

private:
    struct SlotAwaiter
    {
        VideoFileCache *cache;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept { }
    };

    // The directory, opened once: created, swept of unfinished downloads and
    // pruned. Nothing when it cannot be used.
    std::optional<QString> openDirectory();
    void sweepPartials(const QString &directory);
    std::optional<QString> findCached(const QString &accountKey, const QString &mediaId);
    void pruneNow();
    void releaseSlot();
    QCoro::Task<void> download(
        QString accountKey, QString mediaId, QString url, MediaHeaders headers, QString contentType);

    QString m_directory;
    QString m_accountKey;
    qint64 m_maxBytes = defaultMaxBytes;
    qint64 m_maxFileBytes = defaultMaxFileBytes;
    enum class Opened { Not, Yes, Unavailable } m_opened = Opened::Not;
    std::function<QCoro::Task<bool>()> m_permission;
    QSet<QString> m_inFlight;
    std::deque<std::coroutine_handle<>> m_waiting;
    int m_active = 0;
};

VideoFileCache &videoFileCache();
