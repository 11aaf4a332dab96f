// The diver's personal file under /me and the shares of parts of it: free
// functions over the client, through its authorised exchange. None catches
// anything; a refused status is the call's own text.

#include "api/api_exception.h"
#include "api/client_access.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/json.h"
#include "api/personal_records.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// JSON null stands only for an absent text: a text that is present but empty is still sent as "".
// Both arms are wrapped in bj::value because the conditional needs one common type.
bj::value personalTextOrNull(const std::optional<QString> &text)
{
    return text ? bj::value(json::toJsonString(*text)) : bj::value(nullptr);
}

// Only an absent value gives null; a value of 0 goes out as the number 0, so callers must not use
// 0 for "not filled in".
bj::value personalRealOrNull(const std::optional<double> &value)
{
    return value ? bj::value(*value) : bj::value(nullptr);
}

// The answer as one record: it must be a JSON object.
template <typename Record> Record personalRecordOf(const bj::value &value)
{
    // Handed to decodeJson by name, as in personalRecordOf<PersonalDetails>, so it must stay
    // callable with a single bj::value.
    return Record::fromJson(json::asObject(value));
}

// The answer as a list of records: a list of objects and nothing else.
template <typename Record> QList<Record> personalListOf(const bj::value &value, std::string_view what)
{
    // The elements are pointers into value, so each record is built while value is still alive. An
    // exception from one fromJson leaves the function, so a caller gets the whole list or none of
    // it, never the part read so far.
    QList<Record> out;
    for (const bj::object *element : json::strictObjectList(value, what))
        out.append(Record::fromJson(*element));
    return out;
}

// The collection must end with a slash, because none is added here: "/me/insurance/" and the id
// "a1" give "/me/insurance/a1". Only the id goes through pathSegment; the collection is used as
// written.
QString personalPath(const char *collection, const QString &id)
{
    return QLatin1String(collection) + HttpKestrovaneApi::pathSegment(id);
}

// A record of the dossier deleted by its id: 200 and 204 both say it went.
QCoro::Task<void> deletePersonalRecord(
    HttpKestrovaneApi &api, QString accessToken, const char *collection, QString id, const char *failureKey)
{
    // The coroutine holds its own copies of the token and the id, but of collection and failureKey
    // only the pointers. failureKey is read after the await, so callers must pass string literals
    // or other text that outlives the call. The client is held by reference and must outlive it
    // too.
    const QString path = personalPath(collection, id);
    const HttpResponse response = co_await client_access::request(api, "DELETE", path, accessToken);
    if (response.status != 200 && response.status != 204)
        throw ApiException(UiCopy::t(failureKey));
}

} // namespace

// Builds the form without leaving out a key. Dropping absent fields here would make a cleared
// field look the same as an untouched one.
QByteArray PersonalPatch::body() const
{
    // A Boost.JSON object serializes its keys in the order they were inserted, so the order of
    // these assignments is the order on the wire.
    bj::object body;
    body["address"] = personalTextOrNull(address);
    body["city"] = personalTextOrNull(city);
    body["region"] = personalTextOrNull(region);
    body["country"] = personalTextOrNull(country);
    body["phone"] = personalTextOrNull(phone);
    body["mobile"] = personalTextOrNull(mobile);
    // The two measures go out as JSON numbers, unlike the other fields, which are texts.
    body["height_cm"] = personalRealOrNull(heightCm);
    body["weight_kg"] = personalRealOrNull(weightKg);
    body["sex"] = personalTextOrNull(sex);
    body["lenses"] = personalTextOrNull(lenses);
    body["fin_size"] = personalTextOrNull(finSize);
    body["remarks"] = personalTextOrNull(remarks);
    return json::serialize(body);
}

// The token is taken by value, as in the other calls here: the coroutine suspends while the
// request runs, and a reference to a caller's temporary could dangle by then. The client is a
// plain reference, so it has to stay alive until the task ends.
QCoro::Task<PersonalDetails> getPersonal(HttpKestrovaneApi &api, QString accessToken)
{
    const HttpResponse response
        = co_await client_access::request(api, "GET", QStringLiteral("/me/personal"), accessToken);
    co_return client_access::decodeJson(response, UiCopy::t("errPersonalLoad"), personalRecordOf<PersonalDetails>);
}

