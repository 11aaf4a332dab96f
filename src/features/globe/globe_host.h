#pragma once

// The home page's globe: the software 3-D globe with the markers of the part
// of the world in view, the diver's own sites above the catalogue, and past
// the globe's closest zoom the flat street map with the same pins. It reads
// and writes the shell's globe selection: a pin click selects its site or
// opens its cluster, a click on the sea clears the selection. Every
// programmatic move first leaves the view it starts from in the view history,
// which "Previous view" steps back through. The temperature layer lies over
// the pins while it is on.

#include "api/session.h"
#include "auth/sign_in_clock.h"
#include "features/globe/state/globe_display_set.h"
#include "features/globe/state/globe_settings.h"
#include "features/globe/state/globe_view_history.h"
#include "map/globe_selection.h"

#include <QHash>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class GlobeFlatMap;
class GlobeHalo;
class GlobeLayerColumn;
class GlobePinPicker;
class GlobeTemperatureLayer;
class HttpKestrovaneApi;
class MarkerLoader;
class SoftwareGlobeView;
class ZoomControls;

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
    // Turning to a picked site or a camera target; turning home.
    static constexpr int focusTurnMs = 380;
    static constexpr int homeTurnMs = 520;
    // Degrees of longitude per millisecond of the slow spin.
    static constexpr double spinSpeed = 0.0048;
    // A view that stayed put this long counts as a view of its own in the history.
    static constexpr std::chrono::milliseconds historySettle{420};

    GlobeHost(HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection, SignInClock &clock,
        QWidget *parent = nullptr);
    ~GlobeHost() override;

    SoftwareGlobeView &globe() const { return *m_globe; }
    // The flat map while it shows, else nullptr.
    GlobeFlatMap *flatMap() const { return m_flatMap; }
    MarkerLoader &loader() const { return *m_loader; }
    const GlobeDisplaySet &displaySet() const { return m_display; }
    GlobePinPicker &pinPicker() const { return *m_picker; }
    GlobeTemperatureLayer &temperature() const { return *m_temperature; }
    const GlobeViewHistory &history() const { return m_history; }
    const GlobeSettings &settings() const { return m_settings; }
    GlobeLayerColumn &layerColumn() const { return *m_layers; }
    ZoomControls &zoomControls() const { return *m_zoomControls; }
    GlobeHalo &halo() const { return *m_halo; }

    // Off (the desktop asks for reduced motion): the globe's moves jump. The
    // host follows the application window's setting once it is shown in it.
    void setAnimationsEnabled(bool on);

    // ---- What the globe's controls do ----
    // Moves the view to target: the globe's zoom and a turn, or the flat map.
    void applyCamera(const GlobeCameraTarget &target);
    // One zoom step in (+1) or out (-1), into and out of the flat map.
    void nudgeZoom(int step);
    // Back to the newest view of the history.
    void goBackView();
    // The home view: globe at zoom 0 turned to home, spin off.
    void focusHere();
    void toggleSpin();
    bool spinning() const { return m_settings.spin(); }
    // Switches a server layer; the last one never goes off.
    void toggleLayer(const QString &layer);
    void setDensity(double sliderValue);
    void setOwnBundle(double sliderValue);
    void setOtherBundle(double sliderValue);
    void toggleTemperature();
    void setTemperatureMode(double sliderValue);
    void setTemperatureDepth(double sliderValue);
    void toggleHorizonPins();

signals:
    // The history, the spin, the layers or the temperature layer changed:
    // the controls show it.
    void controlsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Hands the current pins to the globe, or to the flat map while it shows.
    void syncPoints();
    void onSelectionChanged();
    void onGlobeZoom(double zoom);
    void onPinTap(GlobeMarker marker);
    void onGlobeTap();
    // Shows the flat map at zoom around centre (the globe's centre when none).
    void enterMap(std::optional<LatLng> centre = std::nullopt, int zoom = flatMapStartZoom);
    void exitMap();
    // The flat map at zoom around centre, shown first when the globe is.
    void showFlatMap(LatLng centre, int zoom);
    // Tells the loader where the view looks now and lets it reload once the
    // view settles; the history takes the view once it has been still.
    void viewMoved();
    void followWindowAnimations();
    // An animated turn (it jumps while animations are off).
    void turnGlobe(LatLng position, std::optional<int> ms);
    GlobeViewpoint snapshot() const;
    void noteLeaving();
    // Starts or stops the slow spin: it stops while anything is picked.
    void applySpin();
    void loadTemperature();
    void reloadMarkers(bool resetSelection);
    // The density or a bundle changed: the loads ask with them from now on.
    void markerSettingsChanged();
    // The controls show the state of the layers, the history and the spin.
    void refreshControls();
    // The halo follows the globe's size, zoom and pan.
    void placeHalo();
    void placeControls();

    GlobeSelectionController &m_selection;
    SignInClock &m_clock;
    SoftwareGlobeView *m_globe;
    MarkerLoader *m_loader;
    GlobePinPicker *m_picker;
    GlobeTemperatureLayer *m_temperature;
    GlobeFlatMap *m_flatMap = nullptr;
    GlobeHalo *m_halo;
    GlobeLayerColumn *m_layers;
    ZoomControls *m_zoomControls;
    GlobeDisplaySet m_display;
    GlobeSettings m_settings;
    GlobeViewHistory m_history;
    std::unique_ptr<SignInClock::Timer> m_settleTimer;
    // The marker behind each item on the globe, by item id.
    QHash<QString, GlobeMarker> m_itemMarkers;
    int m_seenReloads = 0;
    bool m_forwardingWheel = false;
    bool m_followsWindow = false;
    LatLng m_pressCentre;
    // Where the last programmatic turn goes; a drag forgets it.
    std::optional<LatLng> m_turnTarget;
};
