#pragma once

// What a smart grouping changed, and its undo: the dives it filed into each
// trip, and the dives whose category it set with the category each had
// before. The undo takes the dives out of those trips and gives each dive
// its earlier category back (none where it had none); the trips and
// categories made stay, without those dives.

#include "api/session.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class HttpKestrovaneApi;

struct SmartTripAssignment
{
    QString tripId;
    QStringList diveIds;

    bool operator==(const SmartTripAssignment &) const = default;
};

struct SmartCategoryChange
{
    QString diveId;
    std::optional<QString> previousCategoryId;

    bool operator==(const SmartCategoryChange &) const = default;
};

struct SmartApplyRecord
{
    // By trip, in the order the trips were first filled.
    QList<SmartTripAssignment> trips;
    QList<SmartCategoryChange> categories;

    // Adds dives to a trip's entry, making it when new.
    void addTrip(const QString &tripId, const QStringList &diveIds);
    // Whether the undo would change anything.
    bool canUndo() const;
};

// Detaches each trip's dives (one request per trip, in order), then puts
// back the category of each dive once, in the order first recorded, through
// the outbox; every request awaited before the next. The first failure stops
// the rest and is thrown. Nothing without an access token.
QCoro::Task<void> runSmartApplyUndo(HttpKestrovaneApi &api, SmartApplyRecord record, Session session);
