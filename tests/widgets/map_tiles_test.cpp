// The flat map's tiles from the local server's stand-in for the map-imagery
// service, over real HTTP.

#include "api/deployment.h"
#include "map/basemap_tiles.h"
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/ui_test.h"
#include "widgets/map_tiles.h"
#include "widgets/network_image_loader.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>

#include <cmath>

// Shows the zoomable tile widget against a local HTTP server and compares what it asks for and
// what it paints, often pixel by pixel. The fixture fixes the site and contact values before each
// of its tests, because the expected tile User-Agent carries both. A typical test sets a view,
// runs the event loop until the current layer has its tiles, then reads tile states, logged
// requests or a rendered image. Zooming ends by itself once events run, so checks on the zooming
// state come before the next wait. The last test needs no server and holds the nearest-pixel
// scaler against a slow reference.
class MapTilesTest : public LocalServerTest
{
protected:
    // The base class goes first because it provides the server. The log is cleared last, so a
    // test's request counts start from zero.
    void SetUp() override
    {
        LocalServerTest::SetUp();
        qputenv("KESTROVANE_PUBLIC_SITE_URL", "https://divers.example");
        qputenv("KESTROVANE_MAP_TILE_CONTACT", "tiles@divers.example");
        Deployment::reload();
        server->clearLog();
    }

    // Environment variables belong to the whole process, so they are removed and the deployment is
    // loaded again; otherwise later tests in the same program would inherit these values.
    void TearDown() override
    {
        qunsetenv("KESTROVANE_PUBLIC_SITE_URL");
        qunsetenv("KESTROVANE_MAP_TILE_CONTACT");
        Deployment::reload();
        LocalServerTest::TearDown();
    }

    // The row comes before the column here, the reverse of the tile keys: tilePath(6, 19, 30) is
    // the address of the tile with the key osm-6-30-19.
    static std::string tilePath(int z, int y, int x)
    {
        return "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/" + std::to_string(z) + "/" + std::to_string(y)
            + "/" + std::to_string(x);
    }

    // Repeated requests for one tile stay in the list, so its size counts requests and not
    // distinct tiles.
    std::vector<localapi::LoggedRequest> tileRequests() const
    {
        std::vector<localapi::LoggedRequest> tiles;
        for (const localapi::LoggedRequest &r : server->requests("GET", "/ArcGIS/rest/services/*"))
            tiles.push_back(r);
        return tiles;
    }

    // Each test gets a new loader, so no picture is cached from an earlier test. As a fixture
    // member it also outlives the widgets a test body creates.
    NetworkImageLoader loader{nullptr};
};

