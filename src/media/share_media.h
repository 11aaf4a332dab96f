#pragma once

// The small file layer behind every share and save action on a photo, video
// or rendered card: a file name for a medium, a private copy on disk, the
// desktop's share service, and the default program for saved files.
//
// Files are written under a directory only this user can enter (0700, owned by
// the user, not a link), each in a new subdirectory of its own, created
// exclusively and 0600: a shared temp directory would let another user plant
// a link there or read the photos. Every failure reaches the caller as an
// ApiException with the text shareFileFail.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class HttpKestrovaneApi;
class ProcessRunner;
class QWidget;
struct LogbookMedia;

// A file handed to the share service.
struct SharedFile
{
    QString path;
    QString contentType;
};

// The desktop's service for sharing files with other programs. Tests install a fake.
class ShareService
{
public:
    virtual ~ShareService() = default;
    // Throws when the files cannot be shared.
    virtual QCoro::Task<void> shareFiles(
        QList<SharedFile> files, std::optional<QString> subject, std::optional<QString> text)
        = 0;
};

// The service in use. This desktop has no way to share files with another
// program, so the built-in one refuses; tests install another (nullptr goes
// back to the built-in one).
ShareService &activeShareService();
void setActiveShareService(ShareService *service);
// Whether files can be shared at all: false with the built-in service, where
// Share offers saving instead.
bool canShareFiles();

// What opens saved files (xdg-open through the system's runner unless set;
// tests install their own, nullptr goes back).
void setSavedFileRunner(ProcessRunner *runner);

// Where the private copies go: the application's cache directory, "share",
// unless set (tests).
QString sharedFilesDirectory();
void setSharedFilesDirectory(const QString &directory);

// "Wreck dive at Bonaire" as image/jpeg -> "Wreck-dive-at-Bonaire.jpg".
QString shareMediaFilename(const QString &contentType, const QString &title);

// The name a file is written under: runs of anything but ASCII letters,
// digits, "_", "." and "-" become one "_"; never a name that leaves its folder.
QString sharedFileName(const QString &filename);

// Writes bytes to a new private file named after filename and flushes it to
// disk. Throws ApiException (shareFileFail) on any failure.
SharedFile writeSharedFile(const QByteArray &bytes, const QString &contentType, const QString &filename);

// Nothing for empty bytes; otherwise a private copy handed to the share
// service, with subject as its subject and text. A refused share deletes its
// copy again: a full-size photo is not left behind for nothing.
QCoro::Task<void> shareMediaBytes(
    QByteArray bytes, QString contentType, QString filename, std::optional<QString> subject = std::nullopt);

// What every Share of a file does on this desktop: shares where a share
// service exists, else saves the file where the diver chooses (the save
// dialog of pickSaveFilePath, the desktop portal's where it runs), named
// filename to begin with. False when the dialog was cancelled or another
// picker is open. Throws ApiException: shareFileFail from the service,
// saveFileFail when the dialog failed or the file could not be written.
QCoro::Task<bool> shareOrSaveMediaBytes(QWidget *context, QByteArray bytes, QString contentType, QString filename,
    std::optional<QString> subject = std::nullopt);

// How a Share of a text or a link ended.
enum class TextShareEnd { Shared, Copied };

// What every Share of a text or a link does on this desktop: hands it to the
// share service where one exists, else copies it to the clipboard (the
// caller says so). Never fails: a refused service falls back to the copy.
QCoro::Task<TextShareEnd> shareOrCopyText(QString text, std::optional<QString> subject = std::nullopt);

// Writes bytes to path as a whole: beside it first and renamed over it, so
// an existing file is replaced whole or not at all. False on any failure.
bool writeWholeFile(const QString &path, const QByteArray &bytes);

// Removes what earlier runs left in the shared files' directory: files and
// folders last changed before olderThan (a program they were handed to has
// long read them). Errors are ignored; a link is removed, never followed.
void pruneSharedFiles(const QDateTime &olderThan);
// At the start: everything older than sharedFilesKeep.
void pruneSharedFiles();
inline constexpr std::chrono::hours sharedFilesKeep{12};

// Nothing for empty bytes; otherwise a private copy opened in the desktop's
// default program, from which the user keeps it.
QCoro::Task<void> saveMediaBytes(QByteArray bytes, QString filename);
QCoro::Task<void> saveMediaBytes(QByteArray bytes, QString filename, ProcessRunner &runner);

// Opens a file in the desktop's default program: xdg-open with the path as
// its one argument, no shell, awaited until it exits.
QCoro::Task<void> openSaved(QString path);
QCoro::Task<void> openSaved(QString path, ProcessRunner &runner);

// The best bytes of a library medium for sharing: its "original" bytes, else
// the fallback when one is given and not empty, else the bytes the record
// holds. Never fails: a refused or failed fetch falls back the same way.
QCoro::Task<std::optional<QByteArray>> loadMediaShareBytes(
    QString accessToken, HttpKestrovaneApi &api, LogbookMedia media, std::optional<QByteArray> fallback = std::nullopt);
