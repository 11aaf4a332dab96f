// Dive sign-off: the owner's requests and live codes, the validator's scan,
// confirm and decline.

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// Picks the text for a refused scan. The order matters: the codes in the body are tested before
// the status, so a 404 that carries "facts_changed" still gets the text for that code.
QString scanValidationError(const HttpResponse &response)
{
    const QString code = validationCode(response.body);
    if (code == QLatin1String("facts_changed"))
        return UiCopy::t("errFactsChanged");
    // The exact code counts under any status, while a looser match, in any letter case, needs a
    // 400: "Invalid PIN" with 400 asks for the PIN, but with 403 it goes on to the general text.
    if (code == QLatin1String("PIN required")
        || (response.status == 400 && code.toLower().contains(QLatin1String("pin"))))
        return UiCopy::t("errPinRequired");
    if (response.status == 404)
        return UiCopy::t("errScanUnknown");
    return validationError(response, UiCopy::t("errScanCheck"));
}

// Text keys of the fallbacks, read in the bound language when a call fails.
constexpr std::string_view requestFailed = "errValidationRequest";
constexpr std::string_view listFailed = "errValidationsLoad";
constexpr std::string_view qrFailed = "errValidationQr";
constexpr std::string_view refreshFailed = "errValidationRenew";
constexpr std::string_view declineFailed = "errValidationDecline";
constexpr std::string_view credentialsFailed = "errProCredentials";

// A list answer: not a list reads as none, and non-object elements are skipped.
QList<DiveValidation> validationList(const QByteArray &body)
{
    const bj::value value = json::parse(body);
    QList<DiveValidation> out;
    if (const bj::array *list = value.if_array()) {
        for (const bj::value &element : *list) {
            if (element.is_object())
                out.append(DiveValidation::fromJson(element.get_object()));
        }
    }
    return out;
}

// Pads each part with zeros, so 7 March 2024 gives "2024-03-07". Only the calendar day is used, so
// no time zone can shift it.
QString dateText(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Leaves the key out altogether when the text is blank, so the server sees a missing member and
// not an empty string. Other text goes without its outer blanks.
void putTrimmed(bj::object &body, std::string_view key, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        body[key] = json::toJsonString(trimmed);
}

} // namespace

// Asks one buddy to sign off a dive. The parameters are taken by value, as in the other calls
// here, because the coroutine may be suspended longer than the caller's arguments live. The
// channels keep their order, and an empty list is still sent, as an empty array.
QCoro::Task<DiveValidation> HttpKestrovaneApi::requestDiveValidation(
    QString accessToken, QString diveId, QString buddyId, QString role, QStringList channels, QDate diveDate)
{
    bj::array channelList;
    for (const QString &channel : channels)
        channelList.emplace_back(json::toJsonString(channel));
    const bj::object body{
        {"buddy_id", json::toJsonString(buddyId)},
        {"role", json::toJsonString(role)},
        {"channels", std::move(channelList)},
        {"started_on", json::toJsonString(dateText(diveDate))},
    };
    const QUrl url = endpoint(QStringLiteral("/dives/%1/validations").arg(pathSegment(diveId)));
    const HttpResponse response = co_await authedPost(url, accessToken, json::serialize(body));
    // Both success codes are accepted, and the answer is read the same way for either.
    if (response.status != 200 && response.status != 201)
        throw ApiException(validationError(response, UiCopy::t(requestFailed)));
    co_return DiveValidation::fromJson(json::parseObject(response.body));
}

QCoro::Task<QList<DiveValidation>> HttpKestrovaneApi::listDiveValidations(QString accessToken, QString diveId)
{
    const QUrl url = endpoint(QStringLiteral("/dives/%1/validations").arg(pathSegment(diveId)));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        throw ApiException(validationError(response, UiCopy::t(listFailed)));
    co_return validationList(response.body);
}

QCoro::Task<QList<DiveValidation>> HttpKestrovaneApi::listMyValidations(QString accessToken, QString status)
{
    QUrlQuery query;
    // Without a status the parameter is left out, not sent empty, so the request carries no
    // filter.
    if (!status.isEmpty())
        query.addQueryItem(QStringLiteral("status"), status);
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me/validations"), query), accessToken);
    if (response.status != 200)
        throw ApiException(validationError(response, UiCopy::t(listFailed)));
    co_return validationList(response.body);
}

