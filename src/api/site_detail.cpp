/*
 * Builds the full record of one dive site from the server's JSON and derives the fact chips shown
 * for its catalogue sheet. SiteDetail::fromJson is the root: it reads the site's own members, then
 * hands nested objects to the fromJson of the matching part. Nothing here catches an error, so a
 * bad member deep inside a part fails the whole site. SiteCatalog::chips and odmFactChips work
 * later on the stored fields alone and need no JSON.
 */
#include "api/site_detail.h"

#include "api/json.h"
#include "data/checked_round.h"
#include "l10n/ui_copy.h"

#include <boost/json.hpp>

#include <cmath>

namespace bj = boost::json;

namespace {

// A part of the site that the server may send as something else than an
// object: then the site has no such part.
const bj::object *partObject(const bj::object &json, std::string_view key)
{
    // The result points into json and is valid only as long as that object lives. Being lenient
    // stops at the part itself: an object with a bad member inside still fails when it is read.
    const bj::value *value = json::member(json, key);
    return value && value->is_object() ? &value->get_object() : nullptr;
}

// Members the records take for granted but keep no field of: they must still
// have their kind.
void acceptText(const bj::object &json, std::string_view key)
{
    // Called for its error alone; the value is dropped on purpose. Without the call a member of
    // the wrong kind would pass unnoticed.
    json::optString(json, key);
}

// The counterpart of acceptText for numbers, used for forecast members that have no field in the
// day and hour records.
void acceptNumber(const bj::object &json, std::string_view key)
{
    json::optNumber(json, key);
}

// Shared by the current conditions and each forecast day, so both read their chips by the same
// rules.
QList<SiteConditionChip> conditionChips(const bj::object &json)
{
    QList<SiteConditionChip> chips;
    for (const bj::object *chip : json::objectList(json, "chips"))
        chips.append({json::stringOr(*chip, "key"), json::stringOr(*chip, "level")});
    return chips;
}

} // namespace

// A site may lack a country, but a country object that is present must carry code and name; an
// empty object here fails the site.
SiteCountry SiteCountry::fromJson(const bj::object &json)
{
    SiteCountry country;
    country.code = json::requiredString(json, "code");
    country.name = json::requiredString(json, "name");
    country.flagEmoji = json::optString(json, "flag_emoji");
    country.flagPng = json::optString(json, "flag_png");
    country.capital = json::optString(json, "capital");
    country.currencies = json::textFormList(json, "currencies");
    country.languages = json::textFormList(json, "languages");
    country.callingCode = json::optString(json, "calling_code");
    country.timezones = json::textFormList(json, "timezones");
    country.region = json::optString(json, "region");
    acceptText(json, "source");
    return country;
}

SiteCatalog SiteCatalog::fromJson(const bj::object &json)
{
    SiteCatalog catalog;
    // The field's initial value doubles as the fallback, so the default is written down once, in
    // the header. odmFactChips later decides by this text.
    catalog.source = json::stringOr(json, "source", catalog.source);
    catalog.notes = json::optString(json, "notes");
    catalog.coordsUncertain = json::boolOr(json, "coords_uncertain");
    // The scales stay optional so that an absent one differs from a value of 0; chips() relies on
    // this.
    catalog.accessEase = json::optInt(json, "access_ease");
    catalog.accessTime = json::optInt(json, "access_time");
    catalog.experience = json::optInt(json, "experience");
    catalog.biology = json::optInt(json, "biology");
    catalog.typicalDepthClass = json::optInt(json, "typical_depth_class");
    catalog.typicalMaxDepthClass = json::optInt(json, "typical_max_depth_class");
    catalog.typicalCurrent = json::optInt(json, "typical_current");
    catalog.typicalVisibility = json::optInt(json, "typical_visibility");
    catalog.danger = json::optInt(json, "danger");
    catalog.weekFreq = json::optInt(json, "week_freq");
    catalog.weekendFreq = json::optInt(json, "weekend_freq");
    catalog.environment = json::optString(json, "environment");
    catalog.entry = json::optString(json, "entry");
    // Strict about the list, lenient about its elements: a text in place of the list fails the
    // site, while "reef", an empty text, the number 3 and "cave" in a list leave "reef" and
    // "cave".
    if (const bj::value *list = json::member(json, "topologies")) {
        if (!list->is_array())
            throw json::JsonTypeError("'topologies' is not a list");
        for (const bj::value &word : list->get_array()) {
            if (word.is_string() && !word.get_string().empty())
                catalog.topologies.append(json::toQString(word.get_string()));
        }
    }
    catalog.seaName = json::optString(json, "sea_name");
    catalog.attribution = json::optString(json, "attribution");
    catalog.maxDepthM = json::optNumber(json, "max_depth_m");
    // Checked for its kind and dropped, as the sheet keeps no field for it.
    json::optInt(json, "rating_10");
    acceptText(json, "alt_name");
    return catalog;
}

