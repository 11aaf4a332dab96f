// Editor sheets and overlay pages: their sizes over windows of several
// sizes, and keys that stop inside a sheet.

#include "widgets/editor_sheet.h"

#include "l10n/ui_copy.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

class EditorSheetTest : public ::testing::Test
{
protected:
    // May be called more than once in a test; each call replaces the window and the host. A failed
    // ASSERT leaves only this method, not the test that called it.
    void open(QSize size)
    {
        UiCopy::bind(QStringLiteral("en"));
        window = std::make_unique<QWidget>();
        window->resize(size);
        host = new OverlayHost(window.get());
        window->show();
        // Waits for an active window, not merely a visible one, because keyboard focus depends on
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        // One turn of the event loop lets deferred deletions happen within this test and not in
        // the next.
        QTest::qWait(0);
    }

    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
};

TEST_F(EditorSheetTest, SheetWidthFollowsTheWindowAndHeightIsNinetyTwoPercent)
{
    struct Case
    {
        int windowWidth;
        int sheetWidth;
    };
    // Windows of 1100 and 1600 give three quarters of their width, 825 and 1200. At 1000 the sheet
    // is 640, not 750, and a window of 600 is filled from side to side.
    for (const Case c : {Case{1000, 640}, Case{1600, 1200}, Case{1100, 825}, Case{600, 600}}) {
        SCOPED_TRACE(c.windowWidth);
        open({c.windowWidth, 900});
        auto *content = new QLabel(QStringLiteral("editor"));
        content->setObjectName(QStringLiteral("editor-content"));
        // The outer optional is set once the sheet has closed, the inner one is the answer it
        // closed with.
        std::optional<std::optional<bool>> result;
        auto task = collectInto(showEditorBottomSheet<bool>(window.get(), content), &result);
        ASSERT_TRUE(waitUntil([&] { return content->isVisible(); }));
        auto *sheet = window->findChild<KeyboardSheet *>();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->width(), c.sheetWidth);
        EXPECT_EQ(sheet->height(), 828) << "0.92 of 900";
        // 900 - 828 leaves 72 pixels free above the sheet and none below it.
        EXPECT_EQ(sheet->mapTo(window.get(), QPoint(0, 0)).y(), 900 - 828) << "along the bottom edge";

        OverlayHost::close(content, true);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, std::optional<bool>(true));
    }
}

TEST(KeyboardSheetHeight, KeyboardLeavesAtLeastAHundredAndTwentyPixels)
{
    // A 700 high screen with a 400 high keyboard leaves 300 for the sheet,
    // which is then padded by the keyboard.
    EXPECT_EQ(KeyboardSheet::sheetHeight(700, 400, 0.92, std::nullopt, 50), 300 + 400);
    // Only 50 pixels would be left, so the sheet gets the minimum of 120 and, with the padding of
    // 150, is taller than the screen.
    EXPECT_EQ(KeyboardSheet::sheetHeight(200, 150, 0.92, std::nullopt, 50), 120 + 150);
    // The fourth argument is an upper limit: content of 900 is cut to half of 1000, while content
    // of 200 in the next line keeps its height.
    EXPECT_EQ(KeyboardSheet::sheetHeight(1000, 0, std::nullopt, 0.5, 900), 500);
    EXPECT_EQ(KeyboardSheet::sheetHeight(1000, 0, std::nullopt, 0.5, 200), 200);
    // With neither a fixed share nor a limit, no height is set.
    EXPECT_EQ(KeyboardSheet::sheetHeight(1000, 0, std::nullopt, std::nullopt, 200), std::nullopt);
}

TEST_F(EditorSheetTest, PageKeysStopInsideTheSheet)
{
    open({900, 700});
    auto *field = new QLineEdit;
    auto *sheet = new KeyboardSheet(field, 0.92);
    auto *parent = new QWidget(window.get());
    // Sits on the sheet's parent, where a key press arrives if neither the field nor the sheet
    // accepts it. Qt drops a destroyed filter object by itself, so the counter may go before the
    // window does.
    struct Counter : QObject
    {
        int pages = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++pages;
            // False lets the event go on, so the counter watches without changing anything.
            return false;
        }
    } counter;
    parent->installEventFilter(&counter);
    auto *layout = new QVBoxLayout(parent);
    layout->addWidget(sheet);
    parent->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_PageUp);
    QTest::keyClick(field, Qt::Key_PageDown);
    EXPECT_EQ(counter.pages, 0) << "the paging keys never reach the screen behind";
}

