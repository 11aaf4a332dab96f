// The selection panel's sites tab recomputes the nearby sites on every
// rebuild over the whole world snapshot: 20,000 single-site markers spread
// over the world, denser around the Red Sea where the picked site lies. The
// anchor is the least any answer needs, in the same run on the same markers:
// the 20,000 great-circle distances and a std::partial_sort of the 24
// nearest. The ratio is to stay at most 1.5.

#include "features/globe/state/nearby_sites.h"
#include "interleaved_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kMarkers = 20000;
constexpr LatLng kOrigin{27.91, 34.33};

QList<GlobeMarker> makeWorld()
{
    std::mt19937 random(73);
    std::uniform_real_distribution<double> latitude(-60, 70);
    std::uniform_real_distribution<double> longitude(-180, 180);
    std::uniform_real_distribution<double> near(-1.5, 1.5);
    QList<GlobeMarker> world;
    world.reserve(kMarkers);
    for (int i = 0; i < kMarkers; ++i) {
        GlobeMarkerFields fields;
        fields.siteId = QStringLiteral("0190f6c2-7d1a-7c3e-9a55-%1").arg(100000000000LL + i);
        fields.layer = i % 3 == 0 ? QStringLiteral("own") : QStringLiteral("external");
        // One marker in ten around the Red Sea, the rest anywhere.
        fields.position = i % 10 == 0 ? LatLng{kOrigin.latitude + near(random), kOrigin.longitude + near(random)}
                                      : LatLng{latitude(random), longitude(random)};
        fields.label = QStringLiteral("Site %1").arg(i);
        fields.diveCount = qint64(random() % 40);
        world.append(GlobeMarker(std::move(fields)));
    }
    return world;
}

void BM_NearbySites20000Markers(benchmark::State &state)
{
    static const QList<GlobeMarker> world = makeWorld();
    const QString excluded = world[0]->siteId;
    const QList<GlobeMarker> check = nearbySites(excluded, {}, kOrigin, world);
    if (check.size() != kNearbyMaxSites) {
        state.SkipWithError("the world is not what the benchmark set up");
        return;
    }
    const auto anchor = [] {
        std::vector<std::pair<double, qsizetype>> distances;
        distances.reserve(world.size());
        for (qsizetype i = 0; i < world.size(); ++i)
            distances.emplace_back(haversineKm(kOrigin, world[i]->position), i);
        std::partial_sort(distances.begin(), distances.begin() + kNearbyMaxSites, distances.end());
        benchmark::DoNotOptimize(distances.front());
    };
    const auto work = [&excluded] {
        const QList<GlobeMarker> sites = nearbySites(excluded, {}, kOrigin, world);
        benchmark::DoNotOptimize(sites.size());
    };
    bench::measureAgainstAnchor(state, 1, anchor, work);
    state.counters["markers"] = kMarkers;
}
BENCHMARK(BM_NearbySites20000Markers)->Unit(benchmark::kMicrosecond);

} // namespace
