/*
 * Loads the wish list through authedGet, so a 401 costs one token refresh and a second send before
 * the status is judged.
 */
#include "api/api_exception.h"
#include "api/horizon_records.h"
#include "api/http_api.h"
#include "l10n/ui_copy.h"

QCoro::Task<HorizonBoard> HttpKestrovaneApi::getHorizon(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me/horizon")), accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errHorizonLoad"), response.status);
    co_return HorizonBoard::fromJson(response.body);
}
