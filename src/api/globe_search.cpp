/*
 * Reads globe search answers into hits and turns hits into map markers. Each object under "items"
 * goes through readHit, which calls itself for the hits nested under "preview"; directory entries
 * are converted into the same hit type by asSearchHit. A hit without a usable position throws, and
 * nothing here catches it, so one such hit, nested or not, fails the whole answer.
 */
#include "api/globe_search.h"

#include "api/directory_records.h"
#include "api/json.h"

#include <boost/json.hpp>

namespace {

// Any key other than "lat" is read as a longitude. An empty result becomes an exception that names
// the key, so no hit is built with a made-up position.
double hitNumber(const boost::json::object &json, std::string_view key)
{
    const std::optional<double> number = key == "lat" ? json::optLatitude(json, key) : json::optLongitude(json, key);
    if (!number)
        throw json::JsonTypeError("a search hit needs the number '" + std::string(key) + "'");
    return *number;
}

} // namespace

namespace {

// A preview hit is a site whatever its "kind" says, so that member is not
// read at all there: a mistyped kind under a place does not fail the answer.
GlobeSearchHit readHit(const boost::json::object &json, bool preview)
{
    GlobeSearchHit hit;
    if (!preview)
        hit.kind = json::stringOr(json, "kind", QStringLiteral("site"));
    hit.placeKind = json::optString(json, "place_kind");
    hit.siteId = json::optId(json, "site_id");
    hit.layer = json::optString(json, "layer");
    hit.label = json::stringOr(json, "label");
    hit.subtitle = json::optString(json, "subtitle");
    hit.position = {hitNumber(json, "lat"), hitNumber(json, "lon")};
    hit.bbox = json::stringOr(json, "bbox");
    hit.countryCode = json::optString(json, "country_code");
    hit.region = json::optString(json, "region");
    hit.siteCount = json::intOr(json, "site_count", 0);
    hit.diveCount = json::intOr(json, "dive_count", 0);
    hit.photoUrl = json::optString(json, "photo_url");
    hit.buddyName = json::optString(json, "buddy_name");
    hit.externalSource = json::optString(json, "external_source");
    hit.section = json::optString(json, "section");
    // Passing true carries on downwards, so hits nested inside a preview hit are read as previews
    // too.
    for (const boost::json::object *item : json::objectList(json, "preview"))
        hit.preview.append(readHit(*item, true));
    return hit;
}

} // namespace

GlobeSearchHit GlobeSearchHit::fromJson(const boost::json::object &json)
{
    return readHit(json, false);
}

GlobeMarker GlobeSearchHit::asMarker() const
{
    GlobeMarkerFields marker;
    // Without a site id, place kind "country" and label "Malta" give "place:country:Malta"; if the
    // place kind is missing as well, a hit of kind "place" gives "place:place:Malta".
    marker.siteId = siteId.value_or(QStringLiteral("place:") + placeKind.value_or(kind) + u':' + label);
    marker.layer = layer.value_or(QStringLiteral("external"));
    marker.position = position;
    marker.label = label;
    marker.diveCount = diveCount;
    marker.photoUrl = photoUrl;
    marker.clustered = 1;
    marker.countryCode = countryCode;
    marker.region = region;
    marker.externalSource = externalSource;
    marker.buddyName = buddyName;
    return marker;
}

GlobeSearchResult GlobeSearchResult::fromJson(const boost::json::object &json)
{
    GlobeSearchResult result;
    for (const boost::json::object *item : json::objectList(json, "items"))
        result.items.append(GlobeSearchHit::fromJson(*item));
    return result;
}

GlobeSearchHit DirectoryHit::asSearchHit() const
{
    GlobeSearchHit hit;
    hit.kind = QStringLiteral("operator");
    hit.layer = QStringLiteral("operator");
    hit.siteId = id;
    hit.label = name;
    hit.position = {latitude, longitude};
    QStringList parts;
    // A distance of zero or less adds no text, so the subtitle then starts with the city.
    if (distance > 0)
        parts.append(formatDirectoryDistance(distance));
    if (city && !city->isEmpty())
        parts.append(*city);
    // With neither distance nor city the subtitle is set to an empty text, not left without a
    // value.
    hit.subtitle = parts.join(QStringLiteral(" · "));
    hit.countryCode = countryCode;
    hit.photoUrl = photoUrl;
    return hit;
}
