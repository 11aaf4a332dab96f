// The look-ups behind the editors' suggestion fields: the site search over
// the diver's own sites and the catalogue, and the named lists of dive
// schools, categories and trips, all as picker items.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "api/named_entity.h"
#include "api/query_form.h"
#include "l10n/ui_copy.h"

#include <stdexcept>

namespace bj = boost::json;

namespace {

// "?q=<text>": the key travels also with an empty text, so the server lists
// without a filter instead of reading a missing parameter.
QUrl withSearchText(QUrl url, const QString &text)
{
    // An empty text is written out by hand because formEncodedQuery gives a pair with an empty
    // value as its bare key, "q" without "=". Any other text arrives here already encoded, "wreck
    // bay" as "q=wreck+bay", and strict mode makes QUrl take the percent escapes as they stand
    // instead of repairing them.
    url.setQuery(
        text.isEmpty() ? QStringLiteral("q=") : formEncodedQuery({{QStringLiteral("q"), text}}), QUrl::StrictMode);
    return url;
}

// The label the pickers show for where a site comes from.
QString siteSourceLabel(const QString &source, const QString &external)
{
    if (source == QLatin1String("catalog")) {
        // The comparison is exact, so external has to come in lower case; siteHitOf lowers it
        // before the call. A catalogue site with another external source, or with none, gets the
        // general catalogue label.
        if (external == QLatin1String("opendivemap"))
            return UiCopy::t("catalogOdm");
        if (external == QLatin1String("quornelby"))
            return UiCopy::t("catalogQuornelby");
        return UiCopy::t("catalog");
    }
    if (source == QLatin1String("shared"))
        return UiCopy::t("buddy");
    if (source == QLatin1String("own"))
        return UiCopy::t("own");
    // A source outside the three known ones is shown as the server sent it, so a hit has no blank
    // label merely because its source is new.
    return source;
}

NamedEntity siteHitOf(const bj::object &item)
{
    NamedEntity hit;
    hit.id = json::requiredId(item, "id");
    hit.name = json::requiredString(item, "name");
    // An item without a source counts as the diver's own site, and its label follows from that.
    hit.source = json::optString(item, "source").value_or(QStringLiteral("own"));
    const QString external = json::optString(item, "external_source").value_or(QString()).toLower();
    hit.latitude = json::optLatitude(item, "latitude");
    hit.longitude = json::optLongitude(item, "longitude");
    hit.countryCode = json::optString(item, "country_code");
    hit.region = json::optString(item, "region");
    hit.waterType = json::optString(item, "water_type");
    hit.altitudeClass = json::optString(item, "altitude_class");
    // The second line joins what is known, from the narrowest place to the origin. Region
    // "Zeeland" with country "NL" gives "Zeeland · NL · " and then the source label; with neither,
    // the source label stands alone without a separator.
    QStringList parts;
    if (hit.region && !hit.region->isEmpty())
        parts.append(*hit.region);
    if (hit.countryCode && !hit.countryCode->isEmpty())
        parts.append(*hit.countryCode);
    parts.append(siteSourceLabel(hit.source, external));
    hit.secondary = parts.join(QStringLiteral(" · "));
    return hit;
}

} // namespace

// An answer other than 200 gives an empty list, so a caller can't tell a refused search from one
// without matches. The texts are taken by value because the coroutine still needs them after it is
// suspended.
QCoro::Task<QList<NamedEntity>> HttpKestrovaneApi::searchSites(QString accessToken, QString query)
{
    const QUrl url = withSearchText(endpoint(QStringLiteral("/sites")), query);
    const HttpResponse response = co_await authedGet(url, accessToken);
    QList<NamedEntity> hits;
    if (response.status != 200)
        co_return hits;
    const bj::object body = json::parseObject(response.body);
    // Without "items" the list stays empty, whereas "items" of another kind makes as_array throw.
    if (const bj::value *items = json::member(body, "items")) {
        // Every member must be a site: a list holding anything else is unreadable.
        for (const bj::value &item : items->as_array())
            hits.append(siteHitOf(json::asObject(item, "site")));
    }
    co_return hits;
}

QCoro::Task<QList<NamedEntity>> HttpKestrovaneApi::namedList(QString accessToken, QString path, QString query)
{
    const QUrl url = withSearchText(endpoint(path), query);
    const HttpResponse response = co_await authedGet(url, accessToken);
    QList<NamedEntity> rows;
    if (response.status != 200)
        co_return rows;
    // The rows' source is the path without its slashes, "/trips" giving "trips", which is also the
    // source createTrip sets on a new trip.
    QString source = path;
    source.remove(QLatin1Char('/'));
    const bj::object body = json::parseObject(response.body);
    for (const bj::object *item : json::objectList(body, "items")) {
        NamedEntity row;
        row.id = json::requiredId(*item, "id");
        row.name = json::requiredString(*item, "name");
        row.source = source;
        row.secondary = json::optString(*item, "city");
        if (!row.secondary)
            row.secondary = json::optString(*item, "country");
        row.lastPriceAmount = json::optNumber(*item, "last_price_amount");
        row.lastPriceCurrency = json::optString(*item, "last_price_currency");
        rows.append(std::move(row));
    }
    co_return rows;
}

QCoro::Task<QList<NamedEntity>> HttpKestrovaneApi::listOperators(QString accessToken, QString query)
{
    // This is a plain function handing on namedList's task, not a coroutine. The moved texts end
    // up in namedList's own parameters, so nothing refers back to this call once it has returned.
    return namedList(std::move(accessToken), QStringLiteral("/operators"), std::move(query));
}

// The path also decides the source of the rows, here "categories", so changing it changes what the
// pickers receive.
QCoro::Task<QList<NamedEntity>> HttpKestrovaneApi::listCategories(QString accessToken, QString query)
{
    return namedList(std::move(accessToken), QStringLiteral("/categories"), std::move(query));
}

QCoro::Task<QList<NamedEntity>> HttpKestrovaneApi::listTrips(QString accessToken, QString query)
{
    return namedList(std::move(accessToken), QStringLiteral("/trips"), std::move(query));
}
