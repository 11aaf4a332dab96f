/*
 * Checks how markers that would overlap on the map are merged into clusters, how a cluster is
 * traced back to its members, and how labels and spoken names are chosen. Fixed tables pin single
 * rules at chosen distances, while the randomised tests compare the result with a plain scan kept
 * here as the reference. That scan repeats the sort order and the reach rule, so a change to
 * either has to be made here as well. The label and speech tests depend on the language bound
 * through UiCopy, and each binds one before it asks.
 */
#include "l10n/ui_copy.h"
#include "map/marker_clusters.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>

namespace {

// Builds a single site with one dive on the own layer unless told otherwise. The label follows
// from the id, so P gets "Site P", which lets a test see whose label a cluster took. Further
// fields are changed through edit() and read through the arrow.
GlobeMarker site(const char *id, double latitude, double longitude, qint64 dives = 1, const char *layer = "own")
{
    GlobeMarkerFields m;
    m.siteId = QString::fromLatin1(id);
    m.layer = QString::fromLatin1(layer);
    m.position = {latitude, longitude};
    m.label = QStringLiteral("Site ") + m.siteId;
    m.diveCount = dives;
    return m;
}

// Each result as its site id, with "×n" for a cluster of n.
QStringList shape(const QList<GlobeMarker> &markers)
{
    // A count of 1 gets no suffix, so a lone marker reads "a" and a pair led by it "a×2".
    // Comparing two such lists also compares the order of the groups.
    QStringList out;
    for (const GlobeMarker &m : markers)
        out.append(m->clustered > 1 ? m->siteId + u'×' + QString::number(m->clustered) : m->siteId);
    return out;
}

// The grouping exactly as written down: every marker compared with the first
// member of each group in order, nothing indexed.
QList<QList<GlobeMarker>> groupsOneByOne(QList<GlobeMarker> sorted, int zoom)
{
    // The reach in degrees, halved by each zoom step: 90 / 64 = 1.40625 at zoom 6 and 90 / 65536,
    // about 0.00137, at zoom 16. It is worked out here without clusterThresholdDegrees, so the
    // reference does not lean on the code it checks.
    const double t = 90.0 / std::pow(2.0, zoom);
    // Most dives first, then the lower site id. The sort has to be stable because a list can hold
    // the same id with the same count more than once; such markers keep their input order, and
    // that decides which of them leads and gives the group its position.
    std::stable_sort(sorted.begin(), sorted.end(), [](const GlobeMarker &a, const GlobeMarker &b) {
        return a->diveCount != b->diveCount ? a->diveCount > b->diveCount : a->siteId < b->siteId;
    });
    QList<QList<GlobeMarker>> groups;
    for (const GlobeMarker &m : sorted) {
        bool placed = false;
        for (QList<GlobeMarker> &group : groups) {
            // Measuring from the leader alone keeps a group from growing into a chain: with P, Q
            // and R at 0, 1 and 2 degrees on the equator, R is 1 from Q but 2 from P, so at zoom 6
            // it starts a group of its own.
            const GlobeMarker &g = group.first();
            // Longitudes wrap, so a gap above 180 is taken the other way round: 179.9 and -179.9
            // differ by 359.8, which becomes 0.2.
            double d = std::abs(g->position.longitude - m->position.longitude);
            if (d > 180)
                d = 360 - d;
            // A degree of longitude narrows with latitude, so the gap is scaled by the cosine at
            // the leader's latitude, not the marker's. The floor of 0.2 keeps the reach bounded
            // near the poles, where the cosine falls towards 0 and markers at any longitude would
            // merge.
            const double f = std::clamp(std::abs(std::cos(g->position.latitude * std::numbers::pi / 180)), 0.2, 1.0);
            // Both bounds are inclusive and checked per axis, so the reach is a box and not a
            // circle.
            if (g->layer == m->layer && std::abs(g->position.latitude - m->position.latitude) <= t && d * f <= t) {
                group.append(m);
                placed = true;
                // The first group in reach wins, even when the leader of a later one is closer.
                break;
            }
        }
        // A marker out of reach of the leaders so far becomes a leader itself. As the input is
        // sorted, the groups come out in the order of their leaders.
        if (!placed)
            groups.append({m});
    }
    return groups;
}

// Folds each reference group into its leader, for comparison with clusterOverlappingMarkers. Just
// the two counts are summed, by plain additions with no upper stop, so it suits the small counts
// of the comparison tests. Photo, cluster id and level stay as the leader had them and are checked
// by the fixed tests instead.
QList<GlobeMarker> groupedOneByOne(const QList<GlobeMarker> &markers, int zoom)
{
    QList<GlobeMarker> out;
    for (const QList<GlobeMarker> &group : groupsOneByOne(markers, zoom)) {
        GlobeMarker first = group.first();
        // Starts at 1 because the leader's own counts are already in first.
        for (qsizetype i = 1; i < group.size(); ++i) {
            first.edit().diveCount += group[i]->diveCount;
            first.edit().clustered += group[i]->clustered;
        }
        out.append(first);
    }
    return out;
}

} // namespace

