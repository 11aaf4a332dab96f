// The software globe as a person meets it: pins answer clicks before the
// globe does, the sea answers with the place clicked, the wheel zooms up to
// the closest globe, and thousands of pins are painted, not widgets.

#include "widgets/software_globe_view.h"

#include "widgets/site_cell.h"

#include "support/ui_test.h"
#include "support/wheel_event.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

GlobeItem pin(const QString &id, LatLng position, int order = 0)
{
    GlobeItem item;
    item.id = id;
    item.position = position;
    item.label = id;
    item.pin.ringColor = 0xFF3EC8FF;
    item.style.order = order;
    return item;
}

// A view shown in a window of its own, exposed and with its first frame drawn.
struct ShownGlobe
{
    explicit ShownGlobe(QSize size = QSize(800, 600), bool animations = true)
    {
        view.setAnimationsEnabled(animations);
        view.resize(size);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QPoint at(QPointF point) const { return point.toPoint(); }

    SoftwareGlobeView view;
};

// A pointer move straight to the view: QTest moves a widget's pointer through
// the one process-wide cursor, which sends nothing when it is already there.
void moveTo(QWidget *view, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
}

} // namespace

TEST(SoftwareGlobeView, TheEarthPictureLoadsAtItsFullSize)
{
    const QImage earth = SoftwareGlobeView::earthTexture();
    EXPECT_EQ(earth.size(), QSize(2048, 1024));
    EXPECT_EQ(earth.format(), QImage::Format_ARGB32_Premultiplied);
    // The poles are not the same picture as the equator: a real Earth (or the
    // generated one) and not a blank.
    EXPECT_NE(earth.pixel(1024, 4), earth.pixel(1024, 512));
    // Opaque all over, as the view's sampling takes it.
    for (int y = 0; y < earth.height(); y += 97) {
        for (int x = 0; x < earth.width(); x += 89)
            ASSERT_EQ(qAlpha(earth.pixel(x, y)), 255) << x << "," << y;
    }
}

TEST(SoftwareGlobeView, AViewThatWaitsForTheEarthShowsAPlainDiscFirstAndThenTheSameEarth)
{
    const QSize size(480, 360);
    GlobeItem item = pin(QStringLiteral("reef"), {20, 110});
    SoftwareGlobeView waiting;
    waiting.setEarthAfterFirstFrame(true);
    SoftwareGlobeView atOnce;
    for (SoftwareGlobeView *view : {&waiting, &atOnce}) {
        view->resize(size);
        view->controller().turnTo(LatLng{-10, 140}, false);
        view->controller().replaceItems({item});
    }
    const GlobeProjection projection = waiting.projection();
    const QPoint centre = projection.discCentre().toPoint();
    const int r = int(projection.radius());
    const QList<QPoint> inside = {centre, centre + QPoint(r / 2, 0), centre - QPoint(0, r / 2),
        centre + QPoint(-r / 3, r / 3), centre + QPoint(r / 4, -r / 2)};

    // The first frame: the disc in one colour, the pin already on it.
    const QImage first = waiting.grab().toImage();
    for (const QPoint &point : inside)
        EXPECT_EQ(first.pixel(point), first.pixel(centre)) << point.x() << "," << point.y();
    EXPECT_NE(first.pixel(3, 3), first.pixel(centre));
    EXPECT_EQ(waiting.pinsDrawn(), 1);
    const QImage earth = atOnce.grab().toImage();
    EXPECT_NE(first, earth);

    // On the next turn the Earth comes, the same picture as a view that did not wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.grab().toImage() == earth; }));
    EXPECT_EQ(waiting.pinsDrawn(), 1);
}

