#pragma once

// Type sizes are given in logical pixels, as the screens are laid out, so a
// text keeps its size against the boxes around it whatever the font's
// point size.

#include <QFont>
#include <QWidget>

// base at pixelSize, in weight.
inline QFont pixelFont(QFont base, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    base.setPixelSize(pixelSize);
    base.setWeight(weight);
    return base;
}

// widget's font at pixelSize, in weight.
inline QFont pixelFont(const QWidget *widget, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    return pixelFont(widget->font(), pixelSize, weight);
}
