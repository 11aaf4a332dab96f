#pragma once

// What the groups overview and the logbook both read of a diver's groups:
// which cards go into which section, and the buddies a new group may invite.

#include "api/buddy_records.h"
#include "api/group_records.h"

#include <QList>

// The cards of the overview by the viewer's status, each in list order:
// invitations to the viewer, the viewer's own requests that wait, and the
// groups the viewer belongs to. Cards of any other status, or none, are left out.
struct GroupsOverviewSections
{
    QList<GroupCard> invited;
    QList<GroupCard> requested;
    QList<GroupCard> active;

    static GroupsOverviewSections of(const QList<GroupCard> &groups);
    bool isEmpty() const { return invited.isEmpty() && requested.isEmpty() && active.isEmpty(); }
};

// The buddies a new group can invite: the accepted links with an account
// behind them, in their order. A link without a peer user id has no one to invite.
QList<BuddyLinkItem> groupInviteCandidates(const QList<BuddyLinkItem> &links);
