/*
 * Shows a trip's pins and the route through them on a map that can be dragged and zoomed, or a
 * short text when there are no pins. The preview computes a centre and zoom from the pins and
 * hands them to the tile map, which keeps one widget per pin. Input changes only the centre, zoom
 * or pan; relayout() then derives tiles, route points and pin places from them, and paintEvent()
 * draws what it left behind. A drag gathers in a pixel offset that is later folded into the
 * centre.
 */
#include "widgets/trip_map_preview.h"

#include "api/http_api.h"
#include "data/checked_round.h"
#include "data/run_detached.h"
#include "l10n/ui_copy.h"
#include "map/basemap_tiles.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/compact_globe_pin.h"
#include "widgets/icon_button.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/network_image_loader.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const QColor kSurface = QColor::fromRgb(0xFFE8C07A);
constexpr int kRadius = 16;
// Compared with the squared length of the pan, 256 * 256, which saves a square root.
constexpr double kFoldPan = 65536; // a pan longer than 256 px folds into the centre

int clampZoom(int zoom)
{
    return std::clamp(zoom, TripMapTiles::kMinZoom, TripMapTiles::kMaxZoom);
}

} // namespace

// Picks the centre and zoom that a set of pins starts with. Without pins the default fit comes
// back. A given centre counts only when both coordinates are there; otherwise the mean of the pins
// is used.
TripMapFit tripMapFit(
    const QList<TripMapPin> &pins, std::optional<double> centreLatitude, std::optional<double> centreLongitude)
{
    TripMapFit fit;
    if (pins.isEmpty())
        return fit;
    double minLat = pins.first().latitude, maxLat = minLat;
    double minLng = pins.first().longitude, maxLng = minLng;
    double sumLat = 0, sumLng = 0;
    for (const TripMapPin &pin : pins) {
        minLat = std::min(minLat, pin.latitude);
        maxLat = std::max(maxLat, pin.latitude);
        minLng = std::min(minLng, pin.longitude);
        maxLng = std::max(maxLng, pin.longitude);
        sumLat += pin.latitude;
        sumLng += pin.longitude;
    }
    if (centreLatitude && centreLongitude)
        fit.centre = {*centreLatitude, *centreLongitude};
    else
        fit.centre = {sumLat / double(pins.size()), sumLng / double(pins.size())};
    // The wider of the two extents, in degrees, picks the zoom. A single pin has span 0 and gets
    // 12; pins at latitudes 10.00 and 10.05 with equal longitudes have span 0.05 and get 11.
    const double span = std::max(maxLat - minLat, maxLng - minLng);
    if (span < 0.02)
        fit.zoom = 12;
    else if (span < 0.08)
        fit.zoom = 11;
    else if (span < 0.3)
        fit.zoom = 9;
    else if (span < 1.2)
        fit.zoom = 8;
    else
        fit.zoom = 7;
    return fit;
}

// ---- A pin ----

TripGlobePin::TripGlobePin(
    TripMapPin pin, double size, HttpKestrovaneApi *api, std::optional<QString> token, QWidget *parent)
    : QWidget(parent)
    , m_pin(std::move(pin))
    , m_size(size)
    , m_api(api)
    , m_token(std::move(token))
{
    // Presses pass through to the map, so a drag can start on a pin.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget is 16 px larger than the nominal size: 28 gives a side of 44, 32 gives 48.
    const int side = clampedRound<int>(std::ceil(size + 16));
    setFixedSize(side, side);
    rebuild();
    loadThumb();
}

// Reuses the widget for another pin or another state of the same one. The covers must be compared
// before m_pin is overwritten. Fetched bytes belong to the old cover, so they go only when the
// cover changes; otherwise they stay and nothing is fetched again.
void TripGlobePin::setPin(TripMapPin pin, double size)
{
    const bool newCover = pin.coverUrl != m_pin.coverUrl;
    m_pin = std::move(pin);
    m_size = size;
    const int side = clampedRound<int>(std::ceil(size + 16));
    setFixedSize(side, side);
    if (newCover)
        m_bytes.clear();
    rebuild();
    if (newCover)
        loadThumb();
}

