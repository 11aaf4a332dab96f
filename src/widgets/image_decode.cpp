/*
 * Decodes picture bytes within a memory limit, resolves data and asset addresses, and keeps a
 * scaled copy of a picture for painting. decodePicture and the two address functions check their
 * input first and answer a failed check with a null image or no value, so callers test the result.
 * CoverPicture::draw turns a logical box into device pixels and asks scaledTo, which scales the
 * source again when that size differs from the kept copy.
 */
#include "widgets/image_decode.h"

#include "data/checked_round.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

QImage decodePicture(const QByteArray &bytes, DecodeSize size)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // A picture that does not say its size is refused: its decode could not be bounded.
    if (!full.isValid() || full.isEmpty())
        return {};
    // The limit applies to the full size even when a smaller decode is asked for. The cast makes
    // the whole product 64-bit; 8192 x 4096 needs exactly 128 MiB and still passes.
    if (qint64(full.width()) * full.height() * 4 > kMaxDecodeBytes)
        return {};
    QSize target = full;
    if (size.width > 0 && size.width < full.width())
        target = QSize(size.width, std::max(1, clampedRound<int>(double(full.height()) * size.width / full.width())));
    if (!size.cover.isEmpty()) {
        // A 4000 x 3000 picture covering 100 x 100 becomes 133 x 100. When a width is asked for as
        // well, the smaller of the two sizes wins.
        const QSize covering = full.scaled(size.cover, Qt::KeepAspectRatioByExpanding);
        if (covering.width() < target.width())
            target = covering;
    }
    if (target != full)
        reader.setScaledSize(target);
    QImage image = reader.read();
    return image;
}

std::optional<QByteArray> dataAddressBytes(const QString &address)
{
    const QString text = address.trimmed();
    if (!text.startsWith(QLatin1String("data:")))
        return std::nullopt;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    // "data:,..." has no type to speak of and counts as a comma at the start.
    if (comma <= 5)
        return std::nullopt;
    // Measured before the Base64 part is copied and decoded, so an overlong address costs neither.
    const qsizetype length = text.size() - comma - 1;
    if (length > kMaxDataAddressLength)
        return std::nullopt;
    const QByteArray encoded = text.mid(comma + 1).toLatin1();
    const auto result = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

std::optional<QString> assetResourcePath(const QString &address)
{
    QString path = address.trimmed();
    if (!path.startsWith(QLatin1String("asset:")))
        return std::nullopt;
    path = path.mid(6);
    if (path.startsWith(QLatin1String("assets/")))
        path = path.mid(7);
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QLatin1Char(':')))
        return std::nullopt;
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        // A doubled or trailing slash shows up here as an empty segment.
        if (segment.isEmpty() || segment == QLatin1String("..") || segment == QLatin1String("."))
            return std::nullopt;
    }
    return QStringLiteral(":/assets/") + path;
}

const QImage &CoverPicture::scaledTo(QSize devicePixels) const
{
    if (m_source.isNull() || devicePixels.isEmpty()) {
        m_scaled = QImage();
        return m_scaled;
    }
    if (m_scaled.size() == devicePixels)
        return m_scaled;
    const Qt::TransformationMode mode = m_smooth ? Qt::SmoothTransformation : Qt::FastTransformation;
    const QImage covering = m_source.scaled(devicePixels, Qt::KeepAspectRatioByExpanding, mode);
    // Centres the cut: 400 x 300 covering 100 x 100 is scaled to 133 x 100, and the copy starts 16
    // pixels in from the left.
    const QPoint offset((covering.width() - devicePixels.width()) / 2, (covering.height() - devicePixels.height()) / 2);
    m_scaled = covering.copy(QRect(offset, devicePixels)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return m_scaled;
}

void CoverPicture::draw(QPainter &painter, const QRectF &box) const
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(std::max(1, clampedRound<int>(std::ceil(box.width() * ratio))),
        std::max(1, clampedRound<int>(std::ceil(box.height() * ratio))));
    const QImage &picture = scaledTo(pixels);
    if (!picture.isNull())
        painter.drawImage(box, picture);
}
