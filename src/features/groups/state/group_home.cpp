/*
 * Answers the group page's questions from records passed in: which tabs exist, which buddies and
 * pictures can be offered, who may edit a post and how reactions read. The checks on an optional
 * group differ in their default: a missing card leaves its parts switched on, but gives no
 * membership and no right to edit. Tab building relies on both, so events, news and discussions
 * are present before a card is.
 */
#include "features/groups/state/group_home.h"

#include "features/groups/state/groups_overview.h"

#include <QSet>

bool groupModuleEnabled(const GroupCard &card, const QString &moduleId)
{
    for (const GroupModule &module : card.modules) {
        if (module.id == moduleId)
            return module.enabled;
    }
    return true;
}

bool groupModuleEnabled(const std::optional<GroupCard> &card, const QString &moduleId)
{
    // The missing-card test comes first and short-circuits, so the card is dereferenced only when
    // there is one.
    return !card || groupModuleEnabled(*card, moduleId);
}

QList<GroupHomeTab> groupVisibleTabs(const std::optional<GroupCard> &card)
{
    QList<GroupHomeTab> tabs;
    // Membership shifts the positions: "events" is at index 1 behind "members", but at index 0 for
    // a viewer who is not active. A stored index can therefore mean another tab once the card
    // changes.
    const bool active = card && card->isActive();
    if (active && groupModuleEnabled(card, QStringLiteral("members")))
        tabs.append({QStringLiteral("members"), "groupMembers"});
    if (groupModuleEnabled(card, QStringLiteral("events")))
        tabs.append({QStringLiteral("events"), "groupEvents"});
    if (groupModuleEnabled(card, QStringLiteral("news")))
        tabs.append({QStringLiteral("news"), "groupNews"});
    if (groupModuleEnabled(card, QStringLiteral("discussions")))
        tabs.append({QStringLiteral("discussions"), "groupDiscussions"});
    return tabs;
}

int groupClampedTab(int tab, qsizetype visibleCount)
{
    // With three tabs, index 2 stays and index 3 becomes 0. An empty list gives 0 too, so callers
    // must check for tabs before indexing.
    if (tab < 0 || tab >= visibleCount)
        return 0;
    return tab;
}

std::optional<BuddyLinkItem> groupMemberLink(const QList<BuddyLinkItem> &links, const QString &userId)
{
    for (const BuddyLinkItem &link : links) {
        // An empty user id matches nothing, even if a link carries an empty peer id.
        if (link.status == QLatin1String("accepted") && !userId.isEmpty() && link.peerUserId == userId)
            return link;
    }
    return std::nullopt;
}

QList<BuddyLinkItem> groupMemberInviteCandidates(
    const QList<BuddyLinkItem> &links, const QList<GroupMembership> &members)
{
    // Collected once into a set, so that each candidate costs one lookup instead of a walk through
    // all members.
    QSet<QString> inGroup;
    for (const GroupMembership &member : members)
        inGroup.insert(member.userId);
    QList<BuddyLinkItem> out;
    for (const BuddyLinkItem &link : groupInviteCandidates(links)) {
        if (!inGroup.contains(link.peerUserId))
            out.append(link);
    }
    return out;
}

QList<LogbookMedia> groupCoverCandidates(const QList<LogbookMedia> &library)
{
    QList<LogbookMedia> out;
    for (const LogbookMedia &item : library) {
        if (item.isImage() && item.scanStatus == QLatin1String("clean"))
            out.append(item);
    }
    return out;
}

bool groupCanManagePost(
    const std::optional<GroupCard> &group, const GroupPost &post, const std::optional<QString> &viewerUserId)
{
    // Comes before the admin and author tests, so a frozen group refuses even those two.
    if (!group || !group->isActive() || group->frozen)
        return false;
    if (group->isAdmin())
        return true;
    return viewerUserId && !viewerUserId->isEmpty() && post.authorId == *viewerUserId;
}

qint64 groupReactionCount(const GroupPost &post, const QString &kind)
{
    // The first entry of a kind counts; later duplicates are not added up.
    for (const auto &[name, count] : post.reactions) {
        if (name == kind)
            return count;
    }
    return 0;
}

QList<GroupReactionKind> groupReactionKinds()
{
    // The thumb and wow emoji lie outside the basic plane and take two UTF-16 units each, so they
    // have to be strings rather than single QChars.
    return {{QStringLiteral("heart"), QString::fromUtf16(u"\u2764")},
        {QStringLiteral("thumb"), QString::fromUtf16(u"\U0001F44D")},
        {QStringLiteral("wow"), QString::fromUtf16(u"\U0001F62E")}};
}

QString groupLockedTitle(const GroupPost &post)
{
    return post.locked ? QString::fromUtf16(u"\U0001F512 ") + post.title : post.title;
}
