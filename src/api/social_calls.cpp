// Buddy cards and links, shares, conversations and notices.

#include "api/social_calls.h"

#include "api/api_exception.h"
#include "api/client_access.h"
#include "api/http_api.h"
#include "api/json.h"
#include "api/milestone_unlocks.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// Each id that goes into a path here passes through this, so that it stays one segment.
QString segment(const QString &id)
{
    return HttpKestrovaneApi::pathSegment(id);
}

// The JSON objects of a bare list answer; none for anything else.
std::vector<const bj::object *> objectsOfList(const bj::value &value)
{
    // The pointers reach into value, so value must outlive them; callers keep the parsed answer in
    // a local for that reason. Elements that are no objects are dropped: [{}, 3] gives one
    // pointer.
    std::vector<const bj::object *> out;
    if (const bj::array *list = value.if_array()) {
        for (const bj::value &element : *list) {
            if (const bj::object *object = element.if_object())
                out.push_back(object);
        }
    }
    return out;
}

} // namespace

// The strings and the card come by value because the coroutine's frame must own them across the
// co_await, when the caller's own may be gone. api is only referenced and must outlive the task.
// The same holds for the other coroutines below.
QCoro::Task<BuddyFiche> patchBuddy(HttpKestrovaneApi &api, QString accessToken, QString buddyId, NewBuddy buddy)
{
    const QUrl url = api.endpoint(QStringLiteral("/buddies/") + segment(buddyId));
    const HttpResponse response
        = co_await client_access::request(api, "PATCH", url, accessToken, json::serialize(buddyBody(buddy)));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errBuddyEdit"));
    // A 200 whose body cannot be read as a card throws as well, though the server has by then
    // accepted the edit.
    co_return BuddyFiche::fromJson(json::parseObject(response.body));
}

// The status is looked at first, so a 403 wins over whatever detail the body holds. With another
// status the detail decides, compared exactly: 409 with "Already linked" shows that text, 404 with
// "Not found" shows the fallback, and so does an empty detail.
QString buddyLinkActionError(int status, const QByteArray &body, const QString &fallback)
{
    if (status == 403)
        return UiCopy::t("errConfirmEmailFirst");
    const QString detail = json::jsonDetail(body);
    if (detail == QLatin1String("Email verification required"))
        return UiCopy::t("errConfirmEmailFirst");
    if (!detail.isEmpty() && detail != QLatin1String("Not found"))
        return detail;
    return fallback;
}

QCoro::Task<void> inviteBuddy(HttpKestrovaneApi &api, QString accessToken, QString email)
{
    const QByteArray body = json::serialize(bj::object{{"email", json::toJsonString(email)}});
    const HttpResponse response
        = co_await client_access::request(api, "POST", api.endpoint(QStringLiteral("/buddy-links")), accessToken, body);
    // Each case leaves the coroutine, so none falls into the next. Only the 403 carries its
    // status, which lets a caller tell an unconfirmed address from the other refusals.
    switch (response.status) {
    case 201:
        co_return;
    case 403:
        throw ApiException(UiCopy::t("errConfirmEmailInviteDiver"), 403);
    case 422:
        throw ApiException(UiCopy::t("errInviteEmail"));
    case 429:
        throw ApiException(UiCopy::t("errInviteQuota"));
    default:
        throw ApiException(UiCopy::t("errInviteSend"));
    }
}

QCoro::Task<void> acceptBuddyLink(HttpKestrovaneApi &api, QString accessToken, QString linkId)
{
    const QUrl url = api.endpoint(QStringLiteral("/buddy-links/") + segment(linkId) + QStringLiteral("/accept"));
    const HttpResponse response = co_await client_access::request(api, "POST", url, accessToken, QByteArray("{}"));
    if (response.status == 200 || response.status == 204) {
        // A 204 comes without a body, so there is nothing to parse then.
        if (!response.body.isEmpty()) {
            // The try spans both the parsing and emitMilestoneUnlocks, so a failure in either
            // leaves the acceptance a success. A body that is JSON but no object, such as [], is
            // passed over.
            try {
                const bj::value value = json::parse(response.body);
                if (const bj::object *answer = value.if_object())
                    emitMilestoneUnlocks(*answer);
            } catch (...) {
                // The link is accepted; a milestone that cannot be read is no failure.
            }
        }
        co_return;
    }
    if (response.status == 403)
        throw ApiException(UiCopy::t("errConfirmEmailFirst"), 403);
    // Must come before the general text: buddyLinkActionError would turn a 404 with the detail
    // "Not found" into errInviteAccept and hide that the invitation is gone.
    if (response.status == 404)
        throw ApiException(UiCopy::t("errInviteGone"), 404);
    throw ApiException(
        buddyLinkActionError(response.status, response.body, UiCopy::t("errInviteAccept")), response.status);
}

QCoro::Task<void> rejectBuddyLink(HttpKestrovaneApi &api, QString accessToken, QString linkId)
{
    const QUrl url = api.endpoint(QStringLiteral("/buddy-links/") + segment(linkId) + QStringLiteral("/reject"));
    const HttpResponse response = co_await client_access::request(api, "POST", url, accessToken, QByteArray("{}"));
    if (response.status == 200 || response.status == 204)
        co_return;
    // A 403 needs no branch of its own, since buddyLinkActionError gives it errConfirmEmailFirst.
    // A 404 with "Not found" ends as errInviteDecline.
    throw ApiException(buddyLinkActionError(response.status, response.body, UiCopy::t("errInviteDecline")));
}

