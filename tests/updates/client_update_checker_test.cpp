// The update check as the user meets it: a request at every start, none on a
// resume within a day, a soft dialog at most once per run, and a forced
// update that blocks the window for good.

#include "api/client_update.h"
#include "shell/app_window.h"
#include "support/local_server.h"
#include "support/temp_settings.h"
#include "support/ui_test.h"
#include "updates/client_update_checker.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

// Stands in for the system browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
    // Invokable because QDesktopServices calls the handler by its name, "open", through the
    // meta-object.
    Q_INVOKABLE void open(const QUrl &url) { opened.append(url); }
};

// Gives a test a shown, active window with an ordinary button in it and a checker that is built
// but not started. A test can thus set the server's answer and the stored time of the last check
// before it calls start().
class ClientUpdateCheckerTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        // Both schemes are caught, so no test starts a real browser and an http address that was
        // opened by mistake would show up in the list.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        window = std::make_unique<AppWindow>(*api, *offline, prefs);
        below = new QPushButton(QStringLiteral("Below"));
        below->setObjectName(QStringLiteral("below"));
        // The window owns the button from here on, so the pointer is valid only until the window
        // is reset.
        window->layout()->addWidget(below);
        window->show();
        // Keys and focus work only in an active window, and the forced update test sends both.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        checker = std::make_unique<ClientUpdateChecker>(window.get(), *api, AppBuild{QStringLiteral("1.0.0"), 7});
    }

    void TearDown() override
    {
        // Held requests are answered while the checker and the window they report to still exist.
        EXPECT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
        // The checker was given the window's raw pointer, so it goes first.
        checker.reset();
        window.reset();
        QCoreApplication::processEvents();
        // The handlers point at browser, which dies with the fixture. Left in place, they would
        // dangle for the next test.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        LocalServerTest::TearDown();
    }

    // Counts since the server started, not since the last look, which is why the tests compare
    // with running totals such as 1, 2, 3 and 4.
    size_t checks() const { return server->requests("GET", "/client/update").size(); }

    void storeLastCheck(const QDateTime &at)
    {
        // Written as milliseconds since the epoch into the default QSettings, the same place and
        // unit the first test reads back.
        QSettings().setValue(QLatin1String(clientUpdateLastCheckKey), at.toMSecsSinceEpoch());
    }

    // The application goes to the background and comes back.
    void resume()
    {
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    }

    // Looks past hidden widgets of the same name, since a closed dialog can stay a child of the
    // window for a while. The null result for nothing visible lets tests wait for a dialog to come
    // or go.
    template <typename T = QWidget> T *shown(const char *name) const
    {
        for (T *w : window->findChildren<T *>(QString::fromLatin1(name)))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    QString textOf(QWidget *root, const char *name) const
    {
        auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
        // A missing label gives an empty text, so the comparison fails with a message instead of a
        // crash.
        return label ? label->text() : QString();
    }

    TempSettings settings;
    QSettings prefs;
    BrowserCatcher browser;
    // Declared before the checker, so that the checker is destroyed first even when TearDown has
    // not reset them.
    std::unique_ptr<AppWindow> window;
    QPushButton *below = nullptr;
    std::unique_ptr<ClientUpdateChecker> checker;
};

TEST_F(ClientUpdateCheckerTest, EveryStartChecksAResumeOnlyAfterADay)
{
    storeLastCheck(QDateTime::currentDateTime().addSecs(-120)); // the previous start, minutes ago
    checker->start();
    ASSERT_TRUE(waitUntil([&] { return checks() == 1; })) << "every start sends the check";
    EXPECT_EQ(server->requests("GET", "/client/update")[0].query, "platform=linux&channel=beta&version=1.0.0&build=7");
    // The check renews the stored time. The value put in above is 120 s old and cannot pass a
    // limit of 5 s, so only a new write ends this wait.
    ASSERT_TRUE(waitUntil([&] {
        return QSettings().value(QLatin1String(clientUpdateLastCheckKey)).toLongLong()
            >= QDateTime::currentDateTime().addSecs(-5).toMSecsSinceEpoch();
    }));

    resume();
    // Counting at once could miss a request that is still on its way.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(checks(), 1u) << "a resume within 24 hours sends nothing";

    // 24 * 3600 + 60 s is one minute past the day, just enough for a resume to check again.
    storeLastCheck(QDateTime::currentDateTime().addSecs(-24 * 3600 - 60));
    resume();
    ASSERT_TRUE(waitUntil([&] { return checks() == 2; }));

    // A clock set back leaves a stored time in the future; it must not hold
    // checks off until the clock catches up.
    storeLastCheck(QDateTime::currentDateTime().addDays(400));
    resume();
    ASSERT_TRUE(waitUntil([&] { return checks() == 3; }));

    // The next start checks again at once, whatever is stored.
    ClientUpdateChecker nextStart(window.get(), *api, AppBuild{QStringLiteral("1.0.0"), 7});
    // A second checker on the same window plays the next start. The check before it was moments
    // ago, which would hold back a resume but not a start.
    nextStart.start();
    ASSERT_TRUE(waitUntil([&] { return checks() == 4; }));
    EXPECT_FALSE(shown("update-soft-dialog")) << "\"none\" shows nothing";
}

