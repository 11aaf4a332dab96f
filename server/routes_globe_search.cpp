// The globe search: GET /globe/search and the catalogue's pictures under
// GET /globe/photos/<name>.png.
//
// A search looks through four kinds of places: the diver's own sites (the
// sites table), the shared site catalogue, the sites buddies shared with the
// diver, and places (countries, regions and cities with their bounding box).
// The catalogue and the places are one shared table each, seeded once with
// real dive sites and destinations; the pictures are generated.

#include "country_table.h"
#include "crypto.h"
#include "globe_routes.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <regex>

namespace localapi {

namespace {

// Gives the name used in subtitles: the first entry of the country's names in the table. A code
// the table does not know comes back as it is, so an unknown "XX" is shown as "XX" and the caller
// needs no null check.
std::string englishCountry(const std::string &code)
{
    const CountryFacts *c = countryFacts(code);
    return c ? c->names[0] : code;
}

// Tells whether one of the country's names in the table contains the query. The query must already
// be folded, because only the names are folded here; a query with capitals left in would miss. An
// unknown code matches nothing, unlike englishCountry, which falls back to the code itself.
bool countryMatches(const std::string &code, const std::string &query)
{
    const CountryFacts *c = countryFacts(code);
    if (!c)
        return false;
    // A match anywhere in a name counts, so a folded "gyp" finds a country named "Egypt". The
    // query is never empty when it comes through matches(), which answers that case first.
    return std::any_of(std::begin(c->names), std::end(c->names),
        [&](const char *name) { return folded(name).find(query) != std::string::npos; });
}

// One seed row for catalog_sites. The strings are pointers to literals, so the table can be
// constexpr; migrateGlobeSearch turns them into std::string when it binds them.
struct CatalogSite
{
    // The id ends up in the picture's address, so it must keep to lower-case letters, digits and
    // hyphens, the characters the photo route accepts. With "site-" in front it must not pass 80
    // characters. The source is a key that sourceName turns into a label.
    const char *id, *name, *area, *region, *countryCode, *source;
    // Degrees, latitude first, with south and west negative: Salt Pier is 12.0870, -68.2830.
    double lat, lon;
    // Decides whether the row gets a photo_url or NULL. Pictured sites come first in a place's
    // preview.
    bool photo;
};

// Real dive sites; the areas are the towns divers go out from.
constexpr CatalogSite catalogSites[] = {
    {"cat-dahab-bluehole", "Blue Hole", "Dahab", "South Sinai", "EG", "quornelby", 28.5722, 34.5369, true},
    {"cat-dahab-canyon", "The Canyon", "Dahab", "South Sinai", "EG", "quornelby", 28.5531, 34.5195, true},
    {"cat-dahab-bells", "The Bells", "Dahab", "South Sinai", "EG", "opendivemap", 28.5701, 34.5374, false},
    {"cat-dahab-lighthouse", "Lighthouse Reef", "Dahab", "South Sinai", "EG", "catalog", 28.4968, 34.5190, true},
    {"cat-dahab-eelgarden", "Eel Garden", "Dahab", "South Sinai", "EG", "opendivemap", 28.5049, 34.5186, false},
    {"cat-rasmohammed-shark", "Shark and Yolanda Reef", "Sharm el-Sheikh", "South Sinai", "EG", "quornelby", 27.7289,
        34.2562, true},
    {"cat-thistlegorm", "SS Thistlegorm", "Hurghada", "Red Sea", "EG", "quornelby", 27.8136, 33.9208, true},
    {"cat-abunuhas", "Abu Nuhas wrecks", "Hurghada", "Red Sea", "EG", "catalog", 27.5800, 33.9300, false},
    {"cat-elphinstone", "Elphinstone Reef", "Marsa Alam", "Red Sea", "EG", "quornelby", 25.3100, 34.8600, true},
    {"cat-bonaire-saltpier", "Salt Pier", "Kralendijk", "Bonaire", "BQ", "opendivemap", 12.0870, -68.2830, true},
    {"cat-bonaire-1000steps", "1000 Steps", "Kralendijk", "Bonaire", "BQ", "catalog", 12.2180, -68.3520, false},
    {"cat-bonaire-hilma", "Hilma Hooker", "Kralendijk", "Bonaire", "BQ", "quornelby", 12.1170, -68.2880, true},
    {"cat-cozumel-palancar", "Palancar Reef", "San Miguel de Cozumel", "Quintana Roo", "MX", "quornelby", 20.3150,
        -87.0280, true},
    {"cat-tulum-dosojos", "Dos Ojos Cenote", "Tulum", "Quintana Roo", "MX", "opendivemap", 20.3260, -87.3910, true},
    {"cat-tulamben-liberty", "USAT Liberty", "Tulamben", "Bali", "ID", "quornelby", -8.2740, 115.5930, true},
    {"cat-penida-manta", "Manta Point", "Nusa Penida", "Bali", "ID", "catalog", -8.7950, 115.5260, true},
    {"cat-penida-crystal", "Crystal Bay", "Nusa Penida", "Bali", "ID", "opendivemap", -8.7150, 115.4590, false},
    {"cat-sipadan-barracuda", "Barracuda Point", "Semporna", "Sabah", "MY", "quornelby", 4.1170, 118.6290, true},
    {"cat-palau-bluecorner", "Blue Corner", "Koror", "Koror", "PW", "quornelby", 7.1350, 134.2210, true},
    {"cat-moalboal-sardines", "Sardine Run Panagsama", "Moalboal", "Cebu", "PH", "catalog", 9.9470, 123.3680, true},
    {"cat-tubbataha-shark", "Shark Airport", "Puerto Princesa", "Palawan", "PH", "opendivemap", 8.9300, 119.9000,
        false},
    {"cat-kohtao-chumphon", "Chumphon Pinnacle", "Koh Tao", "Surat Thani", "TH", "quornelby", 10.1620, 99.8120, true},
    {"cat-richelieu", "Richelieu Rock", "Khao Lak", "Phang Nga", "TH", "quornelby", 9.3620, 98.0230, true},
    {"cat-yongala", "SS Yongala", "Townsville", "Queensland", "AU", "quornelby", -19.3040, 147.6220, true},
    {"cat-codhole", "Cod Hole", "Cairns", "Queensland", "AU", "catalog", -14.6700, 145.6530, false},
    {"cat-ningaloo-navypier", "Navy Pier", "Exmouth", "Western Australia", "AU", "opendivemap", -21.8140, 114.1850,
        true},
    {"cat-silfra", "Silfra", "Þingvellir", "Suðurland", "IS", "quornelby", 64.2556, -21.1166, true},
    {"cat-zeelandbrug", "Zeelandbrug", "Zierikzee", "Zeeland", "NL", "catalog", 51.6300, 3.9170, true},
    {"cat-den-osse", "Den Osse", "Scharendijke", "Zeeland", "NL", "opendivemap", 51.7430, 3.8580, false},
    {"cat-vinkeveen", "Vinkeveense Plassen", "Vinkeveen", "Utrecht", "NL", "catalog", 52.2280, 4.9500, false},
    {"cat-medes", "Illes Medes", "L'Estartit", "Catalonia", "ES", "quornelby", 42.0470, 3.2250, true},
    {"cat-elcabron", "El Cabrón", "Arinaga", "Gran Canaria", "ES", "opendivemap", 27.8710, -15.3860, true},
    {"cat-gozo-bluehole", "Blue Hole Gozo", "Dwejra", "Gozo", "MT", "quornelby", 36.0530, 14.1880, true},
    {"cat-umelfaroud", "Um El Faroud", "Żurrieq", "Malta", "MT", "catalog", 35.8190, 14.4460, true},
    {"cat-zenobia", "MS Zenobia", "Larnaca", "Larnaca", "CY", "quornelby", 34.9000, 33.6570, true},
    {"cat-greatbluehole", "Great Blue Hole", "Lighthouse Reef", "Belize District", "BZ", "quornelby", 17.3160, -87.5350,
        true},
    {"cat-kickerrock", "Kicker Rock", "San Cristóbal", "Galápagos", "EC", "opendivemap", -0.7730, -89.5140, true},
    {"cat-darwinsarch", "Darwin's Arch", "Darwin Island", "Galápagos", "EC", "quornelby", 1.6780, -91.9900, true},
    {"cat-cocos-alcyone", "Bajo Alcyone", "Cocos Island", "Puntarenas", "CR", "catalog", 5.5250, -87.0520, false},
    {"cat-maaya-thila", "Maaya Thila", "Maalhosmadulu", "Ari Atoll", "MV", "quornelby", 4.0790, 72.8500, true},
    {"cat-fishhead", "Fish Head", "Mushimasmingili", "Ari Atoll", "MV", "opendivemap", 3.9450, 72.9160, false},
    {"cat-shaabrumi", "Sha'ab Rumi", "Port Sudan", "Red Sea State", "SD", "quornelby", 19.9360, 37.4150, true},
    {"cat-aliwal", "Aliwal Shoal", "Umkomaas", "KwaZulu-Natal", "ZA", "catalog", -30.2590, 30.8300, true},
    {"cat-tiputa", "Tiputa Pass", "Rangiroa", "Tuamotu", "PF", "quornelby", -14.9990, -147.6150, true},
    {"cat-whalerscove", "Whalers Cove", "Carmel", "California", "US", "opendivemap", 36.5210, -121.9390, false},
    {"cat-hemmoor", "Kreidesee Hemmoor", "Hemmoor", "Niedersachsen", "DE", "catalog", 53.6950, 9.1470, true},
    {"cat-scapaflow", "Scapa Flow wrecks", "Stromness", "Orkney", "GB", "quornelby", 58.8800, -3.1500, true},
};

// One seed row for globe_places: a country, region or city with a centre point and the bounding
// box that decides which catalogue sites belong to it.
struct Place
{
    // The kind is "country", "region" or "city", and the search treats countries apart from the
    // other two. An empty region is stored as NULL. Unlike site ids, the id goes into the
    // picture's address without a prefix.
    const char *id, *kind, *name, *region, *countryCode;
    double lat, lon;
    // The box in degrees, in the order west, south, east, north, which is also the order bboxText
    // writes. placeHit tests with BETWEEN, so west must not exceed east and south must not exceed
    // north, or the box holds no site.
    double west, south, east, north;
    bool photo;
};

// After the country code come latitude, longitude and then the box. The Netherlands row reads as
// centre 52.2, 5.3 and box west 3.3, south 50.75, east 7.23, north 53.55. Swapping two of these
// numbers still compiles, since they are all doubles.
constexpr Place places[] = {
    {"place-eg", "country", "Egypt", "", "EG", 26.8, 30.8, 24.7, 22.0, 36.9, 31.7, true},
    {"place-nl", "country", "Netherlands", "", "NL", 52.2, 5.3, 3.3, 50.75, 7.23, 53.55, true},
    {"place-id", "country", "Indonesia", "", "ID", -2.5, 118.0, 95.0, -11.0, 141.0, 6.0, true},
    {"place-th", "country", "Thailand", "", "TH", 15.9, 100.9, 97.3, 5.6, 105.6, 20.5, false},
    {"place-ph", "country", "Philippines", "", "PH", 12.9, 121.8, 116.9, 4.6, 126.6, 21.1, true},
    {"place-mx", "country", "Mexico", "", "MX", 23.6, -102.5, -118.4, 14.5, -86.7, 32.7, false},
    {"place-au", "country", "Australia", "", "AU", -25.3, 133.8, 112.9, -43.7, 153.6, -10.6, true},
    {"place-mt", "country", "Malta", "", "MT", 35.94, 14.38, 14.18, 35.78, 14.58, 36.08, true},
    {"place-es", "country", "Spain", "", "ES", 40.4, -3.7, -18.2, 27.6, 4.4, 43.8, false},
    {"place-mv", "country", "Maldives", "", "MV", 3.2, 73.2, 72.6, -0.7, 73.8, 7.1, true},
    {"place-fr", "country", "France", "", "FR", 46.2, 2.2, -5.2, 41.3, 9.6, 51.1, false},
    {"place-ec", "country", "Ecuador", "", "EC", -1.8, -78.2, -92.0, -5.0, -75.2, 1.7, false},
    {"region-southsinai", "region", "South Sinai", "South Sinai", "EG", 28.6, 33.9, 32.6, 27.7, 34.95, 29.6, true},
    {"region-redsea-eg", "region", "Red Sea", "Red Sea", "EG", 26.0, 34.0, 32.5, 22.0, 36.9, 28.3, true},
    {"region-zeeland", "region", "Zeeland", "Zeeland", "NL", 51.5, 3.8, 3.35, 51.2, 4.3, 51.85, true},
    {"region-bali", "region", "Bali", "Bali", "ID", -8.4, 115.2, 114.4, -8.9, 115.75, -8.05, true},
    {"region-quintanaroo", "region", "Quintana Roo", "Quintana Roo", "MX", 19.6, -88.0, -89.4, 17.8, -86.7, 21.6, true},
    {"region-ariatoll", "region", "Ari Atoll", "Ari Atoll", "MV", 3.85, 72.85, 72.7, 3.4, 73.0, 4.3, true},
    {"region-galapagos", "region", "Galápagos", "Galápagos", "EC", -0.7, -90.5, -92.0, -1.5, -89.2, 1.7, true},
    {"region-gozo", "region", "Gozo", "Gozo", "MT", 36.04, 14.25, 14.18, 36.0, 14.35, 36.09, false},
    {"city-dahab", "city", "Dahab", "South Sinai", "EG", 28.5, 34.51, 34.45, 28.42, 34.6, 28.62, true},
    {"city-sharm", "city", "Sharm el-Sheikh", "South Sinai", "EG", 27.91, 34.33, 34.15, 27.7, 34.45, 28.05, true},
    {"city-hurghada", "city", "Hurghada", "Red Sea", "EG", 27.26, 33.81, 33.6, 27.0, 34.05, 27.9, true},
    {"city-marsaalam", "city", "Marsa Alam", "Red Sea", "EG", 25.07, 34.89, 34.6, 24.8, 35.1, 25.4, false},
    {"city-kralendijk", "city", "Kralendijk", "Bonaire", "BQ", 12.15, -68.27, -68.45, 12.0, -68.19, 12.32, true},
    {"city-kohtao", "city", "Koh Tao", "Surat Thani", "TH", 10.1, 99.83, 99.79, 10.05, 99.86, 10.17, true},
    {"city-moalboal", "city", "Moalboal", "Cebu", "PH", 9.95, 123.39, 123.33, 9.9, 123.42, 10.0, true},
    {"city-tulamben", "city", "Tulamben", "Bali", "ID", -8.28, 115.59, 115.55, -8.31, 115.62, -8.25, false},
    {"city-cairns", "city", "Cairns", "Queensland", "AU", -16.92, 145.77, 145.5, -17.1, 146.2, -14.5, true},
    {"city-zierikzee", "city", "Zierikzee", "Zeeland", "NL", 51.65, 3.92, 3.8, 51.58, 4.0, 51.7, false},
};

// Turns the stored source key into the label shown in a subtitle. A key other than the two named
// ones falls through to "Catalog", so a new source needs a branch here to show its own name. The
// raw key still goes out in external_source.
std::string sourceName(const std::string &source)
{
    if (source == "quornelby")
        return "Quornelby";
    if (source == "opendivemap")
        return "OpenDiveMap";
    return "Catalog";
}

// Creates the two shared tables and fills them from the arrays above. It can run at each start:
// the tables are made only when absent, and a row whose id is already there is skipped. For the
// same reason, an edited seed entry does not reach a database that already holds its id.
void migrateGlobeSearch(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS catalog_sites (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  area TEXT,
  region TEXT,
  country_code TEXT,
  source TEXT NOT NULL,
  lat REAL NOT NULL,
  lon REAL NOT NULL,
  photo_url TEXT
);
CREATE TABLE IF NOT EXISTS globe_places (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  region TEXT,
  country_code TEXT NOT NULL,
  lat REAL NOT NULL,
  lon REAL NOT NULL,
  west REAL NOT NULL,
  south REAL NOT NULL,
  east REAL NOT NULL,
  north REAL NOT NULL,
  photo_url TEXT
);
)SQL");
    // Held over both seeding loops, so that other code taking this mutex does not see the tables
    // half filled.
    std::lock_guard lock(server.db.mutex());
    for (const CatalogSite &c : catalogSites) {
        // The picture's address is built from the id: "cat-silfra" becomes
        // "/globe/photos/site-cat-silfra.png". A site without a picture stores NULL, which the
        // preview order in placeHit relies on.
        server.db.run("INSERT OR IGNORE INTO catalog_sites(id, name, area, region, country_code, source, lat, lon, "
                      "photo_url) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {std::string(c.id), std::string(c.name), std::string(c.area), std::string(c.region),
                std::string(c.countryCode), std::string(c.source), c.lat, c.lon,
                c.photo ? DbValue(std::string("/globe/photos/site-") + c.id + ".png") : DbValue(nullptr)});
    }
    for (const Place &p : places) {
        // Countries have an empty region in the array, and it is stored as NULL so that the answer
        // carries null instead of an empty text.
        server.db.run("INSERT OR IGNORE INTO globe_places(id, kind, name, region, country_code, lat, lon, west, south, "
                      "east, north, photo_url) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {std::string(p.id), std::string(p.kind), std::string(p.name),
                *p.region ? DbValue(std::string(p.region)) : DbValue(nullptr), std::string(p.countryCode), p.lat, p.lon,
                p.west, p.south, p.east, p.north,
                p.photo ? DbValue(std::string("/globe/photos/") + p.id + ".png") : DbValue(nullptr)});
    }
}

