// The map-imagery service in miniature: 256-pixel Web-Mercator tiles under
// the service's REST paths, in its z/y/x order, for zooms 0 to 16.
//   World_Street_Map: land, sea, the coast line and a faint graticule, drawn
//   from Natural Earth's 1:50m land and coastline polygons;
//   World_Imagery: NASA's Blue Marble picture reprojected to Web-Mercator.
// Both come from Debian's marble-qt-data (only its data files). Without them
// the tiles show a plain generated land and sea, and the log says so once.

#include "crypto.h"
#include "data/checked_round.h"
#include "map_tile_data.h"
#include "server_internal.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <list>
#include <mutex>
#include <numbers>

namespace localapi {

namespace {

constexpr int kTile = 256;
// At zoom 16 there are 65536 tiles along each axis, so pixel positions reach about 16.8 million,
// well within an int.
constexpr int kMaxZoom = 16;
// Rendered tiles kept, newest first; a tile is a few to some tens of KiB.
constexpr std::size_t kCacheTiles = 512;
// 24 MiB of PNG data; keys and list nodes are not counted. With all 512 tiles held this allows 48
// KiB each on average, and larger tiles make this limit bite first.
constexpr std::size_t kCacheBytes = 24u << 20;

struct Rgb
{
    std::uint8_t r, g, b;
};

// Street map colours. The imagery fallback has its own pair inside imagery().
constexpr Rgb kSea{170, 211, 223};
constexpr Rgb kLand{242, 239, 233};
constexpr Rgb kCoast{120, 160, 184};
constexpr Rgb kGraticule{96, 120, 140};

// Latitude of a world pixel row, from the top of the Mercator square.
double latitudeOf(double worldY, double world)
{
    // Inverse of worldYOf. Row 0 gives about 85.05 degrees, the middle row gives 0 and the bottom
    // row about -85.05.
    return std::atan(std::sinh(std::numbers::pi * (1 - 2 * worldY / world))) * 180 / std::numbers::pi;
}

double worldYOf(double latitude, double world)
{
    // The Mercator projection runs to infinity at the poles, so latitudes are first clamped to
    // where the square map ends. In a world of 256 pixels the equator lands on 128 and anything
    // north of the limit on row 0.
    const double phi = std::clamp(latitude, -85.05112878, 85.05112878) * std::numbers::pi / 180;
    return (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / std::numbers::pi) / 2 * world;
}

// A rough world for a machine without the data package: a few oval
// continents, enough to tell land from sea.
bool generatedLand(double longitude, double latitude)
{
    // Centre and radii in degrees.
    struct Oval
    {
        double lon, lat, rLon, rLat;
    };
    static constexpr Oval ovals[] = {
        {-100, 45, 35, 22},
        {-60, -15, 20, 30},
        {20, 5, 25, 32},
        {80, 45, 60, 22},
        {135, -25, 20, 12},
        {-40, 72, 15, 10},
        {0, -80, 180, 10},
    };
    // A point is land when its distance, scaled by the radii, is at most 1. For 0, 0 the third
    // oval gives dx -0.8 and dy about -0.16, a sum near 0.66, so it is land. Longitudes do not
    // wrap here, which works because no oval reaches past 180 degrees.
    for (const Oval &o : ovals) {
        const double dx = (longitude - o.lon) / o.rLon;
        const double dy = (latitude - o.lat) / o.rLat;
        if (dx * dx + dy * dy <= 1)
            return true;
    }
    return false;
}

// One tile as RGB bytes, row by row from the top, starting out black. set() overwrites, blend()
// mixes and line() is built on blend().
class TileCanvas
{
public:
    TileCanvas()
        : m_pixels(std::size_t(kTile) * kTile * 3)
    { }

