#pragma once

// The one state of the home page's globe, apart from its widgets: what it
// shows (layers, settings, the temperature layer, the wish list, the
// timeline flag, the flat map's zoom and centre), where the diver is, the
// view history, and the listener that turns the shell's globe selection into
// reloads, camera moves, the slow spin and cluster expansion. It drives a
// GlobeView (the software globe on screen, a recording one in tests) and owns
// the marker loader, the pin picker and the temperature layer. The page
// widget (features/globe/globe_page.h) draws it and hands it what the person
// does; the flat map, being a widget, is opened, moved and closed by the page
// when this state says so.
//
// Start-up: the defaults, then the stored globe preferences (read at once,
// so the first marker request already carries them), the binding to the
// shell's controller (its active layers and home), and with start() the
// first marker load and the search for the device's position, neither
// waiting for the other. Every timer runs on the SignInClock.

#include "api/globe_layers.h"
#include "api/session.h"
#include "auth/sign_in_clock.h"
#include "features/globe/state/globe_display_set.h"
#include "features/globe/state/globe_settings.h"
#include "features/globe/state/globe_view_history.h"
#include "map/flat_map_camera.h"
#include "map/globe_selection.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class GlobePinPicker;
class GlobeTemperatureLayer;
class GlobeView;
class HttpKestrovaneApi;
class LocationSource;
class MarkerLoader;

// The device's position within limit, else the default home: no source, a
// source that is unavailable, no answer, a failure and a late answer all give
// the default. Never fails.
QCoro::Task<LatLng> resolveUserCoordinates(
    std::shared_ptr<LocationSource> source, SignInClock &clock, std::chrono::milliseconds limit);

// What the flat map shows: the visible markers (grouped for its zoom), the
// picked site, the wish-list sites and the temperature cells.
struct GlobeFlatMapPoints
{
    QList<GlobeMarker> markers;
    std::optional<QString> selectedSiteId;
    QSet<QString> wishListSiteIds;
    QList<GlobeTempCell> cells;
    int days = 0;
    QString depthLabel;
};

class GlobePageState : public QObject
{
    Q_OBJECT
public:
    // A wheel zoom-in from this globe zoom on, or a step that reaches
    // enterStepZoom, shows the flat map.
    static constexpr double enterWheelZoom = 2.599;
    static constexpr double enterStepZoom = 2.599999;
    // The flat map opens at this zoom, its lowest; leaving it, the globe
    // comes back at exitGlobeZoom.
    static constexpr int flatMapStartZoom = int(FlatMapCamera::minZoom);
    static constexpr int flatMapMaxZoom = int(FlatMapCamera::maxZoom);
    static constexpr double exitGlobeZoom = 1.6;
    // A wheel turn upwards at least this strong counts as one zoom step.
    static constexpr int strongWheelDelta = 40;
    // The street map left behind stays this long (fading out under the
    // globe), so that entering it again finds it where it was.
    static constexpr std::chrono::milliseconds mapRemoval{560};
    // A second click on the globe within this is a double click.
    static constexpr std::chrono::milliseconds doubleClickWindow{350};
    // The home button turns to the device's position once it lies this far
    // (degrees of latitude or longitude) from the home.
    static constexpr double homeMovedDegrees = 0.05;
    // Turning to a picked site or a camera target; turning home.
    static constexpr int focusTurnMs = 380;
    static constexpr int homeTurnMs = 520;
    // Degrees of longitude per millisecond of the slow spin.
    static constexpr double spinSpeed = 0.0048;
    // A view that stayed put this long counts as a view of its own in the history.
    static constexpr std::chrono::milliseconds historySettle{420};
    // How long the device's position may take before the default stands.
    static constexpr std::chrono::milliseconds locateLimit{4000};

    // Bound to selection for its whole life (one per shell): hands it the
    // active layers and the home at once. location may be null (no source).
    GlobePageState(HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection, GlobeView &view,
        SignInClock &clock, std::shared_ptr<LocationSource> location, QObject *parent = nullptr);
    ~GlobePageState() override;

    // The first marker load and the search for the device's position, neither
    // awaited. The page connects to the signals first.
    void start();