TEST(SoftwareGlobeView, ClickOnAPinTapsThePinOnTheSeaThePlaceAndBesideTheDiscTheSpace)
{
    ShownGlobe globe;
    globe.view.controller().turnTo(LatLng{0, -30}, false);
    // Two pins on one spot: the higher order is on top, whatever the list order.
    globe.view.controller().replaceItems(
        {pin(QStringLiteral("top"), {10, -30}, 10), pin(QStringLiteral("under"), {10, -30}, 1)});
    QSignalSpy items(&globe.view.controller(), &GlobeView::itemTapped);
    QSignalSpy places(&globe.view.controller(), &GlobeView::globeTapped);
    QSignalSpy space(&globe.view.controller(), &GlobeView::spaceTapped);

    const auto pinAt = globe.view.itemPosition(QStringLiteral("top"));
    ASSERT_TRUE(pinAt);
    QTest::mouseClick(&globe.view, Qt::LeftButton, {}, globe.at(*pinAt));
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items[0][0].toString(), QStringLiteral("top"));
    EXPECT_EQ(places.count(), 0);

    // The middle of the Atlantic, away from the pin.
    const GlobeProjection view = globe.view.projection();
    const QPoint sea = view.project(LatLng{-20, -25}).point.toPoint();
    QTest::mouseClick(&globe.view, Qt::LeftButton, {}, sea);
    EXPECT_EQ(items.count(), 1);
    ASSERT_EQ(places.count(), 1);
    const auto tapped = places[0][0].value<LatLng>();
    const auto under = view.unproject(QPointF(sea));
    ASSERT_TRUE(under);
    EXPECT_NEAR(tapped.latitude, under->latitude, 1e-9);
    EXPECT_NEAR(tapped.longitude, under->longitude, 1e-9);
    EXPECT_NEAR(tapped.latitude, -20, 0.5);
    EXPECT_NEAR(tapped.longitude, -25, 0.5);

    EXPECT_EQ(space.count(), 0);

    // Off the disc is neither pin nor place: a click on the space around it.
    QTest::mouseClick(&globe.view, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(places.count(), 1);
    EXPECT_EQ(space.count(), 1);

    // A drag turns the globe and taps nothing.
    const LatLng before = globe.view.center();
    QTest::mousePress(&globe.view, Qt::LeftButton, {}, QPoint(400, 300));
    moveTo(&globe.view, QPoint(440, 300), Qt::LeftButton);
    moveTo(&globe.view, QPoint(480, 310), Qt::LeftButton);
    QTest::mouseRelease(&globe.view, Qt::LeftButton, {}, QPoint(480, 310));
    EXPECT_LT(globe.view.center().longitude, before.longitude - 5);
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(places.count(), 1);
    EXPECT_EQ(space.count(), 1);
}

TEST(SoftwareGlobeView, PinsAreReachedWithTheKeyboardInReadingOrderAndNamedToAScreenReader)
{
    ShownGlobe globe;
    SoftwareGlobeView &view = globe.view;
    view.controller().turnTo(LatLng{0, 0}, false);
    // Left below, right above, middle: reading order is right above first.
    GlobeItem low = pin(QStringLiteral("low"), {-20, -20});
    low.spokenName = QStringLiteral("Blue Hole Dahab, 12 dives");
    GlobeItem high = pin(QStringLiteral("high"), {25, 15});
    high.spokenName = QStringLiteral("Cluster of 12 sites");
    GlobeItem middle = pin(QStringLiteral("middle"), {0, -5});
    GlobeItem far = pin(QStringLiteral("far"), {0, 180});
    view.controller().replaceItems({low, high, middle, far});
    EXPECT_EQ(view.focusPolicy(), Qt::StrongFocus);

    // The accessible interface: one child per pin that shows, named, at its place.
    QAccessibleInterface *map = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->childCount(), 3) << "the far side's pin is not there";
    const QStringList names{
        QStringLiteral("Cluster of 12 sites"), QStringLiteral("middle"), QStringLiteral("Blue Hole Dahab, 12 dives")};
    const QStringList order{QStringLiteral("high"), QStringLiteral("middle"), QStringLiteral("low")};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *child = map->child(i);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->text(QAccessible::Name), names[i]);
        EXPECT_EQ(child->role(), QAccessible::Button);
        EXPECT_EQ(map->indexOfChild(child), i);
        const QPointF at = *view.itemPosition(order[i]);
        EXPECT_TRUE(child->rect().contains(view.mapToGlobal(at.toPoint()))) << i;
        EXPECT_EQ(child->parent(), map);
        EXPECT_EQ(map->childAt(view.mapToGlobal(at.toPoint()).x(), view.mapToGlobal(at.toPoint()).y()), child);
    }

    // Tab in: the first pin has the focus and its ring shows.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.clearFocus();
    const QImage before = view.grab().toImage();
    view.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(view.hasFocus());
    EXPECT_EQ(view.focusedPinKey(), QStringLiteral("high"));
    EXPECT_EQ(map->focusChild(), map->child(0));
    EXPECT_TRUE(map->child(0)->state().focused);
    EXPECT_NE(view.grab().toImage(), before) << "the ring shows";

    QSignalSpy picked(&view.controller(), &GlobeView::itemTapped);
    QSignalSpy dismissed(&view, &SoftwareGlobeView::selectionDismissed);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.focusedPinKey(), QStringLiteral("middle"));
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.focusedPinKey(), QStringLiteral("low"));
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.focusedPinKey(), QStringLiteral("middle"));
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toString(), QStringLiteral("middle"));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(view.focusedPinKey());

    // The ring is the keyboard's: the pointer takes it away.
    QTest::keyClick(&view, Qt::Key_Right);
    ASSERT_TRUE(view.focusedPinKey());
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(view.focusedPinKey());
}

