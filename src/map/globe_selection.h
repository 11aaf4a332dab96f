#pragma once

#include "api/globe_marker.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// One site picked on the globe.
struct SiteSelection
{
    QString siteId;
    QString layer;
    LatLng position;
    QString name;
    qint64 diveCount = 0;
    std::optional<QDateTime> lastDive;
    std::optional<QString> photo;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> buddyName;

    // The site a pin stands for, and the single-site pin of the site.
    static SiteSelection fromMarker(const GlobeMarker &marker);
    GlobeMarker asMarker() const;
};

// One marker cluster and how far loading its members has come.
struct ClusterSelection
{
    QString siteId;
    qint64 count = 0;
    LatLng position;
    QString label;
    qint64 diveCount = 0;
    std::optional<QString> clusterId;
    std::optional<qint64> clusterLevel;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    QStringList memberSiteIds; // empty until the expansion ends
    std::optional<QString> expandBbox;
    bool membersUnavailable = false;
    bool resolved = false;

    // A freshly picked cluster: no members yet, not resolved.
    static ClusterSelection fromMarker(const GlobeMarker &marker);

    // A resolved copy; members and box stay as they were where none is given.
    ClusterSelection copyWith(bool membersUnavailable, std::optional<QString> expandBbox = std::nullopt,
        std::optional<QStringList> memberSiteIds = std::nullopt) const;
};

// A place or region picked in the search palette.
struct RegionSelection
{
    QString countryCode;
    LatLng position;
    QString label;
    QString placeKind = QStringLiteral("region");
    qint64 siteCount = 0;
    std::optional<QString> bbox;
    QList<GlobeMarker> previewMarkers;
};

// A cluster's pin as one site, without its cluster fields: what a picked
// cluster shows as its member until its members load.
GlobeMarker singleSiteOf(const GlobeMarker &marker);

// Where the globe looks while the device's position is unknown.
inline constexpr LatLng defaultGlobeHome{52.3676, 4.9041};

using GlobeSelection = std::variant<SiteSelection, ClusterSelection, RegionSelection>;

// Where the globe should look: a globe zoom, and with a flat-map zoom the flat map.
struct GlobeCameraTarget
{
    LatLng position;
    double globeZoom = 0;
    std::optional<int> flatMapZoom;
};

// The app-wide globe selection: what is picked (a site, a cluster or a
// region), what is only highlighted, the markers the globe shows now, and the
// one-shot requests to the globe page (focus, camera, reload). The shell
// creates one per sign-in; the globe page is its main writer, and the shell,
// the panels, the logbook and the editors read it. Every change is announced
// by changed(), synchronously, before the operation returns.
class GlobeSelectionController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<GlobeSelection> &selection() const { return m_selection; }
    bool hasSelection() const { return m_selection.has_value(); }
    // The selection when it is one site, else nullptr.
    const SiteSelection *siteSelection() const;
    const QList<GlobeMarker> &clusterMembers() const { return m_clusterMembers; }
    // Whether the cluster members are only the stand-in of a picked cluster
    // whose own members never came.
    bool clusterMembersProvisional() const { return m_membersProvisional; }
    // How many sites a picked cluster holds, as its card says: its loaded
    // members once they came, else the cluster's own count (0 without a
    // picked cluster).
    qint64 clusterSiteCount() const;
    const QList<GlobeMarker> &worldMarkers() const { return m_worldMarkers; }
    const QStringList &skippedLayers() const { return m_skippedLayers; }
    const std::optional<LatLng> &pendingFocus() const { return m_pendingFocus; }
    const std::optional<GlobeCameraTarget> &pendingCamera() const { return m_pendingCamera; }
    const QStringList &activeLayers() const { return m_activeLayers; }
    const std::optional<LatLng> &home() const { return m_home; }
    bool pinHandled() const { return m_pinHandled; }
    int reloadCount() const { return m_reloads; }
    // Counts the picks and clears: a reload that resets the selection when
    // it lands leaves one made while it loaded alone.
    quint64 pickCount() const { return m_picks; }
    bool logMode() const { return m_logMode; }
    const std::optional<QString> &highlightedSiteId() const { return m_highlightedSiteId; }
    const std::optional<QString> &highlightedDiveId() const { return m_highlightedDiveId; }

    // Picks selection, highlighting its site (a region keeps the highlighted
    // site) and diveId; with focus, the globe turns to a picked site.
    void select(GlobeSelection selection, std::optional<QString> diveId = std::nullopt, bool focus = false);
    // Drops the selection, the cluster members and both highlights.
    void clear();
    void highlightSite(std::optional<QString> siteId);
    // Highlights a dive and its site; a site selection of another site is dropped.
    void highlightDive(std::optional<QString> diveId, std::optional<QString> siteId);
    void requestFocus(LatLng position);
    void requestCamera(GlobeCameraTarget target);
    // The globe page and the logbook load their data again.
    void requestReload();
    // Whether the shell shows the logbook; switching it on drops the selection.
    void setLogMode(bool on);
    // The layers the globe asks for; announced to nobody.
    void setActiveLayers(QStringList layers);
    void setWorldSnapshot(QList<GlobeMarker> markers, QStringList skippedLayers);
    // Ends the member loading of a selected cluster, with or without members.
    void setExpand(QString bbox, QList<GlobeMarker> members, QStringList memberSiteIds);
    // The members a selected cluster shows while its own are loading; it
    // stays unresolved.
    void setProvisionalMembers(QString bbox, QList<GlobeMarker> members, QStringList memberSiteIds);
    void skipExpand();
    void markPinHandled() { m_pinHandled = true; }
    // The globe page's own tap handler, once it has looked at the flag.
    void resetPinHandled() { m_pinHandled = false; }
    // The globe page keeps the diver's home position here.
    void setHome(std::optional<LatLng> home) { m_home = home; }
    // The globe page has applied the pending focus and camera.
    void consumePendingCamera();

signals:
    void changed();

private:
    std::optional<GlobeSelection> m_selection;
    QList<GlobeMarker> m_clusterMembers;
    bool m_membersProvisional = false;
    QList<GlobeMarker> m_worldMarkers;
    QStringList m_skippedLayers;
    std::optional<LatLng> m_pendingFocus;
    std::optional<GlobeCameraTarget> m_pendingCamera;
    QStringList m_activeLayers{QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};
    std::optional<LatLng> m_home;
    bool m_pinHandled = false;
    int m_reloads = 0;
    quint64 m_picks = 0;
    bool m_logMode = false;
    std::optional<QString> m_highlightedSiteId;
    std::optional<QString> m_highlightedDiveId;
};
