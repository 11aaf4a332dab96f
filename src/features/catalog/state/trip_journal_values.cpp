/*
 * Turns the moments of a trip and its worked-out dossier values into the lists and texts the
 * journal shows. These functions keep no state, so the same input gives the same output until the
 * language or date locale changes. A day usually goes through them in steps: its moments are
 * picked by position, then its card takes date, photo total, title and cover from that list.
 */
#include "features/catalog/state/trip_journal_values.h"

#include "data/format.h"
#include "l10n/ui_copy.h"

#include <QLocale>

#include <algorithm>

QList<TripMoment> tripMomentsOnDay(const TripDossierValues &values, const QList<TripMoment> &moments, int index)
{
    QList<TripMoment> day;
    for (qsizetype i = 0; i < moments.size(); ++i) {
        // momentDay runs parallel to moments, so values must have been worked out from this very
        // list; a position past its end reads as -1 and matches no journal day.
        if (values.momentDay.value(i, -1) == index)
            day.append(moments[i]);
    }
    return day;
}

std::optional<QString> tripDayCoverUrl(const QList<TripMoment> &dayMoments)
{
    const auto coverOf
        = [](const TripMoment &moment) { return moment.coverUrl ? moment.coverUrl->trimmed() : QString(); };
    for (const TripMoment &moment : dayMoments) {
        if (moment.kind == QLatin1String("dive") && moment.photoCount > 0 && !coverOf(moment).isEmpty())
            return coverOf(moment);
    }
    for (const TripMoment &moment : dayMoments) {
        if (!coverOf(moment).isEmpty())
            return coverOf(moment);
    }
    return std::nullopt;
}

QString tripMonthDay(const QDate &day)
{
    const QString name = dateLocaleName();
    // Cuts "en-US" or "en_US" down to "en". A language without a pattern of its own keeps the day
    // first, as in "9 Oct".
    const QString language = name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    QString pattern = QStringLiteral("d MMM");
    if (language == QLatin1String("en"))
        pattern = QStringLiteral("MMM d");
    else if (language == QLatin1String("de"))
        pattern = QStringLiteral("d. MMM");
    return QLocale(name).toString(day, pattern);
}

TripJournalDayValues tripJournalDayValues(const QDate &day, const QList<TripMoment> &dayMoments)
{
    TripJournalDayValues card;
    card.date = tripMonthDay(day);
    for (const TripMoment &moment : dayMoments)
        card.photoCount += moment.photoCount;
    const QString first = dayMoments.isEmpty() ? QString() : dayMoments.first().label();
    // An empty day, or a first moment without a label, puts the date in the title as well.
    card.title = first.isEmpty() ? card.date : first;
    card.coverUrl = tripDayCoverUrl(dayMoments);
    return card;
}

QString tripMomentDiveId(const TripMoment &moment)
{
    return moment.diveId.value_or(moment.id);
}

QString tripMomentTitle(const TripMoment &moment)
{
    const QString label = moment.label();
    if (!label.isEmpty())
        return label;
    return UiCopy::t(moment.kind == QLatin1String("dive") ? "tripMomentDive" : "tripMomentSurface");
}

QString tripMomentSubtitle(const TripMoment &moment)
{
    QStringList parts{formatDateTime(moment.occurredAt.toLocalTime())};
    if (moment.photoCount > 0)
        parts.append(UiCopy::t("tripDayPhotos", {{"count", QString::number(moment.photoCount)}}));
    if (moment.heartCount > 0)
        parts.append(QStringLiteral("\u2665 ") + QString::number(moment.heartCount));
    if (moment.thumbCount > 0)
        parts.append(QStringLiteral("\U0001F44D ") + QString::number(moment.thumbCount));
    if (moment.commentCount > 0)
        parts.append(QStringLiteral("\U0001F4AC ") + QString::number(moment.commentCount));
    return parts.join(QStringLiteral(" \u00B7 "));
}

bool tripMomentUnlinkable(const TripMoment &moment, bool sharedTrip)
{
    return moment.kind == QLatin1String("dive") && !sharedTrip;
}

QList<DiveListItem> tripAssignCandidates(const QList<DiveListItem> &dives, const QString &tripId)
{
    QList<DiveListItem> candidates;
    for (const DiveListItem &dive : dives) {
        // A dive without a trip compares as an empty id, so it is offered for a trip with a real
        // id; so is a dive filed into another trip.
        if (dive.tripId.value_or(QString()) != tripId)
            candidates.append(dive);
    }
    return candidates;
}

QString tripPickerTitle(const DiveListItem &dive)
{
    if (dive.siteName)
        return *dive.siteName;
    // Without a number the placeholder is filled with nothing, and the trim takes off the space
    // left at the end.
    const QString number = dive.number ? QString::number(*dive.number) : QString();
    return UiCopy::t("diveNumberLabel", {{"number", number}}).trimmed();
}

int tripJournalStripJump(int index, int maxOffset)
{
    // Card 3 stands at 3 * 178 = 534, which a maxOffset of 400 cuts to 400. The inner max keeps
    // the upper bound from falling below 0, as std::clamp requires.
    return std::clamp(index * kTripJournalCardStep, 0, std::max(0, maxOffset));
}