TEST(SoftwareGlobeView, PinsAreTheFlatMapsSiteCellsWithTheGlowOfThePickAndBadgesInTheLayerColour)
{
    ShownGlobe globe(QSize(800, 600), false);
    SoftwareGlobeView &view = globe.view;
    view.controller().turnTo(LatLng{0, 0}, false);
    constexpr quint32 teal = 0xFF14B8A6;
    GlobeItem picked = pin(QStringLiteral("picked"), {-10, -25});
    picked.pin.selected = true;
    GlobeItem cluster = pin(QStringLiteral("cluster"), {15, 25});
    cluster.pin.ringColor = teal;
    cluster.pin.count = 12;
    view.controller().replaceItems({picked, cluster});
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const auto near = [&](QPointF centre, double reach, QColor colour) {
        for (int y = int(centre.y() - reach); y <= int(centre.y() + reach); ++y) {
            for (int x = int(centre.x() - reach); x <= int(centre.x() + reach); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                        + std::abs(c.blue() - colour.blue())
                    < 24)
                    return true;
            }
        }
        return false;
    };
    const QPointF pickedAt = *view.itemPosition(QStringLiteral("picked"));
    const QPointF clusterAt = *view.itemPosition(QStringLiteral("cluster"));
    // Outside the ring (radius 33), where only a glow reaches.
    const auto glows = [&](QPointF centre) {
        int cyan = 0;
        for (int y = int(centre.y() - 48); y <= int(centre.y() + 48); ++y) {
            for (int x = int(centre.x() - 48); x <= int(centre.x() + 48); ++x) {
                const double d = std::hypot(x - centre.x(), y - centre.y());
                const QColor c = shot.pixelColor(x, y);
                if (d >= 38 && d <= 48 && c.hslHue() >= 180 && c.hslHue() <= 200 && c.hslSaturation() > 120
                    && c.value() > 170)
                    ++cyan;
            }
        }
        return cyan > 20;
    };
    EXPECT_TRUE(glows(pickedAt)) << "the picked site glows cyan";
    EXPECT_FALSE(glows(clusterAt));
    EXPECT_TRUE(near(clusterAt + QPointF(28, 28), 10, QColor::fromRgba(teal))) << "the badge in the layer's colour";
    EXPECT_FALSE(near(clusterAt, 40, QColor(0xE5, 0x39, 0x35))) << "no red badge";
}

