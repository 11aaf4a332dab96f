/*
 * Forwards each request for a groups screen to the function or widget that shows it, moving along
 * what it took by value; only the overview hands something back, as a new widget.
 */
#include "features/groups/groups_destinations.h"

#include "features/groups/discover_groups_sheet.h"
#include "features/groups/group_edit_sheet.h"
#include "features/groups/group_home_page.h"
#include "features/groups/groups_tab.h"

#include <utility>

QCoro::Task<void> GroupsDestinations::openCreateGroup(
    QWidget *context, HttpKestrovaneApi &api, Session session, QList<BuddyLinkItem> acceptedLinks)
{
    // Awaited rather than just called, so that the caller's own wait lasts as long as the sheet's
    // task does.
    co_await showCreateGroupSheet(std::move(acceptedLinks), api, context, std::move(session));
}

QWidget *GroupsDestinations::createGroupsOverview(
    HttpKestrovaneApi &api, const Session &session, GroupsOverviewRequest request)
{
    return new GroupsTab(api, session, std::move(request), this);
}

QCoro::Task<void> GroupsDestinations::openGroupHomePage(
    QWidget *context, HttpKestrovaneApi &api, Session session, QString groupId, std::optional<GroupCard> seed)
{
    co_await showGroupHomePage(api, context, std::move(groupId), std::move(session), std::move(seed));
}

QCoro::Task<void> GroupsDestinations::openDiscoverGroups(QWidget *context, HttpKestrovaneApi &api, Session session)
{
    co_await showDiscoverGroupsSheet(api, context, std::move(session));
}
