#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

// What an editor's form holds, as texts by key ("text.notes", "tank.0", ...).
using EditSnapshot = QHash<QString, QString>;

// The normal form of a field text for comparing edits: trimmed, and a plain
// number (with a comma or a full stop) rounded to three decimals and written
// shortest with a full stop, so "18,0" and "18" are the same value. Any other
// text ("1.2.3", "1e3") stays as typed, only trimmed.
QString normEditText(const QString &text);

// Decides whether an editor holds unsaved edits of the user's own, by
// comparing its form (editSnapshot) with a baseline. Values the editor fills
// in while it loads move into the baseline as they arrive, so only input of
// the user counts as an edit.
//
// Qt has no zones that follow asynchronous work, so an editor marks its own
// loading writes: every slice of loading work, that is every stretch of code
// between two co_awaits that writes into the form, runs inside one
// HydrationScope (or absorbHydration). A scope never spans a co_await:
//
//     QPointer self(this);
//     const DiveDetail dive = co_await m_api.getDive(token, id);
//     if (!self)
//         co_return;
//     {
//         HydrationScope hydrating(*this);
//         fillFrom(dive);
//     }
//
// Typing and other input of the user never run inside a scope.
//
// Tracking is on only while tracksEdits() is true (an editor stepped through
// a list); otherwise nothing counts as an edit and the scopes do nothing.
class HydrationEditTracking
{
public:
    HydrationEditTracking();
    virtual ~HydrationEditTracking();
    HydrationEditTracking(const HydrationEditTracking &) = delete;
    HydrationEditTracking &operator=(const HydrationEditTracking &) = delete;

    // The whole form as the user could change it: free texts through
    // normEditText, choices, flags, coordinates and lists as texts.
    virtual EditSnapshot editSnapshot() const = 0;
    virtual bool tracksEdits() const = 0;

    // The baseline becomes the form as it is now; nothing without tracking.
    void captureEditBaseline();
    // Whether the form differs from the baseline: a changed or added value,
    // and also a value that is gone (a removed tank or party member).
    bool hasUnsavedEdits() const;
    const EditSnapshot &editBaseline() const { return m_baseline; }

    // One slice of loading work: snapshots the form on entry and moves what
    // changed into the baseline on exit, also when the slice throws. Nothing
    // is compared when the editor was destroyed inside the slice.
    class HydrationScope
    {
    public:
        explicit HydrationScope(HydrationEditTracking &editor);
        ~HydrationScope();
        HydrationScope(const HydrationScope &) = delete;
        HydrationScope &operator=(const HydrationScope &) = delete;

    private:
        HydrationEditTracking *m_editor;
        std::weak_ptr<const bool> m_alive;
        std::optional<EditSnapshot> m_before;
    };

    // Runs fn as one slice of loading work and gives its result.
    template <typename Fn> decltype(auto) absorbHydration(Fn &&fn)
    {
        HydrationScope scope(*this);
        return std::forward<Fn>(fn)();
    }

private:
    void absorb(const EditSnapshot &before, const EditSnapshot &after);

    std::shared_ptr<const bool> m_alive;
    EditSnapshot m_baseline;
};

using HydrationScope = HydrationEditTracking::HydrationScope;
