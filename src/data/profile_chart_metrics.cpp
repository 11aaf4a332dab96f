/*
 * Fits dive profiles into a chart rectangle and finds the samples behind positions and times.
 * ProfileChartMetrics::of chooses the profiles, gathers their ranges and lays out the plot; the
 * conversions and pick then rely on those stored values. The lookups, both members and free
 * functions, end in nearestIn, which needs to be told whether the samples run in time order. That
 * answer is kept per shown profile, so pointer moves need not scan the samples for it again.
 */
#include "data/profile_chart_metrics.h"

#include "data/checked_round.h"
#include "data/time_lookup.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kLeftMargin = 36.0; // depth labels
constexpr double kBottomMargin = 24.0; // time labels
constexpr double kPickBand = 8.0;

qint64 pointTime(const DiveProfilePoint &point)
{
    return point.t;
}

// An index below 0 means no sample was found and becomes an empty result. Pass ordered as true
// only for samples that profileInTimeOrder accepts.
std::optional<DiveProfilePoint> nearestIn(const DiveProfile &profile, qint64 seconds, bool ordered)
{
    const qsizetype index = nearestTimeIndex(profile.points, seconds, ordered, pointTime);
    if (index < 0)
        return std::nullopt;
    return profile.points[index];
}

} // namespace

ProfileChartMetrics ProfileChartMetrics::of(
    bool overlay, bool detailed, const QList<DiveProfile> &profiles, int selectedProfile, QSizeF size)
{
    ProfileChartMetrics m;
    // mid copes with fewer than three profiles. Outside overlay the index is clamped: with two
    // profiles, 5 picks the second and -1 the first.
    if (overlay)
        m.shownProfiles = profiles.mid(0, 3);
    else if (!profiles.isEmpty())
        m.shownProfiles.append(profiles[std::clamp<qsizetype>(selectedProfile, 0, profiles.size() - 1)]);

    // Starting at infinity lets the first pressure become the minimum; it is copied to the result
    // only when a pressure was seen, so otherwise the 0 to 200 default stays.
    double minPressure = std::numeric_limits<double>::infinity();
    double maxPressure = 0.0;
    for (const DiveProfile &profile : std::as_const(m.shownProfiles)) {
        // Appended in step with shownProfiles, because nearestShown uses one index for both lists.
        m.shownInTimeOrder.append(timeOrdered(profile.points, pointTime));
        for (const DiveProfilePoint &point : profile.points) {
            m.maxTime = std::max(m.maxTime, double(point.t));
            m.maxDepth = std::max(m.maxDepth, point.d);
            if (point.p) {
                minPressure = std::min(minPressure, *point.p);
                maxPressure = std::max(maxPressure, *point.p);
                m.hasPressure = true;
            }
        }
    }
    if (m.hasPressure) {
        m.minPressure = minPressure;
        m.maxPressure = maxPressure;
        // A nearly flat pressure line gets room around it.
        if (maxPressure - minPressure < 8.0) {
            // Pressures of 100 to 104 bar give an axis from 90 to 114; a minimum of 6 bar stops at
            // 0 instead of going negative.
            m.minPressure = std::max(minPressure - 10.0, 0.0);
            m.maxPressure = maxPressure + 10.0;
        }
    }

    const double right = !overlay && m.hasPressure ? 44.0 : 12.0; // pressure labels
    const double top = detailed ? 16.0 : 12.0;
    const double width = std::max(size.width() - kLeftMargin - right, 8.0);
    // The floor of 8 keeps the plot from getting a zero or negative size in a tiny widget.
    const double height = std::max(size.height() - top - kBottomMargin, 8.0);
    m.plot = QRectF(kLeftMargin, top, width, height);
    return m;
}

double ProfileChartMetrics::xForTime(double seconds) const
{
    // maxTime starts at 1 and only grows in of, so this division is never by zero there.
    return plot.left() + seconds / maxTime * plot.width();
}

double ProfileChartMetrics::yForDepth(double metres) const
{
    return plot.top() + metres / maxDepth * plot.height();
}

double ProfileChartMetrics::yForPressure(double bar) const
{
    const double span = maxPressure - minPressure > 1.0 ? maxPressure - minPressure : 1.0;
    // Screen y grows downwards, hence the 1 minus: on a 50 to 200 bar axis, 125 bar lands halfway
    // down.
    return plot.top() + (1.0 - std::clamp((bar - minPressure) / span, 0.0, 1.0)) * plot.height();
}

double ProfileChartMetrics::yForPercentM(double percent, double scale) const
{
    const double s = scale > 1.0 ? scale : 1.0;
    return plot.top() + (1.0 - std::clamp(percent / s, 0.0, 1.0)) * plot.height();
}

double ProfileChartMetrics::timeAtX(double x) const
{
    // Written as a negation so that a NaN width also returns 0.
    if (!(plot.width() > 0.0))
        return 0.0;
    return std::clamp((x - plot.left()) / plot.width(), 0.0, 1.0) * maxTime;
}

std::optional<DiveProfilePoint> ProfileChartMetrics::pick(QPointF position) const
{
    if (shownProfiles.isEmpty())
        return std::nullopt;
    // The band makes the edges easier to hit; timeAtX clamps, so a pointer 5 px left of the plot
    // still picks near time 0.
    if (!plot.adjusted(-kPickBand, -kPickBand, kPickBand, kPickBand).contains(position))
        return std::nullopt;
    const auto seconds = clampedRound<qint64>(timeAtX(position.x()));
    return nearestShown(0, seconds);
}

std::optional<DiveProfilePoint> ProfileChartMetrics::nearestShown(qsizetype shownIndex, qint64 seconds) const
{
    if (shownIndex < 0 || shownIndex >= shownProfiles.size())
        return std::nullopt;
    return nearestIn(shownProfiles[shownIndex], seconds, shownInTimeOrder[shownIndex]);
}

std::optional<DiveProfilePoint> nearestProfilePoint(const DiveProfile &profile, qint64 seconds)
{
    return nearestIn(profile, seconds, profileInTimeOrder(profile));
}

QList<DiveProfileEvent> eventsForSample(const DiveProfile &profile, const DiveProfilePoint &sample)
{
    // Without events the scan of the sample order is skipped.
    if (profile.events.isEmpty())
        return {};
    return eventsForSample(profile, sample, profileInTimeOrder(profile));
}

bool profileInTimeOrder(const DiveProfile &profile)
{
    return timeOrdered(profile.points, pointTime);
}

std::optional<DiveProfilePoint> nearestProfilePoint(const DiveProfile &profile, qint64 seconds, bool inTimeOrder)
{
    return nearestIn(profile, seconds, inTimeOrder);
}

QList<DiveProfileEvent> eventsForSample(const DiveProfile &profile, const DiveProfilePoint &sample, bool inTimeOrder)
{
    QList<DiveProfileEvent> out;
    for (const DiveProfileEvent &event : profile.events) {
        const std::optional<DiveProfilePoint> nearest = nearestIn(profile, event.t, inTimeOrder);
        // Samples are matched by time, so two samples with the same time both get the event.
        if (nearest && nearest->t == sample.t)
            out.append(event);
    }
    return out;
}

QString formatProfileClock(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    const qint64 hours = s / 3600;
    const qint64 minutes = s / 60 % 60;
    const QString secondsText = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
    // Below an hour the minutes are not padded: 65 gives "1:05", while 3725 gives "1:02:05".
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(s / 60).arg(secondsText);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secondsText);
}
