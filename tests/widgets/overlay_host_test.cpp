// The overlay layer: results reach the awaiting coroutine, the content below
// takes no input, focus goes in and comes back, and toasts queue.

#include "shell/overlay_test_support.h"
#include "widgets/alert_dialog.h"

#include <QLabel>
#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

AlertDialog *choiceDialog(const char *key = "choice-dialog")
{
    auto *dialog = new AlertDialog(QStringLiteral("Pick one"), QStringLiteral("Which of the two?"));
    dialog->setObjectName(QString::fromLatin1(key));
    dialog->addAction(QStringLiteral("pick-one"), QStringLiteral("One"), 1);
    dialog->addAction(QStringLiteral("pick-two"), QStringLiteral("Two"), 2, AlertDialog::ActionStyle::Filled);
    return dialog;
}

QWidget *child(QWidget *root, const char *name)
{
    return root->findChild<QWidget *>(QString::fromLatin1(name));
}

} // namespace

class OverlayHostTest : public OverlayWindowTest
{
};

TEST_F(OverlayHostTest, TheChosenValueReachesTheAwaitingCoroutine)
{
    std::optional<std::optional<int>> result;
    auto *dialog = choiceDialog();
    QPointer<QWidget> alive(dialog);
    auto task = collectInto(host->push<int>(dialog), &result);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(host->topContent(), dialog);
    EXPECT_TRUE(OverlayHost::isOpen(child(dialog, "pick-two")));

    clickOn(window.get(), centreOf(window.get(), child(dialog, "pick-two")));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::optional<int>(2));
    EXPECT_EQ(host->count(), 0);
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); })) << "closed content is deleted";

    // A value of another type than the opener asked for is no answer.
    std::optional<std::optional<int>> mismatch;
    auto *other = new QLabel(QStringLiteral("x"));
    auto second = collectInto(host->push<int>(other), &mismatch);
    OverlayHost::close(other, QStringLiteral("2"));
    EXPECT_FALSE(OverlayHost::isOpen(other)) << "closed, though deleted only later";
    ASSERT_TRUE(waitUntil([&] { return mismatch.has_value(); }));
    EXPECT_FALSE(*mismatch);

    EXPECT_FALSE(OverlayHost::close(contentButton, 1)) << "a widget outside every overlay closes nothing";
    EXPECT_FALSE(OverlayHost::isOpen(contentButton));
}

TEST_F(OverlayHostTest, ContentBelowAModalOverlayTakesNoInput)
{
    QSignalSpy clicks(contentButton, &QPushButton::clicked);
    std::optional<std::optional<int>> result;
    auto *dialog = choiceDialog();
    OverlayOptions options = OverlayOptions::dialog();
    options.barrierDismissible = false;
    auto task = collectInto(host->push<int>(dialog, options), &result);

    clickOn(window.get(), centreOf(window.get(), contentButton));
    EXPECT_EQ(clicks.count(), 0) << "the scrim takes the click";
    ASSERT_EQ(host->count(), 1);
    EXPECT_TRUE(holdsFocus(dialog));

    for (int i = 0; i < 5; ++i) {
        pressKey(window.get(), Qt::Key_Tab);
        EXPECT_TRUE(holdsFocus(dialog)) << "Tab goes round the dialog, step " << i;
    }
    pressKey(window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(holdsFocus(dialog));

    contentField->setFocus(); // a screen below grabbing focus
    EXPECT_TRUE(holdsFocus(dialog)) << "focus that strays below is sent back";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    EXPECT_TRUE(contentField->text().isEmpty());

    clickOn(window.get(), centreOf(window.get(), child(dialog, "pick-one")));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    clickOn(window.get(), centreOf(window.get(), contentButton));
    EXPECT_EQ(clicks.count(), 1) << "with the overlay gone the content is live again";
}

TEST_F(OverlayHostTest, FocusMovesIntoTheOverlayAndBackWhenItCloses)
{
    contentField->setFocus();
    ASSERT_TRUE(contentField->hasFocus());
    std::optional<std::optional<int>> result;
    auto *dialog = choiceDialog();
    auto task = collectInto(host->push<int>(dialog), &result);
    EXPECT_EQ(QApplication::focusWidget(), child(dialog, "pick-one")) << "the first control takes focus";

    // A second overlay over the first, then back down step by step.
    std::optional<std::optional<int>> inner;
    auto *second = choiceDialog("second-dialog");
    auto innerTask = collectInto(host->push<int>(second), &inner);
    EXPECT_TRUE(holdsFocus(second));
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return inner.has_value(); }));
    EXPECT_FALSE(*inner);
    EXPECT_EQ(QApplication::focusWidget(), child(dialog, "pick-one"));

    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(QApplication::focusWidget(), contentField);
}

