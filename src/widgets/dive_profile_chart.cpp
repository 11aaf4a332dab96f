/*
 * Draws a dive profile in two layers: a base image that is kept between paints, and the selection
 * marker painted over it. Setters that change the layout drop the cached metrics and base painter
 * through layoutChanged(); the next paint builds a new ProfilePainter and renders the image again
 * if it differs from the one that made it. A new selected time leaves the image alone and updates
 * only the strips around the marker. Mouse positions are turned into samples by the same metrics
 * and reported to the callback; the marker itself moves only through setSelectedTime().
 */
#include "widgets/dive_profile_chart.h"

#include "data/buhlmann.h"
#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/velko_surfaces.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QColor kRose = QColor::fromRgba(0xFFE11D48);
const QColor kFastTissue = QColor::fromRgba(0xFFF97316);
const QColor kSlowTissue = QColor::fromRgba(0xFF6366F1);
const QColor kLeadingTissue = QColor::fromRgba(0xFFEA580C);

// The largest profile that still gets a dot on each sample: 80 samples are dotted, 81 are not.
constexpr int kDotSampleLimit = 80;

// Multiplies the alpha the colour already has instead of replacing it: a half-transparent ink at
// 0.5 becomes 0.25.
QColor scaledOpacity(QColor color, double opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Bevelled joins: at the widths of the chart they look the same as round
// ones and stroke a long line in about half the time.
QPen penOf(const QColor &color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

// Compares the addresses of the shared data blocks, not their contents, so the cost does not grow
// with the number of samples. Both sides hold their blocks while this runs, so one address cannot
// stand for two different lists. Equal data in separate blocks counts as different, which costs a
// repaint but never leaves an old picture.
bool sameProfiles(const QList<DiveProfile> &a, const QList<DiveProfile> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].points.constData() != b[i].points.constData() || a[i].points.size() != b[i].points.size()
            || a[i].events.constData() != b[i].events.constData())
            return false;
    }
    return true;
}

} // namespace

// Walks the line once, grouping neighbouring points with the same whole x. Five points in one
// column with y 5, 9, 2, 7, 6 come out as 5, 9, 2, 6: the first, both extremes and the last, so
// the stroke covers the same height. Since a column may keep four points, fewer than five are
// returned unchanged.
QPolygonF reducedToPixelColumns(const QPolygonF &points)
{
    if (points.size() < 5)
        return points;
    QPolygonF out;
    // Only a first allocation of at most 8192 points; a longer result still grows by appending.
    out.reserve(std::min<qsizetype>(points.size(), 4 * 2048));
    qsizetype start = 0;
    while (start < points.size()) {
        const double column = std::floor(points[start].x());
        // Starting one past start means that each round consumes at least one point, so the outer
        // loop ends for any x values.
        qsizetype end = start + 1;
        qsizetype lowest = start;
        qsizetype highest = start;
        // A point further left than the one before ends the column, so a line
        // out of time order is copied rather than folded.
        while (end < points.size() && std::floor(points[end].x()) == column) {
            if (points[end].y() < points[lowest].y())
                lowest = end;
            if (points[end].y() > points[highest].y())
                highest = end;
            ++end;
        }
        const qsizetype last = end - 1;
        // The four indices are in ascending order, so equal ones are neighbours and a comparison
        // with the previous entry removes duplicates. A column of one point has the same index
        // four times and yields it once.
        qsizetype keep[] = {start, std::min(lowest, highest), std::max(lowest, highest), last};
        for (qsizetype i = 0; i < 4; ++i) {
            if (i == 0 || keep[i] != keep[i - 1])
                out.append(points[keep[i]]);
        }
        start = end;
    }
    return out;
}

