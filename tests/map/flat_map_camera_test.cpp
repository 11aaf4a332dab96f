// The flat map's view without a widget: focal zooms, leaving past the lowest
// level, the echo of its own reports, and the reports themselves, every
// frame and timer on a FakeClock.

#include "map/basemap_tiles.h"
#include "map/flat_map_camera.h"
#include "support/fake_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr LatLng kBonaire{12.15, -68.27};

// Runs the clock until the zoom spring has come to rest (at most 10 s).
void settle(FakeClock &clock, const FlatMapCamera &camera)
{
    // The bound on frames keeps a spring that never comes to rest from hanging the test.
    for (int frame = 0; frame < 700 && camera.animating(); ++frame)
        clock.advance(FlatMapCamera::frameInterval);
}

void expectSamePlace(LatLng a, LatLng b, const char *what)
{
    // 1e-9 degrees of latitude is about a tenth of a millimetre on the ground.
    EXPECT_NEAR(a.latitude, b.latitude, 1e-9) << what;
    EXPECT_NEAR(a.longitude, b.longitude, 1e-9) << what;
}

} // namespace

// Gives each test its own camera over Bonaire at zoom 9, with a clock that moves when the test
// advances it.
class FlatMapCameraTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running. With this size the middle of the view
    // is (400, 250), the focal point several tests use.
    void SetUp() override { ASSERT_TRUE(camera.setViewSize(QSizeF(800, 500))); }

    // The camera is built with the clock, so the clock is declared first: it is constructed before
    // the camera and destroyed after it.
    FakeClock clock;
    FlatMapCamera camera{kBonaire, 9, clock};
};

TEST_F(FlatMapCameraTest, ALayoutWithoutAPositiveFiniteSizeIsIgnored)
{
    for (const QSizeF size : {QSizeF(0, 500), QSizeF(800, 0), QSizeF(qInf(), 500), QSizeF(-5, 20)})
        EXPECT_FALSE(camera.setViewSize(size)) << size.width() << "x" << size.height();
    EXPECT_EQ(camera.viewSize(), QSizeF(800, 500));
}

TEST_F(FlatMapCameraTest, TheGeographicPointUnderThePointerStaysPutAlsoWithAPendingDrag)
{
    const QPointF pointer(630, 120);
    // Both passes expect the same zooms, so the end of the loop brings the camera back to 9. The
    // centre may have drifted by then, which does no harm because each comparison uses a point
    // read just before.
    for (const bool animated : {false, true}) {
        camera.setAnimationsEnabled(animated);
        // A wheel turn away from the user, then one with a drag under way.
        std::optional<LatLng> under = camera.positionAt(pointer);
        ASSERT_TRUE(under);
        // A pixel of wheel is worth 0.0026 levels and a negative amount zooms in: 300 pixels make
        // 0.78, hence 9.78.
        camera.wheel(-300, pointer);
        settle(clock, camera);
        expectSamePlace(*camera.positionAt(pointer), *under, animated ? "animated" : "jump");
        EXPECT_NEAR(camera.zoom(), 9.78, 1e-9);

        camera.scaleStart();
        // At scale 1 this is a plain drag. It is short enough to stay pending in pan() instead of
        // moving the centre.
        camera.scaleUpdate(1, QPointF(300, 300), QPointF(120, -45), 1.0);
        ASSERT_EQ(camera.pan(), QPointF(120, -45));
        // Read again after the drag, since the pending pan already changes what lies under the
        // pointer.
        under = camera.positionAt(pointer);
        // 200 pixels back out are 0.52 levels, from 9.78 to 9.26.
        camera.wheel(200, pointer);
        settle(clock, camera);
        expectSamePlace(*camera.positionAt(pointer), *under, animated ? "animated, dragged" : "jump, dragged");
        EXPECT_EQ(camera.pan(), QPointF()) << "the drag was folded in";
        camera.scaleEnd();
        EXPECT_NEAR(camera.zoom(), 9.26, 1e-9);
        camera.animateZoomTo(9);
        settle(clock, camera);
    }
}

