#include "api/user_site.h"

#include "api/json.h"

namespace bj = boost::json;

UserSite UserSite::fromJson(const bj::object &o)
{
    UserSite site;
    site.id = json::requiredId(o, "id");
    const std::optional<QString> name = json::optString(o, "name");
    if (!name)
        throw json::JsonTypeError("site without a name");
    site.name = *name;
    site.countryCode = json::optString(o, "country_code");
    site.region = json::optString(o, "region");
    site.waterType = json::optString(o, "water_type");
    site.altitudeClass = json::optString(o, "altitude_class");
    site.latitude = json::optNumber(o, "latitude");
    site.longitude = json::optNumber(o, "longitude");
    site.diveCount = json::intOr(o, "dive_count", 0);
    site.lastDivedAt = json::optInstant(o, "last_dived_at");
    site.createdAt = json::optInstant(o, "created_at");
    site.catalogSuggestStatus = json::optString(o, "catalog_suggest_status");
    site.photoUrl = json::optString(o, "photo_url");
    return site;
}

bj::object UserSite::toJson() const
{
    bj::object o;
    const auto text = [&o](const char *key, const std::optional<QString> &value) {
        if (value)
            o[key] = json::toJsonString(*value);
    };
    o["id"] = json::toJsonString(id);
    o["name"] = json::toJsonString(name);
    text("country_code", countryCode);
    text("region", region);
    text("water_type", waterType);
    text("altitude_class", altitudeClass);
    if (latitude)
        o["latitude"] = *latitude;
    if (longitude)
        o["longitude"] = *longitude;
    o["dive_count"] = diveCount;
    if (lastDivedAt)
        o["last_dived_at"] = json::instantText(*lastDivedAt);
    if (createdAt)
        o["created_at"] = json::instantText(*createdAt);
    text("catalog_suggest_status", catalogSuggestStatus);
    text("photo_url", photoUrl);
    return o;
}

bool UserSite::catalogSuggestLocked() const
{
    return catalogSuggestStatus == QLatin1String("pending") || catalogSuggestStatus == QLatin1String("approved");
}

bool UserSite::isReadyForCatalog() const
{
    const auto filled
        = [](const std::optional<QString> &text) { return !text.value_or(QString()).trimmed().isEmpty(); };
    return !name.trimmed().isEmpty() && countryCode.value_or(QString()).trimmed().size() == 2 && filled(region)
        && filled(waterType) && latitude && longitude;
}
