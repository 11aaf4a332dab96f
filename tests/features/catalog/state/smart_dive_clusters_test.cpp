// The proposals of smart grouping over a small logbook, under a fixed time
// zone: gaps and windows in local calendar days, country codes as written by
// people, and the order the sheets keep their ticks by.

#include "features/catalog/state/smart_dive_clusters.h"
#include "l10n/ui_copy.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A dive at a local time ("2026-03-09T00:00"), in a site country as typed.
struct DiveSpec
{
    const char *id;
    const char *local;
    // A null country or trip stands for a dive without one; diveOf then leaves that field of the
    // list item untouched.
    const char *country = nullptr;
    const char *trip = nullptr;
    bool pending = false;
};

// Builds the list item from a spec. The local time has no offset, so Qt reads it in the zone in
// force at that moment. A ScopedTimeZone must therefore exist before this is called, or the stored
// instant shifts and the expected calendar days with it.
DiveListItem diveOf(const DiveSpec &spec)
{
    DiveListItem dive;
    dive.id = QString::fromLatin1(spec.id);
    // Stored as the server sends it: an instant in UTC.
    dive.startedAt = QDateTime::fromString(QString::fromLatin1(spec.local), Qt::ISODate).toUTC();
    if (spec.country)
        dive.siteCountryCode = QString::fromLatin1(spec.country);
    if (spec.trip)
        dive.tripId = QString::fromLatin1(spec.trip);
    dive.pending = spec.pending;
    return dive;
}

// Keeps the order of the specs, so a case can hand the dives over out of date order, as the one
// with n1 before b1 does.
QList<DiveListItem> divesOf(const std::vector<DiveSpec> &specs)
{
    QList<DiveListItem> dives;
    for (const DiveSpec &spec : specs)
        dives.append(diveOf(spec));
    return dives;
}

// "a b | c d" for clusters [a, b] and [c, d]; a country cluster as "NL: a b".
QString shape(const QList<DiveCluster> &clusters)
{
    QStringList parts;
    for (const DiveCluster &cluster : clusters) {
        const QString ids = cluster.diveIds().join(u' ');
        // The prefix tells the two kinds of cluster apart, so a gap cluster that wrongly carried a
        // country code would fail the comparison. An empty list of clusters gives an empty string.
        parts.append(cluster.countryCode ? *cluster.countryCode + QStringLiteral(": ") + ids : ids);
    }
    return parts.join(QStringLiteral(" | "));
}

// Joins in list order, so a comparison checks the order of the dives as well as which ones are
// there.
QString idsOf(const QList<DiveListItem> &dives)
{
    QStringList ids;
    for (const DiveListItem &dive : dives)
        ids.append(dive.id);
    return ids.join(u' ');
}

// A null argument leaves that date unset, which is how the window tests get a trip with no end or
// no start.
CatalogGroup tripOf(const char *first, const char *last)
{
    CatalogGroup trip;
    trip.id = QStringLiteral("t1");
    trip.kind = QStringLiteral("trip");
    if (first)
        trip.startedOn = QDate::fromString(QString::fromLatin1(first), Qt::ISODate);
    if (last)
        trip.endedOn = QDate::fromString(QString::fromLatin1(last), Qt::ISODate);
    return trip;
}

} // namespace

