/*
 * Turns the JSON answers about a site into plain records and answers questions by month on them.
 * The fromJson of a whole view reads its own members and hands its lists to the file-local
 * helpers, which build one record per list object. An exception passes through all of them, so a
 * caller gets a complete record or none. Reads whose result is dropped are there so that a member
 * of the wrong kind still fails the record.
 */
#include "api/site_life.h"

#include "api/json.h"

#include <algorithm>
#include <charconv>

namespace bj = boost::json;

namespace {

QList<SiteBoardBand> bands(const bj::object &json, std::string_view key)
{
    QList<SiteBoardBand> out;
    for (const bj::object *member : json::objectList(json, key)) {
        json::optInt(*member, "count");
        out.append(SiteBoardBand{json::stringOr(*member, "band")});
    }
    return out;
}

// Taxon and score sit side by side in one object, so the same member is read twice. A member that
// TaxonHit refuses throws and fails the whole list.
QList<SiteLifeItem> lifeItems(const bj::object &json, std::string_view key)
{
    QList<SiteLifeItem> out;
    for (const bj::object *member : json::objectList(json, key))
        out.append(SiteLifeItem{TaxonHit::fromJson(*member), json::optInt(*member, "score").value_or(0)});
    return out;
}

// Only the presence of the number is checked. One month without it throws out of records() and
// fails the whole season, rather than passing as month 0, the default of the structs.
qint64 requiredMonth(const bj::object &json)
{
    const std::optional<qint64> month = json::optInt(json, "month");
    if (!month)
        throw json::JsonTypeError("a month needs its number 'month'");
    return *month;
}

// Record appears only in the return type, so callers must name it, as in records<SiteBoardTaxon>;
// it needs a static fromJson.
template <typename Record> QList<Record> records(const bj::object &json, std::string_view key)
{
    QList<Record> out;
    for (const bj::object *member : json::objectList(json, key))
        out.append(Record::fromJson(*member));
    return out;
}

} // namespace

SiteBoardBuddy SiteBoardBuddy::fromJson(const bj::object &json)
{
    json::optInstant(json, "last_started_at");
    return SiteBoardBuddy{json::stringOr(json, "display_name"), json::optInt(json, "dive_count").value_or(0)};
}

SiteBoardTaxon SiteBoardTaxon::fromJson(const bj::object &json)
{
    json::optString(json, "kingdom");
    SiteBoardTaxon taxon;
    taxon.scientificName = json::stringOr(json, "scientific_name");
    taxon.vernacularNl = json::optString(json, "vernacular_nl");
    taxon.vernacularEn = json::optString(json, "vernacular_en");
    taxon.count = json::optInt(json, "count").value_or(0);
    return taxon;
}

SiteBoard SiteBoard::fromJson(const bj::object &json)
{
    json::optInt(json, "window_days");
    json::optInt(json, "k");
    SiteBoard board;
    board.suppressed = json::boolOr(json, "suppressed");
    // Stays optional, without the 0 that ownLogCount falls back to, because isEmpty tells a
    // missing total from a total of 0.
    board.logCount = json::optInt(json, "log_count");
    board.ownLogCount = json::optInt(json, "own_log_count").value_or(0);
    board.topTaxa = records<SiteBoardTaxon>(json, "top_taxa");
    board.visibilityBands = bands(json, "visibility_bands");
    board.waterTempBands = bands(json, "water_temp_bands");
    board.buddies = records<SiteBoardBuddy>(json, "buddies");
    return board;
}

bool SiteBoard::isEmpty() const
{
    // logCount is tested for presence: a board with log_count 0 and nothing else is not empty,
    // while a suppressed board without counts or lists is.
    return !logCount && ownLogCount <= 0 && topTaxa.isEmpty() && visibilityBands.isEmpty() && waterTempBands.isEmpty()
        && buddies.isEmpty();
}

const SiteBoard &SiteBoard::empty()
{
    // Built on the first call and kept until the program ends, so the reference can be held.
    static const SiteBoard board;
    return board;
}

SiteLife SiteLife::fromJson(const bj::object &json)
{
    json::optString(json, "source");
    json::optInt(json, "radius_km");
    SiteLife life;
    life.animals = lifeItems(json, "animals");
    life.plants = lifeItems(json, "plants");
    return life;
}