TEST_F(MapTilesTest, AFailedTileIsTheBlueSquareAndItsNeighboursShowTheirPictures)
{
    // Both failures are scripted before the widget exists, since the requests may start as soon as
    // the view is set.
    server->script({.method = "GET", .path = tilePath(6, 19, 30), .status = 500, .body = "broken"});
    // Status and content type claim a good picture, so only decoding the body can make this tile
    // fail.
    server->script({.method = "GET",
        .path = tilePath(6, 20, 31),
        .status = 200,
        .body = "these bytes are no picture",
        .headers = {{"Content-Type", "image/png"}}});

    QWidget window;
    window.resize(1000, 600);
    auto *tiles = new ScaledOsmTiles(loader, &window);
    tiles->resize(1000, 600);
    tiles->setView({52, 4}, 6, 1, std::nullopt);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const OsmTileLayer &layer = tiles->currentLayer();
    // In Web Mercator at zoom 6 this 1000 by 600 view touches columns 30 to 34 and rows 19 to 22,
    // which is 20 tiles. The 42 placements therefore include tiles outside the view, as many as
    // one extra ring gives: 7 by 6.
    ASSERT_EQ(layer.placements().size(), 42);
    // A failed tile has also left the Loading state, so the two scripted failures do not hold up
    // the wait.
    ASSERT_TRUE(waitUntil([&] {
        return std::none_of(layer.placements().cbegin(), layer.placements().cend(),
            [&](const MapTilePlacement &p) { return layer.tile(p.key())->state() == OsmTileImage::State::Loading; });
    }));

    // Every tile was asked for once, z/y/x, with the tile User-Agent and
    // nothing that could identify the account.
    const std::vector<localapi::LoggedRequest> asked = tileRequests();
    // One request per placement, the failing ones included: a retry would push the count above 42.
    EXPECT_EQ(asked.size(), 42u);
    for (const localapi::LoggedRequest &r : asked) {
        EXPECT_EQ(r.header("user-agent").value_or(""), "Kestrovane/1.0 (https://divers.example; tiles@divers.example)")
            << r.path;
        EXPECT_FALSE(r.header("authorization")) << r.path;
        EXPECT_FALSE(r.header("cookie")) << r.path;
    }
    EXPECT_EQ(server->requests("GET", tilePath(6, 19, 30)).size(), 1u);

    const QImage shot = tiles->grab().toImage();
    // A pixel of a tile that lies in the viewport, and where it lies in the tile.
    const auto placed = [&](int x, int y) {
        const auto it = std::find_if(layer.placements().cbegin(), layer.placements().cend(),
            [&](const MapTilePlacement &p) { return p.x == x && p.y == y; });
        const QPoint topLeft(qRound(it->topLeft.x()), qRound(it->topLeft.y()));
        // The tile's corner may lie left of or above the view, so it is clamped to the edge before
        // stepping 7 pixels in. Tile 30/19 starts near (-194, -248), which gives (7, 7) on screen
        // and (201, 255) in the tile. That is its last row, so a much larger step would land in
        // the tile below.
        const QPoint onScreen(std::max(topLeft.x(), 0) + 7, std::max(topLeft.y(), 0) + 7);
        return std::pair{onScreen, onScreen - topLeft};
    };
    EXPECT_EQ(layer.tile(QStringLiteral("osm-6-30-19"))->state(), OsmTileImage::State::Failed);
    EXPECT_EQ(shot.pixel(placed(30, 19).first), OsmTileImage::failedColour) << "answered 500";
    EXPECT_EQ(layer.tile(QStringLiteral("osm-6-31-20"))->state(), OsmTileImage::State::Failed);
    EXPECT_EQ(shot.pixel(placed(31, 20).first), OsmTileImage::failedColour) << "answered bytes that are no picture";
    // The neighbours show their own pictures, pixel for pixel.
    for (const auto &[x, y] : {std::pair{31, 19}, std::pair{30, 20}, std::pair{32, 20}, std::pair{31, 21}}) {
        // The key is made from zoom, column and row, so an empty position still finds the tile.
        const OsmTileImage *tile = layer.tile(MapTilePlacement{6, x, y, {}}.key());
        ASSERT_EQ(tile->state(), OsmTileImage::State::Shown) << x << "," << y;
        EXPECT_EQ(tile->image().size(), QSize(256, 256));
        const auto [onScreen, inTile] = placed(x, y);
        // This holds because the scale is 1: the tile is copied without filtering, so the screen
        // pixel must equal the source pixel exactly.
        EXPECT_EQ(shot.pixel(onScreen), tile->image().pixel(inTile)) << x << "," << y;
        EXPECT_NE(shot.pixel(onScreen), OsmTileImage::failedColour) << x << "," << y;
    }
}

