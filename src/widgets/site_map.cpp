/*
 * Keeps a tile map as one painted widget: m_view holds the position, zoom and gesture and says
 * which tiles are needed, rebuild() gets their pictures, placeTiles() turns them into a draw list,
 * and paintEvent() draws that list with the pin and the source line. A tile's key joins these
 * steps and is looked up in m_images, m_failed and m_asked to tell how its load stands. Input
 * handlers change m_view first. A running drag or pinch then only repaints the old list under a
 * transform, while a finished change goes through rebuild(), which also refreshes the buttons and
 * chips.
 */
#include "widgets/site_map.h"

#include "l10n/ui_copy.h"
#include "map/basemap_tiles.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/cached_look.h"
#include "widgets/network_image_loader.h"
#include "widgets/satellite_chip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringBuilder>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace {

constexpr QRgb kPinColour = 0xFFE11D48;
// Both failure colours are opaque, so a failed tile still covers its square and the ground need
// not be painted under it.
constexpr QRgb kSatelliteFailed = 0xFF1A2A1A;
constexpr QRgb kStreetFailed = 0xFF2A6F97;
// A press that moves less than this is a tap, not a drag.
constexpr int kTapSlop = 4;

// Used for both the cache lookup and the load, so the two ask with the same address, decode size
// and headers.
NetworkImageLoader::Request tileRequest(const SiteMapTile &tile)
{
    return {.url = QUrl(tile.url()),
        .decodeSize = QSize(basemap::kTileSize, basemap::kTileSize),
        .headers = {{QByteArrayLiteral("User-Agent"), mapTileUserAgent()}}};
}

// The rounded box behind the zoom buttons.
class ZoomBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
        // The key names both colours that the drawing reads, so a theme change is not served with
        // the old look.
        const QString key = QString::number(surfaces.panelFill.rgba(), 16) % QLatin1Char('|')
            % QString::number(surfaces.panelBorder.rgba(), 16);
        QPainter painter(this);
        m_look.paint(painter, *this, key, [this, &surfaces](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            QColor fill = surfaces.panelFill;
            fill.setAlphaF(0.92);
            p.setPen(QPen(surfaces.panelBorder, 1));
            p.setBrush(fill);
            // The one-pixel pen is centred on the path, so half a pixel of inset keeps the whole
            // border inside the widget.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
            p.setPen(QPen(surfaces.panelBorder, 1));
            // The box is 53 high, so integer division gives 26, just where the upper 26-pixel
            // button ends and the gap begins.
            const int mid = height() / 2;
            p.drawLine(QPointF(0, mid), QPointF(width(), mid));
        });
    }

private:
    CachedLook m_look;
};

// A zoom button: a 16 px accent glyph, at 35 % while it cannot act.
class ZoomButton : public QAbstractButton
{
public:
    ZoomButton(char16_t glyph, QWidget *parent)
        : QAbstractButton(parent)
        , m_glyph(glyph)
    {
        setFixedSize(28, 26);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const bool enabled = isEnabled();
        // Only the enabled state needs to be in the key: the glyph is fixed for a button, and each
        // button has its own m_look.
        m_look.paint(
            painter, *this, enabled ? QStringLiteral("on") : QStringLiteral("off"), [this, enabled](QPainter &p) {
                QColor ink = kTeal;
                if (!enabled)
                    ink.setAlphaF(0.35f);
                p.setPen(ink);
                p.setFont(materialIconFont(16));
                p.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
            });
    }

private:
    char16_t m_glyph;
    CachedLook m_look;
};

// The mean distance of the fingers from their centroid; only the ratio of two spans matters. Two
// fingers 100 px apart give 50, and 200 px apart give 100, a scale of 2. One finger gives 0, as
// does an empty list, which avoids a division by zero.
double touchSpan(const QList<QEventPoint> &points, QPointF centroid)
{
    double sum = 0;
    for (const QEventPoint &p : points)
        sum += QLineF(p.position(), centroid).length();
    return points.isEmpty() ? 0 : sum / double(points.size());
}

QPointF touchCentroid(const QList<QEventPoint> &points)
{
    QPointF sum;
    for (const QEventPoint &p : points)
        sum += p.position();
    return points.isEmpty() ? sum : sum / double(points.size());
}

} // namespace

