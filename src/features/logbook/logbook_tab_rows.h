#pragma once

// The rows of the sites, buddies, groups, dive centres and media tabs in the
// logbook's list. Unlike the painted dive rows these rows carry buttons, so
// each stands in the list as the widget of its row: the page asks for the
// tab's entries on every change of its state and builds the widget of an
// entry again only when what it shows changed (its signature).

#include "features/logbook/logbook_catalog_actions.h"
#include "features/logbook/state/logbook_state.h"

#include <QList>
#include <QString>

class QWidget;

namespace logbook_tab_rows {

struct Entry
{
    QString key; // "logbook-site-<id>", "logbook-buddy-<id>", "logbook-operator-<id>", "logbook-groups"
    QString signature; // what the row shows; another one builds the row again
    int height = 0; // the row's height in the list, its 8 px of space below included
};

// Whether the tab's rows are these widget rows.
bool handles(LogbookState::Tab tab);
// The rows of the current tab: none while it loads without data, and none
// when nothing passes the search (message() then says why).
QList<Entry> entries(const LogbookState &state, bool compact, const QString &look);
// The centred text of the current tab without rows; empty while it loads.
QString message(const LogbookState &state);
// The widget of one entry.
QWidget *build(const logbook_catalog_actions::Context &context, const Entry &entry, bool compact, double fadeTop);

} // namespace logbook_tab_rows
