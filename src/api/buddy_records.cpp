#include "api/buddy_records.h"

#include "api/json.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

BuddyLinkItem BuddyLinkItem::fromJson(const bj::object &json)
{
    BuddyLinkItem link;
    std::optional<QString> id = json::optString(json, "id");
    if (!id)
        throw json::JsonTypeError("a buddy link needs the text 'id'");
    link.id = std::move(*id);
    link.direction = json::optString(json, "direction").value_or(link.direction);
    link.status = json::optString(json, "status").value_or(link.status);
    link.peerUserId = json::optString(json, "peer_user_id").value_or(QString());
    link.peerDisplayName = json::optString(json, "peer_display_name").value_or(UiCopy::t("buddy"));
    link.peerEmailMasked = json::optString(json, "peer_email_masked");
    link.peerAvatarMediaId = json::optString(json, "peer_avatar_media_id");
    link.createdAt = json::optInstant(json, "created_at");
    return link;
}
