// Sending dives made offline: a flush of 300 queued creates through the
// account's file store, which also caches a 5,000-dive first page, next to
// the same 300 POSTs sent directly. Each measurement runs on a new account
// (no measurement meets dives another one made), the two alternate over
// several rounds, and the local API server runs in a process of its own, so
// the memory the flush leaves behind (rss_growth_kb) is the client's alone.

#include "api/http_api.h"
#include "local_api_server.h"
#include "offline/file_store.h"
#include "offline/offline_engine.h"
#include "offline/uuid7.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Takes the task by value, so this coroutine's own frame keeps it alive until it completes. The
// flag and the loop are references into await()'s stack frame, which stays put because await()
// does not return before done is set.
template <typename T> QCoro::Task<void> finish(QCoro::Task<T> task, bool &done, QEventLoop &loop)
{
    co_await std::move(task);
    done = true;
    loop.quit();
}

// Blocks the caller until the task has finished while Qt events keep running, so network replies
// can still arrive. The task's result is dropped.
template <typename T> void await(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    auto driver = finish(std::move(task), done, loop);
    // A task that never suspends has finished by now, and its quit() came before exec(), where it
    // has no effect. Entering the loop then would wait forever, hence the check.
    if (!done)
        loop.exec();
}

// Resident memory of the calling process in kB, or 0 where /proc cannot be read. The server child
// is a separate process and is not counted.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Dropping the six characters of the label and trimming turns "VmRSS:   20480 kB" into
        // "20480 kB", whose first word gives 20480.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// One message on a pipe is a 4-byte length in the machine's own byte order, then the bytes.
// readText() relies on exactly this layout; a failed or partial write ends the process.
void writeText(int fd, const std::string &text)
{
    const auto size = std::uint32_t(text.size());
    if (::write(fd, &size, sizeof size) != ssize_t(sizeof size)
        || ::write(fd, text.data(), text.size()) != ssize_t(text.size()))
        std::abort();
}

// Counterpart of writeText(). An empty string stands for a closed pipe or a read error as well as
// for an empty message.
std::string readText(int fd)
{
    std::uint32_t size = 0;
    if (::read(fd, &size, sizeof size) != ssize_t(sizeof size))
        return {};
    std::string text(size, '\0');
    size_t got = 0;
    // A pipe may hand over fewer bytes than asked for, so a long answer is gathered in pieces
    // until the announced size is reached.
    while (got < size) {
        const ssize_t n = ::read(fd, text.data() + got, size - got);
        if (n <= 0)
            return {};
        got += size_t(n);
    }
    return text;
}

// The local API server in a child process: it answers "a new account" with
// the sign-in answer of a user made for the asking.
class ServerProcess
{
public:
    ServerProcess()
    {
        int ask[2];
        int answer[2];
        if (::pipe(ask) != 0 || ::pipe(answer) != 0)
            std::abort();
        m_pid = ::fork();
        // The child closes its copies of the parent's ends. If it kept ask[1] open, its read on
        // ask[0] would never see end of file and the command loop would not end.
        if (m_pid == 0) {
            ::close(ask[1]);
            ::close(answer[0]);
            localapi::Options options;
            options.quiet = true;
            localapi::Server server(options);
            server.start();
            // The first message is the address, sent once start() has returned. The parent blocks
            // on it in its constructor, so no request goes out before then.
            writeText(answer[1], server.baseUrl());
            char command = 0;
            // Each byte asks for one account, whatever its value; n makes the addresses distinct:
            // bench0, bench1 and so on. The loop ends when the parent closes its end.
            for (int n = 0; ::read(ask[0], &command, 1) == 1; ++n) {
                const std::string email = "bench" + std::to_string(n) + "@example.test";
                server.createUser(email, "bench password 1");
                writeText(answer[1], server.signInAnswer(email));
            }
            server.stop();
            ::_exit(0);
        }
        ::close(ask[0]);
        ::close(answer[1]);
        m_ask = ask[1];
        m_answer = answer[0];
        m_baseUrl = QString::fromStdString(readText(m_answer));
        qputenv("KESTROVANE_API_BASE_URL", m_baseUrl.toUtf8());
    }
    // Closing the ask pipe must come before waitpid(): it is what ends the child's loop, and
    // waiting first would hang.
    ~ServerProcess()
    {
        ::close(m_ask);
        ::close(m_answer);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }

    const QString &baseUrl() const { return m_baseUrl; }
    QByteArray newAccount()
    {
        if (::write(m_ask, "a", 1) != 1)
            std::abort();
        return QByteArray::fromStdString(readText(m_answer));
    }

private:
    pid_t m_pid = -1;
    int m_ask = -1;
    int m_answer = -1;
    QString m_baseUrl;
};

// Forked on first use and shared by all measurements; its destructor stops the child at normal
// program exit.
ServerProcess &server()
{
    static ServerProcess instance;
    return instance;
}

// The using declarations make these members public here, so the benchmark can call them directly.
class BenchApi : public HttpKestrovaneApi
{
public:
    using HttpKestrovaneApi::authedPost;
    using HttpKestrovaneApi::flushOffline;
    using HttpKestrovaneApi::HttpKestrovaneApi;
    using HttpKestrovaneApi::sessionFromBody;
};

