/*
 * Draws four square sign-in marks in code: two coloured brand figures and two teal glyphs of the
 * icon font. Each mark's static paint() draws into the box it is given, and its paintEvent() calls
 * that with the widget's own rectangle, so a mark looks the same as a widget and inside another
 * drawing. The drawing functions hold no state and take their sizes from the box.
 */
#include "widgets/sign_in_marks.h"

#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"

#include <QPainter>

#include <numbers>

namespace {

// Glyphs of the Material Icons font.
constexpr char16_t mailOutlineIcon = 0xe0e1;
constexpr char16_t fingerprintIcon = 0xe90d;

// The box's height sets the glyph's pixel size, cut to a whole number; the width only centres it.
// Font and pen are put back, as the painter may belong to a caller that goes on drawing.
void paintIcon(QPainter &painter, const QRectF &box, char16_t icon)
{
    painter.save();
    painter.setFont(materialIconFont(int(box.height())));
    painter.setPen(kTeal);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(icon)));
    painter.restore();
}

void setUp(QWidget *mark, int size, const QString &name)
{
    mark->setFixedSize(size, size);
    mark->setAttribute(Qt::WA_TranslucentBackground);
    mark->setAccessibleName(name);
}

// Degrees counter-clockwise, as Qt's arcs take them, from radians clockwise
// with y growing downwards.
int qtAngle(double radians)
{
    // Qt counts arcs in sixteenths of a degree, hence the 16: a sweep of 1.2 radians is 68.75
    // degrees and gives -1100, which Qt draws clockwise.
    return clampedRound<int>(-radians * 180.0 / std::numbers::pi * 16.0);
}

} // namespace

GoogleMark::GoogleMark(int size, QWidget *parent)
    : QWidget(parent)
{
    setUp(this, size, QStringLiteral("Google"));
}

void GoogleMark::paint(QPainter &painter, const QRectF &box)
{
    const double w = box.width();
    const double h = box.height();
    const double s = std::min(w, h);
    const double t = 0.18 * s;
    const QPointF centre = box.topLeft() + QPointF(w / 2, h / 2);
    const double d = s - t; // the stroke's outer edge touches the shorter side
    const QRectF circle(centre.x() - d / 2, centre.y() - d / 2, d, d);
    // Angles run clockwise from three o'clock. Each arc starts where the one before ends (-0.35 +
    // 1.55 = 1.2, then 2.4 and 3.25). The last ends at 4.6, which leaves the upper right open up
    // to 5.93, the first start plus a full turn.
    const struct
    {
        QRgb color;
        double start;
        double sweep;
    } arcs[] = {
        {0xFF4285F4, -0.35, 1.55},
        {0xFF34A853, 1.2, 1.2},
        {0xFFFBBC05, 2.4, 0.85},
        {0xFFEA4335, 3.25, 1.35},
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto &arc : arcs) {
        painter.setPen(QPen(QColor::fromRgba(arc.color), t, Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(circle, qtAngle(arc.start), qtAngle(arc.sweep));
    }
    painter.setPen(QPen(QColor::fromRgba(0xFF4285F4), t, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(centre, QPointF(box.left() + w - 0.2 * t, centre.y()));
    painter.restore();
}

void GoogleMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

MicrosoftMark::MicrosoftMark(int size, QWidget *parent)
    : QWidget(parent)
{
    setUp(this, size, QStringLiteral("Microsoft"));
}

void MicrosoftMark::paint(QPainter &painter, const QRectF &box)
{
    const double s = std::min(box.width(), box.height());
    const double g = 0.08 * s;
    // At 18 the gap is 1.44 and each square 8.28, together 18 again.
    const double q = (s - g) / 2;
    const QPointF o = box.topLeft();
    painter.fillRect(QRectF(o.x(), o.y(), q, q), QColor::fromRgba(0xFFF25022));
    painter.fillRect(QRectF(o.x() + q + g, o.y(), q, q), QColor::fromRgba(0xFF7FBA00));
    painter.fillRect(QRectF(o.x(), o.y() + q + g, q, q), QColor::fromRgba(0xFF00A4EF));
    painter.fillRect(QRectF(o.x() + q + g, o.y() + q + g, q, q), QColor::fromRgba(0xFFFFB900));
}

void MicrosoftMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

MagicLinkMark::MagicLinkMark(int size, QWidget *parent)
    : QWidget(parent)
{
    setUp(this, size, UiCopy::t("loginMagicLink"));
}

void MagicLinkMark::paint(QPainter &painter, const QRectF &box)
{
    paintIcon(painter, box, mailOutlineIcon);
}

void MagicLinkMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

PasskeyMark::PasskeyMark(int size, QWidget *parent)
    : QWidget(parent)
{
    setUp(this, size, QStringLiteral("Passkey"));
}

void PasskeyMark::paint(QPainter &painter, const QRectF &box)
{
    paintIcon(painter, box, fingerprintIcon);
}

void PasskeyMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}
