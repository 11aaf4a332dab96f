// Sign-in and account-security calls against the local API server over real HTTP.

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/video_file_cache.h"
#include "crypto.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>

using namespace std::chrono_literals;

namespace {

// Drives the API client through sign-in, registration, password reset, mail links, second factor,
// logout, refresh and passkeys over HTTP. Table tests hand their rows to expectFailures, which
// scripts one answer per row and compares the text failureOf draws from the resulting exception.
// Flow tests mostly let the local server answer for itself, then check the client's tokens against
// the server's request log, mailed tokens and token state. Steps within a test share one server
// and one client, so their order matters: a sign-in, script or log entry from an earlier step is
// still there for the next.
struct FailureCase
{
    int status;
    std::string body;
    // Extra response headers; empty in every row except the 429 that states its wait through
    // Retry-After.
    std::vector<std::pair<std::string, std::string>> headers;
    const char *expected; // English text, or "MFA" / "VERIFY" for the two exceptions
};

// The text the call failed with, or the name of the exception that asks for more.
std::string failureOf(const std::function<void()> &call)
{
    // The first matching handler wins, so the two exceptions that ask for more stand ahead of the
    // general ones. A base class caught earlier would turn "MFA" or "VERIFY" into an ordinary
    // message.
    try {
        call();
    } catch (const MfaRequiredException &) {
        return "MFA";
    } catch (const EmailVerificationRequiredException &) {
        return "VERIFY";
    } catch (const ApiException &e) {
        return e.message().toStdString();
    } catch (const std::exception &e) {
        // The prefix keeps an exception that is no ApiException from matching an expected text,
        // even if its wording happens to be the same.
        return std::string("unwrapped: ") + e.what();
    }
    // Returned when the call succeeds. No row expects this text, so a call that wrongly succeeds
    // shows up as a mismatch.
    return "no failure";
}

// Reads the clock on every call. TOTP codes belong to a short time step, so make the code right
// where it is sent instead of keeping one for later.
std::string totpNow(const std::string &secret)
{
    return localapi::totpCode(secret, std::int64_t(std::time(nullptr)));
}

} // namespace

class AuthCallsTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        // The expected texts are English literals, so the language is bound before each test and
        // does not depend on what ran earlier in the process.
        UiCopy::bind(QStringLiteral("en"));
    }

    // Runs call once per case, each against a scripted answer of path.
    void expectFailures(
        const std::string &path, const std::vector<FailureCase> &cases, const std::function<void()> &call)
    {
        for (const FailureCase &c : cases) {
            // Drops an answer the previous row may have left unused. Otherwise it could answer
            // this row's call and the comparison would be made against the wrong status.
            server->clearScripts();
            server->script({.method = "POST", .path = path, .status = c.status, .body = c.body, .headers = c.headers});
            // EXPECT lets the remaining rows run after a mismatch. All rows fail on this same
            // line, so the message carries path, status and body to tell which one it was.
            EXPECT_EQ(failureOf(call), c.expected) << path << " answered " << c.status << " " << c.body;
        }
    }
};

TEST_F(AuthCallsTest, LoginFailuresBecomeTheirTexts)
{
    // A 403 is decided by its detail; an unknown detail or a body that is not JSON falls back to
    // the wrong-password text. For 429 the wait comes from the body or the header: none given
    // reads as 1 minute, 90 seconds round up to 2 minutes, and 30 stays in seconds. The last row
    // shows that status 200 is not enough when the answer holds nothing but an access token.
    expectFailures("/auth/login",
        {
            {403, R"({"detail":"MFA required"})", {}, "MFA"},
            {403, R"({"detail":"Email verification required"})", {}, "VERIFY"},
            {403, R"({"detail":"Account is disabled"})", {}, "This account is disabled."},
            {403, R"({"detail":"Something else"})", {}, "Email or password is incorrect."},
            {403, "not json", {}, "Email or password is incorrect."},
            {401, R"({"detail":"Invalid credentials"})", {}, "Email or password is incorrect."},
            {429, "", {}, "Too many attempts. You can try again in 1 minute."},
            {429, R"({"retry_after_s":90})", {}, "Too many attempts. You can try again in 2 minutes."},
            {429, "", {{"Retry-After", "30"}}, "Too many attempts. You can try again in 30 seconds."},
            {500, "{}", {}, "Sign-in failed just now. Try again in a moment."},
            {200, R"({"access_token":"a"})", {}, "Could not log in. Try again."},
        },
        [&] { run(api->login(QStringLiteral("diver@example.test"), QStringLiteral("pw"))); });

    // A dropped connection reads as the unreachable local server.
    server->clearScripts();
    server->script({.method = "POST", .path = "/auth/login", .drop = true});
    // Compared through the copy key, not a literal, so rewording that text leaves this check
    // intact.
    EXPECT_EQ(failureOf([&] { run(api->login(QStringLiteral("a@b.c"), QStringLiteral("pw"))); }),
        UiCopy::t("errorServerLocal").toStdString());
}