const SiteLife &SiteLife::empty()
{
    static const SiteLife life;
    return life;
}

SiteSeasonMonth SiteSeasonMonth::fromJson(const bj::object &json)
{
    SiteSeasonMonth month;
    month.month = requiredMonth(json);
    month.observations = json::optInt(json, "observations").value_or(0);
    month.relative = json::optNumber(json, "relative").value_or(0);
    return month;
}

SiteSeasonDiveMonth SiteSeasonDiveMonth::fromJson(const bj::object &json)
{
    SiteSeasonDiveMonth month;
    month.month = requiredMonth(json);
    month.own = json::optInt(json, "own").value_or(0);
    month.visible = json::optInt(json, "visible").value_or(0);
    month.relative = json::optNumber(json, "relative").value_or(0);
    return month;
}

SiteSeasonClimate SiteSeasonClimate::fromJson(const bj::object &json)
{
    SiteSeasonClimate climate;
    climate.month = requiredMonth(json);
    climate.sstC = json::optNumber(json, "sst_c");
    climate.waveHeightM = json::optNumber(json, "wave_height_m");
    return climate;
}

SiteSeason SiteSeason::fromJson(const bj::object &json)
{
    json::optString(json, "source");
    json::optInt(json, "radius_km");
    SiteSeason season;
    season.months = records<SiteSeasonMonth>(json, "months");
    if (const bj::object *monthLife = json::optObject(json, "month_life")) {
        // Members keyed by a month number and holding an object; others are skipped.
        for (const bj::key_value_pair &member : *monthLife) {
            const std::string_view key = member.key();
            qint64 month = 0;
            // from_chars takes neither leading spaces nor a plus sign, and reports a number too
            // large for qint64 as an error. The end check refuses trailing text: "7" gives 7,
            // while "7a" stops before the a and is skipped.
            const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), month);
            const bool isNumber = !key.empty() && error == std::errc() && end == key.data() + key.size();
            // insert replaces, so of the keys "7" and "07" the later one stays. An object that
            // SiteLife refuses is not skipped but fails the season.
            if (isNumber && member.value().is_object())
                season.monthLife.insert(month, SiteLife::fromJson(member.value().get_object()));
        }
    }
    season.climate = records<SiteSeasonClimate>(json, "climate");
    season.climateSource = json::optString(json, "climate_source");
    season.dives = records<SiteSeasonDiveMonth>(json, "dives");
    season.sparse = json::boolOr(json, "sparse");
    season.bbox = json::optString(json, "bbox");
    season.tooWide = json::boolOr(json, "too_wide");
    return season;
}

const SiteSeason &SiteSeason::empty()
{
    static const SiteSeason season;
    return season;
}

// Points into dives, so the result holds only while this season lives and its list is unchanged.
// If a month occurs twice, the first entry wins.
const SiteSeasonDiveMonth *SiteSeason::diveFor(qint64 month) const
{
    const auto found = std::find_if(dives.begin(), dives.end(), [month](const auto &d) { return d.month == month; });
    return found == dives.end() ? nullptr : &*found;
}

const SiteSeasonClimate *SiteSeason::climateFor(qint64 month) const
{
    const auto found
        = std::find_if(climate.begin(), climate.end(), [month](const auto &c) { return c.month == month; });
    return found == climate.end() ? nullptr : &*found;
}

const SiteLife &SiteSeason::lifeFor(qint64 month) const
{
    const auto found = monthLife.constFind(month);
    return found == monthLife.constEnd() ? SiteLife::empty() : *found;
}

// Listed months alone are not enough: own 0 with visible 0 counts as no dives, own 0 with visible
// 2 counts.
bool SiteSeason::hasDives() const
{
    return std::any_of(dives.begin(), dives.end(), [](const SiteSeasonDiveMonth &d) { return !d.isEmpty(); });
}

// Presence decides, so an sstC of 0.0 counts as climate, while a month listed without either value
// does not.
bool SiteSeason::hasClimate() const
{
    return std::any_of(
        climate.begin(), climate.end(), [](const SiteSeasonClimate &c) { return c.sstC || c.waveHeightM; });
}

bool SiteSeason::isEmpty() const
{
    return std::all_of(months.begin(), months.end(), [](const SiteSeasonMonth &m) { return m.observations == 0; });
}