TEST(ClusterOverlappingMarkers, ThresholdIsSixtyFourPixelsAlongTheEquator)
{
    // On a world 256 pixels wide at zoom 0, 64 pixels span 90 degrees, and each zoom halves that.
    // Dividing 90 by a power of two is exact in binary, so plain equality holds.
    EXPECT_EQ(clusterThresholdDegrees(6), 1.40625);
    EXPECT_EQ(clusterThresholdDegrees(16), 0.001373291015625);
}

TEST(ClusterOverlappingMarkers, FewerThanTwoMarkersComeBackAsTheSameList)
{
    const QList<GlobeMarker> none;
    EXPECT_TRUE(clusterOverlappingMarkers(none, 16).isEmpty());
    const QList<GlobeMarker> one{site("a", 10, 10)};
    const QList<GlobeMarker> back = clusterOverlappingMarkers(one, 16);
    // Equal data pointers mean one shared buffer. Both lists are const, so reading them here does
    // not detach either.
    EXPECT_EQ(back.constData(), one.constData()) << "shared, not copied";
}

// At latitude 60 the factor is 0.5, so at zoom 6 a gap of 1 degree counts as 0.5 and merges, while
// 3 count as 1.5 and exceed 1.40625. At latitude 85 the cosine of about 0.087 is raised to 0.2, so
// 7 degrees count as 1.4 and merge, and 7.1 count as 1.42 and do not.
TEST(ClusterOverlappingMarkers, GroupsOverlappingPinsOfOneLayerAroundTheirFirstMember)
{
    const struct
    {
        const char *what;
        int zoom;
        QList<GlobeMarker> markers;
        // Written as shape() gives them, leaders in sorted order. In the row with z, m and y, m
        // has 9 dives and stands alone, then y with 3 leads z with 1, although z was given first.
        QStringList groups;
    } cases[] = {
        {"at latitude 60 a degree of longitude is half as wide", 6, {site("a", 60, 10), site("b", 60, 11)}, {"a×2"}},
        {"three degrees apart at latitude 60 stay apart", 6, {site("a", 60, 10), site("b", 60, 13)}, {"a", "b"}},
        {"near the pole the factor stops at 0.2", 6, {site("a", 85, 10), site("b", 85, 17)}, {"a×2"}},
        {"the pole factor still has an end", 6, {site("a", 85, 10), site("b", 85, 17.1)}, {"a", "b"}},
        {"across the antimeridian the short way", 6, {site("a", -17, 179.9), site("b", -17, -179.9)}, {"a×2"}},
        {"180 and -180 are one place", 16, {site("a", 0, 180), site("b", 0, -180)}, {"a×2"}},
        {"0.2 degrees is too far at zoom 16", 16, {site("a", -17, 179.9), site("b", -17, -179.9)}, {"a", "b"}},
        {"exactly the threshold apart at zoom 16 merge", 16, {site("a", 0, 0), site("b", 0.001373291015625, 0)},
            {"a×2"}},
        {"just beyond it not", 16, {site("a", 0, 0), site("b", 0.0013733, 0)}, {"a", "b"}},
        {"own and external at one place never merge", 6,
            {site("a", 5, 5, 1, "own"), site("b", 5, 5, 1, "external"), site("c", 5, 5, 1, "other")}, {"a", "b", "c"}},
        {"layer ids are compared exactly", 6, {site("a", 5, 5, 1, "own"), site("b", 5, 5, 1, "Own")}, {"a", "b"}},
        {"equal dive counts go by site id", 6, {site("b", 1, 1, 4), site("a", 1, 1.5, 4)}, {"a×2"}},
        {"most dives first, whatever the order given", 6,
            {site("z", 1, 1, 1), site("m", 40, 40, 9), site("y", 1, 1.2, 3)}, {"m", "y×2"}},
        {"R is near Q but joins nothing through Q: only P is compared", 6,
            {site("R", 0, 2, 1), site("Q", 0, 1, 2), site("P", 0, 0, 3)}, {"P×2", "R"}},
        {"a marker takes the first group it reaches, not the nearest", 6,
            {site("A", 0, 0, 9), site("B", 0, 2, 8), site("C", 0, 1.3, 1)}, {"A×2", "B"}},
        {"no two within reach at zoom 16", 16, {site("a", 1, 1), site("b", 1, 1.01), site("c", 1.01, 1)},
            {"a", "b", "c"}},
    };
    for (const auto &c : cases) {
        const QList<GlobeMarker> before = c.markers;
        EXPECT_EQ(shape(clusterOverlappingMarkers(c.markers, c.zoom)), c.groups) << c.what;
        EXPECT_EQ(shape(c.markers), shape(before)) << c.what << ": the input is left as it was";
    }
}

