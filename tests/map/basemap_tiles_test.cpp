/*
 * Checks the flat map's Mercator arithmetic and what is built on it: place to world pixel and
 * back, offsets on the screen, marker boxes, tile addresses and the window of tiles around a
 * centre. World pixels count from the western and northern edge, and the world is 256 · 2^zoom
 * wide, so most expected numbers can be worked out by hand from that. The tile address test
 * changes the process environment, which takes effect through Deployment::reload, and it has to
 * undo both before it ends.
 */
#include "api/deployment.h"
#include "map/basemap_tiles.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include <QSet>

#include <cmath>

TEST(MercatorProject, WorldPixelsOfSamplePlacesAndEdges)
{
    // At zoom 0 the world is 256 pixels wide, so longitude 4 lies at (4 + 180) / 360 · 256 =
    // 130.84. At zoom 6 the same place is 64 times as far along, 8374.04.
    const struct
    {
        double zoom, latitude, longitude, x, y;
    } cases[] = {
        {0, 0, 0, 128, 128},
        {0, 52, 4, 130.84444444444443, 84.56066396718003},
        {0, -33.9, 151.2, 235.51999999999998, 153.6503420134232},
        {6, 52, 4, 8374.044444444444, 5411.882493899522},
        {6, -33.9, 151.2, 15073.279999999999, 9833.621888859085},
        {15.5, 52, 4, 6063455.859327182, 3918621.5018712236},
        {15.5, -33.9, 151.2, 10914220.546788929, 7120302.818546407},
        // The square ends at ±85.05112878: beyond it the edge, y 0 or W.
        {6, 90, 0, 8192, 0},
        {6, 85.05112878, 0, 8192, 0},
        {6, -90, 0, 8192, 16384},
        // +180, −180 and 540 are all the western edge.
        {6, 0, 180, 0, 8192},
        {6, 0, -180, 0, 8192},
        {6, 0, 540, 0, 8192},
        {6, 0, -540, 0, 8192},
    };
    for (const auto &c : cases) {
        const QPointF p = mercatorProject(c.zoom, c.latitude, c.longitude);
        // Relative precision: zoom 15.5 has world pixels in the millions.
        const double tolerance = 1e-6 * std::max(1.0, mercatorWorldSize(c.zoom) / 256);
        // The tolerance grows with the world: 0.000064 pixels at zoom 6, about 0.046 at zoom 15.5.
        EXPECT_NEAR(p.x(), c.x, tolerance) << c.zoom << " " << c.latitude << " " << c.longitude;
        EXPECT_NEAR(p.y(), c.y, tolerance) << c.zoom << " " << c.latitude << " " << c.longitude;
    }
    EXPECT_EQ(mercatorWorldSize(6), 16384.0);
    EXPECT_DOUBLE_EQ(mercatorWorldSize(15.5), 256 * std::pow(2.0, 15.5));
    // 180 itself folds to x 0, but a place just short of it must stay at the far end: 0.001° is
    // 0.046 pixels, so x is about 16383.95.
    const double nearEast = mercatorProject(6, 0, 179.999).x();
    EXPECT_LT(nearEast, 16384.0);
    EXPECT_GT(nearEast, 16383.9);
}

