// Reading typed and pasted numbers and coordinate pairs, from short everyday
// texts to 100 KB pastes of the shapes that make backtracking patterns slow.

#include "data/format.h"
#include "interleaved_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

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
BENCHMARK(BM_ParseLatLonPairHugePaste)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {100 * 1024, 1000 * 1024}})
    ->Unit(benchmark::kMillisecond);

// A paste of n characters (about) in one of the shapes people paste: a run of
// plain digits, a number grouped by the locale, signed numbers, digits of
// another script, and degrees, minutes and seconds.
QString pasteOfShape(int shape, qsizetype n)
{
    const auto repeatedTo = [n](const QString &unit) { return unit.repeated(std::max<qsizetype>(1, n / unit.size())); };
    switch (shape) {
    case 0:
        return QString(n, QLatin1Char('7'));
    case 1:
        return QStringLiteral("1") + repeatedTo(QStringLiteral(".234"));
    case 2:
        return repeatedTo(QString::fromUtf8("\u22121\u00a0234,5 "));
    case 3:
        return repeatedTo(QString::fromUtf8("\u0661\u0662\u0663\u066c"));
    default:
        return repeatedTo(QString::fromUtf8("52\u00b0 22\u2032 12\u2033 "));
    }
}

// Ten times the paste against ten reads of the shorter one, read as a number
// and as a coordinate pair: a reader linear in its input costs the same.
void BM_ReadTenTimesLongerPaste(benchmark::State &state)
{
    useLocale();
    const int shape = int(state.range(0));
    const QString shorter = pasteOfShape(shape, 10000);
    const QString longer = pasteOfShape(shape, 100000);
    const auto read = [](const QString &text) {
        benchmark::DoNotOptimize(parseLocaleNumber(text));
        benchmark::DoNotOptimize(parseLatLonPair(text));
    };
    const auto anchor = [&] {
        for (int i = 0; i < 10; ++i)
            read(shorter);
    };
    const auto work = [&] { read(longer); };
    bench::measureAgainstAnchor(state, 5, anchor, work);
    state.SetLabel(std::array{"plain", "grouped", "signed", "any-script digits", "degrees-minutes-seconds"}[shape]);
}
BENCHMARK(BM_ReadTenTimesLongerPaste)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace
