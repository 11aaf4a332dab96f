#pragma once

// Who may do what with a trip, shared by the trip routes: its owner writes,
// its viewers (and divers holding a dive of it shared with them) read, react
// and comment; everyone else does not see it.

#include "server_internal.h"

#include <string>

namespace localapi {

enum class TripRole {
    None,
    Reader,
    Owner,
};

TripRole tripRole(Server::Impl &server, const std::string &user, const std::string &tripId);
// The condition (on trips "t", the user bound once) that the user is one of
// the trip's viewers.
extern const char *const kTripViewerCondition;
void registerTripJournalRoutes(Server::Impl &server);

} // namespace localapi
