// The exit guard: the window's close request and the back action on a root
// screen share one confirmation, and only "Quit" ends the application.

#include "api/http_api.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"
#include "shell/app_window.h"
#include "shell/exit_guard.h"
#include "support/ui_test.h"
#include "updates/client_update_prompts.h"
#include "widgets/overlay_host.h"

#include <QLabel>
#include <QLayout>

#include "support/temp_settings.h"

#include <gtest/gtest.h>

// Puts a counter in place of the application's exit, so a confirmed quit can be checked while the
// test process runs on.
class ExitGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setLeaveAppHandler([this] { ++quits; });
        api = std::make_unique<HttpKestrovaneApi>(offline);
        window = std::make_unique<AppWindow>(*api, offline, settings);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Nothing is stored: the restore ends on the sign-in screen.
        ASSERT_TRUE(waitUntil([&] { return window->home() == AppWindow::Home::SignIn; }));
    }

    void TearDown() override
    {
        // The sign-in screen's question to the (absent) server ends first.
        EXPECT_TRUE(waitUntilNoRequestInFlight());
        // The window goes first, and the events its end leaves behind run while the client, the
        // offline engine and the counting handler still exist. Only then is the handler dropped,
        // since it captures this fixture.
        window.reset();
        QCoreApplication::processEvents();
        setLeaveAppHandler({});
    }

    // Counts only visible dialogs, because a dismissed one can stay a child of the window until it
    // is deleted.
    QList<QWidget *> dialogs() const
    {
        QList<QWidget *> shown;
        for (QWidget *d : window->findChildren<QWidget *>(QStringLiteral("exit-app-dialog")))
            if (d->isVisible())
                shown.append(d);
        return shown;
    }

    // Clicks a button of the open dialog by its object name. Exactly one dialog must be showing. A
    // failed assertion here leaves only this helper: the failure is recorded, but the calling test
    // goes on.
    void press(const char *key)
    {
        ASSERT_EQ(dialogs().size(), 1);
        auto *button = dialogs().first()->findChild<QWidget *>(QString::fromLatin1(key));
        ASSERT_TRUE(button);
        clickOn(window.get(), centreOf(window.get(), button));
    }

    // Members are destroyed from the bottom up: the window before the client it was given, and the
    // client before the offline engine.
    int quits = 0;
    TempSettings temp;
    QSettings settings;
    OfflineEngine offline;
    std::unique_ptr<HttpKestrovaneApi> api;
    std::unique_ptr<AppWindow> window;
};

TEST_F(ExitGuardTest, TwoCloseRequestsShareOneDialogAndQuitEndsTheApp)
{
    EXPECT_FALSE(window->close()) << "the window never closes without asking";
    // The second request comes before any dialog has been waited for, so it also covers the time
    // in which the first one is still opening.
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(waitUntil([&] { return !dialogs().isEmpty(); }));
    // One more turn of the event loop gives a second dialog the chance to appear. Without it the
    // count of one could be read too early.
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs().size(), 1) << "a second request waits for the same answer";
    EXPECT_TRUE(window->isVisible());
    auto *dialog = dialogs().first();
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), QStringLiteral("Close the app?"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialog-body"))->text(),
        QStringLiteral("Do you want to quit Kestrovane?"));

    press("exit-app-confirm");
    // Waits for any quit and then runs another turn, so that a quit fired by each requester would
    // show up as 2.
    ASSERT_TRUE(waitUntil([&] { return quits > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1) << "both requesters act on the one answer, and the app quits once";
    EXPECT_TRUE(isLeavingApp());
    EXPECT_TRUE(window->close()) << "once leaving, the window closes without asking again";
}

TEST_F(ExitGuardTest, CancelEscapeAndBackKeepTheAppAndTheNextRequestAsksAgain)
{
    enum Way { Cancel, Escape, Back };
    // All three ways run on the same window. Each round ends with no dialog open, which the next
    // round's wait for exactly one depends on.
    for (Way way : {Cancel, Escape, Back}) {
        window->close();
        ASSERT_TRUE(waitUntil([&] { return dialogs().size() == 1; }));
        // The QPointer turns null when the dialog is deleted. A raw pointer could equal the new
        // dialog's address if the memory were reused, and the comparison below would then fail
        // wrongly.
        QPointer<QWidget> first = dialogs().first();
        // A click outside does not dismiss it.
        clickOn(window.get(), QPoint(4, 4));
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs().size(), 1) << way;

        if (way == Cancel)
            press("exit-app-cancel");
        else if (way == Escape)
            pressKey(window.get(), Qt::Key_Escape);
        else
            clickOn(window.get(), QPoint(4, 4), Qt::BackButton);
        ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); })) << way;
        QCoreApplication::processEvents();
        EXPECT_EQ(quits, 0) << way;
        EXPECT_TRUE(window->isVisible());

        window->close();
        ASSERT_TRUE(waitUntil([&] { return !dialogs().isEmpty(); }));
        ASSERT_EQ(dialogs().size(), 1) << "the next request opens a new dialog";
        EXPECT_NE(dialogs().first(), first.data());
        press("exit-app-cancel");
        ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    }
    EXPECT_EQ(quits, 0);
}

