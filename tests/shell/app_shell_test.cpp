// The signed-in shell: its layouts by window size, its shortcuts and back
// action, and the steps it runs after each sign-in, driven through the real
// widgets with the placeholder pages of the features behind it.

#include "data/onboarding_stores.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "shell/app_shell.h"
#include "shell/exit_guard.h"
#include "shell/globe_scope.h"
#include "shell/globe_search.h"
#include "shell/shell_destinations.h"
#include "support/local_server.h"
#include "support/temp_settings.h"
#include "support/test_destinations.h"
#include "support/ui_test.h"
#include "widgets/brand_lockup.h"
#include "widgets/overlay_host.h"
#include "widgets/person_avatar.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Looks the buttons up by id in a fixed order, so the result does not depend on how the container
// lays them out. A button that is absent gives "<missing>" in its place, and a failed comparison
// then shows which id was lost.
QStringList navLabels(QWidget *container)
{
    QStringList labels;
    for (const char *id : {"globe", "log", "new-dive", "new-site", "new-buddy", "more"}) {
        auto *button = container->findChild<QAbstractButton *>(QStringLiteral("nav-") + QLatin1String(id));
        labels.append(button ? button->text() : QStringLiteral("<missing>"));
    }
    return labels;
}

// The id matches the first marker in the new-dive test, and the sheet opened for it there is named
// placeholder-new-dive-at-site-1.
SiteSelection blueHole()
{
    return SiteSelection{.siteId = QStringLiteral("site-1"), .name = QStringLiteral("Blue Hole")};
}

// The placeholders, remembering what the editors were opened with.
class RecordingDestinations : public TestDestinations
{
public:
    QCoro::Task<bool> openNewDive(QWidget *context, HttpKestrovaneApi &api, Session session, QList<GlobeMarker> sites,
        std::optional<QString> siteId, std::optional<QString> siteLabel) override
    {
        // The copy has to come before the call below, which moves the list on to the base class.
        newDiveSites = sites;
        newDiveSite = siteId;
        newDiveLabel = siteLabel;
        co_return co_await TestDestinations::openNewDive(
            context, api, std::move(session), std::move(sites), siteId, siteLabel);
    }

    // These hold the latest call and are overwritten by the next one, so an empty newDiveSite
    // after a second opening shows that this call carried no site.
    QList<GlobeMarker> newDiveSites;
    std::optional<QString> newDiveSite;
    std::optional<QString> newDiveLabel;
};

} // namespace

