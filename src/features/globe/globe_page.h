#pragma once

// The home page's globe: the software 3-D globe with the markers of the part
// of the world in view, the diver's own sites above the catalogue, and past
// the globe's closest zoom the flat street map with the same pins; the halo
// behind the globe, the layer column and the zoom controls over it, all in
// the map well above the timeline strip's slot. What it shows and how it
// reacts lives in its GlobePageState; the page draws that state, opens and
// closes the flat map when the state says so, and hands it what the person
// does with the mouse and the controls.

#include "api/globe_marker.h"
#include "api/session.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class BusySpinner;
class GlobeFlatMap;
class GlobeHalo;
class GlobeLayerColumn;
class GlobePageState;
class GlobeSelectionController;
class HttpKestrovaneApi;
class LocationSource;
class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;
class SignInClock;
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
    // The flat map just left, fading out under the globe until it goes.
    GlobeFlatMap *leavingFlatMap() const { return m_leavingMap; }
    // The marker load's failure, with its retry and close buttons.
    QWidget &errorBanner() const { return *m_errorBanner; }
    QWidget &loadingSpinner() const;
    GlobeLayerColumn &layerColumn() const { return *m_layers; }
    ZoomControls &zoomControls() const { return *m_zoomControls; }
    GlobeHalo &halo() const { return *m_halo; }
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

    // The globe's radius at zoom 0 for a map area whose shorter side is
    // shortest: 0.42 of it (0.34 in log mode), within 24 and the largest
    // radius, 0.48 of it (0.40 in log mode) within 24 and 460.
    static double globeRadius(double shortest, bool logMode);
    // How long the layer column and the view buttons fade in log mode, and
    // the globe and the street map into each other.
    static constexpr int logModeFadeMs = 280;
    static constexpr int crossFadeMs = 520;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void openFlatMap(LatLng centre, int zoom);
    void turnFlatMap(LatLng centre, std::optional<int> zoom);
    void closeFlatMap();
    void removeFlatMap();
    // The street map fades in over the globe, or out of it; the end of the fade.
    void fadeFlatMap(bool in);
    void endFlatMapFade(bool shown);
    // Log mode hides the layer column and the view buttons and shrinks the globe.
    void applyLogMode();
    void refreshStatus();
    // Opens the diver's species, or the chats of the buddies sheet.
    QCoro::Task<void> openSpecies();
    QCoro::Task<void> openChats();
    bool largeScreen() const;
    void retranslate();
    void showFlatMapPoints();
    // The controls show the state of the layers, the history and the spin.
    void refreshControls();
    // The halo follows the globe's size, zoom and pan.
    void placeHalo();
    // The map well (globe, halo, street map and the controls over them)
    // above the timeline strip's slot, and what lies in it.
    QRect mapWell() const;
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
    GlobeHalo *m_halo;
    GlobeLayerColumn *m_layers;
    ZoomControls *m_zoomControls;
    UserTimelineStrip *m_strip;
    QVariantAnimation *m_mapFade;
    QWidget *m_errorBanner;
    QLabel *m_errorText;
    BusySpinner *m_spinner;
    // Drives the opacity of the layer column and the view buttons while they
    // fade; without a fade they carry no effect.
    QVariantAnimation *m_controlsFade;
    GlobeFlatMap *m_flatMap = nullptr;
    GlobeFlatMap *m_leavingMap = nullptr;
    bool m_logMode = false;
    ShellDestinations *m_destinations = nullptr;
    // Where the globe looked when a press began: a drag that ends there
    // moved nothing.
    std::optional<LatLng> m_pressCentre;
};
