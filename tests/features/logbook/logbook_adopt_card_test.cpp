// The offers of buddies' dives on the logbook's dives tab, against the local
// server's demo offer and a scripted second one: what a card says, adopting
// one while the other waits, a refusal, and the shared source.

#include "auth/sign_in_clock.h"
#include "data/format.h"
#include "features/logbook/logbook_adopt_card.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/state/logbook_state.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSet>

#include "widgets/fade_under_header.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Drives a logbook page in a narrow window against the local server and reads the offer cards back
// out of the list's row widgets. SetUp seeds the demo logbook but builds no page, so a test can
// script the server's answers first and then call open(). From there control runs through clicks
// on a card's button, and results are checked in three places: the cards shown, the page's state
// and the server's request log. The answers arrive through the event loop, so a change is waited
// for before it is checked.
class LogbookAdoptCardTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        server->seedDemoLogbook(demoEmail);
    }

    // Must run after any script meant for the first load, because the page starts asking the
    // server here. It returns once the extras are loaded, which lets a test read the offers in the
    // state straight away.
    void open()
    {
        window = std::make_unique<QWidget>();
        window->resize(420, 720);
        // Nothing in the fixture deletes host or page. Both are built on the window and go when
        // TearDown resets it.
        host = new OverlayHost(window.get());
        page = new LogbookPage(*api, signIn(), &globe, SignInClock::system(), nullptr, window.get());
        page->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitUntil([this] { return page->state().extrasLoaded(); }, 60000));
    }

    void TearDown() override
    {
        // The page was handed the base class's api, so the window goes first, while that object
        // still stands.
        window.reset();
        LocalServerTest::TearDown();
    }

    // QTest::mouseClick delivers to the button itself, wherever it lies and whatever covers it.
    // The visibility check is what keeps this from pressing a hidden button; the last test of the
    // file goes through the window instead.
    void clickButton(QPushButton *button)
    {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Walks the rows in model order and keeps those whose row widget wraps an adopt card. Rows
    // without a widget, or with another kind, give a null cast and are passed over. The pointers
    // belong to the list's present rows, so fetch them again after anything that rebuilds the
    // rows.
    QList<LogbookAdoptCard *> cards() const
    {
        QList<LogbookAdoptCard *> out;
        for (int row = 0; row < page->model()->rowCount(); ++row) {
            // Each card lies in its row under the header's fade.
            const auto *faded = qobject_cast<FadeUnderHeader *>(page->list()->indexWidget(page->model()->index(row)));
            if (auto *card = faded ? qobject_cast<LogbookAdoptCard *>(faded->child()) : nullptr)
                out.append(card);
        }
        return out;
    }

    GlobeSelectionController globe;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    LogbookPage *page = nullptr;
};

// Needs neither server nor window, since the text and the height come from static functions.
TEST(LogbookAdoptCardText, NameWhenAndPhotos)
{
    UiCopy::bind(QStringLiteral("en"));
    DiveAdoptInvite bare;
    // Without a start time and without photos there is nothing to say, and the line is empty
    // rather than a lone separator.
    EXPECT_EQ(LogbookAdoptCard::whenLine(bare), QString());
    DiveAdoptInvite full;
    full.startedAt = QDateTime(QDate(2024, 9, 14), QTime(9, 10), Qt::UTC);
    full.allowMedia = true;
    // The start is 09:10 UTC but the card shows local time, so the expectation converts the same
    // way and holds in whatever time zone the test runs.
    EXPECT_EQ(LogbookAdoptCard::whenLine(full),
        formatDateTime(full.startedAt->toLocalTime()) + QStringLiteral(" · including photos"));
    // Heights are compared by order, not in pixels: the offer with a time line is taller than the
    // bare one, and the same offer is taller again with the second argument true.
    EXPECT_LT(LogbookAdoptCard::heightFor(bare, false), LogbookAdoptCard::heightFor(full, false));
    EXPECT_LT(LogbookAdoptCard::heightFor(full, false), LogbookAdoptCard::heightFor(full, true));
}

TEST_F(LogbookAdoptCardTest, CardsSayWhoSharesAndAdoptingOneTakesTheDiveOver)
{
    // A second, bare offer ahead of the demo one.
    server->script(
        {.method = "GET", .path = "/me/dive-adopts", .status = 200, .body = R"([{"id":"bare","allow_media":false}])"});
    // The script names no repeat count and serves this one load; the reload further down gets the
    // demo offer again.
    open();
    ASSERT_EQ(page->state().adopts().size(), 1);
    // The state has the offer before the list need have built its card, hence a second wait after
    // the check on the state.
    ASSERT_TRUE(waitUntil([&] { return cards().size() == 1; }));
    auto *bare = cards()[0];
    EXPECT_EQ(bare->objectName(), QStringLiteral("logbook-adopt-bare"));
    // The scripted offer carries no name, so the title falls back to the general word.
    EXPECT_EQ(bare->findChild<QLabel *>(QStringLiteral("logbook-adopt-title"))->text(),
        QStringLiteral("Buddy is sharing a dive"));
    EXPECT_FALSE(bare->findChild<QLabel *>(QStringLiteral("logbook-adopt-when"))->isVisible());

    // Reloaded: the demo offer, with its name, time and photos.
    page->state().reload();
    // There is one card before and one after the reload, so the count alone would pass on the old
    // card. The id tells the two apart.
    ASSERT_TRUE(waitUntil([&] { return cards().size() == 1 && cards()[0]->offer().id != QLatin1String("bare"); }));
    LogbookAdoptCard *card = cards()[0];
    // A copy, because the card disappears once its offer is adopted while the id is still needed
    // for the request check.
    const DiveAdoptInvite offer = card->offer();
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("logbook-adopt-title"))->text(),
        QStringLiteral("Mara Lindqvist is sharing a dive"));
    auto *when = card->findChild<QLabel *>(QStringLiteral("logbook-adopt-when"));
    EXPECT_TRUE(when->isVisible());
    EXPECT_EQ(when->text(), formatDateTime(offer.startedAt->toLocalTime()) + QStringLiteral(" · including photos"));

    // Both the dive count and the empty log are baselines for the click: one accept request and
    // one more dive than before.
    const qsizetype before = page->state().dives().size();
    server->clearLog();
    clickButton(card->findChild<QPushButton *>(QStringLiteral("logbook-adopt-yes-") + offer.id));
    // The card's disappearance and the end of the busy state are separate signs, and the dive
    // count is read after both.
    ASSERT_TRUE(waitUntil([&] { return cards().isEmpty() && !page->state().adoptBusyId(); }, 60000));
    EXPECT_EQ(server->requests("POST", "/me/dive-adopts/" + offer.id.toStdString() + "/accept").size(), 1u);
    EXPECT_EQ(page->state().dives().size(), before + 1);
}

