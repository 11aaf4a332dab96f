#include "widgets/map_tiles.h"

#include "data/checked_round.h"
#include "l10n/ui_copy.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Where a tile placed at scale 1 lies when its layer is scaled by scale about
// the viewport's middle.
QRectF scaledTarget(const MapTilePlacement &p, QPointF middle, double scale)
{
    const double side = basemap::kTileSize * scale;
    QRectF target(middle + (p.topLeft - middle) * scale, QSizeF(side, side));
    if (scale == 1) {
        // Whole pixels at the natural size: a plain copy, and neighbours
        // meet without a seam.
        target.moveTopLeft(QPointF(std::round(target.left()), std::round(target.top())));
    }
    return target;
}

// A tile's place in the grid as one number: the window moves on every frame
// of a pan, and its text key costs more to build than the tile to draw.
quint64 tileId(const MapTilePlacement &p)
{
    return quint64(p.zoom) << 48 | quint64(quint32(p.x)) << 24 | quint32(p.y);
}

// The destination pixels whose centres lie in [from, to): first and end.
std::pair<int, int> pixelSpan(double from, double to, int size)
{
    return {
        std::max(0, clampedRound<int>(std::ceil(from - 0.5))), std::min(size, clampedRound<int>(std::ceil(to - 0.5)))};
}

// The picture under a painter when our scaler may write its pixels itself:
// a 32-bit image of the raster engine, shared with no other, while the
// painter blends normally, clips nothing of its own beyond the paint event's
// region, and only moves and scales its drawing alike in both directions
// (the widget's place in the window's backing store, the screen's pixel
// ratio).
QImage *writablePicture(QPainter &painter)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // Writing a shared picture would detach it from the painter's.
    if (!image->isDetached())
        return nullptr;
    if (painter.hasClipping() || painter.opacity() != 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    const QTransform &toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != toDevice.m22() || !(toDevice.m11() > 0))
        return nullptr;
    return image;
}

} // namespace

#if defined(__x86_64__)
namespace {

// A row of destination pixels in groups of four, each group taken from at
// most four neighbouring source pixels: one unaligned load, one byte shuffle
// and one store per group, where a pixel at a time costs three memory
// accesses per pixel. Every row of a tile uses the same plan.
struct ShufflePlan
{
    std::vector<int> bases; // the first source pixel each group loads
    std::vector<std::array<quint8, 16>> masks;
};

// False when a group would need more than four source pixels (a picture
// shrunk to less than about its own size) or the source is too narrow.
bool planShuffle(const std::vector<int> &columns, int sourceWidth, ShufflePlan &plan)
{
    const size_t groups = columns.size() / 4;
    if (sourceWidth < 4)
        return false;
    plan.bases.resize(groups);
    plan.masks.resize(groups);
    for (size_t g = 0; g < groups; ++g) {
        const int base = std::min(columns[4 * g], sourceWidth - 4);
        for (int k = 0; k < 4; ++k) {
            const int offset = columns[4 * g + size_t(k)] - base;
            if (offset < 0 || offset > 3)
                return false;
            for (int byte = 0; byte < 4; ++byte)
                plan.masks[g][size_t(4 * k + byte)] = quint8(4 * offset + byte);
        }
        plan.bases[g] = base;
    }
    return true;
}

__attribute__((target("ssse3"))) void shuffleRow(quint32 *line, const quint32 *from, const ShufflePlan &plan)
{
    const size_t groups = plan.bases.size();
    for (size_t g = 0; g < groups; ++g) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + plan.bases[g]));
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i *>(plan.masks[g].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(line + 4 * g), _mm_shuffle_epi8(pixels, mask));
    }
}

bool canShuffle()
{
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    return ssse3;
}

} // namespace
#endif

void drawScaledNearest(QImage &destination, const QImage &source, const QRectF &target)
{
    drawScaledNearest(destination, source, target, destination.rect());
}

