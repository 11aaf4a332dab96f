#pragma once

// The photos a Diving Log SQL dump names on the local disk. The server imports
// the dump's dives but cannot reach the photos, which the dump only names by
// their paths; the logbook import finds them here before it uploads the dump,
// and uploads each photo to its imported dive afterwards.
//
// The dump's CREATE TABLE and INSERT statements are parsed, never executed.
// The reader keeps no photo bytes: a library of thousands of large photos
// would not fit in memory at once. Each photo is named by its path, checked
// (a regular file of 1 to 20,000,000 bytes whose first 12 bytes are PNG, JPEG
// or WEBP) and read only when it is uploaded (readLocalImportPhoto).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

// The largest photo taken from disk.
inline constexpr qint64 kDivingLogPhotoMaxBytes = 20'000'000;

// One photo file found for a dive.
struct LocalImportPhoto
{
    QString path; // the resolved path, as opened
    QString fileName; // the last part of the path
    QString mimeType; // "image/png", "image/jpeg" or "image/webp"
    qint64 size = 0; // bytes when it was checked

    friend bool operator==(const LocalImportPhoto &, const LocalImportPhoto &) = default;
};

struct DivingLogLocalMediaResult
{
    // By dive index: the position among the DL_Logbook rows that carry an
    // ID, counted from 0 in file order; the photos in file order.
    QMap<qint64, QList<LocalImportPhoto>> photosByDive;
    // Picture rows naming a file that could not be used.
    qint64 missing = 0;

    // The number of photos over all dives.
    qint64 embedded() const;
    // The folders the photos come from, each once, in the order first met, so
    // the import can say what it is about to upload.
    QStringList folders() const;
};

// A dump that cannot be read: an INSERT row without its closing parenthesis.
class DivingLogFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The photos of the dump in bytes, with relative paths looked up under
// baseFolder (the folder of the picked dump). Anything that is no Diving Log
// dump gives the empty result. Throws DivingLogFormatError for a cut-off
// INSERT row, and std::runtime_error with the system's words for a photo
// that exists but cannot be opened. Reads the first bytes of each photo only.
DivingLogLocalMediaResult readDivingLogLocalMedia(const QByteArray &bytes, const QString &baseFolder);

// The same, as the import awaits it.
QCoro::Task<DivingLogLocalMediaResult> collectDivingLogLocalMedia(QByteArray bytes, QString baseFolder);

// The bytes of a photo when it is uploaded, checked again as when it was
// found (it may have changed since): none when it is no longer a regular
// file of an allowed size and type.
std::optional<QByteArray> readLocalImportPhoto(const LocalImportPhoto &photo);
