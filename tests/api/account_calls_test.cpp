// Account calls under /me against the local API server.

#include "api/api_exception.h"
#include "api/failures.h"
#include "crypto.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>

#include <gtest/gtest.h>

namespace {

// The current six-digit code of an authenticator app for a base32 secret.
QString totpNow(const QByteArray &key)
{
    // Time-based codes count whole 30 second steps since the epoch: second 59 is in step 1, second
    // 60 in step 2.
    const quint64 step = quint64(QDateTime::currentSecsSinceEpoch() / 30);
    QByteArray counter(8, 0);
    // The counter is hashed as eight bytes with the highest first, so the lowest byte of the step
    // lands at index 7.
    for (int i = 0; i < 8; ++i)
        counter[7 - i] = char((step >> (8 * i)) & 0xff);
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    // The low four bits of the last byte choose where the code is read. The offset is at most 15,
    // so the four bytes end at index 18 at the latest, inside the 20 bytes of a SHA-1 result.
    const int offset = mac.at(mac.size() - 1) & 0x0f;
    // The top bit is masked off, which leaves a 31 bit value. The casts to uchar stop bytes above
    // 0x7f from being sign-extended into the higher bits.
    const quint32 value = (quint32(uchar(mac[offset]) & 0x7f) << 24) | (quint32(uchar(mac[offset + 1])) << 16)
        | (quint32(uchar(mac[offset + 2])) << 8) | quint32(uchar(mac[offset + 3]));
    // Leading zeros belong to the code: a remainder of 1234 becomes "001234".
    return QStringLiteral("%1").arg(value % 1000000, 6, 10, QLatin1Char('0'));
}

} // namespace

// Adds a picture to the signed-in fixture. Tests that need an answer the real local server would
// not give script it for one method and path; the others let the server answer by itself and then
// look at its request log.
class AccountCallsTest : public SignedInServerTest
{
protected:
    QByteArray png() const { return QByteArray::fromStdString(localapi::avatarPng(24, 0x336699)); }
};

// An avatar takes two requests: the upload stores the file, then the link names its media id in
// the profile. The quotes in the file name check that such a name does not upset the upload.
TEST_F(AccountCallsTest, AvatarUploadsLinksAndReadsBack)
{
    const QByteArray bytes = png();
    const ProfileMe profile
        = run(api->uploadAvatar(token, bytes, QStringLiteral("image/png"), QStringLiteral("me \"new\".png")));

    const auto uploads = server->requests("POST", "/media/upload");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].header("authorization"), "Bearer " + token.toStdString());
    const auto links = server->requests("POST", "/me/profile/avatar");
    ASSERT_EQ(links.size(), 1u);
    ASSERT_TRUE(profile.avatarMediaId.has_value());
    EXPECT_EQ(jsonBodyOf(links[0]).at("media_id").as_string(), profile.avatarMediaId->toStdString());
    EXPECT_EQ(profile.avatarBytes, bytes) << "the server stored the whole file";
    // A later profile read names the new photo.
    EXPECT_EQ(run(api->getProfile(token)).avatarMediaId, profile.avatarMediaId);
}

// The scripted link answer names no photo, so the bytes in the returned profile can only be the
// ones that were sent.
TEST_F(AccountCallsTest, AvatarLinkAnswerWithoutPhotoKeepsTheUploadedBytes)
{
    server->script({.method = "POST", .path = "/me/profile/avatar", .status = 200, .body = R"({"first_name":"Demo"})"});
    const QByteArray bytes = png();
    const ProfileMe profile
        = run(api->uploadAvatar(token, bytes, QStringLiteral("image/png"), QStringLiteral("a.png")));
    EXPECT_EQ(profile.avatarBytes, bytes);
    EXPECT_EQ(profile.firstName, QStringLiteral("Demo"));
}

