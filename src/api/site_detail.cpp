#include "api/site_detail.h"

#include "api/json.h"

#include <boost/json.hpp>

SiteConditions SiteConditions::fromJson(const boost::json::object &json)
{
    SiteConditions conditions;
    conditions.airTempC = json::optNumber(json, "air_c");
    conditions.surfaceTempC = json::optNumber(json, "surface_c");
    conditions.weatherLabel = json::optString(json, "weather");
    return conditions;
}

SiteDetail SiteDetail::fromJson(const boost::json::object &json)
{
    SiteDetail site;
    const std::optional<QString> id = json::optId(json, "id");
    const std::optional<QString> name = json::optString(json, "name");
    if (!id || !name)
        throw json::JsonTypeError("a site needs an 'id' and a 'name'");
    site.id = *id;
    site.name = *name;
    site.source = json::optString(json, "source");
    site.latitude = json::optNumber(json, "latitude");
    site.longitude = json::optNumber(json, "longitude");
    site.region = json::optString(json, "region");
    site.countryCode = json::optString(json, "country_code");
    site.countryName = json::optString(json, "country_name");
    site.meanDepthM = json::optNumber(json, "typical_depth_m");
    site.meanVisibilityM = json::optNumber(json, "visibility_m");
    site.typicalCurrent = json::optInt(json, "typical_current");
    site.catalogNotes = json::optString(json, "catalog_notes");
    if (const boost::json::object *conditions = json::optObject(json, "conditions"))
        site.conditions = SiteConditions::fromJson(*conditions);
    site.heroUrl = json::optString(json, "hero_url");
    site.gallery = json::stringList(json, "gallery");
    return site;
}

SiteLife SiteLife::fromJson(const boost::json::object &json)
{
    SiteLife life;
    for (const boost::json::object *taxon : json::objectList(json, "animals"))
        life.animals.append(TaxonHit::fromJson(*taxon));
    for (const boost::json::object *taxon : json::objectList(json, "plants"))
        life.plants.append(TaxonHit::fromJson(*taxon));
    return life;
}
