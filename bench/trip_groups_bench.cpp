// Reading the trip answers against Boost.JSON's parse of the same bytes into
// the same kind of arena (the "ratio" counter; each should stay within 2):
// a list of 400 trips holding 5,000 dive ids between them, read as
// listCatalogGroups reads each half, and a moment's reactions and comments
// with 500 comments, read as getTripMomentSocial reads it.

#include "api/catalog_group_calls.h"
#include "api/trip_journal_records.h"
#include "json_reading.h"

#include <boost/json.hpp>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <string>

namespace {

namespace bj = boost::json;

constexpr int kGroups = 400;
constexpr int kDiveIds = 5000;
constexpr int kComments = 500;

std::string uuid(const char *prefix, int i)
{
    return std::string(prefix) + "-7d1a-7c3e-9a55-" + std::to_string(100000000000 + i);
}

// The server's list of trips: every member a group has, 12 or 13 dives a
// trip.
QByteArray groupsAnswer()
{
    bj::array items;
    int dive = 0;
    for (int g = 0; g < kGroups; ++g) {
        bj::object o;
        o["id"] = uuid("0190f6c2", g);
        o["name"] = "Trip " + std::to_string(g) + " to the Red Sea";
        o["kind"] = "trip";
        o["locked"] = g % 5 == 0;
        o["printable"] = true;
        o["displayed"] = g % 7 != 0;
        o["calc_stats"] = true;
        o["started_on"] = g % 3 == 0 ? bj::value(nullptr) : bj::value("2023-05-0" + std::to_string(1 + g % 9));
        o["ended_on"] = g % 3 == 0 ? bj::value(nullptr) : bj::value("2023-05-1" + std::to_string(g % 9));
        const int count = kDiveIds / kGroups + g % 2; // 5,000 in all
        bj::array ids;
        for (int k = 0; k < count; ++k)
            ids.emplace_back(uuid("0190c3a2", dive++));
        o["dive_count"] = count;
        o["dive_ids"] = std::move(ids);
        items.emplace_back(std::move(o));
    }
    return QByteArray::fromStdString(bj::serialize(bj::object{{"items", std::move(items)}}));
}

// One moment's reactions and comments, as the server writes them.
QByteArray socialAnswer()
{
    bj::array comments;
    for (int c = 0; c < kComments; ++c) {
        bj::object o;
        o["id"] = uuid("0191a0b0", c);
        o["trip_id"] = uuid("0190f6c2", 1);
        o["moment_kind"] = "surface";
        o["moment_id"] = uuid("0191a0a0", 7);
        o["author_id"] = c % 3 ? "u-1" : "u-2";
        o["author_name"] = c % 3 ? "Anna de Vries" : "Mara Jansen";
        o["body"] = "What a dive, the turtle came right up to us at the end! #" + std::to_string(c);
        o["created_at"] = "2023-05-0" + std::to_string(1 + c % 9) + "T1" + std::to_string(c % 10) + ":2"
            + std::to_string(c % 6) + ":0" + std::to_string(c % 10) + ".123Z";
        o["mine"] = c % 3 != 0;
        comments.emplace_back(std::move(o));
    }
    bj::object answer;
    answer["reactions"] = bj::object{{"heart", 12}, {"thumb", 3}};
    answer["viewer_reaction"] = "heart";
    answer["comments_count"] = kComments;
    answer["comments"] = std::move(comments);
    return QByteArray::fromStdString(bj::serialize(answer));
}

// One half of listCatalogGroups.
QList<CatalogGroup> readGroups(const QByteArray &bytes)
{
    return readCatalogGroups(bytes, QStringLiteral("trip"));
}

void BM_ReadCatalogGroups(benchmark::State &state)
{
    static const QByteArray bytes = groupsAnswer();
    if (readGroups(bytes).size() != kGroups) {
        state.SkipWithError("the answer is not what the benchmark set up");
        return;
    }
    measureReaderAgainstParse(state, bytes, [](const QByteArray &b) { return readGroups(b).size(); });
    state.counters["dive_ids"] = kDiveIds;
    state.counters["kib"] = double(bytes.size()) / 1024;
}
BENCHMARK(BM_ReadCatalogGroups)->Unit(benchmark::kMicrosecond);

void BM_ReadMomentSocial(benchmark::State &state)
{
    static const QByteArray bytes = socialAnswer();
    if (TripMomentSocial::fromJson(bytes).comments.size() != kComments) {
        state.SkipWithError("the answer is not what the benchmark set up");
        return;
    }
    measureReaderAgainstParse(
        state, bytes, [](const QByteArray &b) { return TripMomentSocial::fromJson(b).comments.size(); });
    state.counters["comments"] = kComments;
    state.counters["kib"] = double(bytes.size()) / 1024;
}
BENCHMARK(BM_ReadMomentSocial)->Unit(benchmark::kMicrosecond);

} // namespace
