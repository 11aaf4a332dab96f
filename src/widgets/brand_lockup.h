#pragma once

#include <QMargins>
#include <QPixmap>
#include <QWidget>

// The product's wordmark at a given height, inside its padding. Under a dark
// palette a near-white backing lies behind it, so the dark lettering stays
// legible; under a light one the backing is transparent.
class BrandLockup : public QWidget
{
    Q_OBJECT
public:
    // height: 44 on the sign-in card and in the navigation rail, 40 in the top
    // bar (36 there when the window is narrower than 520).
    explicit BrandLockup(int height = 44, QWidget *parent = nullptr);

    void setLockupHeight(int height);
    int lockupHeight() const { return m_height; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static const QMargins padding;
    // Decodes the wordmark ahead of its first showing (once per process).
    static void prepare();

protected:
    void changeEvent(QEvent *event) override;

private:
    int m_height;
    QWidget *m_wordmark = nullptr;
};
