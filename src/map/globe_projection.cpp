#include "map/globe_projection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// The view's rotation for a centre: longitude first, then the tilt by latitude.
std::array<double, 9> rotationFor(LatLng centre)
{
    const double lat = centre.latitude * kDegree;
    const double lon = centre.longitude * kDegree;
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    const double sinLon = std::sin(lon), cosLon = std::cos(lon);
    // x: east on the screen; c: towards the centre's meridian on the equator plane.
    // view x = -X sinLon + Y cosLon
    // view y = cosLat Z - sinLat (X cosLon + Y sinLon)
    // view z = sinLat Z + cosLat (X cosLon + Y sinLon)
    return {-sinLon, cosLon, 0, //
        -sinLat * cosLon, -sinLat * sinLon, cosLat, //
        cosLat * cosLon, cosLat * sinLon, sinLat};
}

double normalisedLongitude(double degrees)
{
    if (degrees >= -180.0 && degrees < 180.0)
        return degrees;
    double lon = std::fmod(degrees + 180.0, 360.0);
    if (lon < 0)
        lon += 360.0;
    return lon - 180.0;
}

} // namespace

GlobePoint GlobePoint::of(LatLng position)
{
    const double lat = position.latitude * kDegree;
    const double lon = position.longitude * kDegree;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

GlobeProjection::GlobeProjection(QSize viewport, double zoom, LatLng centre, QPointF pan)
    : m_viewport(viewport)
    , m_zoom(zoom)
    , m_centre(centre)
    , m_pan(pan)
    , m_discCentre(viewport.width() / 2.0 + pan.x(), viewport.height() / 2.0 + pan.y())
    , m_radius(baseRadiusShare * std::min(viewport.width(), viewport.height()) * std::exp2(zoom))
    , m_rotation(rotationFor(centre))
{ }

GlobeScreenPoint GlobeProjection::project(const GlobePoint &p) const
{
    const auto &r = m_rotation;
    const double x = r[0] * p.x + r[1] * p.y + r[2] * p.z;
    const double y = r[3] * p.x + r[4] * p.y + r[5] * p.z;
    const double z = r[6] * p.x + r[7] * p.y + r[8] * p.z;
    return {{m_discCentre.x() + x * m_radius, m_discCentre.y() - y * m_radius}, z};
}

std::optional<LatLng> GlobeProjection::unproject(QPointF screen) const
{
    if (m_radius <= 0)
        return std::nullopt;
    const double x = (screen.x() - m_discCentre.x()) / m_radius;
    const double y = (m_discCentre.y() - screen.y()) / m_radius;
    const double rho2 = x * x + y * y;
    if (rho2 > 1.0)
        return std::nullopt;
    const double z = std::sqrt(1.0 - rho2);
    // The rotation is orthonormal: its transpose takes the view back to the globe.
    const auto &r = m_rotation;
    const double gx = r[0] * x + r[3] * y + r[6] * z;
    const double gy = r[1] * x + r[4] * y + r[7] * z;
    const double gz = r[2] * x + r[5] * y + r[8] * z;
    const double lat = std::asin(std::clamp(gz, -1.0, 1.0)) / kDegree;
    const double lon = std::atan2(gy, gx) / kDegree;
    return LatLng{lat, normalisedLongitude(lon)};
}

bool GlobeTextureLookup::matches(const GlobeProjection &view, QSize texture) const
{
    return m_texture == texture && m_viewport == view.viewport() && m_zoom == view.zoom()
        && m_latitude == view.centre().latitude && m_pan == view.pan();
}

void GlobeTextureLookup::build(const GlobeProjection &view, QSize texture)
{
    m_viewport = view.viewport();
    m_zoom = view.zoom();
    m_latitude = view.centre().latitude;
    m_pan = view.pan();
    m_texture = texture;
    m_spans.clear();
    m_entries.clear();
    const double radius = view.radius();
    if (radius <= 0 || texture.isEmpty() || m_viewport.isEmpty())
        return;
    const double cx = view.discCentre().x();
    const double cy = view.discCentre().y();
    const double lat = m_latitude * kDegree;
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    const int width = texture.width();
    const int height = texture.height();
    const double columnsPerRadian = width / (2 * kPi);
    const double rowsPerRadian = height / kPi;
    const int top = std::max(0, int(std::floor(cy - radius)));
    const int bottom = std::min(m_viewport.height(), int(std::ceil(cy + radius)) + 1);
    for (int row = top; row < bottom; ++row) {
        const double y = (cy - (row + 0.5)) / radius;
        if (y <= -1.0 || y >= 1.0)
            continue;
        const double half = std::sqrt(1.0 - y * y) * radius;
        const int x0 = std::max(0, int(std::ceil(cx - half - 0.5)));
        const int x1 = std::min(m_viewport.width(), int(std::floor(cx + half - 0.5)) + 1);
        if (x1 <= x0)
            continue;
        m_spans.push_back({row, x0, x1, qsizetype(m_entries.size())});
        for (int column = x0; column < x1; ++column) {
            const double x = ((column + 0.5) - cx) / radius;
            const double z = std::sqrt(std::max(0.0, 1.0 - x * x - y * y));
            // Back from the view to the globe, for a centre on longitude 0.
            const double sinPhi = y * cosLat + z * sinLat;
            const double lambda = std::atan2(x, z * cosLat - y * sinLat);
            const double phi = std::asin(std::clamp(sinPhi, -1.0, 1.0));
            double u = (lambda + kPi) * columnsPerRadian;
            u = std::clamp(u, 0.0, width - 1.0 / 65536.0);
            const int v = std::clamp(int((kPi / 2 - phi) * rowsPerRadian), 0, height - 1);
            m_entries.push_back({quint32(u * 65536.0), quint32(v) * quint32(width)});
        }
    }
}

void GlobeTextureLookup::sample(const quint32 *texels, double longitude, quint32 *dest, qsizetype stride) const
{
    const int width = m_texture.width();
    if (width <= 0)
        return;
    const quint32 wrap = quint32(width) << 16;
    double turn = std::fmod(longitude, 360.0);
    if (turn < 0)
        turn += 360.0;
    const quint32 shift = std::min(quint32(turn / 360.0 * width * 65536.0), wrap - 1);
    const Entry *entries = m_entries.data();
    for (const Span &span : m_spans) {
        quint32 *out = dest + span.y * stride + span.x0;
        const Entry *in = entries + span.first;
        const int count = span.x1 - span.x0;
        for (int i = 0; i < count; ++i) {
            quint32 column = in[i].column + shift;
            if (column >= wrap)
                column -= wrap;
            out[i] = texels[in[i].rowOffset + (column >> 16)];
        }
    }
}
