#pragma once

// The client's own size rules for picked files: videos above a hard limit are
// refused, large videos pass with a warning, other files above a hard limit
// are refused, and still images are shrunk to a bounded edge and re-encoded
// as JPEG when that pays. Runs synchronously, one file after another.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace MediaLimits {
constexpr qint64 videoLimit = 200'000'000; // longer videos are refused
constexpr qint64 videoWarning = 12'582'912; // longer accepted videos are named in largeVideos
constexpr qint64 fileLimit = 20'971'520; // longer images (after recompression) and other files are refused
constexpr qint64 recompressThreshold = 409'600; // images within the edge are re-encoded only above this
constexpr int longestEdge = 2048;
constexpr int jpegQuality = 80;
// The largest decoded image, in megabytes: room for a 50-megapixel photo in
// 32-bit colour, and a bound on what a hostile file can make us allocate.
constexpr int decodeLimitMb = 320;
} // namespace MediaLimits

// One file going into compressMediaItems.
struct MediaCompressItem
{
    QByteArray bytes;
    QString contentType;
    QString filename;
};

// One accepted file.
struct CompressedMedia
{
    QByteArray bytes;
    QString filename;
    QString contentType;

    friend bool operator==(const CompressedMedia &, const CompressedMedia &) = default;
};

// The outcome of one batch.
struct MediaCompressResult
{
    QList<CompressedMedia> items; // accepted files, in input order
    QStringList largeVideos; // accepted videos above the warning size
    QStringList tooLarge; // refused files that are not videos
    QStringList tooLargeVideos; // refused videos
};

MediaCompressResult compressMediaItems(const QList<MediaCompressItem> &items);

// The image shrunk to the longest edge (turned upright first, carrying its
// EXIF block with the orientation reset) and re-encoded as JPEG at quality 80
// when that pays; otherwise the input unchanged. Never throws: bytes that do
// not decode come back as they were.
CompressedMedia compressImageBytes(const QByteArray &bytes, const QString &contentType, const QString &filename);

// "reef.png" -> "reef.jpg"; blank -> "photo.jpg".
QString jpegFilename(const QString &name);

// The part of name after its last ".", lower-cased; empty when there is no
// "." or the name ends with it.
QString fileExtension(const QString &name);
