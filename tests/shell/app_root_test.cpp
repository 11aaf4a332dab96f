/*
 * Drives a whole AppWindow against a local server and a session store in memory, from the first
 * read of the store to signing out, and through links that arrive from outside. A test prepares
 * the store, the server's scripted answers or the start link, opens the window, waits for its home
 * to become the sign-in screen or the shell, and then checks the widgets, the store and the
 * server's request log together. Opening hands the store to the window, so the preparation has to
 * come first. That something was not sent is mostly checked after waiting until no request is in
 * flight, and clearing the log sets the point from which requests are counted.
 */
#include "auth/app_links_hub.h"
#include "auth/session_store.h"
#include "crypto.h"
#include "data/format.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"
#include "shell/app_window.h"
#include "shell/login_page.h"
#include "shell/root_window_test.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/temp_settings.h"
#include "support/ui_test.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include <chrono>
#include <ctime>
#include <functional>

namespace {

// A memory store whose entries a test can write one by one, and which tells
// when it is read.
class SeededStore : public MemorySessionStore
{
public:
    using MemorySessionStore::writeEntry;
    // Called at the start of each entry read while it is set. Whatever it captures must live until
    // it is cleared or the store is gone.
    std::function<void()> onRead;

protected:
    QCoro::Task<std::optional<QByteArray>> readEntry(QString key) override
    {
        if (onRead)
            onRead();
        return MemorySessionStore::readEntry(std::move(key));
    }
};

class AppRootTest : public RootWindowTest
{
protected:
    // Moves the store into the window, so it can be called once for each ownedStore. The ASSERT
    // inside returns from open() alone; the test that called it runs on and relies on its own wait
    // for the home screen.
    void open()
    {
        window = std::make_unique<AppWindow>(*api, *offline, settings, std::move(ownedStore), &hub);
        window->resize(900, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A session from a real sign-in, but with a refresh token the server did not hand out. It
    // suits tests that script the answer to the refresh; one that needs the refresh to succeed has
    // to keep the real token.
    Session cachedSession()
    {
        Session session = signIn();
        session.refreshToken = QStringLiteral("stored-refresh-token");
        return session;
    }

    // Looks a widget up by object name and type at the moment of the call, and gives null when
    // there is none. Pages come and go with the home screen, so a pointer kept across such a
    // change may be stale.
    template <typename T> T *find(const char *key) const { return window->findChild<T *>(QLatin1String(key)); }

    // Types at the cursor as a user would, so text already in the field stays. Clear the field
    // first to replace it.
    void typeInto(const char *key, const QString &text)
    {
        auto *edit = find<QLineEdit>(key);
        ASSERT_TRUE(edit && edit->isVisible()) << key;
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

    // Sends a real mouse click to the middle of the button and insists that it is visible and
    // enabled, so a test cannot press what a diver could not.
    void click(const char *key)
    {
        auto *b = find<QPushButton>(key);
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << key;
        clickOn(window.get(), centreOf(window.get(), b));
    }

    std::unique_ptr<SeededStore> ownedStore = std::make_unique<SeededStore>();
    // Keeps pointing at the store after open() has moved the ownership to the window, which is how
    // tests look into it. It has to be declared after ownedStore, from which it is set, and must
    // be set anew when the window and its store are destroyed.
    SeededStore *store = ownedStore.get();
};

} // namespace

// Without a stored token there is nothing to refresh, so the start makes no such request.
TEST_F(AppRootTest, AnEmptyStoreShowsTheSignInScreenWithoutAskingTheServerToRestore)
{
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    EXPECT_TRUE(server->requests("POST", "/auth/refresh").empty());
    EXPECT_TRUE(find<LoginPage>("login-page"));
}

TEST_F(AppRootTest, TheStoreIsReadAfterTheWindowsFirstFrameOrAtOnceForAWindowNotShown)
{
    // The store's first read holds up the thread a while (a real one loads its
    // library and connects to the desktop's bus): the window's first frame
    // goes first. A window that is never shown restores all the same.
    for (const bool shown : {true, false}) {
        // Filled in each pass, since the store of the pass before went away with its window.
        run(store->save(signIn()));
        bool framed = false;
        int readsBeforeFrame = 0;
        int reads = 0;
        // Each read is counted, and counted a second time if the frame has not been seen yet. In
        // the shown pass the second count must stay 0.
        store->onRead = [&] {
            ++reads;
            readsBeforeFrame += framed ? 0 : 1;
        };
        window = std::make_unique<AppWindow>(*api, *offline, settings, std::move(ownedStore), &hub);
        // Connected before show(), so the signal of the first frame cannot be missed.
        QObject::connect(window.get(), &AppWindow::windowFramed, [&] { framed = true; });
        if (shown)
            window->show();
        ASSERT_TRUE(waitForHome(AppWindow::Home::Shell)) << shown;
        // Guards the check that follows: zero reads before the frame would mean nothing if the
        // store had not been read at all.
        EXPECT_GT(reads, 0) << shown;
        if (shown)
            EXPECT_EQ(readsBeforeFrame, 0) << "the store was read before the window's first frame";
        else
            EXPECT_FALSE(framed);
        // Lets the shell's own calls finish before the window they belong to is destroyed.
        ASSERT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
        // The callback refers to variables of this pass, so it goes before they do.
        store->onRead = nullptr;
        window.reset();
        // The window took its store with it, so the next pass, which moves ownedStore again, needs
        // a new one and `store` must follow.
        ownedStore = std::make_unique<SeededStore>();
        store = ownedStore.get();
    }
}

TEST_F(AppRootTest, ASignInBeforeTheRestoreReadsTheStoreEndsTheRestore)
{
    // The sign-in saves its session: a restore that went on would find that
    // token, spend it on a refresh and build the shell a second time.
    const Session session = signIn();
    // Drops the sign-in's own requests from the log, so that what is counted below comes from the
    // window.
    server->clearLog();
    window = std::make_unique<AppWindow>(*api, *offline, settings, std::move(ownedStore), &hub);
    window->show();
    // Called straight after show(), before the event loop has run again, so the restore is still
    // waiting for its first look at the store.
    window->onSignedIn(session);
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    ASSERT_TRUE(waitUntil([&] { return window->homeFramePainted(); }));
    // A restore that had gone on would send its refresh about now; waiting it out gives the empty
    // log below its meaning.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(server->requests("POST", "/auth/refresh").empty());
    EXPECT_EQ(window->session().accessToken, session.accessToken);
}

// A 401 is an answer: the server has judged the token, so both the token and the session snapshot
// are removed. Compare the dropped connection in the next test, which proves nothing about the
// token and leaves it stored.
TEST_F(AppRootTest, ARefusedRefreshClearsTheStoreAndShowsTheSignInScreen)
{
    run(store->save(cachedSession()));
    server->script({.method = "POST", .path = "/auth/refresh", .status = 401, .body = R"({"detail":"invalid"})"});
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    EXPECT_EQ(store->entry(SessionStore::refreshTokenKey), std::nullopt);
    EXPECT_EQ(store->entry(SessionStore::snapshotKey), std::nullopt);
}

TEST_F(AppRootTest, AnUnreachableServerOpensTheShellFromTheCacheWithTheLinkWaiting)
{
    const Session cached = cachedSession();
    run(store->save(cached));
    // Signing in to make the cached session left requests in the log too, and the check on GET /me
    // is about the window alone.
    server->clearLog();
    // The connection is closed without an answer, which the start takes for an unreachable server.
    server->script({.method = "POST", .path = "/auth/refresh", .drop = true});
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    EXPECT_TRUE(window->session().fromCache);
    EXPECT_EQ(window->session().email, cached.email);
    EXPECT_EQ(offline->link(), OfflineLink::Waiting);
    // The offline data of the right account is open although no server confirmed who is signed in;
    // the key comes from the cached session.
    EXPECT_EQ(offline->accountKey(), cached.accountKey());
    auto *frame = find<QWidget>("app-shell");
    ASSERT_TRUE(frame && frame->isVisible());
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(server->requests("GET", "/me").empty()) << "the profile is not loaded from the cache";
    EXPECT_TRUE(store->entry(SessionStore::refreshTokenKey).has_value());
}

TEST_F(AppRootTest, AShellFromTheCacheRenewsItsAccessWithTheStoredTokenOnceTheServerIsBack)
{
    // Keeps the real refresh token and spoils the access token alone: the renewal later in the
    // test has to succeed with what is stored.
    Session cached = signIn();
    cached.accessToken = QStringLiteral("expired-access-token");
    run(store->save(cached));
    // A new start: the client knows no tokens yet.
    api = std::make_unique<TestApi>(*offline, mediaCache.get());
    // Takes one refresh, the one of the start. The next refresh reaches the server's own route and
    // is answered.
    server->script({.method = "POST", .path = "/auth/refresh", .drop = true});
    server->clearLog();
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    ASSERT_TRUE(window->session().fromCache);

    // The server is back: the shell's own first calls and this one carry the
    // cached, expired token, and whichever the server refuses first renews it with
    // the stored one, once for all of them.
    EXPECT_NO_THROW(run(api->listDives(cached.accessToken.value_or(QString()), 1, 0)));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 2u)
        << "the start's refresh, which went unanswered, and one renewal";
    // The shell may list dives as well, so this test's call is told apart by its limit of 1. The
    // trailing & keeps a limit such as 10 or 100 from matching.
    size_t listed = 0;
    for (const localapi::LoggedRequest &request : server->requests("GET", "/dives"))
        listed += request.query.find("limit=1&") != std::string::npos ? 1 : 0;
    EXPECT_EQ(listed, 2u) << "the list was refused, then asked again";
}

// Without a snapshot there is no account to open a shell for, so an unanswered refresh ends at the
// sign-in screen. The token is kept, because no server has refused it and a later start can try it
// again.
TEST_F(AppRootTest, ATokenWithoutASnapshotEndsOnTheSignInScreenAndKeepsTheToken)
{
    run(store->writeEntry(QString::fromLatin1(SessionStore::refreshTokenKey), QByteArray("lonely-token")));
    server->script({.method = "POST", .path = "/auth/refresh", .drop = true});
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    EXPECT_EQ(store->entry(SessionStore::refreshTokenKey), QByteArray("lonely-token"));
}

// The ordinary start: a stored token, a server that answers, and a new token in return.
TEST_F(AppRootTest, AStoredSignInIsRefreshedAndSaved)
{
    const Session stored = signIn();
    run(store->save(stored));
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    EXPECT_FALSE(window->session().fromCache);
    EXPECT_EQ(offline->link(), OfflineLink::Online);
    // The rotated token is written once the shell is on the screen.
    EXPECT_TRUE(waitUntil([&] { return window->homeFramePainted(); }));
    // Waits for the store to match the window's own session, since the write comes after the shell
    // has been painted and not together with it.
    EXPECT_TRUE(waitUntil(
        [&] { return store->entry(SessionStore::refreshTokenKey) == window->session().refreshToken->toUtf8(); }));
    // The server hands out a new refresh token at each refresh, so keeping the old one in the
    // store would leave the next start with a spent token.
    EXPECT_NE(store->entry(SessionStore::refreshTokenKey), stored.refreshToken->toUtf8());
}

TEST_F(AppRootTest, ASessionArrivingAfterSignOutIsNeitherStoredNorShown)
{
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    const Session session = signIn();
    window->onSignedIn(session);
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    // The save of this sign-in has to be finished before signing out, otherwise the empty store at
    // the end would not show that anything had been cleared.
    EXPECT_TRUE(waitUntil([&] { return store->entry(SessionStore::refreshTokenKey).has_value(); }));

    click("sign-out-button");
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    ASSERT_TRUE(waitUntil([&] { return !server->requests("POST", "/auth/logout").empty(); }));

    // A refresh that was under way reports its session only now.
    api->onSessionChanged(session);
    // Gives a mistaken save or change of screen the time to happen before the checks that it did
    // not.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(window->home(), AppWindow::Home::SignIn);
    EXPECT_FALSE(window->session().isSignedIn());
    EXPECT_EQ(store->entry(SessionStore::refreshTokenKey), std::nullopt);
    EXPECT_EQ(store->entry(SessionStore::snapshotKey), std::nullopt);
}

TEST_F(AppRootTest, SigningOutKeepsTheAccountsUnsentWork)
{
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    const Session session = signIn();
    window->onSignedIn(session);
    // The account's offline data is opened after the sign-in, not during the call. A dive queued
    // before that would have no account to belong to.
    ASSERT_TRUE(waitUntil([&] { return offline->accountKey() == session.accountKey(); }));
    DiveDraft draft;
    run(offline->queueCreate(draft));
    ASSERT_EQ(offline->pendingCount(), 1);

    run(window->signOut());
    // Signing out puts the account's data away, so the count drops to 0 without the dive being
    // lost.
    EXPECT_EQ(offline->pendingCount(), 0);
    // Opens the same account's data again by its key, as the next sign-in would.
    run(offline->attachFileStore(session.accountKey()));
    EXPECT_EQ(offline->pendingCount(), 1) << "the unsent dive waits for the next sign-in";
}

TEST_F(AppRootTest, TheSecondFactorStepSendsTheRememberedPasswordWithTheCode)
{
    // From here on the password alone no longer signs this account in. The secret is what the test
    // computes its codes from.
    const std::string secret = server->enableMfa(demoEmail);
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    typeInto("email-field", QString::fromLatin1(demoEmail));
    typeInto("password-field", QString::fromLatin1(demoPassword));
    click("login-button");
    ASSERT_TRUE(waitUntil([&] {
        auto *mfa = find<QLineEdit>("login-mfa-field");
        return mfa && mfa->isVisible();
    }));
    // The field is hidden in this step, yet the second request must still carry the password: the
    // page has to remember it.
    EXPECT_FALSE(find<QLineEdit>("password-field")->isVisible());
    EXPECT_EQ(find<QPushButton>("login-button")->text(), QStringLiteral("Log in"));

    // The code depends on the present time, so it is computed just before it is typed.
    typeInto("login-mfa-field", QString::fromStdString(localapi::totpCode(secret, std::time(nullptr))));
    // The first login request, without a code, is dropped from the log, which leaves the one sent
    // with the code.
    server->clearLog();
    click("login-button");
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    const auto logins = server->requests("POST", "/auth/login");
    ASSERT_EQ(logins.size(), 1u);
    const boost::json::object body = jsonBodyOf(logins.front());
    EXPECT_EQ(body.at("email").as_string(), demoEmail);
    EXPECT_EQ(body.at("password").as_string(), demoPassword);
    EXPECT_TRUE(body.contains("mfa_code"));
}

namespace {

// The last token of a kind mailed to an address, mailed anew while it would
// read as a six-digit code (the code fields read such a paste as the code).
std::string pasteableMailToken(HttpKestrovaneApi &api, localapi::Server &server, const QString &email, const char *kind)
{
    for (int i = 0; i < 20; ++i) {
        // Comparing with a string_view compares the text; two plain char pointers would be
        // compared by address.
        if (kind == std::string_view("magic"))
            run(api.requestMagicLink(email));
        else
            run(api.resendVerification(email));
        const std::optional<std::string> token = server.lastMailedToken(email.toStdString(), kind);
        if (token && normalizeEmailCode(QString::fromStdString(*token)) == QString::fromStdString(*token))
            return *token;
    }
    return {};
}

} // namespace

// A link from outside only brings the sign-in screen forward with what it
// will do: nothing is sent until the diver presses the button, and the same
// link twice acts once.
TEST_F(AppRootTest, ASignInLinkWaitsForThePressAndActsOnce)
{
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    const std::string token = pasteableMailToken(*api, *server, QString::fromLatin1(demoEmail), "magic");
    ASSERT_FALSE(token.empty());
    const QUrl link(QStringLiteral("kestrovane://auth/magic#token=%1").arg(QString::fromStdString(token)));
    // Asking for the mail was a request too, so the count starts after it.
    server->clearLog();
    // Sent twice before anything is pressed, as a double click on the link would.
    links.send(link);
    links.send(link);
    auto *info = find<QLabel>("login-info");
    ASSERT_TRUE(waitUntil([&] { return info && info->isVisible(); }));
    EXPECT_EQ(info->text(), QStringLiteral("Sign in with the link from your e-mail"));
    EXPECT_EQ(find<QLineEdit>("login-magic-field")->text(), QString::fromStdString(token));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // The token is already in its field at this point, so the missing request shows that filling
    // it in does not send it.
    EXPECT_TRUE(server->requests("POST", "/auth/magic-link/consume").empty()) << "the link alone signs nobody in";
    EXPECT_EQ(window->home(), AppWindow::Home::SignIn);

    click("login-magic-consume");
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    // The same link a third time, now after it has been used: the count must stay at one.
    links.send(link);
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(server->requests("POST", "/auth/magic-link/consume").size(), 1u);
}

TEST_F(AppRootTest, AConfirmationLinkWaitsForThePress)
{
    const QString email = QStringLiteral("new-diver@example.test");
    server->createUser(email.toStdString(), "a long enough password", false);
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    const std::string token = pasteableMailToken(*api, *server, email, "verify");
    ASSERT_FALSE(token.empty());
    server->clearLog();
    // Carries its token in the query, where the sign-in link has it behind the #; both forms have
    // to be read.
    links.send(QUrl(QStringLiteral("kestrovane://auth/verify?token=%1").arg(QString::fromStdString(token))));
    auto *info = find<QLabel>("login-info");
    ASSERT_TRUE(waitUntil([&] { return info && info->isVisible(); }));
    EXPECT_EQ(info->text(), QStringLiteral("Confirm your address"));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(server->requests("POST", "/auth/verify-email").empty()) << "the link alone confirms nothing";

    click("login-verify-button");
    // The same label goes from the question to the confirmation, so the test waits for its text
    // and not for it to appear.
    ASSERT_TRUE(waitUntil([&] { return info->text() == UiCopy::t("emailConfirmedLogin"); }));
    EXPECT_EQ(server->requests("POST", "/auth/verify-email").size(), 1u);
}

// Signed in, a reset link asks first and then sets the new password on a
// sign-in screen over the shell: turned down, or refused by the server, it
// leaves the diver signed in as before.
TEST_F(AppRootTest, AResetLinkWhileSignedInAsksAndKeepsTheDiverSignedInUntilItIsSet)
{
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    window->onSignedIn(signIn());
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    // Looked up anew at each call, because the page is created and removed several times in this
    // test.
    const auto resetPage = [&] { return find<QWidget>("reset-link-page"); };
    // Takes a reset link from the question through to the pressed submit button and leaves the
    // outcome to the caller. The code must already be filled in from the link and the address from
    // the session, so the diver types nothing but the new password, twice.
    const auto askAndGoOn = [&](const QString &token) {
        links.send(QUrl(QStringLiteral("kestrovane://auth/reset#token=") + token));
        ASSERT_TRUE(waitUntil([&] { return find<QWidget>("reset-link-confirm") != nullptr; }));
        click("reset-link-go-on");
        ASSERT_TRUE(waitUntil([&] {
            auto *code = find<QLineEdit>("login-reset-code");
            return resetPage() && code && code->isVisible() && code->text() == token;
        }));
        EXPECT_EQ(find<QLabel>("login-info")->text(), QStringLiteral("Set a new password"));
        EXPECT_EQ(find<QLineEdit>("email-field")->text(), QString::fromLatin1(demoEmail));
        typeInto("login-reset-password", QStringLiteral("a brand new password"));
        typeInto("login-reset-confirm", QStringLiteral("a brand new password"));
        click("login-reset-submit");
    };

    // A sign-in link has nothing to do for a diver who is already signed in: no question and no
    // change of screen.
    links.send(QUrl(QStringLiteral("kestrovane://auth/magic#token=111111")));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(window->home(), AppWindow::Home::Shell) << "a sign-in link changes nothing while signed in";
    EXPECT_FALSE(find<QWidget>("reset-link-confirm"));

    // Turned down: nothing changes.
    links.send(QUrl(QStringLiteral("kestrovane://auth/reset#token=123456")));
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("reset-link-confirm") != nullptr; }));
    click("reset-link-cancel");
    // Waits for the question to be gone, so that the next link's question cannot be mistaken for
    // this one.
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("reset-link-confirm") == nullptr; }));
    EXPECT_FALSE(resetPage());

    // A code the server refuses: its text shows, and leaving the reset leaves
    // the diver signed in.
    askAndGoOn(QStringLiteral("654321"));
    // Fetched after the reset page was opened, as the label belongs to that page.
    auto *error = find<QLabel>("login-error");
    ASSERT_TRUE(waitUntil([&] { return error && error->isVisible(); }));
    click("login-reset-cancel");
    ASSERT_TRUE(waitUntil([&] { return resetPage() == nullptr; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(window->home(), AppWindow::Home::Shell);
    // Leaving the reset page must not end the session on the server either.
    EXPECT_TRUE(server->requests("POST", "/auth/logout").empty());

    // The mailed code: the password is set and the diver goes on signed in with it.
    std::optional<std::string> mailed;
    // Mails a new code while the last one would be changed by the code field, up to 20 times:
    // askAndGoOn compares the field with the token letter for letter.
    for (int i = 0; i < 20 && !mailed; ++i) {
        run(api->requestPasswordReset(QString::fromLatin1(demoEmail)));
        mailed = server->lastMailedToken(demoEmail, "reset");
        if (mailed && normalizeEmailCode(QString::fromStdString(*mailed)) != QString::fromStdString(*mailed))
            mailed.reset();
    }
    ASSERT_TRUE(mailed);
    server->clearLog();
    askAndGoOn(QString::fromStdString(*mailed));
    ASSERT_TRUE(waitUntil([&] { return resetPage() == nullptr; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(window->home(), AppWindow::Home::Shell);
    EXPECT_EQ(server->requests("POST", "/auth/password-reset/confirm").size(), 1u);
    // Setting the password is followed by one login with the new one, which is how the diver stays
    // in the shell with a session that belongs to it.
    const auto logins = server->requests("POST", "/auth/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(jsonBodyOf(logins.front()).at("password").as_string(), "a brand new password");
}

// Checks the joining of the names: commas between all but the last two, "or" before the last, and
// a single name on its own.
TEST(LoginPageTexts, TheOtherMethodsAreNamedInOrder)
{
    // The expected texts are English, so the language is fixed first.
    UiCopy::bind(QStringLiteral("en"));
    AuthChallenge all{.magicLink = true, .google = true, .microsoft = true};
    EXPECT_EQ(LoginPage::alternativesSubtitle(all), QStringLiteral("Sign-in link, Google or Microsoft"));
    AuthChallenge two{.magicLink = true, .google = false, .microsoft = true};
    EXPECT_EQ(LoginPage::alternativesSubtitle(two), QStringLiteral("Sign-in link or Microsoft"));
    AuthChallenge one{.magicLink = false, .google = true, .microsoft = false};
    EXPECT_EQ(LoginPage::alternativesSubtitle(one), QStringLiteral("Google"));

    // For a server on this machine the text gains a pointer to the local mailbox, for another host
    // it stays as it is. The form follows the full stop: "Paste it." gets a sentence after it,
    // "Sent" gets the address in brackets and a full stop at the end.
    const QString local = QStringLiteral("http://127.0.0.1:8000");
    EXPECT_EQ(LoginPage::mailCodeInfo(QStringLiteral("Paste it."), local),
        QStringLiteral("Paste it. Open lokaal 127.0.0.1:8025."));
    EXPECT_EQ(LoginPage::mailCodeInfo(QStringLiteral("Sent"), QStringLiteral("http://localhost:1")),
        QStringLiteral("Sent (lokaal: 127.0.0.1:8025)."));
    EXPECT_EQ(LoginPage::mailCodeInfo(QStringLiteral("Sent."), QStringLiteral("https://api.example.com")),
        QStringLiteral("Sent."));
}

TEST_F(AppRootTest, SignUpChecksTheRepeatAndTheTermsBeforeSending)
{
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    click("auth-mode-toggle");
    // The form is switched after the click, so the test waits for the new button before it types.
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>("register-button") != nullptr; }));
    EXPECT_FALSE(find<QPushButton>("login-forgot")->isVisible());
    typeInto("email-field", QStringLiteral("new@example.test"));
    typeInto("password-field", QStringLiteral("first password"));
    typeInto("password-confirm-field", QStringLiteral("other password"));
    click("register-button");
    auto *error = find<QLabel>("login-error");
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("The passwords do not match."));

    // typeInto adds to what is there; without this the field would hold both passwords in a row.
    find<QLineEdit>("password-confirm-field")->clear();
    typeInto("password-confirm-field", QStringLiteral("first password"));
    click("register-button");
    // The error is already visible from the first try, so the change of text is what tells that
    // the second check ran.
    EXPECT_TRUE(waitUntil([&] { return error->text() == QStringLiteral("Accept the terms to create an account."); }));
    EXPECT_TRUE(server->requests("POST", "/auth/register").empty());
}

TEST_F(AppRootTest, TheJoinLinkOfTheStartIsAcceptedOnceAfterSignIn)
{
    links.start = QUrl(QStringLiteral("https://kestrovane.com/j/invite-1"));
    // The pattern matches any token, so the path in the log is what shows which invitation was
    // accepted.
    server->script({.method = "POST", .path = "/me/join/*", .status = 200, .body = R"({"group_id":"g1"})"});
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    EXPECT_TRUE(server->requests("POST", "/me/join/invite-1/accept").empty()) << "nobody to join as yet";

    Session session = signIn();
    session.groups = true;
    window->onSignedIn(session);
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("join-confirm") != nullptr; }));
    click("join-confirm-accept");
    // The answer named a group, and the shell opens its page.
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("group-home-page") != nullptr; }));
    // Session changes also come from refreshes; a token that was still held would be offered again
    // here.
    window->onShellSessionChanged(session);
    ASSERT_TRUE(waitUntil([&] { return !server->requests("POST", "/me/join/invite-1/accept").empty(); }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(server->requests("POST", "/me/join/invite-1/accept").size(), 1u);
}

// The start never waits on the spinner for good: every call of the restore has
// a time limit, and the root goes on from what was stored. The limit runs on a
// clock the test moves, so a slow machine never runs it out by itself.
class StartWithinLimitTest : public AppRootTest
{
protected:
    // The limit and the clock belong to the AppWindow class and not to one window, so they are set
    // before a window exists and have to be put back in TearDown for the tests that follow.
    void SetUp() override
    {
        AppRootTest::SetUp();
        AppWindow::setRestoreTimeLimit(std::chrono::milliseconds(400));
        AppWindow::setRestoreClock(&restoreClock);
        // A new start: the client knows no tokens yet.
        stored = signIn();
        api = std::make_unique<TestApi>(*offline, mediaCache.get());
        run(store->save(stored));
        server->clearLog();
    }
    // The base is torn down first, while the clock it may still refer to is in place.
    void TearDown() override
    {
        AppRootTest::TearDown();
        AppWindow::setRestoreClock(nullptr);
        AppWindow::setRestoreTimeLimit(limitBefore);
    }

    // Runs out the limit of the call the server holds once it has reached the server.
    void runOutTheLimitOf(const char *method, const char *path)
    {
        ASSERT_TRUE(waitUntil([&] { return !server->requests(method, path).empty(); }));
        EXPECT_EQ(window->home(), AppWindow::Home::Restoring) << "the spinner waits for the call";
        ASSERT_TRUE(restoreClock.fire(AppWindow::restoreTimeLimit()));
        ASSERT_TRUE(waitUntil([&] { return window->home() != AppWindow::Home::Restoring; })) << "still on the spinner";
    }

    // Read while the fixture is constructed, which is before SetUp changes the limit.
    const std::chrono::milliseconds limitBefore = AppWindow::restoreTimeLimit();
    FakeClock restoreClock;
    Session stored;
};

TEST_F(StartWithinLimitTest, ARefreshThatNeverAnswersOpensTheShellFromTheSnapshot)
{
    // The connection stays open without an answer, where a drop would fail at once and not need
    // the limit.
    server->script({.method = "POST", .path = "/auth/refresh", .hang = true});
    open();
    runOutTheLimitOf("POST", "/auth/refresh");
    EXPECT_EQ(window->home(), AppWindow::Home::Shell);
    EXPECT_TRUE(window->session().fromCache);
    EXPECT_EQ(window->session().email, stored.email);
    EXPECT_EQ(offline->link(), OfflineLink::Waiting);
    // A timeout says nothing about the token, so it must be there for the next try.
    EXPECT_EQ(store->entry(SessionStore::refreshTokenKey), stored.refreshToken->toUtf8()) << "the token stays stored";
}

TEST_F(StartWithinLimitTest, ARefreshWhoseProfileNeverAnswersKeepsTheRotatedToken)
{
    // The refresh itself answers, with new tokens; completing it with the
    // profile does not. The start goes on past the limit, and must go on with
    // the new tokens: the stored one is spent.
    server->script({.method = "GET", .path = "/me/profile", .hang = true});
    open();
    runOutTheLimitOf("GET", "/me/profile");
    // Stops the test if it ended elsewhere, since the token read below exists only in a signed-in
    // session.
    ASSERT_EQ(window->home(), AppWindow::Home::Shell);
    ASSERT_TRUE(window->session().refreshToken);
    const std::string rotated = window->session().refreshToken->toStdString();
    EXPECT_NE(rotated, stored.refreshToken->toStdString());
    // The server no longer takes the old token, so going on with the stored session would leave
    // the diver with nothing to renew it with.
    EXPECT_FALSE(server->tokenAccepted(stored.refreshToken->toStdString()));
    EXPECT_TRUE(server->tokenAccepted(rotated));
    EXPECT_TRUE(waitUntil([&] {
        return store->entry(SessionStore::refreshTokenKey) == QByteArray::fromStdString(rotated);
    })) << "the rotated token is what the next start reads";
    server->clearLog();
    // Goes through with the new access token at once; a client still on the old state would have
    // to refresh first.
    EXPECT_NO_THROW(run(api->listDives(window->session().accessToken.value_or(QString()), 1, 0)));
    EXPECT_TRUE(server->requests("POST", "/auth/refresh").empty()) << "the client holds the new access token";
}

TEST_F(StartWithinLimitTest, AnEmptySettingsLockLeftByAKilledInstanceHoldsNothing)
{
    // What an instance killed while it wrote a preference leaves behind.
    const QString lockPath = settings.fileName() + QStringLiteral(".lock");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lockPath).path()));
    // Opened and closed again without a write, so the file is there and empty.
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    // Real time, unlike the other tests of this fixture: a wait on a file lock would not follow
    // the fake clock.
    QElapsedTimer elapsed;
    elapsed.start();
    open();
    window->startUpdateChecks(AppBuild{QStringLiteral("1.0.0"), 1});
    ASSERT_TRUE(waitUntil([&] { return window->home() == AppWindow::Home::Shell; })) << "still on the spinner";
    // The update check writes its time into the preferences after the first
    // frame; a held lock would stop the whole window for half a minute there,
    // far past what even a loaded machine takes.
    ASSERT_TRUE(waitUntil([] { return lastCheckAt().has_value(); }));
    // 15 seconds lies well below the half minute a held lock would cost and well above what a
    // start takes.
    EXPECT_LT(elapsed.elapsed(), 15000);
    EXPECT_TRUE(window->homeFramePainted());
}

