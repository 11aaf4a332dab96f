// A dive computer's whole memory as one dump: 500 dives of 2,000 samples.
// Enrichment reads every dive's samples and writes the document again, so it
// is read against Boost.JSON's parse plus serialize of the same bytes (it
// should stay within twice that). Reading one dive's profile is read against
// the bare parse (within 1.2 times): the parse is the work, the dive is small.
// Each ratio comes from interleaved rounds of the work and its anchor.

#include "api/json.h"
#include "data/libdc_profile.h"
#include "json_reading.h"

#include "../tests/support/computer_dump_gen.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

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
