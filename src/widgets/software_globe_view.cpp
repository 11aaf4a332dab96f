/*
 * Draws a globe with pins by writing pixels itself, and turns mouse, wheel and keyboard input into
 * changes of zoom, centre and pan. Setters change the state and ask for a repaint; paintEvent()
 * then goes through paintFrame() to compose(), which samples the Earth and lays the pins over it.
 * The result goes into a kept still picture or, while the view moves and the painter allows it,
 * straight into the window's image. Two counters tell what is stale: m_generation for the still
 * picture, m_lookGeneration for the pin pictures. The controller forwards calls to the view and
 * carries its signals out.
 */
#include "widgets/software_globe_view.h"

#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "widgets/globe_temp_dot.h"
#include "widgets/remote_photo.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The raw Earth (widgets/earth_texture_pixels.cpp): four 32-bit words (width,
// height, bytes per line, QImage format), then the pixels.
extern "C" const unsigned char kestrovaneEarthPixels[];
// Neither array declares a length, so earthTexture() takes it from the distance between these two
// symbols.
extern "C" const unsigned char kestrovaneEarthPixelsEnd[];

namespace {

// Radians in one degree. A drag divides by it to turn an angle on the sphere into degrees.
constexpr double kDegree = 3.14159265358979323846 / 180.0;
// A press that moves less than this is a tap.
constexpr double kGlobeTapSlop = 4.0;
// Wheel: one notch (120) zooms by a quarter step.
constexpr double kZoomPerNotch = 0.25;
// Checked before a new picture goes into m_pins; past this many the whole cache is dropped, not
// just its oldest entries.
constexpr int kMaxCachedPins = 4000;

// Signed turn in degrees, going the short way round. From 170 to -170 the difference is -340,
// which is below -180, so the result is +20 across the date line.
double shortestTurn(double from, double to)
{
    double delta = std::fmod(to - from, 360.0);
    if (delta > 180.0)
        delta -= 360.0;
    else if (delta < -180.0)
        delta += 360.0;
    return delta;
}

// Brings a longitude into -180 (included) to 180 (excluded): 190 becomes 370, then 10, then -170.
double wrapLongitude(double degrees)
{
    // A value already in range comes back bit for bit, so the equality test in setCentre() is not
    // upset by rounding.
    if (degrees >= -180.0 && degrees < 180.0)
        return degrees;
    double lon = std::fmod(degrees + 180.0, 360.0);
    // fmod keeps the sign of its first argument: -190 gives -10 here, which must become 350 before
    // 180 is taken off to give 170.
    if (lon < 0)
        lon += 360.0;
    return lon - 180.0;
}

// The photo's diameter plus the ring on both sides. Hit testing, focus rings and label placing all
// use it, so they agree on a pin's size.
int outerDiameter(bool emphasised)
{
    return (emphasised ? SoftwareGlobeView::pinPhotoEmphasised : SoftwareGlobeView::pinPhoto)
        + 2 * SoftwareGlobeView::pinRing;
}

} // namespace

// The view owns its controller and passes itself in while still being constructed, so the pointer
// may be stored here but not yet used.
SoftwareGlobeController::SoftwareGlobeController(SoftwareGlobeView *view)
    : m_view(view)
{ }

void SoftwareGlobeController::replaceItems(const QList<GlobeItem> &items)
{
    m_view->replaceItems(items);
}
void SoftwareGlobeController::setZoom(double zoom, bool animate)
{
    m_view->setZoom(zoom, animate);
}
// An absent duration or curve is passed on as it is, which leaves the defaults to the view's
// turnTo().
void SoftwareGlobeController::turnTo(
    LatLng position, bool animate, std::optional<int> ms, std::optional<QEasingCurve> curve)
{
    m_view->turnTo(position, animate, ms, std::move(curve));
}
double SoftwareGlobeController::zoom() const
{
    return m_view->zoom();
}
LatLng SoftwareGlobeController::center() const
{
    return m_view->center();
}
void SoftwareGlobeController::startSpin(double speed)
{
    m_view->startSpin(speed);
}
void SoftwareGlobeController::stopSpin()
{
    m_view->stopSpin();
}
void SoftwareGlobeController::resetPan()
{
    m_view->resetPan();
}

// Gives the built-in Earth, or a null image when the header does not fit the data. The drawing
// code works on 32-bit premultiplied words, so no other format is accepted.
QImage SoftwareGlobeView::earthTexture()
{
    // Built on the first call and shared from then on; the copies handed out refer to the same
    // pixels.
    static const QImage earth = [] {
        const unsigned char *bytes = kestrovaneEarthPixels;
        const size_t size = size_t(kestrovaneEarthPixelsEnd - kestrovaneEarthPixels);
        quint32 header[4] = {};
        // Checked before the header is read, and it also keeps size - sizeof header below from
        // wrapping round.
        if (size < sizeof header)
            return QImage();
        // Copied out because a byte array need not be aligned for 32-bit reads.
        std::memcpy(header, bytes, sizeof header);
        const auto [width, height, stride, format] = header;
        // The cap of 32768 on width and height keeps width * 4 within 32 bits, and stride is
        // widened before it is multiplied by height. A stride shorter than a row of pixels is
        // turned down, as rows would overlap.
        if (format != quint32(QImage::Format_ARGB32_Premultiplied) || width == 0 || height == 0 || width > 1u << 15
            || height > 1u << 15 || stride < width * 4 || size - sizeof header < size_t(stride) * height)
            return QImage();
        // Read only: the image never writes to (or copies) the program's pixels.
        return QImage(
            bytes + sizeof header, int(width), int(height), qsizetype(stride), QImage::Format_ARGB32_Premultiplied);
    }();
    return earth;
}

