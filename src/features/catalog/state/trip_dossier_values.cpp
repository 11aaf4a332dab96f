#include "features/catalog/state/trip_dossier_values.h"

#include <QSet>

#include <algorithm>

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

bool TripDossierValues::singleDay() const
{
    return !span.second || tripSpanDays(*span.first, *span.second) == 1;
}

namespace {

QList<DiveListItem> membersOf(
    const CatalogGroup &trip, const QList<DiveListItem> &dives, const QList<TripMoment> &moments)
{
    // Only the dives the moments name are looked up: the page may hold the
    // whole logbook while a trip names a few dozen.
    QHash<QString, qsizetype> wanted;
    QList<QString> order;
    for (const TripMoment &moment : moments) {
        if (moment.kind != QLatin1String("dive"))
            continue;
        const QString diveId = moment.diveId.value_or(moment.id);
        order.append(diveId);
        wanted.insert(diveId, -1);
    }
    QList<DiveListItem> members;
    if (order.isEmpty()) {
        for (const DiveListItem &dive : dives) {
            if (dive.tripId == trip.id)
                members.append(dive);
        }
        return members;
    }
    qsizetype remaining = wanted.size();
    for (qsizetype i = 0; i < dives.size() && remaining > 0; ++i) {
        const auto found = wanted.find(dives[i].id);
        if (found != wanted.end() && *found < 0) {
            *found = i;
            --remaining;
        }
    }
    members.reserve(order.size());
    qsizetype m = 0;
    for (const TripMoment &moment : moments) {
        if (moment.kind != QLatin1String("dive"))
            continue;
        const QString &diveId = order[m++];
        const qsizetype at = wanted.value(diveId, -1);
        members.append(at >= 0 ? dives[at] : diveFromMoment(moment, diveId, trip.id));
    }
    return members;
}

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

TripDossierValues tripDossierValues(
    const CatalogGroup &trip, const QList<DiveListItem> &dives, const QList<TripMoment> &moments)
{
    TripDossierValues values;
    values.members = membersOf(trip, dives, moments);
    values.diveCount = values.members.isEmpty() ? trip.diveCount : values.members.size();
    values.siteCount = siteCountOf(values.members);

    QList<QDateTime> stamps;
    stamps.reserve(values.members.size() + moments.size());
    for (const DiveListItem &dive : values.members)
        stamps.append(dive.startedAt);
    for (const TripMoment &moment : moments)
        stamps.append(moment.occurredAt);
    values.span = tripSpanBounds(stamps, trip.startedOn, trip.endedOn);
    if (!values.span.first || !values.span.second)
        values.dayCount = values.members.isEmpty() ? 0 : 1;
    else
        values.dayCount = tripSpanDays(*values.span.first, *values.span.second);

    // Each moment's local day, converted once.
    QList<QDate> days;
    days.reserve(moments.size());
    for (const TripMoment &moment : moments)
        days.append(moment.occurredAt.toLocalTime().date());
    values.journalDays = days;
    std::sort(values.journalDays.begin(), values.journalDays.end());
    values.journalDays.erase(
        std::unique(values.journalDays.begin(), values.journalDays.end()), values.journalDays.end());
    values.momentDay.reserve(days.size());
    for (const QDate &day : days) {
        const auto at = std::lower_bound(values.journalDays.cbegin(), values.journalDays.cend(), day);
        values.momentDay.append(int(at - values.journalDays.cbegin()));
    }
    return values;
}
