// The painted sea creatures and a body shown with them.

#include "features/chat/dive_icons.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Renders the painted creatures into an offscreen image and compares single pixels with the glyph
// colours, then checks the picker's icon list and the document built for a chat body. The pixel
// test draws through one helper that starts from a transparent canvas, so alpha found there came
// from the glyph, and a second helper compares colours with a small tolerance. The other two tests
// draw nothing themselves and read the lists and the text document directly.
QImage painted(const QString &kind)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintDiveGlyph(painter, QRectF(0, 0, 100, 100), kind, QColor::fromRgba(kDiveGlyphTeal));
    return image;
}

// Full opacity is required and each channel may differ by at most 7, so a half-covered edge pixel
// fails even when its hue is right.
bool near(QRgb pixel, QRgb wanted)
{
    return qAlpha(pixel) == 255 && std::abs(qRed(pixel) - qRed(wanted)) < 8
        && std::abs(qGreen(pixel) - qGreen(wanted)) < 8 && std::abs(qBlue(pixel) - qBlue(wanted)) < 8;
}

} // namespace

TEST(DiveGlyph, EachCreatureFillsItsBodyKeepsItsCornersClearAndHasItsEye)
{
    // Points are x, y on the 100 by 100 canvas. Changing a creature's outline or eye can mean
    // choosing new points here.
    const struct
    {
        const char *kind;
        QPoint body;
        QPoint eye;
    } cases[] = {
        {"manta", {25, 40}, {42, 42}},
        {"moray", {77, 65}, {12, 40}},
        {"lionfish", {66, 56}, {46, 48}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const QImage image = painted(QString::fromLatin1(c.kind));
        EXPECT_TRUE(near(image.pixel(c.body), kDiveGlyphTeal)) << std::hex << image.pixel(c.body);
        EXPECT_TRUE(near(image.pixel(c.eye), kDiveGlyphEye)) << std::hex << image.pixel(c.eye);
        for (const QPoint corner : {QPoint(1, 1), QPoint(98, 1), QPoint(1, 98), QPoint(98, 98)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
    }
    const QImage unknown = painted(QStringLiteral("squid"));
    bool empty = true;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x)
            empty = empty && qAlpha(unknown.pixel(x, y)) == 0;
    }
    EXPECT_TRUE(empty) << "an unknown kind paints nothing";
    DiveGlyph box(QStringLiteral("squid"), 26);
    EXPECT_EQ(box.size(), QSize(26, 26)) << "but still takes its box";
}

TEST(DiveGlyph, ThePickerRowHasEightIconsAndThreeArePainted)
{
    QStringList ids;
    QStringList painted;
    for (const DiveChatIcon &icon : diveChatIcons()) {
        ids.append(icon.id);
        // An icon without an emoji counts as painted. This local list hides the helper function of
        // the same name.
        if (!icon.emoji)
            painted.append(icon.token);
        EXPECT_FALSE(icon.label().isEmpty());
    }
    EXPECT_EQ(ids, QStringList({"thumb", "shark", "fish", "whale", "manta", "moray", "turtle", "lionfish"}));
    EXPECT_EQ(painted, QStringList({":manta:", ":murene:", ":koraalduivel:"}));
    // Asserted, because at(59) below needs 60 entries.
    ASSERT_EQ(chatEmojis().size(), 60);
    EXPECT_EQ(chatEmojis().at(37), chatEmojis().at(59));
    EXPECT_EQ(chatEmojis().at(53).size(), 3);
}

TEST(ChatBodyText, ShowsMarkupAsTypedAndOnlyItsOwnPictures)
{
    const QString body = QStringLiteral("<b>x</b> <img src=file:///etc/passwd> :manta:!");
    ChatBodyText text(body, Qt::black);
    QTextDocument *document = text.document();
    EXPECT_EQ(document->toPlainText(),
        QStringLiteral("<b>x</b> <img src=file:///etc/passwd> ") + QChar(QChar::ObjectReplacementCharacter) + "!");
    QStringList images;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Pictures are found through the character format of a fragment; the plain text shows just
        // a placeholder for them.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                images.append(format.toImageFormat().name());
                EXPECT_EQ(format.toImageFormat().width(), 24);
                EXPECT_EQ(format.verticalAlignment(), QTextCharFormat::AlignMiddle);
            }
        }
    }
    // A typed img tag taken as markup would add a second name here.
    EXPECT_EQ(images, QStringList({"chat-glyph-manta"}));
    EXPECT_GT(text.heightForWidth(200), 0);
}