// A diver signed in on this device, with a store of their own.
struct Account
{
    Account()
    {
        offline.setOfflineBase(dir.path());
        api.setBaseUrl(server().baseUrl());
        token = *api.sessionFromBody(server().newAccount()).accessToken;
    }

    QTemporaryDir dir;
    OfflineEngine offline;
    BenchApi api{offline};
    QString token;
};

// Starts lie two hours apart and a dive lasts 50 minutes, so drafts never overlap: draft 1 starts
// at 1,500,007,200.
DiveDraft draftNumber(int i)
{
    DiveDraft draft;
    draft.startedAt = QDateTime::fromSecsSinceEpoch(1'500'000'000 + qint64(i) * 7200, Qt::UTC);
    draft.durationS = 3000;
    draft.maxDepthM = 21.4;
    draft.notes = QStringLiteral("Drift along the wall");
    return draft;
}

// Dives eight hours apart with varied values: depths run from 12.5 to 41.5 m and site names repeat
// after 250. A count of 0 gives an empty page.
QList<DiveListItem> cachedPage(int count)
{
    QList<DiveListItem> dives;
    dives.reserve(count);
    for (int i = 0; i < count; ++i) {
        DiveListItem dive;
        dive.id = QStringLiteral("server-dive-%1").arg(i);
        dive.startedAt = QDateTime::fromSecsSinceEpoch(1'400'000'000 + qint64(i) * 28800, Qt::UTC);
        dive.number = i + 1;
        dive.durationS = 2400 + i % 1800;
        dive.siteName = QStringLiteral("Blue Hole %1").arg(i % 250);
        dive.siteCountryCode = QStringLiteral("EG");
        dive.photoUrl = QStringLiteral("https://media.example.test/p/%1/card.jpg").arg(i);
        dive.maxDepthM = 12.5 + i % 30;
        dive.notes = QStringLiteral("Drift along the wall, two turtles and a napoleon at the end of the dive.");
        dive.buddyNames = {QStringLiteral("Bram"), QStringLiteral("Chloé")};
        dive.tripName = QStringLiteral("Red Sea");
        dives.append(dive);
    }
    return dives;
}

double directPosts(int count)
{
    Account account;
    const QUrl url = account.api.endpoint(QStringLiteral("/dives"));
    std::vector<QByteArray> bodies;
    // Ids and JSON are made before the clock starts, so only the sending is timed.
    for (int i = 0; i < count; ++i)
        bodies.push_back(json::serialize(draftNumber(i).withId(uuid7()).toJson()));
    // The lambda captures nothing: its values are parameters, which are kept in the coroutine's
    // frame. Each POST is awaited before the next one starts.
    auto send = [](BenchApi &api, QUrl to, QString token, std::vector<QByteArray> all) -> QCoro::Task<void> {
        for (QByteArray &body : all)
            co_await api.authedPost(to, token, std::move(body));
    };
    const auto begin = Clock::now();
    await(send(account.api, url, account.token, std::move(bodies)));
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// Store, cached page and queue are all prepared before the memory baseline and the clock, so both
// cover the flush alone. The growth can be negative if memory is given back meanwhile.
double flushThroughStore(int count, int cached, long &growthKb, bool &complete)
{
    Account account;
    await(account.offline.attachFileStore(account.offline.accountKey().value_or(QStringLiteral("bench"))));
    await(account.offline.rememberDives(cachedPage(cached)));
    for (int i = 0; i < count; ++i)
        await(account.offline.queueCreate(draftNumber(i)));
    const long before = residentKb();
    const auto begin = Clock::now();
    await(account.api.flushOffline());
    const double millis = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    growthKb = residentKb() - before;
    complete = account.offline.pendingCount() == 0;
    return millis;
}

void BM_FlushThroughFileStoreVsDirectPosts(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int cached = int(state.range(1));
    // Starts the server process before the first timed round, so no measurement pays for the
    // start.
    server();
    double direct = 0;
    double flush = 0;
    long growth = 0;
    int rounds = 0;
    for (auto _ : state) {
        for (int round = 0; round < 4; ++round, ++rounds) {
            bool complete = false;
            long roundGrowth = 0;
            // Even rounds post directly first and odd rounds flush first, so each side leads twice
            // in four rounds and neither gains from its place.
            if (round % 2 == 0) {
                direct += directPosts(count);
                flush += flushThroughStore(count, cached, roundGrowth, complete);
            } else {
                flush += flushThroughStore(count, cached, roundGrowth, complete);
                direct += directPosts(count);
            }
            // Keeps the largest growth of the rounds, never below 0, whereas the times are summed.
            growth = std::max(growth, roundGrowth);
            if (!complete)
                state.SkipWithError("the flush left operations queued");
        }
    }
    state.counters["direct_ms"] = direct / rounds;
    state.counters["flush_ms"] = flush / rounds;
    // The number of rounds cancels out, so the ratio of the sums equals that of the averages.
    state.counters["ratio"] = flush / direct;
    state.counters["rss_growth_kb"] = double(growth);
}
// The second pair has no cached dives, which shows what the cached page costs. One iteration
// already holds four rounds, so two repetitions make eight rounds per pair.
BENCHMARK(BM_FlushThroughFileStoreVsDirectPosts)
    ->Args({300, 5000})
    ->Args({300, 0})
    ->Iterations(1)
    ->Repetitions(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
