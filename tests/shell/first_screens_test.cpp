// A new user's first minutes as the running app shows them: the sign-in card
// on its backdrop, the shell with its placeholders, the way out, the units of
// the account and the theme of sheets.

#include "api/logbook_settings.h"
#include "auth/session_store.h"
#include "data/format.h"
#include "data/logbook_prefs.h"
#include "data/onboarding_stores.h"
#include "features/logbook/logbook_destinations.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_copy.h"
#include "shell/app_window.h"
#include "shell/root_window_test.h"
#include "shell/shell_destinations.h"
#include "shell/shell_factory.h"
#include "support/qt_print.h"
#include "support/render.h"
#include "theme/atmosphere_backdrop.h"
#include "theme/glass_panel.h"
#include "theme/system_color_scheme.h"
#include "widgets/editor_sheet.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/overlay_host.h"

#include <QAbstractButton>
#include <QDBusVariant>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

namespace {

// Compares each channel on its own, alpha included, and allows a small rendering difference. With
// the default of 6, red values 100 and 106 match, while 100 and 107 do not.
bool samePixel(QRgb a, QRgb b, int tolerance = 6)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// Paints only what the widget draws itself. The empty flags switch off Qt's defaults, which would
// add the window background and the children, and the transparent fill shows wherever the widget
// paints nothing.
QImage renderAlone(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, {}, {}, QWidget::RenderFlags());
    return image;
}

// The colour a person sees in the middle of a panel.
int greyAtCentre(QWidget *panel)
{
    const QImage image = renderAlone(panel);
    // qGray weighs the channels into one value from 0 for black to 255 for white, which the dark
    // and light thresholds below refer to.
    return qGray(image.pixel(image.width() / 2, image.height() / 2));
}

} // namespace

// Takes the window, the client and the local server from its base class, and adds the shell
// factory and helpers that address widgets by object name.
class FirstScreensTest : public RootWindowTest
{
protected:
    void SetUp() override
    {
        RootWindowTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        // The factory is static, so it must be set before open() builds a window. The inner
        // function makes new destinations on each call.
        AppWindow::setShellFactory(appShellFactory([] { return std::make_shared<PlaceholderDestinations>(); }));
    }

    void TearDown() override
    {
        RootWindowTest::TearDown();
        // An empty factory goes back in, so that later tests do not inherit the placeholders.
        AppWindow::setShellFactory({});
    }

    // Ends on the sign-in screen, since the new memory store holds no session to restore.
    void open(QSize size = {1200, 800})
    {
        // The old window is destroyed before the next one is built. The assignment alone would
        // construct the new one first, and for a moment two windows would share the client and the
        // settings.
        window.reset();
        window = std::make_unique<AppWindow>(*api, *offline, settings, std::make_unique<MemorySessionStore>(), &hub);
        // Without a transition the theme's colours are final at once, so the colour checks do not
        // meet a value in between.
        window->theme().setTransitionDuration(0);
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    }

    // Signs in through the client and hands the session to the window, bypassing the form. The
    // last wait lets the shell's opening requests finish, so they do not mix with what a test does
    // next.
    void openSignedIn(QSize size = {1200, 800})
    {
        open(size);
        window->onSignedIn(signIn());
        ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
        ASSERT_TRUE(waitUntilNoRequestInFlight());
    }

