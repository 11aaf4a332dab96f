#pragma once

#include "shell/shell_destinations.h"

// The site's screens: the site detail page that the logbook, the globe's
// cards and the dive editor's site information open, the site editor, and
// the full-window map of a record's position.
class SiteDestinations : public virtual PlaceholderDestinations
{
public:
    // The site detail page over the window; opened from inside an editor
    // sheet (the dive editor's), in a sheet of its own over it.
    QCoro::Task<bool> openSiteCard(QWidget *context, HttpKestrovaneApi &api, Session session, SiteSelection selection,
        QList<GlobeMarker> sites) override;
    // The site editor: a new site, one site, or the sites tab's list to step through.
    QCoro::Task<bool> openSiteEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        QList<GlobeMarker> sites, SiteEditorRequest request = {}) override;
    // The full-window map of a dive's or site's position.
    QCoro::Task<void> openRecordSiteMap(
        QWidget *context, HttpKestrovaneApi &api, Session session, RecordSiteMapRequest request) override;
};
