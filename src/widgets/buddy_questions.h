#pragma once

// The questions before a change to a buddy link, asked by the buddies sheet
// and by the chat sheet: unlink, withdraw an invitation, revoke what is
// shared.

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
// "Really revoke?" all that is shared with name.
QCoro::Task<bool> confirmRevokeShares(QWidget *context, QString name);
