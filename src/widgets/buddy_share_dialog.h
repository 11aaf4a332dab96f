#pragma once

#include "api/buddy_records.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

struct BuddyShareOptions
{
    // The question follows a save: the dialog carries the ask-again switch.
    bool afterSave = false;
    // The switch's starting value.
    bool askAfterSave = true;
    // Told of every change of the switch.
    std::function<void(bool)> onAskAfterSaveChanged;
};

// Asks which linked buddies should see a dive. Offers the accepted links whose
// buddy has an account, in their order; with none, a short dialog says so.
// Completes with the ticked buddies' user ids in the order they were ticked,
// never empty, or nothing when the diver skips or closes the dialog.
QCoro::Task<std::optional<QStringList>> pickBuddyShareTargets(
    QWidget *context, QList<BuddyLinkItem> links, BuddyShareOptions options = {});
