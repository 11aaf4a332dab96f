#pragma once

// Pins that would overlap on the flat map merged into cluster pins, and the
// text a pin or cluster carries. Pure functions over the markers.

#include "api/globe_marker.h"

#include <QList>
#include <QString>

// How close two markers may lie, in degrees, to share one pin at a whole flat
// map zoom: 64 pixels measured along the equator, 90 / 2^zoom.
double clusterThresholdDegrees(int zoom);

// The markers with every group that would overlap at zoom merged into one
// cluster marker, in the order of the groups' first members (most dives
// first, then site id). A group only ever takes markers of its first
// member's layer that lie within the threshold of that first member, in
// latitude and in longitude scaled by the cosine of its latitude (never
// below 0.2), the short way round the antimeridian. A marker alone stays as
// it is; fewer than two markers come back as the same list.
QList<GlobeMarker> clusterOverlappingMarkers(const QList<GlobeMarker> &markers, int zoom);

// The markers that clusterOverlappingMarkers(markers, zoom) merged into the
// cluster of clustered (its answer) whose first member has headSiteId and
// layer; the first member first. Each marker belongs to the first cluster of
// its layer, in that answer's order, whose first member reaches it.
QList<GlobeMarker> clusterMembersOf(const QList<GlobeMarker> &markers, const QList<GlobeMarker> &clustered, int zoom,
    const QString &headSiteId, const QString &layer);

// The text of a pin or cluster: the label of a single site; the region of a
// server cluster of level 1 that has one; the country's name, in the bound
// language, of a cluster without level; the label otherwise.
QString clusterDisplayLabel(const GlobeMarker &marker);
// What a screen reader says for a pin: "Blue Hole Dahab, 12 dives", a site not
// dived by its name alone, a cluster "Cluster of 12 sites".
QString pinSpokenName(const GlobeMarker &marker);