TEST_F(MapTilesTest, TilesKeepTheirPicturesWhileTheWindowMovesAndTheOldZoomFillsInBriefly)
{
    auto *tiles = new ScaledOsmTiles(loader);
    std::unique_ptr<QWidget> owner(tiles);
    tiles->resize(640, 400);
    tiles->setView({10, 20}, 7, 1, std::nullopt);
    const OsmTileLayer &layer = tiles->currentLayer();
    ASSERT_TRUE(waitUntil([&] { return layer.complete(); }));
    // The baseline for the pan below, taken only after the layer is complete so that no first
    // request is still outstanding.
    const size_t asked = tileRequests().size();
    // A tile from the middle of the list stays placed after a small pan. Half a degree of
    // longitude at zoom 7 is about 46 pixels, far less than a tile's 256.
    const OsmTileImage *kept = layer.tile(layer.placements()[layer.placements().size() / 2].key());

    // A small pan keeps the tiles that stay in the window: no new request for them.
    tiles->setView({10, 20.5}, 7, 1, std::nullopt);
    // The tile's object name is its key. Getting the same pointer back shows that the tile object
    // was kept and not rebuilt with the same picture.
    EXPECT_EQ(layer.tile(kept->objectName()), kept);
    ASSERT_TRUE(waitUntil([&] { return layer.complete(); }));
    EXPECT_LT(tileRequests().size() - asked, size_t(layer.placements().size()));

    // Zooming in keeps the old zoom under the new one for a moment.
    tiles->setZoom({10, 20.5}, 7.0);
    // The level is still 7, so there is no old layer to keep.
    EXPECT_FALSE(tiles->fallbackLayer());
    // 8.3 splits into tile level 8 and a remaining scale of 2^0.3, about 1.23, while the level 7
    // layer moves into the fallback.
    tiles->setZoom({10, 20.5}, 8.3);
    ASSERT_TRUE(tiles->fallbackLayer());
    EXPECT_EQ(tiles->fallbackLayer()->zoom(), 7);
    EXPECT_EQ(tiles->currentLayer().zoom(), 8);
    EXPECT_NEAR(tiles->scale(), std::pow(2.0, 0.3), 1e-12);
    ASSERT_TRUE(waitUntil([&] { return tiles->fallbackLayer() == nullptr; })) << "gone after 360 ms";
}