TEST(MercatorProject, WrapAndViewportOffset)
{
    // The world is 16384 pixels wide here, so a distance beyond half of it is shorter the other
    // way round: 9000 − 16384 = −7384. Exactly half, 8192, keeps its sign in both directions.
    const struct
    {
        double dx, wrapped;
    } wraps[] = {
        {9000, -7384},
        {8192, 8192},
        {-8192, -8192},
        {-8193, 8191},
        {8193, -8191},
        {0, 0},
        {-9000, 7384},
    };
    for (const auto &w : wraps)
        EXPECT_EQ(wrapMercatorDx(6, w.dx), w.wrapped) << w.dx;

    const QSizeF viewport(1000, 600);
    const LatLng centre{52, 4};
    // The centre itself falls on the middle of the viewport, at a fractional zoom too.
    EXPECT_EQ(mapScreenOffset(centre, viewport, 6.4, 52, 4), QPointF(500, 300));
    // Across the antimeridian a place is drawn on the near side: −179 seen
    // from 179 lies 2° east of the middle, not a world width west.
    const QPointF east = mapScreenOffset({0, 179}, viewport, 6, 0, -179);
    // 2° are 2 / 360 · 16384 = 91.02 pixels, so x is about 591.
    EXPECT_NEAR(east.x(), 500 + 2.0 / 360 * 16384, 1e-9);
    EXPECT_NEAR(east.y(), 300, 1e-9);
    const QPointF west = mapScreenOffset({0, -179}, viewport, 6, 0, 179);
    EXPECT_NEAR(west.x(), 500 - 2.0 / 360 * 16384, 1e-9);
    // No vertical wrap: a place far south is far below.
    EXPECT_GT(mapScreenOffset(centre, viewport, 6, -60, 4).y(), 16384 / 4);
}

TEST(MercatorUnproject, RoundTripsAndWrapsAndClamps)
{
    // The western edge is given as −180, because 180 shares x 0 with it and would come back as
    // −180.
    const struct
    {
        double zoom, latitude, longitude;
    } places[] = {
        {6, 52.3676, 4.9041},
        {6, -33.86, 151.21},
        {9.5, 27.5, 34},
        {16, -85, -179.999},
        {0, 0, -180},
        {12, 85, 179.5},
        {7.25, -12.3, -77.04},
    };
    for (const auto &p : places) {
        const QPointF world = mercatorProject(p.zoom, p.latitude, p.longitude);
        const LatLng back = mercatorUnproject(p.zoom, world.x(), world.y()).value();
        EXPECT_NEAR(back.latitude, p.latitude, 1e-9) << p.zoom << " " << p.latitude << " " << p.longitude;
        EXPECT_NEAR(back.longitude, p.longitude, 1e-9) << p.zoom << " " << p.latitude << " " << p.longitude;
    }

    // x is taken round the world: one world east or west is the same place.
    const double world = mercatorWorldSize(6);
    const QPointF amsterdam = mercatorProject(6, 52.3676, 4.9041);
    for (const double turns : {-2.0, -1.0, 1.0, 3.0}) {
        const LatLng wrapped = mercatorUnproject(6, amsterdam.x() + turns * world, amsterdam.y()).value();
        EXPECT_NEAR(wrapped.longitude, 4.9041, 1e-9) << turns;
        EXPECT_NEAR(wrapped.latitude, 52.3676, 1e-9) << turns;
    }
    // x equal to the world's width is x 0 again, so the answer is −180 and not 180.
    EXPECT_EQ(mercatorUnproject(6, world, world / 2)->longitude, -180.0);

    // Beyond the square's top and bottom the latitude stops at its edge.
    EXPECT_EQ(mercatorUnproject(6, 0, -5 * world)->latitude, basemap::kMaxLatitude);
    EXPECT_EQ(mercatorUnproject(6, 0, 6 * world)->latitude, -basemap::kMaxLatitude);
}

