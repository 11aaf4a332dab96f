// Text-table lookups: a plain lookup against a hash lookup of the same keys in
// a hash map of the same texts, and a lookup with two parameters, as screens
// make them while painting, against the same hash lookup and QString::arg.

#include "interleaved_ratio.h"
#include "l10n/ui_copy.h"

#include <benchmark/benchmark.h>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <random>
#include <string>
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

// Every key whose text takes two parameters, with the names in the order of
// its English text.
struct TwoParameterKey
{
    std::string_view key;
    std::string name1;
    std::string name2;
};

const std::vector<TwoParameterKey> &twoParameterKeys()
{
    static const std::vector<TwoParameterKey> keys = [] {
        static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
        std::vector<TwoParameterKey> found;
        for (std::string_view key : shuffledKeys()) {
            QStringList names;
            for (auto it = placeholder.globalMatch(UiCopy::translate("en", key)); it.hasNext();)
                names.append(it.next().captured(1));
            if (names.size() == 2)
                found.push_back({key, names[0].toStdString(), names[1].toStdString()});
        }
        return found;
    }();
    return keys;
}

// The anchor: the same German texts in a standard hash map by key, their two
// placeholders written %1 and %2, filled by QString::arg.
const std::unordered_map<QString, QString> &germanArgTemplates()
{
    static const std::unordered_map<QString, QString> map = [] {
        std::unordered_map<QString, QString> texts;
        for (const TwoParameterKey &key : twoParameterKeys()) {
            QString text = UiCopy::translate("de", key.key);
            text.replace(QLatin1Char('{') + QString::fromStdString(key.name1) + QLatin1Char('}'), QStringLiteral("%1"));
            text.replace(QLatin1Char('{') + QString::fromStdString(key.name2) + QLatin1Char('}'), QStringLiteral("%2"));
            texts.emplace(QString::fromLatin1(key.key.data(), qsizetype(key.key.size())), text);
        }
        return texts;
    }();
    return map;
}

void BM_LookupTwoParametersAgainstHashAndArg(benchmark::State &state)
{
    const std::vector<TwoParameterKey> &keys = twoParameterKeys();
    const auto &hash = germanArgTemplates();
    std::vector<QString> hashKeys;
    for (const TwoParameterKey &key : keys)
        hashKeys.push_back(QString::fromLatin1(key.key.data(), qsizetype(key.key.size())));
    const QString first = QStringLiteral("1,2 GB");
    const QString second = QStringLiteral("Kestrovane Taucher");
    const auto anchor = [&] {
        for (const QString &key : hashKeys) {
            const auto found = hash.find(key);
            QString text = found != hash.end() ? found->second.arg(first, second) : QString();
            benchmark::DoNotOptimize(text);
        }
    };
    const auto work = [&] {
        for (const TwoParameterKey &key : keys) {
            QString text = UiCopy::translate("de", key.key, {{key.name1, first}, {key.name2, second}});
            benchmark::DoNotOptimize(text);
        }
    };
    bench::measureAgainstAnchor(state, 200, anchor, work);
    state.SetItemsProcessed(state.iterations() * 200 * int64_t(keys.size()));
}
BENCHMARK(BM_LookupTwoParametersAgainstHashAndArg)->Unit(benchmark::kMillisecond);

} // namespace
