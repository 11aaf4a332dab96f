#pragma once

// A reader benchmark over one answer: the reader against Boost.JSON's parse of
// the same bytes into the same kind of arena the reader parses into (one
// monotonic resource of twice the answer's size, dropped at once), in
// interleaved rounds. The ratio counter is the reader's time over the parse's.

#include "interleaved_ratio.h"

#include <boost/json.hpp>
#include <boost/json/monotonic_resource.hpp>

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <stdexcept>

// Boost.JSON's parse of bytes into an arena, as the readers parse; returns the
// number of top-level elements so the parse cannot be optimised away.
inline std::size_t arenaParse(const QByteArray &bytes)
{
    boost::json::monotonic_resource arena(std::size_t(bytes.size()) * 2);
    boost::system::error_code ec;
    const boost::json::value value
        = boost::json::parse(boost::json::string_view(bytes.constData(), std::size_t(bytes.size())), ec, &arena);
    if (ec)
        throw std::runtime_error("the benchmark's answer is not JSON");
    return value.is_array() ? value.get_array().size() : value.is_object() ? value.get_object().size() : 1;
}

// The reader (bytes in, anything out) against the arena parse of the same bytes.
template <typename Read> void measureReaderAgainstParse(benchmark::State &state, const QByteArray &bytes, Read read)
{
    const auto anchor = [&bytes] { benchmark::DoNotOptimize(arenaParse(bytes)); };
    const auto work = [&bytes, &read] {
        auto result = read(bytes);
        benchmark::DoNotOptimize(result);
    };
    bench::measureAgainstAnchor(state, 1, anchor, work);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
