// The small site map without a widget: zoom limits, zooming about a point,
// gestures committed to a new centre and zoom, the tile window across the
// antimeridian, the pin on the nearer copy and re-centring on new inputs.

#include "map/site_map_view.h"

#include "map/basemap_tiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives SiteMapView through its public calls and checks the resulting centre, zoom, tiles and
// pin. Most tests give the view a size, send it wheel, button or scale events, then compare geoAt
// or view() with the state before. A gesture runs scaleStart, scaleUpdate, scaleEnd in that order,
// and its pan and zoom are read from view() and zoom() after the end. Distances are compared in
// projected world pixels, which worldAt returns for a given zoom, because degrees of latitude do
// not map evenly to pixels.
QPointF worldAt(int zoom, LatLng g)
{
    return mercatorProject(zoom, g.latitude, g.longitude);
}

// With a size of 400 by 300 the view's middle is the pixel (200, 150), which the gesture tests use
// as their starting point.
SiteMapView laidOut(int zoom = 12, double lat = 52.1, double lon = 4.3)
{
    SiteMapView view(lat, lon, zoom, true);
    view.setSize(QSizeF(400, 300));
    return view;
}

TEST(SiteMapView, ZoomIsClampedAndButtonsStopAtTheEnds)
{
    EXPECT_EQ(SiteMapView(0, 0, 20, true).zoom(), 16);
    EXPECT_EQ(SiteMapView(0, 0, 3, true).zoom(), 8);
    SiteMapView top(0, 0, 16, false);
    EXPECT_FALSE(top.canZoomIn());
    EXPECT_FALSE(top.zoomStep(+1));
    SiteMapView bottom(0, 0, 8, false);
    EXPECT_FALSE(bottom.canZoomOut());
    // Never laid out: the buttons change only the level.
    SiteMapView unsized(10, 10, 12, true);
    EXPECT_TRUE(unsized.zoomStep(+1));
    EXPECT_EQ(unsized.zoom(), 13);
    EXPECT_EQ(unsized.view(), (LatLng{10, 10}));
}

