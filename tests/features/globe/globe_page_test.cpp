// The home page's globe against the local server over real HTTP: the first
// load of the world, the diver's own pins drawn above the catalogue, clicks on
// pins and on the sea, and the flat street map past the globe's closest zoom.
// The marker debounce runs on a FakeClock; the flat map's own report timer
// is waited for by its result.

#include "auth/session_store.h"
#include "features/globe/globe_controls.h"
#include "features/globe/globe_destinations.h"
#include "features/globe/globe_map.h"
#include "features/globe/globe_page.h"
#include "features/globe/state/globe_page_state.h"
#include "features/globe/state/globe_temperature.h"
#include "l10n/ui_copy.h"
#include "map/basemap_tiles.h"
#include "map/flat_map_camera.h"
#include "map/globe_markers_box.h"
#include "map/globe_selection.h"
#include "map/marker_loader.h"
#include "shell/root_window_test.h"
#include "shell/shell_factory.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "support/wait_until.h"
#include "support/wheel_event.h"
#include "widgets/globe_halo.h"
#include "widgets/map_pins.h"
#include "widgets/map_tiles.h"
#include "widgets/site_cell.h"
#include "widgets/software_globe_view.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace std::chrono_literals;

namespace {

// A pointer move straight to a widget with the buttons held.
void moveTo(QWidget *widget, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton)
{
    // The move names no button as its cause and carries the held ones in buttons, which is how a
    // handler tells a drag from a hover. sendEvent delivers at once, so callers can check the
    // widget's state right after the call without running the event loop.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// A left-button drag over widget from from by offset, in a few moves.
void drag(QWidget *widget, QPoint from, QPoint offset)
{
    // The moves land on quarters of the offset, so QPoint(180, 0) gives 45, 90, 135 and 180. The
    // last move already stands at the full offset, so the release adds no distance of its own.
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        moveTo(widget, from + offset * step / 4);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, from + offset);
}

// Whether a point of the map lies on a site pin.
bool onPin(GlobeFlatMap *map, QPoint at)
{
    // The pin layer shifts inside the map during a drag, so the point is translated into the
    // layer's own coordinates before the lookup. mapFrom needs the map to be an ancestor of the
    // layer.
    return map->pins().pinAt(map->pins().mapFrom(map, QPointF(at))) != nullptr;
}

// Compares red, green and blue one by one and ignores alpha. With the default slack a channel of
// 0x80 matches 0x83 but not 0x84, which leaves room for rounding when the frame is painted.
bool sameColour(QRgb pixel, QRgb expected, int slack = 3)
{
    return std::abs(qRed(pixel) - qRed(expected)) <= slack && std::abs(qGreen(pixel) - qGreen(expected)) <= slack
        && std::abs(qBlue(pixel) - qBlue(expected)) <= slack;
}

QString rgbText(QRgb rgb)
{
    // The mask drops the alpha byte and the zero fill keeps six digits, so 0xFF00400A reads
    // "#00400a" in a failure message.
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

// Fixture for a whole GlobePage on the signed-in test server. The page is handed the fixture's
// clock and selection, and it is declared after them so that C++ destroys it first.
class GlobePageTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, because the api and the token used below are its members.
        // Animations go off before the page is shown, so turns and zoom steps in the tests land at
        // once unless a test turns them on again.
        SignedInServerTest::SetUp();
        Session session;
        session.accessToken = token;
        page = std::make_unique<GlobePage>(*api, session, selection, clock, nullptr);
        page->setAnimationsEnabled(false);
        page->resize(900, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override
    {
        // Requests still under way are waited for while the page lives. EXPECT rather than ASSERT
        // keeps the teardown going after a timeout, so the page is still destroyed before the base
        // takes its own parts down.
        EXPECT_TRUE(waitUntilAnswered());
        page.reset();
        SignedInServerTest::TearDown();
    }

    // The reference points into the page and ends with it, so it must not be kept past
    // page.reset().
    SoftwareGlobeView &globe() const { return page->globe(); }

    // Waits until the markers of the world stand on the globe.
    void waitForPins()
    {
        // Answered requests alone are not enough, so a second wait looks for items on the globe
        // itself. A failed ASSERT here leaves this helper but not the calling test, which then
        // goes on; the message shows how far the markers got on their way from the server to the
        // globe.
        ASSERT_TRUE(waitUntilAnswered());
        ASSERT_TRUE(waitUntil([&] { return globe().itemCount() > 0; }))
            << "shown " << page->state().loader().shownMarkers().size() << ", visible "
            << page->state().displaySet().visibleMarkers().size() << ", asked "
            << server->requests("GET", "/globe/markers").size() << ", error "
            << page->state().loader().errorText().value_or(QString()).toStdString();
    }

    // The visible markers of a layer with where their pins stand, front side only.
    QList<std::pair<GlobeMarker, QPointF>> shownPins(QStringView layer) const
    {
        QList<std::pair<GlobeMarker, QPointF>> pins;
        for (const GlobeMarker &m : page->state().displaySet().visibleMarkers()) {
            if (m->layer != layer)
                continue;
            // itemPosition gives no value for an item without a place on the visible side, and
            // such markers are left out. The points hold for the present view only: after a turn
            // or a zoom they have to be asked for again.
            if (const auto at = globe().itemPosition(globeItemId(m)))
                pins.append({m, *at});
        }
        return pins;
    }

    // The marker of an item on the globe.
    GlobeMarker markerOfItem(const QString &id) const
    {
        // The globe knows its items by string id, so the way back to a marker is a search that
        // builds the id of each visible marker again. An id that matches none of them gives a
        // default GlobeMarker.
        for (const GlobeMarker &m : page->state().displaySet().visibleMarkers()) {
            if (globeItemId(m) == id)
                return m;
        }
        return {};
    }

    // Turns the globe to the diver's first own site and steps the wheel in
    // until the flat map shows.
    GlobeFlatMap *enterFlatMapAt(LatLng place)
    {
        // Turns without animation to the place the caller passes, which becomes the centre of the
        // flat map later on.
        globe().controller().turnTo(place, false);
        // Over the sphere's middle, so the zoom towards the pointer turns nothing.
        for (int step = 0; step < 12 && !page->flatMap(); ++step)
            wheelAt(&globe(), globe().projection().discCentre(), 2);
        // Null when twelve wheel steps did not bring up the flat map, so callers check the pointer
        // before they use it.
        return page->flatMap();
    }

    // Time stands still for the page until a test calls advance, so whatever waits on this clock,
    // such as the marker debounce, runs when the test says so.
    FakeClock clock;
    GlobeSelectionController selection;
    std::unique_ptr<GlobePage> page;
};

TEST_F(GlobePageTest, LoadsTheWorldFirstAndDrawsTheOwnPinsAboveTheCatalogue)
{
    waitForPins();

    const auto requests = server->requests("GET", "/globe/markers");
    ASSERT_FALSE(requests.empty());
    // The query is compared as it was sent, with %2C for each comma: the box is -180,-80,180,80
    // and the layers are own, external and other. Only the first request is checked, as later ones
    // may follow the view.
    EXPECT_EQ(requests.front().query, "bbox=-180%2C-80%2C180%2C80&layers=own%2Cexternal%2Cother");
    EXPECT_EQ(globe().itemCount(), page->state().displaySet().visibleMarkers().size());

    const auto own = shownPins(globe_layer::own);
    QList<std::pair<GlobeMarker, QPointF>> catalogue = shownPins(globe_layer::other);
    catalogue += shownPins(globe_layer::external);
    ASSERT_FALSE(own.isEmpty()) << "the demo diver's sites show on the globe";
    ASSERT_FALSE(catalogue.isEmpty()) << "the catalogue shows on the globe";

    // Where an own pin and a catalogue pin overlap, the own pin is on top: by
    // the view's hit test and by the pixels of the frame.
    const QImage frame = page->grab().toImage();
    // Half the photo plus half the ring's width is the distance from a pin's centre to the middle
    // of its ring, the best place to sample the ring's colour without touching the photo or the
    // outer edge.
    const double reach = SoftwareGlobeView::pinPhoto / 2.0 + SoftwareGlobeView::pinRing / 2.0;
    int overlaps = 0;
    for (const auto &[mine, at] : own) {
        for (const auto &[theirs, there] : catalogue) {
            const QPointF towards = there - at;
            const double distance = std::hypot(towards.x(), towards.y());
            // Below one pixel there is no usable direction to step in, and the division by
            // distance further down could be by zero. Beyond twice the reach the two pins no
            // longer touch there.
            if (distance < 1 || distance > 2 * reach)
                continue;
            // A point on the own pin's ring, towards the catalogue pin and inside it too.
            const QPoint probe = (at + towards / distance * reach).toPoint();
            // A pin near the edge can put the probe outside the page, where the frame has no pixel
            // to read. The same coordinates serve the page, the globe and the grabbed image, so
            // the globe must start at the page's corner and the image must hold one pixel per
            // unit.
            if (!page->rect().contains(probe))
                continue;
            ++overlaps;
            // The item on top may be a third pin, another own one that covers both, so the check
            // is on its layer and not on its id.
            const GlobeMarker top = markerOfItem(globe().itemAt(probe));
            EXPECT_EQ(top->layer, QStringLiteral("own"))
                << mine->siteId.toStdString() << " under " << theirs->siteId.toStdString();
            // A cluster's count badge may cover its ring there.
            if (top->clustered > 1)
                continue;
            const QRgb pixel = frame.pixel(probe);
            EXPECT_TRUE(sameColour(pixel, globeLayerColor(u"own")) || sameColour(pixel, SiteCell::wishColour)
                || sameColour(pixel, SiteCell::wishSelectedColour))
                << mine->siteId.toStdString() << " at " << probe.x() << "," << probe.y() << ": "
                << rgbText(pixel).toStdString();
        }
    }
    // Without this count the test would pass when no pair overlaps, as the checks inside the loops
    // would not have run.
    EXPECT_GT(overlaps, 0) << "at world view some own pins stand on catalogue clusters";
}

TEST_F(GlobePageTest, TheWheelPassesToTheFlatMapAndBack)
{
    waitForPins();
    const auto own = shownPins(globe_layer::own);
    ASSERT_FALSE(own.isEmpty());
    const GlobeMarker site = own.front().first;

    GlobeFlatMap *map = enterFlatMapAt(site->position);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(page->findChild<GlobeFlatMap *>(QStringLiteral("globe-flat-map")), map);
    EXPECT_TRUE(map->isVisible());
    EXPECT_FALSE(globe().isVisible());
    EXPECT_EQ(map->zoom(), 6);
    EXPECT_NEAR(map->centre().latitude, site->position.latitude, 1e-6);
    EXPECT_NEAR(map->centre().longitude, site->position.longitude, 1e-6);
    EXPECT_EQ(page->state().displaySet().flatMapZoom, 6);
    const auto attribution = map->findChild<QLabel *>(QStringLiteral("globe-flat-map-attribution"));
    ASSERT_NE(attribution, nullptr);
    EXPECT_EQ(attribution->text(), QStringLiteral("© OpenStreetMap, © Esri"));

    // The markers of the map's own box load once the view settles, and the
    // diver's site stands among its pins.
    const size_t before = server->requests("GET", "/globe/markers").size();
    // The marker request for the new view waits on the fake clock. Without this step
    // waitUntilAnswered would find nothing new to wait for and the count below would not grow.
    clock.advance(MarkerLoader::viewSettle);
    ASSERT_TRUE(waitUntilAnswered());
    const auto requests = server->requests("GET", "/globe/markers");
    ASSERT_GT(requests.size(), before);
    const QString box = markersBboxForOsmZoom(site->position, 6);
    // The recorded query is percent-encoded, so the commas of the expected box are encoded too.
    // replace changes a string in place, hence the copy of the const box. startsWith leaves the
    // parameters after the box open.
    EXPECT_TRUE(
        QString::fromStdString(requests.back().query)
            .startsWith(QStringLiteral("bbox=") + QString(box).replace(QLatin1Char(','), QStringLiteral("%2C"))))
        << requests.back().query;
    // At level 6 the site may be drawn on its own or be swallowed by a cluster, so a pin with more
    // than one site counts as well.
    ASSERT_TRUE(waitUntil([&] {
        const auto &pins = map->pins().cells();
        return std::any_of(pins.begin(), pins.end(), [&](const MapPins::Placed &pin) {
            return pin.cell.marker()->siteId == site->siteId || pin.cell.marker()->clustered > 1;
        });
    }));

    // A drag moves the centre by what it moved, and the loader looks there.
    QPoint grip(60, map->height() - 60);
    // A press on a pin would not be a plain grip on the map, so the starting point climbs in steps
    // of 40 px from the lower left until it is off the pins or near the top edge.
    while (grip.y() > 60 && onPin(map, grip))
        grip.ry() -= 40;
    const LatLng start = map->centre();
    drag(map, grip, QPoint(180, 0));
    // 180 px is below the 256 px at which a running drag is folded into the centre, so it is the
    // release that empties the pending pan here.
    EXPECT_EQ(map->pendingPan(), QPointF());
    const QPointF was = mercatorProject(6, start.latitude, start.longitude);
    const QPointF now = mercatorProject(6, map->centre().latitude, map->centre().longitude);
    // Dragging the map to the right brings what lies further west into the middle, so the centre's
    // x in level 6 world pixels falls by the 180 px dragged. The half pixel allows for rounding.
    EXPECT_NEAR(now.x(), was.x() - 180, 0.5);
    EXPECT_NEAR(now.y(), was.y(), 0.5);
    EXPECT_NEAR(page->state().loader().viewCenter().longitude, map->centre().longitude, 1e-9);

    // Two wheel notches in reach 6.52, level 7 once the map reports it.
    wheelOver(map, 2);
    // Each notch is worth 0.26, so two of them take 6 to 6.52. The state keeps a whole level,
    // which is 7 for 6.52, while the map keeps the fraction; if the level handed back were applied
    // as a zoom, the map would jump from 6.52 to 7.
    EXPECT_NEAR(map->zoom(), 6.52, 1e-9);
    ASSERT_EQ(page->state().displaySet().flatMapZoom, 7) << "without animations the report comes at once";
    EXPECT_NEAR(map->zoom(), 6.52, 1e-9) << "the level handed back moves nothing";

    // Out past the smallest zoom the globe comes back, turned to the map's centre.
    wheelOver(map, -3);
    // Three notches out would give 6.52 - 0.78 = 5.74, which is held at 6 without leaving. It
    // takes another notch, started at 6 itself, to go back to the globe.
    EXPECT_EQ(map->zoom(), 6);
    // Read before the next notch, because that notch takes the map off the page and the globe has
    // to turn to this very centre.
    const LatLng last = map->centre();
    wheelOver(map, -1);
    // From here on flatMap() is null although the old widget still exists; leavingFlatMap()
    // returns it until the removal time has run out on the fake clock.
    EXPECT_EQ(page->flatMap(), nullptr);
    EXPECT_TRUE(globe().isVisible());
    EXPECT_EQ(page->state().displaySet().flatMapZoom, std::nullopt);
    EXPECT_DOUBLE_EQ(globe().zoom(), GlobePageState::exitGlobeZoom);
    EXPECT_NEAR(globe().center().latitude, last.latitude, 1e-6);
    EXPECT_NEAR(globe().center().longitude, last.longitude, 1e-6);
    // The map left behind stays unseen a while, then goes.
    EXPECT_EQ(page->leavingFlatMap(), map);
    clock.advance(GlobePageState::mapRemoval);
    // Objects given to deleteLater go when their DeferredDelete event is delivered. No event loop
    // runs at this point, so the events are sent by hand, after the clock has passed the removal
    // time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->findChild<GlobeFlatMap *>(), nullptr);
}

TEST_F(GlobePageTest, ZoomInAtTheGlobesLastStepShowsTheStreetMapWithItsTilesAndPinsThatADragMovesTogether)
{
    waitForPins();
    const auto own = shownPins(globe_layer::own);
    ASSERT_FALSE(own.isEmpty());
    const GlobeMarker site = own.front().first;
    globe().controller().turnTo(site->position, false);
    auto *zoomIn = page->findChild<QAbstractButton *>(QStringLiteral("zoom-in"));
    ASSERT_NE(zoomIn, nullptr);
    // Four clicks are the upper bound, and the loop stops with the click that opens the map, since
    // one more would zoom the map itself past level 6.
    for (int step = 0; step < 4 && !page->flatMap(); ++step)
        QTest::mouseClick(zoomIn, Qt::LeftButton);

    GlobeFlatMap *map = page->findChild<GlobeFlatMap *>(QStringLiteral("globe-flat-map"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(map->zoom(), 6);
    EXPECT_NEAR(map->centre().latitude, site->position.latitude, 1e-6);
    EXPECT_NEAR(map->centre().longitude, site->position.longitude, 1e-6);

    // The street tiles of level 6 are asked for, and the seeded pins stand on them.
    ASSERT_TRUE(waitUntil(
        [&] { return !server->requests("GET", "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/6/*").empty(); }));
    // Checked after a level 6 tile has been asked for, so the empty list means that the map stayed
    // on its level and not that it had not started loading.
    EXPECT_TRUE(server->requests("GET", "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/7/*").empty());
    clock.advance(MarkerLoader::viewSettle);
    ASSERT_TRUE(waitUntilAnswered());
    ASSERT_TRUE(waitUntil([&] {
        const auto &pins = map->pins().cells();
        return std::any_of(pins.begin(), pins.end(), [&](const MapPins::Placed &pin) {
            return pin.cell.marker()->siteId == site->siteId || pin.cell.marker()->clustered > 1;
        });
    }));

    // A drag moves tiles and pins together, and lays nothing out per move.
    QPoint grip(60, map->height() - 60);
    while (grip.y() > 60 && onPin(map, grip))
        grip.ry() -= 40;
    // Both layers can sit inside a further widget, so pos() would miss a shift of that parent.
    // Going through global coordinates gives the place where each layer really appears on the map.
    const QPoint tilesAt = map->mapFromGlobal(map->tiles().mapToGlobal(QPoint(0, 0)));
    const QPoint pinsAt = map->mapFromGlobal(map->pins().mapToGlobal(QPoint(0, 0)));
    const int layouts = map->pins().layoutPasses();
    // Press, moves and release are sent one by one instead of through drag(), because the
    // positions have to be read while the button is still down. The way of 120 by 60 px stays
    // under the fold limit, so the layers still carry the whole shift.
    QTest::mousePress(map, Qt::LeftButton, {}, grip);
    for (int step = 1; step <= 6; ++step)
        moveTo(map, grip + QPoint(20 * step, -10 * step));
    EXPECT_EQ(map->mapFromGlobal(map->tiles().mapToGlobal(QPoint(0, 0))), tilesAt + QPoint(120, -60));
    EXPECT_EQ(map->mapFromGlobal(map->pins().mapToGlobal(QPoint(0, 0))), pinsAt + QPoint(120, -60));
    EXPECT_EQ(map->pins().layoutPasses(), layouts);
    QTest::mouseRelease(map, Qt::LeftButton, {}, grip + QPoint(120, -60));
    EXPECT_EQ(map->pendingPan(), QPointF());

    // "Zoom out" at level 6 goes back to the globe.
    QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("zoom-out")), Qt::LeftButton);
    EXPECT_EQ(page->flatMap(), nullptr);
    EXPECT_TRUE(globe().isVisible());
}

TEST_F(GlobePageTest, LeavingTheStreetMapAndItsLimits)
{
    enum class Act { Wheel, Pinch, ZoomIn, ZoomOut };
    // Each row starts at the zoom from, does one act, and says whether the globe comes back and
    // which zoom the map ends with. A notch out from 6.1 would reach 5.84, yet it settles at 6,
    // while the same notch from 6.0 leaves. The two pinch rows start only 0.01 apart and fall on
    // either side of the limit of 5.96.
    const struct
    {
        const char *what;
        double from;
        Act act;
        double amount; // wheel: notches of 120 (100 px); pinch: scale
        bool leaves;
        double zoomAfter;
    } cases[] = {
        {"wheel out at 6.0 (-0.26)", 6.0, Act::Wheel, -1, true, 6.0},
        {"wheel out at 6.1", 6.1, Act::Wheel, -1, false, 6.0},
        {"pinch below 5.96 from 6.02", 6.02, Act::Pinch, 0.5, true, 6.02},
        {"pinch below 5.96 from 6.03", 6.03, Act::Pinch, 0.5, false, 6.0},
        {"zoom in at 16", 16, Act::ZoomIn, 0, false, 16},
        {"zoom out at 6", 6, Act::ZoomOut, 0, true, 6},
        {"zoom out at 8", 8, Act::ZoomOut, 0, false, 7},
    };
    waitForPins();
    // Unlike in the other tests, moves are animated here, so a zoom that stays on the map reaches
    // its end only as the fake clock hands out frames.
    page->setAnimationsEnabled(true);
    for (const auto &c : cases) {
        page->state().enterMap(LatLng{12.15, -68.27});
        GlobeFlatMap *map = page->flatMap();
        ASSERT_NE(map, nullptr) << c.what;
        // With the map's animations off the starting zoom is set at once, without frames to play.
        // They go on again before the act, so that the act itself is animated.
        map->setAnimationsEnabled(false);
        map->camera().animateZoomTo(c.from);
        map->setAnimationsEnabled(true);
        // The turn after the report ends the echo of its level.
        QCoreApplication::processEvents();
        ASSERT_NEAR(map->zoom(), c.from, 1e-12) << c.what;
        ASSERT_EQ(page->state().flatMapZoom(), FlatMapCamera::levelOf(c.from)) << c.what;
        // Made after the starting zoom is in place, so signals from the preparation do not count.
        QSignalSpy left(map, &GlobeFlatMap::zoomOutPastMin);
        switch (c.act) {
        case Act::Wheel: {
            const QPointF middle = map->rect().center();
            // One notch is an angle of 120 units, so an amount of -1 sends -120. The pixel delta
            // is left empty, which makes this an ordinary wheel and not a touchpad scroll.
            QWheelEvent turn(middle, map->mapToGlobal(middle), QPoint(), QPoint(0, int(std::lround(120 * c.amount))),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(map, &turn);
            break;
        }
        case Act::Pinch:
            // The pinch goes straight to the camera as start, one update with the scale, and end,
            // so the row tests the limits without the gesture events in between.
            map->camera().scaleStart();
            map->camera().scaleUpdate(2, map->rect().center(), QPointF(), c.amount);
            map->camera().scaleEnd();
            break;
        case Act::ZoomIn:
        case Act::ZoomOut:
            QTest::mouseClick(page->findChild<QAbstractButton *>(
                                  c.act == Act::ZoomIn ? QStringLiteral("zoom-in") : QStringLiteral("zoom-out")),
                Qt::LeftButton);
            break;
        }
        if (c.leaves) {
            EXPECT_EQ(page->flatMap(), nullptr) << c.what;
            // The page has let go of the map, but the object is still there for this read. It has
            // to come before the deferred deletes are sent, after which the pointer may no longer
            // be used.
            EXPECT_EQ(map->zoom(), c.zoomAfter) << c.what << ": the level stays";
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            continue;
        }
        EXPECT_EQ(page->flatMap(), map) << c.what;
        EXPECT_EQ(left.count(), 0) << c.what;
        // Plays the animation frame by frame until it rests. The bound of 700 frames turns an
        // animation that never ends into a failed check instead of a hanging test.
        for (int frame = 0; frame < 700 && map->camera().animating(); ++frame)
            clock.advance(FlatMapCamera::frameInterval);
        EXPECT_NEAR(map->zoom(), c.zoomAfter, 1e-9) << c.what;
        // Leaves the map by hand, since this act did not, so that the next row enters a new map
        // from the globe.
        page->state().exitMap();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(GlobePageTest, PinClicksPickSitesAndClustersAndBackReturnsToTheViewLeft)
{
    waitForPins();
    // A pin that is on top where it stands, so a click there is its own.
    const auto topmost = [&](auto wanted) -> std::optional<std::pair<GlobeMarker, QPoint>> {
        // Own pins are tried before external ones. A candidate counts when its point lies on the
        // page and the hit test there returns the marker itself; otherwise a click would go to the
        // pin covering it. With no such pin the result is nullopt, which the callers assert on.
        for (const auto &[marker, at] : shownPins(globe_layer::own) + shownPins(globe_layer::external)) {
            if (wanted(marker) && page->rect().contains(at.toPoint())
                && globe().itemAt(at.toPoint()) == globeItemId(marker))
                return std::pair{marker, at.toPoint()};
        }
        return std::nullopt;
    };

    // A site: picked, and the globe turns to it; a second click lets it go.
    const auto site = topmost([](const GlobeMarker &m) { return m->clustered <= 1; });
    ASSERT_TRUE(site);
    QTest::mouseClick(&globe(), Qt::LeftButton, {}, site->second);
    ASSERT_NE(selection.siteSelection(), nullptr);
    EXPECT_EQ(selection.siteSelection()->siteId, site->first->siteId);
    EXPECT_NEAR(globe().center().latitude, site->first->position.latitude, 1e-6);
    EXPECT_NEAR(globe().center().longitude, site->first->position.longitude, 1e-6);
    // The click has stored the view it left, so the history holds one entry, with zoom 0 for the
    // world.
    ASSERT_EQ(page->state().history().views().size(), 1);
    EXPECT_EQ(page->state().history().views().front().globeZoom, 0) << "the world view was left";
    // The click turned the globe, so the pin has moved on the screen and its place is asked for
    // again before the second click.
    const auto again = globe().itemPosition(globeItemId(site->first));
    ASSERT_TRUE(again);
    QTest::mouseClick(&globe(), Qt::LeftButton, {}, again->toPoint());
    EXPECT_FALSE(selection.hasSelection());

    // A catalogue cluster: picked and loading, the view fits its area.
    const auto cluster = topmost([](const GlobeMarker &m) { return m->clustered > 1 && m->clusterId; });
    ASSERT_TRUE(cluster);
    const double zoomBefore = globe().zoom();
    QTest::mouseClick(&globe(), Qt::LeftButton, {}, cluster->second);
    ASSERT_TRUE(selection.selection());
    const auto *picked = std::get_if<ClusterSelection>(&*selection.selection());
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->siteId, cluster->first->siteId);
    // When the click opened the flat map, the globe's own zoom says nothing about how close the
    // view is, so 10 is added and the check passes. Without a flat map the globe must really have
    // zoomed in.
    EXPECT_GT(globe().zoom() + (page->flatMap() ? 10 : 0), zoomBefore) << "the view closes in on the cluster";
    ASSERT_TRUE(waitUntil([&] {
        // Fetched again on each round, because the selection can be replaced when the members
        // arrive and a pointer taken earlier would then point at the old one.
        const auto *now = std::get_if<ClusterSelection>(&*selection.selection());
        return now && now->resolved;
    }));
    EXPECT_EQ(selection.clusterMembers().size(), cluster->first->clustered);

    // Back: the view the cluster click left.
    page->state().goBackView();
    EXPECT_EQ(page->flatMap(), nullptr);
    EXPECT_NEAR(globe().zoom(), zoomBefore, 1e-9);

    // A click on the sea clears what is picked.
    selection.select(SiteSelection::fromMarker(site->first));
    // Walks from the middle to the lower right until no item is hit. Forty steps of (7, 5) add at
    // most (280, 200), which stays inside the 900 by 700 page.
    QPoint sea = page->rect().center();
    for (int step = 0; step < 40 && !globe().itemAt(sea).isEmpty(); ++step)
        sea += QPoint(7, 5);
    ASSERT_TRUE(globe().itemAt(sea).isEmpty());
    QTest::mouseClick(&globe(), Qt::LeftButton, {}, sea);
    ASSERT_TRUE(waitUntil([&] { return !selection.hasSelection(); }));
}

TEST_F(GlobePageTest, TheTemperatureLayerLiesOverThePinsWhileItIsOn)
{
    waitForPins();
    // Temperature cells are items on the globe just as pins are, so the count before the switch is
    // what tells the two apart: on adds the number of cells, off must return to this number.
    const qsizetype pins = globe().itemCount();
    page->state().toggleTemperature();
    // loading() is already true when the toggle returns. If it were set later, the wait below
    // could end before the request had begun.
    EXPECT_TRUE(page->state().temperature().loading());
    ASSERT_TRUE(waitUntil([&] { return !page->state().temperature().loading(); }));
    ASSERT_FALSE(page->state().temperature().cells().isEmpty());
    EXPECT_EQ(globe().itemCount(), pins + page->state().temperature().cells().size());
    const auto requests = server->requests("GET", "/globe/temperature");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests.front().query.find("mode=sst"), std::string::npos);
    EXPECT_NE(requests.front().query.find("days=14"), std::string::npos);

    page->state().toggleTemperature();
    EXPECT_EQ(globe().itemCount(), pins);
}

TEST_F(GlobePageTest, TheControlsZoomStepBackSwitchLayersAndTheHaloFollows)
{
    waitForPins();
    const auto button = [&](const char *key) {
        auto *found = page->findChild<QAbstractButton *>(QString::fromLatin1(key));
        // ASSERT cannot be used in a lambda that returns a value, so a missing button is reported
        // here and the pointer is still returned.
        EXPECT_NE(found, nullptr) << key;
        return found;
    };
    QAbstractButton *back = button("globe-back");
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isEnabled()) << "nothing to go back to yet";

    // With animations off a zoom step lands at once, and the halo doubles.
    const double haloAtZero = page->halo().side();
    QTest::mouseClick(button("zoom-in"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(globe().zoom(), 1.0);
    // The halo follows the size of the sphere, which doubles with each whole zoom level, so one
    // step from 0 to 1 gives twice the side.
    EXPECT_NEAR(page->halo().side(), 2 * haloAtZero, 1e-6);
    EXPECT_TRUE(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(globe().zoom(), 0.0);

    // A click through the halo's ring reaches the globe.
    QSignalSpy seaTaps(&globe().controller(), &GlobeView::globeTapped);
    const QPointF centre = globe().projection().discCentre();
    // At 95 percent of the radius the point still lies on the sphere, but close enough to the edge
    // for the halo's ring to cover it. The loop tries 24 directions, 15 degrees apart, and a null
    // point stands for "not found yet".
    const double radius = globe().projection().radius() * 0.95;
    QPoint onRing;
    for (int degrees = 0; degrees < 360 && onRing.isNull(); degrees += 15) {
        const double angle = degrees * std::numbers::pi / 180;
        const QPoint at = (centre + QPointF(std::cos(angle), std::sin(angle)) * radius).toPoint();
        if (globe().itemAt(at).isEmpty())
            onRing = at;
    }
    ASSERT_FALSE(onRing.isNull()) << "some of the globe's edge is free of pins";
    ASSERT_TRUE(page->halo().geometry().contains(onRing));
    EXPECT_TRUE(page->halo().mask().contains(page->halo().mapFrom(page.get(), onRing))) << "the ring lies there";
    // The click goes to the widget that childAt finds under the point, in that widget's
    // coordinates, and not straight to the globe. If the halo were found there instead, the globe
    // would report no tap.
    QTest::mouseClick(page->childAt(onRing), Qt::LeftButton, {}, page->childAt(onRing)->mapFrom(page.get(), onRing));
    EXPECT_EQ(seaTaps.count(), 1);

    // The temperature switch of the layer column loads the cells.
    QAbstractButton *temperature = button("layer-temperature");
    ASSERT_TRUE(temperature);
    QTest::mouseClick(temperature, Qt::LeftButton);
    EXPECT_TRUE(page->state().temperature().isOn());
    ASSERT_TRUE(waitUntil([&] { return !page->state().temperature().loading(); }));
    EXPECT_FALSE(page->state().temperature().cells().isEmpty());
    // The own dives switch turns the layer off and asks again without it.
    QTest::mouseClick(button("layer-own"), Qt::LeftButton);
    EXPECT_FALSE(page->state().loader().activeLayers().contains(QStringLiteral("own")));
}

// The flat map alone, its tiles from the local server.
class GlobeFlatMapTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        map = std::make_unique<GlobeFlatMap>(
            LatLng{27.5, 34}, 6, [](const QString &layer) { return QColor::fromRgba(globeLayerColor(layer)); }, clock,
            loader);
        map->resize(800, 500);
        map->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(map.get()));
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitUntilAnswered());
        map.reset();
        SignedInServerTest::TearDown();
    }

    FakeClock clock;
    // Declared before the map that is built with it, so it is destroyed after the map.
    NetworkImageLoader loader{nullptr};
    std::unique_ptr<GlobeFlatMap> map;
};

TEST_F(GlobeFlatMapTest, ADragMovesTheLayersTogetherAndFoldsIntoTheCentreBeyond256Pixels)
{
    QSignalSpy views(map.get(), &GlobeFlatMap::viewChanged);
    QWidget *layers = map->findChild<QWidget *>(QStringLiteral("globe-flat-map-layers"));
    ASSERT_NE(layers, nullptr);
    const QPoint rest = layers->pos();
    const LatLng start = map->centre();
    const QPointF startWorld = mercatorProject(6, start.latitude, start.longitude);

    // The middle of the 800 by 500 map, and no markers are set in this test, so the press cannot
    // land on a pin. Later offsets are counted from this point and not from the move before.
    const QPoint grip(400, 250);
    const int layouts = map->pins().layoutPasses();
    QTest::mousePress(map.get(), Qt::LeftButton, {}, grip);
    moveTo(map.get(), grip + QPoint(60, 20));
    moveTo(map.get(), grip + QPoint(100, 40));
    // Under the limit the centre stays; tiles, dots and pins move as one,
    // and nothing is laid out again.
    EXPECT_EQ(map->pendingPan(), QPointF(100, 40));
    EXPECT_EQ(map->centre(), start);
    EXPECT_EQ(layers->pos(), rest + QPoint(100, 40));
    EXPECT_EQ(map->pins().geometry(), map->tiles().geometry());
    EXPECT_EQ(map->pins().layoutPasses(), layouts);

    // Beyond it the pan is folded into the centre.
    moveTo(map.get(), grip + QPoint(300, 40));
    // At 300 px the pan has passed 256, so it moves into the centre and the layers jump back to
    // their resting place. What is seen stays the same, because the centre now holds the shift: x
    // is 300 less and y is 40 less in world pixels.
    EXPECT_EQ(map->pendingPan(), QPointF());
    EXPECT_EQ(layers->pos(), rest);
    QPointF world = mercatorProject(6, map->centre().latitude, map->centre().longitude);
    EXPECT_NEAR(world.x(), startWorld.x() - 300, 0.5);
    EXPECT_NEAR(world.y(), startWorld.y() - 40, 0.5);
    EXPECT_EQ(views.count(), 0) << "mid-drag the view is reported after a pause";
    clock.advance(FlatMapCamera::viewReportDelay);
    EXPECT_EQ(views.count(), 1);
    // Emptied so that the count after the release is the release's own report.
    views.clear();

    // The release folds the rest at once and reports the view.
    moveTo(map.get(), grip + QPoint(250, 10));
    QTest::mouseRelease(map.get(), Qt::LeftButton, {}, grip + QPoint(250, 10));
    EXPECT_EQ(map->pendingPan(), QPointF());
    world = mercatorProject(6, map->centre().latitude, map->centre().longitude);
    EXPECT_NEAR(world.x(), startWorld.x() - 250, 0.5);
    EXPECT_NEAR(world.y(), startWorld.y() - 10, 0.5);
    // The clock has not moved since the release, so this report came at once and not from the
    // delayed timer. Its argument is the centre after the fold.
    ASSERT_EQ(views.count(), 1);
    EXPECT_EQ(views.front().front().value<LatLng>(), map->centre());

    // A click without a drag is a tap on the map.
    QSignalSpy taps(map.get(), &GlobeFlatMap::mapTapped);
    QTest::mouseClick(map.get(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(taps.count(), 1);
}

TEST_F(GlobeFlatMapTest, APinchOutOfTheMapEndsItsGestureSoTheAppsNextMoveIsTaken)
{
    // Builds a touchpad gesture with two fingers at the middle of the map. The map is a window of
    // its own here, so the local point serves as the scene point too.
    const auto pinch = [&](Qt::NativeGestureType type, double value) {
        const QPointF at(400, 250);
        QNativeGestureEvent gesture(
            type, QPointingDevice::primaryPointingDevice(), 2, at, at, map->mapToGlobal(at), value, QPointF());
        QCoreApplication::sendEvent(map.get(), &gesture);
    };
    QSignalSpy left(map.get(), &GlobeFlatMap::zoomOutPastMin);
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, -0.3);
    pinch(Qt::ZoomNativeGesture, -0.3);
    ASSERT_EQ(left.count(), 1);
    // No end event has been sent, so the map itself must have closed the gesture when it was left.
    // If it still counted as interacting, the setView below could be held back by a pinch that is
    // over.
    EXPECT_FALSE(map->camera().interacting()) << "the pinch left the map";
    // The rest of the pinch, had it still come here, starts nothing.
    pinch(Qt::ZoomNativeGesture, -0.3);
    EXPECT_FALSE(map->camera().interacting());
    EXPECT_EQ(left.count(), 1);

    // A search pick within the map's 560 ms of leaving moves it at once.
    const LatLng picked{-8.4, 115.3};
    map->setView(picked, 9);
    EXPECT_NEAR(map->centre().latitude, picked.latitude, 1e-9);
    EXPECT_NEAR(map->centre().longitude, picked.longitude, 1e-9);

    // The next pinch is the map's again.
    pinch(Qt::BeginNativeGesture, 0);
    // A new begin event opens the map to gestures again; the leftover zoom event above could not,
    // because it came without one.
    EXPECT_TRUE(map->camera().interacting());
    pinch(Qt::EndNativeGesture, 0);
    EXPECT_FALSE(map->camera().interacting());
}

TEST_F(GlobeFlatMapTest, PinsAreReachedWithTheKeyboardAndNamedToAScreenReader)
{
    const auto marker = [](const char *id, LatLng at, qint64 dives, qint64 clustered) {
        GlobeMarkerFields fields;
        fields.siteId = QString::fromLatin1(id);
        fields.layer = QStringLiteral("own");
        fields.position = at;
        fields.label = QStringLiteral("Blue Hole Dahab");
        fields.diveCount = dives;
        fields.clustered = clustered;
        return GlobeMarker(fields);
    };
    // The names checked below are English text, so the language is fixed before the markers are
    // set.
    UiCopy::bind(QStringLiteral("en"));
    const LatLng centre = map->centre();
    // Two markers lie close to the centre and "gone" lies 40 degrees east. With tiles of 256 px,
    // level 6 has about 45.5 px to a degree, so a map 800 px wide shows less than 18 degrees and
    // this pin is far outside.
    map->setMarkers({marker("west", {centre.latitude - 1, centre.longitude - 2}, 12, 1),
                        marker("north", {centre.latitude + 1.5, centre.longitude + 1}, 40, 12),
                        marker("gone", {centre.latitude, centre.longitude + 40}, 1, 1)},
        std::nullopt, {});
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(map.get());
    ASSERT_TRUE(access);
    ASSERT_EQ(access->childCount(), 2) << "only the pins in view";
    // The children do not keep the order in which the markers were given: "north" is second in the
    // list and first here. A cluster is named by its number of sites, 12, and not by its label or
    // its 40 dives, while a single site gives label and dives.
    EXPECT_EQ(access->child(0)->text(QAccessible::Name), QStringLiteral("Cluster of 12 sites"));
    EXPECT_EQ(access->child(1)->text(QAccessible::Name), QStringLiteral("Blue Hole Dahab, 12 dives"));
    EXPECT_FALSE(access->child(1)->rect().isEmpty());

    map->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(map.get()));
    // setFocus on a widget that already has the focus sends no focus event, so the focus is taken
    // away first. The window must be active before that, or hasFocus() would stay false.
    map->clearFocus();
    map->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(map->hasFocus());
    EXPECT_EQ(map->focusedPinKey(), QStringLiteral("north"));
    QSignalSpy picked(map.get(), &GlobeFlatMap::pinTapped);
    QSignalSpy cleared(map.get(), &GlobeFlatMap::mapTapped);
    QTest::keyClick(map.get(), Qt::Key_Down);
    // The arrow key goes through the pins in the same order as the accessible children, so the pin
    // with the focus is child 1 for the screen reader as well.
    EXPECT_EQ(map->focusedPinKey(), QStringLiteral("west"));
    EXPECT_EQ(access->focusChild(), access->child(1));
    QTest::keyClick(map.get(), Qt::Key_Space);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].value<GlobeMarker>()->siteId, QStringLiteral("west"));
    QTest::keyClick(map.get(), Qt::Key_Escape);
    // Escape is reported with the same signal as a tap on the empty map, so whoever listens can
    // clear the selection in one place.
    EXPECT_EQ(cleared.count(), 1);
}

