/*
 * Asks the user for files to open or a path to save to, and turns picked images and videos into
 * accepted, compressed files. The public coroutines wrap each pick in a callable and hand it to
 * runNativePicker, which they await. The callable uses the active picker or chooser: an installed
 * replacement, or else the desktop one, which tries the portal before a Qt dialog. For images the
 * result then passes through pickedFilesFrom and applyClientCompress. Widgets are held in
 * QPointers across awaits, since they may be destroyed while a dialog is open.
 */
#include "media/pick_image.h"

#include "l10n/ui_copy.h"
#include "media/compress.h"
#include "media/portal_file_chooser.h"
#include "widgets/overlay_host.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <QCoro/QCoroFuture>

#include <QFuture>
#include <QPromise>

#include <memory>

namespace {

// The desktop's own open-file dialog: the XDG portal's chooser where a portal
// runs, else Qt's dialog, the one window of its own the app opens, opened
// window-modal and awaited on its finished signal. No nested event loop.
class DesktopFilePicker final : public FilePicker
{
public:
    // The request is taken by value so that it lives in the coroutine frame across the awaits. An
    // empty result means the user chose nothing; a file that could not be read is still in the
    // list, without bytes.
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *parent, FilePickRequest request) override
    {
        // The portal's chooser first: the desktop's own, also in a sandbox.
        PortalOpenRequest portal;
        portal.title = request.dialogTitle;
        portal.multiple = request.multiple;
        if (request.imagesOnly)
            portal.mimeTypes = {QStringLiteral("image/*")};
        for (const QString &extension : request.allowedExtensions)
            portal.globs << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
        // Taken before the first await: the parent may be destroyed while the portal's dialog is
        // open, and the raw pointer would then dangle.
        QPointer<QWidget> owner(parent);
        const PortalOpenResult chosen = co_await portalOpenFiles(portal);
        // Only an unavailable portal leads on to the Qt dialog. An available one without paths
        // ends the pick, so the user is not asked a second time.
        if (chosen.available) {
            if (!chosen.paths)
                co_return std::nullopt;
            co_return readAll(*chosen.paths, request.readLimit);
        }
        // When the parent has gone, the active window takes its place; that may be null, which
        // leaves the dialog without a parent.
        QWidget *window = owner ? owner->window() : QApplication::activeWindow();
        auto *dialog = new QFileDialog(window);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!request.dialogTitle.isEmpty())
            dialog->setWindowTitle(request.dialogTitle);
        if (request.imagesOnly) {
            dialog->setMimeTypeFilters({QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                QStringLiteral("image/webp"), QStringLiteral("image/heic"), QStringLiteral("image/heif"),
                QStringLiteral("image/gif"), QStringLiteral("image/bmp"), QStringLiteral("image/tiff")});
        } else {
            QStringList patterns;
            // Both cases are listed, so "jpg" gives "*.jpg *.JPG"; joined by spaces they form a
            // single filter.
            for (const QString &extension : request.allowedExtensions)
                patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
            dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
        }
        // The answer is taken when the dialog finishes; a dialog destroyed
        // with its window counts as cancelled, so the picker flag always clears.
        auto promise = std::make_shared<QPromise<QStringList>>();
        promise->start();
        QFuture<QStringList> answer = promise->future();
        // With the dialog as context object, this connection ends with the dialog, so the captured
        // pointer is valid whenever the lambda runs.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [promise, dialog](int outcome) {
            if (promise->future().isFinished())
                return;
            // A result is added only on acceptance. A future that finishes without one is how
            // cancelling reaches the code after the await.
            if (outcome == QDialog::Accepted)
                promise->addResult(dialog->selectedFiles());
            // Finished before the deletion is scheduled, so the destroyed handler below finds the
            // future done and leaves it alone.
            promise->finish();
            dialog->deleteLater();
        });
        // Captures the promise but not the dialog, which is already being torn down when this
        // signal comes.
        QObject::connect(dialog, &QObject::destroyed, [promise] {
            if (!promise->future().isFinished())
                promise->finish();
        });
        // open() returns at once; the coroutine is suspended on the future instead of blocking the
        // event loop.
        dialog->open();
        co_await answer;
        if (answer.resultCount() == 0)
            co_return std::nullopt;
        co_return readAll(answer.result(), request.readLimit);
    }

private:
    // Keeps one entry per path, in order, with the directory stripped from the name. The limit
    // applies to each file, not to their sum.
    static QList<PlatformFile> readAll(const QStringList &paths, qint64 limit)
    {
        QList<PlatformFile> files;
        for (const QString &path : paths)
            files.append({QFileInfo(path).fileName(), readPickedFile(path, limit)});
        return files;
    }
};

