// The start a user sees: the application's own binary, from exec to the first
// painted frame of its window and to the first painted frame of the restored
// shell, against a bare Qt Widgets window's first frame (bench/bare_window.cpp),
// each a new process, in interleaved rounds. Both draw on an X server of their
// own (Xvfb), kept from resetting between them as a desktop's server never
// does: by default Xvfb starts over each time its last client leaves, and the
// program started next waits on that (a bare window then took 60 to 70 ms in
// place of 40, which made every ratio look better than it is). The app reads
// its stored sign-in from a Secret Service (gnome-keyring, unlocked, in a
// D-Bus session of its own) and restores it against the local API server
// running in this process, as the cloud. A fresh sign-in is stored before each
// round (untimed, bench/start_probe.cpp), since a refresh spends its token.
// The counters are medians over the rounds.
//
// KESTROVANE_START_BASELINE_APP names another build of the application (an
// earlier one, kept aside) to start in the same rounds, so a change to the
// start is measured against what came before under the same load; its
// ratios are the "baseline_" counters.

#include "api/session.h"
#include "auth/session_store.h"
#include "local_api_server.h"

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

localapi::Options quietOptions()
{
    localapi::Options options;
    options.quiet = true;
    return options;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A helper program of the desktop session (Xvfb, dbus-daemon,
// gnome-keyring-daemon), kept in the foreground and ended with the benchmark.
struct Daemon
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();

    // Starts the program and returns the first line it prints (nothing when
    // told to wait for none).
    QByteArray start(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
        const QByteArray &input = {}, bool firstLine = true)
    {
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, arguments);
        if (!process->waitForStarted(10000))
            throw std::runtime_error("could not start " + program.toStdString());
        if (!input.isEmpty()) {
            // Written out now: nothing else runs this process's event loop
            // while the benchmark waits on other programs.
            process->write(input);
            if (!process->waitForBytesWritten(10000))
                throw std::runtime_error("could not hand " + program.toStdString() + " its input");
            process->closeWriteChannel();
        }
        QByteArray out;
        while (firstLine && !out.contains('\n')) {
            if (!process->waitForReadyRead(10000))
                throw std::runtime_error(program.toStdString() + " said nothing");
            out += process->readAllStandardOutput();
        }
        return out.left(out.indexOf('\n')).trimmed();
    }
    ~Daemon()
    {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }
};

