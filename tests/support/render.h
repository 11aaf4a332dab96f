#pragma once

// Draws a widget the way it paints itself, on a transparent image, so tests
// can read the colours a person would see.

#include <QImage>
#include <QLayout>
#include <QWidget>

inline QImage renderOf(QWidget *widget)
{
    widget->ensurePolished();
    if (widget->layout())
        widget->layout()->activate();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

inline bool isColour(QRgb pixel, QRgb expected, int tolerance = 24)
{
    return qAbs(qRed(pixel) - qRed(expected)) <= tolerance && qAbs(qGreen(pixel) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(pixel) - qBlue(expected)) <= tolerance && qAlpha(pixel) > 200;
}
