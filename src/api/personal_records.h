#pragma once

// What another diver shares of their personal file for a while: their
// certifications with the card photos, or their medical data, as the chat
// shows it; and the two calls that read and acknowledge those shares.

#include "api/certification_media.h"

#include <boost/json.hpp>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class HttpKestrovaneApi;

// One certification with its photos (the card's sides under the roles
// "front" and "back").
struct CertificationItem
{
    QString agency; // empty when none
    std::optional<QString> level;
    std::optional<QString> number;
    QList<CertificationMedia> media;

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

// A share of certifications ("certification", the default) or of medical
// data ("medical") that reached the diver.
struct PersonalDisclosure
{
    QString id;
    QString kind = QStringLiteral("certification");
    QString audience; // the role the owner shared it as
    QDateTime expiresAt; // the epoch when missing
    std::optional<QString> ownerName;
    std::optional<QString> ownerUserId;
    std::optional<QDateTime> revokedAt;
    std::optional<QDateTime> seenAt;
    QList<CertificationItem> certifications;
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

// GET /me/personal/disclosures/incoming: any status outside 2xx fails with
// errIncomingShares (received certifications not loaded). Every photo without
// bytes gets its "thumb" bytes, one after the other (none for a video or a
// failed fetch).
QCoro::Task<QList<PersonalDisclosure>> listIncomingDisclosures(HttpKestrovaneApi &api, QString accessToken);
// POST /me/personal/disclosures/<id>/seen without a body: 200 or 204, else
// errShareSeen.
QCoro::Task<void> markDisclosureSeen(HttpKestrovaneApi &api, QString accessToken, QString disclosureId);