// A test makes a session, changes it if needed, then calls open(), which builds the window with
// the shell and the overlay host. Whatever the shell should find in the onboarding stores must be
// saved before open(), since the steps after sign-in start from there.
class AppShellTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        // Counts requests to leave the app instead of ending the test process. The lambda captures
        // the fixture, so TearDown has to replace it before the fixture goes away.
        setLeaveAppHandler([this] { ++quits; });
    }

    void TearDown() override
    {
        // Lets requests still on the way (the ping, the profile patch) finish
        // before the client goes away.
        if (expectPing)
            waitUntil([&] { return heartbeats() >= 1; });
        // An EXPECT rather than an ASSERT, so that a failure here still lets the window, the
        // handler and the base class be torn down.
        EXPECT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
        // The shell was given the base fixture's api and offline objects, so it has to be gone
        // before the base TearDown runs. The raw shell pointer dangles from here on.
        window.reset();
        QCoreApplication::processEvents();
        // Held requests are answered a second time, for those that turn up while the window is
        // destroyed and the pending events run.
        EXPECT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
        setLeaveAppHandler({});
        LocalServerTest::TearDown();
    }

    // A user who has seen the tour and answered the wizard.
    static void markReturning(const QString &userId)
    {
        // The two marks work separately: without the first the tour is shown, and with the first
        // but no saved done the wizard is shown.
        SpotlightStore(userId).mark();
        IntentStore(userId).save({.done = true});
    }

    // For tests that are not about the onboarding steps: no tour or wizard comes to lie over the
    // shell and take the clicks.
    Session returningSession()
    {
        Session session = signIn();
        markReturning(session.userId.value_or(QString()));
        return session;
    }

    // The default width of 1200 is above the 1100 limit and gives the rail layout. A test that
    // wants to read recorded calls keeps its own shared pointer to the destinations. A failed
    // ASSERT in here returns from this helper and not from the calling test.
    void open(Session session, QSize size = {1200, 800}, std::shared_ptr<ShellDestinations> destinations = nullptr)
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *layout = new QVBoxLayout(window.get());
        // Without margins the shell is exactly as wide as the window, which lets the tests set a
        // breakpoint limit such as 1100 through the window's size.
        layout->setContentsMargins(0, 0, 0, 0);
        if (!destinations)
            destinations = std::make_shared<TestDestinations>();
        shell = new AppShell(
            {.api = *api, .offline = *offline, .destinations = std::move(destinations)}, std::move(session));
        layout->addWidget(shell);
        // The host is given the window and not the shell, so a sheet is no descendant of the
        // shell. The scope test depends on this.
        host = new OverlayHost(window.get());
        window->show();
        // Keyboard focus needs an active window; without it the hasFocus() checks would fail
        // whatever the shell does.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // One object name can belong to widgets in several layouts, such as the avatar in the rail and
    // the one in the top bar. Taking the visible one picks the layout in use. Null means that none
    // is visible, which lets the waits use the result as a condition.
    QWidget *shown(const QString &name) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // The click goes to the window at the button's centre, so the button must be visible at that
    // moment; wait for its sheet before pressing a button inside it.
    void press(const QString &name)
    {
        QWidget *button = shown(name);
        ASSERT_TRUE(button) << name.toStdString();
        clickOn(window.get(), centreOf(window.get(), button));
    }

    // Counts what has reached the server, so a ping still on its way is not included.
    size_t heartbeats() const { return server->requests("POST", "/me/activity/heartbeat").size(); }

    TempSettings temp;
    // Makes TearDown wait for the first ping. A test in which no ping is due sets it to false, or
    // TearDown would sit out the whole wait. That wait's result is ignored, so a missing ping does
    // not fail the test there.
    bool expectPing = true;
    int quits = 0;
    // Owns the shell through Qt's parent link, made when the layout took the shell in.
    std::unique_ptr<QWidget> window;
    AppShell *shell = nullptr;
    OverlayHost *host = nullptr;
};

TEST_F(AppShellTest, WidthChoosesRailOrTopAndBottomBars)
{
    open(returningSession());
    struct Case
    {
        int width;
        ShellBreakpoint breakpoint;
    };
    // Each limit is tested from both sides: 1100 is still Expanded and 1099 is Medium, 720 is
    // still Medium and 719 is Compact.
    for (const Case c : {Case{1100, ShellBreakpoint::Expanded}, Case{1099, ShellBreakpoint::Medium},
             Case{720, ShellBreakpoint::Medium}, Case{719, ShellBreakpoint::Compact}}) {
        SCOPED_TRACE(c.width);
        window->resize(c.width, 800);
        ASSERT_TRUE(waitUntil([&] { return shell->breakpoint() == c.breakpoint; }));
        // Both bars are looked up in each case, so a layout that left the other bar standing fails
        // too.
        QWidget *rail = shown(QStringLiteral("shell-rail"));
        QWidget *bottom = shown(QStringLiteral("shell-bottom-nav"));
        if (c.breakpoint == ShellBreakpoint::Expanded) {
            ASSERT_TRUE(rail);
            EXPECT_FALSE(bottom);
            EXPECT_FALSE(shown(QStringLiteral("shell-top-bar")));
            EXPECT_EQ(navLabels(rail).join(u", "), "Globe, Logbook, New dive, New dive site, New buddy, More");
            EXPECT_EQ(rail->width(), 232);
        } else {
            EXPECT_FALSE(rail);
            ASSERT_TRUE(bottom);
            EXPECT_TRUE(shown(QStringLiteral("shell-top-bar")));
            EXPECT_EQ(navLabels(bottom).join(u", "), "Globe, Logbook, Dive, Site, Buddy, More");
            EXPECT_EQ(bottom->height(), 64);
        }
    }

    window->resize(900, 800);
    ASSERT_TRUE(waitUntil([&] { return shell->breakpoint() == ShellBreakpoint::Medium; }));
    EXPECT_EQ(shown(QStringLiteral("shell-help"))->width(), 40);
    window->resize(500, 800);
    ASSERT_TRUE(waitUntil([&] { return shell->breakpoint() == ShellBreakpoint::Compact; }));
    EXPECT_EQ(shown(QStringLiteral("shell-help"))->width(), 32) << "compact buttons take less room";
    QWidget *topBar = shown(QStringLiteral("shell-top-bar"));
    auto *lockup = topBar->findChild<BrandLockup *>();
    EXPECT_EQ(lockup->lockupHeight(), 36);
    EXPECT_GE(topBar->height(), lockup->sizeHint().height()) << "the wordmark is never cut";

    // The width stays at 900 so that only the height can matter: 519 gives a bar of 52, and 520
    // gives 64 again.
    window->resize(900, 519);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("shell-bottom-nav"))->height() == 52; }))
        << "a window under 520 high gets the short bottom bar";
    window->resize(900, 520);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("shell-bottom-nav"))->height() == 64; }));
}