// A given texture is converted to premultiplied ARGB32, because sampleEarth() reads its bits as
// 32-bit words; a null one selects the built-in Earth.
SoftwareGlobeView::SoftwareGlobeView(QWidget *parent, QImage texture)
    : QWidget(parent)
    , m_controller(this)
    , m_texture(texture.isNull() ? earthTexture() : texture.convertToFormat(QImage::Format_ARGB32_Premultiplied))
    , m_pulse(new SiteCellPulse(SignInClock::system(), this))
{
    // A tick asks for a repaint without touching m_generation, so paintFrame() can reuse the still
    // picture and redraw just the pins on top.
    connect(m_pulse, &SiteCellPulse::ticked, this, [this] { update(); });
    // The pins are reached with the keyboard too, and named to a screen reader;
    // before the first question about the widget, whose answer is kept.
    installPinMapAccessible();
    setObjectName(QStringLiteral("globe-view"));
    setAccessibleName(UiCopy::t("globeDiveSites"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is down, and hovering would not work.
    setMouseTracking(true);
    // Qt has to paint what lies behind first, since the view leaves the area beyond the disc
    // clear.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_spinTimer.setTimerType(Qt::PreciseTimer);
    m_spinTimer.setInterval(16);
    connect(&m_spinTimer, &QTimer::timeout, this, [this] {
        // The turn follows the time that really passed, so a late tick turns further instead of
        // slowing the spin. The speed is in degrees per millisecond: 0.01 over 16 ms turns 0.16
        // degrees.
        const double elapsed = double(m_spinClock.restart());
        setCentre({m_centre.latitude, m_centre.longitude + m_spinSpeed * elapsed});
    });
    // The page hears "loaded" once the view can draw, as it would from a view
    // that loads its picture itself.
    QTimer::singleShot(0, this, [this] {
        emit m_controller.zoomChanged(m_zoom);
        emit m_controller.loaded();
    });
}

SoftwareGlobeView::~SoftwareGlobeView() = default;

// The flag is read when a zoom or turn starts, so one already running goes on to its end.
void SoftwareGlobeView::setAnimationsEnabled(bool on)
{
    m_animations = on;
    m_pulse->setAnimationsEnabled(on);
}

// Takes effect while no frame has been painted, which is when m_lastView is empty. Called after
// that, it clears the wait whatever its argument.
void SoftwareGlobeView::setEarthAfterFirstFrame(bool later)
{
    m_earthWaits = later && !m_lastView;
}

// Built afresh from the current state on each call, so painting and hit testing use the same
// geometry. A caller that changes zoom, centre or pan must ask again.
GlobeProjection SoftwareGlobeView::projection() const
{
    return GlobeProjection(size(), m_zoom, m_centre, m_pan, m_radiusShare);
}

void SoftwareGlobeView::setRadiusShare(double share)
{
    if (share == m_radiusShare)
        return;
    m_radiusShare = share;
    // Everything drawn for the old size is stale.
    m_lookup = {};
    // Neither key holds the radius share, so both would still match the old picture unless they
    // are cleared here.
    m_stillKey.reset();
    m_lastView.reset();
    update();
}

// Takes over a new set of items and rebuilds all that is derived from it. New entries start
// without a picture, but drawPin() finds an unchanged look again in m_pins.
void SoftwareGlobeView::replaceItems(const QList<GlobeItem> &items)
{
    std::vector<Placed> placed;
    placed.reserve(items.size());
    for (const GlobeItem &item : items)
        placed.push_back({item, GlobePoint::of(item.position)});
    // Later items are drawn over earlier ones. The stable sort keeps items of equal order as the
    // caller listed them, so overlapping pins do not swap places between calls.
    std::stable_sort(placed.begin(), placed.end(),
        [](const Placed &a, const Placed &b) { return a.item.style.order < b.item.style.order; });
    m_items = std::move(placed);
    // The picked pin keeps its pulse while it stays picked with the same photo.
    QString pickedKey;
    // Should several pins be selected, the first in drawing order gets the pulse; temperature
    // cells are passed over.
    for (const Placed &item : m_items) {
        if (item.item.pin.selected && !item.item.temperature) {
            pickedKey = item.item.id;
            break;
        }
    }
    m_pulse->setSelectedKey(pickedKey);
    // Maps each id to its index in the sorted list. With a repeated id the later insert replaces
    // the earlier one, so the one drawn higher is found.
    m_byId.clear();
    m_byId.reserve(qsizetype(m_items.size()));
    for (int i = 0; i < int(m_items.size()); ++i)
        m_byId.insert(m_items[size_t(i)].item.id, i);
    if (!m_hovered.isEmpty() && !m_byId.contains(m_hovered))
        m_hovered.clear();
    // Makes the still picture stale. It also forces compose() to refill m_onTop, whose indexes
    // point into the old m_items, before paintFrame() reads it again.
    ++m_generation;
    update();
}

// Every zoom change ends here, wheel and animation steps included, so listeners hear each new
// value once and hear nothing when a limit holds the zoom where it was.
void SoftwareGlobeView::applyZoom(double zoom)
{
    zoom = std::clamp(zoom, GlobeView::minZoom, GlobeView::maxZoom);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    update();
    emit m_controller.zoomChanged(m_zoom);
}

void SoftwareGlobeView::setCentre(LatLng centre)
{
    // Stops one degree short of the poles, where longitude loses its meaning. Longitude has no
    // limit and wraps, so callers may pass 181 and get -179.
    centre.latitude = std::clamp(centre.latitude, -89.0, 89.0);
    centre.longitude = wrapLongitude(centre.longitude);
    if (centre == m_centre)
        return;
    m_centre = centre;
    update();
}

void SoftwareGlobeView::setZoom(double zoom, bool animate)
{
    // Clamped before the comparison below, so asking for more than the maximum while already there
    // starts no animation.
    zoom = std::clamp(zoom, GlobeView::minZoom, GlobeView::maxZoom);
    // A zoom still running is stopped first, or both would write m_zoom in turn.
    if (m_zoomAnimation)
        m_zoomAnimation->stop();
    if (!animate || !m_animations || zoom == m_zoom) {
        applyZoom(zoom);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_zoom);
    animation->setEndValue(zoom);
    animation->setDuration(zoomMs);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    // Going through applyZoom() tells listeners about each step of the animation, not just its
    // end.
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { applyZoom(v.toDouble()); });
    m_zoomAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SoftwareGlobeView::stopTurn()
{
    if (m_turnAnimation)
        m_turnAnimation->stop();
}

// Any earlier turn ends first, even when this one jumps. A duration of zero or less also jumps.
void SoftwareGlobeView::turnTo(LatLng position, bool animate, std::optional<int> ms, std::optional<QEasingCurve> curve)
{
    stopTurn();
    const int duration = ms.value_or(defaultTurnMs);
    if (!animate || !m_animations || duration <= 0) {
        setCentre(position);
        return;
    }
    const LatLng from = m_centre;
    // The target is clamped before the difference is taken. From latitude 0 to 95 the turn then
    // covers 89 degrees over its whole length, instead of reaching the limit at about 94 percent
    // and standing still.
    const double dLat = std::clamp(position.latitude, -89.0, 89.0) - from.latitude;
    // The short way round: from 170 to -170 the turn runs up through 180 to 190, and setCentre()
    // wraps each step.
    const double dLon = shortestTurn(from.longitude, position.longitude);
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    animation->setEasingCurve(curve.value_or(QEasingCurve(QEasingCurve::InOutCubic)));
    // Each step is worked out from the start position, not from the last step, so rounding does
    // not add up and the end lies on the target.
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, dLat, dLon](const QVariant &v) {
        const double t = v.toDouble();
        setCentre({from.latitude + dLat * t, from.longitude + dLon * t});
    });
    m_turnAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SoftwareGlobeView::startSpin(double speed)
{
    m_spinSpeed = speed;
    // Started before the timer, so the first tick counts from now and not from an earlier spin.
    m_spinClock.start();
    m_spinTimer.start();
}

void SoftwareGlobeView::stopSpin()
{
    m_spinTimer.stop();
}

void SoftwareGlobeView::resetPan()
{
    if (m_pan.isNull())
        return;
    m_pan = {};
    update();
}

// Lists the pins in view from bottom to top. Painting, hit testing and keyboard focus all take
// their order and visibility from here.
std::vector<SoftwareGlobeView::Shown> SoftwareGlobeView::shownPins(const GlobeProjection &view) const
{
    std::vector<Shown> shown;
    // Half the largest pin, so a pin whose centre lies just outside the widget is still listed
    // while part of it shows.
    const double reach = outerDiameter(true) / 2.0;
    const QRectF area = QRectF(rect()).adjusted(-reach, -reach, reach, reach);
    // An index into shown, not m_items; -1 when the hovered pin is not in view. The rotation below
    // moves that one pin to the end and keeps the others in order: a, h, b, c becomes a, b, c, h.
    int hovered = -1;
    for (int i = 0; i < int(m_items.size()); ++i) {
        const Placed &placed = m_items[size_t(i)];
        const GlobeScreenPoint at = view.project(placed.point);
        // Depth falls below zero beyond the horizon, and the tolerance lets a pin stay a little
        // longer: with 0.1, a depth of -0.05 is kept and -0.2 is dropped.
        if (at.depth < -placed.item.style.horizonTolerance || !area.contains(at.point))
            continue;
        if (placed.item.id == m_hovered) {
            hovered = int(shown.size());
        }
        shown.push_back({i, at.point});
    }
    // The pin under the pointer comes up to the top.
    if (hovered >= 0)
        std::rotate(shown.begin() + hovered, shown.begin() + hovered + 1, shown.end());
    return shown;
}

// Gives a pin's centre in widget coordinates, or nothing for an unknown id or one beyond the
// horizon. The point may lie outside the widget, which is not tested here.
std::optional<QPointF> SoftwareGlobeView::itemPosition(const QString &id) const
{
    const auto found = m_byId.constFind(id);
    if (found == m_byId.cend())
        return std::nullopt;
    const Placed &placed = m_items[size_t(*found)];
    const GlobeScreenPoint at = projection().project(placed.point);
    if (at.depth < -placed.item.style.horizonTolerance)
        return std::nullopt;
    return at.point;
}

// Searches from the top down, so where pins overlap the one seen is the one hit. An empty string
// means no pin.
QString SoftwareGlobeView::itemAt(QPointF point) const
{
    const std::vector<Shown> shown = shownPins(projection());
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const Placed &placed = m_items[size_t(it->index)];
        if (placed.item.temperature)
            continue; // a temperature cell only shows
        // The hovered pin is tested at its larger size, as it is drawn, so the pointer has to
        // leave the larger disc before the hover ends. Testing the small size would make it
        // flicker at the edge.
        const bool emphasised = placed.item.pin.selected || placed.item.id == m_hovered;
        const double radius = outerDiameter(emphasised) / 2.0;
        const QPointF d = point - it->at;
        if (d.x() * d.x() + d.y() * d.y() <= radius * radius)
            return placed.item.id;
    }
    return {};
}

