#pragma once

// Taking photos, videos and other files from the user's disk. Every file
// picker of the application runs through runNativePicker, so only one is open
// at a time; every pick of photos and videos goes through the size limits and
// recompression of media/compress.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

// A picked, recompressed or cropped file ready for upload.
struct PickedImageFile
{
    QByteArray bytes;
    QString filename; // without directory
    QString contentType;

    friend bool operator==(const PickedImageFile &, const PickedImageFile &) = default;
};
Q_DECLARE_METATYPE(PickedImageFile)

// One file the desktop's picker gave back: its name without directory and
// its content (none when it could not be read).
struct PlatformFile
{
    QString name;
    std::optional<QByteArray> bytes;
};

struct FilePickRequest
{
    bool imagesOnly = false; // the picker's own image type; else allowedExtensions
    QStringList allowedExtensions; // without dots
    bool multiple = false;
    QString dialogTitle; // empty: the picker's own
    // Longer files are read only this far: enough to refuse them by their
    // length without holding all of them.
    qint64 readLimit = 0; // 0: whole files
};

// The desktop file picker. Tests install a fake.
class FilePicker
{
public:
    virtual ~FilePicker() = default;
    // The chosen files in the picker's order, or none when cancelled. May throw.
    virtual QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *parent, FilePickRequest request) = 0;
};

// The picker in use: the desktop's own unless a test installed another.
FilePicker &activeFilePicker();
// nullptr goes back to the desktop's own.
void setActiveFilePicker(FilePicker *picker);

struct SaveFileRequest
{
    QString dialogTitle;
    QString suggestedName; // the file name the dialog proposes
    QStringList allowedExtensions; // without dots
};

// The desktop's save-file dialog: where the diver wants a file written. It
// writes nothing itself. Tests install a fake.
class SaveFileChooser
{
public:
    virtual ~SaveFileChooser() = default;
    // The chosen path, or none when cancelled. May throw.
    virtual QCoro::Task<std::optional<QString>> choosePath(QWidget *parent, SaveFileRequest request) = 0;
};

// The chooser in use: the desktop's own unless a test installed another.
SaveFileChooser &activeSaveFileChooser();
// nullptr goes back to the desktop's own.
void setActiveSaveFileChooser(SaveFileChooser *chooser);

namespace pick_detail {
bool &pickerOpen();
} // namespace pick_detail

// Runs one file-picker interaction: none at once, calling nothing, when
// another is open; otherwise body's result. The flag is cleared whatever the
// body does, and its errors pass through unchanged.
template <typename T> QCoro::Task<std::optional<T>> runNativePicker(std::function<QCoro::Task<T>()> body)
{
    if (pick_detail::pickerOpen())
        co_return std::nullopt;
    pick_detail::pickerOpen() = true;
    std::optional<T> result;
    try {
        result = co_await body();
    } catch (...) {
        pick_detail::pickerOpen() = false;
        throw;
    }
    pick_detail::pickerOpen() = false;
    co_return result;
}

// The content type a picked file travels with, by its extension.
QString pickedContentType(const QString &filename);

// Photos (and videos when allowed) from the disk, held to the size limits and
// recompressed; empty when cancelled or another picker is open. Messages about
// refused or large files show on context's window while it exists.
QCoro::Task<QList<PickedImageFile>> pickImages(QWidget *context, bool allowVideo = false, bool multiple = false);

// Exactly one file with one of the extensions, with its content (read only
// this far when readLimit is given); none when cancelled or another picker is
// open.
QCoro::Task<std::optional<QList<PlatformFile>>> pickPlatformFiles(
    QStringList allowedExtensions, QString dialogTitle = {}, qint64 readLimit = 0);

// Where to save a file, asked on context's window: none when cancelled or
// another picker (open or save) is open. A failing dialog throws.
QCoro::Task<std::optional<QString>> pickSaveFilePath(QWidget *context, SaveFileRequest request);

// The size rules and recompression on picked files; at most one message per
// batch on context's window (none without a context).
QList<PickedImageFile> applyClientCompress(QWidget *context, const QList<PickedImageFile> &files);

// Picked records of the files that have content, in order (empty files are
// left out without a word).
QList<PickedImageFile> pickedFilesFrom(const QList<PlatformFile> &files);

// Reads a file the user chose, at most limit bytes (0: whole); none when it
// cannot be read.
std::optional<QByteArray> readPickedFile(const QString &path, qint64 limit);
