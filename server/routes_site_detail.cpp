// One site in full: GET /sites/<id> answers the diver's own site (its basics,
// what the dive editor fills in from it, a catalogue sheet, the country's
// facts, weather and sea now and ahead, and the buddies who dived near it) or
// a site of the shared catalogue; PATCH /sites/<id> changes an own site and
// POST /sites/<id>/link-catalog hands its dives to a catalogue site. GET
// /sites/<id>/life is the marine life near a site, ranked with a score.

#include "country_table.h"
#include "server_internal.h"
#include "text.h"

#include <cmath>
#include <ctime>
#include <map>
#include <vector>

namespace localapi {

namespace {

// Runs once from registerSiteDetailRoutes, before the routes that read these two tables exist.
// Both statements use IF NOT EXISTS, so a start on an up-to-date database changes nothing.
void migrateSiteDetails(Server::Impl &server)
{
    // At most one row per own site. The GET route reads it through a LEFT JOIN, so a site without
    // a row is normal and shows up as nulls. gallery_json holds a JSON array of photo addresses,
    // and its default is an empty array, so it can be parsed without a special case.
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS site_details (
  site_id TEXT PRIMARY KEY REFERENCES sites(id) ON DELETE CASCADE,
  catalog_notes TEXT,
  typical_depth_m REAL,
  visibility_m REAL,
  current_level INTEGER,
  air_c REAL,
  surface_c REAL,
  weather_label TEXT,
  hero_url TEXT,
  gallery_json TEXT NOT NULL DEFAULT '[]'
);
)SQL");
    // The ranking of the marine life near a site: own, shared and catalogue
    // sites alike, so it names no table of sites. Earlier databases kept it
    // for own sites only (a foreign key on sites) and without scores: such a
    // table is rebuilt, its rows scored by their rank.
    std::lock_guard lock(server.db.mutex());
    const bool old = !server.db.query("PRAGMA foreign_key_list(site_life)").empty();
    // The old table has to step aside first: with its name still taken, CREATE TABLE IF NOT EXISTS
    // below would do nothing and the new layout would never appear.
    if (old)
        server.db.execScript("ALTER TABLE site_life RENAME TO site_life_before_scores;");
    // Without a foreign key nothing cascades, so the trigger clears the rows when an own or shared
    // site is deleted. SQLite refuses a trigger on a table that does not exist, so sites must be
    // created before this runs. The primary key lets a species appear once per site.
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS site_life (
  site_id TEXT NOT NULL,
  taxon_id TEXT NOT NULL,
  scientific_name TEXT NOT NULL,
  vernacular_nl TEXT,
  vernacular_en TEXT,
  kingdom TEXT NOT NULL,
  rank INTEGER NOT NULL,
  score INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (site_id, taxon_id)
);
CREATE TRIGGER IF NOT EXISTS site_life_follows_sites AFTER DELETE ON sites
BEGIN
  DELETE FROM site_life WHERE site_id = OLD.id;
END;
)SQL");
    if (old) {
        // The score falls by 4 for each rank and stops at 5: rank 0 gets 95, rank 10 gets 55, rank
        // 22 gets 7, and rank 23 would get 3 but gets 5. The old table is dropped last, after its
        // rows are copied.
        server.db.execScript("INSERT OR IGNORE INTO site_life(site_id, taxon_id, scientific_name, vernacular_nl, "
                             "vernacular_en, kingdom, rank, score) SELECT site_id, taxon_id, scientific_name, "
                             "vernacular_nl, vernacular_en, kingdom, rank, MAX(5, 95 - rank * 4) "
                             "FROM site_life_before_scores; DROP TABLE site_life_before_scores;");
    }
}

// Keeps an SQL null apart from a real 0.0, which matters for latitudes and longitudes, where 0 is
// a valid position.
std::optional<double> optReal(const DbRow &row, size_t i)
{
    if (row.isNull(i))
        return std::nullopt;
    return row.real(i);
}

// One species ready to be written to site_life. It only points at its texts: the tables below
// point at literals, while ensureSiteLife points at local strings that must live until its add
// step has copied them.
struct LifeSeed
{
    const char *id, *scientificName, *nl, *en;
};

// Reef life common to warm salt water; every seeded site lists it in its own order.
constexpr LifeSeed kAnimals[] = {
    {"taxon-chelonia-mydas", "Chelonia mydas", "Soepschildpad", "Green sea turtle"},
    {"taxon-cheilinus-undulatus", "Cheilinus undulatus", "Napoleonvis", "Humphead wrasse"},
    {"taxon-manta-alfredi", "Mobula alfredi", "Rifmanta", "Reef manta ray"},
    {"taxon-amphiprion-bicinctus", "Amphiprion bicinctus", "Rode Zee-anemoonvis", "Red Sea clownfish"},
    {"taxon-octopus-vulgaris", "Octopus vulgaris", "Gewone octopus", "Common octopus"},
    {"taxon-pterois-volitans", "Pterois volitans", "Koraalduivel", "Red lionfish"},
    {"taxon-eretmochelys-imbricata", "Eretmochelys imbricata", "Karetschildpad", "Hawksbill turtle"},
    {"taxon-triaenodon-obesus", "Triaenodon obesus", "Witpuntrifhaai", "Whitetip reef shark"},
    {"taxon-sphyraena-barracuda", "Sphyraena barracuda", "Grote barracuda", "Great barracuda"},
    {"taxon-gymnothorax-javanicus", "Gymnothorax javanicus", "Reuzenmurene", "Giant moray"},
    {"taxon-balistoides-viridescens", "Balistoides viridescens", "Titantrekkervis", "Titan triggerfish"},
    {"taxon-sepia-officinalis", "Sepia officinalis", "Gewone zeekat", "Common cuttlefish"},
};

// Unlike the animals, the plants are not rotated: each site that falls back on this list gets them
// in this order.
constexpr LifeSeed kPlants[] = {
    {"taxon-halophila-stipulacea", "Halophila stipulacea", "Rode Zee-zeegras", "Halophila seagrass"},
    {"taxon-thalassia-testudinum", "Thalassia testudinum", "Schildpadgras", "Turtle grass"},
    {"taxon-halimeda-opuntia", "Halimeda opuntia", "Halimeda", "Watercress alga"},
    {"taxon-caulerpa-racemosa", "Caulerpa racemosa", "Druifwier", "Sea grapes"},
    {"taxon-padina-pavonica", "Padina pavonica", "Pauwenstaart", "Peacock's tail"},
    {"taxon-sargassum-natans", "Sargassum natans", "Sargassumwier", "Sargassum"},
    {"taxon-dictyota-dichotoma", "Dictyota dichotoma", "Vorkwier", "Forked weed"},
    {"taxon-ulva-lactuca", "Ulva lactuca", "Zeesla", "Sea lettuce"},
    {"taxon-syringodium-filiforme", "Syringodium filiforme", "Lamantijngras", "Manatee grass"},
    {"taxon-valonia-ventricosa", "Valonia ventricosa", "Zeeparel", "Sailor's eyeball"},
    {"taxon-posidonia-oceanica", "Posidonia oceanica", "Neptunusgras", "Neptune grass"},
};

