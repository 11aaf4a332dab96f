/*
 * Reads a diver's own sites from JSON, writes them back, and answers two questions about offering
 * a site to the catalog. Reading goes through readSite() for a single site and for a list alike:
 * it walks the members once, maps each name to a SiteKey and fills the record. The texts go
 * through a RecordTexts made by the caller, which is how a list shares one block among its sites.
 * The names in siteKeyOf() and toJson() must stay the same, or a written site loses members when
 * read back.
 */
#include "api/user_site.h"

#include "api/answer_arena.h"
#include "api/json.h"
#include "api/record_texts.h"

#include <utility>

namespace bj = boost::json;

namespace {

// The members that readSite() knows. A new one needs a value here, its name in siteKeyOf() under
// the right length, and a case in readSite().
enum class SiteKey {
    Id,
    Name,
    CountryCode,
    Region,
    WaterType,
    AltitudeClass,
    Latitude,
    Longitude,
    DiveCount,
    LastDivedAt,
    CreatedAt,
    CatalogSuggestStatus,
    PhotoUrl,
};

// Gives nothing for an unknown name. The first letter settles which candidate to compare where
// names share a length, and the full comparison then decides.
std::optional<SiteKey> siteKeyOf(std::string_view key)
{
    // By length first: one comparison of the text per member at most.
    const auto is = [key](std::string_view name, SiteKey which) -> std::optional<SiteKey> {
        return key == name ? std::optional(which) : std::nullopt;
    };
    switch (key.size()) {
    case 2:
        return is("id", SiteKey::Id);
    case 4:
        return is("name", SiteKey::Name);
    case 6:
        return is("region", SiteKey::Region);
    case 8:
        return is("latitude", SiteKey::Latitude);
    case 9:
        // The letter alone proves nothing: "last_seen" also has nine characters and an l in front,
        // is compared with "longitude" and gives nothing.
        return key[0] == 'l' ? is("longitude", SiteKey::Longitude) : is("photo_url", SiteKey::PhotoUrl);
    case 10:
        // Three names have ten characters, so two letters are tested and "created_at" takes what
        // is left.
        if (key[0] == 'w')
            return is("water_type", SiteKey::WaterType);
        return key[0] == 'd' ? is("dive_count", SiteKey::DiveCount) : is("created_at", SiteKey::CreatedAt);
    case 12:
        return is("country_code", SiteKey::CountryCode);
    case 13:
        return is("last_dived_at", SiteKey::LastDivedAt);
    case 14:
        return is("altitude_class", SiteKey::AltitudeClass);
    case 22:
        return is("catalog_suggest_status", SiteKey::CatalogSuggestStatus);
    default:
        return std::nullopt;
    }
}

UserSite readSite(const bj::object &o, json::RecordTexts &texts)
{
    // One walk over the members: a diver's list holds hundreds of sites, and
    // a lookup of each member by name costs more than reading its value.
    UserSite site;
    // A single walk cannot notice a member that is absent, so the two required ones leave a mark
    // when they are read.
    bool hasId = false;
    bool hasName = false;
    for (const auto &entry : o) {
        const std::string_view key = entry.key();
        const std::optional<SiteKey> which = siteKeyOf(key);
        // Unknown members are skipped whatever their kind, so additions to the answer do not break
        // reading.
        if (!which)
            continue;
        const bj::value *v = &entry.value();
        switch (*which) {
        case SiteKey::Id:
            // The mark is set only when a value came out; otherwise the check after the loop fails
            // the site.
            if (std::optional<QString> id = texts.optId(v, key)) {
                site.id = std::move(*id);
                hasId = true;
            }
            break;
        case SiteKey::Name:
            if (std::optional<QString> name = texts.optString(v, key)) {
                site.name = std::move(*name);
                hasName = true;
            }
            break;
        case SiteKey::CountryCode:
            site.countryCode = texts.optString(v, key);
            break;
        case SiteKey::Region:
            site.region = texts.optString(v, key);
            break;
        case SiteKey::WaterType:
            site.waterType = texts.optString(v, key);
            break;
        case SiteKey::AltitudeClass:
            site.altitudeClass = texts.optString(v, key);
            break;
        case SiteKey::Latitude:
            site.latitude = json::optLatitude(v, key);
            break;
        case SiteKey::Longitude:
            site.longitude = json::optLongitude(v, key);
            break;
        case SiteKey::DiveCount:
            site.diveCount = json::optInt(v, key).value_or(0);
            break;
        case SiteKey::LastDivedAt:
            site.lastDivedAt = json::optInstant(v, key);
            break;
        case SiteKey::CreatedAt:
            site.createdAt = json::optInstant(v, key);
            break;
        case SiteKey::CatalogSuggestStatus:
            site.catalogSuggestStatus = texts.optString(v, key);
            break;
        case SiteKey::PhotoUrl:
            site.photoUrl = texts.optString(v, key);
            break;
        }
    }
    // One site without an id or name throws out of listFromJson() too, so the whole list fails,
    // not just that entry.
    if (!hasId)
        throw json::JsonTypeError("JSON member 'id' is missing");
    if (!hasName)
        throw json::JsonTypeError("site without a name");
    return site;
}
} // namespace

UserSite UserSite::fromJson(const bj::object &o)
{
    json::RecordTexts texts(o);
    return readSite(o, texts);
}

QList<UserSite> UserSite::listFromJson(const QByteArray &answer)
{
    // Must outlive the loop: body and the item pointers refer to values held by this parsed
    // answer.
    const json::ArenaAnswer parsed(answer);
    const bj::object &body = json::asObject(parsed.value());
    const std::vector<const bj::object *> items = json::objectList(body, "items");
    // The texts of every site share one block: an allocation (and a free) per
    // site would cost as much as the rest of the reading.
    json::RecordTexts texts(body);
    QList<UserSite> sites;
    sites.reserve(qsizetype(items.size()));
    for (const bj::object *item : items)
        sites.append(readSite(*item, texts));
    return sites;
}

bj::object UserSite::toJson() const
{
    bj::object o;
    // An absent text leaves its key out instead of writing null.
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
    // Written even when it is 0, unlike the optional members around it.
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
    // A site without a status compares unequal to both texts and so is not locked, and any other
    // status leaves it open as well.
    return catalogSuggestStatus == QLatin1String("pending") || catalogSuggestStatus == QLatin1String("approved");
}

// Looks at the site's data only. Whether a suggestion is already under way is told by
// catalogSuggestLocked(), so a caller needs both answers.
bool UserSite::isReadyForCatalog() const
{
    const auto filled
        = [](const std::optional<QString> &text) { return !text.value_or(QString()).trimmed().isEmpty(); };
    // The country code must have exactly two characters once trimmed: " PT " passes, "PRT" does
    // not. The coordinates are tested for presence, not value, so a site at latitude 0 counts as
    // placed.
    return !name.trimmed().isEmpty() && countryCode.value_or(QString()).trimmed().size() == 2 && filled(region)
        && filled(waterType) && latitude && longitude;
}
