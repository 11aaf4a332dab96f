#pragma once

#include <boost/json/fwd.hpp>

#include <QList>
#include <QString>

#include <functional>

// A milestone the server reports as newly unlocked.
struct MilestoneUnlock
{
    QString code;
    bool operator==(const MilestoneUnlock &) const = default;
};

using MilestoneUnlockHandler = std::function<void(const QList<MilestoneUnlock> &)>;

// The one global handler: the celebration host sets it while it is shown and
// clears it when it goes away, only if the handler is still its own.
void setMilestoneUnlockHandler(const void *owner, MilestoneUnlockHandler handler);
void clearMilestoneUnlockHandler(const void *owner);
bool hasMilestoneUnlockHandler();

// Hands the non-empty codes of an answer's "newly_unlocked" list to the handler.
// An object element whose "code" or "unlocked_at" is not a text throws JsonTypeError.
void emitMilestoneUnlocks(const boost::json::value &answer);
