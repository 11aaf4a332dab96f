// Writes the globe's day-side Earth (2048 x 1024, equirectangular) as the
// app's raw pixels: the given Blue Marble picture scaled down, or, without
// one, a plain generated picture of sea and land so the globe still has
// something to turn. The pixels are stored as the view samples them (opaque
// premultiplied ARGB32, this machine's byte order) after a header of four
// 32-bit words: width, height, bytes per line and the QImage format, so the
// app reads them in place with no decoding at start.
//
//   kestrovane-globe-texture OUTPUT [SOURCE]

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1024;

// Continents as a few soft blobs: enough to tell land from sea and north from south.
QImage generatedEarth()
{
    struct Blob
    {
        double lon, lat, rx, ry;
    };
    const Blob blobs[] = {{-100, 45, 35, 20}, {-75, 60, 25, 12}, {-60, -15, 18, 25}, {-68, -40, 8, 12},
        {15, 50, 25, 10}, {20, 5, 22, 28}, {45, 25, 15, 10}, {90, 50, 50, 18}, {100, 20, 20, 12}, {135, -25, 20, 12},
        {-40, 72, 12, 8}, {0, -80, 180, 8}};
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        const double lat = 90.0 - (y + 0.5) * 180.0 / kHeight;
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const double lon = (x + 0.5) * 360.0 / kWidth - 180.0;
            bool land = false;
            for (const Blob &b : blobs) {
                const double dx = (lon - b.lon) / b.rx;
                const double dy = (lat - b.lat) / b.ry;
                if (dx * dx + dy * dy < 1.0) {
                    land = true;
                    break;
                }
            }
            const double shade = 0.85 + 0.15 * std::cos(lat * 3.14159265 / 180.0);
            row[x] = land ? qRgb(int(96 * shade), int(128 * shade), int(72 * shade))
                          : qRgb(int(16 * shade), int(52 * shade), int(96 * shade));
        }
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT [SOURCE]\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QImage earth;
    if (argc > 2 && QFileInfo::exists(QString::fromLocal8Bit(argv[2]))) {
        QImageReader reader(QString::fromLocal8Bit(argv[2]));
        reader.setScaledSize(QSize(kWidth, kHeight));
        earth = reader.read();
        if (earth.isNull()) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[2], qPrintable(reader.errorString()));
            return 1;
        }
    } else {
        earth = generatedEarth();
    }
    earth = earth.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QDir().mkpath(QFileInfo(output).absolutePath());
    QSaveFile file(output);
    const std::uint32_t header[4] = {std::uint32_t(earth.width()), std::uint32_t(earth.height()),
        std::uint32_t(earth.bytesPerLine()), std::uint32_t(earth.format())};
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(reinterpret_cast<const char *>(header), sizeof header) == qint64(sizeof header);
    for (int y = 0; written && y < earth.height(); ++y) {
        written = file.write(reinterpret_cast<const char *>(earth.constScanLine(y)), earth.bytesPerLine())
            == earth.bytesPerLine();
    }
    if (!written || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
