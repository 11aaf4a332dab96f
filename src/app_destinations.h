#pragma once

#include "features/buddies/buddies_destinations.h"
#include "features/catalog/catalog_destinations.h"
#include "features/chat/chat_destinations.h"
#include "features/dive_edit/dive_edit_destinations.h"
#include "features/globe/globe_destinations.h"
#include "features/groups/groups_destinations.h"
#include "features/logbook/logbook_destinations.h"
#include "features/media/media_destinations.h"
#include "features/site/site_destinations.h"

// The destinations the application installs: every feature that exists plugs
// in the openers of its own screens; the rest are still the placeholders.
class AppDestinations final : public GlobeDestinations,
                              public LogbookDestinations,
                              public SiteDestinations,
                              public CatalogDestinations,
                              public DiveEditDestinations,
                              public MediaDestinations,
                              public BuddiesDestinations,
                              public GroupsDestinations,
                              public ChatDestinations
{
};