// A loader passed in is kept by reference, so it must outlive the widget; null picks the shared
// one. m_view reads m_options, not the moved-from parameter, and so relies on m_options being
// declared before it.
SiteMapPreview::SiteMapPreview(
    double latitude, double longitude, SiteMapOptions options, QWidget *parent, NetworkImageLoader *loader)
    : QWidget(parent)
    , m_loader(loader ? *loader : NetworkImageLoader::shared())
    , m_options(std::move(options))
    , m_view(latitude, longitude, m_options.zoom, m_options.interactive)
{
    setObjectName(m_options.mapKey.isEmpty() ? QStringLiteral("site-map") : m_options.mapKey);
    setAttribute(Qt::WA_AcceptTouchEvents, m_options.interactive);
    // With square corners the paint covers every pixel (tiles, or the ground
    // where none lies), so nothing is drawn under it first.
    setAttribute(Qt::WA_OpaquePaintEvent, m_options.borderRadius.value_or(14) <= 0);
    setSizePolicy(QSizePolicy::Expanding, m_options.height > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    if (m_options.height > 0)
        setFixedHeight(m_options.height);
    if (m_options.interactive || m_options.onTap)
        setCursor(m_options.interactive ? Qt::OpenHandCursor : Qt::PointingHandCursor);

    m_zoomBox = new ZoomBox(this);
    m_zoomBox->setObjectName(QStringLiteral("map-zoom-controls"));
    auto *zoomColumn = new QVBoxLayout(m_zoomBox);
    zoomColumn->setContentsMargins(0, 0, 0, 0);
    zoomColumn->setSpacing(0);
    m_zoomIn = new ZoomButton(MaterialIcon::add, m_zoomBox);
    m_zoomIn->setObjectName(QStringLiteral("map-zoom-in"));
    m_zoomOut = new ZoomButton(MaterialIcon::remove, m_zoomBox);
    m_zoomOut->setObjectName(QStringLiteral("map-zoom-out"));
    zoomColumn->addWidget(m_zoomIn);
    zoomColumn->addSpacing(1);
    zoomColumn->addWidget(m_zoomOut);
    // Two buttons of 26 and the gap of 1 make 53.
    m_zoomBox->setFixedSize(28, 53);
    connect(m_zoomIn, &QAbstractButton::clicked, this, [this] {
        if (m_view.zoomStep(+1))
            rebuild();
    });
    connect(m_zoomOut, &QAbstractButton::clicked, this, [this] {
        if (m_view.zoomStep(-1))
            rebuild();
    });

    auto *group = new SatelliteChipGroup(this);
    m_chips = group;
    // The chips start without text; refreshControls() fills in the labels, as it does again after
    // a language change.
    m_satelliteChip = new SatelliteChip(QString(), group);
    m_satelliteChip->setObjectName(QStringLiteral("map-mode-satellite"));
    m_satelliteChip->setOnTap([this] {
        m_view.setSatellite(true);
        rebuild();
    });
    m_streetChip = new SatelliteChip(QString(), group);
    m_streetChip->setObjectName(QStringLiteral("map-mode-osm"));
    m_streetChip->setOnTap([this] {
        m_view.setSatellite(false);
        rebuild();
    });
    group->addChip(m_satelliteChip);
    group->addChip(m_streetChip);

    // No tile is asked for here: Qt sends a resize event before the widget is first shown, and
    // that runs rebuild().
    refreshControls();
}

void SiteMapPreview::setPosition(double latitude, double longitude, int zoom)
{
    m_view.configure(latitude, longitude, zoom);
    rebuild();
}

void SiteMapPreview::setMapHeight(int height)
{
    m_options.height = height;
    if (height > 0)
        setFixedHeight(height);
    else {
        // setFixedHeight() pins both the minimum and the maximum, so both have to be released. The
        // tiles follow through resizeEvent() once the height really changes.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

// The keys date from the last rebuild(), so during a drag they are still those from before it.
QStringList SiteMapPreview::tileKeys() const
{
    QStringList keys;
    for (const SiteMapTile &tile : m_tiles)
        keys.append(tile.key());
    return keys;
}

QSize SiteMapPreview::sizeHint() const
{
    return {400, m_options.height > 0 ? m_options.height : 480};
}

QSize SiteMapPreview::minimumSizeHint() const
{
    return {0, m_options.height > 0 ? m_options.height : 0};
}

// Brings buttons and chips in line with m_view and the current language, so it has to run after
// m_view has changed. The geometry comes last because the new labels decide how wide the chips
// are.
void SiteMapPreview::refreshControls()
{
    m_zoomIn->setEnabled(m_view.canZoomIn());
    m_zoomOut->setEnabled(m_view.canZoomOut());
    m_zoomIn->setToolTip(UiCopy::t("zoomIn"));
    m_zoomIn->setAccessibleName(UiCopy::t("zoomIn"));
    m_zoomOut->setToolTip(UiCopy::t("zoomOut"));
    m_zoomOut->setAccessibleName(UiCopy::t("zoomOut"));
    m_satelliteChip->setLabel(UiCopy::t("satellite"));
    m_satelliteChip->setAccessibleName(UiCopy::t("satellite"));
    m_satelliteChip->setSelected(m_view.satellite());
    m_streetChip->setLabel(UiCopy::t("map"));
    m_streetChip->setAccessibleName(UiCopy::t("map"));
    m_streetChip->setSelected(!m_view.satellite());
    // The labels' widths changed: the group measures its chips again.
    m_satelliteChip->updateGeometry();
    m_streetChip->updateGeometry();
    m_chips->layout()->invalidate();
    // Laid out at once rather than on a later turn of the event loop, as placeControls() sizes and
    // places the group right after.
    m_chips->layout()->activate();
    placeControls();
}

// No layout manages these two, so they are placed by hand after each resize. The chips keep 8 px
// from the right edge: in a map 400 wide, a group of 120 starts at 272.
void SiteMapPreview::placeControls()
{
    const int top = m_options.controlsTop + 8;
    m_zoomBox->move(8, top);
    m_chips->resize(m_chips->sizeHint());
    m_chips->move(width() - 8 - m_chips->width(), top);
}

// Needed after a change of the view or the widget's size, but not during a gesture. It can be
// repeated cheaply, since tiles already held, failed or on their way are not asked for again.
void SiteMapPreview::rebuild()
{
    m_view.setSize(QSizeF(size()));
    m_tiles = m_view.tiles();
    QSet<QString> keep;
    for (const SiteMapTile &tile : std::as_const(m_tiles)) {
        const QString key = tile.key();
        keep.insert(key);
        if (m_images.contains(key) || m_failed.contains(key) || m_asked.contains(key))
            continue;
        const NetworkImageLoader::Request request = tileRequest(tile);
        const QImage known = m_loader.cached(request);
        if (!known.isNull()) {
            m_images.insert(key, known);
            continue;
        }
        // Marked before the load starts: if the answer came at once, marking afterwards would
        // leave the key in m_asked and the tile would not be asked for again.
        m_asked.insert(key);
        // The answer may come after the map has moved on. Its picture is then stored but not
        // drawn, as placeTiles() walks m_tiles only, and the next rebuild() drops it.
        m_loader.load(request, this, [this, key](const QImage &image) {
            m_asked.remove(key);
            if (image.isNull())
                m_failed.insert(key);
            else
                m_images.insert(key, image);
            placeTiles();
            update();
        });
    }
    // Only the window and its ring are kept.
    for (auto it = m_images.begin(); it != m_images.end();)
        it = keep.contains(it.key()) ? std::next(it) : m_images.erase(it);
    // A failed tile is not retried while it stays in the window; forgetting it once it leaves
    // gives it another try when it comes back. m_asked is not trimmed, because those loads still
    // run and their answers remove the keys.
    m_failed.intersect(keep);
    placeTiles();
    refreshControls();
    update();
}

void SiteMapPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void SiteMapPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshControls(); // the chips measure their labels in the font they are shown in
}

void SiteMapPreview::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange)
        refreshControls();
    QWidget::changeEvent(event);
}