// The desktop's own save-file dialog: the portal's where one runs, else Qt's
// dialog in save mode, window-modal and awaited on its finished signal.
class DesktopSaveFileChooser final : public SaveFileChooser
{
public:
    // Yields only a path; nothing is created or written here. The flow mirrors pickFiles: portal
    // first, then a Qt dialog whose future finishes without a result when cancelled.
    QCoro::Task<std::optional<QString>> choosePath(QWidget *parent, SaveFileRequest request) override
    {
        PortalSaveRequest portal;
        portal.title = request.dialogTitle;
        portal.currentName = request.suggestedName;
        for (const QString &extension : request.allowedExtensions)
            portal.globs << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
        QPointer<QWidget> owner(parent);
        const PortalOpenResult chosen = co_await portalSaveFile(portal);
        if (chosen.available) {
            // An empty list counts as cancelled too, which also keeps first() from being called on
            // it.
            if (!chosen.paths || chosen.paths->isEmpty())
                co_return std::nullopt;
            co_return chosen.paths->first();
        }
        QWidget *window = owner ? owner->window() : QApplication::activeWindow();
        auto *dialog = new QFileDialog(window);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.dialogTitle.isEmpty())
            dialog->setWindowTitle(request.dialogTitle);
        if (!request.allowedExtensions.isEmpty()) {
            QStringList patterns;
            for (const QString &extension : request.allowedExtensions)
                patterns << QStringLiteral("*.") + extension;
            dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
            // A name typed without the extension still gets it.
            dialog->setDefaultSuffix(request.allowedExtensions.first());
        }
        if (!request.suggestedName.isEmpty())
            dialog->selectFile(request.suggestedName);
        // As with the open dialog: a dialog destroyed with its window counts
        // as cancelled, so the picker flag always clears.
        auto promise = std::make_shared<QPromise<QString>>();
        promise->start();
        QFuture<QString> answer = promise->future();
        QObject::connect(dialog, &QFileDialog::finished, dialog, [promise, dialog](int outcome) {
            if (promise->future().isFinished())
                return;
            const QStringList files = dialog->selectedFiles();
            if (outcome == QDialog::Accepted && !files.isEmpty())
                promise->addResult(files.first());
            promise->finish();
            dialog->deleteLater();
        });
        QObject::connect(dialog, &QObject::destroyed, [promise] {
            if (!promise->future().isFinished())
                promise->finish();
        });
        dialog->open();
        co_await answer;
        if (answer.resultCount() == 0)
            co_return std::nullopt;
        co_return answer.result();
    }
};

// Replacements for the desktop dialogs, null while none is installed. They are not owned here, so
// whoever sets one must keep it alive until it is replaced and the picks it started have ended.
FilePicker *g_picker = nullptr;
SaveFileChooser *g_saver = nullptr;

// Takes a QPointer by value, so a widget destroyed before this runs arrives as null. Cancelling
// and choosing nothing both come back as an empty list.
QCoro::Task<QList<PlatformFile>> pickImagesBody(QPointer<QWidget> context, bool allowVideo, bool multiple)
{
    FilePickRequest request;
    request.imagesOnly = !allowVideo;
    if (allowVideo)
        request.allowedExtensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
            QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("mp4"), QStringLiteral("mov")};
    request.multiple = multiple;
    // One byte past the video limit is enough to tell that a file is too large without reading the
    // rest. A video of 300,000,000 bytes is cut to 200,000,001 and still refused by
    // compressMediaItems, while one of exactly 200,000,000 is read whole and accepted.
    request.readLimit = MediaLimits::videoLimit + 1;
    const std::optional<QList<PlatformFile>> files = co_await activeFilePicker().pickFiles(context.data(), request);
    co_return files.value_or(QList<PlatformFile>{});
}

} // namespace

// Looked up again for each pick, so a replacement takes effect from the next call. Passing null to
// setActiveFilePicker brings the desktop picker back.
FilePicker &activeFilePicker()
{
    static DesktopFilePicker desktop;
    return g_picker ? *g_picker : desktop;
}

void setActiveFilePicker(FilePicker *picker)
{
    g_picker = picker;
}

SaveFileChooser &activeSaveFileChooser()
{
    static DesktopSaveFileChooser desktop;
    return g_saver ? *g_saver : desktop;
}

void setActiveSaveFileChooser(SaveFileChooser *chooser)
{
    g_saver = chooser;
}

// Returned by reference so that callers can both test and set the one flag for the whole process.
// It is a plain bool without a lock, so it belongs to a single thread.
bool &pick_detail::pickerOpen()
{
    static bool open = false;
    return open;
}

// Empty only when the file cannot be opened; an empty file gives an empty array. A positive limit
// cuts longer files off silently, so a caller that must notice this asks for one byte more than it
// accepts. Zero or less reads everything.
std::optional<QByteArray> readPickedFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return limit > 0 ? file.read(limit) : file.readAll();
}

