#pragma once

// The Web-Mercator tile grid the flat maps are drawn on: projection of
// positions to world pixels and viewport offsets, the tile addresses and the
// window of tiles that covers a viewport. Everything here is pure.

#include "api/globe_marker.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace basemap {

// Tiles are square, this many pixels a side.
constexpr int kTileSize = 256;
// The flat map draws tiles of these zooms; the site map from 8 on.
constexpr int kFlatMapMinZoom = 6;
constexpr int kFlatMapMaxZoom = 16;
// The latitude at which the square Web-Mercator world ends.
constexpr double kMaxLatitude = 85.05112878;

} // namespace basemap

// Width (and height) of the world in pixels at a zoom: 256 × 2^zoom, the
// exact integer power for whole zooms of 0 and more.
double mercatorWorldSize(double zoom);

// World pixels of a position at a zoom: x eastward from longitude −180, y
// southward from the top of the Mercator square. The latitude is clamped to
// the square; longitudes are normalised into [−180, 180), so 180 is −180.
QPointF mercatorProject(double zoom, double latitude, double longitude);

// The position at world pixels of a zoom (a whole or a fractional one), the
// inverse of mercatorProject: x is taken round the world first, the latitude
// stays within the square's ±85.05112878°. A zoom or pixel that is not a
// finite number gives no position.
std::optional<LatLng> mercatorUnproject(double zoom, double x, double y);

// A horizontal difference in world pixels, moved by one world width where that
// makes it shorter (exactly half a world stays as it is).
double wrapMercatorDx(double zoom, double dx);

// Where a position is drawn in a viewport whose middle shows centre at zoom:
// the near side of the antimeridian horizontally, no wrap vertically.
QPointF mapScreenOffset(LatLng centre, QSizeF viewport, double zoom, double latitude, double longitude);

// The markers' bounding box for a flat-map zoom: a half span of 720 / 2^zoom
// degrees (kept within 0.02 .. 20) around centre, cut off at ±180 and ±80,
// as "west,south,east,north"; the world box when that leaves nothing.
QString markersBboxForOsmZoom(LatLng centre, int zoom);

// Street and satellite tile addresses on the deployment's tile base, in the
// service's z/y/x order.
QString basemapTileUrl(int x, int y, int z);
QString imageryTileUrl(int x, int y, int z);

// The one extra header every tile request carries:
// "Kestrovane/1.0 (<web site>; <contact mail>)".
QByteArray mapTileUserAgent();

// One tile of a window: its zoom, wrapped column and row, where its top-left
// corner lies in the viewport and the key that keeps its widget and picture
// while the window slides.
struct MapTilePlacement
{
    int zoom = 0;
    int x = 0;
    int y = 0;
    QPointF topLeft;

    QString key() const;
    friend bool operator==(const MapTilePlacement &, const MapTilePlacement &) = default;
};

// The tiles that cover a viewport around centre at a whole zoom (clamped to
// minZoom..maxZoom), one tile beyond the view west and north and one or two
// east and south, rows north to south and columns west to east. Columns wrap
// around the world; rows outside it are left out.
QList<MapTilePlacement> mapTileWindow(LatLng centre, int zoom, QSizeF viewport, int minZoom = basemap::kFlatMapMinZoom,
    int maxZoom = basemap::kFlatMapMaxZoom);