// Walks a table that pairs each scale key with a pointer to its field, and emits the filled ones.
QList<std::pair<QString, qint64>> SiteCatalog::chips() const
{
    // The row order is the display order. Some keys differ from the JSON names:
    // typical_depth_class is read into typicalDepthClass and leaves as "avg_depth_class". A new
    // scale needs a field, a read in fromJson and a row here.
    const std::pair<const char *, const std::optional<qint64> SiteCatalog::*> scales[] = {
        {"avg_depth_class", &SiteCatalog::typicalDepthClass},
        {"max_depth_class", &SiteCatalog::typicalMaxDepthClass},
        {"visibility", &SiteCatalog::typicalVisibility},
        {"current", &SiteCatalog::typicalCurrent},
        {"experience", &SiteCatalog::experience},
        {"danger", &SiteCatalog::danger},
        {"biology", &SiteCatalog::biology},
        {"access_ease", &SiteCatalog::accessEase},
        {"access_time", &SiteCatalog::accessTime},
        {"week_freq", &SiteCatalog::weekFreq},
        {"weekend_freq", &SiteCatalog::weekendFreq},
    };
    QList<std::pair<QString, qint64>> chips;
    for (const auto &[key, field] : scales) {
        // Tests presence, not value. With only danger 3 and visibility 0 set, the result is
        // ("visibility", 0) followed by ("danger", 3).
        if (const std::optional<qint64> &value = this->*field)
            chips.append({QString::fromLatin1(key), *value});
    }
    return chips;
}

// Collects labels in a fixed order: environment, entry, topologies, maximum depth, sea name.
// Absent members leave no gap, and equal labels are not merged.
QStringList SiteCatalog::odmFactChips() const
{
    if (source != QLatin1String("opendivemap"))
        return {};
    // Words the text table knows are shown in the bound language; the
    // catalogue's own terms without a translation keep their English name.
    struct Label
    {
        const char *word;
        const char *key;
        const char *fixed;
    };
    // Each row sets either key or fixed, never both and never neither: the lookup takes key when
    // it is there and otherwise relies on fixed being a text.
    static constexpr Label labels[] = {
        {"ocean", "ocean", nullptr},
        {"lake", "lake", nullptr},
        {"river", "river", nullptr},
        {"spring", "spring", nullptr},
        {"quarry", "quarry", nullptr},
        {"fjord", "fjord", nullptr},
        {"pool", "pool", nullptr},
        {"shore", "shore", nullptr},
        {"boat", "boat", nullptr},
        {"other", "other", nullptr},
        {"reef", "reef", nullptr},
        {"wall", "wall", nullptr},
        {"pinnacle", nullptr, "Pinnacle"},
        {"wreck", "wreck", nullptr},
        {"cave", "cave", nullptr},
        {"cavern", nullptr, "Cavern"},
        {"blue_hole", nullptr, "Blue hole"},
        {"muck", nullptr, "Muck"},
        {"kelp_forest", nullptr, "Kelp"},
        {"channel", "channel", nullptr},
        {"artificial_reef", "artificialReef", nullptr},
        {"open_water", "openWater", nullptr},
    };
    const auto label = [](const QString &word) {
        for (const Label &row : labels) {
            // The comparison is case-sensitive, so "Reef" does not match the row "reef".
            if (word == QLatin1String(row.word))
                return row.key ? UiCopy::t(row.key) : QString::fromLatin1(row.fixed);
        }
        // A word without a row is shown as the server sent it, so a new catalogue term still
        // yields a chip.
        return word;
    };
    QStringList out;
    if (environment)
        out << label(*environment);
    if (entry)
        out << label(*entry);
    for (const QString &topology : topologies)
        out << label(topology);
    // The chip needs both a stored depth and a result from checkedRound; if either is missing it
    // is left out. A depth of 30.0 gives "Max. 30 m". The wording is fixed here and does not come
    // from the text table.
    if (const std::optional<qint64> metres = maxDepthM ? checkedRound<qint64>(*maxDepthM) : std::nullopt)
        out << QStringLiteral("Max. %1 m").arg(*metres);
    // A name made only of blanks gives no chip; any other is shown without its outer blanks.
    if (seaName && !seaName->trimmed().isEmpty())
        out << seaName->trimmed();
    return out;
}

