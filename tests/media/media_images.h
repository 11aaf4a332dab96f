#pragma once

// Photos the media tests make for themselves: encoded in memory, with the
// sizes, kinds and EXIF blocks a case needs.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

// A smooth picture (cheap to encode, small as JPEG) with a red top-left and
// a blue bottom-right corner, so turns and crops can be told apart.
inline QImage cornerImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 120, 160));
    gradient.setColorAt(1, QColor(200, 220, 120));
    painter.fillRect(image.rect(), gradient);
    const int cornerW = std::max(1, width / 8), cornerH = std::max(1, height / 8);
    painter.fillRect(0, 0, cornerW, cornerH, Qt::red);
    painter.fillRect(width - cornerW, height - cornerH, cornerW, cornerH, Qt::blue);
    return image;
}

// Random colour pixels: JPEG and PNG both stay large.
inline QImage noiseImage(int width, int height, QImage::Format format = QImage::Format_RGB32, quint32 seed = 7)
{
    QRandomGenerator random(seed);
    QImage image(width, height, format);
    if (format == QImage::Format_Mono) {
        for (int y = 0; y < height; ++y) {
            uchar *line = image.scanLine(y);
            for (int x = 0; x < image.bytesPerLine(); ++x)
                line[x] = uchar(random.bounded(256));
        }
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        return image;
    }
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

inline QByteArray encodeImage(const QImage &image, const char *format, int quality = -1)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return out;
}

inline QImage decodeImage(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

// Whether colour is near expected (JPEG blurs colours a little).
inline bool near(QColor colour, QColor expected, int slack = 60)
{
    return std::abs(colour.red() - expected.red()) <= slack && std::abs(colour.green() - expected.green()) <= slack
        && std::abs(colour.blue() - expected.blue()) <= slack;
}
