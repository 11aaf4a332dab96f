// Country search per keystroke: the picker's countriesMatching of a two-letter
// query, and the logbook search's countryCodeMatchesQuery over the countries of
// 5,000 dives. Each runs beside its anchor, a plain lower-case contains scan
// over the same names lower-cased beforehand, doing the same work in the same
// run; the ratio of the two is what to read.

#include "data/countries.h"
#include "l10n/ui_copy.h"

#include <benchmark/benchmark.h>

#include <QHash>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

// Every row's search names, lower-cased once, as a caller that kept them would.
struct LoweredNames
{
    QList<QStringList> names; // per row, in table order
    QList<QString> codes; // lower-cased codes
    QHash<QString, qsizetype> rowOf;

    LoweredNames()
    {
        for (const WorldCountry &row : worldCountries()) {
            QStringList lowered;
            for (const QString &name : row.searchNames())
                lowered.append(name.toLower());
            rowOf.insert(row.code, names.size());
            names.append(lowered);
            codes.append(row.code.toLower());
        }
    }
};

bool anyContains(const QStringList &names, const QString &q)
{
    for (const QString &name : names) {
        if (name.contains(q))
            return true;
    }
    return false;
}

// The countries of a logbook of 5,000 dives: mostly the popular few.
QStringList diveCountries()
{
    std::mt19937 random(15);
    const QStringList popular = preferredCountryCodes();
    const QList<WorldCountry> &all = worldCountries();
    QStringList codes;
    for (int i = 0; i < 5000; ++i) {
        if (random() % 4 == 0)
            codes.append(all[qsizetype(random() % quint32(all.size()))].code);
        else
            codes.append(popular[qsizetype(random() % quint32(popular.size()))]);
    }
    return codes;
}

// How many times as long ours takes as the anchor: both run by turns, the same
// number of times, so both see the same machine.
template <typename Ours, typename Anchor> double ratioToAnchor(Ours ours, Anchor anchor, int rounds = 200)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, anchorTime{};
    for (int i = 0; i < rounds; ++i) {
        auto begin = Clock::now();
        ours();
        oursTime += Clock::now() - begin;
        begin = Clock::now();
        anchor();
        anchorTime += Clock::now() - begin;
    }
    return double(oursTime.count()) / double(std::max<Clock::rep>(1, anchorTime.count()));
}

const QString kPickerQuery = QStringLiteral("an");
const QString kSearchQuery = QStringLiteral("egy");

// Per keystroke in a country picker; the counter x_anchor is the ratio.
void BM_CountriesMatchingTwoLetters(benchmark::State &state)
{
    UiCopy::bind(QStringLiteral("nl"));
    const LoweredNames lowered;
    const auto ours = [] { benchmark::DoNotOptimize(countriesMatching(kPickerQuery)); };
    const auto anchor = [&] {
        QList<qsizetype> hits;
        for (qsizetype i = 0; i < lowered.names.size(); ++i) {
            if (anyContains(lowered.names[i], kPickerQuery))
                hits.append(i);
        }
        benchmark::DoNotOptimize(hits);
    };
    ours(); // the table is built once, before timing
    for (auto _ : state)
        ours();
    state.counters["x_anchor"] = ratioToAnchor(ours, anchor);
}
BENCHMARK(BM_CountriesMatchingTwoLetters);

// Per keystroke in the logbook search over 5,000 dives; x_anchor is the ratio.
void BM_CountryCodeMatchesQuery5000Dives(benchmark::State &state)
{
    const QStringList dives = diveCountries();
    const LoweredNames lowered;
    const auto ours = [&] {
        int matches = 0;
        for (const QString &code : dives)
            matches += countryCodeMatchesQuery(code, kSearchQuery) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    };
    const auto anchor = [&] {
        int matches = 0;
        for (const QString &code : dives) {
            const qsizetype row = lowered.rowOf.value(code, -1);
            if (row >= 0 && anyContains(lowered.names[row], kSearchQuery))
                ++matches;
        }
        benchmark::DoNotOptimize(matches);
    };
    ours();
    for (auto _ : state)
        ours();
    state.counters["x_anchor"] = ratioToAnchor(ours, anchor, 50);
}
BENCHMARK(BM_CountryCodeMatchesQuery5000Dives)->Unit(benchmark::kMicrosecond);

} // namespace
