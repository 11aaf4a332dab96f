#pragma once

// A sign-in clock whose time moves only when a test says so.

#include "auth/sign_in_clock.h"

#include <algorithm>
#include <vector>

class FakeClock : public SignInClock
{
public:
    std::chrono::milliseconds now() const override { return m_now; }

    std::unique_ptr<Timer> start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        auto alive = std::make_shared<bool>(true);
        m_timers.push_back({m_now + delay, delay, std::move(fire), alive, m_sequence++});
        return std::make_unique<Handle>(alive);
    }

    // Moves time on by step, firing the timers that fall due, earliest first.
    void advance(std::chrono::milliseconds step)
    {
        const auto target = m_now + step;
        for (;;) {
            prune();
            auto due = std::min_element(m_timers.begin(), m_timers.end(), [](const Entry &a, const Entry &b) {
                return std::tie(a.due, a.sequence) < std::tie(b.due, b.sequence);
            });
            if (due == m_timers.end() || due->due > target)
                break;
            m_now = due->due;
            Entry entry = std::move(*due);
            m_timers.erase(due);
            *entry.alive = false;
            entry.fire();
        }
        m_now = target;
    }

    // Whether a running timer was started with this delay.
    bool hasTimer(std::chrono::milliseconds delay)
    {
        prune();
        return std::any_of(m_timers.begin(), m_timers.end(), [&](const Entry &e) { return e.delay == delay; });
    }

    // Fires the running timer of this delay, moving time to when it falls due.
    bool fire(std::chrono::milliseconds delay)
    {
        prune();
        auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const Entry &e) { return e.delay == delay; });
        if (it == m_timers.end())
            return false;
        advance(it->due - m_now);
        return true;
    }

private:
    struct Entry
    {
        std::chrono::milliseconds due;
        std::chrono::milliseconds delay;
        std::function<void()> fire;
        std::shared_ptr<bool> alive;
        quint64 sequence;
    };

    class Handle : public Timer
    {
    public:
        explicit Handle(std::shared_ptr<bool> alive)
            : m_alive(std::move(alive))
        { }
        ~Handle() override { *m_alive = false; }

    private:
        std::shared_ptr<bool> m_alive;
    };

    void prune()
    {
        std::erase_if(m_timers, [](const Entry &e) { return !*e.alive; });
    }

    std::chrono::milliseconds m_now{1'000'000};
    std::vector<Entry> m_timers;
    quint64 m_sequence = 0;
};
