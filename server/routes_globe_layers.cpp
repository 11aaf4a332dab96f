// The globe's layers: GET /globe/markers and GET /globe/temperature, and the
// coastal catalogue that gives the world view its scale.
//
// Markers come from three tables: "own" is the diver's sites (dive count,
// last dive, first dive photo), "external" the site catalogue (the named
// sites and the coastal catalogue), "other" the sites linked buddies share
// with the diver. Pins are grouped per layer on a grid whose cells follow the
// box's span and the density asked for; a cluster stands for every site of
// its cell, not only those inside the box, so its id, its count and its
// members do not change as the view pans.

#include "data/checked_round.h"
#include "globe_routes.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

namespace localapi {

namespace {

// ---- The coastal catalogue ----

constexpr int kCoastSites = 20000;

// A fixed generator, so every database gets the same sites.
struct SplitMix
{
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return double(next() >> 11) / double(1ull << 53); }
};

struct GazetteerPlace
{
    std::string label, countryCode, region, climate;
    double lat, lon;
};

const char *compassWord(double fromLat, double fromLon, double lat, double lon)
{
    static const char *const words[]
        = {"east", "north-east", "north", "north-west", "west", "south-west", "south", "south-east"};
    const double dx = (lon - fromLon) * std::cos(fromLat * std::numbers::pi / 180);
    const double angle = std::atan2(lat - fromLat, dx); // 0 is east, counter-clockwise
    const int sector = (clampedRound<int>(angle / (std::numbers::pi / 4)) + 8) % 8;
    return words[sector];
}

double rounded(double value, double step)
{
    return std::round(value / step) * step;
}

// Some 20,000 catalogue sites around the gazetteer's places by the sea (a
// place whose climate has a sea temperature), within about 35 km of it, each
// named after the place nearest to it: "Dahab, north reef 3". Seeded once per
// database, in one transaction.
void seedCoastCatalogue(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS catalog_coast_sites (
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
CREATE INDEX IF NOT EXISTS catalog_coast_sites_lat ON catalog_coast_sites(lat);
CREATE INDEX IF NOT EXISTS catalog_sites_lat ON catalog_sites(lat);
)SQL");
    std::lock_guard lock(server.db.mutex());
    if (server.db.one("SELECT 1 FROM catalog_coast_sites LIMIT 1"))
        return;
    std::vector<GazetteerPlace> places;
    for (const DbRow &row :
        server.db.query("SELECT label, country_code, region, climate, lat, lon FROM gazetteer ORDER BY label"))
        places.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.real(4), row.real(5)});
    std::set<std::string> seaClimates;
    for (const DbRow &row : server.db.query("SELECT DISTINCT climate FROM climate_normals WHERE sea_c IS NOT NULL"))
        seaClimates.insert(row.text(0));
    std::vector<const GazetteerPlace *> coast;
    for (const GazetteerPlace &place : places) {
        if (seaClimates.count(place.climate))
            coast.push_back(&place);
    }
    if (coast.empty())
        return;

    static const char *const features[] = {"reef", "wall", "pinnacle", "garden", "drift", "bommie", "slope", "wreck"};
    static const char *const sources[] = {"catalog", "opendivemap", "quornelby"};
    SplitMix random{0x4b657374726f7661ull};
    std::map<std::string, int> numbers;
    std::vector<std::vector<DbValue>> rows;
    rows.reserve(kCoastSites);
    for (int i = 0; i < kCoastSites; ++i) {
        const GazetteerPlace &around = *coast[size_t(i) % coast.size()];
        const double angle = random.unit() * 2 * std::numbers::pi;
        const double reach = 0.03 + random.unit() * 0.29;
        const double lat = rounded(std::clamp(around.lat + reach * std::sin(angle), -89.0, 89.0), 0.0001);
        double lon = around.lon + reach * std::cos(angle) / std::cos(around.lat * std::numbers::pi / 180);
        lon = rounded(lon > 180 ? lon - 360 : lon < -180 ? lon + 360 : lon, 0.0001);
        const GazetteerPlace *nearest = nullptr;
        double best = 0;
        const double lonScale = std::cos(lat * std::numbers::pi / 180);
        for (const GazetteerPlace &place : places) {
            const double dx = (lon - place.lon) * lonScale;
            const double d = dx * dx + (lat - place.lat) * (lat - place.lat);
            if (!nearest || d < best) {
                nearest = &place;
                best = d;
            }
        }
        const std::string stem = nearest->label + ", " + compassWord(nearest->lat, nearest->lon, lat, lon) + " "
            + features[random.next() % std::size(features)];
        const int number = ++numbers[stem];
        char id[32];
        std::snprintf(id, sizeof id, "cat-coast-%05d", i);
        rows.push_back({std::string(id), stem + " " + std::to_string(number), nearest->label, nearest->region,
            nearest->countryCode, std::string(sources[size_t(i) % std::size(sources)]), lat, lon, nullptr});
    }
    // Many rows per statement: one statement per row would prepare 20,000
    // times on every start of a fresh database.
    constexpr size_t rowsPerStatement = 200;
    Db::Transaction transaction(server.db);
    for (size_t first = 0; first < rows.size(); first += rowsPerStatement) {
        const size_t end = std::min(rows.size(), first + rowsPerStatement);
        std::string sql = "INSERT OR IGNORE INTO catalog_coast_sites(id, name, area, region, country_code, source, "
                          "lat, lon, photo_url) VALUES ";
        std::vector<DbValue> values;
        values.reserve((end - first) * 9);
        for (size_t i = first; i < end; ++i) {
            sql += i == first ? "(?, ?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?, ?)";
            for (DbValue &value : rows[i])
                values.push_back(std::move(value));
        }
        server.db.run(sql, values);
    }
    transaction.commit();
}