ProfilePainter::ProfilePainter(ProfileChartMetrics metrics, bool detailed, bool fahrenheit,
    std::optional<qint64> selectedTime, std::shared_ptr<const TissueLoadSeries> tissue, QColor ink, QColor mutedInk)
    : m_metrics(std::move(metrics))
    , m_detailed(detailed)
    , m_fahrenheit(fahrenheit)
    , m_selectedTime(selectedTime)
    , m_tissue(std::move(tissue))
    , m_ink(ink)
    , m_mutedInk(mutedInk)
{ }

// Within the widget, the layout setters have already dropped the old painter. What is left for
// this comparison is a change that arrives without them, such as a resize that moves the plot or
// new ink colours from the surfaces. The tissue series is compared by pointer.
bool ProfilePainter::shouldRepaintBase(const ProfilePainter &old) const
{
    return !sameProfiles(old.m_metrics.shownProfiles, m_metrics.shownProfiles)
        || old.m_metrics.maxTime != m_metrics.maxTime || old.m_metrics.maxDepth != m_metrics.maxDepth
        || old.m_metrics.plot != m_metrics.plot || old.m_detailed != m_detailed || old.m_fahrenheit != m_fahrenheit
        || old.m_tissue != m_tissue || old.m_ink != m_ink || old.m_mutedInk != m_mutedInk || old.m_reduce != m_reduce;
}

bool ProfilePainter::shouldRepaint(const ProfilePainter &old) const
{
    return shouldRepaintBase(old) || old.m_selectedTime != m_selectedTime;
}

QColor ProfilePainter::profileColor(qsizetype index) const
{
    if (m_metrics.shownProfiles.size() == 1)
        return kTeal;
    const QColor colors[] = {kTeal, kAmber, kPurple};
    // The colours repeat after three: index 3 is teal again.
    return colors[index % 3];
}

QPointF ProfilePainter::pointOf(const DiveProfilePoint &sample) const
{
    return {m_metrics.xForTime(double(sample.t)), m_metrics.yForDepth(sample.d)};
}

QPolygonF ProfilePainter::line(QPolygonF points) const
{
    return m_reduce ? reducedToPixelColumns(points) : points;
}

void ProfilePainter::drawLabel(
    QPainter &painter, const QString &text, QPointF topLeft, const QColor &color, int pixelSize, int weight) const
{
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    painter.setFont(font);
    painter.setPen(color);
    // drawText() takes the baseline, so the ascent is added to make topLeft the top of the text.
    // This puts it inside the rectangle that labels() measured for it.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(font).ascent()), text);
}

void ProfilePainter::paint(QPainter &painter) const
{
    paintBase(painter);
    paintSelection(painter);
}

void ProfilePainter::paintBase(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawGrid(painter);

    // Pressure, event pins, dots and tissue loading are drawn for a lone profile only; a
    // comparison shows just the depth curves. labels() makes the same distinction for its texts.
    const bool single = m_metrics.shownProfiles.size() == 1;
    for (qsizetype i = 0; i < m_metrics.shownProfiles.size(); ++i) {
        const DiveProfile &profile = m_metrics.shownProfiles[i];
        drawDepth(painter, profile, profileColor(i));
        if (!single)
            continue;
        if (m_metrics.hasPressure)
            drawPressure(painter, profile);
        drawEventPins(painter, i);
        if (m_detailed && profile.points.size() <= kDotSampleLimit)
            drawSampleDots(painter, profile, profileColor(i));
    }
    if (m_tissue && single)
        drawTissues(painter, *m_tissue);
    // Drawn last, so that no curve covers a text. The list is complete before the first
    // drawLabel() changes the painter's font, so all texts are measured from the same starting
    // font.
    for (const Label &label : labels(painter.font()))
        drawLabel(painter, label.text, label.rect.topLeft(), label.color, label.pixelSize, label.weight);
    painter.restore();
}

