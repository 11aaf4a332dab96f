#pragma once

// The calls of a trip's journal and sharing: moments, reactions, comments,
// viewers and the public journal link. They catch nothing: a refusal is an
// ApiException with the call's text and the status, transport failures and
// unreadable answers reach the caller as they are. Ids and the moment's kind
// go into the path as single segments (HttpKestrovaneApi::pathSegment).
//
// Kept beside the client rather than in http_api.h, which most of the
// program includes.

#include "api/trip_journal_records.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

class HttpKestrovaneApi;

// What a surface moment sends: "title", "body" and "occurred_at" (UTC with
// milliseconds and "Z") always, each coordinate only when given.
struct SurfaceMomentDraft
{
    QString title;
    QString body;
    QDateTime occurredAt;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

// GET /trips/<id>/moments; any answer but 200 fails with errTripMomentLoad.
QCoro::Task<TripMomentList> listTripMoments(HttpKestrovaneApi &api, QString accessToken, QString tripId);
// POST (201) and PATCH (200) of a surface moment, DELETE (204 or 200); any
// other answer fails with errTripMomentSave.
QCoro::Task<TripMoment> createSurfaceMoment(
    HttpKestrovaneApi &api, QString accessToken, QString tripId, SurfaceMomentDraft draft);
QCoro::Task<TripMoment> patchSurfaceMoment(
    HttpKestrovaneApi &api, QString accessToken, QString tripId, QString momentId, SurfaceMomentDraft draft);
QCoro::Task<void> deleteSurfaceMoment(HttpKestrovaneApi &api, QString accessToken, QString tripId, QString momentId);

// A moment's reactions and comments, under /trips/<id>/moments/<kind>/<id>.
// Every refusal fails with errTripMomentSocial. The reaction is "heart",
// "thumb" or none, which withdraws the user's; a comment delete succeeds on
// 204 only.
QCoro::Task<TripMomentSocial> getTripMomentSocial(
    HttpKestrovaneApi &api, QString accessToken, QString tripId, QString kind, QString momentId);
QCoro::Task<TripMomentSocial> putTripMomentReaction(HttpKestrovaneApi &api, QString accessToken, QString tripId,
    QString kind, QString momentId, std::optional<QString> reaction);
QCoro::Task<TripMomentComment> createTripMomentComment(
    HttpKestrovaneApi &api, QString accessToken, QString tripId, QString kind, QString momentId, QString body);
QCoro::Task<void> deleteTripMomentComment(
    HttpKestrovaneApi &api, QString accessToken, QString tripId, QString kind, QString momentId, QString commentId);

// The text of a refused sharing call: 404 errTripShareUnavailable, 403
// errTripShareBuddy, any other status the call's own text.
QString tripShareMessage(int status, const char *fallbackKey);

// The trip's viewers; any answer but 200 gives none.
QCoro::Task<QList<TripViewer>> listTripViewers(HttpKestrovaneApi &api, QString accessToken, QString tripId);
QCoro::Task<TripViewer> addTripViewer(HttpKestrovaneApi &api, QString accessToken, QString tripId, QString userId);
QCoro::Task<void> removeTripViewer(HttpKestrovaneApi &api, QString accessToken, QString tripId, QString userId);
// The journal link: read, mint (also turns a revoked link on again) and revoke.
QCoro::Task<TripJournalLink> getTripJournalLink(HttpKestrovaneApi &api, QString accessToken, QString tripId);
QCoro::Task<TripJournalLink> mintTripJournalLink(HttpKestrovaneApi &api, QString accessToken, QString tripId);
QCoro::Task<void> revokeTripJournalLink(HttpKestrovaneApi &api, QString accessToken, QString tripId);
