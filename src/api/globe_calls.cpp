/*
 * Fetches the globe's markers and its temperature cells. Both coroutines work alike: they build
 * the query, leaving out settings at their neutral value, await an authorised GET, throw the same
 * load error on any status but 200, and hand the body to the reader in globe_layers.
 */
#include "api/api_exception.h"
#include "api/globe_layers.h"
#include "api/http_api.h"
#include "api/json.h"
#include "api/query_form.h"
#include "l10n/ui_copy.h"

// The parameters are taken by value because the coroutine suspends at the request, and a reference
// could outlive the caller's text.
QCoro::Task<GlobePageResult> HttpKestrovaneApi::markers(QString accessToken, QString bbox, QStringList layers,
    bool compact, double density, qint64 ownBundle, qint64 otherBundle, bool cluster, std::optional<QString> clusterId)
{
    QueryPairs pairs{{QStringLiteral("bbox"), bbox}, {QStringLiteral("layers"), layers.join(u',')}};
    if (density != 1.0)
        pairs.emplaceBack(QStringLiteral("density"), queryReal(density));
    if (ownBundle != 0)
        pairs.emplaceBack(QStringLiteral("own_bundle"), QString::number(ownBundle));
    if (otherBundle != 0)
        pairs.emplaceBack(QStringLiteral("other_bundle"), QString::number(otherBundle));
    if (compact)
        pairs.emplaceBack(QStringLiteral("compact"), QStringLiteral("true"));
    if (clusterId && !clusterId->isEmpty())
        pairs.emplaceBack(QStringLiteral("cluster_id"), *clusterId);
    // Clustering is mentioned only to switch it off.
    if (!cluster)
        pairs.emplaceBack(QStringLiteral("cluster"), QStringLiteral("0"));
    const QUrl url = withFormQuery(endpoint(QStringLiteral("/globe/markers")), pairs);
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errGlobeLoad"));
    // Passes the raw bytes, which picks the overload that parses into an arena.
    co_return GlobePageResult::fromJson(response.body);
}

QCoro::Task<QList<GlobeTempCell>> HttpKestrovaneApi::globeTemperature(
    QString accessToken, QString bbox, qint64 days, QString depth, QString mode)
{
    QueryPairs pairs{{QStringLiteral("bbox"), bbox}, {QStringLiteral("mode"), mode}};
    // Zero or a negative count sends no "days" at all.
    if (days > 0)
        pairs.emplaceBack(QStringLiteral("days"), QString::number(days));
    // An empty depth and "surface" ask for the same thing, so neither is sent.
    if (!depth.isEmpty() && depth != u"surface")
        pairs.emplaceBack(QStringLiteral("depth"), depth);
    const QUrl url = withFormQuery(endpoint(QStringLiteral("/globe/temperature")), pairs);
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errGlobeLoad"));
    co_return GlobeTempCell::listFromJson(json::parseObject(response.body));
}
