#pragma once

#include "map/globe_selection.h"

#include <QString>

#include <optional>

// The camera that shows a span of degrees around position: close spans go to
// the flat map (globe zoom 2.6 with a flat-map zoom of 6 to 16), wider ones
// set a globe zoom between -1.2 and 2.6.
GlobeCameraTarget cameraToFitSpan(LatLng position, double spanDegrees);

// The camera for a chosen search hit: a site (or no kind) at globe zoom 2.6;
// anything else fits its bbox ("west,south,east,north"; another text counts
// as 40 degrees), never closer than 0.04 degrees.
GlobeCameraTarget cameraForSearchHit(const QString &bbox, LatLng position, const std::optional<QString> &kind);
