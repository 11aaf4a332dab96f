/*
 * Sends the wish list's six writes, each as one authorised request. A call builds its path and,
 * except for the deletes, a JSON body, awaits client_access::request and hands the answer to
 * boardOf, which either parses the board or throws the call's own text. No state is kept between
 * calls. The ids are turned into paths before the request is made, so an id that pathSegment
 * refuses fails without anything being sent.
 */
#include "api/horizon_board_calls.h"

#include "api/api_exception.h"
#include "api/client_access.h"
#include "api/http_api.h"
#include "api/json.h"
#include "l10n/ui_copy.h"

#include <algorithm>

namespace bj = boost::json;

namespace {

// The board of an answer whose status is one of ok; else the call's text.
HorizonBoard boardOf(const HttpResponse &response, std::initializer_list<int> ok, const char *failureKey)
{
    // The match is exact, not a 2xx range: a 204 to a delete carries no board to parse, so it
    // throws errHorizonRemove or errTripDelete like a refusal.
    if (std::find(ok.begin(), ok.end(), response.status) == ok.end())
        throw ApiException(UiCopy::t(failureKey));
    return HorizonBoard::fromJson(response.body);
}

QString entryPath(const char *family, const QString &id)
{
    // Only id is encoded; family goes in as written and must be a plain path word. With "sites"
    // and "a/b" the path is "/me/horizon/sites/a%2Fb".
    return QStringLiteral("/me/horizon/") + QLatin1String(family) + QLatin1Char('/')
        + HttpKestrovaneApi::pathSegment(id);
}

} // namespace

// The strings are taken by value so that they live in the coroutine across the wait; api is a
// reference and must outlive the task.
QCoro::Task<HorizonBoard> addHorizonSite(
    HttpKestrovaneApi &api, QString accessToken, QString siteId, std::optional<QString> tripId)
{
    bj::object body;
    body["site_id"] = json::toJsonString(siteId);
    // Presence decides, not content: a tripId holding an empty text is still sent.
    if (tripId)
        body["trip_id"] = json::toJsonString(*tripId);
    body["priority"] = false;
    const QString path = QStringLiteral("/me/horizon/sites");
    const HttpResponse response
        = co_await client_access::request(api, "POST", path, accessToken, json::serialize(body));
    co_return boardOf(response, {200, 201}, "errHorizonAdd");
}

QCoro::Task<HorizonBoard> patchHorizonSite(
    HttpKestrovaneApi &api, QString accessToken, std::optional<QString> tripId, QString entryId, bool clearTrip)
{
    bj::object body;
    if (tripId)
        body["trip_id"] = json::toJsonString(*tripId);
    // Sent even when false. If a trip id is given as well, both members go out and the choice is
    // left to the server.
    body["clear_trip"] = clearTrip;
    const QString path = entryPath("sites", entryId);
    const HttpResponse response
        = co_await client_access::request(api, "PATCH", path, accessToken, json::serialize(body));
    co_return boardOf(response, {200}, "errHorizonUpdate");
}

QCoro::Task<HorizonBoard> deleteHorizonSite(HttpKestrovaneApi &api, QString accessToken, QString entryId)
{
    const QString path = entryPath("sites", entryId);
    const HttpResponse response = co_await client_access::request(api, "DELETE", path, accessToken);
    co_return boardOf(response, {200}, "errHorizonRemove");
}

QCoro::Task<HorizonBoard> createHorizonTrip(HttpKestrovaneApi &api, QString accessToken, QString title)
{
    bj::object body;
    body["title"] = json::toJsonString(title);
    const QString path = QStringLiteral("/me/horizon/trips");
    const HttpResponse response
        = co_await client_access::request(api, "POST", path, accessToken, json::serialize(body));
    co_return boardOf(response, {201, 200}, "errTripSave");
}

// A plain QString converts to either of the last two parameters, so swapped ids would still
// compile: the operator comes first, the trip last.
QCoro::Task<HorizonBoard> patchHorizonTrip(
    HttpKestrovaneApi &api, QString accessToken, bool clearOperator, std::optional<QString> operatorId, QString tripId)
{
    bj::object body;
    if (operatorId)
        body["operator_id"] = json::toJsonString(*operatorId);
    body["clear_operator"] = clearOperator;
    const QString path = entryPath("trips", tripId);
    const HttpResponse response
        = co_await client_access::request(api, "PATCH", path, accessToken, json::serialize(body));
    co_return boardOf(response, {200}, "errTripSave");
}

QCoro::Task<HorizonBoard> deleteHorizonTrip(HttpKestrovaneApi &api, QString accessToken, QString tripId)
{
    const QString path = entryPath("trips", tripId);
    const HttpResponse response = co_await client_access::request(api, "DELETE", path, accessToken);
    co_return boardOf(response, {200}, "errTripDelete");
}