// As with the country, the part may be absent, but once it is an object both title and extract
// must be there.
SiteAbout SiteAbout::fromJson(const bj::object &json)
{
    SiteAbout about;
    about.title = json::requiredString(json, "title");
    about.extract = json::requiredString(json, "extract");
    about.url = json::optString(json, "url");
    acceptText(json, "source");
    return about;
}

SiteShare SiteShare::fromJson(const bj::object &json)
{
    SiteShare share;
    // The owner's id must be present although it is not stored; a share without it fails the site.
    json::requiredString(json, "owner_id");
    share.displayName = json::requiredString(json, "display_name");
    share.diveCount = json::intOr(json, "dive_count");
    // The details of the last dive may be missing, so a share can hold a count without a date or
    // depth.
    share.lastStartedAt = json::optInstant(json, "last_started_at");
    share.lastMaxDepthM = json::optNumber(json, "last_max_depth_m");
    json::optInt(json, "last_duration_s");
    return share;
}

SiteConditionDay SiteConditionDay::fromJson(const bj::object &json)
{
    SiteConditionDay day;
    day.date = json::stringOr(json, "date");
    // Current conditions, days and hours all read this member with optTruncatedInt, unlike the
    // catalogue scales with optInt. Keep the three alike so that a code means the same in each.
    day.weatherCode = json::optTruncatedInt(json, "weather_code");
    day.weatherLabel = json::optString(json, "weather_label");
    day.airMinC = json::optNumber(json, "air_min_c");
    day.airMaxC = json::optNumber(json, "air_max_c");
    day.waterC = json::optNumber(json, "water_c");
    day.waveHeightM = json::optNumber(json, "wave_height_m");
    day.windKmh = json::optNumber(json, "wind_kmh");
    day.rainMm = json::optNumber(json, "rain_mm");
    day.chips = conditionChips(json);
    day.level = json::optString(json, "level");
    // Kept for the current conditions but only checked for a day.
    acceptNumber(json, "uv_index");
    return day;
}

SiteConditionHour SiteConditionHour::fromJson(const bj::object &json)
{
    SiteConditionHour hour;
    hour.time = json::stringOr(json, "time");
    hour.weatherCode = json::optTruncatedInt(json, "weather_code");
    hour.airCelsius = json::optNumber(json, "air_celsius");
    acceptText(json, "weather_label");
    // An hour keeps just time, code and air temperature. These members are still checked, so a
    // text as wind_kmh in a single hour fails the whole site.
    for (const char *key : {"wind_kmh", "wave_height_m", "rain_mm"})
        acceptNumber(json, key);
    return hour;
}

