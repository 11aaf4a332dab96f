#pragma once

#include <QWidget>

#include <optional>

class MfaQrImage;
class QLabel;
class QToolButton;

// The two-factor set-up panel: a hint, the QR code on a white card, and the
// key to type in by hand behind an expandable row.
class MfaQrPanel : public QWidget
{
    Q_OBJECT
public:
    MfaQrPanel(
        std::optional<QString> qrPng, QString otpauthUrl, QString manualKey, QString hint, QWidget *parent = nullptr);

    MfaQrImage *image() const { return m_image; }

private:
    MfaQrImage *m_image = nullptr;
    QToolButton *m_manualToggle = nullptr;
    QLabel *m_manualValue = nullptr;
};
