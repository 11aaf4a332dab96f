/*
 * Paints a rounded translucent panel over a blurred part of the backdrop behind it. paintEvent
 * layers blur, fill and border along one shared outline, taking its colours from the surfaces in
 * effect at that moment. The setters store a value and ask for a repaint, while the backdrop is
 * looked up on first need and its change signal triggers further repaints.
 */
#include "theme/glass_panel.h"

#include "theme/atmosphere_backdrop.h"
#include "theme/velko_surfaces.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

QPainterPath roundedPath(const QRectF &rect, const CornerRadii &radii)
{
    // No radius may exceed half the shorter side, or neighbouring arcs would overlap: on a 100 by
    // 40 rectangle a radius of 30 becomes 20.
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    const auto clamp = [limit](qreal r) { return std::clamp(r, 0.0, limit); };
    const qreal tl = clamp(radii.topLeft), tr = clamp(radii.topRight);
    const qreal br = clamp(radii.bottomRight), bl = clamp(radii.bottomLeft);
    QPainterPath path;
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    // Qt measures angles anticlockwise from three o'clock, so the sweep of -90 follows the outline
    // clockwise, here from the top of the corner to its right side.
    path.arcTo(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr, 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    path.arcTo(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    path.arcTo(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    path.arcTo(rect.left(), rect.top(), 2 * tl, 2 * tl, 180, -90);
    path.closeSubpath();
    return path;
}

GlassPanel::GlassPanel(qreal blurSigma, QWidget *parent)
    : QWidget(parent)
    , m_blurSigma(blurSigma)
    , m_fillRole(&VelkoSurfaces::panelFill)
{ }

void GlassPanel::setRadii(const CornerRadii &radii)
{
    m_radii = radii;
    update();
}

// A colour set here wins over the role's fill and over setDenser; an empty optional brings the
// role's fill back.
void GlassPanel::setFill(std::optional<QColor> fill)
{
    m_fill = std::move(fill);
    update();
}

void GlassPanel::setDenser(std::optional<double> lessTransparent)
{
    m_denser = lessTransparent;
    update();
}

void GlassPanel::setFillRole(QColor VelkoSurfaces::*role)
{
    // A fixed fill would hide the new role in paintEvent, so it is cleared.
    m_fill.reset();
    m_fillRole = role;
    update();
}

QPainterPath GlassPanel::outline() const
{
    // Half a pixel in, so the one-pixel border lies on whole pixels.
    return roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radii);
}

AtmosphereBackdrop *GlassPanel::backdrop()
{
    // A backdrop once found is kept until the panel's parent changes; if none was found, the next
    // call searches again.
    if (!m_backdropLooked || !m_backdrop) {
        m_backdropLooked = true;
        // Drops the old connection first, so the panel neither follows a former backdrop nor gets
        // connected twice to the same one.
        if (m_backdrop)
            disconnect(m_backdrop, nullptr, this, nullptr);
        m_backdrop = AtmosphereBackdrop::findFor(this);
        if (m_backdrop)
            connect(m_backdrop, &AtmosphereBackdrop::backdropChanged, this, qOverload<>(&QWidget::update));
    }
    return m_backdrop;
}

void GlassPanel::paintEvent(QPaintEvent *)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    const QPainterPath path = outline();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The blur stays inside the rounded outline; without one nothing is
    // clipped and nothing behind the panel is touched.
    if (m_blurSigma > 0) {
        if (AtmosphereBackdrop *behind = backdrop())
            behind->paintBlurredBehind(painter, this, path, m_blurSigma);
    }
    // The role is a pointer to a member, resolved against the current surfaces on each paint, so a
    // theme change needs no call to the panel's setters.
    const QColor roleFill = m_denser ? denserPanel(surfaces.*m_fillRole, *m_denser) : surfaces.*m_fillRole;
    painter.fillPath(path, m_fill.value_or(roleFill));
    painter.strokePath(path, QPen(surfaces.panelBorder, 1));
}

void GlassPanel::changeEvent(QEvent *event)
{
    // A new parent can mean another backdrop, so the next blurred paint looks again.
    if (event->type() == QEvent::ParentChange)
        m_backdropLooked = false;
    QWidget::changeEvent(event);
}

void GlassPanel::moveEvent(QMoveEvent *event)
{
    // What lies behind the panel changed with its place.
    if (m_blurSigma > 0)
        update();
    QWidget::moveEvent(event);
}
