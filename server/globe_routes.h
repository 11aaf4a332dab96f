#pragma once

// What the globe's routes share between their files.

#include "server_internal.h"

namespace localapi {

// The sites other divers shared with user (id, name, country_code, region,
// latitude, longitude, photo_url, owner's name, dive count): shares of kind
// "site" joined with the owner's own sites, so a share of a foreign id shows
// nothing.
std::vector<DbRow> sharedSites(Server::Impl &server, const std::string &user);
// GET /globe/markers and GET /globe/temperature, and the coastal catalogue
// (routes_globe_layers.cpp); registered with the globe search.
void registerGlobeLayerRoutes(Server::Impl &server);

} // namespace localapi