QCoro::Task<PersonalDetails> patchPersonal(HttpKestrovaneApi &api, QString accessToken, PersonalPatch patch)
{
    // The answer is read back into a full PersonalDetails, so the caller can replace its copy with
    // what the service returned instead of assuming that the patch was stored as typed.
    const HttpResponse response
        = co_await client_access::request(api, "PATCH", QStringLiteral("/me/personal"), accessToken, patch.body());
    co_return client_access::decodeJson(response, UiCopy::t("errPersonalSave"), personalRecordOf<PersonalDetails>);
}

QCoro::Task<MedicalDetails> getMedical(HttpKestrovaneApi &api, QString accessToken)
{
    const HttpResponse response
        = co_await client_access::request(api, "GET", QStringLiteral("/me/medical"), accessToken);
    co_return client_access::decodeJson(response, UiCopy::t("errMedicalLoad"), personalRecordOf<MedicalDetails>);
}

// The four texts share one type and come in another order than the body's keys, so the compiler
// does not notice two swapped arguments. Check call sites against this signature: allergies, blood
// type, medication, rhesus.
QCoro::Task<MedicalDetails> putMedical(HttpKestrovaneApi &api, QString accessToken, std::optional<QString> allergies,
    std::optional<QString> bloodType, std::optional<QString> medication, std::optional<QString> rhesus)
{
    // All four keys are set even when none has a value, which gives four nulls. A caller that
    // changes one field must therefore pass the other three as they stand, or they are sent as
    // null.
    bj::object body;
    body["blood_type"] = personalTextOrNull(bloodType);
    body["rhesus"] = personalTextOrNull(rhesus);
    body["allergies"] = personalTextOrNull(allergies);
    body["medication"] = personalTextOrNull(medication);
    const HttpResponse response = co_await client_access::request(
        api, "PUT", QStringLiteral("/me/medical"), accessToken, json::serialize(body));
    co_return client_access::decodeJson(response, UiCopy::t("errMedicalSave"), personalRecordOf<MedicalDetails>);
}

QCoro::Task<QList<CertificationItem>> listCertifications(HttpKestrovaneApi &api, QString accessToken)
{
    const HttpResponse response
        = co_await client_access::request(api, "GET", QStringLiteral("/me/certifications"), accessToken);
    // The whole list is read before any photo is fetched: an unreadable
    // answer costs no thumbnail.
    QList<CertificationItem> certifications = client_access::decodeJson(response, UiCopy::t("errCertsLoad"),
        [](const bj::value &value) { return personalListOf<CertificationItem>(value, "certifications"); });
    // The loop variable is a reference because the hydrated list is written back into the
    // certification; with a copy the thumbnails would be lost. Each await ends before the next
    // begins, so the waiting time grows with the number of certifications.
    for (CertificationItem &certification : certifications)
        certification.media = co_await client_access::hydrateMediaList(api, accessToken, certification.media);
    co_return certifications;
}

QCoro::Task<CertificationItem> createCertification(HttpKestrovaneApi &api, QString accessToken, QString agency,
    std::optional<QString> level, std::optional<QString> number)
{
    // An absent level or number leaves its key out here, while patchCertification sends null for
    // it. A new record has nothing to clear, so the two bodies are not interchangeable.
    bj::object body;
    body["agency"] = json::toJsonString(agency);
    if (level)
        body["level"] = json::toJsonString(*level);
    if (number)
        body["number"] = json::toJsonString(*number);
    body["is_primary"] = false;
    const HttpResponse response = co_await client_access::request(
        api, "POST", QStringLiteral("/me/certifications"), accessToken, json::serialize(body));
    co_return client_access::decodeJson(response, UiCopy::t("errCertSave"), personalRecordOf<CertificationItem>);
}

// agency and certificationId are both plain QString and stand next to each other, so swapping them
// compiles and would put the agency into the path.
QCoro::Task<CertificationItem> patchCertification(HttpKestrovaneApi &api, QString accessToken, QString agency,
    QString certificationId, std::optional<QString> level, std::optional<QString> number)
{
    const QString path = personalPath("/me/certifications/", certificationId);
    bj::object body;
    // No "is_primary" is sent here, unlike on creation, so the request says nothing about that
    // flag.
    body["agency"] = json::toJsonString(agency);
    body["level"] = personalTextOrNull(level);
    body["number"] = personalTextOrNull(number);
    const HttpResponse response
        = co_await client_access::request(api, "PATCH", path, accessToken, json::serialize(body));
    co_return client_access::decodeJson(response, UiCopy::t("errCertSave"), personalRecordOf<CertificationItem>);
}

