// The diver's certifications on a warm cache, against the local API server in
// this process: listCertifications of 40 certifications with both sides of
// the card each (the list's GET, its strict reading and the 80 thumbnails from
// the byte cache's memory) against reading the same answer bytes into the
// same records without any photo (the "ratio" counter). "media_requests"
// counts the thumbnails the warm lists asked the server for: it must stay 0.
// The second benchmark times the list's GET alone against the same reading,
// so the two ratios tell the server's round trip from the client's own work.

#include "api/http_api.h"
#include "api/json.h"
#include "api/media_bytes_cache.h"
#include "api/personal_records.h"
#include "await_task.h"
#include "interleaved_ratio.h"
#include "local_api_server.h"
#include "offline/offline_engine.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

constexpr int kCertifications = 40;

class BenchApi : public HttpKestrovaneApi
{
public:
    using HttpKestrovaneApi::authedGet;
    using HttpKestrovaneApi::HttpKestrovaneApi;
    using HttpKestrovaneApi::sessionFromBody;
};

struct Fixture
{
    Fixture()
    {
        localapi::Options options;
        options.quiet = true;
        server = std::make_unique<localapi::Server>(options);
        server->start();
        const std::string user = server->createUser("bench@example.test", "bench password");
        for (int i = 0; i < kCertifications; ++i) {
            const std::string id = "cert-" + std::to_string(i);
            server->exec("INSERT INTO certifications(id, owner_id, agency, level, number, certified_on, "
                         "instructor_name, created_at) VALUES ('"
                + id + "', '" + user + "', 'PADI', 'Level " + std::to_string(i) + "', 'N-" + std::to_string(1000 + i)
                + "', '2018-06-01', 'Ruud Verhage', " + std::to_string(i) + ")");
            for (const char *role : {"front", "back"}) {
                // A thumbnail's size of bytes for each side.
                const std::string media = server->addMedia(user, "image/png", std::string(6000, char('a' + i % 26)));
                server->exec("INSERT INTO media_links(media_id, entity_type, entity_id, role) VALUES ('" + media
                    + "', 'certification', '" + id + "', '" + role + "')");
            }
        }
        api.setBaseUrl(QString::fromStdString(server->baseUrl()));
        token = *api.sessionFromBody(QByteArray::fromStdString(server->signInAnswer("bench@example.test"))).accessToken;
        answer = bench::await(api.authedGet(api.endpoint(QStringLiteral("/me/certifications")), token)).body;
        // Warm: every thumbnail is in the cache's memory from here on.
        bench::await(listCertifications(api, token));
        server->clearLog();
    }

    ~Fixture() { server->stop(); }

    std::size_t mediaRequests() const
    {
        std::size_t n = 0;
        for (const localapi::LoggedRequest &request : server->requestLog())
            n += request.path.rfind("/media/", 0) == 0 ? 1 : 0;
        return n;
    }

    std::unique_ptr<localapi::Server> server;
    QTemporaryDir dir;
    OfflineEngine offline;
    MediaBytesCache cache{dir.filePath(QStringLiteral("media"))};
    BenchApi api{offline, &cache};
    QString token;
    QByteArray answer;
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

} // namespace

static void BM_WarmCertificationListAgainstReadingItsAnswer(benchmark::State &state)
{
    Fixture &f = fixture();
    qsizetype photos = 0;
    qsizetype read = 0;
    bench::measureAgainstAnchor(
        state, 1,
        [&] {
            const boost::json::value value = json::parse(f.answer);
            QList<CertificationItem> items;
            for (const boost::json::object *element : json::strictObjectList(value, "certifications"))
                items.append(CertificationItem::fromJson(*element));
            read = items.size();
            benchmark::DoNotOptimize(items);
        },
        [&] {
            const QList<CertificationItem> items = bench::await(listCertifications(f.api, f.token));
            photos = 0;
            for (const CertificationItem &item : items) {
                for (const CertificationMedia &media : item.media)
                    photos += media.bytes ? 1 : 0;
            }
        });
    state.counters["certifications"] = double(read);
    state.counters["photos"] = double(photos);
    state.counters["media_requests"] = double(f.mediaRequests());
}
BENCHMARK(BM_WarmCertificationListAgainstReadingItsAnswer)->Unit(benchmark::kMillisecond)->Iterations(200);

// The list's GET alone against the same reading: what of the list above is
// the request to the server rather than its reading and its photos.
static void BM_CertificationAnswerAgainstReadingIt(benchmark::State &state)
{
    Fixture &f = fixture();
    const QUrl url = f.api.endpoint(QStringLiteral("/me/certifications"));
    bench::measureAgainstAnchor(
        state, 1,
        [&] {
            const boost::json::value value = json::parse(f.answer);
            QList<CertificationItem> items;
            for (const boost::json::object *element : json::strictObjectList(value, "certifications"))
                items.append(CertificationItem::fromJson(*element));
            benchmark::DoNotOptimize(items);
        },
        [&] { benchmark::DoNotOptimize(bench::await(f.api.authedGet(url, f.token)).body); });
}
BENCHMARK(BM_CertificationAnswerAgainstReadingIt)->Unit(benchmark::kMillisecond)->Iterations(200);
