#include "map/globe_selection.h"

// Sets resolved whatever the arguments, so it serves only to end loading. An absent argument keeps
// the old value, while a given but empty list replaces it.
ClusterSelection ClusterSelection::copyWith(
    bool unavailable, std::optional<QString> bbox, std::optional<QStringList> memberIds) const
{
    ClusterSelection copy = *this;
    if (memberIds)
        copy.memberSiteIds = std::move(*memberIds);
    if (bbox)
        copy.expandBbox = std::move(*bbox);
    copy.membersUnavailable = unavailable;
    copy.resolved = true;
    return copy;
}

SiteSelection SiteSelection::fromMarker(const GlobeMarker &marker)
{
    return SiteSelection{
        .siteId = marker->siteId,
        .layer = marker->layer,
        .position = marker->position,
        .name = marker->label,
        .diveCount = marker->diveCount,
        .lastDive = marker->lastDiveAt,
        .photo = marker->photoUrl,
        .countryCode = marker->countryCode,
        .region = marker->region,
        .buddyName = marker->buddyName,
    };
}

// The member ids, the box and both flags keep their defaults, which is what marks the cluster as
// still loading.
ClusterSelection ClusterSelection::fromMarker(const GlobeMarker &marker)
{
    return ClusterSelection{
        .siteId = marker->siteId,
        .count = marker->clustered,
        .position = marker->position,
        .label = marker->label,
        .diveCount = marker->diveCount,
        .clusterId = marker->clusterId,
        .clusterLevel = marker->clusterLevel,
        .countryCode = marker->countryCode,
        .region = marker->region,
    };
}

GlobeMarker SiteSelection::asMarker() const
{
    GlobeMarkerFields m;
    m.siteId = siteId;
    m.layer = layer;
    m.position = position;
    m.label = name;
    m.diveCount = diveCount;
    m.photoUrl = photo;
    m.lastDiveAt = lastDive;
    m.countryCode = countryCode;
    m.region = region;
    m.buddyName = buddyName;
    return m;
}

// The round trip loses the cluster fields because SiteSelection has no place for clustered,
// clusterId or clusterLevel.
GlobeMarker singleSiteOf(const GlobeMarker &marker)
{
    return SiteSelection::fromMarker(marker).asMarker();
}

qint64 GlobeSelectionController::clusterSiteCount() const
{
    const auto *cluster = m_selection ? std::get_if<ClusterSelection>(&*m_selection) : nullptr;
    if (!cluster)
        return 0;
    return cluster->resolved && !m_membersProvisional ? m_clusterMembers.size() : cluster->count;
}

// The pointer leads into m_selection, so don't keep it across a call that changes the selection.
const SiteSelection *GlobeSelectionController::siteSelection() const
{
    return m_selection ? std::get_if<SiteSelection>(&*m_selection) : nullptr;
}

void GlobeSelectionController::select(GlobeSelection selection, std::optional<QString> diveId, bool focus)
{
    m_clusterMembers.clear();
    m_membersProvisional = false;
    m_highlightedDiveId = std::move(diveId);
    // The site id and position are read here, before selection is moved from below.
    if (const auto *site = std::get_if<SiteSelection>(&selection)) {
        m_highlightedSiteId = site->siteId;
        if (focus)
            m_pendingFocus = site->position;
    } else if (const auto *cluster = std::get_if<ClusterSelection>(&selection)) {
        m_highlightedSiteId = cluster->siteId;
    }
    m_selection = std::move(selection);
    ++m_picks;
    emit changed();
}

void GlobeSelectionController::clear()
{
    if (!m_selection && m_clusterMembers.isEmpty() && !m_highlightedSiteId && !m_highlightedDiveId)
        return;
    m_selection.reset();
    m_clusterMembers.clear();
    m_membersProvisional = false;
    m_highlightedSiteId.reset();
    m_highlightedDiveId.reset();
    ++m_picks;
    emit changed();
}