// Starts one photo chain for each address on first use and gives null until a picture is there;
// the chain's changed signal then redraws the pins. The pointer looks into the chain, so use it at
// once and do not keep it.
const QImage *SoftwareGlobeView::photoFor(const QString &url)
{
    auto found = m_photos.find(url);
    if (found == m_photos.end()) {
        // Asked for at the emphasised size, so one picture serves the pin both at rest and
        // emphasised.
        auto *chain = new RemotePhotoChain(url, pinPhotoEmphasised, this);
        connect(chain, &RemotePhotoChain::changed, this, &SoftwareGlobeView::restyle);
        found = m_photos.insert(url, chain);
    }
    const QImage &picture = (*found)->picture();
    return picture.isNull() ? nullptr : &picture;
}

// For changes that alter how pins look. Raising m_lookGeneration makes the cached pin pictures
// stale, and raising m_generation makes the still picture that contains them stale.
void SoftwareGlobeView::restyle()
{
    ++m_generation;
    ++m_lookGeneration;
    update();
}

// Keeps the picture on the item itself, which spares building a cache key for each pin on every
// frame. The reference holds until the item's picture or m_items is replaced.
const SoftwareGlobeView::PinPicture &SoftwareGlobeView::pinPicture(Placed &placed, bool emphasised)
{
    if (!placed.picture || placed.pictureEmphasised != emphasised || placed.pictureGeneration != m_lookGeneration) {
        placed.picture = drawPin(placed, emphasised);
        placed.pictureEmphasised = emphasised;
        placed.pictureGeneration = m_lookGeneration;
    }
    return *placed.picture;
}

