/*
 * Keeps videos on disk under hashed names and fetches absent ones in the background. prefetch
 * registers a key and starts download(), which waits for one of two slots, opens the directory,
 * asks permission, streams into a .part file and renames it once the body proves complete. lookup
 * and evict find finished files by name alone, and pruneNow deletes those with the oldest
 * modification time, which lookup renews on a hit. The counters, the queue and the open state have
 * no lock, so calls belong on one thread.
 */
#include "api/video_file_cache.h"

#include "api/http_client.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Marks an unfinished download: findCached tries exact names without it, so a half-written video
// is not found, while the sweep and the prune recognise it by this ending.
constexpr QLatin1StringView partialSuffix(".part");

QCoro::Task<bool> alwaysAllowed()
{
    co_return true;
}

// An address as a log line may show it: signed addresses carry credentials in
// their query.
QString withoutQuery(const QString &url)
{
    QUrl parsed(url);
    if (!parsed.isValid())
        return url.left(url.indexOf(QLatin1Char('?')));
    parsed.setQuery(QString());
    parsed.setFragment(QString());
    parsed.setUserInfo(QString());
    return parsed.toString();
}

void logFailure(const QString &what)
{
    qDebug().noquote() << QStringLiteral("video cache download failed: ") + what;
}

} // namespace

VideoFileCache::VideoFileCache(QString directory, qint64 fileLimit)
    : m_directory(std::move(directory))
    , m_maxFileBytes(fileLimit)
    , m_permission(alwaysAllowed)
{
    if (m_directory.isEmpty())
        m_directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/media_video");
}

void VideoFileCache::setAccountKey(const QString &key)
{
    if (!key.isEmpty())
        m_accountKey = key;
}

// SHA-1 turns the account and the id into 40 hex digits, so an id with slashes still makes one
// plain file name. A change to the hashed text makes files already stored unfindable.
QString VideoFileCache::baseNameFor(const QString &accountKey, const QString &mediaId)
{
    const QString key = accountKey + QLatin1Char('/') + mediaId + QStringLiteral("/original");
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString VideoFileCache::extensionFor(const QString &contentType, const QString &url)
{
    const QString type = contentType.toLower();
    const QString path = url.left(url.indexOf(QLatin1Char('?'))).toLower();
    // The first match wins and either source is enough: "video/webm" with a path ending in .mov
    // gives mov. Other types, m4v included, are stored as mp4. An extension added here must join
    // the list in findCached.
    if (type.contains(QLatin1String("quicktime")) || path.endsWith(QLatin1String(".mov")))
        return QStringLiteral("mov");
    if (type.contains(QLatin1String("webm")) || path.endsWith(QLatin1String(".webm")))
        return QStringLiteral("webm");
    return QStringLiteral("mp4");
}

std::optional<QString> VideoFileCache::openDirectory()
{
    if (m_opened == Opened::Yes)
        return m_directory;
    // A failed creation is remembered, so later calls give up at once until clear() resets the
    // state.
    if (m_opened == Opened::Unavailable)
        return std::nullopt;
    if (!QDir().mkpath(m_directory)) {
        m_opened = Opened::Unavailable;
        return std::nullopt;
    }
    m_opened = Opened::Yes;
    // Unfinished downloads of an earlier run go before any download of this
    // run can start one of its own: a sweep running beside a new download
    // could delete the file it is writing.
    sweepPartials(m_directory);
    pruneNow();
    return m_directory;
}

void VideoFileCache::sweepPartials(const QString &directory)
{
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().endsWith(partialSuffix))
            QFile::remove(entry.absoluteFilePath());
    }
}

