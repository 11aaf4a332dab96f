#pragma once

// Dive groups of the local server (routes_groups.cpp): their routes and
// tables, their demo seed, and what the media family asks of their rights.

#include "server_internal.h"

#include <string>

namespace localapi {

// Dive groups: /me/groups, /groups and everything under /groups/<id>
// (routes_groups.cpp), with their tables.
void registerGroupRoutes(Server::Impl &server);
// Whether a user may give a group ("group"), a post ("group_post") or an
// event ("group_event") a picture: a group's admins, a post's author and an
// event's creator (and the group's admins), while the group is not frozen.
bool mayPictureGroupRecord(
    Server::Impl &server, const std::string &userId, const std::string &type, const std::string &id);
// Makes a linked picture the cover of such a record; other types are left alone.
void setGroupRecordCover(
    Server::Impl &server, const std::string &type, const std::string &id, const std::string &mediaId);
// The condition that the media row of alias is the hero picture of a group,
// post or event the viewer sees; binds the viewer's id three times.
std::string groupPictureCondition(const std::string &alias);

// The demo account's groups, completing the logbook's two: its own club with
// members, a waiting join request, events, news and discussions; a private
// club; an invitation, a request of its own, a frozen group and three public
// groups to discover. Once per database.
void seedDemoGroups(Server::Impl &server, const std::string &userId);

} // namespace localapi
