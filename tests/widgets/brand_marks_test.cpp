// The wordmark and the sign-in provider marks, as drawn.

#include "support/render.h"
#include "widgets/brand_lockup.h"
#include "widgets/sign_in_marks.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A point on the Google mark's ring at an angle in radians, clockwise from
// the x axis with y downwards.
QPoint onRing(double radians, int side = 100)
{
    // Samples run along the middle of the stroke, away from its blended edges. At side 100 the
    // stroke is 18 wide and r is 41, so it covers 32 to 50 px from the centre, and angle 0 gives
    // (91, 50).
    const double t = 0.18 * side;
    const double r = (side - t) / 2;
    return {int(std::lround(side / 2.0 + r * std::cos(radians))), int(std::lround(side / 2.0 + r * std::sin(radians)))};
}

} // namespace

TEST(SignInMarks, GoogleRingRunsClockwiseAndLeavesTheUpperRightOpen)
{
    GoogleMark mark(100);
    const QImage image = renderOf(&mark);
    const struct
    {
        double angle;
        QRgb colour;
    } samples[] = {
        {0.4, 0xFF4285F4},
        {1.8, 0xFF34A853},
        {2.8, 0xFFFBBC05},
        {3.9, 0xFFEA4335},
    };
    for (const auto &s : samples)
        EXPECT_TRUE(isColour(image.pixel(onRing(s.angle)), s.colour)) << s.angle;
    // With y downwards a negative angle points up: -0.85 lands on (77, 19).
    EXPECT_EQ(qAlpha(image.pixel(onRing(-0.85))), 0) << "the gap at the upper right";
    // This point is 30 px from the centre, inside the ring's inner edge at 32, so the blue here
    // has to come from the bar and not the ring.
    EXPECT_TRUE(isColour(image.pixel(80, 50), 0xFF4285F4)) << "the bar from the centre to the right";
    EXPECT_EQ(qAlpha(image.pixel(30, 50)), 0) << "no bar to the left";
}

TEST(SignInMarks, MicrosoftSquaresAndTheIconMarks)
{
    MicrosoftMark microsoft(100);
    const QImage image = renderOf(&microsoft);
    EXPECT_TRUE(isColour(image.pixel(23, 23), 0xFFF25022));
    EXPECT_TRUE(isColour(image.pixel(77, 23), 0xFF7FBA00));
    EXPECT_TRUE(isColour(image.pixel(23, 77), 0xFF00A4EF));
    EXPECT_TRUE(isColour(image.pixel(77, 77), 0xFFFFB900));
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0) << "the gap between the squares";
    EXPECT_EQ(MicrosoftMark().size(), QSize(18, 18));

    MagicLinkMark mail(48);
    PasskeyMark passkey(48);
    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (QWidget *mark : {static_cast<QWidget *>(&mail), static_cast<QWidget *>(&passkey)}) {
        const QImage icon = renderOf(mark);
        int teal = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                teal += isColour(icon.pixel(x, y), 0xFF14B8A6, 8);
        EXPECT_GT(teal, 40) << mark->accessibleName().toStdString() << ": the icon font's glyph is drawn in teal";
    }
}

TEST(BrandLockup, WordmarkLettersTurnLightUnderADarkPaletteWithoutABox)
{
    BrandLockup lockup(44);
    EXPECT_EQ(lockup.sizeHint().height(), 44 + 12);
    lockup.resize(lockup.sizeHint());
    auto *wordmark = lockup.findChild<QWidget *>(QStringLiteral("official-wordmark"));
    // Stops here on null, as the next line dereferences the pointer.
    ASSERT_TRUE(wordmark);
    EXPECT_EQ(wordmark->accessibleName(), QStringLiteral("Kestrovane"));

    QPalette light;
    light.setColor(QPalette::Window, QColor(0xF5, 0xF7, 0xFA));
    lockup.setPalette(light);
    QImage image = renderOf(&lockup);
    // Row 28 is the middle of the 56 px height, and x = 3 lies left of the span scanned for
    // lettering below.
    EXPECT_EQ(qAlpha(image.pixel(3, 28)), 0) << "no backing under a light palette";
    bool drawn = false;
    // The scan ends at the first nearly opaque pixel; running on would let a later clear pixel
    // overwrite the result.
    for (int x = 8; x < image.width() - 8 && !drawn; ++x)
        drawn = qAlpha(image.pixel(x, 28)) > 200;
    EXPECT_TRUE(drawn) << "the wordmark image is built in and drawn";

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x0B, 0x1C, 0x2C));
    lockup.setPalette(dark);
    // Keeps the light rendering before image is replaced, so the loop can read both at the same
    // coordinates.
    const QImage lightImage = image;
    image = renderOf(&lockup);
    EXPECT_EQ(qAlpha(image.pixel(3, 28)), 0) << "no box behind the wordmark under a dark palette";
    // The lettering (navy on light) is drawn in the dark theme's light ink.
    int navy = 0, lightInk = 0, navyLeft = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            navy += isColour(lightImage.pixel(x, y), 0xFF0B1C2C, 8);
            lightInk += isColour(image.pixel(x, y), 0xFFE8F1F8, 8);
            navyLeft += isColour(image.pixel(x, y), 0xFF0B1C2C, 8);
        }
    }
    // Without enough navy in the light rendering, finding none in the dark one would prove
    // nothing.
    EXPECT_GT(navy, 100);
    EXPECT_EQ(navyLeft, 0);
    // Half leaves room for blended edge pixels that match neither ink: 101 navy pixels ask for at
    // least 51 light ones.
    EXPECT_GT(lightInk, navy / 2);

    lockup.setLockupHeight(36);
    EXPECT_EQ(lockup.sizeHint().height(), 36 + 12);
    // Compares with a fresh lockup at 44, since this one now has height 36.
    EXPECT_LT(lockup.sizeHint().width(), BrandLockup(44).sizeHint().width());
}
