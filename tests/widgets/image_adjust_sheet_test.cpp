// The rotate-and-crop page, driven through the window: turns, corner and
// move drags, the undecodable photo, Cancel; and the image work beneath it.

#include "widgets/image_adjust_sheet.h"

#include "l10n/ui_copy.h"
#include "media/image_adjust.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"

#include "../media/media_images.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shows the page in a real window. A test calls open, works the page with press and drag, and ends
// with closeWith, which hands over what the page returned.
class ImageAdjustSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixes the language, since the tests compare visible texts in English.
        UiCopy::bind(QStringLiteral("en"));
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        host = new OverlayHost(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Destroying the window also deletes the host and the page in it. The event loop then
        // turns once, so that work posted during this runs before the next test starts.
        window.reset();
        QTest::qWait(0);
    }

    // Opens the page on file and waits until it has loaded or failed.
    void open(PickedImageFile file)
    {
        // The result is filled only when the page closes. A test that opens a second page must
        // reset it first, or closeWith would take the old result for the new one.
        task.emplace(collectInto(showImageAdjustSheet(window.get(), std::move(file)), &result));
        ASSERT_TRUE(waitUntil([&] {
            panel = window->findChild<ImageAdjustPanel *>(QStringLiteral("image-adjust-panel"));
            return panel && (panel->isLoaded() || panel->loadFailed());
        }));
        canvas = panel->canvas();
    }
    void press(const char *key)
    {
        // A failed ASSERT leaves only this helper. The failure is recorded, but the calling test
        // goes on.
        auto *button = panel->findChild<QPushButton *>(QString::fromLatin1(key));
        ASSERT_TRUE(button) << key;
        ASSERT_TRUE(button->isEnabled()) << key;
        // The click is sent to the window at the button's place, so it also shows that nothing
        // lies over the button.
        clickOn(window.get(), centreOf(window.get(), button));
    }
    // The applied file (or none), once the page has closed.
    std::optional<PickedImageFile> closeWith(const char *key)
    {
        press(key);
        // The limit is long because applying can mean turning and encoding a picture of 4000 ×
        // 3000 pixels.
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
        // After a timeout this gives no file, the same as a cancelled page, but the line above has
        // then already recorded a failure.
        return result.value_or(std::nullopt);
    }
    // A drag on the canvas between two points in its own coordinates.
    void drag(QPointF from, QPointF to)
    {
        // The events go to the native window, so Qt itself picks the widget under the pointer.
        // Both ends of a drag should therefore lie within the window.
        QWindow *handle = window->windowHandle();
        const QPoint start = canvas->mapTo(window.get(), from.toPoint());
        const QPoint end = canvas->mapTo(window.get(), to.toPoint());
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // Moves in eight steps, the last exactly at the end point, so the canvas sees a path and
        // not one jump.
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(handle, start + (end - start) * step / 8);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
    }
    // Turns a fraction of the shown picture into canvas coordinates: (0, 0) is its top-left corner
    // and (1, 1) its bottom-right. For a picture shown at (100, 50) and 400 × 300 large, (0.25,
    // 0.25) gives (200, 125).
    QPointF corner(QPointF fraction) const
    {
        const QRectF shown = canvas->shownRect();
        return {shown.left() + fraction.x() * shown.width(), shown.top() + fraction.y() * shown.height()};
    }

    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    // The outer optional is empty until the page has closed. The inner one is empty when the page
    // closed without giving a file.
    std::optional<std::optional<PickedImageFile>> result;
    std::optional<QCoro::Task<void>> task;
    ImageAdjustPanel *panel = nullptr;
    ImageAdjustCanvas *canvas = nullptr;
};

// The corner image is red at the top left and blue at the bottom right, which tells the turns
// apart. JPEG is lossy, so the tests compare its colours with near and not for equality.
PickedImageFile photo(int width, int height, const char *name = "reef.jpg")
{
    return {encodeImage(cornerImage(width, height), "jpeg", 90), QString::fromUtf8(name), "image/jpeg"};
}

} // namespace

