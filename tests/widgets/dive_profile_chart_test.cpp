/*
 * Paints made-up dives into an image in memory and checks them by counting pixels near known
 * colours or by comparing two paintings. squareDive makes the samples, painterOf lays them out and
 * paintOf draws them on white; the painter's own metrics then tell a test which pixel belongs to a
 * time and a depth. That works only while the metrics and the image have the same size, so a test
 * that passes a size to one helper passes it to the other. The painter tests need no window; the
 * DiveProfileChart test shows one and sends it mouse events.
 */
#include "data/buhlmann.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "widgets/dive_profile_chart.h"

#include "support/ui_test.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QColor kInk = QColor::fromRgba(0xFF0B1C2C);
const QColor kMuted = QColor::fromRgba(0xFF5B6B7A);

// An optional left out means that the sample has no such reading, which differs from a reading of
// 0.
DiveProfilePoint sample(qint64 t, double d, std::optional<double> c = std::nullopt, std::optional<double> p = {})
{
    DiveProfilePoint point;
    point.t = t;
    point.d = d;
    point.c = c;
    point.p = p;
    return point;
}

// A square dive: down to depth, along the bottom, back up.
DiveProfile squareDive(int samples, double depth, bool temperatures = false, bool pressures = false)
{
    DiveProfile profile;
    for (int i = 0; i < samples; ++i) {
        // Only the first and last samples are at the surface. With one sample a minute,
        // squareDive(12, 18) runs from 0 to 660 s and is at 18 from 60 to 600 s. Temperatures
        // climb by one from 20 and pressures fall by one from 200, so no two neighbours are equal.
        const bool edge = i == 0 || i == samples - 1;
        profile.points.append(sample(i * 60, edge ? 0.0 : depth, temperatures ? std::optional(20.0 + i) : std::nullopt,
            pressures ? std::optional(200.0 - i) : std::nullopt));
    }
    return profile;
}

QImage paintOf(const ProfilePainter &painter, QSize size = {400, 180})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be filled before anything is compared.
    image.fill(Qt::white);
    QPainter p(&image);
    painter.paint(p);
    return image;
}

ProfilePainter painterOf(const QList<DiveProfile> &profiles, bool overlay, bool detailed,
    std::optional<qint64> selected = std::nullopt, std::shared_ptr<const TissueLoadSeries> tissue = {},
    QSize size = {400, 180})
{
    // The metrics take the same size as the image in paintOf; both default to 400 × 180.
    return ProfilePainter(ProfileChartMetrics::of(overlay, detailed, profiles, 0, QSizeF(size)), detailed, false,
        selected, std::move(tissue), kInk, kMuted);
}

// How close a pixel is to a colour, as the largest channel difference after
// taking out how much of it shows over white.
bool looksLike(QRgb pixel, const QColor &color, int tolerance = 40)
{
    // Red, green and blue must each lie within the tolerance. Against kInk (11, 28, 44) a pixel of
    // (50, 60, 80) still matches at 40, with differences of 39, 32 and 36; with a red of 52 it no
    // longer does.
    const QColor seen = QColor::fromRgb(pixel);
    return std::abs(seen.red() - color.red()) <= tolerance && std::abs(seen.green() - color.green()) <= tolerance
        && std::abs(seen.blue() - color.blue()) <= tolerance;
}

int countLike(const QImage &image, const QColor &color, QRect area = {}, int tolerance = 40)
{
    // A null area stands for the whole image.
    if (area.isNull())
        area = image.rect();
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += looksLike(image.pixel(x, y), color, tolerance);
    }
    return count;
}

const QColor kRose = QColor::fromRgba(0xFFE11D48);
const QColor kLeading = QColor::fromRgba(0xFFEA580C);

} // namespace

TEST(ProfilePainter, CompareModeDrawsOnlyTheCurves)
{
    // The first dive has everything a single chart can show, and a selection is passed as well, so
    // whatever is absent from the compared picture was left out because of the overlay.
    DiveProfile first = squareDive(12, 18, true, true);
    DiveProfileEvent event;
    event.t = 300;
    event.name = QStringLiteral("Bookmark");
    first.events = {event};
    const DiveProfile second = squareDive(10, 30);

    const QImage compared = paintOf(painterOf({first, second}, true, true, 300));
    EXPECT_GT(countLike(compared, kTeal), 100);
    // Amber has two uses: here it is the second curve, in the single chart below the temperature
    // labels.
    EXPECT_GT(countLike(compared, kAmber), 100);
    EXPECT_EQ(countLike(compared, kRose), 0); // no pins
    // The tighter tolerance of 16 keeps blends of other colours from counting as purple.
    EXPECT_EQ(countLike(compared, kPurple, {}, 16), 0); // no pressure line or axis

    // The same profile alone shows them all; the second curve is drawn
    // after the first, so where they cross amber lies on top.
    const QImage single = paintOf(painterOf({first}, false, true, 300));
    EXPECT_GT(countLike(single, kRose), 10);
    EXPECT_GT(countLike(single, kPurple, {}, 16), 50);
    EXPECT_GT(countLike(single, kAmber), 10); // temperature labels
}