TEST_F(AuthCallsTest, RegisterFailuresBecomeTheirTexts)
{
    // Without a stated wait, a 429 here reads as 1 hour, where login says 1 minute. The wait may
    // also arrive as a string: "120" is read as 120 seconds and shown as 2 minutes. The generic
    // 400 detail gives the same text as the 409.
    expectFailures("/auth/register",
        {
            {409, "", {}, "This account could not be created. Try another email address."},
            {400, R"({"detail":"Password must be at least 10 characters"})", {},
                "Choose a password of at least 10 characters."},
            {400, R"({"detail":"This password is too common"})", {},
                "This password is too common. Choose something more unique."},
            {400, R"({"detail":"Accept the current terms to register"})", {},
                "Confirm the terms to create an account."},
            {400, R"({"detail":"Could not create account"})", {},
                "This account could not be created. Try another email address."},
            {422, R"({"detail":"Invalid email"})", {}, "Check email and password."},
            {500, "{}", {}, "Registration failed just now. Try again in a moment."},
            {429, "", {}, "Too many attempts. You can try again in 1 hour."},
            {429, R"({"retry_after_s":"120"})", {}, "Too many attempts. You can try again in 2 minutes."},
        },
        [&] { run(api->registerAccount(QStringLiteral("new@example.test"), QStringLiteral("long enough pw"))); });
}

TEST_F(AuthCallsTest, PasswordResetFailuresBecomeTheirTexts)
{
    // Password complaints get their own texts. The token complaint and a plain 500 share one text,
    // so a server failure at this step also reads as an invalid or expired code.
    expectFailures("/auth/password-reset/confirm",
        {
            {400, R"({"detail":"Password must be at least 10 characters"})", {},
                "Choose a password of at least 10 characters."},
            {400, R"({"detail":"This password is too common"})", {},
                "This password is too common. Choose something more unique."},
            {400, R"({"detail":"Invalid or expired token"})", {}, "The reset code is invalid or expired."},
            {500, "", {}, "The reset code is invalid or expired."},
            {429, "", {}, "Too many attempts. You can try again in 1 minute."},
        },
        [&] { run(api->confirmPasswordReset(QStringLiteral("code"), QStringLiteral("new password 1"))); });
    // Fractions of a second round up: 12.5 becomes 13, so a user who waits the time shown has
    // waited long enough.
    expectFailures("/auth/password-reset/request",
        {
            {500, "", {}, "Reset code could not be sent."},
            {429, R"({"retry_after_s":12.5})", {}, "Too many attempts. You can try again in 13 seconds."},
        },
        [&] { run(api->requestPasswordReset(QStringLiteral("diver@example.test"))); });
    // 400 and 422 blame the code itself. A 403 is decided by its detail as in login, but an
    // unknown detail ends in the general sign-in text here, the same one a 500 gets.
    expectFailures("/auth/magic-link/consume",
        {
            {422, "{}", {}, "The sign-in code is invalid or expired."},
            {400, "{}", {}, "The sign-in code is invalid or expired."},
            {403, R"({"detail":"MFA required"})", {}, "MFA"},
            {403, R"({"detail":"Account is disabled"})", {}, "This account is disabled."},
            {403, R"({"detail":"Nope"})", {}, "Could not sign in with the code."},
            {500, "{}", {}, "Could not sign in with the code."},
        },
        [&] { run(api->consumeMagicLink(QStringLiteral("code"))); });
}

