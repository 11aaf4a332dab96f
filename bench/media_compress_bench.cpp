// Recompressing a 24-megapixel camera JPEG for upload, against the plain way
// of doing the same with Qt on the same bytes: full decode, smooth scale to
// 2,048 pixels, JPEG at quality 80. The ratio of the two is reported.

#include "media/compress.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

// A photo-like 6,000 × 4,000 JPEG: soft gradients with sensor-like noise.
const QByteArray &cameraJpeg()
{
    static const QByteArray bytes = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 6000, 4000);
        gradient.setColorAt(0, QColor(10, 60, 110));
        gradient.setColorAt(0.6, QColor(30, 140, 170));
        gradient.setColorAt(1, QColor(220, 200, 150));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        QRandomGenerator random(24);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = int(random.bounded(17)) - 8;
                const QRgb p = line[x];
                line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                    std::clamp(qBlue(p) + n, 0, 255));
            }
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(92);
        writer.write(image);
        return out;
    }();
    return bytes;
}

// The honest anchor: what recompressing costs without scaled decoding.
QByteArray plainRecompress(const QByteArray &bytes)
{
    const QImage full = QImage::fromData(bytes);
    const QImage scaled = full.scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    writer.write(scaled);
    return out;
}

void BM_PlainDecodeScaleEncode(benchmark::State &state)
{
    const QByteArray &bytes = cameraJpeg();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRecompress(bytes));
}
BENCHMARK(BM_PlainDecodeScaleEncode)->Unit(benchmark::kMillisecond);

void BM_CompressImageBytes(benchmark::State &state)
{
    const QByteArray &bytes = cameraJpeg();
    for (auto _ : state)
        benchmark::DoNotOptimize(compressImageBytes(bytes, QStringLiteral("image/jpeg"), QStringLiteral("a.jpg")));
}
BENCHMARK(BM_CompressImageBytes)->Unit(benchmark::kMillisecond);

// Both on the same bytes, alternating, so the machine's load hits both alike;
// "ratio" is compressImageBytes' time over the anchor's (at most 1.1 wanted).
void BM_CompressRatioToPlain(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QByteArray &bytes = cameraJpeg();
    Clock::duration ours{}, anchor{};
    for (auto _ : state) {
        const auto a = Clock::now();
        benchmark::DoNotOptimize(compressImageBytes(bytes, QStringLiteral("image/jpeg"), QStringLiteral("a.jpg")));
        const auto b = Clock::now();
        benchmark::DoNotOptimize(plainRecompress(bytes));
        const auto c = Clock::now();
        ours += b - a;
        anchor += c - b;
    }
    state.counters["ratio"]
        = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(anchor).count();
}
BENCHMARK(BM_CompressRatioToPlain)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
