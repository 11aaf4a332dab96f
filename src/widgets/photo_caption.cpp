/*
 * Draws a label's text over a dark backdrop made of two blurred shadows and an outline. paintEvent
 * renders the glyphs once into a transparent image, passes that to softShadow for each shadow, and
 * keeps the combined result for later paints. softShadow works on the alpha channel alone and
 * colours it at the end, so the colour of the glyphs it is given does not matter.
 */
#include "widgets/photo_caption.h"

#include "data/checked_round.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One box pass of the given radius over an alpha plane, along rows
// (stride 1) or columns (stride width).
void boxPass(std::vector<float> &alpha, int width, int height, int radius, bool alongRows)
{
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const int step = alongRows ? 1 : width;
    const int window = 2 * radius + 1;
    // Each line is copied first: results go back into alpha while the window still needs the old
    // values.
    std::vector<float> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const int start = alongRows ? l * width : l;
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = alpha[size_t(start + i * step)];
        // A running sum over the window; outside the picture counts as clear.
        float sum = 0;
        for (int i = 0; i < std::min(radius, length); ++i)
            sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            if (i + radius < length)
                sum += line[size_t(i + radius)];
            if (i - radius - 1 >= 0)
                sum -= line[size_t(i - radius - 1)];
            alpha[size_t(start + i * step)] = sum / float(window);
        }
    }
}

} // namespace

QImage softShadow(const QImage &glyphs, double blur, QColor colour)
{
    const QImage source = glyphs.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * size_t(width) + size_t(x)] = qAlpha(row[x]);
    }
    // A blur radius stands for a Gaussian of sigma 0.57735 radius + 0.5; three
    // box passes of the width that gives that sigma come close to it.
    const double sigma = 0.57735 * blur * source.devicePixelRatio() + 0.5;
    // At ratio 1, blur 2 gives sigma 1.65, width 3.46 and radius 1; blur 10 gives sigma 6.27,
    // width 12.59 and radius 6.
    const double boxWidth = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    const int radius = std::max(1, clampedRound<int>((boxWidth - 1.0) / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, width, height, radius, true);
        boxPass(alpha, width, height, radius, false);
    }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(source.devicePixelRatio());
    const QRgb premultiplied = qPremultiply(colour.rgba());
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = std::clamp(clampedRound<int>(alpha[size_t(y) * size_t(width) + size_t(x)]), 0, 255);
            // Scaling all four premultiplied channels by the same alpha keeps the pixel
            // premultiplied. A colour alpha of 242 with a = 128 gives 121.
            row[x] = qRgba(qRed(premultiplied) * a / 255, qGreen(premultiplied) * a / 255,
                qBlue(premultiplied) * a / 255, qAlpha(premultiplied) * a / 255);
        }
    }
    return out;
}

void PhotoCaption::paintEvent(QPaintEvent *)
{
    const QRect area = contentsRect();
    // The same flags and area serve the backdrop and the text, so that both break and align alike.
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    const qreal ratio = devicePixelRatioF();
    // The text colour is not compared, because the backdrop does not depend on it.
    if (m_backdrop.isNull() || m_backdropText != text() || m_backdropSize != size() || m_backdropFont != font()) {
        QImage glyphs(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        glyphs.setDevicePixelRatio(ratio);
        glyphs.fill(Qt::transparent);
        {
            // This painter must end before glyphs is read, which is why it has a block of its own.
            QPainter g(&glyphs);
            g.setFont(font());
            g.setPen(Qt::black);
            g.drawText(area, flags, text());
        }
        m_backdrop = QImage(glyphs.size(), QImage::Format_ARGB32_Premultiplied);
        m_backdrop.setDevicePixelRatio(ratio);
        m_backdrop.fill(Qt::transparent);
        QPainter b(&m_backdrop);
        // Painted from the back forwards: wide shadow, tight shadow, then the outline.
        b.drawImage(QPointF(), softShadow(glyphs, wideShadow.blur, QColor::fromRgba(wideShadow.colour)));
        b.drawImage(QPointF(), softShadow(glyphs, tightShadow.blur, QColor::fromRgba(tightShadow.colour)));
        for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            b.drawImage(offset, glyphs);
        m_backdropText = text();
        m_backdropSize = size();
        m_backdropFont = font();
    }
    QPainter p(this);
    p.drawImage(QPointF(), m_backdrop);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(area, flags, text());
}
