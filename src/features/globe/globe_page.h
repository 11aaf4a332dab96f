#pragma once

// The home page's globe: the software 3-D globe with the markers of the part
// of the world in view, the diver's own sites above the catalogue, and past
// the globe's closest zoom the flat street map with the same pins; the halo
// behind the globe, the layer column and the zoom controls over it. What it
// shows and how it reacts lives in its GlobePageState; the page draws that
// state, opens and closes the flat map when the state says so, and hands it
// what the person does with the mouse and the controls.

#include "api/globe_marker.h"
#include "api/session.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class GlobeFlatMap;
class GlobeHalo;
class GlobeLayerColumn;
class GlobePageState;
class GlobeSelectionController;
class HttpKestrovaneApi;
class LocationSource;
class SignInClock;
class SatelliteChip;
class ShellDestinations;
class SoftwareGlobeView;
class UserTimelineStrip;
class ZoomControls;
struct TimelineEvent;

class GlobePage : public QWidget
{
    Q_OBJECT
public:
    // Bound to the shell's selection for its whole life; location may be
    // null (no source: the home is the default).
    GlobePage(HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection, SignInClock &clock,
        std::shared_ptr<LocationSource> location, QWidget *parent = nullptr);
    ~GlobePage() override;

    GlobePageState &state() const { return *m_state; }
    SoftwareGlobeView &globe() const { return *m_globe; }
    // The flat map while it shows, else nullptr.
    GlobeFlatMap *flatMap() const { return m_flatMap; }
    GlobeLayerColumn &layerColumn() const { return *m_layers; }
    ZoomControls &zoomControls() const { return *m_zoomControls; }
    GlobeHalo &halo() const { return *m_halo; }
    SatelliteChip &timelineChip() const { return *m_timelineChip; }
    UserTimelineStrip &timelineStrip() const { return *m_strip; }

    // A later sign-in of the shell (a token refresh, a confirmed address).
    void setSession(const Session &session);
    // Off (the desktop asks for reduced motion): the globe's moves jump and
    // the layer column opens at once.
    void setAnimationsEnabled(bool on);

    // Where the timeline opens chats, the buddies sheet and dive profiles:
    // the shell's of the page's window unless set (a page outside a shell).
    void setDestinations(ShellDestinations *destinations) { m_destinations = destinations; }

    // One zoom step in (+1) or out (-1), into and out of the flat map.
    void nudgeZoom(int step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void openFlatMap(LatLng centre, int zoom);
    void turnFlatMap(LatLng centre, std::optional<int> zoom);
    void closeFlatMap();
    void showFlatMapPoints();
    // The controls show the state of the layers, the history and the spin.
    void refreshControls();
    // The halo follows the globe's size, zoom and pan.
    void placeHalo();
    void placeControls();
    // The strip shows the state's events while the timeline is on, outside
    // log mode and with nothing picked on the globe.
    void refreshTimeline();
    // A card's tap: a chat, then an outside address, then the place on the globe.
    QCoro::Task<void> openTimelineEvent(TimelineEvent event);
    QCoro::Task<void> openTimelineProfile(TimelineEvent event);
    QCoro::Task<void> suggestTimelineSource();
    void showTimelineNotice(const QString &text);
    ShellDestinations *destinations() const;

    HttpKestrovaneApi &m_api;
    SignInClock &m_clock;
    SoftwareGlobeView *m_globe;
    GlobePageState *m_state;
    GlobeFlatMap *m_flatMap = nullptr;
    GlobeHalo *m_halo;
    GlobeLayerColumn *m_layers;
    ZoomControls *m_zoomControls;
    SatelliteChip *m_timelineChip;
    UserTimelineStrip *m_strip;
    ShellDestinations *m_destinations = nullptr;
    bool m_forwardingWheel = false;
    // Where the globe looked when a press began: a drag that ends there
    // moved nothing.
    std::optional<LatLng> m_pressCentre;
};
