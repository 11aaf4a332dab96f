/*
 * Works out what a trip's page shows from the trip, the dives at hand and the trip's moments: its
 * member dives, counts, date span and journal days. The member list comes first, because the dive
 * count, the site count and the span are all derived from it. Dives are found through an
 * id-to-position index, which a caller can build once and pass in for several trips as long as the
 * dive list stays the same.
 */
#include "features/catalog/state/trip_dossier_values.h"

#include <QSet>

#include <algorithm>

// Stands in for a dive that is not in the list at hand; fields the moment cannot supply keep their
// defaults.
DiveListItem diveFromMoment(const TripMoment &moment, const QString &diveId, const QString &tripId)
{
    DiveListItem dive;
    dive.id = diveId;
    dive.startedAt = moment.occurredAt;
    dive.siteName = moment.place;
    dive.siteLatitude = moment.latitude;
    dive.siteLongitude = moment.longitude;
    dive.photoUrl = moment.coverUrl;
    dive.notes = moment.body;
    dive.tripId = tripId;
    return dive;
}

// A span without an end counts as one day. An end must come with a start, since both are read
// then.
bool TripDossierValues::singleDay() const
{
    return !span.second || tripSpanDays(*span.first, *span.second) == 1;
}

namespace {

// Moments of kind "dive" decide the members and their order. Only when there are none does the
// trip id on the dives themselves count, in list order.
QList<DiveListItem> membersOf(const CatalogGroup &trip, const QList<DiveListItem> &dives, const TripDiveIndex &index,
    const QList<TripMoment> &moments)
{
    // Dive records are large: the list is made once at its size.
    const auto diveMoments = std::count_if(moments.cbegin(), moments.cend(),
        [](const TripMoment &moment) { return moment.kind == QLatin1String("dive"); });
    QList<DiveListItem> members;
    members.reserve(diveMoments);
    for (const TripMoment &moment : moments) {
        if (moment.kind != QLatin1String("dive"))
            continue;
        const QString diveId = moment.diveId.value_or(moment.id);
        const qsizetype at = index.value(diveId, -1);
        // The range check also covers an index built from a longer list.
        members.append(at >= 0 && at < dives.size() ? dives[at] : diveFromMoment(moment, diveId, trip.id));
    }
    if (!members.isEmpty())
        return members;
    for (const DiveListItem &dive : dives) {
        if (dive.tripId == trip.id)
            members.append(dive);
    }
    return members;
}

// Ids and names are never mixed, as one site could then count twice. Two dives with id "a" and one
// with just a name give 1; names count only when no member has an id.
int siteCountOf(const QList<DiveListItem> &members)
{
    QSet<QString> ids;
    for (const DiveListItem &dive : members) {
        if (dive.siteId && !dive.siteId->isEmpty())
            ids.insert(*dive.siteId);
    }
    if (!ids.isEmpty())
        return int(ids.size());
    QSet<QString> names;
    for (const DiveListItem &dive : members) {
        const QString name = dive.siteName.value_or(QString()).trimmed();
        if (!name.isEmpty())
            names.insert(name);
    }
    return int(names.size());
}

} // namespace

TripDiveIndex tripDiveIndex(const QList<DiveListItem> &dives)
{
    TripDiveIndex index;
    index.reserve(dives.size());
    // The first of two dives with one id wins, as a look-up in list order would.
    for (qsizetype i = dives.size() - 1; i >= 0; --i)
        index.insert(dives[i].id, i);
    return index;
}

TripDossierValues tripDossierValues(
    const CatalogGroup &trip, const QList<DiveListItem> &dives, const QList<TripMoment> &moments)
{
    return tripDossierValues(trip, dives, tripDiveIndex(dives), moments);
}

TripDossierValues tripDossierValues(const CatalogGroup &trip, const QList<DiveListItem> &dives,
    const TripDiveIndex &index, const QList<TripMoment> &moments)
{
    TripDossierValues values;
    values.members = membersOf(trip, dives, index, moments);
    // Without members the count stored on the trip is used.
    values.diveCount = values.members.isEmpty() ? trip.diveCount : values.members.size();
    values.siteCount = siteCountOf(values.members);

    QList<QDateTime> stamps;
    stamps.reserve(values.members.size() + moments.size());
    for (const DiveListItem &dive : values.members)
        stamps.append(dive.startedAt);
    for (const TripMoment &moment : moments)
        stamps.append(moment.occurredAt);
    values.span = tripSpanBounds(stamps, trip.startedOn, trip.endedOn);
    // Without both bounds there is nothing to measure, so a trip with members counts as one day
    // and one without as none.
    if (!values.span.first || !values.span.second)
        values.dayCount = values.members.isEmpty() ? 0 : 1;
    else
        values.dayCount = tripSpanDays(*values.span.first, *values.span.second);

    // Each moment's local day, converted once.
    QList<QDate> days;
    days.reserve(moments.size());
    // The local day is what counts: 23:30 UTC already belongs to the next day at UTC+2.
    for (const TripMoment &moment : moments)
        days.append(moment.occurredAt.toLocalTime().date());
    values.journalDays = days;
    // Sorting comes first because unique() drops only neighbouring duplicates, and the search
    // below needs ascending order.
    std::sort(values.journalDays.begin(), values.journalDays.end());
    values.journalDays.erase(
        std::unique(values.journalDays.begin(), values.journalDays.end()), values.journalDays.end());
    values.momentDay.reserve(days.size());
    for (const QDate &day : days) {
        // The search always hits, as journalDays was built from these same days. Moments on the
        // 5th, 3rd and 5th give journalDays 3rd, 5th and momentDay 1, 0, 1, in the order of
        // moments.
        const auto at = std::lower_bound(values.journalDays.cbegin(), values.journalDays.cend(), day);
        values.momentDay.append(int(at - values.journalDays.cbegin()));
    }
    return values;
}
