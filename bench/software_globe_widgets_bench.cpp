// One frame of the software globe at 1280 x 800 against a plain blit of a
// 1280 x 800 picture of the same format into the same target, in one run:
// the still frame with 5,000 items, and again with 2,000 temperature cells
// over them (a third of the items on the near side, pins from the
// view's cache; its counters also give the first frame after a turn, which
// samples the Earth and lays the pins out again) and the spinning frame (the Earth alone, a new longitude each
// time). Set KESTROVANE_GLOBE_SHOTS to a directory to also write a picture of
// the view in a light and a dark window.

#include "widgets/software_globe_view.h"

#include "api/globe_layers.h"

#include "interleaved_ratio.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRandomGenerator>

#include <chrono>
#include <cmath>

namespace {

constexpr QSize kSize(1280, 800);
constexpr int kItems = 5000;

// 5,000 items: a third spread over the near side of a view centred on
// (20, 10), the rest behind it; three layers with their own ring colours.
QList<GlobeItem> items()
{
    QRandomGenerator random(60);
    const GlobeProjection view(kSize, 0, LatLng{20, 10});
    const quint32 rings[] = {0xFF3EC8FF, 0xFF14B8A6, 0xFFF59E0B};
    QList<GlobeItem> out;
    int near = 0;
    while (out.size() < kItems) {
        // Uniform over the sphere.
        const double z = random.generateDouble() * 2 - 1;
        const LatLng at{std::asin(z) * 180 / M_PI, random.generateDouble() * 360 - 180};
        const bool front = view.project(at).depth > 0;
        if (front ? near * 3 >= kItems : (out.size() - near) * 3 >= 2 * kItems)
            continue;
        near += front;
        GlobeItem item;
        item.id = QStringLiteral("site-%1").arg(out.size());
        item.position = at;
        item.label = QStringLiteral("Dive site %1").arg(out.size());
        item.pin.ringColor = rings[out.size() % 3];
        item.style.order = int(out.size() % 3 == 0);
        out.append(item);
    }
    return out;
}

// Temperature cells on a 2-degree grid over the ocean around the view's
// centre, as the temperature layer makes them: a dot with its value, order 2.
QList<GlobeItem> temperatureCells(int count)
{
    QList<GlobeItem> out;
    const char *kinds[] = {"meteo", "meteo", "meteo", "dives"};
    for (int i = 0; out.size() < count; ++i) {
        const double latitude = -40 + 2 * (i / 45);
        const double longitude = -35 + 2 * (i % 45);
        const double celsius = 28 - std::abs(latitude) * 0.4;
        GlobeItem item;
        item.id = QStringLiteral("temp|sst|%1|%2").arg(latitude).arg(longitude);
        item.position = {latitude, longitude};
        item.label = QStringLiteral("%1 °C").arg(std::lround(celsius));
        item.style.order = 2;
        item.temperature = GlobeTempLook{.colour = temperatureColour(celsius),
            .kind = QString::fromLatin1(kinds[i % 4]),
            .value = QStringLiteral("%1°").arg(std::lround(celsius))};
        out.append(item);
    }
    return out;
}

QImage blitSource()
{
    QImage source(kSize, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(0x12, 0x34, 0x56));
    return source;
}

void writeShots(const QString &dir)
{
    QDir().mkpath(dir);
    QList<GlobeItem> shown;
    const struct
    {
        const char *name;
        LatLng at;
        quint32 ring;
        bool selected;
        qint64 count;
    } sites[] = {{"Blue Hole, Dahab", {28.57, 34.54}, 0xFF14B8A6, true, 1},
        {"Zenobia", {34.9, 33.65}, 0xFF3EC8FF, false, 1}, {"Cathedral, Gozo", {36.07, 14.2}, 0xFF3EC8FF, false, 6},
        {"Elphinstone", {25.31, 34.86}, 0xFFF59E0B, false, 1}, {"Oosterschelde", {51.6, 3.9}, 0xFF14B8A6, false, 12},
        {"Azores", {38.5, -28.6}, 0xFFF59E0B, false, 1}, {"Canaries", {28.1, -15.4}, 0xFF3EC8FF, false, 3}};
    for (const auto &s : sites) {
        GlobeItem item;
        item.id = QString::fromUtf8(s.name);
        item.label = item.id;
        item.position = s.at;
        item.pin.ringColor = s.ring;
        item.pin.selected = s.selected;
        item.pin.count = s.count;
        item.style.order = s.selected ? 10 : 0;
        shown.append(item);
    }
    for (const bool dark : {false, true}) {
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x0B, 0x13, 0x20) : QColor(0xF4, 0xF7, 0xFB));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(kSize);
        SoftwareGlobeView view(&window);
        view.resize(kSize);
        view.controller().turnTo(LatLng{30, 15}, false);
        view.controller().setZoom(0.6, false);
        view.controller().replaceItems(shown);
        window.grab().save(dir + (dark ? QStringLiteral("/globe-dark.png") : QStringLiteral("/globe-light.png")));
    }
}

