/*
 * Turns the server's board into plain value records. The byte overload parses the body and passes
 * the object on; the object overload reads each trip and site through that record's own fromJson.
 * Nothing is caught on the way, so one record that fails to read fails the whole board rather than
 * leaving a gap.
 */
#include "api/horizon_records.h"

#include "api/json.h"
#include "l10n/ui_copy.h"

HorizonSiteView HorizonSiteView::fromJson(const boost::json::object &json)
{
    HorizonSiteView site;
    site.id = json::requiredId(json, "id");
    site.siteId = json::requiredId(json, "site_id");
    // The fallback is stored as text, so it keeps its language until the board is read again.
    site.name = json::optString(json, "name").value_or(UiCopy::t("site"));
    site.tripId = json::optString(json, "trip_id");
    site.note = json::optString(json, "note");
    site.priority = json::boolOr(json, "priority");
    site.dived = json::boolOr(json, "dived");
    site.countryCode = json::optString(json, "country_code");
    site.region = json::optString(json, "region");
    // Each coordinate is read by itself, so a site can hold one without the other; check both
    // before placing it.
    site.latitude = json::optLatitude(json, "latitude");
    site.longitude = json::optLongitude(json, "longitude");
    site.photoUrl = json::optString(json, "photo_url");
    // Read under the same rules, not kept.
    (void)json::optString(json, "water_type");
    (void)json::optNumber(json, "max_depth_m");
    return site;
}

HorizonTripView HorizonTripView::fromJson(const boost::json::object &json)
{
    HorizonTripView trip;
    trip.id = json::requiredId(json, "id");
    trip.title = json::stringOr(json, "title");
    trip.seasonNote = json::optString(json, "season_note");
    trip.targetYear = json::optInt(json, "target_year");
    trip.operatorId = json::optString(json, "operator_id");
    trip.operatorName = json::optString(json, "operator_name");
    // Both counts are the server's figures; they are not compared with the sites filed under this
    // trip.
    trip.siteCount = json::intOr(json, "site_count");
    trip.divedCount = json::intOr(json, "dived_count");
    trip.countryCodes = json::textFormList(json, "country_codes");
    trip.photoUrls = json::textFormList(json, "photo_urls");
    // Read under the same rules, not kept.
    (void)json::optInt(json, "sort");
    (void)json::optString(json, "note");
    return trip;
}

HorizonBoard HorizonBoard::fromJson(const boost::json::object &json)
{
    HorizonBoard board;
    // Trips and sites are read independently: a site's tripId is not checked against the trips, so
    // a look-up by it must allow for no match.
    for (const boost::json::object *trip : json::objectList(json, "trips"))
        board.trips << HorizonTripView::fromJson(*trip);
    for (const boost::json::object *site : json::objectList(json, "sites"))
        board.sites << HorizonSiteView::fromJson(*site);
    return board;
}

HorizonBoard HorizonBoard::fromJson(const QByteArray &body)
{
    return fromJson(json::parseObject(body));
}
