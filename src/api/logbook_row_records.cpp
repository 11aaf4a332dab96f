/*
 * Reads a catalogue suggestion and a conversation from JSON objects, replacing missing texts with
 * empty ones, a default or none. Both readers fill a fresh record and share no state.
 */
#include "api/logbook_row_records.h"

#include "api/json.h"
#include "l10n/ui_copy.h"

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
    chat.linkId = json::optString(o, "link_id").value_or(QString());
    chat.peerUserId = json::optString(o, "peer_user_id").value_or(QString());
    // The fallback covers a missing or null name; an empty text from the server stays empty.
    chat.peerDisplayName = json::optString(o, "peer_display_name").value_or(UiCopy::t("buddy"));
    chat.peerAvatarMediaId = json::optString(o, "peer_avatar_media_id");
    chat.lastBody = json::optString(o, "last_body");
    chat.lastAt = json::optInstant(o, "last_at");
    chat.unread = json::optTruncatedInt(o, "unread").value_or(0);
    // Falls back to the record's own initial value, so the default kind is stated in one place,
    // the struct.
    chat.kind = json::optString(o, "kind").value_or(chat.kind);
    chat.disclosureId = json::optString(o, "disclosure_id");
    return chat;
}
