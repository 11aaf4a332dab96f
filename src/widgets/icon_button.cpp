/*
 * Draws a fixed-size round button with one centred glyph and, beneath it, a translucent disc for
 * the pressed, hovered or focused state. The setters return early on an unchanged value and
 * otherwise repaint; a new padding also changes the fixed size.
 */
#include "widgets/icon_button.h"

#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"

#include <QPainter>

namespace {
constexpr int kIconSize = 24;
}

IconButton::IconButton(char16_t icon, int padding, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_padding(padding)
{
    setCursor(Qt::PointingHandCursor);
    // Focus by keyboard only, so the focus layer never lingers after a click.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
}

void IconButton::setIcon(char16_t icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void IconButton::setPadding(int padding)
{
    if (padding == m_padding)
        return;
    m_padding = padding;
    setFixedSize(sizeHint());
    update();
}

void IconButton::setInk(std::optional<QColor> ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    update();
}

QSize IconButton::sizeHint() const
{
    // Padding counts on both sides: the default 8 gives 24 + 2 × 8 = 40.
    const int side = kIconSize + 2 * m_padding;
    return {side, side};
}

void IconButton::paintEvent(QPaintEvent *)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over hover and focus, which share one strength; at 0 no disc is drawn.
    const qreal layer = isDown() ? 0.12 : (underMouse() || hasFocus()) ? 0.08 : 0;
    if (layer > 0) {
        QColor state = m_ink.value_or(surfaces.ink);
        state.setAlphaF(float(layer));
        painter.setPen(Qt::NoPen);
        painter.setBrush(state);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    QColor ink = m_ink.value_or(surfaces.ink);
    // This replaces the ink's own alpha, also that of a colour given to setInk.
    if (!isEnabled())
        ink.setAlphaF(0.38f);
    painter.setPen(ink);
    painter.setFont(materialIconFont(kIconSize));
    painter.drawText(rect(), Qt::AlignCenter, QString(QChar(m_icon)));
}

void IconButton::enterEvent(QEnterEvent *event)
{
    // The disc depends on underMouse() at paint time, so entering and leaving must each ask for a
    // repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}
