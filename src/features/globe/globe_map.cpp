#include "features/globe/globe_map.h"

#include "l10n/ui_copy.h"
#include "map/basemap_tiles.h"
#include "map/marker_clusters.h"
#include "widgets/map_temp_dots.h"
#include "widgets/map_tiles.h"

#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace {

// A press that moves less than this is a click, not a drag.
constexpr double kMapTapSlop = 4.0;

// Labels and buddy names come from the server: a tooltip that Qt would take
// for rich text is handed over escaped, so it shows as typed.
QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

GlobeFlatMap::GlobeFlatMap(LatLng centre, int initialZoom, MapPins::LayerColour layerColour, SignInClock &clock,
    NetworkImageLoader &loader, QWidget *parent)
    : QWidget(parent)
    , m_camera(centre, initialZoom, clock)
    , m_stage(new QWidget(this))
    , m_tiles(new ScaledOsmTiles(loader, m_stage))
    , m_dots(new MapTempDots(m_stage))
    , m_pins(new MapPins(std::move(layerColour), clock, m_stage))
    , m_attribution(new QLabel(UiCopy::t("globeMapAttribution"), this))
{
    // The pins are reached with the keyboard too, and named to a screen reader;
    // before the first question about the widget, whose answer is kept.
    installPinMapAccessible();
    setObjectName(QStringLiteral("globe-flat-map"));
    setAccessibleName(UiCopy::t("map"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setFocusPolicy(Qt::StrongFocus);
    m_stage->setObjectName(QStringLiteral("globe-flat-map-layers"));

    // The credit: small light text with a soft dark shadow, readable on land
    // and sea alike, and it never takes a click or a drag from the map.
    m_attribution->setObjectName(QStringLiteral("globe-flat-map-attribution"));
    m_attribution->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont small = m_attribution->font();
    small.setPixelSize(10);
    m_attribution->setFont(small);
    QPalette ink = m_attribution->palette();
    ink.setColor(QPalette::WindowText, QColor::fromRgba(0xDDFFFFFF));
    m_attribution->setPalette(ink);
    auto *shadow = new QGraphicsDropShadowEffect(m_attribution);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 138));
    m_attribution->setGraphicsEffect(shadow);

    connect(&m_camera, &FlatMapCamera::redrawn, this, [this] {
        placeLayers();
        refreshLayers();
    });
    connect(&m_camera, &FlatMapCamera::panned, this, &GlobeFlatMap::placeLayers);
    connect(&m_camera, &FlatMapCamera::viewChanged, this, &GlobeFlatMap::viewChanged);
    connect(&m_camera, &FlatMapCamera::zoomLevelChanged, this, [this](int level) {
        // The page's answer to this report, handed back before the next
        // frame, is its echo: no animation follows from it.
        QPointer self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->m_camera.frameDrawn();
        });
        emit zoomLevelChanged(level);
    });
    connect(&m_camera, &FlatMapCamera::zoomOutPastMin, this, [this] {
        // A pinch that zooms out of the map ends here: the rest of it goes to
        // the globe, and a map still in gesture mode would ignore every move
        // the app makes until the next drag.
        if (m_pinchScale) {
            m_pinchScale.reset();
            m_pinchLeft = true;
            m_camera.scaleEnd();
        }
        emit zoomOutPastMin();
    });
    connect(m_pins, &MapPins::pinTapped, this, &GlobeFlatMap::pinTapped);

    placeLayers();
}

void GlobeFlatMap::setAnimationsEnabled(bool on)
{
    m_camera.setAnimationsEnabled(on);
    m_pins->setAnimationsEnabled(on);
}

void GlobeFlatMap::setView(LatLng centre, int zoom)
{
    m_camera.setCentreInput(centre);
    m_camera.setZoomInput(zoom);
}

void GlobeFlatMap::setMarkers(
    QList<GlobeMarker> markers, std::optional<QString> selectedSiteId, QSet<QString> wishListSiteIds)
{
    m_markers = std::move(markers);
    m_selectedSiteId = std::move(selectedSiteId);
    m_wishListSiteIds = std::move(wishListSiteIds);
    if (m_camera.viewSize().width() > 0)
        m_pins->setView(m_camera.centre(), m_camera.zoom(), m_markers, m_selectedSiteId, m_wishListSiteIds);
}

void GlobeFlatMap::setTemperature(QList<GlobeTempCell> cells, int days, QString bandLabel)
{
    m_cells = std::move(cells);
    m_days = days;
    m_bandLabel = std::move(bandLabel);
    if (m_camera.viewSize().width() > 0)
        m_dots->setView(m_camera.centre(), m_camera.zoom(), m_cells, m_days, m_bandLabel);
}

bool GlobeFlatMap::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const MapPins::Placed *pin = m_pins->pinAt(m_pins->mapFrom(this, help->pos())))
            QToolTip::showText(help->globalPos(), plainToolTip(pin->cell.toolTip()), this);
        else
            QToolTip::hideText();
        return true;
    }
    case QEvent::NativeGesture: {
        // A touchpad's pinch: one scale gesture of two pointers.
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        const QPointF at = gesture->position();
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinchLeft = false;
            m_pinchScale = 1.0;
            m_camera.scaleStart();
            return true;
        case Qt::ZoomNativeGesture:
            if (m_pinchLeft)
                return true;
            if (!m_pinchScale) {
                m_pinchScale = 1.0;
                m_camera.scaleStart();
            }
            *m_pinchScale *= 1.0 + gesture->value();
            m_camera.scaleUpdate(2, at, QPointF(), *m_pinchScale);
            return true;
        case Qt::EndNativeGesture:
            m_pinchLeft = false;
            if (m_pinchScale) {
                m_pinchScale.reset();
                m_camera.scaleEnd();
            }
            return true;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void GlobeFlatMap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(backgroundColour));
}

