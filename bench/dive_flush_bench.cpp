// Sending dives made offline: a flush of N queued creates against the local
// API server on loopback, next to N POSTs of the same dives sent directly.
// The flush should cost little more than the requests themselves, and the
// memory it leaves behind (reported as rss_growth_kb) must not grow with N.

#include "api/http_api.h"
#include "local_api_server.h"
#include "offline/offline_engine.h"
#include "offline/uuid7.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFile>
#include <QTimeZone>

#include <QCoro/QCoroTask>

namespace {

template <typename T> QCoro::Task<void> finish(QCoro::Task<T> task, bool &done, QEventLoop &loop)
{
    co_await std::move(task);
    done = true;
    loop.quit();
}

template <typename T> void await(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    auto driver = finish(std::move(task), done, loop);
    if (!done)
        loop.exec();
}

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

class BenchApi : public HttpKestrovaneApi
{
public:
    using HttpKestrovaneApi::authedPost;
    using HttpKestrovaneApi::flushOffline;
    using HttpKestrovaneApi::HttpKestrovaneApi;
    using HttpKestrovaneApi::sessionFromBody;
};

struct Fixture
{
    Fixture()
    {
        server.start();
        server.createUser("bench@example.test", "bench password 1");
        qputenv("KESTROVANE_API_BASE_URL", QByteArray::fromStdString(server.baseUrl()));
        api.setBaseUrl(QString::fromStdString(server.baseUrl()));
        token = *api.sessionFromBody(QByteArray::fromStdString(server.signInAnswer("bench@example.test"))).accessToken;
    }

    // Dives never overlap, across every run.
    DiveDraft nextDraft()
    {
        DiveDraft draft;
        draft.startedAt = QDateTime::fromSecsSinceEpoch(1'500'000'000 + qint64(counter++) * 7200, Qt::UTC);
        draft.durationS = 3000;
        draft.maxDepthM = 21.4;
        draft.notes = QStringLiteral("Drift along the wall");
        return draft;
    }

    localapi::Server server{[] {
        localapi::Options options;
        options.quiet = true;
        return options;
    }()};
    OfflineEngine offline;
    BenchApi api{offline};
    QString token;
    int counter = 0;
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void DirectPosts(benchmark::State &state)
{
    Fixture &f = fixture();
    const QUrl url = f.api.endpoint(QStringLiteral("/dives"));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QByteArray> bodies;
        for (int i = 0; i < state.range(0); ++i)
            bodies.push_back(json::serialize(f.nextDraft().withId(uuid7()).toJson()));
        state.ResumeTiming();
        auto send = [](BenchApi &api, QUrl to, QString token, std::vector<QByteArray> all) -> QCoro::Task<void> {
            for (QByteArray &body : all)
                co_await api.authedPost(to, token, std::move(body));
        };
        await(send(f.api, url, f.token, std::move(bodies)));
    }
}

void FlushQueuedCreates(benchmark::State &state)
{
    Fixture &f = fixture();
    long growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < state.range(0); ++i)
            await(f.offline.queueCreate(f.nextDraft()));
        const long before = residentKb();
        state.ResumeTiming();
        await(f.api.flushOffline());
        state.PauseTiming();
        growth = residentKb() - before;
        if (f.offline.pendingCount() != 0)
            state.SkipWithError("the flush left operations queued");
        state.ResumeTiming();
    }
    state.counters["rss_growth_kb"] = double(growth);
}

BENCHMARK(DirectPosts)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FlushQueuedCreates)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
