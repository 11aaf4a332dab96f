// The sites within reach of a selection and the boxes of the area season.

#include "api/site_life.h"
#include "features/globe/state/nearby_sites.h"
#include "map/globe_selection.h"
#include "support/local_server.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks how a globe selection turns into a list of neighbouring sites and into a bounding box for
// the season request. The first test gives nearbySites() hand-placed markers and compares the ids
// it returns, order included. The second puts a selection into a GlobeSelectionController, hands
// over cluster members where a case asks for it, and reads the box with areaSeasonBboxOf(). A box
// that comes out is also sent through the API client, so its encoding can be read from the local
// server's log.
constexpr LatLng kOrigin{0, 0};

// The defaults give a single site without dives; the cases below make a cluster by passing a
// clustered above 1.
GlobeMarker site(const QString &id, LatLng position, qint64 dives = 0, qint64 clustered = 1)
{
    GlobeMarkerFields fields;
    fields.siteId = id;
    fields.layer = QStringLiteral("own");
    fields.position = position;
    fields.label = id;
    fields.diveCount = dives;
    fields.clustered = clustered;
    return GlobeMarker(std::move(fields));
}

// The longitude on the equator whose distance from the origin is the largest
// one not above km.
double longitudeAtKm(double km)
{
    // Arc length over the Earth radius of 6371 km gives radians, then degrees: 80 km is about
    // 0.71946°.
    double lon = km / 6371.0 * 180.0 / M_PI;
    // Rounding can leave the first guess a hair above km, so the longitude moves towards zero one
    // representable double at a time until the distance fits.
    while (haversineKm(kOrigin, {0, lon}) > km)
        lon = std::nextafter(lon, 0.0);
    return lon;
}

QStringList ids(const QList<GlobeMarker> &markers)
{
    QStringList out;
    for (const GlobeMarker &m : markers)
        out.append(m->siteId);
    return out;
}

} // namespace

