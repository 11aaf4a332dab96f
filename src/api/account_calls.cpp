// Calls under /me that change the signed-in account or read its state.

#include "api/api_exception.h"
#include "api/deployment.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "l10n/ui_copy.h"

namespace {

QString avatarUploadFailed()
{
    return UiCopy::t("errAvatarUpload");
}

// Lower-cases the detail so the phrases matched by the two functions below can be written in lower
// case and still match "Current password".
QString lowerAccountDetail(const QByteArray &body)
{
    return json::jsonDetail(body).toLower();
}

// Picks the text by phrases in the server's detail, first match wins, so the phrases must stay in
// step with the server's wording. The status is looked at last: a 429 whose detail mentions "valid
// email" gives errValidEmail, while a 429 without a known phrase gives errEmailWait.
QString emailChangeError(int status, const QByteArray &body)
{
    const QString detail = lowerAccountDetail(body);
    if (detail.contains(QLatin1String("current password")))
        return UiCopy::t("errCurrentPassword");
    if (detail.contains(QLatin1String("already in use")))
        return UiCopy::t("errEmailInUse");
    if (detail.contains(QLatin1String("already your email")))
        return UiCopy::t("snackEmailUnchanged");
    if (detail.contains(QLatin1String("valid email")))
        return UiCopy::t("errValidEmail");
    if (status == 429)
        return UiCopy::t("errEmailWait");
    return UiCopy::t("errEmailChange");
}

// Works like emailChangeError but from the detail alone. A reworded detail on the server is not an
// error here; it falls through to the general errPasswordChange.
QString passwordChangeError(const QByteArray &body)
{
    const QString detail = lowerAccountDetail(body);
    if (detail.contains(QLatin1String("current password")))
        return UiCopy::t("errCurrentPassword");
    if (detail.contains(QLatin1String("at least 10")))
        return UiCopy::t("errPasswordShort");
    if (detail.contains(QLatin1String("common")))
        return UiCopy::t("errPasswordCommon");
    return UiCopy::t("errPasswordChange");
}

// The help address signs the user in, so it may only lead to the service
// itself: https on one of the service's own hosts, or exactly the origin of
// the API the client talks to (a local server during development).
bool isServiceAddress(const QUrl &url, const QUrl &apiBase)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    const auto defaultPort = [](const QString &s) { return s == QLatin1String("https") ? 443 : 80; };
    if (scheme == apiBase.scheme().toLower() && url.host() == apiBase.host().toLower()
        && url.port(defaultPort(scheme)) == apiBase.port(defaultPort(scheme)))
        return true;
    // Hosted addresses must use port 443, written or implied. An address with port 8443 passes
    // only through the check above, when the API base has that same scheme, host and port.
    return scheme == QLatin1String("https") && url.port(443) == 443 && isHostedKestrovaneHost(url.host());
}

} // namespace

// Sends any method with an optional JSON body through sendAuthed. The parameters are taken by
// value so that the coroutine owns them while suspended, after the caller's temporaries are gone.
// The token reaches the builder as an argument, not as a capture, so each request carries the one
// sendAuthed hands in.
QCoro::Task<HttpResponse> HttpKestrovaneApi::authedRequest(
    QByteArray method, QUrl url, QString token, std::optional<QByteArray> jsonBody)
{
    // A named builder, not a lambda temporary in the co_await operand: GCC 12
    // may run the destructors of such a temporary's captures twice.
    const SendFn build = [this, method, url, jsonBody](QString live) {
        HttpRequest request{.method = method, .url = url, .headers = bearer(live, jsonBody.has_value())};
        // Copied, not moved: the builder keeps its body and makes the same request however often
        // it is called.
        if (jsonBody)
            request.body = *jsonBody;
        return send(std::move(request));
    };
    co_return co_await sendAuthed(token, build);
}

