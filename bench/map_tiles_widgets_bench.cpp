// Frames of the flat map's tiles at 1280 × 800 against blitting one
// pre-composed picture of the same view, in the same run. The tiles come from
// the local server's stand-in for the map-imagery service (Natural Earth's
// land and coasts), all of them in the loader's memory cache before measuring.
//   pan: the view moves a few pixels and the whole viewport is drawn again;
//   fractional zoom: the tiles scaled by 2^0.4 (bilinear), the previous zoom
//     still given as the fallback (covered: the new tiles are all there);
//   fallback zoom: the new zoom's tiles still loading, the previous zoom's
//     tiles scaled by 2^1.4 under them fill the whole view.

#include "interleaved_ratio.h"
#include "map_tile_server.h"
#include "widgets/map_tiles.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

namespace {

constexpr QSize kViewport(1280, 800);
constexpr LatLng kCentre{43.3, 5.4}; // Marseille: coast, land and sea

QImage composed(ScaledOsmTiles &tiles)
{
    QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    tiles.render(&image);
    return image;
}

void measure(benchmark::State &state, const std::function<void(ScaledOsmTiles &, int)> &step,
    const std::function<void(ScaledOsmTiles &)> &prepare, const std::function<bool(ScaledOsmTiles &)> &ready,
    int heldZoom = -1)
{
    MapTileServer f;
    if (heldZoom >= 0) {
        // The tiles of that zoom never arrive while measuring: held by the server.
        f.server.script({.method = "GET",
            .path = "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/" + std::to_string(heldZoom) + "/*",
            .hang = true,
            .times = -1});
    }
    ScaledOsmTiles tiles(f.loader);
    tiles.resize(kViewport);
    prepare(tiles);
    if (!MapTileServer::settle([&] { return ready(tiles); })) {
        state.SkipWithError("the tiles did not load");
        return;
    }
    const QImage precomposed = composed(tiles);
    QImage target(kViewport, QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    const auto anchor = [&] {
        QPainter painter(&target);
        painter.drawImage(0, 0, precomposed);
        benchmark::DoNotOptimize(target.constBits());
    };
    const auto work = [&] {
        step(tiles, frame++);
        tiles.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    };
    bench::measureAgainstAnchor(state, 20, anchor, work);
}

// A pan a few pixels back and forth at zoom 9: the window slides, every tile
// is in the cache.
void BM_MapTilesPanFrame(benchmark::State &state)
{
    const auto at = [](int frame) {
        return LatLng{kCentre.latitude + 0.004 * (frame % 7), kCentre.longitude + 0.006 * (frame % 11)};
    };
    measure(
        state, [&](ScaledOsmTiles &tiles, int frame) { tiles.setView(at(frame), 9, 1, std::nullopt); },
        [&](ScaledOsmTiles &tiles) {
            // Every window the pan will show, loaded once.
            for (int frame = 0; frame < 77; ++frame)
                tiles.setView(at(frame), 9, 1, std::nullopt);
        },
        [&](ScaledOsmTiles &tiles) {
            for (int frame = 0; frame < 77; ++frame) {
                tiles.setView(at(frame), 9, 1, std::nullopt);
                if (!tiles.currentLayer().complete())
                    return false;
            }
            return true;
        });
}
BENCHMARK(BM_MapTilesPanFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MapTilesFractionalZoomFrame(benchmark::State &state)
{
    measure(
        state,
        [](ScaledOsmTiles &tiles, int frame) {
            tiles.setView(kCentre, 9, std::pow(2.0, 0.4 + 0.001 * (frame % 5)), 8);
        },
        [](ScaledOsmTiles &tiles) { tiles.setView(kCentre, 9, std::pow(2.0, 0.4), 8); },
        [](ScaledOsmTiles &tiles) {
            return tiles.currentLayer().complete() && tiles.fallbackLayer() && tiles.fallbackLayer()->complete();
        });
}
BENCHMARK(BM_MapTilesFractionalZoomFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MapTilesFallbackZoomFrame(benchmark::State &state)
{
    measure(
        state,
        [](ScaledOsmTiles &tiles, int frame) {
            tiles.setView(kCentre, 10, std::pow(2.0, 0.4 + 0.001 * (frame % 5)), 9);
        },
        [](ScaledOsmTiles &tiles) { tiles.setView(kCentre, 9, std::pow(2.0, 0.4), std::nullopt); },
        [](ScaledOsmTiles &tiles) {
            // The old zoom loads first: the held requests would queue it.
            if (tiles.currentLayer().zoom() == 9) {
                if (!tiles.currentLayer().complete())
                    return false;
                tiles.setView(kCentre, 10, std::pow(2.0, 0.4), 9);
            }
            return tiles.fallbackLayer() && tiles.fallbackLayer()->complete();
        },
        10);
}
BENCHMARK(BM_MapTilesFallbackZoomFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
