// A dive computer's whole memory as one dump: 500 dives of 2,000 samples.
// Enrichment reads every dive's samples and writes the document again, so it
// is read against Boost.JSON's parse plus serialize of the same bytes (it
// should stay within twice that). Reading one dive's profile is read against
// the bare parse (within 1.2 times): the parse is the work, the dive is small.
// Each ratio comes from interleaved rounds of the work and its anchor.

#include "api/json.h"
#include "data/libdc_profile.h"
#include "json_reading.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

namespace bj = boost::json;

QByteArray computerDump(int dives, int samples)
{
    bj::array list;
    list.reserve(size_t(dives));
    for (int d = 0; d < dives; ++d) {
        bj::array points;
        points.reserve(size_t(samples));
        for (int i = 0; i < samples; ++i) {
            // Down to about 30 m, back up through a stop at 5 m, two seconds apart.
            const double depth = std::round((i < samples * 3 / 4 ? std::sin(i * 3.14159 / (samples * 0.75)) * 30.0
                                                                 : 5.0 * (samples - i) / (samples / 4.0))
                                     * 100.0)
                / 100.0;
            bj::object point{{"time_s", i * 2}, {"depth_m", depth}};
            if (i % 10 == 0)
                point["temp_c"] = 24.5 - (i % 300) / 100.0;
            if (i % 5 == 0)
                point["pressure_bar"] = 210.0 - i * 0.07;
            points.emplace_back(std::move(point));
        }
        list.emplace_back(bj::object{
            {"started_at",
                json::toJsonString(QStringLiteral("2024-05-%1T08:30:00Z").arg(d % 28 + 1, 2, 10, QLatin1Char('0')))},
            {"fingerprint", json::toJsonString(QStringLiteral("%1").arg(d * 7919, 8, 16, QLatin1Char('0')))},
            {"samples", std::move(points)},
            {"events", bj::array{bj::object{{"time_s", 600}, {"type", "warning"}, {"name", "Ascent"}}}},
        });
    }
    return json::serialize(
        bj::object{{"format", "kestrovane.libdc/1"}, {"model", "Perdix"}, {"dives", std::move(list)}});
}

const QByteArray &dump()
{
    static const QByteArray bytes = computerDump(500, 2000);
    return bytes;
}

// Enrichment against Boost.JSON's parse (into the same kind of arena) plus
// serialize of the same bytes, in interleaved rounds.
void BM_EnrichLibdcDump(benchmark::State &state)
{
    const QByteArray &bytes = dump();
    const auto anchor = [&bytes] {
        boost::json::monotonic_resource arena(std::size_t(bytes.size()) * 2);
        const boost::json::value value
            = boost::json::parse(boost::json::string_view(bytes.constData(), std::size_t(bytes.size())), &arena);
        benchmark::DoNotOptimize(boost::json::serialize(value).size());
    };
    const auto work = [&bytes] { benchmark::DoNotOptimize(enrichLibdcDump(bytes).size()); };
    bench::measureAgainstAnchor(state, 1, anchor, work);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_EnrichLibdcDump)->Unit(benchmark::kMillisecond);

void BM_ProfileFromLibdcDump(benchmark::State &state)
{
    measureReaderAgainstParse(
        state, dump(), [](const QByteArray &bytes) { return profileFromLibdcDump(bytes, 250)->points.size(); });
}
BENCHMARK(BM_ProfileFromLibdcDump)->Unit(benchmark::kMillisecond);

} // namespace