// Works in two steps: the picture is uploaded as media, then the id from that answer is linked to
// the profile. The link request depends on the id, so the steps cannot be swapped or run side by
// side.
QCoro::Task<ProfileMe> HttpKestrovaneApi::uploadAvatar(
    QString accessToken, QByteArray bytes, QString contentType, QString fileName)
{
    const HttpResponse upload = co_await sendUpload(accessToken, bytes, contentType, fileName);
    if (upload.status != 201)
        throw ApiException(mediaUploadError(upload, avatarUploadFailed()), upload.status);
    const std::optional<QString> mediaId = json::optId(json::parseObject(upload.body), "id");
    // Without an id there is nothing to link; linking "null" would only fail later.
    if (!mediaId || mediaId->isEmpty())
        throw ApiException(avatarUploadFailed(), upload.status);

    boost::json::object body;
    body["media_id"] = json::toJsonString(*mediaId);
    const HttpResponse link
        = co_await authedPost(endpoint(QStringLiteral("/me/profile/avatar")), accessToken, json::serialize(body));
    if (link.status != 200)
        throw ApiException(UiCopy::t("errAvatar"));
    ProfileMe profile = co_await profileFromBody(accessToken, link.body, true);
    // When the profile comes back without picture bytes, the ones just uploaded stand in, so the
    // caller has the new avatar at hand.
    if (!profile.avatarBytes || profile.avatarBytes->isEmpty())
        profile.avatarBytes = bytes;
    co_return profile;
}

QCoro::Task<EmailChange> HttpKestrovaneApi::changeEmail(QString accessToken, QString currentPassword, QString newEmail)
{
    boost::json::object body;
    body["email"] = json::toJsonString(newEmail);
    body["current_password"] = json::toJsonString(currentPassword);
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/me/email")), accessToken, json::serialize(body));
    // The status goes along with the body because emailChangeError needs it to tell a 429 from
    // other failures.
    if (response.status != 200)
        throw ApiException(emailChangeError(response.status, response.body));
    co_return EmailChange::fromJson(json::parseObject(response.body), newEmail);
}

// An answer that cannot be used does not throw: a status other than 200, malformed JSON or a body
// that is not an object gives a default-constructed EmailState. Callers cannot tell these cases
// apart.
QCoro::Task<EmailState> HttpKestrovaneApi::meEmailState(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me")), accessToken);
    EmailState state;
    if (response.status != 200)
        co_return state;
    // With an error_code, parse reports malformed JSON through ec instead of throwing.
    boost::system::error_code ec;
    const boost::json::value answer
        = boost::json::parse(boost::json::string_view(response.body.constData(), size_t(response.body.size())), ec);
    if (ec || !answer.is_object())
        co_return state;
    // A missing or null email leaves the member at its default; email_verified is still read.
    if (const boost::json::value *email = answer.get_object().if_contains("email"); email && email->is_string())
        state.email = json::toQString(email->get_string());
    state.emailVerified = json::flagOn(answer.get_object(), "email_verified");
    co_return state;
}

QCoro::Task<void> HttpKestrovaneApi::changePassword(QString accessToken, QString currentPassword, QString newPassword)
{
    boost::json::object body;
    body["current_password"] = json::toJsonString(currentPassword);
    body["new_password"] = json::toJsonString(newPassword);
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/me/password")), accessToken, json::serialize(body));
    // Success may come with or without a body, 200 or 204; the body is read only to choose the
    // error text.
    if (response.status != 200 && response.status != 204)
        throw ApiException(passwordChangeError(response.body));
}

QCoro::Task<AuthMethods> HttpKestrovaneApi::authMethods(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me/auth-methods")), accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errMethodsLoad"));
    co_return AuthMethods::fromJson(json::parseObject(response.body));
}

QCoro::Task<void> HttpKestrovaneApi::unlinkOidc(QString accessToken, QString provider)
{
    const QUrl url = endpoint(QStringLiteral("/me/auth-methods/oidc/") + pathSegment(provider));
    const HttpResponse response = co_await authedRequest("DELETE", url, accessToken);
    // Only 204 counts as done. Any other status throws, including 200 and a 404 for a provider
    // that is no longer linked.
    if (response.status != 204)
        throw ApiException(UiCopy::t("errUnlink"));
}