TEST_F(LogbookAdoptCardTest, ARefusalKeepsTheCardAndTheSharedSourceHidesIt)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return cards().size() == 1; }));
    const QString id = cards()[0]->offer().id;
    // The wildcard covers the accept path whatever id the demo offer has.
    server->script({.method = "POST", .path = "/me/dive-adopts/*", .status = 500, .body = "{}"});
    clickButton(cards()[0]->findChild<QPushButton *>(QStringLiteral("logbook-adopt-yes-") + id));
    // Waits for the toast and the end of the request together, then reads the text at once, as a
    // toast does not stay.
    ASSERT_TRUE(waitUntil([&] { return host->currentToast() && !page->state().adoptBusyId(); }));
    const auto *toast = host->currentToast()->findChild<QLabel *>(QStringLiteral("toast-text"));
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->text(), UiCopy::t("errAdoptAccept"));
    // A refused offer is still open, so its card has to remain for another try.
    ASSERT_EQ(cards().size(), 1);

    // Showing the shared source takes the cards away without dropping the offer: switching back
    // brings the card up again with no reload asked for here.
    page->state().setShowShared(true);
    ASSERT_TRUE(waitUntil([&] { return cards().isEmpty(); }));
    page->state().setShowShared(false);
    ASSERT_TRUE(waitUntil([&] { return cards().size() == 1; }));
}

TEST_F(LogbookAdoptCardTest, AdoptPressedInTheWindowListsTheDive)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return cards().size() == 1; }));
    const DiveAdoptInvite offer = cards()[0]->offer();
    // The server picks the id of the adopted dive, so it is found later as the one id that was not
    // in this set.
    QSet<QString> before;
    for (const DiveListItem &dive : page->state().dives())
        before.insert(dive.id);

    // Pressed where a person would: at the button's centre, through the
    // window, after scrolling up to the card (the page scrolled to the
    // active dive on loading, in an animation that must end first, or it
    // would carry the list down again).
    ASSERT_TRUE(waitUntil([&] { return animationsAtRest(page); }));
    page->list()->scrollToTop();
    // Scrolling moves the row widgets and may queue layout passes. Both are run before the
    // button's centre is taken, or the click would go to where the button used to be.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *adopt = cards()[0]->findChild<QPushButton *>(QStringLiteral("logbook-adopt-yes-") + offer.id);
    ASSERT_TRUE(adopt);
    ASSERT_TRUE(waitUntil([&] { return adopt->isVisible(); }));
    const QPoint centre = centreOf(window.get(), adopt);
    ASSERT_TRUE(window->rect().contains(centre));
    // childAt gives the deepest widget at that point. It must be the button or something inside
    // it; another widget there would take the click, and the message names it.
    QWidget *top = window->childAt(centre);
    ASSERT_TRUE(top == adopt || adopt->isAncestorOf(top))
        << (top ? top->metaObject()->className() + std::string(" ") + top->objectName().toStdString() : "none");
    server->clearLog();
    clickOn(window.get(), centre);
    ASSERT_TRUE(waitUntil([&] { return cards().isEmpty() && !page->state().adoptBusyId(); }, 60000));
    EXPECT_EQ(server->requests("POST", "/me/dive-adopts/" + offer.id.toStdString() + "/accept").size(), 1u);

    QString adopted;
    for (const DiveListItem &dive : page->state().dives()) {
        if (!before.contains(dive.id))
            adopted = dive.id;
    }
    ASSERT_FALSE(adopted.isEmpty());
    const int row = page->model()->rowOf(adopted);
    ASSERT_GT(row, 0);
    // The new dive may lie far from the top, so its row is scrolled to the middle, and the wait
    // below passes once its rectangle meets the viewport.
    page->list()->scrollTo(page->model()->index(row), QAbstractItemView::PositionAtCenter);
    ASSERT_TRUE(waitUntil([&] {
        return page->list()->viewport()->rect().intersects(page->list()->visualRect(page->model()->index(row)));
    }));
    // The buddy's dive, at the time the offer named.
    ASSERT_TRUE(offer.startedAt);
    // Compared as points in time, with the offer's optional start checked just above before it is
    // read.
    EXPECT_EQ(page->model()->diveAt(row)->startedAt, *offer.startedAt);
}
