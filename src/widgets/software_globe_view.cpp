#include "widgets/software_globe_view.h"

#include "l10n/ui_copy.h"
#include "widgets/remote_photo.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
// A press that moves less than this is a tap.
constexpr double kTapSlop = 4.0;
// Pins are tested against a grid of cells this wide: a pin whose square is
// wholly under opaque pins drawn above it is not drawn at all.
constexpr int kCoverCell = 4;
constexpr quint32 kPinFill = 0xFF163044;
constexpr quint32 kGold = 0xFFE8B86D;
constexpr quint32 kGoldSelected = 0xFFFFD27A;
// Wheel: one notch (120) zooms by a quarter step.
constexpr double kZoomPerNotch = 0.25;
constexpr int kMaxCachedPins = 4000;

double shortestTurn(double from, double to)
{
    double delta = std::fmod(to - from, 360.0);
    if (delta > 180.0)
        delta -= 360.0;
    else if (delta < -180.0)
        delta += 360.0;
    return delta;
}

double wrapLongitude(double degrees)
{
    if (degrees >= -180.0 && degrees < 180.0)
        return degrees;
    double lon = std::fmod(degrees + 180.0, 360.0);
    if (lon < 0)
        lon += 360.0;
    return lon - 180.0;
}

int outerDiameter(bool emphasised)
{
    return (emphasised ? SoftwareGlobeView::pinPhotoEmphasised : SoftwareGlobeView::pinPhoto)
        + 2 * SoftwareGlobeView::pinRing;
}

} // namespace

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