// Replaces the inner pin as a whole from m_pin, m_size and m_bytes, so it has to run after a
// change to one of them. Fetched bytes win over an address.
void TripGlobePin::rebuild()
{
    delete m_compact;
    const std::optional<QString> mediaId = m_pin.coverUrl ? logbookPhotoMediaId(*m_pin.coverUrl) : std::nullopt;
    // A media content address is never loaded by address: it needs the
    // account's token, which outside addresses must never see.
    std::optional<QString> photoUrl;
    if (m_pin.coverUrl && !mediaId && m_bytes.isEmpty())
        photoUrl = m_pin.coverUrl;
    const bool photo = !m_bytes.isEmpty() || (photoUrl && !photoUrl->trimmed().isEmpty());
    const bool surface = m_pin.kind == QLatin1String("surface");
    std::optional<QByteArray> bytes;
    if (!m_bytes.isEmpty())
        bytes = m_bytes;
    m_compact = new CompactGlobePin(photoUrl, bytes, m_pin.onSelectedDay, m_size, surface ? kSurface : kTeal,
        surface ? MaterialIcon::wbSunny : MaterialIcon::scubaDiving, this);
    m_compact->move(0, 0);
    m_compact->show();
    // The name tells whether there is a picture source, not whether the picture has loaded.
    setObjectName((photo ? QStringLiteral("trip-map-pin-photo:") : QStringLiteral("trip-map-pin-fallback:"))
        + QString::number(m_pin.latitude) + u',' + QString::number(m_pin.longitude));
}

// Fetches only covers that are media content; rebuild() passes other addresses on to the inner
// pin. Without a token or an API the pin stays on its icon.
void TripGlobePin::loadThumb()
{
    const std::optional<QString> mediaId = m_pin.coverUrl ? logbookPhotoMediaId(*m_pin.coverUrl) : std::nullopt;
    if (!mediaId || !m_token || m_token->isEmpty() || !m_api)
        return;
    // The pin may be deleted while the request runs, so the coroutine checks this pointer before
    // it touches the pin.
    QPointer<TripGlobePin> self(this);
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine's frame, while captures would die with the lambda object when loadThumb() returns.
    auto fetch
        = [](QPointer<TripGlobePin> self, HttpKestrovaneApi *api, QString token, QString mediaId) -> QCoro::Task<void> {
        try {
            const std::optional<QByteArray> bytes
                = co_await api->getMediaBytes(std::move(token), std::move(mediaId), QStringLiteral("thumb"));
            if (!self || !bytes || bytes->isEmpty())
                co_return;
            self->m_bytes = *bytes;
            self->rebuild();
        } catch (...) {
            // The pin keeps its icon.
        }
    };
    runDetached(fetch(self, m_api, *m_token, *mediaId));
}

// ---- The map ----

TripMapTiles::TripMapTiles(LatLng centre, int startZoom, QList<TripMapPin> pins, HttpKestrovaneApi *api,
    std::optional<QString> token, QWidget *parent)
    : QWidget(parent)
    , m_center(centre)
    , m_startZoom(startZoom)
    , m_zoom(clampZoom(startZoom))
    , m_pins(std::move(pins))
    , m_api(api)
    , m_token(std::move(token))
    , m_attribution(new QLabel(this))
    , m_zoomPanel(nullptr)
    , m_zoomIn(new IconButton(MaterialIcon::add, 6))
    , m_zoomOut(new IconButton(MaterialIcon::remove, 6))
{
    setObjectName(QStringLiteral("trip-map"));
    setCursor(Qt::OpenHandCursor);
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    m_attribution->setObjectName(QStringLiteral("trip-map-attribution"));
    m_attribution->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont small = m_attribution->font();
    small.setPixelSize(9);
    m_attribution->setFont(small);
    m_attribution->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 217); background: transparent;"));
    auto *shadow = new QGraphicsDropShadowEffect(m_attribution);
    shadow->setColor(QColor(0, 0, 0, 138));
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 0);
    m_attribution->setGraphicsEffect(shadow);

    auto *panel = new GlassPanel(12, this);
    panel->setObjectName(QStringLiteral("trip-map-zoom"));
    panel->setRadii(CornerRadii::all(12));
    panel->setFill(QColor::fromRgba(0x9908141F));
    panel->setPadding(QMargins());
    auto *buttons = new QVBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    m_zoomIn->setObjectName(QStringLiteral("trip-map-zoom-in"));
    m_zoomOut->setObjectName(QStringLiteral("trip-map-zoom-out"));
    for (IconButton *button : {m_zoomIn, m_zoomOut}) {
        button->setInk(QColor(Qt::white));
        button->setCursor(Qt::PointingHandCursor);
        // The buttons were made without a parent; the layout gives them to the panel.
        buttons->addWidget(button);
    }
    m_zoomPanel = panel;
    connect(m_zoomIn, &QAbstractButton::clicked, this, [this] { nudge(+1); });
    connect(m_zoomOut, &QAbstractButton::clicked, this, [this] { nudge(-1); });

    // Both calls end in relayout(), which uses the label, the panel and the buttons, so they come
    // after all of these are set up.
    retranslate();
    rebuildPins();
}