// The quota text is chosen by status 413 or by the storage code, whether that stands as plain
// detail or inside an object. A 429 without a waiting time counts as 3600 seconds, and one that
// gives 30 is told as 30.
TEST_F(AccountCallsTest, AvatarUploadRefusalsGiveTheirTextsAndLinkNothing)
{
    const QString quota = UiCopy::t("errQuota");
    const struct
    {
        int status;
        const char *body;
        QString text;
    } cases[] = {
        {413, R"({"detail":"Payload too large"})", quota},
        {400, R"({"detail":{"code":"storage_quota_exceeded"}})", quota},
        {403, R"({"detail":"storage_quota_exceeded"})", quota},
        {429, "{}", rateLimitWaitMessage(3600)},
        {429, R"({"retry_after_s":30})", rateLimitWaitMessage(30)},
        {500, "<html>down</html>", UiCopy::t("errAvatarUpload")},
    };
    for (const auto &c : cases) {
        // Without this, the requests of earlier cases would still be in the log when the check
        // below looks for a link.
        server->clearLog();
        server->script({.method = "POST", .path = "/media/upload", .status = c.status, .body = c.body});
        EXPECT_EQ(
            failureText(api->uploadAvatar(token, png(), QStringLiteral("image/png"), QStringLiteral("a.png"))), c.text)
            << c.status << " " << c.body;
        EXPECT_TRUE(server->requests("POST", "/me/profile/avatar").empty()) << c.status;
    }
}

// Here the refusal comes from the server's own quota check instead of a script: the limit is set
// to 64 bytes, less than the picture needs.
TEST_F(AccountCallsTest, AvatarOverTheRealQuotaGivesTheStorageText)
{
    server->exec("UPDATE users SET storage_limit_bytes = 64");
    EXPECT_EQ(failureText(api->uploadAvatar(token, png(), QStringLiteral("image/png"), QStringLiteral("a.png"))),
        UiCopy::t("errQuota"));
    // The upload did reach the server, so the text stems from its answer, and no link was tried
    // after it.
    EXPECT_EQ(server->requests("POST", "/media/upload").size(), 1u);
    EXPECT_TRUE(server->requests("POST", "/me/profile/avatar").empty());
}

// The first upload meets an expired token, the client refreshes once and sends the upload again.
// The second request must carry the file from its start, not what was left after the first.
TEST_F(AccountCallsTest, AvatarResentAfterRefreshCarriesTheWholeFile)
{
    server->expireAccessTokens();
    const QByteArray bytes = png();
    const ProfileMe profile
        = run(api->uploadAvatar(token, bytes, QStringLiteral("image/png"), QStringLiteral("a.png")));
    EXPECT_EQ(server->requests("POST", "/media/upload").size(), 2u);
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    ASSERT_TRUE(profile.avatarMediaId.has_value());
    // With the cache emptied, the bytes compared below have to come from the server.
    mediaCache->clear();
    EXPECT_EQ(run(api->getMediaBytes(token, *profile.avatarMediaId, QStringLiteral("full"))), bytes);
}

// The upload itself succeeds here and only the link fails, which has a text of its own, different
// from that of a failed upload.
TEST_F(AccountCallsTest, AvatarLinkRefusedGivesTheLinkText)
{
    server->script({.method = "POST", .path = "/me/profile/avatar", .status = 404, .body = "{}"});
    EXPECT_EQ(failureText(api->uploadAvatar(token, png(), QStringLiteral("image/png"), QStringLiteral("a.png"))),
        UiCopy::t("errAvatar"));
}

// The types are empty, without a subtype, with a line break that would begin another header, and
// with a parameter. Each must throw before a request is made, so the log is still empty after all
// four.
TEST_F(AccountCallsTest, UploadWithAMalformedContentTypeSendsNothing)
{
    for (const char *type : {"", "image", "image/png\r\nX-Evil: 1", "image/png; q=1"}) {
        EXPECT_THROW(run(api->uploadAvatar(token, png(), QString::fromUtf8(type), QStringLiteral("a.png"))),
            std::invalid_argument)
            << type;
    }
    EXPECT_TRUE(server->requestLog().empty());
}

