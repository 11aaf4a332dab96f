#pragma once

// The diver's personal file as the service keeps it under /me (personal
// details, medical data, certifications with their card photos, insurance and
// emergency contacts), the time-limited shares of parts of it with one person
// (the diver's own and those others made for the diver), and the calls that
// read and change them.
//
// The records read strictly: a missing or null member gives its default, a
// member of another JSON kind makes the answer unreadable (json::JsonTypeError),
// dates and tolerant numbers that do not read give none.

#include "api/certification_media.h"
#include "api/signoff_records.h"

#include <boost/json.hpp>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class HttpKestrovaneApi;

// The diver's personal details. "birthday" is read but not kept: the app never
// shows or sends it.
struct PersonalDetails
{
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> region;
    std::optional<QString> country; // an ISO alpha-2 code, or the text the diver typed
    std::optional<QString> phone;
    std::optional<QString> mobile;
    std::optional<double> heightCm; // a number, or a text that reads as one
    std::optional<double> weightKg;
    std::optional<QString> sex;
    std::optional<QString> lenses;
    std::optional<QString> finSize;
    std::optional<QString> remarks;

    static PersonalDetails fromJson(const boost::json::object &json);
};

// One certification with its photos (the card's sides under the roles
// "front" and "back").
struct CertificationItem
{
    QString id; // required
    QString agency; // empty when none
    std::optional<QString> level;
    std::optional<QString> number;
    std::optional<QDateTime> certifiedOn;
    bool isPrimary = false;
    std::optional<QString> instructorName;
    std::optional<QString> instructorNumber;
    QList<CertificationMedia> media; // elements that are no objects are skipped

    // The first photo of the role "front", respectively "back".
    std::optional<CertificationMedia> front() const;
    std::optional<CertificationMedia> back() const;

    static CertificationItem fromJson(const boost::json::object &json);
};

struct MedicalDetails
{
    std::optional<QString> bloodType;
    std::optional<QString> rhesus;
    std::optional<QString> allergies;
    std::optional<QString> medication;

    static MedicalDetails fromJson(const boost::json::object &json);
};

// An insurance policy; "policy", "email" and "phone" are read, not kept.
struct InsuranceItem
{
    QString id; // required
    std::optional<QString> company;
    std::optional<QString> number;

    static InsuranceItem fromJson(const boost::json::object &json);
};

// An emergency contact; "address", "city" and "mobile" are read, not kept.
struct EmergencyItem
{
    QString id; // required
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;

    static EmergencyItem fromJson(const boost::json::object &json);
};

// A share of certifications ("certification", the default) or of medical
// data ("medical") with one person: one the diver made (outgoing) or one that
// reached the diver (incoming).
struct PersonalDisclosure
{
    QString id;
    QString kind = QStringLiteral("certification");
    QString audience; // the role the owner shared it as
    QDateTime expiresAt; // the epoch when missing
    std::optional<QString> granteeEmailMasked;
    std::optional<QString> ownerName;
    std::optional<QString> ownerUserId;
    std::optional<QDateTime> revokedAt;
    std::optional<QDateTime> lastReadAt;
    std::optional<QDateTime> seenAt;
    QStringList certificationIds; // in text form
    QList<CertificationItem> certifications; // elements that are no objects are skipped
    std::optional<MedicalDetails> medical;
    std::optional<QDateTime> createdAt;

    bool isMedical() const { return kind == QLatin1String("medical"); }
    // The audience in the bound language: instructor, divemaster, dive centre
    // and doctor have words of their own; any other role is shown as sent.
    QString audienceLabel() const;
    // Past its end at now, unless revoked (a revoked share is no longer
    // counted as expired).
    bool isExpired(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    // The media ids of its certification photos, the cache forgets them with it.
    QStringList mediaIds() const;

    // "id" is required; every other member has its default.
    static PersonalDisclosure fromJson(const boost::json::object &json);
};

// ---- The calls (personal_calls.cpp) ----
// Each takes the access token after the client, goes through the authorised
// exchange (one shared refresh and one re-send after a 401) and catches
// nothing: a refused status is an ApiException with the call's own text and
// no status; transport failures and unreadable answers (json::JsonTypeError)
// reach the caller as they are. Ids travel as one path segment.

// GET /me/personal; errPersonalLoad.
QCoro::Task<PersonalDetails> getPersonal(HttpKestrovaneApi &api, QString accessToken);
// What patchPersonal sends: the whole form, every key present and null for
// none, so that clearing a field (the height too) clears it on the server. No
// birthday is ever sent.
struct PersonalPatch
{
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> region;
    std::optional<QString> country;
    std::optional<QString> phone;
    std::optional<QString> mobile;
    std::optional<double> heightCm;
    std::optional<double> weightKg;
    std::optional<QString> sex;
    std::optional<QString> lenses;
    std::optional<QString> finSize;
    std::optional<QString> remarks;

