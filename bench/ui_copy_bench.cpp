// Text-table lookups with two parameters, as screens make them while painting.

#include "l10n/ui_copy.h"

#include <benchmark/benchmark.h>

static void BM_LookupTwoParameters(benchmark::State &state)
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