TEST(SoftwareGlobeView, CountBadgesLieOverThePinsAndNeverOverEachOther)
{
    ShownGlobe globe(QSize(800, 600), false);
    SoftwareGlobeView &view = globe.view;
    view.controller().turnTo(LatLng{0, 0}, false);
    constexpr quint32 teal = 0xFF14B8A6;
    constexpr quint32 purple = 0xFF9B5DE5;
    const auto cluster = [](const char *id, LatLng at, quint32 colour, qint64 count) {
        GlobeItem item = pin(QString::fromLatin1(id), at);
        item.pin.ringColor = colour;
        item.pin.count = count;
        return item;
    };
    const auto tealIn = [&](const QImage &shot, QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                n += std::abs(c.red() - 0x14) + std::abs(c.green() - 0xB8) + std::abs(c.blue() - 0xA6) < 30;
            }
        return n;
    };
    // A plain pin drawn above a cluster's badge: the badge still shows whole.
    view.controller().replaceItems({cluster("low", {0, -5}, teal, 12), pin(QStringLiteral("over"), {-1, 0})});
    QPointF low = *view.itemPosition(QStringLiteral("low"));
    QImage shot = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect badge = QRect(low.toPoint() + QPoint(16, 16), QSize(14, 14));
    EXPECT_GT(tealIn(shot, badge), 120) << "the badge lies over the neighbour's pin";

    // Two badges that would overlap: only the upper one's count is written.
    view.controller().replaceItems({cluster("low", {0, -5}, teal, 12), cluster("high", {1, -3}, purple, 40)});
    low = *view.itemPosition(QStringLiteral("low"));
    shot = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_LT(tealIn(shot, QRect(low.toPoint() + QPoint(12, 12), QSize(26, 26))), 10)
        << "the lower badge is left out, not half covered";
}

TEST(SoftwareGlobeView, AnItemOnTheFarSideIsNeitherDrawnNorHit)
{
    ShownGlobe globe;
    globe.view.controller().turnTo(LatLng{0, 0}, false);
    const QImage bare = globe.view.grab().toImage();
    // Straight behind the centre, where its projection lies in the middle of the disc,
    // and one just past the rim, which the horizon tolerance still shows.
    GlobeItem far = pin(QStringLiteral("far"), {0, 180});
    GlobeItem rim = pin(QStringLiteral("rim"), {0, 92});
    globe.view.controller().replaceItems({far});
    const QImage withFar = globe.view.grab().toImage();
    EXPECT_EQ(globe.view.pinsDrawn(), 0);
    EXPECT_EQ(withFar, bare);
    EXPECT_FALSE(globe.view.itemPosition(QStringLiteral("far")));
    EXPECT_TRUE(globe.view.itemAt(globe.view.projection().discCentre()).isEmpty());
    QSignalSpy items(&globe.view.controller(), &GlobeView::itemTapped);
    QTest::mouseClick(&globe.view, Qt::LeftButton, {}, globe.view.projection().discCentre().toPoint());
    EXPECT_EQ(items.count(), 0);

    globe.view.controller().replaceItems({far, rim});
    globe.view.grab();
    EXPECT_EQ(globe.view.pinsDrawn(), 1);
    ASSERT_TRUE(globe.view.itemPosition(QStringLiteral("rim")));
    rim.style.horizonTolerance = 0;
    globe.view.controller().replaceItems({far, rim});
    globe.view.grab();
    EXPECT_EQ(globe.view.pinsDrawn(), 0);
    EXPECT_FALSE(globe.view.itemPosition(QStringLiteral("rim")));
}

TEST(SoftwareGlobeView, TurnsAndZoomsJumpWithAnimationsOffAndGlideWithThemOn)
{
    {
        ShownGlobe globe(QSize(600, 400), false);
        QSignalSpy zooms(&globe.view.controller(), &GlobeView::zoomChanged);
        globe.view.controller().turnTo(LatLng{-33.9, 151.2}, true, 520, QEasingCurve(QEasingCurve::InOutCubic));
        EXPECT_EQ(globe.view.controller().center(), (LatLng{-33.9, 151.2}));
        globe.view.controller().setZoom(1.5, true);
        EXPECT_EQ(globe.view.controller().zoom(), 1.5);
        ASSERT_GE(zooms.count(), 1);
        EXPECT_EQ(zooms.last()[0].toDouble(), 1.5);
        globe.view.controller().setZoom(9, true);
        EXPECT_EQ(globe.view.controller().zoom(), GlobeView::maxZoom);
        globe.view.controller().setZoom(-9, false);
        EXPECT_EQ(globe.view.controller().zoom(), GlobeView::minZoom);
    }
    {
        ShownGlobe globe(QSize(600, 400), true);
        globe.view.controller().turnTo(LatLng{20, 170}, false);
        // The short way round, over the date line: from 170 east to 170 west.
        globe.view.controller().turnTo(LatLng{-10, -170}, true, 200);
        EXPECT_EQ(globe.view.controller().center(), (LatLng{20, 170}));
        bool wentTheLongWay = false;
        ASSERT_TRUE(waitUntil([&] {
            const double lon = globe.view.controller().center().longitude;
            wentTheLongWay |= lon > -160 && lon < 160;
            return globe.view.controller().center() == LatLng{-10, -170};
        }));
        EXPECT_FALSE(wentTheLongWay);
        globe.view.controller().setZoom(2, true);
        EXPECT_LT(globe.view.controller().zoom(), 2);
        ASSERT_TRUE(waitUntil([&] { return globe.view.controller().zoom() == 2; }));
    }
}

