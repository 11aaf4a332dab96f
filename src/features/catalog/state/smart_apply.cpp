/*
 * Records what a smart grouping did and sends the requests that reverse it. Trips and categories
 * are kept apart, and runSmartApplyUndo finishes all the trip detachments before it patches the
 * first category.
 */
#include "features/catalog/state/smart_apply.h"

#include "api/catalog_group_calls.h"
#include "api/http_api.h"

#include <QSet>

void SmartApplyRecord::addTrip(const QString &tripId, const QStringList &diveIds)
{
    for (SmartTripAssignment &entry : trips) {
        if (entry.tripId == tripId) {
            entry.diveIds.append(diveIds);
            return;
        }
    }
    trips.append({tripId, diveIds});
}

bool SmartApplyRecord::canUndo() const
{
    if (!categories.isEmpty())
        return true;
    // An entry without dives does not count, in step with the undo, which sends no request for it.
    for (const SmartTripAssignment &entry : trips) {
        if (!entry.diveIds.isEmpty())
            return true;
    }
    return false;
}

// Record and session are taken by value, so they last across the awaits; api is a reference and
// must outlive the task.
QCoro::Task<void> runSmartApplyUndo(HttpKestrovaneApi &api, SmartApplyRecord record, Session session)
{
    const QString token = session.accessToken.value_or(QString());
    if (token.isEmpty())
        co_return;
    for (const SmartTripAssignment &entry : std::as_const(record.trips)) {
        if (entry.diveIds.isEmpty())
            continue;
        co_await detachDivesFromTrip(api, token, entry.diveIds, entry.tripId);
    }
    // The first record of a dive holds the category it had before the
    // grouping touched it.
    QSet<QString> restored;
    // With (d1, none) followed by (d1, X), d1 ends without a category and the second entry is
    // skipped.
    for (const SmartCategoryChange &change : std::as_const(record.categories)) {
        if (restored.contains(change.diveId))
            continue;
        restored.insert(change.diveId);
        if (change.previousCategoryId)
            co_await api.patchDive(token, change.diveId, std::nullopt, *change.previousCategoryId);
        else
            co_await api.patchDive(token, change.diveId, std::nullopt, std::nullopt, true);
    }
}
