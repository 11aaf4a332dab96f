/*
 * Turns, crops and encodes pictures in memory. applyImageAdjust runs the steps in a fixed order,
 * turn before crop, because the crop fractions refer to the turned picture. decodeUiImage supplies
 * an upright picture under the same allocation limit as compression.
 */
#include "media/image_adjust.h"

#include "data/checked_round.h"
#include "media/compress.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <stdexcept>

QImage rotateUiImage(const QImage &image, int quarterTurns)
{
    // The remainder of a negative number is negative in C++, so 4 is added: -1 becomes 3, a turn
    // of 270° clockwise.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0)
        return image;
    // Qt turns clockwise on screen (y grows downwards); quarter turns are exact.
    return image.transformed(QTransform().rotate(90.0 * turns));
}

QImage cropUiImage(const QImage &image, const QRectF &crop)
{
    const int width = image.width(), height = image.height();
    if (width <= 0 || height <= 0)
        return image;
    // std::round rounds halves away from zero.
    const auto round = [](double value) { return clampedRound<int>(value); };
    // Stopping at width - 1 leaves room for one pixel, which keeps the bounds of the width clamp
    // below in order. For a width of 1001 and a crop from 0.25 to 0.75, x is 250 (from 250.25) and
    // w is 501 (from 500.5).
    const int x = std::clamp(round(crop.left() * width), 0, width - 1);
    const int y = std::clamp(round(crop.top() * height), 0, height - 1);
    const int w = std::clamp(round((crop.right() - crop.left()) * width), 1, width - x);
    const int h = std::clamp(round((crop.bottom() - crop.top()) * height), 1, height - y);
    if (x == 0 && y == 0 && w == width && h == height)
        return image;
    return image.copy(x, y, w, h);
}

QByteArray encodePng(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (image.isNull() || !writer.write(image) || out.isEmpty())
        throw std::runtime_error("png encode failed");
    return out;
}

QByteArray applyImageAdjust(const QRectF &crop, int quarterTurns, const QImage &image)
{
    // The turned and cropped copies are values: they go when this returns or throws.
    const QImage turned = rotateUiImage(image, quarterTurns);
    return encodePng(cropUiImage(turned, crop));
}

std::optional<QImage> decodeUiImage(const QByteArray &bytes)
{
    QByteArray source = bytes;
    QBuffer buffer(&source);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(MediaLimits::decodeLimitMb);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QString pngFilename(const QString &name)
{
    QString base = name.trimmed();
    if (base.isEmpty())
        return QStringLiteral("photo.png");
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A leading dot is not taken for an extension: ".reef" becomes ".reef.png", not ".png".
    if (dot > 0)
        base.truncate(dot);
    return base + QStringLiteral(".png");
}