TEST_F(AppShellTest, CtrlKInASheetFieldOpensThePaletteAndLeavesTheTextAlone)
{
    open(returningSession());
    press(QStringLiteral("nav-new-dive"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-new-dive")); }));
    auto *field
        = shown(QStringLiteral("placeholder-new-dive"))->findChild<QLineEdit *>(QStringLiteral("placeholder-field"));
    ASSERT_TRUE(field);
    clickOn(window.get(), centreOf(window.get(), field));
    QTest::keyClicks(field, QStringLiteral("reef"));
    ASSERT_EQ(field->text(), QStringLiteral("reef"));
    // The checks below mean something only if the sheet's field has text and focus now. Otherwise
    // Ctrl+K would never have reached it, and unchanged text would prove nothing.
    ASSERT_TRUE(field->hasFocus());

    pressKey(window.get(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("search-palette")); }));
    EXPECT_EQ(field->text(), QStringLiteral("reef")) << "the line edit's own Ctrl+K (delete to end) did not run";
    EXPECT_EQ(host->topContent()->objectName(), QStringLiteral("search-palette-layer")) << "above the sheet";
    auto *search = qobject_cast<QLineEdit *>(shown(QStringLiteral("search-field")));
    ASSERT_TRUE(search);
    ASSERT_TRUE(waitUntil([&] { return search->hasFocus(); }));
    // The keys are sent to the window and not to the search field, so they land wherever the focus
    // really is.
    pressKey(window.get(), Qt::Key_A);
    pressKey(window.get(), Qt::Key_B);
    EXPECT_TRUE(waitUntil([&] { return search->text() == QStringLiteral("ab"); })) << "the typing goes to the palette";
    // Gives a late focus change the chance to happen before the checks that nothing changed.
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QStringLiteral("reef"));
    EXPECT_TRUE(search->hasFocus()) << "the sheet did not pull the focus back";

    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("search-palette")); }));
    EXPECT_TRUE(shown(QStringLiteral("placeholder-new-dive"))) << "Escape closed only the palette";
    EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); })) << "the focus is back in the sheet";

    // Meta+K does the same from the shell itself.
    host->back();
    // The sheet has to be closed first, so that the next shortcut starts from the shell with no
    // layer open.
    ASSERT_TRUE(waitUntil([&] { return host->count() == 0; }));
    pressKey(window.get(), Qt::Key_K, Qt::MetaModifier);
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("search-palette")); }));
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return host->count() == 0; }));

    press(QStringLiteral("nav-log"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-logbook")); }));
    pressKey(window.get(), Qt::Key_K, Qt::ControlModifier);
    // A palette that must not appear cannot be waited for, so the pending events are run before
    // looking.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown(QStringLiteral("search-palette"))) << "the logbook has no search bar";
    EXPECT_EQ(host->count(), 0);
}

TEST_F(AppShellTest, TheGlobeScopeAnswersTheShellsSelectionFromASheetAndNothingOutside)
{
    open(returningSession());
    // Compares addresses: the scope must hand out the shell's own selection object, not an equal
    // copy.
    EXPECT_EQ(GlobeScope::of(shown(QStringLiteral("nav-log"))), &shell->selection());
    press(QStringLiteral("nav-new-dive"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-new-dive")); }));
    QWidget *sheet = shown(QStringLiteral("placeholder-new-dive"));
    auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("placeholder-field"));
    ASSERT_TRUE(field);
    // Makes sure the next check is a real one. With the field inside the shell, a plain walk up
    // its parents would be enough to find the selection.
    ASSERT_FALSE(shell->isAncestorOf(field)) << "the sheet lies on the overlay layer, beside the shell";
    EXPECT_EQ(GlobeScope::of(field), &shell->selection());

    // What the sheet selects through the scope is what the shell sees.
    GlobeScope::of(field)->select(blueHole());
    EXPECT_TRUE(shell->selection().hasSelection());

    QWidget outside;
    // Declared after its parent, so it is destroyed first and takes itself off the parent's child
    // list; the parent then does not delete a stack object.
    QLineEdit inOutside(&outside);
    EXPECT_EQ(GlobeScope::of(&outside), nullptr);
    EXPECT_EQ(GlobeScope::of(&inOutside), nullptr);
    EXPECT_EQ(GlobeScope::of(nullptr), nullptr);
}

TEST_F(AppShellTest, BackClearsTheSelectionFirstAndThenAsksToExit)
{
    open(returningSession());
    shell->selection().select(blueHole());
    host->back();
    ASSERT_TRUE(waitUntil([&] { return !shell->selection().hasSelection(); }));
    // Runs what is still queued, so that a dialog opened late by the same back action would be
    // caught.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown(QStringLiteral("exit-app-dialog"))) << "the back action only cleared the selection";

    host->back();
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("exit-app-dialog")); }));
    // The second back action only puts the question; the leave handler has not been called while
    // the dialog is open.
    EXPECT_EQ(quits, 0);
}