// One candidate answer with what ordering needs.
struct Candidate
{
    // The finished answer object. typedSearch moves it out once the order is settled, so the
    // fields below hold copies of what the sort needs.
    json::object hit;
    double lat = 0;
    double lon = 0;
    // The sort rank when the request has no position, lowest first. The coastal catalogue uses 4,
    // so it comes after buddies' sites at 3.
    int group = 0; // own, place, external, other without a position
    // The label after folding, so that case does not decide the order.
    std::string sortName;
    bool prefix = false; // the name starts with the query
};

// The text test shared by the layers of the typed search: true when the query occurs in one of the
// texts or in a name of the country. The texts are folded here, while the query must arrive
// folded.
bool matches(const std::string &query, std::initializer_list<std::string> texts, const std::string &countryCode)
{
    // An empty query matches everything. The search route does not rely on this, since it sends
    // empty queries to discover() or answers with an empty list.
    if (query.empty())
        return true;
    for (const std::string &text : texts) {
        if (folded(text).find(query) != std::string::npos)
            return true;
    }
    return countryMatches(countryCode, query);
}

// Builds a subtitle from its parts and skips the empty ones, so a missing region leaves no doubled
// separator: "Buddy", "" and "Egypt" give "Buddy · Egypt". All parts empty gives an empty text.
std::string joined(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string &part : parts) {
        if (part.empty())
            continue;
        if (!out.empty())
            out += " · ";
        out += part;
    }
    return out;
}