// Must run whenever m_tiles, m_images or m_failed changes, since painting reads only the list made
// here. One tile that is loading or has an alpha channel is enough to leave m_drawnBounds empty,
// which makes paintEvent() fill the ground first.
void SiteMapPreview::placeTiles()
{
    m_drawn.clear();
    m_drawn.reserve(m_tiles.size());
    QRectF bounds;
    bool opaque = !m_tiles.isEmpty();
    for (const SiteMapTile &tile : std::as_const(m_tiles)) {
        const QString key = tile.key();
        const QRectF target(tile.topLeft, QSizeF(basemap::kTileSize, basemap::kTileSize));
        if (const auto it = m_images.constFind(key); it != m_images.constEnd()) {
            m_drawn.append({target, *it});
            opaque = opaque && !it->hasAlphaChannel();
        } else if (m_failed.contains(key)) {
            m_drawn.append({target, QImage()});
        } else {
            opaque = false; // still loading: the ground shows there
            continue;
        }
        bounds |= target;
    }
    m_drawnBounds = opaque ? bounds : QRectF();
}

// Works in the widget's coordinates under the transform set by paintEvent(), so the pin moves and
// scales with the tiles during a gesture. A null image in the list means a failed tile, filled in
// the colour of the current mode.
void SiteMapPreview::paintMap(QPainter &painter)
{
    const QColor failed = QColor::fromRgba(m_view.satellite() ? kSatelliteFailed : kStreetFailed);
    for (const DrawnTile &tile : std::as_const(m_drawn)) {
        if (tile.image.isNull())
            painter.fillRect(tile.target, failed);
        else
            painter.drawImage(tile.target, tile.image);
    }
    const QPixmap &pin = m_pin.picture(QString(), QSize(28, 28), devicePixelRatioF(), [](QPainter &look) {
        look.setFont(materialIconFont(28));
        look.setPen(QColor::fromRgba(kPinColour));
        look.drawText(QRectF(0, 0, 28, 28), Qt::AlignCenter, QString(QChar(MaterialIcon::locationOn)));
    });
    // The bottom middle of the 28 px picture lands on the position: an offset of (200, 98) puts
    // its top left at (186, 70).
    painter.drawPixmap(m_view.pinOffset() - QPointF(14, 28), pin);
}