QCoro::Task<void> deleteBuddyLink(HttpKestrovaneApi &api, QString accessToken, QString linkId)
{
    const QUrl url = api.endpoint(QStringLiteral("/buddy-links/") + segment(linkId));
    const HttpResponse response = co_await client_access::request(api, "DELETE", url, accessToken);
    // Unlike accepting and rejecting, a 200 counts as a failure here.
    if (response.status != 204)
        throw ApiException(UiCopy::t("errBuddyUnlink"));
}

QCoro::Task<QList<ShareBuddyGroup>> listShares(HttpKestrovaneApi &api, QString accessToken)
{
    const HttpResponse response
        = co_await client_access::get(api, api.endpoint(QStringLiteral("/shares")), accessToken);
    QList<ShareBuddyGroup> groups;
    // The status is not reported, so an empty list can mean either no shares or a refusal.
    if (response.status != 200)
        co_return groups;
    // Held in a local so that the objects the loop points to stay alive. The list sits under
    // "items" here, not bare as in the chat and notice answers.
    const bj::object answer = json::parseObject(response.body);
    for (const bj::object *item : json::objectList(answer, "items"))
        groups.append(ShareBuddyGroup::fromJson(*item));
    co_return groups;
}

QCoro::Task<void> revokeDiveShare(HttpKestrovaneApi &api, QString accessToken, QString diveId, QString userId)
{
    const QUrl url = api.endpoint(QStringLiteral("/shares/dives/") + segment(diveId) + u'/' + segment(userId));
    const HttpResponse response = co_await client_access::request(api, "DELETE", url, accessToken);
    if (response.status != 204)
        throw ApiException(UiCopy::t("errShareStop"));
}

// userId comes before siteId in the parameters but after it in the path. Both are QString, so a
// call with the two swapped compiles and names the wrong share.
QCoro::Task<void> revokeSiteShare(HttpKestrovaneApi &api, QString accessToken, QString userId, QString siteId)
{
    const QUrl url = api.endpoint(QStringLiteral("/shares/sites/") + segment(siteId) + u'/' + segment(userId));
    const HttpResponse response = co_await client_access::request(api, "DELETE", url, accessToken);
    if (response.status != 204)
        throw ApiException(UiCopy::t("errShareStopSite"));
}

QCoro::Task<QList<ChatMessage>> listChatMessages(HttpKestrovaneApi &api, QString accessToken, QString linkId)
{
    const QUrl url = api.endpoint(QStringLiteral("/me/chats/") + segment(linkId) + QStringLiteral("/messages"));
    const HttpResponse response = co_await client_access::get(api, url, accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errChatLoad"));
    QList<ChatMessage> messages;
    const bj::value value = json::parse(response.body);
    for (const bj::object *item : objectsOfList(value))
        messages.append(ChatMessage::fromJson(*item));
    co_return messages;
}

QCoro::Task<ChatMessage> sendChatMessage(HttpKestrovaneApi &api, QString accessToken, QString text, QString linkId)
{
    const QUrl url = api.endpoint(QStringLiteral("/me/chats/") + segment(linkId) + QStringLiteral("/messages"));
    // Building the body as a JSON object lets the serializer escape quotes and line breaks in the
    // text.
    const QByteArray body = json::serialize(bj::object{{"body", json::toJsonString(text)}});
    const HttpResponse response = co_await client_access::request(api, "POST", url, accessToken, body);
    if (response.status != 201)
        throw ApiException(UiCopy::t("errChatSend"));
    co_return ChatMessage::fromJson(json::parseObject(response.body));
}

QCoro::Task<qint64> markChatRead(HttpKestrovaneApi &api, QString accessToken, QString linkId)
{
    const QUrl url = api.endpoint(QStringLiteral("/me/chats/") + segment(linkId) + QStringLiteral("/read"));
    const HttpResponse response = co_await client_access::request(api, "POST", url, accessToken);
    if (response.status != 200)
        co_return 0;
    const bj::value value = json::parse(response.body);
    const bj::object *answer = value.if_object();
    // A 200 holding a list or null counts as nothing marked, the same as a refusal.
    if (!answer)
        co_return 0;
    co_return json::optTruncatedInt(*answer, "marked").value_or(0);
}

QCoro::Task<QList<AppNotification>> listNotifications(HttpKestrovaneApi &api, QString accessToken)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("unread"), QStringLiteral("true"));
    const HttpResponse response
        = co_await client_access::get(api, api.endpoint(QStringLiteral("/me/notifications"), query), accessToken);
    QList<AppNotification> notices;
    if (response.status != 200)
        co_return notices;
    const bj::value value = json::parse(response.body);
    for (const bj::object *item : objectsOfList(value))
        notices.append(AppNotification::fromJson(*item));
    // One after another: the cache shares a thumbnail several notices show.
    for (AppNotification &notice : notices) {
        // notice stays a valid reference across the co_await because the list lives in the
        // coroutine's frame and is not resized meanwhile.
        std::optional<QByteArray> bytes = co_await client_access::thumbBytes(api, accessToken, notice.avatarMediaId());
        if (bytes)
            notice.avatarBytes = std::move(bytes);
    }
    co_return notices;
}

QCoro::Task<void> markNotificationRead(HttpKestrovaneApi &api, QString accessToken, QString noticeId)
{
    const QUrl url = api.endpoint(QStringLiteral("/me/notifications/") + segment(noticeId) + QStringLiteral("/read"));
    // The response is dropped, so a refusing status passes silently, while an exception from the
    // request still reaches the awaiting caller.
    co_await client_access::request(api, "POST", url, accessToken);
}
