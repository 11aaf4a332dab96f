// Reading typed and pasted numbers and coordinate pairs, from short everyday
// texts to 100 KB pastes of the shapes that make backtracking patterns slow.

#include "data/format.h"

#include <benchmark/benchmark.h>

namespace {

void useLocale()
{
    setSystemLocaleNameSource([] { return QStringLiteral("nl_NL.UTF-8"); });
}

void BM_ParseLocaleNumber(benchmark::State &state)
{
    useLocale();
    const QString text = QStringLiteral("1.234,56");
    for (auto _ : state)
        benchmark::DoNotOptimize(parseLocaleNumber(text));
}
BENCHMARK(BM_ParseLocaleNumber);

void BM_ParseLatLonPair(benchmark::State &state)
{
    useLocale();
    const QString texts[] = {
        QStringLiteral("https://www.google.com/maps/place/Dive/@52.3702157,4.8951679,15z/data=!3m1"),
        QString::fromUtf8("52° 22′ 12″ N, 4° 53′ 24″ E"),
        QStringLiteral("52,37 4,89"),
    };
    const QString &text = texts[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(parseLatLonPair(text));
}
BENCHMARK(BM_ParseLatLonPair)->Arg(0)->Arg(1)->Arg(2);

// A paste of n characters of one adversarial shape.
QString paste(int shape, qsizetype n)
{
    switch (shape) {
    case 0:
        return QString(n, QLatin1Char('7'));
    case 1:
        return QLatin1Char('@') + QString(n, QLatin1Char('7'));
    case 2:
        return QStringLiteral("1.").repeated(n / 2);
    case 3:
        return QStringLiteral("1") + QString(n, QLatin1Char(' ')) + QStringLiteral("x");
    default:
        return QStringLiteral("1°N 2°E ").repeated(n / 8);
    }
}

void BM_ParseLatLonPairHugePaste(benchmark::State &state)
{
    useLocale();
    const QString text = paste(int(state.range(0)), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseLatLonPair(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
// Ten times the paste should take about ten times as long.
BENCHMARK(BM_ParseLatLonPairHugePaste)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {100 * 1024, 1000 * 1024}})
    ->Unit(benchmark::kMillisecond);

} // namespace
