#pragma once

// The globe page's back stack of views: every programmatic move first leaves
// the view it starts from here, and a view that settled after the diver's own
// panning and zooming goes in as well, so "Previous view" steps back through
// both. Near-identical views are kept once; at most ten are held.

#include "api/globe_marker.h"

#include <QList>

#include <optional>

// One remembered view: where the globe looked, its zoom, and the flat map's
// zoom while the flat map showed.
struct GlobeViewpoint
{
    double latitude = 0;
    double longitude = 0;
    double globeZoom = 0;
    std::optional<int> flatMapZoom;
};

// Whether two views count as the same: the same flat-map zoom (or none in
// both), globe zooms within 0.04, and latitudes and longitudes each within
// 0.08 degrees.
bool sameViewpoint(const GlobeViewpoint &a, const GlobeViewpoint &b);

class GlobeViewHistory
{
public:
    static constexpr int capacity = 10;

    // The view a move is about to leave; nothing while a popped view is
    // being restored.
    void leave(const GlobeViewpoint &view);
    // The view came to rest: the view settled before it goes on the stack
    // unless a leave already put it there, and a restore ends.
    void settled(const GlobeViewpoint &view);
    // The newest view, taken off the stack; the move back to it is not
    // recorded until the view settles.
    std::optional<GlobeViewpoint> pop();

    bool isEmpty() const { return m_stack.isEmpty(); }
    // Oldest first.
    const QList<GlobeViewpoint> &views() const { return m_stack; }
    bool restoring() const { return m_restoring; }

private:
    void push(const GlobeViewpoint &view);

    QList<GlobeViewpoint> m_stack;
    std::optional<GlobeViewpoint> m_current;
    bool m_restoring = false;
    bool m_leaveNoted = false;
};
