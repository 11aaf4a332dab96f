// The ring behind the globe: its size follows the globe's diameter and zoom,
// it draws only a ring, and clicks go through it.

#include "support/qt_print.h"
#include "support/render.h"
#include "support/ui_test.h"
#include "widgets/globe_halo.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

// At zoom 0 the side is 1.14 times the diameter, so 300 gives 342. Each zoom step doubles it and a
// negative step halves it: 684 at 1, 171 at -1.
TEST(GlobeHalo, SideFollowsDiameterAndDoublesPerZoomStep)
{
    const struct
    {
        qreal diameter;
        double zoom;
        int side;
    } cases[] = {
        {300, 0, 342},
        {300, 1, 684},
        {300, -1, 171},
        {250, 0.5, 404}, // 285 × √2 = 403.05, rounded up
        {0, 2, 0},
    };
    // One halo serves all rows, so each row also checks that nothing is left over from the sizes
    // before it.
    GlobeHalo halo;
    EXPECT_EQ(halo.objectName(), QStringLiteral("globe-halo"));
    for (const auto &c : cases) {
        halo.setDiameter(c.diameter);
        halo.setZoom(c.zoom);
        EXPECT_EQ(halo.size(), QSize(c.side, c.side)) << c.diameter << " at zoom " << c.zoom;
    }

    // Growing keeps it around the centre it was put on.
    QWidget page;
    auto *ring = new GlobeHalo(&page);
    ring->setDiameter(200);
    ring->centreOn({300, 250});
    ring->setZoom(1);
    // QRectF is used because QRect::center() works on whole pixels and is off by half a pixel for
    // even sides. Here the side grows from 228 to 456.
    EXPECT_EQ(QRectF(ring->geometry()).center(), QPointF(300, 250));
}

TEST(GlobeHalo, DrawsARingAndLetsClicksThrough)
{
    QWidget page;
    page.resize(400, 400);
    auto *below = new QPushButton(QStringLiteral("Globe"), &page);
    below->setGeometry(100, 100, 200, 200);
    int clicks = 0;
    QObject::connect(below, &QPushButton::clicked, [&] { ++clicks; });
    auto *halo = new GlobeHalo(&page);
    // The side becomes 342, so the halo covers the whole 200 px button below it.
    halo->setDiameter(300);
    halo->centreOn({200, 200});
    halo->raise();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    const QImage ring = renderOf(halo);
    const qreal r = ring.width() / 2.0;
    // Reads along the horizontal line through the middle, with the fraction counted from the
    // centre. In a 342 px picture r is 171, so 0.91 reads column 327.
    const auto alphaAt = [&](qreal fraction) { return qAlpha(ring.pixel(QPointF(r + fraction * r, r).toPoint())); };
    EXPECT_EQ(alphaAt(0), 0) << "the middle stays clear for the globe";
    EXPECT_EQ(alphaAt(0.7), 0);
    EXPECT_GT(alphaAt(0.91), 0x40) << "the ring is brightest near 0.91 of the radius";
    EXPECT_EQ(qAlpha(ring.pixel(1, 1)), 0) << "nothing outside the circle";

    clickOn(&page, {200, 200});
    EXPECT_EQ(clicks, 1) << "the click passes through the halo to the globe below";
}
