/*
 * Turns loaded markers and the page's own pins into the list that the globe or the flat map draws.
 * The lists form a chain: displayMarkers gathers the pins, unclusteredVisibleMarkers narrows them
 * to the highlighted dive and the shown layers, visibleMarkers clusters them when a flat map zoom
 * is set, and items makes globe items of that last list. Nothing is cached, so a call reads the
 * struct's fields and the controller as they are at that moment, and two calls agree only if
 * neither changed in between.
 */
#include "features/globe/state/globe_display_set.h"

#include "map/globe_markers_box.h"
#include "map/globe_selection.h"
#include "map/marker_clusters.h"

#include <QSet>

#include <algorithm>

namespace {

// Latitude and longitude are dereferenced without a test, so the caller must have checked both, as
// displayMarkers does.
GlobeMarker wishListMarker(const HorizonSiteView &site)
{
    GlobeMarkerFields m;
    m.siteId = site.siteId;
    m.layer = QString::fromUtf16(globe_layer::horizon);
    m.position = {*site.latitude, *site.longitude};
    m.label = site.name;
    m.photoUrl = site.photoUrl;
    m.countryCode = site.countryCode;
    m.region = site.region;
    return m;
}

// Only for events that carry both a site id and a position, which are dereferenced here.
GlobeMarker timelineMarker(const TimelineEvent &event)
{
    GlobeMarkerFields m;
    m.siteId = *event.siteId;
    m.layer = QString::fromUtf16(globe_layer::timeline);
    m.position = *event.position;
    m.label = event.title;
    m.photoUrl = event.imageUrl;
    m.buddyName = event.personName;
    return m;
}

// The site id of a selected site or cluster.
std::optional<QString> selectedSiteId(const GlobeSelectionController *controller)
{
    if (!controller || !controller->selection())
        return std::nullopt;
    if (const auto *site = std::get_if<SiteSelection>(&*controller->selection()))
        return site->siteId;
    if (const auto *cluster = std::get_if<ClusterSelection>(&*controller->selection()))
        return cluster->siteId;
    return std::nullopt;
}

std::optional<QString> highlightedSite(const GlobeSelectionController *controller)
{
    return controller ? controller->highlightedSiteId() : std::nullopt;
}

QSet<QString> wishListSiteIds(const QList<HorizonSiteView> &sites)
{
    QSet<QString> ids;
    ids.reserve(sites.size());
    for (const HorizonSiteView &site : sites)
        ids.insert(site.siteId);
    return ids;
}

} // namespace

// Sources are added in order of precedence, and seen keeps a later wish-list, kept own or timeline
// pin from repeating a site that is already there. With A loaded, A and B on the wish list and a
// timeline event at B, the result holds the loaded pin of A and the wish-list pin of B, and the
// event adds nothing. The loaded markers are taken as they are, so one site may have several of
// them.
QList<GlobeMarker> GlobeDisplaySet::displayMarkers() const
{
    const std::optional<QString> highlighted = highlightedSite(controller);
    std::optional<QString> focus = selectedSiteId(controller);
    if (!focus)
        focus = highlighted;

    QSet<QString> seen;
    seen.reserve(shownMarkers.size());
    for (const GlobeMarker &m : shownMarkers)
        seen.insert(m->siteId);
    // Asked before the wish list's pins join seen: the selection gets its own
    // pin unless a loaded marker is its site.
    const SiteSelection *selected = controller ? controller->siteSelection() : nullptr;
    const bool selectedLoaded = selected && seen.contains(selected->siteId);

    QList<GlobeMarker> all = shownMarkers;
    if (horizonPinsOn) {
        for (const HorizonSiteView &site : horizonSites) {
            if (site.latitude && site.longitude && !seen.contains(site.siteId)) {
                all.append(wishListMarker(site));
                seen.insert(site.siteId);
            }
        }
    }
    // A selected site that is also a wish-list pin can have two pins here. The selection's own was
    // appended later, and the stable partition below keeps it behind the other in the list.
    if (selected && !selectedLoaded) {
        all.append(selected->asMarker());
        seen.insert(selected->siteId);
    }
    if (activeLayers.contains(QString::fromUtf16(globe_layer::own))) {
        for (const GlobeMarker &m : keptOwnMarkers) {
            if (!seen.contains(m->siteId)) {
                all.append(m);
                seen.insert(m->siteId);
            }
        }
    }
    if (timelineShown) {
        for (const TimelineEvent &event : timeline) {
            if (event.siteId && event.position && !seen.contains(*event.siteId)) {
                all.append(timelineMarker(event));
                seen.insert(*event.siteId);
            }
        }
    }

    // The selected and highlighted pins are drawn last, over the others.
    if (!focus && !highlighted)
        return all;
    // A site id is unequal to an empty optional, so a missing focus or highlight moves no pin.
    // With pins A, B, C, D and focus B the order becomes A, C, D, B.
    const auto unfocused = [&](const GlobeMarker &m) { return m->siteId != focus && m->siteId != highlighted; };
    std::stable_partition(all.begin(), all.end(), unfocused);
    return all;
}