// The members go in as r, q, p, so P can lead only through its 5 dives, against 3 for Q and 1 for
// R.
TEST(ClusterOverlappingMarkers, ClusterTakesTheFirstMembersFieldsWithSumsAndTheFirstPhoto)
{
    GlobeMarker p = site("P", 12, 40, 5);
    // Spaces count as no photo, so the search has to go on past the leader.
    p.edit().photoUrl = QStringLiteral("  ");
    p.edit().lastDiveAt = QDateTime::fromString(QStringLiteral("2024-03-01T09:00:00Z"), Qt::ISODate);
    p.edit().countryCode = QStringLiteral("EG");
    p.edit().region = QStringLiteral("Red Sea");
    p.edit().buddyName = QStringLiteral("Mara");
    p.edit().parentId = QStringLiteral("g4:own:1");
    p.edit().externalSource = QStringLiteral("catalog");
    GlobeMarker q = site("Q", 12.5, 40.5, 3);
    q.edit().photoUrl = QStringLiteral(" https://photos.example/q.jpg");
    GlobeMarker r = site("R", 12.2, 40.2, 1);
    r.edit().photoUrl = QStringLiteral("https://photos.example/r.jpg");

    const QList<GlobeMarker> out = clusterOverlappingMarkers({r, q, p}, 6);
    ASSERT_EQ(out.size(), 1);
    const GlobeMarker &m = out.first();
    EXPECT_EQ(m->siteId, QStringLiteral("P"));
    EXPECT_EQ(m->layer, QStringLiteral("own"));
    EXPECT_EQ(m->position, p->position);
    EXPECT_EQ(m->label, QStringLiteral("Site P"));
    EXPECT_EQ(m->diveCount, 9);
    // Q sorts ahead of R, so its photo is taken. The leading space shows that the check for a
    // blank does not alter the value it lets through.
    EXPECT_EQ(m->photoUrl, q->photoUrl) << "the first one not blank, untrimmed";
    EXPECT_EQ(m->clustered, 3);
    // Put together from the word screen, the zoom and the leader's site id, so the same leader
    // gets another id at another zoom.
    EXPECT_EQ(m->clusterId, QStringLiteral("screen|6|P"));
    // Level 3 makes clusterDisplayLabel fall back to the leader's label below, although P has a
    // region and a country.
    EXPECT_EQ(m->clusterLevel, 3);
    EXPECT_EQ(m->lastDiveAt, p->lastDiveAt);
    EXPECT_EQ(m->countryCode, p->countryCode);
    EXPECT_EQ(m->region, p->region);
    EXPECT_EQ(m->buddyName, p->buddyName);
    // P had both of these set, so they are cleared here and not merely absent.
    EXPECT_FALSE(m->parentId);
    EXPECT_FALSE(m->externalSource);
    EXPECT_EQ(clusterDisplayLabel(m), QStringLiteral("Site P"))
        << "a screen cluster of single sites shows its first label";

    // No photo anywhere: the first member's, blank as it is.
    GlobeMarker blank = site("a", 0, 0, 2);
    blank.edit().photoUrl = QStringLiteral(" ");
    EXPECT_EQ(clusterOverlappingMarkers({blank, site("b", 0, 0.1)}, 6).first()->photoUrl, QStringLiteral(" "));
    EXPECT_EQ(clusterOverlappingMarkers({site("a", 0, 0, 2), site("b", 0, 0.1)}, 6).first()->photoUrl, std::nullopt);
}