// The text depends on the detail as well as the status. A 409 means a taken address only when its
// detail says so, and a 429 asks for a wait unless the detail says the address is already the
// user's. "Already In Use" in capitals stands beside its code to cover the object form of the
// detail.
TEST_F(AccountCallsTest, EmailChangeFailureTexts)
{
    const struct
    {
        int status;
        const char *body;
        const char *key;
    } cases[] = {
        {400, R"({"detail":"Current password is incorrect"})", "errCurrentPassword"},
        {400, R"({"detail":{"code":"email_taken","message":"This address is Already In Use"}})", "errEmailInUse"},
        {409, R"({"detail":"Email address already in use"})", "errEmailInUse"},
        {409, R"({"detail":"conflict"})", "errEmailChange"},
        {400, R"({"detail":"That is already your email"})", "snackEmailUnchanged"},
        {422, R"({"detail":"Enter a valid email address"})", "errValidEmail"},
        {429, R"({"detail":"That is already your email"})", "snackEmailUnchanged"},
        {429, R"({"detail":"slow down"})", "errEmailWait"},
        {404, R"({"detail":"Not found"})", "errEmailChange"},
        {500, "<html>Internal error</html>", "errEmailChange"},
    };
    for (const auto &c : cases) {
        server->script({.method = "POST", .path = "/me/email", .status = c.status, .body = c.body});
        EXPECT_EQ(failureText(api->changeEmail(token, QStringLiteral("pw"), QStringLiteral("new@example.test"))),
            UiCopy::t(c.key))
            << c.status << " " << c.body;
    }
}

// The refusals come first, while the demo account still has no pending change; the accepted change
// then shows what a good answer holds.
TEST_F(AccountCallsTest, EmailChangeAgainstTheServer)
{
    server->createUser("taken@example.test", "another password");
    const QString password = QString::fromLatin1(demoPassword);
    EXPECT_EQ(failureText(api->changeEmail(token, QStringLiteral("wrong"), QStringLiteral("new@example.test"))),
        UiCopy::t("errCurrentPassword"));
    EXPECT_EQ(failureText(api->changeEmail(token, password, QStringLiteral("taken@example.test"))),
        UiCopy::t("errEmailInUse"));
    EXPECT_EQ(
        failureText(api->changeEmail(token, password, QStringLiteral("not-an-address"))), UiCopy::t("errValidEmail"));

    const EmailChange change = run(api->changeEmail(token, password, QStringLiteral("new@example.test")));
    // The old address stays in force and the new one is only pending until it is confirmed.
    EXPECT_EQ(change.email, QString::fromLatin1(demoEmail)) << "the address changes once confirmed";
    EXPECT_TRUE(change.emailVerified);
    EXPECT_EQ(change.pendingEmail, QStringLiteral("new@example.test"));
    // The refused attempts are in the log too, so the accepted request is the last one.
    const auto sent = jsonBodyOf(server->requests("POST", "/me/email").back());
    EXPECT_EQ(sent.at("email").as_string(), "new@example.test");
    EXPECT_EQ(sent.at("current_password").as_string(), demoPassword);

    // Reading the state afterwards still gives the old, verified address.
    EXPECT_EQ(run(api->meEmailState(token)), (EmailState{QString::fromLatin1(demoEmail), true}));
}

// The answer names no address, so both fields take the one that was asked for. The text "true" is
// not the boolean, so the address does not count as verified.
TEST_F(AccountCallsTest, EmailChangeAnswerWithoutUserFallsBackToTheNewAddress)
{
    server->script({.method = "POST", .path = "/me/email", .status = 200, .body = R"({"email_verified":"true"})"});
    const EmailChange change = run(api->changeEmail(token, QStringLiteral("pw"), QStringLiteral("new@example.test")));
    EXPECT_EQ(change.email, QStringLiteral("new@example.test"));
    EXPECT_EQ(change.pendingEmail, QStringLiteral("new@example.test"));
    EXPECT_FALSE(change.emailVerified);
}

