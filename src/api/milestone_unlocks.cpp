/*
 * Keeps one process-wide handler with its owner and passes it the milestone codes found in a
 * server answer. Setting a handler replaces the present one, whoever owns it. The list is read
 * before the handler is looked at, so a wrongly typed element throws even when none is set.
 */
#include "api/milestone_unlocks.h"

#include "api/json.h"

namespace {

const void *g_owner = nullptr;
MilestoneUnlockHandler g_handler;

} // namespace

void setMilestoneUnlockHandler(const void *owner, MilestoneUnlockHandler handler)
{
    g_owner = owner;
    g_handler = std::move(handler);
}

void clearMilestoneUnlockHandler(const void *owner)
{
    // After B has replaced A, a late clear from A must not remove B's handler.
    if (g_owner != owner)
        return;
    g_owner = nullptr;
    g_handler = nullptr;
}

bool hasMilestoneUnlockHandler()
{
    return bool(g_handler);
}

void emitMilestoneUnlocks(const boost::json::value &answer)
{
    if (!answer.is_object())
        return;
    const boost::json::value *list = answer.get_object().if_contains("newly_unlocked");
    if (!list || !list->is_array() || list->get_array().empty())
        return;
    QList<MilestoneUnlock> unlocks;
    for (const boost::json::value &element : list->get_array()) {
        if (!element.is_object())
            continue;
        const auto &object = element.get_object();
        const QString code = json::stringOr(object, "code");
        json::optString(object, "unlocked_at"); // read for its type only
        // Elements that are no object or have no code are skipped without losing the others.
        if (!code.isEmpty())
            unlocks.append({code});
    }
    if (!unlocks.isEmpty() && g_handler) {
        // Copy: the handler may replace itself while it runs.
        const MilestoneUnlockHandler handler = g_handler;
        handler(unlocks);
    }
}