    void set(int x, int y, Rgb c)
    {
        // No bounds check: x and y must be 0 to 255. paintEach loops over just that range and
        // fillLand clips its spans to it.
        std::uint8_t *p = &m_pixels[(std::size_t(y) * kTile + std::size_t(x)) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }

    void blend(int x, int y, Rgb c, double alpha)
    {
        // Lines may start and end outside the tile, so pixels beyond the edge are dropped here
        // instead of being clipped beforehand.
        if (x < 0 || y < 0 || x >= kTile || y >= kTile)
            return;
        std::uint8_t *p = &m_pixels[(std::size_t(y) * kTile + std::size_t(x)) * 3];
        // Moves each channel towards c by the alpha share, which must be 0 to 1. A graticule red
        // of 96 at 0.12 over sea red 170 gives 161.12, stored as 161; alpha 1 replaces the pixel.
        p[0] = std::uint8_t(p[0] + (c.r - p[0]) * alpha);
        p[1] = std::uint8_t(p[1] + (c.g - p[1]) * alpha);
        p[2] = std::uint8_t(p[2] + (c.b - p[2]) * alpha);
    }

    void line(double x0, double y0, double x1, double y1, Rgb c, double alpha)
    {
        // One step per pixel along the longer axis leaves no gaps. At least one step is made, so a
        // segment of zero length still marks its pixel and the division by steps is never by zero.
        const double length = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        const int steps = std::max(1, clampedRound<int>(std::ceil(length)));
        if (steps > 4 * kTile * 64)
            return; // a segment many worlds long is not drawn
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            // Floor rather than truncation: -0.3 must become -1, which blend() drops, and not
            // column 0.
            blend(clampedRound<int>(std::floor(x0 + (x1 - x0) * t)), clampedRound<int>(std::floor(y0 + (y1 - y0) * t)),
                c, alpha);
        }
    }

    std::string png() const
    {
        std::string raw;
        raw.reserve(std::size_t(kTile) * (kTile * 3 + 1));
        for (int y = 0; y < kTile; ++y) {
            // PNG puts a filter byte before each row, and 0 means unfiltered. A row is therefore
            // 769 bytes: 1 plus 256 times 3.
            raw += char(0);
            raw.append(reinterpret_cast<const char *>(&m_pixels[std::size_t(y) * kTile * 3]), kTile * 3);
        }
        return pngFromRows(kTile, kTile, 3, raw);
    }

private:
    std::vector<std::uint8_t> m_pixels;
};

// Key of the tile cache. The defaulted comparison orders by the fields as declared, which std::map
// needs, and the route fills them in that same order.
struct TileAddress
{
    bool imagery = false;
    int z = 0, y = 0, x = 0;
    auto operator<=>(const TileAddress &) const = default;
};

// Renders tiles on demand and keeps the most recently used ones. The map data is loaded at the
// first cache miss and only read afterwards, so rendering needs no lock; m_cacheMutex covers the
// list, the index and the byte count.
class MapTileSource
{
public:
    MapTileSource(std::string dataDir, bool quiet)
        : m_dataDir(std::move(dataDir))
        , m_quiet(quiet)
    { }

    std::string tile(const TileAddress &address)
    {
        {
            std::lock_guard lock(m_cacheMutex);
            if (auto it = m_index.find(address); it != m_index.end()) {
                // Moves the hit to the front without copying it. splice keeps list iterators
                // valid, so the one stored in m_index still points at this entry.
                m_order.splice(m_order.begin(), m_order, it->second);
                return it->second->second;
            }
        }
        // Threads arriving during the first load wait for it. If load() throws, the next call
        // tries again.
        std::call_once(m_loaded, [this] { load(); });
        // Drawn without the cache lock, so cached tiles can be served meanwhile. Two threads may
        // draw the same tile at once; the second then finds it in the index and returns its own
        // copy without storing it.
        std::string png = address.imagery ? imagery(address) : street(address);
        std::lock_guard lock(m_cacheMutex);
        if (m_index.find(address) == m_index.end()) {
            m_order.emplace_front(address, png);
            m_index.emplace(address, m_order.begin());
            m_bytes += png.size();
            // Drops from the back, the least recently used end, until both limits hold. Size and
            // key are read from the last entry, so it must be popped last. The PNG to return is a
            // separate string and stays valid even if its own entry is dropped.
            while (m_order.size() > kCacheTiles || m_bytes > kCacheBytes) {
                m_bytes -= m_order.back().second.size();
                m_index.erase(m_order.back().first);
                m_order.pop_back();
            }
        }
        return png;
    }

private:
    void load()
    {
        m_land = readPolygonFile(m_dataDir + "/naturalearth/ne_50m_land.pn2");
        m_coast = readPolygonFile(m_dataDir + "/naturalearth/ne_50m_coastline.pn2");
        m_picture = readJpegFile(m_dataDir + "/maps/earth/bluemarble/bluemarble.jpg");
        // Either missing file set triggers the message, but the fallbacks are separate: street
        // tiles depend on the land polygons and imagery on the picture.
        if ((m_land.empty() || !m_picture) && !m_quiet)
            std::cerr << "local-api: no map data under " << m_dataDir
                      << " (Debian's marble-qt-data); map tiles show a generated land and sea\n";
    }