// A server error, a body that is not JSON, a JSON array and a refused sign-in all give the default
// state instead of an exception.
TEST_F(AccountCallsTest, EmailStateIsNeutralForAnyOtherAnswer)
{
    for (const auto &[status, body] : {std::pair{500, "{}"}, {200, "not json"}, {200, "[1]"}, {401, "{}"}}) {
        // Two answers are needed for the 401 case, because the client refreshes its token and asks
        // again. In the other cases one may be left over.
        server->script({.method = "GET", .path = "/me", .status = status, .body = body, .times = 2});
        EXPECT_EQ(run(api->meEmailState(token)), EmailState{}) << status << " " << body;
        // Removes an unused second answer, which would otherwise be served to the next case.
        server->clearScripts();
    }
}

// The refusals run before the change and must leave the password as it was, or the first accepted
// change would fail on its current password.
TEST_F(AccountCallsTest, PasswordChangeAgainstTheServer)
{
    const QString current = QString::fromLatin1(demoPassword);
    const struct
    {
        QString current;
        QString next;
        const char *key;
    } refusals[] = {
        {QStringLiteral("wrong"), QStringLiteral("a fine new password"), "errCurrentPassword"},
        {current, QStringLiteral("short"), "errPasswordShort"},
        {current, QStringLiteral("Password123"), "errPasswordCommon"},
    };
    for (const auto &r : refusals)
        EXPECT_EQ(failureText(api->changePassword(token, r.current, r.next)), UiCopy::t(r.key)) << r.key;

    run(api->changePassword(token, current, QStringLiteral("a fine new password")));
    // The new password is the current one now.
    run(api->changePassword(token, QStringLiteral("a fine new password"), QStringLiteral("and another one")));

    // A failure that fits none of the known refusals gets the general text.
    server->script({.method = "POST", .path = "/me/password", .status = 500, .body = "oops"});
    EXPECT_EQ(failureText(api->changePassword(token, current, QStringLiteral("whatever it is"))),
        UiCopy::t("errPasswordChange"));
}

// The rows are put straight into the database, so the test needs neither a provider sign-in nor a
// passkey registration.
TEST_F(AccountCallsTest, SignInMethodsListUnlinkAndDelete)
{
    const std::string id = server->userId(demoEmail);
    server->exec("INSERT INTO auth_identities(user_id, provider, created_at) VALUES ('" + id + "', 'google', 1)");
    // The slash in the id checks that the client escapes it in the request path; the NULL name
    // checks the default name "Passkey".
    server->exec("INSERT INTO passkeys(id, user_id, name, created_at) VALUES ('pk/1', '" + id + "', NULL, 1)");

    AuthMethods methods = run(api->authMethods(token));
    EXPECT_TRUE(methods.password);
    ASSERT_EQ(methods.identities.size(), 1u);
    EXPECT_EQ(methods.identities[0].provider, QStringLiteral("google"));
    ASSERT_EQ(methods.passkeys.size(), 1u);
    EXPECT_EQ(methods.passkeys[0].id, QStringLiteral("pk/1"));
    EXPECT_EQ(methods.passkeys[0].name, QStringLiteral("Passkey"));

    run(api->unlinkOidc(token, QStringLiteral("google")));
    run(api->deletePasskey(token, QStringLiteral("pk/1")));
    // The list is read again, since the removals return nothing that would show their effect.
    methods = run(api->authMethods(token));
    EXPECT_TRUE(methods.identities.empty());
    EXPECT_TRUE(methods.passkeys.empty());

    // Removing the same entries a second time is reported as a failure, not taken as already done.
    EXPECT_EQ(failureText(api->unlinkOidc(token, QStringLiteral("google"))), UiCopy::t("errUnlink"));
    EXPECT_EQ(failureText(api->deletePasskey(token, QStringLiteral("pk/1"))), UiCopy::t("errPasskeyDelete"));
    // Only 204 counts as removed.
    server->script({.method = "DELETE", .path = "/me/auth-methods/oidc/microsoft", .status = 200, .body = "{}"});
    EXPECT_EQ(failureText(api->unlinkOidc(token, QStringLiteral("microsoft"))), UiCopy::t("errUnlink"));
}

