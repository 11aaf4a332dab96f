/*
 * Builds the texts around dive sign-offs: role and status labels, scan hints, countdowns and
 * masked addresses. It also pulls the code out of a pasted text and picks the next party member to
 * offer a sign-off. Results depend on the arguments and, for wording, on the UiCopy table; no
 * state is kept between calls. The countdowns that take two times reduce them to the time left and
 * hand it to the variants that choose the wording.
 */
#include "features/dive_edit/state/validation_copy.h"

#include "api/dive_detail.h"
#include "l10n/ui_copy.h"

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}

struct Parts
{
    qint64 hours;
    qint64 minutes;
    qint64 seconds;
};

// Whole hours, the minutes past them and the seconds past the whole minutes;
// every division truncates.
Parts partsOf(std::chrono::microseconds left)
{
    // The count is in microseconds. For 3,725 seconds, hours are 1, minutes are 62 - 60 = 2 and
    // seconds are 3,725 - 62 * 60 = 5.
    const qint64 d = left.count();
    const qint64 hours = d / 3'600'000'000;
    const qint64 minutes = d / 60'000'000 - hours * 60;
    const qint64 seconds = d / 1'000'000 - (d / 60'000'000) * 60;
    return {hours, minutes, seconds};
}

std::chrono::microseconds leftUntil(const QDateTime &expiry, const QDateTime &now)
{
    // Negative once the expiry has passed, which is what the countdown texts test for.
    return std::chrono::milliseconds(now.msecsTo(expiry));
}

} // namespace

QString validationRoleLabel(const QString &role)
{
    if (role == QLatin1String("divemaster"))
        return UiCopy::t("validationDm");
    if (role == QLatin1String("instructor"))
        return UiCopy::t("validationInstructor");
    // Every other role, an empty one included, reads as a buddy.
    return UiCopy::t("validationBuddy");
}

bool isProfessionalValidationRole(const QString &role)
{
    return role == QLatin1String("divemaster") || role == QLatin1String("instructor");
}

// Chooses the text by status first, then by role, and for professionals by whether there is a
// credential. A buddy's agency and number are never shown, even when given.
QString validationStatusLabel(const std::optional<QString> &agency, const std::optional<QString> &memberId,
    const QString &name, const QString &role, const QString &status)
{
    const QString trimmedName = name.trimmed();
    const QString who = trimmedName.isEmpty() ? UiCopy::t("validationBuddy") : trimmedName;
    const QString roleName = validationRoleLabel(role);
    QStringList credParts;
    // Blank parts are left out before joining, so "ABC" and "123" give "ABC 123" and a lone "123"
    // gets no stray space.
    for (const std::optional<QString> &part : {agency, memberId}) {
        if (part && !part->trimmed().isEmpty())
            credParts.append(part->trimmed());
    }
    const QString cred = credParts.join(QLatin1Char(' '));
    const bool professional = isProfessionalValidationRole(role);

    if (status == QLatin1String("requested"))
        return UiCopy::t("validationRequested", {{"who", who}});
    if (status == QLatin1String("confirmed")) {
        if (!professional)
            return UiCopy::t("validationConfirmedByBuddy", {{"who", who}});
        if (!cred.isEmpty())
            return UiCopy::t("validationConfirmedByCred", {{"role", roleName}, {"who", who}, {"cred", cred}});
        return UiCopy::t("validationConfirmedBy", {{"role", roleName}, {"who", who}});
    }
    if (status == QLatin1String("confirmed_guest")) {
        if (!professional)
            return UiCopy::t("validationConfirmedMailWho", {{"who", who}});
        if (!cred.isEmpty())
            return UiCopy::t("validationConfirmedMailCred", {{"role", roleName}, {"who", who}, {"cred", cred}});
        return UiCopy::t("validationConfirmedMail", {{"role", roleName}, {"who", who}});
    }
    if (status == QLatin1String("expired"))
        return UiCopy::t("validationExpired");
    if (status == QLatin1String("declined"))
        return UiCopy::t("validationDeclined");
    if (status == QLatin1String("revoked"))
        return UiCopy::t("validationRevoked");
    if (status == QLatin1String("superseded"))
        return UiCopy::t("validationSuperseded");
    if (status == QLatin1String("imported"))
        return UiCopy::t("validationImported");
    // Unknown and empty statuses end here, so a new status reads as unconfirmed until it has its
    // own branch.
    return UiCopy::t("validationUnconfirmed");
}

