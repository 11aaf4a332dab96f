// Sign-in and account-security calls under "/auth/".

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/media_bytes_cache.h"
#include "api/video_file_cache.h"
#include "auth/browser_sign_in.h"
#include "auth/passkey_bridge.h"
#include "l10n/ui_copy.h"

using namespace std::chrono_literals;

namespace {

// Seconds to name in the wait message when a 429 answer gives no usable time of its own.
constexpr int kSignInRetryDefault = 60;
constexpr int kRegisterRetryDefault = 3600;

// Takes the key of a UiCopy text and leaves the exception's status unset. Being noreturn, it may
// end a switch case or a coroutine branch without a break or co_return after it.
[[noreturn]] void fail(const char *key)
{
    throw ApiException(UiCopy::t(key));
}

// The server's own wait wins: an answer naming 30 seconds gives a message for 30, and one naming
// none gives the caller's fallback.
[[noreturn]] void failRateLimited(const HttpResponse &response, int fallbackSeconds)
{
    throw ApiException(rateLimitWaitMessage(retryAfterSeconds(response).value_or(fallbackSeconds)));
}

// The wrapping calls show a text for every failure: their own exceptions and
// the two that ask for more pass, anything else is humanised.
[[noreturn]] void rethrowForSignIn(std::exception_ptr error)
{
    // Rethrowing is how an exception_ptr is sorted by type. The bare throws below pass the same
    // exception object on, so its text, status and type survive; the catch-all must stay last.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &) {
        throw;
    } catch (const MfaRequiredException &) {
        throw;
    } catch (const EmailVerificationRequiredException &) {
        throw;
    } catch (...) {
        throw ApiException(humanizeSignInError(std::current_exception()));
    }
}

QByteArray body(const boost::json::object &object)
{
    return json::serialize(object);
}

// An empty value leaves its key out, so the server sees no such member rather than an empty
// string.
void putIfNonEmpty(boost::json::object &object, std::string_view key, const QString &value)
{
    if (!value.isEmpty())
        object[key] = json::toJsonString(value);
}

// Lower-cased so that the callers' fragments match whatever the server's capitals; the fragments
// themselves must therefore be written in lower case.
QString lowerDetail(const QByteArray &responseBody)
{
    return json::jsonDetail(responseBody).toLower();
}

// The detail is looked at before the status, and the first match wins. A 422 whose detail says "at
// least 10" gives errPasswordShort; a 422 with none of the known fragments gives errRegister422.
// Moving the status tests up would hide the more exact texts.
QString registerErrorMessage(int status, const QByteArray &responseBody)
{
    const QString detail = lowerDetail(responseBody);
    if (detail.contains(QLatin1String("at least 10")))
        return UiCopy::t("errPasswordShort");
    if (detail.contains(QLatin1String("common")))
        return UiCopy::t("errPasswordCommon");
    if (detail.contains(QLatin1String("terms")))
        return UiCopy::t("errTerms");
    if (status == 409 || detail.contains(QLatin1String("could not create")))
        return UiCopy::t("errRegisterConflict");
    if (status == 422)
        return UiCopy::t("errRegister422");
    return UiCopy::t("errRegister");
}

// Beyond the two complaints about the new password, every refusal gets the text errResetInvalid.
QString passwordResetError(const QByteArray &responseBody)
{
    const QString detail = lowerDetail(responseBody);
    if (detail.contains(QLatin1String("at least 10")))
        return UiCopy::t("errPasswordShort");
    if (detail.contains(QLatin1String("common")))
        return UiCopy::t("errPasswordCommon");
    return UiCopy::t("errResetInvalid");
}

// Both status and detail must match, and the detail to the letter, unlike the lower-cased search
// above. Other 403 answers fall through to the caller's general failure text.
bool isMfaRequired(const HttpResponse &response)
{
    return response.status == 403 && json::jsonDetail(response.body) == QLatin1String("MFA required");
}

