/*
 * Supplies the small texts and values behind group rows and the group sheet, computed from a card,
 * name or visibility, plus the ordered list of ticked invitees, the one piece of state here.
 */
#include "features/groups/state/groups_overview.h"

#include "l10n/ui_copy.h"

QString groupActiveSubtitle(const GroupCard &card)
{
    if (!card.tagline.isEmpty())
        return card.tagline;
    return UiCopy::t(card.isPublic() ? "groupPublic" : "groupPrivate");
}

QString groupInviteSubtitle(const GroupCard &card)
{
    return card.tagline.isEmpty() ? UiCopy::t("groupPrivate") : card.tagline;
}

QString groupMarkLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A letter outside the basic plane is two code units: keep both.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return trimmed.left(length).toUpper();
}

std::optional<QString> groupCoverUrl(const std::optional<QString> &coverMediaId)
{
    // An empty id counts as no cover, or the address would become "/media//content".
    if (!coverMediaId || coverMediaId->isEmpty())
        return std::nullopt;
    return QStringLiteral("/media/") + *coverMediaId + QStringLiteral("/content");
}

QString groupJoinModeFor(const QString &visibility)
{
    return visibility == QLatin1String("public") ? QStringLiteral("request") : QStringLiteral("invite");
}

void GroupInviteTicks::set(const QString &userId, bool ticked)
{
    // Removing first keeps each id unique: ticking A, B and A again leaves B, A.
    m_ids.removeAll(userId);
    if (ticked)
        m_ids.append(userId);
}
