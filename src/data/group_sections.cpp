/*
 * Sorts group cards and filters buddy links, each in one pass that copies matches into new lists
 * and leaves the input unchanged. Status strings are compared exactly, so "Active" with a capital
 * would match no section.
 */
#include "data/group_sections.h"

GroupsOverviewSections GroupsOverviewSections::of(const QList<GroupCard> &groups)
{
    GroupsOverviewSections sections;
    for (const GroupCard &card : groups) {
        // The status is optional, so this check must precede the dereferences below.
        if (!card.viewerStatus)
            continue;
        if (*card.viewerStatus == QLatin1String("invited"))
            sections.invited.append(card);
        else if (*card.viewerStatus == QLatin1String("requested"))
            sections.requested.append(card);
        else if (*card.viewerStatus == QLatin1String("active"))
            sections.active.append(card);
    }
    return sections;
}

QList<BuddyLinkItem> groupInviteCandidates(const QList<BuddyLinkItem> &links)
{
    QList<BuddyLinkItem> out;
    for (const BuddyLinkItem &link : links) {
        if (link.status == QLatin1String("accepted") && !link.peerUserId.isEmpty())
            out.append(link);
    }
    return out;
}