// The source line at the bottom, white over a one-pixel shadow, drawn once
// for its text and width.
const QPixmap &SiteMapPreview::attributionPicture()
{
    const QString text = UiCopy::t(m_view.satellite() ? "mapAttributionImagery" : "globeMapAttribution");
    // Kept at least 1 wide, so a map of 16 px or less does not ask for an empty picture. The
    // height is the 14 px text box plus one row for the shadow.
    const QSize size(std::max(1, width() - 16), 15);
    return m_attribution.picture(text, size, devicePixelRatioF(), [&](QPainter &look) {
        QFont small = font();
        small.setPixelSize(10);
        look.setFont(small);
        const QRectF textBox(0, 0, size.width(), 14);
        look.setPen(QColor(0, 0, 0, 160));
        look.drawText(textBox.translated(0, 1), Qt::AlignLeft | Qt::AlignBottom, text);
        look.setPen(QColor(255, 255, 255, 217));
        look.drawText(textBox, Qt::AlignLeft | Qt::AlignBottom, text);
    });
}

void SiteMapPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal radius = m_options.borderRadius.value_or(14);
    if (radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius, radius);
        painter.setClipPath(clip);
    }
    QTransform gesture;
    if (m_view.gestureActive()) {
        // While a gesture runs the drawn window follows the fingers; the tiles
        // are laid out again when it ends.
        const QPointF start = m_view.startFocal();
        const double scale = m_view.gestureScale();
        // The call made last acts first on a point: it is moved by the start focal, scaled, then
        // moved to the current focal. With start (100, 100), current (120, 100) and scale 2, the
        // point (110, 100) lands at (140, 100), and the map point first under the fingers stays
        // under them.
        gesture.translate(m_view.lastFocal().x(), m_view.lastFocal().y());
        gesture.scale(scale, scale);
        gesture.translate(-start.x(), -start.y());
    }
    // The ground shows only where no tile covers it.
    if (m_drawnBounds.isEmpty() || !gesture.mapRect(m_drawnBounds).contains(QRectF(rect())))
        painter.fillRect(rect(), VelkoSurfaces::target(this).chipFill);
    if (!m_view.hasSize())
        return;
    painter.save();
    // Combined with the painter's own transform instead of replacing it. The save and restore
    // around it keep the source line still while the map moves.
    painter.setTransform(gesture, true);
    paintMap(painter);
    painter.restore();
    painter.drawPixmap(8, height() - 6 - 14, attributionPicture());
}

void SiteMapPreview::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position();
    m_dragging = false;
    // The interactive map waits for the release instead, because a press there may still become a
    // drag.
    if (!m_options.interactive && m_options.onTap) {
        // The static map hears a tap when it goes down.
        const LatLng g = m_view.geoAt(event->position());
        m_options.onTap(g.latitude, g.longitude);
    }
    event->accept();
}

