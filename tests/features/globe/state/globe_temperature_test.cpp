// The globe's temperature layer over real HTTP against the local server: what
// each slider stop asks for, the newest load winning over an older answer,
// switching off mid-load, and the cells as globe items in the diver's scale.

#include "features/globe/state/globe_temperature.h"
#include "l10n/ui_copy.h"
#include "map/globe_markers_box.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One cell at latitude 12, longitude -61. Its mode and place come back in the item id that
// CellsBecomeItemsInTheDiversScale expects.
std::string cellsBody(double celsius, const char *mode = "sst", const char *kind = "meteo")
{
    const boost::json::array items{boost::json::object{
        {"lat", 12.0}, {"lon", -61.0}, {"celsius", celsius}, {"mode", mode}, {"kind", kind}, {"dive_count", 0}}};
    return boost::json::serialize(boost::json::object{{"items", items}});
}

} // namespace

// Each test starts with the layer switched on, signed in and without cells; loads are started by
// the tests themselves.
class GlobeTemperatureTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        // Bound to English because the labels are compared as English text, such as "Surface".
        UiCopy::bind(QStringLiteral("en"));
        layer = std::make_unique<GlobeTemperatureLayer>(*api);
        layer->setAccessToken(token);
        layer->setOn(true);
    }
    void TearDown() override
    {
        // The base ends first, while the layer is still there for answers that are under way.
        SignedInServerTest::TearDown();
        layer.reset();
    }

    std::vector<localapi::LoggedRequest> requests() const { return server->requests("GET", "/globe/temperature"); }
    // Loading also ends after a failed request, so this serves both outcomes. The ASSERT leaves
    // only this helper; a calling test goes on to its next line.
    void loadAndWait()
    {
        run(layer->load(worldMarkersBbox()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !layer->loading(); }));
    }

    std::unique_ptr<GlobeTemperatureLayer> layer;
};

TEST_F(GlobeTemperatureTest, EachStopAsksForItsModeDaysAndDepth)
{
    const struct
    {
        double modeStop;
        double depthStop;
        const char *mode;
        const char *days; // "" when not sent
        const char *depth;
    } cases[] = {
        {0, 2, "air", "", ""}, // air sends neither days nor depth
        {1, 2, "sst", "", ""}, // water now: no days, so no depth
        {3, 2, "sst", "14", "10-20"},
        {5, 0, "sst", "60", ""}, // surface is not sent
        {2, 4, "sst", "7", "30+"},
    };
    for (const auto &c : cases) {
        layer->setModeStop(c.modeStop);
        layer->setDepthStop(c.depthStop);
        // Cleared on each round, so that the single logged request is the one for this row.
        server->clearLog();
        loadAndWait();
        ASSERT_EQ(requests().size(), 1u) << c.modeStop;
        const QUrlQuery query(QString::fromStdString(requests().front().query));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("mode")), QString::fromUtf8(c.mode)) << c.modeStop;
        // queryItemValue gives an empty string for a parameter that is not there, which is how ""
        // in the table stands for "not sent".
        EXPECT_EQ(query.queryItemValue(QStringLiteral("days")), QString::fromUtf8(c.days)) << c.modeStop;
        EXPECT_EQ(query.queryItemValue(QStringLiteral("depth"), QUrl::FullyDecoded), QString::fromUtf8(c.depth))
            << c.modeStop;
        // Depth is offered from stop 2 on, the stops that send a number of days; at stops 0 and 1
        // a chosen depth has no effect on the request.
        EXPECT_EQ(layer->offersDepth(), c.modeStop >= 2) << c.modeStop;
    }
    EXPECT_FALSE(layer->cells().isEmpty()) << "the seeded climate answers";
}

TEST_F(GlobeTemperatureTest, AnOlderAnswerNeverReplacesANewerOne)
{
    // The first load's answer comes late; the second's at once.
    server->script(
        {.method = "GET", .path = "/globe/temperature", .status = 200, .body = cellsBody(5, "air"), .delay = 500ms});
    // Scripted answers are used in the order they were added, so the slow 5 degree answer goes to
    // the first load and the 27 degree one to the second.
    server->script({.method = "GET", .path = "/globe/temperature", .status = 200, .body = cellsBody(27)});
    layer->setModeStop(0);
    // Started but not waited for, so that the second load can begin while this one is open.
    [[maybe_unused]] auto older = layer->load(worldMarkersBbox());
    // The first request must be at the server before the second is sent, or the two could take
    // each other's answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests().size() == 1; }));
    layer->setModeStop(3);
    [[maybe_unused]] auto newer = layer->load(worldMarkersBbox());
    // Loading ends with the newer answer, even though the older one may still be on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !layer->loading(); }));
    EXPECT_EQ(layer->cells().front().celsius, 27);
    // Lets the late answer arrive; without this wait the cells would be checked before it had a
    // chance to replace them.
    ASSERT_TRUE(waitUntilAnswered());
    ASSERT_EQ(layer->cells().size(), 1);
    EXPECT_EQ(layer->cells().front().celsius, 27);
    EXPECT_FALSE(layer->loading());
}

