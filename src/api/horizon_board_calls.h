#pragma once

// The wish list's changes under /me/horizon: wished sites added, filed under
// a planned trip and removed, planned trips made, given a dive school and
// deleted. Every change answers the whole new board. A refusal is an
// ApiException with the call's text and no status; transport failures and
// unreadable answers reach the caller as they are. Entry and trip ids go into
// the path as single segments (HttpKestrovaneApi::pathSegment).
//
// Kept beside the client rather than in http_api.h, which most of the
// program includes.

#include "api/horizon_records.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class HttpKestrovaneApi;

// POST /me/horizon/sites {"site_id", "trip_id" only when given, "priority": false}; 200 or 201.
QCoro::Task<HorizonBoard> addHorizonSite(
    HttpKestrovaneApi &api, QString accessToken, QString siteId, std::optional<QString> tripId = std::nullopt);
// PATCH /me/horizon/sites/<entryId> {"trip_id" only when given, "clear_trip"}:
// a trip id files the entry under that trip, clearTrip without one takes it
// out again, neither leaves the filing as it is.
QCoro::Task<HorizonBoard> patchHorizonSite(HttpKestrovaneApi &api, QString accessToken, std::optional<QString> tripId,
    QString entryId, bool clearTrip = false);
// DELETE /me/horizon/sites/<entryId>; only 200 with the board succeeds.
QCoro::Task<HorizonBoard> deleteHorizonSite(HttpKestrovaneApi &api, QString accessToken, QString entryId);
// POST /me/horizon/trips {"title"}; 201 or 200.
QCoro::Task<HorizonBoard> createHorizonTrip(HttpKestrovaneApi &api, QString accessToken, QString title);
// PATCH /me/horizon/trips/<tripId> {"operator_id" only when given, "clear_operator"}.
QCoro::Task<HorizonBoard> patchHorizonTrip(
    HttpKestrovaneApi &api, QString accessToken, bool clearOperator, std::optional<QString> operatorId, QString tripId);
// DELETE /me/horizon/trips/<tripId>; only 200 with the board succeeds.
QCoro::Task<HorizonBoard> deleteHorizonTrip(HttpKestrovaneApi &api, QString accessToken, QString tripId);
