#include "features/globe/globe_map.h"

#include "l10n/ui_copy.h"
#include "map/basemap_tiles.h"
#include "widgets/map_temp_dots.h"
#include "widgets/map_tiles.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A press that moves less than this is a click, not a drag.
constexpr double kTapSlop = 4.0;
// A zoom request below kLeaveBelow while the map stands at kLeaveFrom or
// less leaves the map: a little slack either way for wheel steps that do not
// land on whole zooms.
constexpr double kLeaveBelow = 5.96;
constexpr double kLeaveFrom = 6.02;

int wholeZoom(double zoom)
{
    return std::clamp(int(std::lround(zoom)), int(GlobeFlatMap::minZoom), int(GlobeFlatMap::maxZoom));
}

} // namespace

GlobeFlatMap::GlobeFlatMap(
    LatLng centre, int initialZoom, MapPins::LayerColour layerColour, NetworkImageLoader &loader, QWidget *parent)
    : QWidget(parent)
    , m_centre(centre)
    , m_zoom(std::clamp(double(initialZoom), minZoom, maxZoom))
    , m_reportedZoom(initialZoom)
    , m_stage(new QWidget(this))
    , m_tiles(new ScaledOsmTiles(loader, m_stage))
    , m_dots(new MapTempDots(m_stage))
    , m_pins(new MapPins(std::move(layerColour), m_stage))
    , m_attribution(new QLabel(UiCopy::t("globeMapAttribution"), this))
{
    setObjectName(QStringLiteral("globe-flat-map"));
    setAccessibleName(UiCopy::t("map"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_stage->setObjectName(QStringLiteral("globe-flat-map-layers"));

    // The attribution sits on light and dark tiles alike: dark text on a
    // pale plate, and it never takes a click or a drag from the map.
    m_attribution->setObjectName(QStringLiteral("globe-flat-map-attribution"));
    m_attribution->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_attribution->setAutoFillBackground(true);
    m_attribution->setContentsMargins(5, 1, 5, 1);
    QPalette plate = m_attribution->palette();
    plate.setColor(QPalette::Window, QColor(255, 255, 255, 200));
    plate.setColor(QPalette::WindowText, QColor(0x1F, 0x2A, 0x37));
    m_attribution->setPalette(plate);
    QFont small = m_attribution->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    m_attribution->setFont(small);

    connect(m_pins, &MapPins::pinTapped, this, &GlobeFlatMap::pinTapped);

    m_reportTimer.setSingleShot(true);
    m_reportTimer.setInterval(viewReportMs);
    connect(&m_reportTimer, &QTimer::timeout, this, &GlobeFlatMap::reportView);

    placeLayers();
    refreshLayers();
}

void GlobeFlatMap::setMarkers(
    QList<GlobeMarker> markers, std::optional<QString> selectedSiteId, QSet<QString> wishListSiteIds)
{
    m_markers = std::move(markers);
    m_selectedSiteId = std::move(selectedSiteId);
    m_wishListSiteIds = std::move(wishListSiteIds);
    m_pins->setView(m_centre, m_zoom, m_markers, m_selectedSiteId, m_wishListSiteIds);
}

void GlobeFlatMap::setTemperature(QList<GlobeTempCell> cells, int days, QString bandLabel)
{
    m_cells = std::move(cells);
    m_days = days;
    m_bandLabel = std::move(bandLabel);
    m_dots->setView(m_centre, m_zoom, m_cells, m_days, m_bandLabel);
}

void GlobeFlatMap::setCentre(LatLng centre)
{
    m_centre = centre;
    m_pan = {};
    placeLayers();
    refreshLayers();
    m_reportTimer.stop();
    reportView();
}

void GlobeFlatMap::requestZoom(double zoom)
{
    if (!std::isfinite(zoom))
        return;
    if (zoom < kLeaveBelow && m_zoom <= kLeaveFrom) {
        emit zoomOutPastMinimum();
        return;
    }
    const double next = std::clamp(zoom, minZoom, maxZoom);
    if (next == m_zoom)
        return;
    m_zoom = next;
    refreshLayers();
    m_reportTimer.start();
}

void GlobeFlatMap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(backgroundColour));
}

void GlobeFlatMap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLayers();
    refreshLayers();
}

void GlobeFlatMap::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_pressed = true;
    m_dragging = false;
    m_pressGlobal = event->globalPosition();
    m_lastGlobal = m_pressGlobal;
}

void GlobeFlatMap::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF moved = event->globalPosition() - m_pressGlobal;
    if (!m_dragging && std::hypot(moved.x(), moved.y()) < kTapSlop)
        return;
    m_dragging = true;
    m_pan += event->globalPosition() - m_lastGlobal;
    m_lastGlobal = event->globalPosition();
    if (std::hypot(m_pan.x(), m_pan.y()) > panCommitPixels) {
        commitPan();
        m_reportTimer.start();
    } else {
        placeLayers();
    }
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
        emit mapTapped();
        return;
    }
    m_dragging = false;
    m_pan += event->globalPosition() - m_lastGlobal;
    commitPan();
    m_reportTimer.stop();
    reportView();
}

void GlobeFlatMap::wheelEvent(QWheelEvent *event)
{
    const int angle = event->angleDelta().y();
    if (angle == 0) {
        event->ignore();
        return;
    }
    event->accept();
    requestZoom(m_zoom + angle / 120.0 * zoomPerNotch);
    // A touchpad tells when its scroll ends: the view is reported at once.
    if (event->phase() == Qt::ScrollEnd && m_reportTimer.isActive()) {
        m_reportTimer.stop();
        reportView();
    }
}

void GlobeFlatMap::placeLayers()
{
    const QRect stage = rect()
                            .adjusted(-panCommitPixels, -panCommitPixels, panCommitPixels, panCommitPixels)
                            .translated(m_pan.toPoint());
    if (m_stage->geometry() != stage) {
        m_stage->setGeometry(stage);
        const QRect layers(QPoint(), stage.size());
        m_tiles->setGeometry(layers);
        m_dots->setGeometry(layers);
        m_pins->setGeometry(layers);
    }
    m_attribution->adjustSize();
    m_attribution->move(10, height() - 8 - m_attribution->height());
    m_attribution->raise();
}

void GlobeFlatMap::refreshLayers()
{
    if (width() <= 0 || height() <= 0)
        return;
    m_tiles->setZoom(m_centre, m_zoom);
    m_dots->setView(m_centre, m_zoom, m_cells, m_days, m_bandLabel);
    m_pins->setView(m_centre, m_zoom, m_markers, m_selectedSiteId, m_wishListSiteIds);
}

void GlobeFlatMap::commitPan()
{
    const QPointF middle = mercatorProject(m_zoom, m_centre.latitude, m_centre.longitude);
    // Dragging the map east shows what lies west: the centre moves against the pan.
    m_centre = mercatorUnproject(m_zoom, middle.x() - m_pan.x(), middle.y() - m_pan.y());
    m_pan = {};
    placeLayers();
    refreshLayers();
}

void GlobeFlatMap::reportView()
{
    emit viewChanged(m_centre);
    const int whole = wholeZoom(m_zoom);
    if (whole != m_reportedZoom) {
        m_reportedZoom = whole;
        emit integerZoomChanged(whole);
    }
}
