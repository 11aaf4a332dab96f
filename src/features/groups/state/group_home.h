#pragma once

// What the group page decides without its widgets: which of the group's
// parts are switched on, which tabs the viewer sees, the buddy link behind a
// member's chat mark, the buddies an admin may still invite, the library
// pictures that may become a cover, who may edit a post, and which of overlapping loads may apply
// its answers.

#include "api/buddy_records.h"
#include "api/group_records.h"
#include "api/media_records.h"

#include <QList>
#include <QString>

#include <optional>

// A group part is on when the card lists no modules, or the first module of
// that id is enabled, or no module has that id.
bool groupModuleEnabled(const GroupCard &card, const QString &moduleId);
// The same for the group shown, which is on for everything while none is.
bool groupModuleEnabled(const std::optional<GroupCard> &card, const QString &moduleId);

// One tab of the page: "members", "events", "news" or "discussions", and the
// key of its label in the text table.
struct GroupHomeTab
{
    QString id;
    const char *labelKey = "";

    bool operator==(const GroupHomeTab &other) const { return id == other.id; }
};

// The tabs in their fixed order: members only for an active member, every
// other one for anyone while its part is on.
QList<GroupHomeTab> groupVisibleTabs(const std::optional<GroupCard> &card);
// The selected tab kept inside the visible ones: the first when the index
// fell off the end (or was never valid).
int groupClampedTab(int tab, qsizetype visibleCount);

// The first accepted link to the user, in the links' order; pending links
// never count.
std::optional<BuddyLinkItem> groupMemberLink(const QList<BuddyLinkItem> &links, const QString &userId);
// The accepted links, in their order, whose peer is in no entry of the
// member list (whatever that entry's status).
QList<BuddyLinkItem> groupMemberInviteCandidates(
    const QList<BuddyLinkItem> &links, const QList<GroupMembership> &members);

// The library items that may become a group's or an item's cover: images the
// server scanned as clean, in the library's order. A picture still pending or
// rejected never becomes something a whole group sees.
QList<LogbookMedia> groupCoverCandidates(const QList<LogbookMedia> &library);

// Whether the viewer may edit a post: an active member of a group that is
// not frozen, and the group's admin or the post's author.
bool groupCanManagePost(
    const std::optional<GroupCard> &group, const GroupPost &post, const std::optional<QString> &viewerUserId);

// A reaction kind and the emoji its chips and counts show.
struct GroupReactionKind
{
    QString kind;
    QString emoji;
};
// "heart", "thumb" and "wow", in that order everywhere.
QList<GroupReactionKind> groupReactionKinds();
// The title as cards show it: a lock and a blank before a locked one's.
QString groupLockedTitle(const GroupPost &post);
// The mark under a discussion's comment count.
inline constexpr char16_t kGroupCommentsMark[] = u"\U0001F4AC";

// The post's count for a reaction kind; 0 when the answer gave none.
qint64 groupReactionCount(const GroupPost &post, const QString &kind);

// Numbers the loads of a screen: only the newest one started applies what it
// read, so an older answer that arrives last never undoes a newer one.
class LoadGeneration
{
public:
    quint64 start() { return ++m_newest; }
    bool isNewest(quint64 load) const { return load == m_newest; }

private:
    quint64 m_newest = 0;
};
