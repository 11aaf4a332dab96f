// The flat street map with 2,000 site pins through a drag of 60 pan steps
// (5 px each, so the drag is folded into the centre once on the way), each
// step drawn whole at 1280 x 800, against drawing the same 2,000 cached pin
// pictures and the same tiles at the same places with one drawPixmap each,
// in the same run. The tiles come from the local server's stand-in for the
// map-imagery service, all of them in the loader's memory cache first.
//
// Beside it, in the same run: one pan frame of the interactive site map at
// 1280 x 800 (a drag step drawn whole, tiles cached) against a plain blit of
// a picture of the same size.

#include "auth/sign_in_clock.h"
#include "features/globe/globe_map.h"
#include "interleaved_ratio.h"
#include "map/basemap_tiles.h"
#include "map_tile_server.h"
#include "widgets/map_pins.h"
#include "widgets/map_tiles.h"
#include "widgets/site_cell.h"
#include "widgets/site_map.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr QSize kViewport(1280, 800);
constexpr LatLng kCentre{12.15, -68.27}; // Bonaire
constexpr int kZoom = 9;
constexpr int kMarkers = 2000;
constexpr int kSteps = 60;
constexpr double kStep = 5;

QColor layerColour(const QString &layer)
{
    if (layer == u"own")
        return QColor::fromRgba(0xFF14B8A6);
    if (layer == u"external")
        return QColor::fromRgba(0xFF3B82F6);
    return QColor::fromRgba(0xFF7C6FBF);
}

// Markers spread over the view by a fixed generator, in three layers, every
// tenth a cluster of 2 to 5.
QList<GlobeMarker> markers()
{
    QList<GlobeMarker> list;
    const QPointF middle = mercatorProject(kZoom, kCentre.latitude, kCentre.longitude);
    quint32 seed = 20261216;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    const char *layers[] = {"own", "external", "other"};
    for (int i = 0; i < kMarkers; ++i) {
        GlobeMarkerFields m;
        m.siteId = QStringLiteral("site-%1").arg(i);
        m.layer = QString::fromLatin1(layers[i % 3]);
        m.label = m.siteId;
        m.diveCount = i % 7;
        m.clustered = i % 10 == 0 ? 2 + (i / 10) % 4 : 1;
        const double x = middle.x() + (next() - 0.5) * (kViewport.width() - 80);
        const double y = middle.y() + (next() - 0.5) * (kViewport.height() - 80);
        m.position = mercatorUnproject(kZoom, x, y).value();
        list.append(m);
    }
    return list;
}

// What one frame of the anchor draws: each tile and each pin picture once.
struct Drawn
{
    QPointF at;
    const QPixmap *picture;
};