TEST_F(GlobeFlatMapTest, TheAttributionSitsBottomLeftAndTakesNoClicks)
{
    auto *attribution = map->findChild<QLabel *>(QStringLiteral("globe-flat-map-attribution"));
    ASSERT_NE(attribution, nullptr);
    EXPECT_EQ(attribution->text(), UiCopy::t("globeMapAttribution"));
    EXPECT_EQ(attribution->geometry().left(), 10);
    // QRect::bottom() is the last row inside the rectangle, hence the added 1. With a height of
    // 500 the label ends at 492, which leaves 8 px below it.
    EXPECT_EQ(attribution->geometry().bottom() + 1, map->height() - 8);
    EXPECT_TRUE(attribution->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(map->objectName(), QStringLiteral("globe-flat-map"));
    EXPECT_FALSE(map->accessibleName().isEmpty());

    map->resize(640, 420);
    // The label may be moved by an event that follows the resize, so its new place, 420 - 8 = 412,
    // is waited for.
    EXPECT_TRUE(waitUntil([&] { return attribution->geometry().bottom() + 1 == 420 - 8; }))
        << attribution->geometry().bottom();
}

// The real page in the signed-in shell of the root window, as the app opens.
class GlobeInShellTest : public RootWindowTest
{
protected:
    void SetUp() override
    {
        RootWindowTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        // The factory belongs to the AppWindow class and not to one window, so it has to be set
        // before a test builds its window.
        AppWindow::setShellFactory(appShellFactory([] { return std::make_shared<GlobeDestinations>(); }));
    }
    void TearDown() override
    {
        // The factory is cleared after the base has finished, and it must be cleared, because a
        // static setting would otherwise carry over into the tests that run next.
        RootWindowTest::TearDown();
        AppWindow::setShellFactory({});
    }

    // Several widgets can share an object name while some of them are hidden, so the first visible
    // one is returned, or null when there is none.
    template <typename T = QWidget> T *shown(const QString &key) const
    {
        for (T *widget : window->findChildren<T *>(key))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    static const SiteSelection *selection(const GlobePage *page) { return page->state().selection().siteSelection(); }
    // Clicks a widget once nothing lies over it.
    void click(QWidget *target)
    {
        ASSERT_TRUE(target);
        // An overlay or a list that is still opening can cover the target for a moment. The wait
        // ends when the point at its centre belongs to the target or to a child of it, such as a
        // label inside a button.
        ASSERT_TRUE(waitUntil([&] {
            const QWidget *under = window->childAt(centreOf(window.get(), target));
            return under && (under == target || target->isAncestorOf(under));
        }));
        clickOn(window.get(), centreOf(window.get(), target));
    }
};

TEST_F(GlobeInShellTest, OpensOnTheOwnSitesTurnsToASiteFromTheSearchAndGoesBack)
{
    // The session store is a new one in memory with no session in it, so the window opens on the
    // sign-in page and the test signs in by itself.
    window = std::make_unique<AppWindow>(*api, *offline, settings, std::make_unique<MemorySessionStore>(), &hub);
    window->theme().setTransitionDuration(0);
    // Reduced motion reaches the globe through the shell: its moves jump.
    window->setAnimationsEnabled(false);
    window->resize(1200, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    window->onSignedIn(signIn());
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));

    GlobePage *page = window->findChild<GlobePage *>();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->state().animationsEnabled());
    // Items on the globe could all be catalogue pins, so the wait also asks for a visible marker
    // of the own layer.
    ASSERT_TRUE(waitUntil([&] {
        const QList<GlobeMarker> visible = page->state().displaySet().visibleMarkers();
        return page->globe().isVisible() && page->globe().itemCount() > 0
            && std::any_of(visible.begin(), visible.end(), [](const GlobeMarker &m) { return m->layer == u"own"; });
    })) << "the demo diver's sites show on the globe";
    // Taken once the markers are there, as this is the view that "Previous view" has to bring back
    // later.
    const LatLng home = page->globe().center();
    EXPECT_DOUBLE_EQ(page->globe().zoom(), 0);
    QAbstractButton *back = shown<QAbstractButton>(QStringLiteral("globe-back"));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isEnabled());

    // The search palette finds the own site; choosing it turns the globe there.
    auto *field = shown<QLineEdit>(QStringLiteral("search-field"));
    click(field);
    QTest::keyClicks(field, QStringLiteral("Silfra"));
    QWidget *hit = nullptr;
    // The assignment inside the condition keeps the row that ended the wait, so the click below
    // goes to that very widget.
    ASSERT_TRUE(waitUntil([&] { return (hit = shown(QStringLiteral("search-hit-site-Silfra"))) != nullptr; }));
    click(hit);
    ASSERT_TRUE(waitUntil([&] { return selection(page) && selection(page)->name == u"Silfra"; }));
    // The position is copied, because the pointer that selection() returns belongs to the page's
    // current selection and may not outlast it.
    const LatLng site = selection(page)->position;
    EXPECT_NEAR(page->globe().center().latitude, site.latitude, 1e-6);
    EXPECT_NEAR(page->globe().center().longitude, site.longitude, 1e-6);
    EXPECT_DOUBLE_EQ(page->globe().zoom(), 2.6);

    // "Previous view" takes the globe back to the view it left.
    ASSERT_TRUE(waitUntil([&] { return back->isEnabled(); }));
    EXPECT_EQ(back->toolTip(), UiCopy::t("globePrevView"));
    click(back);
    EXPECT_NEAR(page->globe().center().latitude, home.latitude, 1e-6);
    EXPECT_NEAR(page->globe().center().longitude, home.longitude, 1e-6);
    EXPECT_DOUBLE_EQ(page->globe().zoom(), 0);
    // Going back used up the one stored view, so the button is disabled again.
    EXPECT_FALSE(back->isEnabled());

    // A token refresh reaches the page through the shell: its loads ask
    // with the new token from now on.
    const std::optional<QString> refreshToken = api->refreshToken();
    ASSERT_TRUE(refreshToken);
    const std::optional<QString> before = page->state().session().accessToken;
    run(api->refresh(*refreshToken));
    // If the refresh returned the same token, the wait below would succeed without anything having
    // reached the page, so a changed token is required first.
    ASSERT_NE(api->accessToken(), before);
    EXPECT_TRUE(waitUntil([&] { return page->state().session().accessToken == api->accessToken(); }));
}
