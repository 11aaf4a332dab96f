/*
 * Forwards the shell's buddy destinations to the free functions that do the work, moving the
 * session, card or request along. The api is passed on by reference, so it must live until the
 * awaited call ends.
 */
#include "features/buddies/buddies_destinations.h"

#include "features/buddies/buddies_page.h"
#include "features/buddies/buddy_card_io.h"
#include "features/buddies/buddy_editor_page.h"
#include "features/buddies/join_qr_sheet.h"

QCoro::Task<bool> BuddiesDestinations::openBuddyEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<BuddyFiche> existing)
{
    co_return co_await showBuddyEditorPage(api, context, std::move(session), std::move(existing));
}

QCoro::Task<std::optional<BuddyCard>> BuddiesDestinations::importBuddyCard(QWidget *context)
{
    // The leading :: picks the free function. Without it the name would find this method again and
    // the call would recurse.
    co_return co_await ::importBuddyCard(context);
}

QCoro::Task<bool> BuddiesDestinations::exportBuddyCard(QWidget *context, BuddyCard card)
{
    co_return co_await ::exportBuddyCard(context, std::move(card));
}

QCoro::Task<void> BuddiesDestinations::openBuddiesSheet(
    QWidget *context, HttpKestrovaneApi &api, Session session, int initialTab)
{
    co_await showBuddiesSheet(context, api, std::move(session), initialTab);
}

QCoro::Task<void> BuddiesDestinations::openJoinQrSheet(
    QWidget *context, HttpKestrovaneApi &api, Session session, JoinQrRequest request)
{
    co_await showJoinQrSheet(context, api, std::move(session), std::move(request));
}