void drawScaledNearest(QImage &destination, const QImage &source, const QRectF &target, const QRect &clip)
{
    Q_ASSERT(destination.depth() == 32 && source.depth() == 32);
    const QRect within = clip & destination.rect();
    auto [x0, x1] = pixelSpan(target.left(), target.right(), destination.width());
    auto [y0, y1] = pixelSpan(target.top(), target.bottom(), destination.height());
    x0 = std::max(x0, within.left());
    x1 = std::min(x1, within.left() + within.width());
    y0 = std::max(y0, within.top());
    y1 = std::min(y1, within.top() + within.height());
    if (x0 >= x1 || y0 >= y1 || source.isNull())
        return;
    const double stepX = source.width() / target.width();
    const double stepY = source.height() / target.height();
    // The source column of each destination column, once for every row.
    thread_local std::vector<int> columns;
    columns.resize(size_t(x1 - x0));
    for (int x = x0; x < x1; ++x)
        columns[size_t(x - x0)] = std::clamp(int((x + 0.5 - target.left()) * stepX), 0, source.width() - 1);
    // Columns the groups of four leave over are copied a pixel at a time.
    size_t pixelByPixelFrom = 0;
#if defined(__x86_64__)
    thread_local ShufflePlan plan;
    const bool shuffled = canShuffle() && planShuffle(columns, source.width(), plan);
    if (shuffled)
        pixelByPixelFrom = plan.bases.size() * 4;
#endif

    uchar *bits = destination.bits();
    const qsizetype stride = destination.bytesPerLine();
    const size_t rowBytes = size_t(x1 - x0) * sizeof(quint32);
    int previousRow = -1;
    const quint32 *previous = nullptr;
    for (int y = y0; y < y1; ++y) {
        quint32 *line = reinterpret_cast<quint32 *>(bits + y * stride) + x0;
        const int row = std::clamp(int((y + 0.5 - target.top()) * stepY), 0, source.height() - 1);
        if (row == previousRow) {
            std::memcpy(line, previous, rowBytes);
        } else {
            const auto *from = reinterpret_cast<const quint32 *>(source.constScanLine(row));
#if defined(__x86_64__)
            if (shuffled)
                shuffleRow(line, from, plan);
#endif
            for (size_t i = pixelByPixelFrom; i < columns.size(); ++i)
                line[i] = from[columns[i]];
        }
        previousRow = row;
        previous = line;
    }
}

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

bool OsmTileImage::opaque() const
{
    return m_state == State::Failed || (m_state == State::Shown && !m_image.hasAlphaChannel());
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
    QHash<quint64, OsmTileImage *> kept;
    m_placed.clear();
    m_placed.reserve(m_placements.size());
    for (const MapTilePlacement &p : std::as_const(m_placements)) {
        const quint64 key = tileId(p);
        OsmTileImage *tile = kept.value(key); // a narrow world shows a column twice: one picture
        if (!tile) {
            tile = m_tiles.take(key);
            if (!tile) {
                tile = new OsmTileImage(p.zoom, p.x, p.y, m_loader, this);
                connect(tile, &OsmTileImage::changed, this, &OsmTileLayer::changed);
            }
            kept.insert(key, tile);
        }
        m_placed.append(tile);
    }
    qDeleteAll(m_tiles);
    m_tiles = std::move(kept);
}

OsmTileImage *OsmTileLayer::tile(const QString &key) const
{
    for (OsmTileImage *tile : m_tiles) {
        if (tile->objectName() == key)
            return tile;
    }
    return nullptr;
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    for (qsizetype i = 0; i < m_placements.size(); ++i) {
        const QRectF target = scaledTarget(m_placements[i], middle, scale);
        if (target.intersects(visible))
            m_placed[i]->paint(painter, target);
    }
}

void OsmTileLayer::paintNearest(QImage &pixels, QSizeF viewport, double scale, QPointF origin, qreal pixelRatio,
    const QRegion &clip, QPainter &painter) const
{
    const QPointF middle(viewport.width() / 2, viewport.height() / 2);
    const QRectF visible(QPointF(0, 0), viewport);
    for (qsizetype i = 0; i < m_placements.size(); ++i) {
        const QRectF target = scaledTarget(m_placements[i], middle, scale);
        if (!target.intersects(visible))
            continue;
        const OsmTileImage &tile = *m_placed[i];
        if (tile.state() == OsmTileImage::State::Shown && !tile.image().hasAlphaChannel()) {
            const QRectF placed(origin + target.topLeft() * pixelRatio, target.size() * pixelRatio);
            for (const QRect &part : clip)
                drawScaledNearest(pixels, tile.image(), placed, part);
        } else if (tile.state() != OsmTileImage::State::Loading) {
            // A translucent picture is laid over what is below, once; the
            // failed square is filled. Both are rare enough for the painter.
            tile.paint(painter, target);
        }
    }
}

bool OsmTileLayer::coversOpaquely(QSizeF viewport, double scale) const
{
    if (m_placements.isEmpty())
        return false;
    // The window is a grid of whole rows and columns, so its bounds are what
    // it covers.
    const QPointF middle(viewport.width() / 2, viewport.height() / 2);
    QRectF covered;
    for (const MapTilePlacement &p : m_placements)
        covered |= scaledTarget(p, middle, scale);
    return covered.contains(QRectF(QPointF(0, 0), viewport))
        && std::all_of(m_placed.cbegin(), m_placed.cend(), [](const OsmTileImage *tile) { return tile->opaque(); });
}

