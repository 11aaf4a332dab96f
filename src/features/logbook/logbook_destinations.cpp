/*
 * Builds the logbook, globe and group widgets for the shell and opens the sheets, pages and
 * dialogs behind them. The plain methods return a new widget or adjust one made earlier; the
 * coroutines await the function that shows a screen and pass on its result, if it has one.
 * Sessions, requests and lists arrive by value, so the coroutine frame owns them across the await
 * and can move them on. The api stays a reference and has to live until the awaited call is done.
 * The logbook page, the groups tab and the trip dossier also receive this object as a pointer, so
 * it has to outlive them.
 */
#include "features/logbook/logbook_destinations.h"

#include "auth/sign_in_clock.h"
#include "features/buddies/buddies_page.h"
#include "features/buddies/join_qr_sheet.h"
#include "features/catalog/catalog_group_editor.h"
#include "features/catalog/operator_editor_page.h"
#include "features/catalog/smart_grouping_dialogs.h"
#include "features/catalog/trip_dossier_page.h"
#include "features/globe/nearby_operators.h"
#include "features/globe/selection_panel.h"
#include "features/groups/discover_groups_sheet.h"
#include "features/groups/group_edit_sheet.h"
#include "features/groups/group_home_page.h"
#include "features/groups/groups_tab.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/state/logbook_state.h"
#include "features/site/site_detail_page.h"
#include "features/site/site_editor_page.h"
#include "features/site/record_site_map_page.h"
#include "widgets/editor_sheet.h"

#include <utility>

QWidget *LogbookDestinations::createLogbookPage(
    HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection)
{
    return new LogbookPage(api, session, &selection, SignInClock::system(), this);
}

// The base call runs for whatever widget comes in. The cast then gives null for anything but a
// LogbookPage, so another widget gets the base behaviour alone.
void LogbookDestinations::scrollLogbookToTop(QWidget *logbookPage)
{
    PlaceholderDestinations::scrollLogbookToTop(logbookPage);
    if (auto *page = qobject_cast<LogbookPage *>(logbookPage))
        page->scrollToTop();
}

void LogbookDestinations::setLogbookSession(QWidget *logbookPage, const Session &session)
{
    // The session goes into the page's state, not into the page itself. Any other widget is left
    // as it is.
    if (auto *page = qobject_cast<LogbookPage *>(logbookPage))
        page->state().setSession(session);
}

QWidget *LogbookDestinations::createSelectionPanel(
    HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection)
{
    return new SelectionPanel(api, session, selection);
}

// Takes a plain QWidget, so the panel's type is checked here; a widget that is no SelectionPanel
// is ignored.
void LogbookDestinations::setSelectionPanelSession(QWidget *panel, const Session &session)
{
    if (auto *selectionPanel = qobject_cast<SelectionPanel *>(panel))
        selectionPanel->setSession(session);
}

QWidget *LogbookDestinations::createNearbyOperators(HttpKestrovaneApi &api, const Session &session,
    const SiteSelection &selection, const QString &keyPrefix, const QString &key)
{
    auto *list = new NearbyOperators(api, session, keyPrefix, SignInClock::system());
    // The key becomes the object name by which the widget can be found, while keyPrefix goes to
    // the constructor.
    list->setObjectName(key);
    NearbyOrigin origin;
    origin.latitude = selection.position.latitude;
    origin.longitude = selection.position.longitude;
    // An empty site id is not copied, so origin.siteId keeps its default and the origin is then
    // given by the position alone.
    if (!selection.siteId.isEmpty())
        origin.siteId = selection.siteId;
    // The origin is complete before it is handed over; a field set after this call would not reach
    // the list.
    list->setOrigin(origin);
    return list;
}

QCoro::Task<bool> LogbookDestinations::openSiteCard(
    QWidget *context, HttpKestrovaneApi &api, Session session, SiteSelection selection, QList<GlobeMarker> sites)
{
    bool inSheet = false;
    // Walks from context itself up the parent chain and stops at the first KeyboardSheet. A button
    // in a panel inside a sheet is found on the third step; a null context, or a chain without a
    // sheet, ends at null and opens the full page.
    for (const QWidget *up = context; up && !inSheet; up = up->parentWidget())
        inSheet = qobject_cast<const KeyboardSheet *>(up) != nullptr;
    if (inSheet)
        co_await showSiteDetailSheet(api, context, std::move(session), std::move(selection), std::move(sites));
    else
        co_await showSiteDetailPage(api, context, std::move(session), std::move(selection), std::move(sites));
    // Nothing is saved from the page yet.
    co_return false;
}

