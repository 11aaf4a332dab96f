// The flat map's pin and temperature layers, clicked and read as a diver
// would, with the diver's temperature scale from the local server.

#include "api/logbook_settings.h"
#include "data/format.h"
#include "data/logbook_prefs.h"
#include "l10n/ui_copy.h"
#include "map/basemap_tiles.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/ui_test.h"
#include "theme/app_theme.h"
#include "widgets/globe_temp_dot.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/map_pins.h"
#include "widgets/map_temp_dots.h"
#include "widgets/site_cell.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// A pin with two dives, in the layer "own" unless told otherwise. Fields are read through -> and
// changed through edit(), as the tests below do.
GlobeMarker marker(const char *id, double latitude, double longitude, const char *layer = "own")
{
    GlobeMarkerFields m;
    m.siteId = QString::fromLatin1(id);
    m.layer = QString::fromLatin1(layer);
    m.position = {latitude, longitude};
    m.label = QStringLiteral("Reef ") + m.siteId;
    m.diveCount = 2;
    return m;
}

// The defaults describe a surface water reading that the dots label "Water · Open-Meteo", so a
// test names only what differs from that.
GlobeTempCell cell(double latitude, double longitude, double celsius, const char *kind = "meteo",
    const char *mode = "sst", const char *depth = "surface", qint64 dives = 0)
{
    GlobeTempCell c;
    c.latitude = latitude;
    c.longitude = longitude;
    c.celsius = celsius;
    c.kind = QString::fromLatin1(kind);
    c.mode = QString::fromLatin1(mode);
    c.depth = QString::fromLatin1(depth);
    c.diveCount = dives;
    return c;
}

// Gives "own" one colour and each other layer the same second one.
QColor layerColour(const QString &layer)
{
    return layer == u"own" ? QColor::fromRgba(0xFF14B8A6) : QColor::fromRgba(0xFF3B82F6);
}

} // namespace

// The map's window: the temperature dots over a map-blue ground, the pins
// above them, all 800 × 500 around 27.5 N 34 E at zoom 8.
class MapLayersTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(800, 500);
        window->setAutoFillBackground(true);
        QPalette ground = window->palette();
        ground.setColor(QPalette::Window, QColor::fromRgba(0xFF1B4F72));
        window->setPalette(ground);
        // Created before the pins, so Qt stacks it below them. Both layers fill the window, so the
        // two share one coordinate system.
        dots = new MapTempDots(window.get());
        dots->setGeometry(window->rect());
        pins = new MapPins(layerColour, clock, window.get());
        pins->setGeometry(window->rect());
        QObject::connect(pins, &MapPins::pinTapped, [this](const GlobeMarker &m) { tappedPins.append(m->siteId); });
        QObject::connect(dots, &MapTempDots::dotTapped, [this](const GlobeTempCell &c) { tappedDots.append(c); });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // The window goes first, so widgets that use the server or the API of the base class are
        // gone before the base takes those down.
        window.reset();
        SignedInServerTest::TearDown();
    }

    // Where a position stands in the window.
    QPoint at(double latitude, double longitude) const
    {
        // Uses the same centre, zoom and size as the layers are given, so the tests can click by
        // latitude and longitude. The centre itself falls on (400, 250).
        return mapScreenOffset(centre, QSizeF(window->size()), zoom, latitude, longitude).toPoint();
    }

    const LatLng centre{27.5, 34};
    const double zoom = 8;
    FakeClock clock;
    std::unique_ptr<QWidget> window;
    MapTempDots *dots = nullptr;
    MapPins *pins = nullptr;
    QStringList tappedPins;
    QList<GlobeTempCell> tappedDots;
};

TEST_F(MapLayersTest, ADotTapReachesItThroughThePinsAndPinsAreFoundByWhereTheyStand)
{
    // The last two arguments are the id of the selected site, here none, and the ids on the wish
    // list.
    pins->setView(centre, zoom, {marker("ras-mohammed", 27.73, 34.25)}, std::nullopt, {});
    dots->setView(centre, zoom, {cell(27.2, 33.8, 24.5)}, 7, UiCopy::t("globeTempSurface"));
    ASSERT_EQ(pins->cells().size(), 1u);
    ASSERT_EQ(dots->dots().size(), 1);
    // The key ends in "none" for a pin without a photo; with one it ends in the photo's address,
    // as the next test shows.
    EXPECT_EQ(pins->cells().front().cell.key(), QStringLiteral("site-cell-ras-mohammed-none"));
    EXPECT_EQ(dots->dots().first()->objectName(), QStringLiteral("globe-map-temp-sst-27.2-33.8"));

    // The dot lies under the pins' layer, which takes no pointer input.
    clickOn(window.get(), at(27.2, 33.8));
    ASSERT_TRUE(waitUntil([&] { return tappedDots.size() == 1; }));
    EXPECT_EQ(tappedDots.first().celsius, 24.5);
    EXPECT_TRUE(tappedPins.isEmpty());

    // As the layer receives no clicks itself, a tap has to be handed to it through tapAt, which
    // says whether a pin took it.
    EXPECT_TRUE(pins->tapAt(at(27.73, 34.25)));
    ASSERT_EQ(tappedPins.size(), 1);
    EXPECT_EQ(tappedPins.first(), QStringLiteral("ras-mohammed"));

    // Beside both, and in the corner of the pin's square outside its ring,
    // nothing is taken.
    EXPECT_FALSE(pins->tapAt(at(27.73, 34.25) + QPoint(48, 48)));
    // Both layers cover this point, yet childAt finds neither, so input on an empty spot stays
    // with the window.
    EXPECT_EQ(window->childAt(QPoint(10, 10)), nullptr);
    EXPECT_EQ(tappedPins.size(), 1);
    EXPECT_EQ(tappedDots.size(), 1);
}