// Takes new inputs while keeping what the user did where possible. A new start zoom applies only
// until the user has zoomed by hand. A different centre discards the pan and ends a running drag,
// since the offset was measured from the old centre.
void TripMapTiles::setInputs(LatLng centre, int startZoom, QList<TripMapPin> pins)
{
    if (!m_zoomedByHand && startZoom != m_startZoom)
        m_zoom = clampZoom(startZoom);
    m_startZoom = startZoom;
    if (centre.latitude != m_center.latitude || centre.longitude != m_center.longitude) {
        m_center = centre;
        m_pan = {};
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
    }
    if (pins != m_pins) {
        m_pins = std::move(pins);
        rebuildPins();
    } else {
        // The centre or zoom may have changed even though the pins did not.
        relayout();
    }
}

// Matches widgets to pins by index: surplus widgets are deleted from the end, existing ones get
// the pin now at their place, and missing ones are made.
void TripMapTiles::rebuildPins()
{
    // Pins keep their widgets (and so their photos) in their places.
    while (m_pinWidgets.size() > m_pins.size())
        delete m_pinWidgets.takeLast();
    for (qsizetype i = 0; i < m_pins.size(); ++i) {
        const TripMapPin &pin = m_pins[i];
        const double size = pin.onSelectedDay ? 32 : 28;
        if (i < m_pinWidgets.size()) {
            m_pinWidgets[i]->setPin(pin, size);
            continue;
        }
        auto *widget = new TripGlobePin(pin, size, m_api, m_token, this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        widget->show();
        m_pinWidgets.append(widget);
    }
    // Pins above the tiles and the route, controls above the pins.
    m_attribution->raise();
    m_zoomPanel->raise();
    relayout();
}

// Recomputes all that depends on the size, centre, pan and zoom, and asks for missing tiles. Call
// it after changing one of these; it schedules the repaint itself. The controls are placed before
// the size check, so they are set even when there is no area to fill with tiles.
void TripMapTiles::relayout()
{
    const double w = width();
    const double h = height();
    m_tiles.clear();
    m_positions.clear();
    m_dayPositions.clear();
    const int z = clampZoom(m_zoom);
    m_zoomIn->setEnabled(z < kMaxZoom);
    m_zoomOut->setEnabled(z > kMinZoom);
    const QSize panel = m_zoomPanel->sizeHint();
    m_zoomPanel->setGeometry(int(w) - 8 - panel.width(), int(h) - 8 - panel.height(), panel.width(), panel.height());
    const QSize attribution = m_attribution->sizeHint();
    m_attribution->setGeometry(8, int(h) - 6 - attribution.height(), attribution.width(), attribution.height());
    if (!(w > 0) || !(h > 0)) {
        update();
        return;
    }
    // The world is n tiles wide and high at this zoom, for example 8 at zoom 3.
    const int n = 1 << z;
    const QPointF c = mercatorProject(z, m_center.latitude, m_center.longitude);
    // World pixel at the widget's left edge. Dragging right makes the pan positive and brings in
    // what lies further left: with c.x 1000, width 400 and pan 50 it is 750.
    const double left = c.x() - w / 2 - m_pan.x();
    const double top = c.y() - h / 2 - m_pan.y();
    const int tile = basemap::kTileSize;
    const int firstColumn = clampedRound<int>(std::floor(left / tile));
    const int firstRow = clampedRound<int>(std::floor(top / tile));
    const int columns = clampedRound<int>(std::ceil(w / tile));
    const int rows = clampedRound<int>(std::ceil(h / tile));
    QSet<QUrl> wanted;
    // Covers the window plus a margin of one tile on each side. With rows == 2 the loop visits
    // firstRow - 1 to firstRow + 3, because a window that starts inside a tile touches up to three
    // rows.
    for (int i = 0; i <= rows + 2; ++i) {
        const int row = firstRow + i - 1;
        if (row < 0 || row >= n)
            continue;
        for (int j = 0; j <= columns + 2; ++j) {
            const int column = firstColumn + j - 1;
            // The world repeats sideways, so columns wrap while rows beyond the poles are skipped.
            // The second % is needed because C++ keeps the sign: with n = 4, column -1 gives -1,
            // then 3, then 3.
            const int x = ((column % n) + n) % n;
            Tile t;
            t.zoom = z;
            t.x = x;
            t.row = row;
            // Uses the unwrapped column, so repeated copies of the world lie side by side instead
            // of on top of each other.
            t.topLeft = QPointF(double(column) * tile - left, double(row) * tile - top);
            t.url = QUrl(imageryTileUrl(x, row, z));
            wanted.insert(t.url);
            m_tiles.append(t);
        }
    }
    // Pictures of tiles that left the window go; the loader's cache keeps
    // them for a while should the diver pan back.
    for (auto it = m_images.begin(); it != m_images.end();) {
        if (!wanted.contains(it.key()))
            it = m_images.erase(it);
        else
            ++it;
    }
    // Forgetting tiles outside the window lets them be asked for again when they return. Within
    // the window each address is asked for once, also when it failed.
    m_asked.intersect(wanted);
    m_failed.intersect(wanted);
    NetworkImageLoader &loader = NetworkImageLoader::shared();
    for (const Tile &t : std::as_const(m_tiles)) {
        if (m_asked.contains(t.url))
            continue;
        m_asked.insert(t.url);
        NetworkImageLoader::Request request;
        request.url = t.url;
        request.decodeSize = QSize(tile, tile);
        const QImage cached = loader.cached(request);
        // A cached picture is there for the coming repaint, with no blank tile in between.
        if (!cached.isNull()) {
            m_images.insert(t.url, cached);
            continue;
        }
        const QUrl url = t.url;
        loader.load(request, this, [this, url](const QImage &image) {
            // The tile may have left the window while it was loading; its picture is then not
            // kept.
            if (!m_asked.contains(url))
                return;
            if (image.isNull())
                m_failed.insert(url);
            else
                m_images.insert(url, image);
            update();
        });
    }

    const QSizeF viewport(w, h);
    for (qsizetype i = 0; i < m_pins.size(); ++i) {
        const TripMapPin &pin = m_pins[i];
        // The pan is added here just as it is taken off the tile origin above, so pins and route
        // move with the tiles.
        const QPointF at = mapScreenOffset(m_center, viewport, z, pin.latitude, pin.longitude) + m_pan;
        m_positions.append(at);
        if (pin.onSelectedDay)
            m_dayPositions.append(at);
        // The constructor can get here through retranslate() before the pin widgets exist.
        if (i < m_pinWidgets.size()) {
            TripGlobePin *widget = m_pinWidgets[i];
            widget->move(
                clampedRound<int>(at.x() - widget->width() / 2.0), clampedRound<int>(at.y() - widget->height() / 2.0));
        }
    }
    update();
}

// Draws from the lists that relayout() filled and computes no positions itself. Tiles come first,
// then the whole route, then the selected day's part over it; the pins are child widgets and
// appear on top.
void TripMapTiles::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), QColor::fromRgba(failedColour));
    for (const Tile &t : std::as_const(m_tiles)) {
        const QRectF target(t.topLeft, QSizeF(basemap::kTileSize, basemap::kTileSize));
        const auto image = m_images.constFind(t.url);
        // Tiles still loading and tiles that failed look the same.
        if (image != m_images.constEnd())
            painter.drawImage(target, *image);
        else
            painter.fillRect(target, QColor::fromRgba(failedColour));
    }
    const auto polyline = [&painter](const QList<QPointF> &points, const QColor &colour, double width) {
        QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(points.constData(), int(points.size()));
    };
    if (m_positions.size() > 1)
        polyline(m_positions, QColor(255, 255, 255, 71), 2);
    // A line needs two points. The wide translucent stroke goes first so that the solid one lies
    // on its glow.
    if (m_dayPositions.size() > 1) {
        QColor glow = kTeal;
        glow.setAlphaF(0.45f);
        polyline(m_dayPositions, glow, 7);
        polyline(m_dayPositions, kTeal, 3);
    }
}