// A marker can arrive as a cluster already. Its counts go into the sums, 5 + 1 + 1 = 7 sites and
// 40 + 1 + 1 = 42 dives, and as a leader with a cluster id of its own it keeps that id and its
// level 2.
TEST(ClusterOverlappingMarkers, ServerClustersKeepTheirIdAndLevelAndSumsNeverOverflow)
{
    GlobeMarker server = site("g", 20, 30, 40);
    server.edit().clustered = 5;
    server.edit().clusterId = QStringLiteral("g5:own:3:4");
    server.edit().clusterLevel = 2;
    const GlobeMarker out = clusterOverlappingMarkers({site("s1", 20.1, 30), server, site("s2", 20, 30.1)}, 6).first();
    EXPECT_EQ(out->siteId, QStringLiteral("g"));
    EXPECT_EQ(out->clustered, 7);
    EXPECT_EQ(out->diveCount, 42);
    EXPECT_EQ(out->clusterId, QStringLiteral("g5:own:3:4"));
    EXPECT_EQ(out->clusterLevel, 2);

    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // h and i tie on dives, so h leads by id. Adding to a qint64 at its maximum would be signed
    // overflow, which is undefined, so both sums have to stop at the maximum.
    GlobeMarker huge = site("h", 0, 0, most);
    huge.edit().clustered = most;
    const GlobeMarker sum = clusterOverlappingMarkers({huge, site("i", 0, 0, most), site("j", 0, 0, 7)}, 6).first();
    EXPECT_EQ(sum->diveCount, most);
    EXPECT_EQ(sum->clustered, most);
}