TEST_F(MapLayersTest, PinsInAndNearTheViewAreLaidOutLaterOnesOnTopDrawnFromPicturesKeptPerLook)
{
    // Sixty pixels west of the view the pin's square starts 112 px out and
    // is not laid out; forty pixels west (92 px out) it is.
    const double degreesPerPixel = 360.0 / mercatorWorldSize(zoom);
    // The left border of the view, half of its 800 pixels from the centre. Longitude runs evenly
    // across a Mercator map, so one factor converts pixels to degrees.
    const double west = centre.longitude - 400 * degreesPerPixel;
    GlobeMarker far = marker("far", centre.latitude, west - 60 * degreesPerPixel);
    GlobeMarker near = marker("near", centre.latitude, west - 40 * degreesPerPixel);
    GlobeMarker under = marker("under", 27.5, 34.0, "external");
    under.edit().diveCount = 9;
    // So close to the pin before it that the two all but coincide, and only their order decides
    // which one is hit.
    GlobeMarker over = marker("over", 27.5, 34.001);
    over.edit().photoUrl = QString::fromStdString(server->baseUrl()) + QStringLiteral("/w40/eg.png");
    pins->setView(centre, zoom, {far, near, under, over}, QStringLiteral("under"), {QStringLiteral("over")});

    QStringList built;
    for (const MapPins::Placed &pin : pins->cells())
        built.append(pin.cell.marker()->siteId);
    // The pins keep the order they were passed in, and the one too far out is missing.
    EXPECT_EQ(built, (QStringList{"near", "under", "over"}));
    // 40 pixels outside the view plus 52, half of the pin's square.
    EXPECT_EQ(pins->cells()[0].topLeft.x(), -92);
    ASSERT_TRUE(pins->pinAt(at(27.5, 34.0005)));
    EXPECT_EQ(pins->pinAt(at(27.5, 34.0005))->cell.key(), QStringLiteral("site-cell-over-") + *over->photoUrl)
        << "the later pin lies above";

    const SiteCell &selected = pins->cells()[1].cell;
    EXPECT_TRUE(selected.selected());
    EXPECT_EQ(selected.ringColour(), QColor(Qt::white));
    EXPECT_EQ(selected.diameter(), SiteCell::photoDiameterEmphasised);
    EXPECT_EQ(pins->cells()[2].cell.ringColour(), QColor::fromRgba(SiteCell::wishColour)) << "wish-listed";
    EXPECT_EQ(pins->cells()[2].cell.diameter(), SiteCell::photoDiameter);

    // The map pans: the same looks are drawn from the pictures already made.
    window->grab();
    // The first grab paints the pins before their photo has settled. Waiting and painting again
    // puts the photo into the kept pictures; otherwise its arrival could add to the count taken
    // below.
    ASSERT_TRUE(waitUntil([&] { return pins->pictures().photoSettled(*over->photoUrl); }));
    window->grab();
    const int drawn = pins->pictures().picturesDrawn();
    // Only the centre differs from the first call, so each pin looks as before and none has to be
    // drawn anew.
    pins->setView({27.5, 33.99}, zoom, {far, near, under, over}, QStringLiteral("under"), {QStringLiteral("over")});
    window->grab();
    EXPECT_EQ(pins->pictures().picturesDrawn(), drawn);
    // Now the selection and the wish list are dropped as well, which changes looks and not just
    // places. The last cell is "over", the pin that had the wish colour.
    pins->setView({27.5, 33.99}, zoom, {far, near, under, over}, std::nullopt, {});
    EXPECT_EQ(pins->cells().back().cell.ringColour(), QColor::fromRgba(SiteCell::plainRing)) << "off the wish list";
}

