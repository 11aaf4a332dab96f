#pragma once

// The questions asked before a buddy link is broken or an invitation is
// withdrawn, from the buddies sheet and from a conversation.

#include <QCoro/QCoroTask>

#include <QString>

class QWidget;

// A question on context's overlay layer, keyed dialogKey, with Cancel
// (cancelKey) and a filled confirm action (confirmKey). True only for the
// confirm action; a click outside, Escape or Cancel answer false.
QCoro::Task<bool> confirmBuddyAction(QWidget *context, QString title, QString body, QString confirmLabel,
    QString dialogKey, QString cancelKey, QString confirmKey);

// "Really unlink?" about the buddy named name.
QCoro::Task<bool> confirmUnlinkBuddy(QWidget *context, QString name);
// "Revoke invite?" about the invitation to name.
QCoro::Task<bool> confirmWithdrawInvite(QWidget *context, QString name);