// Missing fields are read as no password and empty lists, but a passkey without an id is an error.
TEST_F(AccountCallsTest, SignInMethodsAnswers)
{
    server->script({.method = "GET", .path = "/me/auth-methods", .status = 200, .body = "{}"});
    const AuthMethods empty = run(api->authMethods(token));
    EXPECT_FALSE(empty.password);
    EXPECT_TRUE(empty.identities.empty());
    EXPECT_TRUE(empty.passkeys.empty());

    server->script({.method = "GET",
        .path = "/me/auth-methods",
        .status = 200,
        .body = R"({"password":"yes","passkeys":[{"id":7,"name":"Laptop"},3]})"});
    // "yes" is not the boolean true, so no password is reported. The number 7 becomes the id "7",
    // and the bare 3 in the list is skipped, which leaves one passkey.
    const AuthMethods odd = run(api->authMethods(token));
    EXPECT_FALSE(odd.password);
    ASSERT_EQ(odd.passkeys.size(), 1u);
    EXPECT_EQ(odd.passkeys[0].id, QStringLiteral("7"));
    EXPECT_EQ(odd.passkeys[0].name, QStringLiteral("Laptop"));

    server->script(
        {.method = "GET", .path = "/me/auth-methods", .status = 200, .body = R"({"passkeys":[{"name":"x"}]})"});
    // This is a type error from reading the answer, not a refusal with a text for the user.
    EXPECT_THROW(run(api->authMethods(token)), json::JsonTypeError) << "a passkey needs its id";

    server->script({.method = "GET", .path = "/me/auth-methods", .status = 503, .body = "{}"});
    EXPECT_EQ(failureText(api->authMethods(token)), UiCopy::t("errMethodsLoad"));
}

// The server's current version is raised to 2 first, so accepting version 1 is out of date and
// accepting 2 succeeds.
TEST_F(AccountCallsTest, TermsAcceptance)
{
    server->exec("UPDATE config SET value = '2' WHERE key = 'terms_current_version'");
    EXPECT_EQ(failureText(api->acceptTerms(token, 1)), UiCopy::t("errTermsUpdated"));

    const Session session = run(api->acceptTerms(token, 2));
    EXPECT_TRUE(session.termsOk);
    EXPECT_EQ(session.termsCurrentVersion, 2);
    // Without a refresh, the session keeps the token the caller passed in.
    EXPECT_EQ(session.accessToken, token);
    EXPECT_EQ(session.refreshToken, api->refreshToken());
    EXPECT_EQ(jsonBodyOf(server->requests("POST", "/me/terms").back()).at("version").as_int64(), 2);

    server->script({.method = "POST", .path = "/me/terms", .status = 500, .body = "{}"});
    EXPECT_EQ(failureText(api->acceptTerms(token, 2)), UiCopy::t("errTermsSave"));
}

// The expired token is refreshed during the call. The returned session must hold the new token,
// because a caller that stored the old one would go on with an expired token.
TEST_F(AccountCallsTest, TermsAcceptedAfterARefreshCarryTheNewToken)
{
    server->expireAccessTokens();
    const Session session = run(api->acceptTerms(token, 1));
    EXPECT_NE(session.accessToken, token);
    EXPECT_EQ(session.accessToken, api->accessToken());
}