// Runs a table of cases through both groupings, by gap alone and by country and gap. The same
// dives then go in backwards and must give the same text, so neither function may rely on getting
// sorted input.
TEST(SmartDiveClusters, ClustersByCalendarGapAndCountry)
{
    // Declared first because the dives below are parsed as local times.
    const ScopedTimeZone zone("Europe/Amsterdam");
    const struct
    {
        const char *what;
        std::vector<DiveSpec> dives;
        // The largest number of calendar days between neighbouring dives that still keeps them
        // together. It is measured from one dive to the next, not from the first: with gap 3,
        // dives on 1, 4 and 7 May are one cluster although it spans six days.
        int gap;
        const char *byGap;
        // Dives without a usable country code belong to no country cluster, so this is empty in
        // cases where byGap still finds a run.
        const char *byCountry;
    } cases[] = {
        {"nothing", {}, 3, "", ""},
        {"a gap equal to the setting keeps dives together",
            {{"a", "2026-05-01T10:00", "NL"}, {"b", "2026-05-04T10:00", "NL"}, {"c", "2026-05-07T10:00", "NL"}}, 3,
            "a b c", "NL: a b c"},
        {"one day more splits, and single-dive runs are dropped",
            {{"a", "2026-05-01T10:00", "NL"}, {"b", "2026-05-05T10:00", "NL"}}, 3, "", ""},
        {"two dives on one day with gap 1, one left alone",
            {{"a", "2026-05-01T09:00"}, {"b", "2026-05-01T14:00"}, {"c", "2026-05-20T10:00"}}, 1, "a b", ""},
        {"23:30 and 00:30 the next day are one calendar day apart",
            {{"a", "2026-05-01T23:30", "EG"}, {"b", "2026-05-02T00:30", "EG"}}, 1, "a b", "EG: a b"},
        {"codes as typed make one cluster; no code or a wrong length none",
            {{"a", "2026-06-01T10:00", " nl"}, {"b", "2026-06-01T14:00", "NL"}, {"c", "2026-06-02T10:00", "nl "},
                {"d", "2026-06-02T12:00"}, {"e", "2026-06-02T15:00", "N"}, {"f", "2026-06-02T16:00", "NLD"}},
            3, "a b c d e f", "NL: a b c"},
        {"a dive of another country in between does not split a country's run",
            {{"a", "2026-06-01T10:00", "NL"}, {"b", "2026-06-02T10:00", "BE"}, {"c", "2026-06-03T10:00", "NL"}}, 3,
            "a b c", "NL: a c"},
        {"country clusters come in the order of their first dive",
            {{"n1", "2026-07-10T10:00", "NL"}, {"n2", "2026-07-11T10:00", "NL"}, {"b1", "2026-07-05T10:00", "BE"},
                {"b2", "2026-07-06T10:00", "BE"}},
            1, "b1 b2 | n1 n2", "BE: b1 b2 | NL: n1 n2"},
        {"dives in a trip or waiting in the outbox are not proposed",
            {{"a", "2026-08-01T10:00"}, {"b", "2026-08-01T12:00", nullptr, "t9"},
                {"c", "2026-08-01T14:00", nullptr, nullptr, true}, {"d", "2026-08-01T16:00"}},
            3, "a d", ""},
        // Spring forward on 29 March 2026: four calendar days stay four.
        {"across the spring clock change", {{"a", "2026-03-27T10:00"}, {"b", "2026-03-31T10:00"}}, 4, "a b", ""},
        {"across the spring clock change, one day short", {{"a", "2026-03-27T10:00"}, {"b", "2026-03-31T10:00"}}, 3, "",
            ""},
    };
    for (const auto &c : cases) {
        // Built inside the test body, under the zone set above; the table itself holds just the
        // text of the local times.
        const QList<DiveListItem> dives = divesOf(c.dives);
        EXPECT_EQ(shape(clusterUnassignedByGap(dives, c.gap)), QString::fromLatin1(c.byGap)) << c.what;
        EXPECT_EQ(shape(clusterUnassignedByCountryAndGap(dives, c.gap)), QString::fromLatin1(c.byCountry)) << c.what;
        // The same arguments give the same lists, whatever order the dives come in.
        QList<DiveListItem> reversed(dives.rbegin(), dives.rend());
        // Ids come out in date order here too, so a cluster's dives are sorted as well as the
        // clusters themselves.
        EXPECT_EQ(shape(clusterUnassignedByGap(reversed, c.gap)), QString::fromLatin1(c.byGap)) << c.what;
        EXPECT_EQ(shape(clusterUnassignedByCountryAndGap(reversed, c.gap)), QString::fromLatin1(c.byCountry)) << c.what;
    }
}

// Pins the count to local dates. Dividing elapsed hours by 24 would go wrong near a clock change
// and around midnight.
TEST(SmartDiveClusters, CountsCalendarDaysNotElapsedTime)
{
    const ScopedTimeZone zone("Europe/Amsterdam");
    // Goes through diveOf so that the instants are in UTC, as in a real list item, and
    // calendarGapDays has to turn them back into local dates.
    const auto at = [](const char *local) { return diveOf({"x", local}).startedAt; };
    // The clock skips an hour on 29 March, so these are 95 hours apart; whole 24-hour periods
    // would give 3.
    EXPECT_EQ(calendarGapDays(at("2026-03-27T10:00"), at("2026-03-31T10:00")), 4) << "spring forward";
    // One hour of elapsed time, but two dates.
    EXPECT_EQ(calendarGapDays(at("2026-03-28T23:30"), at("2026-03-29T00:30")), 1);
    // Here an hour is repeated, which makes 97 hours; rounding up to whole days would give 5.
    EXPECT_EQ(calendarGapDays(at("2026-10-23T10:00"), at("2026-10-27T10:00")), 4) << "fall back";
    // Nearly 24 hours apart, yet on one date, so the gap is zero.
    EXPECT_EQ(calendarGapDays(at("2026-05-01T00:10"), at("2026-05-01T23:50")), 0);
    // 22:30 UTC on the 1st is already the 2nd here in summer.
    EXPECT_EQ(calendarGapDays(QDateTime::fromString(QStringLiteral("2026-05-01T12:00:00Z"), Qt::ISODate),
                  QDateTime::fromString(QStringLiteral("2026-05-01T22:30:00Z"), Qt::ISODate)),
        1);
}

