// The records a dive save creates when the diver typed a name instead of
// picking one: a site, a dive school, a category, a trip and buddies.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "api/json.h"
#include "api/named_entity.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// Sets key to the trimmed text unless that is blank.
void putText(bj::object &body, const char *key, const std::optional<QString> &text)
{
    if (!text)
        return;
    const QString trimmed = text->trimmed();
    if (!trimmed.isEmpty())
        body[key] = json::toJsonString(trimmed);
}

NamedEntity createdEntity(const QByteArray &answer, const QString &source)
{
    const bj::object body = json::parseObject(answer);
    NamedEntity entity;
    entity.id = json::requiredId(body, "id");
    entity.name = json::optString(body, "name").value_or(QString());
    entity.source = source;
    entity.latitude = json::optNumber(body, "latitude");
    entity.longitude = json::optNumber(body, "longitude");
    return entity;
}

} // namespace

QCoro::Task<NamedEntity> HttpKestrovaneApi::createSite(QString accessToken, NewSite site)
{
    bj::object body;
    body["name"] = json::toJsonString(site.name.trimmed());
    putText(body, "country_code", site.countryCode);
    putText(body, "region", site.region);
    putText(body, "water_type", site.waterType);
    putText(body, "altitude_class", site.altitudeClass);
    if (site.latitude)
        body["latitude"] = *site.latitude;
    if (site.longitude)
        body["longitude"] = *site.longitude;
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/sites")), accessToken, json::serialize(body));
    if (response.status != 201)
        throw ApiException(UiCopy::t("errSiteAdd"));
    co_return createdEntity(response.body, QStringLiteral("own"));
}

QCoro::Task<NamedEntity> HttpKestrovaneApi::createOperator(
    QString accessToken, QString address, QString city, QString country, QString name)
{
    bj::object body;
    body["name"] = json::toJsonString(name.trimmed());
    putText(body, "city", city);
    putText(body, "country", country);
    putText(body, "address", address);
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/operators")), accessToken, json::serialize(body));
    if (response.status != 201)
        throw ApiException(UiCopy::t("errAddFailed"));
    co_return createdEntity(response.body, QStringLiteral("operators"));
}

QCoro::Task<NamedEntity> HttpKestrovaneApi::createCategory(QString accessToken, QString name)
{
    const bj::object body{{"name", json::toJsonString(name.trimmed())}};
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/categories")), accessToken, json::serialize(body));
    if (response.status != 201)
        throw ApiException(UiCopy::t("errAddFailed"));
    co_return createdEntity(response.body, QStringLiteral("categories"));
}

QCoro::Task<NamedEntity> HttpKestrovaneApi::createTrip(QString accessToken, QString name)
{
    const bj::object body{{"name", json::toJsonString(name.trimmed())}};
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/trips")), accessToken, json::serialize(body));
    if (response.status != 201)
        throw ApiException(UiCopy::t("errTripSave"));
    co_return createdEntity(response.body, QStringLiteral("trips"));
}

QCoro::Task<NamedEntity> HttpKestrovaneApi::createBuddy(QString accessToken, NewBuddy buddy)
{
    bj::object body;
    body["name"] = json::toJsonString(buddy.name.trimmed());
    putText(body, "email", buddy.email);
    putText(body, "city", buddy.city);
    putText(body, "country", buddy.country);
    putText(body, "certification", buddy.certification);
    putText(body, "cert_number", buddy.certNumber);
    putText(body, "professional_agency", buddy.professionalAgency);
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/buddies")), accessToken, json::serialize(body));
    if (response.status != 201)
        throw ApiException(UiCopy::t("errBuddyAdd"));
    co_return createdEntity(response.body, QStringLiteral("buddy"));
}