// Without a dive or a usable site id the list passes through unchanged. With both, the result is
// empty when no pin belongs to the site.
QList<GlobeMarker> focusOwnDiveMarkers(
    const std::optional<QString> &diveId, const QList<GlobeMarker> &markers, const std::optional<QString> &siteId)
{
    if (!diveId || !siteId || siteId->isEmpty())
        return markers;
    QList<GlobeMarker> kept;
    for (const GlobeMarker &m : markers) {
        if (m->siteId == *siteId)
            kept.append(m);
    }
    return kept;
}

QList<GlobeMarker> applyHighlightedDivePhoto(
    const QList<GlobeMarker> &markers, const std::optional<QString> &photo, const std::optional<QString> &siteId)
{
    // A photo of nothing but spaces counts as none and leaves the pins' own photos in place.
    const QString trimmed = photo.value_or(QString()).trimmed();
    if (!siteId || siteId->isEmpty() || trimmed.isEmpty())
        return markers;
    QList<GlobeMarker> result = markers;
    for (GlobeMarker &m : result) {
        if (m->siteId == *siteId)
            m.edit().photoUrl = trimmed;
    }
    return result;
}

QList<GlobeMarker> GlobeDisplaySet::visibleMarkers() const
{
    QList<GlobeMarker> kept = unclusteredVisibleMarkers();
    if (flatMapZoom)
        return clusterOverlappingMarkers(kept, *flatMapZoom);
    return kept;
}

// Finds the members by repeating the clustering that made the pin, at the zoom written in the
// cluster's id and not at the current flatMapZoom. If the pins have changed so that no clustered
// pin matches both ids, the answer is empty.
QList<GlobeMarker> GlobeDisplaySet::screenClusterMembers(const ClusterSelection &cluster) const
{
    // "screen|" + the flat map's zoom + "|" + the first member's site id.
    const QStringList parts = cluster.clusterId.value_or(QString()).split(u'|');
    // Stays false unless toInt runs and succeeds. "screen|7|abc" gives zoom 7; fewer than three
    // parts, another first word or a zoom that is no number gives an empty list.
    bool ok = false;
    const int zoom = parts.size() >= 3 && parts.first() == u"screen" ? parts.at(1).toInt(&ok) : 0;
    if (!ok)
        return {};
    const QList<GlobeMarker> kept = unclusteredVisibleMarkers();
    const QList<GlobeMarker> clustered = clusterOverlappingMarkers(kept, zoom);
    for (const GlobeMarker &head : clustered) {
        if (head->siteId == cluster.siteId && head->clusterId == cluster.clusterId)
            return clusterMembersOf(kept, clustered, zoom, head->siteId, head->layer);
    }
    return {};
}