ScaledOsmTiles::ScaledOsmTiles(NetworkImageLoader &loader, QWidget *parent)
    : QWidget(parent)
    , m_loader(loader)
    , m_current(new OsmTileLayer(loader, this))
{
    setObjectName(QStringLiteral("osm-tiles"));
    setAccessibleName(UiCopy::t("map"));
    connect(m_current, &OsmTileLayer::changed, this, &ScaledOsmTiles::tilesChanged);
    m_fallbackTimer.setSingleShot(true);
    m_fallbackTimer.setInterval(fallbackMs);
    connect(&m_fallbackTimer, &QTimer::timeout, this, [this] {
        m_fallbackZoom.reset();
        rebuild();
    });
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(zoomSettleMs);
    connect(&m_settleTimer, &QTimer::timeout, this, [this] {
        m_zooming = false;
        update();
    });
}

void ScaledOsmTiles::setView(LatLng centre, int tileZoom, double scale, std::optional<int> fallbackZoom)
{
    if (m_hasView && (tileZoom != m_tileZoom || scale != m_scale)) {
        m_zooming = true;
        m_settleTimer.start();
    }
    m_hasView = true;
    m_centre = centre;
    m_tileZoom = tileZoom;
    m_scale = scale;
    m_fallbackZoom = fallbackZoom;
    rebuild();
}

void ScaledOsmTiles::setZoom(LatLng centre, double zoom)
{
    const int tileZoom
        = std::clamp(clampedRound<int>(std::floor(zoom)), basemap::kFlatMapMinZoom, basemap::kFlatMapMaxZoom);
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
            connect(m_fallback, &OsmTileLayer::changed, this, &ScaledOsmTiles::tilesChanged);
        }
        m_fallback->setWindow(m_centre, *m_fallbackZoom, viewport);
    } else if (m_fallback) {
        delete m_fallback;
        m_fallback = nullptr;
    }
    tilesChanged();
}

void ScaledOsmTiles::tilesChanged()
{
    // A view that the tiles cover with opaque pixels needs no background
    // under them: neither the parent's nor the window's is painted there.
    const QSizeF viewport = size();
    bool covered = m_current->coversOpaquely(viewport, m_scale);
    if (!covered && m_fallback && !m_current->complete())
        covered = m_fallback->coversOpaquely(viewport, fallbackScale());
    if (covered != testAttribute(Qt::WA_OpaquePaintEvent))
        setAttribute(Qt::WA_OpaquePaintEvent, covered);
    update();
}

double ScaledOsmTiles::fallbackScale() const
{
    return m_fallback ? std::pow(2.0, m_tileZoom - m_fallback->zoom()) * m_scale : 1.0;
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
    const bool fallbackShown = m_fallback && !m_current->complete();
    if (!m_zooming || (m_scale == 1 && !fallbackShown)) {
        if (fallbackShown)
            m_fallback->paint(painter, viewport, fallbackScale(), true);
        m_current->paint(painter, viewport, m_scale, m_scale != 1);
        return;
    }
    // While the zoom changes frame after frame, scaled tiles are sampled
    // without filtering by our own scaler (a copy of rows; the painter's
    // unfiltered scaling goes a pixel at a time), straight into the picture
    // the painter paints on when it can be written, else into one picture
    // of the view that is then copied whole. zoomSettleMs after the last
    // change the view is drawn again, filtered.
    if (QImage *device = writablePicture(painter)) {
        const QTransform &toDevice = painter.deviceTransform();
        QRegion clip = painter.paintEngine()->systemClip();
        if (clip.isEmpty())
            clip = device->rect();
        clip &= toDevice.mapRect(QRectF(rect())).toAlignedRect();
        const QPointF origin(toDevice.dx(), toDevice.dy());
        if (fallbackShown)
            m_fallback->paintNearest(*device, viewport, fallbackScale(), origin, toDevice.m11(), clip, painter);
        m_current->paintNearest(*device, viewport, m_scale, origin, toDevice.m11(), clip, painter);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (viewport * ratio).toSize();
    const bool opaque = testAttribute(Qt::WA_OpaquePaintEvent);
    const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    if (m_frame.size() != pixels || m_frame.format() != format || m_frame.devicePixelRatio() != ratio) {
        m_frame = QImage(pixels, format);
        m_frame.setDevicePixelRatio(ratio);
    }
    // Tiles that cover the view set every pixel; otherwise what is not
    // covered shows what lies below.
    if (!opaque)
        m_frame.fill(Qt::transparent);
    {
        QPainter onFrame(&m_frame);
        const QRegion whole(m_frame.rect());
        if (fallbackShown)
            m_fallback->paintNearest(m_frame, viewport, fallbackScale(), QPointF(0, 0), ratio, whole, onFrame);
        m_current->paintNearest(m_frame, viewport, m_scale, QPointF(0, 0), ratio, whole, onFrame);
    }
    painter.drawImage(QPointF(0, 0), m_frame);
}
