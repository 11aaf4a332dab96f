/*
 * Builds the social dive records from parsed JSON, each starting from its field defaults and
 * filled member by member. They differ in strictness: a heart falls back to its defaults, an offer
 * tolerates missing members, and a sighting throws when its ids or taxon are missing.
 */
#include "api/dive_social_records.h"

#include "api/json.h"

namespace bj = boost::json;

DiveAdoptInvite DiveAdoptInvite::fromJson(const bj::object &json)
{
    DiveAdoptInvite invite;
    invite.id = json::optTextForm(json, "id").value_or(QStringLiteral("null"));
    invite.fromName = json::optString(json, "from_name");
    invite.startedAt = json::optInstant(json, "started_at");
    invite.allowMedia = json::flagOn(json, "allow_media");
    // Not held, but an offer with members of the wrong kind is unreadable.
    (void)json::optNumber(json, "max_depth_m");
    (void)json::optInt(json, "duration_s");
    return invite;
}

DiveHeart DiveHeart::fromJson(const bj::value &json)
{
    DiveHeart heart;
    if (const bj::object *object = json.if_object()) {
        heart.heartCount = json::intOr(*object, "heart_count");
        heart.hearted = json::boolOr(*object, "hearted");
    }
    return heart;
}

DiveSighting DiveSighting::fromJson(const bj::object &json)
{
    DiveSighting sighting;
    std::optional<QString> id = json::optString(json, "id");
    // The dive id is only checked for presence and then dropped, since the record has no field for
    // it.
    if (!id || !json::optString(json, "dive_id"))
        throw json::JsonTypeError("a sighting needs the texts 'id' and 'dive_id'");
    sighting.id = std::move(*id);
    const bj::object *taxon = json::optObject(json, "taxon");
    if (!taxon)
        throw json::JsonTypeError("a sighting needs its 'taxon'");
    sighting.taxon = TaxonHit::fromJson(*taxon);
    (void)json::optInt(json, "count");
    (void)json::optString(json, "notes");
    // Only the kind of "media" is checked: an absent member passes, an array passes whatever it
    // holds, and an object or text throws.
    if (const bj::value *media = json::member(json, "media"); media && !media->is_array())
        throw json::JsonTypeError("JSON member 'media' is not a list");
    return sighting;
}