// Reads the present state first, then the days and hours ahead through their own records.
// Measurements the server leaves out stay unset instead of turning into 0.
SiteConditions SiteConditions::fromJson(const bj::object &json)
{
    SiteConditions c;
    c.airCelsius = json::optNumber(json, "air_celsius");
    c.surfaceCelsius = json::optNumber(json, "surface_celsius");
    c.windKmh = json::optNumber(json, "wind_kmh");
    c.waveHeightM = json::optNumber(json, "wave_height_m");
    c.weatherLabel = json::optString(json, "weather_label");
    c.weatherCode = json::optTruncatedInt(json, "weather_code");
    c.windGustKmh = json::optNumber(json, "wind_gust_kmh");
    c.windDirDeg = json::optNumber(json, "wind_dir_deg");
    c.wavePeriodS = json::optNumber(json, "wave_period_s");
    c.swellHeightM = json::optNumber(json, "swell_height_m");
    c.swellPeriodS = json::optNumber(json, "swell_period_s");
    c.currentKn = json::optNumber(json, "current_kn");
    c.currentDirDeg = json::optNumber(json, "current_dir_deg");
    c.uvIndex = json::optNumber(json, "uv_index");
    c.visibilityM = json::optNumber(json, "visibility_m");
    c.rainMm = json::optNumber(json, "rain_mm");
    c.humidityPct = json::optNumber(json, "humidity_pct");
    c.seaLevelM = json::optNumber(json, "sea_level_m");
    c.watchKey = json::optString(json, "watch_key");
    c.watchLevel = json::optString(json, "watch_level");
    c.chips = conditionChips(json);
    // Days and hours are appended in the order they are read; nothing here sorts them or compares
    // their dates.
    for (const bj::object *day : json::objectList(json, "forecast"))
        c.forecast.append(SiteConditionDay::fromJson(*day));
    for (const bj::object *hour : json::objectList(json, "hourly"))
        c.hourly.append(SiteConditionHour::fromJson(*hour));
    acceptText(json, "source");
    acceptText(json, "observed_at");
    return c;
}

// Fills the site from its own members first, then the two lists, then the four optional parts.
// Only id and name are required at this level.
SiteDetail SiteDetail::fromJson(const bj::object &json)
{
    SiteDetail site;
    site.id = json::requiredString(json, "id");
    site.name = json::requiredString(json, "name");
    site.countryCode = json::optString(json, "country_code");
    site.region = json::optString(json, "region");
    site.waterType = json::optString(json, "water_type");
    site.altitudeClass = json::optString(json, "altitude_class");
    // Latitude and longitude are read independently, so one can be set without the other; code
    // that places the site must check both.
    site.latitude = json::optLatitude(json, "latitude");
    site.longitude = json::optLongitude(json, "longitude");
    // A site counts as precise unless the server says otherwise.
    site.precise = json::boolOr(json, "precise", true);
    site.source = json::stringOr(json, "source", site.source);
    site.externalSource = json::optString(json, "external_source");
    site.ownDiveCount = json::intOr(json, "own_dive_count");
    site.depthMinM = json::optNumber(json, "depth_min_m");
    site.depthMaxM = json::optNumber(json, "depth_max_m");
    site.depthMeanM = json::optNumber(json, "depth_mean_m");
    site.visibilityMeanM = json::optNumber(json, "visibility_mean_m");
    site.currentTypical = json::optInt(json, "current_typical");
    site.heroUrl = json::optString(json, "hero_url");
    // Pictures the server could not describe are left out, not the site.
    if (const bj::value *gallery = json::member(json, "gallery")) {
        if (!gallery->is_array())
            throw json::JsonTypeError("'gallery' is not a list");
        // An item that is no object, or whose url is no text, is passed over. Three items with the
        // url "a", the number 5 and a url of 7 leave a gallery with just "a".
        for (const bj::value &item : gallery->get_array()) {
            if (!item.is_object())
                continue;
            const bj::value *url = json::member(item.get_object(), "url");
            if (url && url->is_string())
                site.gallery.append(json::toQString(url->get_string()));
        }
    }
    // Stricter than the gallery: each element must be an object that SiteShare accepts, and one
    // that is not fails the site. A missing list simply leaves no shares.
    if (const bj::value *shares = json::member(json, "shares")) {
        if (!shares->is_array())
            throw json::JsonTypeError("'shares' is not a list");
        for (const bj::value &share : shares->get_array())
            site.shares.append(SiteShare::fromJson(json::asObject(share, "a share")));
    }
    // For this part and the three below, a value that is no object, such as a list, leaves the
    // field unset. An object is read in full, and its errors are passed on.
    if (const bj::object *conditions = partObject(json, "conditions"))
        site.conditions = SiteConditions::fromJson(*conditions);
    if (const bj::object *about = partObject(json, "about"))
        site.about = SiteAbout::fromJson(*about);
    if (const bj::object *catalog = partObject(json, "catalog"))
        site.catalog = SiteCatalog::fromJson(*catalog);
    if (const bj::object *country = partObject(json, "country"))
        site.country = SiteCountry::fromJson(*country);
    return site;
}
