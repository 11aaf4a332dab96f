/*
 * Turns the service's JSON objects into the records of the personal file and answers simple
 * questions about them, such as which photo shows a card's front or whether a share has ended.
 * Each reader fills a fresh record through the json helpers and returns it, with no state shared
 * between calls. The readers nest: a share reads its certifications and medical data, and a
 * certification reads its photos. Nothing is caught on the way, so an unreadable member deep
 * inside a share makes the whole share unreadable.
 */
#include "api/personal_records.h"

#include "api/json.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// The first match in list order wins and later ones are ignored: with the roles back, front,
// front, a search for "front" gives the second element. The comparison is exact, so "Front" does
// not match. The result is a copy and stays valid when the list changes.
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

PersonalDetails PersonalDetails::fromJson(const bj::object &json)
{
    PersonalDetails details;
    details.address = json::optString(json, "address");
    details.city = json::optString(json, "city");
    details.region = json::optString(json, "region");
    details.country = json::optString(json, "country");
    details.phone = json::optString(json, "phone");
    details.mobile = json::optString(json, "mobile");
    // Height and weight take the tolerant reader, so both 180 and the text "180" are accepted,
    // where the text fields around them refuse a number.
    details.heightCm = json::lenientDouble(json::member(json, "height_cm"));
    details.weightKg = json::lenientDouble(json::member(json, "weight_kg"));
    details.sex = json::optString(json, "sex");
    details.lenses = json::optString(json, "lenses");
    details.finSize = json::optString(json, "fin_size");
    details.remarks = json::optString(json, "remarks");
    return details;
}

CertificationItem CertificationItem::fromJson(const bj::object &json)
{
    CertificationItem item;
    item.id = json::requiredId(json, "id");
    item.agency = json::stringOr(json, "agency");
    item.level = json::optString(json, "level");
    item.number = json::optString(json, "number");
    item.certifiedOn = json::jsonDate(json::member(json, "certified_on"));
    item.isPrimary = json::boolOr(json, "is_primary");
    item.instructorName = json::optString(json, "instructor_name");
    item.instructorNumber = json::optString(json, "instructor_number");
    // Photos are read leniently, with non-objects skipped, but an object that CertificationMedia
    // cannot read still fails the certification.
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

InsuranceItem InsuranceItem::fromJson(const bj::object &json)
{
    InsuranceItem item;
    item.id = json::requiredId(json, "id");
    item.company = json::optString(json, "company");
    item.number = json::optString(json, "number");
    // The results are dropped on purpose: the calls run only for their type check, so that a
    // member of the wrong JSON kind still makes the answer unreadable. Removing the loop would
    // change which answers are accepted.
    for (const char *unkept : {"policy", "email", "phone"})
        json::optString(json, unkept);
    return item;
}

EmergencyItem EmergencyItem::fromJson(const bj::object &json)
{
    EmergencyItem item;
    item.id = json::requiredId(json, "id");
    item.name = json::stringOr(json, "name");
    item.phone = json::optString(json, "phone");
    item.email = json::optString(json, "email");
    // Read for the type check alone, as in InsuranceItem.
    for (const char *unkept : {"address", "city", "mobile"})
        json::optString(json, unkept);
    return item;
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
    // An unknown role falls through as sent, and a share read without an audience gives an empty
    // label.
    return audience;
}

// The end itself does not count as past: a share ending at 10:00 is not expired at 10:00, but is a
// moment later. The test for revocation comes first, so a share that is both revoked and past its
// end gives false.
bool PersonalDisclosure::isExpired(const QDateTime &now) const
{
    if (revokedAt)
        return false;
    return expiresAt.toUTC() < now.toUTC();
}

// Ids come in the order of the certifications and their photos, and duplicates are kept. Two
// certifications with two photos and one give three ids.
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
    // share.kind still holds its default at this point, so passing it as the fallback keeps
    // "certification" defined in one place, the struct.
    share.kind = json::stringOr(json, "kind", share.kind);
    share.audience = json::stringOr(json, "audience");
    // Without a readable end the share gets the epoch, so isExpired reports it as over unless it
    // is revoked, rather than as open without limit.
    share.expiresAt = json::optInstant(json, "expires_at").value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    share.granteeEmailMasked = json::optString(json, "grantee_email_masked");
    share.ownerName = json::optString(json, "owner_name");
    share.ownerUserId = json::optId(json, "owner_user_id");
    share.revokedAt = json::optInstant(json, "revoked_at");
    share.lastReadAt = json::optInstant(json, "last_read_at");
    share.seenAt = json::optInstant(json, "seen_at");
    share.certificationIds = json::textFormList(json, "certification_ids");
    for (const bj::object *certification : json::objectList(json, "certifications"))
        share.certifications.append(CertificationItem::fromJson(*certification));
    // A medical record that is no object is no medical record.
    if (const bj::value *medical = json::member(json, "medical"); medical && medical->is_object())
        share.medical = MedicalDetails::fromJson(medical->get_object());
    share.createdAt = json::optInstant(json, "created_at");
    return share;
}
