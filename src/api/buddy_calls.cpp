// Buddy links and shares of dives and sites with linked buddies.

#include "api/api_exception.h"
#include "api/buddy_records.h"
#include "api/http_api.h"
#include "api/milestone_unlocks.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

bj::array idArray(const QStringList &ids)
{
    bj::array array;
    for (const QString &id : ids)
        array.emplace_back(json::toJsonString(id));
    return array;
}

} // namespace

// Any status but 200, and a body whose JSON is not a list, read as no links; a body that is no
// JSON throws out of the call.
QCoro::Task<QList<BuddyLinkItem>> HttpKestrovaneApi::listBuddyLinks(QString accessToken, QString status)
{
    QUrlQuery query;
    if (!status.isEmpty())
        query.addQueryItem(QStringLiteral("status"), status);
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/buddy-links"), query), accessToken);
    QList<BuddyLinkItem> links;
    if (response.status != 200)
        co_return links;
    const bj::value value = json::parse(response.body);
    // list points into value, so value has to live until the loop below is done.
    const bj::array *list = value.if_array();
    if (!list)
        co_return links;
    // Elements of another kind are skipped, but an object that BuddyLinkItem::fromJson refuses,
    // such as one without an id, ends the whole call.
    for (const bj::value &element : *list) {
        if (element.is_object())
            links.append(BuddyLinkItem::fromJson(element.get_object()));
    }
    // One after another, through the byte cache; a failed fetch leaves the link bare.
    for (BuddyLinkItem &link : links) {
        if (!link.peerAvatarMediaId || link.peerAvatarMediaId->isEmpty())
            continue;
        try {
            link.avatarBytes = co_await getMediaBytes(accessToken, *link.peerAvatarMediaId, QStringLiteral("thumb"));
        } catch (...) { }
    }
    co_return links;
}

QCoro::Task<qint64> HttpKestrovaneApi::createShares(
    QString accessToken, QStringList diveIds, QStringList granteeUserIds, QStringList siteIds, bool allDives)
{
    bj::object body;
    // Sent even when empty, as is all_dives, while empty dive and site lists leave their keys out:
    // dive "d1" for buddy "u1" gives grantee_user_ids ["u1"], dive_ids ["d1"] and all_dives, with
    // no site_ids.
    body["grantee_user_ids"] = idArray(granteeUserIds);
    if (!diveIds.isEmpty())
        body["dive_ids"] = idArray(diveIds);
    if (!siteIds.isEmpty())
        body["site_ids"] = idArray(siteIds);
    body["all_dives"] = allDives;
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/shares")), accessToken, json::serialize(body));
    // Tested before the general check, which would also catch 403 and replace its own message.
    if (response.status == 403)
        throw ApiException(UiCopy::t("errConfirmEmailShareGeneric"));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errShareFail"));
    const bj::object answer = json::parseObject(response.body);
    emitMilestoneUnlocks(answer);
    // An answer without the count gives 0.
    co_return json::optInt(answer, "granted").value_or(0);
}
