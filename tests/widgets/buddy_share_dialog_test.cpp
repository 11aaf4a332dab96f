// The buddy share question: who is offered, the send button, the order of
// the answer and the ask-again switch, clicked through the window; a long
// buddy list in a low window, in both themes.

#include "widgets/buddy_share_dialog.h"

#include "l10n/ui_copy.h"
#include "shell/overlay_test_support.h"
#include "widgets/editor_window_test.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {

BuddyLinkItem buddyLink(const char *peer, const char *name, const char *status = "accepted")
{
    BuddyLinkItem item;
    item.id = QStringLiteral("link-") + QString::fromLatin1(name);
    item.status = QString::fromLatin1(status);
    item.peerUserId = QString::fromLatin1(peer);
    item.peerDisplayName = QString::fromLatin1(name);
    return item;
}

} // namespace

class BuddyShareDialogTest : public OverlayWindowTest
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        OverlayWindowTest::SetUp();
    }

    void open(QList<BuddyLinkItem> links, BuddyShareOptions options = {})
    {
        task.emplace(collectInto(pickBuddyShareTargets(window.get(), std::move(links), std::move(options)), &result));
        ASSERT_TRUE(waitUntil([&] { return host->count() == 1 && host->topContent()->isVisible(); }));
        // The column is measured again once its texts and fonts are in place;
        // a short list then shows whole, and only then stand its rows where
        // a click will find them.
        if (auto *scroll = find<QScrollArea>("share-buddy-scroll")) {
            QScrollBar *bar = scroll->verticalScrollBar();
            ASSERT_TRUE(waitUntil([&] { return bar->maximum() == 0 && !bar->isVisible(); })) << bar->maximum();
        }
    }
    template <typename T = QWidget> T *find(const char *key) const
    {
        return window->findChild<T *>(QString::fromLatin1(key));
    }
    void click(const char *key)
    {
        QWidget *widget = find(key);
        ASSERT_TRUE(widget) << key;
        clickOn(window.get(), centreOf(window.get(), widget));
    }
    // A check box takes clicks on its box and its name, not the free room after it.
    void tick(const char *key)
    {
        auto *box = find<QCheckBox>(key);
        ASSERT_TRUE(box) << key;
        clickOn(window.get(), box->mapTo(window.get(), QPoint(10, box->height() / 2)));
    }
    bool closed() const { return result.has_value(); }

    std::optional<std::optional<QStringList>> result;
    std::optional<QCoro::Task<void>> task;
};

TEST_F(BuddyShareDialogTest, WithoutAnEligibleBuddyTheShortDialogGivesNothing)
{
    BuddyLinkItem pending = buddyLink("u-pending", "Pending Pete", "pending");
    BuddyLinkItem noAccount = buddyLink("", "Offline Olga");
    open({pending, noAccount});
    EXPECT_FALSE(find("dive-share-buddy-dialog"));
    auto *body = find<QLabel>("dialog-body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text(), QStringLiteral("No linked buddies yet"));
    EXPECT_EQ(find<QLabel>("dialog-title")->text(), QStringLiteral("Send to buddy"));
    click("share-no-buddies-close");
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(BuddyShareDialogTest, OffersOnlyAcceptedBuddiesWithAnAccount)
{
    open(
        {buddyLink("u-a", "Ann"), buddyLink("u-p", "Pete", "pending"), buddyLink("", "Olga"), buddyLink("u-b", "Bob")});
    ASSERT_TRUE(find("dive-share-buddy-dialog"));
    const QList<QCheckBox *> boxes = find("dive-share-buddy-dialog")->findChildren<QCheckBox *>();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->objectName(), QStringLiteral("share-target-u-a"));
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("Ann"));
    EXPECT_EQ(boxes[1]->objectName(), QStringLiteral("share-target-u-b"));
    EXPECT_FALSE(find("share-ask-after-save")) << "no switch outside a save";
}

TEST_F(BuddyShareDialogTest, SendWaitsForATickAndAnswersInTickOrder)
{
    open({buddyLink("u-a", "Ann"), buddyLink("u-b", "Bob")});
    auto *send = find<QPushButton>("share-targets-send");
    ASSERT_TRUE(send);
    EXPECT_EQ(send->text(), QStringLiteral("Send to buddy"));
    EXPECT_FALSE(send->isEnabled());
    tick("share-target-u-a");
    EXPECT_TRUE(send->isEnabled());
    tick("share-target-u-a");
    EXPECT_FALSE(send->isEnabled()) << "the last tick taken away";
    click("share-targets-send");
    QTest::qWait(20);
    EXPECT_FALSE(closed()) << "an inactive button sends nothing";

    tick("share-target-u-a");
    tick("share-target-u-b");
    tick("share-target-u-a");
    tick("share-target-u-a");
    click("share-targets-send");
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    EXPECT_EQ(*result, std::optional<QStringList>(QStringList{QStringLiteral("u-b"), QStringLiteral("u-a")}));
}

