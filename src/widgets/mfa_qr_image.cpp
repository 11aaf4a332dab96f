#include "widgets/mfa_qr_image.h"

#include "theme/material_icons.h"
#include "widgets/qr_screen_brightness.h"

#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>

#include <qrencode.h>

#include <memory>

namespace {

constexpr int quietZone = 10;

// The code's modules, one pixel each, black on white; a null image when the
// text does not fit into any version.
QImage encodeModules(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 asks for the smallest version that holds the text; the string
    // form mixes numeric, alphanumeric and byte segments to get there, and
    // only a text with a NUL in it has to go as raw bytes.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(utf8.contains('\0')
            ? QRcode_encodeData(
                int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0, QR_ECLEVEL_L)
            : QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1),
        &QRcode_free);
    if (!code)
        return {};
    const int width = code->width;
    QImage modules(width, width, QImage::Format_Grayscale8);
    for (int y = 0; y < width; ++y) {
        uchar *line = modules.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = (code->data[y * width + x] & 1) ? 0 : 255;
    }
    return modules;
}

} // namespace

std::optional<QByteArray> decodeQrPng(const std::optional<QString> &qrPng)
{
    if (!qrPng || qrPng->isEmpty())
        return std::nullopt;
    const qsizetype comma = qrPng->indexOf(QLatin1Char(','));
    const QByteArray text = (comma >= 0 ? qrPng->mid(comma + 1) : *qrPng).trimmed().toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

MfaQrImage::MfaQrImage(std::optional<QString> qrPng, QString data, int size, QWidget *parent)
    : QWidget(parent)
    , m_side(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("QR"));
    setCode(std::move(qrPng), std::move(data));
}

MfaQrImage::~MfaQrImage()
{
    if (m_holding)
        QrScreenBrightness::instance().release();
}

void MfaQrImage::setCode(std::optional<QString> qrPng, QString data)
{
    QImage image;
    if (const auto bytes = decodeQrPng(qrPng))
        image.loadFromData(*bytes);
    m_image = image;
    // Bytes that are base64 but no image fall back to the drawn code too.
    m_modules = m_image.isNull() && !data.trimmed().isEmpty() ? encodeModules(data.trimmed()) : QImage();
    updateHold();
    update();
}

MfaQrImage::Shows MfaQrImage::shows() const
{
    if (!m_image.isNull())
        return Shows::Image;
    return m_modules.isNull() ? Shows::Placeholder : Shows::DrawnCode;
}

void MfaQrImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows and hides come from the window system (minimising);
    // the application state covers those.
    if (!event->spontaneous()) {
        m_onScreen = true;
        updateHold();
    }
}

void MfaQrImage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        m_onScreen = false;
        updateHold();
    }
}

void MfaQrImage::updateHold()
{
    const bool hold = m_onScreen && shows() != Shows::Placeholder;
    if (hold == m_holding)
        return;
    m_holding = hold;
    if (hold)
        QrScreenBrightness::instance().acquire();
    else
        QrScreenBrightness::instance().release();
}

void MfaQrImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF square(0, 0, m_side, m_side);
    switch (shows()) {
    case Shows::Image: {
        // Scaled to fit without smoothing, so the modules stay sharp.
        const QSizeF fitted = QSizeF(m_image.size()).scaled(square.size(), Qt::KeepAspectRatio);
        const QRectF target(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(target, m_image);
        break;
    }
    case Shows::DrawnCode: {
        painter.fillRect(square, Qt::white);
        const QRectF modules = square.adjusted(quietZone, quietZone, -quietZone, -quietZone);
        if (modules.width() > 0)
            painter.drawImage(modules, m_modules);
        break;
    }
    case Shows::Placeholder: {
        QColor ink(Qt::black);
        ink.setAlphaF(0.54);
        painter.setFont(materialIconFont(72));
        painter.setPen(ink);
        painter.drawText(QRectF(square.center() - QPointF(36, 36), QSizeF(72, 72)), Qt::AlignCenter,
            QString(QChar(MaterialIcon::qrCode)));
        break;
    }
    }
}

void QrCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(0x14000000), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}
