/*
 * Computes what a map of one site shows: which tiles cover the view, where each goes and where the
 * pin sits. Positions pass through Mercator world pixels at the current zoom, with the view's
 * centre at the middle of the widget. Zooming and gestures share one scheme: geoAt finds the
 * ground under a screen point, then centerKeeping finds the centre that puts that ground under a
 * chosen point at the new zoom. A gesture only collects its focal points and scale until scaleEnd
 * applies them in one go.
 */
#include "map/site_map_view.h"

#include "data/checked_round.h"
#include "map/basemap_tiles.h"

#include <algorithm>
#include <cmath>

// The offset isn't part of the key, so columns that wrap to the same x share one.
QString SiteMapTile::key() const
{
    return QStringLiteral("site-osm-%1-%2-%3-%4")
        .arg(zoom)
        .arg(x)
        .arg(y)
        .arg(satellite ? QStringLiteral("true") : QStringLiteral("false"));
}

QString SiteMapTile::url() const
{
    return satellite ? imageryTileUrl(x, y, zoom) : basemapTileUrl(x, y, zoom);
}

int SiteMapView::clampZoom(int zoom)
{
    return std::clamp(zoom, minZoom, maxZoom);
}

// The configured zoom is stored unclamped, so configure compares like with like: an owner
// repeating an out-of-range zoom isn't taken for a change.
SiteMapView::SiteMapView(double latitude, double longitude, int zoom, bool interactive)
    : m_latitude(latitude)
    , m_longitude(longitude)
    , m_zoom(clampZoom(zoom))
    , m_configuredZoom(zoom)
    , m_interactive(interactive)
    , m_view{latitude, longitude}
{ }

// Can be called repeatedly with the same values without undoing the user's pan or zoom. A new
// position recentres the view but leaves the zoom alone.
void SiteMapView::configure(double latitude, double longitude, int zoom)
{
    // Only a zoom that differs from the owner's previous one replaces the user's.
    if (zoom != m_configuredZoom) {
        m_configuredZoom = zoom;
        m_zoom = clampZoom(zoom);
    }
    if (latitude != m_latitude || longitude != m_longitude) {
        m_latitude = latitude;
        m_longitude = longitude;
        m_view = {latitude, longitude};
    }
}

// In a 400 x 300 view centred on world pixel (1000, 800), the point (300, 150) is world pixel
// (1100, 800). If that can't be turned back into a position, the centre is the answer.
LatLng SiteMapView::geoAt(QPointF point) const
{
    const LatLng c = centre();
    const QPointF cp = mercatorProject(m_zoom, c.latitude, c.longitude);
    return mercatorUnproject(m_zoom, cp.x() - m_size.width() / 2 + point.x(), cp.y() - m_size.height() / 2 + point.y())
        .value_or(c);
}

// The reverse of geoAt: ground at world pixel (1100, 800) to be kept at (300, 150) in a 400 x 300
// view needs its centre at (1000, 800).
LatLng SiteMapView::centerKeeping(LatLng g, QPointF point, int zoom) const
{
    const QPointF gp = mercatorProject(zoom, g.latitude, g.longitude);
    return mercatorUnproject(zoom, gp.x() - point.x() + m_size.width() / 2, gp.y() - point.y() + m_size.height() / 2)
        .value_or(g);
}

bool SiteMapView::zoomAround(int zoom, QPointF point)
{
    const int z = clampZoom(zoom);
    if (z == m_zoom || !hasSize())
        return false;
    // Must be read before m_zoom changes, as geoAt measures at the current zoom.
    const LatLng g = geoAt(point);
    m_view = centerKeeping(g, point, z);
    m_zoom = z;
    return true;
}

bool SiteMapView::zoomStep(int step)
{
    if (m_interactive && hasSize())
        return zoomAround(m_zoom + step, QPointF(m_size.width() / 2, m_size.height() / 2));
    // Without interaction or a known size, only the zoom changes and the stored view centre stays
    // untouched.
    const int z = clampZoom(m_zoom + step);
    if (z == m_zoom)
        return false;
    m_zoom = z;
    return true;
}

bool SiteMapView::wheel(double deltaY, QPointF point)
{
    if (!m_interactive || deltaY == 0)
        return false;
    // One level per event, however large the delta; a negative one zooms in.
    return zoomAround(deltaY < 0 ? m_zoom + 1 : m_zoom - 1, point);
}