// A recovery code that arrives as a number is kept in its text form.
QString textForm(const boost::json::value &value)
{
    // Strings are taken out directly, since serializing one would put JSON quotes around the code.
    // Whole numbers reach the last line and come out as their digits: 12345678 becomes "12345678".
    if (value.is_string())
        return json::toQString(value.get_string());
    if (value.is_double())
        return QString::number(value.get_double());
    return QString::fromUtf8(json::serialize(value));
}

} // namespace

QCoro::Task<AuthChallenge> HttpKestrovaneApi::authChallenge()
{
    const HttpResponse response = co_await plainGet(endpoint(QStringLiteral("/auth/challenge")));
    // A refused question is not an error here: the caller gets a default AuthChallenge. The
    // request itself stands outside the try, so what plainGet throws still reaches the caller.
    if (response.status != 200)
        co_return AuthChallenge{};
    try {
        co_return AuthChallenge::fromJson(json::parse(response.body));
    } catch (const json::JsonTypeError &) {
        co_return AuthChallenge{}; // an unreadable answer offers the usual methods
    }
}

// MfaRequiredException and EmailVerificationRequiredException are answers to act on rather than
// texts to show. After the first, the call can be made again with mfaCode filled in, which adds
// mfa_code to the same request.
QCoro::Task<Session> HttpKestrovaneApi::login(QString email, QString password, QString mfaCode)
{
    try {
        boost::json::object request;
        request["email"] = json::toJsonString(email);
        request["password"] = json::toJsonString(password);
        putIfNonEmpty(request, "mfa_code", mfaCode);
        const HttpResponse response = co_await plainPost(endpoint(QStringLiteral("/auth/login")), body(request));
        // No case needs a break: each ends in co_return, a throw or a noreturn call. A new case
        // that merely falls out of its block would run into the next one.
        switch (response.status) {
        case 200:
            // Awaited inside the try, so that a failure while completing the sign-in is also
            // turned into a text by rethrowForSignIn.
            co_return co_await completeSignIn(response.body);
        case 401:
            fail("errBadCredentials");
        case 403: {
            // A 403 has several meanings, told apart by the exact detail text. An unknown detail
            // reads as bad credentials, the same as a 401.
            const QString detail = json::jsonDetail(response.body);
            if (detail == QLatin1String("MFA required"))
                throw MfaRequiredException();
            if (detail == QLatin1String("Email verification required"))
                throw EmailVerificationRequiredException();
            if (detail == QLatin1String("Account is disabled"))
                fail("errAccountDisabled");
            fail("errBadCredentials");
        }
        case 429:
            failRateLimited(response, kSignInRetryDefault);
        default:
            fail("errLoginLater");
        }
    } catch (...) {
        // C++ allows no co_await inside a handler, so the sorting of errors has to stay an
        // ordinary function that does not suspend.
        rethrowForSignIn(std::current_exception());
    }
}

QCoro::Task<void> HttpKestrovaneApi::registerAccount(
    QString email, QString password, QString joinToken, int termsVersion)
{
    try {
        boost::json::object request;
        request["email"] = json::toJsonString(email);
        request["password"] = json::toJsonString(password);
        request["terms_version"] = termsVersion;
        putIfNonEmpty(request, "join_token", joinToken);
        const HttpResponse response = co_await plainPost(endpoint(QStringLiteral("/auth/register")), body(request));
        // Only 201 counts as registered; any other status, 200 included, ends in an exception.
        if (response.status == 201)
            co_return;
        // Tested before the general message, because registerErrorMessage knows nothing of waiting
        // times.
        if (response.status == 429)
            failRateLimited(response, kRegisterRetryDefault);
        throw ApiException(registerErrorMessage(response.status, response.body));
    } catch (...) {
        rethrowForSignIn(std::current_exception());
    }
}