QCoro::Task<void> HttpKestrovaneApi::deletePasskey(QString accessToken, QString id)
{
    const QUrl url = endpoint(QStringLiteral("/me/auth-methods/passkeys/") + pathSegment(id));
    const HttpResponse response = co_await authedRequest("DELETE", url, accessToken);
    if (response.status != 204)
        throw ApiException(UiCopy::t("errPasskeyDelete"));
}

QCoro::Task<Session> HttpKestrovaneApi::acceptTerms(QString accessToken, int version)
{
    boost::json::object body;
    body["version"] = version;
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/me/terms")), accessToken, json::serialize(body));
    // Must come before the general check below, which would otherwise turn a 409 into
    // errTermsSave.
    if (response.status == 409)
        throw ApiException(UiCopy::t("errTermsUpdated"));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errTermsSave"));
    // A refresh during the call replaced the caller's token; the session must
    // carry the one that works.
    co_return sessionFromUser(json::parseObject(response.body), liveToken(accessToken), m_refreshToken);
}

// Hands back the body byte for byte, without parsing it; the whole export is held in memory.
QCoro::Task<QByteArray> HttpKestrovaneApi::exportMe(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me/export")), accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errExportDl"));
    co_return response.body;
}

// The password is sent even when empty, whereas mfa_code is left out when there is none, so the
// server sees a missing member and not an empty code.
QCoro::Task<void> HttpKestrovaneApi::deleteAccount(QString accessToken, QString mfaCode, QString password)
{
    boost::json::object body;
    body["password"] = json::toJsonString(password);
    body["confirm"] = "DELETE";
    if (!mfaCode.isEmpty())
        body["mfa_code"] = json::toJsonString(mfaCode);
    const HttpResponse response
        = co_await authedRequest("DELETE", endpoint(QStringLiteral("/me")), accessToken, json::serialize(body));
    if (response.status != 200 && response.status != 204)
        throw ApiException(UiCopy::t("errAccountDelete"));
}

// Every unusable answer ends in the same throw at the bottom: a wrong status, a member of the
// wrong JSON type, or an address that isServiceAddress refuses. The caller gets either an accepted
// address or an exception.
QCoro::Task<QUrl> HttpKestrovaneApi::mintHelpAccess(QString accessToken, QString lang)
{
    QUrlQuery query;
    if (!lang.isEmpty())
        query.addQueryItem(QStringLiteral("lang"), lang);
    const HttpResponse response = co_await authedPost(endpoint(QStringLiteral("/me/help-access"), query), accessToken);
    // The address is a credential: no failure text or log line ever carries it.
    if (response.status == 200) {
        try {
            const QString text = json::stringOr(json::parseObject(response.body), "url").trimmed();
            // StrictMode makes a malformed address invalid, where the default mode would try to
            // repair it; isServiceAddress then refuses it.
            const QUrl url(text, QUrl::StrictMode);
            if (isServiceAddress(url, QUrl(baseUrl())))
                co_return url;
        } catch (const json::JsonTypeError &) { }
    }
    throw ApiException(UiCopy::t("errorServer"));
}

// True only when a 200 answer is a JSON object with the flag on; a failed status or unreadable
// body reads as not configured.
QCoro::Task<bool> HttpKestrovaneApi::pushConfigured(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me/push-status")), accessToken);
    if (response.status != 200)
        co_return false;
    boost::system::error_code ec;
    const boost::json::value answer
        = boost::json::parse(boost::json::string_view(response.body.constData(), size_t(response.body.size())), ec);
    co_return !ec && answer.is_object() && json::flagOn(answer.get_object(), "configured");
}

QCoro::Task<void> HttpKestrovaneApi::pingActivity(QString accessToken, QString area, QString platform)
{
    boost::json::object body;
    body["area"] = json::toJsonString(area);
    body["platform"] = json::toJsonString(platform);
    try {
        // The response is dropped unread, so an error status passes as quietly as an exception.
        // The co_await has to stay inside the try for failures of the request to be caught here.
        co_await authedPost(endpoint(QStringLiteral("/me/activity/heartbeat")), accessToken, json::serialize(body));
    } catch (...) {
        // A missed heartbeat is no failure for the user.
    }
}
