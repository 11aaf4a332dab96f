// The small site map driven as a person would: the zoom buttons at their
// limits, the wheel about the mouse, a drag, a pinch, the street and
// satellite switch against the local server's tiles, and new coordinates.

#include "widgets/site_map.h"

#include "api/deployment.h"
#include "map/basemap_tiles.h"
#include "support/local_server.h"
#include "support/temp_settings.h"
#include "support/ui_test.h"
#include "theme/brand_colours.h"
#include "theme/theme_controller.h"
#include "theme/velko_surfaces.h"
#include "widgets/network_image_loader.h"
#include "widgets/satellite_chip.h"

#include <QPointingDevice>
#include <QSettings>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Whether the widget, drawn as it is now, shows a pixel of the colour.
bool mapShowsColour(QWidget *widget, const QColor &colour)
{
    const QImage shot = widget->grab().toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Adds up the distances of the three channels and ignores alpha: a pixel off by 4, 4
            // and 3 matches with 11, one off by 4 in each does not with 12.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 12)
                return true;
        }
    }
    return false;
}

class SiteMapTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(640, 480);
        // Whatever was logged during set-up is dropped, so tileRequests() sees just what the test
        // itself caused.
        server->clearLog();
    }

    void TearDown() override
    {
        // The maps are children of the window and were given a pointer to loader. As the later
        // member, loader would be destroyed before window, so the window goes here first, while
        // loader and server still exist.
        window.reset();
        QTest::qWait(0);
        LocalServerTest::TearDown();
    }

    // The window owns the map and the caller merely borrows the pointer. Each map gets the same
    // 600 by 400 place with its middle at (300, 200), so a second one lies over the first.
    SiteMapPreview *make(double lat, double lon, int zoom, bool interactive = true)
    {
        auto *map = new SiteMapPreview(lat, lon,
            {.zoom = zoom,
                .height = 400,
                .borderRadius = 0.0,
                .controlsTop = 0,
                .mapKey = QStringLiteral("test-map"),
                .onTap = {},
                .interactive = interactive},
            window.get(), &loader);
        map->setGeometry(0, 0, 600, 400);
        map->show();
        window->show();
        // An EXPECT and not an ASSERT, because the ASSERT macros return without a value and this
        // function has to return the map.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return map;
    }

    // Sends the event straight to the map, so it has been handled when this returns. A delta of
    // 120 is one notch of an ordinary wheel, and positive means away from the user.
    void wheel(SiteMapPreview *map, QPointF at, int delta)
    {
        QWheelEvent event(at, map->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(map, &event);
    }

    std::vector<localapi::LoggedRequest> tileRequests(const std::string &service) const
    {
        return server->requests("GET", "/ArcGIS/rest/services/" + service + "/MapServer/tile/*");
    }

    std::unique_ptr<QWidget> window;
    NetworkImageLoader loader{nullptr};
};

TEST_F(SiteMapTest, ZoomStartsWithinItsLimitsAndTheButtonsStopThere)
{
    // The starting zoom is clamped to the range 8 to 16: 20 becomes 16 here, and 3 becomes 8 for
    // the second map.
    SiteMapPreview *high = make(52.1, 4.3, 20);
    EXPECT_EQ(high->view().zoom(), 16);
    auto *in = high->findChild<QAbstractButton *>(QStringLiteral("map-zoom-in"));
    auto *out = high->findChild<QAbstractButton *>(QStringLiteral("map-zoom-out"));
    ASSERT_TRUE(in && out);
    EXPECT_FALSE(in->isEnabled());
    EXPECT_TRUE(out->isEnabled());
    QTest::mouseClick(out, Qt::LeftButton);
    EXPECT_EQ(high->view().zoom(), 15);

    SiteMapPreview *low = make(52.1, 4.3, 3);
    EXPECT_EQ(low->view().zoom(), 8);
    // Both maps sit in one window and their buttons share names, so the search starts from the map
    // itself and not from the window.
    EXPECT_FALSE(low->findChild<QAbstractButton *>(QStringLiteral("map-zoom-out"))->isEnabled());
}

TEST_F(SiteMapTest, WheelZoomsAboutTheMouse)
{
    SiteMapPreview *map = make(52.1, 4.3, 12);
    // Away from the middle at (300, 200) on purpose: a zoom about the centre would shift the place
    // under this point and fail the checks.
    const QPointF mouse(420, 90);
    const LatLng before = map->view().geoAt(mouse);
    wheel(map, mouse, -120); // towards the user: out
    EXPECT_EQ(map->view().zoom(), 11);
    const LatLng after = map->view().geoAt(mouse);
    EXPECT_NEAR(after.latitude, before.latitude, 1e-9);
    EXPECT_NEAR(after.longitude, before.longitude, 1e-9);
    wheel(map, mouse, 120);
    EXPECT_EQ(map->view().zoom(), 12);
    // A static map leaves the wheel to the page.
    SiteMapPreview *still = make(52.1, 4.3, 12, false);
    wheel(still, mouse, 120);
    EXPECT_EQ(still->view().zoom(), 12);
}