TEST_F(MapTilesTest, ScaledTilesAreCopiedWhileTheZoomChangesAndFilteredOnceItSettles)
{
    auto *tiles = new ScaledOsmTiles(loader);
    std::unique_ptr<QWidget> owner(tiles);
    tiles->resize(640, 400);
    const LatLng centre{43.3, 5.4};
    tiles->setView(centre, 9, 1, std::nullopt);
    const OsmTileLayer &layer = tiles->currentLayer();
    ASSERT_TRUE(waitUntil([&] { return layer.complete(); }));
    EXPECT_FALSE(tiles->zooming());

    // What lay in the picture before the frame must not show anywhere.
    const QRgb stale = 0xFFFF00FF;
    // The image starts out opaque magenta, so a pixel the widget leaves unpainted keeps a colour
    // that can be told apart from the tiles.
    const auto frame = [&] {
        QImage image(tiles->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(stale);
        tiles->render(&image);
        return image;
    };
    // Every colour found in any placed tile. Copying pixels can only produce members of this set,
    // while blending neighbours produces others.
    QSet<QRgb> tileColours;
    for (const MapTilePlacement &p : layer.placements()) {
        const QImage &picture = layer.tile(p.key())->image();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                tileColours.insert(picture.pixel(x, y));
    }
    // Counts pixels and not distinct colours. A leftover stale pixel counts as well, unless a tile
    // happens to contain that colour.
    const auto newColours = [&](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += !tileColours.contains(image.pixel(x, y));
        return count;
    };
    const QImage natural = frame();
    EXPECT_EQ(newColours(natural), 0) << "at scale 1 the tiles are copied";

    // The tile level stays at 9 and only the scale changes, to about 1.32, so the same loaded
    // tiles are drawn and no new colours can come from the server.
    tiles->setView(centre, 9, std::pow(2.0, 0.4), std::nullopt);
    EXPECT_TRUE(tiles->zooming());
    const QImage zooming = frame();
    EXPECT_EQ(newColours(zooming), 0) << "while zooming every pixel is a tile's pixel";

    // Nothing sets the view again; the zooming state ends while the wait handles events.
    ASSERT_TRUE(waitUntil([&] { return !tiles->zooming(); }));
    const QImage settled = frame();
    EXPECT_GT(newColours(settled), 0) << "once settled the scaled tiles are filtered";
    // Stale pixels would also raise the count above, so one pixel is checked directly to show that
    // the view was painted.
    EXPECT_NE(settled.pixel(5, 5), stale);
    EXPECT_EQ(zooming.size(), settled.size());
}

// Builds the expected window picture from a frame composed separately, then compares every pixel,
// including those that must stay untouched.
TEST_F(MapTilesTest, WhileZoomingTheScaledTilesLandInThePaintedPictureAtTheWidgetsPlaceAndOnlyInTheRegion)
{
    // The tiles sit inside a larger window, as on the globe page, and each
    // frame is painted into the window's picture: at the widget's offset,
    // within the region being painted, whatever the picture's format. The
    // same frame composed on its own is what every painted pixel shows.
    const struct
    {
        const char *what;
        LatLng centre;
        int zoom;
        QImage::Format format;
        // In window coordinates, not the widget's. In the second case the right part reaches (689,
        // 449) while the widget ends at (669, 419), so the strip between them must stay stale.
        QRegion region;
    } cases[] = {
        {"the whole window", {43.3, 5.4}, 9, QImage::Format_ARGB32_Premultiplied, QRegion(0, 0, 700, 460)},
        {"two parts, one past the tiles' corner", {43.3, 5.4}, 9, QImage::Format_RGB32,
            QRegion(40, 30, 200, 120) + QRegion(300, 200, 390, 250)},
        {"the world ends in the view: what is not covered stays", {85, 0}, 6, QImage::Format_ARGB32_Premultiplied,
            QRegion(10, 10, 600, 300)},
        {"a picture the scaler does not write", {43.3, 5.4}, 9, QImage::Format_RGB888, QRegion(0, 0, 700, 460)},
    };
    const QPoint offset(30, 20);
    const QRgb stale = 0xFFFF00FF;
    for (const auto &c : cases) {
        QWidget window;
        window.resize(700, 460);
        auto *tiles = new ScaledOsmTiles(loader, &window);
        tiles->setGeometry(QRect(offset, QSize(640, 400)));
        tiles->setView(c.centre, c.zoom, 1, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return tiles->currentLayer().complete(); })) << c.what;
        // No event is handled from here on, so the zoom cannot settle.
        tiles->setView(c.centre, c.zoom, std::pow(2.0, 0.4), std::nullopt);
        ASSERT_TRUE(tiles->zooming());
        // A pixmap is never written directly: the frame composed on its own.
        QPixmap composed(tiles->size());
        // Transparent marks what no tile covers; the comparison below reads alpha 0 as "not
        // painted".
        composed.fill(Qt::transparent);
        // Only children are drawn, without a window background, which would otherwise fill the
        // uncovered pixels.
        tiles->render(&composed, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage alone = composed.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

        QImage picture(window.size(), c.format);
        picture.fill(stale);
        // The region's corner lands at the given offset: at its own place.
        window.render(&picture, c.region.boundingRect().topLeft(), c.region, QWidget::DrawChildren);
        ASSERT_TRUE(tiles->zooming()) << c.what;
        // A common format makes the pixels comparable whatever format was painted into. The
        // colours are opaque, so the trip through RGB888 loses nothing.
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);

        int wrong = 0;
        int painted = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QPoint inTiles = QPoint(x, y) - offset;
                QRgb expected = stale;
                // A pixel changes only if it is in the region, inside the widget and covered by a
                // tile. Window pixel (100, 50) is compared with (70, 30) of the separate frame,
                // and everything else must still be stale.
                if (c.region.contains(QPoint(x, y)) && alone.rect().contains(inTiles)
                    && qAlpha(alone.pixel(inTiles)) != 0) {
                    expected = alone.pixel(inTiles);
                    ++painted;
                }
                wrong += picture.pixel(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << c.what;
        // Without this, a frame in which nothing was drawn would match the untouched picture and
        // pass.
        EXPECT_GT(painted, 10000) << c.what;
    }
}

