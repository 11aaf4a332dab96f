// Grouping the flat map's 5,000 visible markers into cluster pins, at zoom 6
// (a crowded view that merges into a few hundred pins) and at zoom 16 (the
// same markers all alone), against one pass that projects the same markers
// to world pixels: the grouping should stay within three times that pass.

#include "interleaved_ratio.h"
#include "map/basemap_tiles.h"
#include "map/marker_clusters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Sites spread over a 28 × 17 degree view of the Red Sea (what a 1280 × 800
// flat map shows at zoom 6), of the three server layers, with photos and
// UUID-like ids sharing a long prefix, as the server sends them.
QList<GlobeMarker> visibleMarkers()
{
    std::mt19937 random(5000);
    std::uniform_real_distribution<double> latitude(14.0, 31.0);
    std::uniform_real_distribution<double> longitude(26.0, 54.0);
    static const char *const layers[] = {"own", "external", "other"};
    QList<GlobeMarker> markers;
    markers.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        GlobeMarkerFields m;
        m.siteId
            = QStringLiteral("0190c3a2-7b1e-7c4d-9a%1-5e6f7a8b9c0d").arg(random() % 65536, 4, 16, QLatin1Char('0'));
        m.layer = QString::fromLatin1(layers[i % 3]);
        m.position = {latitude(random), longitude(random)};
        m.label = QStringLiteral("Reef %1").arg(i);
        m.diveCount = qint64(random() % 37);
        m.photoUrl = QStringLiteral("https://media.example.test/media/%1/content?variant=card").arg(i);
        m.countryCode = QStringLiteral("EG");
        m.region = QStringLiteral("Red Sea");
        markers.append(m);
    }
    return markers;
}

const QList<GlobeMarker> &sharedMarkers()
{
    static const QList<GlobeMarker> markers = visibleMarkers();
    return markers;
}

void projectAll(const QList<GlobeMarker> &markers, int zoom, double &sink)
{
    for (const GlobeMarker &m : markers) {
        const QPointF p = mercatorProject(zoom, m->position.latitude, m->position.longitude);
        sink += p.x() + p.y();
    }
    benchmark::DoNotOptimize(sink);
}

void clusterAgainstProjection(benchmark::State &state, int zoom)
{
    const QList<GlobeMarker> &markers = sharedMarkers();
    qsizetype pins = 0;
    double sink = 0;
    bench::measureAgainstAnchor(
        state, 4, [&] { projectAll(markers, zoom, sink); },
        [&] {
            const QList<GlobeMarker> grouped = clusterOverlappingMarkers(markers, zoom);
            pins = grouped.size();
            benchmark::DoNotOptimize(pins);
        });
    state.counters["markers"] = double(markers.size());
    state.counters["pins"] = double(pins);
}

void BM_ClusterMarkersZoom6(benchmark::State &state)
{
    clusterAgainstProjection(state, 6);
}
BENCHMARK(BM_ClusterMarkersZoom6)->Unit(benchmark::kMicrosecond);

void BM_ClusterMarkersZoom16(benchmark::State &state)
{
    clusterAgainstProjection(state, 16);
}
BENCHMARK(BM_ClusterMarkersZoom16)->Unit(benchmark::kMicrosecond);

// What any grouping that returns markers pays at zoom 16 before it groups
// anything: copying the 5,000 markers into a new list in the order of the
// answer (most dives first, then site id) and freeing that list, against the
// same projection pass.
void BM_CopyMarkersInAnswerOrder(benchmark::State &state)
{
    const QList<GlobeMarker> &markers = sharedMarkers();
    static const std::vector<qsizetype> order = [&markers] {
        std::vector<qsizetype> indices(size_t(markers.size()));
        std::iota(indices.begin(), indices.end(), qsizetype(0));
        std::stable_sort(indices.begin(), indices.end(), [&markers](qsizetype a, qsizetype b) {
            const GlobeMarker &ma = markers[a];
            const GlobeMarker &mb = markers[b];
            return ma->diveCount != mb->diveCount ? ma->diveCount > mb->diveCount : ma->siteId < mb->siteId;
        });
        return indices;
    }();
    double sink = 0;
    bench::measureAgainstAnchor(
        state, 4, [&] { projectAll(markers, 16, sink); },
        [&] {
            QList<GlobeMarker> copied;
            copied.reserve(markers.size());
            for (const qsizetype i : order)
                copied.append(markers[i]);
            benchmark::DoNotOptimize(copied.size());
        });
    state.counters["markers"] = double(markers.size());
}
BENCHMARK(BM_CopyMarkersInAnswerOrder)->Unit(benchmark::kMicrosecond);

} // namespace
