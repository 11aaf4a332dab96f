/*
 * Every zoom source ends in applyZoom: pinches call it directly, while wheel turns, double taps
 * and a new level from the owner go through animateZoomTo and then a jump or spring ticks. Drags
 * collect in m_pan as pixels of the current zoom until commitPan folds them into m_centre. Reports
 * leave through notifyView, either after a restarted pause or at once. A pending pan must be
 * folded before the zoom changes without a focal point, because its pixels would otherwise cover a
 * different distance on the ground.
 */
#include "map/flat_map_camera.h"

#include "data/checked_round.h"
#include "map/basemap_tiles.h"

#include <algorithm>
#include <cmath>

namespace {

double clampZoom(double z)
{
    return std::clamp(z, FlatMapCamera::minZoom, FlatMapCamera::maxZoom);
}

} // namespace

double FlatMapCamera::Spring::position(double t) const
{
    // Both roots are negative, so the two terms die away and leave the target; at t = 0 they add
    // up to from - to.
    return to + c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}

double FlatMapCamera::Spring::velocity(double t) const
{
    return c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t);
}

FlatMapCamera::FlatMapCamera(LatLng centre, int zoom, SignInClock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_centre(centre)
    , m_zoom(zoom)
    , m_target(zoom)
    , m_gestureStartZoom(zoom)
    , m_reportedLevel(zoom)
    , m_centreInput(centre)
    , m_zoomInput(zoom)
{ }

FlatMapCamera::~FlatMapCamera() = default;

int FlatMapCamera::levelOf(double zoom)
{
    // Halves go away from zero.
    return std::clamp(clampedRound<int>(zoom), int(minZoom), int(maxZoom));
}

int FlatMapCamera::tileLevel() const
{
    // At zoom 12.7 this gives 12, where levelOf gives 13; tileScale then enlarges the tiles by
    // 2^0.7, about 1.62.
    return std::clamp(clampedRound<int>(std::floor(m_zoom)), int(minZoom), int(maxZoom));
}

double FlatMapCamera::tileScale() const
{
    return std::exp2(m_zoom - tileLevel());
}

std::optional<LatLng> FlatMapCamera::positionAt(QPointF point) const
{
    const QPointF middle = mercatorProject(m_zoom, m_centre.latitude, m_centre.longitude);
    // The pan is subtracted because the map is drawn shifted by it: with a pan of 30 to the right,
    // the middle of the view shows what lies 30 pixels west of the centre.
    return mercatorUnproject(m_zoom, middle.x() + point.x() - m_viewSize.width() / 2 - m_pan.x(),
        middle.y() + point.y() - m_viewSize.height() / 2 - m_pan.y());
}

void FlatMapCamera::setCentreInput(LatLng centre)
{
    const bool changed = centre.latitude != m_centreInput.latitude || centre.longitude != m_centreInput.longitude;
    // Stored before the checks, so a centre handed in during a gesture counts as seen and does not
    // move the map when it is repeated afterwards.
    m_centreInput = centre;
    if (!changed || m_interacting)
        return;
    if (std::abs(m_centre.latitude - centre.latitude) < 1e-9 && std::abs(m_centre.longitude - centre.longitude) < 1e-9)
        return;
    m_centre = centre;
    m_pan = {};
    emit redrawn();
}

void FlatMapCamera::setZoomInput(int zoom)
{
    const bool changed = zoom != m_zoomInput;
    // Recorded even under the echo guard. At zoom 12.6 the map reports 13; when the owner hands 13
    // back, the guard keeps the map from animating on to 13.0.
    m_zoomInput = zoom;
    if (changed && !m_echoGuard)
        animateZoomTo(zoom);
}

bool FlatMapCamera::setViewSize(QSizeF size)
{
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || !(size.width() > 0) || !(size.height() > 0))
        return false;
    if (size == m_viewSize)
        return true;
    m_viewSize = size;
    emit redrawn();
    return true;
}

void FlatMapCamera::frameDrawn()
{
    m_echoGuard = false;
}

bool FlatMapCamera::leaves(double z)
{
    // Both limits must hold: from 6.3 a request for 5.9 is merely clamped to 6, while from 6.0 it
    // leaves the map.
    if (!(z < leaveBelow && m_zoom <= leaveFrom))
        return false;
    stopAnimation();
    emit zoomOutPastMin();
    return true;
}

