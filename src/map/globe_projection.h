#pragma once

// The orthographic Earth of the globe view, without widgets: where a place
// lies on the screen for a view size, zoom, centre and pan offset, the place
// under a screen point, and the lookup table from screen pixels to texels
// that lets a frame sample the Earth's picture without trigonometry.

#include "api/globe_marker.h"

#include <QPointF>
#include <QSize>

#include <array>
#include <optional>
#include <vector>

// A place as a unit vector (x towards longitude 0 on the equator, y towards
// longitude 90 east, z towards the north pole), worked out once per item so
// that a frame only rotates it.
struct GlobePoint
{
    double x = 1;
    double y = 0;
    double z = 0;

    static GlobePoint of(LatLng position);
};

// Where a place lands: the screen point and its depth, the cosine of its
// angle to the view centre (1 in the middle, 0 on the rim, below 0 behind).
struct GlobeScreenPoint
{
    QPointF point;
    double depth = 1;
};

class GlobeProjection
{
public:
    // The globe's radius at zoom 0, as a share of the shorter side of the view.
    static constexpr double baseRadiusShare = 0.38;

    GlobeProjection() = default;
    // radiusShare: the radius at zoom 0 as a share of the shorter side.
    GlobeProjection(QSize viewport, double zoom, LatLng centre, QPointF pan = {}, double radiusShare = baseRadiusShare);

    QSize viewport() const { return m_viewport; }
    double zoom() const { return m_zoom; }
    LatLng centre() const { return m_centre; }
    QPointF pan() const { return m_pan; }
    // The middle of the disc on the screen and its radius in pixels.
    QPointF discCentre() const { return m_discCentre; }
    double radius() const { return m_radius; }

    GlobeScreenPoint project(const GlobePoint &point) const;
    GlobeScreenPoint project(LatLng position) const { return project(GlobePoint::of(position)); }
    // The place under a screen point, or nothing off the disc.
    std::optional<LatLng> unproject(QPointF screen) const;

private:
    QSize m_viewport;
    double m_zoom = 0;
    LatLng m_centre;
    QPointF m_pan;
    QPointF m_discCentre;
    double m_radius = 0;
    // Rows of the rotation from the globe's axes into the view's (x right,
    // y up, z towards the viewer).
    std::array<double, 9> m_rotation{};
};

// For every pixel of the view inside the disc, the texel of an
// equirectangular picture that shows there, for the view centre on longitude
// 0. A centre longitude only shifts every texel column by the same amount, so
// one table serves every turn east or west (and the slow rotation); it is made
// again when the size, zoom, pan or the centre's latitude change.
class GlobeTextureLookup
{
public:
    // One run of disc pixels on a screen row.
    struct Span
    {
        int y = 0;
        int x0 = 0;
        int x1 = 0; // past the last pixel
        qsizetype first = 0; // index of the run's first entry
        // One entry for each two pixels, where a texel covers both.
        bool pairs = false;
        // A run close enough to an earlier one to be a copy of it: no entries.
        int copyOf = -1;
    };
    // The texel's row in the high bits and its column, in fixed point with
    // columnFraction() bits below the point, in the low columnBits(): four
    // bytes a pixel keep the table's share of the memory traffic small.
    using Entry = quint32;

    // Whether the table was made for this view and picture size.
    bool matches(const GlobeProjection &view, QSize texture) const;
    void build(const GlobeProjection &view, QSize texture);

    const std::vector<Span> &spans() const { return m_spans; }
    const std::vector<Entry> &entries() const { return m_entries; }
    // The pixels of the view covered by the disc (clipped to the view).
    QSize texture() const { return m_texture; }

    // Writes the texels for the view centre at longitude into dest (an image
    // of the view's size, stride in pixels): one pass, only disc pixels.
    void sample(const quint32 *texels, double longitude, quint32 *dest, qsizetype stride) const;

    // Whether sampling may gather eight texels at a time where the processor
    // can (it may by default); off, it takes the plain path everywhere.
    static void allowGathers(bool allowed);

    // How far a view centre at longitude moves every column, in the entries'
    // fixed point.
    quint32 columnShift(double longitude) const;

    int columnBits() const { return m_columnBits; }
    int columnFraction() const { return m_columnFraction; }
    // Whether a frame asks for the texels of a run ahead of sampling it.
    bool prefetches() const { return m_prefetch; }

private:
    QSize m_viewport;
    double m_zoom = 0;
    double m_radius = 0;
    double m_latitude = 0;
    QPointF m_pan;
    QSize m_texture;
    std::vector<Span> m_spans;
    std::vector<Entry> m_entries;
    int m_columnBits = 0;
    int m_columnFraction = 0;
    bool m_prefetch = false;
};