TEST_F(SiteMapTest, ADragMovesTheViewByTheDraggedPixels)
{
    SiteMapPreview *map = make(52.1, 4.3, 12);
    // The centre in world pixels at zoom 12, so that the drag can be checked in pixels and not in
    // degrees.
    const QPointF before = mercatorProject(12, map->view().view().latitude, map->view().view().longitude);
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(300, 200));
    // The drag comes in two steps of 50 px. The full 100 px are expected at the end, so none may
    // be lost to recognising the gesture.
    QTest::mouseMove(map, QPoint(350, 200));
    QTest::mouseMove(map, QPoint(400, 200));
    EXPECT_TRUE(map->view().gestureActive());
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(400, 200));
    EXPECT_FALSE(map->view().gestureActive());
    const QPointF after = mercatorProject(12, map->view().view().latitude, map->view().view().longitude);
    // The ground follows the pointer, so dragging 100 px to the right moves the centre 100 px to
    // the west.
    EXPECT_NEAR(after.x() - before.x(), -100, 1e-6);
    EXPECT_NEAR(after.y() - before.y(), 0, 1e-6);
    EXPECT_EQ(map->view().zoom(), 12);
}

TEST_F(SiteMapTest, PinchStepsTheZoomByItsScale)
{
    // The step is not a plain rounding of the base-2 logarithm: 1.2 gives about 0.26 and still
    // steps up one level, while 1.15 does not. 3.0 gives about 1.58 and steps two, 0.5 gives -1
    // and steps one down.
    const struct
    {
        double scale;
        int zoom;
    } cases[] = {{1.15, 12}, {1.2, 13}, {3.0, 14}, {0.5, 11}};
    for (const auto &c : cases) {
        SiteMapPreview *map = make(52.1, 4.3, 12);
        QPointingDevice *touch = QTest::createTouchDevice();
        QWindow *handle = window->windowHandle();
        const QPoint centre(300, 200);
        // Places a finger half the distance left or right of the centre: at scale 1.15 the fingers
        // are 230 px apart, at x 185 and 415.
        const auto apart = [&](double distance, int sign) { return centre + QPoint(sign * qRound(distance / 2), 0); };
        // The sequence is sent when the temporary goes at the end of the statement, so both
        // fingers arrive in one event.
        QTest::touchEvent(handle, touch).press(0, apart(200, -1)).press(1, apart(200, 1));
        EXPECT_TRUE(map->view().gestureActive()) << c.scale;
        QTest::touchEvent(handle, touch).move(0, apart(200 * c.scale, -1)).move(1, apart(200 * c.scale, 1));
        EXPECT_NEAR(map->view().gestureScale(), c.scale, 0.01) << c.scale;
        QTest::touchEvent(handle, touch).release(0, apart(200 * c.scale, -1)).release(1, apart(200 * c.scale, 1));
        EXPECT_EQ(map->view().zoom(), c.zoom) << c.scale;
        // Removed before the next round, so that maps do not pile up in the same place.
        delete map;
    }
}

TEST_F(SiteMapTest, SatelliteAndStreetTilesComeFromTheLocalServerWithTheTileAgent)
{
    // The expected user agent is built from these two values, so they must be set, and Deployment
    // reloaded, before the map asks for its first tile.
    qputenv("KESTROVANE_PUBLIC_SITE_URL", "https://divers.example");
    qputenv("KESTROVANE_MAP_TILE_CONTACT", "tiles@divers.example");
    Deployment::reload();
    // At zoom 8 the world is 256 tiles across. With the centre 0.1 degrees short of 180, column
    // 255 lies west of the line and column 0 east of it; row 127 is the one just north of the
    // equator.
    SiteMapPreview *map = make(0, 179.9, 8);
    ASSERT_TRUE(waitUntil([&] {
        const QStringList keys = map->tileKeys();
        // The check for an empty list is needed because all_of is true for no keys at all.
        return !keys.isEmpty()
            && std::all_of(keys.begin(), keys.end(), [&](const QString &k) { return map->tileLoaded(k); });
    }));
    const auto imagery = tileRequests("World_Imagery");
    ASSERT_FALSE(imagery.empty());
    EXPECT_TRUE(tileRequests("World_Street_Map").empty());
    for (const auto &r : imagery) {
        EXPECT_EQ(r.header("user-agent").value_or(""), "Kestrovane/1.0 (https://divers.example; tiles@divers.example)");
        EXPECT_FALSE(r.header("authorization"));
    }
    // Across the antimeridian the columns wrap, and the pin stands on the
    // nearer copy of the world: in the map, right of the middle.
    EXPECT_TRUE(map->tileKeys().contains(QStringLiteral("site-osm-8-0-127-true")));
    EXPECT_TRUE(map->tileKeys().contains(QStringLiteral("site-osm-8-255-127-true")));
    EXPECT_NEAR(map->view().pinOffset().x(), 300, 1e-6);

    auto *street = map->findChild<SatelliteChip *>(QStringLiteral("map-mode-osm"));
    ASSERT_TRUE(street);
    QTest::mouseClick(street, Qt::LeftButton);
    EXPECT_FALSE(map->view().satellite());
    ASSERT_TRUE(waitUntil([&] { return !tileRequests("World_Street_Map").empty(); }));
    // The key's last part tells satellite from street; "osm" stands in it in both modes.
    EXPECT_TRUE(map->tileKeys().first().endsWith(QStringLiteral("-false")));
    qunsetenv("KESTROVANE_PUBLIC_SITE_URL");
    qunsetenv("KESTROVANE_MAP_TILE_CONTACT");
    Deployment::reload();
}

