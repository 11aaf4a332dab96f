/*
 * Builds a notice from the server's JSON and answers questions about its kind and payload. Reading
 * is lenient about absent fields except the id. The payload is normalised to an object once, in
 * fromJson, and the accessors look their keys up in it through one of two readers: payloadText
 * accepts strings only, payloadTextForm other values as well. Both give none for a missing key or
 * an empty text.
 */
#include "api/notice_records.h"

#include "api/json.h"

namespace bj = boost::json;

// The payload may come as an object or as a string that itself holds JSON. Everything else, such
// as broken text or a string that decodes to a list, gives an empty object, so the notice survives
// without its details.
bj::object notificationPayload(const bj::value *payload)
{
    if (!payload)
        return {};
    if (const bj::object *object = payload->if_object())
        return *object;
    if (const bj::string *text = payload->if_string(); text && !text->empty()) {
        boost::system::error_code ec;
        // With the error code, broken text is reported in ec instead of being thrown.
        bj::value decoded = bj::parse(*text, ec);
        if (!ec && decoded.is_object())
            return std::move(decoded.get_object());
    }
    return {};
}

AppNotification AppNotification::fromJson(const bj::object &json)
{
    AppNotification notice;
    // The id is the one field a notice cannot lack. An absent kind becomes empty, and then each of
    // the kind tests below is false.
    std::optional<QString> id = json::optString(json, "id");
    if (!id)
        throw json::JsonTypeError("a notice needs the text 'id'");
    notice.id = std::move(*id);
    notice.kind = json::optString(json, "kind").value_or(QString());
    notice.title = json::optString(json, "title").value_or(QString());
    notice.body = json::optString(json, "body").value_or(QString());
    notice.payload = notificationPayload(json::member(json, "payload"));
    notice.createdAt = json::optInstant(json, "created_at");
    notice.readAt = json::optInstant(json, "read_at");
    return notice;
}

bool AppNotification::isDiveShare() const
{
    return kind == QLatin1String("dive_share");
}

bool AppNotification::isDiveHeart() const
{
    return kind == QLatin1String("dive_heart");
}

bool AppNotification::isDiveAdopt() const
{
    return kind == QLatin1String("dive_adopt_request");
}

// "dive_validated" does not begin with the prefix "dive_validation_", so it needs its own
// comparison.
bool AppNotification::isDiveValidation() const
{
    return kind == QLatin1String("dive_validated") || kind.startsWith(QLatin1String("dive_validation_"));
}

bool AppNotification::isTripShare() const
{
    return kind == QLatin1String("trip_shared") || kind == QLatin1String("trip_unshared");
}

bool AppNotification::isGroupJoinRequest() const
{
    return kind == QLatin1String("group_join_request");
}

bool AppNotification::isGroupInvite() const
{
    return kind == QLatin1String("group_invite");
}

// A number under the key gives none here, where payloadTextForm would give its digits.
std::optional<QString> AppNotification::payloadText(std::string_view key) const
{
    const bj::value *value = payload.if_contains(key);
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return json::toQString(value->get_string());
}

std::optional<QString> AppNotification::payloadTextForm(std::string_view key) const
{
    const bj::value *value = payload.if_contains(key);
    if (!value || value->is_null())
        return std::nullopt;
    std::optional<QString> text = json::textForm(value);
    // A list such as [1,2] comes back as the text "[1,2]".
    if (!text) // a list or an object: its JSON text
        text = QString::fromUtf8(json::serialize(*value));
    if (text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> AppNotification::peerName() const
{
    return payloadText("peer_name");
}

std::optional<QString> AppNotification::peerUserId() const
{
    return payloadText("peer_user_id");
}

std::optional<QString> AppNotification::avatarMediaId() const
{
    return payloadText("avatar_media_id");
}

std::optional<QString> AppNotification::disclosureId() const
{
    return payloadText("disclosure_id");
}

std::optional<QString> AppNotification::tripName() const
{
    return payloadText("trip_name");
}

std::optional<QString> AppNotification::tripId() const
{
    // This id and those below use the tolerant reader, so one sent as a number is still found; the
    // ids above must be strings.
    return payloadTextForm("trip_id");
}

std::optional<QString> AppNotification::diveId() const
{
    return payloadTextForm("dive_id");
}

std::optional<QString> AppNotification::linkId() const
{
    return payloadTextForm("link_id");
}

std::optional<QString> AppNotification::groupId() const
{
    return payloadTextForm("group_id");
}

std::optional<QString> AppNotification::memberUserId() const
{
    return payloadTextForm("member_user_id");
}

std::optional<QString> AppNotification::validationId() const
{
    return payloadTextForm("validation_id");
}

std::optional<QString> AppNotification::adoptId() const
{
    return payloadTextForm("adopt_id");
}
