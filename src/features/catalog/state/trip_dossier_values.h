#pragma once

// What the trip dossier shows besides its records: the trip's dives (its
// members), the span and count of its days, its sites and the local calendar
// days of its journal. Worked out once whenever the trip, the dives or the
// moments change, never while painting.

#include "api/dive_records.h"
#include "api/logbook_records.h"
#include "api/trip_journal_records.h"
#include "features/catalog/state/trip_span.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

// A dive summary made from a dive moment whose dive the page does not hold:
// the moment's time, place, position, cover and text, filed into tripId.
DiveListItem diveFromMoment(const TripMoment &moment, const QString &diveId, const QString &tripId);

struct TripDossierValues
{
    // The dive moments' dives, in moment order (the page's dive when it holds
    // it, else one made from the moment); without dive moments the page's
    // dives filed into the trip, in list order.
    QList<DiveListItem> members;
    // The first and last instant of the stated days, the members' starts
    // and the moments' times.
    TripSpanBounds span;
    int dayCount = 0;
    // Distinct site ids of the members, or, when none has one, distinct
    // trimmed site names.
    int siteCount = 0;
    // The members, or the trip record's count when there are none.
    qint64 diveCount = 0;
    // The distinct local days of the moments, ascending.
    QList<QDate> journalDays;
    // Each moment's position in journalDays, in moment order.
    QList<int> momentDay;

    // The number of days between the span's two bounds is one: the range is
    // a single date.
    bool singleDay() const;
};

// The positions of dives by id, made once per dive list: a load then looks
// up the dives its moments name without going through the whole logbook.
using TripDiveIndex = QHash<QString, qsizetype>;
TripDiveIndex tripDiveIndex(const QList<DiveListItem> &dives);

// index is tripDiveIndex(dives).
TripDossierValues tripDossierValues(const CatalogGroup &trip, const QList<DiveListItem> &dives,
    const TripDiveIndex &index, const QList<TripMoment> &moments);
TripDossierValues tripDossierValues(
    const CatalogGroup &trip, const QList<DiveListItem> &dives, const QList<TripMoment> &moments);
