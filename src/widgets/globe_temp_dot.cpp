/*
 * Shows one temperature reading as a round button with a value and a tooltip. The constructor
 * works out colour, text and tooltip once from the reading, so painting only draws stored values.
 * The drawing itself sits in a static function that takes all it needs as arguments, so a dot can
 * also be painted without a widget.
 */
#include "widgets/globe_temp_dot.h"

#include "api/globe_layers.h"
#include "data/format.h"
#include "l10n/ui_copy.h"
#include "widgets/logbook_prefs_scope.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Words the tooltip by origin: "own" and "dives" readings get the dive count, and any depth other
// than "surface", an empty one included, adds the layer's band label. Every other kind falls
// through to the text with the mode label.
QString tooltipOf(const GlobeTempDot::Reading &r, const QString &temp)
{
    const QString n = QString::number(r.diveCount);
    const QString days = QString::number(r.days);
    const bool surface = r.depth == u"surface";
    if (r.kind == u"own") {
        if (!surface)
            return UiCopy::t("globeTempOwnDepth", {{"temp", temp}, {"n", n}, {"band", r.bandLabel}});
        return UiCopy::t("globeTempOwn", {{"temp", temp}, {"n", n}});
    }
    if (r.kind == u"dives") {
        if (!surface)
            return UiCopy::t("globeTempDivesNDepth", {{"temp", temp}, {"n", n}, {"days", days}, {"band", r.bandLabel}});
        return UiCopy::t("globeTempDivesN", {{"temp", temp}, {"n", n}, {"days", days}});
    }
    return UiCopy::t("globeTempTap", {{"temp", temp}, {"kind", r.modeLabel}});
}

} // namespace

// The colour is read from m_reading, not from the parameter, which has already been moved from;
// this relies on m_reading being declared before m_colour.
GlobeTempDot::GlobeTempDot(Reading reading, QWidget *parent)
    : QAbstractButton(parent)
    , m_reading(std::move(reading))
    , m_colour(colourFor(m_reading.celsius))
{
    setFixedSize(dotSize(), dotSize());
    setFocusPolicy(Qt::TabFocus);
    // The scale is the diver's at the time the layer is built; the flat map
    // builds its layers again when anything they show changes.
    const bool fahrenheit = LogbookPrefsScope::settingsOf(parent).fahrenheit();
    m_value = formatTempValue(fahrenheit, m_reading.celsius, 0) + u'°';
    const QString tip = tooltipOf(m_reading, formatTemp(m_reading.celsius, fahrenheit));
    setToolTip(tip);
    setAccessibleName(tip);
}

QColor GlobeTempDot::colourFor(double celsius)
{
    return QColor::fromRgba(temperatureColour(celsius));
}

int GlobeTempDot::sizeFor(const QString &kind)
{
    return kind == u"meteo" ? 28 : 32;
}

bool GlobeTempDot::hitButton(const QPoint &pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    // Only the disc takes clicks, not the square's corners. At size 32 the limit is 32 × 32 / 4 =
    // 256, while the corner (0, 0) lies at 16² + 16² = 512.
    return d.x() * d.x() + d.y() * d.y() <= dotSize() * dotSize() / 4.0;
}

void GlobeTempDot::paintDot(
    QPainter &painter, const QRectF &area, const QColor &colour, const QString &kind, const QString &value, QFont font)
{
    // The painter belongs to the caller, so its pen, brush, font and hints are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool meteo = kind == u"meteo";
    const qreal ringWidth = meteo ? 1 : 2;
    QColor ring(Qt::white);
    ring.setAlphaF(0.7);
    if (kind == u"own")
        ring = QColor::fromRgba(ownRingColour);
    else if (kind == u"dives")
        ring = QColor::fromRgba(warmColour);
    QColor fill = colour;
    fill.setAlphaF(0.92);
    painter.setPen(QPen(ring, ringWidth));
    painter.setBrush(fill);
    // A pen straddles its outline, so moving in by half its width keeps the whole ring within
    // area.
    const qreal inset = ringWidth / 2;
    painter.drawEllipse(area.adjusted(inset, inset, -inset, -inset));

    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, value);
    painter.restore();
}

void GlobeTempDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDot(painter, QRectF(rect()), m_colour, m_reading.kind, m_value, font());
    // The focus ring is drawn last, over the kind's own ring.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}
