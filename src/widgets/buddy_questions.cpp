/*
 * Asks for a yes or no before a buddy link is changed, as coroutines that finish once the dialog
 * is answered. The three specific questions only choose texts and object names; confirmBuddyAction
 * shows the dialog and reduces the outcome to a bool.
 */
#include "widgets/buddy_questions.h"

#include "l10n/ui_copy.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

// The strings are taken by value so that they live in the coroutine's frame across the co_await;
// context is used only before it.
QCoro::Task<bool> confirmBuddyAction(QWidget *context, QString title, QString body, QString confirmLabel,
    QString dialogKey, QString cancelKey, QString confirmKey)
{
    OverlayHost *host = context ? OverlayHost::of(context) : nullptr;
    // With no overlay to ask on, the answer is no, which callers cannot tell from a refusal.
    if (!host)
        co_return false;
    auto *dialog = new AlertDialog(title, body);
    dialog->setObjectName(dialogKey);
    dialog->addAction(cancelKey, UiCopy::t("cancel"), false);
    dialog->addAction(confirmKey, confirmLabel, true, AlertDialog::ActionStyle::Filled);
    const std::optional<bool> answer = co_await host->push<bool>(dialog, OverlayOptions::dialog());
    // Closing without choosing an action leaves the optional empty, which counts as no.
    co_return answer.value_or(false);
}

QCoro::Task<bool> confirmUnlinkBuddy(QWidget *context, QString name)
{
    const QString title = UiCopy::t("reallyUnlinkQ");
    const QString body = UiCopy::t("reallyUnlinkBody", {{"name", name}});
    const QString label = UiCopy::t("unlink");
    const bool yes = co_await confirmBuddyAction(context, title, body, label, QStringLiteral("chat-unlink-confirm"),
        QStringLiteral("chat-unlink-cancel"), QStringLiteral("chat-unlink-confirm-yes"));
    co_return yes;
}

QCoro::Task<bool> confirmWithdrawInvite(QWidget *context, QString name)
{
    const QString title = UiCopy::t("inviteRevokeQ");
    const QString body = UiCopy::t("reallyRevokeInvite", {{"name", name}});
    const QString label = UiCopy::t("revoke");
    const bool yes
        = co_await confirmBuddyAction(context, title, body, label, QStringLiteral("chat-invite-revoke-confirm"),
            QStringLiteral("chat-invite-revoke-cancel"), QStringLiteral("chat-invite-revoke-confirm-yes"));
    co_return yes;
}

QCoro::Task<bool> confirmRevokeShares(QWidget *context, QString name)
{
    const QString title = UiCopy::t("reallyRevokeQ");
    const QString body = UiCopy::t("reallyRevokeBody", {{"name", name}});
    const QString label = UiCopy::t("revoke");
    // The button reads the same as for withdrawing an invitation; only the object names differ.
    const bool yes = co_await confirmBuddyAction(context, title, body, label, QStringLiteral("chat-revoke-confirm"),
        QStringLiteral("chat-revoke-cancel"), QStringLiteral("chat-revoke-confirm-yes"));
    co_return yes;
}
