#pragma once

// The image work of the rotate-and-crop sheet: quarter turns, a crop in
// fractions of the turned picture, PNG encoding. Synchronous; failures throw
// std::runtime_error.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

// The picture turned by quarterTurns × 90° clockwise (as seen on screen); the
// same image for a multiple of four.
QImage rotateUiImage(const QImage &image, int quarterTurns);

// The part of image inside crop (fractions 0..1 of its width and height),
// rounded half away from zero, at least one pixel; the same image when that is
// all of it.
QImage cropUiImage(const QImage &image, const QRectF &crop);

// PNG bytes of image; throws "png encode failed" when the encoder gives nothing.
QByteArray encodePng(const QImage &image);

// Turn, then crop the turned picture, then PNG.
QByteArray applyImageAdjust(const QRectF &crop, int quarterTurns, const QImage &image);

// The first frame of encoded bytes, upright by its EXIF orientation, within
// the decode limit of picked files; none when it does not decode.
std::optional<QImage> decodeUiImage(const QByteArray &bytes);

// "reef.jpg" -> "reef.png"; blank -> "photo.png".
QString pngFilename(const QString &name);