TEST(SoftwareGlobeView, WheelZoomStopsAtTheClosestGlobe)
{
    ShownGlobe globe;
    QSignalSpy zooms(&globe.view.controller(), &GlobeView::zoomChanged);
    for (int i = 0; i < 40; ++i)
        wheelOver(&globe.view, 1);
    EXPECT_EQ(globe.view.controller().zoom(), GlobeView::maxZoom);
    ASSERT_GE(zooms.count(), 1);
    EXPECT_EQ(zooms.last()[0].toDouble(), GlobeView::maxZoom);
    const qsizetype heard = zooms.count();
    wheelOver(&globe.view, 1);
    EXPECT_EQ(zooms.count(), heard);
    for (int i = 0; i < 40; ++i)
        wheelOver(&globe.view, -1);
    EXPECT_EQ(globe.view.controller().zoom(), GlobeView::minZoom);
}

TEST(SoftwareGlobeView, TheWheelZoomsTowardsThePlaceUnderThePointer)
{
    ShownGlobe globe;
    SoftwareGlobeView &view = globe.view;
    view.controller().turnTo({10, 20}, false);
    view.controller().setZoom(0.4, false);
    const struct
    {
        QPointF pointer;
        int notches;
    } cases[] = {{{560, 220}, 1}, {{560, 220}, 1}, {{250, 420}, -1}, {{400, 300}, 1}};
    for (const auto &c : cases) {
        const std::optional<LatLng> before = view.projection().unproject(c.pointer);
        ASSERT_TRUE(before) << c.pointer.x();
        const double zoom = view.controller().zoom();
        wheelAt(&view, c.pointer, c.notches);
        EXPECT_NE(view.controller().zoom(), zoom);
        const std::optional<LatLng> after = view.projection().unproject(c.pointer);
        ASSERT_TRUE(after);
        EXPECT_NEAR(after->latitude, before->latitude, 0.01) << c.pointer.x() << "," << c.pointer.y();
        EXPECT_NEAR(after->longitude, before->longitude, 0.01) << c.pointer.x() << "," << c.pointer.y();
    }
    // Beside the sphere the centre stays.
    const LatLng centre = view.controller().center();
    wheelAt(&view, {4, 4}, -1);
    EXPECT_EQ(view.controller().center(), centre);
}

TEST(SoftwareGlobeView, ThousandsOfItemsArePaintedWithoutChildWidgets)
{
    ShownGlobe globe(QSize(1280, 800));
    QList<GlobeItem> items;
    for (int i = 0; i < 5000; ++i) {
        // A spiral over the whole sphere.
        const double lat = std::asin(-1 + (2.0 * i + 1) / 5000) * 180 / 3.14159265358979;
        items.append(pin(QStringLiteral("site-%1").arg(i), {lat, std::fmod(i * 137.508, 360) - 180}, i % 3));
    }
    const qsizetype childrenBefore = globe.view.findChildren<QWidget *>().size();
    globe.view.controller().replaceItems(items);
    globe.view.grab();
    EXPECT_EQ(globe.view.findChildren<QWidget *>().size(), childrenBefore);
    EXPECT_EQ(childrenBefore, 0);
    EXPECT_EQ(globe.view.itemCount(), 5000);
    EXPECT_GT(globe.view.pinsDrawn(), 0);
    // Every pin that is hit is a pin of the list on the near side.
    const QString hit = globe.view.itemAt(globe.view.projection().discCentre());
    ASSERT_FALSE(hit.isEmpty());
    EXPECT_TRUE(globe.view.itemPosition(hit));
}

