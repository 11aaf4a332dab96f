#include "api/personal_records.h"

#include "api/api_exception.h"
#include "api/client_access.h"
#include "api/http_api.h"
#include "api/json.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

std::optional<CertificationMedia> firstOfRole(const QList<CertificationMedia> &media, QLatin1String role)
{
    for (const CertificationMedia &item : media) {
        if (item.role == role)
            return item;
    }
    return std::nullopt;
}

} // namespace

std::optional<CertificationMedia> CertificationItem::front() const
{
    return firstOfRole(media, QLatin1String("front"));
}

std::optional<CertificationMedia> CertificationItem::back() const
{
    return firstOfRole(media, QLatin1String("back"));
}

CertificationItem CertificationItem::fromJson(const bj::object &json)
{
    CertificationItem item;
    item.agency = json::stringOr(json, "agency");
    item.level = json::optString(json, "level");
    item.number = json::optString(json, "number");
    for (const bj::object *media : json::objectList(json, "media"))
        item.media.append(CertificationMedia::fromJson(*media));
    return item;
}

MedicalDetails MedicalDetails::fromJson(const bj::object &json)
{
    MedicalDetails details;
    details.bloodType = json::optString(json, "blood_type");
    details.rhesus = json::optString(json, "rhesus");
    details.allergies = json::optString(json, "allergies");
    details.medication = json::optString(json, "medication");
    return details;
}

QString PersonalDisclosure::audienceLabel() const
{
    if (audience == QLatin1String("instructor"))
        return UiCopy::t("validationInstructorLabel");
    if (audience == QLatin1String("divemaster"))
        return UiCopy::t("validationDmLabel");
    if (audience == QLatin1String("school"))
        return UiCopy::t("school");
    if (audience == QLatin1String("doctor"))
        return UiCopy::t("doctor");
    return audience;
}

bool PersonalDisclosure::isExpired(const QDateTime &now) const
{
    if (revokedAt)
        return false;
    return expiresAt.toUTC() < now.toUTC();
}

QStringList PersonalDisclosure::mediaIds() const
{
    QStringList ids;
    for (const CertificationItem &certification : certifications) {
        for (const CertificationMedia &media : certification.media)
            ids.append(media.id);
    }
    return ids;
}

PersonalDisclosure PersonalDisclosure::fromJson(const bj::object &json)
{
    PersonalDisclosure share;
    share.id = json::requiredId(json, "id");
    share.kind = json::stringOr(json, "kind", share.kind);
    share.audience = json::stringOr(json, "audience");
    share.expiresAt = json::optInstant(json, "expires_at").value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    share.ownerName = json::optString(json, "owner_name");
    share.ownerUserId = json::optId(json, "owner_user_id");
    share.revokedAt = json::optInstant(json, "revoked_at");
    share.seenAt = json::optInstant(json, "seen_at");
    for (const bj::object *certification : json::objectList(json, "certifications"))
        share.certifications.append(CertificationItem::fromJson(*certification));
    if (const bj::object *medical = json::optObject(json, "medical"))
        share.medical = MedicalDetails::fromJson(*medical);
    share.createdAt = json::optInstant(json, "created_at");
    return share;
}

QCoro::Task<QList<PersonalDisclosure>> listIncomingDisclosures(HttpKestrovaneApi &api, QString accessToken)
{
    const QUrl url = api.endpoint(QStringLiteral("/me/personal/disclosures/incoming"));
    const HttpResponse response = co_await client_access::get(api, url, accessToken);
    if (response.status < 200 || response.status > 299)
        throw ApiException(UiCopy::t("errIncomingShares"), response.status);
    QList<PersonalDisclosure> shares;
    const bj::value value = json::parse(response.body);
    const bj::array *list = value.if_array();
    if (!list)
        throw json::JsonTypeError("incoming shares: no list");
    for (const bj::value &element : *list) {
        if (const bj::object *object = element.if_object())
            shares.append(PersonalDisclosure::fromJson(*object));
    }
    for (PersonalDisclosure &share : shares) {
        for (CertificationItem &certification : share.certifications)
            certification.media = co_await client_access::hydrateMediaList(api, accessToken, certification.media);
    }
    co_return shares;
}

QCoro::Task<void> markDisclosureSeen(HttpKestrovaneApi &api, QString accessToken, QString disclosureId)
{
    const QUrl url = api.endpoint(QStringLiteral("/me/personal/disclosures/")
        + HttpKestrovaneApi::pathSegment(disclosureId) + QStringLiteral("/seen"));
    const HttpResponse response = co_await client_access::post(api, url, accessToken);
    if (response.status != 200 && response.status != 204)
        throw ApiException(UiCopy::t("errShareSeen"), response.status);
}
