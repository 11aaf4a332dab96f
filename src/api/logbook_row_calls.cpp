// What the logbook's site, dive centre and buddy rows ask of the server:
// deleting a site, a dive school or a buddy card, the dives linked to a site,
// a site's suggestion to the shared catalogue and the diver's conversations.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "api/logbook_row_records.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

QCoro::Task<void> HttpKestrovaneApi::deleteSite(QString accessToken, QString siteId)
{
    const HttpResponse response
        = co_await authedRequest("DELETE", endpoint(QStringLiteral("/sites/") + siteSegment(siteId)), accessToken);
    if (response.status != 204)
        throw ApiException(UiCopy::t("errSiteDelete"));
}

QCoro::Task<QList<DiveListItem>> HttpKestrovaneApi::listSiteLinkedDives(QString accessToken, QString siteId)
{
    const QUrl url = endpoint(QStringLiteral("/sites/%1/dives").arg(siteSegment(siteId)));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errDivesLoad"));
    QList<DiveListItem> dives;
    const bj::object body = json::parseObject(response.body);
    for (const bj::object *item : json::objectList(body, "items")) {
        DiveListItem dive;
        dive.id = json::requiredId(*item, "id");
        dive.startedAt = json::requiredInstant(*item, "started_at");
        dive.number = json::optInt(*item, "number");
        dives.append(std::move(dive));
    }
    co_return dives;
}

QCoro::Task<SiteCatalogSuggestion> HttpKestrovaneApi::suggestSiteForCatalog(QString accessToken, QString siteId)
{
    const QUrl url = endpoint(QStringLiteral("/sites/%1/catalog-suggest").arg(siteSegment(siteId)));
    const QByteArray payload = json::serialize(bj::object());
    const HttpResponse response = co_await authedPost(url, accessToken, payload);
    if (response.status != 201) {
        const QString detail = json::jsonDetail(response.body).trimmed();
        // The catalogue's own word when the server gives none.
        throw ApiException(detail.isEmpty() ? UiCopy::t("errSuggestLocation") : detail, response.status);
    }
    co_return SiteCatalogSuggestion::fromJson(json::parseObject(response.body));
}

QCoro::Task<void> HttpKestrovaneApi::deleteDiveSchool(QString accessToken, QString schoolId)
{
    const HttpResponse response = co_await authedRequest(
        "DELETE", endpoint(QStringLiteral("/operators/") + pathSegment(schoolId)), accessToken);
    if (response.status == 204)
        co_return;
    // Each refusal has its own text; neither keeps the status.
    if (response.status == 409)
        throw ApiException(UiCopy::t("errSchoolHasDives"));
    throw ApiException(UiCopy::t("errSchoolDelete"));
}

QCoro::Task<void> HttpKestrovaneApi::deleteBuddy(QString accessToken, QString buddyId)
{
    const HttpResponse response
        = co_await authedRequest("DELETE", endpoint(QStringLiteral("/buddies/") + pathSegment(buddyId)), accessToken);
    if (response.status != 204)
        throw ApiException(UiCopy::t("errBuddyDelete"), response.status);
}

QCoro::Task<QList<ChatSummary>> HttpKestrovaneApi::listChats(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me/chats")), accessToken);
    QList<ChatSummary> chats;
    if (response.status != 200)
        co_return chats;
    // An unreadable body reaches the caller: it is no empty inbox.
    const bj::value value = json::parse(response.body);
    const bj::array *list = value.if_array();
    if (!list)
        co_return chats;
    for (const bj::value &element : *list) {
        if (element.is_object())
            chats.append(ChatSummary::fromJson(element.get_object()));
    }
    for (ChatSummary &chat : chats) {
        if (std::optional<QByteArray> bytes = co_await thumbBytes(accessToken, chat.peerAvatarMediaId))
            chat.avatarBytes = std::move(bytes);
    }
    co_return chats;
}
