#pragma once

// What the groups overview and the group sheet decide without their widgets:
// the rows' second lines, a group's letter mark and cover address, and the
// buddies ticked for invitation in the order they were ticked. The sections
// and the buddies a new group may invite, which the logbook reads too, are in
// data/group_sections.h.

#include "api/buddy_records.h"
#include "api/group_records.h"
#include "data/group_sections.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
