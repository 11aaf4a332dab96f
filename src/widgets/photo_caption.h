#pragma once

// Text laid over a photo: drawn in the label's text colour with a black
// outline (the glyphs at four 1-pixel offsets) over two soft black shadows,
// so that it reads on any picture.

#include <QImage>
#include <QLabel>

class PhotoCaption : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The shadows: a tight one (0xF2000000, blur 2) and a wide one
    // (0xB3000000, blur 10). The blur is a radius in pixels.
    struct Shadow
    {
        QRgb colour;
        double blur;
    };
    static constexpr Shadow tightShadow{0xF2000000, 2};
    static constexpr Shadow wideShadow{0xB3000000, 10};

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The outline and the shadows as one picture, kept while the text, the
    // font and the size stay the same.
    QImage m_backdrop;
    QString m_backdropText;
    QSize m_backdropSize;
    QFont m_backdropFont;
};

// The alpha of glyphs blurred over blur pixels (three box passes, close to a
// Gaussian of that radius) and painted in colour.
QImage softShadow(const QImage &glyphs, double blur, QColor colour);