void GlobeSelectionController::highlightSite(std::optional<QString> siteId)
{
    highlightDive(std::nullopt, std::move(siteId));
}

void GlobeSelectionController::highlightDive(std::optional<QString> diveId, std::optional<QString> siteId)
{
    const SiteSelection *site = siteSelection();
    // A conflict needs both a selected site and a given site id. With site "a" selected,
    // highlighting "b" drops the selection, while highlighting no site keeps it.
    const bool conflict = site && siteId && site->siteId != *siteId;
    if (m_highlightedSiteId == siteId && m_highlightedDiveId == diveId && !conflict)
        return;
    m_highlightedSiteId = std::move(siteId);
    m_highlightedDiveId = std::move(diveId);
    if (conflict) {
        // No members need clearing: select emptied the list when it stored this site, and only a
        // selected cluster can refill it.
        m_selection.reset();
        ++m_picks;
    }
    emit changed();
}

void GlobeSelectionController::requestFocus(LatLng position)
{
    m_pendingFocus = position;
    emit changed();
}

void GlobeSelectionController::requestCamera(GlobeCameraTarget target)
{
    m_pendingCamera = target;
    emit changed();
}

// Clears both requests without emitting changed(), unlike the calls that set them.
void GlobeSelectionController::consumePendingCamera()
{
    m_pendingFocus.reset();
    m_pendingCamera.reset();
}

void GlobeSelectionController::requestReload()
{
    // A counter rather than a flag, so a reader can compare it with the value it last saw and
    // nobody has to reset it.
    ++m_reloads;
    emit changed();
}

void GlobeSelectionController::setLogMode(bool on)
{
    if (on == m_logMode)
        return;
    m_logMode = on;
    if (on) {
        m_selection.reset();
    } else if (m_highlightedDiveId && m_highlightedSiteId.value_or(QString()).isEmpty()) {
        // A dive highlighted in the logbook without a site has nothing to show on the globe.
        m_selection.reset();
        m_clusterMembers.clear();
        m_membersProvisional = false;
        m_highlightedSiteId.reset();
        m_highlightedDiveId.reset();
    }
    emit changed();
}

void GlobeSelectionController::setActiveLayers(QStringList layers)
{
    m_activeLayers = std::move(layers);
}

void GlobeSelectionController::setWorldSnapshot(QList<GlobeMarker> markers, QStringList skippedLayers)
{
    m_worldMarkers = std::move(markers);
    m_skippedLayers = std::move(skippedLayers);
    emit changed();
}

void GlobeSelectionController::setExpand(QString bbox, QList<GlobeMarker> members, QStringList memberSiteIds)
{
    const auto *cluster = m_selection ? std::get_if<ClusterSelection>(&*m_selection) : nullptr;
    if (!cluster)
        return;
    // cluster points into m_selection, so copyWith finishes a separate value before the assignment
    // overwrites what it read.
    m_selection = cluster->copyWith(false, std::move(bbox), std::move(memberSiteIds));
    m_clusterMembers = std::move(members);
    m_membersProvisional = false;
    emit changed();
}

void GlobeSelectionController::setProvisionalMembers(
    QString bbox, QList<GlobeMarker> members, QStringList memberSiteIds)
{
    auto *cluster = m_selection ? std::get_if<ClusterSelection>(&*m_selection) : nullptr;
    if (!cluster)
        return;
    // Edited in place, since copyWith would mark the cluster resolved.
    cluster->expandBbox = std::move(bbox);
    cluster->memberSiteIds = std::move(memberSiteIds);
    m_clusterMembers = std::move(members);
    m_membersProvisional = true;
    emit changed();
}

void GlobeSelectionController::skipExpand()
{
    const auto *cluster = m_selection ? std::get_if<ClusterSelection>(&*m_selection) : nullptr;
    if (!cluster)
        return;
    const bool hasMembers = !m_clusterMembers.isEmpty();
    m_selection = cluster->copyWith(!hasMembers);
    emit changed();
}
