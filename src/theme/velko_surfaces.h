#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

// The theme's own colours, read by almost every screen: nine roles in a fixed
// order. Light text over photos is a copy with ink and mutedInk replaced.
struct VelkoSurfaces
{
    QColor chipFill; // small tiles and stat chips
    QColor panelFill; // default fill of glass panels
    QColor panelBorder; // outline of glass panels
    QColor ink; // primary text and icons
    QColor mutedInk; // secondary text and icons
    QColor accent; // accent text, links and marks
    QColor bezelFill; // the shell's bezel and sheet backgrounds
    QColor selectedFill; // a chosen tile among its siblings (today's forecast day)
    QColor onSelected; // text and icons on selectedFill

    static VelkoSurfaces light();
    static VelkoSurfaces dark();

    // The surfaces of the theme in effect at widget; the light ones when no
    // theme is in effect there.
    static VelkoSurfaces of(const QWidget *widget);
    // The surfaces the theme at widget is heading to, never a step of its
    // transition: for labels, which take their colour once per change.
    static VelkoSurfaces target(const QWidget *widget);

    // Each role interpolated channel by channel between this (t = 0) and
    // other (t = 1).
    VelkoSurfaces lerp(const VelkoSurfaces &other, double t) const;

    friend bool operator==(const VelkoSurfaces &, const VelkoSurfaces &) = default;
};

// Colour interpolation of each ARGB channel, t clamped to 0..1.
QColor lerpColor(const QColor &from, const QColor &to, double t);

// color with its opacity a raised to a + lessTransparent × (1 − a), for panels
// that must hide more of what lies behind them.
QColor denserPanel(const QColor &color, double lessTransparent = 0.2);

// colour with its opacity set to alpha (0 to 1).
QColor withAlpha(QColor colour, qreal alpha);

// The red of an error line, lighter on the dark theme, where the plain red
// cannot be read.
QColor errorColour(const VelkoSurfaces &surfaces);

// Gives a widget's text (a label's) the colour; nothing happens when it has it.
void setTextColor(QWidget *widget, const QColor &color);

// What a widget's own style sheet of inkText does to its ground.
enum class InkGround { Kept, Transparent };

// Gives a widget's text the colour in a style sheet of its own, which a
// style sheet around it (a sheet's or a page's) cannot override, where the
// palette alone would be; Transparent also clears a ground such a sheet would
// paint. Nothing happens when the widget has that sheet.
void setInkStyleSheet(QWidget *widget, const QColor &colour, InkGround ground = InkGround::Kept);

// The colour in the widget's palette and in its own style sheet alike.
void inkText(QWidget *widget, const QColor &colour, InkGround ground = InkGround::Kept);

// A wrapping label of plain text, never markup (names and notes come from
// other people), at px pixels (a fraction goes through the point size) in a
// weight and colour; key is its object name.
QLabel *plainTextLabel(
    const QString &key, const QString &text, qreal px, QFont::Weight weight, const QColor &colour, QWidget *parent);