// Pins with the same look share one picture through m_pins, so many alike pins cost one drawing.
std::shared_ptr<const SoftwareGlobeView::PinPicture> SoftwareGlobeView::drawPin(const Placed &placed, bool emphasised)
{
    if (const auto &temperature = placed.item.temperature)
        return drawTemperature(*temperature);
    const GlobePinLook &look = placed.item.pin;
    const QImage *photo = look.photoUrl && !look.photoUrl->isEmpty() ? photoFor(*look.photoUrl) : nullptr;
    // Being selected wins over being hovered: both are emphasised, but a selected pin is drawn in
    // its selected look even under the pointer.
    const bool hovered = emphasised && !look.selected;
    const SiteCell cell = cellOf(placed.item, hovered);
    const QString key = cell.lookKey(photo) + QLatin1Char('|') + QString::number(m_lookGeneration);
    const auto found = m_pins.constFind(key);
    if (found != m_pins.cend())
        return *found;
    // Dropping the cache does not pull pictures away from items that hold them, as the pointers
    // are shared.
    if (m_pins.size() > kMaxCachedPins)
        m_pins.clear();

    // The cell at rest (a picked pin's glow is painted over it on every
    // frame), without its badge, which is a picture of its own.
    const auto paintCell = [&](const SiteCell &drawn) {
        QImage image(SiteCell::side, SiteCell::side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        drawn.paint(p, QPointF(0, 0), photo, 0);
        p.end();
        return image;
    };
    auto picture = std::make_shared<PinPicture>(pictureOf(paintCell(cellOf(placed.item, hovered, false))));
    if (cell.showsBadge()) {
        // Rounded outwards with one more pixel on each side, to take in the badge's smoothed edge.
        const QRect badge = cell.badgeRect().toAlignedRect().adjusted(-1, -1, 1, 1);
        // Cut out of a second painting of the whole cell, this time with its badge; badgeAt
        // records where it belongs within the cell's picture.
        picture->badge = std::make_shared<PinPicture>(pictureOf(paintCell(cell).copy(badge)));
        picture->badgeAt = badge.topLeft();
    }
    m_pins.insert(key, picture);
    return picture;
}

SiteCell SoftwareGlobeView::cellOf(const GlobeItem &item, bool hovered, bool withBadge)
{
    GlobeMarkerFields fields;
    fields.siteId = item.id;
    fields.label = item.label;
    fields.photoUrl = item.pin.photoUrl;
    // A count below one is treated as a single pin, and leaving the badge off is done by passing a
    // count of one.
    fields.clustered = withBadge ? std::max<qint64>(1, item.pin.count) : 1;
    return SiteCell(
        GlobeMarker(fields), QColor::fromRgba(item.pin.ringColor), item.pin.selected, hovered, item.pin.gold);
}

// A pin's picture with the runs of each row that show and that hide what lies below.
SoftwareGlobeView::PinPicture SoftwareGlobeView::pictureOf(QImage image)
{
    PinPicture picture;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        // Both ends start at the width, so min() can pull the start back, and a fully clear row
        // ends as an empty run. For alphas 0, 128, 255, 255, 64, 0 the visible run is 1 to 5 and
        // the opaque run 2 to 4, ends excluded.
        PinPicture::Run visible{image.width(), image.width()}, opaque;
        for (int x = 0; x < image.width(); ++x) {
            if (!qAlpha(line[x]))
                continue;
            visible.from = std::min(visible.from, x);
            visible.to = x + 1;
        }
        // The longest run of solid pixels is what the row hides.
        for (int x = 0; x < image.width();) {
            int end = x;
            while (end < image.width() && qAlpha(line[end]) == 255)
                ++end;
            if (end - x > opaque.to - opaque.from)
                opaque = {x, end};
            // The pixel at end is already known not to be solid, so the search goes on after it.
            x = end + 1;
        }
        picture.visible.push_back(visible);
        picture.opaque.push_back(opaque);
    }
    picture.image = std::move(image);
    return picture;
}

// A temperature cell looks the same hovered or not, so neither state is in the key. The font is
// not in it either; a font change raises m_lookGeneration, which is.
std::shared_ptr<const SoftwareGlobeView::PinPicture> SoftwareGlobeView::drawTemperature(const GlobeTempLook &look)
{
    const QString key = QStringLiteral("temp|") + look.kind + u'|' + QString::number(look.colour, 16) + u'|'
        + look.value + u'|' + QString::number(m_lookGeneration);
    const auto found = m_pins.constFind(key);
    if (found != m_pins.cend())
        return *found;
    if (m_pins.size() > kMaxCachedPins)
        m_pins.clear();
    const int side = GlobeTempDot::sizeFor(look.kind);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    GlobeTempDot::paintDot(p, QRectF(0, 0, side, side), QColor::fromRgba(look.colour), look.kind, look.value, font());
    p.end();
    auto picture = std::make_shared<PinPicture>(pictureOf(std::move(image)));
    m_pins.insert(key, picture);
    return picture;
}

namespace {

// Coverage of the view, one bit a pixel: a run of a row is hidden when all
// its bits are set.
bool allSet(const quint64 *row, int from, int to)
{
    // An empty run counts as set, so clear rows and rows clipped away do not keep a pin from being
    // hidden.
    for (int x = from; x < to;) {
        const int bit = x & 63;
        // As many bits as fit in the current word. The run 60 to 70 takes 4 bits at the end of
        // word 0, then 6 at the start of word 1.
        const int n = std::min(64 - bit, to - x);
        // A full word is handled apart, because shifting a 64-bit value by 64 is undefined.
        const quint64 mask = (n == 64 ? ~quint64(0) : ((quint64(1) << n) - 1)) << bit;
        if ((row[x >> 6] & mask) != mask)
            return false;
        x += n;
    }
    return true;
}

// Marks a run as covered, with the same bit order as allSet(); the two must change together.
void setAll(quint64 *row, int from, int to)
{
    for (int x = from; x < to;) {
        const int bit = x & 63;
        const int n = std::min(64 - bit, to - x);
        row[x >> 6] |= (n == 64 ? ~quint64(0) : ((quint64(1) << n) - 1)) << bit;
        x += n;
    }
}

// The sea's colour, which the disc shows while the Earth is not drawn yet: the
// mean of the darker half of a coarse grid of texels, leaving out land and ice.
QColor seaColour(const QImage &texture)
{
    if (texture.isNull())
        return QColor(0x0B, 0x1E, 0x3A);
    constexpr int kColumns = 64, kRows = 32;
    std::vector<QRgb> texels;
    texels.reserve(kColumns * kRows);
    for (int row = 0; row < kRows; ++row) {
        const int y = (2 * row + 1) * texture.height() / (2 * kRows);
        for (int column = 0; column < kColumns; ++column)
            texels.push_back(texture.pixel((2 * column + 1) * texture.width() / (2 * kColumns), y));
    }
    const auto darker = texels.begin() + qsizetype(texels.size() / 2);
    // Splits the 2048 texels at the middle by brightness without sorting them fully; the 1024
    // before the split are no brighter than those after it.
    std::nth_element(texels.begin(), darker, texels.end(), [](QRgb a, QRgb b) { return qGray(a) < qGray(b); });
    int red = 0, green = 0, blue = 0;
    for (auto texel = texels.begin(); texel != darker; ++texel) {
        red += qRed(*texel);
        green += qGreen(*texel);
        blue += qBlue(*texel);
    }
    const int n = int(darker - texels.begin());
    return QColor(red / n, green / n, blue / n);
}

// Source over, both premultiplied.
inline quint32 byteMul(quint32 x, quint32 a)
{
    // Scales all four channels by a/255, two at a time: the mask leaves 8 free bits beside each,
    // so products do not run into each other. A channel of 200 with a = 128 gives 25600, then
    // 25600 + 100 + 128 = 25828, and the high byte is 100.
    quint32 t = (x & 0xFF00FF) * a;
    t = ((t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    x = ((x >> 8) & 0xFF00FF) * a;
    x = (x + ((x >> 8) & 0xFF00FF) + 0x800080) & 0xFF00FF00;
    return x | t;
}

} // namespace

// Writes the Earth and then its rim into the canvas. Both rely on m_lookup and m_rim having been
// built for this view, which compose() sees to first.
void SoftwareGlobeView::sampleEarth(const Canvas &canvas)
{
    const auto *texels = reinterpret_cast<const quint32 *>(m_texture.constBits());
    quint32 *pixels = canvas.pixels;
    const qsizetype stride = canvas.stride;
    m_lookup.sample(texels, m_centre.longitude, pixels, stride);
    // The rim, smoothing the sampled edge with a thin glow of air; a stroked
    // ellipse would cost more than the whole Earth.
    // The rim's pixels lie on the disc's edge, a few on each row: each row is
    // asked for a stretch ahead, or every few pixels would wait for memory.
    constexpr size_t kAhead = 32;
    for (size_t i = 0; i < m_rim.size(); ++i) {
        if (i + kAhead < m_rim.size()) {
            const RimPixel &ahead = m_rim[i + kAhead];
            __builtin_prefetch(pixels + ahead.y * stride + ahead.x, 1);
        }
        const RimPixel &rim = m_rim[i];
        // The glow is already multiplied by its alpha, so it is simply added. With alpha 102 a red
        // of 100 is scaled by 153/255 to 60, and the glow's red of 62 makes it 122.
        quint32 &pixel = pixels[rim.y * stride + rim.x];
        // Past the disc nothing is sampled: in the still picture the glow
        // goes over the clear view (the last frame's glow is there), straight
        // into a window over what lies below the globe.
        pixel = rim.outside && canvas.still ? rim.glow : rim.glow + byteMul(pixel, 255 - rim.alpha);
    }
}

// Stands in for the Earth on the first frame, so something shows before the costlier lookup is
// built. It draws into m_still and then queues the real frame.
void SoftwareGlobeView::paintPlainDisc(const GlobeProjection &view)
{
    m_still.fill(Qt::transparent);
    m_stillPins.clear();
    // Made for the Earth's first frame, whatever the view is by then.
    m_lookup = {};
    QPainter painter(&m_still);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(seaColour(m_texture));
    painter.drawEllipse(view.discCentre(), view.radius(), view.radius());
    painter.end();
    if (m_earthQueued)
        return;
    // Repaints that come before the timer fires must not queue further calls.
    m_earthQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_earthWaits = false;
        // Nothing in the key changes when the wait ends, so without this reset paintFrame() would
        // go on showing the plain disc.
        m_stillKey.reset();
        update();
    });
}