TEST(ProfilePainter, SampleDotsUpToEightySamplesInTheDetailedChart)
{
    // Below the line of a flat bottom lies no water fill: a dot shows there.
    const auto dotShows = [](int samples, bool detailed) {
        // The middle sample is on the bottom of the dive, away from the slopes: of 80 samples it
        // is number 40, at 2400 s.
        const DiveProfile profile = squareDive(samples, 20);
        const ProfilePainter painter = painterOf({profile}, false, detailed);
        const QImage image = paintOf(painter);
        const ProfileChartMetrics &m = painter.metrics();
        const int x = int(std::lround(m.xForTime(double(profile.points[samples / 2].t))));
        // Two pixels below the line's centre. Closer in, the line itself would be teal and the
        // cases without dots would fail.
        const int y = int(std::lround(m.yForDepth(20) + 2.0));
        return looksLike(image.pixel(x, y), kTeal, 60);
    };
    // 80 is the last count with dots, 81 the first without; the small chart has none even at 80.
    EXPECT_TRUE(dotShows(80, true));
    EXPECT_FALSE(dotShows(81, true));
    EXPECT_FALSE(dotShows(80, false));
}

TEST(ProfilePainter, TemperatureLabelsEveryStep)
{
    const DiveProfile profile = squareDive(12, 18, true);
    // Both charts have the same size, so the step between labels can depend only on the detailed
    // flag.
    for (const bool detailed : {false, true}) {
        const ProfilePainter painter = painterOf({profile}, false, detailed, std::nullopt, {}, {800, 240});
        const QImage image = paintOf(painter, {800, 240});
        QList<int> labelled;
        for (int i = 0; i < 12; ++i) {
            const QPointF at(painter.metrics().xForTime(double(profile.points[i].t)),
                painter.metrics().yForDepth(profile.points[i].d));
            // Above its point, or below it where above would leave the chart.
            const QRect above(int(at.x()) + 5, int(at.y()) - 13, 10, 10);
            const QRect below(int(at.x()) + 5, int(at.y()) + 5, 10, 10);
            // The dive starts at the surface, where the area above a point can reach past the
            // image. Clipping keeps countLike from reading pixels that do not exist.
            if (countLike(image, kAmber, above.intersected(image.rect())) > 0
                || countLike(image, kAmber, below.intersected(image.rect())) > 0)
                labelled.append(i);
        }
        // Every second sample in the detailed chart, every fourth in the small one, counted from
        // the first.
        EXPECT_EQ(labelled, detailed ? QList<int>({0, 2, 4, 6, 8, 10}) : QList<int>({0, 4, 8})) << detailed;
    }
}

TEST(ProfilePainter, TissueScaleAndTheHundredPercentLine)
{
    const DiveProfile profile = squareDive(30, 30);
    // Finds the height of the 100 % line as a fraction of the plot, measured from the top, for a
    // series whose highest load is peak.
    const auto lineRow = [&](double peak) {
        auto series = std::make_shared<TissueLoadSeries>();
        // Two states, at 0 and 600 s, in a dive of 29 × 60 = 1740 s: the columns from 700 s on are
        // free of tissue lines.
        for (int i = 0; i < 2; ++i) {
            TissueLoadSample state;
            state.time = i * 600;
            state.percents.fill(10);
            state.maxPercent = i == 1 ? peak : 10;
            series->samples.append(state);
        }
        const ProfilePainter painter = painterOf({profile}, false, false, std::nullopt, series);
        const QImage image = paintOf(painter);
        // The same dive without a series; what differs between the pictures is what the series
        // adds.
        const QImage without = paintOf(painterOf({profile}, false, false));
        const ProfileChartMetrics &m = painter.metrics();
        // Past the tissue lines (they end at 600 s) only the 100 %M line
        // changes the picture: the row it crosses from side to side.
        for (int y = int(m.plot.top()); y <= int(m.plot.bottom()); ++y) {
            int hits = 0;
            for (int x = int(m.xForTime(700)); x < int(m.plot.right()) - 20; ++x)
                hits += image.pixel(x, y) != without.pixel(x, y);
            // More than nine tenths of the columns must differ, so a short mark in a row is not
            // taken for the line.
            if (hits > (m.plot.right() - 20 - m.xForTime(700)) * 0.9)
                return (y + 0.5 - m.plot.top()) / m.plot.height();
        }
        // No row found. -1 is far from both expected fractions, so the checks fail.
        return -1.0;
    };
    // The line lies 1 - 100 / top below the plot's upper edge. A peak of 90 gives 1/6, so the
    // scale ends at 120 and not at the peak; a peak of 150 gives 1/3, a scale that ends at 150.
    EXPECT_NEAR(lineRow(90), 1.0 / 6, 0.02);
    EXPECT_NEAR(lineRow(150), 1.0 / 3, 0.02);
}

