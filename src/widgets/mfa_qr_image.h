#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

// The bytes of a PNG sent as a data URL or as plain base64: everything up to
// and including the first comma is cut off and the rest decoded. Nothing for
// an empty text, a text that is not base64, or an empty result.
std::optional<QByteArray> decodeQrPng(const std::optional<QString> &qrPng);

// A QR code in a square of the given side. It shows the server's PNG when one
// is given and decodes; otherwise it draws data as a QR code (white
// background, 10 px quiet zone, the smallest version that fits,
// error-correction level L, square black modules); with neither, a QR-code
// icon. While it shows a code on screen it holds the screen brightness up.
class MfaQrImage : public QWidget
{
    Q_OBJECT
public:
    MfaQrImage(std::optional<QString> qrPng, QString data, int size, QWidget *parent = nullptr);
    ~MfaQrImage() override;

    void setCode(std::optional<QString> qrPng, QString data);

    // What it shows: the server's image, a drawn code, or the placeholder icon.
    enum class Shows { Image, DrawnCode, Placeholder };
    Shows shows() const;

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateHold();

    int m_side;
    QImage m_image; // the server's PNG, decoded
    QImage m_modules; // one pixel per module of the drawn code
    bool m_onScreen = false;
    bool m_holding = false;
};

// The white card a code sits on, whatever the theme: rounded by 16, with a
// hairline border, so the code reads on a dark sheet too.
class QrCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
