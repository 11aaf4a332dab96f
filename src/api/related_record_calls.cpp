// The records a dive save creates when the diver typed a name instead of
// picking one: a site, a dive school, a category, a trip and buddies; and the
// site editor's change of a site and its link to a catalogue site.

#include "api/related_record_calls.h"
#include "api/api_exception.h"
#include "api/client_access.h"
#include "api/failures.h"
#include "api/json.h"
#include "api/named_entity.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// The trimmed text, or null when it is blank.
bj::value textOrNull(const std::optional<QString> &text)
{
    if (!text)
        return nullptr;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return nullptr;
    return json::toJsonString(trimmed);
}

// A created record as a picker item: "id" and "name" are required.
NamedEntity createdEntity(const QByteArray &answer, const QString &source)
{
    const bj::object body = json::parseObject(answer);
    NamedEntity entity;
    entity.id = json::requiredId(body, "id");
    entity.name = json::requiredString(body, "name");
    entity.source = source;
    entity.latitude = json::optLatitude(body, "latitude");
    entity.longitude = json::optLongitude(body, "longitude");
    return entity;
}

QCoro::Task<HttpResponse> post(HttpKestrovaneApi &api, const QString &path, QString token, const bj::object &body)
{
    return client_access::post(api, api.endpoint(path), std::move(token), json::serialize(body));
}

// POST of a named record to path: only 201 succeeds, with the record as a
// picker item whose source is the path without its slashes; anything else
// fails with errAddFailed.
QCoro::Task<NamedEntity> postNamed(HttpKestrovaneApi &api, QString path, QString token, bj::object body)
{
    const HttpResponse response = co_await post(api, path, std::move(token), body);
    if (response.status != 201)
        throw ApiException(UiCopy::t("errAddFailed"));
    QString source = path;
    source.remove(QLatin1Char('/'));
    co_return createdEntity(response.body, source);
}

// The text of a refused trip create: the storage text for a full account.
QString tripSaveError(const HttpResponse &response)
{
    if (validationCode(response.body) == QLatin1String("storage_quota_exceeded"))
        return UiCopy::t("errQuota");
    return UiCopy::t("errTripSave");
}

// A site as the site calls answer it: "id" and "name" are required texts.
NamedEntity siteEntity(const bj::object &answer, const QString &source)
{
    NamedEntity entity;
    entity.id = json::requiredId(answer, "id");
    const std::optional<QString> name = json::optString(answer, "name");
    if (!name)
        throw json::JsonTypeError("a site needs a 'name'");
    entity.name = *name;
    entity.source = source;
    return entity;
}

QCoro::Task<HttpResponse> request(
    HttpKestrovaneApi &api, QByteArray method, const QUrl &url, QString token, const bj::object &body)
{
    return client_access::request(api, std::move(method), url, std::move(token), json::serialize(body));
}

} // namespace

bj::object buddyBody(const NewBuddy &buddy)
{
    bj::object body;
    body["name"] = json::toJsonString(buddy.name.trimmed());
    body["email"] = textOrNull(buddy.email);
    body["phone"] = textOrNull(buddy.phone);
    body["phone_work"] = textOrNull(buddy.phoneWork);
    body["certification"] = textOrNull(buddy.certification);
    body["cert_number"] = textOrNull(buddy.certNumber);
    body["professional_agency"] = textOrNull(buddy.professionalAgency);
    body["address"] = textOrNull(buddy.address);
    body["city"] = textOrNull(buddy.city);
    body["country"] = textOrNull(buddy.country);
    body["website"] = textOrNull(buddy.website);
    if (buddy.birthday && buddy.birthday->isValid()) {
        // The date's own fields, the year padded to four digits: 0987-03-05.
        const QDate day = *buddy.birthday;
        body["birthday"] = json::toJsonString(QStringLiteral("%1-%2-%3")
                                                  .arg(day.year(), 4, 10, QLatin1Char('0'))
                                                  .arg(day.month(), 2, 10, QLatin1Char('0'))
                                                  .arg(day.day(), 2, 10, QLatin1Char('0')));
    } else {
        body["birthday"] = nullptr;
    }
    body["sex"] = textOrNull(buddy.sex);
    return body;
}

QCoro::Task<NamedEntity> createSite(HttpKestrovaneApi &api, QString accessToken, NewSite site)
{
    // The texts go as the caller gives them (it trims them); none is ever sent as null.
    bj::object body;
    body["name"] = json::toJsonString(site.name);
    if (site.countryCode && !site.countryCode->isEmpty())
        body["country_code"] = json::toJsonString(*site.countryCode);
    if (!site.region.isEmpty())
        body["region"] = json::toJsonString(site.region);
    if (!site.waterType.isEmpty())
        body["water_type"] = json::toJsonString(site.waterType);
    if (site.altitudeClass && !site.altitudeClass->isEmpty())
        body["altitude_class"] = json::toJsonString(*site.altitudeClass);
    if (site.latitude)
        body["latitude"] = *site.latitude;
    if (site.longitude)
        body["longitude"] = *site.longitude;
    const HttpResponse response = co_await post(api, QStringLiteral("/sites"), accessToken, body);
    if (response.status != 201)
        throw ApiException(UiCopy::t("errSiteAdd"));
    const bj::object answer = json::parseObject(response.body);
    NamedEntity entity = siteEntity(answer, QStringLiteral("own"));
    entity.latitude = json::optLatitude(answer, "latitude");
    entity.longitude = json::optLongitude(answer, "longitude");
    co_return entity;
}