TEST(SoftwareGlobeView, HoveringAPinRaisesAndLabelsIt)
{
    ShownGlobe globe;
    globe.view.controller().turnTo(LatLng{0, 0}, false);
    globe.view.controller().replaceItems({pin(QStringLiteral("Blue Hole"), {0, 0})});
    const QPointF at = *globe.view.itemPosition(QStringLiteral("Blue Hole"));
    const QImage before = globe.view.grab().toImage();
    moveTo(&globe.view, at.toPoint());
    ASSERT_EQ(globe.view.hoveredItem(), QStringLiteral("Blue Hole"));
    const QImage hovered = globe.view.grab().toImage();
    // The label sits under the pin, where the bare globe showed the Earth.
    const QRect below(at.toPoint() + QPoint(-20, 30), QSize(40, 14));
    EXPECT_NE(hovered.copy(below), before.copy(below));
}

// While the globe turns, a frame goes straight into the window's picture
// instead of through the still picture: the pixels must be the same, the
// pins, the rim's glow over what lies below and the view's place in the
// window included, in both kinds of window picture.
class SoftwareGlobeDirectFrames : public testing::TestWithParam<QImage::Format>
{
};

// The largest difference of one channel of one pixel. Qt's own blending
// rounds some products the other way (which ones depends on where the
// picture lies in memory), so a blended pixel may differ by one per blend,
// and a pin's edge over the rim's glow past the disc is blended twice.
int channelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                most = std::max(most, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    }
    return most;
}

TEST_P(SoftwareGlobeDirectFrames, ATurningGlobeDrawsTheSamePixelsStraightIntoTheWindow)
{
    const QSize size(480, 360);
    const QPoint place(7, 11);
    SoftwareGlobeView direct;
    SoftwareGlobeView still;
    still.setDirectFrames(false);
    QList<GlobeItem> items;
    for (int i = 0; i < 40; ++i)
        items.append(pin(QStringLiteral("site-%1").arg(i), {-60.0 + 3 * i, std::fmod(i * 37.0, 360) - 180}, i % 3));
    for (SoftwareGlobeView *view : {&direct, &still}) {
        view->resize(size);
        view->controller().turnTo(LatLng{20, 10}, false);
        view->controller().replaceItems(items);
    }
    const auto frame = [&](SoftwareGlobeView &view) {
        QImage window(size + QSize(20, 30), GetParam());
        window.fill(QColor(30, 60, 90));
        view.render(&window, place);
        return window;
    };
    for (double longitude : {10.0, 10.3, 47.5, 180.2}) {
        for (SoftwareGlobeView *view : {&direct, &still})
            view->controller().turnTo(LatLng{20, longitude}, false);
        const QImage turned = frame(direct);
        EXPECT_TRUE(direct.lastFrameDirect()) << longitude;
        const QImage expected = frame(still);
        EXPECT_FALSE(still.lastFrameDirect());
        ASSERT_LE(channelDifference(turned, expected), 2) << longitude;
        // Painted again without a move, the frame comes from the still picture.
        EXPECT_EQ(frame(direct), expected) << longitude;
        EXPECT_FALSE(direct.lastFrameDirect());
    }

    // A painter clipped to part of the view cannot take the frame straight:
    // nothing outside its clip may change.
    direct.controller().turnTo(LatLng{20, 90}, false);
    QImage window(size, GetParam());
    window.fill(QColor(30, 60, 90));
    QPainter painter(&window);
    painter.setClipRect(QRect(0, 0, 100, 100));
    direct.paintFrame(painter);
    painter.end();
    EXPECT_FALSE(direct.lastFrameDirect());
    EXPECT_EQ(window.pixel(size.width() / 2, size.height() / 2), QColor(30, 60, 90).rgb());
}

INSTANTIATE_TEST_SUITE_P(WindowPictures, SoftwareGlobeDirectFrames,
    testing::Values(QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32));
