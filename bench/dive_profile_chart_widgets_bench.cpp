// A long recording (150,000 samples at one a second, with temperatures, tank
// pressures and events) through the profile viewer's hot paths, each against
// an anchor doing comparable work on the same bytes or image in the same run:
//  - reading the answer into profiles plus the chart's scaling, against
//    Boost.JSON's bare parse of the same bytes into an arena;
//  - the tissue series, against the same bare parse;
//  - the detailed chart's first paint (1200 x 360, pressure, temperatures,
//    events, tissue overlay), against one antialiased drawPolyline of the
//    150,000 depth points on an image of the same size;
//  - the repaint after a new selected sample, against the same polyline.

#include "api/dive_profile.h"
#include "data/buhlmann.h"
#include "data/profile_chart_metrics.h"
#include "features/dive_edit/dive_profile_chart.h"

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr int kSamples = 150'000;
const QSize kChart(1200, 360);

QByteArray longRecording()
{
    std::string out = R"([{"dive_id":"d-1","computer_id":"perdix","label":"Perdix","position":0,)"
                      R"("sample_count":150000,"downsampled":false,"points":[)";
    for (int i = 0; i < kSamples; ++i) {
        const double depth = i < 120 || i > kSamples - 120 ? i % 120 * 0.2 : 24 + 8 * std::sin(i / 900.0);
        char sample[96];
        std::snprintf(sample, sizeof sample, R"(%s{"t":%d,"d":%.2f,"c":%.1f,"p":%.1f})", i ? "," : "", i, depth,
            22.0 - depth / 10, 220.0 - i / 900.0);
        out += sample;
    }
    out += R"(],"events":[)";
    for (int i = 0; i < 40; ++i) {
        char event[64];
        std::snprintf(event, sizeof event, R"(%s{"t":%d,"type":"bookmark"})", i ? "," : "", i * 3700 + 50);
        out += event;
    }
    out += "]}]";
    return QByteArray::fromStdString(out);
}

using Clock = std::chrono::steady_clock;

struct Pair
{
    Clock::duration anchor{};
    Clock::duration subject{};

    void report(benchmark::State &state) const
    {
        const double n = double(state.iterations());
        const double anchorMs = std::chrono::duration<double, std::milli>(anchor).count() / n;
        const double subjectMs = std::chrono::duration<double, std::milli>(subject).count() / n;
        state.counters["anchor_ms"] = anchorMs;
        state.counters["subject_ms"] = subjectMs;
        state.counters["ratio"] = subjectMs / anchorMs;
    }
};

template <typename F> Clock::duration timed(F &&work)
{
    const auto start = Clock::now();
    work();
    return Clock::now() - start;
}

void bareParse(const QByteArray &bytes)
{
    boost::json::monotonic_resource arena;
    boost::json::value value = boost::json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), &arena);
    benchmark::DoNotOptimize(value);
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
    const QByteArray bytes = longRecording();
    Pair pair;
    for (auto _ : state) {
        pair.anchor += timed([&] { bareParse(bytes); });
        pair.subject += timed([&] {
            const QList<DiveProfile> profiles = DiveProfile::listFromJson(bytes);
            const ProfileChartMetrics metrics = ProfileChartMetrics::of(false, true, profiles, 0, QSizeF(kChart));
            benchmark::DoNotOptimize(metrics.maxDepth);
        });
    }
    pair.report(state); // the budget is 2
}
BENCHMARK(BM_ReadProfileAndScale)->Unit(benchmark::kMillisecond);

void BM_TissueSeries(benchmark::State &state)
{
    const QByteArray bytes = longRecording();
    const DiveProfile profile = DiveProfile::listFromJson(bytes).front();
    Pair pair;
    for (auto _ : state) {
        pair.anchor += timed([&] { bareParse(bytes); });
        pair.subject += timed([&] {
            const TissueLoadSeries series = computeTissueLoad({0.32, 0.0}, profile.points, QStringLiteral("ZH-L16C"));
            benchmark::DoNotOptimize(series.samples.constData());
        });
    }
    pair.report(state); // the budget is 1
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

void BM_FirstPaint(benchmark::State &state)
{
    const DiveProfile profile = DiveProfile::listFromJson(longRecording()).front();
    const QPolygonF points = depthPoints(profile);
    QImage plain(kChart, QImage::Format_ARGB32_Premultiplied);
    ChartOnImage chart(profile);
    Pair pair;
    for (auto _ : state) {
        // A new series each round: nothing of the last paint may be reused.
        auto series = std::make_shared<TissueLoadSeries>(
            computeTissueLoad(InspiredGas::air(), profile.points, QStringLiteral("ZH-L16C")));
        chart.chart.setTissueSeries(series);
        pair.anchor += timed([&] { polyline(plain, points); });
        pair.subject += timed([&] { chart.render(); });
    }
    pair.report(state); // the budget is 0.5
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

void BM_RepaintAfterSelection(benchmark::State &state)
{
    const DiveProfile profile = DiveProfile::listFromJson(longRecording()).front();
    const QPolygonF points = depthPoints(profile);
    QImage plain(kChart, QImage::Format_ARGB32_Premultiplied);
    ChartOnImage chart(profile);
    chart.chart.setTissueSeries(std::make_shared<TissueLoadSeries>(
        computeTissueLoad(InspiredGas::air(), profile.points, QStringLiteral("ZH-L16C"))));
    chart.render();
    Pair pair;
    qint64 selected = 0;
    for (auto _ : state) {
        selected = (selected + 7919) % kSamples;
        pair.anchor += timed([&] { polyline(plain, points); });
        pair.subject += timed([&] {
            chart.chart.setSelectedTime(selected);
            chart.render();
        });
    }
    pair.report(state); // the budget is 0.05
}
BENCHMARK(BM_RepaintAfterSelection)->Unit(benchmark::kMillisecond);

} // namespace
