#pragma once

// The rows of the buddies and dive centres tabs, and the body of the groups
// tab. A buddy row shows the buddy's avatar, name and a line of details and
// offers a slideshow of the dives with them, a chat (linked cards only), the
// card's export, editing and deletion. A dive centre row shows its place,
// dives and last price and the diver's rating, with editing and deletion.
// Both rows show as selected while they are the picked row (LogbookState::
// pickRow); a tap picks the row and opens its editor.

#include "api/group_records.h"
#include "api/logbook_records.h"
#include "features/logbook/logbook_catalog_actions.h"
#include "features/logbook/logbook_site_rows.h"

#include <QCoro/QCoroTask>

namespace logbook_people_rows {

using Context = logbook_catalog_actions::Context;

// slideshow, chat (linked cards only), icard, edit, delete.
QList<LogbookRowAction> buddyActions(const BuddyFiche &buddy);
// edit, delete.
QList<LogbookRowAction> operatorActions();

QWidget *buddyRow(Context context, const BuddyFiche &buddy, bool compact);
QWidget *operatorRow(Context context, const DiveSchool &school, bool compact);

// A save reloads the globe and the page.
QCoro::Task<void> editBuddy(Context context, BuddyFiche buddy);
// Asks first; only then is the token read, so a sign-out meanwhile deletes nothing.
QCoro::Task<void> confirmDeleteBuddy(Context context, BuddyFiche buddy);
QCoro::Task<void> exportBuddyCard(Context context, BuddyFiche buddy);
// Opens the conversation with the card's linked account, when there is one.
QCoro::Task<void> openBuddyChat(Context context, BuddyFiche buddy);

// A save reloads the page (not the globe).
QCoro::Task<void> editOperator(Context context, DiveSchool school);
QCoro::Task<void> confirmDeleteOperator(Context context, DiveSchool school);

// The groups tab's overview of the visible groups, from the shell's
// destinations; none without them.
QWidget *groupsOverview(Context context, const QList<GroupCard> &groups, bool compact, double fadeTop);

} // namespace logbook_people_rows
