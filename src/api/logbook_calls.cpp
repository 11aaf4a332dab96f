// The account's logbook settings and the profile patch.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "l10n/ui_copy.h"

// Each call sends one request with the access token, takes 200 alone as success and builds its
// result from the answer's body, so both patches return what the server answered, not what was
// sent.
QCoro::Task<LogbookSettings> HttpKestrovaneApi::logbookSettings(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me/logbook")), accessToken);
    // Even a 204 fails, as the body is read next; the exception is given the text without the
    // status.
    if (response.status != 200)
        throw ApiException(UiCopy::t("errLogbookSettingsLoad"));
    co_return LogbookSettings::fromJson(json::parseObject(response.body));
}

QCoro::Task<LogbookSettings> HttpKestrovaneApi::patchLogbookSettings(QString accessToken, LogbookSettingsPatch patch)
{
    const HttpResponse response = co_await authedRequest(
        "PATCH", endpoint(QStringLiteral("/me/logbook")), accessToken, json::serialize(patch.toJson()));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errLogbookSettingsSave"));
    co_return LogbookSettings::fromJson(json::parseObject(response.body));
}

QCoro::Task<ProfileMe> HttpKestrovaneApi::patchProfile(QString accessToken, ProfilePatch patch)
{
    const HttpResponse response = co_await authedRequest(
        "PATCH", endpoint(QStringLiteral("/me/profile")), accessToken, json::serialize(patch.toJson()));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errProfileSave"));
    // The token is needed again after the first suspension; taken by value, it still lives in the
    // coroutine's frame.
    co_return co_await profileFromBody(accessToken, response.body, true);
}