struct Desktop
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Daemon x;
    Daemon bus;
    Daemon keyring;
    localapi::Server server{quietOptions()};
    std::string email = "start-bench@kestrovane.local";
    std::string userId;

    Desktop()
    {
        for (const char *tool : {"Xvfb", "dbus-daemon", "gnome-keyring-daemon"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                throw std::runtime_error(std::string("needs ") + tool);
        }
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // An X server of our own: it prints the display it took.
        const QByteArray display = x.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1400x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-noreset")},
            env);
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display));
        const QByteArray address = bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, env);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
            {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")}, env,
            "start-bench-password", false);
        server.start();
        userId = server.createUser(email, "a-long-password-1");
        env.insert(QStringLiteral("KESTROVANE_API_BASE_URL"), QString::fromStdString(server.baseUrl()));
        env.insert(QStringLiteral("KESTROVANE_START_REPORT"), QStringLiteral("1"));
    }

    // A stored sign-in as the previous run left it: a snapshot with live
    // tokens, in the Secret Service. The keyring may still be starting: the
    // first store is tried a few times.
    void storeSignIn()
    {
        const boost::json::object answer = boost::json::parse(server.signInAnswer(email)).as_object();
        Session session;
        session.accessToken = QString::fromStdString(std::string(answer.at("access_token").as_string()));
        session.refreshToken = QString::fromStdString(std::string(answer.at("refresh_token").as_string()));
        session.email = QString::fromStdString(email);
        session.userId = QString::fromStdString(userId);
        session.emailVerified = true;
        QProcessEnvironment seedEnv = env;
        seedEnv.insert(QStringLiteral("KESTROVANE_PROBE_SNAPSHOT"), QString::fromUtf8(sessionSnapshotJson(session)));
        for (int attempt = 0; attempt < 20; ++attempt) {
            QProcess seed;
            seed.setProcessEnvironment(seedEnv);
            seed.setProcessChannelMode(QProcess::ForwardedChannels);
            seed.start(QStringLiteral(KESTROVANE_START_PROBE), {QStringLiteral("seed")});
            if (seed.waitForFinished(20000) && seed.exitStatus() == QProcess::NormalExit && seed.exitCode() == 0)
                return;
            seed.kill();
            seed.waitForFinished(5000);
        }
        throw std::runtime_error("could not store the sign-in in the Secret Service");
    }

    // Milliseconds from exec to each of the lines, in order; the process is
    // ended after the last.
    std::vector<double> run(const QString &program, const QStringList &arguments, const std::vector<QByteArray> &lines)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        std::vector<double> at;
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        QByteArray out;
        while (at.size() < lines.size()) {
            if (!process.waitForReadyRead(20000))
                throw std::runtime_error("no frame from " + program.toStdString());
            out += process.readAllStandardOutput();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            while (at.size() < lines.size() && out.contains(lines[at.size()] + '\n'))
                at.push_back(ms);
        }
        process.kill();
        process.waitForFinished(5000);
        return at;
    }

    double bare() { return run(QStringLiteral(KESTROVANE_BARE_WINDOW), {}, {"framed"})[0]; }

    // The window's first frame and the restored shell's, from exec.
    std::vector<double> app(const QString &program = QStringLiteral(KESTROVANE_APP))
    {
        storeSignIn();
        return run(program, {}, {"window-framed", "home-framed shell"});
    }
};

struct Timings
{
    std::vector<double> window, shell, windowRatio, shellRatio;

    void add(const std::vector<double> &app, double anchor)
    {
        window.push_back(app[0]);
        shell.push_back(app[1]);
        windowRatio.push_back(app[0] / anchor);
        shellRatio.push_back(app[1] / anchor);
    }
    void report(benchmark::State &state, const std::string &prefix) const
    {
        state.counters[prefix + "window_ms"] = median(window);
        state.counters[prefix + "shell_ms"] = median(shell);
        state.counters[prefix + "window_ratio"] = median(windowRatio);
        state.counters[prefix + "shell_ratio"] = median(shellRatio);
    }
};

void BM_StartToFirstFrame(benchmark::State &state)
{
    const QString baseline = qEnvironmentVariable("KESTROVANE_START_BASELINE_APP");
    std::unique_ptr<Desktop> desktop;
    try {
        desktop = std::make_unique<Desktop>();
        // Warm the file cache for each before measuring.
        desktop->bare();
        desktop->app();
        if (!baseline.isEmpty())
            desktop->app(baseline);
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
        return;
    }
    // Each round starts every program once, the first of them turning by round.
    const int programs = baseline.isEmpty() ? 2 : 3;
    std::vector<double> bare;
    Timings app, before;
    long round = 0;
    for (auto _ : state) {
        double anchor = 0;
        std::vector<double> ours, theirs;
        try {
            for (int step = 0; step < programs; ++step) {
                switch ((round + step) % programs) {
                case 0:
                    anchor = desktop->bare();
                    break;
                case 1:
                    ours = desktop->app();
                    break;
                default:
                    theirs = desktop->app(baseline);
                    break;
                }
            }
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }
        ++round;
        bare.push_back(anchor);
        app.add(ours, anchor);
        if (!theirs.empty())
            before.add(theirs, anchor);
    }
    state.counters["bare_ms"] = median(bare);
    app.report(state, "");
    if (!baseline.isEmpty())
        before.report(state, "baseline_");
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();

} // namespace