TEST_F(AuthCallsTest, PasswordSignInWithSecondFactor)
{
    // Has to come before the first login, which is expected to be refused for lack of a code. The
    // returned secret is what totpNow computes the codes from.
    const std::string secret = server->enableMfa(demoEmail);
    QList<Session> reported;
    // Installed before the refused attempt, so a session reported by that attempt would push the
    // count below past 2. The hook refers to a local of this test, so no call that reports
    // sessions may outlive it.
    api->onSessionChanged = [&](const Session &s) { reported.append(s); };

    EXPECT_THROW(run(api->login(QString::fromUtf8(demoEmail), QString::fromUtf8(demoPassword))), MfaRequiredException);
    const Session session = run(api->login(
        QString::fromUtf8(demoEmail), QString::fromUtf8(demoPassword), QString::fromStdString(totpNow(secret))));

    const auto logins = server->requests("POST", "/auth/login");
    ASSERT_EQ(logins.size(), 2u);
    // The first login must leave the key out altogether, not send it empty; the second must carry
    // it.
    EXPECT_EQ(logins[0].body.find("mfa_code"), std::string::npos);
    EXPECT_NE(logins[1].body.find("\"mfa_code\""), std::string::npos);
    EXPECT_EQ(session.firstName, QStringLiteral("Demo")) << "completed with the profile";
    EXPECT_EQ(api->accessToken(), session.accessToken);
    ASSERT_EQ(reported.size(), 2) << "remembered once parsed and once completed";
    EXPECT_EQ(reported.back(), session);

    EXPECT_THROW(
        run(api->login(QString::fromUtf8(demoEmail), QString::fromUtf8(demoPassword), QStringLiteral("000000"))),
        ApiException);
}

TEST_F(AuthCallsTest, RegistrationConfirmationAndMailLinks)
{
    const QString email = QStringLiteral("new@example.test");
    const QString password = QStringLiteral("a long new password");
    run(api->registerAccount(email, password));
    // The password is right, yet login throws until verifyEmail has accepted the mailed token
    // further down.
    EXPECT_THROW(run(api->login(email, password)), EmailVerificationRequiredException);

    // A wrong code keeps its status, so the screen can tell it apart.
    try {
        run(api->verifyEmail(QStringLiteral("wrong")));
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below cannot take it for the expected error.
        FAIL() << "a wrong code must fail";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Confirmation failed. Check the code."));
        EXPECT_EQ(e.status(), 400);
    }
    // The address is padded with blanks here, while the mailed token is looked up under the bare
    // address, so the blanks must be gone before the mail is stored.
    run(api->resendVerification(QStringLiteral("  new@example.test ")));
    const auto verifyToken = server->lastMailedToken("new@example.test", "verify");
    // Stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(verifyToken);
    run(api->verifyEmail(QString::fromStdString(*verifyToken)));
    EXPECT_TRUE(run(api->login(email, password)).isSignedIn());

    // Sign-in by mailed link: the token is good once.
    run(api->requestMagicLink(email));
    const auto magic = server->lastMailedToken("new@example.test", "magic");
    ASSERT_TRUE(magic);
    const Session byLink = run(api->consumeMagicLink(QString::fromStdString(*magic)));
    EXPECT_EQ(byLink.email, email);
    EXPECT_EQ(failureOf([&] { run(api->consumeMagicLink(QString::fromStdString(*magic))); }),
        "The sign-in code is invalid or expired.");

    // Requests for unknown addresses look the same and mail nothing.
    run(api->requestMagicLink(QStringLiteral("nobody@example.test")));
    // The request above returned without throwing, just as for a known address, so the missing
    // mail can be seen on the server's side alone.
    EXPECT_FALSE(server->lastMailedToken("nobody@example.test", "magic"));
}

TEST_F(AuthCallsTest, PasswordResetEndsOldSignIns)
{
    // This sign-in is made before the reset to obtain a refresh token that the reset must end.
    const Session before = run(api->login(QString::fromUtf8(demoEmail), QString::fromUtf8(demoPassword)));
    run(api->requestPasswordReset(QString::fromUtf8(demoEmail)));
    const auto token = server->lastMailedToken(demoEmail, "reset");
    ASSERT_TRUE(token);
    // A refused password does not use up the token: the same one is sent again below and then
    // succeeds.
    EXPECT_EQ(
        failureOf([&] { run(api->confirmPasswordReset(QString::fromStdString(*token), QStringLiteral("short"))); }),
        "Choose a password of at least 10 characters.");
    run(api->confirmPasswordReset(QString::fromStdString(*token), QStringLiteral("a brand new password")));

    // Asks the server, since the client's own copy of the token would not show whether it had been
    // revoked.
    EXPECT_FALSE(server->tokenAccepted(before.refreshToken->toStdString()));
    EXPECT_EQ(failureOf([&] { run(api->login(QString::fromUtf8(demoEmail), QString::fromUtf8(demoPassword))); }),
        "Email or password is incorrect.");
    EXPECT_TRUE(run(api->login(QString::fromUtf8(demoEmail), QStringLiteral("a brand new password"))).isSignedIn());
}

