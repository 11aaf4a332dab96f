// Queueing on an account that already keeps a long logbook, next to the
// honest anchor: the durable append (write and fdatasync) of the same
// operation's bytes to a plain file. Rounds of the two alternate, so both see
// the same disk and the same load. The rewrite of state.json that follows
// once per many changes is measured apart and added per change
// (compaction_per_change_us), so nothing of the store's cost is left out.
// The enqueue must cost the same on 5,000 and 20,000 dives.
//
// A second benchmark queues 5 MB photos: the store's memory must not grow
// with their number (their bytes live in blobs/ only).

#include "api/dive_detail.h"
#include "api/dive_records.h"
#include "api/json.h"
#include "offline/file_store.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double microsSince(Clock::time_point begin)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
}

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

// The anchor: the same bytes appended to a plain file and synced.
class DurableFile
{
public:
    explicit DurableFile(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600))
    { }
    ~DurableFile() { ::close(m_fd); }
    void append(const std::string &bytes)
    {
        if (::write(m_fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fdatasync(m_fd) != 0)
            std::abort();
    }

private:
    int m_fd;
};

// The bytes a change of the store puts on disk: its record, one line.
std::string recordOf(const boost::json::object &record)
{
    return json::serialize(record).toStdString() + "\n";
}

constexpr int kRounds = 12;
constexpr int kPerRound = 40;

// Alternating rounds of store changes and anchor appends of the same bytes.
template <typename Change, typename Bytes>
void compareWithAppend(
    benchmark::State &state, FileOfflineStore &store, const QString &anchorPath, Change change, Bytes bytesOf)
{
    DurableFile anchor(anchorPath);
    double storeMicros = 0;
    double anchorMicros = 0;
    int n = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const bool storeFirst = round % 2 == 0;
            for (int pass = 0; pass < 2; ++pass) {
                if ((pass == 0) == storeFirst) {
                    const auto begin = Clock::now();
                    for (int i = 0; i < kPerRound; ++i)
                        change(n + i);
                    storeMicros += microsSince(begin);
                } else {
                    std::vector<std::string> lines;
                    for (int i = 0; i < kPerRound; ++i)
                        lines.push_back(bytesOf(n + i));
                    const auto begin = Clock::now();
                    for (const std::string &line : lines)
                        anchor.append(line);
                    anchorMicros += microsSince(begin);
                }
            }
            n += kPerRound;
        }
    }
    const double changes = double(n);
    // The state file is rewritten once the journal is as large as it: its
    // cost, shared by the changes that filled the journal.
    const double recordBytes = double(bytesOf(0).size());
    const double stateBytes = double(QFileInfo(store.statePath()).size());
    const auto begin = Clock::now();
    store.compactNow();
    const double compaction = microsSince(begin);
    const double perCompaction = std::max(stateBytes, double(1 << 20)) / recordBytes;
    const double amortized = compaction / perCompaction;

    state.counters["store_us"] = storeMicros / changes;
    state.counters["append_us"] = anchorMicros / changes;
    state.counters["compaction_ms"] = compaction / 1000.0;
    state.counters["compaction_per_change_us"] = amortized;
    state.counters["ratio"] = (storeMicros / changes + amortized) / (anchorMicros / changes);
    state.counters["state_mib"] = stateBytes / 1048576.0;
}

void BM_EnqueueVsDurableAppend(benchmark::State &state)
{
    QTemporaryDir dir;
    FileOfflineStore store(dir.path() + QStringLiteral("/acct"));
    store.loadNow();
    QCoro::waitFor(store.replaceDives(logbook(int(state.range(0)))));
    store.compactNow();
    const auto change = [&](int i) {
        QCoro::waitFor(store.enqueue(QStringLiteral("local-%1").arg(i), OutboxKind::CreateDive, createPayload(i)));
    };
    const auto bytesOf = [](int i) {
        OutboxOp op;
        op.id = QStringLiteral("0193b8f2-5a1c-7d3e-9f00-%1").arg(i, 12, 10, QLatin1Char('0'));
        op.kind = OutboxKind::CreateDive;
        op.diveId = QStringLiteral("local-%1").arg(i);
        op.payload = createPayload(i);
        op.createdAt = QDateTime::currentDateTimeUtc();
        return recordOf(boost::json::object{{"change", "enqueue"}, {"op", op.toJson()}});
    };
    compareWithAppend(state, store, dir.path() + QStringLiteral("/anchor"), change, bytesOf);
}
BENCHMARK(BM_EnqueueVsDurableAppend)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// A new dive also puts its summary into the dive list.
void BM_UpsertVsDurableAppend(benchmark::State &state)
{
    QTemporaryDir dir;
    FileOfflineStore store(dir.path() + QStringLiteral("/acct"));
    store.loadNow();
    QCoro::waitFor(store.replaceDives(logbook(int(state.range(0)))));
    store.compactNow();
    const DiveListItem model = logbook(1).first();
    const auto diveOf = [&](int i) {
        DiveListItem dive = model;
        dive.id = QStringLiteral("local-%1").arg(i);
        dive.pending = true;
        return dive;
    };
    const auto change = [&](int i) { QCoro::waitFor(store.upsertDive(diveOf(i))); };
    const auto bytesOf = [&](int i) {
        return recordOf(boost::json::object{{"change", "dive"}, {"dive", diveOf(i).toJson()}});
    };
    compareWithAppend(state, store, dir.path() + QStringLiteral("/anchor"), change, bytesOf);
}
BENCHMARK(BM_UpsertVsDurableAppend)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Photos queued on a boat: 200 of 5 MB hold no more memory than one.
void BM_QueuedPhotosMemory(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        FileOfflineStore store(dir.path() + QStringLiteral("/acct"));
        store.loadNow();
        const long before = residentKb();
        long afterOne = 0;
        for (int i = 0; i < 200; ++i) {
            QByteArray photo(5 * 1024 * 1024, char('a' + i % 26));
            QCoro::waitFor(store.enqueue(QStringLiteral("dive-%1").arg(i % 10), OutboxKind::UploadMedia,
                boost::json::object{{"filename", "p.jpg"}, {"content_type", "image/jpeg"}}, std::move(photo)));
            if (i == 0)
                afterOne = residentKb();
        }
        const long afterAll = residentKb();
        state.counters["rss_growth_one_kb"] = double(afterOne - before);
        state.counters["rss_growth_200_kb"] = double(afterAll - before);
    }
}
BENCHMARK(BM_QueuedPhotosMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
