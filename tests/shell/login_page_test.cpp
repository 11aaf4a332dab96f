/*
 * Real key strokes and mouse clicks drive a complete AppWindow, and the tests then read back the
 * card's labels and the requests the server logged. Widgets are found by object name, so those
 * names are the contract between the card and these tests. Requests run asynchronously, so a click
 * is mostly followed by a wait on something visible before the checks. The server outlives the
 * windows a test opens, and its log grows until clearLog(), so a request count covers the time
 * since the last clearing. Tokens come from the server's record of sent mail and are typed into
 * the card like a pasted code.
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
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/temp_settings.h"
#include "support/ui_test.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>

#include <ctime>
#include <string_view>

namespace {

// The request flows of the sign-in screen as the root shows it, against the
// local server: what a person sees on the card and what reached the server.
class LoginPageTest : public RootWindowTest
{
protected:
    void SetUp() override
    {
        RootWindowTest::SetUp();
        // The expectations compare whole English sentences, so the language is fixed here rather
        // than taken from the machine.
        UiCopy::bind(QStringLiteral("en"));
    }

    // A new window on the sign-in screen, once the card offers the sign-in link.
    void open()
    {
        // The old window goes before the new one is built. A plain assignment would construct the
        // second first, and for a moment two windows would work on the same api, settings and hub.
        // The new window also gets a session store of its own, so a loop can call this once per
        // case.
        window.reset();
        window = std::make_unique<AppWindow>(*api, *offline, settings, std::make_unique<MemorySessionStore>(), &hub);
        window->resize(900, 1000);
        window->show();
        // ASSERT_ macros need a function returning void and leave only that function. After a
        // failure here the calling test goes on with its next line.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitForHome(AppWindow::Home::SignIn));
        ASSERT_TRUE(waitUntil([&] { return shown("login-magic-request"); }));
    }

    // Matches the object name and the class, searching the whole window at any depth. A widget of
    // another class than T gives null, so T stays at QWidget where only visibility or the enabled
    // state matters.
    template <typename T = QWidget> T *find(const char *key) const
    {
        return window->findChild<T *>(QLatin1String(key));
    }

    // False stands for a missing widget as well as a hidden one. isVisible() also needs visible
    // ancestors, so a field on a hidden page counts as not shown.
    bool shown(const char *key) const
    {
        const QWidget *widget = find(key);
        return widget && widget->isVisible();
    }

    // The text of a visible line of the card; empty while it is hidden.
    QString line(const char *key) const
    {
        const auto *label = find<QLabel>(key);
        return label && label->isVisible() ? label->text() : QString();
    }
    // An empty result means that no message is on show, which is how the tests check that an
    // earlier error was taken down.
    QString error() const { return line("login-error"); }
    QString info() const { return line("login-info"); }

    // Scrolls the card to a control, as a person would before clicking it.
    void reveal(QWidget *widget)
    {
        settleLayout(); // the card lays out what updateCard showed
        // A card without this scroll area is left as it is; the hit test in clickAt() then decides
        // whether the control can be reached.
        if (auto *scroll = find<QScrollArea>("login-scroll"))
            scroll->ensureWidgetVisible(widget);
    }

    // Replaces what the field held, so a loop can reuse it. The text arrives as key events, which
    // pass through the field's own input handling as setText() would not. An empty text just
    // leaves the field cleared.
    void typeInto(const char *key, const QString &text)
    {
        auto *edit = find<QLineEdit>(key);
        ASSERT_TRUE(edit && edit->isVisible() && edit->isEnabled()) << key;
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // The point is in the widget's own coordinates. It is mapped to the window only after
    // reveal(), because scrolling moves the widget. childAt() then gives the deepest visible child
    // at that spot: the widget itself or something inside it is accepted, while a control that is
    // covered or out of view fails here instead of sending the click elsewhere.
    void clickAt(QWidget *widget, QPoint point)
    {
        reveal(widget);
        const QPoint inWindow = widget->mapTo(window.get(), point);
        const QWidget *hit = window->childAt(inWindow);
        ASSERT_TRUE(hit && (hit == widget || widget->isAncestorOf(hit)))
            << "not on screen: " << widget->objectName().toStdString();
        clickOn(window.get(), inWindow);
    }

    void click(const char *key)
    {
        auto *b = find<QPushButton>(key);
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << key;
        clickAt(b, b->rect().center());
    }

    // Signs up through the card and waits for the step that asks for the
    // mailed confirmation code.
    void signUp(const QString &email, const QString &password)
    {
        // The card starts in log-in mode. The wait is needed because typeInto() refuses fields
        // that are not visible yet, such as the repeated password.
        click("auth-mode-toggle");
        ASSERT_TRUE(waitUntil([&] { return shown("register-button"); }));
        typeInto("email-field", email);
        typeInto("password-field", password);
        typeInto("password-confirm-field", password);
        auto *terms = find<QCheckBox>("register-terms-check");
        ASSERT_TRUE(terms);
        // A check box may react only on its indicator and label, so the click lands 10 pixels from
        // the left edge; the centre of a wide box can be blank space. The check after it shows
        // that the click took effect.
        clickAt(terms, QPoint(10, terms->height() / 2));
        ASSERT_TRUE(terms->isChecked());
        click("register-button");
        ASSERT_TRUE(waitUntil([&] { return shown("login-verify-field"); }));
    }

    // The last token mailed to an address. The code fields read a paste with
    // exactly six digits in it as that six-digit code, and the local server
    // mails long random tokens: a token that would be read so is mailed anew.
    QString pasteableToken(const QString &email, std::string_view kind)
    {
        // Each round reads the latest token and asks for another if there is none or the code
        // fields would change it. A token whose only digits are 1 to 6, spread among letters,
        // would be read as 123456, differ from itself and be passed over. These extra requests
        // reach the server too, so callers count mail requests before this call or clear the log
        // after it. An empty result means no round found a usable token, and callers must check
        // for it.
        for (int i = 0; i < 20; ++i) {
            if (const auto token = server->lastMailedToken(email.toStdString(), std::string(kind))) {
                const QString text = QString::fromStdString(*token);
                if (normalizeEmailCode(text) == text)
                    return text;
            }
            if (kind == "magic")
                run(api->requestMagicLink(email));
            else if (kind == "reset")
                run(api->requestPasswordReset(email));
            else
                run(api->resendVerification(email));
        }
        return {};
    }

    static QString demo() { return QString::fromLatin1(demoEmail); }
};

// The card adds this to the info lines that announce a mail, so it starts with the space that
// parts it from the sentence before. Prompts for a second factor come without it.
const QString localMailNote = QStringLiteral(" Open lokaal 127.0.0.1:8025.");

} // namespace

TEST_F(LoginPageTest, AnEmptyAddressIsAskedForBeforeAnythingIsMailed)
{
    // Three spaces must be treated like an empty field, for both buttons that send mail.
    const struct
    {
        const char *button;
        const char *typed;
    } cases[] = {
        {"login-magic-request", ""},
        {"login-magic-request", "   "},
        {"login-forgot", ""},
        {"login-forgot", "   "},
    };
    // A new window for each case keeps the error of one case from satisfying the wait of the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " with '" + c.typed + "'");
        open();
        typeInto("email-field", QString::fromLatin1(c.typed));
        click(c.button);
        EXPECT_TRUE(waitUntil([&] { return error() == QStringLiteral("Enter your email address first."); }));
        EXPECT_FALSE(shown("login-magic-field"));
        EXPECT_FALSE(shown("login-reset-code"));
        EXPECT_TRUE(shown("password-field"));
        EXPECT_TRUE(find(c.button)->isEnabled());
    }
    // An empty log proves nothing while a request may still be on its way, so this waits first.
    // The log was not cleared between the cases, so the two checks cover all four.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(server->requests("POST", "/auth/magic-link/request").empty());
    EXPECT_TRUE(server->requests("POST", "/auth/password-reset/request").empty());
}

TEST_F(LoginPageTest, ASignInCodeByMailSignsIn)
{
    open();
    typeInto("email-field", demo());
    click("login-magic-request");
    ASSERT_TRUE(waitUntil([&] { return shown("login-magic-field"); }));
    EXPECT_EQ(info(),
        QStringLiteral("If this address has an account, we send a sign-in code. Paste it below.") + localMailNote);
    EXPECT_EQ(error(), QString());
    EXPECT_TRUE(shown("login-magic-consume"));
    EXPECT_FALSE(shown("login-button"));
    EXPECT_FALSE(shown("login-forgot"));
    // The same button now sends a replacement, so its label changes while its object name stays.
    EXPECT_EQ(find<QPushButton>("login-magic-request")->text(), QStringLiteral("Send a new sign-in link"));
    // Counted before pasteableToken(), which may ask for more mail on the same path.
    const auto requests = server->requests("POST", "/auth/magic-link/request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(jsonBodyOf(requests.front()).at("email").as_string(), demoEmail);

    // The field is still empty, so the click must end in a message on the card and not in a
    // request.
    click("login-magic-consume");
    EXPECT_TRUE(waitUntil([&] { return error() == QStringLiteral("Enter the sign-in code from your email."); }));
    EXPECT_TRUE(server->requests("POST", "/auth/magic-link/consume").empty());

    const QString token = pasteableToken(demo(), "magic");
    ASSERT_FALSE(token.isEmpty());
    typeInto("login-magic-field", token);
    click("login-magic-consume");
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    EXPECT_TRUE(shown("app-shell"));
    EXPECT_EQ(window->session().email, demo());
    const auto consumed = server->requests("POST", "/auth/magic-link/consume");
    // The log still reaches back to the empty attempt, so a count of one also shows that nothing
    // from that attempt arrived late.
    ASSERT_EQ(consumed.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(jsonBodyOf(consumed.front()).at("token").as_string().c_str()), token);
}

// Each case refuses one request and lets the next through, so it covers both the message and the
// card's return to its normal state.
TEST_F(LoginPageTest, ARefusedMailRequestShowsWhyAndTheCardStaysUsable)
{
    const struct
    {
        const char *button;
        const char *path;
        int status;
        const char *error;
        const char *step;
    } cases[] = {
        {"login-magic-request", "/auth/magic-link/request", 500, "Sign-in link could not be sent.",
            "login-magic-field"},
        {"login-magic-request", "/auth/magic-link/request", 400, "Sign-in link could not be sent.",
            "login-magic-field"},
        {"login-forgot", "/auth/password-reset/request", 500, "Reset code could not be sent.", "login-reset-code"},
        {"login-forgot", "/auth/password-reset/request", 400, "Reset code could not be sent.", "login-reset-code"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " answering " + std::to_string(c.status));
        open();
        // Two cases share each path. Without clearing, the second of them would count four
        // requests at the end instead of two: the refused one and the one that goes through.
        server->clearLog();
        typeInto("email-field", demo());
        // Slow enough to see the card busy while the request is under way.
        server->script({.method = "POST",
            .path = c.path,
            .status = c.status,
            .body = R"({"detail":"refused"})",
            .delay = std::chrono::milliseconds(300)});
        click(c.button);
        // Checked straight after the click with no wait, so the card has to turn busy within the
        // click itself. The 300 ms delay keeps the answer from arriving first. The main button
        // carries the busy label although another button was pressed.
        EXPECT_FALSE(find(c.button)->isEnabled());
        EXPECT_EQ(find<QPushButton>("login-button")->text(), QStringLiteral("Working…"));

        ASSERT_TRUE(waitUntil([&] { return !error().isEmpty(); }));
        EXPECT_EQ(error(), QString::fromUtf8(c.error));
        EXPECT_FALSE(shown(c.step));
        EXPECT_TRUE(find(c.button)->isEnabled());
        auto *main = find<QPushButton>("login-button");
        EXPECT_TRUE(main->isVisible() && main->isEnabled());
        EXPECT_EQ(main->text(), QStringLiteral("Log in"));

        // The next try goes through.
        click(c.button);
        EXPECT_TRUE(waitUntil([&] { return shown(c.step); }));
        EXPECT_EQ(error(), QString());
        EXPECT_EQ(server->requests("POST", c.path).size(), 2u);
    }
}

TEST_F(LoginPageTest, APasswordResetByMailedCodeSignsInWithTheNewPassword)
{
    open();
    typeInto("email-field", demo());
    click("login-forgot");
    ASSERT_TRUE(waitUntil([&] { return shown("login-reset-code"); }));
    EXPECT_EQ(info(),
        QStringLiteral("If this address has an account, we send a reset code. Paste it below.") + localMailNote);
    // The reset step takes the place of the password controls, and the button that opened it
    // becomes the one that asks for another code.
    for (const char *key : {"login-reset-password", "login-reset-confirm", "login-reset-submit", "login-reset-cancel"})
        EXPECT_TRUE(shown(key)) << key;
    for (const char *key : {"password-field", "login-button", "auth-mode-toggle"})
        EXPECT_FALSE(shown(key)) << key;
    EXPECT_EQ(find<QPushButton>("login-forgot")->text(), QStringLiteral("Send a new code"));
    const auto requests = server->requests("POST", "/auth/password-reset/request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(jsonBodyOf(requests.front()).at("email").as_string(), demoEmail);

    const QString token = pasteableToken(demo(), "reset");
    ASSERT_FALSE(token.isEmpty());
    const QString fresh = QStringLiteral("a fresh long password");
    typeInto("login-reset-code", token);
    typeInto("login-reset-password", fresh);
    typeInto("login-reset-confirm", fresh);
    // From here the log holds only what the submit causes: one confirmation with the token and new
    // password, then one login with that same password.
    server->clearLog();
    click("login-reset-submit");
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    EXPECT_TRUE(shown("app-shell"));
    EXPECT_EQ(window->session().email, demo());

    const auto confirms = server->requests("POST", "/auth/password-reset/confirm");
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(jsonBodyOf(confirms.front()).at("token").as_string().c_str()), token);
    EXPECT_EQ(QString::fromUtf8(jsonBodyOf(confirms.front()).at("password").as_string().c_str()), fresh);
    const auto logins = server->requests("POST", "/auth/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(jsonBodyOf(logins.front()).at("email").as_string(), demoEmail);
    EXPECT_EQ(QString::fromUtf8(jsonBodyOf(logins.front()).at("password").as_string().c_str()), fresh);
}

// Each case breaks a single rule. The blank codes come with a matching repeat, and the mismatches
// come with a code that is not blank. 123456 need not be a mailed code, because the mismatch stops
// the step before anything is sent.
TEST_F(LoginPageTest, TheResetStepChecksTheCodeAndTheRepeatBeforeSending)
{
    const struct
    {
        const char *code;
        const char *repeat;
        const char *error;
    } cases[] = {
        {"", "a fresh long password", "Enter the reset code from your email."},
        {"   ", "a fresh long password", "Enter the reset code from your email."},
        {"123456", "another long password", "The passwords do not match."},
        {"123456", "", "The passwords do not match."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("code '") + c.code + "', repeat '" + c.repeat + "'");
        open();
        typeInto("email-field", demo());
        click("login-forgot");
        ASSERT_TRUE(waitUntil([&] { return shown("login-reset-code"); }));
        typeInto("login-reset-code", QString::fromLatin1(c.code));
        typeInto("login-reset-password", QStringLiteral("a fresh long password"));
        typeInto("login-reset-confirm", QString::fromLatin1(c.repeat));
        click("login-reset-submit");
        EXPECT_TRUE(waitUntil([&] { return error() == QString::fromUtf8(c.error); }));
        EXPECT_TRUE(shown("login-reset-code"));
        EXPECT_TRUE(find("login-reset-submit")->isEnabled());
    }
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(server->requests("POST", "/auth/password-reset/confirm").empty());
}

TEST_F(LoginPageTest, ARefusedResetShowsWhyAndTheStepStaysUsable)
{
    open();
    typeInto("email-field", demo());
    click("login-forgot");
    ASSERT_TRUE(waitUntil([&] { return shown("login-reset-code"); }));
    const QString token = pasteableToken(demo(), "reset");
    ASSERT_FALSE(token.isEmpty());

    // "too short" has 9 characters, one below the minimum of 10. "password123" has 11, so it
    // passes on length and is refused for being common.
    const struct
    {
        QString code;
        const char *password;
        const char *error;
    } cases[] = {
        {QStringLiteral("not-the-mailed-code"), "a fresh long password", "The reset code is invalid or expired."},
        {token, "too short", "Choose a password of at least 10 characters."},
        {token, "password123", "This password is too common. Choose something more unique."},
    };
    // The window stays open across the cases, so every round also shows that the step still works
    // after the refusal before it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password);
        server->clearLog();
        typeInto("login-reset-code", c.code);
        typeInto("login-reset-password", QString::fromLatin1(c.password));
        typeInto("login-reset-confirm", QString::fromLatin1(c.password));
        click("login-reset-submit");
        // This relies on the click having taken down the message of the previous round; one still
        // on show would end the wait at once.
        ASSERT_TRUE(waitUntil([&] { return !error().isEmpty(); }));
        EXPECT_EQ(error(), QString::fromUtf8(c.error));
        EXPECT_TRUE(shown("login-reset-code"));
        auto *submit = find<QPushButton>("login-reset-submit");
        EXPECT_TRUE(submit->isEnabled());
        EXPECT_EQ(submit->text(), QStringLiteral("Set a new password"));
        // One request per case shows that these refusals come from the server and not from a check
        // on the card.
        EXPECT_EQ(server->requests("POST", "/auth/password-reset/confirm").size(), 1u);
        EXPECT_TRUE(server->requests("POST", "/auth/login").empty()) << "no sign-in after a refused reset";
    }

    // The same token has already been sent with two refused passwords, so this success shows that
    // a refused password does not use it up.
    typeInto("login-reset-code", token);
    typeInto("login-reset-password", QStringLiteral("a fresh long password"));
    typeInto("login-reset-confirm", QStringLiteral("a fresh long password"));
    click("login-reset-submit");
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
}

TEST_F(LoginPageTest, TheMailedConfirmationCodeSignsInAfterSignUp)
{
    open();
    const QString email = QStringLiteral("new@example.test");
    const QString password = QStringLiteral("a long new password");
    signUp(email, password);
    EXPECT_EQ(info(),
        QStringLiteral("We sent a confirmation email to new@example.test. Paste the code below.") + localMailNote);
    EXPECT_EQ(error(), QString());
    for (const char *key : {"login-verify-button", "login-verify-resend"})
        EXPECT_TRUE(shown(key)) << key;
    for (const char *key : {"login-button", "register-button", "password-confirm-field", "login-forgot"})
        EXPECT_FALSE(shown(key)) << key;
    EXPECT_EQ(server->requests("POST", "/auth/register").size(), 1u);
    // Kept to compare with the token mailed after the resend.
    const std::optional<std::string> first = server->lastMailedToken(email.toStdString(), "verify");
    ASSERT_TRUE(first);

    click("login-verify-resend");
    // The info line already holds the text from the sign-up, so waiting for any text would end at
    // once; the wait looks for the start of the new sentence.
    ASSERT_TRUE(waitUntil([&] { return info().startsWith(QStringLiteral("A new")); }));
    EXPECT_EQ(info(), QStringLiteral("A new confirmation email was sent to new@example.test.") + localMailNote);
    const auto resends = server->requests("POST", "/auth/verify-email/resend");
    ASSERT_EQ(resends.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(jsonBodyOf(resends.front()).at("email").as_string().c_str()), email);
    EXPECT_NE(server->lastMailedToken(email.toStdString(), "verify"), first) << "a new code was mailed";

    click("login-verify-button");
    EXPECT_TRUE(waitUntil([&] { return error() == QStringLiteral("Enter the confirmation code from your email."); }));
    // The resend went to a longer path starting with this one, so the check depends on the log
    // matching paths exactly.
    EXPECT_TRUE(server->requests("POST", "/auth/verify-email").empty());

    // Read after the resend, so it is the newest token and not the one from the sign-up.
    const QString token = pasteableToken(email, "verify");
    ASSERT_FALSE(token.isEmpty());
    typeInto("login-verify-field", token);
    server->clearLog();
    click("login-verify-button");
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    EXPECT_TRUE(shown("app-shell"));
    EXPECT_EQ(window->session().email, email);
    EXPECT_TRUE(window->session().emailVerified);
    const auto verifies = server->requests("POST", "/auth/verify-email");
    ASSERT_EQ(verifies.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(jsonBodyOf(verifies.front()).at("token").as_string().c_str()), token);
    // Nobody typed the password again: the card signs in with the one kept from the sign-up once
    // the address is confirmed.
    const auto logins = server->requests("POST", "/auth/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(jsonBodyOf(logins.front()).at("password").as_string().c_str()), password);
}

TEST_F(LoginPageTest, RefusalsInTheConfirmationStepShowWhyAndTheStepStaysUsable)
{
    open();
    const QString email = QStringLiteral("new@example.test");
    signUp(email, QStringLiteral("a long new password"));

    server->script({.method = "POST", .path = "/auth/verify-email/resend", .status = 500, .body = "{}"});
    click("login-verify-resend");
    ASSERT_TRUE(waitUntil([&] { return !error().isEmpty(); }));
    EXPECT_EQ(error(), QStringLiteral("Confirmation email could not be sent"));
    EXPECT_TRUE(shown("login-verify-field"));
    EXPECT_TRUE(find("login-verify-resend")->isEnabled());
    EXPECT_TRUE(find("login-verify-button")->isEnabled());

    // A wrong code: the sign-in that checks for an address confirmed before is
    // refused as well, and the refusal of the code is what the person reads.
    server->clearLog();
    typeInto("login-verify-field", QStringLiteral("not-the-mailed-code"));
    click("login-verify-button");
    ASSERT_TRUE(waitUntil([&] { return error() == QStringLiteral("Confirmation failed. Check the code."); }));
    EXPECT_TRUE(shown("login-verify-field"));
    auto *confirm = find<QPushButton>("login-verify-button");
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_EQ(confirm->text(), QStringLiteral("Confirm email"));
    // One confirmation and one login: after the refused code the card tries to sign in, which
    // would succeed had the address been confirmed elsewhere.
    EXPECT_EQ(server->requests("POST", "/auth/verify-email").size(), 1u);
    EXPECT_EQ(server->requests("POST", "/auth/login").size(), 1u);
    EXPECT_EQ(window->home(), AppWindow::Home::SignIn);

    server->script({.method = "POST", .path = "/auth/verify-email", .status = 500, .body = "{}"});
    click("login-verify-button");
    // The message of this failure equals the one already on show, so the text cannot tell when the
    // answer is in. The log was not cleared, so its count going from 1 to 2 marks the second
    // attempt, and the button coming back marks its end.
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/auth/verify-email").size() == 2u; }));
    EXPECT_TRUE(waitUntil([&] { return confirm->isEnabled(); }));
    EXPECT_EQ(error(), QStringLiteral("Confirmation failed. Check the code."));
    EXPECT_EQ(server->requests("POST", "/auth/login").size(), 1u) << "a server failure is no sign of a used code";

    click("login-verify-resend");
    ASSERT_TRUE(waitUntil([&] { return info().startsWith(QStringLiteral("A new")); }));
    EXPECT_EQ(error(), QString());
    const QString token = pasteableToken(email, "verify");
    ASSERT_FALSE(token.isEmpty());
    typeInto("login-verify-field", token);
    click("login-verify-button");
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
}

// The counterpart of the wrong code: the card sends the same two requests, but here the login
// succeeds because the address is confirmed, so the person gets in with a spent code.
TEST_F(LoginPageTest, ACodeUsedBeforeSignsInWhenTheAddressIsConfirmed)
{
    open();
    const QString email = QStringLiteral("new@example.test");
    signUp(email, QStringLiteral("a long new password"));
    const QString token = pasteableToken(email, "verify");
    ASSERT_FALSE(token.isEmpty());
    // The mail's link was opened elsewhere first.
    run(api->verifyEmail(token));

    server->clearLog();
    typeInto("login-verify-field", token);
    click("login-verify-button");
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    EXPECT_EQ(window->session().email, email);
    EXPECT_EQ(server->requests("POST", "/auth/verify-email").size(), 1u);
    EXPECT_EQ(server->requests("POST", "/auth/login").size(), 1u);
}

TEST_F(LoginPageTest, AConfirmedAddressWithASecondFactorAsksForItAndSignsIn)
{
    const struct
    {
        bool confirmedBefore;
        const char *info;
    } cases[] = {
        {false, "Email confirmed. Enter your MFA code now."},
        {true, "Already confirmed — signing you in"},
    };
    int account = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.info);
        open();
        // Only the window is new in each case, while the server keeps its accounts. The counter
        // gives new1 and new2, so the second sign-up does not meet an address already taken.
        const QString email = QStringLiteral("new%1@example.test").arg(++account);
        const QString password = QStringLiteral("a long new password");
        signUp(email, password);
        // Switched on after the sign-up and before the code is entered, so the login that follows
        // the confirmation is the first to meet it.
        const std::string secret = server->enableMfa(email.toStdString());
        const QString token = pasteableToken(email, "verify");
        ASSERT_FALSE(token.isEmpty());
        if (c.confirmedBefore)
            run(api->verifyEmail(token));

        typeInto("login-verify-field", token);
        click("login-verify-button");
        ASSERT_TRUE(waitUntil([&] { return shown("login-mfa-field"); }));
        EXPECT_EQ(info(), QString::fromUtf8(c.info));
        EXPECT_EQ(error(), QString());
        EXPECT_FALSE(shown("login-verify-field"));
        EXPECT_TRUE(find<QLineEdit>("login-verify-field")->text().isEmpty());

        // A time-based code is valid only briefly, so it is computed right before it is typed and
        // sent.
        typeInto("login-mfa-field", QString::fromStdString(localapi::totpCode(secret, std::time(nullptr))));
        // Drops the login that led to the question for the second factor; the single login counted
        // below is the one that carries the code.
        server->clearLog();
        click("login-button");
        ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
        EXPECT_EQ(window->session().email, email);
        const auto logins = server->requests("POST", "/auth/login");
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(QString::fromUtf8(jsonBodyOf(logins.front()).at("password").as_string().c_str()), password);
        EXPECT_TRUE(jsonBodyOf(logins.front()).contains("mfa_code"));
    }
}

TEST_F(LoginPageTest, AResetOnAnAccountWithASecondFactorAsksForItAndSignsInWithTheNewPassword)
{
    const std::string secret = server->enableMfa(demoEmail);
    open();
    typeInto("email-field", demo());
    click("login-forgot");
    ASSERT_TRUE(waitUntil([&] { return shown("login-reset-code"); }));
    const QString token = pasteableToken(demo(), "reset");
    ASSERT_FALSE(token.isEmpty());
    const QString fresh = QStringLiteral("a fresh long password");
    typeInto("login-reset-code", token);
    typeInto("login-reset-password", fresh);
    typeInto("login-reset-confirm", fresh);
    click("login-reset-submit");
    ASSERT_TRUE(waitUntil([&] { return shown("login-mfa-field"); }));
    EXPECT_EQ(info(), QStringLiteral("Enter the 6-digit code from your authenticator app."));
    EXPECT_FALSE(shown("login-reset-code"));
    // The reset step had hidden this button; it returns because it is what submits the second
    // factor.
    EXPECT_TRUE(shown("login-button") && find("login-button")->isEnabled());

    typeInto("login-mfa-field", QString::fromStdString(localapi::totpCode(secret, std::time(nullptr))));
    server->clearLog();
    click("login-button");
    ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
    const auto logins = server->requests("POST", "/auth/login");
    ASSERT_EQ(logins.size(), 1u);
    // The second login must carry the password just set, which the card has kept since the reset
    // step.
    EXPECT_EQ(QString::fromUtf8(jsonBodyOf(logins.front()).at("password").as_string().c_str()), fresh);
}
