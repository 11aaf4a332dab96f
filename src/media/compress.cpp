#include "media/compress.h"

#include "data/checked_round.h"
#include "media/exif_block.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace {

bool isVideo(const MediaCompressItem &item)
{
    if (item.contentType.toLower().startsWith(QLatin1String("video/")))
        return true;
    static const QStringList kinds{
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("webm")};
    return kinds.contains(fileExtension(item.filename));
}

bool isImage(const MediaCompressItem &item)
{
    if (item.contentType.toLower().startsWith(QLatin1String("image/")))
        return true;
    static const QStringList kinds{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("gif"),
        QStringLiteral("bmp")};
    return kinds.contains(fileExtension(item.filename));
}

// The size with its long edge brought to the limit, the other edge in proportion.
QSize boundedSize(QSize size)
{
    const int edge = MediaLimits::longestEdge;
    if (size.width() >= size.height())
        return {edge, std::max(1, clampedRound<int>(double(size.height()) * edge / size.width()))};
    return {std::max(1, clampedRound<int>(double(size.width()) * edge / size.height())), edge};
}

QByteArray encodeJpeg(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(MediaLimits::jpegQuality);
    if (!writer.write(image))
        return {};
    return out;
}

} // namespace

QString fileExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return name.mid(dot + 1).toLower();
}

QString jpegFilename(const QString &name)
{
    QString base = name.trimmed();
    if (base.isEmpty())
        return QStringLiteral("photo.jpg");
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        base.truncate(dot);
    return base + QStringLiteral(".jpg");
}

CompressedMedia compressImageBytes(const QByteArray &bytes, const QString &contentType, const QString &filename)
{
    const CompressedMedia unchanged{bytes, filename, contentType};
    if (bytes.isEmpty())
        return unchanged;

    QByteArray source = bytes; // shares the data; QBuffer needs a non-const array
    QBuffer buffer(&source);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Picked files are untrusted: a header may promise any size.
    reader.setAllocationLimit(MediaLimits::decodeLimitMb);
    // The phone's orientation is applied before scaling, so the photo arrives upright.
    reader.setAutoTransform(true);

    const QSize stored = reader.size(); // before turning; the long edge is the same
    bool scaled = false;
    if (stored.isValid() && std::max(stored.width(), stored.height()) > MediaLimits::longestEdge) {
        // JPEG decodes straight to a fraction of its size (and Qt finishes
        // the scale smoothly), so the full picture is never built.
        reader.setScaledSize(boundedSize(stored));
        reader.setQuality(100); // no fast, blocky decoding
        scaled = true;
    } else if (stored.isValid() && bytes.size() <= MediaLimits::recompressThreshold) {
        // Within the edge and small: it would pass unchanged however it decoded.
        return unchanged;
    }

    QImage image = reader.read();
    if (image.isNull())
        return unchanged;
    if (!scaled && std::max(image.width(), image.height()) > MediaLimits::longestEdge) {
        image = image.scaled(boundedSize(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled = true;
    }
    if (!scaled && bytes.size() <= MediaLimits::recompressThreshold)
        return unchanged;

    QByteArray jpeg = encodeJpeg(image);
    if (jpeg.isEmpty())
        return unchanged;
    // The time taken, the position and the camera travel on; the pixels are
    // upright now, so the orientation says so.
    QByteArray exif = jpegExifPayload(bytes);
    if (!exif.isEmpty()) {
        resetExifOrientation(exif);
        jpeg = withExifPayload(jpeg, exif);
    }
    if (!scaled && jpeg.size() >= bytes.size())
        return unchanged;
    return {jpeg, jpegFilename(filename), QStringLiteral("image/jpeg")};
}

MediaCompressResult compressMediaItems(const QList<MediaCompressItem> &items)
{
    MediaCompressResult result;
    for (const MediaCompressItem &item : items) {
        const qint64 length = item.bytes.size();
        if (isVideo(item)) {
            if (length > MediaLimits::videoLimit) {
                result.tooLargeVideos.append(item.filename);
                continue;
            }
            if (length > MediaLimits::videoWarning)
                result.largeVideos.append(item.filename);
            result.items.append({item.bytes, item.filename, item.contentType});
        } else if (isImage(item)) {
            CompressedMedia compressed = compressImageBytes(item.bytes, item.contentType, item.filename);
            if (compressed.bytes.size() > MediaLimits::fileLimit)
                result.tooLarge.append(item.filename);
            else
                result.items.append(std::move(compressed));
        } else if (length > MediaLimits::fileLimit) {
            result.tooLarge.append(item.filename);
        } else {
            result.items.append({item.bytes, item.filename, item.contentType});
        }
    }
    return result;
}
