#pragma once

#include <QObject>

#include <functional>

// The shell's handle for opening the search palette from anywhere (Ctrl+K).
// The palette binds its open callback; while none is bound (the logbook
// shows no search bar) opening does nothing.
class GlobeSearchController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void open()
    {
        if (m_open)
            m_open();
    }
    void bind(const void *owner, std::function<void()> open)
    {
        m_owner = owner;
        m_open = std::move(open);
    }
    // Clears the callback only when owner bound it.
    void unbind(const void *owner)
    {
        if (m_owner != owner)
            return;
        m_owner = nullptr;
        m_open = nullptr;
    }
    bool isBound() const { return bool(m_open); }

private:
    const void *m_owner = nullptr;
    std::function<void()> m_open;
};