TEST_F(MapTilesTest, WhileZoomingOnAScreenOfTwoPixelsPerPixelEveryPixelIsATilesPixel)
{
    auto *tiles = new ScaledOsmTiles(loader);
    std::unique_ptr<QWidget> owner(tiles);
    tiles->resize(320, 200);
    const LatLng centre{43.3, 5.4};
    tiles->setView(centre, 9, 1, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return tiles->currentLayer().complete(); }));
    QSet<QRgb> tileColours;
    for (const MapTilePlacement &p : tiles->currentLayer().placements()) {
        const QImage &image = tiles->currentLayer().tile(p.key())->image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                tileColours.insert(image.pixel(x, y));
    }
    tiles->setView(centre, 9, std::pow(2.0, 0.4), std::nullopt);

    QImage picture(640, 400, QImage::Format_ARGB32_Premultiplied);
    // The picture's 640 by 400 pixels now stand for the widget's 320 by 200, so one render fills
    // it at twice the density.
    picture.setDevicePixelRatio(2);
    picture.fill(0xFFFF00FF);
    tiles->render(&picture);
    ASSERT_TRUE(tiles->zooming());
    int foreign = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            foreign += !tileColours.contains(picture.pixel(x, y));
    EXPECT_EQ(foreign, 0) << "every pixel of the picture comes from a tile, unfiltered";

    // Twice the pixels show the same view: a pixel's colour is that of the
    // picture at one pixel per pixel near the same place.
    QImage single(320, 200, QImage::Format_ARGB32_Premultiplied);
    tiles->render(&single);
    int far = 0;
    // The outermost pixels are skipped because the search below reads one neighbour in each
    // direction.
    for (int y = 1; y < single.height() - 1; ++y) {
        for (int x = 1; x < single.width() - 1; ++x) {
            bool near = false;
            // The two samplings do not meet at the same point: pixel 2x of the dense picture has
            // its centre at x + 0.25, the single one at x + 0.5. Nearest sampling may then pick
            // the adjacent source pixel, hence the tolerance of one pixel.
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = single.pixel(x + dx, y + dy) == picture.pixel(2 * x, 2 * y);
            far += !near;
        }
    }
    EXPECT_EQ(far, 0);
}