TEST_F(MapLayersTest, ClusterPinsSayWhatTheyStandForAndTheirTextsArePlain)
{
    GlobeMarker cluster = marker("<b>Blue</b> Hole", 27.5, 34.0);
    // Seven sites in one pin: its texts name the region in place of the label and count the
    // cluster's 12 dives.
    cluster.edit().clustered = 7;
    cluster.edit().diveCount = 12;
    cluster.edit().clusterLevel = 1;
    cluster.edit().region = QStringLiteral("South Sinai");
    pins->setView(centre, zoom, {cluster}, std::nullopt, {});
    ASSERT_EQ(pins->cells().size(), 1u);
    const SiteCell &pin = pins->cells().front().cell;
    EXPECT_EQ(pin.toolTip(), QStringLiteral("South Sinai · Own dive"));
    EXPECT_EQ(pin.accessibleText(), QStringLiteral("South Sinai, Own dive, 12 dives"));

    // For this layer the texts add the buddy's name. Label and name carry tags to show that
    // neither is stripped or escaped.
    GlobeMarker single = marker("s", 27.5, 34.0, "other");
    single.edit().label = QStringLiteral("<i>Mara's</i> reef");
    single.edit().buddyName = QStringLiteral("<b>Mara</b>");
    pins->setView(centre, zoom, {single}, std::nullopt, {});
    ASSERT_EQ(pins->cells().size(), 1u);
    const SiteCell &buddyPin = pins->cells().front().cell;
    // The texts stay as they came, tags and all.
    EXPECT_EQ(buddyPin.toolTip(), QStringLiteral("<i>Mara's</i> reef · Buddy · <b>Mara</b>"));
    EXPECT_EQ(buddyPin.accessibleText(), QStringLiteral("<i>Mara's</i> reef, Buddy · <b>Mara</b>, 2 dives"));
}

TEST_F(MapLayersTest, DotsTakeTheirColourSizeAndTooltipFromTheCell)
{
    // The colour runs evenly from 0 to 30 degrees and stays at the end colours beyond. At 15 it is
    // the midpoint of the two: red (21 + 230) / 2 = 125.5, rounded to 126, green 91, blue 96.
    const struct
    {
        double celsius;
        QRgb colour;
    } colours[] = {{-2, 0xFF1565C0}, {0, 0xFF1565C0}, {15, qRgb(126, 91, 96)}, {30, 0xFFE65100}, {31, 0xFFE65100}};
    for (const auto &c : colours)
        EXPECT_EQ(GlobeTempDot::colourFor(c.celsius).rgba(), c.colour) << c.celsius;

    const QString band = UiCopy::t("globeTempDepth10");
    // The order of these seven cells must match the table below, which is compared by index.
    dots->setView(centre, zoom,
        {cell(27.0, 33.0, -2), cell(27.1, 33.2, 24.5, "meteo", "air"), cell(27.2, 33.4, 24.5, "own", "sst", "10-20", 3),
            cell(27.3, 33.6, 24.5, "own", "sst", "surface", 3), cell(27.4, 33.8, 24.5, "dives", "sst", "10-20", 4),
            cell(27.5, 34.0, 24.5, "dives", "sst", "surface", 4), cell(27.6, 34.2, 24.5, "buoy")},
        30, band);
    // The "meteo" dots are 28 wide, the others 32. The depth band is named only for cells that are
    // not at the surface, and the 30 days passed above only for the kind "dives". A null tooltip
    // marks the one built at run time.
    const struct
    {
        int size;
        const char *tooltip;
    } expected[] = {
        {28, nullptr},
        {28, "24.5 °C · Air · Open-Meteo"},
        {32, "24.5 °C · 10–20 m · your dives (3)"},
        {32, "24.5 °C · your dives (3)"},
        {32, "24.5 °C · 10–20 m · dives (4, 30 d)"},
        {32, "24.5 °C · dives (4, 30 d)"},
        {32, "24.5 °C · Water · Open-Meteo"},
    };
    // Ends the test on a wrong count, since the loop below would otherwise index past the dots.
    ASSERT_EQ(dots->dots().size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const GlobeTempDot *dot = dots->dots()[qsizetype(i)];
        EXPECT_EQ(dot->width(), expected[i].size) << i;
        // The minus sign is the system locale's.
        const QString tooltip = expected[i].tooltip ? QString::fromUtf8(expected[i].tooltip)
                                                    : formatTemp(-2, false) + QStringLiteral(" · Water · Open-Meteo");
        EXPECT_EQ(dot->toolTip(), tooltip) << i;
        EXPECT_EQ(dot->accessibleName(), dot->toolTip()) << i;
    }
    EXPECT_EQ(dots->dots()[0]->valueText(), formatTempValue(false, -2, 0) + u'°');
    EXPECT_EQ(dots->dots()[1]->valueText(), QStringLiteral("25°")) << "whole degrees, halves away from zero";

    // The cold dot is painted in pure blue at 92 % over the map.
    const QImage shot = window->grab().toImage();
    // Nine pixels below the dot's centre, which is still inside its radius of 14.
    const QColor painted = shot.pixelColor(at(27.0, 33.0) + QPoint(0, 9));
    const QColor ground = QColor::fromRgba(0xFF1B4F72);
    // Blue: 0.92 × 192 + 0.08 × 114 gives about 186. Red: 0.92 × 21 + 0.08 × 27 gives about 21.
    // The tolerance of 2 takes up rounding in the blending.
    EXPECT_NEAR(painted.blue(), 0.92 * 0xC0 + 0.08 * ground.blue(), 2);
    EXPECT_NEAR(painted.red(), 0.92 * 0x15 + 0.08 * ground.red(), 2);

    dots->setView(centre, zoom, {}, 30, band);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the dots go at the next turn of the loop
    EXPECT_TRUE(dots->dots().isEmpty());
    // Beyond the layer's own list, no dot widget may be left in the window.
    EXPECT_EQ(window->findChildren<GlobeTempDot *>().size(), 0);
}

