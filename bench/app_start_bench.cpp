// Start to the restored shell's first painted frame against a bare Qt
// window's first frame, each a new process of bench/start_probe.cpp, in
// interleaved rounds. The app's start restores a stored sign-in against the
// local API server running in this process (a fresh sign-in each round, since
// a refresh spends its token); the credential store is in memory, as this
// machine has no Secret Service to measure.

#include "api/session.h"
#include "auth/session_store.h"
#include "interleaved_ratio.h"
#include "local_api_server.h"

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

localapi::Options quietOptions()
{
    localapi::Options options;
    options.quiet = true;
    return options;
}

struct Probe
{
    localapi::Server server{quietOptions()};
    QTemporaryDir home;
    std::string email = "start-bench@kestrovane.local";
    std::string userId;

    Probe()
    {
        server.start();
        userId = server.createUser(email, "a-long-password-1");
    }

    // A stored sign-in as the previous run left it: a snapshot with live tokens.
    QByteArray snapshot()
    {
        const boost::json::object answer = boost::json::parse(server.signInAnswer(email)).as_object();
        Session session;
        session.accessToken = QString::fromStdString(std::string(answer.at("access_token").as_string()));
        session.refreshToken = QString::fromStdString(std::string(answer.at("refresh_token").as_string()));
        session.email = QString::fromStdString(email);
        session.userId = QString::fromStdString(userId);
        session.emailVerified = true;
        return sessionSnapshotJson(session);
    }

    // Milliseconds from the start of the process to its "framed" line.
    double run(const char *mode)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("KESTROVANE_API_BASE_URL"), QString::fromStdString(server.baseUrl()));
        env.insert(QStringLiteral("KESTROVANE_PROBE_SNAPSHOT"), QString::fromUtf8(snapshot()));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(KESTROVANE_START_PROBE), {QString::fromLatin1(mode)});
        QByteArray out;
        while (!out.contains("framed\n")) {
            if (!process.waitForReadyRead(20000))
                throw std::runtime_error(std::string("the probe gave no frame: ") + mode);
            out += process.readAllStandardOutput();
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        process.waitForFinished(20000);
        return ms;
    }
};

void BM_StartToFirstFrame(benchmark::State &state)
{
    static Probe probe;
    // Warm the file cache for both before measuring.
    probe.run("bare");
    probe.run("app");
    const auto anchor = [] { benchmark::DoNotOptimize(probe.run("bare")); };
    const auto work = [] { benchmark::DoNotOptimize(probe.run("app")); };
    bench::measureAgainstAnchor(state, 1, anchor, work);
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