QCoro::Task<void> HttpKestrovaneApi::verifyEmail(QString token)
{
    boost::json::object request;
    request["token"] = json::toJsonString(token);
    const HttpResponse response = co_await plainPost(endpoint(QStringLiteral("/auth/verify-email")), body(request));
    // Thrown directly instead of through fail, so that the status travels along and the caller can
    // read it from ApiException::status(). There is no wrapping here: other exceptions arrive with
    // their own type.
    if (response.status != 200)
        throw ApiException(UiCopy::t("errConfirmFailed"), response.status);
}

QCoro::Task<void> HttpKestrovaneApi::resendVerification(QString email)
{
    // An address of nothing but spaces fails here, before any request is made; otherwise the
    // trimmed form is what gets sent.
    const QString address = email.trimmed();
    if (address.isEmpty())
        fail("errVerifyMail");
    boost::json::object request;
    request["email"] = json::toJsonString(address);
    const HttpResponse response
        = co_await plainPost(endpoint(QStringLiteral("/auth/verify-email/resend")), body(request));
    if (response.status != 200 && response.status != 204)
        fail("errVerifyMail");
}

QCoro::Task<void> HttpKestrovaneApi::requestMagicLink(QString email)
{
    try {
        boost::json::object request;
        request["email"] = json::toJsonString(email);
        const HttpResponse response
            = co_await plainPost(endpoint(QStringLiteral("/auth/magic-link/request")), body(request));
        // Both statuses mean success and the body is not read, so the caller learns no more than
        // that the request was accepted.
        if (response.status == 200 || response.status == 204)
            co_return;
        if (response.status == 429)
            failRateLimited(response, kSignInRetryDefault);
        fail("errMagicSend");
    } catch (...) {
        rethrowForSignIn(std::current_exception());
    }
}

// Follows the same pattern as login with a token in place of address and password, and ends in the
// same completeSignIn. When MfaRequiredException comes back, the call is repeated with the token
// and the code together.
QCoro::Task<Session> HttpKestrovaneApi::consumeMagicLink(QString token, QString mfaCode)
{
    try {
        boost::json::object request;
        request["token"] = json::toJsonString(token);
        putIfNonEmpty(request, "mfa_code", mfaCode);
        const HttpResponse response
            = co_await plainPost(endpoint(QStringLiteral("/auth/magic-link/consume")), body(request));
        switch (response.status) {
        case 200:
            co_return co_await completeSignIn(response.body);
        // These two share one text, apart from the errLoginCode that covers other failures. A 403
        // with an unknown detail also ends in errLoginCode here, where login would answer
        // errBadCredentials.
        case 400:
        case 422:
            fail("errMagicInvalid");
        case 403: {
            const QString detail = json::jsonDetail(response.body);
            if (detail == QLatin1String("MFA required"))
                throw MfaRequiredException();
            if (detail == QLatin1String("Account is disabled"))
                fail("errAccountDisabled");
            fail("errLoginCode");
        }
        case 429:
            failRateLimited(response, kSignInRetryDefault);
        default:
            fail("errLoginCode");
        }
    } catch (...) {
        rethrowForSignIn(std::current_exception());
    }
}

QCoro::Task<void> HttpKestrovaneApi::requestPasswordReset(QString email)
{
    try {
        boost::json::object request;
        request["email"] = json::toJsonString(email);
        const HttpResponse response
            = co_await plainPost(endpoint(QStringLiteral("/auth/password-reset/request")), body(request));
        if (response.status == 200 || response.status == 204)
            co_return;
        // Separate from the general failure so that the user is told how long to wait.
        if (response.status == 429)
            failRateLimited(response, kSignInRetryDefault);
        fail("errResetSend");
    } catch (...) {
        rethrowForSignIn(std::current_exception());
    }
}

