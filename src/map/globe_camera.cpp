#include "map/globe_camera.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

GlobeCameraTarget cameraToFitSpan(LatLng position, double spanDegrees)
{
    const double half = std::clamp(spanDegrees / 2, 0.02, 55.0);
    const double z = std::log(48 / half) / std::log(2.2) + 0.35;
    if (z > 2.65) {
        const int flat = std::clamp(int(std::lround(std::log2(720 / half))), 6, 16);
        return {position, 2.6, flat};
    }
    return {position, std::clamp(z, -1.2, 2.6), std::nullopt};
}

GlobeCameraTarget cameraForSearchHit(const QString &bbox, LatLng position, const std::optional<QString> &kind)
{
    if (!kind || *kind == u"site")
        return {position, 2.6, std::nullopt};
    double span = 40;
    const QStringList parts = bbox.split(u',');
    if (parts.size() == 4) {
        // A part that is not a number counts as 0.
        const auto number = [](const QString &text) {
            bool ok = false;
            const double value = text.trimmed().toDouble(&ok);
            return ok && std::isfinite(value) ? value : 0.0;
        };
        const double west = number(parts[0]);
        const double south = number(parts[1]);
        const double east = number(parts[2]);
        const double north = number(parts[3]);
        span = std::max(east - west, north - south);
    }
    return cameraToFitSpan(position, std::max(span, 0.04));
}