TEST_F(MapTilesTest, OnlyAViewTheTilesWhollyCoverSkipsTheBackground)
{
    const struct
    {
        LatLng centre;
        int zoom;
        double scale;
        // In the last case, latitude 85 at zoom 6 lies only about 27 pixels below the top of the
        // Web Mercator world, while the view reaches 200 pixels up, so tiles cannot cover it.
        bool covered;
    } cases[] = {
        {{43.3, 5.4}, 9, 1, true}, {{43.3, 5.4}, 9, std::pow(2.0, 0.4), true},
        {{-12.5, 179.9}, 7, 1.7, true}, // across the antimeridian
        {{85, 0}, 6, 1, false}, // the world ends above the view's middle
    };
    for (const auto &c : cases) {
        NetworkImageLoader ownLoader(nullptr); // nothing cached: the tiles load
        auto *tiles = new ScaledOsmTiles(ownLoader);
        std::unique_ptr<QWidget> owner(tiles);
        tiles->resize(640, 400);
        tiles->setView(c.centre, c.zoom, c.scale, std::nullopt);
        // The attribute promises Qt that the widget paints all its pixels, so Qt skips the
        // background. A tile still loading cannot keep that promise.
        EXPECT_FALSE(tiles->testAttribute(Qt::WA_OpaquePaintEvent)) << "still loading at " << c.zoom;
        ASSERT_TRUE(waitUntil([&] { return tiles->currentLayer().complete(); }));
        EXPECT_EQ(tiles->testAttribute(Qt::WA_OpaquePaintEvent), c.covered) << c.centre.latitude << " " << c.zoom;

        // Whichever it is, nothing of what lay there before shows through.
        QImage image(tiles->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(0xFFFF00FF);
        tiles->render(&image);
        int stale = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                stale += image.pixel(x, y) == 0xFFFF00FF;
        // Where the tiles fall short, the attribute is off and the background Qt draws must hide
        // the old pixels instead.
        EXPECT_EQ(stale, 0) << c.centre.latitude << " " << c.zoom;
    }
}

TEST(DrawScaledNearest, EachPixelTakesTheSourcePixelUnderItsCentreAndNothingOutsideTheTargetChanges)
{
    // Every source pixel its own colour, so a wrong sample cannot pass.
    QImage source(37, 23, QImage::Format_RGB32);
    // Red encodes the column (at most 216) and green the row (at most 242), so no two pixels share
    // a colour and nothing wraps.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 6, y * 11, (x + y) % 256));
    const QRgb untouched = 0xFFFF00FF;
    const QRectF targets[] = {
        {10, 5, 74, 46}, // twice the size: rows and columns doubled
        {3.3, 2.7, 37 * 1.3195, 23 * 1.3195}, // a fractional zoom at a fractional place
        {-20.6, -9.2, 60.1, 40.4}, // past the top-left corner
        {50.5, 30.25, 60, 40}, // past the bottom-right corner
        {4, 4, 25.9, 16.1}, // smaller than the source
        {200, 200, 10, 10}, // wholly outside
    };
    // No clip, a clip within the picture and one reaching past its edges.
    const std::optional<QRect> clips[] = {std::nullopt, QRect(7, 3, 50, 41), QRect(-5, 40, 200, 100)};
    for (const std::optional<QRect> &clip : clips) {
        for (const QRectF &target : targets) {
            QImage destination(80, 60, QImage::Format_ARGB32_Premultiplied);
            destination.fill(untouched);
            // The call without a clip is tested in its own right, not as a clip of the whole
            // picture.
            if (clip)
                drawScaledNearest(destination, source, target, *clip);
            else
                drawScaledNearest(destination, source, target);
            int wrong = 0;
            for (int y = 0; y < destination.height(); ++y) {
                for (int x = 0; x < destination.width(); ++x) {
                    const QPointF centre(x + 0.5, y + 0.5);
                    QRgb expected = untouched;
                    // Left and top edges belong to the target, right and bottom edges do not, so
                    // targets that share an edge never claim the same pixel.
                    if (centre.x() >= target.left() && centre.x() < target.right() && centre.y() >= target.top()
                        && centre.y() < target.bottom() && (!clip || clip->contains(x, y))) {
                        const double stepX = source.width() / target.width();
                        const double stepY = source.height() / target.height();
                        // For the first target the step is 37 / 74 = 0.5: pixels 10 and 11 give
                        // 0.25 and 0.75, so column 0, and pixel 12 gives 1.25, so column 1. For
                        // the target at -20.6, pixel 0 already starts at column 12. The minimum
                        // keeps rounding at the right edge inside the source.
                        const int u = std::min(source.width() - 1, int((centre.x() - target.left()) * stepX));
                        const int v = std::min(source.height() - 1, int((centre.y() - target.top()) * stepY));
                        expected = source.pixel(u, v);
                    }
                    wrong += destination.pixel(x, y) != expected;
                }
            }
            EXPECT_EQ(wrong, 0) << target.x() << "," << target.y() << " " << target.width() << "×" << target.height()
                                << (clip ? " clipped" : "");
        }
    }
}