TEST_F(GlobeTemperatureTest, SwitchingOffMidLoadDropsTheAnswerAndEndsTheCaption)
{
    server->script(
        {.method = "GET", .path = "/globe/temperature", .status = 200, .body = cellsBody(22), .delay = 300ms});
    [[maybe_unused]] auto loading = layer->load(worldMarkersBbox());
    // True as soon as load() returns, before any event has been processed.
    EXPECT_TRUE(layer->loading());
    layer->setOn(false);
    EXPECT_FALSE(layer->loading()) << "the caption ends at once";
    // The delayed answer has to come in first, otherwise the empty cells would prove nothing.
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_TRUE(layer->cells().isEmpty());
    EXPECT_TRUE(layer->items(false).isEmpty());

    // A failure keeps the cells there were.
    layer->setOn(true);
    server->script({.method = "GET", .path = "/globe/temperature", .status = 200, .body = cellsBody(22)});
    loadAndWait();
    server->script({.method = "GET", .path = "/globe/temperature", .status = 500, .body = "{}"});
    // The load ends with status 500, and the cell from the load before it stays.
    loadAndWait();
    EXPECT_EQ(layer->cells().size(), 1);
}

TEST_F(GlobeTemperatureTest, SwitchingOffEmptiesTheCellsAndOnAgainShowsOnlyWhatLoadsAnew)
{
    server->script({.method = "GET", .path = "/globe/temperature", .status = 200, .body = cellsBody(22)});
    loadAndWait();
    ASSERT_EQ(layer->cells().size(), 1);

    layer->setOn(false);
    EXPECT_TRUE(layer->cells().isEmpty());
    layer->setOn(true);
    EXPECT_TRUE(layer->cells().isEmpty()) << "nothing old comes back before the next answer";
    EXPECT_TRUE(layer->items(false).isEmpty());

    // 9 instead of 22, so a leftover old cell would show in the value.
    server->script({.method = "GET", .path = "/globe/temperature", .status = 200, .body = cellsBody(9)});
    loadAndWait();
    ASSERT_EQ(layer->cells().size(), 1);
    EXPECT_EQ(layer->cells().front().celsius, 9);
}

TEST_F(GlobeTemperatureTest, CellsBecomeItemsInTheDiversScale)
{
    server->script({.method = "GET", .path = "/globe/temperature", .status = 200, .body = cellsBody(20)});
    loadAndWait();
    const QList<GlobeItem> celsius = layer->items(false);
    ASSERT_EQ(celsius.size(), 1);
    EXPECT_EQ(celsius.front().label, QStringLiteral("20 °C"));
    // The same cell in the other scale, without a new load: 20 × 9 / 5 + 32 = 68.
    const QList<GlobeItem> fahrenheit = layer->items(true);
    EXPECT_EQ(fahrenheit.front().label, QStringLiteral("68 °F"));
    // The id is built from the mode and the place with one decimal. It holds neither the
    // temperature nor the scale, so it stays the same when those change.
    EXPECT_EQ(fahrenheit.front().id, QStringLiteral("temp|sst|12.0|-61.0"));
    ASSERT_TRUE(fahrenheit.front().temperature);
    EXPECT_EQ(fahrenheit.front().temperature->value, QStringLiteral("68°"));
    EXPECT_EQ(fahrenheit.front().style.order, 2);
    // The colour is ARGB, so shifting by 24 bits leaves the alpha byte, and 0 is fully
    // transparent.
    EXPECT_EQ(fahrenheit.front().style.dotColor >> 24, 0u) << "the dot itself is invisible";
}

// Temperatures outside the scale take the colour of the nearer end: -2 looks like 0, and 31 is
// already fully warm.
TEST(GlobeTemperature, ColoursRunFromColdToWarm)
{
    EXPECT_EQ(temperatureColour(-2), 0xFF1565C0u);
    EXPECT_EQ(temperatureColour(0), 0xFF1565C0u);
    EXPECT_EQ(temperatureColour(31), 0xFFE65100u);
    // Halfway: (0x15+0xE6)/2, (0x65+0x51)/2, (0xC0+0x00)/2, halves up.
    EXPECT_EQ(temperatureColour(15), 0xFF7E5B60u);
}

// The label follows the depth stop alone; no mode stop is set here and nothing is loaded.
TEST_F(GlobeTemperatureTest, DepthStopsAndTheirWords)
{
    const struct
    {
        double stop;
        const char *label;
    } bands[] = {{0, "Surface"}, {1, "0–10 m"}, {2, "10–20 m"}, {3, "20–30 m"}, {4, "30 m+"}};
    for (const auto &band : bands) {
        layer->setDepthStop(band.stop);
        EXPECT_EQ(layer->depthLabel(), QString::fromUtf8(band.label)) << band.stop;
        EXPECT_EQ(layer->depthStop(), int(band.stop));
    }
}