    // Several widgets can carry the same object name, for example on a hidden screen, so the first
    // visible one wins. The result is null when none shows, which lets waitUntil poll for a widget
    // to appear or to go.
    template <typename T = QWidget> T *find(const char *key) const
    {
        for (T *widget : window->findChildren<T *>(QLatin1String(key)))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    void typeInto(const char *key, const QString &text)
    {
        auto *edit = find<QLineEdit>(key);
        // A missing or disabled field ends this helper only. The key in the message tells which
        // field it was, as the test itself continues.
        ASSERT_TRUE(edit && edit->isEnabled()) << key;
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    void click(const char *key)
    {
        QWidget *target = find(key);
        // The target must be visible and enabled. Otherwise nothing is clicked, and the failure
        // names the key.
        ASSERT_TRUE(target && target->isEnabled()) << key;
        clickOn(window.get(), centreOf(window.get(), target));
    }
};

TEST_F(FirstScreensTest, TheBackdropShowsAroundTheCardAndBehindTheRail)
{
    open();
    QWidget *page = find("login-page");
    QWidget *card = find("login-bevel");
    ASSERT_TRUE(page && card);
    // Limited to direct children, so a backdrop nested deeper in the page is not taken for the
    // page's own.
    auto *backdrop = page->findChild<AtmosphereBackdrop *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(backdrop);
    QTest::qWait(400); // the backdrop settles after the window's first size
    const QImage screen = renderOf(page);
    const QImage behind = renderOf(backdrop);
    const QPoint cardTopLeft = card->mapTo(page, QPoint(0, 0));
    // The same points are read from both images. A card at (400, 200) and 400 wide gives (360,
    // 320) on its left and (840, 400) on its right, each 40 pixels outside the card.
    for (const QPoint beside : {QPoint(cardTopLeft.x() - 40, cardTopLeft.y() + 120),
             QPoint(cardTopLeft.x() + card->width() + 40, cardTopLeft.y() + 200)})
        EXPECT_TRUE(samePixel(screen.pixel(beside), behind.pixel(beside)))
            << "beside the card at " << beside.x() << "," << beside.y();

    window->onSignedIn(signIn());
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    QTest::qWait(400);
    QWidget *rail = find("shell-rail");
    QWidget *lastTile = find("nav-more");
    ASSERT_TRUE(rail && lastTile);
    // Between the last tile and the identity block lies only the rail's glass.
    const QPoint gap = lastTile->mapTo(rail, QPoint(lastTile->width() / 2, lastTile->height() + 24));
    // renderAlone leaves out the children, so a child that painted a background of its own over
    // this spot would make the two pixels differ.
    EXPECT_TRUE(samePixel(renderOf(rail).pixel(gap), renderAlone(rail).pixel(gap)));
}

TEST_F(FirstScreensTest, FieldsKeepTheirLabelsAndShowTheirHelpersUnderThem)
{
    open();
    auto *label = window->findChild<QLabel *>(QStringLiteral("email-field-label"));
    ASSERT_TRUE(label);
    typeInto("email-field", QStringLiteral("someone@example.test"));
    // Moving the focus away leaves the e-mail field filled but not focused, the state in which its
    // label has to stay readable.
    find("password-field")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("E-mail"));
    // isVisible() is also true for text drawn in a fully transparent colour, so the alpha is
    // checked as well.
    EXPECT_GT(label->palette().color(QPalette::WindowText).alpha(), 0) << "the label stays above the filled field";
    EXPECT_TRUE(find<QLineEdit>("email-field")->placeholderText().isEmpty());

    typeInto("email-field", QString::fromLatin1(demoEmail));
    click("login-forgot");
    ASSERT_TRUE(waitUntil([&] { return find("login-reset-code"); }));
    for (const auto &[key, text] : {std::pair{"login-reset-code-helper", "6 digits from your email"},
             std::pair{"login-reset-password-helper", "At least 10 characters"}}) {
        auto *helper = find<QLabel>(key);
        ASSERT_TRUE(helper) << key;
        EXPECT_EQ(helper->text(), QString::fromUtf8(text));
        // The same check as for the field label: a helper can be present and yet be painted
        // transparent.
        EXPECT_GT(helper->palette().color(QPalette::WindowText).alpha(), 0) << key;
    }
    EXPECT_TRUE(find("login-reset-code")->toolTip().isEmpty()) << "a helper line, not a tooltip";
}

TEST_F(FirstScreensTest, ARefusedSignInIsReadAloud)
{
    open();
    typeInto("email-field", QString::fromLatin1(demoEmail));
    typeInto("password-field", QStringLiteral("not the password"));
    click("login-button");
    // The error appears only once the server has answered, so it is polled for rather than read
    // right after the click.
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("login-error"); }));
    EXPECT_EQ(find<QLabel>("login-error")->accessibleName(), QStringLiteral("Email or password is incorrect."));
}

