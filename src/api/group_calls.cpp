// Dive groups: the viewer's groups and discovery, a group's card, joining,
// leaving, invitations and requests, members, events and their replies,
// news and discussions with reactions and comments.

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/group_records.h"
#include "api/http_api.h"
#include "api/json.h"
#include "l10n/ui_copy.h"

#include <boost/json.hpp>

namespace bj = boost::json;

namespace {

// Every id placed in a path in these calls passes through here, directly or by way of groupPath,
// so how an id is written into a path is decided in one place.
QString segment(const QString &id)
{
    return HttpKestrovaneApi::pathSegment(id);
}

// Encodes only the group id; rest is appended as it stands. Callers therefore start rest with a
// slash and pass any further id in it through segment() themselves. For the plain id g1 and the
// rest "/join" the path is "/groups/g1/join".
QString groupPath(const QString &groupId, const QString &rest = {})
{
    return QStringLiteral("/groups/") + segment(groupId) + rest;
}

// The common end of a failed call. The status, the body and the translated fallback all go to
// groupErrorText, which gives the words of the exception. Because this never returns, groupCard
// can end with a call to it and needs no return value there.
[[noreturn]] void refuse(const HttpResponse &response, const char *fallbackKey)
{
    throw ApiException(groupErrorText(response.status, response.body, UiCopy::t(fallbackKey)));
}

// Answers without a result: only the one success status completes the call.
void expectStatus(const HttpResponse &response, int success, const char *fallbackKey)
{
    if (response.status != success)
        refuse(response, fallbackKey);
}

// A card answer: 200 or 201 with an object; anything else, a body that is
// not JSON or JSON that is no object included, is refused with its words.
GroupCard groupCard(const HttpResponse &response, const char *fallbackKey)
{
    if (response.status == 200 || response.status == 201) {
        // With an error code passed in, parse reports malformed JSON through it instead of
        // throwing, so a broken body with a good status reaches refuse() below, just like a wrong
        // status.
        boost::system::error_code error;
        const bj::value value
            = bj::parse(bj::string_view(response.body.constData(), std::size_t(response.body.size())), error);
        // Only the outer shape is tested here. A member of the wrong type inside the object makes
        // GroupCard::fromJson throw, and that exception passes by refuse() and its fallback words.
        if (!error && value.is_object())
            return GroupCard::fromJson(value.get_object());
    }
    refuse(response, fallbackKey);
}

// A record answer: the success status with an object, read by the record.
template <typename Record> Record groupRecord(const HttpResponse &response, int success, const char *fallbackKey)
{
    // The status is checked before the body is parsed, so an error answer is never read as a
    // record. The fallback words cover the status only: parsing happens outside refuse(), unlike
    // in groupCard.
    expectStatus(response, success, fallbackKey);
    return Record::fromJson(json::parseObject(response.body));
}

QByteArray bodyOf(const bj::object &body)
{
    return json::serialize(body);
}

// The body shared by creating and patching an event. Title, body, start and place text are sent
// every time, even when empty, so a patch has to be given the current value of each text it means
// to keep. A coordinate without a value is left out, not sent as null, and the two are tested
// separately.
bj::object eventBody(const QString &title, const QString &body, const QDateTime &startsAt, const QString &placeText,
    std::optional<double> latitude, std::optional<double> longitude)
{
    bj::object out;
    out["title"] = json::toJsonString(title);
    out["body"] = json::toJsonString(body);
    out["starts_at"] = json::instantText(startsAt);
    out["place_text"] = json::toJsonString(placeText);
    if (latitude)
        out["latitude"] = *latitude;
    if (longitude)
        out["longitude"] = *longitude;
    return out;
}

} // namespace

// As in the other calls, the parameters are taken by value: a coroutine keeps its own copies in
// its frame, whereas a reference could dangle if the caller's object went away while the request
// is pending.
QCoro::Task<GroupListPage> HttpKestrovaneApi::listMyGroups(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me/groups")), accessToken);
    if (response.status != 200)
        refuse(response, "groups");
    // A 200 answer whose JSON is not an object does not fail here; the reader turns it into an
    // empty page.
    co_return groupListPageFromAnswer(response.body);
}