TEST_F(FlatMapCameraTest, LeavingBelowTheLowestLevel)
{
    enum class Gesture { Wheel, Pinch };
    // Leaving depends on where the gesture starts as well as on how far it goes. A wheel turn of
    // 100 pixels is 0.26 levels: it leaves from 6.0, but from 6.1 it stops at 6. A pinch to half
    // size leaves from 6.02 but not from 6.03, and from 6.02 a pinch of just 0.05 levels does not
    // leave either. A gesture that leaves keeps the zoom it began with.
    const struct
    {
        double from;
        Gesture gesture;
        double amount; // wheel: dy in pixels; pinch: scale
        bool leaves;
        double zoomAfter;
    } cases[] = {
        {6.0, Gesture::Wheel, 100, true, 6.0},
        {6.1, Gesture::Wheel, 100, false, 6.0},
        {6.02, Gesture::Pinch, 0.5, true, 6.02},
        {6.02, Gesture::Pinch, std::exp2(-0.05), false, 6.0},
        {6.03, Gesture::Pinch, 0.5, false, 6.0},
        {6.5, Gesture::Wheel, 1000, false, 6.0},
    };
    for (const auto &c : cases) {
        // Without animations the starting zoom is reached at once; they are switched on again for
        // the gesture under test.
        camera.setAnimationsEnabled(false);
        camera.animateZoomTo(c.from);
        ASSERT_NEAR(camera.zoom(), c.from, 1e-12);
        camera.setAnimationsEnabled(true);
        // Created after the camera is in place, so it counts this gesture's signals alone.
        QSignalSpy left(&camera, &FlatMapCamera::zoomOutPastMin);
        if (c.gesture == Gesture::Wheel) {
            camera.wheel(c.amount, QPointF(400, 250));
            if (!c.leaves) {
                EXPECT_TRUE(camera.animating()) << c.from;
                // Before the first frame the zoom has not moved yet.
                EXPECT_EQ(camera.zoom(), c.from) << "it animates there";
            }
            settle(clock, camera);
        } else {
            camera.scaleStart();
            // The scale is a factor, so its base 2 logarithm is the change in levels: 0.5 is one
            // level out.
            camera.scaleUpdate(2, QPointF(400, 250), QPointF(), c.amount);
            camera.scaleEnd();
        }
        EXPECT_EQ(left.count(), c.leaves ? 1 : 0) << c.from << " " << c.amount;
        EXPECT_NEAR(camera.zoom(), c.zoomAfter, 1e-9) << c.from << " " << c.amount;
        EXPECT_FALSE(camera.animating()) << c.from << " " << c.amount;
    }
}

TEST_F(FlatMapCameraTest, ItsOwnReportsHandedBackCauseNoJumpOrAnimationAndANewLevelAnimatesAroundTheLastFocalPoint)
{
    // The owner hands back whatever the map reports, at once.
    QObject::connect(&camera, &FlatMapCamera::zoomLevelChanged, [&](int level) { camera.setZoomInput(level); });
    // Both connections call straight back into the camera while it is still emitting, so its
    // setters are entered in the middle of its own report.
    QObject::connect(&camera, &FlatMapCamera::viewChanged, [&](LatLng centre) { camera.setCentreInput(centre); });

    const QPointF focal(200, 400);
    camera.wheel(-250, focal); // to 9.65
    settle(clock, camera);
    clock.advance(FlatMapCamera::viewReportDelay);
    // 9.65 is reported as 10. If the camera took the 10 handed back for a new request, it would
    // animate on from 9.65 to 10.
    EXPECT_EQ(camera.reportedLevel(), 10);
    EXPECT_FALSE(camera.animating()) << "the level handed back is the map's own";
    EXPECT_NEAR(camera.zoom(), 9.65, 1e-9);

    // The centre handed back while a drag is under way keeps the drag.
    camera.scaleStart();
    camera.scaleUpdate(1, QPointF(300, 300), QPointF(40, 30), 1.0);
    camera.setCentreInput(camera.centre());
    EXPECT_EQ(camera.pan(), QPointF(40, 30));
    camera.scaleEnd();
    const LatLng committed = camera.centre();
    // The drag is part of the centre by now, and handing that centre back must leave it exactly as
    // it is.
    camera.setCentreInput(committed);
    EXPECT_EQ(camera.centre(), committed);

    // A new level from the buttons, once the frame is over, animates about
    // the last focal point.
    camera.frameDrawn();
    // Read before the new level is set, as the place that has to stay put during the animation.
    const std::optional<LatLng> under = camera.positionAt(focal);
    camera.setZoomInput(12);
    EXPECT_TRUE(camera.animating());
    // The drag at (300, 300) since the wheel turn has not replaced the wheel's point.
    ASSERT_TRUE(camera.focalPoint());
    EXPECT_EQ(*camera.focalPoint(), focal);
    settle(clock, camera);
    EXPECT_EQ(camera.zoom(), 12);
    expectSamePlace(*camera.positionAt(focal), *under, "around the wheel's point");
}

TEST_F(FlatMapCameraTest, ZoomsWithoutAFocalPointYetKeepTheCentre)
{
    // No gesture has happened yet, so there is no point to hold and the zoom goes about the middle
    // of the view.
    camera.setZoomInput(11);
    EXPECT_FALSE(camera.focalPoint());
    settle(clock, camera);
    EXPECT_EQ(camera.zoom(), 11);
    expectSamePlace(camera.centre(), kBonaire, "centre kept");
}