TEST_F(AccountCallsTest, ExportComesBackByteForByte)
{
    const QByteArray archive = run(api->exportMe(token));
    EXPECT_TRUE(archive.startsWith("PK\x03\x04")) << "a zip archive";
    // File names stand uncompressed in a zip archive, so a plain search of the bytes finds them.
    EXPECT_TRUE(archive.contains("account.json"));

    // The length is given because the first byte is zero: built from a plain C string, the body
    // would be empty. The byte 0xff is not valid UTF-8 and shows that nothing is decoded as text.
    server->script({.method = "GET", .path = "/me/export", .status = 200, .body = std::string("\x00\x01\xff", 3)});
    EXPECT_EQ(run(api->exportMe(token)), QByteArray("\x00\x01\xff", 3));

    // A 202 is a success status, yet it brings no archive, so the client treats it as a failed
    // download.
    server->script({.method = "GET", .path = "/me/export", .status = 202, .body = "{}"});
    EXPECT_EQ(failureText(api->exportMe(token)), UiCopy::t("errExportDl"));
}

// The account is deleted last; the two failures before it need the account to be there still.
TEST_F(AccountCallsTest, AccountDeletion)
{
    EXPECT_EQ(
        failureText(api->deleteAccount(token, QString(), QStringLiteral("wrong"))), UiCopy::t("errAccountDelete"));
    auto sent = server->requests("DELETE", "/me");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("content-type"), "application/json");
    // The whole body is compared as text, which also fixes the order of its fields.
    EXPECT_EQ(sent[0].body, R"({"password":"wrong","confirm":"DELETE"})") << "no empty authenticator code";

    server->script({.method = "DELETE", .path = "/me", .status = 500, .body = "{}"});
    EXPECT_EQ(failureText(api->deleteAccount(token, QStringLiteral("123456"), QStringLiteral("pw"))),
        UiCopy::t("errAccountDelete"));
    // With a code given, the field is sent. The last request is read because the first attempt is
    // in the log as well.
    EXPECT_EQ(jsonBodyOf(server->requests("DELETE", "/me").back()).at("mfa_code").as_string(), "123456");

    run(api->deleteAccount(token, QString(), QString::fromLatin1(demoPassword)));
    // Looking up the id of a user who no longer exists throws, which proves the deletion in the
    // database.
    EXPECT_THROW(server->userId(demoEmail), std::runtime_error);
}

// The right password is not enough once two-factor is on: a missing code and a wrong one are both
// refused.
TEST_F(AccountCallsTest, DeletingAnAccountWithTwoFactorNeedsItsCode)
{
    // "12345678901234567890" in base32.
    server->exec("UPDATE users SET mfa_enabled = 1, mfa_secret = 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ'");
    const QString password = QString::fromLatin1(demoPassword);
    EXPECT_EQ(failureText(api->deleteAccount(token, QString(), password)), UiCopy::t("errAccountDelete"));
    // The letter makes sure this is no valid code, whereas six plain digits could by chance be the
    // current one.
    EXPECT_EQ(
        failureText(api->deleteAccount(token, QStringLiteral("000000x"), password)), UiCopy::t("errAccountDelete"));
    EXPECT_NO_THROW(server->userId(demoEmail));
    // totpNow takes the raw key, not its base32 form. The code is computed just before it is sent,
    // as it changes every 30 seconds.
    run(api->deleteAccount(token, totpNow("12345678901234567890"), password));
    EXPECT_THROW(server->userId(demoEmail), std::runtime_error);
}