QCoro::Task<GroupListPage> HttpKestrovaneApi::discoverGroups(QString accessToken, QString query)
{
    QUrlQuery params;
    // Spaces around the query are dropped and a blank query is not sent at all: "  reef " goes out
    // as q=reef, while "   " leaves only offset and limit.
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty())
        params.addQueryItem(QStringLiteral("q"), trimmed);
    // Offset and limit are fixed, so this call asks for the first 20 groups only; the signature
    // gives the caller no way to ask for later ones.
    params.addQueryItem(QStringLiteral("offset"), QStringLiteral("0"));
    params.addQueryItem(QStringLiteral("limit"), QStringLiteral("20"));
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/groups"), params), accessToken);
    if (response.status != 200)
        refuse(response, "groupsDiscover");
    co_return groupListPageFromAnswer(response.body);
}

// There is no status test here because groupCard does it, for this and the other calls that answer
// with a card. It accepts 200 and 201 alike, so a card call does not depend on which of the two is
// sent.
QCoro::Task<GroupCard> HttpKestrovaneApi::getGroup(QString accessToken, QString groupId)
{
    const QUrl url = endpoint(groupPath(groupId));
    const HttpResponse response = co_await authedGet(url, accessToken);
    co_return groupCard(response, "groups");
}

// The parameters after the token are in alphabetical order, not in the order of the JSON members.
// Name, tagline and visibility are all QString, so swapped arguments still compile.
QCoro::Task<GroupCard> HttpKestrovaneApi::createGroup(
    QString accessToken, QString joinMode, QStringList memberUserIds, QString name, QString tagline, QString visibility)
{
    // With no ids the array stays empty and is still sent, as [].
    bj::array members;
    for (const QString &id : memberUserIds)
        members.emplace_back(json::toJsonString(id));
    bj::object body;
    body["name"] = json::toJsonString(name);
    body["tagline"] = json::toJsonString(tagline);
    body["region"] = "";
    body["visibility"] = json::toJsonString(visibility);
    body["join_mode"] = json::toJsonString(joinMode);
    // The array is moved into the body to save a copy, so members must not be used after this.
    body["member_user_ids"] = std::move(members);
    const QByteArray sent = bodyOf(body);
    const HttpResponse response = co_await authedPost(endpoint(QStringLiteral("/groups")), accessToken, sent);
    co_return groupCard(response, "groupCreate");
}

// Sends all three members each time, changed or not, so the caller must pass the present value of
// those that should stay. This differs from patchGroupPost, which sends only what is set. The join
// mode is not part of this call.
QCoro::Task<GroupCard> HttpKestrovaneApi::patchGroup(
    QString accessToken, QString groupId, QString name, QString tagline, QString visibility)
{
    const QUrl url = endpoint(groupPath(groupId));
    bj::object body;
    body["name"] = json::toJsonString(name);
    body["tagline"] = json::toJsonString(tagline);
    body["visibility"] = json::toJsonString(visibility);
    const QByteArray sent = bodyOf(body);
    const HttpResponse response = co_await authedRequest("PATCH", url, accessToken, sent);
    co_return groupCard(response, "save");
}

// The request has no body: the group is in the path, and only the access token tells who is
// joining. The answer is the group's card, so the caller gets the viewer's new status without a
// second request.
QCoro::Task<GroupCard> HttpKestrovaneApi::joinGroup(QString accessToken, QString groupId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/join")));
    const HttpResponse response = co_await authedPost(url, accessToken);
    co_return groupCard(response, "groupJoin");
}

// Leaving gives no card back. Only 204 completes the call; any other status, 200 included, is
// refused with the words for leaving.
QCoro::Task<void> HttpKestrovaneApi::leaveGroup(QString accessToken, QString groupId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/members/me/leave")));
    const HttpResponse response = co_await authedPost(url, accessToken);
    expectStatus(response, 204, "groupLeave");
}

// Works on the viewer's own membership, which is why the path says "me" where acceptGroupRequest
// has a user id. Accepting answers with a card, while rejecting answers with a bare 204.
QCoro::Task<GroupCard> HttpKestrovaneApi::acceptGroupInvite(QString accessToken, QString groupId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/members/me/accept")));
    const HttpResponse response = co_await authedPost(url, accessToken);
    co_return groupCard(response, "accept");
}

QCoro::Task<void> HttpKestrovaneApi::rejectGroupInvite(QString accessToken, QString groupId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/members/me/reject")));
    const HttpResponse response = co_await authedPost(url, accessToken);
    expectStatus(response, 204, "reject");
}

// The invited user travels in the body, not in the path, so the id is written as a JSON text and
// does not go through segment().
QCoro::Task<GroupCard> HttpKestrovaneApi::inviteGroupMember(QString accessToken, QString groupId, QString userId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/invites")));
    const QByteArray body = bodyOf(bj::object{{"user_id", json::toJsonString(userId)}});
    const HttpResponse response = co_await authedPost(url, accessToken, body);
    co_return groupCard(response, "groupInviteLinkedOnly");
}