TEST(OverlayGlassFrameWidth, CompactFillsLessMarginsWiderIsSeventyPercent)
{
    // A panel in a compact window leaves 24 pixels free in all: 700 - 24 = 676. At 720 the wider
    // rule already holds: 0.7 × 720 = 504.
    EXPECT_EQ(OverlayGlassFrame::panelWidth(700), 676);
    EXPECT_EQ(OverlayGlassFrame::panelWidth(720), 504);
    EXPECT_EQ(OverlayGlassFrame::panelWidth(1000), 700);
}

TEST_F(EditorSheetTest, CloseButtonClosesItsOverlayAndDoesNothingOutsideOne)
{
    open({900, 700});
    auto *content = new QWidget;
    auto *close = new VelkoSheetCloseButton(QStringLiteral("x-close"), {}, content);
    std::optional<QVariant> result;
    auto task = collectInto(host->open(content, OverlayOptions::dialog()), &result);
    ASSERT_TRUE(waitUntil([&] { return close->isVisible(); }));
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    clickOn(window.get(), centreOf(window.get(), close));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // An invalid QVariant: the button closes its overlay without an answer.
    EXPECT_FALSE(result->isValid());

    // Outside an overlay it closes nothing, not even the overlay open over the
    // window; with an action of its own it runs that and closes nothing.
    auto *behind = new QLabel(QStringLiteral("still open"));
    std::optional<QVariant> openResult;
    auto openTask = collectInto(host->open(behind, OverlayOptions::dialog()), &openResult);
    ASSERT_TRUE(waitUntil([&] { return behind->isVisible(); }));
    // A child of the window itself and not of an overlay's content, although an overlay is open at
    // the time.
    auto *onScreen = new VelkoSheetCloseButton({}, {}, window.get());
    onScreen->show();
    // click() reaches the button whatever lies on top of it; a mouse click at its place could land
    // on the overlay.
    onScreen->click();
    EXPECT_EQ(host->count(), 1) << "a button outside an overlay closed one";
    int pressed = 0;
    auto *ownAction = new VelkoSheetCloseButton(QStringLiteral("own-close"), [&pressed] { ++pressed; });
    auto *withAction = new QWidget;
    (new QVBoxLayout(withAction))->addWidget(ownAction);
    std::optional<QVariant> actionResult;
    auto actionTask = collectInto(host->open(withAction, OverlayOptions::dialog()), &actionResult);
    ASSERT_TRUE(waitUntil([&] { return ownAction->isVisible(); }));
    ownAction->click();
    EXPECT_EQ(pressed, 1);
    // Closing takes an overlay off the host at once.
    EXPECT_EQ(host->count(), 2) << "a button outside an overlay, or one with its own action, closed one";
    // The count alone would not show which overlays are left, so the top one is checked too.
    EXPECT_EQ(host->topContent(), withAction);
    OverlayHost::close(withAction);
    OverlayHost::close(behind);
    // The tasks write into local variables, so both must have ended before the test returns.
    EXPECT_TRUE(waitUntil([&] { return openResult.has_value() && actionResult.has_value(); }));
}

TEST_F(EditorSheetTest, OverlayPageTopBarGoesBackOnlyFromAnOverlay)
{
    open({900, 700});
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *action = new QPushButton(QStringLiteral("Share"));
    action->setObjectName(QStringLiteral("trip-share"));
    auto *bar = new TripPageTopBar(new QLabel(QStringLiteral("Bonaire 2026")), {action});
    column->addWidget(bar);
    column->addStretch();
    std::optional<QVariant> result;
    auto task = collectInto(host->open(page, overlayGlassOptions()), &result);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->height(), 56);
    EXPECT_TRUE(action->isVisible());
    auto *back = bar->findChild<QWidget *>(QStringLiteral("trip-page-back"));
    // findChild gives null when there is no such button, so the pointer is checked before it is
    // used.
    ASSERT_TRUE(back && back->isVisible());
    EXPECT_EQ(back->accessibleName(), QStringLiteral("Back"));
    clickOn(window.get(), centreOf(window.get(), back));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));

    // Placed straight in the window. The back button exists here as well but stays hidden, so the
    // test looks at its visibility and not for its absence.
    auto *onScreen = new TripPageTopBar(new QLabel(QStringLiteral("Journal")), {}, window.get());
    onScreen->show();
    EXPECT_FALSE(onScreen->findChild<QWidget *>(QStringLiteral("trip-page-back"))->isVisible())
        << "nothing to go back to";
}