TEST_F(AppShellTest, EscapeAndGlobeTapClearTheSelectionAndLogbookTapScrollsToTop)
{
    auto destinations = std::make_shared<RecordingDestinations>();
    open(returningSession(), {1200, 800}, destinations);
    shell->selection().select(blueHole());
    pressKey(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !shell->selection().hasSelection(); }));

    // Escape has cleared the selection, so it is set again to give the tap on the globe something
    // to clear.
    shell->selection().select(blueHole());
    press(QStringLiteral("nav-globe"));
    EXPECT_TRUE(waitUntil([&] { return !shell->selection().hasSelection(); }));

    press(QStringLiteral("nav-log"));
    EXPECT_EQ(shell->destination(), ShellDestination::Log);
    EXPECT_TRUE(shell->selection().logMode());
    // The first tap only switches to the logbook. The count goes from 0 to 1 on the second tap,
    // when the logbook is already the shown destination.
    EXPECT_EQ(destinations->logbookScrolls(), 0);
    press(QStringLiteral("nav-log"));
    EXPECT_EQ(destinations->logbookScrolls(), 1) << "a second tap on the shown logbook scrolls it to the top";
}

TEST_F(AppShellTest, NewDiveAtTheSelectedSiteReloadsTheGlobeOnlyWhenSaved)
{
    auto destinations = std::make_shared<RecordingDestinations>();
    open(returningSession(), {1200, 800}, destinations);
    GlobeMarkerFields reef;
    reef.siteId = QStringLiteral("site-1");
    GlobeMarkerFields wall;
    wall.siteId = QStringLiteral("site-2");
    // Two markers are set so that the editor can be seen to get the whole list, and not just the
    // selected site-1.
    shell->selection().setWorldSnapshot({reef, wall}, {});
    shell->selection().select(blueHole());

    press(QStringLiteral("nav-new-dive"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-new-dive-at-site-1")); }));
    EXPECT_EQ(destinations->newDiveLabel, "Blue Hole");
    EXPECT_EQ(destinations->newDiveSites.size(), 2) << "the globe's markers are the site choices";
    press(QStringLiteral("placeholder-done"));
    // The count starts at 0 and goes to 1 through the editor's done button; the cancelled editor
    // further down must leave it at 1.
    ASSERT_TRUE(waitUntil([&] { return shell->selection().reloadCount() == 1; })) << "saving reloads the globe";

    shell->selection().clear();
    press(QStringLiteral("nav-new-dive"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-new-dive")); }));
    // The first opening recorded site-1 here, so an empty value also shows that the second call
    // was recorded.
    EXPECT_FALSE(destinations->newDiveSite) << "no site selected, none filled in";
    press(QStringLiteral("placeholder-close"));
    ASSERT_TRUE(waitUntil([&] { return host->count() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->selection().reloadCount(), 1) << "cancelling reloads nothing";
}

// Stands in for the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it must stay a slot
    // called open that takes one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

TEST_F(AppShellTest, HelpOpensTheSignedInManualAndSaysSoWhenItCannot)
{
    UrlCatcher browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    open(returningSession());

    press(QStringLiteral("shell-help"));
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() == 1; }));
    // Opening the manual first asks the server for access; exactly one such request belongs to the
    // one page opened.
    const auto minted = server->requests("POST", "/me/help-access");
    ASSERT_EQ(minted.size(), 1u);
    EXPECT_EQ(minted[0].query, "lang=nl") << "no language controller: the Dutch manual";
    EXPECT_EQ(browser.opened[0].path(), QStringLiteral("/help/access"));

    // Makes the next access request fail, so that the same button now takes the error path.
    server->script({.method = "POST", .path = "/me/help-access", .status = 500});
    press(QStringLiteral("shell-help"));
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("help-open-failed")); }));
    // It points to the button that exists: the account sheet holds no help.
    const auto *said
        = host->currentToast() ? host->currentToast()->findChild<QLabel *>(QStringLiteral("toast-text")) : nullptr;
    ASSERT_TRUE(said);
    EXPECT_EQ(said->text(), UiCopy::t("helpOpenFailed"));
    EXPECT_FALSE(said->text().contains(QStringLiteral("Account")));
    // Still the one page from the first press: the failed request opened nothing.
    EXPECT_EQ(browser.opened.size(), 1);
    // The handlers are registered for the whole process and point to the local browser object, so
    // they have to be removed before it goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(AppShellTest, SigningOutOnTheTermsPageEndsTheStepsThere)
{
    // This user is not marked as returning, so the tour and the wizard would both be due. That
    // gives their absence at the end its meaning.
    Session session = signIn();
    session.termsOk = false;
    expectPing = false;
    open(session);
    QSignalSpy signOut(shell, &AppShell::signOutRequested);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-terms")); })) << "the terms come first";
    EXPECT_EQ(host->count(), 1);
    press(QStringLiteral("placeholder-sign-out"));
    ASSERT_TRUE(waitUntil([&] { return signOut.count() == 1; }));
    // Once nothing is in flight, a count of zero cannot just mean that the ping had not arrived
    // yet.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(heartbeats(), 0u) << "no activity ping after signing out";
    EXPECT_FALSE(shown(QStringLiteral("placeholder-spotlight")));
    EXPECT_FALSE(shown(QStringLiteral("placeholder-intent-wizard")));
}