QImage SoftwareGlobeView::earthTexture()
{
    static const QImage earth
        = QImage(QStringLiteral(":/assets/globe/earth-day.jpg")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return earth;
}

SoftwareGlobeView::SoftwareGlobeView(QWidget *parent, QImage texture)
    : QWidget(parent)
    , m_controller(this)
    , m_texture(texture.isNull() ? earthTexture() : texture.convertToFormat(QImage::Format_ARGB32_Premultiplied))
{
    setObjectName(QStringLiteral("globe-view"));
    setAccessibleName(UiCopy::t("globeDiveSites"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_spinTimer.setTimerType(Qt::PreciseTimer);
    m_spinTimer.setInterval(16);
    connect(&m_spinTimer, &QTimer::timeout, this, [this] {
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

void SoftwareGlobeView::setAnimationsEnabled(bool on)
{
    m_animations = on;
}

GlobeProjection SoftwareGlobeView::projection() const
{
    return GlobeProjection(size(), m_zoom, m_centre, m_pan);
}

void SoftwareGlobeView::replaceItems(const QList<GlobeItem> &items)
{
    std::vector<Placed> placed;
    placed.reserve(items.size());
    for (const GlobeItem &item : items)
        placed.push_back({item, GlobePoint::of(item.position)});
    std::stable_sort(placed.begin(), placed.end(),
        [](const Placed &a, const Placed &b) { return a.item.style.order < b.item.style.order; });
    m_items = std::move(placed);
    m_byId.clear();
    m_byId.reserve(qsizetype(m_items.size()));
    for (int i = 0; i < int(m_items.size()); ++i)
        m_byId.insert(m_items[size_t(i)].item.id, i);
    if (!m_hovered.isEmpty() && !m_byId.contains(m_hovered))
        m_hovered.clear();
    update();
}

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
    centre.latitude = std::clamp(centre.latitude, -89.0, 89.0);
    centre.longitude = wrapLongitude(centre.longitude);
    if (centre == m_centre)
        return;
    m_centre = centre;
    update();
}

void SoftwareGlobeView::setZoom(double zoom, bool animate)
{
    zoom = std::clamp(zoom, GlobeView::minZoom, GlobeView::maxZoom);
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
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { applyZoom(v.toDouble()); });
    m_zoomAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SoftwareGlobeView::stopTurn()
{
    if (m_turnAnimation)
        m_turnAnimation->stop();
}

void SoftwareGlobeView::turnTo(LatLng position, bool animate, std::optional<int> ms, std::optional<QEasingCurve> curve)
{
    stopTurn();
    const int duration = ms.value_or(defaultTurnMs);
    if (!animate || !m_animations || duration <= 0) {
        setCentre(position);
        return;
    }
    const LatLng from = m_centre;
    const double dLat = std::clamp(position.latitude, -89.0, 89.0) - from.latitude;
    const double dLon = shortestTurn(from.longitude, position.longitude);
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    animation->setEasingCurve(curve.value_or(QEasingCurve(QEasingCurve::InOutCubic)));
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

std::vector<SoftwareGlobeView::Shown> SoftwareGlobeView::shownPins(const GlobeProjection &view) const
{
    std::vector<Shown> shown;
    const double reach = outerDiameter(true) / 2.0;
    const QRectF area = QRectF(rect()).adjusted(-reach, -reach, reach, reach);
    int hovered = -1;
    for (int i = 0; i < int(m_items.size()); ++i) {
        const Placed &placed = m_items[size_t(i)];
        const GlobeScreenPoint at = view.project(placed.point);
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

QString SoftwareGlobeView::itemAt(QPointF point) const
{
    const std::vector<Shown> shown = shownPins(projection());
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const Placed &placed = m_items[size_t(it->index)];
        const bool emphasised = placed.item.pin.selected || placed.item.id == m_hovered;
        const double radius = outerDiameter(emphasised) / 2.0;
        const QPointF d = point - it->at;
        if (d.x() * d.x() + d.y() * d.y() <= radius * radius)
            return placed.item.id;
    }
    return {};
}

const QImage *SoftwareGlobeView::photoFor(const QString &url)
{
    auto found = m_photos.find(url);
    if (found == m_photos.end()) {
        auto *chain = new RemotePhotoChain(url, pinPhotoEmphasised, this);
        connect(chain, &RemotePhotoChain::changed, this, qOverload<>(&QWidget::update));
        found = m_photos.insert(url, chain);
    }
    const QImage &picture = (*found)->picture();
    return picture.isNull() ? nullptr : &picture;
}

const QImage &SoftwareGlobeView::pinImage(const Placed &placed, bool hovered)
{
    const GlobePinLook &look = placed.item.pin;
    const bool emphasised = look.selected || hovered;
    const QImage *photo = look.photoUrl && !look.photoUrl->isEmpty() ? photoFor(*look.photoUrl) : nullptr;
    const quint32 ring = look.gold ? (look.selected ? kGoldSelected : kGold) : look.ringColor;
    const QString key = look.photoUrl.value_or(QString()) + QLatin1Char('|') + (photo ? u'p' : u'-')
        + (emphasised ? u'e' : u'-') + QString::number(ring, 16) + QLatin1Char('|') + QString::number(look.count);
    const auto found = m_pins.constFind(key);
    if (found != m_pins.cend())
        return *found;
    if (m_pins.size() > kMaxCachedPins)
        m_pins.clear();

    const int outer = outerDiameter(emphasised);
    const int inner = outer - 2 * pinRing;
    QImage image(outer, outer, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ring));
    p.drawEllipse(QRectF(0, 0, outer, outer));
    const QRectF inside(pinRing, pinRing, inner, inner);
    QPainterPath clip;
    clip.addEllipse(inside);
    if (photo) {
        p.setClipPath(clip);
        CoverPicture(*photo).draw(p, inside);
        p.setClipping(false);
    } else {
        p.setBrush(QColor::fromRgba(kPinFill));
        p.drawEllipse(inside);
        p.setBrush(QColor::fromRgba(ring | 0xFF000000));
        const double dot = inner * 0.3;
        p.drawEllipse(inside.center(), dot / 2, dot / 2);
    }
    if (look.count > 1) {
        const QString text = look.count > 999 ? QStringLiteral("999+") : QString::number(look.count);
        QFont font = this->font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        const double w = std::max(16.0, QFontMetricsF(font).horizontalAdvance(text) + 8);
        const QRectF badge(outer - w, 0, w, 16);
        p.setBrush(QColor(0xE5, 0x39, 0x35));
        p.drawRoundedRect(badge, 8, 8);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, text);
    }
    p.end();
    return *m_pins.insert(key, image);
}

void SoftwareGlobeView::paintFrame(QPainter &painter)
{
    const GlobeProjection view = projection();
    if (m_frame.size() != size()) {
        m_frame = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_frame.fill(Qt::transparent);
    }
    if (!m_lookup.matches(view, m_texture.size())) {
        m_lookup.build(view, m_texture.size());
        m_frame.fill(Qt::transparent);
        m_sampledLongitude.reset();
        buildRim(view);
        const double r = view.radius();
        m_discRect = QRectF(view.discCentre() - QPointF(r, r), QSizeF(2 * r, 2 * r)).toAlignedRect() & rect();
    }
    if (!m_frame.isNull()) {
        // A frame that only moved pins or the pointer keeps the Earth it has.
        if (m_sampledLongitude != m_centre.longitude) {
            m_lookup.sample(reinterpret_cast<const quint32 *>(m_texture.constBits()), m_centre.longitude,
                reinterpret_cast<quint32 *>(m_frame.bits()), m_frame.bytesPerLine() / 4);
            m_sampledLongitude = m_centre.longitude;
            // The rim, smoothing the sampled edge with a thin glow of air; a
            // stroked ellipse would cost more than the whole Earth.
            auto *pixels = reinterpret_cast<quint32 *>(m_frame.bits());
            for (const RimPixel &rim : m_rim) {
                const quint32 a = rim.alpha, keep = 255 - a;
                const quint32 d = pixels[rim.offset];
                const auto mix = [&](int shift, quint32 glow) {
                    return ((((d >> shift) & 0xFF) * keep + glow * a + 127) / 255) << shift;
                };
                pixels[rim.offset] = mix(24, 255) | mix(16, 0x9A) | mix(8, 0xD8) | mix(0, 0xFF);
            }
        }
        painter.drawImage(m_discRect.topLeft(), m_frame, m_discRect);
    }

    const std::vector<Shown> shown = shownPins(view);
    // Top to bottom: a pin whose whole square is under opaque pins is skipped.
    const int columns = width() / kCoverCell + 1;
    const int rows = height() / kCoverCell + 1;
    m_cover.assign(size_t(columns) * size_t(rows), 0);
    std::vector<char> draw(shown.size(), 0);
    for (size_t k = shown.size(); k-- > 0;) {
        const Placed &placed = m_items[size_t(shown[k].index)];
        const bool emphasised = placed.item.pin.selected || placed.item.id == m_hovered;
        const double half = outerDiameter(emphasised) / 2.0;
        const QPointF c = shown[k].at;
        const int cx0 = std::max(0, int(std::floor((c.x() - half) / kCoverCell)));
        const int cy0 = std::max(0, int(std::floor((c.y() - half) / kCoverCell)));
        const int cx1 = std::min(columns - 1, int(std::floor((c.x() + half) / kCoverCell)));
        const int cy1 = std::min(rows - 1, int(std::floor((c.y() + half) / kCoverCell)));
        bool hidden = true;
        for (int y = cy0; hidden && y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x)
                if (!m_cover[size_t(y) * size_t(columns) + size_t(x)]) {
                    hidden = false;
                    break;
                }
        if (hidden)
            continue;
        draw[k] = 1;
        const double solid = half - 1.5;
        for (int y = cy0; y <= cy1; ++y) {
            const double top = y * kCoverCell - c.y(), bottom = top + kCoverCell;
            const double dy = std::max(std::abs(top), std::abs(bottom));
            for (int x = cx0; x <= cx1; ++x) {
                const double left = x * kCoverCell - c.x(), right = left + kCoverCell;
                const double dx = std::max(std::abs(left), std::abs(right));
                if (dx * dx + dy * dy <= solid * solid)
                    m_cover[size_t(y) * size_t(columns) + size_t(x)] = 1;
            }
        }
    }
    int drawn = 0;
    for (size_t k = 0; k < shown.size(); ++k) {
        if (!draw[k])
            continue;
        const Placed &placed = m_items[size_t(shown[k].index)];
        const QImage &pin = pinImage(placed, placed.item.id == m_hovered);
        painter.drawImage(
            QPointF(std::round(shown[k].at.x() - pin.width() / 2.0), std::round(shown[k].at.y() - pin.height() / 2.0)),
            pin);
        ++drawn;
    }
    m_pinsDrawn = drawn;

    // Labels of the selected and hovered pins, as plain text under the pin.
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (const Shown &s : shown) {
        const Placed &placed = m_items[size_t(s.index)];
        if (placed.item.label.isEmpty() || !(placed.item.pin.selected || placed.item.id == m_hovered))
            continue;
        const QString text = metrics.elidedText(placed.item.label, Qt::ElideRight, 220);
        const double w = metrics.horizontalAdvance(text) + 12;
        const QRectF box(s.at.x() - w / 2, s.at.y() + outerDiameter(true) / 2.0 + 4, w, metrics.height() + 6);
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

void SoftwareGlobeView::buildRim(const GlobeProjection &view)
{
    m_rim.clear();
    const double r = view.radius();
    const double cx = view.discCentre().x(), cy = view.discCentre().y();
    constexpr double band = 1.6;
    constexpr double strength = 0.55;
    const int stride = int(m_frame.bytesPerLine() / 4);
    const int top = std::max(0, int(std::floor(cy - r - band)));
    const int bottom = std::min(height() - 1, int(std::ceil(cy + r + band)));
    for (int y = top; y <= bottom; ++y) {
        const double dy = y + 0.5 - cy;
        const double outer = std::sqrt(std::max(0.0, (r + band) * (r + band) - dy * dy));
        const double inner = std::sqrt(std::max(0.0, (r - band) * (r - band) - dy * dy));
        const auto run = [&](double from, double to) {
            for (int x = std::max(0, int(std::floor(from))); x <= std::min(width() - 1, int(std::ceil(to))); ++x) {
                const double d = std::abs(std::hypot(x + 0.5 - cx, dy) - r);
                const double alpha = std::clamp(1.0 - d / band, 0.0, 1.0) * strength;
                if (alpha > 0)
                    m_rim.push_back({y * stride + x, quint8(alpha * 255)});
            }
        };
        run(cx - outer, cx - inner);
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
    m_pressed = true;
    m_dragging = false;
    // A right-button or Shift drag moves the globe across the view instead of turning it.
    m_panning = event->button() == Qt::RightButton || (event->modifiers() & Qt::ShiftModifier);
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
    if (!m_dragging && std::hypot(delta.x(), delta.y()) < kTapSlop)
        return;
    m_dragging = true;
    setHovered({});
    if (m_panning) {
        m_pan = m_pressPan + delta;
        update();
        return;
    }
    const double radius = std::max(1.0, projection().radius());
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
    const bool tap = !m_dragging && event->button() == Qt::LeftButton;
    m_dragging = false;
    event->accept();
    if (!tap)
        return;
    const QString hit = itemAt(event->position());
    if (!hit.isEmpty()) {
        emit m_controller.itemTapped(hit);
        return;
    }
    if (const auto place = projection().unproject(event->position()))
        emit m_controller.globeTapped(*place);
}

void SoftwareGlobeView::wheelEvent(QWheelEvent *event)
{
    const int angle = event->angleDelta().y();
    if (angle == 0) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_zoomAnimation)
        m_zoomAnimation->stop();
    applyZoom(m_zoom + angle / 120.0 * kZoomPerNotch);
}

void SoftwareGlobeView::leaveEvent(QEvent *event)
{
    setHovered({});
    QWidget::leaveEvent(event);
}
