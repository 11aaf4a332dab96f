#pragma once

// Nearest-by-time lookups over lists of timed items (profile samples, tissue
// states). A recorded profile is almost always in time order, and then a
// lookup searches by halves; any other order falls back to a full scan with
// the same answer: the nearest time, the earlier item in the list on a tie.
// timeOf reads an item's time in seconds.

#include <QList>

#include <algorithm>
#include <cstdlib>

template <typename T, typename TimeOf> bool timeOrdered(const QList<T> &items, TimeOf timeOf)
{
    return std::is_sorted(items.cbegin(), items.cend(), [&](const T &a, const T &b) { return timeOf(a) < timeOf(b); });
}

// The index of the item nearest to t, or -1 for an empty list. ordered must
// say whether the items are in ascending time order (timeOrdered).
template <typename T, typename TimeOf>
qsizetype nearestTimeIndex(const QList<T> &items, qint64 t, bool ordered, TimeOf timeOf)
{
    if (items.isEmpty())
        return -1;
    if (!ordered) {
        qsizetype best = 0;
        qint64 bestDistance = std::llabs(timeOf(items.front()) - t);
        for (qsizetype i = 1; i < items.size(); ++i) {
            const qint64 distance = std::llabs(timeOf(items[i]) - t);
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        return best;
    }
    const auto firstAt = [&](auto end, qint64 value) {
        return std::lower_bound(items.cbegin(), end, value, [&](const T &item, qint64 v) { return timeOf(item) < v; });
    };
    // The first item at or after t and the last one before it. Among equal
    // times the first in the list is the one a scan would keep.
    const auto after = firstAt(items.cend(), t);
    if (after == items.cbegin())
        return 0;
    const auto before = after - 1;
    if (after == items.cend() || t - timeOf(*before) <= timeOf(*after) - t)
        return firstAt(after, timeOf(*before)) - items.cbegin();
    return after - items.cbegin();
}