TEST_F(SiteMapTest, NewCoordinatesRecentreAndTheSameKeepThePan)
{
    SiteMapPreview *map = make(52.1, 4.3, 12);
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(300, 200));
    // The whole drag is 100 px left and 40 px down, which moves the centre east and north.
    QTest::mouseMove(map, QPoint(250, 220));
    QTest::mouseMove(map, QPoint(200, 240));
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(200, 240));
    const LatLng panned = map->view().view();
    // Without a real pan the next comparison would prove nothing.
    EXPECT_NE(panned, (LatLng{52.1, 4.3}));
    // These are the coordinates the map was made with, not the ones it now shows, so the call must
    // leave the user's pan alone.
    map->setPosition(52.1, 4.3, 12);
    EXPECT_EQ(map->view().view(), panned);
    map->setPosition(51.0, 3.0, 12);
    EXPECT_EQ(map->view().view(), (LatLng{51.0, 3.0}));
}

TEST_F(SiteMapTest, TheControlsShowEachChangeOfTheirStateAndTheme)
{
    TempSettings temp;
    QSettings settings;
    ThemeController theme(settings);
    theme.setMode(ThemeMode::Light);
    ThemeScope::install(window.get(), &theme);
    // One level below the limit of 16, so that a single click on zoom in reaches it.
    SiteMapPreview *map = make(52.1, 4.3, 15);
    auto *in = map->findChild<QAbstractButton *>(QStringLiteral("map-zoom-in"));
    auto *satellite = map->findChild<SatelliteChip *>(QStringLiteral("map-mode-satellite"));
    auto *street = map->findChild<SatelliteChip *>(QStringLiteral("map-mode-osm"));
    auto *box = map->findChild<QWidget *>(QStringLiteral("map-zoom-controls"));
    ASSERT_TRUE(in && satellite && street && box);

    // Each control is drawn, then drawn again after its state changed.
    EXPECT_TRUE(mapShowsColour(in, kTeal)) << "zoom in can act: full accent";
    EXPECT_TRUE(mapShowsColour(satellite, kTeal));
    EXPECT_FALSE(mapShowsColour(street, kTeal));
    QTest::mouseClick(in, Qt::LeftButton);
    EXPECT_EQ(map->view().zoom(), 16);
    EXPECT_FALSE(mapShowsColour(in, kTeal)) << "at the limit the glyph fades";
    QTest::mouseClick(street, Qt::LeftButton);
    EXPECT_FALSE(mapShowsColour(satellite, kTeal));
    EXPECT_TRUE(mapShowsColour(street, kTeal));

    // The box behind the zoom buttons, beside the glyphs, takes the theme's panel.
    const auto boxLightness = [&] { return box->grab().toImage().pixelColor(4, 13).lightness(); };
    const int light = boxLightness();
    theme.setMode(ThemeMode::Dark);
    ASSERT_TRUE(waitUntil([&] { return VelkoSurfaces::of(map).panelFill == VelkoSurfaces::dark().panelFill; }));
    // Lightness runs from 0 to 255, so a drop of more than 100 is a change of theme and not a
    // rounding difference.
    EXPECT_LT(boxLightness(), light - 100);
    theme.setMode(ThemeMode::Light);
    // The window goes before the theme it was put under.
    window.reset();
}

} // namespace

TEST_F(SiteMapTest, TheModeChipsShowTheirWholeLabels)
{
    // Built before its window shows, in a page whose style sheet sets the font.
    window->setStyleSheet(QStringLiteral("QWidget { font-size: 15px; }"));
    SiteMapPreview *map = make(52.0, 4.0, 10);
    for (const char *key : {"map-mode-satellite", "map-mode-osm"}) {
        auto *chip = map->findChild<SatelliteChip *>(QString::fromLatin1(key));
        ASSERT_TRUE(chip);
        ASSERT_TRUE(waitUntil([&] { return chip->isVisible(); }));
        // A chip narrower than its size hint would cut its label.
        EXPECT_GE(chip->width(), chip->sizeHint().width()) << key;
        // The chip's geometry is in its parent's coordinates, so lying inside the parent's rect
        // means that the parent does not clip it.
        EXPECT_TRUE(chip->parentWidget()->rect().contains(chip->geometry())) << key;
    }
}