QCoro::Task<void> deleteCertification(HttpKestrovaneApi &api, QString accessToken, QString certificationId)
{
    co_await deletePersonalRecord(api, std::move(accessToken), "/me/certifications/", std::move(certificationId), "errCertDelete");
}

QCoro::Task<QList<ProfessionalCredential>> putProfessionalCredentials(
    HttpKestrovaneApi &api, QString accessToken, QList<ProfessionalCredential> credentials)
{
    // The body is a bare array, not an object with a member around it. It stands for the whole
    // set, so a caller that adds one credential must pass the existing ones along with it.
    bj::array body;
    body.reserve(size_t(credentials.size()));
    // std::as_const keeps the range loop from calling the non-const begin(), which would detach a
    // shared QList and copy its elements.
    for (const ProfessionalCredential &credential : std::as_const(credentials)) {
        bj::object entry;
        entry["role"] = json::toJsonString(credential.role);
        entry["agency"] = json::toJsonString(credential.agency);
        entry["member_id"] = json::toJsonString(credential.memberId);
        body.emplace_back(std::move(entry));
    }
    const HttpResponse response = co_await client_access::request(
        api, "PUT", QStringLiteral("/me/professional-credentials"), accessToken, json::serialize(body));
    // The status is tested here instead of in decodeJson because the failure text is worked out
    // from the response itself; errProCredentialsSave is only the fallback handed to
    // validationError.
    if (response.status != 200)
        throw ApiException(validationError(response, UiCopy::t("errProCredentialsSave")));
    co_return professionalCredentialsFromAnswer(response.body);
}

QCoro::Task<QList<InsuranceItem>> listInsurance(HttpKestrovaneApi &api, QString accessToken)
{
    const HttpResponse response
        = co_await client_access::request(api, "GET", QStringLiteral("/me/insurance"), accessToken);
    co_return client_access::decodeJson(response, UiCopy::t("errInsuranceLoad"),
        [](const bj::value &value) { return personalListOf<InsuranceItem>(value, "insurance"); });
}

QCoro::Task<InsuranceItem> createInsurance(HttpKestrovaneApi &api, QString accessToken, std::optional<QString> company,
    std::optional<QString> number, std::optional<QString> phone)
{
    // Each key appears only when its value was given, so a call with three absent values sends {}.
    // An empty text counts as given and is sent as "".
    bj::object body;
    if (company)
        body["company"] = json::toJsonString(*company);
    if (number)
        body["number"] = json::toJsonString(*number);
    if (phone)
        body["phone"] = json::toJsonString(*phone);
    const HttpResponse response = co_await client_access::request(
        api, "POST", QStringLiteral("/me/insurance"), accessToken, json::serialize(body));
    co_return client_access::decodeJson(response, UiCopy::t("errInsuranceSave"), personalRecordOf<InsuranceItem>);
}

QCoro::Task<void> deleteInsurance(HttpKestrovaneApi &api, QString accessToken, QString insuranceId)
{
    co_await deletePersonalRecord(api, std::move(accessToken), "/me/insurance/", std::move(insuranceId), "errInsDelete");
}

QCoro::Task<QList<EmergencyItem>> listEmergencyContacts(HttpKestrovaneApi &api, QString accessToken)
{
    const HttpResponse response
        = co_await client_access::request(api, "GET", QStringLiteral("/me/emergency-contacts"), accessToken);
    co_return client_access::decodeJson(response, UiCopy::t("errIceLoad"),
        [](const bj::value &value) { return personalListOf<EmergencyItem>(value, "emergency contacts"); });
}

// The parameters run email, name, phone, while the body is written name, phone, email. The two
// optional texts can be swapped without a compile error.
QCoro::Task<EmergencyItem> createEmergencyContact(HttpKestrovaneApi &api, QString accessToken,
    std::optional<QString> email, QString name, std::optional<QString> phone)
{
    bj::object body;
    body["name"] = json::toJsonString(name);
    if (phone)
        body["phone"] = json::toJsonString(*phone);
    if (email)
        body["email"] = json::toJsonString(*email);
    const HttpResponse response = co_await client_access::request(
        api, "POST", QStringLiteral("/me/emergency-contacts"), accessToken, json::serialize(body));
    co_return client_access::decodeJson(response, UiCopy::t("errIceSave"), personalRecordOf<EmergencyItem>);
}

