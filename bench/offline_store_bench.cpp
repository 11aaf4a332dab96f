// Queueing on an account that already keeps a long logbook: every enqueue
// rewrites state.json (5,000 dives plus the growing outbox) through a new file
// that replaces the old one. Reports the time per enqueue, and the mean of the
// first and of the last 100 of the 600 enqueues: a write must not grow with the
// number of writes already done.

#include "api/dive_detail.h"
#include "api/dive_records.h"
#include "offline/file_store.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <chrono>
#include <numeric>

namespace {

QList<DiveListItem> logbook(int count)
{
    QList<DiveListItem> dives;
    dives.reserve(count);
    const QDateTime start = QDateTime::fromString(QStringLiteral("2019-03-01T08:00:00Z"), Qt::ISODate);
    for (int i = 0; i < count; ++i) {
        DiveListItem dive;
        dive.id = QStringLiteral("server-dive-%1").arg(i);
        dive.startedAt = start.addSecs(qint64(i) * 28800);
        dive.number = i + 1;
        dive.durationS = 2400 + i % 1800;
        dive.siteId = QStringLiteral("site-%1").arg(i % 250);
        dive.siteName = QStringLiteral("Blue Hole %1").arg(i % 250);
        dive.siteCountryCode = QStringLiteral("EG");
        dive.siteLatitude = 27.0 + (i % 100) * 0.01;
        dive.siteLongitude = 34.0 + (i % 100) * 0.01;
        dive.photoUrl = QStringLiteral("https://media.example.test/p/%1/card.jpg").arg(i);
        dive.maxDepthM = 12.5 + i % 30;
        dive.logLevel = QStringLiteral("advanced");
        dive.notes = QStringLiteral("Drift along the wall, two turtles and a napoleon at the end of the dive.");
        dive.createdAt = dive.startedAt.addSecs(7200);
        dive.buddyIds = {QStringLiteral("b-12"), QStringLiteral("b-48")};
        dive.buddyNames = {QStringLiteral("Bram"), QStringLiteral("Chloé")};
        dive.confirmedRoles = {QStringLiteral("buddy")};
        dive.tripId = QStringLiteral("trip-%1").arg(i / 20);
        dive.tripName = QStringLiteral("Red Sea");
        dives.append(dive);
    }
    return dives;
}

boost::json::object createPayload(int i)
{
    DiveDraft draft;
    draft.id = QStringLiteral("local-%1").arg(i);
    draft.startedAt = QDateTime::currentDateTimeUtc();
    draft.number = 5000 + i;
    draft.durationS = 3000;
    draft.maxDepthM = 21.3;
    draft.notes = QStringLiteral("Logged on the boat, sent when back in range.");
    draft.buddyIds = {QStringLiteral("b-12")};
    return draft.toJson();
}

void BM_EnqueueOnLongLogbook(benchmark::State &state)
{
    QTemporaryDir dir;
    FileOfflineStore store(dir.path() + QStringLiteral("/acct"));
    store.loadNow();
    QCoro::waitFor(store.replaceDives(logbook(5000)));

    std::vector<double> millis;
    int i = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        QCoro::waitFor(store.enqueue(QStringLiteral("local-%1").arg(i), OutboxKind::CreateDive, createPayload(i)));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        ++i;
    }
    const size_t n = std::min<size_t>(100, millis.size());
    state.counters["first100_ms"] = std::accumulate(millis.begin(), millis.begin() + long(n), 0.0) / double(n);
    state.counters["last100_ms"] = std::accumulate(millis.end() - long(n), millis.end(), 0.0) / double(n);
    state.counters["state_kib"] = double(QFileInfo(store.statePath()).size()) / 1024.0;
}
BENCHMARK(BM_EnqueueOnLongLogbook)->Iterations(600)->Unit(benchmark::kMillisecond);

// A new dive also puts its summary into the dive list, which rewrites the
// list's part of the state file.
void BM_UpsertOnLongLogbook(benchmark::State &state)
{
    QTemporaryDir dir;
    FileOfflineStore store(dir.path() + QStringLiteral("/acct"));
    store.loadNow();
    QCoro::waitFor(store.replaceDives(logbook(5000)));
    QList<DiveListItem> dives = logbook(1);
    int i = 0;
    for (auto _ : state) {
        DiveListItem dive = dives.first();
        dive.id = QStringLiteral("local-%1").arg(i++);
        dive.pending = true;
        QCoro::waitFor(store.upsertDive(dive));
    }
}
BENCHMARK(BM_UpsertOnLongLogbook)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
