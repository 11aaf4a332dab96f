/*
 * Defines the light and dark colour sets, mixes them, and puts single colours on widgets. A widget
 * finds its set through the theme scope around it: of reads the controller's present surfaces,
 * target those of the theme it has chosen. Mixing two sets goes role by role through lerpColor, so
 * a new role must be added to light, dark and lerp alike.
 */
#include "theme/velko_surfaces.h"

#include "data/checked_round.h"
#include "theme/brand_colours.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

VelkoSurfaces VelkoSurfaces::light()
{
    // The values are ARGB with the opacity first: 0xC9 in panelFill is 201 of 255, about 79 %.
    return {
        .chipFill = QColor::fromRgba(0x66FFFFFF),
        .panelFill = QColor::fromRgba(0xC9F1F6FB),
        .panelBorder = QColor::fromRgba(0x8A6A8498),
        .ink = QColor::fromRgba(0xFF0B1C2C),
        .mutedInk = QColor::fromRgba(0xFF3A4E60),
        .accent = QColor::fromRgba(0xFF0B7C72),
        .bezelFill = QColor::fromRgba(0xB8EEF4FA),
        .selectedFill = QColor::fromRgba(0xFF0B1C2C),
        .onSelected = QColor(Qt::white),
    };
}

VelkoSurfaces VelkoSurfaces::dark()
{
    return {
        .chipFill = QColor::fromRgba(0x14101E2C),
        .panelFill = QColor::fromRgba(0x3D101E2C),
        .panelBorder = QColor::fromRgba(0x40D6EEFF),
        .ink = QColor::fromRgba(0xFFE8F1F8),
        .mutedInk = QColor::fromRgba(0xFF9BB0C3),
        .accent = kTeal,
        .bezelFill = QColor::fromRgba(0x24101E2C),
        // Night's navy would vanish on the dark glass: the deep teal stands out.
        .selectedFill = QColor::fromRgba(0xFF0B7C72),
        .onSelected = QColor(Qt::white),
    };
}

VelkoSurfaces VelkoSurfaces::target(const QWidget *widget)
{
    if (const ThemeController *theme = ThemeScope::maybeOf(widget))
        return theme->theme().surfaces;
    return light();
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // setPalette sends a palette change event, so a caller that recolours its text in answer to
    // one would otherwise set it off again.
    if (palette.color(QPalette::WindowText) == color)
        return;
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void setInkStyleSheet(QWidget *widget, const QColor &colour, InkGround ground)
{
    // HexArgb keeps the opacity in the written colour; the default name format drops it.
    QString rule = QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb));
    if (ground == InkGround::Transparent)
        rule += QStringLiteral(" background: transparent;");
    // The whole sheet is compared and replaced, so other rules set on the widget itself do not
    // survive. Skipping an equal sheet saves Qt from styling the widget again.
    if (widget->styleSheet() != rule)
        widget->setStyleSheet(rule);
}

void inkText(QWidget *widget, const QColor &colour, InkGround ground)
{
    setTextColor(widget, colour);
    setInkStyleSheet(widget, colour, ground);
}

QLabel *plainTextLabel(
    const QString &key, const QString &text, qreal px, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(int(px + 0.5));
    // QFont takes whole pixels only. A px of 13.5 becomes 10.125 points, which replaces the pixel
    // size set above and is 13.5 px again at 96 dots per inch.
    if (px != qreal(int(px)))
        font.setPointSizeF(px * 0.75);
    font.setWeight(weight);
    label->setFont(font);
    label->setText(text);
    setTextColor(label, colour);
    return label;
}

VelkoSurfaces VelkoSurfaces::of(const QWidget *widget)
{
    if (const ThemeController *theme = ThemeScope::maybeOf(widget))
        return theme->surfaces();
    return light();
}

VelkoSurfaces VelkoSurfaces::lerp(const VelkoSurfaces &other, double t) const
{
    return {
        .chipFill = lerpColor(chipFill, other.chipFill, t),
        .panelFill = lerpColor(panelFill, other.panelFill, t),
        .panelBorder = lerpColor(panelBorder, other.panelBorder, t),
        .ink = lerpColor(ink, other.ink, t),
        .mutedInk = lerpColor(mutedInk, other.mutedInk, t),
        .accent = lerpColor(accent, other.accent, t),
        .bezelFill = lerpColor(bezelFill, other.bezelFill, t),
        .selectedFill = lerpColor(selectedFill, other.selectedFill, t),
        .onSelected = lerpColor(onSelected, other.onSelected, t),
    };
}

QColor lerpColor(const QColor &from, const QColor &to, double t)
{
    // Clamped first, so an overshooting t yields an end colour and not one beyond it. From 0 to
    // 200 at t = 0.25 a channel comes to 50.
    t = std::clamp(t, 0.0, 1.0);
    const auto channel = [t](int a, int b) { return std::clamp(clampedRound<int>(a + (b - a) * t), 0, 255); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
        channel(from.alpha(), to.alpha()));
}

QColor denserPanel(const QColor &color, double lessTransparent)
{
    const double alpha = color.alphaF();
    QColor result = color;
    // Closes a share of the gap to opaque: 0.5 with a share of 0.2 gives 0.5 + 0.2 * 0.5 = 0.6,
    // and an opaque colour stays at 1.
    result.setAlphaF(float(std::clamp(alpha + lessTransparent * (1 - alpha), 0.0, 1.0)));
    return result;
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor errorColour(const VelkoSurfaces &surfaces)
{
    // The theme is told by its ink: light ink means a dark ground. The dark set's ink has a
    // lightness of about 0.94, the light set's about 0.11.
    return surfaces.ink.lightnessF() > 0.5 ? QColor::fromRgb(0xF87171) : QColor::fromRgb(0xD32F2F);
}
