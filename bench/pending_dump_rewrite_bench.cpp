// A table edit in the dive editor rewrites one dive's samples in the pending
// dump: here one dive in a dump of 1,000 dives of about 50 MB. The rewrite
// parses the whole dump, replaces one entry's "samples" and writes the
// document again, so it is read against Boost.JSON's bare parse (into the
// same kind of arena) plus serialize of the same bytes; it should stay within
// 1.3 times that. The ratio comes from interleaved rounds of the two.

#include "data/libdc_profile.h"
#include "features/dive_edit/state/dive_editor_profiles.h"
#include "interleaved_ratio.h"

#include "../tests/support/computer_dump_gen.h"

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

namespace {

const QByteArray &dump()
{
    // 1,000 dives of 1,100 samples: about 50 MB.
    static const QByteArray bytes = computerDump(1000, 1100);
    return bytes;
}

void BM_TableEditRewritesOneDive(benchmark::State &state)
{
    const QByteArray &bytes = dump();
    // The table's answer: the shown (thinned) profile with one depth changed.
    DiveProfile edited = *profileFromLibdcDump(bytes, 500);
    edited.points[100].d += 0.5;
    const auto anchor = [&bytes] {
        boost::json::monotonic_resource arena(std::size_t(bytes.size()) * 2);
        const boost::json::value value
            = boost::json::parse(boost::json::string_view(bytes.constData(), std::size_t(bytes.size())), &arena);
        benchmark::DoNotOptimize(boost::json::serialize(value).size());
    };
    const auto work = [&bytes, &edited] { benchmark::DoNotOptimize(rewriteDumpSamples(bytes, 500, edited)->size()); };
    bench::measureAgainstAnchor(state, 1, anchor, work);
    state.counters["dump_mb"] = double(bytes.size()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_TableEditRewritesOneDive)->Unit(benchmark::kMillisecond);

} // namespace