TEST(SiteMapView, GestureScaleGivesTheZoomStep)
{
    // Scales from 1/1.15 to 1.15 count as a still hand. Past that a gesture moves at least one
    // level: log2(1.2) is about 0.26 yet gives 1, so plain rounding of the logarithm would fail
    // that row. log2(3) is about 1.58 and gives 2.
    const struct
    {
        double scale;
        int step;
    } cases[] = {
        {1.0, 0},
        {1.15, 0},
        {0.87, 0},
        {1.2, 1},
        {3.0, 2},
        {0.5, -1},
        {2.0, 1},
        {0.25, -2},
        {1.0 / 1.15, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SiteMapView::zoomStepForScale(c.scale), c.step) << c.scale;
}

TEST(SiteMapView, WheelKeepsThePointUnderTheMouse)
{
    SiteMapView view = laidOut(12);
    const QPointF mouse(300, 80);
    const LatLng before = view.geoAt(mouse);
    // A positive delta zooms out here, from 12 to 11, and a negative one zooms in.
    EXPECT_TRUE(view.wheel(+120, mouse));
    EXPECT_EQ(view.zoom(), 11);
    const LatLng after = view.geoAt(mouse);
    EXPECT_NEAR(after.latitude, before.latitude, 1e-9);
    EXPECT_NEAR(after.longitude, before.longitude, 1e-9);
    EXPECT_FALSE(view.wheel(0, mouse));
    SiteMapView top = laidOut(16);
    // Zooming in from 16 would pass the upper limit, so the wheel reports no change.
    EXPECT_FALSE(top.wheel(-120, mouse));
    EXPECT_EQ(top.zoom(), 16);
}

TEST(SiteMapView, DragMovesTheCentreWestByTheDraggedPixels)
{
    SiteMapView view = laidOut(12);
    const QPointF before = worldAt(12, view.view());
    view.scaleStart(QPointF(200, 150));
    // Both updates give positions, not increments: the pan is the last point minus the start, 300
    // - 200 = 100 pixels, and not the sum of 50 and 100.
    view.scaleUpdate(QPointF(250, 150), 1.0, 1);
    view.scaleUpdate(QPointF(300, 150), 1.8, 1); // one finger: the scale is ignored
    EXPECT_DOUBLE_EQ(view.gestureScale(), 1.0);
    view.scaleEnd();
    EXPECT_EQ(view.zoom(), 12);
    const QPointF after = worldAt(12, view.view());
    // World x grows eastwards, so dragging the map 100 pixels right puts the centre 100 pixels
    // lower in x. The zoom stayed at 12, which keeps the two projections comparable.
    EXPECT_NEAR(after.x() - before.x(), -100, 1e-6);
    EXPECT_NEAR(after.y() - before.y(), 0, 1e-6);
}

TEST(SiteMapView, PinchKeepsTheFirstFocalPointUnderTheFingers)
{
    SiteMapView view = laidOut(12);
    const LatLng g = view.geoAt(QPointF(120, 100));
    view.scaleStart(QPointF(120, 100));
    // The fingers move by (20, 10) while spreading. A scale of 1.2 commits one whole level, and
    // the ground first touched must end under the last focal point, not the first.
    view.scaleUpdate(QPointF(140, 110), 1.2, 2);
    view.scaleEnd();
    EXPECT_EQ(view.zoom(), 13);
    const LatLng under = view.geoAt(QPointF(140, 110));
    EXPECT_NEAR(under.latitude, g.latitude, 1e-9);
    EXPECT_NEAR(under.longitude, g.longitude, 1e-9);
    // The live scale is held so the zoom cannot leave 8 .. 16.
    SiteMapView high = laidOut(15);
    high.scaleStart(QPointF(10, 10));
    high.scaleUpdate(QPointF(10, 10), 8.0, 2);
    // From level 15 one level is left, so the requested 8.0 is cut to 2^(16 - 15) = 2.
    EXPECT_DOUBLE_EQ(high.gestureScale(), 2.0);
}

TEST(SiteMapView, TilesWrapAcrossTheAntimeridianAndStayInsideTheWorld)
{
    // At zoom 8 the world is 256 tiles wide. With 256-pixel tiles, longitude 179.9 lies about 18
    // pixels from its eastern edge, so a 600-pixel window must continue with column 0 on the
    // right.
    SiteMapView view(0, 179.9, 8, true);
    view.setSize(QSizeF(600, 400));
    const QList<SiteMapTile> tiles = view.tiles();
    ASSERT_FALSE(tiles.isEmpty());
    bool sawFirstColumn = false;
    for (const SiteMapTile &tile : tiles) {
        EXPECT_GE(tile.x, 0);
        EXPECT_LT(tile.x, 256);
        EXPECT_GE(tile.y, 0);
        EXPECT_LT(tile.y, 256);
        if (tile.x == 0) {
            sawFirstColumn = true;
            EXPECT_GT(tile.topLeft.x(), 300 - 256); // east of the middle
        }
    }
    EXPECT_TRUE(sawFirstColumn);
    EXPECT_EQ(tiles.first().key(), QStringLiteral("site-osm-8-%1-%2-true").arg(tiles.first().x).arg(tiles.first().y));
    EXPECT_TRUE(tiles.first().url().contains(QStringLiteral("/World_Imagery/MapServer/tile/8/")));

    // Near the pole no row above the world is asked for.
    SiteMapView north(85, 0, 8, true);
    // Latitude 85 is about 107 pixels below the top of the world at this zoom, less than the half
    // height of 200, so the window does reach past the edge.
    north.setSize(QSizeF(600, 400));
    for (const SiteMapTile &tile : north.tiles())
        EXPECT_GE(tile.y, 0);
}

TEST(SiteMapView, PinStandsOnTheNearerCopyOfTheWorld)
{
    SiteMapView view(0, 179.9, 12, true);
    view.setSize(QSizeF(400, 300));
    // Pan east across the antimeridian: the view's centre is at −179.9.
    view.scaleStart(QPointF(200, 150));
    // Adding the world size turns the long way back west into the short way east: 0.2 degrees,
    // about 583 pixels at zoom 12.
    const double px = worldAt(12, {0, -179.9}).x() - worldAt(12, {0, 179.9}).x() + mercatorWorldSize(12);
    view.scaleUpdate(QPointF(200 - px, 150), 1, 1);
    view.scaleEnd();
    EXPECT_NEAR(view.view().longitude, -179.9, 1e-6);
    const QPointF pin = view.pinOffset();
    // The pin stays at 179.9, so it now lies px to the left of the middle, outside the window.
    // Measured to the other copy it would be almost a whole world width to the right.
    EXPECT_NEAR(pin.x(), 200 - px, 1e-6);
    EXPECT_NEAR(pin.y(), 150, 1e-6);
}

TEST(SiteMapView, NewCoordinatesRecentreTheSameKeepThePan)
{
    SiteMapView view = laidOut(12);
    view.scaleStart(QPointF(200, 150));
    view.scaleUpdate(QPointF(100, 150), 1, 1);
    view.scaleEnd();
    view.wheel(+1, QPointF(10, 10));
    const LatLng panned = view.view();
    // These are the values the view was built with, so configure must leave both the pan and the
    // wheel's zoom alone.
    view.configure(52.1, 4.3, 12);
    EXPECT_EQ(view.view(), panned);
    EXPECT_EQ(view.zoom(), 11); // the owner's zoom did not change
    view.configure(40.0, 2.0, 12);
    EXPECT_EQ(view.view(), (LatLng{40.0, 2.0}));
    // The position is the same but the given zoom differs from the last one, and that is enough
    // for it to take effect.
    view.configure(40.0, 2.0, 14);
    EXPECT_EQ(view.zoom(), 14);
}

TEST(SiteMapView, StaticMapStaysOnItsPosition)
{
    SiteMapView view(52.1, 4.3, 12, false);
    view.setSize(QSizeF(400, 196));
    // Level 13 is within the limits, so it is the static map that refuses the wheel here. The zoom
    // button still works and must keep the position in the middle, at (200, 98) for this size.
    EXPECT_FALSE(view.wheel(-1, QPointF(10, 10)));
    EXPECT_TRUE(view.zoomStep(-1));
    EXPECT_EQ(view.centre(), (LatLng{52.1, 4.3}));
    const LatLng middle = view.geoAt(QPointF(200, 98));
    EXPECT_NEAR(middle.latitude, 52.1, 1e-9);
    EXPECT_NEAR(middle.longitude, 4.3, 1e-9);
}

} // namespace