TEST_F(AuthCallsTest, TwoFactorSetUpConfirmAndDisable)
{
    const Session session = signIn();
    const QString token = *session.accessToken;
    const MfaSetup setup = run(api->setupMfa(token));
    EXPECT_FALSE(setup.secret.isEmpty());
    EXPECT_TRUE(setup.otpauthUrl.startsWith(QStringLiteral("otpauth://totp/"))) << setup.otpauthUrl.toStdString();
    ASSERT_TRUE(setup.qrPng);
    // The QR code arrives as a data URL. Everything after the first comma is the Base64 part, so
    // "prefix,AAAA" yields "AAAA" for decoding.
    const QByteArray png = QByteArray::fromBase64(setup.qrPng->section(QLatin1Char(','), 1).toLatin1());
    // Compares the first four bytes of the PNG signature. The hex escape ends after 89 because P
    // is not a hex digit; a following letter from A to F would be drawn into it.
    EXPECT_TRUE(png.startsWith("\x89PNG"));

    // A wrong code does not cancel the set-up: the next call confirms with a code from the same
    // secret.
    EXPECT_EQ(failureOf([&] { run(api->confirmMfa(token, QStringLiteral("000000"))); }), "The MFA code is incorrect.");
    const QStringList recovery
        = run(api->confirmMfa(token, QString::fromStdString(totpNow(setup.secret.toStdString()))));
    // The codes are handed out by the confirmation, not by setupMfa. Each goes into the same login
    // argument as an authenticator code.
    EXPECT_EQ(recovery.size(), 8);

    // A recovery code signs in once in place of the authenticator.
    const Session withRecovery
        = run(api->login(QString::fromUtf8(demoEmail), QString::fromUtf8(demoPassword), recovery.first()));
    EXPECT_TRUE(withRecovery.isSignedIn());
    EXPECT_THROW(
        run(api->login(QString::fromUtf8(demoEmail), QString::fromUtf8(demoPassword), recovery.first())), ApiException);

    // The authenticator code is valid here and the password is not, which shows that the code
    // alone cannot turn the second factor off.
    EXPECT_EQ(failureOf([&] {
        run(api->disableMfa(
            QString(), QString::fromStdString(totpNow(setup.secret.toStdString())), QStringLiteral("wrong password")));
    }),
        "MFA could not be turned off.");
    run(api->disableMfa(
        QString(), QString::fromStdString(totpNow(setup.secret.toStdString())), QString::fromUtf8(demoPassword)));
    // Signing in without a code proves the change on the server; with the second factor still on,
    // this would throw.
    EXPECT_TRUE(run(api->login(QString::fromUtf8(demoEmail), QString::fromUtf8(demoPassword))).isSignedIn());
}

TEST_F(AuthCallsTest, SmallAnswersReadTolerantly)
{
    // A failed status gives the default AuthChallenge and no exception, so a caller has a usable
    // value either way.
    server->script({.method = "GET", .path = "/auth/challenge", .status = 500, .body = "{}"});
    EXPECT_EQ(run(api->authChallenge()), AuthChallenge{});
    server->script({.method = "GET", .path = "/auth/challenge", .status = 200, .body = "{}"});
    // An empty object leaves each field at the default for an absent key: true, true, false, true.
    EXPECT_EQ(run(api->authChallenge()), (AuthChallenge{true, true, false, true}));
    server->script({.method = "GET",
        .path = "/auth/challenge",
        .status = 200,
        .body = R"({"magic_link":0,"google":false,"microsoft":"yes","passkeys":false})"});
    // Values that are not booleans count as absent: 0 for magic_link falls back to true and "yes"
    // for microsoft to false. The two real false values are taken as sent.
    EXPECT_EQ(run(api->authChallenge()), (AuthChallenge{true, false, false, false}));

    signIn();
    server->script({.method = "POST", .path = "/auth/mfa/confirm", .status = 200, .body = "{}"});
    // A confirmation without recovery_codes still succeeds, with an empty list.
    EXPECT_TRUE(run(api->confirmMfa(QString(), QStringLiteral("1"))).isEmpty());
    server->script({.method = "POST",
        .path = "/auth/mfa/confirm",
        .status = 200,
        .body = R"({"recovery_codes":[12345678,"ab-cd"]})"});
    // A code sent as a JSON number is turned into its digits, and the order of the answer is kept.
    EXPECT_EQ(run(api->confirmMfa(QString(), QStringLiteral("1"))),
        (QStringList{QStringLiteral("12345678"), QStringLiteral("ab-cd")}));

    // A blank address sends nothing.
    server->clearLog();
    // The log was cleared just before, so the empty log checked afterwards speaks for this call
    // alone: the refusal is made in the client.
    EXPECT_EQ(failureOf([&] { run(api->resendVerification(QStringLiteral("   "))); }),
        "Confirmation email could not be sent");
    EXPECT_TRUE(server->requestLog().empty());
}

