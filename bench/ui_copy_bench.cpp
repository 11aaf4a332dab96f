// Text-table lookups: a plain lookup against a hash lookup of the same keys in
// a hash map of the same texts, and a lookup with two parameters, as screens
// make them while painting.

#include "interleaved_ratio.h"
#include "l10n/ui_copy.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Every key of the table once, in a fixed shuffled order, so neither side
// profits from neighbouring keys.
const std::vector<std::string_view> &shuffledKeys()
{
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> all = UiCopy::keys();
        std::shuffle(all.begin(), all.end(), std::mt19937(46));
        return all;
    }();
    return keys;
}

// The anchor: the German texts in a standard hash map by key, built once.
const std::unordered_map<std::string_view, QString> &germanHash()
{
    static const std::unordered_map<std::string_view, QString> map = [] {
        std::unordered_map<std::string_view, QString> texts;
        for (std::string_view key : UiCopy::keys())
            texts.emplace(key, UiCopy::translate("de", key));
        return texts;
    }();
    return map;
}

void BM_LookupAgainstHashLookup(benchmark::State &state)
{
    const std::vector<std::string_view> &keys = shuffledKeys();
    const auto &hash = germanHash();
    const auto anchor = [&] {
        for (std::string_view key : keys) {
            const auto found = hash.find(key);
            QString text = found != hash.end() ? found->second : QString();
            benchmark::DoNotOptimize(text);
        }
    };
    const auto work = [&] {
        for (std::string_view key : keys) {
            QString text = UiCopy::translate("de", key);
            benchmark::DoNotOptimize(text);
        }
    };
    bench::measureAgainstAnchor(state, 50, anchor, work);
    state.SetItemsProcessed(state.iterations() * 50 * int64_t(keys.size()));
}
BENCHMARK(BM_LookupAgainstHashLookup)->Unit(benchmark::kMillisecond);

void BM_LookupTwoParameters(benchmark::State &state)
{
    const QString used = QStringLiteral("1.2 GB");
    const QString limit = QStringLiteral("5 GB");
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            QString text = UiCopy::translate("de", "storageUsedOf", {{"used", used}, {"limit", limit}});
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_LookupTwoParameters)->Unit(benchmark::kMillisecond);

} // namespace
