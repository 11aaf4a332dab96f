// Opening the profile table on a long recording (150,000 samples at one a
// second, with temperatures and tank pressures) and applying it unchanged,
// against Boost.JSON's bare parse of that profile's JSON into an arena in the
// same run. The work is what the diver waits for: the sheet built and its
// first frame painted at an editor sheet's size, then the samples read back
// into the returned profile. The budget is a ratio of 1.

#include "api/dive_profile.h"
#include "features/dive_edit/dive_profile_table_sheet.h"

#include "interleaved_ratio.h"
#include "json_reading.h"
#include "long_recording.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace {

constexpr int kSamples = 150'000;
const QSize kSheet(640, 830);

QByteArray longRecording()
{
    return bench::longRecordingJson(kSamples, 0);
}

void BM_OpenAndApplyUnchanged(benchmark::State &state)
{
    const QByteArray bytes = longRecording();
    const DiveProfile profile = DiveProfile::listFromJson(bytes).front();
    QImage frame(kSheet, QImage::Format_ARGB32_Premultiplied);
    const auto anchor = [&bytes] { benchmark::DoNotOptimize(arenaParse(bytes)); };
    const auto work = [&] {
        DiveProfileTableSheet sheet(profile, true, true);
        sheet.resize(kSheet);
        frame.fill(Qt::black);
        sheet.render(&frame);
        const DiveProfile applied = profile.copyWith(sheet.points());
        if (applied.points.size() != kSamples)
            state.SkipWithError("the table lost samples");
        benchmark::DoNotOptimize(applied.points.constData());
    };
    bench::measureAgainstAnchor(state, 1, anchor, work); // the budget is 1
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_OpenAndApplyUnchanged)->Unit(benchmark::kMillisecond);

} // namespace
