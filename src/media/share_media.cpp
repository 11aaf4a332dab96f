/*
 * Gets media and text out of the application: through a share service when one is installed,
 * otherwise into a file the user picks, onto the clipboard or into the default program. Copies for
 * the share service and for xdg-open are made by writeSharedFile, each in a new folder under
 * sharedFilesDirectory; those handed over stay until pruneSharedFiles removes them by age. The
 * service, the runner and the directory are process-wide settings, where null or empty selects the
 * default.
 */
#include "media/share_media.h"

#include "api/api_exception.h"
#include "api/http_api.h"
#include "api/media_records.h"
#include "auth/browser_opener.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSaveFile>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class NoShareService final : public ShareService
{
public:
    QCoro::Task<void> shareFiles(QList<SharedFile>, std::optional<QString>, std::optional<QString>) override
    {
        throw ApiException(UiCopy::t("shareFileFail"));
        // Never reached, but it makes the function a coroutine, so the exception is kept in the
        // task and surfaces at co_await instead of at the call.
        co_return;
    }
};

// Neither pointer is owned here: nothing in this code deletes them, so an installed object has to
// outlive its use.
ShareService *g_share = nullptr;
ProcessRunner *g_savedRunner = nullptr;
QString g_directory;

// The longest file name Linux file systems take, in bytes; sanitised names are ASCII.
constexpr qsizetype kLongestName = 255;
// xdg-open hands the file over and ends; a viewer it starts may run on.
constexpr std::chrono::seconds kOpenLimit{30};

[[noreturn]] void fail()
{
    throw ApiException(UiCopy::t("shareFileFail"));
}

// A directory only this user can use: made 0700 when missing; an existing one
// must be a real directory (not a link) owned by the user, and is closed to
// others when it was not.
void ensurePrivateDirectory(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is accepted for the moment; the lstat check that follows decides whether
    // it qualifies.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        fail();
    struct stat info
    {
    };
    // lstat describes a link itself rather than its target, so a link to a directory fails
    // S_ISDIR.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        fail();
    // Tests the group and other bits: 0755 & 077 is 055, so the mode is tightened, while 0700
    // gives 0 and is left alone.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        fail();
}

// One write may take just part of the data: if 6 of 10 bytes go through, the next round starts at
// offset 6 with 4 left. An interrupted call is repeated; a result of 0 counts as failure, so the
// loop cannot spin without progress.
void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail();
        written += n;
    }
}

} // namespace

ShareService &activeShareService()
{
    static NoShareService none;
    return g_share ? *g_share : none;
}

void setActiveShareService(ShareService *service)
{
    g_share = service;
}

bool canShareFiles()
{
    return g_share != nullptr;
}

void setSavedFileRunner(ProcessRunner *runner)
{
    g_savedRunner = runner;
}

QString sharedFilesDirectory()
{
    if (!g_directory.isEmpty())
        return g_directory;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/share");
}

void setSharedFilesDirectory(const QString &directory)
{
    g_directory = directory;
}