QCoro::Task<void> HttpKestrovaneApi::confirmPasswordReset(QString token, QString password)
{
    try {
        boost::json::object request;
        request["token"] = json::toJsonString(token);
        request["password"] = json::toJsonString(password);
        const HttpResponse response
            = co_await plainPost(endpoint(QStringLiteral("/auth/password-reset/confirm")), body(request));
        if (response.status == 200 || response.status == 204)
            co_return;
        if (response.status == 429)
            failRateLimited(response, kSignInRetryDefault);
        // Reached by every status other than 200, 204 and 429; the text then depends on the body
        // alone, not on the status.
        throw ApiException(passwordResetError(response.body));
    } catch (...) {
        rethrowForSignIn(std::current_exception());
    }
}

QCoro::Task<MfaSetup> HttpKestrovaneApi::setupMfa(QString accessToken)
{
    const HttpResponse response = co_await authedPost(endpoint(QStringLiteral("/auth/mfa/setup")), accessToken);
    // The text is handed over for decodeJson to use on failure, while the lambda turns the parsed
    // value into the record.
    co_return decodeJson(response, UiCopy::t("errMfaSetup"),
        [](const boost::json::value &value) { return MfaSetup::fromJson(json::asObject(value)); });
}

QCoro::Task<QStringList> HttpKestrovaneApi::confirmMfa(QString accessToken, QString code)
{
    boost::json::object request;
    request["code"] = json::toJsonString(code);
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/auth/mfa/confirm")), accessToken, body(request));
    // Past this check the server has accepted the code. An exception from the reading below
    // therefore does not mean that the code was refused.
    if (response.status != 200)
        fail("errMfaCode");
    const boost::json::object answer = json::parseObject(response.body);
    QStringList codes;
    // With no such member the result is an empty list, not an error; a member of another type
    // throws JsonTypeError, which reaches the caller unwrapped.
    if (const boost::json::value *list = json::member(answer, "recovery_codes")) {
        if (!list->is_array())
            throw json::JsonTypeError("recovery_codes is not a list");
        for (const boost::json::value &code : list->get_array())
            codes.append(textForm(code));
    }
    co_return codes;
}

QCoro::Task<void> HttpKestrovaneApi::disableMfa(QString accessToken, QString code, QString password)
{
    // Both values are sent even when empty, unlike the optional members that go through
    // putIfNonEmpty; judging them is left to the server.
    boost::json::object request;
    request["password"] = json::toJsonString(password);
    request["code"] = json::toJsonString(code);
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/auth/mfa/disable")), accessToken, body(request));
    if (response.status != 200 && response.status != 204)
        fail("errMfaOff");
}

QCoro::Task<void> HttpKestrovaneApi::logout(QString accessToken)
{
    m_mediaCache->clear();
    // A QCoro task starts at the call and is not cancelled when its handle goes away, so signing
    // out does not wait for the files.
    [[maybe_unused]] auto clearing = videoFileCache().clear(); // runs on; failures are ignored

    // Forget the sign-in before asking the server: an unreachable server or a
    // refresh still under way must not keep the account signed in here.
    const QString token = liveToken(accessToken);
    // The token for the request has been copied by now, which must happen before the resets. These
    // three lines hold no co_await, so no other coroutine on this thread can run between them and
    // see the sign-in half forgotten.
    ++m_epoch;
    m_accessToken.reset();
    m_refreshToken.reset();

    // No refresh on 401: there is no refresh token left, and the server ends
    // the session of an expired access token as well.
    HttpRequest request{.method = "POST", .url = endpoint(QStringLiteral("/auth/logout")), .headers = bearer(token)};
    // The response is dropped, so its status changes nothing. Should send throw, the exception
    // reaches the caller with the local sign-in already gone.
    co_await send(std::move(request));
}

// Browser sign-in.

void HttpKestrovaneApi::setBrowserSignInEnvironment(const BrowserSignInEnvironment &environment)
{
    *m_browserSignIn = environment;
}