void BM_GlobeStillFrameWithItems(benchmark::State &state)
{
    if (const QString dir = qEnvironmentVariable("KESTROVANE_GLOBE_SHOTS"); !dir.isEmpty())
        writeShots(dir);
    SoftwareGlobeView view;
    view.resize(kSize);
    view.controller().turnTo(LatLng{20, 10}, false);
    // With the temperature layer on, its cells lie over the pins.
    view.controller().replaceItems(items() + temperatureCells(int(state.range(0))));
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    const QImage source = blitSource();
    {
        QPainter warm(&target);
        view.paintFrame(warm); // the table and the pins' pictures
    }
    bench::measureAgainstAnchor(
        state, 4,
        [&] {
            QPainter painter(&target);
            painter.drawImage(0, 0, source);
        },
        [&] {
            QPainter painter(&target);
            view.paintFrame(painter);
        });
    state.counters["pins_drawn"] = view.pinsDrawn();
    // The first frame after the view moved (the Earth sampled and the pins
    // laid out again) against the same blit, interleaved the same way.
    {
        using Clock = std::chrono::steady_clock;
        double anchorNs = 0, workNs = 0;
        double longitude = 10;
        for (int round = 0; round < 40; ++round) {
            const Clock::time_point a0 = Clock::now();
            {
                QPainter painter(&target);
                painter.drawImage(0, 0, source);
            }
            const Clock::time_point a1 = Clock::now();
            longitude += 0.3;
            view.controller().turnTo(LatLng{20, longitude}, false);
            {
                QPainter painter(&target);
                view.paintFrame(painter);
            }
            const Clock::time_point w1 = Clock::now();
            anchorNs += std::chrono::duration<double, std::nano>(a1 - a0).count();
            workNs += std::chrono::duration<double, std::nano>(w1 - a1).count();
        }
        state.counters["first_frame_ratio"] = workNs / anchorNs;
        state.counters["first_frame_us"] = workNs / 40 / 1000.0;
    }
    benchmark::DoNotOptimize(target.constBits());
}
// Without and with 2,000 temperature cells.
BENCHMARK(BM_GlobeStillFrameWithItems)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_GlobeSpinningFrame(benchmark::State &state)
{
    const double zoom = state.range(0) / 10.0;
    SoftwareGlobeView view;
    view.resize(kSize);
    view.controller().setZoom(zoom, false);
    view.controller().turnTo(LatLng{20, 10}, false);
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    const QImage source = blitSource();
    {
        QPainter warm(&target);
        view.paintFrame(warm);
    }
    double longitude = 10;
    bench::measureAgainstAnchor(
        state, 4,
        [&] {
            QPainter painter(&target);
            painter.drawImage(0, 0, source);
        },
        [&] {
            longitude += 0.3;
            view.controller().turnTo(LatLng{20, longitude}, false);
            QPainter painter(&target);
            view.paintFrame(painter);
        });
    benchmark::DoNotOptimize(target.constBits());
}
// The home zoom, and the closest globe, whose disc covers the whole view.
BENCHMARK(BM_GlobeSpinningFrame)->Arg(0)->Arg(26)->Unit(benchmark::kMicrosecond);

} // namespace
