#pragma once

// The flat street map the globe page shows instead of the 3-D globe once it
// is zoomed in: a deep-blue ground, the street tiles of the Web-Mercator
// grid, the temperature dots and the site pins above them, and the credit
// line. Its view (centre, fractional zoom, the drag not yet folded in, the
// zoom spring, the reports) is a FlatMapCamera; this widget turns mouse,
// wheel and touchpad input into the camera's gesture calls and lays its
// layers out when the camera says so. A drag only shifts the prepared
// layers, which reach 256 px beyond every edge.

#include "api/globe_layers.h"
#include "api/globe_marker.h"
#include "map/flat_map_camera.h"
#include "widgets/map_pin_focus.h"
#include "widgets/map_pins.h"
#include "widgets/network_image_loader.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QWidget>

#include <optional>

class MapTempDots;
class QLabel;
class ScaledOsmTiles;
class SignInClock;

class GlobeFlatMap : public QWidget, public PinFocusHost
{
    Q_OBJECT
public:
    static constexpr double minZoom = FlatMapCamera::minZoom;
    static constexpr double maxZoom = FlatMapCamera::maxZoom;
    static constexpr QRgb backgroundColour = 0xFF1B4F72;
    static constexpr int layerMargin = 256;

    GlobeFlatMap(LatLng centre, int initialZoom, MapPins::LayerColour layerColour, SignInClock &clock,
        NetworkImageLoader &loader = NetworkImageLoader::shared(), QWidget *parent = nullptr);

    // Off (reduced motion): zooms jump, the picked pin's glow rests.
    void setAnimationsEnabled(bool on);

    // What the page wants shown, handed in again on each of its changes: the
    // centre and level it holds (a changed centre moves the map, a changed
    // level animates to it; the values the map reported itself change
    // nothing), the markers (already grouped), the picked site and the
    // wish-list sites.
    void setView(LatLng centre, int zoom);
    void setMarkers(QList<GlobeMarker> markers, std::optional<QString> selectedSiteId, QSet<QString> wishListSiteIds);
    // The temperature layer's cells, empty while it is off.
    void setTemperature(QList<GlobeTempCell> cells, int days, QString bandLabel);

    FlatMapCamera &camera() { return m_camera; }
    const FlatMapCamera &camera() const { return m_camera; }
    // The committed centre; a drag under way moves the layers by pendingPan().
    LatLng centre() const { return m_camera.centre(); }
    QPointF pendingPan() const { return m_camera.pan(); }
    double zoom() const { return m_camera.zoom(); }

    ScaledOsmTiles &tiles() const { return *m_tiles; }
    MapPins &pins() const { return *m_pins; }
    MapTempDots &tempDots() const { return *m_dots; }
    // The widget that holds and shifts the tiles, dots and pins.
    QWidget &layers() const { return *m_stage; }

    // The keyboard's walk over the pins that show (PinFocusHost).
    QList<FocusablePin> focusablePins() const override;
    std::optional<QString> focusedPinKey() const override { return m_keys.focused(); }
    void activatePin(const QString &key) override;

signals:
    // The committed centre after a drag or a zoom settled.
    void viewChanged(LatLng centre);
    // The zoom rounded half away from zero changed since the last report.
    void zoomLevelChanged(int level);
    void pinTapped(const GlobeMarker &marker);
    // A click on the map itself, neither a pin nor a drag.
    void mapTapped();
    void zoomOutPastMin();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The ring follows the keyboard's focus while the map has it.
    void showFocusRing();

    // Shifts the prepared layers by the pending pan.
    void placeLayers();
    // Lays the layers out for the committed centre and zoom.
    void refreshLayers();

    FlatMapCamera m_camera;
    QList<GlobeMarker> m_markers;
    std::optional<QString> m_selectedSiteId;
    QSet<QString> m_wishListSiteIds;
    QList<GlobeTempCell> m_cells;
    int m_days = 0;
    QString m_bandLabel;

    QWidget *m_stage;
    ScaledOsmTiles *m_tiles;
    MapTempDots *m_dots;
    MapPins *m_pins;
    QLabel *m_attribution;

    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressAt;
    QPointF m_lastAt;
    // A pinch of the touchpad: its scale so far.
    std::optional<double> m_pinchScale;
    PinKeyboard m_keys;
    // The pinch zoomed out of the map: what is left of it is not the map's.
    bool m_pinchLeft = false;
};