QString validationScanHint(const QString &role)
{
    if (role == QLatin1String("divemaster"))
        return UiCopy::t("validationHintDm");
    if (role == QLatin1String("instructor"))
        return UiCopy::t("validationHintInstructor");
    return UiCopy::t("validationHintBuddy");
}

QString liveCountdownLeft(std::chrono::microseconds left)
{
    // Exactly zero is not yet expired: it reads as 0 seconds, and only a time below zero counts as
    // over.
    if (left.count() < 0)
        return UiCopy::t("liveCodeExpired");
    const Parts p = partsOf(left);
    // From one hour on, the seconds are dropped: 3,725 seconds show as 1 hour and 2 minutes, while
    // 125 seconds show as 2 minutes and 5 seconds.
    if (p.hours > 0)
        return UiCopy::t("liveCodeHours", {{"hours", number(p.hours)}, {"minutes", number(p.minutes)}});
    if (p.minutes < 1)
        return UiCopy::t("liveCodeSeconds", {{"seconds", number(p.seconds)}});
    return UiCopy::t("liveCodeMinutes", {{"minutes", number(p.minutes)}, {"seconds", number(p.seconds)}});
}

QString emailCountdownLeft(std::chrono::microseconds left)
{
    if (left.count() < 0)
        return UiCopy::t("emailLinkExpired");
    const Parts p = partsOf(left);
    // Less than a whole minute, zero included, has its own wording, so this text never counts down
    // in seconds.
    if (p.hours < 1 && p.minutes < 1)
        return UiCopy::t("emailLinkSoon");
    if (p.hours < 1)
        return UiCopy::t("emailLinkMinutes", {{"minutes", number(p.minutes)}});
    return UiCopy::t("emailLinkHours", {{"hours", number(p.hours)}, {"minutes", number(p.minutes)}});
}

QString liveCountdown(const QDateTime &expiry, const QDateTime &now)
{
    return liveCountdownLeft(leftUntil(expiry, now));
}

QString emailCountdown(const QDateTime &expiry, const QDateTime &now)
{
    return emailCountdownLeft(leftUntil(expiry, now));
}

QString maskEmail(const QString &address)
{
    const QString trimmed = address.trimmed();
    const qsizetype at = trimmed.indexOf(QLatin1Char('@'));
    // Covers a missing sign, one at the start and one at the end; such input is hidden entirely.
    if (at <= 0 || at == trimmed.size() - 1)
        return QStringLiteral("***");
    // Always three stars, so the length of the hidden part does not show. The part from the first
    // sign onwards stays readable.
    return trimmed.left(1) + QStringLiteral("***") + trimmed.mid(at);
}

// Accepts a bare code or a longer text containing one. "/v/AB12/?a=1" becomes "AB12/?a=1" after
// the marker, "AB12/" after the query is cut, and then "AB12".
QString extractValidationToken(const QString &pasted)
{
    QString text = pasted.trimmed();
    if (text.isEmpty())
        return {};
    const qsizetype marker = text.lastIndexOf(QLatin1String("/v/"));
    if (marker >= 0)
        text = text.mid(marker + 3);
    if (const qsizetype query = text.indexOf(QLatin1Char('?')); query >= 0)
        text.truncate(query);
    if (const qsizetype fragment = text.indexOf(QLatin1Char('#')); fragment >= 0)
        text.truncate(fragment);
    text = text.trimmed();
    // Comes after both cuts, because the slash is the last character only once the query and
    // fragment are gone.
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString signoffKey(const QString &role, const QString &buddyId)
{
    // Role and id together, so one person with two roles has two separate keys.
    return role + QLatin1Char(':') + buddyId;
}

// Returns the first saved entry, in list order, that is linked and has no confirmed or requested
// sign-off in the same role. A declined or expired one does not count as handled, so it can be
// offered again.
std::optional<SignoffPartyEntry> signoffOfferFor(
    const QList<SignoffPartyEntry> &saved, const QSet<QString> &linkedIds, const QList<PartyMember> &party)
{
    QSet<QString> handled;
    for (const PartyMember &member : party) {
        if (member.isConfirmed() || member.validationStatus == QLatin1String("requested"))
            handled.insert(signoffKey(member.role, member.buddyId));
    }
    for (const SignoffPartyEntry &entry : saved) {
        if (linkedIds.contains(entry.buddyId) && !handled.contains(signoffKey(entry.role, entry.buddyId)))
            return entry;
    }
    return std::nullopt;
}