// Reads by position, so the query must select id, scientific name, Dutch name, English name and
// kingdom in that order. Columns after those are left to the caller; the life route reads its
// score from column 5.
json::object taxonJson(const DbRow &row)
{
    json::object o;
    o["id"] = row.text(0);
    o["scientific_name"] = row.text(1);
    o["vernacular_nl"] = textOrNull(row, 2);
    o["vernacular_en"] = textOrNull(row, 3);
    o["kingdom"] = row.text(4);
    return o;
}

// A number of its own for each site, so that what the seed invents differs
// from site to site but stays the same from run to run.
std::uint32_t siteHash(const std::string &text)
{
    // An FNV-1a style hash: mix in a byte, then multiply. The unsigned arithmetic wraps at 32 bits
    // by definition, and reading the bytes as unsigned char gives names with accents the same
    // number on platforms where char is signed. Changing it changes all the made-up values of a
    // site at once.
    std::uint32_t h = 2166136261u;
    for (const unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

double rounded(double value, double step = 0.1)
{
    // Rounds to the nearest multiple of step, halves away from zero: 1.26 becomes 1.3. The result
    // is still a binary fraction, so compare it with a tolerance rather than for equality.
    return std::round(value / step) * step;
}

// Sites where the wind is the story: their conditions carry a watch.
constexpr const char *kWindySites[] = {"Zeelandbrug"};
// Sites where a swell runs in: a watch on the waves.
constexpr const char *kSwellSites[] = {"Aliwal Shoal"};

// Pairs a label with the numeric code sent beside it as weather_code.
struct WeatherKind
{
    int code;
    const char *label; // the dive editor's weather words
};

// The order matters: conditionsJson picks an entry by hash modulo 4, so moving an entry changes
// the weather of many sites, and adding one also means changing those moduli. The code is not the
// index: "Deels zon" is entry 3 with code 1.
constexpr WeatherKind kWeathers[] = {{0, "Zonnig"}, {2, "Deels bewolkt"}, {3, "Bewolkt"}, {1, "Deels zon"}};

// Matches the label exactly, including case. The returned reference points into the constant
// table, so it stays valid for the whole run.
const WeatherKind &weatherNamed(const std::string &label)
{
    for (const WeatherKind &kind : kWeathers) {
        if (label == kind.label)
            return kind;
    }
    // An unknown label gets the first entry, "Zonnig" with code 0, so the caller always has a code
    // to send.
    return kWeathers[0];
}

// The calendar day in UTC, not at the site: a moment at 23:30 UTC keeps that date even where the
// local day has already changed. Ten characters and the terminator fit the buffer.
std::string isoDate(std::int64_t seconds)
{
    const std::time_t t = seconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

std::string isoHour(std::int64_t seconds)
{
    // Drops the minutes and seconds: 13:47:10 becomes 13:00:00. The text is 20 characters long
    // plus its terminator, within the 24 of the buffer.
    const std::time_t t = seconds - seconds % 3600;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[24];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:00:00Z", &tm);
    return text;
}

int monthOf(std::int64_t seconds)
{
    const std::time_t t = seconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    // tm_mon counts from 0, while the month bound to the climate_normals query counts from 1, so
    // January has to come out as 1.
    return tm.tm_mon + 1;
}

// What the conditions start from: the site's own values where the seed gave
// them, else the climate's monthly normals at the nearest place.
struct ConditionBase
{
    std::optional<double> air;
    std::optional<double> sea;
    // A label such as "Bewolkt", not a code; weatherNamed turns it into one.
    std::optional<std::string> weather;
};

// Keeps the chips in the order given, so the first pair at the call is the first chip in the
// answer.
json::array chipsJson(std::initializer_list<std::pair<const char *, const char *>> chips)
{
    json::array out;
    for (const auto &[key, level] : chips)
        out.push_back(json::object{{"key", key}, {"level", level}});
    return out;
}

// Weather and sea now, for seven days from today and for every hour of them
// from the current one, made up from the climate of the place: the local
// stand-in has no forecast service. The wind of "now" is the current hour's.
json::value conditionsJson(Server::Impl &server, const std::string &name, std::optional<double> lat,
    std::optional<double> lon, ConditionBase base)
{
    // The clock is read once, so the current values, the first forecast day and the first hourly
    // entry belong to the same moment even if the hour turns while the answer is built.
    const std::int64_t now = server.now();
    // The temperatures of "now" are the site's own, when the diver's log has
    // them; the month's climate only shapes the days and hours, so that a
    // new dive takes the weather of its own day rather than a normal.
    const ConditionBase stored = base;
    // Only what is missing is looked up, and only with a full position. A site with both
    // temperatures stored never touches the climate table.
    if ((!base.air || !base.sea) && lat && lon) {
        const auto nearest = nearestPlace(server, *lat, *lon);
        if (nearest) {
            const auto normal
                = server.db.one("SELECT air_c, sea_c FROM climate_normals WHERE climate = ? AND month = ?",
                    {nearest->first.text(3), std::int64_t(monthOf(now))});
            if (normal) {
                if (!base.air)
                    base.air = normal->real(0);
                // A normal without a sea temperature leaves base.sea empty, and the water_c of the
                // forecast days is then null.
                if (!base.sea && !normal->isNull(1))
                    base.sea = normal->real(1);
            }
        }
    }
    // The days and hours below all read *base.air, so without an air temperature from either
    // source there are no conditions at all. The callers store the null as it is.
    if (!base.air)
        return nullptr;
    // Everything invented below comes from the name, so two sites with the same name get the same
    // wind, waves and sky, and renaming a site changes them.
    const std::uint32_t h = siteHash(name);
    // The whole name has to match, case included. A site that matched both lists would be treated
    // as windy, because the choices below test windy before swell.
    const bool windy
        = std::any_of(std::begin(kWindySites), std::end(kWindySites), [&](const char *site) { return name == site; });
    const bool swell
        = std::any_of(std::begin(kSwellSites), std::end(kSwellSites), [&](const char *site) { return name == site; });
    // A stored label wins; only without one does the hash pick the sky.
    const WeatherKind &weather = base.weather ? weatherNamed(*base.weather) : kWeathers[h % 4];
    // A breeze that rises in the afternoon and drops at night.
    const auto breeze
        = [](std::int64_t at) { return std::sin(double((at / 3600) % 24 - 9) / 24.0 * 2 * 3.14159265358979); };
    // Ordinary sites get 6 to 19 km/h, a windy one 46. The breeze then moves that by at most 3
    // either way, so a base of 10 runs from 7 at night to 13 in the afternoon.
    const double baseWind = windy ? 46 : 6 + h % 14;
    const double wind = rounded(baseWind + 3 * breeze(now));
    // Ordinary sites get 0.3 to 0.9 m in steps of 0.1.
    const double wave = windy ? 2.1 : swell ? 2.8 : rounded(0.3 + (h % 7) * 0.1);
    json::object c;
    // Taken from stored, not from base, which may hold a climate normal by now. With no stored air
    // and a normal of 30, air_celsius is null while the first forecast day still runs from about
    // 26 to 33.
    c["air_celsius"] = stored.air ? json::value(*stored.air) : json::value(nullptr);
    c["surface_celsius"] = stored.sea ? json::value(*stored.sea) : json::value(nullptr);
    c["wind_kmh"] = wind;
    c["wave_height_m"] = wave;
    // The stored label goes out as written, even when weatherNamed did not know it and the code
    // beside it is that of the first entry.
    c["weather_label"] = base.weather ? *base.weather : std::string(weather.label);
    c["weather_code"] = weather.code;
    c["wind_gust_kmh"] = windy ? 62.0 : wind + 6;
    c["wind_dir_deg"] = double(h % 360);
    c["wave_period_s"] = windy ? 5.5 : 7.0 + h % 4;
    // Follows the wave height: waves of 2.1 m give 1.26, sent as 1.3.
    c["swell_height_m"] = rounded(wave * 0.6);
    c["swell_period_s"] = windy ? 7.0 : 10.0 + h % 3;
    c["current_kn"] = rounded(0.2 + (h % 9) * 0.1);
    c["current_dir_deg"] = double((h / 7) % 360);
    c["uv_index"] = double(3 + h % 7);
    c["visibility_m"] = double(10000 + (h % 5) * 2000);
    c["rain_mm"] = 0.0;
    c["humidity_pct"] = double(55 + h % 30);
    // The cast comes before the subtraction because h is unsigned: 3 - 5 would otherwise wrap to
    // more than four billion. The result runs from -0.5 to 0.5.
    c["sea_level_m"] = rounded((int(h % 11) - 5) * 0.1); // signed: below the mean is negative
    c["watch_key"] = windy ? json::value("wind") : swell ? json::value("wave") : json::value(nullptr);
    c["watch_level"] = windy || swell ? json::value("rough") : json::value(nullptr);
    c["chips"] = windy ? chipsJson({{"wind", "rough"}, {"wave", "caution"}})
        : swell        ? chipsJson({{"wave", "rough"}, {"wind", "good"}})
                       : chipsJson({{"wind", "good"}, {"wave", "excellent"}});
    json::array forecast;
    for (int day = 0; day < 7; ++day) {
        // The sky moves one entry along the table each day, starting from the hash. The first day
        // therefore need not match the current weather when a label is stored.
        const WeatherKind &kind = kWeathers[(h + std::uint32_t(day)) % 4];
        // A whole number from -2 to 2 that differs from day to day. The shift is at most 6, well
        // within the 32 bits of h.
        const double swing = double((h >> day) % 5) - 2;
        json::object d;
        d["date"] = isoDate(now + day * 86400);
        d["weather_code"] = kind.code;
        d["weather_label"] = kind.label;
        // The lowest and highest temperature share the same swing, so they stay 7 degrees apart: a
        // base of 25 with a swing of 2 gives 22 and 29.
        d["air_min_c"] = rounded(*base.air - 4 + swing * 0.5);
        d["air_max_c"] = rounded(*base.air + 3 + swing * 0.5);
        d["water_c"] = base.sea ? json::value(*base.sea) : json::value(nullptr);
        // A windy site keeps its rough sea for today and tomorrow, then varies around the same
        // height by up to 0.2 m. A swell dies down by 0.3 m a day, from 2.8 today to 1.0 on the
        // seventh day. The wind and chip lines use the same two-day limit, so change them
        // together.
        d["wave_height_m"] = windy && day < 2 ? 2.1 : swell ? rounded(2.8 - day * 0.3) : rounded(wave + swing * 0.1);
        d["wind_kmh"] = windy && day < 2 ? 46.0 : baseWind + swing;
        // Only entries with code 3, "Bewolkt", bring rain.
        d["rain_mm"] = kind.code == 3 ? 1.5 : 0.0;
        d["uv_index"] = double(3 + (h + std::uint32_t(day)) % 7);
        if (swell) {
            // No chips of the server's: the client rates the days by wave and wind.
            d["chips"] = json::array();
            d["level"] = nullptr;
        } else {
            d["chips"] = windy && day < 2 ? chipsJson({{"wind", "rough"}}) : chipsJson({{"wind", "good"}});
            d["level"] = windy && day < 2 ? "rough" : "good";
        }
        forecast.push_back(std::move(d));
    }
    c["forecast"] = std::move(forecast);
    json::array hourly;
    // 168 entries of exactly one hour each; isoHour rounds every time down, so the list starts at
    // the hour already under way.
    for (int hour = 0; hour < 7 * 24; ++hour) {
        const std::int64_t at = now + hour * 3600;
        const double daily = breeze(at);
        json::object o;
        o["time"] = isoHour(at);
        o["weather_code"] = weather.code;
        o["weather_label"] = weather.label;
        // The temperature follows the same curve as the wind, so the warmest hour is also the
        // windiest: a base of 25 peaks at 28 at 15:00 UTC and falls to 22 at 3:00.
        o["air_celsius"] = rounded(*base.air + 3 * daily);
        o["wind_kmh"] = rounded(baseWind + 3 * daily);
        o["wave_height_m"] = wave;
        o["rain_mm"] = 0.0;
        hourly.push_back(std::move(o));
    }
    c["hourly"] = std::move(hourly);
    c["source"] = "climate-normals";
    c["observed_at"] = isoInstant(now);
    return c;
}

// The catalogue's sheet of a site, made up from the site itself.
json::object sheetJson(const std::string &source, const std::string &name, const std::string &countryCode,
    std::optional<std::string> notes)
{
    // Derived from the name alone, so the sheet comes out the same on each request without being
    // stored.
    const std::uint32_t h = siteHash(name);
    json::object sheet;
    sheet["source"] = source;
    sheet["notes"] = notes ? json::value(*notes) : json::value(nullptr);
    sheet["coords_uncertain"] = false;
    // The two kinds of sheet share only source, notes, coords_uncertain and attribution. A reader
    // has to look at source before expecting any other member.
    if (source == "opendivemap") {
        constexpr const char *topologies[] = {"reef", "wall", "pinnacle", "wreck", "cave", "blue_hole", "channel"};
        sheet["environment"] = "ocean";
        sheet["entry"] = h % 2 ? "boat" : "shore";
        // Dividing by 7 before the second modulo makes the second pick independent of the first: a
        // hash of 10 gives entry 3, "wreck", and then entry 1, "wall".
        sheet["topologies"] = json::array{topologies[h % 7], topologies[(h / 7) % 7]};
        sheet["sea_name"] = countryCode == "EG" ? "Red Sea" : countryCode == "BQ" ? "Caribbean Sea" : "";
        sheet["max_depth_m"] = double(18 + h % 30) + 0.5;
        sheet["attribution"] = "© OpenDiveMap contributors";
    } else {
        // Each value divides the hash by a different number first, so the ratings do not rise and
        // fall together. A hash of 100 gives access_ease 1, access_time 2 and experience 1. The
        // added constants set the lowest value: danger runs from 0 to 4, rating_10 from 6 to 10.
        // The casts store them as signed integers.
        sheet["access_ease"] = std::int64_t(1 + h % 4);
        sheet["access_time"] = std::int64_t(1 + (h / 3) % 4);
        sheet["experience"] = std::int64_t(1 + (h / 5) % 4);
        sheet["biology"] = std::int64_t(2 + (h / 7) % 3);
        sheet["typical_depth_class"] = std::int64_t(1 + (h / 11) % 4);
        sheet["typical_max_depth_class"] = std::int64_t(2 + (h / 13) % 4);
        sheet["typical_current"] = std::int64_t((h / 17) % 4);
        sheet["typical_visibility"] = std::int64_t(1 + (h / 19) % 4);
        sheet["danger"] = std::int64_t((h / 23) % 5);
        sheet["week_freq"] = std::int64_t((h / 29) % 4);
        sheet["weekend_freq"] = std::int64_t((h / 31) % 4);
        sheet["rating_10"] = std::int64_t(6 + h % 5);
        sheet["attribution"] = "Quornelby dive site sheets";
    }
    return sheet;
}

// A few demo sites carry more than the made-up sheet: long notes (one cut
// in the middle of an emoji at the page's 2,000 characters), encyclopaedia
// links of every scheme a server might send, only the catalogue's typical
// values, or a position that is only approximate.
struct SiteExtras
{
    const char *name;
    const char *aboutUrl; // nullptr: none
    enum class Notes { Plain, Long, EmojiAtCut } notes = Notes::Plain;
    bool imprecise = false;
    bool typicalOnly = false;
};

constexpr SiteExtras kSiteExtras[] = {
    {"Blue Hole Dahab", "https://en.wikipedia.org/wiki/Blue_Hole_(Red_Sea)", SiteExtras::Notes::Long},
    {"Zeelandbrug", "ftp://ftp.example.org/zeelandbrug.txt", SiteExtras::Notes::Plain, true},
    {"The Bells", "http://en.wikipedia.org/wiki/Dahab", SiteExtras::Notes::EmojiAtCut},
    {"The Canyon", nullptr, SiteExtras::Notes::Plain, false, true},
};

const SiteExtras *siteExtras(const std::string &name)
{
    // Names are unique in the table; a second entry with the same name would never be reached.
    for (const SiteExtras &extras : kSiteExtras) {
        if (name == extras.name)
            return &extras;
    }
    return nullptr;
}

constexpr const char *kReefParagraph
    = " The reef drops in terraces of hard coral to a sandy slope, where garden eels rise from the sand and rays"
      " rest in the shade of the bommies. Early in the morning the light falls straight into the water and the"
      " colours are at their best; in the afternoon the wind picks up and the surface chops.";

// The notes of a site with extras, from what it has already.
std::optional<std::string> extendedNotes(const SiteExtras &extras, std::optional<std::string> notes)
{
    // The kinds differ in what they do with the existing notes: Plain hands them back, even when
    // there are none, Long builds on them, and EmojiAtCut ignores them and writes its own text.
    switch (extras.notes) {
    case SiteExtras::Notes::Plain:
        return notes;
    case SiteExtras::Notes::Long: {
        std::string text = notes.value_or(std::string(extras.name) + " is a dive site.");
        // Adds whole paragraphs, so the text ends on a full sentence somewhere past 2,600 bytes
        // and is always longer than the page's cut.
        while (text.size() < 2600)
            text += kReefParagraph;
        return text;
    }
    case SiteExtras::Notes::EmojiAtCut: {
        // 1,999 characters, then a fish whose two UTF-16 halves straddle the cut.
        std::string text = std::string(extras.name) + " is a pinnacle on the Dahab coast.";
        while (text.size() < 1999)
            text += kReefParagraph;
        // resize counts bytes, which equals characters only because the name and the paragraph are
        // plain ASCII. An accented letter in either would put the fish before the cut.
        text.resize(1999);
        return text + "\xF0\x9F\x90\xA0 and the fish keep swimming past the cut.";
    }
    }
    // Reached only for a value outside the enum; it gives the function a result on every path.
    return notes;
}

// Applies a site's extras to its answer.
void applyExtras(json::object &site, const std::string &name)
{
    // Works on the finished answer and overwrites members in place, so both site builders call it
    // last. Called earlier, its changes would be replaced.
    const SiteExtras *extras = siteExtras(name);
    if (!extras)
        return;
    if (extras->imprecise)
        site["precise"] = false;
    // Clears the site's own figures but leaves the sheet under "catalog", so the typical values
    // there are the only ones left.
    if (extras->typicalOnly) {
        for (const char *key : {"depth_min_m", "depth_max_m", "depth_mean_m", "visibility_mean_m", "current_typical"})
            site[key] = nullptr;
    }
    // A site without details has null here rather than an object; if_object then gives nullptr and
    // the null stays. The same holds for the sheet below.
    if (json::object *about = site["about"].if_object())
        (*about)["url"] = extras->aboutUrl ? json::value(extras->aboutUrl) : json::value(nullptr);
    if (json::object *sheet = site["catalog"].if_object()) {
        std::optional<std::string> notes;
        if (const json::string *text = (*sheet)["notes"].if_string())
            notes = std::string(*text);
        // The extension starts from the notes already in the sheet, so a diver's own seeded notes
        // are kept at the front of a Long text.
        const std::optional<std::string> extended = extendedNotes(*extras, notes);
        (*sheet)["notes"] = extended ? json::value(*extended) : json::value(nullptr);
    }
}

json::object aboutJson(const std::string &name, const std::optional<std::string> &region, const CountryFacts *country)
{
    // Joins what is known: region and country give "Dahab, Egypt", one of them stands alone
    // without a comma, and with neither the sentence drops its "in" part.
    std::string place = region.value_or("");
    if (country)
        place += (place.empty() ? "" : ", ") + std::string(country->names[0]);
    std::string extract = name + " is a dive site";
    if (!place.empty())
        extract += " in " + place;
    extract += ". Divers know it for its clear water, its reef life and a profile that suits every level.";
    // The url starts as null; only applyExtras fills it in.
    return json::object{{"title", name}, {"extract", extract}, {"url", nullptr}, {"source", "kestrovane"}};
}

// The buddies who shared a site near this one with the diver, and their dives there.
json::array sharesJson(
    Server::Impl &server, const std::string &user, std::optional<double> lat, std::optional<double> lon)
{
    // Without a position nothing can be near, so the list is empty rather than null.
    json::array shares;
    if (!lat || !lon)
        return shares;
    constexpr double kReachMeters = 15000;
    // One entry per buddy, however many of their sites lie in reach. The map also fixes the order
    // of the answer: by owner id, the same on each request.
    std::map<std::string, json::object> byOwner;
    for (const DbRow &row : server.db.query(
             "SELECT s.id, s.owner_id, s.latitude, s.longitude, coalesce(u.display_name, u.email) FROM shares sh "
             "JOIN sites s ON s.id = sh.target_id JOIN users u ON u.id = s.owner_id "
             "WHERE sh.kind = 'site' AND sh.grantee_id = ? AND s.latitude IS NOT NULL AND s.longitude IS NOT NULL "
             "ORDER BY s.id",
             {user})) {
        // The distance is worked out here for every shared site that has a position; the query
        // only leaves out those without one. A site at exactly 15 km still counts.
        if (distanceMeters(*lat, *lon, row.real(2), row.real(3)) > kReachMeters)
            continue;
        json::object &share = byOwner[row.text(1)];
        // A fresh map entry is an empty object, which marks the first site of this buddy within
        // reach.
        if (share.empty()) {
            share["owner_id"] = row.text(1);
            share["display_name"] = row.text(4);
            // Stored as a signed 64-bit integer on purpose: as_int64 below throws if the member
            // holds another kind of number.
            share["dive_count"] = std::int64_t(0);
            share["last_started_at"] = nullptr;
            share["last_max_depth_m"] = nullptr;
            share["last_duration_s"] = nullptr;
        }
        // Carries on from the buddy's earlier sites: two dives at one site and one at another add
        // up to 3. A buddy who shared a site but has no dives there is still listed, with 0.
        std::int64_t count = share["dive_count"].as_int64();
        for (const DbRow &dive :
            server.db.query("SELECT started_ms, duration_s, json_extract(body, '$.max_depth_m') FROM dives "
                            "WHERE owner_id = ? AND site_id = ? ORDER BY started_ms",
                {row.text(1), row.text(0)})) {
            ++count;
            share["last_started_at"] = isoInstant(dive.integer(0) / 1000);
            share["last_duration_s"] = dive.integer(1);
            // The depth lives only in the dive's JSON body, and json_extract gives null when the
            // body has none.
            share["last_max_depth_m"] = dive.isNull(2) ? json::value(nullptr) : json::value(dive.real(2));
        }
        share["dive_count"] = count;
    }
    for (auto &[owner, share] : byOwner)
        shares.push_back(std::move(share));
    return shares;
}

// Reads the row by position as the GET route selects it: 0 to 7 from sites, 8 to 17 from
// site_details. A column added to that query belongs at the end, or all the numbers here move.
json::object ownSiteJson(Server::Impl &server, const std::string &user, const DbRow &row)
{
    const std::string name = row.text(1);
    const std::optional<std::string> countryCode = row.optText(2);
    const CountryFacts *country = countryCode ? countryFacts(*countryCode) : nullptr;
    // Column 17 is the site_id of the joined details row and that table's key, so it is null only
    // when the join found no row. Testing notes or depth instead would confuse an empty field with
    // a missing row.
    const bool detailed = !row.isNull(17);
    json::object site;
    site["id"] = row.text(0);
    site["name"] = name;
    site["country_code"] = textOrNull(row, 2);
    site["region"] = textOrNull(row, 3);
    site["water_type"] = textOrNull(row, 4);
    site["altitude_class"] = textOrNull(row, 5);
    site["latitude"] = realOrNull(row, 6);
    site["longitude"] = realOrNull(row, 7);
    site["precise"] = true;
    site["source"] = "own";
    site["external_source"] = nullptr;
    // Counts only this diver's dives, not those of others at the same site.
    const auto dives
        = server.db.one("SELECT count(*) FROM dives WHERE owner_id = ? AND site_id = ?", {user, row.text(0)});
    site["own_dive_count"] = dives ? dives->integer(0) : 0;
    if (!row.isNull(9)) {
        // The range is derived from the typical depth: 15 m gives 6 to 27 m. Without a typical
        // depth the limits are null, not 0.
        const double mean = row.real(9);
        site["depth_min_m"] = rounded(mean * 0.4);
        site["depth_max_m"] = rounded(mean * 1.8);
    } else {
        site["depth_min_m"] = nullptr;
        site["depth_max_m"] = nullptr;
    }
    site["depth_mean_m"] = realOrNull(row, 9);
    site["visibility_mean_m"] = realOrNull(row, 10);
    site["current_typical"] = row.isNull(11) ? json::value(nullptr) : json::value(row.integer(11));
    site["hero_url"] = textOrNull(row, 15);
    json::array gallery;
    // Null here means there is no details row, since the column itself is declared NOT NULL. The
    // answer then carries an empty gallery.
    if (!row.isNull(16)) {
        // Kept in a variable: a range over a member of the parsed temporary
        // would outlive it.
        const json::value urls = json::parse(row.text(16));
        for (const json::value &url : urls.as_array())
            gallery.push_back(json::object{{"url", url}});
    }
    site["gallery"] = std::move(gallery);
    site["shares"] = sharesJson(server, user, optReal(row, 6), optReal(row, 7));
    // Only values stored for the site go in; conditionsJson fills the gaps itself and needs to
    // tell the two apart.
    ConditionBase base;
    if (!row.isNull(12))
        base.air = row.real(12);
    if (!row.isNull(13))
        base.sea = row.real(13);
    base.weather = row.optText(14);
    site["conditions"] = conditionsJson(server, name, optReal(row, 6), optReal(row, 7), base);
    // The text and the sheet appear only for sites with a details row, so a site noted as a bare
    // name shows neither.
    site["about"] = detailed ? json::value(aboutJson(name, row.optText(3), country)) : json::value(nullptr);
    site["catalog"] = detailed ? json::value(sheetJson("quornelby", name, countryCode.value_or(""), row.optText(8)))
                               : json::value(nullptr);
    site["country"] = country ? json::value(countryJson(*country)) : json::value(nullptr);
    applyExtras(site, name);
    return site;
}

// Builds the same members as ownSiteJson, so a client can read both kinds of site alike, but
// expects the columns of the catalogue query: 3 region, 4 country code, 5 source, 6 and 7 the
// position, 8 the photo.
json::object catalogSiteJson(Server::Impl &server, const std::string &user, const DbRow &entry)
{
    const std::string name = entry.text(1);
    const std::string source = entry.text(5);
    const std::optional<std::string> countryCode = entry.optText(4);
    const CountryFacts *country = countryCode ? countryFacts(*countryCode) : nullptr;
    json::object site;
    site["id"] = entry.text(0);
    site["name"] = name;
    site["country_code"] = textOrNull(entry, 4);
    site["region"] = textOrNull(entry, 3);
    site["water_type"] = "salt";
    site["altitude_class"] = nullptr;
    site["latitude"] = entry.real(6);
    site["longitude"] = entry.real(7);
    // Entries whose source is "catalog" count as approximate in position. They also get no
    // external source and, further down, no sheet.
    site["precise"] = source != "catalog";
    site["source"] = "catalog";
    site["external_source"] = source == "catalog" ? json::value(nullptr) : json::value(source);
    const auto dives
        = server.db.one("SELECT count(*) FROM dives WHERE owner_id = ? AND site_id = ?", {user, entry.text(0)});
    site["own_dive_count"] = dives ? dives->integer(0) : 0;
    const std::uint32_t h = siteHash(name);
    // A mean of 12 to 25 m, from which the range follows as for an own site: 20 m gives 8 to 36 m.
    const double mean = double(12 + h % 14);
    site["depth_min_m"] = rounded(mean * 0.4);
    site["depth_max_m"] = rounded(mean * 1.8);
    site["depth_mean_m"] = mean;
    site["visibility_mean_m"] = double(15 + h % 16);
    site["current_typical"] = std::int64_t(h % 4);
    site["hero_url"] = textOrNull(entry, 8);
    json::array gallery;
    if (!entry.isNull(8))
        gallery.push_back(json::object{{"url", entry.text(8)}});
    site["gallery"] = std::move(gallery);
    site["shares"] = sharesJson(server, user, entry.real(6), entry.real(7));
    // With an empty base the temperatures come from the climate normals: they shape the forecast
    // and the hours, while air_celsius and surface_celsius stay null.
    site["conditions"] = conditionsJson(server, name, entry.real(6), entry.real(7), {});
    site["about"] = aboutJson(name, entry.optText(3), country);
    site["catalog"] = source == "catalog"
        ? json::value(nullptr)
        : json::value(sheetJson(source, name, countryCode.value_or(""), std::nullopt));
    site["country"] = country ? json::value(countryJson(*country)) : json::value(nullptr);
    applyExtras(site, name);
    return site;
}

// The likelihood (0 to 100) of meeting the species at place in its kingdom's
// list: falling with the place, a little different from site to site.
std::int64_t lifeScore(size_t place, std::uint32_t salt)
{
    // Each place costs 7 points and the salt takes off 0 to 2 more, so the order never flips: the
    // first place scores 94 to 96, the sixth 59 to 61. The modulo keeps the shift below the 32
    // bits of the salt.
    const std::int64_t score = 96 - std::int64_t(place) * 7 - std::int64_t((salt >> (place % 16)) % 3);
    // The fourteenth place could come to 3, and later ones below zero; 4 is the least a listed
    // species gets.
    return std::max<std::int64_t>(4, score);
}

} // namespace

// Maps a country to the region name used in the taxa table, so the names here must match that
// column exactly. Codes are compared as upper case; any other spelling or country gives no region,
// and ensureSiteLife then uses its general reef list.
std::optional<std::string> regionOfCountry(const std::string &countryCode)
{
    // Built on the first call and kept for the run; C++ guarantees that threads arriving together
    // wait for one initialisation.
    static const std::map<std::string, std::string> regions = [] {
        std::map<std::string, std::string> out;
        const std::pair<const char *, std::vector<const char *>> lists[] = {
            {"red-sea", {"EG", "SA", "JO", "SD", "IL", "ER", "DJ", "YE"}},
            {"caribbean",
                {"BQ", "CW", "AW", "MX", "BZ", "HN", "KY", "BS", "CU", "DO", "JM", "VG", "TC", "BB", "LC", "GD", "PR",
                    "VI"}},
            {"north-sea", {"NL", "BE", "GB", "DE", "DK", "IE", "NO"}},
            {"mediterranean", {"MT", "ES", "FR", "IT", "HR", "GR", "TR", "CY", "MC", "SI", "ME", "AL", "TN", "LB"}},
            {"iceland", {"IS"}},
            {"indo-pacific",
                {"ID", "PW", "MY", "PH", "TH", "AU", "PG", "FJ", "MV", "LK", "VN", "FM", "SB", "NC", "PF", "JP", "TW",
                    "TZ", "MZ", "KE", "SC", "MU"}},
        };
        for (const auto &[region, codes] : lists) {
            // A country has one region only: if a code stood in two lists, the later one would
            // win.
            for (const char *code : codes)
                out[code] = region;
        }
        return out;
    }();
    const auto found = regions.find(countryCode);
    if (found == regions.end())
        return std::nullopt;
    return found->second;
}

// Writes a site's ranking once and leaves it alone afterwards, so only the first call's turn
// counts. The seed passes the site's place in the diver's list, the life route a hash of the id.
void ensureSiteLife(
    Server::Impl &server, const std::string &siteId, const std::optional<std::string> &countryCode, std::uint32_t turn)
{
    // Held from the check to the last insert, so two requests cannot both find the site empty. The
    // life route already holds this mutex when it calls here, so it must be one that the same
    // thread can lock again.
    std::lock_guard lock(server.db.mutex());
    if (server.db.one("SELECT 1 FROM site_life WHERE site_id = ? LIMIT 1", {siteId}))
        return;
    const std::uint32_t salt = siteHash(siteId);
    std::int64_t rank = 0;
    // rank and place differ: rank runs on through animals and plants and sets the order, while
    // place starts again at 0 for each kingdom. The first plant after 12 animals has rank 12 but
    // scores 94 to 96, like the first animal.
    const auto add = [&](const LifeSeed &life, const std::string &kingdom, size_t place) {
        server.db.run("INSERT OR IGNORE INTO site_life(site_id, taxon_id, scientific_name, vernacular_nl, "
                      "vernacular_en, kingdom, rank, score) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {siteId, std::string(life.id), std::string(life.scientificName), std::string(life.nl), std::string(life.en),
                kingdom, rank++, lifeScore(place, salt)});
    };
    // The species of the site's sea, from the register: the animals start
    // at another place for each site, so neighbouring sites differ.
    const std::optional<std::string> region = countryCode ? regionOfCountry(*countryCode) : std::nullopt;
    std::vector<DbRow> animals;
    std::vector<DbRow> plants;
    if (region) {
        // The order of the register is kept, because it decides both the rank and the score.
        for (DbRow &row : server.db.query("SELECT id, scientific_name, vernacular_nl, vernacular_en, kingdom FROM taxa "
                                          "WHERE region = ? ORDER BY rowid",
                 {*region}))
            (row.text(4) == "animalia" ? animals : plants).push_back(std::move(row));
    }
    // The register is used only if it has animals for the region; otherwise the general list
    // supplies both kingdoms.
    if (!animals.empty()) {
        const auto addRow = [&](const DbRow &row, size_t place) {
            // These strings must outlive the call to add, since LifeSeed only borrows their
            // characters.
            const std::string id = row.text(0), name = row.text(1), nl = row.optText(2).value_or(""),
                              en = row.optText(3).value_or("");
            add(LifeSeed{id.c_str(), name.c_str(), nl.c_str(), en.c_str()}, row.text(4), place);
        };
        // Moves the start by five species per turn and wraps around: with 20 animals, turn 3
        // starts at 15 and takes 15 to 19, then 0 to 6.
        const size_t start = (size_t(turn) * 5) % animals.size();
        // The limit also stops the wrap from coming round to a species already taken when the
        // region has fewer than 12.
        for (size_t i = 0; i < std::min<size_t>(12, animals.size()); ++i)
            addRow(animals[(start + i) % animals.size()], i);
        for (size_t i = 0; i < std::min<size_t>(10, plants.size()); ++i)
            addRow(plants[i], i);
        return;
    }
    // Elsewhere the reef life common to warm salt water.
    const size_t count = std::size(kAnimals);
    // All the animals are used, only the starting point moves: turn 1 puts Cheilinus undulatus
    // first and Chelonia mydas last.
    for (size_t i = 0; i < count; ++i)
        add(kAnimals[(i + turn) % count], "animalia", i);
    for (size_t i = 0; i < std::size(kPlants); ++i)
        add(kPlants[i], "plantae", i);
}

void seedSiteDetails(Server::Impl &server, const std::string &userId)
{
    // The same words as the labels in kWeathers, so that weatherNamed finds a code for each of
    // them.
    const char *weather[] = {"Zonnig", "Deels bewolkt", "Bewolkt", "Deels zon"};
    size_t n = 0;
    // The order fixes n for each site, and with it every value below. A site added later can shift
    // the numbers of those after it, but rows already stored keep theirs.
    for (const DbRow &site : server.db.query(
             "SELECT id, name, water_type, latitude, country_code FROM sites WHERE owner_id = ? ORDER BY name, id",
             {userId})) {
        const std::string id = site.text(0);
        const std::string name = site.text(1);
        // A site without a water type counts as salt, here as well as in siteForViewer.
        const bool fresh = !site.isNull(2) && site.text(2) == "fresh";
        // Counted before the skip below, so a site without a position still uses up its number.
        ++n;
        // A site noted without a place stays a bare name.
        if (site.isNull(3))
            continue;
        // An existing row is left as it is, so running the seed again does not undo changes. For
        // the first salt water site n is 1: 13 m typical depth, 16 m visibility, current 1, air
        // 27, sea 25, "Deels bewolkt", photo 1 on top and photos 2 and 3 in the gallery.
        server.db.run("INSERT OR IGNORE INTO site_details(site_id, catalog_notes, typical_depth_m, visibility_m, "
                      "current_level, air_c, surface_c, weather_label, hero_url, gallery_json) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id,
                name
                    + " is best dived in the morning, before the day boats arrive. Enter at the marked point, "
                      "follow the reef with the shoulder on your right and turn at half tank; watch for the "
                      "current picking up around the outer corner.",
                double(12 + n % 14), double(fresh ? 8 + n % 6 : 15 + n % 16), std::int64_t(n % 5),
                double(fresh ? 14 + n % 8 : 26 + n % 6), double(fresh ? 6 + n % 8 : 24 + n % 5),
                std::string(weather[n % 4]), std::string("/globe/photos/site-") + std::to_string(n % 6) + ".png",
                std::string("[\"/globe/photos/site-") + std::to_string((n + 1) % 6) + ".png\",\"/globe/photos/site-"
                    + std::to_string((n + 2) % 6) + ".png\"]"});
        if (!fresh)
            ensureSiteLife(server, id, site.optText(4), std::uint32_t(n));
    }
    // Databases seeded before named the drawn photos ".jpg", which the photo
    // route never served: they showed as broken tiles.
    server.db.run("UPDATE site_details SET hero_url = replace(hero_url, '.jpg', '.png'), "
                  "gallery_json = replace(gallery_json, '.jpg\"', '.png\"') "
                  "WHERE hero_url GLOB '/globe/photos/site-[0-9].jpg' AND site_id IN "
                  "(SELECT id FROM sites WHERE owner_id = ?)",
        {userId});
}