QList<ProfilePainter::Label> ProfilePainter::labels(const QFont &font) const
{
    QList<Label> placed;
    const auto measured = [&font](const QString &text, QPointF topLeft, int pixelSize, int weight) {
        QFont sized = font;
        sized.setPixelSize(pixelSize);
        sized.setWeight(QFont::Weight(weight));
        const QFontMetricsF metrics(sized);
        return QRectF(topLeft, QSizeF(metrics.horizontalAdvance(text), metrics.height()));
    };
    const auto add = [&](const QString &text, QPointF topLeft, const QColor &color, int pixelSize, int weight = 400) {
        placed.append({text, measured(text, topLeft, pixelSize, weight), color, pixelSize, weight});
    };
    const QRectF &plot = m_metrics.plot;
    const int axisSize = m_detailed ? 10 : 9;
    // The axis texts go in without an overlap test. They come first, so the event names and
    // temperatures below have to make way for them.
    add(QStringLiteral("0 m"), {4, plot.top() - 2}, m_mutedInk, axisSize);
    add(QStringLiteral("%1 m").arg(m_metrics.maxDepth, 0, 'f', 0), {4, plot.bottom() - 10}, m_mutedInk, axisSize);
    const bool single = m_metrics.shownProfiles.size() == 1;
    if (single && m_metrics.hasPressure) {
        const double x = plot.right() + 4;
        add(QStringLiteral("%1 bar").arg(m_metrics.maxPressure, 0, 'f', 0), {x, plot.top() - 2}, kPurple, axisSize);
        add(QString::number((m_metrics.maxPressure + m_metrics.minPressure) / 2, 'f', 0),
            {x, plot.top() + plot.height() / 2 - 6}, kPurple, axisSize);
        add(QStringLiteral("%1 bar").arg(m_metrics.minPressure, 0, 'f', 0), {x, plot.bottom() - 10}, kPurple,
            axisSize);
    }
    if (!single)
        return placed;

    // Above and right of its point, else below it, else left of it: the
    // first place that covers no other text and keeps out of the pressure
    // axis; none, and the text is left out.
    const auto addBeside = [&](const QString &text, QPointF at, const QColor &color, int pixelSize, int weight) {
        // For a point at (100, 50) and a text 30 wide, the places start at x 104 or 66 and at y 36
        // or 54. If the plot ends at x 120, both places on the right fail because 104 + 30 is 134,
        // and (66, 36) is tried next.
        const QRectF size = measured(text, {}, pixelSize, weight);
        const double right = at.x() + 4;
        const double left = at.x() - 4 - size.width();
        const double above = at.y() - 14;
        const double below = at.y() + 4;
        for (const QPointF &topLeft : {QPointF(right, above), QPointF(right, below), QPointF(left, above),
                 QPointF(left, below)}) {
            const QRectF rect(topLeft, size.size());
            // The left and top limits are the widget's own edges, so a text may reach over the
            // plot's border there. On the right the plot's edge counts, because the pressure texts
            // begin 4 px beyond it. Below, 12 px of overhang are allowed.
            if (rect.left() < 0 || rect.top() < 0 || rect.right() > plot.right()
                || rect.bottom() > plot.bottom() + 12)
                continue;
            if (std::any_of(placed.cbegin(), placed.cend(), [&](const Label &o) { return o.rect.intersects(rect); }))
                continue;
            placed.append({text, rect, color, pixelSize, weight});
            return;
        }
    };
    const DiveProfile &profile = m_metrics.shownProfiles.front();
    // Events are placed before temperatures, so where both want the same spot the event name keeps
    // it.
    for (const DiveProfileEvent &event : profile.events) {
        const std::optional<DiveProfilePoint> nearest = m_metrics.nearestShown(0, event.t);
        // The same position as in drawEventPins(), so the name stays beside its pin; the two must
        // change together. Without a nearest sample the depth is 0.
        const QPointF pin(m_metrics.xForTime(double(event.t)), m_metrics.yForDepth(nearest ? nearest->d : 0.0));
        addBeside(event.name.value_or(event.type), {pin.x() + 2, pin.y() + 2}, kRose, 9, 400);
    }
    QList<const DiveProfilePoint *> withTemperature;
    for (const DiveProfilePoint &sample : profile.points) {
        if (sample.c)
            withTemperature.append(&sample);
    }
    const qsizetype n = withTemperature.size();
    // Whole-number division, so the count is only roughly 6 or 3: 100 readings in the detailed
    // view give step 16 and 7 candidates, 11 readings give step 1 and all 11. The lower bound of 1
    // matters for short lists, where a step of 0 would never end the loop.
    const qsizetype step = std::max<qsizetype>(n / (m_detailed ? 6 : 3), 1);
    for (qsizetype i = 0; i < n; i += step) {
        const DiveProfilePoint &sample = *withTemperature[i];
        // Only the printed number is converted, 20 becoming 68.0; the depth axis stays in metres.
        const double value = m_fahrenheit ? *sample.c * 9.0 / 5.0 + 32.0 : *sample.c;
        addBeside(QString::number(value, 'f', 1) + QChar(0x00B0), pointOf(sample), kAmber, m_detailed ? 10 : 9, 600);
    }
    return placed;
}