TEST_F(ImageAdjustSheetTest, RotateRightTurnsClockwiseIntoAPng)
{
    open(photo(4000, 3000));
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("image-adjust-title"))->text(), "Crop or rotate photo");
    for (const QPushButton *button : panel->findChildren<QPushButton *>())
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    press("image-adjust-rotate-right");
    const std::optional<PickedImageFile> adjusted = closeWith("image-adjust-apply");
    ASSERT_TRUE(adjusted);
    EXPECT_EQ(adjusted->filename, QStringLiteral("reef.png"));
    EXPECT_EQ(adjusted->contentType, QStringLiteral("image/png"));
    EXPECT_TRUE(adjusted->bytes.startsWith("\x89PNG"));
    const QImage image = decodeImage(adjusted->bytes);
    ASSERT_EQ(image.size(), QSize(3000, 4000));
    EXPECT_TRUE(near(image.pixelColor(2990, 10), Qt::red)) << "the top-left corner went to the top right";
    // The blue bottom-right corner ends at the bottom left. Together with the red one this tells a
    // clockwise turn from a mirrored picture.
    EXPECT_TRUE(near(image.pixelColor(10, 3990), Qt::blue));
}

TEST_F(ImageAdjustSheetTest, RotateLeftTurnsTheOtherWayAndFourTurnsGiveTheSource)
{
    open(photo(400, 300));
    press("image-adjust-rotate-left");
    std::optional<PickedImageFile> adjusted = closeWith("image-adjust-apply");
    ASSERT_TRUE(adjusted);
    QImage image = decodeImage(adjusted->bytes);
    ASSERT_EQ(image.size(), QSize(300, 400));
    EXPECT_TRUE(near(image.pixelColor(5, 395), Qt::red)) << "the top-left corner went to the bottom left";

    for (const char *key : {"image-adjust-rotate-left", "image-adjust-rotate-right"}) {
        SCOPED_TRACE(key);
        // Clears the result of the page closed before; otherwise closeWith would return at once
        // with the earlier picture.
        result.reset();
        open(photo(400, 300));
        for (int i = 0; i < 4; ++i)
            press(key);
        // The count wraps round in both directions, so four turns read as none and not as 4 or -4.
        EXPECT_EQ(canvas->quarterTurns(), 0);
        adjusted = closeWith("image-adjust-apply");
        ASSERT_TRUE(adjusted);
        image = decodeImage(adjusted->bytes);
        EXPECT_EQ(image.size(), QSize(400, 300));
        EXPECT_TRUE(near(image.pixelColor(5, 5), Qt::red));
    }
}

TEST_F(ImageAdjustSheetTest, CornerAndMoveDragsStayInside)
{
    open(photo(800, 600));
    // The top-left corner dragged far past the bottom-right one stops short of it.
    drag(corner({0, 0}), corner({1, 1}) + QPointF(20, 20));
    // A crop side cannot get smaller than 0.08 of the picture, so with the right border at 1 the
    // left one stops at 0.92.
    EXPECT_NEAR(canvas->crop().left(), 0.92, 1e-9);
    EXPECT_NEAR(canvas->crop().top(), 0.92, 1e-9);
    // Compared exactly: dragging one corner must leave the opposite one untouched.
    EXPECT_EQ(canvas->crop().right(), 1.0);
    EXPECT_EQ(canvas->crop().bottom(), 1.0);

    press("image-adjust-reset");
    EXPECT_EQ(canvas->crop(), ImageAdjust::fullCrop());
    // Bring the bottom-right corner in to a quarter (pressed just inside: the
    // picture's last row is the canvas's edge), then move the rectangle past
    // the left and top border.
    drag(corner({1, 1}) - QPointF(3, 3), corner({0.25, 0.25}));
    // Now roughly the top-left quarter in each direction. The tolerance covers the press three
    // pixels inside the corner and the rounding to whole pixels.
    const QRectF small = canvas->crop();
    EXPECT_NEAR(small.right(), 0.25, 0.01);
    EXPECT_NEAR(small.bottom(), 0.25, 0.01);
    // Presses in the middle of the small rectangle, half of 0.25, which moves it as a whole. At
    // the border it stops and keeps its size instead of being cut.
    drag(corner({0.125, 0.125}), corner({0.125, 0.125}) - QPointF(60, 60));
    EXPECT_EQ(canvas->crop().topLeft(), QPointF(0, 0));
    EXPECT_NEAR(canvas->crop().width(), small.width(), 1e-9);
    EXPECT_NEAR(canvas->crop().height(), small.height(), 1e-9);
    // And past the right and bottom, in two drags that stay in the window.
    for (int i = 0; i < 2; ++i) {
        // Read again for each drag, because the second one must start from where the first left
        // the rectangle.
        const QRectF now = canvas->crop();
        const QPointF centre = corner(now.center());
        drag(centre, centre + QPointF(300, 300));
    }
    EXPECT_NEAR(canvas->crop().right(), 1.0, 1e-9);
    EXPECT_NEAR(canvas->crop().bottom(), 1.0, 1e-9);
    EXPECT_NEAR(canvas->crop().width(), small.width(), 1e-9);
    EXPECT_NEAR(canvas->crop().height(), small.height(), 1e-9);

    // A press far from the small rectangle takes nothing.
    const QRectF before = canvas->crop();
    // The rectangle now lies at the bottom right, from about 0.75 to 1, so a press at 0.3 meets
    // neither a corner nor its inside.
    drag(corner({0.3, 0.3}), corner({0.1, 0.1}));
    EXPECT_EQ(canvas->crop(), before);

    // Applying crops the picture to the rectangle.
    const std::optional<PickedImageFile> adjusted = closeWith("image-adjust-apply");
    ASSERT_TRUE(adjusted);
    const QImage image = decodeImage(adjusted->bytes);
    // The crop is a fraction of the source and not of the picture on the screen: 800 × 0.25 gives
    // about 200 pixels. One pixel of tolerance allows for rounding.
    EXPECT_NEAR(image.width(), 800 * before.width(), 1.0);
    EXPECT_NEAR(image.height(), 600 * before.height(), 1.0);
    EXPECT_TRUE(near(image.pixelColor(image.width() - 2, image.height() - 2), Qt::blue));
}

