#include "features/globe/globe_destinations.h"

#include "auth/sign_in_clock.h"
#include "features/globe/globe_host.h"

QWidget *GlobeDestinations::createGlobePage(
    HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection)
{
    return new GlobeHost(api, session, selection, SignInClock::system());
}