bool SiteMapView::doubleTap(std::optional<QPointF> at)
{
    if (!m_interactive)
        return false;
    return zoomAround(m_zoom + 1, at.value_or(QPointF(m_size.width() / 2, m_size.height() / 2)));
}

void SiteMapView::scaleStart(QPointF focal)
{
    m_gesture = true;
    m_startFocal = m_lastFocal = focal;
    m_scale = 1;
}

void SiteMapView::scaleUpdate(QPointF focal, double scale, int pointers)
{
    // An update without a start opens the gesture itself, so scaleEnd has a valid starting point.
    if (!m_gesture)
        scaleStart(focal);
    // Limits the scale to what the zoom range allows: two levels below maxZoom it stops at 4,
    // which is 2^2. An update with one pointer moves the focal point and keeps the last scale.
    if (pointers >= 2 && std::isfinite(scale) && scale > 0)
        m_scale = std::clamp(scale, std::exp2(minZoom - m_zoom), std::exp2(maxZoom - m_zoom));
    m_lastFocal = focal;
}

// Expects a positive, finite scale, which scaleUpdate ensures. A scale of 1.1 (log2 about 0.14)
// gives 0, 1.2 (0.26) gives 1, 3 (1.58) gives 2 and 0.5 gives -1.
int SiteMapView::zoomStepForScale(double scale)
{
    const double a = std::log2(scale);
    if (!(std::abs(a) >= 0.25))
        return 0;
    // std::round rounds halves away from zero.
    return int(std::copysign(std::max(1.0, std::round(std::abs(a))), a));
}

void SiteMapView::scaleEnd()
{
    if (!m_gesture)
        return;
    m_gesture = false;
    if (hasSize()) {
        // The ground first touched ends up under the last focal point, so pan and zoom are applied
        // together. A plain drag has scale 1, hence step 0, and only pans.
        const LatLng g = geoAt(m_startFocal);
        const int z = clampZoom(m_zoom + zoomStepForScale(m_scale));
        m_view = centerKeeping(g, m_lastFocal, z);
        m_zoom = z;
    }
    m_scale = 1;
    m_startFocal = m_lastFocal = QPointF();
}

QList<SiteMapTile> SiteMapView::tiles() const
{
    QList<SiteMapTile> out;
    if (!hasSize())
        return out;
    const int z = m_zoom;
    const int n = 1 << z;
    const double w = m_size.width();
    const double h = m_size.height();
    const LatLng c = centre();
    const QPointF cp = mercatorProject(z, c.latitude, c.longitude);
    const double left = cp.x() - w / 2;
    const double top = cp.y() - h / 2;
    // Floor, not truncation, so a left edge just west of the world's start falls in column -1
    // rather than 0.
    const int c0 = clampedRound<int>(std::floor(left / basemap::kTileSize));
    const int r0 = clampedRound<int>(std::floor(top / basemap::kTileSize));
    const int columns = clampedRound<int>(std::ceil(w / basemap::kTileSize));
    const int rows = clampedRound<int>(std::ceil(h / basemap::kTileSize));
    // One spare tile on each side: a view three tiles high starting in row 5 touches at most rows
    // 5 to 8, and rows 4 to 9 are listed.
    for (int r = r0 - 1; r <= r0 + rows + 1; ++r) {
        if (r < 0 || r >= n)
            continue; // the world has no rows above or below it
        for (int col = c0 - 1; col <= c0 + columns + 1; ++col) {
            // Columns wrap round the world: with n = 4, column -1 becomes 3 and column 4 becomes
            // 0. The offset below uses the unwrapped column, so each copy lands in its own place.
            const int x = ((col % n) + n) % n;
            out.append({z, x, r, QPointF(double(col) * basemap::kTileSize - left, double(r) * basemap::kTileSize - top),
                m_satellite});
        }
    }
    return out;
}

QPointF SiteMapView::pinOffset() const
{
    const LatLng c = centre();
    const QPointF cp = mercatorProject(m_zoom, c.latitude, c.longitude);
    const QPointF pp = mercatorProject(m_zoom, m_latitude, m_longitude);
    const double world = mercatorWorldSize(m_zoom);
    // Takes the shorter way round the antimeridian: in a world 1024 pixels wide, a pin at 1000 and
    // a centre at 20 differ by 980, which becomes -44, just left of the middle.
    double dx = pp.x() - cp.x();
    if (dx > world / 2)
        dx -= world;
    else if (dx < -world / 2)
        dx += world;
    return {m_size.width() / 2 + dx, m_size.height() / 2 + (pp.y() - cp.y())};
}