void seedSharedSiteDives(Server::Impl &server)
{
    // The returned id owns the dives below, and sharesJson finds them by that owner and the site.
    const std::string sharer = ensureSeededDiver(server, kSiteSharingDiver);
    struct Seed
    {
        const char *id, *siteId;
        int daysAgo;
        double maxDepth;
        int durationS;
    };
    // Fixed ids, so the seed stays one copy however often it runs.
    constexpr Seed seeds[] = {
        {"shared-mara-dive-1", "shared-mara-golden-blocks", 410, 18.2, 2940},
        {"shared-mara-dive-2", "shared-mara-golden-blocks", 120, 22.4, 3120},
        {"shared-mara-dive-3", "shared-mara-moray-garden", 60, 14.8, 3300},
    };
    std::lock_guard lock(server.db.mutex());
    // The shared sites have to be seeded before this runs; without the first of them no dives are
    // written at all.
    if (!server.db.one("SELECT 1 FROM sites WHERE id = ?", {std::string(seeds[0].siteId)}))
        return;
    std::int64_t number = 1;
    for (const Seed &seed : seeds) {
        // Counted back from the moment of the first run, in milliseconds. On later runs the ids
        // already exist and the inserts are ignored, so the dives keep their dates and slowly age.
        const std::int64_t started = (server.now() - std::int64_t(seed.daysAgo) * 86400) * 1000;
        // The body repeats the start, duration and site that also go into columns, so both must be
        // given the same values. The depth is in the body only.
        json::object body{{"started_at", isoInstant(started / 1000)}, {"duration_s", seed.durationS},
            {"max_depth_m", seed.maxDepth}, {"site_id", seed.siteId}};
        server.db.run("INSERT OR IGNORE INTO dives(id, owner_id, body, number, started_ms, duration_s, site_id, "
                      "has_profile, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)",
            {std::string(seed.id), sharer, json::serialize(body), number++, started, std::int64_t(seed.durationS),
                std::string(seed.siteId), server.now()});
    }
}

