#include "api/logbook_row_records.h"

#include "api/json.h"

SiteCatalogSuggestion SiteCatalogSuggestion::fromJson(const boost::json::object &o)
{
    SiteCatalogSuggestion suggestion;
    suggestion.id = json::requiredId(o, "id");
    suggestion.status = json::optString(o, "status").value_or(QString());
    suggestion.siteId = json::optId(o, "site_id").value_or(QString());
    suggestion.name = json::optString(o, "name").value_or(QString());
    suggestion.catalogSiteId = json::optId(o, "catalog_site_id");
    return suggestion;
}

ChatSummary ChatSummary::fromJson(const boost::json::object &o)
{
    ChatSummary chat;
    chat.linkId = json::requiredId(o, "link_id");
    chat.peerUserId = json::optId(o, "peer_user_id").value_or(QString());
    chat.peerDisplayName = json::optTextForm(o, "peer_display_name");
    chat.peerAvatarMediaId = json::optId(o, "peer_avatar_media_id");
    chat.disclosureId = json::optId(o, "disclosure_id");
    return chat;
}