TEST_F(ImageAdjustSheetTest, AnUndecodablePhotoComesBackAsItWas)
{
    // The length is passed because the data starts with zero bytes, at which a plain C string
    // would end. The literal is split because the "f" that follows is a hex digit and would be
    // read as part of the \x18 escape.
    const PickedImageFile broken{QByteArray("\0\0\0\x18"
                                            "ftypheic and more",
                                     22),
        "IMG.HEIC", "image/heic"};
    open(broken);
    EXPECT_TRUE(panel->loadFailed());
    const auto *failure = panel->findChild<QLabel *>(QStringLiteral("image-adjust-failure"));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->text(), QStringLiteral("This photo could not be edited."));
    EXPECT_FALSE(panel->findChild<QPushButton *>(QStringLiteral("image-adjust-rotate-right"))->isEnabled());
    // Apply stays enabled although the turn button is not; press checks that on the way.
    const std::optional<PickedImageFile> back = closeWith("image-adjust-apply");
    ASSERT_TRUE(back);
    // Name and type are unchanged too: a photo that was not edited is not renamed to PNG.
    EXPECT_EQ(*back, broken);
}

TEST_F(ImageAdjustSheetTest, CancelAndEscapeGiveNothing)
{
    open(photo(200, 100));
    press("image-adjust-rotate-right");
    // The turn made before is dropped with the page.
    EXPECT_EQ(closeWith("image-adjust-cancel"), std::nullopt);
    EXPECT_EQ(host->count(), 0);

    result.reset();
    open(photo(200, 100));
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // The outer optional is filled, so the page has closed; the inner one is empty, so it gave no
    // file.
    EXPECT_EQ(*result, std::nullopt);
}

