// Avatars as a person sees them: the initial or the picture in the teal
// circle, and the overlapping row of a party.

#include "support/qt_print.h"
#include "support/ui_test.h"
#include "widgets/person_avatar.h"

#include <QBuffer>
#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace {

QByteArray encoded(QColor colour, QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pngOf(QColor colour, int side = 16)
{
    return encoded(colour, QSize(side, side), "PNG");
}

QColor centreColour(QWidget *widget)
{
    const QImage shot = widget->grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

} // namespace

TEST(PersonAvatar, InitialIsTheFirstWholeCharacterOfTheTrimmedName)
{
    const struct
    {
        const char *name, *initial;
    } cases[] = {
        {" anna", "A"},
        {"", "D"},
        {"   ", "D"},
        {"émile", "É"},
        {"𝐀nna", "𝐀"},
        {"😀 smile", "😀"},
        {"e\u0301mile", "E\u0301"},
        {"ß", "SS"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(personAvatarInitial(QString::fromUtf8(c.name)), QString::fromUtf8(c.initial)) << c.name;
}

TEST(PersonAvatar, ShowsTheInitialOnTealUntilItHasAPicture)
{
    PersonAvatar avatar(QStringLiteral(" anna"), 20, QByteArray());
    EXPECT_EQ(avatar.size(), QSize(40, 40));
    EXPECT_FALSE(avatar.hasPicture()) << "empty bytes count as no picture";
    EXPECT_EQ(avatar.initial(), QStringLiteral("A"));
    EXPECT_EQ(avatar.accessibleName(), QStringLiteral("anna"));
    const QImage shot = avatar.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 4), QColor(0x14, 0xB8, 0xA6)) << "the circle is teal";
    bool white = false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            white = white || shot.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_TRUE(white) << "the initial is drawn in white";

    // PNGs begin and end alike: each new picture still replaces the one before.
    const QByteArray red = pngOf(Qt::red);
    const QByteArray blue = pngOf(Qt::blue);
    avatar.setBytes(red);
    EXPECT_TRUE(avatar.hasPicture());
    EXPECT_EQ(centreColour(&avatar), QColor(Qt::red));
    avatar.setBytes(blue);
    EXPECT_EQ(centreColour(&avatar), QColor(Qt::blue)) << "new bytes replace the picture";
    avatar.setBytes(QByteArray());
    EXPECT_FALSE(avatar.hasPicture());
    EXPECT_EQ(avatar.grab().toImage().pixelColor(20, 4), QColor(0x14, 0xB8, 0xA6)) << "back to the initial on teal";
}

TEST(PersonAvatar, DecodesACameraPhotoAtTheCirclesSizeOnly)
{
    // A 3,000 × 2,000 photo in a circle of 40 px keeps 60 × 40 pixels (it
    // covers the circle), not 24 MB of them.
    PersonAvatar avatar(QStringLiteral("Anna"), 20, encoded(Qt::green, QSize(3000, 2000), "JPEG"));
    const qreal ratio = avatar.devicePixelRatioF();
    EXPECT_EQ(avatar.pictureSize(), QSize(int(std::ceil(60 * ratio)), int(std::ceil(40 * ratio))));
    EXPECT_GT(centreColour(&avatar).green(), 200);

    // A larger circle decodes again at its own size.
    avatar.setRadius(30);
    EXPECT_EQ(avatar.pictureSize(), QSize(int(std::ceil(90 * ratio)), int(std::ceil(60 * ratio))));
}

TEST(PersonAvatarStack, OverlapsPeopleByTheirExactGeometry)
{
    EXPECT_EQ(PersonAvatarStack::stackSize(0), QSizeF(0, 0));
    EXPECT_EQ(PersonAvatarStack::stackSize(1), QSizeF(27, 27));
    EXPECT_NEAR(PersonAvatarStack::stackSize(3).width(), 66.6, 1e-9);
    EXPECT_EQ(PersonAvatarStack::stackSize(3).height(), 27);

    PersonAvatarStack stack;
    EXPECT_EQ(stack.size(), QSize(0, 0)) << "no people: an empty box";
    stack.setPeople(
        {{pngOf(Qt::red), QStringLiteral("Anna")}, {QByteArray(), QStringLiteral("bram")}, {QByteArray(), QString()}},
        QStringLiteral("party-first"));
    EXPECT_EQ(stack.size(), QSize(67, 27));
    const QList<PersonAvatar *> avatars = stack.avatars();
    ASSERT_EQ(avatars.size(), 3);
    EXPECT_EQ(avatars[0]->objectName(), QStringLiteral("party-first"));
    EXPECT_TRUE(avatars[0]->hasPicture());
    EXPECT_EQ(avatars[1]->initial(), QStringLiteral("B"));
    EXPECT_EQ(avatars[2]->initial(), QStringLiteral("D"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(avatars[i]->size(), QSize(27, 27)) << "radius 12 in a 1.5 px ring";
        EXPECT_NEAR(avatars[i]->x(), i * 19.8, 0.5);
        EXPECT_EQ(avatars[i]->y(), 0);
    }
    EXPECT_EQ(stack.accessibleName(), QStringLiteral("Anna, bram"));
    // The later person lies over the earlier one where they overlap.
    const QImage shot = stack.grab().toImage();
    EXPECT_NE(shot.pixelColor(24, 13), QColor(Qt::red));

    stack.setPeople({{QByteArray(), QStringLiteral("Anna")}});
    EXPECT_EQ(stack.size(), QSize(27, 27));
    stack.setPeople({});
    EXPECT_EQ(stack.size(), QSize(0, 0));
}