// ---- Markers ----

struct Box
{
    double west = -180, south = -90, east = 180, north = 90;

    bool wraps() const { return west > east; }
    double lonSpan() const { return wraps() ? 360 - (west - east) : east - west; }
    bool containsLon(double lon) const { return wraps() ? lon >= west || lon <= east : lon >= west && lon <= east; }
};

std::optional<Box> parseBox(const std::string &text)
{
    double v[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string::npos)
            return std::nullopt;
        const std::string part = trimmed(text.substr(start, comma - start));
        char *end = nullptr;
        v[i] = std::strtod(part.c_str(), &end);
        if (part.empty() || end != part.c_str() + part.size() || !std::isfinite(v[i]))
            return std::nullopt;
        start = comma + 1;
    }
    const Box box{v[0], v[1], v[2], v[3]};
    if (std::abs(box.west) > 180 || std::abs(box.east) > 180 || std::abs(box.south) > 90 || std::abs(box.north) > 90
        || box.south > box.north)
        return std::nullopt;
    return box;
}

// One site as a pin: what clustering needs, and what its own marker shows.
struct Pin
{
    std::string id;
    double lat = 0, lon = 0;
    std::string label, region, countryCode;
    std::int64_t dives = 0;
    std::optional<std::string> photo, lastDive, source, buddy;
};

// Built only for the pins shown one by one: a world view groups thousands.
json::object markerOf(const Pin &pin, const std::string &layer, bool compact)
{
    json::object m;
    m["site_id"] = pin.id;
    m["layer"] = layer;
    m["lat"] = pin.lat;
    m["lon"] = pin.lon;
    m["label"] = pin.label;
    m["dive_count"] = pin.dives;
    m["photo_url"] = compact ? json::value(nullptr) : nonEmptyTextOrNull(pin.photo);
    m["clustered"] = 1;
    if (layer == "own")
        m["last_dive_at"] = nonEmptyTextOrNull(pin.lastDive);
    m["country_code"] = nonEmptyTextOrNull(pin.countryCode);
    m["region"] = nonEmptyTextOrNull(pin.region);
    if (layer == "external")
        m["external_source"] = nonEmptyTextOrNull(pin.source);
    if (layer == "other")
        m["buddy_name"] = nonEmptyTextOrNull(pin.buddy);
    return m;
}

Pin pinOf(const DbRow &row, std::int64_t dives, std::optional<std::string> photo)
{
    // Every row starts with id, name, country_code, region, lat, lon.
    Pin pin;
    pin.id = row.text(0);
    pin.label = row.text(1);
    pin.countryCode = row.optText(2).value_or("");
    pin.region = row.optText(3).value_or("");
    pin.lat = row.real(4);
    pin.lon = row.real(5);
    pin.dives = dives;
    pin.photo = std::move(photo);
    return pin;
}

