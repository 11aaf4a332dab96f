#pragma once

// The bounding boxes of the globe's marker requests, the key the marker cache
// files their answers under, and the globe's layer ids with their colours.
//
// A box text is "west,south,east,north" in degrees; the world box is the
// literal "-180,-80,180,80", and computed numbers are written in the query
// number form (queryReal: shortest round trip, always a fractional part).

#include "api/globe_marker.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace globe_layer {
inline constexpr char16_t own[] = u"own";
inline constexpr char16_t external[] = u"external";
inline constexpr char16_t other[] = u"other";
inline constexpr char16_t horizon[] = u"horizon";
inline constexpr char16_t timeline[] = u"timeline";
inline constexpr char16_t temperature[] = u"temperature";
} // namespace globe_layer

// The server layers a fresh globe asks for, in their order.
QStringList defaultGlobeLayers();

// The opaque ARGB colour of a layer id; an unknown id gets the buddies' purple.
quint32 globeLayerColor(QStringView layer);

QString worldMarkersBbox();

// The box around centre for a globe zoom: the world up to zoom 0.35, then a
// square that shrinks by 2.2 per zoom step (48 degrees half-width at 0.35,
// held to 0.02 .. 55), cut at ±180 and ±80; a box that collapses at an edge
// gives the world.
QString markersBboxForZoom(LatLng centre, double zoom);

// The box a cluster without a server id loads its members from: 5 degrees
// around position each way, clamped to the world; none within 5 degrees of
// the antimeridian, or for a box that collapses.
std::optional<QString> expandBboxAround(LatLng position);

// The larger of a box's width and height in degrees; a part that does not
// read counts as 0, a text without four parts as 40.
double spanOfBbox(const QString &bbox);

// How coarse the cache rounds a box of this span: 0 (the world) for more than
// 80 degrees, 1 above 28, 2 above 4, else 3.
int markersSpanBucket(double span);

// The box rounded for the cache: bucket 0 is "world"; otherwise each part to
// 10, 2 or 0.25 degrees (halves away from zero) with two decimals. A text
// without four parts stays as it is.
QString quantizeMarkersBbox(const QString &bbox, int bucket);

// The cache key of a marker request: the layers sorted, the density, both
// bundles, the compact flag, the span bucket and the rounded box, joined by "|".
QString globeMarkersCacheKey(const QString &bbox, bool compact, const QStringList &layers, qint64 ownBundle,
    qint64 otherBundle, double density, double span);