TEST_F(FirstScreensTest, EnterTwiceDuringASignInSignsInOnce)
{
    open();
    localapi::ScriptedAnswer slow;
    slow.method = "POST";
    slow.path = "/auth/login";
    // The delay keeps the first sign-in unanswered while the second Enter arrives. With a quick
    // answer the form could be gone by then, and the test would prove nothing.
    slow.delay = std::chrono::milliseconds(600);
    // A negative count keeps the script in force, so a second request would be delayed as well and
    // not slip through quickly.
    slow.times = -1;
    server->script(slow);
    typeInto("email-field", QString::fromLatin1(demoEmail));
    typeInto("password-field", QString::fromLatin1(demoPassword));
    // Attached after open() has reached the sign-in screen, so the only change it may record is
    // the one to the shell.
    QSignalSpy homes(window.get(), &AppWindow::homeChanged);
    pressKey(window.get(), Qt::Key_Return);
    pressKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    // A second sign-in, had it been sent, is answered by now.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(server->requests("POST", "/auth/login").size(), 1u);
    EXPECT_EQ(homes.count(), 1);
    ASSERT_TRUE(window->session().accessToken);
    EXPECT_EQ(window->session().accessToken, api->accessToken()) << "the client holds the root's token";
}

TEST_F(FirstScreensTest, TheIdentityBlockLeadsToSignOut)
{
    openSignedIn();
    // Only requests from here on are counted.
    server->clearLog();
    click("view-profile");
    ASSERT_TRUE(waitUntil([&] { return find("placeholder-account"); }));
    click("sign-out");
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    // Polled separately, because the sign-in screen may show before the server has logged the
    // request.
    EXPECT_TRUE(waitUntil([&] { return server->requests("POST", "/auth/logout").size() == 1; }));
}

TEST_F(FirstScreensTest, TheHeadingBesideTheSearchBarWrapsWhole)
{
    openSignedIn({1200, 800});
    auto *title = find<QLabel>("bezel-title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Dive sites"));
    // heightForWidth() gives the height the wrapped text needs at its present width. A smaller
    // label would cut off a line.
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    // geometry() is relative to the parent, so the two edges can be compared only while both
    // widgets share one.
    EXPECT_LE(title->geometry().right(), find("search-open")->geometry().left());
}

TEST_F(FirstScreensTest, WithAnimationsOffTheLogbookShowsAtOnce)
{
    open();
    // Switched off before the sign-in, so the shell is built without animations from the start.
    window->setAnimationsEnabled(false);
    window->onSignedIn(signIn());
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    click("nav-log");
    // A single turn of the event loop on purpose: waitUntil would also pass if the page came after
    // a delay.
    QCoreApplication::processEvents();
    EXPECT_TRUE(find("placeholder-logbook")) << "mounted without the 200 ms wait";

    // The desktop's setting as the settings portal gives it.
    const struct
    {
        QVariant value;
        bool enabled;
    } cases[] = {{QVariant(false), false}, {QVariant(true), true}, {QVariant(), true},
        {QVariant::fromValue(QDBusVariant(QVariant(false))), false}, {QVariant(QStringLiteral("no")), true}};
    // Only a boolean false turns animations off, whether bare or wrapped in a D-Bus variant. A
    // missing value, or one of another type such as the text "no", leaves them on.
    for (const auto &c : cases)
        EXPECT_EQ(SystemColorScheme::animationsFromPortal(c.value), c.enabled) << c.value.typeName();
}

TEST_F(FirstScreensTest, AFirstSignInWithTheShippedPlaceholdersOpensNothingAndStoresNothing)
{
    open();
    const Session session = signIn();
    // The sign-in above goes through the same server, so the log is cleared to keep only what the
    // window sends.
    server->clearLog();
    window->onSignedIn(session);
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    // The steps after a sign-in have run once the activity ping went out.
    ASSERT_TRUE(waitUntil([&] { return !server->requests("POST", "/me/activity/heartbeat").empty(); }));
    // The checks below are for things that did not happen, so they need a moment at which
    // everything that could happen has finished.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(window->overlays().count(), 0);
    EXPECT_FALSE(SpotlightStore(session.userId).load());
    EXPECT_FALSE(IntentStore(session.userId).load().done);
    EXPECT_TRUE(server->requests("PATCH", "/me/profile").empty());
}

