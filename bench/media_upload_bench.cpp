// A 200 MB video sent through the signed upload (intent, PUT streamed from the
// bytes in memory in 1 MiB slices, complete) to the local API server running
// in its own process, next to a plain QNetworkAccessManager PUT of the same
// bytes to the same storage route, the two taking turns at going first.
// Reported: the wall-time ratio of the two (time_ratio) and the peak memory
// growth of this process from before the video's bytes were made, as a
// multiple of the video's size (memory_ratio;
// the bytes themselves count as 1.0, a whole copy would add another 1.0).
// Under AddressSanitizer run it with ASAN_OPTIONS=quarantine_size_mb=0, or
// every freed buffer stays resident and counts as growth; point
// KESTROVANE_LOCAL_API at the optimised server to measure the client rather
// than a debug server.

#include "api/http_api.h"
#include "api/json.h"
#include "await_task.h"
#include "offline/offline_engine.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>

namespace bj = boost::json;

namespace {

// 200 MB, the largest video the service takes; KESTROVANE_BENCH_VIDEO_BYTES
// sets another size for a quick look.
const qint64 videoSize = [] {
    bool ok = false;
    const qint64 size = qEnvironmentVariable("KESTROVANE_BENCH_VIDEO_BYTES").toLongLong(&ok);
    return ok && size > 0 && size <= 200'000'000 ? size : qint64(200'000'000);
}();

long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Starts the peak resident size afresh at the current size.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QByteArray makeVideo()
{
    QByteArray bytes(videoSize, Qt::Uninitialized);
    char *data = bytes.data();
    for (qint64 i = 0; i < videoSize; ++i)
        data[i] = char(i * 131 >> 7);
    return bytes;
}

class BenchApi : public HttpKestrovaneApi
{
public:
    using HttpKestrovaneApi::authedPost;
    using HttpKestrovaneApi::authedRequest;
    using HttpKestrovaneApi::HttpKestrovaneApi;
    using HttpKestrovaneApi::uploadVideoSigned;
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
        // The optimised server (build/release) measures the client rather than a debug server.
        const QString program = qEnvironmentVariable("KESTROVANE_LOCAL_API", QStringLiteral(LOCAL_API_PATH));
        server.start(program,
            {QStringLiteral("--port"), QString::number(port), QStringLiteral("--db"),
                dir.filePath(QStringLiteral("bench.db")), QStringLiteral("--seed-demo"), QStringLiteral("--demo-email"),
                QStringLiteral("bench@example.test"), QStringLiteral("--demo-password"),
                QStringLiteral("bench password 1"), QStringLiteral("--test-control"), QStringLiteral("--quiet")});
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        api.setBaseUrl(base);
        for (int i = 0; i < 200 && !token; ++i) {
            try {
                token
                    = bench::await(api.login(QStringLiteral("bench@example.test"), QStringLiteral("bench password 1")))
                          .accessToken;
            } catch (const std::exception &) {
                QThread::msleep(50);
            }
        }
    }
    ~Fixture()
    {
        server.terminate();
        server.waitForFinished(5000);
    }

    // Forgets the request log and the stored video, so the server stays small.
    void tidy(const QString &mediaId)
    {
        bench::await(api.authedRequest("DELETE", api.endpoint(QStringLiteral("/media/") + mediaId), *token));
        bench::await(api.authedPost(QUrl(api.baseUrl() + QStringLiteral("/__test/reset")), *token, QByteArray("{}")));
    }

    QTemporaryDir dir;
    QProcess server;
    quint16 port = 0;
    OfflineEngine offline;
    BenchApi api{offline};
    std::optional<QString> token;
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

QCoro::Task<int> plainPut(QNetworkAccessManager &manager, QUrl url, QByteArray contentType, QByteArray bytes)
{
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", contentType);
    QNetworkReply *reply = manager.put(request, bytes);
    co_await qCoro(reply).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    co_return status;
}

void SignedVideoUploadAgainstPlainPut(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.token) {
        state.SkipWithError("the local API server did not start");
        return;
    }
    QNetworkAccessManager manager;
    double signedSeconds = 0, plainSeconds = 0, peakRatio = 0, plainPeakRatio = 0;
    // The anchor: the same bytes to the same route, one plain PUT. Only the
    // PUT is timed; the intent and the complete around it are not.
    const auto plainRound = [&]() -> bool {
        const long before = statusKb("VmRSS:");
        resetPeak();
        const QByteArray video = makeVideo();
        const bj::object ask{{"content_type", "video/mp4"}, {"byte_size", std::int64_t(videoSize)}};
        const HttpResponse intent = bench::await(
            f.api.authedPost(f.api.endpoint(QStringLiteral("/media/intents")), *f.token, json::serialize(ask)));
        const bj::object answer = json::parseObject(intent.body);
        const QUrl address(json::toQString(answer.at("upload_url").as_string()));
        QElapsedTimer clock;
        clock.start();
        const int status = bench::await(plainPut(manager, address, "video/mp4", video));
        plainSeconds += double(clock.nsecsElapsed()) / 1e9;
        plainPeakRatio = std::max(plainPeakRatio, double(statusKb("VmHWM:") - before) * 1024 / double(videoSize));
        if (status != 200)
            return false;
        const QString id = json::toQString(answer.at("id").as_string());
        bench::await(f.api.authedPost(
            f.api.endpoint(QStringLiteral("/media/") + id + QStringLiteral("/complete")), *f.token, QByteArray("{}")));
        f.tidy(id);
        return true;
    };
    // The work: the whole signed upload, intent, streamed PUT and complete.
    const auto signedRound = [&] {
        const long before = statusKb("VmRSS:");
        resetPeak();
        const QByteArray video = makeVideo();
        QElapsedTimer clock;
        clock.start();
        const QString id = bench::await(f.api.uploadVideoSigned(*f.token, video, QStringLiteral("video/mp4")));
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        signedSeconds += seconds;
        peakRatio = std::max(peakRatio, double(statusKb("VmHWM:") - before) * 1024 / double(videoSize));
        f.tidy(id);
        return seconds;
    };
    // The two take turns at going first, so that whatever the first upload of
    // a pair leaves behind (the freed pages of the last video, a checkpoint)
    // falls on both alike.
    long round = 0;
    for (auto _ : state) {
        double seconds = 0;
        if (round % 2 == 1)
            seconds = signedRound();
        if (!plainRound()) {
            state.SkipWithError("the plain PUT was refused");
            return;
        }
        if (round % 2 == 0)
            seconds = signedRound();
        state.SetIterationTime(seconds);
        ++round;
    }
    state.counters["plain_put_ms"] = plainSeconds * 1000 / double(state.iterations());
    state.counters["time_ratio"] = signedSeconds / plainSeconds;
    state.counters["memory_ratio"] = peakRatio;
    state.counters["plain_memory_ratio"] = plainPeakRatio;
}

BENCHMARK(SignedVideoUploadAgainstPlainPut)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

} // namespace
