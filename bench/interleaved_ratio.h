#pragma once

// A measured piece of work against its anchor in one run: rounds alternate
// between the two (anchor first in even rounds, the work first in odd ones),
// so a change of the machine's speed during the run reaches both alike. Each
// iteration of the benchmark is one pair of rounds; the counters give the
// mean time of one call of each and their ratio, and the benchmark's own time
// is the work's. Run with --benchmark_repetitions=N for several repetitions.

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

template <typename Anchor, typename Work>
void measureAgainstAnchor(benchmark::State &state, int callsPerRound, Anchor anchor, Work work)
{
    using Clock = std::chrono::steady_clock;
    double anchorNs = 0;
    double workNs = 0;
    long rounds = 0;
    const auto timed = [callsPerRound](auto &call) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < callsPerRound; ++i)
            call();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (rounds % 2 == 0)
            anchorNs += timed(anchor);
        state.ResumeTiming();
        workNs += timed(work);
        state.PauseTiming();
        if (rounds % 2 == 1)
            anchorNs += timed(anchor);
        state.ResumeTiming();
        ++rounds;
    }
    const double calls = double(rounds) * callsPerRound;
    if (calls > 0) {
        state.counters["anchor_us"] = anchorNs / calls / 1000.0;
        state.counters["work_us"] = workNs / calls / 1000.0;
        state.counters["ratio"] = anchorNs > 0 ? workNs / anchorNs : 0.0;
    }
}

} // namespace bench
