// The trip's satellite map: how it fits its pins, the tiles it asks the
// local server's imagery stand-in for, its zoom limits and dragging, and the
// dive story peek's map.

#include "features/catalog/dive_story_peek.h"
#include "l10n/ui_copy.h"
#include "map/basemap_tiles.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "support/wheel_event.h"
#include "widgets/icon_button.h"
#include "widgets/network_image_loader.h"
#include "widgets/trip_map_preview.h"

#include <QLabel>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Takes latitude first, then longitude, in degrees. Pins are off the selected day unless the last
// argument says otherwise.
TripMapPin at(double latitude, double longitude, bool onDay = false)
{
    TripMapPin pin;
    pin.latitude = latitude;
    pin.longitude = longitude;
    pin.onSelectedDay = onDay;
    return pin;
}

// Gives the tests a window on screen to hold the previews, since clicks, wheel turns and drags
// need one.
class TripMapPreviewTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        // Tiles left in the shared cache by an earlier test would not be asked for again, and the
        // test that waits for tile requests would wait in vain.
        NetworkImageLoader::shared().clearCache();
        window = std::make_unique<QWidget>();
        window->resize(640, 400);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        server->clearLog();
    }

    // The window goes first and takes its maps with it. The short wait then runs events that are
    // still queued, deferred deletions among them, while the server still exists.
    void TearDown() override
    {
        window.reset();
        QTest::qWait(0);
        LocalServerTest::TearDown();
    }

    // Builds a preview 220 high at the top left of the window, which owns it. Pending layout
    // requests are delivered before it is returned, so the map already has its real size when a
    // test reads its tiles or pin positions.
    TripMapPreview *show(QList<TripMapPin> pins, std::optional<double> lat = {}, std::optional<double> lng = {})
    {
        auto *preview = new TripMapPreview(std::move(pins), 220, lat, lng, nullptr, std::nullopt, window.get());
        preview->setGeometry(0, 0, 600, 220);
        preview->show();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return preview;
    }

    std::vector<localapi::LoggedRequest> tileRequests() const
    {
        return server->requests("GET", "/ArcGIS/rest/services/*");
    }

    std::unique_ptr<QWidget> window;
};

} // namespace

// Checks the fit as a plain calculation first, then that a map built from the same input opens at
// that level and centre.
TEST_F(TripMapPreviewTest, FitsItsPins)
{
    // The names give the span in latitude: the wider the pins lie apart, the lower the level. The
    // centre is the middle between the extremes, so 27.0 and 27.5 give 27.25, and 34.0 and 34.2
    // give 34.1. A given centre replaces only the centre, the level still coming from the pins,
    // and it counts only when both of its halves are there.
    const struct
    {
        const char *name;
        QList<TripMapPin> pins;
        std::optional<double> lat;
        std::optional<double> lng;
        int zoom;
        LatLng centre;
    } cases[] = {
        {"one pin", {at(27.5, 33.9)}, {}, {}, 12, {27.5, 33.9}},
        {"0.5 degrees", {at(27.0, 34.0), at(27.5, 34.2)}, {}, {}, 8, {27.25, 34.1}},
        {"3 degrees", {at(24.0, 35.0), at(27.0, 34.0)}, {}, {}, 7, {25.5, 34.5}},
        {"0.05 degrees", {at(27.0, 34.0), at(27.05, 34.0)}, {}, {}, 11, {27.025, 34.0}},
        {"0.1 degrees", {at(27.0, 34.0), at(27.1, 34.0)}, {}, {}, 9, {27.05, 34.0}},
        {"a given centre wins", {at(24.0, 35.0), at(27.0, 34.0)}, 12.1, -68.2, 7, {12.1, -68.2}},
        {"half a centre is none", {at(24.0, 35.0), at(27.0, 34.0)}, 12.1, {}, 7, {25.5, 34.5}},
    };
    for (const auto &c : cases) {
        const TripMapFit fit = tripMapFit(c.pins, c.lat, c.lng);
        EXPECT_EQ(fit.zoom, c.zoom) << c.name;
        // The middle is computed in floating point, so a tiny difference is allowed.
        EXPECT_NEAR(fit.centre.latitude, c.centre.latitude, 1e-9) << c.name;
        EXPECT_NEAR(fit.centre.longitude, c.centre.longitude, 1e-9) << c.name;
        // The map itself opens there.
        TripMapPreview *preview = show(c.pins, c.lat, c.lng);
        ASSERT_TRUE(preview->map()) << c.name;
        EXPECT_EQ(preview->map()->zoom(), c.zoom) << c.name;
        EXPECT_EQ(preview->map()->centre(), fit.centre) << c.name;
        EXPECT_EQ(preview->map()->pinWidgets().size(), c.pins.size()) << c.name;
        // Removed before the next case, or the previews would pile up in the window.
        delete preview;
    }
}

