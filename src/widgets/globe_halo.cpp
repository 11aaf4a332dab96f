#include "widgets/globe_halo.h"

#include "data/checked_round.h"

#include <QPainter>
#include <QRadialGradient>
#include <QRegion>

#include <algorithm>
#include <cmath>

GlobeHalo::GlobeHalo(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("globe-halo"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    applySide();
}

void GlobeHalo::setDiameter(qreal diameter)
{
    diameter = std::max<qreal>(diameter, 0);
    if (diameter == m_diameter)
        return;
    m_diameter = diameter;
    applySide();
}

void GlobeHalo::setZoom(double zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    applySide();
}

qreal GlobeHalo::side() const
{
    return m_diameter * sideFactor * std::exp2(m_zoom);
}

void GlobeHalo::centreOn(QPointF centre)
{
    move(QPointF(centre.x() - width() / 2.0, centre.y() - height() / 2.0).toPoint());
}

void GlobeHalo::applySide()
{
    const QPointF centre = QRectF(geometry()).center();
    const bool placed = width() > 0;
    const int edge = clampedRound<int>(std::ceil(side()));
    setFixedSize(edge, edge);
    // Only the ring is the halo's: the globe repaints it under every frame,
    // and the clear middle need not be painted at all.
    if (edge > 0) {
        const int inner = clampedRound<int>(std::floor(edge * 0.78));
        const int inset = (edge - inner) / 2;
        setMask(QRegion(0, 0, edge, edge, QRegion::Ellipse) - QRegion(inset, inset, inner, inner, QRegion::Ellipse));
    }
    // Growing or shrinking keeps the ring around the same centre.
    if (placed)
        centreOn(centre);
    update();
}

void GlobeHalo::paintEvent(QPaintEvent *)
{
    if (width() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, width(), height());
    const qreal radius = square.width() / 2;
    QRadialGradient glow(square.center(), radius);
    // The clear stops carry the ring's own hue, so no grey creeps into the
    // blend towards them.
    glow.setColorAt(0, QColor(0x3E, 0xC8, 0xFF, 0));
    glow.setColorAt(0.78, QColor(0x3E, 0xC8, 0xFF, 0));
    glow.setColorAt(0.86, QColor::fromRgba(0x223EC8FF));
    glow.setColorAt(0.91, QColor::fromRgba(0x553EC8FF));
    glow.setColorAt(0.96, QColor::fromRgba(0x2239A8FF));
    glow.setColorAt(1, QColor(0x39, 0xA8, 0xFF, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(square);
}
