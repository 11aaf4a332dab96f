#pragma once

// Screen tests wait for what a user would see, with the event loop running.

#include <QTest>

#include <functional>

// Spins the event loop until done() holds or timeoutMs pass; the final value of done().
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}
