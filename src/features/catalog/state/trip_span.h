#pragma once

// The span of a trip in calendar days, from its stated first and last days
// and the times of its dives and moments. Days are always the device's local
// calendar days, so a moment belongs to the day its local time falls on and a
// clock change inside a trip never eats or adds a day.

#include <QDate>
#include <QDateTime>
#include <QList>

#include <optional>
#include <utility>

// The local calendar day of an instant, as the local midnight of that day.
QDateTime tripCalendarDay(const QDateTime &instant);

using TripSpanBounds = std::pair<std::optional<QDateTime>, std::optional<QDateTime>>;

// The earliest and the latest of the stated days (local midnights) and the
// stamps; absent days and invalid stamps are skipped. The stated days do not
// limit the span, and an end before the start is just an earlier value.
TripSpanBounds tripSpanBounds(
    const QList<QDateTime> &stamps, std::optional<QDate> startedOn, std::optional<QDate> endedOn);

// The number of calendar days from the day of one instant to the day of the
// other, both counted: at least 1, whatever their order.
int tripSpanDays(const QDateTime &a, const QDateTime &b);

// The days of a trip: its span, or without any day or stamp 1 when it has
// dives and 0 otherwise.
int tripDayCount(
    const QList<QDateTime> &stamps, std::optional<QDate> startedOn, std::optional<QDate> endedOn, bool hasDives);