// The counterpart of acceptGroupInvite for somebody else's request. groupPath encodes the group id
// only, so the user id is encoded here: group g1 and user u2 give "/groups/g1/members/u2/accept".
QCoro::Task<GroupCard> HttpKestrovaneApi::acceptGroupRequest(QString accessToken, QString groupId, QString userId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/members/") + segment(userId) + "/accept"));
    const HttpResponse response = co_await authedPost(url, accessToken);
    co_return groupCard(response, "accept");
}

// Returns nothing on success, so a caller that shows the members or their count has to load them
// again.
QCoro::Task<void> HttpKestrovaneApi::rejectGroupRequest(QString accessToken, QString groupId, QString userId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/members/") + segment(userId) + "/reject"));
    const HttpResponse response = co_await authedPost(url, accessToken);
    expectStatus(response, 204, "reject");
}

// No offset or limit is sent, so the server decides how many members come back. The page type read
// here does not keep the total either, so the caller cannot learn from it whether there are more.
QCoro::Task<GroupMemberListPage> HttpKestrovaneApi::listGroupMembers(QString accessToken, QString groupId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/members")));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        refuse(response, "groupMembers");
    co_return groupMemberPageFromAnswer(response.body);
}

QCoro::Task<GroupPaged<GroupEvent>> HttpKestrovaneApi::listGroupEvents(QString accessToken, QString groupId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/events")));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        refuse(response, "groupEvents");
    // The reader is a template defined in another source file, so it links only for the record
    // types instantiated there: events, posts and comments.
    co_return groupPagedFromAnswer<GroupEvent>(response.body);
}

QCoro::Task<GroupEvent> HttpKestrovaneApi::createGroupEvent(QString accessToken, QString groupId, QString title,
    QString body, QDateTime startsAt, QString placeText, std::optional<double> latitude,
    std::optional<double> longitude)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/events")));
    const QByteArray sent = bodyOf(eventBody(title, body, startsAt, placeText, latitude, longitude));
    const HttpResponse response = co_await authedPost(url, accessToken, sent);
    // Creating must answer exactly 201 and patching exactly 200; unlike for cards, the two are not
    // interchangeable.
    co_return groupRecord<GroupEvent>(response, 201, "groupEvents");
}

// Shares eventBody with createGroupEvent, so it rewrites the texts and the start as a whole.
// Leaving out both coordinates sends neither, which is not the same as sending null to clear them.
QCoro::Task<GroupEvent> HttpKestrovaneApi::patchGroupEvent(QString accessToken, QString groupId, QString eventId,
    QString title, QString body, QDateTime startsAt, QString placeText, std::optional<double> latitude,
    std::optional<double> longitude)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/events/") + segment(eventId)));
    const QByteArray sent = bodyOf(eventBody(title, body, startsAt, placeText, latitude, longitude));
    const HttpResponse response = co_await authedRequest("PATCH", url, accessToken, sent);
    co_return groupRecord<GroupEvent>(response, 200, "groupEvents");
}

// The event is addressed by group and event id together, both encoded, and the answer carries no
// record to read.
QCoro::Task<void> HttpKestrovaneApi::deleteGroupEvent(QString accessToken, QString groupId, QString eventId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/events/") + segment(eventId)));
    const HttpResponse response = co_await authedRequest("DELETE", url, accessToken);
    expectStatus(response, 204, "groupEvents");
}

// Only the status of the answer is looked at. The event's yes, maybe and no counts are not
// returned here, so a caller that shows them must update them itself or list the events again.
QCoro::Task<void> HttpKestrovaneApi::putGroupRsvp(QString accessToken, QString groupId, QString eventId, QString status)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/events/") + segment(eventId) + "/rsvp"));
    const QByteArray body = bodyOf(bj::object{{"status", json::toJsonString(status)}});
    const HttpResponse response = co_await authedRequest("PUT", url, accessToken, body);
    expectStatus(response, 200, "save");
}

// Sends no body, and success is 204, whereas the reply to an event above expects 200.
QCoro::Task<void> HttpKestrovaneApi::addGroupEventHorizon(QString accessToken, QString groupId, QString eventId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/events/") + segment(eventId) + "/horizon"));
    const HttpResponse response = co_await authedPost(url, accessToken);
    expectStatus(response, 204, "groupAddToHorizon");
}

