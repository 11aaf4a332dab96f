// A long recording (150,000 samples at one a second, with temperatures, tank
// pressures and events) through the profile viewer's hot paths, each against
// an anchor doing comparable work on the same bytes or image in the same run:
//  - reading the answer into profiles plus the chart's scaling, against
//    Boost.JSON's bare parse of the same bytes into an arena;
//  - the tissue series, against the same bare parse;
//  - the detailed chart's first paint (1200 x 360, pressure, temperatures,
//    events, tissue overlay), against one antialiased drawPolyline of the
//    150,000 depth points on an image of the same size;
//  - the repaint after a new selected sample, against the same polyline;
//  - a pointer moved across the chart of the open profile viewer (the pick,
//    the sample card's values, the marker's repaint), against the same
//    chart's first paint of the same recording at the same size.

#include "api/dive_profile.h"
#include "api/http_api.h"
#include "data/buhlmann.h"
#include "data/profile_chart_metrics.h"
#include "features/dive_edit/dive_profile_viewer.h"
#include "offline/offline_engine.h"
#include "widgets/dive_profile_chart.h"

#include "interleaved_ratio.h"
#include "json_reading.h"
#include "long_recording.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace {

constexpr int kSamples = 150'000;
const QSize kChart(1200, 360);

QByteArray longRecording()
{
    return bench::longRecordingJson(kSamples, 40);
}

void polyline(QImage &image, const QPolygonF &points)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x14, 0xB8, 0xA6), 2));
    painter.drawPolyline(points);
}

QPolygonF depthPoints(const DiveProfile &profile)
{
    const ProfileChartMetrics m = ProfileChartMetrics::of(false, true, {profile}, 0, QSizeF(kChart));
    QPolygonF points;
    for (const DiveProfilePoint &sample : profile.points)
        points.append(QPointF(m.xForTime(double(sample.t)), m.yForDepth(sample.d)));
    return points;
}

void BM_ReadProfileAndScale(benchmark::State &state)
{
    measureReaderAgainstParse(state, longRecording(), [](const QByteArray &bytes) {
        const QList<DiveProfile> profiles = DiveProfile::listFromJson(bytes);
        return ProfileChartMetrics::of(false, true, profiles, 0, QSizeF(kChart)).maxDepth;
    }); // the budget is 2
}
BENCHMARK(BM_ReadProfileAndScale)->Unit(benchmark::kMillisecond);

void BM_TissueSeries(benchmark::State &state)
{
    const QByteArray bytes = longRecording();
    const DiveProfile profile = DiveProfile::listFromJson(bytes).front();
    const auto anchor = [&bytes] { benchmark::DoNotOptimize(arenaParse(bytes)); };
    const auto work = [&profile] {
        const TissueLoadSeries series = computeTissueLoad({0.32, 0.0}, profile.points, QStringLiteral("ZH-L16C"));
        benchmark::DoNotOptimize(series.samples.constData());
    };
    bench::measureAgainstAnchor(state, 1, anchor, work); // the budget is 1
}
BENCHMARK(BM_TissueSeries)->Unit(benchmark::kMillisecond);

struct ChartOnImage
{
    DiveProfileChart chart;
    QImage target{kChart, QImage::Format_ARGB32_Premultiplied};

    explicit ChartOnImage(const DiveProfile &profile)
    {
        chart.resize(kChart);
        chart.setChartHeight(kChart.height());
        chart.setDetailed(true);
        chart.setProfiles({profile});
    }
    void render()
    {
        target.fill(Qt::white);
        chart.render(&target);
    }
};

std::shared_ptr<const TissueLoadSeries> seriesOf(const DiveProfile &profile)
{
    return std::make_shared<TissueLoadSeries>(
        computeTissueLoad(InspiredGas::air(), profile.points, QStringLiteral("ZH-L16C")));
}

void BM_FirstPaint(benchmark::State &state)
{
    const DiveProfile profile = DiveProfile::listFromJson(longRecording()).front();
    const QPolygonF points = depthPoints(profile);
    QImage plain(kChart, QImage::Format_ARGB32_Premultiplied);
    ChartOnImage chart(profile);
    // Two series of equal content taken in turn: a new series is a new
    // layout, so nothing of the last paint may be reused.
    const std::shared_ptr<const TissueLoadSeries> series[2] = {seriesOf(profile), seriesOf(profile)};
    int round = 0;
    const auto anchor = [&] { polyline(plain, points); };
    const auto work = [&] {
        chart.chart.setTissueSeries(series[++round % 2]);
        chart.render();
    };
    bench::measureAgainstAnchor(state, 1, anchor, work); // the budget is 0.5
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

void BM_RepaintAfterSelection(benchmark::State &state)
{
    const DiveProfile profile = DiveProfile::listFromJson(longRecording()).front();
    const QPolygonF points = depthPoints(profile);
    QImage plain(kChart, QImage::Format_ARGB32_Premultiplied);
    ChartOnImage chart(profile);
    chart.chart.setTissueSeries(seriesOf(profile));
    chart.render();
    qint64 selected = 0;
    const auto anchor = [&] { polyline(plain, points); };
    const auto work = [&] {
        selected = (selected + 7919) % kSamples;
        chart.chart.setSelectedTime(selected);
        chart.render();
    };
    bench::measureAgainstAnchor(state, 1, anchor, work); // the budget is 0.05
}
BENCHMARK(BM_RepaintAfterSelection)->Unit(benchmark::kMillisecond);

void BM_PointerMoveAcrossViewer(benchmark::State &state)
{
    const DiveProfile profile = DiveProfile::listFromJson(longRecording()).front();
    OfflineEngine engine;
    HttpKestrovaneApi api(engine);
    DiveProfileViewerInputs inputs;
    inputs.title = QStringLiteral("Long recording");
    inputs.profiles = QList<DiveProfile>{profile};
    DiveProfileViewer viewer(api, Session(), inputs);
    // The chart 1200 px wide inside the sheet's 16 px padding.
    viewer.resize(kChart.width() + 32, 900);
    viewer.show();
    QCoreApplication::processEvents();
    auto *chart = viewer.findChild<DiveProfileChart *>(QStringLiteral("dive-profile-chart"));
    if (!chart) {
        state.SkipWithError("no chart in the viewer");
        return;
    }
    // What the window system asks for after input: the pending layout, then
    // the repaint of what was marked dirty.
    const auto deliverFrame = [&viewer] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&viewer, &request);
    };
    deliverFrame();

    // The anchor: the same chart's first paint of the same samples at the
    // viewer chart's size; two equal lists taken in turn, so each paint
    // starts from a new layout.
    ChartOnImage first(profile);
    first.chart.resize(chart->size());
    first.target = QImage(chart->size(), QImage::Format_ARGB32_Premultiplied);
    const QList<DiveProfile> lists[2] = {QList<DiveProfile>{profile}, QList<DiveProfile>{profile}};
    int round = 0;
    const auto anchor = [&] {
        first.chart.setProfiles(lists[++round % 2]);
        first.render();
    };
    // The work: the pointer moves on along the curve, a new sample each time.
    int x = 0;
    const int width = chart->width();
    const auto work = [&] {
        x = (x + 37) % width;
        const QPointF at(x, chart->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &move);
        deliverFrame();
    };
    bench::measureAgainstAnchor(state, 1, anchor, work); // the budget is 0.05
}
BENCHMARK(BM_PointerMoveAcrossViewer)->Unit(benchmark::kMillisecond);

} // namespace
