#pragma once

#include <QProxyStyle>

// The application's style: Fusion, which follows the theme's palette, with
// the theme's scroll bars (10 px thick, rounded, thumb and track always drawn,
// no arrow buttons) and menu rows 48 px high.
//
// The wheel needs nothing of its own: a Qt scroll area that has nothing to
// scroll ignores the wheel, and the event travels on to the scroll area
// around it, so a short list inside a long form never swallows it.
class VelkoStyle : public QProxyStyle
{
    Q_OBJECT
public:
    VelkoStyle();

    int pixelMetric(
        PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
        const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
        const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
};