TEST_F(FirstScreensTest, EveryFixedTextOfTheShellAndItsPlaceholdersIsFromTheTextTable)
{
    openSignedIn();
    // Holds the English texts of the copy table and the navigation labels, which come from a
    // second table. A visible text must equal one of them exactly.
    std::set<QString> allowed;
    for (std::string_view key : UiCopy::keys())
        allowed.insert(UiCopy::translate("en", key));
    const AppLocalizations &en = AppLocalizations::forLanguage(u"en");
    for (const QString &text :
        {en.navGlobe(), en.navLogbook(), en.navDive(), en.navSite(), en.navBuddy(), en.navMore()})
        allowed.insert(text);

    // Looks at labels and buttons only and skips blank ones. It uses EXPECT, so one pass reports
    // each stray text with its widget and the place it was found.
    const auto checkVisibleTexts = [&](const char *where) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            QString text;
            if (auto *label = qobject_cast<QLabel *>(widget))
                text = label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                text = button->text();
            if (text.trimmed().isEmpty())
                continue;
            EXPECT_TRUE(allowed.count(text))
                << where << ": " << widget->objectName().toStdString() << " \"" << text.toStdString() << '"';
        }
    };
    checkVisibleTexts("shell");
    for (const char *opener : {"nav-new-dive", "nav-new-site", "nav-new-buddy", "nav-more", "view-profile"}) {
        click(opener);
        ASSERT_TRUE(waitUntil([&] { return window->overlays().count() == 1; })) << opener;
        // Texts that arrive with an answer from the server must be on screen before they are
        // checked.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        checkVisibleTexts(opener);
        // Each overlay is closed before the next opens, so the count goes from 1 back to 0 and the
        // wait for exactly 1 holds in each round.
        pressKey(window.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return window->overlays().count() == 0; })) << opener;
    }
}

TEST_F(FirstScreensTest, AnImperialAccountReadsFeetAndFahrenheitInTheShellAndItsSheets)
{
    Session session = signIn();
    LogbookSettingsPatch imperial;
    imperial.units = QStringLiteral("imperial");
    imperial.tempScale = QStringLiteral("f");
    // Saved on the server before the window opens, so the shell has to load the units and cannot
    // have them from a local change.
    run(api->patchLogbookSettings(*session.accessToken, imperial));

    open();
    EXPECT_FALSE(LogbookPrefsScope::maybeOf(find("login-page"))) << "signed out: none";
    // Without preferences in scope the lookup still yields settings, and those are not imperial.
    EXPECT_FALSE(LogbookPrefsScope::settingsOf(find("login-page")).imperial());
    window->onSignedIn(session);
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    QWidget *shell = window->homeWidget();
    ASSERT_TRUE(LogbookPrefsScope::maybeOf(shell)) << "the preferences exist before the shell";
    // The preferences object is there with the shell, but its values are waited for, as they come
    // from the server.
    ASSERT_TRUE(waitUntil([&] { return LogbookPrefsScope::settingsOf(shell).imperial(); }));

    auto *content = new QWidget;
    window->overlays().show(content, OverlayOptions::sheet(640));
    // The content is a bare widget that was given no preferences. It can find them only through
    // the overlay it was placed in.
    const LogbookSettings inSheet = LogbookPrefsScope::settingsOf(content);
    EXPECT_EQ(formatDepth(10.0, inSheet.imperial(), 0), formatDepth(10.0, true, 0));
    EXPECT_TRUE(inSheet.fahrenheit());
    // The comparison above would also hold if the formatter ignored its unit flag, so the unit
    // itself is checked too.
    EXPECT_TRUE(formatDepth(10.0, inSheet.imperial(), 0).contains(QStringLiteral("ft")));

    LogbookPrefs *prefs = LogbookPrefsScope::maybeOf(content);
    ASSERT_TRUE(prefs);
    QSignalSpy heard(prefs, &LogbookPrefs::changed);
    LogbookSettingsPatch metric;
    metric.units = QStringLiteral("metric");
    metric.tempScale = QStringLiteral("c");
    run(prefs->save(metric));
    // At least one signal is enough: a save may announce its values more than once.
    EXPECT_GE(heard.count(), 1);
    // Saved through the sheet and read from both the sheet and the shell, which shows that the two
    // share one set of preferences.
    EXPECT_FALSE(LogbookPrefsScope::settingsOf(content).imperial());
    EXPECT_FALSE(LogbookPrefsScope::settingsOf(shell).fahrenheit());

    run(window->signOut());
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    // The home widget is fetched again, because signing out replaced the shell that the earlier
    // pointer named.
    EXPECT_FALSE(LogbookPrefsScope::maybeOf(window->homeWidget()));
}

