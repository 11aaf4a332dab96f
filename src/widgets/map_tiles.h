#pragma once

// The street-map tiles of the flat maps: one picture per tile of the
// Web-Mercator grid (map/basemap_tiles.h), a window of them around a centre,
// and the stack that scales the window between whole zooms and keeps the
// previous zoom's tiles under it while the new ones load.

#include "api/globe_marker.h"
#include "map/basemap_tiles.h"
#include "widgets/network_image_loader.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

// Copies source, scaled to fill target (in destination pixels), into
// destination with nearest-neighbour sampling, clipped to destination and to
// clip: a destination pixel whose centre lies in target takes the source pixel
// under that centre. Both images have 32-bit pixels (RGB32 or premultiplied
// ARGB32), the source's are copied as they are, not blended. A destination row
// that samples the same source row as the one above it is a copy of that row,
// so enlarging costs little more than a copy.
void drawScaledNearest(QImage &destination, const QImage &source, const QRectF &target, const QRect &clip);
void drawScaledNearest(QImage &destination, const QImage &source, const QRectF &target);

// One tile's picture, asked for once when made (or found in the loader's
// cache). Its object name is its key, "osm-<zoom>-<column>-<row>".
class OsmTileImage : public QObject
{
    Q_OBJECT
public:
    enum class State { Loading, Shown, Failed };

    OsmTileImage(int zoom, int x, int y, NetworkImageLoader &loader, QObject *parent = nullptr);

    // The request of a street tile: its address, the tile User-Agent and a
    // decode of exactly 256 × 256.
    static NetworkImageLoader::Request request(int zoom, int x, int y);

    State state() const { return m_state; }
    const QImage &image() const { return m_image; }

    // Draws the tile into target: its picture, the failed square, or nothing
    // while it loads so that what lies below shows through.
    void paint(QPainter &painter, const QRectF &target) const;

    // Whether paint() sets every pixel of its square.
    bool opaque() const;

    // A failed tile's square.
    static constexpr QRgb failedColour = 0xFF2A6F97;

signals:
    void changed();

private:
    void show(const QImage &image);

    State m_state = State::Loading;
    QImage m_image;
};

// The tiles of one whole zoom that cover a viewport around a centre. Tiles
// that stay in the window keep their object, and so their picture, while the
// window moves.
class OsmTileLayer : public QObject
{
    Q_OBJECT
public:
    OsmTileLayer(NetworkImageLoader &loader, QObject *parent = nullptr);

    void setWindow(LatLng centre, int zoom, QSizeF viewport);
    int zoom() const { return m_zoom; }
    const QList<MapTilePlacement> &placements() const { return m_placements; }
    OsmTileImage *tile(const QString &key) const;

    // Whether every tile of the window shows its picture.
    bool complete() const;

    // Draws the tiles scaled about the viewport's middle; smooth: bilinear.
    void paint(QPainter &painter, QSizeF viewport, double scale, bool smooth) const;
    // The same unfiltered, through drawScaledNearest, into pixels: a picture
    // in which the viewport's top-left lies at origin and one pixel of the
    // viewport spans pixelRatio of its pixels. Only pixels within clip change.
    // The tiles that are not copied (translucent pictures, failed squares)
    // are drawn by painter, which paints the viewport onto the same picture
    // and is clipped to the same pixels.
    void paintNearest(QImage &pixels, QSizeF viewport, double scale, QPointF origin, qreal pixelRatio,
        const QRegion &clip, QPainter &painter) const;

    // Whether paint() at that scale sets every pixel of the viewport: the
    // window reaches past each edge and every tile is opaque (an opaque
    // picture or the failed square).
    bool coversOpaquely(QSizeF viewport, double scale) const;

signals:
    void changed();

private:
    NetworkImageLoader &m_loader;
    int m_zoom = 0;
    QList<MapTilePlacement> m_placements;
    QHash<quint64, OsmTileImage *> m_tiles; // by tileId()
    // The tile of each placement, in the same order.
    QList<const OsmTileImage *> m_placed;
};

// The flat map's tiles at a real zoom: the window of the whole zoom below,
// scaled by 2^(zoom − tile zoom), over the previous zoom's window for 360 ms
// after the whole zoom changed.
class ScaledOsmTiles : public QWidget
{
    Q_OBJECT
public:
    explicit ScaledOsmTiles(NetworkImageLoader &loader = NetworkImageLoader::shared(), QWidget *parent = nullptr);

    // How long the previous zoom's tiles stay under a new zoom.
    static constexpr int fallbackMs = 360;
    // How long after the last change of zoom the tiles are drawn smooth again.
    static constexpr int zoomSettleMs = 120;

    // The view as the flat map gives it: centre, tile zoom, scale and the
    // fallback zoom (none, or the same as the tile zoom: no fallback layer).
    void setView(LatLng centre, int tileZoom, double scale, std::optional<int> fallbackZoom);
    // The same from a real zoom: tile zoom its floor within 6..16, scale the
    // rest; a change of tile zoom keeps the previous one as the fallback for
    // fallbackMs.
    void setZoom(LatLng centre, double zoom);

    const OsmTileLayer &currentLayer() const { return *m_current; }
    const OsmTileLayer *fallbackLayer() const { return m_fallback; }
    double scale() const { return m_scale; }
    // Whether the zoom changed within the last zoomSettleMs: scaled tiles are
    // then drawn without filtering.
    bool zooming() const { return m_zooming; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    // Marks the widget opaque when the tiles cover it, and repaints.
    void tilesChanged();
    double fallbackScale() const;

    NetworkImageLoader &m_loader;
    LatLng m_centre;
    int m_tileZoom = basemap::kFlatMapMinZoom;
    double m_scale = 1;
    std::optional<int> m_fallbackZoom;
    OsmTileLayer *m_current = nullptr;
    OsmTileLayer *m_fallback = nullptr;
    QTimer m_fallbackTimer;
    bool m_hasView = false;
    bool m_zooming = false;
    QTimer m_settleTimer;
    // While the zoom animates, the scaled layers are composed here and the
    // view is one copy of it, where the painter's picture cannot be written
    // directly.
    QImage m_frame;
};