// The kind is sent as given, even when empty; it is not trimmed or dropped like the query in
// discoverGroups.
QCoro::Task<GroupPaged<GroupPost>> HttpKestrovaneApi::listGroupPosts(QString accessToken, QString groupId, QString kind)
{
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("kind"), kind);
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/posts")), params);
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        refuse(response, "groups");
    co_return groupPagedFromAnswer<GroupPost>(response.body);
}

QCoro::Task<GroupPost> HttpKestrovaneApi::createGroupPost(
    QString accessToken, QString groupId, QString kind, QString title, QString body, QString link)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/posts")));
    bj::object sent;
    sent["kind"] = json::toJsonString(kind);
    sent["title"] = json::toJsonString(title);
    sent["body"] = json::toJsonString(body);
    // The link is optional: it is trimmed first, and a blank one leaves "link_url" out altogether
    // instead of sending an empty text.
    if (const QString trimmed = link.trimmed(); !trimmed.isEmpty())
        sent["link_url"] = json::toJsonString(trimmed);
    const QByteArray bytes = bodyOf(sent);
    const HttpResponse response = co_await authedPost(url, accessToken, bytes);
    co_return groupRecord<GroupPost>(response, 201, "groups");
}

// A partial change: only the members that have a value are sent, and with none set the body is {}.
// A new field needs its own test here, otherwise setting it has no effect.
QCoro::Task<GroupPost> HttpKestrovaneApi::patchGroupPost(
    QString accessToken, QString groupId, QString postId, GroupPostChanges changes)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/posts/") + segment(postId)));
    bj::object sent;
    if (changes.title)
        sent["title"] = json::toJsonString(*changes.title);
    if (changes.body)
        sent["body"] = json::toJsonString(*changes.body);
    // An empty link that is set is still sent, and it is not trimmed. That keeps "set to empty"
    // apart from "leave as it is", a difference createGroupPost does not need.
    if (changes.linkUrl)
        sent["link_url"] = json::toJsonString(*changes.linkUrl);
    // This tests whether a value is present, not whether it is true, so unlocking sends "locked":
    // false.
    if (changes.locked)
        sent["locked"] = *changes.locked;
    const QByteArray bytes = bodyOf(sent);
    const HttpResponse response = co_await authedRequest("PATCH", url, accessToken, bytes);
    co_return groupRecord<GroupPost>(response, 200, "groups");
}

// Sets the viewer's reaction with one call for all cases. Without a kind the member is sent as an
// explicit null, so the body is {"kind":null} and never {}. The answer is the whole post, so its
// new reaction counts come with it.
QCoro::Task<GroupPost> HttpKestrovaneApi::reactGroupPost(
    QString accessToken, QString groupId, QString postId, std::optional<QString> kind)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/posts/") + segment(postId) + "/reactions"));
    bj::object sent;
    if (kind)
        sent["kind"] = json::toJsonString(*kind);
    else
        sent["kind"] = nullptr;
    const QByteArray bytes = bodyOf(sent);
    const HttpResponse response = co_await authedRequest("PUT", url, accessToken, bytes);
    co_return groupRecord<GroupPost>(response, 200, "groups");
}

// Sends no paging parameters, yet the page it returns keeps total, offset and limit, from which a
// caller can tell whether there are more comments.
QCoro::Task<GroupPaged<GroupComment>> HttpKestrovaneApi::listGroupComments(
    QString accessToken, QString groupId, QString postId)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/posts/") + segment(postId) + "/comments"));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        refuse(response, "groups");
    co_return groupPagedFromAnswer<GroupComment>(response.body);
}

// The text is sent as typed, without trimming or a test for emptiness, so a caller that wants
// either must do it before the call.
QCoro::Task<GroupComment> HttpKestrovaneApi::createGroupComment(
    QString accessToken, QString groupId, QString postId, QString body)
{
    const QUrl url = endpoint(groupPath(groupId, QStringLiteral("/posts/") + segment(postId) + "/comments"));
    const QByteArray sent = bodyOf(bj::object{{"body", json::toJsonString(body)}});
    const HttpResponse response = co_await authedPost(url, accessToken, sent);
    co_return groupRecord<GroupComment>(response, 201, "groups");
}

// Three ids make up the path. The group id is encoded by groupPath, the post and comment ids here.
QCoro::Task<void> HttpKestrovaneApi::deleteGroupComment(
    QString accessToken, QString groupId, QString postId, QString commentId)
{
    const QUrl url
        = endpoint(groupPath(groupId, QStringLiteral("/posts/") + segment(postId) + "/comments/" + segment(commentId)));
    const HttpResponse response = co_await authedRequest("DELETE", url, accessToken);
    expectStatus(response, 204, "groups");
}