// The sign-in runs against this object and its browser environment, both passed on by
// dereferencing, so the API object has to outlive the returned task.
QCoro::Task<Session> HttpKestrovaneApi::signInWithProvider(
    QString provider, QString accessToken, std::shared_ptr<SignInCancel> cancelled, QString mfaCode)
{
    co_return co_await oidcLoopbackLogin(
        *this, std::move(provider), std::move(accessToken), std::move(cancelled), std::move(mfaCode), *m_browserSignIn);
}

// An empty accessToken starts a plain sign-in; a filled one links the provider to that account.
// The state in the result is what oidcPending later asks about.
QCoro::Task<OidcStart> HttpKestrovaneApi::oidcStart(
    QString provider, QString accessToken, bool handoff, QString redirectUri)
{
    boost::json::object request;
    request["redirect_uri"] = json::toJsonString(redirectUri);
    request["handoff"] = handoff;
    HttpRequest http{.method = "POST",
        .url = endpoint(QStringLiteral("/auth/oidc/") + pathSegment(provider) + QStringLiteral("/start")),
        .body = body(request)};
    // Linking a provider to the signed-in account: the bearer goes along as it
    // is, without the refresh rule.
    if (!accessToken.isEmpty())
        http.headers = bearer(liveToken(accessToken), true);
    else
        http.headers = {{"Content-Type", "application/json"}};
    const HttpResponse response = co_await send(std::move(http));
    // Handled before decodeJson, which has just one failure text to give and would lose the
    // waiting time.
    if (response.status == 429)
        failRateLimited(response, kSignInRetryDefault);
    co_return decodeJson(response, UiCopy::t("errLoginProviderDown", {{"provider", provider}}),
        [](const boost::json::value &value) { return OidcStart::fromJson(json::asObject(value)); });
}

QCoro::Task<OidcPending> HttpKestrovaneApi::oidcPending(QString provider, QString state)
{
    QUrlQuery query;
    // Encoded by hand because QUrlQuery leaves a plus sign as it is, and servers commonly read
    // that as a space. A state of "a+b" goes out as "a%2Bb".
    query.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(state)));
    const HttpResponse response = co_await plainGet(
        endpoint(QStringLiteral("/auth/oidc/") + pathSegment(provider) + QStringLiteral("/pending"), query));
    const QString failure = UiCopy::t("errLoginProvider", {{"provider", provider}});
    // No content means there is nothing to report yet: the record comes back with neither ticket
    // nor error, which the caller can tell from a failure.
    if (response.status == 204)
        co_return OidcPending{};
    if (response.status != 200)
        throw ApiException(failure);
    const boost::json::value answer = json::parse(response.body);
    // An answer that is valid JSON but not an object gets the same provider text as a bad status,
    // instead of a JsonTypeError.
    if (!answer.is_object())
        throw ApiException(failure);
    co_return OidcPending::fromJson(answer.get_object());
}

// Trades the ticket, as read by OidcPending, for a session.
QCoro::Task<Session> HttpKestrovaneApi::oidcHandoff(QString mfaCode, QString ticket)
{
    boost::json::object request;
    request["ticket"] = json::toJsonString(ticket);
    putIfNonEmpty(request, "mfa_code", mfaCode);
    const HttpResponse response = co_await plainPost(endpoint(QStringLiteral("/auth/oidc/handoff")), body(request));
    // Has to come before the general status check, which would turn the request for a second
    // factor into a plain errLogin.
    if (isMfaRequired(response))
        throw MfaRequiredException();
    if (response.status != 200)
        fail("errLogin");
    co_return co_await completeSignIn(response.body);
}

// Passkeys.