// The sites of a layer whose latitude lies in [south, north]; longitudes are
// filtered by the caller (a box may cross the date line).
std::vector<Pin> layerPins(
    Server::Impl &server, const std::string &user, const std::string &layer, double south, double north)
{
    std::vector<Pin> pins;
    if (layer == "own") {
        for (const DbRow &row : server.db.query(
                 "SELECT s.id, s.name, s.country_code, s.region, s.latitude, s.longitude, "
                 "(SELECT COUNT(*) FROM dives d WHERE d.owner_id = s.owner_id AND d.site_id = s.id), "
                 "(SELECT MAX(d.started_ms) FROM dives d WHERE d.owner_id = s.owner_id AND d.site_id = s.id), "
                 "COALESCE(s.photo_url, (SELECT '/media/' || l.media_id || '/content' FROM dives d "
                 "JOIN media_links l ON l.entity_type = 'dive' AND l.entity_id = d.id AND l.role = 'gallery' "
                 "JOIN media m ON m.id = l.media_id AND m.content_type LIKE 'image/%' "
                 "WHERE d.owner_id = s.owner_id AND d.site_id = s.id ORDER BY d.started_ms, l.rowid LIMIT 1)) "
                 "FROM sites s WHERE s.owner_id = ? AND s.latitude BETWEEN ? AND ? AND s.longitude IS NOT NULL",
                 {user, south, north})) {
            Pin pin = pinOf(row, row.integer(6), row.optText(8));
            if (!row.isNull(7))
                pin.lastDive = isoInstant(row.integer(7) / 1000);
            pins.push_back(std::move(pin));
        }
    } else if (layer == "external") {
        for (const char *table : {"catalog_sites", "catalog_coast_sites"}) {
            for (const DbRow &row : server.db.query(std::string("SELECT id, name, country_code, region, lat, lon, "
                                                                "source, photo_url FROM ")
                         + table + " WHERE lat BETWEEN ? AND ?",
                     {south, north})) {
                Pin pin = pinOf(row, 0, row.optText(7));
                pin.source = row.text(6);
                pins.push_back(std::move(pin));
            }
        }
    } else if (layer == "other") {
        // id, name, country_code, region, lat, lon, photo_url, buddy name, dives
        for (const DbRow &row : sharedSites(server, user)) {
            if (row.real(4) < south || row.real(4) > north)
                continue;
            Pin pin = pinOf(row, row.integer(8), row.optText(6));
            pin.buddy = row.text(7);
            pins.push_back(std::move(pin));
        }
    }
    return pins;
}

// A cell of the grid of a level: 360 / 2^level degrees on each side, counted
// from 180° west and 90° south.
struct Cell
{
    int level = 0;
    std::int64_t x = 0, y = 0;

    double size() const { return 360.0 / double(std::int64_t(1) << level); }
    static Cell of(int level, double lat, double lon)
    {
        Cell c{level, 0, 0};
        const double s = c.size();
        c.x = clampedRound<std::int64_t>(std::floor((lon + 180) / s));
        c.y = clampedRound<std::int64_t>(std::floor((lat + 90) / s));
        return c;
    }
    std::string id(const std::string &layer) const
    {
        return "g" + std::to_string(level) + ":" + layer + ":" + std::to_string(x) + ":" + std::to_string(y);
    }
    bool contains(double lat, double lon) const
    {
        const Cell at = of(level, lat, lon);
        return at.x == x && at.y == y;
    }
    friend bool operator<(const Cell &a, const Cell &b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); }
};

constexpr int kMaxLevel = 20;