TEST(NearbySites, NearestSingleSitesInReachEachOnce)
{
    // One degree is 6371 · π / 180 = 111.1949 km, so the narrow tolerance also pins the radius.
    EXPECT_NEAR(haversineKm({0, 0}, {0, 1}), 111.19, 0.005);
    EXPECT_DOUBLE_EQ(haversineKm({12.1, -68.3}, {12.1, -68.3}), 0);

    // s00 lies furthest out at 0.30° (about 33 km) and s29 nearest at 0.01°. All thirty are well
    // within 80 km, so only the limit of 24 can drop any.
    QList<GlobeMarker> thirty;
    for (int i = 0; i < 30; ++i)
        thirty.append(site(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')), {0, 0.01 * (30 - i)}));
    QStringList nearest24;
    for (int i = 29; i >= 6; --i)
        nearest24.append(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')));

    // The past80 marker at 0.7196° is about 80.016 km away, only some 16 m too far.
    const struct
    {
        const char *name;
        QString excluded;
        QList<GlobeMarker> world;
        QList<GlobeMarker> extra;
        QStringList expected;
    } cases[] = {
        {"the selected site is left out", QStringLiteral("picked"),
            {site(QStringLiteral("picked"), kOrigin), site(QStringLiteral("b"), {0, 0.1})}, {}, {QStringLiteral("b")}},
        {"exactly 80 km is in, a little more is out", QString(),
            {site(QStringLiteral("at80"), {0, longitudeAtKm(80)}), site(QStringLiteral("past80"), {0, 0.7196})}, {},
            {QStringLiteral("at80")}},
        {"80 km north is in too", QString(),
            {site(QStringLiteral("north"), {std::nextafter(80 / 6371.0 * 180.0 / M_PI, 0.0), 0})}, {},
            {QStringLiteral("north")}},
        {"same distance: more dives first", QString(),
            {site(QStringLiteral("few"), {0, 0.2}, 2), site(QStringLiteral("many"), {0, -0.2}, 9),
                site(QStringLiteral("near"), {0, 0.1}, 0)},
            {}, {QStringLiteral("near"), QStringLiteral("many"), QStringLiteral("few")}},
        {"thirty in reach give the nearest 24", QString(), thirty, {}, nearest24},
        {"cluster markers never", QString(),
            {site(QStringLiteral("cluster"), {0, 0.01}, 40, 7), site(QStringLiteral("b"), {0, 0.2})},
            {site(QStringLiteral("member-cluster"), {0, 0.02}, 3, 2)}, {QStringLiteral("b")}},
        {"a site among world and members once", QString(), {site(QStringLiteral("both"), {0, 0.3})},
            {site(QStringLiteral("both"), {0, 0.3}), site(QStringLiteral("m"), {0, 0.4})},
            {QStringLiteral("both"), QStringLiteral("m")}},
        {"the first marker of a site decides, even out of reach", QString(), {site(QStringLiteral("moved"), {0, 5})},
            {site(QStringLiteral("moved"), {0, 0.1})}, {}},
        {"nothing near", QString(), {site(QStringLiteral("far"), {40, 40})}, {}, {}},
    };
    // The world's markers are the last argument but count before the extra ones: for "moved", the
    // world marker at 5° (about 556 km) rules the site out although its extra marker is near.
    for (const auto &c : cases)
        EXPECT_EQ(ids(nearbySites(c.excluded, c.extra, kOrigin, c.world)), c.expected) << c.name;
}

class AreaSeasonBoxes : public SignedInServerTest
{
};

TEST_F(AreaSeasonBoxes, TheSelectionsAreaGivesItsBoxOrNone)
{
    const auto member = [](double lat, double lon) {
        return site(QStringLiteral("m%1_%2").arg(lat).arg(lon), {lat, lon});
    };
    // count stays 2 even for one member or none, so the expected boxes follow from the member
    // markers, not from it.
    const auto cluster = [](bool resolved, bool unavailable) {
        ClusterSelection c;
        c.siteId = QStringLiteral("cluster-1");
        c.count = 2;
        c.resolved = resolved;
        c.membersUnavailable = unavailable;
        return c;
    };
    const auto region = [](std::optional<QString> bbox) {
        RegionSelection r;
        r.countryCode = QStringLiteral("NL");
        r.bbox = std::move(bbox);
        return r;
    };
    SiteSelection picked;
    picked.siteId = QStringLiteral("site-1");
    // Boxes read west, south, east, north. Each side is widened by 8 % of the span, but at least
    // 0.15°: a span of 1° would give 0.08, so 0.15 applies, while 10° by 5° gives 0.8 and 0.4.
    // Members at 179.5 and -179.5 span 359°, and their margin of 28.72° is cut off at ±180.
    const struct
    {
        const char *name;
        GlobeSelection selection;
        // Reaches the controller only when settle is true; the cluster still loading lists a
        // member that is never handed over.
        QList<GlobeMarker> members;
        bool settle; // the members arrive (setExpand) after the pick
        const char *box; // nullptr: no season block
    } cases[] = {
        {"two members, the 0.15 minimum margin", cluster(false, false), {member(10, 20), member(11, 21)}, true,
            "19.8500,9.8500,21.1500,11.1500"},
        {"one member, 0.15 each side", cluster(false, false), {member(25.25, -80.5)}, true,
            "-80.6500,25.1000,-80.3500,25.4000"},
        {"8 % of the span", cluster(false, false), {member(0, 0), member(5, 10)}, true,
            "-0.8000,-0.4000,10.8000,5.4000"},
        {"across the antimeridian: the wide box", cluster(false, false), {member(-17, 179.5), member(-16, -179.5)},
            true, "-180.0000,-17.1500,180.0000,-15.8500"},
        {"a cluster still loading", cluster(false, false), {member(10, 20)}, false, nullptr},
        {"a cluster settled without members", cluster(true, true), {}, false, nullptr},
        {"a region's own box", region(QStringLiteral("3.3,50.7,7.3,53.6")), {}, false, "3.3,50.7,7.3,53.6"},
        {"a world box with spaces", region(QStringLiteral("-180, -80, 180, 80")), {}, false, nullptr},
        {"a blank box", region(QStringLiteral("  ")), {}, false, nullptr},
        {"no box", region(std::nullopt), {}, false, nullptr},
        {"a site", picked, {}, false, nullptr},
    };
    for (const auto &c : cases) {
        // A new controller for each case keeps one case's members out of the next.
        GlobeSelectionController controller;
        controller.select(c.selection);
        if (c.settle) {
            QStringList memberIds;
            for (const GlobeMarker &m : c.members)
                memberIds.append(m->siteId);
            controller.setExpand(QStringLiteral("box"), c.members, memberIds);
        }
        const std::optional<QString> box = areaSeasonBboxOf(controller);
        ASSERT_EQ(box.has_value(), c.box != nullptr)
            << c.name << ": " << box.value_or(QStringLiteral("none")).toStdString();
        // The ASSERT above has passed, so this case expects no box and there is no request to look
        // at.
        if (!box)
            continue;
        EXPECT_EQ(*box, QString::fromLatin1(c.box)) << c.name;
        // The box travels form-encoded: its commas as %2C.
        server->clearLog();
        run(api->getGlobeSeason(token, *box));
        const auto sent = server->requests("GET", "/globe/season");
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(
            sent[0].query, "bbox=" + QString::fromLatin1(c.box).replace(u',', QStringLiteral("%2C")).toStdString())
            << c.name;
    }

    EXPECT_FALSE(envelopeOf({}));
    EXPECT_EQ(formatSeasonBbox(10, 5, 10, 6), QString::fromLatin1(kWorldBbox)); // no width
    // Longitudes are clamped to ±180 and latitudes to ±90.
    EXPECT_EQ(formatSeasonBbox(-200, -95, 200, 95), QStringLiteral("-180.0000,-90.0000,180.0000,90.0000"));
    // With four decimals -0.00001 rounds to zero and must print without a minus sign.
    EXPECT_EQ(formatSeasonBbox(-0.00001, 1.23456, 2, 3), QStringLiteral("0.0000,1.2346,2.0000,3.0000"));
    // No box at all counts as the whole world; lowering the north edge from 80 to 79 is enough to
    // make a box an area.
    EXPECT_TRUE(isWorldBbox(std::nullopt));
    EXPECT_TRUE(isWorldBbox(QStringLiteral("-180,-80,180,80")));
    EXPECT_FALSE(isWorldBbox(QStringLiteral("-180,-80,180,79")));
}