TEST_F(ExitGuardTest, BackOnARootScreenAsksUnlessItsHandlerTakesIt)
{
    // The handler captures both variables by reference, so the test can change its answer between
    // two back clicks and count the calls.
    bool consume = true;
    int handled = 0;
    auto *screen = new QLabel(QStringLiteral("Root screen"));
    auto *scope = new AppExitScope(screen, [&]() -> QCoro::Task<bool> {
        ++handled;
        co_return consume;
    });
    // The screen stands in for the window's own home.
    window->homeWidget()->hide();
    // Adding the scope to the layout makes it a child of the window, which then owns it together
    // with the screen.
    window->layout()->addWidget(scope);
    ASSERT_TRUE(waitUntil([&] { return screen->isVisible(); }));

    clickOn(window.get(), centreOf(window.get(), screen), Qt::BackButton);
    ASSERT_TRUE(waitUntil([&] { return handled == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs().isEmpty()) << "the screen's own handler took the back action";

    // Now the handler still runs but declines, so the same click goes on to the confirmation. The
    // count of 2 shows that it was asked first.
    consume = false;
    clickOn(window.get(), centreOf(window.get(), screen), Qt::BackButton);
    ASSERT_TRUE(waitUntil([&] { return dialogs().size() == 1; }));
    EXPECT_EQ(handled, 2);

    // A close request while the back action's dialog is open shares it.
    window->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs().size(), 1);
    press("exit-app-confirm");
    // Two requests wait on this dialog, the back action and the close, yet one answer leads to one
    // quit.
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
}

TEST_F(ExitGuardTest, TheWindowCanBeClosedWhileAForcedUpdateBlocksIt)
{
    showClientUpdateForceBarrier(window.get(), {.update = QStringLiteral("force")});
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget *>(QStringLiteral("client-update-force-barrier")); }));
    window->close();
    ASSERT_TRUE(waitUntil([&] { return !dialogs().isEmpty(); }));
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(window->overlays().topContent(), dialogs().first()) << "the confirmation opens above the barrier";

    // Both follow a change of language while they are open.
    UiCopy::bind(QStringLiteral("de"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event before it returns, so the texts have changed by the next line.
    QApplication::sendEvent(window.get(), &change);
    // English is bound again before the checks, so a failed assertion cannot leave German behind
    // for other tests. No language event goes with it, so the open dialog and barrier still show
    // their German texts.
    UiCopy::bind(QStringLiteral("en"));
    EXPECT_EQ(
        dialogs().first()->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), QStringLiteral("App beenden?"));
    auto *barrier = window->findChild<QWidget *>(QStringLiteral("client-update-force-barrier"));
    ASSERT_TRUE(barrier);
    EXPECT_EQ(barrier->findChild<QLabel *>(QStringLiteral("update-force-title"))->text(),
        QStringLiteral("Update erforderlich"));

    press("exit-app-confirm");
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
}
