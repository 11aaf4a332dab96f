#pragma once

// The view of the flat street map apart from its widgets: the committed
// centre, the fractional zoom, the drag not yet folded into the centre, the
// spring that animates zoom changes, and the reports of the view to its
// owner (the centre after a short pause, the whole level when it changes).
//
// Pointer input arrives here gesture-neutral, so the widget's mouse, wheel
// and touchpad events and the tests drive the same calls: one scale gesture
// for drags and pinches (scaleStart / scaleUpdate / scaleEnd), double taps
// and wheel(dy).
//
// The wheel: dy is the vertical scroll distance in logical pixels, positive
// when the content scrolls down (the wheel turned towards the user), and a
// zoom step is -dy x 0.0026 levels, so turning the wheel away zooms in. A
// notch of a mouse wheel (120 eighths of a degree) counts as 100 pixels:
// 0.26 levels.
//
// Tiles exist at whole levels only: they are drawn at floor(zoom), scaled by
// 2^(zoom - floor), while the level reported is the zoom rounded half away
// from zero. Every timer (the spring's frames, the 90 ms report, the 360 ms
// tile fade) runs on the owner's SignInClock.

#include "api/globe_marker.h"
#include "auth/sign_in_clock.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <chrono>
#include <memory>
#include <optional>

class FlatMapCamera : public QObject
{
    Q_OBJECT
public:
    static constexpr double minZoom = 6;
    static constexpr double maxZoom = 16;
    // A requested zoom below leaveBelow while the map stands at leaveFrom or
    // less leaves the map: a little slack for steps that miss whole levels.
    static constexpr double leaveBelow = 5.96;
    static constexpr double leaveFrom = 6.02;
    // The zoom spring: mass 1, stiffness 52, damping ratio 1.18.
    static constexpr double springMass = 1;
    static constexpr double springStiffness = 52;
    static constexpr double springDamping = 17.018202020190028;
    // The spring has come to rest within this much of its target and speed.
    static constexpr double springTolerance = 0.001;
    static constexpr double wheelLevelsPerPixel = 0.0026;
    static constexpr double wheelNotchPixels = 100;
    static constexpr double doubleTapLimit = 15.99;
    // The drag is folded into the centre when its squared length passes this
    // (256 pixels): the layers reach that far beyond the view.
    static constexpr double foldPanSquared = 65536;
    static constexpr std::chrono::milliseconds viewReportDelay{90};
    static constexpr std::chrono::milliseconds tileFade{360};
    static constexpr std::chrono::milliseconds frameInterval{16};

    FlatMapCamera(LatLng centre, int zoom, SignInClock &clock, QObject *parent = nullptr);
    ~FlatMapCamera() override;

    // Off (the desktop asks for reduced motion): zooms jump to their target.
    void setAnimationsEnabled(bool on) { m_animations = on; }
    bool animationsEnabled() const { return m_animations; }

    // ---- What the owner hands in on every rebuild ----
    // A centre that differs from the one handed in before moves the map there,
    // unless a gesture runs or the map already stands there (the owner only
    // echoes a reported centre).
    void setCentreInput(LatLng centre);
    // A level that differs from the one handed in before animates there,
    // unless it is the level the map itself just reported.
    void setZoomInput(int zoom);
    // The laid-out size; one that is not finite or not positive is ignored
    // (the map draws nothing then). Answers whether it was taken.
    bool setViewSize(QSizeF size);
    // The widget drew a frame: the echo guard of a level report ends.
    void frameDrawn();

    // ---- Gestures ----
    void scaleStart();
    // pointers: how many touch the surface; focal: the gesture's point in the
    // view; focalDelta: how far it moved since the last update; scale: the
    // pinch's scale since the gesture began.
    void scaleUpdate(int pointers, QPointF focal, QPointF focalDelta, double scale);
    void scaleEnd();
    void doubleTapDown(QPointF at);
    void doubleTap();
    void wheel(double dy, QPointF at);

    // Animates (or, with animations off, jumps) to z, keeping focal fixed;
    // without one, the last focal point is kept (the centre before any).
    void animateZoomTo(double z, std::optional<QPointF> focal = std::nullopt);

    // ---- What the widget reads ----
    LatLng centre() const { return m_centre; }
    double zoom() const { return m_zoom; }
    QPointF pan() const { return m_pan; }
    double targetZoom() const { return m_target; }
    bool animating() const { return m_spring.has_value(); }
    std::optional<QPointF> focalPoint() const { return m_focal; }
    bool interacting() const { return m_interacting; }
    bool echoGuard() const { return m_echoGuard; }
    int reportedLevel() const { return m_reportedLevel; }
    QSizeF viewSize() const { return m_viewSize; }
    // floor(zoom) within the range, and the scale of its tiles.
    int tileLevel() const;
    double tileScale() const;
    // The previous tile level, drawn under the current one for a while after
    // the zoom crossed a level.
    std::optional<int> fadingLevel() const { return m_fadingLevel; }
    // The geographic point under a point of the view.
    std::optional<LatLng> positionAt(QPointF point) const;
    // The zoom rounded half away from zero, within the range.
    static int levelOf(double zoom);

signals:
    // The committed centre (after the pause, at a gesture's end, at once
    // under reduced motion).
    void viewChanged(LatLng centre);
    void zoomLevelChanged(int level);
    // Zoomed out below the smallest level: the owner leaves the map.
    void zoomOutPastMin();
    // The centre, zoom or fading level changed: the layers are laid out anew.
    void redrawn();
    // Only the drag moved: the prepared layers are shifted by pan().
    void panned();

private:
    struct Spring
    {
        double from = 0;
        double to = 0;
        // x(t) - to = c1 e^(r1 t) + c2 e^(r2 t), t in seconds.
        double r1 = 0;
        double r2 = 0;
        double c1 = 0;
        double c2 = 0;
        std::chrono::milliseconds start{};
        double position(double t) const;
        double velocity(double t) const;
    };

    bool leaves(double z);
    void applyZoom(std::optional<QPointF> focal, double z, bool notify);
    void stopAnimation();
    void startSpring(double from, double to, double velocity);
    void tick();
    void panBy(QPointF delta);
    void commitPan();
    void scheduleViewNotify();
    void notifyView();

    SignInClock &m_clock;
    LatLng m_centre;
    double m_zoom;
    QPointF m_pan;
    double m_target;
    std::optional<Spring> m_spring;
    std::optional<QPointF> m_focal;
    std::optional<QPointF> m_doubleTapPoint;
    QSizeF m_viewSize{0, 0};
    bool m_interacting = false;
    bool m_echoGuard = false;
    double m_gestureStartZoom;
    std::optional<int> m_fadingLevel;
    int m_reportedLevel;
    LatLng m_centreInput;
    int m_zoomInput;
    bool m_animations = true;

    std::unique_ptr<SignInClock::Timer> m_frameTimer;
    std::unique_ptr<SignInClock::Timer> m_fadeTimer;
    std::unique_ptr<SignInClock::Timer> m_reportTimer;
};