TEST(ProfilePainter, SelectionPastTheEndStaysAtTheRightEdge)
{
    const DiveProfile profile = squareDive(10, 20);
    // The last sample is at 9 × 60 = 540 s, far before the selected 99999.
    const ProfilePainter painter = painterOf({profile}, false, true, 99999);
    const QImage selected = paintOf(painter);
    const QImage plain = paintOf(painterOf({profile}, false, true));
    const ProfileChartMetrics &m = painter.metrics();
    // One pixel inside the right edge must change with the selection; x + 3, two pixels outside
    // it, must not.
    const int x = int(m.plot.right()) - 1;
    const int y = int(m.plot.center().y());
    EXPECT_NE(selected.pixel(x, y), plain.pixel(x, y));
    EXPECT_EQ(selected.pixel(x + 3, y), plain.pixel(x + 3, y));
    // The marker sits on the last sample, at the surface on the right.
    EXPECT_TRUE(looksLike(selected.pixel(int(m.plot.right()), int(m.plot.top())), kInk, 60));
}

TEST(ProfilePainter, ReducedLinesPaintWhatTheFullLinesPaint)
{
    DiveProfile profile;
    // 20000 samples over at most 1200 pixels put 16 or more into one column, so the reduction has
    // much to fold. The slow wave shapes the curve, and the quick one, with a period of about 44
    // samples, adds ripples a few pixels wide.
    for (int i = 0; i < 20000; ++i) {
        const double depth = 18 + 6 * std::sin(i / 300.0) + 0.8 * std::sin(i / 7.0);
        profile.points.append(sample(i, i < 40 || i > 19960 ? 0.0 : depth, 24.0, 200.0 - i / 200.0));
    }
    // A single sample among 20000, which thinning out by taking every n-th sample would most
    // likely lose.
    profile.points[12345].d = 40; // a one-second spike
    ProfilePainter reduced = painterOf({profile}, false, false, std::nullopt, {}, {1200, 360});
    // Copied before the reduction is switched off, so both painters share metrics and data and
    // differ in that one setting.
    ProfilePainter full = reduced;
    full.setReduceLines(false);
    const QImage a = paintOf(reduced, {1200, 360});
    const QImage b = paintOf(full, {1200, 360});

    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!looksLike(a.pixel(x, y), QColor::fromRgb(b.pixel(x, y)), 48))
                ++differing;
        }
    }
    // 1200 × 360 / 200 = 2160 pixels, half a percent of the picture.
    EXPECT_LT(differing, a.width() * a.height() / 200) << "more than antialiasing fringes differ";

    const ProfileChartMetrics &m = reduced.metrics();
    const int x = int(std::lround(m.xForTime(12345)));
    // Depth grows downwards, so the spike's tip is its lowest point; one row higher is still on
    // the line.
    const int y = int(std::lround(m.yForDepth(40))) - 1;
    EXPECT_TRUE(looksLike(a.pixel(x, y), kTeal, 60)) << "the spike's tip is painted";
}

