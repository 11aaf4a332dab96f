/*
 * Paints and sizes a chip by hand and lets several chips share one pill. The setters store a value
 * and then call refresh(), which brings enabled state, focus, cursor, accessible name and geometry
 * in line with it and asks for a repaint. hasAction() decides between a live and an inert chip,
 * both for input and for colour. sizeHint() and paintEvent() build on the same labelFont(),
 * padding() and contentWidth(), so the room asked for is the room the drawing uses.
 */
#include "widgets/satellite_chip.h"

#include <cmath>

#include "data/checked_round.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStringBuilder>

namespace {

constexpr int kChipIconSize = 16;
constexpr int kIconGap = 6;

} // namespace

void satelliteChipDecoration(QPainter &painter, const QRectF &rect, const QWidget *themed)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(themed);
    QColor fill = surfaces.panelFill;
    fill.setAlphaF(fill.alphaF() * 0.92f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(surfaces.panelBorder, 1));
    painter.setBrush(fill);
    // Half a pixel in on each side, the 1 px pen runs along pixel centres: the line stays sharp
    // and inside rect.
    const QRectF pill = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2; // a corner radius of 999 is a full pill
    painter.drawRoundedRect(pill, radius, radius);
    painter.restore();
}

SatelliteChip::SatelliteChip(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setAttribute(Qt::WA_Hover);
    // The check keeps an empty m_onTap from being called, which would throw
    // std::bad_function_call.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (hasAction())
            m_onTap();
    });
    refresh();
}

void SatelliteChip::setLabel(const QString &label)
{
    setText(label);
    refresh();
}

void SatelliteChip::setIcon(std::optional<char16_t> icon)
{
    m_icon = icon;
    refresh();
}

void SatelliteChip::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    refresh();
}

void SatelliteChip::setChipEnabled(bool enabled)
{
    m_chipEnabled = enabled;
    refresh();
}

void SatelliteChip::setSelected(bool selected)
{
    m_selected = selected;
    // Selected text is bold, so the chip may grow wider: the geometry has to be renewed as well as
    // the colour.
    refresh();
}

void SatelliteChip::setGrouped(bool grouped)
{
    m_grouped = grouped;
    refresh();
}

void SatelliteChip::setExpand(bool expand)
{
    m_expand = expand;
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

bool SatelliteChip::hasAction() const
{
    return m_chipEnabled && bool(m_onTap);
}

QColor SatelliteChip::foreground() const
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    if (!hasAction())
        return surfaces.mutedInk;
    return m_selected ? kTeal : surfaces.ink;
}

void SatelliteChip::refresh()
{
    // A chip without an action takes neither clicks nor focus.
    setEnabled(hasAction());
    setFocusPolicy(hasAction() ? Qt::TabFocus : Qt::NoFocus);
    setCursor(hasAction() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(text());
    updateGeometry();
    update();
}

QFont SatelliteChip::labelFont() const
{
    QFont f = font();
    f.setPixelSize(m_grouped ? 11 : 12);
    f.setWeight(m_selected ? QFont::Bold : QFont::Medium);
    return f;
}

QMargins SatelliteChip::padding() const
{
    return m_grouped ? QMargins(8, 5, 8, 5) : QMargins(10, 6, 12, 6);
}

int SatelliteChip::contentWidth() const
{
    // Rounded up: eliding measures the label to the fraction of a pixel, so a
    // width rounded down would cut the last letters of a label that fits.
    int width = clampedRound<int>(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(text())));
    // A label 41.2 px wide counts as 42; with an icon the content is 42 + 16 + 6 = 64.
    if (m_icon)
        width += kChipIconSize + kIconGap;
    return width;
}

QSize SatelliteChip::sizeHint() const
{
    const QMargins pad = padding();
    // The taller of text and icon sets the height: text 15 px high beside an icon gives 16, and 28
    // with the 6 px paddings of an ungrouped chip.
    const int content = std::max(QFontMetrics(labelFont()).height(), m_icon ? kChipIconSize : 0);
    return {contentWidth() + pad.left() + pad.right(), content + pad.top() + pad.bottom()};
}

QSize SatelliteChip::minimumSizeHint() const
{
    return sizeHint();
}

void SatelliteChip::paintEvent(QPaintEvent *)
{
    const QColor colour = foreground();
    // The state layer of a tap: its strength, or 0 when none shows.
    const int layer = !hasAction() ? 0 : (isDown() ? 16 : ((underMouse() || hasFocus()) ? 8 : 0));
    // Spells out the values the drawing below reads, apart from the widget's size; selection comes
    // in through font and colour. Whatever new state changes the drawing belongs in here too.
    QString key = text() % QLatin1Char('|') % labelFont().key() % QLatin1Char('|') % QString::number(colour.rgba(), 16)
        % QLatin1Char('|') % QString::number(layer) % QLatin1Char('|') % QString::number(m_icon.value_or(0))
        % (m_grouped ? u"|g" : u"|") % (m_expand ? u"e" : u"");
    if (!m_grouped) {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        key += QLatin1Char('|') % QString::number(surfaces.panelFill.rgba(), 16) % QLatin1Char('|')
            % QString::number(surfaces.panelBorder.rgba(), 16);
    }
    QPainter painter(this);
    m_look.paint(painter, *this, key, [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF whole = rect();
        if (!m_grouped)
            satelliteChipDecoration(p, whole, this);
        if (layer > 0) {
            QColor fill = colour;
            fill.setAlphaF(float(layer) / 100.0f);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(whole, whole.height() / 2, whole.height() / 2);
        }
        const QMargins pad = padding();
        const QRect inner = rect().marginsRemoved(pad);
        // In an expanded chip 200 px wide inside, 64 px of content starts 68 px in. With too
        // little room the max() holds the start at the left edge and the label is elided.
        int x = m_expand ? inner.left() + std::max(0, (inner.width() - contentWidth()) / 2) : inner.left();
        p.setPen(colour);
        if (m_icon) {
            p.setFont(materialIconFont(kChipIconSize));
            p.drawText(QRect(x, inner.top(), kChipIconSize, inner.height()), Qt::AlignCenter, QString(QChar(*m_icon)));
            x += kChipIconSize + kIconGap;
        }
        p.setFont(labelFont());
        // QRect::right() is left + width - 1, hence the + 1. Without it the label would have one
        // pixel less than contentWidth() asked for and could be elided at its natural size.
        p.drawText(QRect(x, inner.top(), inner.right() - x + 1, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, inner.right() - x + 1));
    });
}

void SatelliteChip::enterEvent(QEnterEvent *event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void SatelliteChip::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

SatelliteChipGroup::SatelliteChipGroup(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Holds the group at its layout's size hint, so the pill follows when a chip is added or
    // changes width.
    row->setSizeConstraint(QLayout::SetFixedSize);
}

void SatelliteChipGroup::addChip(SatelliteChip *chip)
{
    // Before the chip joins the layout, so it is measured there with the small font and padding.
    chip->setGrouped(true);
    layout()->addWidget(chip);
}

void SatelliteChipGroup::paintEvent(QPaintEvent *)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    const QString key = QString::number(surfaces.panelFill.rgba(), 16) % QLatin1Char('|')
        % QString::number(surfaces.panelBorder.rgba(), 16);
    QPainter painter(this);
    m_look.paint(painter, *this, key, [this](QPainter &p) { satelliteChipDecoration(p, rect(), this); });
}
