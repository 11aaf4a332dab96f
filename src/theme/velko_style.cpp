/*
 * Replaces Fusion's scroll bar geometry and painting, raises menu rows and outlines dark tick
 * boxes; other requests go on to the base style. Qt asks subControlRect where the parts of a bar
 * lie when it handles the mouse, and drawComplexControl asks it too, so the thumb that is seen is
 * the thumb that is grabbed. The style holds no state: sizes come from the constants and the
 * option passed in, and colours from that option's palette.
 */
#include "theme/velko_style.h"

#include "theme/velko_surfaces.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

constexpr int kThickness = 10;
constexpr qreal kEndRadius = 6;
constexpr int kMinimumThumb = 24;

} // namespace

// QProxyStyle takes ownership of the style created here.
VelkoStyle::VelkoStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{ }

int VelkoStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return kThickness;
    case PM_ScrollBarSliderMin:
        return kMinimumThumb;
    // No overlap: the bars stand beside the content of a scroll area, not over it.
    case PM_ScrollView_ScrollBarOverlap:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect VelkoStyle::subControlRect(
    ComplexControl control, const QStyleOptionComplex *option, SubControl subControl, const QWidget *widget) const
{
    // The cast gives null for an option of another type, and the base style then answers.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    // The whole length is track: no arrow buttons.
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect track = bar->rect;
    const int length = horizontal ? track.width() : track.height();
    // Widened before the subtraction, since two int ends can lie further apart than an int can
    // hold.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // The thumb takes the share of the track that one page has of the whole content (range plus
    // one page). With a length of 200, a range of 300 and a page of 100 it is 200 * 100 / 400 = 50
    // px; a range of 9900 would give 2 px, which is raised to 24.
    int thumb = length;
    if (range > 0)
        thumb = int(std::max<qint64>(kMinimumThumb, qint64(length) * bar->pageStep / (range + bar->pageStep)));
    // A track shorter than the minimum thumb is filled by it, so length - thumb below cannot go
    // negative.
    thumb = std::min(thumb, length);
    // The value range maps to the free length, not the whole track: with 200 - 50 = 150 px free,
    // the maximum puts the thumb flush with the end.
    const int start
        = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb, bar->upsideDown);
    const auto span = [&](int from, int size) {
        return horizontal ? QRect(track.x() + from, track.y(), size, track.height())
                          : QRect(track.x(), track.y() + from, track.width(), size);
    };
    QRect result;
    switch (subControl) {
    case SC_ScrollBarGroove:
        result = track;
        break;
    case SC_ScrollBarSlider:
        result = span(start, thumb);
        break;
    case SC_ScrollBarSubPage:
        result = span(0, start);
        break;
    case SC_ScrollBarAddPage:
        result = span(start + thumb, length - start - thumb);
        break;
    default:
        break;
    }
    // The pieces are laid out from left to right; this mirrors them within the bar for a
    // right-to-left layout.
    return visualRect(bar->direction, bar->rect, result);
}

void VelkoStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QColor ink = bar->palette.color(QPalette::WindowText);
    // Half a pixel in on each side, so that the 1 px outline falls on whole pixels inside the bar.
    const QRectF track = QRectF(bar->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // At most half the shorter side: a bar 10 px thick leaves 9 px here, so the radius is 4.5 and
    // not 6.
    const qreal radius = std::min(kEndRadius, std::min(track.width(), track.height()) / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(withAlpha(ink, 0.10), 1));
    painter->setBrush(withAlpha(ink, 0.04));
    painter->drawRoundedRect(track, radius, radius);
    if (bar->maximum > bar->minimum) {
        // Without the test for the slider, a press on the bare track would darken the thumb as
        // well.
        const bool pressed = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
        const bool hovered = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_MouseOver);
        const QRectF thumb = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(1, 1, -1, -1);
        const qreal thumbRadius = std::min(kEndRadius, std::min(thumb.width(), thumb.height()) / 2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(ink, pressed ? 0.6 : hovered ? 0.48 : 0.34));
        painter->drawRoundedRect(thumb, thumbRadius, thumbRadius);
    }
    painter->restore();
}

QSize VelkoStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (item && item->menuItemType != QStyleOptionMenuItem::Separator && result.height() < 48) {
            // Fusion draws the check column 0.79 times as wide as the row is
            // high, but sizes the row for a column of its own height: the
            // taller row needs that much more width, or its text is elided.
            const int column = [](int height) { return std::max(int(height * 0.79), 21); }(result.height());
            // A row of 26 px has a column of max(20, 21) = 21 px; at 48 px it is 37, so the row
            // grows 16 px wider.
            result.rwidth() += std::max(0, int(48 * 0.79) - column);
            result.setHeight(48);
        }
    }
    return result;
}

void VelkoStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // Fusion outlines a tick box a shade darker than the window; on a dark
    // box that shade disappears, so there the outline takes the text's ink.
    if (element != PE_IndicatorCheckBox || option->palette.color(QPalette::Base).lightness() >= 128)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(withAlpha(option->palette.color(QPalette::Text), 0.6), 1));
    // An outline with a 1 px pen covers one pixel more than the rectangle's width and height,
    // hence the shrinking by one to stay inside the box.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}