TEST_F(FlatMapCameraTest, ReportsLevelsRoundedWhileTilesUseTheFloorAndDebounceTheView)
{
    QSignalSpy views(&camera, &FlatMapCamera::viewChanged);
    QSignalSpy levels(&camera, &FlatMapCamera::zoomLevelChanged);

    // 7.6: the page is told 8, the tiles are level 7 scaled by 2^0.6. A zoom
    // about a point reports after the pause.
    camera.animateZoomTo(7.6, QPointF(400, 250));
    settle(clock, camera);
    EXPECT_EQ(camera.zoom(), 7.6);
    // With the level rounded down, the tiles are enlarged by a factor from 1 to just under 2, here
    // about 1.52.
    EXPECT_EQ(camera.tileLevel(), 7);
    EXPECT_NEAR(camera.tileScale(), std::exp2(0.6), 1e-12);
    EXPECT_EQ(levels.count(), 0) << "after the pause";
    clock.advance(FlatMapCamera::viewReportDelay);
    ASSERT_EQ(levels.count(), 1);
    EXPECT_EQ(levels.front().front().toInt(), 8);
    EXPECT_EQ(views.count(), 1);
    // Halves round up: 6.5 is level 7 and 15.5 is level 16.
    EXPECT_EQ(FlatMapCamera::levelOf(6.5), 7);
    EXPECT_EQ(FlatMapCamera::levelOf(15.5), 16);
    EXPECT_EQ(FlatMapCamera::levelOf(7.49), 7);

    // Twenty moves within 90 ms, each folding a drag in: one report.
    views.clear();
    // Each move starts a gesture without ending the one before, so no gesture's end can send a
    // report early. The twenty steps of 4 ms take 80 ms in all.
    for (int move = 0; move < 20; ++move) {
        camera.scaleStart();
        camera.scaleUpdate(1, QPointF(400, 250), QPointF(300, 0), 1.0);
        EXPECT_EQ(camera.pan(), QPointF()) << "past 256 px the drag is folded in";
        camera.setCentreInput(camera.centre());
        clock.advance(4ms);
    }
    EXPECT_EQ(views.count(), 0);
    clock.advance(FlatMapCamera::viewReportDelay);
    EXPECT_EQ(views.count(), 1);
    camera.scaleEnd();
    EXPECT_EQ(views.count(), 2) << "a gesture's end reports at once";

    // A 200 px drag waits for the gesture's end to be folded in.
    const QPointF before = mercatorProject(camera.zoom(), camera.centre().latitude, camera.centre().longitude);
    camera.scaleStart();
    camera.scaleUpdate(1, QPointF(400, 250), QPointF(200, 0), 1.0);
    EXPECT_EQ(camera.pan(), QPointF(200, 0));
    camera.scaleEnd();
    EXPECT_EQ(camera.pan(), QPointF());
    const QPointF after = mercatorProject(camera.zoom(), camera.centre().latitude, camera.centre().longitude);
    EXPECT_NEAR(after.x(), before.x() - 200, 1e-6);

    // With animations off a zoom jumps and reports at once.
    camera.frameDrawn();
    camera.setAnimationsEnabled(false);
    views.clear();
    levels.clear();
    camera.setZoomInput(12);
    EXPECT_FALSE(camera.animating());
    EXPECT_EQ(camera.zoom(), 12);
    // The clock has not been advanced since the jump, so these reports did not wait for the pause.
    EXPECT_EQ(views.count(), 1);
    ASSERT_EQ(levels.count(), 1);
    EXPECT_EQ(levels.front().front().toInt(), 12);
}

TEST_F(FlatMapCameraTest, DoubleTapsZoomOneLevelInAroundTheTapUpToTheTop)
{
    camera.setAnimationsEnabled(false);
    camera.animateZoomTo(15.5);
    const QPointF tap(120, 80);
    const std::optional<LatLng> under = camera.positionAt(tap);
    // The first call gives the place of the tap, the second does the zoom.
    camera.doubleTapDown(tap);
    camera.doubleTap();
    // One level more would be 16.5, which is cut to the top level, 16.
    EXPECT_EQ(camera.zoom(), 16);
    expectSamePlace(*camera.positionAt(tap), *under, "double tap");
    camera.animateZoomTo(15.99);
    camera.doubleTap();
    // Near the top a double tap leaves the zoom alone and does not even close the last hundredth.
    EXPECT_EQ(camera.zoom(), 15.99);
}

TEST_F(FlatMapCameraTest, CrossingALevelKeepsThePreviousTilesUnderneathFor360Ms)
{
    camera.setAnimationsEnabled(false);
    // The tile level goes from 9 to 10, so level 9 is the one kept underneath.
    camera.animateZoomTo(10.2);
    EXPECT_EQ(camera.fadingLevel(), 9);
    clock.advance(FlatMapCamera::tileFade - 1ms);
    EXPECT_EQ(camera.fadingLevel(), 9);
    // The fade ends at exactly its full length, not a moment after it.
    clock.advance(1ms);
    EXPECT_EQ(camera.fadingLevel(), std::nullopt);
}