// Makes the still picture as large as the widget, one pixel to each widget unit. On a new size the
// pin areas and the lookup go too, as they describe the old picture. An empty widget gives a null
// image, which paintFrame() tests for.
void SoftwareGlobeView::prepareStill()
{
    if (m_still.size() == size())
        return;
    m_still = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_still.fill(Qt::transparent);
    m_stillPins.clear();
    m_lookup = {};
}

// The stride is counted in pixels, not bytes, as in directCanvas(), so compose() can treat both
// canvases alike.
SoftwareGlobeView::Canvas SoftwareGlobeView::stillCanvas()
{
    return {reinterpret_cast<quint32 *>(m_still.bits()), m_still.bytesPerLine() / 4, true};
}

// Gives the window's own pixels when writing them by hand has the same effect as painting would;
// otherwise nothing, and the frame goes through the still picture.
std::optional<SoftwareGlobeView::Canvas> SoftwareGlobeView::directCanvas(QPainter &painter) const
{
    // Direct writing bypasses the painter, so its opacity and composition mode must be the plain
    // ones. While the Earth waits, the disc is painted into m_still, so that canvas is needed.
    if (!m_directFrames || m_earthWaits || painter.opacity() < 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    auto *image = static_cast<QImage *>(engine->paintDevice());
    // One widget unit has to be one image pixel, and each pixel a 32-bit word laid out as the pin
    // pictures are.
    if (image->devicePixelRatio() != 1.0
        || (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32))
        return std::nullopt;
    // A shift by whole pixels is the one transform that can be followed. A widget at 40, 10
    // passes; one at 40.5, 10, or scaled or turned, does not.
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate || device.dx() != std::round(device.dx())
        || device.dy() != std::round(device.dy()))
        return std::nullopt;
    const QRect area = rect().translated(int(device.dx()), int(device.dy()));
    // Only pixels this paint may change: the picture, the update region and
    // the painter's own clip.
    QRegion allowed = engine->systemClip().isEmpty() ? QRegion(image->rect()) : engine->systemClip();
    allowed &= image->rect();
    if (painter.hasClipping())
        allowed &= device.map(painter.clipRegion());
    // compose() does no clipping beyond the widget's own edges, so the whole widget must be open
    // to writing. A partial repaint therefore takes the still picture.
    if (!(QRegion(area) - allowed).isEmpty())
        return std::nullopt;
    const qsizetype stride = image->bytesPerLine() / 4;
    // Points at the widget's own top left pixel, so compose() can use widget coordinates on either
    // canvas.
    auto *origin = reinterpret_cast<quint32 *>(image->bits()) + area.top() * stride + area.left();
    return Canvas{origin, stride, false};
}