// Compares ids, cluster sizes, order and dive sums with the reference for 600 markers at each
// spread and zoom. The seed is fixed, so a failing pair can be run again on the same standard
// library.
TEST(ClusterOverlappingMarkers, GivesTheGroupsOfTheOneByOneScanOnCrowdedAndScatteredMaps)
{
    // Crowds around places that stress the reach: the equator, mid
    // latitudes, the poles, both sides of the antimeridian; several layers,
    // few distinct dive counts so that ties go by id.
    std::mt19937 random(59);
    const LatLng places[] = {{0, 0}, {27.5, 34}, {-33.9, 151.2}, {84.9, 10}, {-89.5, -60}, {12, 179.95}, {-12, -179.97},
        {60, -179.99}, {90, 180}};
    const char *layers[] = {"own", "external", "other"};
    // The reach runs from about 0.00137 at zoom 16 to 1.40625 at zoom 6. A spread of 0.0005 stays
    // mostly inside even the smallest, and 40 goes far past the largest.
    for (const double spread : {0.0005, 0.004, 0.3, 3.0, 40.0}) {
        QList<GlobeMarker> markers;
        std::normal_distribution<double> jitter(0, spread);
        for (int i = 0; i < 600; ++i) {
            const LatLng &at = places[i % std::size(places)];
            // A longitude pushed over the edge wraps, for example 179.95 + 0.3 = 180.25 becomes
            // -179.75, so crowds at the antimeridian get members on both sides. Latitudes are
            // clamped instead, which piles markers up at exactly 90 or -90.
            double longitude = at.longitude + jitter(random);
            if (longitude > 180)
                longitude -= 360;
            if (longitude < -180)
                longitude += 360;
            const double latitude = std::clamp(at.latitude + jitter(random), -90.0, 90.0);
            GlobeMarker m = site("", latitude, longitude, qint64(random() % 4), layers[random() % 3]);
            m.edit().siteId = QStringLiteral("site-%1").arg(random() % 100000);
            markers.append(m);
        }
        for (int zoom = 6; zoom <= 16; ++zoom) {
            const QList<GlobeMarker> fast = clusterOverlappingMarkers(markers, zoom);
            const QList<GlobeMarker> plain = groupedOneByOne(markers, zoom);
            // This has to stop the test on a mismatch, because the loop below indexes plain by the
            // size of fast.
            ASSERT_EQ(shape(fast), shape(plain)) << "spread " << spread << ", zoom " << zoom;
            for (qsizetype i = 0; i < fast.size(); ++i)
                ASSERT_EQ(fast[i]->diveCount, plain[i]->diveCount) << "spread " << spread << ", zoom " << zoom;
        }
    }
}

// Checks the way back from a cluster to its markers. The groups come from the reference scan, so
// lone markers are asked for as well, each by its leader's id and layer. Apart from the leader, no
// order is required of the members, so both id lists are sorted before they are compared.
TEST(ClusterMembersOf, GivesEachClusterTheMarkersItWasMadeOf)
{
    std::mt19937 random(61);
    const char *layers[] = {"own", "external"};
    for (const double spread : {0.004, 0.3, 3.0}) {
        QList<GlobeMarker> markers;
        std::normal_distribution<double> jitter(0, spread);
        for (int i = 0; i < 300; ++i) {
            const double longitude = std::clamp(115 + jitter(random), -180.0, 180.0);
            GlobeMarker m = site("", -8.5 + jitter(random), longitude, qint64(random() % 3), layers[i % 2]);
            // Unique ids matter here: groups are compared by id, and a repeated one could hide a
            // wrong member.
            m.edit().siteId = QStringLiteral("site-%1").arg(i);
            markers.append(m);
        }
        for (const int zoom : {6, 10, 14}) {
            const QList<GlobeMarker> clustered = clusterOverlappingMarkers(markers, zoom);
            for (const QList<GlobeMarker> &group : groupsOneByOne(markers, zoom)) {
                const GlobeMarker &head = group.first();
                const QList<GlobeMarker> members
                    = clusterMembersOf(markers, clustered, zoom, head->siteId, head->layer);
                QStringList expected, got;
                for (const GlobeMarker &m : group)
                    expected << m->siteId;
                for (const GlobeMarker &m : members)
                    got << m->siteId;
                // Stops on an empty answer, as the next line calls first(), which needs at least
                // one element.
                ASSERT_FALSE(got.isEmpty()) << "spread " << spread << ", zoom " << zoom;
                EXPECT_EQ(got.first(), head->siteId) << "the first member leads";
                expected.sort();
                got.sort();
                ASSERT_EQ(got, expected) << "spread " << spread << ", zoom " << zoom;
            }
        }
    }
}