void ProfilePainter::drawGrid(QPainter &painter) const
{
    const QRectF &plot = m_metrics.plot;
    painter.setPen(penOf(scaledOpacity(m_mutedInk, 0.25), 1));
    for (int i = 0; i <= 4; ++i) {
        const double y = plot.top() + plot.height() * i / 4;
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
}

void ProfilePainter::drawDepth(QPainter &painter, const DiveProfile &profile, const QColor &color) const
{
    if (profile.points.isEmpty())
        return;
    QPolygonF points;
    points.reserve(profile.points.size());
    for (const DiveProfilePoint &sample : profile.points)
        points.append(pointOf(sample));
    // Reduced once and used for both the fill and the stroke, so their edges match.
    const QPolygonF shown = line(std::move(points));

    // The water above the diver.
    QPolygonF area;
    area.reserve(shown.size() + 2);
    // The outline starts on the plot's top edge above the first sample, follows the curve and ends
    // in the top right corner; drawPolygon() then closes it along the top edge.
    area.append(QPointF(shown.front().x(), m_metrics.plot.top()));
    area += shown;
    area.append(m_metrics.plot.topRight());
    painter.setPen(Qt::NoPen);
    painter.setBrush(scaledOpacity(color, 0.18));
    painter.drawPolygon(area);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(penOf(color, 2));
    painter.drawPolyline(shown);
}

void ProfilePainter::drawPressure(QPainter &painter, const DiveProfile &profile) const
{
    QPolygonF points;
    // Samples without a pressure are skipped, so the line runs straight across the gap: readings
    // at 0 and 20 s with none at 10 s are joined directly. A single reading makes no line.
    for (const DiveProfilePoint &sample : profile.points) {
        if (sample.p)
            points.append(QPointF(m_metrics.xForTime(double(sample.t)), m_metrics.yForPressure(*sample.p)));
    }
    if (points.size() < 2)
        return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(penOf(kPurple, 1.6));
    painter.drawPolyline(line(std::move(points)));
}

void ProfilePainter::drawEventPins(QPainter &painter, qsizetype shownIndex) const
{
    for (const DiveProfileEvent &event : m_metrics.shownProfiles[shownIndex].events) {
        const std::optional<DiveProfilePoint> nearest = m_metrics.nearestShown(shownIndex, event.t);
        const QPointF pin(m_metrics.xForTime(double(event.t)), m_metrics.yForDepth(nearest ? nearest->d : 0.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(kRose);
        painter.drawEllipse(pin, 4, 4);
    }
}

void ProfilePainter::drawSampleDots(QPainter &painter, const DiveProfile &profile, const QColor &color) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const DiveProfilePoint &sample : profile.points)
        painter.drawEllipse(pointOf(sample), 3, 3);
}

void ProfilePainter::drawTissues(QPainter &painter, const TissueLoadSeries &series) const
{
    if (series.samples.size() < 2)
        return;
    // The scale never ends below 120, so the line at 100 keeps some room above it and a light load
    // is not stretched to full height: a peak of 85 is drawn against 120, a peak of 140 against
    // 140.
    const double scale = std::max(series.maxPercent(), 120.0);
    QList<double> xs;
    xs.reserve(series.samples.size());
    for (const TissueLoadSample &sample : series.samples)
        xs.append(m_metrics.xForTime(double(sample.time)));

    painter.setBrush(Qt::NoBrush);
    // One buffer, refilled for each compartment. line() takes its argument by value, so the buffer
    // keeps its size for the next round; only the last use may move it away.
    QPolygonF points(series.samples.size());
    for (int compartment = 0; compartment < kTissueCompartments; ++compartment) {
        for (qsizetype i = 0; i < series.samples.size(); ++i)
            points[i] = QPointF(xs[i], m_metrics.yForPercentM(series.samples[i].percents[compartment], scale));
        // Compartment 0 gets the fast colour and compartment 15 the slow one. The divisor has to
        // be a floating-point number, since 7 / 15 in whole numbers would be 0.
        const QColor color = lerpColor(kFastTissue, kSlowTissue, compartment / 15.0);
        painter.setPen(penOf(scaledOpacity(color, 0.38), 1));
        painter.drawPolyline(line(points));
    }
    // The leading load is drawn after the thin compartment lines, so it lies on top of them.
    for (qsizetype i = 0; i < series.samples.size(); ++i)
        points[i] = QPointF(xs[i], m_metrics.yForPercentM(series.samples[i].maxPercent, scale));
    painter.setPen(penOf(kLeadingTissue, 2.2));
    painter.drawPolyline(line(std::move(points)));

    const QRectF &plot = m_metrics.plot;
    const double y = m_metrics.yForPercentM(100, scale);
    painter.setPen(penOf(scaledOpacity(kLeadingTissue, 0.45), 1));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    drawLabel(painter, QStringLiteral("100 %M"), {plot.left() + 4, y - 12}, kLeadingTissue, 9, 600);
}

void ProfilePainter::paintSelection(QPainter &painter) const
{
    if (!m_selectedTime || m_metrics.shownProfiles.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF &plot = m_metrics.plot;
    // A time outside the plot leaves the line on the nearest edge. selectionStrip() clamps in the
    // same way; if the two differed, the marker would be painted outside the area that gets
    // refreshed.
    const double x = std::clamp(m_metrics.xForTime(double(*m_selectedTime)), plot.left(), plot.right());
    painter.setPen(penOf(scaledOpacity(m_ink, 0.45), 1));
    // In pieces of whole rows: Qt's raster engine hands a fill of more than
    // about a hundred spans to its thread pool, and a pointer move then waits
    // on the pool for a line it draws alone in a fraction of that time.
    constexpr double piece = 32.0;
    // A plot from 10 to 110 is drawn as 10–42, 42–74, 74–106 and 106–110. The pen's flat caps
    // matter here: caps reaching past the ends would overlap and show as darker spots in the
    // half-transparent line.
    for (double top = plot.top(); top < plot.bottom(); top += piece)
        painter.drawLine(QPointF(x, top), QPointF(x, std::min(top + piece, plot.bottom())));

    const bool single = m_metrics.shownProfiles.size() == 1;
    for (qsizetype i = 0; i < m_metrics.shownProfiles.size(); ++i) {
        const std::optional<DiveProfilePoint> sample = m_metrics.nearestShown(i, *m_selectedTime);
        if (!sample)
            continue;
        const QColor color = profileColor(i);
        const QPointF at = pointOf(*sample);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scaledOpacity(color, 0.25));
        // The halo reaches 6 px from the sample, as does the ring below with radius 5 and half of
        // its 2 px pen. A larger mark needs a larger reach in selectionStrip().
        painter.drawEllipse(at, 6, 6);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(penOf(color, 2));
        painter.drawEllipse(at, 5, 5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_ink);
        painter.drawEllipse(at, 3, 3);
        if (single && sample->p) {
            painter.setBrush(kPurple);
            painter.drawEllipse(QPointF(at.x(), m_metrics.yForPressure(*sample->p)), 4, 4);
        }
    }
    painter.restore();
}

// ---- The widget -------------------------------------------------------------

DiveProfileChart::DiveProfileChart(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(UiCopy::t("diveProfile"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_height);
    m_tissueLayer = new QWidget(this);
    m_tissueLayer->setObjectName(QStringLiteral("dive-profile-tissue-overlay"));
    // The layer covers the whole chart while it is visible, so without this it would receive the
    // clicks and moves meant for picking. It draws nothing; the tissue lines come from
    // ProfilePainter.
    m_tissueLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tissueLayer->hide();
}

void DiveProfileChart::setProfiles(QList<DiveProfile> profiles)
{
    // The list the chart holds already (the viewer hands it over on every
    // change): the layout and its base image stay. A changed list is always
    // another block, since the chart's copy keeps the old one alive.
    if (profiles.constData() == m_profiles.constData() && profiles.size() == m_profiles.size())
        return;
    m_profiles = std::move(profiles);
    layoutChanged();
}

void DiveProfileChart::setOverlay(bool overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    layoutChanged();
}

void DiveProfileChart::setSelectedProfile(int index)
{
    if (index == m_selectedProfile)
        return;
    m_selectedProfile = index;
    layoutChanged();
}

void DiveProfileChart::setChartHeight(int height)
{
    // Zero and negative heights become 1. The value is stored as well as fixed on the widget,
    // because the size hints report it.
    m_height = std::max(height, 1);
    setFixedHeight(m_height);
    layoutChanged();
}

void DiveProfileChart::setDetailed(bool detailed)
{
    if (detailed == m_detailed)
        return;
    m_detailed = detailed;
    layoutChanged();
}

void DiveProfileChart::setFahrenheit(bool fahrenheit)
{
    if (fahrenheit == m_fahrenheit)
        return;
    m_fahrenheit = fahrenheit;
    layoutChanged();
}

void DiveProfileChart::setSelectedTime(std::optional<qint64> seconds)
{
    if (seconds == m_selectedTime)
        return;
    // The base layer stays: only the strips of the old and the new marker
    // are painted again.
    const QRect before = selectionStrip();
    m_selectedTime = seconds;
    const QRect after = selectionStrip();
    if (before.isNull() && after.isNull())
        update();
    else
        update(QRegion(before).united(after));
}

QRect DiveProfileChart::selectionStrip()
{
    if (!m_selectedTime || m_profiles.isEmpty() || size().isEmpty())
        return {};
    const ProfileChartMetrics &m = metrics();
    if (m.shownProfiles.isEmpty())
        return {};
    const double x = std::clamp(m.xForTime(double(*m_selectedTime)), m.plot.left(), m.plot.right());
    // The line and the rings around its samples, 6 px out, with the pen and
    // the antialiasing's edge.
    constexpr int reach = 9;
    // With x at 120.7 the strip starts at column 111 and is 19 wide, so it ends with column 129,
    // nine columns on either side of 120. It takes the full height because the marks can lie at
    // any depth or pressure.
    return {clampedRound<int>(std::floor(x)) - reach, 0, 2 * reach + 1, height()};
}

void DiveProfileChart::setOnSample(std::function<void(qint64)> onSample)
{
    m_onSample = std::move(onSample);
    refreshInput();
}

void DiveProfileChart::setTissueSeries(std::shared_ptr<const TissueLoadSeries> series)
{
    // Compares the pointers, so a new series has to arrive as a new object to be noticed.
    if (series == m_tissue)
        return;
    m_tissue = std::move(series);
    m_tissueLayer->setVisible(m_tissue != nullptr);
    layoutChanged();
}

QSize DiveProfileChart::sizeHint() const
{
    return {400, m_height};
}

QSize DiveProfileChart::minimumSizeHint() const
{
    return {80, m_height};
}

// Without the old painter the next paint event renders the base again. update() only schedules
// that event, so several setters called in a row share one repaint. The input state is refreshed
// too, because picking depends on whether there are profiles.
void DiveProfileChart::layoutChanged()
{
    m_metrics.reset();
    m_basePainter.reset();
    refreshInput();
    update();
}

void DiveProfileChart::refreshInput()
{
    const bool picks = m_onSample && !m_profiles.isEmpty();
    // Without tracking, Qt delivers moves only while a button is held; tracking is what makes a
    // plain hover pick.
    setMouseTracking(picks);
    setCursor(picks ? Qt::CrossCursor : Qt::ArrowCursor);
}

// The reference points into m_metrics and is valid until the next layout change or resize resets
// it, so it should not be kept across either.
const ProfileChartMetrics &DiveProfileChart::metrics()
{
    if (!m_metrics)
        m_metrics = ProfileChartMetrics::of(m_overlay, m_detailed, m_profiles, m_selectedProfile, QSizeF(size()));
    return *m_metrics;
}

void DiveProfileChart::resizeEvent(QResizeEvent *event)
{
    // Only the metrics go. The base painter may stay, because paintEvent() compares the new plot
    // and the image size and renders again on its own.
    m_metrics.reset();
    m_tissueLayer->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void DiveProfileChart::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_profiles.isEmpty()) {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        painter.setPen(surfaces.mutedInk);
        painter.drawText(rect(), Qt::AlignCenter, UiCopy::t("profileNone"));
        return;
    }
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    const ProfilePainter current(
        metrics(), m_detailed, m_fahrenheit, m_selectedTime, m_tissue, surfaces.ink, surfaces.mutedInk);
    const qreal ratio = devicePixelRatioF();
    // The size is compared in device pixels, so a move to a screen with another ratio also renders
    // again: 400 × 180 at ratio 1.5 needs an image of 600 × 270.
    if (!m_basePainter || current.shouldRepaintBase(*m_basePainter) || m_base.size() != size() * ratio) {
        m_base = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter is opened, so paintBase() can work in the widget's logical
        // coordinates at any ratio.
        m_base.setDevicePixelRatio(ratio);
        m_base.fill(Qt::transparent);
        QPainter base(&m_base);
        current.paintBase(base);
        // Kept as the record of what the image shows, for the comparison in the next paint event.
        m_basePainter = current;
        ++m_basePaints;
    }
    // Only what the event asks for: a moved marker repaints two thin strips.
    // Each strip clipped to itself, so the image is blended straight in and
    // not through the span fill that a clip of several rectangles asks for.
    for (const QRect &dirty : event->region()) {
        painter.setClipRect(dirty);
        // The target is in logical and the source in device pixels: at ratio 2, a strip at (10, 0)
        // of 19 × 180 is read from (20, 0) with 38 × 360.
        painter.drawImage(
            QRectF(dirty), m_base, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
    }
    // The clip of the last strip would otherwise cut off marker parts that lie in another one.
    painter.setClipping(false);
    current.paintSelection(painter);
}

void DiveProfileChart::pickAt(QPointF position)
{
    if (!m_onSample || m_profiles.isEmpty())
        return;
    // The callback runs on every move that finds a sample, even the same one again;
    // setSelectedTime() returns early for an unchanged time, so passing it straight back costs no
    // repaint.
    if (const std::optional<DiveProfilePoint> sample = metrics().pick(position))
        m_onSample(sample->t);
}

void DiveProfileChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pickAt(event->position());
    QWidget::mousePressEvent(event);
}

void DiveProfileChart::mouseMoveEvent(QMouseEvent *event)
{
    // A drag with the button held and a hover without it both pick.
    pickAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void DiveProfileChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        setAccessibleName(UiCopy::t("diveProfile"));
    QWidget::changeEvent(event);
}