TEST_F(MapLayersTest, AFahrenheitDiverReadsTheDotsInFahrenheit)
{
    // The scale takes the whole way: it is saved on the server, loaded into the preferences and
    // then offered to the widgets through the scope on the window.
    LogbookSettingsPatch fahrenheit;
    fahrenheit.tempScale = QStringLiteral("f");
    std::optional<LogbookSettings> saved;
    auto save = collectInto(api->patchLogbookSettings(token, fahrenheit), &saved);
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    auto *prefs = new LogbookPrefs(*api, signIn(), window.get());
    bool loaded = false;
    // The pointers are parameters and not captures. The lambda is a temporary that is gone after
    // this statement, and captures would go with it while the coroutine may still be waiting;
    // parameters are kept in the coroutine's own frame.
    auto load = [](LogbookPrefs *p, bool *done) -> QCoro::Task<void> {
        co_await p->load();
        *done = true;
    }(prefs, &loaded);
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    ASSERT_TRUE(prefs->fahrenheit());
    // Installed only after loading, and before setView makes the dot that has to read the scale.
    LogbookPrefsScope::install(window.get(), prefs);

    dots->setView(centre, zoom, {cell(27.5, 34.0, 20)}, 7, UiCopy::t("globeTempSurface"));
    ASSERT_EQ(dots->dots().size(), 1);
    const GlobeTempDot *dot = dots->dots().first();
    // The cell stays in Celsius and only the text is converted: 20 × 9 / 5 + 32 = 68.
    EXPECT_EQ(dot->valueText(), QStringLiteral("68°"));
    EXPECT_EQ(dot->toolTip(), QStringLiteral("68.0 °F · Water · Open-Meteo"));
    // Takes the preferences out of the scope while they still exist; they belong to the window and
    // are deleted with it.
    LogbookPrefsScope::install(window.get(), nullptr);
}

TEST_F(MapLayersTest, LooksOfPinsAndDotsInBothThemes)
{
    // Pictures are written only on request: without a directory in this variable the test is
    // skipped, not failed.
    const QString dir = qEnvironmentVariable("KESTROVANE_TEST_SHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "KESTROVANE_TEST_SHOTS names no directory";
    GlobeMarker cluster = marker("cluster", 27.6, 34.3);
    cluster.edit().clustered = 12;
    GlobeMarker wish = marker("wish", 27.3, 33.7, "horizon");
    GlobeMarker selected = marker("selected", 27.8, 33.6, "external");
    pins->setView(centre, zoom, {cluster, wish, selected, marker("plain", 27.2, 34.4)}, QStringLiteral("selected"), {});
    // One cold, one middle and one hot dot, so the pictures show both ends of the colour scale.
    dots->setView(centre, zoom,
        {cell(27.0, 33.2, -2), cell(27.1, 33.5, 15, "own", "sst", "surface", 3),
            cell(27.4, 34.6, 31, "dives", "sst", "10-20", 2)},
        30, UiCopy::t("globeTempDepth10"));
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        QPalette palette = AppTheme::forBrightness(brightness).palette();
        // The theme's palette brings its own window colour, so the map blue is set again to keep
        // the same ground in both pictures.
        palette.setColor(QPalette::Window, QColor::fromRgba(0xFF1B4F72));
        window->setPalette(palette);
        const QString theme = brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        // save gives false when it cannot write, for example when the directory does not exist,
        // and that fails the test.
        ASSERT_TRUE(window->grab().save(dir + QStringLiteral("/map-layers-") + theme + QStringLiteral(".png")));
    }
}
