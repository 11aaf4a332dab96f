// The buddy share question: who is offered, the send button, the order of
// the answer and the ask-again switch, clicked through the window.

#include "widgets/buddy_share_dialog.h"

#include "l10n/ui_copy.h"
#include "shell/overlay_test_support.h"

#include <QCheckBox>
#include <QLabel>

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
