/*
 * Searches the operator directory and turns what goes wrong on the way into a plain result.
 * directorySearch checks the text, builds the query and sends it; directoryListOrEmpty reads the
 * answer, keeping 404 apart as "switched off" from other failures, which look like an empty list.
 */
#include "api/directory_records.h"
#include "api/http_api.h"
#include "api/json.h"
#include "api/query_form.h"

DirectoryListResult HttpKestrovaneApi::directoryListOrEmpty(const HttpResponse &response)
{
    if (response.status == 404)
        return DirectoryListResult::switchedOff();
    if (response.status != 200)
        return DirectoryListResult::empty();
    try {
        return DirectoryListResult::fromJson(json::parseObject(response.body));
    } catch (...) {
        return DirectoryListResult::empty();
    }
}

QCoro::Task<DirectoryListResult> HttpKestrovaneApi::directorySearch(QString accessToken, std::optional<double> latitude,
    std::optional<double> longitude, QString text, std::optional<QString> countryCode)
{
    const QString query = text.trimmed();
    // Counted after trimming: " a " sends no request.
    if (query.size() < 2)
        co_return DirectoryListResult::empty();
    QueryPairs pairs{{QStringLiteral("q"), query}};
    // "nl" is sent as "NL"; a code of another length, such as "NLD", is left out and the search
    // runs without it.
    if (countryCode && countryCode->size() == 2)
        pairs.emplaceBack(QStringLiteral("country_code"), countryCode->toUpper());
    if (latitude)
        pairs.emplaceBack(QStringLiteral("lat"), queryReal(*latitude));
    if (longitude)
        pairs.emplaceBack(QStringLiteral("lon"), queryReal(*longitude));
    const QUrl url = withFormQuery(endpoint(QStringLiteral("/operators/directory/search")), pairs);
    // The directory is optional: nothing on the way may fail the caller.
    try {
        const HttpResponse response = co_await authedGet(url, accessToken);
        co_return directoryListOrEmpty(response);
    } catch (...) {
        co_return DirectoryListResult::empty();
    }
}