    // Fills the land by scanlines, even-odd over every ring that reaches the
    // tile (holes in the land are rings of their own).
    void fillLand(TileCanvas &canvas, const TileAddress &a, double world) const
    {
        // Tile edges in degrees, to compare with the bounds of each ring.
        const double west = double(a.x) * kTile / world * 360 - 180;
        const double east = double(a.x + 1) * kTile / world * 360 - 180;
        const double north = latitudeOf(double(a.y) * kTile, world);
        const double south = latitudeOf(double(a.y + 1) * kTile, world);
        // A ring side in tile pixels, with 0, 0 at the tile's top left corner; its ends may lie
        // far outside.
        struct Edge
        {
            double x0, y0, x1, y1;
        };
        std::vector<Edge> edges;
        for (const GeoRing &ring : m_land) {
            // A ring wholly beside the tile adds an even count of crossings
            // left of every pixel, or none: it changes nothing inside.
            if (ring.east < west || ring.west > east || ring.south > north || ring.north < south)
                continue;
            const std::size_t n = ring.points.size();
            for (std::size_t i = 0; i < n; ++i) {
                const GeoPoint &p = ring.points[i];
                // The modulo joins the last point back to the first, closing the ring.
                const GeoPoint &q = ring.points[(i + 1) % n];
                const double y0 = worldYOf(p.latitude, world) - double(a.y) * kTile;
                const double y1 = worldYOf(q.latitude, world) - double(a.y) * kTile;
                // Sides wholly above or below the tile cross none of its rows. Level sides are
                // skipped too, as they would divide by zero in the crossing formula.
                if ((y0 < 0 && y1 < 0) || (y0 >= kTile && y1 >= kTile) || y0 == y1)
                    continue;
                edges.push_back({(p.longitude + 180) / 360 * world - double(a.x) * kTile, y0,
                    (q.longitude + 180) / 360 * world - double(a.x) * kTile, y1});
            }
        }
        std::vector<double> crossings;
        for (int row = 0; row < kTile; ++row) {
            const double y = row + 0.5;
            crossings.clear();
            for (const Edge &e : edges) {
                // The test is half-open so that a corner lying exactly on the row's middle counts
                // once. With sides from 5 to 10.5 and from 10.5 to 20, row 10 crosses only the
                // second. Counting both would swap land and sea for the rest of the row.
                if ((e.y0 <= y) != (e.y1 <= y))
                    crossings.push_back(e.x0 + (y - e.y0) / (e.y1 - e.y0) * (e.x1 - e.x0));
            }
            std::sort(crossings.begin(), crossings.end());
            for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
                // Fills the pixels whose middle lies between the two crossings, right end
                // excluded, so neighbouring spans never overlap. Crossings at 2.3 and 5.5 fill
                // pixels 2 to 4. The max and min cut spans that run beyond the tile.
                const int from = std::max(0, clampedRound<int>(std::ceil(crossings[i] - 0.5)));
                const int to = std::min(kTile - 1, clampedRound<int>(std::ceil(crossings[i + 1] - 0.5)) - 1);
                for (int x = from; x <= to; ++x)
                    canvas.set(x, row, kLand);
            }
        }
    }