TEST_F(BuddyShareDialogTest, SwitchingAskingOffAndSkippingReportsFalseAndGivesNothing)
{
    QList<bool> told;
    BuddyShareOptions options{
        .afterSave = true, .askAfterSave = true, .onAskAfterSaveChanged = [&](bool on) { told.append(on); }};
    open({buddyLink("u-a", "Ann")}, std::move(options));
    auto *ask = find<QAbstractButton>("share-ask-after-save");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->accessibleName(), QStringLiteral("Ask after saving a dive"));
    EXPECT_TRUE(ask->isChecked());
    click("share-ask-after-save");
    EXPECT_FALSE(ask->isChecked());
    EXPECT_EQ(told, QList<bool>{false});
    tick("share-target-u-a");
    auto *skip = find<QPushButton>("share-targets-skip");
    EXPECT_EQ(skip->text(), QStringLiteral("Not now"));
    click("share-targets-skip");
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    EXPECT_EQ(*result, std::nullopt) << "skipping gives nothing, ticks or not";
    EXPECT_EQ(told, QList<bool>{false});
}

TEST_F(BuddyShareDialogTest, WithoutASaveNoSwitchShowsWhateverItWouldSay)
{
    BuddyShareOptions options{.afterSave = false, .askAfterSave = false};
    open({buddyLink("u-a", "Ann")}, std::move(options));
    EXPECT_FALSE(find("share-ask-after-save"));
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(BuddyShareDialogTest, AShortListShowsWholeWithoutScrolling)
{
    open({buddyLink("u-a", "Ann"), buddyLink("u-b", "Bob")}, {.afterSave = true});
    // Once laid out with its texts and fonts, nothing is left to scroll:
    // open() waits for that.
    ASSERT_TRUE(find<QScrollArea>("share-buddy-scroll"));
    QWidget *switchRow = find("share-ask-after-save");
    EXPECT_EQ(switchRow->width(), 360) << "the texts and switch keep the dialog's full width";
}

// The real window, 800 px high, with more buddies than fit.
class BuddyShareLongListTest : public EditorWindowTest
{
protected:
    static constexpr int kBuddies = 15;

    void openLongList()
    {
        window->resize(1000, 800);
        for (int i = 1; i <= kBuddies; ++i) {
            const QByteArray peer = "u-" + QByteArray::number(i);
            const QByteArray name = "Buddy number " + QByteArray::number(i);
            links.append(buddyLink(peer.constData(), name.constData()));
        }
        task.emplace(collectInto(pickBuddyShareTargets(window.get(), links, {.afterSave = true}), &result));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-share-buddy-dialog")) != nullptr; }));
        scroll = shown<QScrollArea>(QStringLiteral("share-buddy-scroll"));
        ASSERT_TRUE(scroll);
        // Laid out: the list scrolls, and the column is as high as its rows
        // need at the width it has beside the scroll bar.
        const QWidget *column = scroll->widget();
        ASSERT_TRUE(waitUntil([&] {
            return scroll->verticalScrollBar()->maximum() > 0
                && column->height() >= column->heightForWidth(column->width());
        })) << column->height();
    }

    QWidget *row(int buddy) const { return shown(QStringLiteral("share-target-u-") + QString::number(buddy)); }

    // The body, the buddies and the switch, top to bottom.
    QList<QWidget *> rows() const
    {
        QList<QWidget *> all{shown(QStringLiteral("share-buddy-body"))};
        for (int i = 1; i <= kBuddies; ++i)
            all.append(row(i));
        all.append(shown(QStringLiteral("share-ask-after-save")));
        return all;
    }

    // Each row starts at the dialog's inner margin and lies across the list
    // whole: none is cut at the left or the right, and the list has nothing
    // to scroll sideways.
    void expectRowsWholeAcross() const
    {
        QWidget *dialog = shown(QStringLiteral("dive-share-buddy-dialog"));
        ASSERT_TRUE(dialog && dialog->layout());
        const int innerLeft = dialog->layout()->contentsRect().left();
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        for (QWidget *w : rows()) {
            ASSERT_TRUE(w);
            const std::string key = w->objectName().toStdString();
            EXPECT_GE(w->mapTo(dialog, QPoint()).x(), innerLeft) << key;
            const int left = w->mapTo(scroll->viewport(), QPoint()).x();
            EXPECT_GE(left, 0) << key;
            EXPECT_LE(left + w->width(), scroll->viewport()->width()) << key;
        }
    }

    // The part of a widget the list's viewport shows, in the viewport's coordinates.
    QRect inView(const QWidget *widget) const
    {
        const QRect at(widget->mapTo(scroll->viewport(), QPoint()), widget->size());
        return at & scroll->viewport()->rect();
    }

    QList<BuddyLinkItem> links;
    QScrollArea *scroll = nullptr;
    std::optional<std::optional<QStringList>> result;
    std::optional<QCoro::Task<void>> task;
};

TEST_P(BuddyShareLongListTest, RowsKeepTheirHeightAndScrollWhileTheActionsStayInSight)
{
    openLongList();
    QWidget *dialog = shown(QStringLiteral("dive-share-buddy-dialog"));
    ASSERT_TRUE(dialog);
    const QRect dialogInWindow(dialog->mapTo(window.get(), QPoint()), dialog->size());
    EXPECT_TRUE(window->rect().contains(dialogInWindow)) << dialogInWindow.bottom();
    saveShot(QStringLiteral("buddy-share-long-list"));

    // Every row stands whole under the one before it: none crushed, none overlapping.
    const QList<QWidget *> column = rows();
    for (int i = 0; i < column.size(); ++i) {
        QWidget *w = column.at(i);
        ASSERT_TRUE(w) << i;
        const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
        EXPECT_GE(w->height(), std::max(needed, w->minimumHeight())) << w->objectName().toStdString();
        if (i > 0) {
            EXPECT_GT(w->y(), column.at(i - 1)->geometry().bottom()) << w->objectName().toStdString();
        }
    }
    EXPECT_GE(row(1)->height(), 40);
    // The switch sits whole beside the scroll bar, not under or past it, and
    // no row is cut at the left.
    expectRowsWholeAcross();

    // The actions lie inside the dialog and outside the list, and answer clicks.
    for (const char *key : {"share-targets-skip", "share-targets-send"}) {
        QWidget *action = shown(QString::fromLatin1(key));
        ASSERT_TRUE(action) << key;
        const QRect inDialog(action->mapTo(dialog, QPoint()), action->size());
        EXPECT_TRUE(dialog->rect().contains(inDialog)) << key;
        EXPECT_GE(inDialog.top(), scroll->geometry().bottom()) << key;
    }

    // The last buddy, cut by the list's edge, is ticked by a click on its
    // top 20 px, and the list stays where it is under the pointer.
    QWidget *last = row(kBuddies);
    QScrollBar *bar = scroll->verticalScrollBar();
    bar->setValue(last->mapTo(scroll->widget(), QPoint()).y() - (scroll->viewport()->height() - 20));
    ASSERT_EQ(inView(last).height(), 20);
    const int scrolled = bar->value();
    clickOn(window.get(), last->mapTo(window.get(), QPoint(10, 10)));
    EXPECT_TRUE(qobject_cast<QCheckBox *>(last)->isChecked());
    EXPECT_EQ(bar->value(), scrolled);

    // The wheel brings the rest of the list into view; the actions still answer.
    for (int turn = 0; turn < 20 && bar->value() < bar->maximum(); ++turn) {
        const QPoint at = scroll->viewport()->rect().center();
        QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(inView(last).height(), last->height());
    click(shown(QStringLiteral("share-targets-send")));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::optional<QStringList>(QStringList{QStringLiteral("u-15")}));
}

TEST_P(BuddyShareLongListTest, TabBringsEachRowItReachesIntoView)
{
    openLongList();
    QWidget *switchRow = shown(QStringLiteral("share-ask-after-save"));
    ASSERT_TRUE(switchRow);
    EXPECT_LT(inView(switchRow).height(), switchRow->height());
    for (int i = 0; i < kBuddies + 1 && !switchRow->hasFocus(); ++i) {
        pressKey(window.get(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_EQ(inView(focus).height(), focus->height()) << focus->objectName().toStdString();
    }
    ASSERT_TRUE(switchRow->hasFocus());
    expectRowsWholeAcross();
    saveShot(QStringLiteral("buddy-share-long-list-end"));
    pressKey(window.get(), Qt::Key_Space);
    EXPECT_FALSE(qobject_cast<QAbstractButton *>(switchRow)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(
    Themes, BuddyShareLongListTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);
