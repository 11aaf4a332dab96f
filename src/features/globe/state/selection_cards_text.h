#pragma once

// What the selection panel's cards show, apart from the widgets: the
// summary of the diver's own sites, a site card's photo, a cluster card's
// count and member order, and a place card's line.

#include "api/globe_marker.h"
#include "map/globe_selection.h"

#include <QList>
#include <QString>

#include <optional>

// The diver's own single-site pins among markers: sites, their dives and
// their distinct countries.
struct OwnStats
{
    qint64 countries = 0;
    qint64 dives = 0;
    qint64 sites = 0;

    bool operator==(const OwnStats &) const = default;
};
OwnStats ownStats(const QList<GlobeMarker> &markers);

// The site card's photo: the selection's, else that of the first world marker
// of the same site that has one (worldMarkers: none outside a globe). Given
// back untrimmed.
std::optional<QString> resolvedSitePhoto(const SiteSelection &site, const QList<GlobeMarker> *worldMarkers);
// The height of the site card's header: taller with a photo.
int siteCardHeaderHeight(bool hasPhoto);

// Members with a photo first, then by label without regard to case.
QList<GlobeMarker> sortedClusterMembers(QList<GlobeMarker> members);
// A member row's second line: the buddy source (buddy sites only), region and
// country code; none when all are empty.
std::optional<QString> clusterMemberSubtitle(const GlobeMarker &marker);

// The place card's line: "City · 1 dive site", "Country · no nearby sites".
QString placeCardLine(const RegionSelection &region);
