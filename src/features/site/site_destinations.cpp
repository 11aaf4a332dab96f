/*
 * Answers the shell's requests for a site's screens by awaiting the function that shows the
 * matching one, with the session, markers and request moved along, and gives the card's and the
 * editor's callers a bool back.
 */
#include "features/site/site_destinations.h"

#include "auth/sign_in_clock.h"
#include "features/site/site_detail_page.h"
#include "features/site/site_editor_page.h"
#include "features/site/record_site_map_page.h"
#include "widgets/editor_sheet.h"

#include <utility>

QCoro::Task<bool> SiteDestinations::openSiteCard(
    QWidget *context, HttpKestrovaneApi &api, Session session, SiteSelection selection, QList<GlobeMarker> sites)
{
    // The walk starts at context itself and climbs its parents until a KeyboardSheet turns up. A
    // null context skips the loop, so inSheet stays false and the page path is taken.
    bool inSheet = false;
    for (const QWidget *up = context; up && !inSheet; up = up->parentWidget())
        inSheet = qobject_cast<const KeyboardSheet *>(up) != nullptr;
    if (inSheet)
        co_await showSiteDetailSheet(api, context, std::move(session), std::move(selection), std::move(sites), this);
    else
        co_await showSiteDetailPage(api, context, std::move(session), std::move(selection), std::move(sites), this);
    // Nothing is saved from the page yet.
    co_return false;
}

QCoro::Task<bool> SiteDestinations::openSiteEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, QList<GlobeMarker> sites, SiteEditorRequest request)
{
    co_return co_await showSiteEditorPage(
        api, context, std::move(session), std::move(sites), std::move(request), SignInClock::system());
}

QCoro::Task<void> SiteDestinations::openRecordSiteMap(
    QWidget *context, HttpKestrovaneApi &, Session, RecordSiteMapRequest request)
{
    co_await showRecordSiteMap(context, std::move(request));
}