TEST_F(OverlayHostTest, EscapeScrimAndBackCloseOnlyWhatMayBeClosed)
{
    enum Way { Escape, Scrim, Back, InsideContent };
    const struct
    {
        Way way;
        bool dismissible;
        bool barrierDismissible;
        bool closes;
    } cases[] = {
        {Escape, true, true, true},
        {Escape, false, true, false},
        {Scrim, true, true, true},
        {Scrim, true, false, false},
        {Back, true, false, true},
        {Back, false, false, false},
        {InsideContent, true, true, false},
    };
    for (const auto &c : cases) {
        std::optional<std::optional<int>> result;
        auto *dialog = choiceDialog();
        OverlayOptions options = OverlayOptions::dialog();
        options.dismissible = c.dismissible;
        options.barrierDismissible = c.barrierDismissible;
        auto task = collectInto(host->push<int>(dialog, options), &result);
        switch (c.way) {
        case Escape:
            pressKey(window.get(), Qt::Key_Escape);
            break;
        case Scrim:
            clickOn(window.get(), QPoint(5, 5));
            break;
        case Back:
            clickOn(window.get(), QPoint(5, 5), Qt::BackButton);
            break;
        case InsideContent:
            clickOn(window.get(), centreOf(window.get(), dialog->bodyLabel()));
            break;
        }
        if (c.closes) {
            EXPECT_TRUE(waitUntil([&] { return host->count() == 0; }))
                << "case " << int(c.way) << c.dismissible << c.barrierDismissible;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(host->count() == 0, c.closes) << "case " << int(c.way) << c.dismissible << c.barrierDismissible;
        if (c.closes) {
            ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
            EXPECT_FALSE(*result) << "dismissed without a value";
        } else {
            OverlayHost::close(dialog, 1);
            ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        }
    }
}

TEST_F(OverlayHostTest, TopmostOverlaysStayAboveLaterOnesAndBackReachesTheRoot)
{
    QSignalSpy atRoot(host, &OverlayHost::backAtRoot);
    clickOn(window.get(), QPoint(5, 5), Qt::BackButton);
    EXPECT_EQ(atRoot.count(), 1) << "no overlay open: the root screen decides";

    auto *lower = choiceDialog("lower");
    host->show(lower);
    auto *barrier = new QLabel(QStringLiteral("Barrier"));
    barrier->setObjectName(QStringLiteral("barrier"));
    host->show(barrier, {.placement = OverlayPlacement::Page, .dismissible = false, .topmost = true});
    auto *later = choiceDialog("later");
    host->show(later);

    EXPECT_EQ(host->topContent(), barrier);
    const QWidget *hit = window->childAt(centreOf(window.get(), later));
    EXPECT_TRUE(hit == barrier || barrier->isAncestorOf(hit)) << "the later dialog lies under the barrier";
    EXPECT_FALSE(holdsFocus(later)) << "a dialog under the barrier does not take focus";

    pressKey(window.get(), Qt::Key_Escape);
    clickOn(window.get(), QPoint(5, 5), Qt::BackButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(host->count(), 3) << "the barrier swallows Escape and back";
    EXPECT_EQ(atRoot.count(), 1);

    OverlayHost::close(barrier);
    EXPECT_EQ(host->topContent(), later);
    clickOn(window.get(), QPoint(5, 5), Qt::BackButton);
    EXPECT_EQ(host->topContent(), lower);
}

TEST_F(OverlayHostTest, PlacementsFollowTheWindow)
{
    auto *sheet = new QLabel(QStringLiteral("Sheet"));
    sheet->setMinimumHeight(200);
    host->show(sheet, OverlayOptions::sheet(640));
    auto *page = new QLabel(QStringLiteral("Page"));
    host->show(page, OverlayOptions::page());

    EXPECT_EQ(sheet->width(), 640);
    EXPECT_EQ(sheet->mapTo(window.get(), QPoint(0, sheet->height())).y(), window->height())
        << "sheets sit on the bottom";
    EXPECT_EQ(page->size(), window->size());

    window->resize(500, 400);
    EXPECT_TRUE(waitUntil([&] { return page->size() == window->size(); }));
    EXPECT_EQ(sheet->width(), 500) << "a sheet never outgrows the window";
    EXPECT_EQ(sheet->mapTo(window.get(), QPoint(0, sheet->height())).y(), 400);
}

TEST_F(OverlayHostTest, WindowGoingAwayEndsEveryAwait)
{
    std::optional<std::optional<int>> result;
    auto task = collectInto(host->push<int>(choiceDialog()), &result);
    window.reset();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

TEST_F(OverlayHostTest, ToastsQueueAndAToastThatStaysGivesWay)
{
    host->showToast({.text = QStringLiteral("First"), .key = QStringLiteral("toast-first"), .duration = 150ms});
    host->showToast({.text = QStringLiteral("Second"), .key = QStringLiteral("toast-second"), .duration = 150ms});
    ASSERT_TRUE(host->currentToast());
    EXPECT_EQ(host->currentToast()->objectName(), QStringLiteral("toast-first"));
    EXPECT_TRUE(host->currentToast()->isVisible());
    ASSERT_TRUE(waitUntil(
        [&] { return host->currentToast() && host->currentToast()->objectName() == QStringLiteral("toast-second"); }));
    ASSERT_TRUE(waitUntil([&] { return host->currentToast() == nullptr; }));

    int undone = 0;
    host->showToast({.text = QStringLiteral("Grouped"),
        .key = QStringLiteral("smart-apply"),
        .actionLabel = QStringLiteral("Undo"),
        .actionKey = QStringLiteral("smart-apply-undo"),
        .onAction = [&] { ++undone; },
        .duration = 0ms});
    ASSERT_TRUE(waitUntil([&] { return host->currentToast() != nullptr; }));
    auto *undo = child(host->currentToast(), "smart-apply-undo");
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->focusPolicy(), Qt::NoFocus) << "a toast never pulls focus out of what is open";
    clickOn(window.get(), centreOf(window.get(), undo));
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(waitUntil([&] { return host->currentToast() == nullptr; }));

    host->showToast({.text = QStringLiteral("Stays"), .key = QStringLiteral("stays"), .duration = 0ms});
    host->showToast({.text = QStringLiteral("Next"), .key = QStringLiteral("next")});
    ASSERT_TRUE(host->currentToast());
    EXPECT_EQ(host->currentToast()->objectName(), QStringLiteral("next"));
}
