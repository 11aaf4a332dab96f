/*
 * Reads timeline cards and checks the answer to a suggested source. Members a card can do without
 * get a default or stay none; avatarBytes is left unset for listTimelineFeed to fill.
 */
#include "api/timeline_feed_records.h"

#include "api/json.h"

#include <QTimeZone>

TimelineFeedCard TimelineFeedCard::fromJson(const boost::json::object &json)
{
    TimelineFeedCard card;
    card.id = json::requiredId(json, "id");
    card.kind = json::stringOr(json, "kind", QStringLiteral("news"));
    card.title = json::stringOr(json, "title");
    card.body = json::stringOr(json, "body");
    card.source = json::stringOr(json, "source");
    // The epoch stands in for a missing instant, so at is always a valid date and such a card
    // sorts as the oldest.
    card.at = json::optInstant(json, "at").value_or(QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
    card.url = json::optString(json, "url");
    card.siteId = json::optString(json, "site_id");
    card.diveId = json::optString(json, "dive_id");
    const std::optional<double> lat = json::optLatitude(json, "lat");
    const std::optional<double> lon = json::optLongitude(json, "lon");
    // Presence is tested, not value, so a coordinate of 0 counts; a latitude without a longitude
    // gives no position.
    if (lat && lon)
        card.position = LatLng{*lat, *lon};
    card.chatLinkId = json::optString(json, "chat_link_id");
    card.disclosureId = json::optString(json, "disclosure_id");
    card.avatarMediaId = json::optString(json, "avatar_media_id");
    card.imageUrl = json::optString(json, "image_url");
    card.heartCount = json::intOr(json, "heart_count");
    card.hearted = json::boolOr(json, "hearted");
    card.hasProfile = json::boolOr(json, "has_profile");
    card.logLevel = json::stringOr(json, "log_level", QStringLiteral("basic"));
    return card;
}

FeedSuggestion FeedSuggestion::fromJson(const boost::json::value &value)
{
    // The local json does not get in the way of json:: because lookup before :: ignores variables.
    const boost::json::object &json = json::asObject(value);
    (void)json::requiredString(json, "id");
    for (const char *key : {"url", "status", "name", "country_code", "note"})
        (void)json::optString(json, key);
    return {};
}