void BM_FlatMapPanWith2000Pins(benchmark::State &state)
{
    MapTileServer f;
    GlobeFlatMap map(kCentre, kZoom, layerColour, SignInClock::system(), f.loader);
    map.setAnimationsEnabled(false);
    map.resize(kViewport);
    // Shown (off screen), so that the map and its layers get their sizes now
    // and not only at the first render.
    map.setAttribute(Qt::WA_DontShowOnScreen);
    map.show();
    QCoreApplication::processEvents();
    map.setMarkers(markers(), std::nullopt, {});

    // Every window the drag shows (there and back), loaded once.
    const auto dragOnce = [&map](double direction) {
        map.camera().scaleStart();
        for (int step = 0; step < kSteps; ++step)
            map.camera().scaleUpdate(1, QPointF(640, 400), QPointF(kStep * direction, 0), 1.0);
        map.camera().scaleEnd();
    };
    const auto loaded = [&map] {
        const OsmTileLayer &layer = map.tiles().currentLayer();
        return !layer.placements().isEmpty() && layer.complete();
    };
    dragOnce(1);
    if (!MapTileServer::settle(loaded)) {
        state.SkipWithError("the tiles did not load");
        return;
    }
    dragOnce(-1);
    if (!MapTileServer::settle(loaded)) {
        state.SkipWithError("the tiles did not load");
        return;
    }

    QImage target(kViewport, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    // Warm the pin pictures: every look drawn once.
    map.render(&target);

    // The anchor's pictures: the tiles of the current window and the pins'
    // cached looks, at the places the map draws them at rest.
    const QPointF stage = map.layers().pos();
    std::vector<QPixmap> tilePictures;
    const OsmTileLayer &layer = map.tiles().currentLayer();
    tilePictures.reserve(size_t(layer.placements().size()));
    std::vector<Drawn> tiles;
    for (const MapTilePlacement &p : layer.placements()) {
        const OsmTileImage *tile = layer.tile(p.key());
        if (!tile || tile->image().isNull())
            continue;
        tilePictures.push_back(QPixmap::fromImage(tile->image()));
        tiles.push_back({stage + p.topLeft, &tilePictures.back()});
    }
    if (tiles.size() != size_t(layer.placements().size())) {
        state.SkipWithError("a tile of the view has no picture");
        return;
    }
    SiteCellPictures pictures;
    std::vector<Drawn> pins;
    pins.reserve(map.pins().cells().size());
    for (const MapPins::Placed &placed : map.pins().cells())
        pins.push_back({stage + placed.topLeft, &pictures.picture(placed.cell, 1.0)});
    if (pins.size() != size_t(kMarkers)) {
        state.SkipWithError("not every pin lies in the view");
        return;
    }

    int step = 0;
    double direction = 1;
    int anchorStep = 0;
    const auto anchor = [&] {
        const double sign = (anchorStep / kSteps) % 2 == 0 ? 1 : -1;
        const QPointF shift(kStep * sign * (anchorStep % kSteps + 1), 0);
        ++anchorStep;
        QPainter painter(&target);
        for (const Drawn &tile : tiles)
            painter.drawPixmap(tile.at + shift, *tile.picture);
        for (const Drawn &pin : pins)
            painter.drawPixmap(pin.at + shift, *pin.picture);
        benchmark::DoNotOptimize(target.constBits());
    };
    const auto work = [&] {
        if (step % kSteps == 0)
            map.camera().scaleStart();
        map.camera().scaleUpdate(1, QPointF(640, 400), QPointF(kStep * direction, 0), 1.0);
        map.render(&target);
        benchmark::DoNotOptimize(target.constBits());
        if (++step % kSteps == 0) {
            map.camera().scaleEnd();
            direction = -direction;
        }
    };
    bench::measureAgainstAnchor(state, kSteps, anchor, work);
    state.counters["pins"] = double(pins.size());
    state.counters["tiles"] = double(tiles.size());
}
BENCHMARK(BM_FlatMapPanWith2000Pins)->Unit(benchmark::kMicrosecond)->UseRealTime();

void sendMouse(QWidget &widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void BM_SiteMapPanFrame(benchmark::State &state)
{
    MapTileServer f;
    SiteMapPreview map(28.5722, 34.5369,
        {.zoom = 12,
            .height = 0,
            .borderRadius = 0.0,
            .controlsTop = 0,
            .mapKey = {},
            .onTap = {},
            .interactive = true},
        nullptr, &f.loader);
    map.resize(kViewport);
    map.setAttribute(Qt::WA_DontShowOnScreen);
    map.show();
    QCoreApplication::processEvents();

    const auto loaded = [&map] {
        const QStringList keys = map.tileKeys();
        return !keys.isEmpty()
            && std::all_of(keys.begin(), keys.end(), [&map](const QString &key) { return map.tileLoaded(key); });
    };
    if (!MapTileServer::settle(loaded)) {
        state.SkipWithError("the tiles did not load");
        return;
    }

    // Every window the drag shows (there and back), loaded once.
    const QPointF start(640, 400);
    const auto dragOnce = [&map, start](double direction) {
        sendMouse(map, QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int step = 1; step <= kSteps; ++step)
            sendMouse(map, QEvent::MouseMove, start + QPointF(kStep * step * direction, 0), Qt::LeftButton);
        sendMouse(map, QEvent::MouseButtonRelease, start + QPointF(kStep * kSteps * direction, 0), Qt::NoButton);
    };
    for (const double direction : {1.0, -1.0}) {
        dragOnce(direction);
        if (!MapTileServer::settle(loaded)) {
            state.SkipWithError("the tiles did not load");
            return;
        }
    }

    QImage target(kViewport, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    map.render(&target);
    // The anchor: the frame at rest, blitted whole.
    const QPixmap still = QPixmap::fromImage(target);

    int step = 0;
    double direction = 1;
    const auto anchor = [&] {
        QPainter painter(&target);
        painter.drawPixmap(0, 0, still);
        benchmark::DoNotOptimize(target.constBits());
    };
    const auto work = [&] {
        if (step % kSteps == 0)
            sendMouse(map, QEvent::MouseButtonPress, start, Qt::LeftButton);
        // Back and forth within one tile, so the frames draw cached tiles only.
        const double offset = kStep * ((step % kSteps) + 1) * direction;
        sendMouse(map, QEvent::MouseMove, start + QPointF(offset, 0), Qt::LeftButton);
        map.render(&target);
        benchmark::DoNotOptimize(target.constBits());
        if (++step % kSteps == 0) {
            sendMouse(map, QEvent::MouseButtonRelease, start + QPointF(offset, 0), Qt::NoButton);
            direction = -direction;
        }
    };
    bench::measureAgainstAnchor(state, kSteps, anchor, work);
    state.counters["tiles"] = double(map.tileKeys().size());
}
BENCHMARK(BM_SiteMapPanFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
