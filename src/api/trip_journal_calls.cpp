// The calls of a trip's journal (moments, reactions, comments) and of its
// sharing (viewers, the public journal link).

#include "api/trip_journal_calls.h"

#include "api/api_exception.h"
#include "api/client_access.h"
#include "api/json.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// Shared way out for the calls below. It is no coroutine itself: it hands on the task from
// client_access, so path is only borrowed here, and each caller keeps it in a named local that
// lives across its co_await. Leaving out body passes nullopt, a request without a body, which the
// GET, DELETE and mint calls rely on.
QCoro::Task<HttpResponse> request(HttpKestrovaneApi &api, QByteArray method, const QString &path, QString token,
    std::optional<QByteArray> body = std::nullopt)
{
    return client_access::request(api, std::move(method), path, std::move(token), std::move(body));
}

// Gives the stem without a trailing slash, so what callers append must begin with one: the id "t1"
// gives "/trips/t1".
QString tripPath(const QString &tripId)
{
    return QStringLiteral("/trips/") + HttpKestrovaneApi::pathSegment(tripId);
}

// /trips/<id>/moments/<kind>/<moment id> and the suffix.
QString tripMomentSocialPath(const QString &tripId, const QString &kind, const QString &momentId, const char *suffix)
{
    // The suffix goes in as it stands, without encoding, so it must be a fixed literal with its
    // own leading slash. Trip "t1", kind "dive", moment "m7" and "/social" give
    // "/trips/t1/moments/dive/m7/social".
    return tripPath(tripId) + QStringLiteral("/moments/") + HttpKestrovaneApi::pathSegment(kind) + QLatin1Char('/')
        + HttpKestrovaneApi::pathSegment(momentId) + QLatin1String(suffix);
}

// Shared by create and patch, so a patch also sends the title, text and time in full, even when
// just one of them was edited.
QByteArray momentBody(const SurfaceMomentDraft &draft)
{
    bj::object body;
    body["title"] = json::toJsonString(draft.title);
    body["body"] = json::toJsonString(draft.body);
    body["occurred_at"] = json::instantText(draft.occurredAt);
    // The coordinates are tested one by one: a draft with a latitude alone sends that alone. An
    // absent one leaves its key out instead of sending null, so a patch cannot use this body to
    // ask for a coordinate to be cleared.
    if (draft.latitude)
        body["latitude"] = *draft.latitude;
    if (draft.longitude)
        body["longitude"] = *draft.longitude;
    return json::serialize(body);
}

// Since this does not return, the code after a status check runs on accepted answers only. The key
// is turned into text here, at the moment of the refusal, and the exception surfaces where the
// caller awaits the task.
[[noreturn]] void refuse(const char *key, int status)
{
    throw ApiException(UiCopy::t(key), status);
}

} // namespace

// As in the other calls here, the strings are taken by value because the coroutine frame must own
// them while the request is suspended. The client is held by reference and has to outlive the
// task.
QCoro::Task<TripMomentList> listTripMoments(HttpKestrovaneApi &api, QString accessToken, QString tripId)
{
    const QString path = tripPath(tripId) + QStringLiteral("/moments");
    const HttpResponse response = co_await request(api, "GET", path, accessToken);
    if (response.status != 200)
        refuse("errTripMomentLoad", response.status);
    co_return TripMomentList::fromJson(json::parseObject(response.body));
}

// The draft is copied into the frame and serialized before the request goes out, so later edits by
// the caller do not change what is sent. Only 201 counts as created; a 200 is refused here.
QCoro::Task<TripMoment> createSurfaceMoment(
    HttpKestrovaneApi &api, QString accessToken, QString tripId, SurfaceMomentDraft draft)
{
    const QString path = tripPath(tripId) + QStringLiteral("/moments");
    const QByteArray body = momentBody(draft);
    const HttpResponse response = co_await request(api, "POST", path, accessToken, body);
    if (response.status != 201)
        refuse("errTripMomentSave", response.status);
    co_return TripMoment::fromJson(json::parseObject(response.body));
}