void registerSiteDetailRoutes(Server::Impl &s)
{
    // Comes first because the handlers below query these tables.
    migrateSiteDetails(s);

    s.route("GET", "/sites/:site", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string siteId = ctx.params.at("site");
        // Matches only sites the diver owns. One that a buddy shared is not found here and, not
        // being in the catalogue either, ends in the 404 below.
        const auto row = server.db.one(
            "SELECT s.id, s.name, s.country_code, s.region, s.water_type, s.altitude_class, s.latitude, s.longitude, "
            "d.catalog_notes, d.typical_depth_m, d.visibility_m, d.current_level, d.air_c, d.surface_c, "
            "d.weather_label, d.hero_url, d.gallery_json, d.site_id FROM sites s "
            "LEFT JOIN site_details d ON d.site_id = s.id WHERE s.id = ? AND s.owner_id = ?",
            {siteId, *user});
        if (row) {
            ctx.json(200, ownSiteJson(server, *user, *row));
            return;
        }
        // ?1 is bound once and used in both halves of the union, which lets one query search the
        // two catalogue tables.
        const auto entry = server.db.one(
            "SELECT id, name, area, region, country_code, source, lat, lon, photo_url FROM catalog_sites WHERE id = ?1 "
            "UNION ALL SELECT id, name, area, region, country_code, source, lat, lon, photo_url "
            "FROM catalog_coast_sites WHERE id = ?1",
            {siteId});
        if (!entry) {
            ctx.error(404, "Site not found");
            return;
        }
        ctx.json(200, catalogSiteJson(server, *user, *entry));
    });

    // The whole form each time; a member left out stays as it is.
    s.route("PATCH", "/sites/:site", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string siteId = ctx.params.at("site");
        // Covers the ownership check and all the updates. The updates select by site id alone and
        // rely on that check still being true.
        std::lock_guard lock(server.db.mutex());
        if (!server.db.one("SELECT 1 FROM sites WHERE id = ? AND owner_id = ?", {siteId, *user})) {
            ctx.error(404, "Site not found");
            return;
        }
        const std::string name = trimmed(memberText(*body, "name"));
        // Checked before the first write, so a refused form leaves the site unchanged.
        if (name.empty()) {
            ctx.error(422, "name is required");
            return;
        }
        server.db.run("UPDATE sites SET name = ? WHERE id = ?", {name, siteId});
        // The column name is pasted into the SQL because SQL cannot bind a name; it comes from
        // this fixed list, never from the request.
        for (const char *key : {"country_code", "region", "water_type", "altitude_class"}) {
            if (!body->contains(key))
                continue;
            // A member that is present but blank clears the column to null, unlike one that is
            // left out.
            const std::string text = trimmed(memberText(*body, key));
            server.db.run(std::string("UPDATE sites SET ") + key + " = ? WHERE id = ?",
                {text.empty() ? DbValue(nullptr) : DbValue(text), siteId});
        }
        for (const auto &[key, limit] : {std::pair<const char *, double>{"latitude", 90}, {"longitude", 180}}) {
            const json::value *v = body->if_contains(key);
            // A value that is not a number, null included, leaves the coordinate as it was, so a
            // position cannot be cleared this way.
            if (!v || !v->is_number())
                continue;
            const double degrees = v->to_number<double>();
            // A latitude of 95 is passed over without an error: the other members are still saved
            // and the answer is still 200.
            if (degrees >= -limit && degrees <= limit)
                server.db.run(std::string("UPDATE sites SET ") + key + " = ? WHERE id = ?", {degrees, siteId});
        }
        ctx.json(200, json::object{{"id", siteId}, {"name", name}});
    });

    // The own site's dives move to the catalogue site; the own site stays.
    s.route("POST", "/sites/:site/link-catalog", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string siteId = ctx.params.at("site");
        const std::string catalogId = trimmed(memberText(*body, "catalog_site_id"));
        // Holds the two checks and the move together. The move rewrites both the site_id column
        // and the copy in each dive's JSON body, which have to agree, and it touches only this
        // diver's dives.
        std::lock_guard lock(server.db.mutex());
        // An empty id is not looked up at all and ends in the same 400 as an unknown one.
        const auto target = catalogId.empty()
            ? std::nullopt
            : server.db.one("SELECT id, name FROM catalog_sites WHERE id = ?1 "
                            "UNION ALL SELECT id, name FROM catalog_coast_sites WHERE id = ?1",
                {catalogId});
        if (!target) {
            ctx.error(400, "catalog_site_id must name a catalogue site");
            return;
        }
        if (!server.db.one("SELECT 1 FROM sites WHERE id = ? AND owner_id = ?", {siteId, *user})) {
            ctx.error(404, "Site not found");
            return;
        }
        // The private site stays with its notes and photos, as the dialog promises.
        server.db.run("UPDATE dives SET site_id = ?1, body = json_set(body, '$.site_id', ?1) "
                      "WHERE owner_id = ?2 AND site_id = ?3",
            {catalogId, *user, siteId});
        // Names the catalogue site the dives now belong to, not the own site from the path.
        ctx.json(200, json::object{{"id", target->text(0)}, {"name", target->text(1)}, {"source", "catalog"}});
    });

    // The marine life near any site the diver may see: own, shared with the
    // diver, or of the catalogue. A site with a position in salt water gets
    // its ranking the first time it is asked for; 404 for any other id.
    s.route("GET", "/sites/:site/life", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // Taken before the site is looked up, so the site cannot be deleted between that, the
        // writing of its ranking and the reading of it.
        std::lock_guard lock(server.db.mutex());
        const std::optional<ViewedSite> site = siteForViewer(server, *user, ctx.params.at("site"));
        if (!site) {
            ctx.error(404, "Site not found");
            return;
        }
        // Testing the latitude is enough, since siteForViewer sets both coordinates or neither. A
        // fresh water site or one without a position is not an error: it gets whatever rows it
        // has, usually none, and a 200.
        if (site->latitude && !site->fresh)
            ensureSiteLife(server, site->id, site->countryCode, siteHash(site->id));
        json::array animals;
        json::array plants;
        // Sorted by rank, with the taxon id to settle equal ranks so the order stays the same from
        // call to call.
        for (const DbRow &row : server.db.query(
                 "SELECT taxon_id, scientific_name, vernacular_nl, vernacular_en, kingdom, score FROM site_life "
                 "WHERE site_id = ? ORDER BY rank, taxon_id",
                 {site->id})) {
            json::object item = taxonJson(row);
            item["score"] = row.integer(5);
            (row.text(4) == "plantae" ? plants : animals).push_back(std::move(item));
        }
        ctx.json(
            200, json::object{{"animals", std::move(animals)}, {"plants", std::move(plants)}, {"source", "site_life"}});
    });
}