// Builds one frame: the Earth, then pins from bottom to top, then badges. Hovered and selected
// pins are left out and listed in m_onTop for paintFrame(), so a pulse tick can redraw them
// without composing again.
void SoftwareGlobeView::compose(const GlobeProjection &view, const Canvas &canvas)
{
    const double r = view.radius();
    // The disc with a margin of two pixels, enough for the rim's 1.6.
    const QRect disc
        = QRectF(view.discCentre() - QPointF(r, r), QSizeF(2 * r, 2 * r)).toAlignedRect().adjusted(-2, -2, 2, 2)
        & rect();
    if (m_earthWaits) {
        // directCanvas() refuses while the Earth waits, so the canvas is the still picture here.
        paintPlainDisc(view);
        m_discRect = disc;
    } else {
        if (!m_lookup.matches(view, m_texture.size())) {
            // The order matters: buildRim() reads the spans this call produces. The still picture
            // is cleared because the old disc may reach where the new one does not.
            m_lookup.build(view, m_texture.size());
            m_still.fill(Qt::transparent);
            m_stillPins.clear();
            buildRim(view);
            m_discRect = disc;
        }
        if (canvas.still) {
            // The pins of the last picture go; the Earth below them is sampled anew.
            for (const QRect &pin : m_stillPins) {
                // Pins can hang over the disc's edge, where sampling writes nothing, so their old
                // pixels have to be cleared by hand.
                for (int y = pin.top(); y <= pin.bottom(); ++y)
                    std::fill_n(canvas.pixels + y * canvas.stride + pin.left(), pin.width(), 0u);
            }
            m_stillPins.clear();
        }
        sampleEarth(canvas);
    }
    // Starts at the disc and is widened by each pin drawn, so that paintFrame() copies just the
    // part that holds something.
    if (canvas.still)
        m_stillRect = m_discRect;

    // Top to bottom: a pin each of whose rows is under solid pixels of pins
    // drawn above it is not drawn at all.
    const std::vector<Shown> shown = shownPins(view);
    // Rounded up to whole words: a width of 64 needs one for each row, 65 needs two.
    const int words = (width() + 63) / 64;
    m_cover.assign(shown.empty() ? 0 : size_t(words) * size_t(height()), 0);
    struct Drawn
    {
        int index;
        QPoint topLeft;
        bool onTop;
    };
    std::vector<Drawn> drawn;
    // Runs down from the topmost pin; testing before the decrement keeps the unsigned counter from
    // passing zero.
    for (size_t k = shown.size(); k-- > 0;) {
        Placed &placed = m_items[size_t(shown[k].index)];
        const bool emphasised = placed.item.pin.selected || placed.item.id == m_hovered;
        // Called even for pins that turn out hidden, since their runs are needed for the test. It
        // also leaves the picture on the item, where the drawing below picks it up.
        const PinPicture &pin = pinPicture(placed, emphasised);
        // Rounded to whole pixels, so the picture can be copied pixel for pixel instead of being
        // resampled.
        const QPoint topLeft(clampedRound<int>(shown[k].at.x() - pin.image.width() / 2.0),
            clampedRound<int>(shown[k].at.y() - pin.image.height() / 2.0));
        const int y0 = std::max(0, topLeft.y()), y1 = std::min(height(), topLeft.y() + pin.image.height());
        const auto clipped = [&](const PinPicture::Run &run) {
            // Moves a run into widget coordinates and cuts it at the edges. In a widget 300 wide,
            // a pin at 290 with the run 20 to 30 gives 310 to 300, which counts as empty.
            return std::pair{std::max(0, topLeft.x() + run.from), std::min(width(), topLeft.x() + run.to)};
        };
        bool hidden = true;
        for (int y = y0; hidden && y < y1; ++y) {
            const auto [from, to] = clipped(pin.visible[size_t(y - topLeft.y())]);
            hidden = allSet(m_cover.data() + size_t(y) * size_t(words), from, to);
        }
        // A hidden pin loses its badge as well, since badges are gathered from the drawn list.
        if (hidden)
            continue;
        // Adds the pin's solid pixels after its own test, so it cannot hide itself; half-clear
        // pixels hide nothing.
        for (int y = y0; y < y1; ++y) {
            const auto [from, to] = clipped(pin.opaque[size_t(y - topLeft.y())]);
            if (from < to)
                setAll(m_cover.data() + size_t(y) * size_t(words), from, to);
        }
        drawn.push_back({shown[k].index, topLeft, emphasised});
    }
    m_pinsDrawn = int(drawn.size());

    // Bottom to top into the canvas, source over.
    m_onTop.clear();
    const qsizetype stride = canvas.stride;
    quint32 *pixels = canvas.pixels;
    const auto blit = [&](const PinPicture &pin, QPoint topLeft) {
        const QRect area = QRect(topLeft, pin.image.size()) & rect();
        if (area.isEmpty())
            return;
        if (canvas.still) {
            m_stillPins.push_back(area);
            m_stillRect |= area;
        }
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const size_t row = size_t(y - topLeft.y());
            const int left = topLeft.x();
            const int from = std::max(area.left(), left + pin.visible[row].from);
            const int to = std::min(area.right() + 1, left + pin.visible[row].to);
            // The solid middle of the row is copied; only its edges blend.
            const int solidFrom = std::clamp(left + pin.opaque[row].from, from, to);
            const int solidTo = std::clamp(left + pin.opaque[row].to, solidFrom, to);
            // Shifted back by left, so source and target share the same x.
            const auto *src = reinterpret_cast<const quint32 *>(pin.image.constScanLine(int(row))) - left;
            quint32 *dst = pixels + y * stride;
            const auto blend = [&](int x0, int x1) {
                for (int x = x0; x < x1; ++x) {
                    const quint32 s = src[x];
                    const quint32 alpha = s >> 24;
                    if (alpha == 255)
                        dst[x] = s;
                    else if (alpha)
                        dst[x] = s + byteMul(dst[x], 255 - alpha);
                }
            };
            // With left at 10, a visible run of 2 to 30 and an opaque run of 5 to 25, pixels 12 to
            // 14 blend, 15 to 34 are copied and 35 to 39 blend.
            blend(from, solidFrom);
            std::copy(src + solidFrom, src + solidTo, dst + solidFrom);
            blend(solidTo, to);
        }
    };
    // The list runs from top to bottom, so it is read backwards to put lower pins down first.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        if (it->onTop) {
            m_onTop.push_back({it->index, QPointF(it->topLeft)});
            continue;
        }
        blit(*m_items[size_t(it->index)].picture, it->topLeft);
    }

    // The count badges lie over every pin, so none is half hidden under a
    // neighbour; from the top down, a badge that would overlap one above it
    // (or the hovered or picked pin's, drawn with its pin) is left out, so no
    // count is ever written over another.
    std::vector<QRect> taken;
    // Plain pointers will do: the items hold the pictures, and nothing replaces one before the
    // last badge is drawn.
    std::vector<std::pair<const PinPicture *, QPoint>> badges;
    for (const Drawn &d : drawn) {
        const PinPicture &pin = *m_items[size_t(d.index)].picture;
        if (!pin.badge)
            continue;
        const QRect at(d.topLeft + pin.badgeAt, pin.badge->image.size());
        if (std::any_of(taken.begin(), taken.end(), [&](const QRect &r) { return r.intersects(at); }))
            continue;
        // Noted for pins in m_onTop too, so other badges keep clear of theirs even though those
        // are not drawn here.
        taken.push_back(at);
        if (!d.onTop)
            badges.emplace_back(pin.badge.get(), at.topLeft());
    }
    for (auto it = badges.rbegin(); it != badges.rend(); ++it)
        blit(*it->first, it->second);
}

