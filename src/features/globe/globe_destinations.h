#pragma once

#include "shell/shell_destinations.h"

// The globe page of the main area, the selection panel beside (or below) it,
// and the directory's dive centres near a site, which the panel, the site
// page and the site editor list.
class GlobeDestinations : public virtual PlaceholderDestinations
{
public:
    QWidget *createGlobePage(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override;
    void setGlobeSession(QWidget *globePage, const Session &session) override;
    void setGlobeAnimationsEnabled(QWidget *globePage, bool on) override;
    // The selection panel beside (or below) the globe.
    QWidget *createSelectionPanel(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override;
    void setSelectionPanelSession(QWidget *panel, const Session &session) override;
    // The directory's dive centres near a site, for the site page and editor.
    QWidget *createNearbyOperators(HttpKestrovaneApi &api, const Session &session, const SiteSelection &selection,
        const QString &keyPrefix, const QString &key) override;
};
