/*
 * Sends a globe search and reads the hits from its answer; a status other than 200 yields an empty
 * result instead of an exception, while an unreadable hit in a 200 answer still throws.
 */
#include "api/globe_search.h"
#include "api/http_api.h"
#include "api/json.h"
#include "api/query_form.h"

QCoro::Task<GlobeSearchResult> HttpKestrovaneApi::searchGlobe(QString accessToken, QStringList layers, QString text,
    std::optional<double> latitude, std::optional<double> longitude)
{
    QueryPairs pairs{{QStringLiteral("q"), text}, {QStringLiteral("layers"), layers.join(u',')},
        {QStringLiteral("limit"), QStringLiteral("12")}};
    // The coordinates are tested separately, and an absent one leaves its parameter out.
    if (latitude)
        pairs.emplaceBack(QStringLiteral("lat"), queryReal(*latitude));
    if (longitude)
        pairs.emplaceBack(QStringLiteral("lon"), queryReal(*longitude));
    const QUrl url = withFormQuery(endpoint(QStringLiteral("/globe/search")), pairs);
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        co_return GlobeSearchResult{};
    co_return GlobeSearchResult::fromJson(json::parseObject(response.body));
}