// A join link links the account or joins a group only after the diver says
// yes, whether it started the application or came with a later launch.
class JoinLinkTest : public AppRootTest
{
protected:
    void signInNow()
    {
        window->onSignedIn(signIn());
        ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    }

    // Null as long as nothing is asked, so it serves both to wait for the question and to see that
    // it has gone.
    QWidget *question() const { return find<QWidget>("join-confirm"); }

    // The log keeps paths decoded, hence the space; the encoded form is in rawPath.
    std::size_t accepts() const { return server->requests("POST", "/me/join/AB C/accept").size(); }
};

TEST_F(JoinLinkTest, TheStartLinkAsksFirstAndCancelSendsNothing)
{
    links.start = QUrl(QStringLiteral("https://kestrovane.com/j/AB%20C"));
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    EXPECT_EQ(question(), nullptr) << "nobody to ask as yet";
    signInNow();
    ASSERT_TRUE(waitUntil([&] { return question() && question()->isVisible(); }));
    // The dialog is found as a plain QWidget by its name, and the cast gives access to its labels.
    // It holds because join-confirm is an AlertDialog.
    EXPECT_EQ(static_cast<AlertDialog *>(question())->titleLabel()->text(), QStringLiteral("Accept this invitation?"));
    EXPECT_EQ(static_cast<AlertDialog *>(question())->bodyLabel()->text(),
        QStringLiteral("Someone's link asks to link your account or to join a group. Accept only if you know who "
                       "sent it."));
    click("join-confirm-cancel");
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    // Later session changes ask no more: the token went with the answer.
    window->onShellSessionChanged(window->session());
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(accepts(), 0u);
}