    void drawCoast(TileCanvas &canvas, const TileAddress &a, double world) const
    {
        const double west = double(a.x) * kTile / world * 360 - 180;
        const double east = double(a.x + 1) * kTile / world * 360 - 180;
        const double north = latitudeOf(double(a.y) * kTile, world);
        const double south = latitudeOf(double(a.y + 1) * kTile, world);
        for (const GeoRing &ring : m_coast) {
            if (ring.east < west || ring.west > east || ring.south > north || ring.north < south)
                continue;
            // Unlike the land rings, a coast line is left open: the last point is not joined to
            // the first.
            for (std::size_t i = 0; i + 1 < ring.points.size(); ++i) {
                const GeoPoint &p = ring.points[i];
                const GeoPoint &q = ring.points[i + 1];
                // Rings can be long, so each segment is checked against the tile as well before it
                // is projected and drawn.
                if (std::max(p.longitude, q.longitude) < west || std::min(p.longitude, q.longitude) > east
                    || std::max(p.latitude, q.latitude) < south || std::min(p.latitude, q.latitude) > north)
                    continue;
                canvas.line((p.longitude + 180) / 360 * world - double(a.x) * kTile,
                    worldYOf(p.latitude, world) - double(a.y) * kTile,
                    (q.longitude + 180) / 360 * world - double(a.x) * kTile,
                    worldYOf(q.latitude, world) - double(a.y) * kTile, kCoast, 1.0);
            }
        }
    }

    static void drawGraticule(TileCanvas &canvas, const TileAddress &a, double world)
    {
        // The spacing in degrees shrinks with the zoom, so deeper tiles still show some lines
        // without crowding the shallow ones.
        const double step = a.z <= 2 ? 30 : a.z <= 4 ? 10 : a.z <= 7 ? 5 : a.z <= 10 ? 1 : a.z <= 13 ? 0.25 : 0.05;
        const double west = double(a.x) * kTile / world * 360 - 180;
        const double east = double(a.x + 1) * kTile / world * 360 - 180;
        // Starts at the first multiple of step inside the tile. At zoom 0 that is -180, and twelve
        // meridians follow up to 150. East is excluded, so a meridian on a shared edge belongs to
        // the tile on its right.
        for (double lon = std::ceil(west / step) * step; lon < east; lon += step) {
            const double px = (lon + 180) / 360 * world - double(a.x) * kTile;
            canvas.line(px, 0, px, kTile - 1, kGraticule, 0.12);
        }
        const double north = latitudeOf(double(a.y) * kTile, world);
        const double south = latitudeOf(double(a.y + 1) * kTile, world);
        for (double lat = std::ceil(south / step) * step; lat < north; lat += step) {
            const double py = worldYOf(lat, world) - double(a.y) * kTile;
            canvas.line(0, py, kTile - 1, py, kGraticule, 0.12);
        }
    }

    // Paints every pixel of a tile with colour(latitude, longitude) of its middle.
    template <typename Colour> static void paintEach(TileCanvas &canvas, const TileAddress &a, Colour colour)
    {
        // Width of the whole world in pixels at this zoom: 256 at zoom 0, 1024 at zoom 2.
        const double world = double(kTile) * double(1 << a.z);
        for (int y = 0; y < kTile; ++y) {
            // Latitude depends on the row alone, so it is worked out once per row and not for each
            // pixel.
            const double latitude = latitudeOf(double(a.y) * kTile + y + 0.5, world);
            for (int x = 0; x < kTile; ++x)
                canvas.set(x, y, colour(latitude, (double(a.x) * kTile + x + 0.5) / world * 360 - 180));
        }
    }

    // Layers go on from the bottom up: sea, land, coast, graticule. Without land polygons the
    // first pass paints the generated world, and the coast is left out because it would not match
    // those ovals.
    std::string street(const TileAddress &a) const
    {
        const double world = double(kTile) * double(1 << a.z);
        TileCanvas canvas;
        const bool generated = m_land.empty();
        paintEach(canvas, a, [generated](double latitude, double longitude) {
            return generated && generatedLand(longitude, latitude) ? kLand : kSea;
        });
        if (!m_land.empty()) {
            fillLand(canvas, a, world);
            drawCoast(canvas, a, world);
        }
        drawGraticule(canvas, a, world);
        return canvas.png();
    }