void FlatMapCamera::applyZoom(std::optional<QPointF> focal, double z, bool notify)
{
    // Asked with the raw zoom, since after clamping nothing would lie below the minimum.
    if (leaves(z))
        return;
    const double c = clampZoom(z);
    if (std::abs(c - m_zoom) < 0.0005 && !focal) {
        if (notify)
            notifyView();
        return;
    }
    const double old = m_zoom;
    if (focal && m_viewSize.width() > 0) {
        // The geographic point under the focal point stays under it; a drag
        // still pending is folded in on the way.
        const QPointF offset(focal->x() - m_viewSize.width() / 2, focal->y() - m_viewSize.height() / 2);
        const QPointF middle = mercatorProject(old, m_centre.latitude, m_centre.longitude);
        const std::optional<LatLng> under
            = mercatorUnproject(old, middle.x() + offset.x() - m_pan.x(), middle.y() + offset.y() - m_pan.y());
        if (under) {
            // The centre is chosen so that this point falls at the same offset at the new zoom
            // with no pan, which is why the pan is cleared below.
            const QPointF there = mercatorProject(c, under->latitude, under->longitude);
            if (const auto centre = mercatorUnproject(c, there.x() - offset.x(), there.y() - offset.y()))
                m_centre = *centre;
        }
        m_pan = {};
    }
    // Going from 12.9 to 13.1 keeps level 12 as the fading level until the timer ends; another
    // crossing replaces both level and timer.
    if (std::floor(old) != std::floor(c)) {
        m_fadingLevel = std::clamp(clampedRound<int>(std::floor(old)), int(minZoom), int(maxZoom));
        m_fadeTimer = m_clock.start(tileFade, [this] {
            m_fadingLevel.reset();
            emit redrawn();
        });
    }
    m_zoom = c;
    emit redrawn();
    if (notify)
        scheduleViewNotify();
}

void FlatMapCamera::stopAnimation()
{
    m_spring.reset();
    m_frameTimer.reset();
}

void FlatMapCamera::animateZoomTo(double z, std::optional<QPointF> focal)
{
    if (leaves(z))
        return;
    const double t = clampZoom(z);
    // A running spring must still be turned around, even when the new target is where the zoom
    // stands at this moment.
    if (std::abs(t - m_zoom) < 0.001 && !animating())
        return;
    if (!m_animations) {
        // A jump has nothing to wait for: the view is reported at once.
        stopAnimation();
        m_target = t;
        applyZoom(focal, t, false);
        m_reportTimer.reset();
        notifyView();
        return;
    }
    // Folded at the zoom the drag was made at, before the spring moves it.
    commitPan();
    m_target = t;
    if (focal)
        m_focal = focal;
    double velocity = 0;
    // The new spring takes over the speed of the old one, so a change of target causes no jerk.
    // Springs count in seconds, the clock in milliseconds.
    if (m_spring)
        velocity = m_spring->velocity((m_clock.now() - m_spring->start).count() / 1000.0);
    startSpring(m_zoom, t, velocity);
}

void FlatMapCamera::startSpring(double from, double to, double velocity)
{
    // The closed form of an overdamped spring (damping ratio above 1): two
    // real roots, no overshoot from rest.
    const double w0 = std::sqrt(springStiffness / springMass);
    const double zeta = springDamping / (2 * std::sqrt(springStiffness * springMass));
    // The damping ratio has to stay above 1: below it this root is not real, and at exactly 1 both
    // roots agree and c2 divides by zero.
    const double root = w0 * std::sqrt(zeta * zeta - 1);
    Spring s;
    s.from = from;
    s.to = to;
    s.r1 = -zeta * w0 + root;
    s.r2 = -zeta * w0 - root;
    const double x0 = from - to;
    // Solves c1 + c2 = x0 and c1 r1 + c2 r2 = velocity. From 12 to 13 at rest, the roots are about
    // -3.99 and -13.03, giving c2 = 0.44 and c1 = -1.44.
    s.c2 = (velocity - s.r1 * x0) / (s.r2 - s.r1);
    s.c1 = x0 - s.c2;
    s.start = m_clock.now();
    m_spring = s;
    m_frameTimer = m_clock.start(frameInterval, [this] { tick(); });
}

