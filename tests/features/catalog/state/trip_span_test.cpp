// Trip spans in local calendar days, under fixed time zones.

#include "features/catalog/state/trip_span.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTimeZone>

namespace {

QDateTime utcAt(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

} // namespace

TEST(TripSpan, CountsLocalCalendarDays)
{
    const struct
    {
        const char *zone;
        QList<QDateTime> stamps;
        std::optional<QDate> startedOn;
        std::optional<QDate> endedOn;
        bool hasDives;
        int days;
        const char *first; // local day of the earliest bound, "" when none
        const char *last;
    } cases[] = {
        // 23:30 UTC on the 7th is the 8th two hours east of UTC, the 7th in UTC.
        {"UTC-2", {utcAt("2024-05-07T23:30:00Z")}, {}, {}, false, 1, "2024-05-08", "2024-05-08"},
        {"UTC0", {utcAt("2024-05-07T23:30:00Z")}, {}, {}, false, 1, "2024-05-07", "2024-05-07"},
        {"UTC-2", {utcAt("2024-05-06T12:00:00Z"), utcAt("2024-05-07T23:30:00Z")}, {}, {}, true, 3, "2024-05-06",
            "2024-05-08"},
        // Across the spring change (29 March 2026) and the autumn one (25 October 2026).
        {"Europe/Amsterdam", {}, day("2026-03-25"), day("2026-04-02"), false, 9, "2026-03-25", "2026-04-02"},
        {"Europe/Amsterdam", {}, day("2026-10-22"), day("2026-10-30"), false, 9, "2026-10-22", "2026-10-30"},
        {"Europe/Amsterdam", {utcAt("2026-03-25T06:00:00Z"), utcAt("2026-04-02T20:00:00Z")}, {}, {}, true, 9, "2026-03-25",
            "2026-04-02"},
        // An end before the start is the same span as the two swapped.
        {"Europe/Amsterdam", {}, day("2026-04-02"), day("2026-03-25"), false, 9, "2026-03-25", "2026-04-02"},
        // Stated days with everything inside; one dive past the end widens the span.
        {"Europe/Amsterdam", {utcAt("2024-06-03T08:00:00Z")}, day("2024-06-01"), day("2024-06-08"), true, 8, "2024-06-01",
            "2024-06-08"},
        {"Europe/Amsterdam", {utcAt("2024-06-09T08:00:00Z")}, day("2024-06-01"), day("2024-06-08"), true, 9, "2024-06-01",
            "2024-06-09"},
        {"Europe/Amsterdam", {}, day("2024-06-01"), day("2024-06-01"), false, 1, "2024-06-01", "2024-06-01"},
        // Only a start day.
        {"Europe/Amsterdam", {}, day("2024-06-01"), {}, false, 1, "2024-06-01", "2024-06-01"},
        // Nothing at all: no bounds, and 1 day only for a trip with dives.
        {"Europe/Amsterdam", {}, {}, {}, false, 0, "", ""},
        {"Europe/Amsterdam", {}, {}, {}, true, 1, "", ""},
        {"Europe/Amsterdam", {QDateTime()}, {}, {}, true, 1, "", ""},
    };
    for (const auto &c : cases) {
        const ScopedTimeZone zone(c.zone);
        const QString label = QStringLiteral("%1 start %2 end %3 stamps %4")
                                  .arg(QString::fromLatin1(c.zone),
                                      c.startedOn ? c.startedOn->toString(Qt::ISODate) : QStringLiteral("-"),
                                      c.endedOn ? c.endedOn->toString(Qt::ISODate) : QStringLiteral("-"))
                                  .arg(c.stamps.size());
        EXPECT_EQ(tripDayCount(c.stamps, c.startedOn, c.endedOn, c.hasDives), c.days) << label.toStdString();
        const auto [earliest, latest] = tripSpanBounds(c.stamps, c.startedOn, c.endedOn);
        if (*c.first == 0) {
            EXPECT_FALSE(earliest.has_value()) << label.toStdString();
            EXPECT_FALSE(latest.has_value()) << label.toStdString();
            continue;
        }
        ASSERT_TRUE(earliest && latest) << label.toStdString();
        EXPECT_EQ(tripCalendarDay(*earliest).date(), day(c.first)) << label.toStdString();
        EXPECT_EQ(tripCalendarDay(*latest).date(), day(c.last)) << label.toStdString();
        EXPECT_EQ(tripSpanDays(*latest, *earliest), tripSpanDays(*earliest, *latest)) << label.toStdString();
    }
}

TEST(TripSpan, CalendarDayIsTheLocalMidnight)
{
    const ScopedTimeZone zone("UTC-2");
    const QDateTime midnight = tripCalendarDay(utcAt("2024-05-07T23:30:00Z"));
    EXPECT_EQ(midnight.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(midnight.date(), day("2024-05-08"));
    EXPECT_EQ(midnight.time(), QTime(0, 0));
}