    std::string imagery(const TileAddress &a) const
    {
        TileCanvas canvas;
        paintEach(canvas, a, [this](double latitude, double longitude) {
            if (!m_picture)
                return generatedLand(longitude, latitude) ? Rgb{86, 110, 62} : Rgb{18, 42, 84};
            const RgbPicture &p = *m_picture;
            // Bilinear between the four picture pixels around the place;
            // columns wrap around the world, rows stop at the poles.
            const double u = (longitude + 180) / 360 * p.width - 0.5;
            // The half pixel shift makes whole numbers fall on pixel middles. The clamp keeps both
            // rows inside the picture at the poles.
            const double v = std::clamp((90 - latitude) / 180 * p.height - 0.5, 0.0, double(p.height - 1));
            const int u0 = clampedRound<int>(std::floor(u));
            const int v0 = clampedRound<int>(std::floor(v));
            const double fu = u - u0;
            const double fv = v - v0;
            const int v1 = std::min(v0 + 1, p.height - 1);
            // u0 can be -1, and % keeps the sign in C++, so the width is added before the second
            // modulo. At longitude -180, u is -0.5: the last and the first column are mixed half
            // and half, which hides the seam.
            const int ua = (u0 % p.width + p.width) % p.width;
            const int ub = (ua + 1) % p.width;
            std::uint8_t out[3];
            for (int k = 0; k < 3; ++k) {
                const double top = p.at(ua, v0, k) * (1 - fu) + p.at(ub, v0, k) * fu;
                const double bottom = p.at(ua, v1, k) * (1 - fu) + p.at(ub, v1, k) * fu;
                out[k] = std::uint8_t(clampedRound<int>(top * (1 - fv) + bottom * fv));
            }
            return Rgb{out[0], out[1], out[2]};
        });
        return canvas.png();
    }

    const std::string m_dataDir;
    const bool m_quiet;
    std::once_flag m_loaded;
    std::vector<GeoRing> m_land;
    std::vector<GeoRing> m_coast;
    std::optional<RgbPicture> m_picture;

    std::mutex m_cacheMutex;
    std::list<std::pair<TileAddress, std::string>> m_order;
    // Points into m_order, so an entry has to be added to and removed from both together.
    std::map<TileAddress, std::list<std::pair<TileAddress, std::string>>::iterator> m_index;
    std::size_t m_bytes = 0;
};

// A whole decimal number without sign or leading zeros, or nullopt.
std::optional<int> tileIndex(const std::string &text)
{
    // At most six digits, so the value stays below 1000000 and cannot overflow. "0" is accepted
    // and "07" is not, which leaves one spelling per tile.
    if (text.empty() || text.size() > 6 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

void registerMapTileRoutes(Server::Impl &s)
{
    // Shared with the handler, which keeps the source and its cache alive as long as the route
    // exists. No map file is read until a tile is asked for.
    auto source = std::make_shared<MapTileSource>(s.options.mapDataDir, s.options.quiet);
    s.route("GET", "/ArcGIS/rest/services/:service/MapServer/tile/:z/:y/:x", [source](Server::Impl &, Ctx &ctx) {
        const std::string &service = ctx.params["service"];
        const std::optional<int> z = tileIndex(ctx.params["z"]);
        const std::optional<int> y = tileIndex(ctx.params["y"]);
        const std::optional<int> x = tileIndex(ctx.params["x"]);
        // The zoom limit is tested before the shifts, which would be undefined for a zoom of 32 or
        // more. At zoom 2, x and y may be 0 to 3.
        if ((service != "World_Street_Map" && service != "World_Imagery") || !z || !y || !x || *z > kMaxZoom
            || *y >= (1 << *z) || *x >= (1 << *z)) {
            ctx.error(404, "not_found");
            return;
        }
        ctx.body = source->tile({service == "World_Imagery", *z, *y, *x});
        ctx.contentType = "image/png";
        // Lets browsers and shared caches keep a tile for a day.
        ctx.headers.emplace_back("Cache-Control", "public, max-age=86400");
    });
}

} // namespace localapi