QCoro::Task<ValidationQr> HttpKestrovaneApi::getDiveValidationQr(QString accessToken, QString diveId, QString requestId)
{
    // Both ids are filled in by one arg call, which replaces the markers in a single pass. With
    // chained calls, a "%2" inside the first id, as in an encoded "%20", would be taken for a
    // marker.
    const QUrl url
        = endpoint(QStringLiteral("/dives/%1/validations/%2/qr").arg(pathSegment(diveId), pathSegment(requestId)));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        throw ApiException(validationError(response, UiCopy::t(qrFailed)));
    co_return ValidationQr::fromJson(json::parseObject(response.body));
}

// Posts without a body, since the path already names the dive and the request. The answer has the
// same form as that of getDiveValidationQr, so a caller can put it in place of the earlier one.
QCoro::Task<ValidationQr> HttpKestrovaneApi::refreshDiveValidation(
    QString accessToken, QString diveId, QString requestId)
{
    const QUrl url
        = endpoint(QStringLiteral("/dives/%1/validations/%2/refresh").arg(pathSegment(diveId), pathSegment(requestId)));
    const HttpResponse response = co_await authedPost(url, accessToken);
    if (response.status != 200)
        throw ApiException(validationError(response, UiCopy::t(refreshFailed)));
    co_return ValidationQr::fromJson(json::parseObject(response.body));
}

// Exchanges a scanned live token for a preview of what is to be signed. The token travels in the
// body and not in the address.
QCoro::Task<ValidationPreview> HttpKestrovaneApi::scanDiveValidation(
    QString accessToken, QString pin, QString liveToken)
{
    bj::object body{{"token", json::toJsonString(liveToken)}};
    // Sent only when one was typed, and unchanged: unlike the remarks below, it is not trimmed.
    if (!pin.isEmpty())
        body["pin"] = json::toJsonString(pin);
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/validations/scan")), accessToken, json::serialize(body));
    // The one call here that hands the status on with the text, so its caller can tell failures
    // apart by number as well.
    if (response.status != 200)
        throw ApiException(scanValidationError(response), response.status);
    co_return ValidationPreview::fromJson(json::parseObject(response.body));
}

// Confirms a request together with the hash of the facts. The hash is sent even when empty, while
// agency, member id and remark are left out when blank.
QCoro::Task<DiveValidation> HttpKestrovaneApi::confirmDiveValidation(
    QString accessToken, QString agency, QString factsHash, QString memberId, QString remark, QString requestId)
{
    bj::object body{{"facts_hash", json::toJsonString(factsHash)}};
    putTrimmed(body, "agency", agency);
    putTrimmed(body, "member_id", memberId);
    putTrimmed(body, "remark", remark);
    const QUrl url = endpoint(QStringLiteral("/validations/%1/confirm").arg(pathSegment(requestId)));
    const HttpResponse response = co_await authedPost(url, accessToken, json::serialize(body));
    if (response.status != 200)
        throw ApiException(validationError(response, UiCopy::t("errConfirmFailed")));
    co_return DiveValidation::fromJson(json::parseObject(response.body));
}

QCoro::Task<DiveValidation> HttpKestrovaneApi::declineDiveValidation(
    QString accessToken, QString factsHash, QString requestId, QString remark)
{
    bj::object body;
    // Optional here, unlike in the confirmation: a decline without hash and remark posts an empty
    // object.
    if (!factsHash.isEmpty())
        body["facts_hash"] = json::toJsonString(factsHash);
    putTrimmed(body, "remark", remark);
    const QUrl url = endpoint(QStringLiteral("/validations/%1/decline").arg(pathSegment(requestId)));
    const HttpResponse response = co_await authedPost(url, accessToken, json::serialize(body));
    if (response.status != 200)
        throw ApiException(validationError(response, UiCopy::t(declineFailed)));
    co_return DiveValidation::fromJson(json::parseObject(response.body));
}

// Takes no id, as the access token alone tells whose credentials are meant. Reading the list is
// left to professionalCredentialsFromAnswer, not to validationList.
QCoro::Task<QList<ProfessionalCredential>> HttpKestrovaneApi::listProfessionalCredentials(QString accessToken)
{
    const HttpResponse response
        = co_await authedGet(endpoint(QStringLiteral("/me/professional-credentials")), accessToken);
    if (response.status != 200)
        throw ApiException(validationError(response, UiCopy::t(credentialsFailed)));
    co_return professionalCredentialsFromAnswer(response.body);
}
