#pragma once

// What the groups overview and the group sheet decide without their widgets:
// which cards go into which section, the rows' second lines, a group's
// letter mark and cover address, the buddies a new group may invite, and the
// buddies ticked for invitation in the order they were ticked.

#include "api/buddy_records.h"
#include "api/group_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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

// The second line of a group the viewer belongs to: its tagline, else
// "Public" or "Private" by its visibility.
QString groupActiveSubtitle(const GroupCard &card);
// The second line of an invitation: its tagline, else "Private" whatever the
// group's visibility.
QString groupInviteSubtitle(const GroupCard &card);
// The letter of a group without a cover: the first character of the trimmed
// name in upper case, "?" for a blank name.
QString groupMarkLetter(const QString &name);
// The content address of a cover ("/media/<id>/content"); nothing without an id.
std::optional<QString> groupCoverUrl(const std::optional<QString> &coverMediaId);
// The join mode a new group gets from its visibility: "request" for a public
// group, "invite" for a private one.
QString groupJoinModeFor(const QString &visibility);
// The buddies a new group can invite: the accepted links with an account
// behind them, in their order. A link without a peer user id has no one to invite.
QList<BuddyLinkItem> groupInviteCandidates(const QList<BuddyLinkItem> &links);

// The user ids ticked for invitation, in ticking order: unticking removes
// one, ticking it again puts it at the end.
class GroupInviteTicks
{
public:
    void set(const QString &userId, bool ticked);
    bool contains(const QString &userId) const { return m_ids.contains(userId); }
    const QStringList &ids() const { return m_ids; }

private:
    QStringList m_ids;
};