void FlatMapCamera::tick()
{
    if (!m_spring)
        return;
    // A copy, because m_spring is reset below while the target is still needed.
    const Spring spring = *m_spring;
    const double t = (m_clock.now() - spring.start).count() / 1000.0;
    const double x = spring.position(t);
    const double v = spring.velocity(t);
    if (std::abs(x - spring.to) < springTolerance && std::abs(v) < springTolerance) {
        m_spring.reset();
        m_frameTimer.reset();
        // The spring comes to rest within its tolerance: the zoom lands on
        // the target itself.
        if (!m_focal && m_zoom != spring.to && std::abs(spring.to - m_zoom) < 0.0005) {
            // Set directly, because applyZoom skips a change this small when there is no focal
            // point.
            m_zoom = spring.to;
            emit redrawn();
        }
        applyZoom(m_focal, spring.to, true);
        return;
    }
    // Armed before applyZoom, so that leaving the map in there can still stop the animation.
    m_frameTimer = m_clock.start(frameInterval, [this] { tick(); });
    applyZoom(m_focal, x, false);
}

void FlatMapCamera::scaleStart()
{
    m_interacting = true;
    m_gestureStartZoom = m_zoom;
    stopAnimation();
}

void FlatMapCamera::scaleUpdate(int pointers, QPointF focal, QPointF focalDelta, double scale)
{
    if (pointers < 2) {
        panBy(focalDelta);
        return;
    }
    if (!std::isfinite(scale))
        return;
    // A scale of 2 adds one level to the zoom at the gesture's start; the clamp limits a gesture
    // to about 4.3 levels either way and keeps the logarithm finite.
    applyZoom(focal, m_gestureStartZoom + std::log2(std::clamp(scale, 0.05, 20.0)), false);
    // A later animation starts from the pinched zoom.
    m_target = m_zoom;
}

void FlatMapCamera::scaleEnd()
{
    m_interacting = false;
    commitPan();
    // commitPan may just have scheduled a delayed report; it is dropped in favour of the immediate
    // one.
    m_reportTimer.reset();
    notifyView();
    emit redrawn();
}

void FlatMapCamera::doubleTapDown(QPointF at)
{
    m_doubleTapPoint = at;
}

void FlatMapCamera::doubleTap()
{
    if (m_zoom >= doubleTapLimit)
        return;
    const QPointF focal = m_doubleTapPoint.value_or(QPointF(m_viewSize.width() / 2, m_viewSize.height() / 2));
    animateZoomTo(clampZoom(m_zoom + 1), focal);
}

void FlatMapCamera::wheel(double dy, QPointF at)
{
    const double step = -dy * wheelLevelsPerPixel;
    if (!std::isfinite(step) || step == 0 || std::abs(step) < 0.0001)
        return;
    // Quick turns add up on the target instead of restarting from the frame.
    const double base = animating() ? m_target : m_zoom;
    // The sum is passed on unclamped: at zoom 6 a notch towards the user asks for 5.74, which
    // leaves the map.
    animateZoomTo(base + step, at);
}

void FlatMapCamera::panBy(QPointF delta)
{
    if (!std::isfinite(delta.x()) || !std::isfinite(delta.y()))
        return;
    m_pan += delta;
    // A pan of (200, 160) has the squared length 65600 and is folded; shorter ones only shift the
    // layers.
    if (QPointF::dotProduct(m_pan, m_pan) > foldPanSquared) {
        commitPan();
        return;
    }
    emit panned();
}

void FlatMapCamera::commitPan()
{
    if (m_pan.isNull())
        return;
    const QPointF middle = mercatorProject(m_zoom, m_centre.latitude, m_centre.longitude);
    // Dragging the map east shows what lies west: the centre moves against the pan.
    if (const auto centre = mercatorUnproject(m_zoom, middle.x() - m_pan.x(), middle.y() - m_pan.y()))
        m_centre = *centre;
    m_pan = {};
    scheduleViewNotify();
    emit redrawn();
}

void FlatMapCamera::scheduleViewNotify()
{
    // Replaces a pending timer, so a run of changes ends in one report after the last of them.
    m_reportTimer = m_clock.start(viewReportDelay, [this] { notifyView(); });
}

void FlatMapCamera::notifyView()
{
    emit viewChanged(m_centre);
    const int level = levelOf(m_zoom);
    if (level == m_reportedLevel)
        return;
    // Level and guard are set before the signal, since the owner may hand the level back from
    // within its slot.
    m_reportedLevel = level;
    m_echoGuard = true;
    emit zoomLevelChanged(level);
}
