/*
 * Fills a circle of radius + spread whose edge fades from the colour to clear, or stays hard
 * without a blur.
 */
#include "widgets/soft_circle.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

void paintSoftCircle(QPainter &p, QPointF centre, double radius, double spread, double blur, const QColor &colour)
{
    const double r = radius + spread;
    p.setPen(Qt::NoPen);
    if (blur <= 0) {
        p.setBrush(colour);
        p.drawEllipse(centre, r, r);
        return;
    }
    const double outer = r + blur / 2;
    // A circle of 10 with blur 6 is solid to 7 and clear at 13; the clamp keeps the stop from
    // going below 0.
    const double inner = std::max(0.0, r - blur / 2);
    QRadialGradient gradient(centre, outer);
    QColor clear = colour;
    clear.setAlpha(0);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(inner / outer, colour);
    gradient.setColorAt(1, clear);
    p.setBrush(gradient);
    p.drawEllipse(centre, outer, outer);
}
