/*
 * Picks the sites near a place from marker lists already in memory, and works out the box whose
 * season is asked for. nearbySites filters by distance, drops repeated sites and keeps the
 * nearest. areaSeasonBboxOf starts from the selection: a region brings its own box, while a
 * cluster's member positions go through envelopeOf and formatSeasonBbox. Both ways pass
 * isWorldBbox, which turns the world box into no box. Nothing is kept between calls.
 */
#include "features/globe/state/nearby_sites.h"

#include "map/globe_selection.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kRadians = std::numbers::pi / 180.0;
constexpr double kEarthDiameterKm = 12742;

// marker points into the lists given to nearbySites, so a candidate must not outlive that call.
struct Candidate
{
    double km;
    const GlobeMarker *marker;
    qsizetype order; // position among all candidates, for the first-marker rule
};

QString fixed4(double value)
{
    QString text = QString::number(value, 'f', 4);
    // A tiny negative rounds to "-0.0000", which no box writes.
    if (text == QLatin1String("-0.0000"))
        text = QStringLiteral("0.0000");
    return text;
}

} // namespace

double haversineKm(LatLng from, LatLng to)
{
    const double lat1 = from.latitude * kRadians;
    const double lat2 = to.latitude * kRadians;
    const double dLat = (to.latitude - from.latitude) * kRadians;
    const double dLon = (to.longitude - from.longitude) * kRadians;
    const double sLat = std::sin(dLat / 2);
    const double sLon = std::sin(dLon / 2);
    // Rounding can lift the sum slightly above 1 for places on opposite sides of the earth, and
    // asin would then give NaN.
    const double h = std::clamp(sLat * sLat + std::cos(lat1) * std::cos(lat2) * sLon * sLon, 0.0, 1.0);
    // The diameter stands for twice the radius: opposite places give h = 1, asin(1) = pi / 2 and
    // so about 20015 km.
    return std::asin(std::sqrt(h)) * kEarthDiameterKm;
}

QList<GlobeMarker> nearbySites(
    const QString &excludedSiteId, const QList<GlobeMarker> &extra, LatLng origin, const QList<GlobeMarker> &world)
{
    // The arc between two latitudes is never longer than the way between the
    // places: a marker whose latitude alone lies further than the radius needs
    // no trigonometry. The margin keeps a site at exactly 80 km in.
    const double latitudeReach = (kNearbyRadiusKm / (kEarthDiameterKm / 2)) / kRadians + 1e-6;
    std::vector<Candidate> kept;
    qsizetype order = 0;
    const auto consider = [&](const QList<GlobeMarker> &markers) {
        for (const GlobeMarker &marker : markers) {
            const GlobeMarkerFields &m = *marker;
            if (m.clustered != 1 || m.siteId == excludedSiteId)
                continue;
            // Counted before the distance tests, so that markers out of reach get a number too and
            // the walk below arrives at the same numbers.
            const qsizetype at = order++;
            // The reach is about 0.7195 degrees: a marker 0.72 degrees further north is dropped
            // here without a distance being computed.
            if (std::abs(m.position.latitude - origin.latitude) > latitudeReach)
                continue;
            const double km = haversineKm(origin, m.position);
            if (km <= kNearbyRadiusKm)
                kept.push_back({km, &marker, at});
        }
    };
    // World markers come first and get the lower numbers, so a site in both lists is decided by
    // its world marker. The walk below must keep this order.
    consider(world);
    consider(extra);
    if (kept.empty())
        return {};

    // Each site once, its first marker deciding even when that one lay out of
    // reach: only the ids in reach need looking up, in one more walk.
    QHash<QString, qsizetype> firstOrder;
    firstOrder.reserve(qsizetype(kept.size()));
    qsizetype last = 0;
    for (const Candidate &c : kept) {
        // -1 means that the site's first marker has not been met yet.
        firstOrder.insert((*c.marker)->siteId, -1);
        last = std::max(last, c.order);
    }
    order = 0;
    const auto walk = [&](const QList<GlobeMarker> &markers) {
        for (const GlobeMarker &marker : markers) {
            // Beyond the last candidate no marker can be the first one of a site in reach.
            if (order > last)
                return;
            const GlobeMarkerFields &m = *marker;
            if (m.clustered != 1 || m.siteId == excludedSiteId)
                continue;
            // The filter above and this count must match those in consider, or the two numberings
            // drift apart.
            const qsizetype at = order++;
            const auto found = firstOrder.find(m.siteId);
            if (found != firstOrder.end() && *found < 0)
                *found = at;
        }
    };
    walk(world);
    walk(extra);
    // Say a site is number 3 at 200 km in world and number 9 at 10 km in extra. Only 9 became a
    // candidate, but firstOrder holds 3, so the site is dropped.
    std::erase_if(kept, [&](const Candidate &c) { return firstOrder.value((*c.marker)->siteId) != c.order; });

    const auto nearer = [](const Candidate &a, const Candidate &b) {
        if (a.km != b.km)
            return a.km < b.km;
        return (*a.marker)->diveCount > (*b.marker)->diveCount;
    };
    // Only the places that are returned need sorting; the candidates behind them stay in no
    // particular order. Sites equal in both distance and dives have no fixed order either, as
    // partial_sort is not stable.
    const auto end = kept.size() > size_t(kNearbyMaxSites) ? kept.begin() + kNearbyMaxSites : kept.end();
    std::partial_sort(kept.begin(), end, kept.end(), nearer);
    QList<GlobeMarker> sites;
    sites.reserve(end - kept.begin());
    for (auto it = kept.begin(); it != end; ++it)
        sites.append(*it->marker);
    return sites;
}

