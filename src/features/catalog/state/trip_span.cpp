#include "features/catalog/state/trip_span.h"

#include <cstdlib>

QDateTime tripCalendarDay(const QDateTime &instant)
{
    return instant.toLocalTime().date().startOfDay();
}

TripSpanBounds tripSpanBounds(
    const QList<QDateTime> &stamps, std::optional<QDate> startedOn, std::optional<QDate> endedOn)
{
    TripSpanBounds bounds;
    std::optional<QDateTime> &earliest = bounds.first;
    std::optional<QDateTime> &latest = bounds.second;
    // Instants compare as instants, whatever zone they are written in. Each
    // value is turned into its instant once: comparing a local time with
    // another converts it through the time zone every time.
    qint64 earliestMs = 0;
    qint64 latestMs = 0;
    const auto consider = [&](const QDateTime &value) {
        if (!value.isValid())
            return;
        const qint64 ms = value.toMSecsSinceEpoch();
        if (!earliest || ms < earliestMs) {
            earliest = value;
            earliestMs = ms;
        }
        if (!latest || ms > latestMs) {
            latest = value;
            latestMs = ms;
        }
    };
    if (startedOn && startedOn->isValid())
        consider(startedOn->startOfDay());
    if (endedOn && endedOn->isValid())
        consider(endedOn->startOfDay());
    for (const QDateTime &stamp : stamps)
        consider(stamp);
    return bounds;
}

int tripSpanDays(const QDateTime &a, const QDateTime &b)
{
    // Calendar days, not elapsed time over 24 hours: across a spring clock
    // change two local midnights lie a day less an hour apart.
    const qint64 days = tripCalendarDay(a).date().daysTo(tripCalendarDay(b).date());
    return int(std::llabs(days)) + 1;
}

int tripDayCount(
    const QList<QDateTime> &stamps, std::optional<QDate> startedOn, std::optional<QDate> endedOn, bool hasDives)
{
    const auto [earliest, latest] = tripSpanBounds(stamps, startedOn, endedOn);
    if (!earliest || !latest)
        return hasDives ? 1 : 0;
    return tripSpanDays(*earliest, *latest);
}