QCoro::Task<TripMoment> patchSurfaceMoment(
    HttpKestrovaneApi &api, QString accessToken, QString tripId, QString momentId, SurfaceMomentDraft draft)
{
    // A surface moment is addressed by its id alone, without the kind segment that the reaction
    // and comment paths carry.
    const QString path = tripPath(tripId) + QStringLiteral("/moments/") + HttpKestrovaneApi::pathSegment(momentId);
    const QByteArray body = momentBody(draft);
    const HttpResponse response = co_await request(api, "PATCH", path, accessToken, body);
    if (response.status != 200)
        refuse("errTripMomentSave", response.status);
    co_return TripMoment::fromJson(json::parseObject(response.body));
}

// The answer's body is not read, so 200 and 204 end alike. A 404 is a refusal too: deleting a
// moment that the server no longer finds throws.
QCoro::Task<void> deleteSurfaceMoment(HttpKestrovaneApi &api, QString accessToken, QString tripId, QString momentId)
{
    const QString path = tripPath(tripId) + QStringLiteral("/moments/") + HttpKestrovaneApi::pathSegment(momentId);
    const HttpResponse response = co_await request(api, "DELETE", path, accessToken);
    if (response.status != 204 && response.status != 200)
        refuse("errTripMomentSave", response.status);
}

QCoro::Task<TripMomentSocial> getTripMomentSocial(
    HttpKestrovaneApi &api, QString accessToken, QString tripId, QString kind, QString momentId)
{
    const QString path = tripMomentSocialPath(tripId, kind, momentId, "/social");
    const HttpResponse response = co_await request(api, "GET", path, accessToken);
    if (response.status != 200)
        refuse("errTripMomentSocial", response.status);
    // Takes the raw bytes, not a parsed object, which picks the fromJson overload that parses into
    // an arena.
    co_return TripMomentSocial::fromJson(response.body);
}

// The kind parameter is the moment's kind and goes into the path, while the "kind" member of the
// body is the reaction. The answer is the moment's whole social record, so the caller gets the new
// counts without a second GET.
QCoro::Task<TripMomentSocial> putTripMomentReaction(HttpKestrovaneApi &api, QString accessToken, QString tripId,
    QString kind, QString momentId, std::optional<QString> reaction)
{
    const QString path = tripMomentSocialPath(tripId, kind, momentId, "/reactions");
    bj::object body;
    // Withdrawing sends an explicit null, {"kind":null}, not an empty object. Both branches are
    // wrapped in bj::value because the conditional needs one common type.
    body["kind"] = reaction ? bj::value(json::toJsonString(*reaction)) : bj::value(nullptr);
    const QByteArray payload = json::serialize(body);
    const HttpResponse response = co_await request(api, "PUT", path, accessToken, payload);
    if (response.status != 200)
        refuse("errTripMomentSocial", response.status);
    co_return TripMomentSocial::fromJson(response.body);
}

QCoro::Task<TripMomentComment> createTripMomentComment(
    HttpKestrovaneApi &api, QString accessToken, QString tripId, QString kind, QString momentId, QString body)
{
    const QString path = tripMomentSocialPath(tripId, kind, momentId, "/comments");
    // The text is sent as given: nothing here trims it or turns away an empty one.
    const QByteArray payload = json::serialize(bj::object{{"body", json::toJsonString(body)}});
    const HttpResponse response = co_await request(api, "POST", path, accessToken, payload);
    if (response.status != 201)
        refuse("errTripMomentSocial", response.status);
    co_return TripMomentComment::fromJson(json::parseObject(response.body));
}

QCoro::Task<void> deleteTripMomentComment(
    HttpKestrovaneApi &api, QString accessToken, QString tripId, QString kind, QString momentId, QString commentId)
{
    // The comment id is encoded on its own and added after the suffix, because the suffix is not
    // encoded.
    const QString path
        = tripMomentSocialPath(tripId, kind, momentId, "/comments/") + HttpKestrovaneApi::pathSegment(commentId);
    const HttpResponse response = co_await request(api, "DELETE", path, accessToken);
    if (response.status != 204)
        refuse("errTripMomentSocial", response.status);
}