    // The JSON body, keys in the service's order.
    QByteArray body() const;
};
// PATCH /me/personal; the stored details; errPersonalSave.
QCoro::Task<PersonalDetails> patchPersonal(HttpKestrovaneApi &api, QString accessToken, PersonalPatch patch);
// GET /me/medical; errMedicalLoad.
QCoro::Task<MedicalDetails> getMedical(HttpKestrovaneApi &api, QString accessToken);
// PUT /me/medical with all four keys (null for none): the whole record is
// replaced. errMedicalSave.
QCoro::Task<MedicalDetails> putMedical(HttpKestrovaneApi &api, QString accessToken, std::optional<QString> allergies,
    std::optional<QString> bloodType, std::optional<QString> medication, std::optional<QString> rhesus);
// GET /me/certifications: a list of objects only; then each certification's
// photos get their "thumb" bytes through the byte cache, one at a time (none
// for a video or a failed fetch, which never fails the list). errCertsLoad.
QCoro::Task<QList<CertificationItem>> listCertifications(HttpKestrovaneApi &api, QString accessToken);
// POST /me/certifications with "agency", "level" and "number" when given, and
// "is_primary": false; the new certification, photos as sent. errCertSave.
QCoro::Task<CertificationItem> createCertification(HttpKestrovaneApi &api, QString accessToken, QString agency,
    std::optional<QString> level, std::optional<QString> number);
// PATCH /me/certifications/<id> with all three keys (null clears). errCertSave.
QCoro::Task<CertificationItem> patchCertification(HttpKestrovaneApi &api, QString accessToken, QString agency,
    QString certificationId, std::optional<QString> level, std::optional<QString> number);
// DELETE /me/certifications/<id>: 200 or 204, else errCertDelete.
QCoro::Task<void> deleteCertification(HttpKestrovaneApi &api, QString accessToken, QString certificationId);
// PUT /me/professional-credentials with the whole set as a JSON array of
// {"role", "agency", "member_id"} (ids are not sent; [] removes them all).
// Exactly 200 is read as listProfessionalCredentials reads; any other status
// fails with the sign-off family's texts, falling back to errProCredentialsSave.
QCoro::Task<QList<ProfessionalCredential>> putProfessionalCredentials(
    HttpKestrovaneApi &api, QString accessToken, QList<ProfessionalCredential> credentials);
// GET /me/insurance, a list of objects only; errInsuranceLoad.
QCoro::Task<QList<InsuranceItem>> listInsurance(HttpKestrovaneApi &api, QString accessToken);
// POST /me/insurance with "company", "number" and "phone", each when given; errInsuranceSave.
QCoro::Task<InsuranceItem> createInsurance(HttpKestrovaneApi &api, QString accessToken, std::optional<QString> company,
    std::optional<QString> number, std::optional<QString> phone);
// DELETE /me/insurance/<id>: 200 or 204, else errInsDelete.
QCoro::Task<void> deleteInsurance(HttpKestrovaneApi &api, QString accessToken, QString insuranceId);
// GET /me/emergency-contacts, a list of objects only; errIceLoad.
QCoro::Task<QList<EmergencyItem>> listEmergencyContacts(HttpKestrovaneApi &api, QString accessToken);
// POST /me/emergency-contacts with "name", then "phone" and "email" when given; errIceSave.
QCoro::Task<EmergencyItem> createEmergencyContact(HttpKestrovaneApi &api, QString accessToken,
    std::optional<QString> email, QString name, std::optional<QString> phone);
// DELETE /me/emergency-contacts/<id>: 200 or 204, else errIceDelete.
QCoro::Task<void> deleteEmergencyContact(HttpKestrovaneApi &api, QString accessToken, QString contactId);

// GET /me/personal/disclosures: the diver's own shares, a list of objects
// only, no photos loaded; errOutgoingShares.
QCoro::Task<QList<PersonalDisclosure>> listOutgoingDisclosures(HttpKestrovaneApi &api, QString accessToken);
// GET /me/personal/disclosures/incoming, read as the outgoing list; any status
// outside 2xx fails with errIncomingShares. Every photo without bytes gets its
// "thumb" bytes, one after the other (none for a video or a failed fetch).
QCoro::Task<QList<PersonalDisclosure>> listIncomingDisclosures(HttpKestrovaneApi &api, QString accessToken);
// POST /me/personal/disclosures with "kind", "audience", "grantee_email", then
// "certification_ids" only for the kind "certification", then
// "expires_in_days". errMedicalShare for the kind "medical", else errCertShare.
QCoro::Task<PersonalDisclosure> createDisclosure(HttpKestrovaneApi &api, QString accessToken, QString audience,
    qint64 days, QString granteeEmail, QStringList certificationIds = {},
    QString kind = QStringLiteral("certification"));
// POST /me/personal/disclosures/<id>/revoke without a body: 200 or 204, else
// errShareRevoke.
QCoro::Task<void> revokeDisclosure(HttpKestrovaneApi &api, QString accessToken, QString disclosureId);
// POST /me/personal/disclosures/<id>/seen without a body: 200 or 204, else
// errShareSeen.
QCoro::Task<void> markDisclosureSeen(HttpKestrovaneApi &api, QString accessToken, QString disclosureId);
