// The place and weather look-ups of the editors, and the directory's centres
// near a position. None raises an ApiException of its own: finding nothing
// gives none or an empty list.

#include "api/directory_records.h"
#include "api/http_api.h"
#include "api/json.h"
#include "api/place_records.h"
#include "api/query_form.h"

#include <boost/json.hpp>

#include <stdexcept>

QCoro::Task<std::optional<AirTempSuggestion>> HttpKestrovaneApi::suggestAirTemp(
    QString accessToken, QDateTime at, std::optional<double> latitude, std::optional<double> longitude)
{
    // Without a latitude no request is made, even when a longitude is given. A latitude alone is
    // still sent, and the longitude is then left out of the query.
    if (!latitude)
        co_return std::nullopt;
    QueryPairs pairs{{QStringLiteral("at"), json::toQString(json::instantText(at))}};
    pairs.emplaceBack(QStringLiteral("latitude"), queryReal(*latitude));
    if (longitude)
        pairs.emplaceBack(QStringLiteral("longitude"), queryReal(*longitude));
    const QUrl url = withFormQuery(endpoint(QStringLiteral("/meteo/air-temp")), pairs);
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        co_return std::nullopt;
    const boost::json::object body = json::parseObject(response.body);
    // This test has to come before fromJson, which throws "missing celsius" when the member is
    // absent. Here an answer without a temperature simply means there is no suggestion.
    if (!json::member(body, "celsius"))
        co_return std::nullopt;
    co_return AirTempSuggestion::fromJson(body);
}

QCoro::Task<QList<GeoHit>> HttpKestrovaneApi::geocodePlaces(
    QString accessToken, QString text, std::optional<QString> countryCode)
{
    // Text made only of blanks ends here without a request, and surrounding blanks never reach the
    // server.
    const QString query = text.trimmed();
    if (query.isEmpty())
        co_return QList<GeoHit>{};
    QueryPairs pairs{{QStringLiteral("q"), query}, {QStringLiteral("count"), QStringLiteral("3")}};
    // Only a code of exactly two characters goes along. With "NLD" or an empty text the search is
    // sent without country_code rather than being given up.
    if (countryCode && countryCode->size() == 2)
        pairs.emplaceBack(QStringLiteral("country_code"), *countryCode);
    const QUrl url = withFormQuery(endpoint(QStringLiteral("/meteo/geocode")), pairs);
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        co_return QList<GeoHit>{};
    const boost::json::object body = json::parseObject(response.body);
    QList<GeoHit> hits;
    if (const boost::json::value *items = json::member(body, "items")) {
        // get_array requires that the value is an array and does not check it, so the kind is
        // tested first. A wrong kind throws, unlike a missing "items", which gives an empty list.
        if (!items->is_array())
            throw std::runtime_error("unreadable places");
        for (const boost::json::value &item : items->get_array())
            hits.append(GeoHit::fromJson(json::asObject(item, "place")));
    }
    co_return hits;
}

QCoro::Task<std::optional<GeoHit>> HttpKestrovaneApi::reverseGeocode(
    QString accessToken, double latitude, double longitude)
{
    const QueryPairs pairs{
        {QStringLiteral("latitude"), queryReal(latitude)}, {QStringLiteral("longitude"), queryReal(longitude)}};
    const QUrl url = withFormQuery(endpoint(QStringLiteral("/meteo/reverse")), pairs);
    const HttpResponse response = co_await authedGet(url, accessToken);
    // An empty body is not valid JSON and would make the parser fail, so it is caught before
    // parsing. The literal null is the other way of saying that no place was found.
    if (response.status != 200 || response.body.trimmed().isEmpty() || response.body.trimmed() == "null")
        co_return std::nullopt;
    const boost::json::value body = json::parse(response.body);
    if (!body.is_object())
        co_return std::nullopt;
    const boost::json::object &object = body.get_object();
    // An object with neither member names no place and counts as nothing found. Either one is
    // enough to go on to GeoHit::fromJson, which then applies its own rules for required members.
    if (!json::member(object, "country_code") && !json::member(object, "label"))
        co_return std::nullopt;
    co_return GeoHit::fromJson(object);
}

QCoro::Task<DirectoryListResult> HttpKestrovaneApi::directoryNearby(
    QString accessToken, double latitude, double longitude, int radiusMeters, std::optional<QString> siteId)
{
    // This endpoint takes "lat" and "lon", while the meteo calls above take "latitude" and
    // "longitude"; the keys can't be shared between them.
    QueryPairs pairs{{QStringLiteral("lat"), queryReal(latitude)}, {QStringLiteral("lon"), queryReal(longitude)}};
    // Draft ids of sites not saved yet mean nothing to the directory.
    if (siteId && siteId->size() == 36 && !siteId->contains(QLatin1String("draft")))
        pairs.emplaceBack(QStringLiteral("site_id"), *siteId);
    pairs.emplaceBack(QStringLiteral("radius_m"), QString::number(radiusMeters));
    const QUrl url = withFormQuery(endpoint(QStringLiteral("/operators/directory/nearby")), pairs);
    // Both the request and the reading of its answer stand inside the try, so a failure in either
    // ends in the same empty result.
    try {
        const HttpResponse response = co_await authedGet(url, accessToken);
        co_return directoryListOrEmpty(response);
    } catch (...) {
        // The caller gets no sign of the failure: it looks the same as a region without centres.
        co_return DirectoryListResult::empty();
    }
}
