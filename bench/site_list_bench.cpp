// The diver's own-site list of 1,500 sites, with a file store that already
// holds 5,000 dives, against the local API server in this process:
// - BM_ListMySites: the call, which keeps the offline copy (the store rewrites
//   its state file), against the same request and reading without the copy
//   (the "ratio" counter; it should stay within 1.5);
// - BM_ReadSiteList: the strict reading of that answer's bytes into sites
//   against Boost.JSON's parse of the same bytes (within 2).

#include "api/http_api.h"
#include "api/user_site.h"
#include "await_task.h"
#include "interleaved_ratio.h"
#include "json_reading.h"
#include "local_api_server.h"
#include "offline/offline_engine.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

class BenchApi : public HttpKestrovaneApi
{
public:
    using HttpKestrovaneApi::authedGet;
    using HttpKestrovaneApi::HttpKestrovaneApi;
    using HttpKestrovaneApi::sessionFromBody;
};

QList<DiveListItem> storedDives(int count)
{
    QList<DiveListItem> dives;
    dives.reserve(count);
    for (int i = 0; i < count; ++i) {
        DiveListItem dive;
        dive.id = QStringLiteral("server-dive-%1").arg(i);
        dive.startedAt = QDateTime::fromSecsSinceEpoch(1'400'000'000 + qint64(i) * 28800, Qt::UTC);
        dive.number = i + 1;
        dive.durationS = 2400 + i % 1800;
        dive.siteId = QStringLiteral("site-%1").arg(i % 1500);
        dive.siteName = QStringLiteral("Blue Hole %1").arg(i % 1500);
        dive.siteCountryCode = QStringLiteral("EG");
        dive.maxDepthM = 12.5 + i % 30;
        dive.notes = QStringLiteral("Drift along the wall, two turtles and a napoleon at the end of the dive.");
        dives.append(dive);
    }
    return dives;
}

// A server whose diver has 1,500 sites, and a client with a file store of
// 5,000 dives.
struct Fixture
{
    Fixture()
    {
        localapi::Options options;
        options.quiet = true;
        server = std::make_unique<localapi::Server>(options);
        server->start();
        const std::string user = server->createUser("bench@example.test", "bench password");
        server->exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1499) "
                     "INSERT INTO sites(id, owner_id, name, country_code, region, water_type, latitude, longitude, "
                     "catalog_suggest_status, photo_url, created_at) SELECT 'site-' || i, '"
            + user
            + "', 'Blue Hole ' || i, 'EG', 'South Sinai', 'salt', 27.0 + i * 0.001, 34.0 + i * 0.001, "
              "CASE WHEN i % 7 = 0 THEN 'pending' END, '/globe/photos/site-' || (i % 6) || '.jpg', "
              "1600000000 + i * 3600 FROM n");
        offline.setOfflineBase(dir.path());
        api.setBaseUrl(QString::fromStdString(server->baseUrl()));
        token = *api.sessionFromBody(QByteArray::fromStdString(server->signInAnswer("bench@example.test"))).accessToken;
        bench::await(finished(offline.attachFileStore(QStringLiteral("bench"))));
        bench::await(finished(offline.rememberDives(storedDives(5000))));
        answer = bench::await(api.authedGet(api.endpoint(QStringLiteral("/sites/mine")), token)).body;
    }

    ~Fixture() { server->stop(); }

    std::unique_ptr<localapi::Server> server;
    QTemporaryDir dir;
    OfflineEngine offline;
    BenchApi api{offline};
    QString token;
    QByteArray answer;
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

// The list as listMySites reads it, without keeping the offline copy.
QList<UserSite> readSites(const QByteArray &bytes)
{
    return UserSite::listFromJson(bytes);
}

QCoro::Task<QList<UserSite>> fetchWithoutCopy(BenchApi &api, QString token)
{
    const HttpResponse response = co_await api.authedGet(api.endpoint(QStringLiteral("/sites/mine")), token);
    co_return readSites(response.body);
}

void BM_ListMySites(benchmark::State &state)
{
    Fixture &f = fixture();
    qsizetype listed = 0;
    const auto anchor = [&f, &listed] { listed = bench::await(fetchWithoutCopy(f.api, f.token)).size(); };
    const auto work = [&f, &listed] { listed = bench::await(f.api.listMySites(f.token)).size(); };
    bench::measureAgainstAnchor(state, 1, anchor, work);
    if (listed != 1500 || f.offline.store().sites().size() != 1500 || f.offline.cachedDives().size() != 5000)
        state.SkipWithError("the list or the store is not what the benchmark set up");
}
BENCHMARK(BM_ListMySites)->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_ReadSiteList(benchmark::State &state)
{
    const QByteArray &bytes = fixture().answer;
    measureReaderAgainstParse(state, bytes, [](const QByteArray &b) { return readSites(b).size(); });
}
BENCHMARK(BM_ReadSiteList)->Unit(benchmark::kMicrosecond);

} // namespace
