#pragma once

// A globe view that only remembers what it was asked, for tests of what
// drives the globe (loaders, the display set, the camera): every call is kept
// in order, zoom and centre follow the calls at once, and a test emits the
// view's signals itself.

#include "map/globe_view.h"

#include <algorithm>
#include <variant>
#include <vector>

class RecordingGlobeView : public GlobeView
{
    Q_OBJECT
public:
    struct Replace
    {
        QList<GlobeItem> items;
    };
    struct Zoom
    {
        double zoom = 0;
        bool animate = false;
    };
    struct Turn
    {
        LatLng position;
        bool animate = false;
        std::optional<int> ms;
        std::optional<QEasingCurve> curve;
    };
    struct Spin
    {
        std::optional<double> speed; // nothing: stopped
    };
    struct PanReset
    {
    };
    using Call = std::variant<Replace, Zoom, Turn, Spin, PanReset>;

    using GlobeView::GlobeView;

    void replaceItems(const QList<GlobeItem> &items) override
    {
        m_items = items;
        m_calls.push_back(Replace{items});
    }
    void setZoom(double zoom, bool animate) override
    {
        m_zoom = std::clamp(zoom, minZoom, maxZoom);
        m_calls.push_back(Zoom{zoom, animate});
        emit zoomChanged(m_zoom);
    }
    void turnTo(LatLng position, bool animate, std::optional<int> ms = std::nullopt,
        std::optional<QEasingCurve> curve = std::nullopt) override
    {
        m_centre = position;
        m_calls.push_back(Turn{position, animate, ms, std::move(curve)});
    }
    double zoom() const override { return m_zoom; }
    LatLng center() const override { return m_centre; }
    void startSpin(double speed) override
    {
        m_spin = speed;
        m_calls.push_back(Spin{speed});
    }
    void stopSpin() override
    {
        m_spin.reset();
        m_calls.push_back(Spin{});
    }
    void resetPan() override { m_calls.push_back(PanReset{}); }

    const std::vector<Call> &calls() const { return m_calls; }
    // The items of the last replacement.
    const QList<GlobeItem> &items() const { return m_items; }
    std::optional<double> spinSpeed() const { return m_spin; }
    // Calls of one kind, in order.
    template <typename T> std::vector<T> callsOf() const
    {
        std::vector<T> out;
        for (const Call &call : m_calls)
            if (const T *c = std::get_if<T>(&call))
                out.push_back(*c);
        return out;
    }
    void clearCalls() { m_calls.clear(); }

private:
    std::vector<Call> m_calls;
    QList<GlobeItem> m_items;
    double m_zoom = 0;
    LatLng m_centre;
    std::optional<double> m_spin;
};