// Decides who may see a site: an own or shared one is tried first, then the catalogue, which is
// open to all. Nothing found means the caller should treat the site as not existing, so a private
// site of someone else looks the same as an unknown id.
std::optional<ViewedSite> siteForViewer(Server::Impl &server, const std::string &user, const std::string &siteId)
{
    // A share counts only if it was given by the site's present owner to this diver.
    if (const auto own = server.db.one(
            "SELECT s.id, s.name, s.country_code, s.latitude, s.longitude, s.water_type, s.owner_id FROM sites s "
            "WHERE s.id = ?1 AND (s.owner_id = ?2 OR EXISTS (SELECT 1 FROM shares sh WHERE sh.kind = 'site' "
            "AND sh.target_id = s.id AND sh.owner_id = s.owner_id AND sh.grantee_id = ?2))",
            {siteId, user})) {
        ViewedSite site;
        site.id = own->text(0);
        site.name = own->text(1);
        site.countryCode = own->optText(2);
        // Half a position is no use, so one missing coordinate leaves both empty.
        if (!own->isNull(3) && !own->isNull(4)) {
            site.latitude = own->real(3);
            site.longitude = own->real(4);
        }
        // A null water type compares unequal to "fresh", so such a site is taken as salt.
        site.fresh = own->optText(5) == std::optional<std::string>("fresh");
        // Tells an own site from a shared one, since the query above accepts both.
        site.own = own->text(6) == user;
        return site;
    }
    const auto entry = server.db.one("SELECT id, name, country_code, lat, lon FROM catalog_sites WHERE id = ?1 "
                                     "UNION ALL SELECT id, name, country_code, lat, lon FROM catalog_coast_sites "
                                     "WHERE id = ?1",
        {siteId});
    if (!entry)
        return std::nullopt;
    // fresh and own are not set for a catalogue site and keep the defaults of ViewedSite.
    ViewedSite site;
    site.id = entry->text(0);
    site.name = entry->text(1);
    site.countryCode = entry->optText(2);
    site.latitude = entry->real(3);
    site.longitude = entry->real(4);
    return site;
}

} // namespace localapi
