// Offers to take a dive over, hearts on dives and the species seen on a dive.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// Both values go in through one arg call, which replaces the two placeholders in a single pass.
// With chained calls, an id segment containing %2, as in a%2Fb, would have that part replaced by
// the action.
QString adoptPath(const QString &inviteId, const char *action)
{
    return QStringLiteral("/me/dive-adopts/%1/%2").arg(HttpKestrovaneApi::pathSegment(inviteId), QLatin1String(action));
}

} // namespace

// The parameters are values, not references, because the coroutine frame must own them across
// co_await; a caller's temporary may be gone by the time the request resumes. An empty buddyIds is
// not refused here: it sends "buddy_ids" as an empty array.
QCoro::Task<void> HttpKestrovaneApi::inviteDiveAdopt(
    QString accessToken, bool allowMedia, QStringList buddyIds, QString diveId)
{
    bj::array ids;
    for (const QString &id : buddyIds)
        ids.emplace_back(json::toJsonString(id));
    const bj::object body{{"buddy_ids", std::move(ids)}, {"allow_media", allowMedia}};
    const QUrl url = endpoint(QStringLiteral("/dives/%1/adopts").arg(pathSegment(diveId)));
    const HttpResponse response = co_await authedPost(url, accessToken, json::serialize(body));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errAdoptInvite"));
}

QCoro::Task<QList<DiveAdoptInvite>> HttpKestrovaneApi::listDiveAdopts(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me/dive-adopts")), accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errInvitesLoad"));
    const bj::value value = json::parse(response.body);
    QList<DiveAdoptInvite> invites;
    // A body that parses but is not an array gives an empty list, not an error. Elements are not
    // filtered, so an exception from reading one of them ends the call and no partial list is
    // returned.
    if (const bj::array *list = value.if_array()) {
        for (const bj::value &element : *list)
            invites.append(DiveAdoptInvite::fromJson(json::asObject(element, "invitation")));
    }
    co_return invites;
}

QCoro::Task<QString> HttpKestrovaneApi::acceptDiveAdopt(QString accessToken, QString inviteId)
{
    const HttpResponse response = co_await authedPost(endpoint(adoptPath(inviteId, "accept")), accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errAdoptAccept"));
    const bj::object answer = json::parseObject(response.body);
    // When the answer has no "adopted_dive_id", the caller gets the four-letter text null, not an
    // empty string, so an isEmpty() test does not detect that case.
    co_return json::optTextForm(answer, "adopted_dive_id").value_or(QStringLiteral("null"));
}

QCoro::Task<void> HttpKestrovaneApi::declineDiveAdopt(QString accessToken, QString inviteId)
{
    const HttpResponse response = co_await authedPost(endpoint(adoptPath(inviteId, "decline")), accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errAdoptReject"));
}

QCoro::Task<DiveHeart> HttpKestrovaneApi::setDiveHeart(QString accessToken, QString diveId)
{
    const QUrl url = endpoint(QStringLiteral("/dives/%1/heart").arg(pathSegment(diveId)));
    // No body, but the JSON content type all the same.
    const SendFn build = [this, url](QString live) {
        HttpRequest request{.method = "PUT", .url = url, .headers = bearer(live, true)};
        return send(std::move(request));
    };
    const HttpResponse response = co_await sendAuthed(accessToken, build);
    co_return decodeJson(response, UiCopy::t("errHeartSave"), DiveHeart::fromJson);
}

QCoro::Task<DiveHeart> HttpKestrovaneApi::clearDiveHeart(QString accessToken, QString diveId)
{
    const QUrl url = endpoint(QStringLiteral("/dives/%1/heart").arg(pathSegment(diveId)));
    const HttpResponse response = co_await authedRequest("DELETE", url, accessToken);
    // Uses the same decoder and error text as setDiveHeart, so both calls hand back the heart
    // state the server reports after the change; nothing is computed here from an earlier count.
    co_return decodeJson(response, UiCopy::t("errHeartSave"), DiveHeart::fromJson);
}

QCoro::Task<QList<DiveSighting>> HttpKestrovaneApi::listSightings(QString accessToken, QString diveId)
{
    const QUrl url = endpoint(QStringLiteral("/dives/%1/sightings").arg(pathSegment(diveId)));
    const HttpResponse response = co_await authedGet(url, accessToken);
    QList<DiveSighting> sightings;
    // Unlike listDiveAdopts, a status other than 200 does not throw here. The caller sees an empty
    // list both for a failed request and for a dive without sightings.
    if (response.status != 200)
        co_return sightings;
    const bj::value value = json::parse(response.body);
    if (const bj::array *list = value.if_array()) {
        for (const bj::value &element : *list) {
            // Elements that are not objects are skipped, but an object without its required
            // members makes fromJson throw, which discards the sightings already collected.
            if (element.is_object())
                sightings.append(DiveSighting::fromJson(element.get_object()));
        }
    }
    co_return sightings;
}

QCoro::Task<DiveSighting> HttpKestrovaneApi::addSighting(QString accessToken, QString diveId, QString taxonId)
{
    const bj::object body{{"taxon_id", json::toJsonString(taxonId)}};
    const QUrl url = endpoint(QStringLiteral("/dives/%1/sightings").arg(pathSegment(diveId)));
    const HttpResponse response = co_await authedPost(url, accessToken, json::serialize(body));
    // Success is exactly 201 here, and 204 in deleteSighting; a plain 200 raises the error in
    // both.
    if (response.status != 201)
        throw ApiException(UiCopy::t("errTaxonAdd"));
    co_return DiveSighting::fromJson(json::parseObject(response.body));
}

QCoro::Task<void> HttpKestrovaneApi::deleteSighting(QString accessToken, QString diveId, QString sightingId)
{
    // The dive id and sighting id are escaped separately and inserted by one arg call, so a %2
    // inside the first is left alone.
    const QUrl url
        = endpoint(QStringLiteral("/dives/%1/sightings/%2").arg(pathSegment(diveId), pathSegment(sightingId)));
    const HttpResponse response = co_await authedRequest("DELETE", url, accessToken);
    if (response.status != 204)
        throw ApiException(UiCopy::t("errTaxonDelete"));
}
