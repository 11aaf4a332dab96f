// The local server's stand-in for the map-imagery service: street and
// satellite tiles drawn from the map data package, or generated without it.

#include "local_api_server.h"
#include "map/basemap_tiles.h"
#include "map_tile_data.h"

#include <QImage>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Tests that need the real map files try to open one below this directory first, and skip instead
// of failing when it is not there.
const std::string kDataDir = "/usr/share/marble/data";

// Sends one GET on a client of its own. The result is empty when no HTTP answer came at all, so
// callers must test it before they read the status or the body.
httplib::Result getTile(localapi::Server &server, const std::string &path)
{
    httplib::Client client(server.baseUrl());
    // In seconds, so that a tile which takes long to draw does not come back as a failed request.
    client.set_read_timeout(120);
    return client.Get(path);
}

// The row comes before the column in the path: zoom 6, row 21, column 32 ends in "6/21/32".
// Swapping y and x would still give a valid path for many tiles, but to another place.
std::string tilePath(const char *service, int z, int y, int x)
{
    return std::string("/ArcGIS/rest/services/") + service + "/MapServer/tile/" + std::to_string(z) + "/"
        + std::to_string(y) + "/" + std::to_string(x);
}

// Gives a null image when there is no answer, the status is not 200, the type is not PNG or the
// bytes do not decode. A null image has size 0 x 0, so the size checks in the tests fail on it
// without a separate test.
QImage tile(localapi::Server &server, const char *service, int z, int y, int x)
{
    const auto answer = getTile(server, tilePath(service, z, y, x));
    if (!answer || answer->status != 200 || answer->get_header_value("Content-Type") != "image/png")
        return {};
    return QImage::fromData(QByteArray::fromStdString(answer->body), "PNG");
}

// The pixel of a place within its tile at a zoom.
QColor colourAt(localapi::Server &server, const char *service, int z, double latitude, double longitude)
{
    // The projection counts pixels across the whole world at this zoom, and 256 of them make a
    // tile. At zoom 2 the world is 1024 pixels wide, so longitude 12 falls on pixel 546: column 2,
    // and pixel 546 - 512 = 34 within it.
    const QPointF p = mercatorProject(z, latitude, longitude);
    const int x = int(p.x()) / 256, y = int(p.y()) / 256;
    const QImage image = tile(server, service, z, y, x);
    if (image.isNull())
        return {};
    return image.pixelColor(int(p.x()) - x * 256, int(p.y()) - y * 256);
}

