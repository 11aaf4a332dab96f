/*
 * Converts between positions, world pixels and viewport offsets, and picks the tiles to draw.
 * Everything is scaled by mercatorWorldSize, so pixels of one zoom cannot be mixed with those of
 * another. Longitude wraps round the world while latitude is clamped, and that difference runs
 * through the projection, the screen offsets and the tile window.
 */
#include "map/basemap_tiles.h"

#include "api/deployment.h"
#include "api/query_form.h"
#include "data/checked_round.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double mercatorWorldSize(double zoom)
{
    // Whole zooms use the exact power, so tile edges fall on whole pixels.
    if (zoom >= 0 && zoom <= 62 && zoom == std::floor(zoom))
        return double(basemap::kTileSize) * double(std::int64_t(1) << int(zoom));
    return basemap::kTileSize * std::pow(2.0, zoom);
}

QPointF mercatorProject(double zoom, double latitude, double longitude)
{
    const double world = mercatorWorldSize(zoom);
    // Keeps the tangent and 1 / cos below finite at the poles.
    const double latitudeClamped = std::clamp(latitude, -basemap::kMaxLatitude, basemap::kMaxLatitude);
    // fmod keeps the sign of its first operand, hence the correction: -190 gives -10, then 350,
    // and lambda becomes 170.
    double turned = std::fmod(longitude + 180.0, 360.0);
    if (turned < 0)
        turned += 360.0;
    const double lambda = turned - 180.0;
    const double x = (lambda + 180.0) / 360.0 * world;
    const double phi = latitudeClamped * std::numbers::pi / 180.0;
    // At the equator the logarithm is 0, which puts y at half the world.
    const double y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * world;
    return {x, y};
}

std::optional<LatLng> mercatorUnproject(double zoom, double x, double y)
{
    if (!std::isfinite(zoom) || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    const double world = mercatorWorldSize(zoom);
    // A finite zoom can still overflow the size to infinity or shrink it to 0, and the size is a
    // divisor below.
    if (!std::isfinite(world) || world <= 0)
        return std::nullopt;
    double wrapped = std::fmod(x, world);
    if (wrapped < 0)
        wrapped += world;
    // Adding the world to a tiny negative remainder can round up to the world itself, which would
    // give longitude 180 instead of -180.
    if (wrapped >= world)
        wrapped = 0;
    const double longitude = wrapped / world * 360.0 - 180.0;
    const double latitude = std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * y / world))) * 180.0 / std::numbers::pi;
    return LatLng{std::clamp(latitude, -basemap::kMaxLatitude, basemap::kMaxLatitude), longitude};
}

// One step is enough for two projected x values, as they differ by less than a world. At zoom 0
// the world is 256 wide, so 200 becomes -56.
double wrapMercatorDx(double zoom, double dx)
{
    const double world = mercatorWorldSize(zoom);
    if (dx > world / 2)
        return dx - world;
    if (dx < -world / 2)
        return dx + world;
    return dx;
}

QPointF mapScreenOffset(LatLng centre, QSizeF viewport, double zoom, double latitude, double longitude)
{
    const QPointF middle = mercatorProject(zoom, centre.latitude, centre.longitude);
    const QPointF place = mercatorProject(zoom, latitude, longitude);
    return {viewport.width() / 2 + wrapMercatorDx(zoom, place.x() - middle.x()),
        viewport.height() / 2 + (place.y() - middle.y())};
}

QString markersBboxForOsmZoom(LatLng centre, int zoom)
{
    // Zoom 6 gives 720 / 64 = 11.25 degrees; zoom 3 would give 90 and is held at 20.
    const double half = std::clamp(720.0 / std::pow(2.0, zoom), 0.02, 20.0);
    const double west = std::clamp(centre.longitude - half, -180.0, 180.0);
    const double east = std::clamp(centre.longitude + half, -180.0, 180.0);
    const double south = std::clamp(centre.latitude - half, -80.0, 80.0);
    const double north = std::clamp(centre.latitude + half, -80.0, 80.0);
    // Happens when the centre lies far enough beyond 80 degrees: at latitude 85 and zoom 10 both
    // south and north are clamped to 80.
    if (west >= east || south >= north)
        return QStringLiteral("-180,-80,180,80");
    return queryReal(west) + u',' + queryReal(south) + u',' + queryReal(east) + u',' + queryReal(north);
}

namespace {

QString tileUrl(const char *service, int x, int y, int z)
{
    return Deployment::current().mapTileBaseUrl + QStringLiteral("/ArcGIS/rest/services/") + QLatin1String(service)
        + QStringLiteral("/MapServer/tile/") + QString::number(z) + u'/' + QString::number(y) + u'/'
        + QString::number(x);
}

} // namespace

QString basemapTileUrl(int x, int y, int z)
{
    return tileUrl("World_Street_Map", x, y, z);
}

QString imageryTileUrl(int x, int y, int z)
{
    return tileUrl("World_Imagery", x, y, z);
}

QByteArray mapTileUserAgent()
{
    const Deployment &deployment = Deployment::current();
    return QStringLiteral("Kestrovane/1.0 (%1; %2)")
        .arg(deployment.publicSiteUrl, deployment.mapTileContactMail)
        .toUtf8();
}

QString MapTilePlacement::key() const
{
    return QStringLiteral("osm-%1-%2-%3").arg(zoom).arg(x).arg(y);
}

// For an 800 by 600 viewport at zoom 6 around 0, 0 the left edge is 8192 - 400 = 7792, so the
// first column is 30 and the width needs 4. The loop then runs from column 29 to 35.
QList<MapTilePlacement> mapTileWindow(LatLng centre, int zoom, QSizeF viewport, int minZoom, int maxZoom)
{
    const int z = std::clamp(zoom, minZoom, maxZoom);
    const int n = 1 << z;
    const QPointF middle = mercatorProject(z, centre.latitude, centre.longitude);
    const double left = middle.x() - viewport.width() / 2;
    const double top = middle.y() - viewport.height() / 2;
    const int firstColumn = clampedRound<int>(std::floor(left / basemap::kTileSize));
    const int firstRow = clampedRound<int>(std::floor(top / basemap::kTileSize));
    const int columns = clampedRound<int>(std::ceil(viewport.width() / basemap::kTileSize));
    const int rows = clampedRound<int>(std::ceil(viewport.height() / basemap::kTileSize));
    QList<MapTilePlacement> tiles;
    // Both loops include their two ends, which makes the count plus 3 steps.
    tiles.reserve((rows + 3) * (columns + 3));
    for (int r = firstRow - 1; r <= firstRow + rows + 1; ++r) {
        if (r < 0 || r >= n)
            continue;
        for (int c = firstColumn - 1; c <= firstColumn + columns + 1; ++c) {
            // The remainder of a negative column is negative, so n is added before the second one:
            // with n = 64, column -1 becomes 63.
            const int x = ((c % n) + n) % n;
            // The offset uses the unwrapped column, so a tile from across the antimeridian is
            // placed next to its neighbour rather than a world away.
            tiles.append(
                {z, x, r, QPointF(double(basemap::kTileSize) * c - left, double(basemap::kTileSize) * r - top)});
        }
    }
    return tiles;
}
