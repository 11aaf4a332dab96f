#pragma once

// What the small site map shows and how gestures move it, without a widget:
// the zoom (always 8 .. 16), the centre of an interactive map, the window of
// tiles around it, where the pin stands, and the live pan and scale of a
// drag or pinch until it ends and is committed to a new centre and whole
// zoom. The map's pin always marks the site's own position.

#include "api/globe_marker.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

struct SiteMapTile
{
    int zoom = 0;
    int x = 0; // wrapped into 0 .. 2^zoom − 1
    int y = 0;
    QPointF topLeft; // in the map, from the unwrapped column
    bool satellite = true;

    // "site-osm-<z>-<x>-<y>-<true|false>"
    QString key() const;
    QString url() const;
};

class SiteMapView
{
public:
    static constexpr int minZoom = 8;
    static constexpr int maxZoom = 16;
    static int clampZoom(int zoom);

    SiteMapView(double latitude, double longitude, int zoom, bool interactive);

    // A new configuration from the owner: a changed zoom replaces the user's,
    // changed coordinates re-centre; equal values keep both.
    void configure(double latitude, double longitude, int zoom);

    void setSize(QSizeF size) { m_size = size; }
    QSizeF size() const { return m_size; }
    bool hasSize() const { return m_size.width() > 0 && m_size.height() > 0; }

    int zoom() const { return m_zoom; }
    LatLng position() const { return {m_latitude, m_longitude}; }
    LatLng view() const { return m_view; }
    // What the middle of the map shows: the view when interactive, else the position.
    LatLng centre() const { return m_interactive ? m_view : position(); }
    bool interactive() const { return m_interactive; }

    bool satellite() const { return m_satellite; }
    void setSatellite(bool on) { m_satellite = on; }

    // The position under a local point of the map.
    LatLng geoAt(QPointF point) const;
    // The centre that puts g under point at zoom.
    LatLng centerKeeping(LatLng g, QPointF point, int zoom) const;
    // Zooms to zoom (clamped) keeping what lies under point; false when
    // nothing changed.
    bool zoomAround(int zoom, QPointF point);
    // The zoom buttons: about the middle of a laid-out interactive map, else
    // only the level.
    bool zoomStep(int step);
    bool canZoomIn() const { return m_zoom < maxZoom; }
    bool canZoomOut() const { return m_zoom > minZoom; }
    // A wheel turn: up (negative delta) zooms in about point, down out.
    bool wheel(double deltaY, QPointF point);
    // A double tap, about where it went down (else the middle).
    bool doubleTap(std::optional<QPointF> at);

    // A drag or pinch: its focal point moves, the scale counts only with two
    // or more fingers and is held so the live zoom stays within 8 .. 16.
    void scaleStart(QPointF focal);
    void scaleUpdate(QPointF focal, double scale, int pointers);
    // Commits the gesture: the step of zoom is the rounded log2 of the scale
    // (none below a quarter: a pan), what lay under the first focal point
    // ends under the last one.
    void scaleEnd();
    bool gestureActive() const { return m_gesture; }
    QPointF startFocal() const { return m_startFocal; }
    QPointF lastFocal() const { return m_lastFocal; }
    double gestureScale() const { return m_scale; }
    // The zoom step that a gesture scale commits to.
    static int zoomStepForScale(double scale);

    // The tiles covering the map plus a ring around it.
    QList<SiteMapTile> tiles() const;
    // Where the pin's foot stands in the map: on the copy of the world nearer
    // to the middle.
    QPointF pinOffset() const;

private:
    double m_latitude;
    double m_longitude;
    int m_zoom;
    int m_configuredZoom;
    bool m_interactive;
    LatLng m_view;
    QSizeF m_size;
    bool m_satellite = true;
    bool m_gesture = false;
    QPointF m_startFocal;
    QPointF m_lastFocal;
    double m_scale = 1;
};