void SiteMapPreview::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_options.interactive || !m_pressAt || !(event->buttons() & Qt::LeftButton) || m_touchPoints >= 2)
        return;
    if (!m_dragging) {
        // The distance is the sum of both axes: 2 across and 1 down make 3, still a tap, while 2
        // and 2 start a drag.
        if ((event->position() - *m_pressAt).manhattanLength() < kTapSlop)
            return;
        m_dragging = true;
        // Starts at the press, not at the current point, so the pixels spent within the slop are
        // not lost and the map does not lag behind the pointer.
        m_view.scaleStart(*m_pressAt);
        setCursor(Qt::ClosedHandCursor);
    }
    m_view.scaleUpdate(event->position(), 1, 1);
    update();
}

void SiteMapPreview::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    if (m_dragging) {
        m_view.scaleUpdate(event->position(), 1, 1);
        // The gesture has to end before rebuild(), so that the tiles are laid out for the settled
        // view and the next paint no longer applies the transform.
        m_view.scaleEnd();
        setCursor(Qt::OpenHandCursor);
        rebuild();
    } else if (m_options.interactive && m_options.onTap) {
        const LatLng g = m_view.geoAt(event->position());
        m_options.onTap(g.latitude, g.longitude);
    }
    m_pressAt.reset();
    m_dragging = false;
}

// Qt sends this in place of the second press, so m_pressAt stays unset and the second release
// returns early: a double-click reports one tap, not two.
void SiteMapPreview::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_options.interactive && event->button() == Qt::LeftButton && m_view.doubleTap(event->position()))
        rebuild();
}

void SiteMapPreview::wheelEvent(QWheelEvent *event)
{
    if (!m_options.interactive) {
        event->ignore(); // the page around it scrolls
        return;
    }
    // Qt counts a turn away from the user (up) as positive.
    const int delta = event->angleDelta().y();
    if (m_view.wheel(-delta, event->position()))
        rebuild();
    // Accepted even when the zoom did not change, so the page around the map does not start to
    // scroll at the end of the range.
    event->accept();
}

bool SiteMapPreview::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        if (!m_options.interactive)
            break;
        auto *touch = static_cast<QTouchEvent *>(event);
        QList<QEventPoint> down;
        // Qt still lists a finger in the event that reports its release; counting it would pull
        // the centroid and span towards a finger that is gone.
        for (const QEventPoint &p : touch->points()) {
            if (p.state() != QEventPoint::Released)
                down.append(p);
        }
        const bool ended = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
        if (ended || down.isEmpty()) {
            if (m_view.gestureActive()) {
                m_view.scaleEnd();
                rebuild();
            }
            m_touchPoints = 0;
            event->accept();
            return true;
        }
        const QPointF focal = touchCentroid(down);
        const int count = int(down.size());
        if (!m_view.gestureActive() || count != m_touchPoints) {
            if (!m_view.gestureActive())
                m_view.scaleStart(focal);
            // A finger added or lifted: the span is measured afresh from the
            // scale reached so far.
            const double span = touchSpan(down, focal);
            // Dividing by the scale reached keeps the map from jumping. If the span grew from 50
            // to 100 the scale is 2; a third finger that makes the span 80 sets the start to 40,
            // and 80 / 40 is 2 again.
            m_touchStartSpan = count >= 2 && span > 0 ? span / m_view.gestureScale() : 0;
            m_touchPoints = count;
        }
        const double span = touchSpan(down, focal);
        // A start span of 0, as with one finger, gives a scale of 1 and avoids the division.
        const double scale = m_touchStartSpan > 0 ? span / m_touchStartSpan : 1;
        m_view.scaleUpdate(focal, scale, count);
        update();
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

MapDiscButton::MapDiscButton(char16_t icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
}

void MapDiscButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Pressed wins over hovered; the alphas make the disc about 59, 53 and 45 % black.
    painter.setBrush(QColor(0, 0, 0, isDown() ? 150 : (underMouse() ? 135 : 115)));
    painter.drawEllipse(QRectF(rect()));
    if (hasFocus()) {
        // White on the dark disc reads over any map.
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 px pen then covers 0.5 to 2.5 px from the edge, inside the disc.
        painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
    painter.setFont(materialIconFont(22));
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, QString(QChar(m_icon)));
}
