// Playing a video into the widget: a generated 1080p clip decoded and drawn by
// libmpv's software renderer into a 640x360 frame, next to the same clip on
// the same bytes decoded with "vo=null" (nothing drawn). Both run untimed, as
// fast as they decode, and are measured in CPU time of the whole process
// (libmpv's own threads included). Frames are rendered at the view's size, not
// the source's, so drawing should cost at most as much again as decoding
// (reported as ratio, expected at most 2).

#include "widgets/mpv_player.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <ctime>

namespace {

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

const QString &clipPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("clip-1080p.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=1920x1080:rate=30"),
                QStringLiteral("-t"), QStringLiteral("3"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), file});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
            return QString();
        return file;
    }();
    return path;
}

QCoro::Task<void> playToEnd(MpvPlayer &player, bool &failed, QEventLoop &loop)
{
    try {
        co_await player.initialise();
        co_await player.play();
    } catch (...) {
        failed = true;
        loop.quit();
    }
}

// Plays the clip to its end; the CPU seconds it took, or a negative number.
double play(bool renderFrames, int *frames)
{
    MpvPlayer::Options options;
    options.audioOutput = QStringLiteral("null");
    options.renderFrames = renderFrames;
    options.untimed = true;
    VideoSource source;
    source.location = clipPath();
    const double start = processCpuSeconds();
    double spent = -1;
    {
        MpvPlayer player(source, options);
        player.setViewSize(QSize(640, 360));
        QEventLoop loop;
        bool failed = false;
        QObject::connect(&player, &VideoPlayer::changed, &loop, [&] {
            if (player.reachedEnd())
                loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        auto running = playToEnd(player, failed, loop);
        loop.exec();
        if (!failed && player.reachedEnd())
            spent = processCpuSeconds() - start;
        if (frames)
            *frames = player.framesRendered();
    }
    return spent;
}

void BM_VideoRenderedVersusDecodedOnly(benchmark::State &state)
{
    if (clipPath().isEmpty()) {
        state.SkipWithError("ffmpeg could not make the 1080p clip");
        return;
    }
    double rendered = 0;
    double decoded = 0;
    int frames = 0;
    for (auto _ : state) {
        const double withFrames = play(true, &frames);
        const double anchor = play(false, nullptr);
        if (withFrames < 0 || anchor < 0) {
            state.SkipWithError("the clip did not play to its end");
            return;
        }
        rendered += withFrames;
        decoded += anchor;
    }
    state.counters["cpu_render_640x360_s"] = rendered / double(state.iterations());
    state.counters["cpu_vo_null_s"] = decoded / double(state.iterations());
    state.counters["frames_rendered"] = frames;
    state.counters["ratio"] = decoded > 0 ? rendered / decoded : 0;
}
BENCHMARK(BM_VideoRenderedVersusDecodedOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
