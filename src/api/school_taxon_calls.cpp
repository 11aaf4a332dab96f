// The species register's search, one species in full and the diver's life
// list; and the adoption of a directory dive centre into the logbook.

#include "api/api_exception.h"
#include "api/directory_records.h"
#include "api/http_api.h"
#include "api/json.h"
#include "api/life_collection.h"
#include "api/logbook_records.h"
#include "api/query_form.h"
#include "api/taxon_hit.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

// A search that fails by status answers the same empty list as one without hits, so the caller
// cannot tell them apart.
QCoro::Task<QList<TaxonHit>> HttpKestrovaneApi::searchTaxa(QString accessToken, QString query)
{
    QList<TaxonHit> hits;
    const QString text = query.trimmed();
    // Counted after trimming: " a " has one character left and sends no request.
    if (text.size() < 2)
        co_return hits;
    const QueryPairs pairs{{QStringLiteral("q"), text}, {QStringLiteral("limit"), QStringLiteral("12")}};
    const QUrl url = withFormQuery(endpoint(QStringLiteral("/taxa")), pairs);
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        co_return hits;
    // Held in a local because the list below is made of pointers into it.
    const bj::object body = json::parseObject(response.body);
    for (const bj::object *item : json::objectList(body, "items"))
        hits.append(TaxonHit::fromJson(*item));
    co_return hits;
}

// Any status but 200 gives no value, so an unknown species and a refused request look alike here.
QCoro::Task<std::optional<TaxonHit>> HttpKestrovaneApi::getTaxon(QString accessToken, QString taxonId)
{
    const QUrl url = endpoint(QStringLiteral("/taxa/") + pathSegment(taxonId));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        co_return std::nullopt;
    co_return TaxonHit::fromJson(json::parseObject(response.body));
}

QCoro::Task<LifeCollection> HttpKestrovaneApi::getLifeCollection(
    QString accessToken, std::optional<QString> compareUserId)
{
    QueryPairs pairs;
    // A present but empty id counts as no comparison and is left out of the query.
    if (compareUserId && !compareUserId->isEmpty())
        pairs.append({QStringLiteral("compare_user_id"), *compareUserId});
    QUrl url = endpoint(QStringLiteral("/taxa/collection"));
    if (!pairs.isEmpty())
        url = withFormQuery(url, pairs);
    const HttpResponse response = co_await authedGet(url, accessToken);
    // Unlike the two species lookups above, a failure is thrown here, so an empty collection means
    // the server really answered one.
    if (response.status != 200)
        throw ApiException(UiCopy::t("errCollectionLoad"));
    co_return LifeCollection::fromJson(response.body);
}

// Adopts one directory entry; name_only is sent in both cases, false included.
QCoro::Task<OperatorAdoptResult> HttpKestrovaneApi::adoptOperator(
    QString accessToken, QString directoryId, bool nameOnly)
{
    bj::object request;
    request["directory_id"] = json::toJsonString(directoryId);
    request["name_only"] = nameOnly;
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/operators/adopt")), accessToken, json::serialize(request));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errSchoolAdopt"));
    const bj::object body = json::parseObject(response.body);
    const bj::object *school = json::optObject(body, "operator");
    // A 200 without the school is a malformed answer, not a refusal, and so raises a type error in
    // place of the translated text.
    if (!school)
        throw json::JsonTypeError("an adoption answers its 'operator'");
    co_return OperatorAdoptResult{DiveSchool::fromJson(*school)};
}
