#pragma once

// Records of the dive sign-off family: a request as the owner or the validator
// sees it, the preview behind a live code, and the live code itself.

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One sign-off request. Reading fails on a member of the wrong kind.
struct DiveValidation
{
    QString id = QStringLiteral("null"); // text form; a missing id reads as the text "null"
    QString buddyId = QStringLiteral("null");
    QString role = QStringLiteral("buddy");
    QString status = QStringLiteral("none");
    QString factsHash;
    std::optional<QString> validatorUserId;
    std::optional<QString> agency;
    std::optional<QString> memberId;
    std::optional<QDateTime> emailExpiresAt;
    std::optional<QString> emailMasked;
    std::optional<QString> startedOn; // year-month-day
    std::optional<QString> siteName;
    std::optional<QString> maxDepthM; // metres, in text form
    std::optional<qint64> durationMin;
    std::optional<QString> ownerDisplayName;
    std::optional<QString> operatorName;

    bool isConfirmed() const
    {
        return status == QLatin1String("confirmed") || status == QLatin1String("confirmed_guest");
    }

    static DiveValidation fromJson(const boost::json::object &json);
};

// What a validator sees after entering a live code and its PIN.
struct ValidationPreview
{
    std::optional<QString> id;
    QString role = QStringLiteral("buddy");
    QString ownerName; // the text table's "diver" when the server names nobody
    QString factsHash;
    std::optional<QString> startedOn;
    std::optional<QString> siteName;
    std::optional<double> maxDepthM;
    std::optional<qint64> durationMin;
    std::optional<QString> operatorName;
    std::optional<QString> agencyPrefill;
    std::optional<QString> memberIdPrefill;

    static ValidationPreview fromJson(const boost::json::object &json);
    // The request the confirm sheet works on.
    DiveValidation toDiveValidation() const;
};

// The live code (QR and PIN) of one open request.
struct ValidationQr
{
    QString url;
    QString pin;
    QDateTime liveExpiresAt;

    // The last path segment of url, decoded and trimmed; nothing when empty.
    std::optional<QString> liveToken() const;

    static ValidationQr fromJson(const boost::json::object &json);
};

// One professional role of the signed-in diver, with which they confirm the
// dives of others as divemaster or instructor.
struct ProfessionalCredential
{
    QString id; // text form
    QString role = QStringLiteral("divemaster"); // or "instructor"
    QString agency;
    QString memberId;

    static ProfessionalCredential fromJson(const boost::json::object &json);
    bool operator==(const ProfessionalCredential &) const = default;
};

// The credentials of an answer: a body that is no list is none, elements that
// are no objects are skipped. A credential without an id keeps the text "",
// so a change of the set picks credentials by position, never by id.
QList<ProfessionalCredential> professionalCredentialsFromAnswer(const QByteArray &body);
