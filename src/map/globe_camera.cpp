/*
 * Turns a span in degrees, or the box of a search hit, into a globe zoom by inverting the
 * half-width formula of markersBboxForZoom, and gives close spans a flat-map level as well.
 */
#include "map/globe_camera.h"

#include "data/checked_round.h"
#include "map/globe_markers_box.h"

#include <algorithm>
#include <cmath>

GlobeCameraTarget cameraToFitSpan(LatLng position, double spanDegrees)
{
    // A span that is not a number shows as close as a span of nothing.
    const double half = std::isnan(spanDegrees) ? 0.02 : std::clamp(spanDegrees / 2, 0.02, 55.0);
    const double z = std::log(48 / half) / std::log(2.2) + 0.35;
    if (z > 2.65) {
        // A span of 10 has half 5 and z about 3.2, so the flat map opens at log2(144), rounded to
        // 7.
        const int flat = std::clamp(clampedRound<int>(std::log2(720 / half)), 6, 16);
        return {position, 2.6, flat};
    }
    return {position, std::clamp(z, -1.2, 2.6), std::nullopt};
}

GlobeCameraTarget cameraForSearchHit(const QString &bbox, LatLng position, const std::optional<QString> &kind)
{
    if (!kind || *kind == u"site")
        return {position, 2.6, std::nullopt};
    const double span = spanOfBbox(bbox);
    return cameraToFitSpan(position, std::max(span, 0.04));
}