std::optional<std::pair<Cell, std::string>> parseClusterId(const std::string &text)
{
    // g<level>:<layer>:<x>:<y>
    if (text.size() < 2 || text[0] != 'g')
        return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 1;
    while (true) {
        const size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() != 4)
        return std::nullopt;
    const auto integer = [](const std::string &part) -> std::optional<std::int64_t> {
        if (part.empty() || part.size() > 12 || !std::all_of(part.begin(), part.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return std::nullopt;
        return std::stoll(part);
    };
    const auto level = integer(parts[0]), x = integer(parts[2]), y = integer(parts[3]);
    if (!level || !x || !y || *level > kMaxLevel)
        return std::nullopt;
    return std::make_pair(Cell{int(*level), *x, *y}, parts[1]);
}

template <typename Key> std::string mostCommon(const std::vector<const Pin *> &pins, Key key)
{
    std::map<std::string, int> counts;
    for (const Pin *pin : pins) {
        if (!(pin->*key).empty())
            ++counts[pin->*key];
    }
    std::string best;
    int most = 0;
    for (const auto &[text, count] : counts) {
        if (count > most) {
            best = text;
            most = count;
        }
    }
    return best;
}

// The pins of one layer, grouped per cell of the level: a cell with one site
// gives that site's marker, a cell with more a cluster marker.
// A cluster's level as the app reads it, by how much of the world its cell
// spans: 0 for a cell wider than 20 degrees (a country or more, shown on the
// globe), 1 up to about 11 degrees (a region), then 2 and up for closer cells.
// The grid level stays in the cluster's id.
int spanLevelOf(int gridLevel)
{
    return gridLevel <= 4 ? 0 : gridLevel <= 6 ? 1 : gridLevel - 5;
}

void appendClustered(json::array &items, const std::string &layer, int level, std::vector<Pin> &pins, bool compact)
{
    std::map<Cell, std::vector<const Pin *>> cells;
    for (const Pin &pin : pins)
        cells[Cell::of(level, pin.lat, pin.lon)].push_back(&pin);
    for (auto &[cell, members] : cells) {
        std::sort(members.begin(), members.end(), [](const Pin *a, const Pin *b) { return a->id < b->id; });
        if (members.size() == 1) {
            items.push_back(markerOf(*members.front(), layer, compact));
            continue;
        }
        double lat = 0, lon = 0;
        std::int64_t dives = 0;
        std::optional<std::string> photo;
        for (const Pin *pin : members) {
            lat += pin->lat;
            lon += pin->lon;
            dives += pin->dives;
            if (!photo && pin->photo)
                photo = pin->photo;
        }
        const std::string region = mostCommon(members, &Pin::region);
        const std::string country = mostCommon(members, &Pin::countryCode);
        json::object m;
        m["site_id"] = cell.id(layer);
        m["layer"] = layer;
        m["lat"] = lat / double(members.size());
        m["lon"] = lon / double(members.size());
        const std::string label = !region.empty() ? region : !country.empty() ? country : members.front()->label;
        m["label"] = compact ? std::string() : label;
        m["dive_count"] = dives;
        m["photo_url"] = compact ? json::value(nullptr) : nonEmptyTextOrNull(photo);
        m["clustered"] = std::int64_t(members.size());
        m["cluster_id"] = cell.id(layer);
        m["cluster_level"] = spanLevelOf(level);
        m["parent_id"]
            = level > 0 ? json::value(Cell{level - 1, cell.x / 2, cell.y / 2}.id(layer)) : json::value(nullptr);
        m["country_code"] = nonEmptyTextOrNull(country);
        m["region"] = nonEmptyTextOrNull(region);
        items.push_back(std::move(m));
    }
}

bool isServedLayer(const std::string &layer)
{
    return layer == "own" || layer == "external" || layer == "other";
}

// ---- Temperature ----

// The climate table holds sea-surface values only: a depth band is the
// surface value less this much per band below it (0-10 m one band, 30+ four).
constexpr double kDropPerDepthBand = 1.0;
constexpr double kTempCellDegrees = 2.0;

std::optional<int> depthBand(const std::string &depth)
{
    static const char *const bands[] = {"surface", "0-10", "10-20", "20-30", "30+"};
    for (int i = 0; i < int(std::size(bands)); ++i) {
        if (depth == bands[i])
            return i;
    }
    return std::nullopt;
}

std::pair<double, double> tempCellCentre(double lat, double lon)
{
    const auto centre
        = [](double v) { return std::floor(v / kTempCellDegrees) * kTempCellDegrees + kTempCellDegrees / 2; };
    return {centre(lat), centre(lon)};
}

int currentMonth(const Server::Impl &server)
{
    const std::time_t now = std::time_t(server.now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    return utc.tm_mon + 1;
}

struct TempSum
{
    double sum = 0;
    std::int64_t count = 0;
};

json::array tempCells(const std::map<std::pair<double, double>, TempSum> &cells, const Box &box, const char *mode,
    const char *kind, const std::string &depth, double drop, bool countDives)
{
    json::array items;
    for (const auto &[centre, total] : cells) {
        if (centre.first < box.south || centre.first > box.north || !box.containsLon(centre.second))
            continue;
        items.push_back(json::object{{"lat", centre.first}, {"lon", centre.second},
            {"celsius", std::round((total.sum / double(total.count) - drop) * 10) / 10}, {"mode", mode}, {"kind", kind},
            {"dive_count", countDives ? total.count : 0}, {"depth", depth}});
    }
    return items;
}

} // namespace

void registerGlobeLayerRoutes(Server::Impl &s)
{
    seedCoastCatalogue(s);

    // Query: bbox (west,south,east,north; west above east crosses the date
    // line), layers, density (grid cells this many times finer), own_bundle
    // and other_bundle (that layer's cells 2^n times coarser), compact (no
    // photos, clusters without labels), cluster=0 (single sites only) and
    // cluster_id (only that cluster's sites).
    s.route("GET", "/globe/markers", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::optional<Box> box = parseBox(ctx.query("bbox"));
        if (!box) {
            ctx.error(422, "bbox must be west,south,east,north in degrees");
            return;
        }
        double density = 1.0;
        if (const std::optional<double> asked = queryNumber(ctx, "density"))
            density = std::clamp(*asked, 0.05, 20.0);
        const auto bundle = [&](const char *name) {
            const std::optional<double> asked = queryNumber(ctx, name);
            return asked ? int(std::clamp(*asked, 0.0, 10.0)) : 0;
        };
        const int ownBundle = bundle("own_bundle"), otherBundle = bundle("other_bundle");
        const bool compact = ctx.query("compact") == "true";
        const bool cluster = ctx.query("cluster") != "0";
        const std::string clusterId = trimmed(ctx.query("cluster_id"));

        std::vector<std::string> layers;
        json::array skipped;
        {
            const std::string text = ctx.query("layers");
            size_t start = 0;
            while (start <= text.size()) {
                const size_t comma = std::min(text.find(',', start), text.size());
                const std::string layer = lower(trimmed(text.substr(start, comma - start)));
                start = comma + 1;
                if (layer.empty() || std::find(layers.begin(), layers.end(), layer) != layers.end())
                    continue;
                layers.push_back(layer);
                if (!isServedLayer(layer))
                    skipped.push_back(json::value(layer));
            }
        }
        const double span = std::max({box->lonSpan(), box->north - box->south, 1e-6});
        const int baseLevel = clampedRound<int>(std::log2(360.0 / span * density * 8));

        std::lock_guard lock(server.db.mutex());
        json::array items;
        if (!clusterId.empty()) {
            // One cluster's sites within the box.
            const auto parsed = parseClusterId(clusterId);
            if (parsed && isServedLayer(parsed->second)
                && std::find(layers.begin(), layers.end(), parsed->second) != layers.end()) {
                const Cell cell = parsed->first;
                const double size = cell.size();
                const double south = double(cell.y) * size - 90;
                std::vector<Pin> pins = layerPins(server, *user, parsed->second, south, south + size);
                // The cluster's own sites that lie in the box asked for.
                std::erase_if(pins, [&](const Pin &pin) {
                    return !cell.contains(pin.lat, pin.lon) || pin.lat < box->south || pin.lat > box->north
                        || !box->containsLon(pin.lon);
                });
                std::sort(pins.begin(), pins.end(), [](const Pin &a, const Pin &b) { return a.id < b.id; });
                if (cluster && cell.level < kMaxLevel)
                    appendClustered(items, parsed->second, cell.level + 1, pins, compact);
                else {
                    for (const Pin &pin : pins)
                        items.push_back(markerOf(pin, parsed->second, compact));
                }
            }
        } else {
            for (const std::string &layer : layers) {
                if (!isServedLayer(layer))
                    continue;
                const int level = std::clamp(baseLevel
                        - (layer == "own"          ? ownBundle
                                : layer == "other" ? otherBundle
                                                   : 0),
                    0, kMaxLevel);
                const double size = 360.0 / double(std::int64_t(1) << level);
                // Whole cells: the rows of every cell the box touches.
                const double south = cluster ? std::floor((box->south + 90) / size) * size - 90 : box->south;
                const double north = cluster ? (std::floor((box->north + 90) / size) + 1) * size - 90 : box->north;
                std::vector<Pin> pins = layerPins(server, *user, layer, south, north);
                if (cluster) {
                    // Keep the sites of every cell whose columns meet the box.
                    std::erase_if(pins, [&](const Pin &pin) {
                        const double west = double(Cell::of(level, pin.lat, pin.lon).x) * size - 180;
                        const double east = west + size;
                        return box->wraps() ? east < box->west && west > box->east
                                            : east < box->west || west > box->east;
                    });
                    appendClustered(items, layer, level, pins, compact);
                } else {
                    std::erase_if(pins, [&](const Pin &pin) { return !box->containsLon(pin.lon); });
                    std::sort(pins.begin(), pins.end(), [](const Pin &a, const Pin &b) { return a.id < b.id; });
                    for (const Pin &pin : pins)
                        items.push_back(markerOf(pin, layer, compact));
                }
            }
        }
        ctx.json(200, json::object{{"items", std::move(items)}, {"skipped_layers", std::move(skipped)}});
    });

    // Query: bbox, mode ("sst", "air" or "own"), days (own and logged dives
    // of that many days back; 0 or none: all), depth ("surface", "0-10",
    // "10-20", "20-30", "30+"). Cells lie on a 2° grid. "sst" and "air" come
    // from this month's climate normals of the gazetteer's places; "sst" with
    // days gives the diver's logged water temperatures of those days (kind
    // "dives") where there are any; "own" the diver's own logged water.
    s.route("GET", "/globe/temperature", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::optional<Box> box = parseBox(ctx.query("bbox"));
        const std::string mode = trimmed(ctx.query("mode"));
        std::string depth = trimmed(ctx.query("depth"));
        if (depth.empty())
            depth = "surface";
        const std::optional<int> band = depthBand(depth);
        if (!box || !band || (mode != "sst" && mode != "air" && mode != "own")) {
            ctx.error(422, "bbox, mode and depth must be known values");
            return;
        }
        const std::int64_t days = std::int64_t(std::max(0.0, queryNumber(ctx, "days").value_or(0)));
        const double drop = *band * kDropPerDepthBand;
        std::lock_guard lock(server.db.mutex());

        const auto loggedCells = [&] {
            std::map<std::pair<double, double>, TempSum> cells;
            const std::int64_t since = days > 0 ? (server.now() - days * 86400) * 1000 : 0;
            for (const DbRow &row :
                server.db.query("SELECT s.latitude, s.longitude, json_extract(d.body, '$.water_temp_c') FROM dives d "
                                "JOIN sites s ON s.id = d.site_id AND s.owner_id = d.owner_id WHERE d.owner_id = ? AND "
                                "d.started_ms >= ? AND s.latitude IS NOT NULL AND s.longitude IS NOT NULL AND "
                                "json_type(d.body, '$.water_temp_c') IN ('integer', 'real')",
                    {*user, since})) {
                TempSum &cell = cells[tempCellCentre(row.real(0), row.real(1))];
                cell.sum += row.real(2);
                ++cell.count;
            }
            return cells;
        };
        json::array items;
        if (mode == "own") {
            items = tempCells(loggedCells(), *box, "sst", "own", depth, drop, true);
        } else {
            std::map<std::pair<double, double>, TempSum> normals;
            for (const DbRow &row :
                server.db.query(std::string("SELECT g.lat, g.lon, c.") + (mode == "air" ? "air_c" : "sea_c")
                        + " FROM gazetteer g JOIN climate_normals c ON c.climate = g.climate AND c.month = ? "
                          "WHERE c."
                        + (mode == "air" ? "air_c" : "sea_c") + " IS NOT NULL",
                    {std::int64_t(currentMonth(server))})) {
                TempSum &cell = normals[tempCellCentre(row.real(0), row.real(1))];
                cell.sum += row.real(2);
                ++cell.count;
            }
            if (mode == "air") {
                items = tempCells(normals, *box, "air", "meteo", "surface", 0, false);
            } else {
                std::map<std::pair<double, double>, TempSum> logged;
                if (days > 0)
                    logged = loggedCells();
                for (const auto &[centre, total] : logged)
                    normals.erase(centre);
                items = tempCells(normals, *box, "sst", "meteo", depth, drop, false);
                for (json::value &cell : tempCells(logged, *box, "sst", "dives", depth, drop, true))
                    items.push_back(std::move(cell));
            }
        }
        ctx.json(200, json::object{{"items", std::move(items)}});
    });
}

} // namespace localapi
