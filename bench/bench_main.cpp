// The one main of every benchmark. The client and the offline engine need a
// Qt application object for their event loops, so each run gets one; the
// benchmarks of widgets get a QApplication.

#include <benchmark/benchmark.h>

#ifdef KESTROVANE_BENCH_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

int main(int argc, char **argv)
{
#ifdef KESTROVANE_BENCH_WIDGETS
    // Widgets are measured as they paint, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    // A mistyped flag would otherwise run every benchmark, the long ones too.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