TEST(ClusterOverlappingMarkers, OrdersLikeTheOneByOneScanWhateverTheIdsAndCounts)
{
    // The order decides which marker leads a group: ids that share a long
    // start until one late in the list shares less of it, ids too short for
    // the characters after the shared start, ids given more than once, and
    // dive counts too large or below zero for the usual sort.
    const struct
    {
        const char *what;
        // Both functions get the marker's index and the random engine, so a row can put one odd
        // value at a fixed spot, such as i == 150 or i == 77, among random ones.
        std::function<QString(int, std::mt19937 &)> id;
        // In the row with repeated ids the first three markers are s0 with 0, 1 and 0 dives, so
        // two of them tie fully and input order decides. 70000 exceeds 65535, the largest unsigned
        // 16-bit value, and -4 has to sort behind 0.
        std::function<qint64(int, std::mt19937 &)> dives;
    } cases[] = {
        {"a long shared start for half the list, a shorter one after",
            [](int i, std::mt19937 &r) {
                // The first 150 ids share "0190c3a2-7b1e-", the rest just "0190c3a2-", so what the
                // whole list has in common shrinks halfway through.
                return i < 150 ? QStringLiteral("0190c3a2-7b1e-%1").arg(r() % 4096, 3, 16, QLatin1Char('0'))
                               : QStringLiteral("0190c3a2-%1").arg(r() % 65536, 4, 16, QLatin1Char('0'));
            },
            [](int, std::mt19937 &r) { return qint64(r() % 3); }},
        {"ids of one or two characters", [](int, std::mt19937 &r) { return QString::number(r() % 40, 36); },
            [](int, std::mt19937 &r) { return qint64(r() % 2); }},
        {"each id given three times", [](int i, std::mt19937 &) { return QStringLiteral("s%1").arg(i / 3); },
            [](int i, std::mt19937 &) { return qint64(i % 2); }},
        {"an id that is the shared start itself",
            [](int i, std::mt19937 &r) {
                // Nothing follows the shared start in this id, so it has to sort ahead of the
                // longer ids with as many dives.
                return i == 150 ? QStringLiteral("site-") : QStringLiteral("site-%1").arg(r() % 100000);
            },
            [](int, std::mt19937 &r) { return qint64(r() % 5); }},
        {"dive counts past 16 bits", [](int, std::mt19937 &r) { return QStringLiteral("s%1").arg(r() % 1000); },
            [](int i, std::mt19937 &r) { return i % 50 == 0 ? qint64(70000 + r() % 3) : qint64(r() % 4); }},
        {"a dive count below zero", [](int, std::mt19937 &r) { return QStringLiteral("s%1").arg(r() % 1000); },
            [](int i, std::mt19937 &r) { return i == 77 ? qint64(-4) : qint64(r() % 4); }},
    };
    const char *layers[] = {"own", "external", "other"};
    for (const auto &c : cases) {
        // Seeded anew for each row, so its markers do not depend on the rows before it.
        std::mt19937 random(8);
        // A spread of 0.01 lies far inside the reach at zoom 6, where the sort alone picks each
        // layer's leader, and several times past the reach at zoom 16, where the crowd breaks up.
        std::normal_distribution<double> jitter(0, 0.01);
        QList<GlobeMarker> markers;
        for (int i = 0; i < 300; ++i) {
            GlobeMarker m = site("", 27.5 + jitter(random), 34 + jitter(random), 0, layers[random() % 3]);
            m.edit().siteId = c.id(i, random);
            m.edit().diveCount = c.dives(i, random);
            markers.append(m);
        }
        for (const int zoom : {6, 11, 14, 16}) {
            const QList<GlobeMarker> fast = clusterOverlappingMarkers(markers, zoom);
            const QList<GlobeMarker> plain = groupedOneByOne(markers, zoom);
            ASSERT_EQ(shape(fast), shape(plain)) << c.what << ", zoom " << zoom;
            for (qsizetype i = 0; i < fast.size(); ++i) {
                ASSERT_EQ(fast[i]->diveCount, plain[i]->diveCount) << c.what << ", zoom " << zoom;
                // When ids repeat, the leader's id does not tell which copy leads, but its
                // position does.
                ASSERT_EQ(fast[i]->position, plain[i]->position) << c.what << ", zoom " << zoom;
            }
        }
    }
}

