#pragma once

// The scaling of a dive-profile chart and the sample lookups its pointer and
// the viewer's sample card share.

#include "api/dive_profile.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

struct ProfileChartMetrics
{
    QRectF plot; // the plot rectangle inside the margins
    double maxTime = 1.0; // seconds, at least 1
    double maxDepth = 1.0; // metres, at least 1
    double minPressure = 0.0; // bar
    double maxPressure = 200.0; // bar
    bool hasPressure = false; // any shown sample carries a tank pressure
    QList<DiveProfile> shownProfiles;
    QList<bool> shownInTimeOrder; // per shown profile: may lookups search by halves

    // Compare mode (overlay) shows the first three profiles, else the one at
    // the selected index held to the list.
    static ProfileChartMetrics of(
        bool overlay, bool detailed, const QList<DiveProfile> &profiles, int selectedProfile, QSizeF size);

    double xForTime(double seconds) const;
    double yForDepth(double metres) const;
    // High pressure at the top; the range is at least 1 bar.
    double yForPressure(double bar) const;
    // 0 % at the bottom, scale (at least 1) at the top.
    double yForPercentM(double percent, double scale) const;
    // The time under x, held to the plot; 0 for a plot without width.
    double timeAtX(double x) const;
    // The sample of the first shown profile that a pointer at this position
    // picks: within the plot grown by 8 px, nearest to the whole second under x.
    std::optional<DiveProfilePoint> pick(QPointF position) const;
    // The sample of a shown profile nearest to the time (nearestProfilePoint,
    // without looking at the order of the samples again).
    std::optional<DiveProfilePoint> nearestShown(qsizetype shownIndex, qint64 seconds) const;
};

// The sample nearest to the time; the earlier one in the list on a tie.
std::optional<DiveProfilePoint> nearestProfilePoint(const DiveProfile &profile, qint64 seconds);
// The events, in stored order, whose nearest sample is the given one.
QList<DiveProfileEvent> eventsForSample(const DiveProfile &profile, const DiveProfilePoint &sample);
// Whether the samples run in time order, so lookups may search by halves.
// Finding out reads every sample: a caller looking up often keeps the answer
// and hands it to the lookups below.
bool profileInTimeOrder(const DiveProfile &profile);
std::optional<DiveProfilePoint> nearestProfilePoint(const DiveProfile &profile, qint64 seconds, bool inTimeOrder);
QList<DiveProfileEvent> eventsForSample(const DiveProfile &profile, const DiveProfilePoint &sample, bool inTimeOrder);
// "m:ss" below an hour, "h:mm:ss" from an hour; negative times read as 0.
QString formatProfileClock(qint64 seconds);