// Writes the box as "west,south,east,north" with the trailing zeros removed. The Egypt row gives
// "24.7,22,36.9,31.7".
std::string bboxText(double west, double south, double east, double north)
{
    const auto number = [](double v) {
        // std::to_string writes six decimals, so there is always a point that stops the trimming
        // before the whole part: 10.0 becomes "10.000000", then "10.", then "10", and not "1".
        std::string text = std::to_string(v);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text;
    };
    return number(west) + "," + number(south) + "," + number(east) + "," + number(north);
}

// Builds the answer for a catalogue row. The columns are read by position, so the row must come
// from a SELECT over catalogColumns. Both catalogue tables are read this way.
json::object catalogHit(const DbRow &row)
{
    // id, name, area, region, country_code, source, lat, lon, photo_url
    const std::string code = row.optText(4).value_or("");
    json::object o;
    o["kind"] = "site";
    o["site_id"] = row.text(0);
    o["layer"] = "external";
    o["label"] = row.text(1);
    // The area is left out of the subtitle, though the typed search does look through it. A search
    // for a town can therefore return sites whose text does not show the town.
    o["subtitle"] = joined({sourceName(row.text(5)), row.optText(3).value_or(""), englishCountry(code)});
    o["lat"] = row.real(6);
    o["lon"] = row.real(7);
    o["country_code"] = nonEmptyTextOrNull(code);
    o["region"] = nonEmptyTextOrNull(row.optText(3));
    o["external_source"] = row.text(5);
    o["photo_url"] = nonEmptyTextOrNull(row.optText(8));
    // A catalogue site is not tied to a diver's logbook here, so the count is a fixed 0 that keeps
    // the field present in all layers.
    o["dive_count"] = 0;
    return o;
}

