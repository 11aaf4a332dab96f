/*
 * Turns JSON objects from the server into link, share and message records. Each fromJson starts
 * from a default record and fills it member by member: a missing required text throws
 * json::JsonTypeError, a missing optional one leaves a fallback or nothing. A ShareBuddyGroup
 * builds its dives and sites through recordList, which calls the element type's own fromJson, so
 * one unreadable dive or site fails the whole group.
 */
#include "api/buddy_records.h"

#include "api/json.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

QString requiredText(const bj::object &json, std::string_view key, const char *what)
{
    std::optional<QString> text = json::optString(json, key);
    if (!text)
        throw json::JsonTypeError(what);
    // text is an optional, so returning *text alone would copy the string; the move hands it over.
    return std::move(*text);
}

// A list member: missing or null give none, another kind is unreadable.
template <typename Record> QList<Record> recordList(const bj::object &json, std::string_view key)
{
    QList<Record> out;
    const bj::value *value = json::member(json, key);
    if (!value)
        return out;
    if (!value->is_array())
        throw json::JsonTypeError("a share list must be a list");
    // The list [{"id":"a"}, 5, null] gives at most one record: elements of other kinds drop out
    // silently, while an exception from Record::fromJson passes through to the caller.
    for (const bj::value &element : value->get_array()) {
        if (const bj::object *object = element.if_object())
            out.append(Record::fromJson(*object));
    }
    return out;
}

} // namespace

BuddyLinkItem BuddyLinkItem::fromJson(const bj::object &json)
{
    BuddyLinkItem link;
    link.id = requiredText(json, "id", "a buddy link needs the text 'id'");
    // The fallback is the member's own initializer, so the defaults "outbound" and "pending" are
    // written in the header alone.
    link.direction = json::optString(json, "direction").value_or(link.direction);
    link.status = json::optString(json, "status").value_or(link.status);
    link.peerUserId = json::optString(json, "peer_user_id").value_or(QString());
    link.peerDisplayName = json::optString(json, "peer_display_name").value_or(UiCopy::t("buddy"));
    link.peerEmailMasked = json::optString(json, "peer_email_masked");
    link.peerAvatarMediaId = json::optString(json, "peer_avatar_media_id");
    link.createdAt = json::optInstant(json, "created_at");
    return link;
}

// site_id is read and dropped: the read makes a value of the wrong kind fail the record, just as
// for a kept member.
ShareDiveRef ShareDiveRef::fromJson(const bj::object &json)
{
    ShareDiveRef dive;
    dive.id = requiredText(json, "id", "a shared dive needs the text 'id'");
    dive.number = json::optInt(json, "number");
    dive.startedAt = json::optInstant(json, "started_at");
    dive.siteName = json::optString(json, "site_name");
    (void)json::optString(json, "site_id");
    return dive;
}

ShareSiteRef ShareSiteRef::fromJson(const bj::object &json)
{
    ShareSiteRef site;
    site.id = requiredText(json, "id", "a shared site needs the text 'id'");
    // The same word in every language.
    site.name = json::optString(json, "name").value_or(QStringLiteral("Locatie"));
    site.diveCount = json::optInt(json, "dive_count").value_or(0);
    return site;
}

ShareBuddyGroup ShareBuddyGroup::fromJson(const bj::object &json)
{
    ShareBuddyGroup group;
    group.userId = requiredText(json, "user_id", "a share needs the text 'user_id'");
    group.name = json::optString(json, "name").value_or(UiCopy::t("buddy"));
    (void)json::optString(json, "email_masked");
    (void)json::optString(json, "avatar_media_id");
    group.dives = recordList<ShareDiveRef>(json, "dives");
    group.sites = recordList<ShareSiteRef>(json, "sites");
    return group;
}

// link_id has to be present although no member keeps it.
ChatMessage ChatMessage::fromJson(const bj::object &json)
{
    ChatMessage message;
    message.id = requiredText(json, "id", "a message needs the text 'id'");
    (void)requiredText(json, "link_id", "a message needs the text 'link_id'");
    message.body = json::optString(json, "body").value_or(QString());
    // createdAt is not optional, so a message without a usable time needs some fixed value.
    message.createdAt = json::optInstant(json, "created_at").value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    message.mine = json::boolOr(json, "mine", false);
    (void)json::optString(json, "sender_id");
    (void)json::optInstant(json, "read_at");
    return message;
}
