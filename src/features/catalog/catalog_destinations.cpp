/*
 * Forwards each request to open a catalogue screen to the function that shows it, and hands that
 * function's bool answer back to the caller. The arguments taken by value are moved on, so none of
 * them may be read after the call.
 */
#include "features/catalog/catalog_destinations.h"

#include "auth/sign_in_clock.h"
#include "features/catalog/catalog_group_editor.h"
#include "features/catalog/operator_editor_page.h"
#include "features/catalog/smart_grouping_dialogs.h"
#include "features/catalog/trip_dossier_page.h"

#include <utility>

QCoro::Task<bool> CatalogDestinations::openTripEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing)
{
    co_return co_await showTripEditorPage(context, api, std::move(session), std::move(existing));
}

QCoro::Task<bool> CatalogDestinations::openCategoryEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing)
{
    co_return co_await showCategoryEditorPage(context, api, std::move(session), std::move(existing));
}

// The one method here that also passes this on, so the object has to stay alive while the dossier
// is open.
QCoro::Task<bool> CatalogDestinations::openTripDossier(
    QWidget *context, HttpKestrovaneApi &api, Session session, CatalogGroup trip, QList<DiveListItem> dives)
{
    co_return co_await showTripDossierPage(context, api, std::move(session), std::move(trip), std::move(dives), this);
}

// The callee takes api before context, the reverse of this method, and gets the system clock from
// here.
QCoro::Task<bool> CatalogDestinations::openOperatorEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<DiveSchool> existing)
{
    co_return co_await showOperatorEditorPage(
        api, context, std::move(session), std::move(existing), SignInClock::system());
}

// Mind the order: the callee wants the dives before the session and the trips last.
QCoro::Task<bool> CatalogDestinations::openSmartTripDialog(
    QWidget *context, HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QList<CatalogGroup> trips)
{
    co_return co_await showSmartTripDialog(api, context, std::move(dives), std::move(session), std::move(trips));
}

QCoro::Task<bool> CatalogDestinations::openSmartDiveGroupDialog(
    QWidget *context, HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives)
{
    co_return co_await showSmartDiveGroupDialog(api, context, std::move(dives), std::move(session));
}