// The order is a contract with catalogHit and with the loops that read columns 1 to 4, 6 and 7 by
// number. Add new columns at the end.
const char *catalogColumns = "id, name, area, region, country_code, source, lat, lon, photo_url";

// Builds the answer for a place together with what lies inside its box. It runs one query for the
// preview and one count per catalogue table, so calling it for many places costs three queries
// each. The row must follow placeColumns.
json::object placeHit(Server::Impl &server, const DbRow &row)
{
    // id, kind, name, region, country_code, lat, lon, west, south, east, north, photo_url
    const double west = row.real(7), south = row.real(8), east = row.real(9), north = row.real(10);
    const std::string code = row.text(4);
    json::array preview;
    // "photo_url IS NULL" is 0 for pictured sites, so they sort first, then by name. Dahab's box
    // holds five of the seeded sites, and the three shown are Blue Hole, Lighthouse Reef and The
    // Canyon, because The Bells and Eel Garden have no picture.
    for (const DbRow &site : server.db.query(std::string("SELECT ") + catalogColumns
                 + " FROM catalog_sites WHERE lat BETWEEN ? AND ? AND lon BETWEEN ? AND ? ORDER BY photo_url IS NULL, "
                   "name LIMIT 3",
             {south, north, west, east}))
        preview.push_back(catalogHit(site));
    std::int64_t count = 0;
    // The count covers both catalogues while the preview draws on catalog_sites alone, so
    // site_count can be larger than the preview suggests. The table names are literals from this
    // list, which is why they can be joined into the SQL.
    for (const char *table : {"catalog_sites", "catalog_coast_sites"}) {
        count += server.db
                     .one(std::string("SELECT COUNT(*) FROM ") + table
                             + " WHERE lat BETWEEN ? AND ? AND lon BETWEEN ? AND ?",
                         {south, north, west, east})
                     ->integer(0);
    }
    json::object o;
    o["kind"] = "place";
    o["place_kind"] = row.text(1);
    o["label"] = row.text(2);
    const std::string kind = row.text(1);
    // A country shows its number of sites, "1 dive site" or "5 dive sites", since its own name is
    // already the label. A region or city shows where it lies instead.
    if (kind == "country")
        o["subtitle"] = std::to_string(count) + (count == 1 ? " dive site" : " dive sites");
    else
        o["subtitle"] = joined({row.optText(3).value_or(""), englishCountry(code)});
    o["lat"] = row.real(5);
    o["lon"] = row.real(6);
    o["bbox"] = bboxText(west, south, east, north);
    o["country_code"] = code;
    o["region"] = nonEmptyTextOrNull(row.optText(3));
    o["site_count"] = count;
    o["photo_url"] = nonEmptyTextOrNull(row.optText(11));
    o["preview"] = std::move(preview);
    return o;
}