QString shareMediaFilename(const QString &contentType, const QString &title)
{
    static const QRegularExpression kept(QStringLiteral("[^A-Za-z0-9_\\s-]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString base = title.trimmed();
    // Dropping characters before joining blanks matters: "Reef / wall" first becomes "Reef  wall"
    // with two blanks, then "Reef-wall" with a single dash.
    base.remove(kept);
    base.replace(blanks, QStringLiteral("-"));
    if (base.isEmpty())
        base = QStringLiteral("kestrovane-media");
    // The default for image/jpeg and for every type not tested below.
    QString extension = QStringLiteral("jpg");
    if (contentType == QLatin1String("image/png"))
        extension = QStringLiteral("png");
    else if (contentType == QLatin1String("image/webp"))
        extension = QStringLiteral("webp");
    else if (contentType == QLatin1String("image/heic") || contentType == QLatin1String("image/heif"))
        extension = QStringLiteral("heic");
    else if (contentType == QLatin1String("video/mp4"))
        extension = QStringLiteral("mp4");
    else if (contentType == QLatin1String("video/quicktime"))
        extension = QStringLiteral("mov");
    return base + QLatin1Char('.') + extension;
}

QString sharedFileName(const QString &filename)
{
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_.-]+"));
    QString name = filename;
    // The slash is among the replaced characters, so the result is a single path component: "../a
    // b.jpg" becomes ".._a_b.jpg".
    name.replace(other, QStringLiteral("_"));
    // "." and ".." name the folder itself and its parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("kestrovane-media");
    // Cuts from the front: a name of 300 characters loses its first 45.
    if (name.size() > kLongestName)
        name = name.right(kLongestName); // keeps the extension
    return name;
}

SharedFile writeSharedFile(const QByteArray &bytes, const QString &contentType, const QString &filename)
{
    const QString base = sharedFilesDirectory();
    // The folders above the private one are the user's own (under the cache directory).
    if (!QDir().mkpath(QFileInfo(base).absolutePath()))
        fail();
    // mkpath stopped at the parent so that this last level is created with mode 0700 and checked
    // by its owner and type.
    ensurePrivateDirectory(base);
    // mkdtemp replaces the six X in this buffer, which afterwards holds the real folder name. A
    // new folder per copy lets two files of the same name exist side by side.
    QByteArray folder = QFile::encodeName(base + QStringLiteral("/XXXXXX"));
    if (!::mkdtemp(folder.data()))
        fail();
    const QString path = QFile::decodeName(folder) + QLatin1Char('/') + sharedFileName(filename);
    // O_EXCL makes the open fail if the name exists already, even as a link, so existing content
    // is never overwritten.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        fail();
    try {
        writeAll(fd, bytes);
        if (::fsync(fd) != 0)
            fail();
    } catch (...) {
        ::close(fd);
        throw;
    }
    // close can still report a write error, so its result counts. It stands outside the try block
    // so that the descriptor is not closed twice.
    if (::close(fd) != 0)
        fail();
    return {path, contentType};
}

QCoro::Task<void> shareMediaBytes(
    QByteArray bytes, QString contentType, QString filename, std::optional<QString> subject)
{
    if (bytes.isEmpty())
        co_return;
    const SharedFile file = writeSharedFile(bytes, contentType, filename);
    const QList<SharedFile> files{file};
    std::exception_ptr failure;
    try {
        co_await activeShareService().shareFiles(files, subject, subject);
    } catch (...) {
        // Held back so that the copy can be deleted before the error goes on to the caller. After
        // a successful share the copy stays, as the receiving program may still have to read it.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // The copy is in a folder of its own: both go.
    QDir(QFileInfo(file.path).absolutePath()).removeRecursively();
    // An ApiException keeps its own text; anything else is turned into one with shareFileFail.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        fail();
    }
}

QCoro::Task<bool> shareOrSaveMediaBytes(
    QWidget *context, QByteArray bytes, QString contentType, QString filename, std::optional<QString> subject)
{
    if (canShareFiles()) {
        co_await shareMediaBytes(std::move(bytes), std::move(contentType), std::move(filename), std::move(subject));
        co_return true;
    }
    if (bytes.isEmpty())
        co_return false;
    SaveFileRequest request;
    request.dialogTitle = UiCopy::t("saveCopy");
    request.suggestedName = sharedFileName(filename);
    // "reef.jpg" limits the dialog to jpg; a name without an extension sets no limit.
    const QString extension = QFileInfo(request.suggestedName).suffix();
    if (!extension.isEmpty())
        request.allowedExtensions = {extension};
    std::optional<QString> path;
    try {
        path = co_await pickSaveFilePath(context, request);
    } catch (...) {
        // The diver asked to keep the file: the failure says so.
        throw ApiException(UiCopy::t("saveFileFail"));
    }
    if (!path || path->isEmpty())
        co_return false;
    if (!writeWholeFile(*path, bytes))
        throw ApiException(UiCopy::t("saveFileFail"));
    co_return true;
}

QCoro::Task<TextShareEnd> shareOrCopyText(QString text, std::optional<QString> subject)
{
    if (canShareFiles()) {
        bool shared = false;
        try {
            // text is passed as a copy because the clipboard needs it if the service fails;
            // subject is not used again and can be moved.
            co_await activeShareService().shareFiles({}, std::move(subject), text);
            shared = true;
        } catch (...) {
            // The text still reaches the diver: it is copied instead.
        }
        if (shared)
            co_return TextShareEnd::Shared;
    }
    QGuiApplication::clipboard()->setText(text);
    co_return TextShareEnd::Copied;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    // Data goes to a temporary file that commit renames over path. If open or write fails, commit
    // is not reached and the destructor discards the temporary file, leaving an existing target
    // untouched.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void pruneSharedFiles(const QDateTime &olderThan)
{
    const QString base = sharedFilesDirectory();
    struct stat info
    {
    };
    // Only a real directory of this user's is looked into.
    if (::lstat(QFile::encodeName(base).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid())
        return;
    // Hidden and System bring dot files and broken links into the listing, which would otherwise
    // be left behind.
    const QDir directory(base);
    const QFileInfoList entries
        = directory.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // The entry's own time: a link's, not that of what it points to.
        struct stat own
        {
        };
        // An entry that cannot be examined is skipped, and one changed exactly at olderThan, in
        // whole seconds, is kept.
        if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &own) != 0
            || qint64(own.st_mtime) >= olderThan.toSecsSinceEpoch())
            continue;
        // isDir follows links, so the link test is needed: a link to a folder goes to the else
        // branch, which removes the link alone.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

void pruneSharedFiles()
{
    // The 12 hours become 43200 seconds, so a start at 15:00 UTC removes what was last changed
    // before 03:00.
    pruneSharedFiles(QDateTime::currentDateTimeUtc().addSecs(
        -std::chrono::duration_cast<std::chrono::seconds>(sharedFilesKeep).count()));
}

QCoro::Task<void> saveMediaBytes(QByteArray bytes, QString filename)
{
    ProcessRunner &runner = g_savedRunner ? *g_savedRunner : ProcessRunner::system();
    co_await saveMediaBytes(std::move(bytes), std::move(filename), runner);
}

// The coroutine holds just a reference to runner, which must stay alive until the task has
// finished.
QCoro::Task<void> saveMediaBytes(QByteArray bytes, QString filename, ProcessRunner &runner)
{
    if (bytes.isEmpty())
        co_return;
    // The fixed content type has no effect on the file: its name and extension come from filename,
    // and openSaved is given the path alone.
    const SharedFile file = writeSharedFile(bytes, QStringLiteral("image/png"), filename);
    co_await openSaved(file.path, runner);
}

QCoro::Task<void> openSaved(QString path)
{
    ProcessRunner &runner = g_savedRunner ? *g_savedRunner : ProcessRunner::system();
    co_await openSaved(std::move(path), runner);
}

QCoro::Task<void> openSaved(QString path, ProcessRunner &runner)
{
    const QStringList arguments{path};
    const ProcessOutcome outcome = co_await runner.run(QStringLiteral("xdg-open"), arguments, kOpenLimit);
    // What xdg-open prints and how it ends are its own; only a program that
    // could not be started at all is a failure.
    if (!outcome.started)
        fail();
}

QCoro::Task<std::optional<QByteArray>> loadMediaShareBytes(
    QString accessToken, HttpKestrovaneApi &api, LogbookMedia media, std::optional<QByteArray> fallback)
{
    std::optional<QByteArray> original;
    try {
        original = co_await api.getMediaBytes(accessToken, media.id, QStringLiteral("original"));
    } catch (...) {
        // Sharing offers what it has rather than an error.
    }
    // An empty original counts as missing, as does an empty fallback. The record's own bytes are
    // returned without that test.
    if (original && !original->isEmpty())
        co_return original;
    if (fallback && !fallback->isEmpty())
        co_return fallback;
    co_return media.bytes;
}
