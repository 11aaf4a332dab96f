#pragma once

// A soft-edged disc: the shadow or glow under a round pin or cell.

#include <QColor>
#include <QPointF>

class QPainter;

// Paints a circle of radius + spread around centre, its edge blurred over
// blur pixels (half inside, half outside). With no blur the disc is solid.
void paintSoftCircle(QPainter &p, QPointF centre, double radius, double spread, double blur, const QColor &colour);