TEST_F(FirstScreensTest, SheetsAndOverlayPagesOpenDarkAndFollowASwitch)
{
    openSignedIn();
    window->theme().setMode(ThemeMode::Dark);
    // Qt hands the new application palette to the widgets on the next turn.
    const QColor darkWindow = window->theme().theme().palette().color(QPalette::Window);
    // The sheets must be built only after the window is dark. Otherwise they could open light and
    // turn dark later, and the test would miss it.
    ASSERT_TRUE(waitUntil([&] { return window->palette().color(QPalette::Window) == darkWindow; }));

    auto *form = new QWidget;
    form->setMinimumSize(400, 300); // a sheet with something in it, not a sliver
    window->overlays().show(
        editorSheetChrome(form, QStringLiteral("chrome"), QStringLiteral("chrome-panel")), OverlayOptions::sheet(640));
    window->overlays().show(
        new OverlayGlassFrame(new QWidget, QStringLiteral("glass-page-panel")), overlayGlassOptions());
    ASSERT_TRUE(waitUntil([&] { return find("chrome-panel") && find("glass-page-panel"); }));
    QWidget *sheetPanel = find("chrome-panel");
    QWidget *pagePanel = find("glass-page-panel");
    // The limits, below 110 for dark and above 150 for light, leave a gap, so a middling grey
    // passes neither check.
    EXPECT_LT(greyAtCentre(sheetPanel), 110) << "the editor sheet opens dark";
    EXPECT_LT(greyAtCentre(pagePanel), 110) << "the overlay page opens dark";

    window->theme().setMode(ThemeMode::Light);
    // The same panel pointers are read after the switch, so the open panels themselves must change
    // colour and not be replaced by new ones.
    EXPECT_TRUE(waitUntil([&] { return greyAtCentre(sheetPanel) > 150; })) << "the editor sheet follows the switch";
    EXPECT_TRUE(waitUntil([&] { return greyAtCentre(pagePanel) > 150; })) << "the overlay page follows the switch";
}

TEST_F(FirstScreensTest, TheSystemLanguageFollowsALocaleChange)
{
    setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
    open();
    ASSERT_EQ(UiCopy::boundLanguage(), QStringLiteral("en"));
    EXPECT_EQ(formatDecimal(1.5, 1), QStringLiteral("1.5"));

    setSystemLocaleNameSource([] { return QStringLiteral("de_DE.UTF-8"); });
    QEvent change(QEvent::LocaleChange);
    // Changing the source alone tells the window nothing. The event makes it read the name again,
    // and as sendEvent returns only after delivery, the checks need no wait.
    QCoreApplication::sendEvent(window.get(), &change);
    EXPECT_EQ(UiCopy::boundLanguage(), QStringLiteral("de"));
    EXPECT_EQ(find<QAbstractButton>("login-button")->text(), AppLocalizations::forLanguage(u"de").login());
    EXPECT_EQ(formatDecimal(1.5, 1), QStringLiteral("1,5"));
}

