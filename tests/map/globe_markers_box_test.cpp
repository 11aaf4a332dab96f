// The boxes of the globe's marker requests and the keys their answers are
// cached under.

#include "map/globe_camera.h"
#include "map/globe_markers_box.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(GlobeMarkersBox, BoxesForZoomAreExactShortestTexts)
{
    // In the computed cases the half span is 48 / 2.2^(zoom − 0.35) degrees: at zoom 1.35 it is 48
    // / 2.2 = 21.82, so longitude 4 gives −17.82 to 25.82. At 0.35 and below the answer is the
    // world box. Latitudes are cut at ±80 and longitudes at ±180.
    const struct
    {
        LatLng centre;
        double zoom;
        const char *box;
    } cases[] = {
        {{52, 4}, 0.35, "-180,-80,180,80"},
        {{52, 4}, -1.2, "-180,-80,180,80"},
        {{52, 4}, 1.35, "-17.818181818181817,30.181818181818183,25.818181818181817,73.81818181818181"},
        {{52, 4}, 2.6, "-4.143108201672447,43.85689179832755,12.143108201672447,60.14310820167245"},
        // Both edges of the pole clamp to 80: the box collapses to the world.
        {{89, 4}, 2.6, "-180,-80,180,80"},
        // Whole clamped edges keep their fractional part.
        {{0, 170}, 1.0, "141.24810360391012,-28.75189639608989,180.0,28.75189639608989"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(markersBboxForZoom(c.centre, c.zoom), QString::fromUtf8(c.box)) << c.zoom;

    // Just above 0.35 the box is computed: the north edge, 52 + 47.6, is cut to 80 and written as
    // 80.0, while the fixed world box writes a plain 80.
    const QString nearWorld = markersBboxForZoom({52, 4}, 0.36);
    EXPECT_TRUE(nearWorld.endsWith(u",80.0")) << nearWorld.toStdString();
}

TEST(GlobeMarkersBox, SpansReadFourPartsOrCountForty)
{
    // The span is the larger of width and height, so 10 by 30 counts as 30. Any number of parts
    // other than four gives 40.
    const struct
    {
        const char *box;
        double span;
    } cases[] = {
        {"-180,-80,180,80", 360},
        {"1,2,3", 40},
        {"", 40},
        {"0,0,10,30", 30},
        {"0, x ,10,5", 10}, // an unreadable part counts as 0
        {"1,2,3,4,5", 40},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(spanOfBbox(QString::fromUtf8(c.box)), c.span) << c.box;

    // The search's camera measures its boxes the same way.
    const LatLng at{46.2, 2.2};
    // A box of three parts has to fall back to the same 40 degrees here, or the search would frame
    // a place differently from the markers.
    EXPECT_EQ(cameraForSearchHit(QStringLiteral("1,2,3"), at, QStringLiteral("city")).globeZoom,
        cameraToFitSpan(at, 40).globeZoom);
    EXPECT_EQ(cameraForSearchHit(QStringLiteral("0,0,10,30"), at, QStringLiteral("city")).globeZoom,
        cameraToFitSpan(at, 30).globeZoom);
}

TEST(GlobeMarkersBox, KeysRoundTheBoxByItsSpan)
{
    const QStringList all{QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};
    // The layers are sorted, so their order in the request does not split the cache. The number
    // before the box is its span bucket, which also sets the rounding: bucket 0 is written as
    // world, bucket 1 rounds to 10 degrees (−17.8 becomes −20) and bucket 3 to 0.25 (3.875 is 15.5
    // steps, so 16, so 4.00). A box without four parts goes in as it stands.
    const struct
    {
        const char *box;
        QStringList layers;
        double density;
        qint64 ownBundle, otherBundle;
        bool compact;
        const char *key;
    } cases[] = {
        {"-180,-80,180,80", all, 1.0, 0, 0, false, "external,other,own|1.0|0|0|false|0|world"},
        {"-17.818181818181817,30.181818181818183,25.818181818181817,73.81818181818181", all, 1.0, 0, 0, false,
            "external,other,own|1.0|0|0|false|1|-20.00,30.00,30.00,70.00"},
        {"-4.143108201672447,43.85689179832755,12.143108201672447,60.14310820167245", {QStringLiteral("own")}, 0.25, 2,
            5, true, "own|0.25|2|5|true|2|-4.00,44.00,12.00,60.00"},
        // 0.25 degree steps, halves away from zero, no negative zero.
        {"3.875,51.125,4.1,-0.1", all, 1.25, 0, 1, false, "external,other,own|1.25|0|1|false|3|4.00,51.25,4.00,0.00"},
        {"-0.125, 0 ,0.1,0.2", all, 1.0, 0, 0, false, "external,other,own|1.0|0|0|false|3|-0.25,0.00,0.00,0.25"},
        {"1,2,3", all, 1.0, 0, 0, false, "external,other,own|1.0|0|0|false|1|1,2,3"},
    };
    for (const auto &c : cases) {
        const QString box = QString::fromUtf8(c.box);
        EXPECT_EQ(
            globeMarkersCacheKey(box, c.compact, c.layers, c.ownBundle, c.otherBundle, c.density, spanOfBbox(box)),
            QString::fromUtf8(c.key))
            << c.box;
    }

    // A limit belongs to the narrower bucket: 80 is already bucket 1, 28 is bucket 2 and 4 is
    // bucket 3.
    const struct
    {
        double span;
        int bucket;
    } buckets[] = {{360, 0}, {80.001, 0}, {80, 1}, {28.001, 1}, {28, 2}, {4.001, 2}, {4, 3}, {0, 3}};
    for (const auto &b : buckets)
        EXPECT_EQ(markersSpanBucket(b.span), b.bucket) << b.span;
}

TEST(GlobeMarkersBox, LayersHaveOneColourEach)
{
    // Names are matched by case, and an unknown or empty one gets the colour of other.
    const struct
    {
        const char *layer;
        quint32 color;
    } cases[] = {
        {"own", 0xFF14B8A6u},
        {"external", 0xFF3B82F6u},
        {"other", 0xFF7C6FBFu},
        {"horizon", 0xFFE8B86Du},
        {"timeline", 0xFFD4A054u},
        {"temperature", 0xFFE65100u},
        {"Own", 0xFF7C6FBFu},
        {"", 0xFF7C6FBFu},
    };
    for (const auto &c : cases)
        EXPECT_EQ(globeLayerColor(QString::fromUtf8(c.layer)), c.color) << c.layer;
}

TEST(GlobeMarkersBox, ClusterBoxesStayClearOfTheDateLine)
{
    // The box reaches 5 degrees to each side. Latitude is cut at ±90, so 88 gives 83 to 90, but a
    // box that would touch or cross ±180 is refused, as is a position that is not a number.
    const struct
    {
        LatLng at;
        std::optional<QString> box;
    } cases[] = {
        {{10, 20}, QStringLiteral("15.0,5.0,25.0,15.0")},
        {{88, 10}, QStringLiteral("5.0,83.0,15.0,90.0")},
        {{-90, -170}, QStringLiteral("-175.0,-90.0,-165.0,-85.0")},
        {{0, 177}, std::nullopt},
        {{0, -175}, std::nullopt}, // 5 degrees off is still too close
        {{0, -174.5}, QStringLiteral("-179.5,-5.0,-169.5,5.0")},
        {{std::nan(""), 0}, std::nullopt},
        {{0, std::nan("")}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expandBboxAround(c.at), c.box) << c.at.latitude << "," << c.at.longitude;
}