TEST(MercatorUnproject, WorldPixelsOfZoomSixAndNoPositionForWhatIsNoNumber)
{
    // 16484 is 100 pixels past the eastern edge and reads as x 100: 100 / 16384 · 360 − 180 =
    // −177.80. For y 0 the latitude is computed, for y −5000 it is the clamped edge; the two
    // differ by about 2e-10, which the tolerance below absorbs.
    const struct
    {
        double x, y, latitude, longitude;
    } cases[] = {
        {8192, 8192, 0, 0},
        {16484, 8192, 0, -177.802734375},
        {0, 0, 85.0511287798066, -180},
        {-100, -5000, 85.05112878, 177.802734375},
    };
    for (const auto &c : cases) {
        const std::optional<LatLng> at = mercatorUnproject(6, c.x, c.y);
        ASSERT_TRUE(at) << c.x << "," << c.y;
        EXPECT_NEAR(at->latitude, c.latitude, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(at->longitude, c.longitude, 1e-9) << c.x << "," << c.y;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One value that is not finite is enough for no position. A large finite x can be taken round
    // the world, an infinite one cannot.
    for (const auto &[zoom, x, y] : {std::tuple{nan, 0.0, 0.0}, {6.0, nan, 0.0}, {6.0, 0.0, nan}, {inf, 0.0, 0.0},
             {6.0, inf, 0.0}, {6.0, 0.0, -inf}})
        EXPECT_EQ(mercatorUnproject(zoom, x, y), std::nullopt) << zoom << " " << x << " " << y;
}

TEST(MarkersBboxForOsmZoom, HalfSpanClampedAndCutAtTheEdges)
{
    // The half span is 720 / 2^zoom degrees, kept between 0.02 and 20: at zoom 6 it is 11.25, so
    // longitude 4 gives −7.25 to 15.25. The text runs west, south, east, north. A box whose
    // opposite edges are cut to the same value has no area, and the world box takes its place.
    const struct
    {
        double latitude, longitude;
        int zoom;
        const char *box;
    } cases[] = {
        {52, 4, 6, "-7.25,40.75,15.25,63.25"},
        {52, 4, 16, "3.98,51.98,4.02,52.02"}, // 720/65536 is below the least half span, 0.02
        {52, 4, 5, "-16.0,32.0,24.0,72.0"}, // 22.5 is above the largest, 20.0
        {75, 4, 6, "-7.25,63.75,15.25,80.0"}, // the north edge stops at 80
        {0, 175, 6, "163.75,-11.25,180.0,11.25"}, // no wrap across the antimeridian
        {85, 4, 16, "-180,-80,180,80"}, // south and north both at 80: the world box
        {-85, 4, 16, "-180,-80,180,80"}, {0, 190, 16, "-180,-80,180,80"}, // west and east both at 180
    };
    for (const auto &c : cases)
        EXPECT_EQ(markersBboxForOsmZoom({c.latitude, c.longitude}, c.zoom), QString::fromLatin1(c.box))
            << c.latitude << " " << c.longitude << " " << c.zoom;
}

TEST(BasemapTileUrl, ZoomRowColumnOnTheDeploymentsBaseWithTheUserAgent)
{
    // The base ends in a slash, which must not be doubled in the address.
    qputenv("KESTROVANE_MAP_TILE_BASE_URL", "http://127.0.0.1:9/");
    qputenv("KESTROVANE_PUBLIC_SITE_URL", "https://divers.example");
    qputenv("KESTROVANE_MAP_TILE_CONTACT", "tiles@divers.example");
    Deployment::reload();
    // The arguments run column, row, zoom, but the path runs zoom, row, column. Swapped, they
    // would still make a well-formed address, of another tile.
    EXPECT_EQ(basemapTileUrl(30, 19, 6),
        QStringLiteral("http://127.0.0.1:9/ArcGIS/rest/services/World_Street_Map/MapServer/tile/6/19/30"));
    EXPECT_EQ(imageryTileUrl(30, 19, 6),
        QStringLiteral("http://127.0.0.1:9/ArcGIS/rest/services/World_Imagery/MapServer/tile/6/19/30"));
    EXPECT_EQ(mapTileUserAgent(), QByteArray("Kestrovane/1.0 (https://divers.example; tiles@divers.example)"));
    // Deployment is shared by the whole process, so without unsetting and reloading, later tests
    // would see these addresses.
    qunsetenv("KESTROVANE_MAP_TILE_BASE_URL");
    qunsetenv("KESTROVANE_PUBLIC_SITE_URL");
    qunsetenv("KESTROVANE_MAP_TILE_CONTACT");
    Deployment::reload();
    EXPECT_TRUE(basemapTileUrl(0, 0, 0).startsWith(QStringLiteral("https://")))
        << basemapTileUrl(0, 0, 0).toStdString();
}

TEST(MapTileWindow, CoversTheViewportWithAMarginAndWrapsColumns)
{
    // The centre is world pixel (8374.04, 5411.88), so the viewport touches columns 30 to 34 and
    // rows 19 to 22. One more tile on each side makes 7 columns by 6 rows, 42 tiles.
    const QList<MapTilePlacement> tiles = mapTileWindow({52, 4}, 6, QSizeF(1000, 600));
    ASSERT_EQ(tiles.size(), 42);
    QSet<int> rows, columns;
    for (const MapTilePlacement &t : tiles) {
        rows.insert(t.y);
        columns.insert(t.x);
        EXPECT_EQ(t.zoom, 6);
    }
    EXPECT_EQ(rows, (QSet<int>{18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(columns, (QSet<int>{29, 30, 31, 32, 33, 34, 35}));
    // North to south, west to east.
    EXPECT_EQ(tiles.first().key(), QStringLiteral("osm-6-29-18"));
    EXPECT_EQ(tiles.last().key(), QStringLiteral("osm-6-35-23"));
    const auto it
        = std::find_if(tiles.cbegin(), tiles.cend(), [](const MapTilePlacement &t) { return t.x == 30 && t.y == 19; });
    ASSERT_NE(it, tiles.cend());
    EXPECT_EQ(it->key(), QStringLiteral("osm-6-30-19"));
    // Column 30 starts at world pixel 7680, and 7680 − 8374.04 + 500 = −194.04. Row 19 likewise:
    // 4864 − 5411.88 + 300 = −247.88.
    EXPECT_NEAR(it->topLeft.x(), -194.04, 0.005);
    EXPECT_NEAR(it->topLeft.y(), -247.88, 0.005);

    // Across the antimeridian columns −1 and 64 are asked as 63 and 0, at
    // their own places on either side.
    const QList<MapTilePlacement> dateLine = mapTileWindow({0, 179.9}, 6, QSizeF(600, 400));
    QList<double> lefts63, lefts0;
    for (const MapTilePlacement &t : dateLine) {
        EXPECT_GE(t.x, 0);
        EXPECT_LT(t.x, 64);
        if (t.x == 63)
            lefts63.append(t.topLeft.x());
        if (t.x == 0)
            lefts0.append(t.topLeft.x());
    }
    ASSERT_FALSE(lefts63.isEmpty());
    ASSERT_FALSE(lefts0.isEmpty());
    // The place on screen has to come from the column before wrapping. Taken from the wrapped one,
    // column 0 would land 63 tiles west of column 63.
    EXPECT_NEAR(lefts0.first() - lefts63.first(), 256, 1e-9) << "0 lies east of 63";
    const QList<MapTilePlacement> west = mapTileWindow({0, -179.9}, 6, QSizeF(600, 400));
    EXPECT_TRUE(std::any_of(west.cbegin(), west.cend(), [](const MapTilePlacement &t) { return t.x == 63; }));

    // Near the top of the world no row above the first is asked for, and the
    // zoom is kept within the flat map's range.
    const QList<MapTilePlacement> top = mapTileWindow({85, 0}, 3, QSizeF(1000, 600));
    // first() needs a list that is not empty, so this check has to stop the test.
    ASSERT_FALSE(top.isEmpty());
    EXPECT_EQ(top.first().zoom, 6);
    EXPECT_TRUE(std::all_of(top.cbegin(), top.cend(), [](const MapTilePlacement &t) { return t.y >= 0; }));
    EXPECT_GT(top.first().topLeft.y(), 0) << "the background shows above the first row";
    const QList<MapTilePlacement> deep = mapTileWindow({52, 4}, 20, QSizeF(300, 300));
    EXPECT_EQ(deep.first().zoom, 16);
    // The last two arguments replace the default range of 6 to 16, so here 7 is raised to 8.
    const QList<MapTilePlacement> site = mapTileWindow({52, 4}, 7, QSizeF(300, 300), 8, 16);
    EXPECT_EQ(site.first().zoom, 8);
}