QCoro::Task<void> deleteEmergencyContact(HttpKestrovaneApi &api, QString accessToken, QString contactId)
{
    co_await deletePersonalRecord(api, std::move(accessToken), "/me/emergency-contacts/", std::move(contactId), "errIceDelete");
}

QCoro::Task<QList<PersonalDisclosure>> listOutgoingDisclosures(HttpKestrovaneApi &api, QString accessToken)
{
    const HttpResponse response
        = co_await client_access::request(api, "GET", QStringLiteral("/me/personal/disclosures"), accessToken);
    co_return client_access::decodeJson(response, UiCopy::t("errOutgoingShares"),
        [](const bj::value &value) { return personalListOf<PersonalDisclosure>(value, "shares"); });
}

QCoro::Task<QList<PersonalDisclosure>> listIncomingDisclosures(HttpKestrovaneApi &api, QString accessToken)
{
    const HttpResponse response
        = co_await client_access::request(api, "GET", QStringLiteral("/me/personal/disclosures/incoming"), accessToken);
    // As with the certifications, the list is decoded in full before the first photo is requested.
    QList<PersonalDisclosure> shares = client_access::decodeJson(response, UiCopy::t("errIncomingShares"),
        [](const bj::value &value) { return personalListOf<PersonalDisclosure>(value, "incoming shares"); });
    // Two nested loops, because the photos hang on the certifications inside each share. Two
    // shares with three certifications each make six hydrations in a row; a share without
    // certifications, such as a purely medical one, makes none.
    for (PersonalDisclosure &share : shares) {
        for (CertificationItem &certification : share.certifications)
            certification.media = co_await client_access::hydrateMediaList(api, accessToken, certification.media);
    }
    co_return shares;
}

// audience, granteeEmail and kind are all QString, so their order at the call site needs care.
// days is sent as given, with no range check here.
QCoro::Task<PersonalDisclosure> createDisclosure(HttpKestrovaneApi &api, QString accessToken, QString audience,
    qint64 days, QString granteeEmail, QStringList certificationIds, QString kind)
{
    bj::object body;
    body["kind"] = json::toJsonString(kind);
    body["audience"] = json::toJsonString(audience);
    body["grantee_email"] = json::toJsonString(granteeEmail);
    // A medical share never names certifications, whatever the caller holds.
    if (kind == QLatin1String("certification"))
        body["certification_ids"] = json::toJsonTextArray(certificationIds);
    body["expires_in_days"] = days;
    // The kind "medical" gets the medical text and any other kind the certification text. An
    // unknown kind therefore reports errCertShare although its body carries no
    // "certification_ids", since that key needs the exact kind "certification".
    const QString failed = kind == QLatin1String("medical") ? UiCopy::t("errMedicalShare") : UiCopy::t("errCertShare");
    const HttpResponse response = co_await client_access::request(
        api, "POST", QStringLiteral("/me/personal/disclosures"), accessToken, json::serialize(body));
    co_return client_access::decodeJson(response, failed, personalRecordOf<PersonalDisclosure>);
}

QCoro::Task<void> revokeDisclosure(HttpKestrovaneApi &api, QString accessToken, QString disclosureId)
{
    // The id sits in the middle of the path, so personalPath, which puts it last, does not fit.
    // The id "d7" gives "/me/personal/disclosures/d7/revoke".
    const QUrl url = api.endpoint(QStringLiteral("/me/personal/disclosures/")
        + HttpKestrovaneApi::pathSegment(disclosureId) + QStringLiteral("/revoke"));
    const HttpResponse response = co_await client_access::post(api, url, accessToken);
    // The answer's body is not read and nothing is returned, so a PersonalDisclosure the caller
    // holds keeps its old revokedAt until the caller updates it or loads the list again.
    if (response.status != 200 && response.status != 204)
        throw ApiException(UiCopy::t("errShareRevoke"));
}

QCoro::Task<void> markDisclosureSeen(HttpKestrovaneApi &api, QString accessToken, QString disclosureId)
{
    // Built as in revokeDisclosure, with "/seen" as the last segment. The caller's own record
    // keeps its seenAt unchanged here too.
    const QUrl url = api.endpoint(QStringLiteral("/me/personal/disclosures/")
        + HttpKestrovaneApi::pathSegment(disclosureId) + QStringLiteral("/seen"));
    const HttpResponse response = co_await client_access::post(api, url, accessToken);
    if (response.status != 200 && response.status != 204)
        throw ApiException(UiCopy::t("errShareSeen"));
}
