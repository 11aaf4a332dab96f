#pragma once

// The changes of a trip or category beside the logbook's list calls
// (api/logbook_list_calls.cpp): a group's patch and filing dives into a trip.
//
// Kept beside the client rather than in http_api.h, which most of the
// program includes.

#include "api/logbook_records.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

class HttpKestrovaneApi;

// A list answer of trips or categories (kind "trip" or "category") as the
// list calls read it: a JSON list, or an object with "items"; elements that
// are not objects are skipped, any other body is unreadable.
QList<CatalogGroup> readCatalogGroups(const QByteArray &answer, const QString &kind);

// PATCH /trips/<id> (kind exactly "trip") or /categories/<id> with the name
// and the four flags; a trip also sends both days, null when it has none.
// Only 200 succeeds (the stored group); anything else fails with errTripSave
// or errCatEdit, without the status.
QCoro::Task<CatalogGroup> patchCatalogGroup(HttpKestrovaneApi &api, QString accessToken, CatalogGroup group);
// Files dives into a trip, or takes them out of it again; answers how many
// dives changed. Any answer but 200 fails with the status and errTripAssign,
// or errTripDetach for taking them out.
QCoro::Task<qint64> assignDivesToTrip(HttpKestrovaneApi &api, QString accessToken, QStringList diveIds, QString tripId);
QCoro::Task<qint64> detachDivesFromTrip(
    HttpKestrovaneApi &api, QString accessToken, QStringList diveIds, QString tripId);
