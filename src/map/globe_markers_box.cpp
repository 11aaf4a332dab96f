/*
 * Computes the boxes that marker requests cover and reduces them to cache keys. A zoom or a
 * position becomes a box text, and spanOfBbox reads such a text back into a size.
 * markersSpanBucket turns a span into a coarseness, by which quantizeMarkersBbox rounds the box,
 * so that slightly different views share one key in globeMarkersCacheKey. The functions keep no
 * state and can be called in any order.
 */
#include "map/globe_markers_box.h"

#include "api/query_form.h"

#include <algorithm>
#include <cmath>

namespace {

// A part of a box text; one that does not read counts as 0.
double boxNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

QStringList defaultGlobeLayers()
{
    return {QString::fromUtf16(globe_layer::own), QString::fromUtf16(globe_layer::external),
        QString::fromUtf16(globe_layer::other)};
}

quint32 globeLayerColor(QStringView layer)
{
    const struct
    {
        const char16_t *id;
        quint32 color;
    } colors[] = {
        {globe_layer::own, 0xFF14B8A6u},
        {globe_layer::external, 0xFF3B82F6u},
        {globe_layer::other, 0xFF7C6FBFu},
        {globe_layer::horizon, 0xFFE8B86Du},
        {globe_layer::timeline, 0xFFD4A054u},
        {globe_layer::temperature, 0xFFE65100u},
    };
    for (const auto &c : colors) {
        if (layer == QStringView(c.id))
            return c.color;
    }
    return 0xFF7C6FBFu;
}

QString worldMarkersBbox()
{
    return QStringLiteral("-180,-80,180,80");
}

QString markersBboxForZoom(LatLng centre, double zoom)
{
    // Written as a negation so that a zoom that is not a number gives the world too.
    if (!(zoom > 0.35))
        return worldMarkersBbox();
    // At zoom 1.35 the half-width is 48 / 2.2, about 21.8 degrees.
    const double half = std::clamp(48 / std::pow(2.2, zoom - 0.35), 0.02, 55.0);
    const double west = std::clamp(centre.longitude - half, -180.0, 180.0);
    const double east = std::clamp(centre.longitude + half, -180.0, 180.0);
    const double south = std::clamp(centre.latitude - half, -80.0, 80.0);
    const double north = std::clamp(centre.latitude + half, -80.0, 80.0);
    // Around latitude 85 with a half-width of 2, both edges are cut to 80 and no height is left.
    if (!(west < east) || !(south < north))
        return worldMarkersBbox();
    return queryReal(west) + u',' + queryReal(south) + u',' + queryReal(east) + u',' + queryReal(north);
}

double spanOfBbox(const QString &bbox)
{
    const QStringList parts = bbox.split(u',');
    if (parts.size() != 4)
        return 40;
    const double west = boxNumber(parts[0]);
    const double south = boxNumber(parts[1]);
    const double east = boxNumber(parts[2]);
    const double north = boxNumber(parts[3]);
    return std::max(east - west, north - south);
}

int markersSpanBucket(double span)
{
    if (span > 80)
        return 0;
    if (span > 28)
        return 1;
    if (span > 4)
        return 2;
    return 3;
}

QString quantizeMarkersBbox(const QString &bbox, int bucket)
{
    if (bucket == 0)
        return QStringLiteral("world");
    const QStringList parts = bbox.split(u',');
    if (parts.size() != 4)
        return bbox;
    // In bucket 2 a part of 13.4 is 6.7 steps, rounded to 7, and is written as "14.00".
    const double step = bucket == 1 ? 10.0 : bucket == 2 ? 2.0 : 0.25;
    QStringList rounded;
    rounded.reserve(4);
    for (const QString &part : parts) {
        // std::round takes halves away from zero.
        double value = std::round(boxNumber(part) / step) * step;
        if (value == 0)
            value = 0; // no "-0.00"
        rounded << QString::number(value, 'f', 2);
    }
    return rounded.join(u',');
}

QString globeMarkersCacheKey(const QString &bbox, bool compact, const QStringList &layers, qint64 ownBundle,
    qint64 otherBundle, double density, double span)
{
    // Sorted in a copy, so the order in which the layers were chosen does not split the cache.
    QStringList sorted = layers;
    sorted.sort();
    // The bucket follows the span argument, not the box, so the caller's span decides how coarsely
    // the box is rounded.
    const int bucket = markersSpanBucket(span);
    return QStringList{sorted.join(u','), queryReal(density), QString::number(ownBundle), QString::number(otherBundle),
        compact ? QStringLiteral("true") : QStringLiteral("false"), QString::number(bucket),
        quantizeMarkersBbox(bbox, bucket)}
        .join(u'|');
}

std::optional<QString> expandBboxAround(LatLng position)
{
    // Longitude 176 lies 4 degrees from the antimeridian and gets no box; 174 lies 6 away and gets
    // 169 to 179.
    const double fromAntimeridian = std::abs(std::abs(position.longitude) - 180);
    // A box that does not read as numbers is no box either.
    if (!(fromAntimeridian > 5) || !std::isfinite(position.latitude))
        return std::nullopt;
    const double west = std::clamp(position.longitude - 5, -180.0, 180.0);
    const double east = std::clamp(position.longitude + 5, -180.0, 180.0);
    const double south = std::clamp(position.latitude - 5, -90.0, 90.0);
    const double north = std::clamp(position.latitude + 5, -90.0, 90.0);
    // A longitude beyond the range ends here: 200 has both edges clamped to 180.
    if (!(west < east && south < north))
        return std::nullopt;
    return queryReal(west) + u',' + queryReal(south) + u',' + queryReal(east) + u',' + queryReal(north);
}