    // ---- What the page reads ----
    GlobeView &view() const { return m_view; }
    GlobeSelectionController &selection() const { return m_selection; }
    MarkerLoader &loader() const { return *m_loader; }
    GlobePinPicker &pinPicker() const { return *m_picker; }
    GlobeTemperatureLayer &temperature() const { return *m_temperature; }
    const GlobeDisplaySet &displaySet() const { return m_display; }
    const GlobeSettings &settings() const { return m_settings; }
    const GlobeViewHistory &history() const { return m_history; }
    const Session &session() const { return m_session; }
    LatLng home() const { return m_home; }
    bool spinning() const { return m_settings.spin(); }
    // Whether the globe turns by itself now.
    bool rotating() const { return m_rotating; }
    // Whether the view has said it is on the screen; camera calls before that
    // are lost, so the home is turned to again then.
    bool attached() const { return m_attached; }
    bool timelineShown() const { return m_display.timelineShown; }
    // The timeline's events (newest first, at most 16), whether its first
    // load runs (the spinner), and whether a load runs at all.
    const QList<TimelineEvent> &timelineEvents() const { return m_display.timeline; }
    bool timelineLoading() const { return m_timelineLoading; }
    bool timelineRunning() const { return m_timelineRunning; }
    // Whether the heart of the event with this id is being saved.
    bool timelineHeartSaving(const QString &eventId) const { return m_heartSaves.contains(eventId); }
    bool animationsEnabled() const { return m_animations; }
    // The flat map's whole zoom while it is shown, none while the globe is.
    std::optional<int> flatMapZoom() const { return m_display.flatMapZoom; }
    LatLng flatMapCentre() const { return m_flatMapCentre; }
    int lastFlatMapZoom() const { return m_lastFlatMapZoom; }
    const GlobeFlatMapPoints &flatMapPoints() const { return m_flatMapPoints; }

    // ---- What the shell and the page tell ----
    // A later sign-in: another access token or user forgets what was loaded
    // (markers, wish list, last box) and sends nothing until the next reload.
    void setSession(const Session &session);
    // Off (the desktop asks for reduced motion): moves jump.
    void setAnimationsEnabled(bool on) { m_animations = on; }
    // Whether temperatures read in Fahrenheit, asked at each redraw.
    void setFahrenheit(std::function<bool()> fahrenheit) { m_fahrenheit = std::move(fahrenheit); }