const char *placeColumns = "id, kind, name, region, country_code, lat, lon, west, south, east, north, photo_url";

// The diver's own sites that have a position. The text ends inside its WHERE clause so that
// discover can append further conditions and an ORDER BY. It takes one parameter, the owner.
// Column 8 is the number of dives at the site and column 9 the start of the latest one, counting
// from 1 as SQL does.
const char *ownSiteSql
    = "SELECT s.id, s.name, s.country_code, s.region, s.latitude, s.longitude, s.photo_url, "
      "(SELECT COUNT(*) FROM dives d WHERE d.owner_id = s.owner_id AND d.site_id = s.id), "
      "(SELECT MAX(d.started_ms) FROM dives d WHERE d.owner_id = s.owner_id AND d.site_id = s.id), s.created_at "
      "FROM sites s WHERE s.owner_id = ? AND s.latitude IS NOT NULL AND s.longitude IS NOT NULL";

// Builds the answer for a row of ownSiteSql, read by position from 0, so the dive count is column
// 7. The last two columns serve the ordering in discover and are not sent.
json::object ownHit(const DbRow &row)
{
    const std::string code = row.optText(2).value_or("");
    json::object o;
    o["kind"] = "site";
    o["site_id"] = row.text(0);
    o["layer"] = "own";
    o["label"] = row.text(1);
    o["subtitle"] = joined({row.optText(3).value_or(""), englishCountry(code)});
    o["lat"] = row.real(4);
    o["lon"] = row.real(5);
    o["country_code"] = nonEmptyTextOrNull(code);
    o["region"] = nonEmptyTextOrNull(row.optText(3));
    o["photo_url"] = nonEmptyTextOrNull(row.optText(6));
    o["dive_count"] = row.integer(7);
    return o;
}

} // namespace