TEST_F(ClientUpdateCheckerTest, SoftUpdateIsOfferedAtMostOncePerRun)
{
    server->setClientUpdate(
        {.update = "soft", .latestVersion = "", .downloadUrl = "https://downloads.example.test/k.deb"});
    checker->start();
    ASSERT_TRUE(waitUntil([&] { return shown("update-soft-dialog") != nullptr; }));
    QWidget *dialog = shown("update-soft-dialog");
    EXPECT_EQ(textOf(dialog, "dialog-title"), QStringLiteral("New version available"));
    // The server sent an empty latest version, which the text shows as a question mark.
    EXPECT_EQ(textOf(dialog, "dialog-body"),
        QStringLiteral("A newer Kestrovane (?) is available. Downloading is recommended."));
    EXPECT_TRUE(checker->softUpdateShown());

    clickOn(window.get(), centreOf(window.get(), dialog->findChild<QWidget *>(QStringLiteral("update-download-now"))));
    ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }));
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://downloads.example.test/k.deb"))});
    ASSERT_TRUE(waitUntil([&] { return shown("update-soft-dialog") == nullptr; }));

    // Checked again later in the run, with the same answer: no second dialog.
    storeLastCheck(QDateTime::currentDateTime().addDays(-2));
    resume();
    // The soft answer does not stop the checks themselves: the second request goes out, and only
    // its dialog is held back.
    ASSERT_TRUE(waitUntil([&] { return checks() == 2; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // The answer has to be handled completely before the absence of a dialog means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown("update-soft-dialog"));
}

TEST_F(ClientUpdateCheckerTest, SoftDialogOpensOnlyHttpsAndLaterJustCloses)
{
    server->setClientUpdate(
        {.update = "soft", .latestVersion = "1.2.0", .downloadUrl = "http://mirror.example.test/k.deb"});
    checker->start();
    ASSERT_TRUE(waitUntil([&] { return shown("update-soft-dialog") != nullptr; }));
    QWidget *dialog = shown("update-soft-dialog");
    EXPECT_TRUE(textOf(dialog, "dialog-body").contains(QStringLiteral("(1.2.0)")));
    auto *download = dialog->findChild<QWidget *>(QStringLiteral("update-download-now"));
    ASSERT_TRUE(download) << "the button shows for any address";
    clickOn(window.get(), centreOf(window.get(), download));
    ASSERT_TRUE(waitUntil([&] { return shown("update-soft-dialog") == nullptr; }));
    // Gives an opening that was queued behind the closing of the dialog the chance to be caught.
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser.opened.isEmpty()) << "a plain http download is never opened";

    server->setClientUpdate({.update = "soft", .latestVersion = "1.2.0"});
    // The limit of one soft dialog belongs to the checker object, so a new one in the same process
    // offers the update again.
    ClientUpdateChecker otherRun(window.get(), *api, AppBuild{QStringLiteral("1.0.0"), 7});
    otherRun.start();
    ASSERT_TRUE(waitUntil([&] { return shown("update-soft-dialog") != nullptr; }));
    dialog = shown("update-soft-dialog");
    EXPECT_FALSE(dialog->findChild<QWidget *>(QStringLiteral("update-download-now"))) << "no address, no download";
    clickOn(window.get(), centreOf(window.get(), dialog->findChild<QWidget *>(QStringLiteral("update-later"))));
    ASSERT_TRUE(waitUntil([&] { return shown("update-soft-dialog") == nullptr; }));
}

TEST_F(ClientUpdateCheckerTest, ForcedUpdateBlocksEveryInputForTheRestOfTheRun)
{
    server->setClientUpdate({.update = "force",
        .latestVersion = "2.0.0",
        .downloadUrl = "https://downloads.example.test/k-2.0.0.deb",
        .notes = "Old builds stop syncing"});
    // Set up before the start, so that a click which slips through at any later point is counted.
    QSignalSpy belowClicks(below, &QPushButton::clicked);
    checker->start();
    ASSERT_TRUE(waitUntil([&] { return shown("client-update-force-barrier") != nullptr; }));
    QWidget *barrier = shown("client-update-force-barrier");
    EXPECT_EQ(textOf(barrier, "update-force-title"), QStringLiteral("Update required"));
    EXPECT_EQ(textOf(barrier, "update-force-body"),
        QStringLiteral("This version is no longer supported. Install 2.0.0 to continue."));
    EXPECT_LE(barrier->width(), 420);
    ASSERT_TRUE(checker->pendingForcedUpdate());

    clickOn(window.get(), centreOf(window.get(), below));
    // A press near the corner would close a dialog that gives way to clicks beside it, and the
    // back button is tried at the same spot.
    clickOn(window.get(), QPoint(3, 3));
    pressKey(window.get(), Qt::Key_Escape);
    clickOn(window.get(), QPoint(3, 3), Qt::BackButton);
    // Several steps, so that the focus has the chance to run past the last control of the barrier
    // and out of it.
    for (int i = 0; i < 4; ++i)
        pressKey(window.get(), Qt::Key_Tab);
    below->setFocus(); // focus that strays below is sent back up
    EXPECT_TRUE(waitUntil([&] { return holdsFocus(barrier); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(belowClicks.count(), 0) << "nothing reaches the window below";
    EXPECT_TRUE(barrier->isVisible()) << "no key, click or back action removes the barrier";

    clickOn(window.get(), centreOf(window.get(), barrier->findChild<QWidget *>(QStringLiteral("update-download"))));
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() == 1; }));
    EXPECT_EQ(browser.opened.first(), QUrl(QStringLiteral("https://downloads.example.test/k-2.0.0.deb")));
    EXPECT_TRUE(barrier->isVisible());

    // A forced update ends checking for the run.
    storeLastCheck(QDateTime::currentDateTime().addDays(-2));
    resume();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // The stored time is two days old, so without the forced update this resume would have sent a
    // second request.
    EXPECT_EQ(checks(), 1u);
}

TEST_F(ClientUpdateCheckerTest, ForcedUpdateWithoutAddressSaysWhatToDo)
{
    // Without an address the body comes from the notes, trimmed of outer spaces. Empty notes fall
    // back to the advice to contact support.
    const struct
    {
        const char *notes;
        QString body;
    } cases[] = {
        {"", QStringLiteral("Contact support to get the new version.")},
        {" Ask your club for the new build. ", QStringLiteral("Ask your club for the new build.")},
    };
    for (const auto &c : cases) {
        server->setClientUpdate({.update = "force", .latestVersion = "2.0.0", .notes = c.notes});
        // A forced update stays for good, so each case needs its own window and checker. This
        // window hides the fixture's member of the same name.
        auto window = std::make_unique<AppWindow>(*api, *offline, prefs);
        window->show();
        ClientUpdateChecker run(window.get(), *api, AppBuild{QStringLiteral("1.0.0"), 7});
        run.start();
        ASSERT_TRUE(waitUntil([&] { return run.pendingForcedUpdate().has_value(); }));
        // Searched directly, because shown() looks in the fixture's window and not in this one.
        auto *barrier = window->findChild<QWidget *>(QStringLiteral("client-update-force-barrier"));
        ASSERT_TRUE(barrier);
        EXPECT_EQ(textOf(barrier, "update-force-body"), c.body);
        EXPECT_FALSE(barrier->findChild<QWidget *>(QStringLiteral("update-download"))) << "no address, no button";
    }
}

#include "client_update_checker_test.moc"