    // ---- What the globe's controls and the person do ----
    // Moves the view to target: the globe's zoom and a turn, or the flat map.
    void applyCamera(const GlobeCameraTarget &target);
    // One zoom step of the globe in (+1) or out (-1), into the flat map.
    void nudgeGlobeZoom(int step);
    // One level of the flat map in (+1) or out (-1); out of its lowest level
    // back to the globe, in past its highest nothing.
    void nudgeFlatMapZoom(int step);
    // Back to the newest view of the history.
    void goBackView();
    // The home view: globe at zoom 0 turned to home, spin off; then, when
    // the device's position lies elsewhere, home moves there and the view
    // follows.
    QCoro::Task<void> focusHere();
    void toggleSpin();
    // Switches a server layer; the last one never goes off.
    void toggleLayer(const QString &layer);
    void setDensity(double sliderValue);
    void setOwnBundle(double sliderValue);
    void setOtherBundle(double sliderValue);
    void toggleTemperature();
    void setTemperatureMode(double sliderValue);
    void setTemperatureDepth(double sliderValue);
    void toggleHorizonPins();
    // Switches the timeline on (and loads it) or off (and empties it), and
    // stores the choice as "globe_timeline".
    QCoro::Task<void> toggleTimeline();
    // Loads the diver's own events, then the feed, into the timeline: with a
    // token and the timeline shown only. A load asked for while one runs
    // runs once more after it. A failed local load keeps what was shown.
    QCoro::Task<void> loadTimelineEvents();
    // Turns the heart of a buddy's dive at once and saves it; a failure puts
    // the old count back and reports its text through timelineNotice. A
    // second toggle of the same event while it saves does nothing.
    QCoro::Task<void> toggleTimelineHeart(TimelineEvent event);
    // Selects and turns to the event's site, when it has a site and a position.
    void focusTimelineSite(const TimelineEvent &event);
    // Shows the flat map at zoom around centre (the globe's centre when none).
    void enterMap(std::optional<LatLng> centre = std::nullopt, int zoom = flatMapStartZoom);
    // Back to the globe, turned to the flat map's centre (animated unless
    // animateGlobe is off); the map itself goes mapRemoval later unless it
    // is entered again.
    void exitMap(bool animateGlobe = true);
    // A wheel turn upwards by delta (Qt's angle delta) over the globe: at the
    // globe's closest zoom, or strong enough to step past it, it shows the
    // street map and answers true; otherwise the globe zooms by itself.
    bool wheelTurned(int delta);
    // The failed marker load's text goes; retry loads again.
    void dismissMarkerError();
    void retryMarkers();
    // The person took hold of the globe: a turn under way is theirs now.
    void dragStarted();
    // The view moved and is at rest or about to be: the markers follow once
    // it settles, and the history takes it once it has been still.
    void viewMoved();
    // What the flat map reports: its centre after a drag or zoom, its whole zoom.
    void flatMapMoved(LatLng centre);
    void flatMapZoomed(int zoom);
    // A pin of the globe or the flat map; a click on the globe beside every
    // pin (on the sphere at position, none off it): two within
    // doubleClickWindow turn there and zoom in one step; a click on the
    // street map beside every pin.
    void pinTapped(GlobeMarker marker);
    void globeTapped(std::optional<LatLng> position);
    void flatMapTapped();
    // Escape on the globe or the street map: what was picked or highlighted goes.
    void dismissSelection();

signals:
    // The history, the spin, the layers or the temperature layer changed:
    // the controls show it.
    void controlsChanged();
    // The flat map opened at centre and zoom, moved (and zoomed, when a zoom
    // is given) or closed; the page makes its map follow.
    void flatMapOpened(LatLng centre, int zoom);
    void flatMapTurned(LatLng centre, std::optional<int> zoom);
    void flatMapClosed();
    // The street map left behind is no longer wanted: the page removes it.
    void flatMapRemoved();
    // flatMapPoints() changed while the flat map shows.
    void flatMapPointsChanged();
    // The timeline is shown and its events should load again.
    void timelineReloadRequested();
    // The timeline's events, its flag or its spinner changed.
    void timelineChanged();
    // A text for the person about the timeline (a failed heart save).
    void timelineNotice(const QString &text);

private:
    // The listener of the selection controller.
    void onGlobe();
    void onGlobeLoaded();
    void onGlobeZoom(double zoom);
    QCoro::Task<void> locateUser();
    void focusSelection(LatLng position);
    // Hands the current pins to the globe, or to the flat map while it shows.
    void syncPoints();
    void reloadMarkers(bool resetSelection);
    void loadTimeline();
    void setActiveLayers(QStringList layers);
    // The density or a bundle changed: the loads ask with them from now on.
    void markerSettingsChanged();
    void loadTemperature();
    // Starts or stops the slow spin: it turns only while wanted, nothing is
    // picked, the globe shows and the view is on the screen.
    void applySpin();
    // A double click: one step in, turned to position (on the sphere); the
    // history gets the view as it was before the turn.
    void zoomInAt(std::optional<LatLng> position);
    // An animated turn (it jumps while animations are off).
    void turnGlobe(LatLng position, std::optional<int> ms);
    // The flat map at zoom around centre, opened first when the globe shows.
    void showFlatMap(LatLng centre, int zoom);
    // The flat map goes, and with removeLater is removed mapRemoval later
    // unless entered again; the globe stays where it is.
    void hideFlatMap(bool removeLater = true);
    void applyHomeView();
    GlobeViewpoint snapshot() const;
    void noteLeaving();
    void restoreViewpoint(const GlobeViewpoint &view);
    void scheduleHistorySettle();

    // Replaces the event with id by a copy with the count and flag.
    void setTimelineHeart(const QString &id, qint64 count, bool hearted);

    HttpKestrovaneApi &m_api;
    Session m_session;
    GlobeSelectionController &m_selection;
    GlobeView &m_view;
    SignInClock &m_clock;
    std::shared_ptr<LocationSource> m_location;
    MarkerLoader *m_loader;
    GlobePinPicker *m_picker;
    GlobeTemperatureLayer *m_temperature;
    GlobeDisplaySet m_display;
    GlobeSettings m_settings;
    GlobeViewHistory m_history;
    GlobeFlatMapPoints m_flatMapPoints;
    std::function<bool()> m_fahrenheit;

    LatLng m_home = defaultGlobeHome;
    int m_seenReloads = 0;
    bool m_animations = true;
    bool m_attached = false;
    bool m_rotating = false;
    bool m_timelineLoading = false;
    bool m_timelineRunning = false;
    bool m_timelineAgain = false;
    QSet<QString> m_heartSaves;
    LatLng m_flatMapCentre;
    int m_lastFlatMapZoom = flatMapStartZoom;
    // Where the last programmatic turn goes; a drag or the spin forgets it.
    std::optional<LatLng> m_turnTarget;
    // The marker behind each item on the globe, by item id.
    QHash<QString, GlobeMarker> m_itemMarkers;

    std::unique_ptr<SignInClock::Timer> m_settleTimer;
    std::unique_ptr<SignInClock::Timer> m_logModeCheck;
    std::unique_ptr<SignInClock::Timer> m_mapExitTimer;
    // When the last click on the globe beside the pins came.
    std::optional<std::chrono::milliseconds> m_lastGlobeTap;
};
