/*
 * Turns a click on a pin into a selection on the controller and, for a cluster, starts a coroutine
 * that fetches its members. tap selects first, seeds provisional members, then calls expand, which
 * hands over the final list with setExpand or gives up with skipExpand. While a request runs,
 * m_expanding holds the cluster's site id. The picker, the controller and the selection can each
 * change during the wait, so all three are checked again before an answer is used.
 */
#include "features/globe/state/globe_pin_picker.h"

#include "api/globe_layers.h"
#include "api/http_api.h"
#include "auth/sign_in_clock.h"
#include "map/globe_camera.h"
#include "map/globe_markers_box.h"

bool isScreenCluster(const ClusterSelection &cluster)
{
    return cluster.clusterId && cluster.clusterId->startsWith(QLatin1String("screen|"));
}

namespace {

QStringList siteIdsOf(const QList<GlobeMarker> &markers)
{
    QStringList ids;
    ids.reserve(markers.size());
    for (const GlobeMarker &m : markers)
        ids.append(m->siteId);
    return ids;
}

} // namespace

GlobePinPicker::GlobePinPicker(
    HttpKestrovaneApi &api, SignInClock &clock, GlobeSelectionController &controller, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_controller(&controller)
{ }

void GlobePinPicker::setMarkerSettings(double density, qint64 ownBundle, qint64 otherBundle)
{
    m_density = density;
    m_ownBundle = ownBundle;
    m_otherBundle = otherBundle;
}

std::optional<GlobeCameraTarget> GlobePinPicker::tap(const GlobeMarker &marker)
{
    if (!m_controller)
        return std::nullopt;
    GlobeSelectionController &controller = *m_controller;
    // The globe's own click handler must not take this click for one on the sea.
    controller.markPinHandled();
    if (const SiteSelection *site = controller.siteSelection(); site && site->siteId == marker->siteId) {
        controller.clear();
        return std::nullopt;
    }
    controller.highlightSite(marker->siteId);
    if (marker->clustered <= 1) {
        GlobeMarker picked = marker;
        // A timeline pin is selected under the layer its site is really on, or "other" when no
        // lookup was set.
        if (picked->layer == globe_layer::timeline) {
            picked = singleSiteOf(marker);
            picked.edit().layer = m_layerForSite ? m_layerForSite(marker->siteId) : QStringLiteral("other");
        }
        controller.select(SiteSelection::fromMarker(picked), std::nullopt, true);
        return std::nullopt;
    }

    const ClusterSelection cluster = ClusterSelection::fromMarker(marker);
    controller.select(cluster);
    // Until its members come, the cluster lists itself: the card shows the
    // cluster's count, still loading.
    controller.setProvisionalMembers(worldMarkersBbox(), {singleSiteOf(marker)}, {marker->siteId});
    // The task starts at once and runs inside this call up to its first wait. A screen cluster is
    // therefore finished before tap returns, and the provisional members must be set first or they
    // would overwrite the final ones.
    [[maybe_unused]] auto running = expand(cluster); // runs on by itself
    // The deeper the cluster level, the closer the view: no level or 0 gives a span of 16, level 1
    // gives 6, level 2 and up 1.5.
    const double span = !marker->clusterLevel || *marker->clusterLevel <= 0 ? 16 : *marker->clusterLevel == 1 ? 6 : 1.5;
    return cameraToFitSpan(marker->position, span);
}

bool GlobePinPicker::stillPicked(const ClusterSelection &cluster) const
{
    if (!m_controller || !m_controller->selection())
        return false;
    // get_if gives null when a site is selected, so that counts as no longer picked.
    const auto *picked = std::get_if<ClusterSelection>(&*m_controller->selection());
    return picked && picked->siteId == cluster.siteId;
}

// Takes the cluster by value because the coroutine outlives the caller's local copy.
QCoro::Task<void> GlobePinPicker::expand(ClusterSelection cluster)
{
    if (!m_controller || m_expanding == cluster.siteId)
        co_return;
    if (isScreenCluster(cluster)) {
        // The server never saw this cluster: its members are the pins it was made of.
        QList<GlobeMarker> members = m_screenMembers ? m_screenMembers(cluster) : QList<GlobeMarker>();
        if (members.isEmpty()) {
            m_controller->skipExpand();
            co_return;
        }
        // The ids are read in a statement of their own, before members is moved from.
        const QStringList ids = siteIdsOf(members);
        m_controller->setExpand(expandBboxAround(cluster.position).value_or(QString()), std::move(members), ids);
        co_return;
    }
    if (!m_token)
        co_return;
    const bool byId = cluster.clusterId && !cluster.clusterId->isEmpty();
    // An id names the cluster by itself, so the whole world serves as the box; without one, the
    // box around its position must narrow the request.
    const std::optional<QString> box = byId ? std::optional(worldMarkersBbox()) : expandBboxAround(cluster.position);
    if (!box) {
        m_controller->skipExpand();
        co_return;
    }

    QPointer self(this);
    m_expanding = cluster.siteId;
    try {
        const GlobePageResult page
            = co_await limitedStep(m_api.markers(*m_token, *box, m_controller->activeLayers(), m_controller->logMode(),
                                       m_density, m_ownBundle, m_otherBundle, false, cluster.clusterId),
                m_clock, memberLimit, nullptr);
        if (!self)
            co_return;
        m_expanding.reset();
        if (!stillPicked(cluster))
            co_return;
        // An empty page keeps the members the controller already has, such as the provisional one
        // from tap.
        QList<GlobeMarker> members = page.items.isEmpty() ? m_controller->clusterMembers() : page.items;
        const QStringList ids = siteIdsOf(members);
        m_controller->setExpand(*box, std::move(members), ids);
    } catch (...) {
        if (!self)
            co_return;
        m_expanding.reset();
        if (stillPicked(cluster))
            m_controller->skipExpand();
    }
}
