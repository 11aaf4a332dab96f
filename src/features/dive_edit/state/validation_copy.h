#pragma once

// The words of the dive sign-off: role names, the status line of a party
// member, the hint under a live QR code, the countdowns of a live code and of
// a mailed link, the masked form of an e-mail address, and the token inside a
// pasted code or link. Texts come from the text table in the bound language.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

struct PartyMember;

// "divemaster" and "instructor" name their role; anything else is a buddy.
QString validationRoleLabel(const QString &role);
// Whether a role confirms with organisation and member number.
bool isProfessionalValidationRole(const QString &role);
// The line under a party member: who asked, who confirmed and how, or why not.
QString validationStatusLabel(const std::optional<QString> &agency, const std::optional<QString> &memberId,
    const QString &name, const QString &role, const QString &status);
QString validationScanHint(const QString &role);
// How long a live code or a mailed link still holds, at now. A code is valid
// up to and at its expiry; a moment later it has expired.
QString liveCountdown(const QDateTime &expiry, const QDateTime &now);
QString emailCountdown(const QDateTime &expiry, const QDateTime &now);
// The same for the time left (expiry minus now), to the microsecond.
QString liveCountdownLeft(std::chrono::microseconds left);
QString emailCountdownLeft(std::chrono::microseconds left);
// "jan@x.nl" reads "j***@x.nl"; an address without a local part or a domain "***".
QString maskEmail(const QString &address);
// The token of a pasted live code or "/v/" link; "" when there is none.
QString extractValidationToken(const QString &pasted);

// One person of the party a save wrote, in the order the editor lists them.
struct SignoffPartyEntry
{
    QString buddyId;
    QString name;
    QString role;
};

// The key that tells a party member apart for sign-off: role, ":" and buddy id.
QString signoffKey(const QString &role, const QString &buddyId);

// Whom to offer a sign-off after a save: the first entry whose person has an
// account (in linkedIds) and who is not yet confirmed or asked for that role
// in the party as the server reports it. Nothing when everybody is handled.
std::optional<SignoffPartyEntry> signoffOfferFor(
    const QList<SignoffPartyEntry> &saved, const QSet<QString> &linkedIds, const QList<PartyMember> &party);