// Composes a new picture when something in the key changed, else reuses the last one, then paints
// what changes more often: emphasised pins, focus ring and labels.
void SoftwareGlobeView::paintFrame(QPainter &painter)
{
    const GlobeProjection view = projection();
    const StillKey key{size(), m_zoom, m_centre, m_pan, m_hovered, m_generation};
    const ViewKey shown{size(), m_zoom, m_centre, m_pan};
    // Compares geometry alone, so a hover or a new photo does not count as moving. A moving view
    // draws straight to the window, as its picture would be used once; the first repaint after it
    // settles composes the still picture, which later pulse ticks reuse.
    const bool moved = m_lastView != shown;
    m_lastView = shown;
    if (m_stillKey != key) {
        prepareStill();
        // A widget without area has no picture to draw into.
        if (m_still.isNull())
            return;
        const std::optional<Canvas> direct = moved ? directCanvas(painter) : std::nullopt;
        m_lastFrameDirect = direct.has_value();
        if (direct) {
            // The still picture keeps what it held, but no longer for this view.
            compose(view, *direct);
            m_stillKey.reset();
        } else {
            compose(view, stillCanvas());
            m_stillKey = key;
            painter.drawImage(m_stillRect.topLeft(), m_still, m_stillRect);
        }
    } else {
        m_lastFrameDirect = false;
        painter.drawImage(m_stillRect.topLeft(), m_still, m_stillRect);
    }

    // The hovered and selected pins, and their labels as plain text under them.
    for (const Shown &s : m_onTop) {
        const Placed &placed = m_items[size_t(s.index)];
        if (placed.item.pin.selected && !placed.item.temperature) {
            // The picked pin glows with the pulse, as on the flat map.
            const GlobePinLook &look = placed.item.pin;
            const QImage *photo = look.photoUrl && !look.photoUrl->isEmpty() ? photoFor(*look.photoUrl) : nullptr;
            // Painted live on each frame instead of from the cached picture, because the pulse
            // level changes between frames.
            cellOf(placed.item, false).paint(painter, s.at, photo, m_pulse->level());
        } else if (placed.picture) {
            painter.drawImage(s.at, placed.picture->image);
            if (placed.picture->badge)
                painter.drawImage(s.at + QPointF(placed.picture->badgeAt), placed.picture->badge->image);
        }
    }
    // No ring is drawn when the widget has lost the focus or the focused pin is beyond the
    // horizon.
    if (hasFocus() && m_keys.focused()) {
        if (const std::optional<QPointF> at = itemPosition(*m_keys.focused())) {
            const double r = outerDiameter(false) / 2.0;
            paintPinFocusRing(painter, QRectF(at->x() - r, at->y() - r, 2 * r, 2 * r));
        }
    }
    if (m_onTop.empty())
        return;
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // A second pass, so that no emphasised pin is painted over another one's label.
    for (const Shown &s : m_onTop) {
        const Placed &placed = m_items[size_t(s.index)];
        if (placed.item.label.isEmpty() || !placed.picture)
            continue;
        const QPointF centre = s.at + QPointF(placed.picture->image.width(), placed.picture->image.height()) / 2;
        const QString text = metrics.elidedText(placed.item.label, Qt::ElideRight, 220);
        const double w = metrics.horizontalAdvance(text) + 12;
        // Six pixels of padding on each side and three above and below, starting four pixels under
        // the edge of an emphasised pin, the size of those listed here.
        const QRectF box(centre.x() - w / 2, centre.y() + outerDiameter(true) / 2.0 + 4, w, metrics.height() + 6);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(8, 24, 40, 200));
        painter.drawRoundedRect(box, 6, 6);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
        painter.restore();
    }
}

// Works out once for each lookup which pixels lie near the disc's edge and how strongly each
// glows, so that a frame just has to blend the list.
void SoftwareGlobeView::buildRim(const GlobeProjection &view)
{
    constexpr quint32 kAirGlow = 0xFF9AD8FF;
    m_rim.clear();
    const double r = view.radius();
    const double cx = view.discCentre().x(), cy = view.discCentre().y();
    // The glow fades evenly to nothing over 1.6 pixels on either side of the edge. On the edge its
    // alpha is 0.55 * 255, cut to 140; at 0.8 pixels away it is 70.
    constexpr double band = 1.6;
    constexpr double strength = 0.55;
    const int top = std::max(0, clampedRound<int>(std::floor(cy - r - band)));
    const int bottom = std::min(height() - 1, clampedRound<int>(std::ceil(cy + r + band)));
    const auto &spans = m_lookup.spans();
    auto span = spans.begin();
    for (int y = top; y <= bottom; ++y) {
        // One walk through the spans serves all rows, which relies on their coming in rising y.
        while (span != spans.end() && span->y < y)
            ++span;
        // The pixels sampled on this row, the end excluded. A row without a span gets an empty
        // range, so all its rim pixels count as outside.
        const std::pair<int, int> sampled
            = span != spans.end() && span->y == y ? std::pair{span->x0, span->x1} : std::pair{0, 0};
        const double dy = y + 0.5 - cy;
        // Half the row's width at the outer and inner edge of the band. On the middle row of a
        // disc of radius 100 these are about 101.6 and 98.4; inner is zero on rows that miss the
        // inner circle.
        const double outer = std::sqrt(std::max(0.0, (r + band) * (r + band) - dy * dy));
        const double inner = std::sqrt(std::max(0.0, (r - band) * (r - band) - dy * dy));
        const auto run = [&](double from, double to) {
            for (int x = std::max(0, clampedRound<int>(std::floor(from)));
                 x <= std::min(width() - 1, clampedRound<int>(std::ceil(to))); ++x) {
                const double d = std::abs(std::hypot(x + 0.5 - cx, dy) - r);
                const double alpha = std::clamp(1.0 - d / band, 0.0, 1.0) * strength;
                if (alpha > 0) {
                    const quint32 a = quint8(alpha * 255);
                    m_rim.push_back({y, x, quint8(a), x < sampled.first || x >= sampled.second, byteMul(kAirGlow, a)});
                }
            }
        };
        run(cx - outer, cx - inner);
        // An ordinary row has a left and a right arc. Near the top and bottom the first run
        // already reaches the centre, so the other half starts one pixel after it: with cx at 50,
        // the first ends at 50 and the second begins at 51. A pixel listed twice would get the
        // glow twice.
        if (inner > 0)
            run(cx + inner, cx + outer);
        else if (cx + outer > std::ceil(cx - inner))
            run(std::ceil(cx - inner) + 1, cx + outer);
    }
}

void SoftwareGlobeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFrame(painter);
}

