// The species register's search and the adoption of a directory dive centre
// into the diver's logbook.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "api/json.h"
#include "api/named_entity.h"
#include "api/query_form.h"
#include "api/taxon_hit.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

QCoro::Task<QList<TaxonHit>> HttpKestrovaneApi::searchTaxa(QString accessToken, QString query)
{
    const QueryPairs pairs{{QStringLiteral("q"), query}, {QStringLiteral("limit"), QStringLiteral("12")}};
    const QUrl url = withFormQuery(endpoint(QStringLiteral("/taxa")), pairs);
    const HttpResponse response = co_await authedGet(url, accessToken);
    QList<TaxonHit> hits;
    if (response.status != 200)
        co_return hits;
    const bj::object body = json::parseObject(response.body);
    for (const bj::object *item : json::objectList(body, "items")) {
        if (hits.size() >= 12)
            break;
        hits.append(TaxonHit::fromJson(*item));
    }
    co_return hits;
}

QCoro::Task<NamedEntity> HttpKestrovaneApi::adoptOperator(QString accessToken, QString directoryId, bool nameOnly)
{
    bj::object request;
    request["directory_id"] = json::toJsonString(directoryId);
    request["name_only"] = nameOnly;
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/operators/adopt")), accessToken, json::serialize(request));
    if (response.status != 200 && response.status != 201)
        throw ApiException(UiCopy::t("errSchoolAdopt"), response.status);
    const bj::object body = json::parseObject(response.body);
    NamedEntity school;
    school.id = json::requiredId(body, "id");
    school.name = json::optString(body, "name").value_or(QString());
    school.source = QStringLiteral("operators");
    school.secondary = json::optString(body, "city");
    if (!school.secondary)
        school.secondary = json::optString(body, "country");
    school.lastPriceAmount = json::optNumber(body, "last_price_amount");
    school.lastPriceCurrency = json::optString(body, "last_price_currency");
    co_return school;
}