// The sites other divers shared with this user, each with the sharer's name. It stands outside the
// unnamed namespace, so it can be linked from other files. Sites lacking a coordinate are left
// out, because otherHit sends both as numbers.
std::vector<DbRow> sharedSites(Server::Impl &server, const std::string &user)
{
    // The join asks that the sharer is also the site's owner, so a share naming someone else's
    // site yields nothing. TRIM removes the space left when one of the two names is missing. The
    // dive count is the owner's, not the viewer's.
    return server.db.query(
        "SELECT s.id, s.name, s.country_code, s.region, s.latitude, s.longitude, s.photo_url, "
        "TRIM(COALESCE(u.first_name, '') || ' ' || COALESCE(u.last_name, '')), "
        "(SELECT COUNT(*) FROM dives d WHERE d.owner_id = s.owner_id AND d.site_id = s.id) "
        "FROM shares sh JOIN sites s ON s.id = sh.target_id AND s.owner_id = sh.owner_id "
        "JOIN users u ON u.id = s.owner_id "
        "WHERE sh.grantee_id = ? AND sh.kind = 'site' AND s.latitude IS NOT NULL AND s.longitude IS NOT NULL",
        {user});
}

namespace {

// Builds the answer for a row of sharedSites. The subtitle carries the fixed word "Buddy", and the
// sharer's name goes out separately in buddy_name.
json::object otherHit(const DbRow &row)
{
    const std::string code = row.optText(2).value_or("");
    json::object o;
    o["kind"] = "site";
    o["site_id"] = row.text(0);
    o["layer"] = "other";
    o["label"] = row.text(1);
    o["subtitle"] = joined({"Buddy", row.optText(3).value_or(""), englishCountry(code)});
    o["lat"] = row.real(4);
    o["lon"] = row.real(5);
    o["country_code"] = nonEmptyTextOrNull(code);
    o["region"] = nonEmptyTextOrNull(row.optText(3));
    o["photo_url"] = nonEmptyTextOrNull(row.optText(6));
    o["buddy_name"] = row.text(7);
    o["dive_count"] = row.integer(8);
    return o;
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    // A text shorter than the prefix compares unequal, so no length check is needed. An empty
    // prefix fits every text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The typed search: every layer asked for and the places, nearest first with
// a position, else the diver's own first, then places, the catalogue and
// buddies' sites, each with names that start with the query first.
json::array typedSearch(Server::Impl &server, const std::string &user, const std::string &query,
    const std::vector<std::string> &layers, std::optional<double> lat, std::optional<double> lon, size_t limit)
{
    const auto wants
        = [&](const char *layer) { return std::find(layers.begin(), layers.end(), layer) != layers.end(); };
    std::vector<Candidate> found;
    // Takes what the sort needs out of the answer before moving it; the move has to come last,
    // because the lines above still read the object. The coordinates must have been stored as
    // doubles, or as_double throws.
    const auto add = [&](json::object hit, int group) {
        Candidate c;
        c.lat = hit["lat"].as_double();
        c.lon = hit["lon"].as_double();
        c.sortName = folded(std::string(hit["label"].as_string()));
        c.prefix = startsWith(c.sortName, query);
        c.group = group;
        c.hit = std::move(hit);
        found.push_back(std::move(c));
    };
    // The rows are filtered here and not in SQL, because the comparison runs on folded text.
    if (wants("own")) {
        for (const DbRow &row : server.db.query(ownSiteSql, {user})) {
            if (matches(query, {row.text(1), row.optText(3).value_or("")}, row.optText(2).value_or("")))
                add(ownHit(row), 0);
        }
    }
    // Places are searched whatever layers were asked for. placeHit runs its queries for each
    // match, including those the limit later cuts off.
    for (const DbRow &row : server.db.query(std::string("SELECT ") + placeColumns + " FROM globe_places")) {
        // A city is found by its name; a country by any of its names.
        if (matches(query, {row.text(2)}, row.text(1) == "country" ? row.text(4) : std::string()))
            add(placeHit(server, row), 1);
    }
    if (wants("external")) {
        for (const DbRow &row : server.db.query(std::string("SELECT ") + catalogColumns + " FROM catalog_sites")) {
            if (matches(query, {row.text(1), row.optText(2).value_or(""), row.optText(3).value_or("")},
                    row.optText(4).value_or("")))
                add(catalogHit(row), 2);
        }
        // The coastal catalogue by name only (its names carry their place),
        // after the named sites and buddies' sites: a town's name must not
        // bury its known sites under a hundred numbered reefs.
        for (const DbRow &row :
            server.db.query(std::string("SELECT ") + catalogColumns + " FROM catalog_coast_sites")) {
            if (folded(row.text(1)).find(query) != std::string::npos)
                add(catalogHit(row), 4);
        }
    }
    if (wants("other")) {
        for (const DbRow &row : sharedSites(server, user)) {
            if (matches(query, {row.text(1), row.optText(3).value_or(""), row.text(7)}, row.optText(2).value_or("")))
                add(otherHit(row), 3);
        }
    }
    // With a position the distance decides, and the groups play no part: a buddy's site 200 m away
    // comes before an own site 3 km away. Without one the group comes first. Equal candidates then
    // go by prefix and by name, and the stable sort keeps the order in which they were added.
    std::stable_sort(found.begin(), found.end(), [&](const Candidate &a, const Candidate &b) {
        if (lat && lon) {
            const double da = distanceMeters(*lat, *lon, a.lat, a.lon);
            const double db = distanceMeters(*lat, *lon, b.lat, b.lon);
            if (da != db)
                return da < db;
        } else if (a.group != b.group) {
            return a.group < b.group;
        }
        if (a.prefix != b.prefix)
            return a.prefix;
        return a.sortName < b.sortName;
    });
    json::array items;
    // The limit is applied after sorting, so it keeps the best candidates and not the first ones
    // found.
    for (size_t i = 0; i < found.size() && items.size() < limit; ++i)
        items.push_back(std::move(found[i].hit));
    return items;
}

// What an empty query offers at a position: the diver's last dive area, the
// catalogue sites nearby and the popular destinations.
json::array discover(Server::Impl &server, const std::string &user, double lat, double lon, size_t limit)
{
    json::array items;
    // Adds an answer marked with its section until the limit is reached; later ones are dropped
    // silently. The call order below is therefore the priority: with limit 5 and a last site, the
    // four nearby sites fill the list and no popular place fits.
    const auto push = [&](json::object hit, const char *section) {
        if (items.size() >= limit)
            return;
        hit["section"] = section;
        items.push_back(std::move(hit));
    };
    // The site of the latest dive, else the newest own site.
    std::optional<DbRow> last = server.db.one(std::string(ownSiteSql)
            + " AND EXISTS (SELECT 1 FROM dives d WHERE d.owner_id = s.owner_id AND d.site_id = s.id) "
              "ORDER BY 9 DESC LIMIT 1",
        {user});
    // A diver with sites but no dive at one of them gets the site created last. With no positioned
    // site at all, the section is simply absent.
    if (!last)
        last = server.db.one(std::string(ownSiteSql) + " ORDER BY s.created_at DESC LIMIT 1", {user});
    if (last)
        push(ownHit(*last), "last");

    // Each distance once, and only the nearest four sorted.
    std::vector<std::pair<double, DbRow>> catalogue;
    for (const char *table : {"catalog_sites", "catalog_coast_sites"}) {
        for (DbRow &row : server.db.query(std::string("SELECT ") + catalogColumns + " FROM " + table)) {
            const double d = distanceMeters(lat, lon, row.real(6), row.real(7));
            // The distance is worked out before the row is moved into the list, since the
            // arguments of the loop body read from it first.
            catalogue.emplace_back(d, std::move(row));
        }
    }
    // Limits the sort to what exists. With fewer than four rows the middle iterator would
    // otherwise lie past the end.
    const size_t nearby = std::min<size_t>(4, catalogue.size());
    std::partial_sort(catalogue.begin(), catalogue.begin() + std::ptrdiff_t(nearby), catalogue.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < nearby; ++i)
        push(catalogHit(catalogue[i].second), "nearby");

    // Popular: the pictured cities and regions with the most catalogue sites.
    std::vector<json::object> popular;
    for (const DbRow &row : server.db.query(std::string("SELECT ") + placeColumns
             + " FROM globe_places WHERE kind != 'country' AND photo_url IS NOT NULL"))
        popular.push_back(placeHit(server, row));
    // site_count is compared as int64, the type placeHit stores. Equal counts keep the order of
    // the query.
    std::stable_sort(popular.begin(), popular.end(), [](const json::object &a, const json::object &b) {
        return a.at("site_count").as_int64() > b.at("site_count").as_int64();
    });
    for (size_t i = 0; i < popular.size() && i < 4; ++i)
        push(std::move(popular[i]), "popular");
    return items;
}

// Splits the comma-separated layer names, trimmed and in lower case, and drops empty ones: "own,
// Other,," gives "own" and "other". An unknown name stays in the list but selects nothing in
// typedSearch.
std::vector<std::string> layerList(const std::string &text)
{
    std::vector<std::string> layers;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma the end of the text serves as one. The next start then lies past
        // the end, which finishes the loop; the last name is still taken.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string layer = trimmed(text.substr(start, comma - start));
        if (!layer.empty())
            layers.push_back(lower(layer));
        start = comma + 1;
    }
    return layers;
}

// A small picture that stands for a photo: a sea gradient whose colours
// follow the name, with a lighter reef band.
std::string generatedPhoto(const std::string &name)
{
    // A 32-bit FNV-1a hash over the bytes of the name, with unsigned wrap-around. The same name
    // thus always gives the same colours, and nothing has to be stored.
    std::uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    const int width = 224, height = 144;
    // A fraction from 0 up to just below 1, which shifts the colours, the reef's brightness and
    // the phase of its edge.
    const double hue = (hash % 360) / 360.0;
    std::string raw;
    // One byte in front of each row plus three per pixel: 144 rows of 673 bytes, 96912 in all.
    raw.reserve(size_t(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        // PNG puts a filter byte before each row, and 0 means the pixels follow unfiltered.
        raw += char(0);
        const double depth = double(y) / height;
        for (int x = 0; x < width; ++x) {
            // The reef's upper edge, as a share of the height. The two waves move it between 0.60
            // and 0.84, so each column has water at the top and reef at the bottom.
            const double reef = 0.72 + 0.08 * std::sin(x / 11.0 + hue * 6.28) + 0.04 * std::sin(x / 3.7);
            const bool onReef = depth > reef;
            // Water darkens with depth while the reef has one even light. With hue 0 the top row
            // is (18, 180, 229) and the reef (88, 66, 49).
            const double light = onReef ? 0.55 + 0.2 * hue : 0.9 - 0.6 * depth;
            const int r = int(std::clamp((onReef ? 160 + 60 * hue : 20 + 40 * hue) * light, 0.0, 255.0));
            const int g = int(std::clamp((onReef ? 120.0 : 120 + 80 * (1 - depth)) * light, 0.0, 255.0));
            const int b = int(std::clamp((onReef ? 90.0 : 200 + 55 * (1 - depth)) * light, 0.0, 255.0));
            raw += char(r);
            raw += char(g);
            raw += char(b);
        }
    }
    return pngFromRows(width, height, 3, raw);
}

} // namespace

// Gives the demo user a few sites shared by another seeded diver, so that the "other" layer has
// something to show. The user must exist already; the sharer is obtained first, because both
// tables need that id.
void seedDemoSharedSites(Server::Impl &server, const std::string &demoUserId)
{
    const std::string sharer = ensureSeededDiver(server, kSiteSharingDiver);
    std::lock_guard lock(server.db.mutex());
    struct Seed
    {
        const char *id, *name, *country, *region;
        double lat, lon;
    };
    // Fixed ids, so the seed stays one copy however often it runs.
    const Seed seeds[] = {
        {"shared-mara-golden-blocks", "Golden Blocks, Dahab", "EG", "South Sinai", 28.5370, 34.5260},
        {"shared-mara-moray-garden", "Moray Garden", "EG", "South Sinai", 28.4790, 34.5110},
        {"shared-mara-gorgonia", "Gorgonia Beach", "EG", "Red Sea", 25.3800, 34.7300},
        {"shared-mara-stavnsfjord", "Stavnsfjord", "DK", "Samsø", 55.8960, 10.6520},
    };
    for (const Seed &seed : seeds) {
        server.db.run("INSERT OR IGNORE INTO sites(id, owner_id, name, country_code, region, water_type, latitude, "
                      "longitude, created_at) VALUES (?, ?, ?, ?, ?, 'salt', ?, ?, ?)",
            {std::string(seed.id), sharer, std::string(seed.name), std::string(seed.country), std::string(seed.region),
                seed.lat, seed.lon, server.now()});
        // The kind 'site' and the sharer as owner are what sharedSites joins on. Without this row
        // the site would stay visible to its owner alone.
        server.db.run("INSERT OR IGNORE INTO shares(owner_id, grantee_id, kind, target_id, created_at) "
                      "VALUES (?, ?, 'site', ?, ?)",
            {sharer, demoUserId, std::string(seed.id), server.now()});
    }
}

// Sets up the tables before the routes that read them, and registers the globe's layer routes as
// well.
void registerGlobeSearchRoutes(Server::Impl &s)
{
    migrateGlobeSearch(s);
    registerGlobeLayerRoutes(s);

    s.route("GET", "/globe/search", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // Folded once here, because matches() and the prefix test compare it with folded text. A
        // query of blanks becomes empty and leads to discover().
        const std::string query = folded(trimmed(ctx.query("q")));
        std::optional<double> lat = queryNumber(ctx, "lat");
        std::optional<double> lon = queryNumber(ctx, "lon");
        if (lat && lon && (std::abs(*lat) > 90 || std::abs(*lon) > 180)) {
            ctx.error(422, "lat and lon must be a position on earth");
            return;
        }
        // Half a position is treated as none, so the code below never measures from a single
        // coordinate.
        if (!lat || !lon) {
            lat.reset();
            lon.reset();
        }
        size_t limit = 12;
        // Brought into 1 to 50, then cut to a whole number: 0 gives 1, 200 gives 50 and 7.9 gives
        // 7.
        if (const std::optional<double> asked = queryNumber(ctx, "limit"))
            limit = size_t(std::clamp(*asked, 1.0, 50.0));
        std::vector<std::string> layers = layerList(ctx.query("layers"));
        // A missing or empty parameter means all layers. The test looks at the raw text, so ","
        // does not count as empty and leaves only the places.
        if (ctx.query("layers").empty())
            layers = {"own", "external", "other"};
        // One lock for the whole search, so its many queries see the same data as far as other
        // writers take this mutex.
        std::lock_guard lock(server.db.mutex());
        json::array items;
        // An empty query without a position has nothing to offer and answers 200 with an empty
        // list.
        if (!query.empty())
            items = typedSearch(server, *user, query, layers, lat, lon, limit);
        else if (lat && lon)
            items = discover(server, *user, *lat, *lon, limit);
        ctx.json(200, json::object{{"items", std::move(items)}});
    });

    // The catalogue's pictures are public, as the flag images are.
    s.route("GET", "/globe/photos/:file", [](Server::Impl &, Ctx &ctx) {
        // The whole name must match, so slashes, dots and capitals are refused. The pattern is
        // static and compiled once. A name that fits gets a picture even when no site or place has
        // it.
        static const std::regex name("[a-z0-9-]{1,80}\\.png");
        const std::string file = ctx.params["file"];
        if (!std::regex_match(file, name)) {
            ctx.error(404, "not_found");
            return;
        }
        ctx.contentType = "image/png";
        // A picture depends on nothing but its name, so a client may keep it for a day without
        // asking again.
        ctx.headers.emplace_back("Cache-Control", "public, max-age=86400");
        ctx.body = generatedPhoto(file);
    });
}

} // namespace localapi