// Goes by the extension alone, in any letter case; the bytes are not looked at. Names without an
// extension and those not listed count as JPEG.
QString pickedContentType(const QString &filename)
{
    const QString extension = fileExtension(filename);
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (extension == QLatin1String("heic"))
        return QStringLiteral("image/heic");
    if (extension == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    if (extension == QLatin1String("mov"))
        return QStringLiteral("video/quicktime");
    return QStringLiteral("image/jpeg");
}

QList<PickedImageFile> pickedFilesFrom(const QList<PlatformFile> &files)
{
    QList<PickedImageFile> picked;
    for (const PlatformFile &file : files) {
        // Files that could not be read and empty files are dropped without a message; the others
        // keep their order.
        if (!file.bytes || file.bytes->isEmpty())
            continue;
        picked.append({*file.bytes, file.name, pickedContentType(file.name)});
    }
    return picked;
}

// Refused files are missing from the returned list, and images may come back with new bytes, name
// and type. Without a context or an overlay host the sizes are still enforced, but no message is
// shown.
QList<PickedImageFile> applyClientCompress(QWidget *context, const QList<PickedImageFile> &files)
{
    QList<MediaCompressItem> items;
    items.reserve(files.size());
    for (const PickedImageFile &file : files)
        items.append({file.bytes, file.contentType, file.filename});
    const MediaCompressResult result = compressMediaItems(items);

    if (OverlayHost *host = context ? OverlayHost::of(context) : nullptr) {
        // At most one toast per batch, the most serious first: a refused video, another refused
        // file, then the warning. With videos of 250,000,000 and 15,000,000 bytes only the first
        // is reported, though the second is accepted and would alone have caused the warning.
        const char *key = nullptr;
        if (!result.tooLargeVideos.isEmpty())
            key = "errVideoTooLarge";
        else if (!result.tooLarge.isEmpty())
            key = "errMediaTooLarge";
        else if (!result.largeVideos.isEmpty())
            key = "warnMediaLarge";
        if (key) {
            Toast toast;
            toast.text = UiCopy::t(key);
            toast.key = QStringLiteral("media-size-toast");
            host->showToast(std::move(toast));
        }
    }

    QList<PickedImageFile> accepted;
    accepted.reserve(result.items.size());
    for (const CompressedMedia &item : result.items)
        accepted.append({item.bytes, item.filename, item.contentType});
    return accepted;
}

QCoro::Task<QList<PickedImageFile>> pickImages(QWidget *context, bool allowVideo, bool multiple)
{
    QPointer<QWidget> screen(context);
    // The callable is a local of this coroutine, so it stays alive until the await below is over.
    // It captures the QPointer, not the raw widget.
    const std::function<QCoro::Task<QList<PlatformFile>>()> body
        = [screen, allowVideo, multiple] { return pickImagesBody(screen, allowVideo, multiple); };
    const std::optional<QList<PlatformFile>> files = co_await runNativePicker(body);
    if (!files)
        co_return QList<PickedImageFile>{};
    const QList<PickedImageFile> picked = pickedFilesFrom(*files);
    // Nothing usable was picked, so compression and its toast are skipped.
    if (picked.isEmpty())
        co_return picked;
    // The widget may have gone during the pick; a null context then only suppresses the toast.
    co_return applyClientCompress(screen.data(), picked);
}

QCoro::Task<std::optional<QList<PlatformFile>>> pickPlatformFiles(
    QStringList allowedExtensions, QString dialogTitle, qint64 readLimit)
{
    FilePickRequest request;
    request.allowedExtensions = std::move(allowedExtensions);
    request.dialogTitle = std::move(dialogTitle);
    request.readLimit = readLimit;
    // The active window is read when the callable runs, not when it is made. pickFiles copies the
    // captured request into its own frame.
    const std::function<QCoro::Task<std::optional<QList<PlatformFile>>>()> body
        = [request] { return activeFilePicker().pickFiles(QApplication::activeWindow(), request); };
    // Two layers: the outer optional is empty when runNativePicker gives no result, the inner when
    // the picker reports no choice. The caller sees both as an empty result.
    const std::optional<std::optional<QList<PlatformFile>>> files = co_await runNativePicker(body);
    if (!files)
        co_return std::nullopt;
    co_return *files;
}

// Here too an empty answer from runNativePicker and a cancelled dialog look the same to the
// caller. Writing to the path is left to the caller.
QCoro::Task<std::optional<QString>> pickSaveFilePath(QWidget *context, SaveFileRequest request)
{
    QPointer<QWidget> screen(context);
    const std::function<QCoro::Task<std::optional<QString>>()> body
        = [screen, request] { return activeSaveFileChooser().choosePath(screen.data(), request); };
    const std::optional<std::optional<QString>> path = co_await runNativePicker(body);
    if (!path)
        co_return std::nullopt;
    co_return *path;
}