// Returns the text and leaves the throwing to the caller, which adds the status. 404 and 403 win
// over the fallback: a 403 while minting gives errTripShareBuddy, a 500 there gives
// errTripShareMint.
QString tripShareMessage(int status, const char *fallbackKey)
{
    if (status == 404)
        return UiCopy::t("errTripShareUnavailable");
    if (status == 403)
        return UiCopy::t("errTripShareBuddy");
    return UiCopy::t(fallbackKey);
}

QCoro::Task<QList<TripViewer>> listTripViewers(HttpKestrovaneApi &api, QString accessToken, QString tripId)
{
    const QString path = tripPath(tripId) + QStringLiteral("/viewers");
    const HttpResponse response = co_await request(api, "GET", path, accessToken);
    QList<TripViewer> viewers;
    // A refusal looks the same to the caller as a trip without viewers. Transport failures and an
    // unreadable 200 still throw.
    if (response.status != 200)
        co_return viewers;
    // Kept in a named local because objectList gives pointers into it, which the loop follows.
    const bj::object answer = json::parseObject(response.body);
    for (const bj::object *item : json::objectList(answer, "items"))
        viewers.append(TripViewer::fromJson(*item));
    co_return viewers;
}

QCoro::Task<TripViewer> addTripViewer(HttpKestrovaneApi &api, QString accessToken, QString tripId, QString userId)
{
    const QString path = tripPath(tripId) + QStringLiteral("/viewers");
    const QByteArray payload = json::serialize(bj::object{{"user_id", json::toJsonString(userId)}});
    const HttpResponse response = co_await request(api, "POST", path, accessToken, payload);
    // Both statuses must carry the viewer, since the body is parsed either way.
    if (response.status != 201 && response.status != 200)
        throw ApiException(tripShareMessage(response.status, "errTripShareBuddy"), response.status);
    co_return TripViewer::fromJson(json::parseObject(response.body));
}

QCoro::Task<void> removeTripViewer(HttpKestrovaneApi &api, QString accessToken, QString tripId, QString userId)
{
    // The user id is a path segment here, whereas adding a viewer sends it in the body.
    const QString path = tripPath(tripId) + QStringLiteral("/viewers/") + HttpKestrovaneApi::pathSegment(userId);
    const HttpResponse response = co_await request(api, "DELETE", path, accessToken);
    if (response.status != 204 && response.status != 200)
        throw ApiException(tripShareMessage(response.status, "errTripShareBuddy"), response.status);
}

QCoro::Task<TripJournalLink> getTripJournalLink(HttpKestrovaneApi &api, QString accessToken, QString tripId)
{
    const QString path = tripPath(tripId) + QStringLiteral("/journal-link");
    const HttpResponse response = co_await request(api, "GET", path, accessToken);
    // A 404 ends as an exception with errTripShareUnavailable, not as an inactive link. A link
    // that is switched off is told by the active member of a 200 answer.
    if (response.status != 200)
        throw ApiException(tripShareMessage(response.status, "errTripShareMint"), response.status);
    co_return TripJournalLink::fromJson(json::parseObject(response.body));
}

QCoro::Task<TripJournalLink> mintTripJournalLink(HttpKestrovaneApi &api, QString accessToken, QString tripId)
{
    // No body, and so no content type.
    const QString path = tripPath(tripId) + QStringLiteral("/journal-link");
    const HttpResponse response = co_await request(api, "POST", path, accessToken);
    // Both statuses are read the same way, so the caller cannot tell from the result which of them
    // came.
    if (response.status != 200 && response.status != 201)
        throw ApiException(tripShareMessage(response.status, "errTripShareMint"), response.status);
    co_return TripJournalLink::fromJson(json::parseObject(response.body));
}

QCoro::Task<void> revokeTripJournalLink(HttpKestrovaneApi &api, QString accessToken, QString tripId)
{
    const QString path = tripPath(tripId) + QStringLiteral("/journal-link");
    const HttpResponse response = co_await request(api, "DELETE", path, accessToken);
    // Gives no link back: a caller that shows the link's state has to update it itself or read it
    // again.
    if (response.status != 204 && response.status != 200)
        throw ApiException(tripShareMessage(response.status, "errTripShareRevoke"), response.status);
}