// An empty list makes no map at all, so map() is null. The height stays as asked, so the page does
// not jump when pins come or go.
TEST_F(TripMapPreviewTest, WithoutPinsItSaysSoAtItsHeight)
{
    TripMapPreview *preview = show({});
    EXPECT_FALSE(preview->map());
    auto *empty = preview->findChild<QLabel *>(QStringLiteral("trip-map-empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("No sites with coordinates on this trip yet."));
    EXPECT_EQ(preview->height(), 220);
}

TEST_F(TripMapPreviewTest, AsksForWrappedImageryTilesInsideTheWorldWithoutCredentials)
{
    // Near the antimeridian and the top of the world at level 7 (3° apart).
    TripMapPreview *preview = show({at(83.0, 178.0), at(84.9, -179.5)}, 85.0, 179.9);
    TripMapTiles *map = preview->map();
    ASSERT_TRUE(map);
    ASSERT_EQ(map->zoom(), 7);
    // Level 7 has 128 columns of 2.8125° each. The centre at 179.9° lies in the last one, 127, so
    // the columns to its right would be 128 and up and must wrap round to 0.
    const int n = 1 << 7;
    QSet<int> columns;
    // Tiles may share an address, so the distinct ones are counted for the wait below.
    QSet<QUrl> urls;
    for (const TripMapTiles::Tile &tile : map->tiles()) {
        EXPECT_GE(tile.x, 0);
        EXPECT_LT(tile.x, n);
        EXPECT_GE(tile.row, 0);
        EXPECT_LT(tile.row, n);
        EXPECT_TRUE(tile.url.path().contains(QStringLiteral("/World_Imagery/MapServer/tile/7/")));
        columns.insert(tile.x);
        urls.insert(tile.url);
    }
    // Both sides of the antimeridian, the same columns repeated.
    EXPECT_TRUE(columns.contains(n - 1));
    EXPECT_TRUE(columns.contains(0));
    // Rows above the world are left out: the grid is shorter than its window.
    EXPECT_LT(map->tiles().size(), (600 / 256 + 1 + 3) * (220 / 256 + 1 + 3));

    ASSERT_TRUE(waitUntil([&] { return tileRequests().size() >= size_t(urls.size()); }));
    for (const localapi::LoggedRequest &request : tileRequests()) {
        // rfind with a start of 0 can only match at the very beginning, so this reads as "starts
        // with".
        EXPECT_EQ(request.path.rfind("/ArcGIS/rest/services/World_Imagery/MapServer/tile/7/", 0), 0u) << request.path;
        EXPECT_FALSE(request.header("authorization")) << request.path;
    }
}

// Goes to both limits by button and by wheel. A single pin opens at level 12, so there is room to
// move both ways.
TEST_F(TripMapPreviewTest, ZoomsWithinSixToSixteen)
{
    TripMapPreview *preview = show({at(27.5, 33.9, true)});
    TripMapTiles *map = preview->map();
    auto *zoomIn = map->findChild<IconButton *>(QStringLiteral("trip-map-zoom-in"));
    auto *zoomOut = map->findChild<IconButton *>(QStringLiteral("trip-map-zoom-out"));
    ASSERT_TRUE(zoomIn && zoomOut);
    EXPECT_EQ(zoomIn->toolTip(), QStringLiteral("Zoom in"));
    // The button turns itself off at the limit, and that is what ends the loop; a button that
    // stayed enabled would keep the test here forever.
    while (zoomIn->isEnabled())
        clickOn(window.get(), centreOf(window.get(), zoomIn));
    EXPECT_EQ(map->zoom(), 16);
    wheelOver(map, +1);
    EXPECT_EQ(map->zoom(), 16);
    wheelOver(map, -1);
    EXPECT_EQ(map->zoom(), 15);
    while (zoomOut->isEnabled())
        clickOn(window.get(), centreOf(window.get(), zoomOut));
    EXPECT_EQ(map->zoom(), 6);
    EXPECT_TRUE(zoomIn->isEnabled());
    wheelOver(map, -1);
    EXPECT_EQ(map->zoom(), 6);
    // A new start level from the owner no longer applies once zoomed by hand.
    preview->setInputs({at(27.0, 34.0), at(27.5, 34.2)});
    EXPECT_EQ(map->zoom(), 6);
}

// Compares positions before, during and after a drag, while the pan is a separate offset and once
// it has become part of the centre.
TEST_F(TripMapPreviewTest, ADragMovesTilesAndPinsTogether)
{
    TripMapPreview *preview = show({at(27.5, 33.9), at(27.51, 33.91, true)});
    TripMapTiles *map = preview->map();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->cursor().shape(), Qt::OpenHandCursor);
    const QPointF pinBefore = map->pinPositions().first();
    const TripMapTiles::Tile tileBefore = map->tiles().first();
    const QPoint from(200, 100);
    QTest::mousePress(map, Qt::LeftButton, {}, from);
    EXPECT_TRUE(map->dragging());
    EXPECT_EQ(map->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(map, from + QPoint(20, 15));
    // Moves are measured from the press, not added up: the two give an offset of (40, 30), not
    // (60, 45).
    QTest::mouseMove(map, from + QPoint(40, 30));
    const QPointF moved(40, 30);
    EXPECT_EQ(map->pinPositions().first(), pinBefore + moved);
    bool found = false;
    // The tile is looked up by its address because a drag may bring other tiles into the grid and
    // change which one is first.
    for (const TripMapTiles::Tile &tile : map->tiles()) {
        if (tile.url == tileBefore.url) {
            EXPECT_EQ(tile.topLeft, tileBefore.topLeft + moved);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    const LatLng centreBefore = map->centre();
    QTest::mouseRelease(map, Qt::LeftButton, {}, from + QPoint(40, 30));
    // Released: the pan folds into the centre, and everything stays put.
    EXPECT_FALSE(map->dragging());
    EXPECT_EQ(map->panOffset(), QPointF());
    EXPECT_NE(map->centre(), centreBefore);
    // The centre is now worked out in degrees and turned back into pixels, which costs a little
    // precision; hence the tolerance.
    EXPECT_NEAR(map->pinPositions().first().x(), pinBefore.x() + 40, 1e-3);
    EXPECT_NEAR(map->pinPositions().first().y(), pinBefore.y() + 30, 1e-3);
    EXPECT_EQ(map->cursor().shape(), Qt::OpenHandCursor);
}

// The peek gets its map through a factory in its inputs and passes on its one position, which
// becomes both the pin and the centre.
TEST_F(TripMapPreviewTest, TheStoryPeekShowsAMapWithItsOnePin)
{
    DiveStoryPeekInputs inputs;
    inputs.latitude = 12.15;
    inputs.longitude = -68.28;
    inputs.mapPreview = tripMapPeekFactory();
    auto *peek = new DiveStoryPeek(inputs, window.get());
    peek->resize(400, 200);
    peek->show();
    auto *preview = peek->findChild<TripMapPreview *>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->height(), DiveStoryPeek::kMapHeight);
    ASSERT_TRUE(preview->map());
    ASSERT_EQ(preview->map()->pinWidgets().size(), 1);
    EXPECT_EQ(preview->map()->zoom(), 12);
    EXPECT_EQ(preview->map()->centre(), (LatLng{12.15, -68.28}));
    // A pin's object name carries its coordinates, latitude first, so this also shows that the two
    // were not swapped on the way.
    EXPECT_EQ(preview->map()->pinWidgets().first()->objectName(), QStringLiteral("trip-map-pin-fallback:12.15,-68.28"));
}
