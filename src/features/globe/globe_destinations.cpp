#include "features/globe/globe_destinations.h"

#include "auth/sign_in_clock.h"
#include "data/location_source.h"
#include "features/globe/globe_page.h"

QWidget *GlobeDestinations::createGlobePage(
    HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection)
{
    const auto &locations = locationSourceFactory();
    return new GlobePage(api, session, selection, SignInClock::system(), locations ? locations() : nullptr);
}

void GlobeDestinations::setGlobeSession(QWidget *globePage, const Session &session)
{
    if (auto *page = qobject_cast<GlobePage *>(globePage))
        page->setSession(session);
}

void GlobeDestinations::setGlobeAnimationsEnabled(QWidget *globePage, bool on)
{
    if (auto *page = qobject_cast<GlobePage *>(globePage))
        page->setAnimationsEnabled(on);
}