// The window runs from midnight at the start of the day before the trip to midnight at the end of
// the day after it. The dives sit a second before, exactly on, or just inside those limits.
TEST(SmartDiveClusters, TripWindowFromTheDayBeforeToTheDayAfter)
{
    const ScopedTimeZone zone("Europe/Amsterdam");
    const QList<DiveListItem> dives = divesOf({
        {"before", "2026-03-08T23:59:59"},
        {"first", "2026-03-09T00:00"},
        {"filed", "2026-03-10T10:00", nullptr, "t2"},
        {"pending", "2026-03-11T10:00", nullptr, nullptr, true},
        {"last", "2026-03-13T23:59:59"},
        {"after", "2026-03-14T00:00"},
    });
    // A trip of 10 to 12 March takes in 9 to 13 March. "first" at 00:00 on the 9th is in and
    // "after" at 00:00 on the 14th is out, so the start counts and the end does not. "filed" and
    // "pending" fall inside by date but are left out.
    EXPECT_EQ(idsOf(divesInTripWindow(tripOf("2026-03-10", "2026-03-12"), dives)), QStringLiteral("first last"));
    // Without an end the start is both ends; without a start there is no window.
    EXPECT_EQ(idsOf(divesInTripWindow(tripOf("2026-03-12", nullptr), dives)), QStringLiteral("last"));
    // The end date alone does not stand in for a missing start, so the result is empty.
    EXPECT_EQ(idsOf(divesInTripWindow(tripOf(nullptr, "2026-03-12"), dives)), QString());

    // Across the spring change (29 March) the window still ends at midnight.
    const QList<DiveListItem> spring = divesOf({{"in", "2026-03-30T23:30"}, {"out", "2026-03-31T00:00"}});
    // The window covers 27 to 30 March, which is 95 hours. An end reckoned as 96 hours after the
    // start would fall at 01:00 on the 31st and let "out" in.
    EXPECT_EQ(idsOf(divesInTripWindow(tripOf("2026-03-28", "2026-03-29"), spring)), QStringLiteral("in"));
}

// Dives passed to exclude must vanish from the size and from all three queries, and must stay out
// for later calls on the same index.
TEST(SmartDiveClusters, IndexLeavesPutAwayDivesOut)
{
    const ScopedTimeZone zone("Europe/Amsterdam");
    // The 18 days between b and c split these into two runs at gap 3.
    SmartDiveIndex index(divesOf({{"a", "2026-05-01T10:00", "NL"}, {"b", "2026-05-02T10:00", "NL"},
        {"c", "2026-05-20T10:00", "NL"}, {"d", "2026-05-21T10:00", "NL"}}));
    EXPECT_EQ(shape(index.byGap(3)), QStringLiteral("a b | c d"));
    index.exclude({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(index.size(), 2);
    EXPECT_EQ(shape(index.byGap(3)), QStringLiteral("c d"));
    EXPECT_EQ(shape(index.byCountryAndGap(3)), QStringLiteral("NL: c d"));
    // The trip dates span all four dives, so a and b can be missing here just because they were
    // excluded.
    EXPECT_EQ(idsOf(index.inTripWindow(tripOf("2026-05-01", "2026-05-21"))), QStringLiteral("c d"));
}

TEST(SmartDiveClusters, TitlesPreviewsAndNames)
{
    const ScopedTimeZone zone("Europe/Amsterdam");
    // The expected texts are English, so the copy is bound before any of them is built.
    UiCopy::bind(QStringLiteral("en"));
    const QLocale english(QStringLiteral("en"));
    DiveCluster cluster;
    // Four dives are one more than the preview names, which makes the last one turn into the
    // ellipsis.
    for (int number : {12, 13, 14, 15}) {
        DiveListItem dive = diveOf({"x", "2026-05-01T10:00"});
        dive.number = number;
        cluster.dives.append(dive);
    }
    EXPECT_EQ(smartClusterPreview(cluster, english), QStringLiteral("Dive 12 · Dive 13 · Dive 14 · …"));
    // A site name takes the place of the numbered label, and a dive with neither name nor number
    // falls back to the bare word.
    cluster.dives[0].siteName = QStringLiteral("Zeelandbrug");
    cluster.dives[1].number.reset();
    EXPECT_EQ(smartClusterPreview(cluster, english), QStringLiteral("Zeelandbrug · Dive · Dive 14 · …"));

    // One day on both sides of the dash.
    EXPECT_TRUE(smartClusterName(cluster).startsWith(QStringLiteral("Trip ")));
    // Skips the five characters of "Trip " so that the two dates around the dash can be compared
    // without fixing their format.
    const QStringList sides = smartClusterName(cluster).mid(5).split(QStringLiteral(" – "));
    // An ASSERT, because the next line indexes both parts.
    ASSERT_EQ(sides.size(), 2);
    EXPECT_EQ(sides[0], sides[1]);
    EXPECT_TRUE(smartClusterTitle(cluster, english).startsWith(QStringLiteral("4 dives · ")));
    cluster.countryCode = QStringLiteral("NL");
    EXPECT_TRUE(smartClusterTitle(cluster, english).startsWith(QStringLiteral("NL · 4 dives · ")));
    // The country code replaces the word "Trip" in the name, whereas in the title it is put in
    // front of the count.
    EXPECT_TRUE(smartClusterName(cluster).startsWith(QStringLiteral("NL ")));
}