void TripMapTiles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TripMapTiles::mousePressEvent(QMouseEvent *event)
{
    // The map takes every press, so a page around it never scrolls while it
    // is dragged.
    event->accept();
    m_lastPress = event->position();
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
}

void TripMapTiles::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dragging)
        return;
    const QPointF delta = event->position() - m_lastPress;
    // Each move adds only the step since the last event, so folding the pan in mid-drag does not
    // make the map jump.
    m_lastPress = event->position();
    m_pan += delta;
    // A pan of (200, 200) has a squared length of 80000 and is folded; (100, 100) gives 20000 and
    // waits for the release.
    if (QPointF::dotProduct(m_pan, m_pan) > kFoldPan)
        commitPan();
    relayout();
}

void TripMapTiles::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dragging)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    commitPan();
    relayout();
}

// Turns the pixel pan into a new centre at the current zoom. A map dragged 50 px to the right has
// its centre 50 px further left, hence the minus. If the point cannot be turned back into
// coordinates, the centre stays and the pan is still cleared.
void TripMapTiles::commitPan()
{
    if (m_pan.isNull())
        return;
    const QPointF world = mercatorProject(m_zoom, m_center.latitude, m_center.longitude);
    if (const std::optional<LatLng> moved = mercatorUnproject(m_zoom, world.x() - m_pan.x(), world.y() - m_pan.y()))
        m_center = *moved;
    m_pan = {};
}