QString formatSeasonBbox(double west, double south, double east, double north)
{
    west = std::clamp(west, -180.0, 180.0);
    east = std::clamp(east, -180.0, 180.0);
    south = std::clamp(south, -90.0, 90.0);
    north = std::clamp(north, -90.0, 90.0);
    // Edges of 190 and 200 both clamp to 180 and leave no width. The tests are negated so that a
    // NaN edge fails them too and gives the world box.
    if (!(west < east) || !(south < north))
        return QString::fromLatin1(kWorldBbox);
    return fixed4(west) + u',' + fixed4(south) + u',' + fixed4(east) + u',' + fixed4(north);
}

std::optional<QString> envelopeOf(const QList<LatLng> &positions)
{
    if (positions.isEmpty())
        return std::nullopt;
    double west = positions.first().longitude;
    double east = west;
    double south = positions.first().latitude;
    double north = south;
    for (const LatLng &p : positions) {
        west = std::min(west, p.longitude);
        east = std::max(east, p.longitude);
        south = std::min(south, p.latitude);
        north = std::max(north, p.latitude);
    }
    // The 8 % takes over from a span of 1.875 degrees. A single position at longitude 10, latitude
    // 20 has no span and gives "9.8500,19.8500,10.1500,20.1500".
    const double lonMargin = std::max(std::abs(east - west) * 0.08, 0.15);
    const double latMargin = std::max(std::abs(north - south) * 0.08, 0.15);
    return formatSeasonBbox(west - lonMargin, south - latMargin, east + lonMargin, north + latMargin);
}

bool isWorldBbox(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return true;
    QString squeezed = *text;
    squeezed.remove(u' ');
    return squeezed == QLatin1String(kWorldBbox);
}

std::optional<QString> areaSeasonBboxOf(const GlobeSelectionController &controller)
{
    if (!controller.selection())
        return std::nullopt;
    const GlobeSelection &picked = *controller.selection();
    if (const auto *region = std::get_if<RegionSelection>(&picked)) {
        if (isWorldBbox(region->bbox))
            return std::nullopt;
        return region->bbox;
    }
    if (const auto *cluster = std::get_if<ClusterSelection>(&picked)) {
        // Until the members settle the box would only be the picked pin's.
        if (!cluster->resolved || cluster->membersUnavailable || controller.clusterMembersProvisional())
            return std::nullopt;
        QList<LatLng> positions;
        positions.reserve(controller.clusterMembers().size());
        for (const GlobeMarker &member : controller.clusterMembers())
            positions.append(member->position);
        // Without members there is no envelope, and isWorldBbox counts that as the world, so an
        // empty cluster ends without a box as well.
        const std::optional<QString> box = envelopeOf(positions);
        if (isWorldBbox(box))
            return std::nullopt;
        return box;
    }
    return std::nullopt;
}
