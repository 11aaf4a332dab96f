#pragma once

#include "shell/shell_destinations.h"

// The groups' screens: the overview of the diver's groups that the
// logbook's and the buddies sheet's groups tabs show, the group sheet in
// create mode, a group's own page and the discovery of public groups.
class GroupsDestinations : public virtual PlaceholderDestinations
{
public:
    // The group sheet in create mode, and the overview of the diver's groups
    // that the logbook's and the buddies sheet's groups tabs show.
    QCoro::Task<void> openCreateGroup(
        QWidget *context, HttpKestrovaneApi &api, Session session, QList<BuddyLinkItem> acceptedLinks) override;
    QWidget *createGroupsOverview(
        HttpKestrovaneApi &api, const Session &session, GroupsOverviewRequest request) override;
    // A group's own page, for the groups tab, a join link and the notices.
    QCoro::Task<void> openGroupHomePage(QWidget *context, HttpKestrovaneApi &api, Session session, QString groupId,
        std::optional<GroupCard> seed = std::nullopt) override;
    // The discovery of public groups, for the groups tab.
    QCoro::Task<void> openDiscoverGroups(QWidget *context, HttpKestrovaneApi &api, Session session) override;
};