// A cluster shows its trimmed region at level 1 and its country's name at level 0 or with no
// level; a single site, or a cluster for which this gives no name, shows its own label. Country
// codes work in either letter case, as nl and EG show.
TEST(ClusterDisplayLabel, SingleSitesRegionsAndCountries)
{
    UiCopy::bind(QStringLiteral("nl"));
    const struct
    {
        const char *what;
        qint64 clustered;
        std::optional<qint64> level;
        std::optional<QString> region;
        std::optional<QString> country;
        const char *label;
    } cases[] = {
        {"a single site, even with level 1 and a region", 1, 1, QStringLiteral("Sinai"), std::nullopt, "Blue Hole"},
        {"level 1 with a region", 4, 1, QStringLiteral("  Sinai "), std::nullopt, "Sinai"},
        {"level 1 with a blank region", 4, 1, QStringLiteral("  "), std::nullopt, "Blue Hole"},
        {"level 2", 4, 2, QStringLiteral("Sinai"), QStringLiteral("nl"), "Blue Hole"},
        {"no level, a known country", 4, std::nullopt, std::nullopt, QStringLiteral("nl"), "Nederland"},
        {"level 0, a known country", 4, 0, std::nullopt, QStringLiteral("EG"), "Egypte"},
        {"level 0, no such country", 4, 0, std::nullopt, QStringLiteral("XZ"), "Blue Hole"},
        {"no level and no country", 4, std::nullopt, QStringLiteral("Sinai"), std::nullopt, "Blue Hole"},
    };
    for (const auto &c : cases) {
        GlobeMarker m = site("a", 0, 0);
        m.edit().label = QStringLiteral("Blue Hole");
        m.edit().clustered = c.clustered;
        m.edit().clusterLevel = c.level;
        m.edit().region = c.region;
        m.edit().countryCode = c.country;
        EXPECT_EQ(clusterDisplayLabel(m), QString::fromUtf8(c.label)) << c.what;
    }
    GlobeMarker dutch = site("a", 0, 0);
    dutch.edit().clustered = 3;
    dutch.edit().countryCode = QStringLiteral("nl");
    // A new binding has to take effect on the next call, so nl now reads Netherlands and not
    // Nederland.
    UiCopy::bind(QStringLiteral("en"));
    EXPECT_EQ(clusterDisplayLabel(dutch), QStringLiteral("Netherlands")) << "in the bound language";
}

// A single site is read with its label and dives, in the singular for 1 and with no count for 0. A
// cluster is read by its number of sites alone: 12 sites with 40 dives give "Cluster of 12 sites".
TEST(PinSpokenName, SitesWithTheirDivesAndClustersWithTheirSites)
{
    const struct
    {
        const char *language;
        qint64 clustered;
        qint64 dives;
        const char *spoken;
    } cases[] = {
        {"en", 1, 12, "Blue Hole Dahab, 12 dives"},
        {"en", 1, 1, "Blue Hole Dahab, 1 dive"},
        {"en", 1, 0, "Blue Hole Dahab"},
        {"en", 12, 40, "Cluster of 12 sites"},
        {"nl", 1, 1, "Blue Hole Dahab, 1 duik"},
        {"nl", 1, 3, "Blue Hole Dahab, 3 duiken"},
        {"de", 5, 0, "Gruppe von 5 Tauchplätzen"},
    };
    for (const auto &c : cases) {
        // pinSpokenName takes no language, so the row's own has to be bound before the call.
        UiCopy::bind(QString::fromLatin1(c.language));
        GlobeMarker m = site("a", 0, 0);
        m.edit().label = QStringLiteral("Blue Hole Dahab");
        m.edit().clustered = c.clustered;
        m.edit().diveCount = c.dives;
        EXPECT_EQ(pinSpokenName(m), QString::fromUtf8(c.spoken)) << c.language << " " << c.clustered << " " << c.dives;
    }
    // The last row bound German; this puts English back for whatever runs next.
    UiCopy::bind(QStringLiteral("en"));
}
