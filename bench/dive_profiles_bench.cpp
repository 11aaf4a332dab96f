// Reading a profiles answer of three dive computers with 50,000 samples each
// into DiveProfilePoints against Boost.JSON's parse of the same bytes into the
// same kind of arena: reading should stay within twice the parse.

#include "api/dive_profile.h"
#include "api/json.h"
#include "json_reading.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QByteArray profilesAnswer(int computers, int samples)
{
    namespace bj = boost::json;
    bj::array profiles;
    for (int c = 0; c < computers; ++c) {
        bj::array points;
        points.reserve(size_t(samples));
        for (int i = 0; i < samples; ++i) {
            bj::object point{{"t", i * 2}, {"d", std::round(std::sin(i / 900.0) * 1800.0 + 1900.0) / 100.0}};
            if (i % 10 == 0)
                point["c"] = 24.5 - (i % 300) / 100.0;
            if (i % 5 == 0)
                point["p"] = 200.0 - i * 0.001;
            points.emplace_back(std::move(point));
        }
        profiles.emplace_back(bj::object{
            {"dive_id", "0190c3a2-7b1e-7c4d-9a00-5e6f7a8b9c0d"},
            {"computer_id", json::toJsonString(QStringLiteral("computer-%1").arg(c))},
            {"sample_count", samples},
            {"downsampled", false},
            {"points", std::move(points)},
            {"events", bj::array{bj::object{{"t", 600}, {"type", "ascent"}, {"name", "fast ascent"}}}},
            {"label", json::toJsonString(QStringLiteral("Computer %1").arg(c + 1))},
            {"position", c},
        });
    }
    return json::serialize(profiles);
}

const QByteArray &answer()
{
    static const QByteArray bytes = profilesAnswer(3, 50'000);
    return bytes;
}

// The reader against the arena parse of the same bytes, in interleaved rounds
// (the "ratio" counter); run with --benchmark_repetitions for several.
void BM_ReadDiveProfiles(benchmark::State &state)
{
    measureReaderAgainstParse(
        state, answer(), [](const QByteArray &bytes) { return DiveProfile::listFromJson(bytes).size(); });
    state.counters["samples"] = 150'000;
}
BENCHMARK(BM_ReadDiveProfiles)->Unit(benchmark::kMillisecond);

} // namespace