QCoro::Task<Session> HttpKestrovaneApi::signInWithPasskey(QString email, QString mfaCode)
{
    // The sign-in takes three steps: fetch options, let the authenticator answer them, send the
    // credential back. The fetch stands outside the try, so its failure keeps its own text rather
    // than becoming errPasskeyFail.
    boost::json::object options = co_await passkeyLoginOptions(email);
    boost::json::object credential;
    try {
        credential = co_await limitedStep(performPasskeyLogin(options), SignInClock::system(),
            std::chrono::milliseconds(passkey::authenticatorLimit), nullptr);
    } catch (const PasskeyCancelled &) {
        fail("errLoginCancelled");
    } catch (const SignInTimeout &) {
        // Running over the authenticator limit gets its own text, apart from a cancellation. An
        // ApiException already carries a text to show and passes; whatever else is thrown becomes
        // the general passkey failure.
        fail("errPasskeySlow");
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        fail("errPasskeyFail");
    }
    // The challenge must come from the same options the credential was made for. This call stays
    // outside the try because the catch-all there would swallow MfaRequiredException, and the
    // caller would never ask for the code.
    co_return co_await passkeyLogin(json::stringOr(options, "challenge"), std::move(credential), std::move(mfaCode));
}

// Without an address the request is an empty object, so the options are asked for without naming
// an account.
QCoro::Task<boost::json::object> HttpKestrovaneApi::passkeyLoginOptions(QString email)
{
    boost::json::object request;
    putIfNonEmpty(request, "email", email);
    const HttpResponse response
        = co_await plainPost(endpoint(QStringLiteral("/auth/passkeys/login/options")), body(request));
    co_return decodeJson(
        response, UiCopy::t("errPasskeyDown"), [](const boost::json::value &value) { return json::asObject(value); });
}

QCoro::Task<Session> HttpKestrovaneApi::passkeyLogin(QString challenge, boost::json::object credential, QString mfaCode)
{
    boost::json::object request;
    request["challenge"] = json::toJsonString(challenge);
    request["credential"] = std::move(credential);
    putIfNonEmpty(request, "mfa_code", mfaCode);
    const HttpResponse response = co_await plainPost(endpoint(QStringLiteral("/auth/passkeys/login")), body(request));
    // As in oidcHandoff, the second factor is recognised before the other failures are lumped
    // together.
    if (isMfaRequired(response))
        throw MfaRequiredException();
    if (response.status != 200)
        fail("errLoginPasskey");
    co_return co_await completeSignIn(response.body);
}

QCoro::Task<void> HttpKestrovaneApi::addPasskey(QString accessToken, QString name)
{
    // Mirrors signInWithPasskey, with the access token sent on both requests. Here too the options
    // stay in this coroutine's frame while the authenticator works, and their challenge is sent
    // back with the credential.
    boost::json::object options = co_await passkeyRegisterOptions(accessToken);
    boost::json::object credential;
    try {
        credential = co_await limitedStep(performPasskeyRegister(options), SignInClock::system(),
            std::chrono::milliseconds(passkey::authenticatorLimit), nullptr);
    } catch (const PasskeyCancelled &) {
        fail("errPasskeyRegisterCancelled");
    } catch (const SignInTimeout &) {
        fail("errPasskeySlow");
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        fail("errPasskeyRegisterFail");
    }
    // Outside the try, so exceptions other than ApiException also keep their type instead of
    // turning into errPasskeyRegisterFail.
    co_await registerPasskey(accessToken, json::stringOr(options, "challenge"), std::move(credential), name);
}

QCoro::Task<boost::json::object> HttpKestrovaneApi::passkeyRegisterOptions(QString accessToken)
{
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/auth/passkeys/register/options")), accessToken);
    co_return decodeJson(
        response, UiCopy::t("errPasskeyPrep"), [](const boost::json::value &value) { return json::asObject(value); });
}

QCoro::Task<void> HttpKestrovaneApi::registerPasskey(
    QString accessToken, QString challenge, boost::json::object credential, QString name)
{
    boost::json::object request;
    request["challenge"] = json::toJsonString(challenge);
    request["credential"] = std::move(credential);
    // An unnamed passkey is sent without a name; PasskeyMethod fills in its own default when an
    // answer has none.
    putIfNonEmpty(request, "name", name);
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/auth/passkeys/register")), accessToken, body(request));
    if (response.status != 200)
        fail("errPasskeySave");
}
