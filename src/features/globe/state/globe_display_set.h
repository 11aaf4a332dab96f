#pragma once

// What the globe draws: the loaded markers with the page's own pins added
// (wish-list sites, the selected site when it is not loaded, own pins of an
// earlier answer, timeline places), filtered by the logbook mode and the
// layers, the selected and highlighted sites drawn last; and the globe items
// made from them. Every call rebuilds its lists from the fields it is given.

#include "api/horizon_records.h"
#include "features/globe/state/timeline_event.h"
#include "map/globe_view.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class GlobeSelectionController;
struct ClusterSelection;

struct GlobeDisplaySet
{
    // ---- The page's fields ----
    QList<GlobeMarker> shownMarkers;
    QList<GlobeMarker> keptOwnMarkers;
    QStringList activeLayers;
    bool horizonPinsOn = false;
    QList<HorizonSiteView> horizonSites;
    bool timelineShown = false;
    QList<TimelineEvent> timeline;
    // The flat map's whole zoom while it is shown; none while the globe is.
    std::optional<int> flatMapZoom;
    // The selection, the highlights and the log mode; none reads as nothing
    // selected, nothing highlighted, outside log mode.
    const GlobeSelectionController *controller = nullptr;

    // The loaded markers and the page's own pins, the selected and
    // highlighted sites' pins last.
    QList<GlobeMarker> displayMarkers() const;
    // Of those, the ones the log mode and the layers let show; clustered as
    // pins would overlap while the flat map is shown.
    QList<GlobeMarker> visibleMarkers() const;
    // The pins a cluster the flat map made (its id "screen|zoom|site id")
    // stands for; none for any other cluster.
    QList<GlobeMarker> screenClusterMembers(const ClusterSelection &cluster) const;
    // Whether marker's site is highlighted, or selected as a site or cluster.
    bool isSelected(const GlobeMarker &marker) const;
    // Whether marker stands for a wish-list site while their pins are on.
    bool isHorizonPin(const GlobeMarker &marker) const;
    // The layer a site's pin is on: that of its first loaded pin that is not
    // a timeline place, else "own" for a kept own pin, else "other".
    QString layerForSite(const QString &siteId) const;
    // One globe item per visible marker, in order.
    QList<GlobeItem> items() const;

private:
    // The visible markers before the flat map's clustering.
    QList<GlobeMarker> unclusteredVisibleMarkers() const;
};

// Only the pins of the highlighted dive's site while a dive is highlighted.
QList<GlobeMarker> focusOwnDiveMarkers(
    const std::optional<QString> &diveId, const QList<GlobeMarker> &markers, const std::optional<QString> &siteId);

// The site's pins showing photo (trimmed) when both are given.
QList<GlobeMarker> applyHighlightedDivePhoto(
    const QList<GlobeMarker> &markers, const std::optional<QString> &photo, const std::optional<QString> &siteId);

// An item's id: the site id, "|" and the photo address, so that a pin whose
// photo changes is a new item.
QString globeItemId(const GlobeMarker &marker);