TEST(NormalizeEmailCode, SixDigitsLoseTheirSeparators)
{
    // Whitespace is removed in every row, inner blanks, tabs and line ends included. The hyphen
    // goes from "123-456", where the rest is exactly six digits, but stays in the long token,
    // whose six digits are mixed with letters. Letter case is kept, since tokens depend on it.
    const struct
    {
        const char *input;
        const char *expected;
    } cases[] = {
        {" 12 34 56 ", "123456"},
        {"123-456", "123456"},
        {"12345", "12345"},
        {"ab cd", "abcd"},
        {"AbC\tdEf\n", "AbCdEf"},
        {"1234567", "1234567"},
        // A link's token that happens to hold six digits is a token, not a code.
        {"x7Kq2-Zp9_a1B4tW8", "x7Kq2-Zp9_a1B4tW8"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeEmailCode(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST_F(AuthCallsTest, LogoutWithTheServerUnreachableStillForgetsTheTokens)
{
    signIn();
    // The lambda is a coroutine and captures nothing, so its body cannot reach into a closure that
    // is already gone when it resumes.
    const MediaBytesCache::Loader loader
        = []() -> QCoro::Task<MediaBytesCache::Bytes> { co_return QByteArray("bytes"); };
    run(mediaCache->get(QStringLiteral("m1"), QStringLiteral("thumb"), loader));
    // Without an entry in memory at this point, the check after logout would pass without proving
    // anything.
    ASSERT_TRUE(mediaCache->inMemory(QStringLiteral("m1"), QStringLiteral("thumb")));
    // Comes after the sign-in, which needs a running server, and before the logout, whose request
    // must find none.
    stopServer();
    EXPECT_THROW(run(api->logout(QString())), NetworkError) << "the transport failure still reaches the caller";
    EXPECT_FALSE(api->accessToken());
    EXPECT_FALSE(api->refreshToken());
    EXPECT_FALSE(mediaCache->inMemory(QStringLiteral("m1"), QStringLiteral("thumb")));
    // Logout clears the cache on disk as well as in memory, although its request failed.
    EXPECT_FALSE(QDir(mediaCache->directory()).exists());
}

TEST_F(AuthCallsTest, LogoutEndsTheSignInOnTheServer)
{
    const Session session = signIn();
    // The scripted answer stands in for the server's own logout handling, so this sign-in is never
    // ended there. The last check of the test relies on that.
    server->script({.method = "POST", .path = "/auth/logout", .status = 500, .body = "{}"});
    // A 500 does not throw, unlike the lost connection in the test above.
    run(api->logout(QString()));
    EXPECT_FALSE(api->accessToken()) << "a refused logout forgets the tokens too";

    const Session second = signIn();
    // Done after the second sign-in, so the next logout goes out with an access token that has
    // already expired.
    server->expireAccessTokens();
    run(api->logout(QString()));
    const auto logouts = server->requests("POST", "/auth/logout");
    ASSERT_EQ(logouts.size(), 2u);
    // Index 1 is the second logout. Its header shows the expired token being sent as it is, not
    // exchanged first.
    EXPECT_EQ(logouts[1].header("authorization"), "Bearer " + second.accessToken->toStdString());
    EXPECT_TRUE(server->requests("POST", "/auth/refresh").empty()) << "no refresh just to sign out";
    EXPECT_FALSE(server->tokenAccepted(second.refreshToken->toStdString()))
        << "an expired access token still ends its sign-in";
    EXPECT_TRUE(server->tokenAccepted(session.refreshToken->toStdString()))
        << "the first logout was refused, so its sign-in lives on at the server";
}

TEST_F(AuthCallsTest, RefreshFinishingAfterLogoutChangesNothing)
{
    signIn();
    // With the access token expired, the profile request gets a 401 and the client turns to its
    // refresh token.
    server->expireAccessTokens();
    // The server would refresh this sign-in even after the sign-out.
    server->script({.method = "POST",
        .path = "/auth/refresh",
        .status = 200,
        .body = server->signInAnswer(demoEmail),
        .delay = 300ms});
    int reportedAfterLogout = 0;
    bool loggedOut = false;
    // Counts only reports that arrive once the flag is set, so any made during the logout itself
    // are left out.
    api->onSessionChanged = [&](const Session &) { reportedAfterLogout += loggedOut ? 1 : 0; };

    // A call whose 401 starts a refresh, and a sign-out while that refresh runs.
    auto call = api->authedGet(api->endpoint(QStringLiteral("/me/profile")), QString());
    // Seeing the request in the log proves that the refresh has begun, while its answer is held
    // back for 300 ms, which is the gap the logout has to fit into. qWaitFor keeps the event loop
    // running so the pending call can advance, and gives up after 20000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->requests("POST", "/auth/refresh").empty(); }, 20000));
    run(api->logout(QString()));
    loggedOut = true;

    // Finishes the call begun before the logout. It must be awaited inside the test, and the
    // caller gets the original 401 back.
    EXPECT_EQ(run(std::move(call)).status, 401) << "the refreshed session is dropped, so no re-send";
    EXPECT_FALSE(api->accessToken());
    EXPECT_FALSE(api->refreshToken());
    EXPECT_EQ(reportedAfterLogout, 0);
    EXPECT_EQ(server->requests("GET", "/me/profile").size(), 1u);
}

TEST_F(AuthCallsTest, NewSignInReplacesBothTokens)
{
    const Session first = signIn();
    // There must be a refresh token to lose, or the final check would hold from the start.
    ASSERT_TRUE(api->refreshToken());
    const std::string answer = server->signInAnswer(demoEmail);
    boost::json::object withoutRefresh = boost::json::parse(answer).as_object();
    // Taking one key out of an answer built by the server keeps the rest valid, so the login
    // succeeds and differs only in having no refresh token.
    withoutRefresh.erase("refresh_token");
    server->script(
        {.method = "POST", .path = "/auth/login", .status = 200, .body = boost::json::serialize(withoutRefresh)});

    const Session second = run(api->login(QString::fromUtf8(demoEmail), QString::fromUtf8(demoPassword)));
    EXPECT_NE(api->accessToken(), first.accessToken);
    EXPECT_EQ(api->accessToken(), second.accessToken);
    EXPECT_FALSE(api->refreshToken()) << "the previous account's refresh token is not inherited";
}

TEST_F(AuthCallsTest, PasskeysEndInTheirFailureTextsOnThisDesktop)
{
    EXPECT_EQ(failureOf([&] { run(api->signInWithPasskey(QString::fromUtf8(demoEmail))); }), "Passkey sign-in failed.");
    EXPECT_EQ(server->requests("POST", "/auth/passkeys/login/options").size(), 1u);
    // The options request is logged under a longer path and does not count here, so this lookup
    // goes by the whole path, not by its beginning.
    EXPECT_TRUE(server->requests("POST", "/auth/passkeys/login").empty()) << "no authenticator, no credential";

    signIn();
    EXPECT_EQ(failureOf([&] { run(api->addPasskey(QString(), QStringLiteral("This PC"))); }),
        "A passkey could not be created.");
    EXPECT_TRUE(server->requests("POST", "/auth/passkeys/register").empty());

    // When the options call itself fails, the text differs from the one for a failure after the
    // options have arrived. The register calls below make the same distinction.
    server->script({.method = "POST", .path = "/auth/passkeys/login/options", .status = 503, .body = "{}"});
    EXPECT_EQ(failureOf([&] { run(api->signInWithPasskey()); }), "Passkey sign-in is not available right now.");
    server->script({.method = "POST", .path = "/auth/passkeys/register/options", .status = 500, .body = "{}"});
    EXPECT_EQ(failureOf([&] { run(api->addPasskey(QString(), QStringLiteral("This PC"))); }),
        "Passkey could not be prepared.");
}