// The client checks the address in the answer before handing it on. First the real server's
// address is used, then scripted addresses try the rule for scheme, host and port.
TEST_F(AccountCallsTest, HelpAccessLeadsOnlyToTheService)
{
    const QUrl url = run(api->mintHelpAccess(token, QStringLiteral("de")));
    // Scheme, host and port are compared with the server's own; the path and the session part are
    // left out.
    EXPECT_EQ(QStringLiteral("%1://%2:%3").arg(url.scheme(), url.host()).arg(url.port()),
        QString::fromStdString(server->baseUrl()));
    EXPECT_EQ(server->requests("POST", "/me/help-access").back().query, "lang=de");
    // The address signs in once.
    HttpClient browser;
    EXPECT_EQ(run(browser.send({.url = url})).status, 200);
    EXPECT_EQ(run(browser.send({.url = url})).status, 403);

    // Without a language the query is left out altogether, not sent as an empty value.
    run(api->mintHelpAccess(token, QString()));
    const auto sent = server->requests("POST", "/me/help-access").back();
    EXPECT_EQ(sent.query, "");
    EXPECT_EQ(sent.body, "");

    const struct
    {
        const char *url;
        bool accepted;
    } cases[] = {
        {"  https://app.kestrovane.com/help?session=abc  ", true},
        {"https://kestrovane.com/help", true},
        {"/help?session=abc", false},
        {"help", false},
        {"http://app.kestrovane.com/help", false},
        {"https://evil.example/help", false},
        {"https://kestrovane.com.evil.example/help", false},
        {"https://kestrovane.com@evil.example/help", false},
        {"https://app.kestrovane.com:8443/help", false},
        {"javascript:alert(1)", false},
    };
    for (const auto &c : cases) {
        boost::json::object answer;
        // Building the answer as an object lets the serializer escape whatever the address
        // contains.
        answer["url"] = c.url;
        server->script(
            {.method = "POST", .path = "/me/help-access", .status = 200, .body = boost::json::serialize(answer)});
        if (c.accepted) {
            EXPECT_EQ(run(api->mintHelpAccess(token, QStringLiteral("en"))), QUrl(QString::fromUtf8(c.url).trimmed()))
                << c.url;
        } else {
            // The refusal never repeats the address.
            EXPECT_EQ(failureText(api->mintHelpAccess(token, QStringLiteral("en"))), UiCopy::t("errorServer")) << c.url;
        }
    }
    // An answer without an address, without JSON or with a number as the address gets the same
    // text as a server error.
    for (const auto &[status, body] : {std::pair{200, "{}"}, {200, "nonsense"}, {200, R"({"url":5})"}, {500, "{}"}}) {
        server->script({.method = "POST", .path = "/me/help-access", .status = status, .body = body});
        EXPECT_EQ(failureText(api->mintHelpAccess(token, QStringLiteral("en"))), UiCopy::t("errorServer")) << body;
    }
}

// Both conditions must hold: status 200 and an object whose field is the boolean true. The text
// "true", the number 1 and a bare true all count as not configured, and so does a right body with
// status 500.
TEST_F(AccountCallsTest, PushStatusIsTrueOnlyForAnExactTrue)
{
    EXPECT_FALSE(run(api->pushConfigured(token))) << "the local server has no push service";
    const struct
    {
        int status;
        const char *body;
        bool configured;
    } cases[] = {
        {200, R"({"configured":true})", true},
        {200, R"({"configured":"true"})", false},
        {200, R"({"configured":1})", false},
        {200, "true", false},
        {500, R"({"configured":true})", false},
        {200, "not json", false},
    };
    for (const auto &c : cases) {
        server->script({.method = "GET", .path = "/me/push-status", .status = c.status, .body = c.body});
        EXPECT_EQ(run(api->pushConfigured(token)), c.configured) << c.status << " " << c.body;
    }
}

// The first call checks what is sent; the others check that neither a server error nor a failed
// connection reaches the caller.
TEST_F(AccountCallsTest, HeartbeatNeverFails)
{
    run(api->pingActivity(token, QStringLiteral("globe"), QStringLiteral("linux")));
    const auto sent = server->requests("POST", "/me/activity/heartbeat");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"area":"globe","platform":"linux"})");

    server->script({.method = "POST", .path = "/me/activity/heartbeat", .status = 500, .body = "{}"});
    EXPECT_NO_THROW(run(api->pingActivity(token, QStringLiteral("globe"), QStringLiteral("linux"))));
    // This comes last, since the client no longer points at the local server afterwards.
    api->setBaseUrl(QStringLiteral("http://127.0.0.1:1")); // nothing listens there
    EXPECT_NO_THROW(run(api->pingActivity(token, QStringLiteral("globe"), QStringLiteral("linux"))));
}
