#pragma once

// What a click on a globe or map pin does: a site pin picks its site (a
// second click on the picked site lets it go), a cluster pin picks the
// cluster and loads its members. A cluster the server made is asked for by
// its id, once while it loads, for at most 12 s; a cluster the flat map made
// from the pins it shows takes those pins as its members, with no request.
// An answer for a cluster that is no longer picked is dropped.

#include "api/session.h"
#include "map/globe_selection.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class HttpKestrovaneApi;
class SignInClock;

class GlobePinPicker : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds memberLimit{12000};

    // The layer a site's pin is on, for a timeline pin of that site.
    using LayerForSite = std::function<QString(const QString &siteId)>;
    // The pins a cluster made on the flat map stands for.
    using ScreenMembers = std::function<QList<GlobeMarker>(const ClusterSelection &cluster)>;

    GlobePinPicker(
        HttpKestrovaneApi &api, SignInClock &clock, GlobeSelectionController &controller, QObject *parent = nullptr);

    void setAccessToken(std::optional<QString> token) { m_token = std::move(token); }
    // The marker request's settings, as the globe's own loads use them.
    void setMarkerSettings(double density, qint64 ownBundle, qint64 otherBundle);
    void setLayerForSite(LayerForSite layerForSite) { m_layerForSite = std::move(layerForSite); }
    void setScreenMembers(ScreenMembers screenMembers) { m_screenMembers = std::move(screenMembers); }

    // The site id of the cluster whose members are loading.
    const std::optional<QString> &expandingClusterId() const { return m_expanding; }

    // Picks the pin's site or cluster. A cluster asks the view to fit its
    // area: the answer is where the camera goes, none for a site (the
    // selection's focus turns the view) or a cleared selection.
    std::optional<GlobeCameraTarget> tap(const GlobeMarker &marker);
    // Loads the members of the picked cluster and ends its expansion; does
    // nothing while that cluster's members are loading.
    QCoro::Task<void> expand(ClusterSelection cluster);

private:
    bool stillPicked(const ClusterSelection &cluster) const;

    HttpKestrovaneApi &m_api;
    SignInClock &m_clock;
    QPointer<GlobeSelectionController> m_controller;
    std::optional<QString> m_token;
    double m_density = 1.0;
    qint64 m_ownBundle = 0;
    qint64 m_otherBundle = 0;
    LayerForSite m_layerForSite;
    ScreenMembers m_screenMembers;
    std::optional<QString> m_expanding;
};

// Whether a cluster was made by the flat map from the pins it shows, rather
// than by the server.
bool isScreenCluster(const ClusterSelection &cluster);
