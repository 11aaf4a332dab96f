/*
 * Records views through leave and settled and hands them back through pop, which starts a restore
 * that the next settled ends.
 */
#include "features/globe/state/globe_view_history.h"

#include <cmath>

bool sameViewpoint(const GlobeViewpoint &a, const GlobeViewpoint &b)
{
    // A hair of slack over the limits: views 0.08 apart are the same, however
    // the subtraction rounds.
    constexpr double slack = 1e-9;
    return a.flatMapZoom == b.flatMapZoom && std::abs(a.globeZoom - b.globeZoom) <= 0.04 + slack
        && std::abs(a.latitude - b.latitude) <= 0.08 + slack && std::abs(a.longitude - b.longitude) <= 0.08 + slack;
}

void GlobeViewHistory::leave(const GlobeViewpoint &view)
{
    if (m_restoring)
        return;
    push(view);
    m_current = view;
    m_leaveNoted = true;
}

void GlobeViewHistory::settled(const GlobeViewpoint &view)
{
    if (m_restoring) {
        // The view being restored from is not pushed, or stepping back would keep returning to it.
        m_restoring = false;
    } else if (m_current && !m_leaveNoted && !sameViewpoint(*m_current, view)) {
        push(*m_current);
    }
    m_current = view;
    m_leaveNoted = false;
}

std::optional<GlobeViewpoint> GlobeViewHistory::pop()
{
    // An empty stack must not start a restore, since leave would then be ignored until the next
    // settled.
    if (m_stack.isEmpty())
        return std::nullopt;
    m_restoring = true;
    m_leaveNoted = false;
    return m_stack.takeLast();
}

void GlobeViewHistory::push(const GlobeViewpoint &view)
{
    // Only the newest entry is compared, so A, B, A is kept as three.
    if (!m_stack.isEmpty() && sameViewpoint(m_stack.last(), view))
        return;
    m_stack.append(view);
    while (m_stack.size() > capacity)
        m_stack.removeFirst();
}
