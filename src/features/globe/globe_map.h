#pragma once

// The flat street map the globe page shows instead of the 3-D globe once it
// is zoomed in: the tiles of the Web-Mercator grid, the temperature dots and
// the site pins above them, moved by dragging and zoomed by the wheel.

#include "api/globe_layers.h"
#include "api/globe_marker.h"
#include "widgets/map_pins.h"
#include "widgets/network_image_loader.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <optional>

class MapTempDots;
class QLabel;
class ScaledOsmTiles;

class GlobeFlatMap : public QWidget
{
    Q_OBJECT
public:
    static constexpr double minZoom = 6;
    static constexpr double maxZoom = 16;
    static constexpr QRgb backgroundColour = 0xFF1B4F72;
    // A pending drag is folded into the centre once it is this far off, so
    // the layers, which reach this far past each edge, always cover the view.
    static constexpr int panCommitPixels = 256;
    // The view is reported this long after the last zoom step.
    static constexpr int viewReportMs = 90;
    // One wheel notch (120 eighths of a degree) zooms by this much.
    static constexpr double zoomPerNotch = 0.5;

    GlobeFlatMap(LatLng centre, int initialZoom, MapPins::LayerColour layerColour,
        NetworkImageLoader &loader = NetworkImageLoader::shared(), QWidget *parent = nullptr);

    // The markers as the globe page shows them here (already grouped), the
    // selected site and the wish-list sites, which draw gold.
    void setMarkers(QList<GlobeMarker> markers, std::optional<QString> selectedSiteId, QSet<QString> wishListSiteIds);
    // The temperature layer's cells, empty while it is off.
    void setTemperature(QList<GlobeTempCell> cells, int days, QString bandLabel);

    // The committed centre; a drag under way moves the layers by pendingPan().
    LatLng centre() const { return m_centre; }
    QPointF pendingPan() const { return m_pan; }
    double zoom() const { return m_zoom; }
    // Moves the map to centre at once (a programmatic move); reports it.
    void setCentre(LatLng centre);
    // Zooms to zoom within minZoom..maxZoom about the centre; a request below
    // the minimum while already there asks to leave the map instead.
    void requestZoom(double zoom);

    ScaledOsmTiles &tiles() const { return *m_tiles; }
    MapPins &pins() const { return *m_pins; }
    MapTempDots &tempDots() const { return *m_dots; }

signals:
    // The committed centre after a drag or a zoom settled.
    void viewChanged(LatLng centre);
    // The zoom rounded to a whole number changed since the last report.
    void integerZoomChanged(int zoom);
    void pinTapped(const GlobeMarker &marker);
    // A click on the map itself, neither a pin nor a drag.
    void mapTapped();
    void zoomOutPastMinimum();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Places the layers for the committed centre, moved by the pending pan.
    void placeLayers();
    void refreshLayers();
    void commitPan();
    void reportView();

    LatLng m_centre;
    double m_zoom = minZoom;
    int m_reportedZoom = int(minZoom);
    QPointF m_pan;
    QList<GlobeMarker> m_markers;
    std::optional<QString> m_selectedSiteId;
    QSet<QString> m_wishListSiteIds;
    QList<GlobeTempCell> m_cells;
    int m_days = 0;
    QString m_bandLabel;

    // The tiles, dots and pins, a panCommitPixels margin beyond every edge.
    QWidget *m_stage;
    ScaledOsmTiles *m_tiles;
    MapTempDots *m_dots;
    MapPins *m_pins;
    QLabel *m_attribution;
    QTimer m_reportTimer;

    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_lastGlobal;
    QPointF m_pressGlobal;
};