TEST_F(JoinLinkTest, AcceptSendsTheEncodedTokenOnce)
{
    links.start = QUrl(QStringLiteral("https://kestrovane.com/j/AB%20C"));
    // A null group_id is an acceptance without a group to open.
    server->script({.method = "POST", .path = "/me/join/*", .status = 200, .body = R"({"group_id":null})"});
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    signInNow();
    ASSERT_TRUE(waitUntil([&] { return question() && question()->isVisible(); }));
    EXPECT_EQ(accepts(), 0u) << "nothing before the answer";
    click("join-confirm-accept");
    ASSERT_TRUE(waitUntil([&] { return accepts() == 1u; }));
    // A second session change after the acceptance must not send the token again.
    window->onShellSessionChanged(window->session());
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    const auto sent = server->requests("POST", "/me/join/AB C/accept");
    ASSERT_EQ(sent.size(), 1u);
    // The space has to travel as %20: the token is decoded from the link and encoded again for the
    // path.
    EXPECT_EQ(sent.front().rawPath, "/me/join/AB%20C/accept");
    EXPECT_EQ(question(), nullptr);
}

TEST_F(JoinLinkTest, ALaterLaunchsLinkAsksTheSameAndAGoneInvitationSaysSo)
{
    server->script({.method = "POST", .path = "/me/join/*", .status = 404, .body = R"({"detail":"Not found"})"});
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    signInNow();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(question(), nullptr);
    // The other form of the link, with the token in the query instead of the path; both must lead
    // to the same question.
    links.send(QUrl(QStringLiteral("https://kestrovane.com/?join=AB%20C")));
    ASSERT_TRUE(waitUntil([&] { return question() && question()->isVisible(); }));
    EXPECT_EQ(accepts(), 0u);
    click("join-confirm-accept");
    OverlayHost &host = window->overlays();
    // The refusal comes back as a toast over the shell, so it appears some time after the click.
    ASSERT_TRUE(waitUntil([&] { return host.currentToast() != nullptr; }));
    EXPECT_EQ(accepts(), 1u);
    const auto *text = host.currentToast()->findChild<QLabel *>(QStringLiteral("toast-text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("This invite is no longer valid."));
}

TEST_F(JoinLinkTest, ARegistrationSendsNoJoinTokenAndTheFirstSignInAsks)
{
    links.start = QUrl(QStringLiteral("https://kestrovane.com/j/AB%20C"));
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    click("auth-mode-toggle");
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>("register-button") != nullptr; }));
    typeInto("email-field", QStringLiteral("new@example.test"));
    typeInto("password-field", QStringLiteral("a long password 1"));
    typeInto("password-confirm-field", QStringLiteral("a long password 1"));
    // Without the terms the form would stop before sending, and there would be no body to look at.
    find<QCheckBox>("register-terms-check")->setChecked(true);
    click("register-button");
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/auth/register").size() == 1u; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    const std::string body = server->requests("POST", "/auth/register").front().body;
    // Looks for the name of the field and for the token itself, so a token sent under another name
    // would be caught as well.
    EXPECT_EQ(body.find("join_token"), std::string::npos) << body;
    EXPECT_EQ(body.find("AB C"), std::string::npos) << body;

    // The token was held back through the registration and is still there to be asked about.
    signInNow();
    ASSERT_TRUE(waitUntil([&] { return question() && question()->isVisible(); }));
    EXPECT_EQ(accepts(), 0u);
    click("join-confirm-cancel");
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(accepts(), 0u);
}

TEST_F(JoinLinkTest, ALaterLaunchsLinkWhileSignedOutWaitsForTheSignIn)
{
    open();
    ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
    links.send(QUrl(QStringLiteral("https://kestrovane.com/j/AB%20C")));
    // Lets the link be delivered while nobody is signed in; it has to be kept and not asked about
    // or dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(question(), nullptr);
    signInNow();
    ASSERT_TRUE(waitUntil([&] { return question() && question()->isVisible(); }));
    click("join-confirm-cancel");
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(accepts(), 0u);
}
