// The dossier's derived values: which dives are the trip's, how many sites
// and days they make, and the local days of the journal.

#include "features/catalog/state/trip_dossier_values.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace {

QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

DiveListItem dive(const char *id, const char *trip, const char *siteId, const char *siteName, const char *at)
{
    DiveListItem d;
    d.id = QString::fromLatin1(id);
    if (*trip)
        d.tripId = QString::fromLatin1(trip);
    if (*siteId)
        d.siteId = QString::fromLatin1(siteId);
    if (siteName)
        d.siteName = QString::fromLatin1(siteName);
    d.startedAt = utc(at);
    return d;
}

TripMoment moment(const char *id, const char *kind, const char *diveId, const char *place, const char *at)
{
    TripMoment m;
    m.id = QString::fromLatin1(id);
    m.kind = QString::fromLatin1(kind);
    if (*diveId)
        m.diveId = QString::fromLatin1(diveId);
    if (*place)
        m.place = QString::fromLatin1(place);
    m.occurredAt = utc(at);
    return m;
}

} // namespace

TEST(TripDossierValues, MembersSitesAndDays)
{
    const ScopedTimeZone zone("UTC0");
    CatalogGroup trip;
    trip.id = QStringLiteral("t1");
    trip.kind = QStringLiteral("trip");
    trip.diveCount = 7;
    const QList<DiveListItem> dives = {
        dive("d1", "t1", "s1", "Reef", "2023-05-02T09:00:00Z"),
        dive("d2", "t1", "s1", "Reef again", "2023-05-03T09:00:00Z"),
        dive("d3", "other", "s2", "Wreck", "2023-05-04T09:00:00Z"),
        dive("d4", "t1", "", "  Blue Hole ", "2023-05-05T09:00:00Z"),
        dive("d5", "t1", "", "Blue Hole", "2023-05-06T09:00:00Z"),
    };
    const struct
    {
        const char *name;
        QList<DiveListItem> dives;
        QList<TripMoment> moments;
        QStringList members;
        int sites;
        qint64 diveCount;
        int days;
        bool daysPill;
    } cases[] = {
        // Dive moments win over the trip ids of the page's dives.
        {"dive moments win", dives,
            {moment("m1", "dive", "d3", "", "2023-05-04T09:00:00Z"),
                moment("m2", "surface", "", "Beach", "2023-05-07T12:00:00Z")},
            {"d3"}, 1, 1, 4, true},
        // A dive the page does not hold still counts, its place as site name.
        {"unknown dive", dives,
            {moment("m1", "dive", "gone", "Elphinstone", "2023-05-02T09:00:00Z"),
                moment("m2", "dive", "", "Elphinstone ", "2023-05-03T09:00:00Z")},
            {"gone", "m2"}, 1, 2, 2, true},
        // Without dive moments: the page's dives with the trip id; site ids
        // counted distinctly, names ignored once one has an id.
        {"by trip id", dives, {}, {"d1", "d2", "d4", "d5"}, 1, 4, 5, true},
        // No member has a site id: distinct trimmed names.
        {"by names", {dives[3], dives[4]}, {}, {"d4", "d5"}, 1, 2, 2, true},
        // No members: the record's count, no days pill.
        {"no members", {dives[2]}, {moment("m2", "surface", "", "Beach", "2023-05-07T12:00:00Z")}, {}, 0, 7, 1, false},
    };
    for (const auto &c : cases) {
        const TripDossierValues values = tripDossierValues(trip, c.dives, c.moments);
        QStringList ids;
        for (const DiveListItem &member : values.members)
            ids.append(member.id);
        EXPECT_EQ(ids, c.members) << c.name;
        EXPECT_EQ(values.siteCount, c.sites) << c.name;
        EXPECT_EQ(values.diveCount, c.diveCount) << c.name;
        EXPECT_EQ(values.dayCount, c.days) << c.name;
        EXPECT_EQ(!values.members.isEmpty(), c.daysPill) << c.name;
    }
}

TEST(TripDossierValues, AMadeUpDiveCarriesTheMomentsPlaceAndTheTrip)
{
    CatalogGroup trip;
    trip.id = QStringLiteral("t1");
    TripMoment m = moment("m1", "dive", "gone", "Elphinstone", "2023-05-02T09:00:00Z");
    m.latitude = 25.3;
    m.longitude = 34.8;
    const TripDossierValues values = tripDossierValues(trip, {}, {m});
    ASSERT_EQ(values.members.size(), 1);
    const DiveListItem &made = values.members.first();
    EXPECT_EQ(made.siteName, QStringLiteral("Elphinstone"));
    EXPECT_EQ(made.siteLatitude, 25.3);
    EXPECT_EQ(made.tripId, QStringLiteral("t1"));
    EXPECT_EQ(made.startedAt, m.occurredAt);
    EXPECT_EQ(made.logLevel, QStringLiteral("basic"));
    EXPECT_EQ(made.visibility, QStringLiteral("private"));
}

TEST(TripDossierValues, JournalDaysAreLocalAndEachMomentKnowsItsDay)
{
    // Two hours east of UTC, 23:30 UTC on the 4th is the 5th.
    const ScopedTimeZone zone("UTC-2");
    CatalogGroup trip;
    trip.id = QStringLiteral("t1");
    const QList<TripMoment> moments = {
        moment("a", "surface", "", "", "2023-05-04T23:30:00Z"),
        moment("b", "surface", "", "", "2023-05-02T10:00:00Z"),
        moment("c", "surface", "", "", "2023-05-05T08:00:00Z"),
    };
    const TripDossierValues values = tripDossierValues(trip, {}, moments);
    EXPECT_EQ(values.journalDays, (QList<QDate>{QDate(2023, 5, 2), QDate(2023, 5, 5)}));
    EXPECT_EQ(values.momentDay, (QList<int>{1, 0, 1}));
    EXPECT_EQ(values.dayCount, 4);
    EXPECT_FALSE(values.singleDay());
}