TEST_F(FirstScreensTest, TheLogbookFollowsANewerSessionWithoutARestart)
{
    // Takes the place of the placeholder factory from SetUp. It has to come before open(), so that
    // the window's shell is made with the real logbook.
    AppWindow::setShellFactory(appShellFactory([] { return std::make_shared<LogbookDestinations>(); }));
    // The session of the start: the address not yet confirmed, and neither
    // groups nor printing switched on for the account.
    Session stale = signIn();
    // Only this local copy is changed. The account on the server keeps its values, and the refresh
    // below brings them back.
    stale.emailVerified = false;
    stale.groups = false;
    stale.printLogbook = false;
    open();
    window->onSignedIn(stale);
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    click("nav-log");
    LogbookPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = window->findChild<LogbookPage *>();
        // The missing tab and button mean something only once the extras have loaded. Before that
        // they could simply not have been built yet.
        return page && page->isVisible() && page->state().extrasLoaded();
    }));
    EXPECT_FALSE(find("logbook-tab-groups"));
    EXPECT_FALSE(find("logbook-print"));
    EXPECT_FALSE(page->state().session().emailVerified);

    // The diver confirmed the address meanwhile; the next token refresh
    // brings the account as the server knows it.
    const std::optional<QString> refreshToken = api->refreshToken();
    ASSERT_TRUE(refreshToken);
    server->clearLog();
    // The refresh is made on the client and the window is not told, so the new session has to
    // travel from the client to the open page by itself.
    run(api->refresh(*refreshToken));
    EXPECT_TRUE(waitUntil([&] { return find("logbook-tab-groups") && find("logbook-print"); }))
        << "the toolbar's tabs and buttons follow the flags";
    EXPECT_TRUE(page->state().session().emailVerified) << "rows and editors opened now read the confirmed address";
    EXPECT_EQ(page->state().session().accessToken, api->accessToken());
    EXPECT_TRUE(waitUntil([&] { return !server->requests("GET", "/me/groups").empty(); }))
        << "the groups load once the flag is there";
}

TEST_F(FirstScreensTest, ARefusedWriteStaysReachableAfterAnotherDiveIsSentAndTryAgainSendsIt)
{
    openSignedIn();
    const QString token = window->session().accessToken.value_or(QString());
    DiveDraft draft;
    draft.startedAt = QDateTime::fromString(QStringLiteral("2024-06-01T09:00:00.000Z"), Qt::ISODateWithMs);
    draft.durationS = 2400;
    // The dive is created before any script is set, because the refusal needs the id the server
    // gave it.
    const DiveListItem kept = run(api->createDive(token, draft));
    localapi::ScriptedAnswer refuse;
    refuse.method = "PATCH";
    refuse.path = "/dives/" + kept.id.toStdString();
    // This is an answer from the server, not a lost connection, so the change is kept as a failed
    // operation while the link can still count as online.
    refuse.status = 422;
    refuse.times = -1; // every flush sends it again, the next dive's too
    server->script(refuse);
    // The call itself returns normally. The refusal shows up in the offline engine's list of
    // failed operations.
    run(api->patchDive(token, kept.id, draft));
    ASSERT_EQ(offline->failedOperations().size(), 1);

    // Another dive goes out: the link is online again, and the refusal still
    // holds the first dive's later work.
    draft.startedAt = draft.startedAt.addDays(1);
    // One day later makes it a different dive. The script matches only the PATCH to the first
    // dive, so this one is accepted.
    run(api->createDive(token, draft));
    ASSERT_EQ(offline->link(), OfflineLink::Online);
    ASSERT_TRUE(waitUntil([&] { return find("offline-banner"); }));
    auto *text = find<QLabel>("offline-banner-text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Send failed — Dive could not be updated"));

    click("offline-banner");
    ASSERT_TRUE(waitUntil([&] { return find("failed-operations-sheet"); }));
    // The server takes it now.
    server->clearScripts();
    // With the scripts gone the server answers normally, and with the log empty the single PATCH
    // counted below can only be the retry.
    server->clearLog();
    click("failed-operations-retry");
    ASSERT_TRUE(waitUntil([&] { return !find("failed-operations-sheet"); })) << "sent: nothing is left to decide";
    EXPECT_EQ(server->requests("PATCH", "/dives/" + kept.id.toStdString()).size(), 1u);
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return !find("offline-banner"); }));
}

