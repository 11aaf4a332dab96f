// Reading a 5,000-marker globe answer (about 1.5 MB, every member a marker
// can have) into GlobeMarkers against Boost.JSON's parse of the same bytes
// into the same kind of arena: reading should stay within twice the parse.

#include "api/globe_layers.h"
#include "api/json.h"
#include "json_reading.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

namespace {

QByteArray markersAnswer(int count)
{
    namespace bj = boost::json;
    static const char *const layers[] = {"own", "external", "other"};
    static const char *const sources[] = {"catalog", "opendivemap", "quornelby"};
    const QDateTime start = QDateTime::fromString(QStringLiteral("2021-06-01T08:00:00Z"), Qt::ISODate);
    bj::array items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const bool cluster = i % 4 == 0;
        const char *layer = layers[i % 3];
        bj::object m{
            {"site_id",
                json::toJsonString(
                    QStringLiteral("0190c3a2-7b1e-7c4d-9a%1-5e6f7a8b9c0d").arg(i, 4, 16, QLatin1Char('0')))},
            {"layer", layer},
            {"lat", -60.0 + (i % 1200) * 0.1},
            {"lon", -170.0 + (i % 3400) * 0.1},
            {"label", json::toJsonString(QStringLiteral("Dahab, north-east reef %1").arg(i))},
            {"dive_count", i % 37},
            {"photo_url",
                json::toJsonString(QStringLiteral("https://media.example.test/media/%1/content?variant=card").arg(i))},
            {"clustered", cluster ? 2 + i % 60 : 1},
            {"cluster_id",
                cluster ? bj::value(json::toJsonString(
                    QStringLiteral("g5:%1:%2:%3").arg(QString::fromLatin1(layer)).arg(i % 32).arg(i % 16)))
                        : bj::value(nullptr)},
            {"cluster_level", cluster ? bj::value(5) : bj::value(nullptr)},
            {"parent_id",
                cluster ? bj::value(json::toJsonString(
                    QStringLiteral("g4:%1:%2:%3").arg(QString::fromLatin1(layer)).arg(i % 16).arg(i % 8)))
                        : bj::value(nullptr)},
            {"last_dive_at", json::instantText(start.addSecs(qint64(i) * 3600))},
            {"country_code", "EG"},
            {"region", "South Sinai"},
            {"external_source", sources[i % 3]},
            {"buddy_name", i % 3 == 2 ? bj::value("Mara Lindqvist") : bj::value(nullptr)},
        };
        items.emplace_back(std::move(m));
    }
    return json::serialize(bj::object{{"items", std::move(items)}, {"skipped_layers", bj::array{"horizon"}}});
}

const QByteArray &answer()
{
    static const QByteArray bytes = markersAnswer(5000);
    return bytes;
}

// The reader against the arena parse of the same bytes, in interleaved rounds
// (the "ratio" counter); run with --benchmark_repetitions for several.
void BM_ReadGlobeMarkers(benchmark::State &state)
{
    measureReaderAgainstParse(
        state, answer(), [](const QByteArray &bytes) { return GlobePageResult::fromJson(bytes).items.size(); });
    state.counters["items"] = 5000;
    state.counters["kib"] = double(answer().size()) / 1024;
}
BENCHMARK(BM_ReadGlobeMarkers)->Unit(benchmark::kMillisecond);

} // namespace