// Compares channel by channel, and a difference equal to the tolerance still passes. With
// tolerance 16, (230, 230, 220) is near (242, 239, 233), as the differences are 12, 9 and 13.
bool nearColour(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(MapTileRoutes, TilesInsideTheGridAreWebMercatorPngsAndNothingElseIsFound)
{
    localapi::Server server({.quiet = true});
    server.start();
    for (const char *service : {"World_Street_Map", "World_Imagery"}) {
        // A zoom z has 2^z rows and columns, so row 65535 at zoom 16 is the last one there.
        for (const auto &[z, y, x] : {std::tuple{0, 0, 0}, std::tuple{6, 21, 32}, std::tuple{16, 65535, 0}}) {
            const QImage image = tile(server, service, z, y, x);
            EXPECT_EQ(image.size(), QSize(256, 256)) << service << " " << z << "/" << y << "/" << x;
        }
    }
    // Each path breaks one rule: a zoom past 16, a row or column of 64 where zoom 6 ends at 63, a
    // negative or non-numeric part, a leading zero, a missing part, an unknown service, and an
    // encoded slash in the service name.
    for (const char *path : {"/ArcGIS/rest/services/World_Street_Map/MapServer/tile/17/0/0",
             "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/6/64/0",
             "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/6/0/64",
             "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/6/-1/0",
             "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/6/1/x",
             "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/06/1/1",
             "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/0/0",
             "/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/0/0/0",
             "/ArcGIS/rest/services/..%2FWorld_Street_Map/MapServer/tile/0/0/0"}) {
        const auto answer = getTile(server, path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 404) << path;
    }
}

TEST(MapTileRoutes, StreetTilesShowLandAndSeaWhereTheyAre)
{
    if (!std::ifstream(kDataDir + "/naturalearth/ne_50m_land.pn2"))
        GTEST_SKIP() << "marble-qt-data is not installed";
    localapi::Server server({.quiet = true});
    server.start();
    // The two colours are 72 apart in red, so with a tolerance of 16 no pixel can pass for both. A
    // tile that could not be read gives black, which is near neither.
    const QColor land(242, 239, 233), sea(170, 211, 223);
    const struct
    {
        const char *place;
        double latitude, longitude;
        bool isLand;
    } cases[] = {
        // Off the graticule's lines, which tint the colours.
        {"Utrecht", 52.09, 5.12, true},
        {"North Sea", 53.6, 3.2, false},
        {"Sahara", 23.3, 12.4, true},
        {"Pacific", 0.5, -150.3, false},
        {"Tasmania", -41.8, 146.6, true},
        {"Fiji, by the antimeridian", -16.5, 179.3, true},
    };
    for (int z : {6, 9}) {
        for (const auto &c : cases) {
            const QColor got = colourAt(server, "World_Street_Map", z, c.latitude, c.longitude);
            EXPECT_TRUE(nearColour(got, c.isLand ? land : sea, 16))
                << c.place << " at zoom " << z << ": " << got.red() << "," << got.green() << "," << got.blue();
        }
    }
}

TEST(MapTileRoutes, ImageryTilesAreTheBlueMarbleReprojected)
{
    const std::optional<localapi::RgbPicture> picture
        = localapi::readJpegFile(kDataDir + "/maps/earth/bluemarble/bluemarble.jpg");
    if (!picture)
        GTEST_SKIP() << "marble-qt-data is not installed";
    // 2700 x 1350 is 7.5 pixels to the degree both ways, which the plain linear lookup below
    // relies on.
    EXPECT_EQ(picture->width, 2700);
    EXPECT_EQ(picture->height, 1350);
    localapi::Server server({.quiet = true});
    server.start();
    // Places in broad, even areas, so that the tile's and the picture's
    // sampling agree closely; far from the equator the two projections part,
    // so a tile copied without reprojection would miss.
    const struct
    {
        double latitude, longitude;
    } places[] = {{23, 12}, {-25, 130}, {0, -150}, {72, -40}, {-70, 60}, {45, -30}, {60, 100}};
    for (const auto &p : places) {
        // Column 0 is longitude -180 and row 0 is the north pole. Latitude 23 gives (90 - 23) /
        // 180 * 1350 = 502.5, cut to row 502.
        const int u = int((p.longitude + 180) / 360 * picture->width);
        const int v = int((90 - p.latitude) / 180 * picture->height);
        const QColor expected(picture->at(u, v, 0), picture->at(u, v, 1), picture->at(u, v, 2));
        // At zoom 2 the world is 1024 pixels wide, coarser than the picture's 2700, and at zoom 5
        // it is 8192, finer than the picture. So both shrinking and enlarging are covered.
        for (int z : {2, 5}) {
            const QColor got = colourAt(server, "World_Imagery", z, p.latitude, p.longitude);
            EXPECT_TRUE(nearColour(got, expected, 28))
                << p.latitude << "," << p.longitude << " at zoom " << z << ": " << got.name().toStdString() << " for "
                << expected.name().toStdString();
        }
    }
}

TEST(MapTileRoutes, WithoutTheDataPackageTilesAreGenerated)
{
    // Declared before the server, so the directory is removed only after the server has been
    // destroyed.
    QTemporaryDir empty;
    localapi::Server server({.quiet = true, .mapDataDir = empty.path().toStdString()});
    server.start();
    for (const char *service : {"World_Street_Map", "World_Imagery"}) {
        const QImage world = tile(server, service, 0, 0, 0);
        ASSERT_EQ(world.size(), QSize(256, 256)) << service;
        // Some land and some sea: the picture is not one colour.
        const QColor a = world.pixelColor(70, 70), b = world.pixelColor(20, 128);
        EXPECT_NE(a, b) << service;
        EXPECT_EQ(tile(server, service, 12, 1000, 2000).size(), QSize(256, 256)) << service;
    }
}

TEST(MapTileData, ThePolygonFilesReadToRingsInDegreesAndBrokenBytesStopCleanly)
{
    std::ifstream file(kDataDir + "/naturalearth/ne_50m_land.pn2", std::ios::binary);
    if (!file)
        GTEST_SKIP() << "marble-qt-data is not installed";
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<localapi::GeoRing> land = localapi::readPolygons(bytes);
    // An exact count ties the test to the contents of this data file; a file with other outlines
    // needs a new number here.
    ASSERT_EQ(land.size(), 1421u);
    size_t points = 0;
    for (const localapi::GeoRing &ring : land) {
        EXPECT_TRUE(ring.closed);
        points += ring.points.size();
        EXPECT_GE(ring.south, -90.0);
        EXPECT_LE(ring.north, 90.0);
        EXPECT_GE(ring.west, -180.0);
        EXPECT_LE(ring.east, 180.0);
    }
    EXPECT_GT(points, 50000u);
    // The first ring is an island of Fiji, east of the antimeridian's edge.
    EXPECT_NEAR(land.front().points.front().latitude, -16.17, 0.01);
    EXPECT_NEAR(land.front().points.front().longitude, 179.99, 0.01);

    const std::vector<localapi::GeoRing> coast
        = localapi::readPolygonFile(kDataDir + "/naturalearth/ne_50m_coastline.pn2");
    ASSERT_FALSE(coast.empty());
    EXPECT_FALSE(coast.front().closed) << "coast lines are open";

    // The cuts run from no bytes at all to a single byte missing. Even that last one must cost at
    // least one ring, because the comparison is strict.
    for (size_t cut : {size_t(0), size_t(3), size_t(6), size_t(20), bytes.size() / 2, bytes.size() - 1}) {
        const std::vector<localapi::GeoRing> part = localapi::readPolygons(bytes.substr(0, cut));
        EXPECT_LT(part.size(), land.size()) << cut;
    }
    // A file that cannot be opened gives an empty list, not an exception.
    EXPECT_TRUE(localapi::readPolygonFile("/nonexistent/land.pn2").empty());
}
