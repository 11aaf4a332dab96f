#include "widgets/map_tiles.h"

#include "l10n/ui_copy.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

OsmTileImage::OsmTileImage(int zoom, int x, int y, NetworkImageLoader &loader, QObject *parent)
    : QObject(parent)
{
    setObjectName(MapTilePlacement{zoom, x, y, {}}.key());
    const NetworkImageLoader::Request asked = request(zoom, x, y);
    const QImage known = loader.cached(asked);
    if (!known.isNull()) {
        show(known);
        return;
    }
    loader.load(asked, this, [this](const QImage &image) {
        show(image);
        emit changed();
    });
}

NetworkImageLoader::Request OsmTileImage::request(int zoom, int x, int y)
{
    return {.url = QUrl(basemapTileUrl(x, y, zoom)),
        .decodeSize = QSize(basemap::kTileSize, basemap::kTileSize),
        .headers = {{QByteArrayLiteral("User-Agent"), mapTileUserAgent()}}};
}

void OsmTileImage::show(const QImage &image)
{
    if (image.isNull()) {
        m_state = State::Failed;
        return;
    }
    // Opaque tiles in the screen's own format are copied, not blended.
    m_image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                      : image.convertToFormat(QImage::Format_RGB32);
    m_state = State::Shown;
}

void OsmTileImage::paint(QPainter &painter, const QRectF &target) const
{
    if (m_state == State::Shown)
        painter.drawImage(target, m_image);
    else if (m_state == State::Failed)
        painter.fillRect(target, QColor::fromRgba(failedColour));
}

OsmTileLayer::OsmTileLayer(NetworkImageLoader &loader, QObject *parent)
    : QObject(parent)
    , m_loader(loader)
{ }

void OsmTileLayer::setWindow(LatLng centre, int zoom, QSizeF viewport)
{
    m_placements = mapTileWindow(centre, zoom, viewport);
    m_zoom = m_placements.isEmpty() ? zoom : m_placements.first().zoom;
    QHash<QString, OsmTileImage *> kept;
    for (const MapTilePlacement &p : std::as_const(m_placements)) {
        const QString key = p.key();
        if (kept.contains(key))
            continue; // a narrow world shows a column twice: one picture
        OsmTileImage *tile = m_tiles.take(key);
        if (!tile) {
            tile = new OsmTileImage(p.zoom, p.x, p.y, m_loader, this);
            connect(tile, &OsmTileImage::changed, this, &OsmTileLayer::changed);
        }
        kept.insert(key, tile);
    }
    qDeleteAll(m_tiles);
    m_tiles = std::move(kept);
}

bool OsmTileLayer::complete() const
{
    return std::all_of(m_tiles.cbegin(), m_tiles.cend(),
        [](const OsmTileImage *tile) { return tile->state() == OsmTileImage::State::Shown; });
}

void OsmTileLayer::paint(QPainter &painter, QSizeF viewport, double scale, bool smooth) const
{
    const QPointF middle(viewport.width() / 2, viewport.height() / 2);
    const QRectF visible(QPointF(0, 0), viewport);
    const double side = basemap::kTileSize * scale;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    for (const MapTilePlacement &p : m_placements) {
        QRectF target(middle + (p.topLeft - middle) * scale, QSizeF(side, side));
        if (scale == 1) {
            // Whole pixels at the natural size: a plain copy, and neighbours
            // meet without a seam.
            target.moveTopLeft(QPointF(std::round(target.left()), std::round(target.top())));
        }
        if (!target.intersects(visible))
            continue;
        if (const OsmTileImage *tile = m_tiles.value(p.key()))
            tile->paint(painter, target);
    }
}

ScaledOsmTiles::ScaledOsmTiles(NetworkImageLoader &loader, QWidget *parent)
    : QWidget(parent)
    , m_loader(loader)
    , m_current(new OsmTileLayer(loader, this))
{
    setObjectName(QStringLiteral("osm-tiles"));
    setAccessibleName(UiCopy::t("map"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(m_current, &OsmTileLayer::changed, this, qOverload<>(&QWidget::update));
    m_fallbackTimer.setSingleShot(true);
    m_fallbackTimer.setInterval(fallbackMs);
    connect(&m_fallbackTimer, &QTimer::timeout, this, [this] {
        m_fallbackZoom.reset();
        rebuild();
    });
}

void ScaledOsmTiles::setView(LatLng centre, int tileZoom, double scale, std::optional<int> fallbackZoom)
{
    m_centre = centre;
    m_tileZoom = tileZoom;
    m_scale = scale;
    m_fallbackZoom = fallbackZoom;
    rebuild();
}

void ScaledOsmTiles::setZoom(LatLng centre, double zoom)
{
    const int tileZoom = std::clamp(int(std::floor(zoom)), basemap::kFlatMapMinZoom, basemap::kFlatMapMaxZoom);
    std::optional<int> fallback = m_fallbackZoom;
    if (tileZoom != m_tileZoom) {
        fallback = m_tileZoom;
        m_fallbackTimer.start();
    }
    setView(centre, tileZoom, std::pow(2.0, zoom - tileZoom), fallback);
}

void ScaledOsmTiles::rebuild()
{
    const QSizeF viewport = size();
    m_current->setWindow(m_centre, m_tileZoom, viewport);
    const bool wantsFallback = m_fallbackZoom && *m_fallbackZoom != m_tileZoom;
    if (wantsFallback) {
        if (!m_fallback) {
            m_fallback = new OsmTileLayer(m_loader, this);
            connect(m_fallback, &OsmTileLayer::changed, this, qOverload<>(&QWidget::update));
        }
        m_fallback->setWindow(m_centre, *m_fallbackZoom, viewport);
    } else if (m_fallback) {
        delete m_fallback;
        m_fallback = nullptr;
    }
    update();
}

void ScaledOsmTiles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void ScaledOsmTiles::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF viewport = size();
    // The old zoom's tiles lie under the new ones only where those are still
    // missing: once the new window is whole it covers the view.
    if (m_fallback && !m_current->complete()) {
        const double fallbackScale = std::pow(2.0, m_tileZoom - m_fallback->zoom()) * m_scale;
        m_fallback->paint(painter, viewport, fallbackScale, true);
    }
    m_current->paint(painter, viewport, m_scale, m_scale != 1);
}