// Takes the account as an argument because a download keeps the one it began with, while
// m_accountKey may have changed since. Empty files count as absent.
std::optional<QString> VideoFileCache::findCached(const QString &accountKey, const QString &mediaId)
{
    const QString base = m_directory + QLatin1Char('/') + baseNameFor(accountKey, mediaId) + QLatin1Char('.');
    for (const char *extension : {"mp4", "mov", "webm", "m4v"}) {
        const QFileInfo file(base + QLatin1String(extension));
        if (file.isFile() && file.size() > 0)
            return file.absoluteFilePath();
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> VideoFileCache::lookup(QString mediaId)
{
    if (mediaId.isEmpty() || !openDirectory())
        co_return std::nullopt;
    const std::optional<QString> found = findCached(m_accountKey, mediaId);
    if (found) {
        // Played now: the prune keeps recently played videos.
        QFile file(*found);
        // setFileTime needs an open file; if opening fails the path is still returned, only with
        // its old place in the prune order.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    }
    co_return found;
}

void VideoFileCache::prefetch(QString mediaId, QString url, MediaHeaders headers, QString contentType)
{
    if (mediaId.isEmpty())
        return;
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        return;
    const QString key = m_accountKey + QLatin1Char('/') + mediaId;
    if (m_inFlight.contains(key))
        return;
    // Inserted before the call, since a QCoro task starts running at once: a download that ends
    // without suspending removes its key before download() returns, and a later insert would block
    // that key for good.
    m_inFlight.insert(key);
    [[maybe_unused]] auto running = download(m_accountKey, mediaId, url, headers, contentType); // runs on by itself
}

QCoro::Task<void> VideoFileCache::evict(QString mediaId)
{
    if (mediaId.isEmpty() || !openDirectory())
        co_return;
    if (const std::optional<QString> found = findCached(m_accountKey, mediaId))
        QFile::remove(*found);
}

QCoro::Task<void> VideoFileCache::clear()
{
    const bool existed = openDirectory().has_value();
    // Back to Not, so that the next use creates the directory again, also after an earlier
    // failure.
    m_opened = Opened::Not;
    if (existed)
        QDir(m_directory).removeRecursively();
    co_return;
}

QCoro::Task<void> VideoFileCache::prune()
{
    if (openDirectory())
        pruneNow();
    co_return;
}

void VideoFileCache::pruneNow()
{
    // One pass, start to end, on the one thread: calls made while it runs
    // cannot interleave with it.
    const QDir directory(m_directory);
    if (!directory.exists())
        return;
    struct Entry
    {
        QString path;
        qint64 size;
        QDateTime modified;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    for (const QFileInfo &info : directory.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (info.fileName().endsWith(partialSuffix))
            continue; // a download under way, or one the next opening sweeps
        entries.push_back({info.absoluteFilePath(), info.size(), info.lastModified()});
        total += info.size();
    }
    if (total <= m_maxBytes)
        return;
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
    // Stopping at 80 % leaves room for further downloads before the next deletion. With a budget
    // of 1,000 MB and files of 400, 300 and 350 MB, oldest first, the total of 1,050 drops to 650
    // after one deletion, below 800.
    const double target = double(m_maxBytes) * 0.8;
    for (const Entry &entry : entries) {
        if (double(total) <= target)
            break;
        QFile::remove(entry.path);
        total -= entry.size; // also when the deletion failed: the next prune tries again
    }
}

// Takes a free slot without suspending. When it returns false the count stays as it is, because
// releaseSlot later hands over a slot that is already counted.
bool VideoFileCache::SlotAwaiter::await_ready() const noexcept
{
    if (cache->m_active < maxConcurrent) {
        ++cache->m_active;
        return true;
    }
    return false;
}

void VideoFileCache::SlotAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    cache->m_waiting.push_back(handle);
}

void VideoFileCache::releaseSlot()
{
    // m_active drops only when nobody waits. With two running and one queued, an ending download
    // leaves the count at 2 and its slot goes to the queued one.
    if (m_waiting.empty()) {
        --m_active;
        return;
    }
    // The slot passes straight to the first waiting download, resumed from the
    // event loop rather than inside the download that just ended.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
}

QCoro::Task<void> VideoFileCache::download(
    QString accountKey, QString mediaId, QString url, MediaHeaders headers, QString contentType)
{
    // Declared before the slot is awaited, so the key is held while the download queues as well.
    // The text must be built as in prefetch, or the key would stay in the set.
    const auto forget = qScopeGuard([this, key = accountKey + QLatin1Char('/') + mediaId] { m_inFlight.remove(key); });
    SlotAwaiter slot{this};
    co_await slot;
    const auto release = qScopeGuard([this] { releaseSlot(); });

    QString partialPath;
    const auto removePartial = [&partialPath] {
        if (!partialPath.isEmpty() && QFile::exists(partialPath))
            QFile::remove(partialPath);
    };
    try {
        const std::optional<QString> directory = openDirectory();
        // A video already on disk ends the job here, as prefetch itself does not look.
        if (!directory || findCached(accountKey, mediaId))
            co_return;
        if (!co_await m_permission())
            co_return;
        const QString finalPath = *directory + QLatin1Char('/') + baseNameFor(accountKey, mediaId) + QLatin1Char('.')
            + extensionFor(contentType, url);
        partialPath = finalPath + partialSuffix;

        QFile file(partialPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(
                "cannot write " + partialPath.toStdString() + ": " + file.errorString().toStdString());
        HttpRequest request;
        request.url = QUrl(url);
        for (auto it = headers.cbegin(); it != headers.cend(); ++it)
            request.headers.append({it.key().toUtf8(), it.value().toUtf8()});
        HttpClient client;
        const HttpStreamResult result = co_await client.stream(std::move(request), file, m_maxFileBytes);
        // Closed before the checks so that buffered bytes are written out ahead of the rename.
        file.close();
        if (result.status != 200) {
            logFailure(QStringLiteral("HTTP %1 from %2").arg(result.status).arg(withoutQuery(url)));
            removePartial();
            co_return;
        }
        if (result.cutOff) {
            logFailure(QStringLiteral("larger than %1 bytes: %2").arg(m_maxFileBytes).arg(withoutQuery(url)));
            removePartial();
            co_return;
        }
        // Without a declared length only an empty body is refused; with one, 900 bytes of 1,000
        // are refused too.
        if (result.received == 0 || (result.declaredLength && *result.declaredLength != result.received)) {
            logFailure(
                QStringLiteral("incomplete body (%1 bytes) from %2").arg(result.received).arg(withoutQuery(url)));
            removePartial();
            co_return;
        }
        // QFile::rename does not overwrite, so an older file of that name has to go first.
        QFile::remove(finalPath);
        if (!QFile::rename(partialPath, finalPath))
            throw std::runtime_error("cannot rename the download to " + finalPath.toStdString());
        partialPath.clear();
        pruneNow();
    } catch (const std::exception &e) {
        // Errors of the transport may quote the address; never its query.
        QString text = QString::fromStdString(e.what());
        text.replace(url, withoutQuery(url));
        logFailure(text + QStringLiteral(" (") + withoutQuery(url) + QLatin1Char(')'));
    }
    removePartial();
}

VideoFileCache &videoFileCache()
{
    static VideoFileCache cache;
    return cache;
}
