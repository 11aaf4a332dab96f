#pragma once

// What the trip journal shows of its days and moments, worked out without
// widgets: a day's moments, its card (title, date, photo count, cover), the
// texts of a moment row, which dives may be unlinked and offered for
// assigning, and where the card strip jumps to.

#include "api/dive_records.h"
#include "api/trip_journal_records.h"
#include "features/catalog/state/trip_dossier_values.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The card of one journal day.
struct TripJournalDayValues
{
    QString title;
    QString date; // the day as month and day ("Oct 9")
    qint64 photoCount = 0;
    std::optional<QString> coverUrl; // trimmed, never empty
};

// A card in the strip and the gap after it.
inline constexpr int kTripJournalCardStep = 178;

// The moments of journal day index, in moment order.
QList<TripMoment> tripMomentsOnDay(const TripDossierValues &values, const QList<TripMoment> &moments, int index);

// The day's cover: the first dive moment with photos and a cover, else the
// first moment with any cover; trimmed.
std::optional<QString> tripDayCoverUrl(const QList<TripMoment> &dayMoments);

// The day as abbreviated month and day in the date locale.
QString tripMonthDay(const QDate &day);

// day: the journal day; dayMoments: its moments.
TripJournalDayValues tripJournalDayValues(const QDate &day, const QList<TripMoment> &dayMoments);

// The id of a dive moment's dive: its dive id, else its own id.
QString tripMomentDiveId(const TripMoment &moment);

// The moment's label, else "Dive" or "Above water" by its kind.
QString tripMomentTitle(const TripMoment &moment);

// The row's second line: local time, photos, hearts, thumbs and comments,
// each count only when above zero, joined by " · ".
QString tripMomentSubtitle(const TripMoment &moment);

// A dive moment on the diver's own trip may be unlinked from it.
bool tripMomentUnlinkable(const TripMoment &moment, bool sharedTrip);

// The dives the picker offers: those not filed into tripId, in list order.
QList<DiveListItem> tripAssignCandidates(const QList<DiveListItem> &dives, const QString &tripId);

// The picker's title of a dive: its site name (even an empty one), else
// "Dive {number}" trimmed.
QString tripPickerTitle(const DiveListItem &dive);

// Where the card strip jumps so that card index comes near: index cards
// in, within 0 .. maxOffset.
int tripJournalStripJump(int index, int maxOffset);