TEST_F(FirstScreensTest, TheBannerOfARefusedSendOpensTheRefusedWorkToDiscard)
{
    openSignedIn();
    const QString token = window->session().accessToken.value_or(QString());
    DiveDraft draft;
    draft.startedAt = QDateTime::fromString(QStringLiteral("2024-06-01T09:00:00.000Z"), Qt::ISODateWithMs);
    draft.durationS = 2400;
    const DiveListItem kept = run(api->createDive(token, draft));
    localapi::ScriptedAnswer refuse;
    refuse.method = "PATCH";
    refuse.path = "/dives/" + kept.id.toStdString();
    refuse.status = 422;
    refuse.times = -1;
    server->script(refuse);
    run(api->patchDive(token, kept.id, draft));
    // Scripted only now, since the first dive above needed the same request to succeed.
    localapi::ScriptedAnswer refuseCreate;
    refuseCreate.method = "POST";
    refuseCreate.path = "/dives";
    refuseCreate.status = 422;
    refuseCreate.times = -1;
    server->script(refuseCreate);
    draft.startedAt = draft.startedAt.addDays(1);
    // The refused create still returns a dive, whose id is known only on this side. It is used
    // below to check that the discard removed the pending work.
    const DiveListItem local = run(api->createDive(token, draft));
    ASSERT_EQ(offline->failedOperations().size(), 2);

    ASSERT_TRUE(waitUntil([&] { return find("offline-banner"); }));
    click("offline-banner");
    ASSERT_TRUE(waitUntil([&] { return find("failed-operations-sheet"); }));
    QStringList kinds;
    for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("failed-operation-kind")))
        if (label->isVisible())
            kinds.append(label->text());
    // The rows stand in the order in which the operations failed: the change first, then the new
    // dive.
    EXPECT_EQ(kinds, QStringList({"Dive change", "New dive"}));
    bool errorShown = false;
    // Only one of the two rows has to carry this text, so the results are joined with "or" across
    // all labels.
    for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("failed-operation-error")))
        errorShown = errorShown || (label->isVisible() && label->text() == QStringLiteral("Dive could not be updated"));
    EXPECT_TRUE(errorShown);

    // The new dive exists only here: its discard asks first.
    const QString createRow = QStringLiteral("failed-operation-") + offline->failedOperations().back()->id;
    // The new dive failed last, so its operation is at the back of the list. The row's object name
    // ends in the operation's id.
    QWidget *row = window->findChild<QWidget *>(createRow);
    ASSERT_TRUE(row);
    // The discard button has the same name in each row, so it is searched for inside this row and
    // not in the whole window.
    clickOn(
        window.get(), centreOf(window.get(), row->findChild<QWidget *>(QStringLiteral("failed-operation-discard"))));
    ASSERT_TRUE(waitUntil([&] { return find("discard-dive-dialog"); }));
    click("discard-dive-confirm");
    ASSERT_TRUE(waitUntil([&] { return offline->failedOperations().size() == 1; }));
    EXPECT_FALSE(offline->isPending(local.id));

    // The sheet lists the one left; the discarded row goes with the next turn.
    ASSERT_TRUE(waitUntil([&] {
        int rows = 0;
        // Each visible button adds 1 and each hidden one 0, so a discarded row that still awaits
        // deletion does not count once it is hidden.
        for (QWidget *discard : window->findChildren<QWidget *>(QStringLiteral("failed-operation-discard")))
            rows += discard->isVisible();
        return rows == 1;
    }));
    // With one row left the button's name is unambiguous. This discard drops only a change to a
    // dive the server already has, and no question is expected before it.
    click("failed-operation-discard");
    ASSERT_TRUE(waitUntil([&] { return !find("failed-operations-sheet"); })) << "nothing left: the sheet closes";
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return !find("offline-banner"); }));
}
