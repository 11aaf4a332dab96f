/*
 * Loads the timeline's cards and sends suggestions for news sources. The feed is read in two
 * passes: first the whole list becomes cards, then the avatars are fetched side by side and put on
 * the cards by index. A failed avatar costs only its picture, while a bad list fails the call.
 */
#include "api/timeline_feed_calls.h"

#include "api/api_exception.h"
#include "api/client_access.h"
#include "api/http_api.h"
#include "api/json.h"
#include "l10n/ui_copy.h"

#include <vector>

namespace bj = boost::json;

namespace {

// The avatar's bytes; any failure gives none.
QCoro::Task<std::optional<QByteArray>> avatarOf(HttpKestrovaneApi &api, QString token, std::optional<QString> mediaId)
{
    if (!mediaId || mediaId->isEmpty())
        co_return std::nullopt;
    // The co_await has to stand inside the try: handing the task on unawaited would let its
    // exception escape the catch.
    try {
        co_return co_await client_access::thumbBytes(api, std::move(token), std::move(mediaId));
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<QList<TimelineFeedCard>> listTimelineFeed(HttpKestrovaneApi &api, QString accessToken)
{
    const HttpResponse response
        = co_await client_access::request(api, "GET", QStringLiteral("/me/timeline/feed"), accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errTimeline"), response.status);
    bj::value decoded;
    try {
        decoded = json::parse(response.body);
    } catch (const json::JsonTypeError &) {
        // The status carried here is 200, since other statuses were refused above.
        throw ApiException(UiCopy::t("errTimeline"), response.status);
    }
    if (!decoded.is_array())
        throw ApiException(UiCopy::t("errTimeline"), response.status);

    QList<TimelineFeedCard> cards;
    for (const bj::value &element : decoded.get_array()) {
        if (element.is_object())
            cards << TimelineFeedCard::fromJson(element.get_object());
    }

    // Every fetch starts here, before the first is awaited.
    std::vector<QCoro::Task<std::optional<QByteArray>>> fetches;
    fetches.reserve(size_t(cards.size()));
    // A QCoro task runs from its creation up to its first suspension, so this loop is what starts
    // the requests. Tokens and media ids are copied into each task.
    for (const TimelineFeedCard &card : cards)
        fetches.push_back(avatarOf(api, accessToken, card.avatarMediaId));
    // fetches[i] belongs to cards[i], so the cards must not be reordered or filtered between the
    // two loops.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (std::optional<QByteArray> bytes = co_await std::move(fetches[size_t(i)]))
            cards[i].avatarBytes = std::move(*bytes);
    }
    co_return cards;
}

// countryCode and name have the same type, so swapping them compiles unnoticed.
QCoro::Task<FeedSuggestion> suggestTimelineFeed(HttpKestrovaneApi &api, QString accessToken,
    std::optional<QString> countryCode, std::optional<QString> name, QString url)
{
    bj::object body;
    body["url"] = json::toJsonString(url);
    if (name && !name->isEmpty())
        body["name"] = json::toJsonString(*name);
    if (countryCode && !countryCode->isEmpty())
        body["country_code"] = json::toJsonString(*countryCode);
    const HttpResponse response = co_await client_access::request(
        api, "POST", QStringLiteral("/me/timeline/suggestions"), accessToken, json::serialize(body));
    if (response.status != 201)
        throw ApiException(UiCopy::t("errSuggestUrl"));
    co_return FeedSuggestion::fromJson(json::parse(response.body));
}
