#pragma once

// The result of a smart grouping as a toast with its undo: "Updated n
// trip(s)." with an Undo action that stays until it is pressed, closed or
// replaced. Undo takes the dives out of the trips again and gives each dive
// its earlier category back, then asks the shell's globe, and with it the
// logbook, to reload, also when the undo failed part-way; a failed undo says
// so in a toast of its own.

#include "api/session.h"
#include "features/catalog/state/smart_apply.h"

#include <QString>

#include <functional>

class HttpKestrovaneApi;
class QWidget;

// Shows over context's window in place of the toast on screen; an apply that
// changed nothing gets the message without Undo. onUndo runs when Undo is
// pressed, before the undo starts.
void showSmartApplyUndoSnackBar(HttpKestrovaneApi &api, QWidget *context, QString message, Session session,
    SmartApplyRecord record, std::function<void()> onUndo = {});