// Shared by the buttons and the wheel. At either end of the zoom range it returns early, without
// marking the zoom as chosen by hand.
void TripMapTiles::nudge(int step)
{
    const int next = clampZoom(m_zoom + step);
    if (next == m_zoom)
        return;
    // Has to come before the zoom changes, because the pan is in pixels of the old zoom.
    commitPan();
    m_zoomedByHand = true;
    m_zoom = next;
    relayout();
}

void TripMapTiles::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // Falls back to the pixel delta when the event carries no vertical angle. Each event moves one
    // zoom level, however large its delta.
    const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
    if (dy == 0)
        return;
    // Wheel up (a positive angle here, a negative scroll delta) zooms in.
    nudge(dy > 0 ? +1 : -1);
}

void TripMapTiles::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void TripMapTiles::retranslate()
{
    m_attribution->setText(UiCopy::t("tripMapAttribution"));
    m_zoomIn->setToolTip(UiCopy::t("zoomIn"));
    m_zoomIn->setAccessibleName(UiCopy::t("zoomIn"));
    m_zoomOut->setToolTip(UiCopy::t("zoomOut"));
    m_zoomOut->setAccessibleName(UiCopy::t("zoomOut"));
    setAccessibleName(UiCopy::t("map"));
    // The attribution's size follows its text, so it must be placed again.
    relayout();
}

// ---- The preview ----

TripMapPreview::TripMapPreview(QList<TripMapPin> pins, int height, std::optional<double> centreLatitude,
    std::optional<double> centreLongitude, HttpKestrovaneApi *api, std::optional<QString> token, QWidget *parent)
    : QWidget(parent)
    , m_height(height)
    , m_api(api)
    , m_token(std::move(token))
{
    setObjectName(QStringLiteral("trip-map-preview"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Needs the layout made above, as setInputs() adds the map or the text to it.
    setInputs(std::move(pins), centreLatitude, centreLongitude);
}

// Leaves exactly one of the map and the empty text in place and nulls the other's pointer, which
// later calls test. An existing map is updated, not replaced, so a zoom chosen by hand and loaded
// pin photos survive; an empty list deletes it and both are lost.
void TripMapPreview::setInputs(
    QList<TripMapPin> pins, std::optional<double> centreLatitude, std::optional<double> centreLongitude)
{
    if (pins.isEmpty()) {
        delete m_map;
        m_map = nullptr;
        if (!m_empty) {
            m_empty = new QLabel(this);
            m_empty->setObjectName(QStringLiteral("trip-map-empty"));
            m_empty->setAlignment(Qt::AlignCenter);
            m_empty->setWordWrap(true);
            m_empty->setTextFormat(Qt::PlainText);
            QFont font = m_empty->font();
            font.setPixelSize(13);
            m_empty->setFont(font);
            layout()->addWidget(m_empty);
            retranslate();
        }
        return;
    }
    delete m_empty;
    m_empty = nullptr;
    // Computed before the pins are moved into the map.
    const TripMapFit fit = tripMapFit(pins, centreLatitude, centreLongitude);
    if (m_map) {
        m_map->setInputs(fit.centre, fit.zoom, std::move(pins));
        return;
    }
    m_map = new TripMapTiles(fit.centre, fit.zoom, std::move(pins), m_api, m_token, this);
    layout()->addWidget(m_map);
}

QSize TripMapPreview::sizeHint() const
{
    return {320, m_height};
}

void TripMapPreview::changeEvent(QEvent *event)
{
    // The palette matters too, because retranslate() also writes the text colour into the style
    // sheet.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
    QWidget::changeEvent(event);
}

void TripMapPreview::retranslate()
{
    // With a map on screen there is nothing to do here; it handles the language change itself.
    if (!m_empty)
        return;
    m_empty->setText(UiCopy::t("tripMapEmpty"));
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.mutedInk.name(QColor::HexArgb)));
}