QList<GlobeMarker> GlobeDisplaySet::unclusteredVisibleMarkers() const
{
    const bool logMode = controller && controller->logMode();
    const SiteSelection *selected = controller ? controller->siteSelection() : nullptr;
    const std::optional<QString> highlighted = highlightedSite(controller);
    const std::optional<QString> highlightedDive = controller ? controller->highlightedDiveId() : std::nullopt;

    const QList<GlobeMarker> markers
        = applyHighlightedDivePhoto(focusOwnDiveMarkers(highlightedDive, displayMarkers(), highlighted),
            selected ? selected->photo : std::nullopt, highlighted);

    const QSet<QString> active(activeLayers.cbegin(), activeLayers.cend());
    QList<GlobeMarker> kept;
    kept.reserve(markers.size());
    for (const GlobeMarker &m : markers) {
        // Focus carries a pin past the log mode and past an ordinary layer that is off, but not
        // past the timeline and horizon switches below. A selected pin on the other layer thus
        // stays in log mode, while one on the horizon layer goes when horizonPinsOn is false.
        const bool focused = (selected && m->siteId == selected->siteId) || m->siteId == highlighted;
        if (logMode && m->layer != globe_layer::own && !focused)
            continue;
        bool layerShown = false;
        if (m->layer == globe_layer::timeline)
            layerShown = timelineShown;
        else if (m->layer == globe_layer::horizon)
            layerShown = horizonPinsOn;
        else
            layerShown = focused || active.contains(m->layer);
        if (layerShown)
            kept.append(m);
    }
    return kept;
}

bool GlobeDisplaySet::isSelected(const GlobeMarker &marker) const
{
    return highlightedSite(controller) == marker->siteId || selectedSiteId(controller) == marker->siteId;
}

bool GlobeDisplaySet::isHorizonPin(const GlobeMarker &marker) const
{
    if (!horizonPinsOn)
        return false;
    // The site test is needed beside the layer test: displayMarkers adds no wish-list pin for a
    // loaded site, so the loaded pin, on whatever layer, stands for it.
    return marker->layer == globe_layer::horizon
        || std::any_of(horizonSites.cbegin(), horizonSites.cend(),
            [&](const HorizonSiteView &site) { return site.siteId == marker->siteId; });
}

QString GlobeDisplaySet::layerForSite(const QString &siteId) const
{
    for (const GlobeMarker &m : shownMarkers) {
        // Timeline pins are passed over, so a site loaded only as a timeline place but present
        // among the kept own markers still answers own.
        if (m->siteId == siteId && m->layer != globe_layer::timeline)
            return m->layer;
    }
    const bool keptOwn = std::any_of(
        keptOwnMarkers.cbegin(), keptOwnMarkers.cend(), [&](const GlobeMarker &m) { return m->siteId == siteId; });
    return QString::fromUtf16(keptOwn ? globe_layer::own : globe_layer::other);
}

QString globeItemId(const GlobeMarker &marker)
{
    return marker->siteId + u'|' + marker->photoUrl.value_or(QString());
}

QList<GlobeItem> GlobeDisplaySet::items() const
{
    const QList<GlobeMarker> markers = visibleMarkers();
    const std::optional<QString> highlighted = highlightedSite(controller);
    const std::optional<QString> selected = selectedSiteId(controller);
    // Gathered once, so the gold test below is a set lookup for each marker and not a scan of
    // horizonSites.
    const QSet<QString> wishList = horizonPinsOn ? wishListSiteIds(horizonSites) : QSet<QString>();

    QList<GlobeItem> items;
    items.reserve(markers.size());
    for (const GlobeMarker &m : markers) {
        const bool isSelected = m->siteId == highlighted || m->siteId == selected;
        const quint32 colour = globeLayerColor(m->layer);
        GlobeItem &item = items.emplace_back();
        item.id = globeItemId(m);
        item.position = m->position;
        item.label = m->label;
        item.spokenName = pinSpokenName(m);
        item.pin.photoUrl = m->photoUrl;
        item.pin.ringColor = colour;
        item.pin.selected = isSelected;
        item.pin.gold = horizonPinsOn && (m->layer == globe_layer::horizon || wishList.contains(m->siteId));
        item.pin.count = m->clustered;
        // The view's own dot stays invisible: only the pin shows.
        item.style.dotSize = 4;
        // Clears the top byte, the alpha of an ARGB colour: 0xFF336699 becomes 0x00336699, the
        // same colour but fully transparent.
        item.style.dotColor = colour & 0x00FFFFFFu;
        item.style.altitude = 0;
        item.style.transitionMs = 0;
        item.style.merge = false;
        // The selection is tested first, so a selected pin on the own layer gets 10 and not 1.
        item.style.order = isSelected ? 10 : m->layer == globe_layer::own ? 1 : 0;
        item.style.horizonTolerance = 0.08;
    }
    return items;
}
