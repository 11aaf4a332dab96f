/*
 * Builds the globe page, the selection panel and the list of nearby dive centres, and hands each
 * out as a plain QWidget. The setters turn such a pointer back into its concrete class with
 * qobject_cast, so a null pointer or a widget of another class is left alone.
 */
#include "features/globe/globe_destinations.h"

#include "auth/sign_in_clock.h"
#include "data/location_source.h"
#include "features/globe/globe_page.h"
#include "features/globe/nearby_operators.h"
#include "features/globe/selection_panel.h"

QWidget *GlobeDestinations::createGlobePage(
    HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection)
{
    // The factory itself may be empty; the page then gets a null location source.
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

QWidget *GlobeDestinations::createSelectionPanel(
    HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection)
{
    return new SelectionPanel(api, session, selection);
}

void GlobeDestinations::setSelectionPanelSession(QWidget *panel, const Session &session)
{
    if (auto *selectionPanel = qobject_cast<SelectionPanel *>(panel))
        selectionPanel->setSession(session);
}

QWidget *GlobeDestinations::createNearbyOperators(HttpKestrovaneApi &api, const Session &session,
    const SiteSelection &selection, const QString &keyPrefix, const QString &key)
{
    auto *list = new NearbyOperators(api, session, keyPrefix, SignInClock::system());
    list->setObjectName(key);
    NearbyOrigin origin;
    origin.latitude = selection.position.latitude;
    origin.longitude = selection.position.longitude;
    // An origin without a site id stays a bare position: siteId is set only when the selection
    // names a site.
    if (!selection.siteId.isEmpty())
        origin.siteId = selection.siteId;
    list->setOrigin(origin);
    return list;
}