// Called on every move without a button, so an unchanged id must cost nothing. The id is part of
// the still picture's key, so a change composes a new one.
void SoftwareGlobeView::setHovered(const QString &id)
{
    if (id == m_hovered)
        return;
    m_hovered = id;
    setCursor(id.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void SoftwareGlobeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    stopTurn();
    m_keys.clear();
    m_pressed = true;
    m_dragging = false;
    // A right-button or Shift drag moves the globe across the view instead of turning it.
    m_panning = event->button() == Qt::RightButton || (event->modifiers() & Qt::ShiftModifier);
    // Position, centre and pan at the press. The drag is worked out from these, so rounding in
    // single moves does not add up.
    m_pressPos = event->position();
    m_pressCentre = m_centre;
    m_pressPan = m_pan;
    event->accept();
}

void SoftwareGlobeView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        setHovered(itemAt(event->position()));
        return;
    }
    const QPointF delta = event->position() - m_pressPos;
    // An offset of 3, 2 is 3.6 pixels and still a tap; 3, 3 is 4.2 and starts a drag. Once
    // started, the drag goes on even if the pointer comes back.
    if (!m_dragging && std::hypot(delta.x(), delta.y()) < kGlobeTapSlop)
        return;
    m_dragging = true;
    setHovered({});
    if (m_panning) {
        m_pan = m_pressPan + delta;
        update();
        return;
    }
    // Pixels divided by the radius give the angle in radians: 30 pixels on a radius of 300 is 0.1,
    // or 5.7 degrees. The lower bound keeps a vanishing globe from dividing by zero.
    const double radius = std::max(1.0, projection().radius());
    // The surface follows the pointer, so the centre moves the other way: a drag to the right
    // takes it west, a drag down takes it north.
    setCentre({m_pressCentre.latitude + delta.y() / radius / kDegree,
        m_pressCentre.longitude - delta.x() / radius / kDegree});
}

void SoftwareGlobeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    // A right button press that did not move ends here without a signal.
    const bool tap = !m_dragging && event->button() == Qt::LeftButton;
    m_dragging = false;
    event->accept();
    if (!tap)
        return;
    // Pins come before the ground below them, and a point beside the sphere has no place to give,
    // so it counts as space.
    const QString hit = itemAt(event->position());
    if (!hit.isEmpty()) {
        emit m_controller.itemTapped(hit);
        return;
    }
    if (const auto place = projection().unproject(event->position()))
        emit m_controller.globeTapped(*place);
    else
        emit m_controller.spaceTapped();
}

void SoftwareGlobeView::wheelEvent(QWheelEvent *event)
{
    const int angle = event->angleDelta().y();
    // A purely sideways scroll is passed on, so a parent can use it.
    if (angle == 0) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_zoomAnimation)
        m_zoomAnimation->stop();
    stopTurn();
    // As maps on the desktop do, the place under the pointer stays under it:
    // the globe turns by what the zoom moved it. Beside the sphere the zoom
    // keeps the centre.
    const QPointF pointer = event->position();
    // Must be read before the zoom changes, as it is the place to be held still.
    const std::optional<LatLng> under = projection().unproject(pointer);
    // One notch of 120 adds 0.25; a touchpad step of 30 adds 0.0625.
    applyZoom(m_zoom + angle / 120.0 * kZoomPerNotch);
    if (!under)
        return;
    // The turn that brings the point back is found in a few steps: each one
    // lands closer, the orthographic view being smooth near the point.
    for (int step = 0; step < 4; ++step) {
        // Zooming out can leave the pointer beside the sphere; the centre then stays as far as it
        // has come.
        const std::optional<LatLng> now = projection().unproject(pointer);
        if (!now)
            return;
        // If the pointer was over latitude 40 and is now over 38, the centre moves 2 degrees
        // north.
        const double dLat = under->latitude - now->latitude;
        const double dLon = shortestTurn(now->longitude, under->longitude);
        if (std::abs(dLat) < 1e-7 && std::abs(dLon) < 1e-7)
            return;
        setCentre({m_centre.latitude + dLat, m_centre.longitude + dLon});
    }
}

// Lists the pins the keyboard can reach, with their spoken names, in reading order rather than
// drawing order.
QList<FocusablePin> SoftwareGlobeView::focusablePins() const
{
    QList<FocusablePin> pins;
    const GlobeProjection view = projection();
    const QRectF area(rect());
    const double r = outerDiameter(false) / 2.0;
    for (const Shown &s : shownPins(view)) {
        const Placed &placed = m_items[size_t(s.index)];
        if (placed.item.temperature)
            continue;
        const QRectF at(s.at.x() - r, s.at.y() - r, 2 * r, 2 * r);
        // shownPins() allows for the emphasised size, so a pin whose resting size lies wholly
        // outside the widget is dropped here.
        if (!area.intersects(at))
            continue;
        const QString name = placed.item.spokenName.isEmpty() ? placed.item.label : placed.item.spokenName;
        pins.append({placed.item.id, name, at});
    }
    sortPinsForReading(pins);
    return pins;
}

// Sends the same signal as a click. The key is looked up first, as the items may have been
// replaced since the caller got it.
void SoftwareGlobeView::activatePin(const QString &key)
{
    if (m_byId.contains(key))
        emit m_controller.itemTapped(key);
}

void SoftwareGlobeView::keyPressEvent(QKeyEvent *event)
{
    // A key that m_keys does not take goes to the base class, which leaves it for the parent.
    if (m_keys.handleKey(event, *this, [this] { emit selectionDismissed(); })) {
        announcePinFocus(this, *this);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Coming in with Shift+Tab is passed to m_keys as going backwards, and any reason other than Tab
// leaves its state as it is.
void SoftwareGlobeView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The ring is the keyboard's: a click that gives the focus shows none.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_keys.enter(focusablePins(), event->reason() == Qt::BacktabFocusReason);
    announcePinFocus(this, *this);
}

void SoftwareGlobeView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // The ring depends on hasFocus(), so a repaint is what removes it.
    update();
}

// When step() finds no further pin it returns false, and the base class then moves the focus to
// another widget.
bool SoftwareGlobeView::focusNextPrevChild(bool next)
{
    // Tab walks the pins first, then leaves the globe.
    if (hasFocus() && m_keys.step(focusablePins(), next)) {
        announcePinFocus(this, *this);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void SoftwareGlobeView::leaveEvent(QEvent *event)
{
    // No move arrives once the pointer is outside, so the last pin would otherwise stay hovered.
    setHovered({});
    QWidget::leaveEvent(event);
}

void SoftwareGlobeView::changeEvent(QEvent *event)
{
    // The count on a pin is set in the view's font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}
