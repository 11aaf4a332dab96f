#pragma once

// What the selection panel shows around the selection without a request of
// its own: the sites within reach among the markers the globe already has,
// and the bounding box whose season the panel asks for.

#include "api/globe_marker.h"

#include <QList>
#include <QString>

#include <optional>

struct RegionSelection;
class GlobeSelectionController;

// How far a nearby site may lie, and how many the list holds.
inline constexpr double kNearbyRadiusKm = 80;
inline constexpr int kNearbyMaxSites = 24;

// The world box of the season requests: no area at all.
inline constexpr char kWorldBbox[] = "-180,-80,180,80";

// The great-circle distance in kilometres (a mean earth radius of 6371 km).
double haversineKm(LatLng from, LatLng to);

// The single sites within 80 km of origin, nearest first (of two at the
// same distance the one with more dives first), at most 24: the world
// markers and then the extra markers, without the excluded site, each site
// once (its first marker decides), cluster markers never.
QList<GlobeMarker> nearbySites(
    const QString &excludedSiteId, const QList<GlobeMarker> &extra, LatLng origin, const QList<GlobeMarker> &world);

// "west,south,east,north", each with exactly 4 decimals, clamped to the
// world; the world box when the clamped box is empty.
QString formatSeasonBbox(double west, double south, double east, double north);
// The envelope of the positions, padded by 8 % of its span and at least
// 0.15 degrees on each side; none without positions.
std::optional<QString> envelopeOf(const QList<LatLng> &positions);
// True for none, a blank text and the world box (blanks ignored).
bool isWorldBbox(const std::optional<QString> &text);

// The box of the season the selection's area asks for: a region's own box,
// the envelope of a settled cluster's members, none for a site, a cluster
// still loading or without members, and the world.
std::optional<QString> areaSeasonBboxOf(const GlobeSelectionController &controller);
