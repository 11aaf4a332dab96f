#pragma once

// The two halves of a reader benchmark over one answer: Boost.JSON's parse
// alone, and the parse plus building the records. Both report the bytes read,
// so the reader's cost is read against the bare parse of the same bytes.

#include "api/json.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

// Reads the bytes once per iteration, keeping what read gives from the optimiser.
template <typename Read> void measureReading(benchmark::State &state, const QByteArray &bytes, Read read)
{
    for (auto _ : state) {
        auto result = read(bytes);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

inline void measureBareParse(benchmark::State &state, const QByteArray &bytes)
{
    measureReading(state, bytes, [](const QByteArray &text) { return json::parse(text); });
}
