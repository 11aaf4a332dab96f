// Reading a 5,000-dive list answer into DiveListItems against Boost.JSON's
// parse of the same bytes into the same kind of arena: reading should stay
// within twice the parse.

#include "api/dive_records.h"
#include "api/json.h"
#include "json_reading.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

namespace {

// A list answer shaped like the server's, with every member a summary has.
QByteArray diveListAnswer(int count)
{
    namespace bj = boost::json;
    // Built directly as JSON rather than through DiveListItem, so the input does not depend on the
    // type being read.
    bj::array items;
    items.reserve(size_t(count));
    const QDateTime start = QDateTime::fromString(QStringLiteral("2019-03-01T08:00:00Z"), Qt::ISODate);
    for (int i = 0; i < count; ++i) {
        // A third of a day is 28,800 seconds, so dive 4 starts 32 hours after the first, at 16:00
        // on 2 March. The qint64 keeps the product from overflowing for large counts.
        const QDateTime at = start.addSecs(qint64(i) * 86400 / 3);
        // The values vary with i, so the dives are not copies of one another, yet every run gets
        // the same bytes. The id's hex width of 2 is a minimum: 10 gives 0a and 4999 gives 1387,
        // so ids stay distinct. Sites repeat after 250 dives, and 20 successive dives share a
        // trip. The null members keep that case in the input too.
        bj::object item{
            {"id",
                json::toJsonString(
                    QStringLiteral("0190c3a2-7b1e-7c4d-9a%1-5e6f7a8b9c0d").arg(i, 2, 16, QLatin1Char('0')))},
            {"started_at", json::instantText(at)},
            {"number", count - i},
            {"duration_s", 2400 + i % 1800},
            {"site_id", json::toJsonString(QStringLiteral("site-%1").arg(i % 250))},
            {"site_name", json::toJsonString(QStringLiteral("Blue Hole %1").arg(i % 250))},
            {"site_country_code", "EG"},
            {"site_latitude", 27.0 + (i % 100) * 0.01},
            {"site_longitude", 34.0 + (i % 100) * 0.01},
            {"photo_url", json::toJsonString(QStringLiteral("https://media.example.test/p/%1/card.jpg").arg(i))},
            {"max_depth_m", 12.5 + (i % 30)},
            {"has_profile", i % 2 == 0},
            {"log_level", "advanced"},
            {"notes", "Drift along the wall, two turtles and a napoleon at the end of the dive."},
            {"sac_ml_min", 14000 + i % 5000},
            {"visibility", "buddies"},
            {"created_at", json::instantText(at.addSecs(7200))},
            {"owner_name", "Anna de Vries"},
            {"buddy_ids", bj::array{"b-12", "b-48"}},
            {"buddy_names", bj::array{"Bram", "Chloé"}},
            {"instructor_id", nullptr},
            {"instructor_name", nullptr},
            {"divemaster_id", "b-7"},
            {"divemaster_name", "Dirk"},
            {"locked", false},
            {"printable", true},
            {"party",
                bj::array{bj::object{
                    {"buddy_id", "b-12"}, {"role", "buddy"}, {"name", "Bram"}, {"validation_status", "confirmed"}}}},
            {"confirmed_roles", bj::array{"buddy"}},
            {"category_id", i % 40},
            {"category_name", "Wall"},
            {"trip_id", json::toJsonString(QStringLiteral("trip-%1").arg(i / 20))},
            {"trip_name", "Red Sea"},
            {"pending", false},
            {"heart_count", i % 7},
            {"hearted", i % 3 == 0},
            {"owner_id", "u-1"},
        };
        // Moved, so the nested arrays and strings are not copied for each dive.
        items.emplace_back(std::move(item));
    }
    return json::serialize(bj::object{{"items", std::move(items)}, {"total", count}});
}

// Built on the first call and kept, so repetitions read the same bytes without making them again.
const QByteArray &answer()
{
    static const QByteArray bytes = diveListAnswer(5000);
    return bytes;
}

// The reader against the arena parse of the same bytes, in interleaved rounds
// (the "ratio" counter); run with --benchmark_repetitions for several.
void BM_ReadDiveList(benchmark::State &state)
{
    // answer() is evaluated before the call begins, so building the input stays out of the
    // measurement. Returning the item count gives the reading a result to hand back.
    measureReaderAgainstParse(
        state, answer(), [](const QByteArray &bytes) { return DiveListResult::fromJson(bytes).items.size(); });
    // A fixed number, not counted from the result: it has to change together with the count in
    // answer().
    state.counters["items"] = 5000;
}
BENCHMARK(BM_ReadDiveList)->Unit(benchmark::kMillisecond);

} // namespace
