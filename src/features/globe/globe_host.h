#pragma once

// The home page's globe: the software 3-D globe with the markers of the part
// of the world in view, the diver's own sites above the catalogue, and past
// the globe's closest zoom the flat street map with the same pins. It reads
// and writes the shell's globe selection: a pin click selects its site, a
// click on the sea clears the selection.

#include "api/session.h"
#include "features/globe/state/globe_display_set.h"

#include <QHash>
#include <QWidget>

#include <optional>

class GlobeFlatMap;
class GlobeSelectionController;
class HttpKestrovaneApi;
class MarkerLoader;
class SignInClock;
class SoftwareGlobeView;

class GlobeHost : public QWidget
{
    Q_OBJECT
public:
    // A wheel zoom-in from this globe zoom on, or a step that reaches
    // enterStepZoom, shows the flat map.
    static constexpr double enterWheelZoom = 2.599;
    static constexpr double enterStepZoom = 2.599999;
    // The flat map opens at this zoom; leaving it, the globe comes back at exitGlobeZoom.
    static constexpr int flatMapStartZoom = 6;
    static constexpr double exitGlobeZoom = 1.6;
    // Turning to a picked site.
    static constexpr int focusTurnMs = 380;

    GlobeHost(HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection, SignInClock &clock,
        QWidget *parent = nullptr);
    ~GlobeHost() override;

    SoftwareGlobeView &globe() const { return *m_globe; }
    // The flat map while it shows, else nullptr.
    GlobeFlatMap *flatMap() const { return m_flatMap; }
    MarkerLoader &loader() const { return *m_loader; }
    const GlobeDisplaySet &displaySet() const { return m_display; }

    // Off (the desktop asks for reduced motion): the globe's moves jump. The
    // host follows the application window's setting once it is shown in it.
    void setAnimationsEnabled(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Hands the current pins to the globe, or to the flat map while it shows.
    void syncPoints();
    void onSelectionChanged();
    void onGlobeZoom(double zoom);
    void onPinTap(const GlobeMarker &marker);
    // Selects the pin's site, or its cluster; a second click lets it go.
    void pickPin(const GlobeMarker &marker);
    void onGlobeTap();
    void enterMap();
    void exitMap();
    // Tells the loader where the view looks now and lets it reload once the
    // view settles.
    void viewMoved();
    void followWindowAnimations();
    // An animated turn (it jumps while animations are off).
    void turnGlobe(LatLng position, std::optional<int> ms);

    GlobeSelectionController &m_selection;
    SoftwareGlobeView *m_globe;
    MarkerLoader *m_loader;
    GlobeFlatMap *m_flatMap = nullptr;
    GlobeDisplaySet m_display;
    // The marker behind each item on the globe, by item id.
    QHash<QString, GlobeMarker> m_itemMarkers;
    int m_seenReloads = 0;
    bool m_forwardingWheel = false;
    bool m_followsWindow = false;
    LatLng m_pressCentre;
    // Where the last programmatic turn goes; a drag forgets it.
    std::optional<LatLng> m_turnTarget;
};
