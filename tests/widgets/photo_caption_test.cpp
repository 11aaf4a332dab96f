// Text over a photo: the glyphs in the text colour, a black outline right
// around them, soft shadows fading out beyond it, and the ground untouched
// farther away.

#include "widgets/photo_caption.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr int kGround = 128;

int grey(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

} // namespace

TEST(PhotoCaption, TheGlyphsAreOutlinedAndShadowedOverAnyGround)
{
    PhotoCaption caption(QStringLiteral("I"));
    QFont big = caption.font();
    big.setPixelSize(48);
    big.setBold(true);
    caption.setFont(big);
    caption.setAlignment(Qt::AlignCenter);
    QPalette palette = caption.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    caption.setPalette(palette);
    caption.resize(160, 80);

    QImage image(caption.size(), QImage::Format_RGB32);
    image.fill(QColor(kGround, kGround, kGround));
    caption.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    // Across the middle: the ground, the shadow darkening it, the outline,
    // then the white stroke.
    const int y = image.height() / 2;
    int stroke = -1;
    for (int x = 0; x < image.width() && stroke < 0; ++x)
        if (grey(image, x, y) > 240)
            stroke = x;
    ASSERT_GT(stroke, 20) << "the stroke is drawn in the text colour";
    int outline = stroke - 1;
    while (outline > 0 && grey(image, outline, y) > 60)
        --outline;
    EXPECT_GE(outline, stroke - 2) << "a dark outline hugs the glyph";
    const int shadow = grey(image, outline - 5, y);
    EXPECT_LT(shadow, kGround - 10) << "the soft shadows reach past the outline";
    EXPECT_GT(shadow, 20) << "and fade rather than stay black";
    EXPECT_NEAR(grey(image, 2, 2), kGround, 2) << "the ground far away is untouched";
}

TEST(PhotoCaption, ASoftShadowSpreadsWithItsBlurAndKeepsItsColour)
{
    QImage dot(41, 41, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    {
        QPainter p(&dot);
        p.fillRect(QRect(18, 18, 5, 5), Qt::black);
    }
    const QImage tight = softShadow(dot, 2, QColor::fromRgba(0xF2000000));
    const QImage wide = softShadow(dot, 10, QColor::fromRgba(0xB3000000));
    EXPECT_GT(qAlpha(tight.pixel(20, 20)), qAlpha(wide.pixel(20, 20))) << "the tight one is denser at the centre";
    EXPECT_EQ(qAlpha(tight.pixel(20, 30)), 0) << "and ends close by";
    EXPECT_GT(qAlpha(wide.pixel(20, 30)), 0) << "the wide one reaches farther";
    EXPECT_LE(qAlpha(tight.pixel(20, 20)), 0xF2) << "never past its colour's alpha";
    EXPECT_EQ(qRed(wide.pixel(20, 24)), 0);
}