QCoro::Task<NamedEntity> patchSite(HttpKestrovaneApi &api, QString accessToken, QString siteId, NewSite site)
{
    // The whole form each time. Region and water type go even when empty (an
    // emptied field clears them); a value the form does not have is left
    // out, so a change never clears the position.
    bj::object body;
    body["name"] = json::toJsonString(site.name);
    if (site.countryCode)
        body["country_code"] = json::toJsonString(*site.countryCode);
    body["region"] = json::toJsonString(site.region);
    body["water_type"] = json::toJsonString(site.waterType);
    if (site.altitudeClass)
        body["altitude_class"] = json::toJsonString(*site.altitudeClass);
    if (site.latitude)
        body["latitude"] = *site.latitude;
    if (site.longitude)
        body["longitude"] = *site.longitude;
    const QUrl url = api.endpoint(QStringLiteral("/sites/") + HttpKestrovaneApi::siteSegment(siteId));
    const HttpResponse response = co_await request(api, "PATCH", url, accessToken, body);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errSiteEdit"));
    co_return siteEntity(json::parseObject(response.body), QStringLiteral("own"));
}

QCoro::Task<NamedEntity> linkSiteToCatalog(
    HttpKestrovaneApi &api, QString accessToken, QString catalogSiteId, QString ownSiteId)
{
    const bj::object body{{"catalog_site_id", json::toJsonString(catalogSiteId)}};
    const QString path
        = QStringLiteral("/sites/") + HttpKestrovaneApi::siteSegment(ownSiteId) + QStringLiteral("/link-catalog");
    const HttpResponse response = co_await post(api, path, accessToken, body);
    if (response.status == 400)
        throw ApiException(UiCopy::t("errPickCatalogSite"));
    if (response.status == 404)
        throw ApiException(UiCopy::t("errOwnSitesOnly"));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errCatalogLink"));
    const bj::object answer = json::parseObject(response.body);
    co_return siteEntity(answer, json::stringOr(answer, "source", QStringLiteral("catalog")));
}

QCoro::Task<NamedEntity> createOperator(
    HttpKestrovaneApi &api, QString accessToken, QString address, QString city, QString country, QString name)
{
    // The texts go as they are: the dive save trims them.
    bj::object body;
    body["name"] = json::toJsonString(name);
    const auto putUnlessEmpty = [&body](const char *key, const QString &text) {
        if (!text.isEmpty())
            body[key] = json::toJsonString(text);
    };
    putUnlessEmpty("city", city);
    putUnlessEmpty("country", country);
    putUnlessEmpty("address", address);
    co_return co_await postNamed(api, QStringLiteral("/operators"), std::move(accessToken), std::move(body));
}

QCoro::Task<NamedEntity> createCategory(HttpKestrovaneApi &api, QString accessToken, QString name)
{
    bj::object body{{"name", json::toJsonString(name.trimmed())}};
    co_return co_await postNamed(api, QStringLiteral("/categories"), std::move(accessToken), std::move(body));
}

QCoro::Task<NamedEntity> createTrip(HttpKestrovaneApi &api, QString accessToken, QString name)
{
    const bj::object body{{"name", json::toJsonString(name.trimmed())}};
    const HttpResponse response = co_await post(api, QStringLiteral("/trips"), accessToken, body);
    if (response.status != 201)
        throw ApiException(tripSaveError(response));
    co_return createdEntity(response.body, QStringLiteral("trips"));
}

QCoro::Task<CatalogGroup> createCatalogGroup(
    HttpKestrovaneApi &api, QString accessToken, QString kind, QString name, NewCatalogGroup values)
{
    const bool trip = kind == QLatin1String("trip");
    bj::object body;
    body["name"] = json::toJsonString(name);
    body["locked"] = values.locked;
    body["printable"] = values.printable;
    body["displayed"] = values.displayed;
    body["calc_stats"] = values.calcStats;
    if (trip && values.startedOn)
        body["started_on"] = json::toJsonString(jsonDay(*values.startedOn));
    if (trip && values.endedOn)
        body["ended_on"] = json::toJsonString(jsonDay(*values.endedOn));
    const QString path = trip ? QStringLiteral("/trips") : QStringLiteral("/categories");
    const HttpResponse response = co_await post(api, path, accessToken, body);
    if (response.status != 201)
        throw ApiException(trip ? tripSaveError(response) : UiCopy::t("errCatAdd"));
    co_return CatalogGroup::fromJson(json::parseObject(response.body), kind);
}

QCoro::Task<NamedEntity> createBuddy(HttpKestrovaneApi &api, QString accessToken, NewBuddy buddy)
{
    // The thirteen members in their order, blanks left out; the name always.
    bj::object body;
    for (const auto &member : buddyBody(buddy)) {
        if (!member.value().is_null())
            body.emplace(member.key(), member.value());
    }
    const HttpResponse response = co_await post(api, QStringLiteral("/buddies"), accessToken, body);
    if (response.status != 201)
        throw ApiException(UiCopy::t("errBuddyAdd"));
    co_return createdEntity(response.body, QStringLiteral("buddy"));
}