void GlobeFlatMap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A size the camera does not take (nothing to draw) keeps the last one.
    if (m_camera.setViewSize(QSizeF(size())))
        return;
    placeLayers();
}

void GlobeFlatMap::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The pointer took over from the keyboard: its ring goes.
    if (m_keys.focused()) {
        m_keys.clear();
        showFocusRing();
    }
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position();
    m_lastAt = m_pressAt;
}

void GlobeFlatMap::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF at = event->position();
    if (!m_dragging) {
        const QPointF moved = at - m_pressAt;
        if (std::hypot(moved.x(), moved.y()) < kMapTapSlop)
            return;
        m_dragging = true;
        m_camera.scaleStart();
    }
    m_camera.scaleUpdate(1, at, at - m_lastAt, 1.0);
    m_lastAt = at;
}

void GlobeFlatMap::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_pressed = false;
    if (!m_dragging) {
        if (!m_pins->tapAt(m_pins->mapFrom(this, event->position())))
            emit mapTapped();
        return;
    }
    m_dragging = false;
    const QPointF at = event->position();
    if (at != m_lastAt)
        m_camera.scaleUpdate(1, at, at - m_lastAt, 1.0);
    m_camera.scaleEnd();
}

void GlobeFlatMap::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The second press of a double click: no drag or tap follows from it.
    m_pressed = false;
    m_dragging = false;
    m_camera.doubleTapDown(event->position());
    m_camera.doubleTap();
}

void GlobeFlatMap::wheelEvent(QWheelEvent *event)
{
    // Scroll distance in logical pixels, positive scrolling down: a touchpad
    // gives pixels, a mouse wheel notches of 120 that count as 100 pixels.
    const QPoint pixels = event->pixelDelta();
    const double dy
        = !pixels.isNull() ? -double(pixels.y()) : -event->angleDelta().y() / 120.0 * FlatMapCamera::wheelNotchPixels;
    if (dy == 0) {
        event->ignore();
        return;
    }
    event->accept();
    m_camera.wheel(dy, event->position());
}

QList<FocusablePin> GlobeFlatMap::focusablePins() const
{
    QList<FocusablePin> pins;
    const QRectF view(rect());
    const QPointF offset = m_pins->mapTo(this, QPoint());
    for (const MapPins::Placed &placed : m_pins->cells()) {
        const QRectF at = MapPins::pinRectOf(placed).translated(offset);
        if (!view.intersects(at))
            continue;
        pins.append({placed.cell.marker()->siteId, pinSpokenName(placed.cell.marker()), at});
    }
    sortPinsForReading(pins);
    return pins;
}

void GlobeFlatMap::activatePin(const QString &key)
{
    for (const MapPins::Placed &placed : m_pins->cells()) {
        if (placed.cell.marker()->siteId == key) {
            // A copy: the pick lays the pins out anew.
            const GlobeMarker marker = placed.cell.marker();
            emit pinTapped(marker);
            return;
        }
    }
}

void GlobeFlatMap::showFocusRing()
{
    m_pins->setFocusRing(hasFocus() ? m_keys.focused() : std::nullopt);
    announcePinFocus(this, *this);
}

void GlobeFlatMap::keyPressEvent(QKeyEvent *event)
{
    if (m_keys.handleKey(event, *this, [this] { emit mapTapped(); })) {
        showFocusRing();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GlobeFlatMap::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The ring is the keyboard's: a click that gives the focus shows none.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_keys.enter(focusablePins(), event->reason() == Qt::BacktabFocusReason);
    showFocusRing();
}

void GlobeFlatMap::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    showFocusRing();
}

bool GlobeFlatMap::focusNextPrevChild(bool next)
{
    // Tab walks the pins first, then leaves the map.
    if (hasFocus() && m_keys.step(focusablePins(), next)) {
        showFocusRing();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void GlobeFlatMap::placeLayers()
{
    const QRect stage
        = rect().adjusted(-layerMargin, -layerMargin, layerMargin, layerMargin).translated(m_camera.pan().toPoint());
    if (m_stage->geometry() != stage) {
        const bool resized = m_stage->size() != stage.size();
        m_stage->setGeometry(stage);
        if (resized) {
            const QRect layers(QPoint(), stage.size());
            m_tiles->setGeometry(layers);
            m_dots->setGeometry(layers);
            m_pins->setGeometry(layers);
        }
    }
    m_attribution->adjustSize();
    m_attribution->move(10, height() - 8 - m_attribution->height());
    m_attribution->raise();
}

void GlobeFlatMap::refreshLayers()
{
    if (m_camera.viewSize().width() <= 0)
        return;
    const LatLng centre = m_camera.centre();
    const double zoom = m_camera.zoom();
    m_tiles->setView(centre, m_camera.tileLevel(), m_camera.tileScale(), m_camera.fadingLevel());
    m_dots->setView(centre, zoom, m_cells, m_days, m_bandLabel);
    m_pins->setView(centre, zoom, m_markers, m_selectedSiteId, m_wishListSiteIds);
}
