// The buddy address book of 500 cards with avatars, cold, against the local
// API server in this process: listBuddyFiches (the list, then at most six
// avatar fetches at once, each with its own time limit) against plain
// getMediaBytes calls for the same 500 thumbnails, all started at once (the
// "ratio" counter; it should stay within 1.5). "avatars" counts the cards
// that got their picture in the last call: all 500 on loopback.

#include "api/http_api.h"
#include "api/logbook_records.h"
#include "api/media_bytes_cache.h"
#include "await_task.h"
#include "interleaved_ratio.h"
#include "local_api_server.h"
#include "offline/offline_engine.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

constexpr int kBuddies = 500;

class BenchApi : public HttpKestrovaneApi
{
public:
    using HttpKestrovaneApi::HttpKestrovaneApi;
    using HttpKestrovaneApi::sessionFromBody;
};

// Every thumbnail asked at once, then each awaited: the same bytes as the
// list's avatars, without the list and its limits.
QCoro::Task<int> allThumbnails(HttpKestrovaneApi &api, QString token, QStringList mediaIds)
{
    std::vector<QCoro::Task<std::optional<QByteArray>>> fetches;
    fetches.reserve(size_t(mediaIds.size()));
    for (const QString &id : mediaIds)
        fetches.push_back(api.getMediaBytes(token, id, QStringLiteral("thumb")));
    int arrived = 0;
    for (auto &fetch : fetches) {
        const std::optional<QByteArray> bytes = co_await std::move(fetch);
        arrived += bytes && !bytes->isEmpty() ? 1 : 0;
    }
    co_return arrived;
}

struct Fixture
{
    Fixture()
    {
        localapi::Options options;
        options.quiet = true;
        server = std::make_unique<localapi::Server>(options);
        server->start();
        const std::string user = server->createUser("bench@example.test", "bench password");
        std::string insert = "INSERT INTO buddies(id, owner_id, name, avatar_media_id, created_at) VALUES ";
        for (int i = 0; i < kBuddies; ++i) {
            // A small picture of its own for each card, as a thumbnail is.
            const std::string id = server->addMedia(user, "image/png", std::string(3000, char('a' + i % 26)));
            mediaIds.append(QString::fromStdString(id));
            insert += std::string(i ? ", " : "") + "('buddy-" + std::to_string(i) + "', '" + user + "', 'Buddy "
                + std::to_string(i) + "', '" + id + "', 0)";
        }
        server->exec(insert);
        api.setBaseUrl(QString::fromStdString(server->baseUrl()));
        token = *api.sessionFromBody(QByteArray::fromStdString(server->signInAnswer("bench@example.test"))).accessToken;
    }

    ~Fixture() { server->stop(); }

    std::unique_ptr<localapi::Server> server;
    QTemporaryDir dir;
    OfflineEngine offline;
    MediaBytesCache cache{dir.filePath(QStringLiteral("media"))};
    BenchApi api{offline, &cache};
    QString token;
    QStringList mediaIds;
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

} // namespace

static void BM_BuddyListAvatarsAgainstThumbnails(benchmark::State &state)
{
    Fixture &f = fixture();
    int avatars = 0;
    int thumbnails = 0;
    bench::measureAgainstAnchor(
        state, 1,
        [&] {
            f.cache.clear();
            thumbnails = bench::await(allThumbnails(f.api, f.token, f.mediaIds));
        },
        [&] {
            f.cache.clear();
            const QList<BuddyFiche> fiches = bench::await(f.api.listBuddyFiches(f.token));
            avatars = int(std::count_if(
                fiches.cbegin(), fiches.cend(), [](const BuddyFiche &fiche) { return fiche.avatarBytes.has_value(); }));
        });
    state.counters["avatars"] = avatars;
    state.counters["thumbnails"] = thumbnails;
}
BENCHMARK(BM_BuddyListAvatarsAgainstThumbnails)->Unit(benchmark::kMillisecond)->Iterations(6);
