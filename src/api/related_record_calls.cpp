// The records a dive save creates when the diver typed a name instead of
// picking one: a site, a dive school, a category, a trip and buddies.

#include "api/related_record_calls.h"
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

// The client's authorised POST (refreshing the session once on a 401),
// reached through a member pointer of a subclass that publishes it.
struct AuthedPost : HttpKestrovaneApi
{
    using HttpKestrovaneApi::authedPost;
};

QCoro::Task<HttpResponse> post(HttpKestrovaneApi &api, const QString &path, QString token, const bj::object &body)
{
    const auto send = &AuthedPost::authedPost;
    return (api.*send)(api.endpoint(path), std::move(token), json::serialize(body));
}

} // namespace

QCoro::Task<NamedEntity> createSite(HttpKestrovaneApi &api, QString accessToken, NewSite site)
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
    const HttpResponse response = co_await post(api, QStringLiteral("/sites"), accessToken, body);
    if (response.status != 201)
        throw ApiException(UiCopy::t("errSiteAdd"));
    co_return createdEntity(response.body, QStringLiteral("own"));
}

QCoro::Task<NamedEntity> createOperator(
    HttpKestrovaneApi &api, QString accessToken, QString address, QString city, QString country, QString name)
{
    bj::object body;
    body["name"] = json::toJsonString(name.trimmed());
    putText(body, "city", city);
    putText(body, "country", country);
    putText(body, "address", address);
    const HttpResponse response = co_await post(api, QStringLiteral("/operators"), accessToken, body);
    if (response.status != 201)
        throw ApiException(UiCopy::t("errAddFailed"));
    co_return createdEntity(response.body, QStringLiteral("operators"));
}

QCoro::Task<NamedEntity> createCategory(HttpKestrovaneApi &api, QString accessToken, QString name)
{
    const bj::object body{{"name", json::toJsonString(name.trimmed())}};
    const HttpResponse response = co_await post(api, QStringLiteral("/categories"), accessToken, body);
    if (response.status != 201)
        throw ApiException(UiCopy::t("errAddFailed"));
    co_return createdEntity(response.body, QStringLiteral("categories"));
}

QCoro::Task<NamedEntity> createTrip(HttpKestrovaneApi &api, QString accessToken, QString name)
{
    const bj::object body{{"name", json::toJsonString(name.trimmed())}};
    const HttpResponse response = co_await post(api, QStringLiteral("/trips"), accessToken, body);
    if (response.status != 201)
        throw ApiException(UiCopy::t("errTripSave"));
    co_return createdEntity(response.body, QStringLiteral("trips"));
}

QCoro::Task<NamedEntity> createBuddy(HttpKestrovaneApi &api, QString accessToken, NewBuddy buddy)
{
    bj::object body;
    body["name"] = json::toJsonString(buddy.name.trimmed());
    putText(body, "email", buddy.email);
    putText(body, "city", buddy.city);
    putText(body, "country", buddy.country);
    putText(body, "certification", buddy.certification);
    putText(body, "cert_number", buddy.certNumber);
    putText(body, "professional_agency", buddy.professionalAgency);
    const HttpResponse response = co_await post(api, QStringLiteral("/buddies"), accessToken, body);
    if (response.status != 201)
        throw ApiException(UiCopy::t("errBuddyAdd"));
    co_return createdEntity(response.body, QStringLiteral("buddy"));
}