TEST(ReducedToPixelColumns, KeepsFirstExtremesAndLastPerColumn)
{
    // Four points fall into column 0: the first (5), the highest (9), the lowest (1) and the last
    // (4). All have a role, so nothing is dropped here.
    const QPolygonF points = {{0.1, 5}, {0.4, 9}, {0.5, 1}, {0.9, 4}, {1.2, 3}, {1.3, 3}, {2.5, 7}};
    EXPECT_EQ(reducedToPixelColumns(points),
        QPolygonF({{0.1, 5}, {0.4, 9}, {0.5, 1}, {0.9, 4}, {1.2, 3}, {1.3, 3}, {2.5, 7}}));
    QPolygonF dense;
    for (int i = 0; i < 100; ++i)
        dense.append(QPointF(i / 100.0, i == 30 ? 50.0 : (i == 60 ? -50.0 : 0.0)));
    // A hundred points in one column shrink to four, still in the order of their x.
    EXPECT_EQ(reducedToPixelColumns(dense), QPolygonF({{0, 0}, {0.3, 50}, {0.6, -50}, {0.99, 0}}));
    // Out of x order nothing is folded away.
    const QPolygonF back = {{3, 1}, {2, 2}, {1, 3}, {0, 4}, {5, 5}};
    EXPECT_EQ(reducedToPixelColumns(back), back);
}

TEST(DiveProfileChart, PicksOnPressDragAndHover)
{
    UiCopy::bind(QStringLiteral("en"));
    QWidget window;
    window.resize(420, 400);
    auto *chart = new DiveProfileChart(&window);
    chart->setObjectName(QStringLiteral("dive-profile-chart"));
    chart->setGeometry(0, 0, 400, 180);
    chart->setProfiles({squareDive(21, 20)}); // one sample a minute, 20 minutes
    QList<qint64> picked;
    chart->setOnSample([&](qint64 seconds) { picked.append(seconds); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(chart->cursor().shape(), Qt::CrossCursor);

    // Must be given the same flags, profile and size as the chart above, or the x positions
    // computed from it would miss the samples.
    const ProfileChartMetrics m = ProfileChartMetrics::of(false, false, {squareDive(21, 20)}, 0, QSizeF(400, 180));
    // A press slightly outside the plot still counts and is drawn to its edge, time 0; at 10 px it
    // is ignored. The releases add no picks of their own.
    QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(31, 80)); // 5 px left of the plot
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(31, 80));
    QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(26, 80)); // 10 px outside
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(26, 80));
    // No button is held: hovering picks as well. Cutting x to a whole pixel may point a little
    // before 600 s, yet the pick is the sample's own time.
    QTest::mouseMove(chart, QPoint(int(m.xForTime(600)), 90));
    EXPECT_EQ(picked, QList<qint64>({0, 600}));

    // With a tissue series the chart says so; without a pick callback it takes no input.
    chart->setTissueSeries(std::make_shared<TissueLoadSeries>(
        computeTissueLoad(InspiredGas::air(), squareDive(21, 20).points, QStringLiteral("ZH-L16C"))));
    auto *overlay = chart->findChild<QWidget *>(QStringLiteral("dive-profile-tissue-overlay"));
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->isVisible());
    chart->setOnSample({});
    // The chart no longer has a callback, so the list stays at two entries.
    QTest::mouseMove(chart, QPoint(int(m.xForTime(900)), 90));
    EXPECT_EQ(picked.size(), 2);
    EXPECT_NE(chart->cursor().shape(), Qt::CrossCursor);
}

// A dive with temperatures from the surface on, pressures and two events a
// minute apart, in the small chart and the detailed one: no text lies on
// another (the surface's temperatures under the pressure axis, the events'
// names), and each stays in the chart.
TEST(ProfilePainter, TextsNeverLieOnEachOther)
{
    DiveProfile profile = squareDive(40, 30.0, true, true);
    // The dive lasts 39 × 60 = 2340 s, so in the chart 230 px wide these events are less than 6 px
    // apart and their names would collide if each were simply put at its event.
    for (const auto &[t, name] : {std::pair{600, "Turn pressure"}, std::pair{660, "Bookmark: Bat Cave"}}) {
        DiveProfileEvent event;
        event.t = t;
        event.type = QStringLiteral("bookmark");
        event.name = QString::fromUtf8(name);
        profile.events.append(event);
    }
    for (const auto &[detailed, size] : {std::pair{false, QSize{230, 168}}, std::pair{true, QSize{600, 300}}}) {
        const ProfilePainter painter = painterOf({profile}, false, detailed, std::nullopt, {}, size);
        const QList<ProfilePainter::Label> labels = painter.labels(QFont());
        // Without this an empty list would pass the loops below unchecked.
        ASSERT_GE(labels.size(), 6) << "axes, a temperature and an event";
        for (qsizetype i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(labels[i].rect))
                << labels[i].text.toStdString() << " leaves the chart";
            // Each pair is compared once. Rectangles that only touch do not intersect for QRectF.
            for (qsizetype j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect))
                    << labels[i].text.toStdString() << " over " << labels[j].text.toStdString();
        }
    }
}