QCoro::Task<bool> LogbookDestinations::openSiteEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, QList<GlobeMarker> sites, SiteEditorRequest request)
{
    co_return co_await showSiteEditorPage(
        api, context, std::move(session), std::move(sites), std::move(request), SignInClock::system());
}

QCoro::Task<bool> LogbookDestinations::openTripEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing)
{
    co_return co_await showTripEditorPage(context, api, std::move(session), std::move(existing));
}

QCoro::Task<bool> LogbookDestinations::openCategoryEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing)
{
    co_return co_await showCategoryEditorPage(context, api, std::move(session), std::move(existing));
}

QCoro::Task<bool> LogbookDestinations::openOperatorEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<DiveSchool> existing)
{
    co_return co_await showOperatorEditorPage(
        api, context, std::move(session), std::move(existing), SignInClock::system());
}

// The session moves behind the dives in the call, so the arguments cannot be passed on in this
// method's own order.
QCoro::Task<bool> LogbookDestinations::openSmartTripDialog(
    QWidget *context, HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QList<CatalogGroup> trips)
{
    co_return co_await showSmartTripDialog(api, context, std::move(dives), std::move(session), std::move(trips));
}

QCoro::Task<bool> LogbookDestinations::openSmartDiveGroupDialog(
    QWidget *context, HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives)
{
    co_return co_await showSmartDiveGroupDialog(api, context, std::move(dives), std::move(session));
}

// Passes this object along as well, which lets the dossier reach the other destinations.
QCoro::Task<bool> LogbookDestinations::openTripDossier(
    QWidget *context, HttpKestrovaneApi &api, Session session, CatalogGroup trip, QList<DiveListItem> dives)
{
    co_return co_await showTripDossierPage(context, api, std::move(session), std::move(trip), std::move(dives), this);
}

// The api and the session are unnamed because the map is shown from the request alone.
QCoro::Task<void> LogbookDestinations::openRecordSiteMap(
    QWidget *context, HttpKestrovaneApi &, Session, RecordSiteMapRequest request)
{
    co_await showRecordSiteMap(context, std::move(request));
}

QCoro::Task<void> LogbookDestinations::openBuddiesSheet(
    QWidget *context, HttpKestrovaneApi &api, Session session, int initialTab)
{
    co_await showBuddiesSheet(context, api, std::move(session), initialTab);
}

QCoro::Task<void> LogbookDestinations::openJoinQrSheet(
    QWidget *context, HttpKestrovaneApi &api, Session session, JoinQrRequest request)
{
    co_await showJoinQrSheet(context, api, std::move(session), std::move(request));
}

QCoro::Task<void> LogbookDestinations::openCreateGroup(
    QWidget *context, HttpKestrovaneApi &api, Session session, QList<BuddyLinkItem> acceptedLinks)
{
    co_await showCreateGroupSheet(std::move(acceptedLinks), api, context, std::move(session));
}

// The request is taken by value and moved into the tab, so nothing of the caller's copy has to
// stay alive.
QWidget *LogbookDestinations::createGroupsOverview(
    HttpKestrovaneApi &api, const Session &session, GroupsOverviewRequest request)
{
    return new GroupsTab(api, session, std::move(request), this);
}

// The seed may be empty; it is passed on as it is, next to the group id that names the page's
// group.
QCoro::Task<void> LogbookDestinations::openGroupHomePage(
    QWidget *context, HttpKestrovaneApi &api, Session session, QString groupId, std::optional<GroupCard> seed)
{
    co_await showGroupHomePage(api, context, std::move(groupId), std::move(session), std::move(seed));
}

QCoro::Task<void> LogbookDestinations::openDiscoverGroups(QWidget *context, HttpKestrovaneApi &api, Session session)
{
    co_await showDiscoverGroupsSheet(api, context, std::move(session));
}
