// The previews of a moment's new photos: six 12-megapixel camera JPEGs
// decoded to cover their 72 px tiles (decodePicture, as BytesThumb does),
// against decoding the same files at full size, the way a plain image load
// would before scaling them down. The ratio of the two is reported.

#include "interleaved_ratio.h"
#include "widgets/image_decode.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Six different photo-like 4,000 × 3,000 JPEGs: gradients with sensor noise.
const QList<QByteArray> &cameraJpegs()
{
    static const QList<QByteArray> photos = [] {
        QList<QByteArray> out;
        for (int n = 0; n < 6; ++n) {
            QImage image(4000, 3000, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 4000, 3000);
            gradient.setColorAt(0, QColor(10 + 20 * n, 60, 110));
            gradient.setColorAt(0.6, QColor(30, 140 - 10 * n, 170));
            gradient.setColorAt(1, QColor(220, 200, 150 + 10 * n));
            painter.fillRect(image.rect(), gradient);
            painter.end();
            QRandomGenerator random(quint32(12 + n));
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int noise = int(random.bounded(17)) - 8;
                    const QRgb p = line[x];
                    line[x] = qRgb(std::clamp(qRed(p) + noise, 0, 255), std::clamp(qGreen(p) + noise, 0, 255),
                        std::clamp(qBlue(p) + noise, 0, 255));
                }
            }
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(90);
            writer.write(image);
            out.append(bytes);
        }
        return out;
    }();
    return photos;
}

void BM_MomentPreviewsAgainstFullDecode(benchmark::State &state)
{
    const QList<QByteArray> &photos = cameraJpegs();
    qint64 kept = 0;
    const auto full = [&] {
        for (const QByteArray &bytes : photos)
            kept += QImage::fromData(bytes).width();
    };
    const auto previews = [&] {
        for (const QByteArray &bytes : photos)
            kept += decodePicture(bytes, {.cover = QSize(72, 72)}).width();
    };
    bench::measureAgainstAnchor(state, 1, full, previews);
    benchmark::DoNotOptimize(kept);
    state.counters["target_ratio"] = 0.25;
}
BENCHMARK(BM_MomentPreviewsAgainstFullDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
