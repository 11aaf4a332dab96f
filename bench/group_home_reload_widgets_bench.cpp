// The group page's reload after an action, for a group of 1,000 members with
// 20 events and 20 posts of each kind, every cover already in the byte cache:
// from the call of load() to the settled members tab (the last build done, no
// request under way), against the same six GETs (the card, then the members,
// the events, both kinds of posts and the buddy links together) sent through
// the client and parsed with Boost.JSON's arena parse, in interleaved rounds
// (the "ratio" counter; it should stay within 1.5). Before each reload the
// group's tagline changes on the server, as after an edit, so every reload
// reads a card that differs from the one shown. The local API server runs in
// its own process; point KESTROVANE_LOCAL_API at the optimised server to
// measure the client rather than a debug server.

#include "api/http_api.h"
#include "api/http_client.h"
#include "api/media_bytes_cache.h"
#include "await_task.h"
#include "features/groups/group_home_page.h"
#include "json_reading.h"
#include "offline/offline_engine.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int kMembers = 1000;
constexpr int kItems = 20;

class BenchApi : public HttpKestrovaneApi
{
public:
    using HttpKestrovaneApi::authedGet;
    using HttpKestrovaneApi::HttpKestrovaneApi;
};

// The server's database, written beside the running server (it keeps no
// copy of its own, so the next request reads what was written).
class Database
{
public:
    explicit Database(const QString &path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            throw std::runtime_error("the server's database does not open");
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void exec(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown";
            sqlite3_free(error);
            throw std::runtime_error("seeding failed: " + message);
        }
    }
    std::string text(const std::string &sql)
    {
        sqlite3_stmt *statement = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW) {
            if (const unsigned char *value = sqlite3_column_text(statement, 0))
                out = reinterpret_cast<const char *>(value);
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

struct Fixture
{
    Fixture()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString program = qEnvironmentVariable("KESTROVANE_LOCAL_API", QStringLiteral(LOCAL_API_PATH));
        const QString dbPath = dir.filePath(QStringLiteral("bench.db"));
        server.start(program,
            {QStringLiteral("--port"), QString::number(port), QStringLiteral("--db"), dbPath,
                QStringLiteral("--seed-demo"), QStringLiteral("--demo-email"), QStringLiteral("bench@example.test"),
                QStringLiteral("--demo-password"), QStringLiteral("bench password 1"), QStringLiteral("--quiet")});
        api.setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        for (int i = 0; i < 400 && !session.accessToken; ++i) {
            try {
                session
                    = bench::await(api.login(QStringLiteral("bench@example.test"), QStringLiteral("bench password 1")));
            } catch (const std::exception &) {
                QThread::msleep(50);
            }
        }
        if (!session.accessToken)
            return;
        db.emplace(dbPath);
        seed();
        window = new QWidget;
        window->resize(1000, 800);
        window->show();
        page = new GroupHomePage(api, session, groupId, std::nullopt, window);
        page->setGeometry(window->rect());
        page->show();
        // The first load fills the byte cache with every cover.
        settle(page->load());
        ready = page->members().size() == kMembers && page->events().size() == kItems
            && page->newsPosts().size() == kItems && page->threads().size() == kItems
            && page->eventCovers().size() == kItems && page->postCovers().size() == 2 * kItems
            && page->coverBytes().has_value();
        if (!ready)
            std::fprintf(stderr, "seeded: %lld members, %lld events, %lld news, %lld discussions, %lld item covers\n",
                qlonglong(page->members().size()), qlonglong(page->events().size()),
                qlonglong(page->newsPosts().size()), qlonglong(page->threads().size()),
                qlonglong(page->eventCovers().size() + page->postCovers().size()));
    }
    ~Fixture()
    {
        server.terminate();
        server.waitForFinished(5000);
        // Widgets go only while the application still stands (this fixture
        // lives until the program's end, past the benchmarks' main).
        if (QCoreApplication::instance())
            delete window;
    }

    // Zeeland Divers of the demo grows to 1,000 members, 20 events and 20
    // posts of each kind, each item with a cover of its own.
    void seed()
    {
        const std::string me = db->text("SELECT id FROM users WHERE email = 'bench@example.test'");
        groupId = QString::fromStdString(db->text("SELECT g.id FROM dive_groups g JOIN dive_group_members m ON "
                                                  "m.group_id = g.id WHERE g.name = 'Zeeland Divers' AND m.user_id = '"
            + me + "'"));
        const std::string group = groupId.toStdString();
        const std::string cover = db->text("SELECT cover_media_id FROM dive_groups WHERE id = '" + group + "'");
        std::string sql = "BEGIN; DELETE FROM group_events WHERE group_id = '" + group
            + "'; DELETE FROM group_posts WHERE group_id = '" + group + "';";
        const int listed = std::stoi(db->text("SELECT COUNT(*) FROM dive_group_members WHERE group_id = '" + group
            + "' AND membership IN ('active', 'invited')"));
        for (int i = 0; i < kMembers - listed; ++i) {
            const std::string n = std::to_string(i);
            const std::string id = "bench-user-" + n;
            sql += "INSERT INTO users(id, email, display_name, created_at) VALUES ('" + id + "', 'diver" + n
                + "@example.test', 'Diver " + n + " van der Berg', 1700000000);";
            sql += "INSERT INTO dive_group_members(group_id, user_id, membership, role) VALUES ('" + group + "', '" + id
                + "', 'active', '" + (i < 2 ? "admin" : "member") + "');";
        }
        for (int i = 0; i < 3 * kItems; ++i) {
            const std::string media = "bench-cover-" + std::to_string(i);
            sql += "CREATE TEMP TABLE copy AS SELECT * FROM media WHERE id = '" + cover + "'; UPDATE copy SET id = '"
                + media + "'; INSERT INTO media SELECT * FROM copy; DROP TABLE copy;";
            sql += "INSERT INTO media_renditions(media_id, variant, bytes) SELECT '" + media
                + "', variant, bytes FROM media_renditions WHERE media_id = '" + cover + "';";
            const std::string n = std::to_string(i % kItems);
            const std::string at = std::to_string(1760000000 + i * 3600);
            if (i < kItems) {
                sql += "INSERT INTO group_events(id, group_id, title, body, starts_at, place_text, cover_media_id, "
                       "created_by, created_at) VALUES ('bench-event-"
                    + n + "', '" + group + "', 'Shore dive " + n + "', 'Meet at the car park.', " + at
                    + ", 'Zeelandbrug', '" + media + "', '" + me + "', 1700000000);";
            } else {
                const std::string kind = i < 2 * kItems ? "news" : "discussion";
                sql += "INSERT INTO group_posts(id, group_id, kind, title, body, cover_media_id, author_id, "
                       "created_at) "
                       "VALUES ('bench-"
                    + kind + "-" + n + "', '" + group + "', '" + kind + "', 'Post " + n
                    + "', 'Four Saturdays on the Oosterschelde.', '" + media + "', '" + me + "', " + at + ");";
            }
        }
        sql += "COMMIT;";
        db->exec(sql);
    }

    // Runs the load to its end and then the event loop until the page is
    // settled: no request under way and a turn that built nothing more.
    void settle(QCoro::Task<void> load)
    {
        bool done = false;
        auto driver = [](QCoro::Task<void> task, bool &finished) -> QCoro::Task<void> {
            co_await std::move(task);
            finished = true;
        }(std::move(load), done);
        quint64 builds = page->builds();
        for (;;) {
            const bool waiting = !done || HttpClient::requestsInFlightEverywhere() > 0;
            QCoreApplication::processEvents(waiting ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
            if (waiting)
                continue;
            // The bodies built before go too: their deletion is part of the work.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents();
            if (page->builds() == builds && !page->isRebuildQueued())
                break;
            builds = page->builds();
        }
    }

    QCoro::Task<void> sixGets()
    {
        const QString token = *session.accessToken;
        const QString base = QStringLiteral("/groups/") + groupId;
        const auto fetch = [](BenchApi &client, QString token, QUrl url) -> QCoro::Task<void> {
            const HttpResponse response = co_await client.authedGet(url, token);
            if (response.status != 200)
                throw std::runtime_error("a GET was refused");
            benchmark::DoNotOptimize(arenaParse(response.body));
        };
        co_await fetch(api, token, api.endpoint(base));
        QUrlQuery news;
        news.addQueryItem(QStringLiteral("kind"), QStringLiteral("news"));
        QUrlQuery discussions;
        discussions.addQueryItem(QStringLiteral("kind"), QStringLiteral("discussion"));
        QCoro::Task<void> members = fetch(api, token, api.endpoint(base + QStringLiteral("/members")));
        QCoro::Task<void> events = fetch(api, token, api.endpoint(base + QStringLiteral("/events")));
        QCoro::Task<void> newsPosts = fetch(api, token, api.endpoint(base + QStringLiteral("/posts"), news));
        QCoro::Task<void> threads = fetch(api, token, api.endpoint(base + QStringLiteral("/posts"), discussions));
        QCoro::Task<void> links = fetch(api, token, api.endpoint(QStringLiteral("/buddy-links")));
        co_await members;
        co_await events;
        co_await newsPosts;
        co_await threads;
        co_await links;
    }

    QTemporaryDir dir;
    QProcess server;
    quint16 port = 0;
    OfflineEngine offline;
    MediaBytesCache cache{dir.filePath(QStringLiteral("media"))};
    BenchApi api{offline, &cache};
    Session session;
    std::optional<Database> db;
    QString groupId;
    QWidget *window = nullptr;
    GroupHomePage *page = nullptr;
    bool ready = false;
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

QCoro::Task<bool> anchored(Fixture &f)
{
    co_await f.sixGets();
    co_return true;
}

void GroupReloadAgainstItsGets(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("the local API server did not start or the group was not seeded");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double anchorNs = 0;
    double workNs = 0;
    long rounds = 0;
    // The parts of the page built by the reloads (the card, the tab bar, a
    // tab's body): a changed tagline should build the card alone.
    double parts = 0;
    const auto anchor = [&f, &anchorNs] {
        const Clock::time_point start = Clock::now();
        bench::await(anchored(f));
        anchorNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (rounds % 2 == 0)
            anchor();
        // The action: the tagline changed, so the reload reads a new card.
        const QString tagline = QStringLiteral("Round %1 of the club").arg(rounds);
        f.db->exec("UPDATE dive_groups SET tagline = '" + tagline.toStdString() + "' WHERE id = '"
            + f.groupId.toStdString() + "'");
        const quint64 buildsBefore = f.page->builds();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        f.settle(f.page->load());
        workNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        state.PauseTiming();
        parts += double(f.page->builds() - buildsBefore);
        bool showsTagline = false;
        for (QLabel *label : f.page->findChildren<QLabel *>(QStringLiteral("group-home-tagline")))
            showsTagline = showsTagline || (label->isVisible() && label->text() == tagline);
        if (!showsTagline || f.page->members().size() != kMembers) {
            state.SkipWithError("the reload did not show the new card and every member");
            return;
        }
        if (rounds % 2 == 1)
            anchor();
        state.ResumeTiming();
        ++rounds;
    }
    if (rounds > 0) {
        state.counters["anchor_us"] = anchorNs / double(rounds) / 1000.0;
        state.counters["work_us"] = workNs / double(rounds) / 1000.0;
        state.counters["ratio"] = anchorNs > 0 ? workNs / anchorNs : 0.0;
        state.counters["parts_built"] = parts / double(rounds);
    }
    state.counters["members"] = kMembers;
}
BENCHMARK(GroupReloadAgainstItsGets)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
