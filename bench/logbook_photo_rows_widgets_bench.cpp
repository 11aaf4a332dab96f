// Painting 20 framed logbook rows over their photos, scrolled by one row per
// frame, against the same rows painted from photos already scaled to their
// frames, in the same run. Each photo is decoded and scaled once for its
// frame; a paint only copies its pixels, so the ratio stays near 1.

#include "interleaved_ratio.h"

#include "api/http_api.h"
#include "offline/offline_engine.h"
#include "widgets/logbook_photo_frame.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <memory>
#include <vector>

namespace {

constexpr int kRows = 20;
constexpr int kPhotos = 40; // more photos than rows: scrolling brings new ones in
constexpr int kRowHeight = 64;
constexpr int kWidth = 380;

QByteArray seaPhoto(int seed)
{
    // A thumb-sized photo, as the byte cache's "thumb" variant gives.
    QImage image(96, 72, QImage::Format_RGB32);
    // The remainders keep red and green within 0 to 254 and blue within 120 to 239. The seed
    // shifts the channels, so the 40 photos all differ.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(
                x, y, qRgb((x * 3 + seed * 17) % 255, (y * 5 + seed * 29) % 255, 120 + (x + y + seed) % 120));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Both sides of the measurement call this, so the cost of the text weighs on each alike.
void drawTexts(QPainter &painter, const QRectF &card, const QColor &ink, const QColor &muted, int row)
{
    // A card of 364 by 56 leaves 336 by 40 for text: 20 for the title at the top, 18 for the
    // detail at the bottom, 2 between them.
    const QRectF text = card.adjusted(14, 8, -14, -8);
    QFont title;
    title.setPixelSize(15);
    title.setWeight(QFont::DemiBold);
    painter.setFont(title);
    painter.setPen(ink);
    painter.drawText(QRectF(text.left(), text.top(), text.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Blue Hole ") + QString::number(row));
    QFont detail;
    detail.setPixelSize(13);
    painter.setFont(detail);
    painter.setPen(muted);
    painter.drawText(QRectF(text.left(), text.bottom() - 18, text.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("#12 · 3 Mar 2026 · 18.4 m · 52 min"));
}

void BM_LogbookPhotoRows(benchmark::State &state)
{
    OfflineEngine offline;
    HttpKestrovaneApi api(offline);
    // Declared after the api the sources are built with, so they are destroyed before it.
    std::vector<std::unique_ptr<LogbookPhotoSource>> sources;
    std::vector<QImage> prescaled;
    const QSize framePixels(kWidth - 16, kRowHeight - 8);
    for (int i = 0; i < kPhotos; ++i) {
        const QByteArray bytes = seaPhoto(i);
        sources.push_back(
            std::make_unique<LogbookPhotoSource>(QStringLiteral("/media/m%1/content").arg(i), bytes, api));
        QImage image;
        image.loadFromData(bytes);
        // Scaling covers the frame and the copy cuts it to size: 96 by 72 becomes 364 by 273, of
        // which the top 56 lines stay. The format is the target's own, so painting needs no
        // conversion.
        prescaled.push_back(image.scaled(framePixels, Qt::KeepAspectRatioByExpanding)
                                .copy(QRect(QPoint(0, 0), framePixels))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    QImage target(kWidth, kRows * kRowHeight, QImage::Format_ARGB32_Premultiplied);
    const VelkoSurfaces theme = VelkoSurfaces::dark();
    // Each side counts its own frames. Both are called equally often, so they go through the same
    // photos.
    int workFrame = 0;
    int anchorFrame = 0;

    const auto work = [&] {
        // The painter ends with the call; the other side can then open its own on the same image,
        // which takes one painter at a time.
        QPainter painter(&target);
        for (int row = 0; row < kRows; ++row) {
            const QRectF card(8, row * kRowHeight + 4, kWidth - 16, kRowHeight - 8);
            // The index wraps round: in frame 39, row 5 shows photo 4. Each frame moves the photos
            // up one row.
            LogbookPhotoSource *source = sources[(row + workFrame) % kPhotos].get();
            const VelkoSurfaces text = paintLogbookFramedCard(painter, card, source, row == 3, std::nullopt, theme);
            drawTexts(painter, card, text.ink, text.mutedInk, row);
        }
        ++workFrame;
    };
    const auto anchor = [&] {
        QPainter painter(&target);
        for (int row = 0; row < kRows; ++row) {
            const QRectF card(8, row * kRowHeight + 4, kWidth - 16, kRowHeight - 8);
            // The clip must not outlast the photo and its shade, or it would also cut the ring and
            // the texts drawn after them.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addRoundedRect(card, 14, 14);
            painter.setClipPath(clip);
            // The image has exactly the card's size, so this copies pixels without scaling.
            painter.drawImage(card, prescaled[(row + anchorFrame) % kPhotos]);
            // The shade runs from alpha 230 at the left, where the texts start, to 179 at the
            // right.
            QLinearGradient shade(card.topLeft(), card.topRight());
            shade.setColorAt(0, QColor::fromRgba(0xE6071018));
            shade.setColorAt(1, QColor::fromRgba(0xB308141F));
            painter.fillRect(card, shade);
            painter.restore();
            if (row == 3) {
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(QColor(0x14, 0xB8, 0xA6), 1.6));
                // The inset is half the pen's width, which keeps the whole stroke inside the card;
                // the radius shrinks with it, from 14 to 13.2.
                painter.drawRoundedRect(card.adjusted(0.8, 0.8, -0.8, -0.8), 13.2, 13.2);
                painter.restore();
            }
            drawTexts(painter, card, Qt::white, QColor(255, 255, 255, 219), row);
        }
        ++anchorFrame;
    };
    // Every photo decoded and scaled once before measuring, as a list that has shown its rows.
    for (int i = 0; i < kPhotos; ++i) {
        // Frame f shows photos f to f + 19, so all 40 have been seen after 21 frames; after 40
        // both counters are back at photo 0.
        work();
        anchor();
    }
    // Ten frames make a round, and the counters give the time of one frame of 20 rows.
    bench::measureAgainstAnchor(state, 10, anchor, work);
}
BENCHMARK(BM_LogbookPhotoRows)->Unit(benchmark::kMicrosecond);

} // namespace