TEST_F(AppShellTest, AcceptedTermsGoOnToThePingAndTheSteps)
{
    Session session = returningSession();
    session.termsOk = false;
    open(session);
    // Stays empty until the shell reports a changed session, which tells "no signal yet" apart
    // from a session with termsOk still false.
    std::optional<Session> changed;
    QObject::connect(shell, &AppShell::sessionChanged, shell, [&](const Session &s) { changed = s; });
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-terms")); }));
    press(QStringLiteral("placeholder-done"));
    ASSERT_TRUE(waitUntil([&] { return changed.has_value(); }));
    EXPECT_TRUE(changed->termsOk);
    EXPECT_TRUE(waitUntil([&] { return heartbeats() == 1; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(host->count(), 0) << "a returning user sees neither tour nor wizard";
}

TEST_F(AppShellTest, FirstRunTourOpensTheNewDiveEditorAndNoWizard)
{
    // Neither store is marked for this user, so the tour is due.
    const Session session = signIn();
    open(session);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-spotlight")); }));
    // Checked before the tour's button is pressed: a ping that waited for the tour to end would
    // never arrive here.
    EXPECT_TRUE(waitUntil([&] { return heartbeats() == 1; })) << "the ping runs beside the tour";
    press(QStringLiteral("placeholder-done"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-new-dive")); }));
    EXPECT_TRUE(waitUntil([&] { return server->requests("PATCH", "/me/profile").size() == 1; }))
        << "the default log level is set to basic";
    press(QStringLiteral("placeholder-close"));
    ASSERT_TRUE(waitUntil([&] { return host->count() == 0; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_FALSE(shown(QStringLiteral("placeholder-intent-wizard"))) << "the tour seeded the answers";
    // Reads the stores afresh under the same user id, to see that the marks were really saved and
    // will hold for the next sign-in.
    EXPECT_TRUE(SpotlightStore(session.userId).load().has_value());
    EXPECT_TRUE(IntentStore(session.userId).load().done);
}

TEST_F(AppShellTest, WizardRunsUntilAnsweredAndItsImportAnswerOpensTheImport)
{
    const Session session = signIn();
    SpotlightStore(session.userId).mark();
    // An answer is saved but done is not set, so the wizard is still due, and import is the answer
    // it starts with.
    IntentStore(session.userId).save({.next = QStringLiteral("import")});
    open(session);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-intent-wizard")); }));
    EXPECT_FALSE(shown(QStringLiteral("placeholder-spotlight"))) << "no news: no tour for a returning user";
    press(QStringLiteral("placeholder-done"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-computer-import")); }));
    EXPECT_TRUE(IntentStore(session.userId).load().done);
}

TEST_F(AppShellTest, LogbookMountsLateAndStaysAliveBehindTheGlobe)
{
    open(returningSession(), {900, 700});
    press(QStringLiteral("nav-log"));
    // Uses findChild and not shown(), because the page already exists here but is still hidden.
    // There is no wait: the press itself must have built it.
    QWidget *logbook = window->findChild<QWidget *>(QStringLiteral("placeholder-logbook"));
    ASSERT_TRUE(logbook) << "built on the first visit";
    EXPECT_FALSE(logbook->isVisible()) << "not in the frame in which the globe starts to shrink";
    ASSERT_TRUE(waitUntil([&] { return logbook->isVisible(); }));
    QWidget *globe = window->findChild<QWidget *>(QStringLiteral("globe-yield-slot"));
    // The globe keeps a strip between 160 and 248 high above the logbook. The wait lets the
    // shrinking come to its end.
    EXPECT_TRUE(waitUntil([&] { return globe->height() >= 160 && globe->height() <= 248; }));

    press(QStringLiteral("nav-globe"));
    EXPECT_FALSE(logbook->isVisible());
    // The same pointer means the same widget, so whatever state the page holds survives the visit
    // to the globe.
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("placeholder-logbook")), logbook) << "kept, not rebuilt";

    // The page was hidden again by the tap on the globe, so this checks the showing itself, now
    // without a wait.
    shell->setAnimationsEnabled(false);
    press(QStringLiteral("nav-log"));
    EXPECT_TRUE(logbook->isVisible()) << "with animations off it shows at once";
}

TEST_F(AppShellTest, OfflineBannerFollowsTheEngine)
{
    open(returningSession());
    EXPECT_FALSE(shown(QStringLiteral("offline-banner")));
    // The state is set on the engine directly, so the banner is tested without any real loss of
    // connection.
    offline->markWaiting();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("offline-banner")); }));
    offline->markOnline();
    EXPECT_TRUE(waitUntil([&] { return !shown(QStringLiteral("offline-banner")); }));
}

TEST_F(AppShellTest, IdentityShowsThePictureOrTheInitialOnTeal)
{
    Session session = returningSession();
    session.firstName = QStringLiteral("anna");
    session.avatarBytes.reset();
    open(session);
    auto *avatar = qobject_cast<PersonAvatar *>(shown(QStringLiteral("view-profile-avatar")));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->radius(), 20) << "the rail's full identity block";
    EXPECT_FALSE(avatar->hasPicture());
    // Compared with the shared helper's result for the same name, so this test does not fix how
    // the letter itself is chosen.
    EXPECT_EQ(avatar->initial(), personAvatarInitial(session.identityName()));
    const QImage shot = avatar->grab().toImage();
    // With a radius of 20 the centre is at (20, 20). The point (20, 3) lies 17 above it, inside
    // the circle but near the edge, where the letter does not cover the teal.
    EXPECT_EQ(shot.pixelColor(20, 3), QColor(0x14, 0xB8, 0xA6)) << "the initial sits on teal";

    // A small real PNG made in memory, because the session carries encoded picture bytes and not
    // an image.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    session.avatarBytes = bytes;
    shell->setSession(session);
    // The avatar found before setSession() is asked again: the new session must reach the existing
    // widget, without a rebuild.
    EXPECT_TRUE(avatar->hasPicture());

    window->resize(800, 800);
    ASSERT_TRUE(waitUntil([&] { return shell->breakpoint() == ShellBreakpoint::Medium; }));
    // Looked up again, because at a width of 800 another avatar with the same name is the visible
    // one. It must show the picture although that was set while the rail was in use.
    auto *compact = qobject_cast<PersonAvatar *>(shown(QStringLiteral("view-profile-avatar")));
    ASSERT_TRUE(compact);
    EXPECT_EQ(compact->radius(), 16) << "the top bar's compact identity block";
    EXPECT_TRUE(compact->hasPicture());
}

#include "app_shell_test.moc"