TEST(ImageAdjustWork, CropRoundsHalvesAwayFromZeroAndKeepsAPixel)
{
    const QImage image = cornerImage(4, 4);
    // On an image of 4 × 4 pixels a fraction times 4 is a pixel border. The first row's far
    // borders, 2.5 and 3.5, round to 3 and 4, which leaves 2 × 2. In the second, 3.96 would round
    // to 4, outside the image, so the start is held at 3. The third has no area and still gives
    // one pixel. The last is cut to the image.
    const struct
    {
        QRectF crop;
        QRect expected;
    } cases[] = {
        {QRectF(QPointF(0.125, 0.375), QPointF(0.625, 0.875)), QRect(1, 2, 2, 2)}, // 0.5 -> 1, 1.5 -> 2
        {QRectF(QPointF(0.99, 0.99), QPointF(1.0, 1.0)), QRect(3, 3, 1, 1)},
        {QRectF(QPointF(0.5, 0.5), QPointF(0.5, 0.5)), QRect(2, 2, 1, 1)},
        {QRectF(QPointF(-0.2, 0), QPointF(1.4, 1)), QRect(0, 0, 4, 4)},
    };
    for (const auto &c : cases) {
        const QImage cropped = cropUiImage(image, c.crop);
        EXPECT_EQ(cropped.size(), c.expected.size()) << c.expected.x();
        EXPECT_EQ(cropped, image.copy(c.expected));
    }
    // Equal addresses show that the full crop shares the pixels of the source and makes no copy.
    // The same holds below for four quarter turns.
    EXPECT_EQ(cropUiImage(image, ImageAdjust::fullCrop()).constBits(), image.constBits()) << "the same image";
    EXPECT_EQ(rotateUiImage(image, 4).constBits(), image.constBits());
    EXPECT_EQ(rotateUiImage(cornerImage(10, 10), -1).pixelColor(0, 9), QColor(Qt::red)) << "minus one is three turns";
    // A null image raises an error instead of giving empty bytes.
    EXPECT_THROW(encodePng(QImage()), std::runtime_error);
}

TEST(ImageAdjustWork, PngFilename)
{
    // Only the part after the last dot is replaced. A name of blanks or nothing becomes "photo",
    // and in ".jpg" the leading dot does not count as the start of an extension.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {{"reef.jpg", "reef.png"}, {"  ", "photo.png"}, {"", "photo.png"}, {".jpg", ".jpg.png"},
        {"a.b.heic", "a.b.png"}, {"noext", "noext.png"}};
    for (const auto &c : cases)
        EXPECT_EQ(pngFilename(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ImageAdjustGeometry, HitsAndMoves)
{
    const QRectF shown(100, 50, 400, 300);
    const QRectF crop(QPointF(0.25, 0.25), QPointF(0.75, 0.75)); // 200..400 x 125..275
    EXPECT_EQ(ImageAdjust::hit(shown, crop, {210, 130}), CropHandle::NW);
    // Corners can be caught from outside the rectangle as well: this point is 15 pixels off in
    // both directions, the next one 22 pixels straight below.
    EXPECT_EQ(ImageAdjust::hit(shown, crop, {400 + 15, 125 - 15}), CropHandle::NE);
    EXPECT_EQ(ImageAdjust::hit(shown, crop, {200, 275 + 22}), CropHandle::SW);
    EXPECT_EQ(ImageAdjust::hit(shown, crop, {390, 270}), CropHandle::SE);
    EXPECT_EQ(ImageAdjust::hit(shown, crop, {300, 200}), CropHandle::Move);
    EXPECT_EQ(ImageAdjust::hit(shown, crop, {300, 275 + 8}), CropHandle::Move) << "the margin";
    EXPECT_EQ(ImageAdjust::hit(shown, crop, {300, 275 + 9}), CropHandle::None);

    EXPECT_EQ(ImageAdjust::moved(crop, CropHandle::None, 0.3, 0.3), crop);
    // Only the two sides that meet at the corner move, and they stop at the picture's border: the
    // right one at 1 instead of 1.25, the top one at 0 instead of -0.25.
    EXPECT_EQ(ImageAdjust::moved(crop, CropHandle::NE, 0.5, -0.5), QRectF(QPointF(0.25, 0), QPointF(1, 0.75)));
    // Dragged past the opposite corner, both sides stop 0.08 short of it: 0.75 - 0.08 = 0.67 and
    // 0.25 + 0.08 = 0.33.
    const QRectF sw = ImageAdjust::moved(crop, CropHandle::SW, 0.9, -0.9);
    EXPECT_NEAR(sw.left(), 0.67, 1e-9);
    EXPECT_NEAR(sw.bottom(), 0.33, 1e-9);
    // One quarter turn makes the picture 3000 × 4000. Fitted into a height of 400 it is 300 wide,
    // which leaves (800 - 300) / 2 = 250 on each side.
    EXPECT_EQ(ImageAdjust::shownRect({800, 400}, {4000, 3000}, 1), QRectF(250, 0, 300, 400));
    EXPECT_TRUE(ImageAdjust::shownRect({0, 400}, {4000, 3000}, 0).isEmpty());
}
