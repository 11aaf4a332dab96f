#pragma once

// Waiting for the answers of the local server, never for a time.

#include "api/http_client.h"

#include <QTest>

// Spins the event loop until no request of the process is under way: every
// answer sent so far, a late one included, has reached its caller, and what
// the caller does with it at once is done. A test that proves a late answer
// changes nothing waits for this, not for a time. The time allowed is wide: a
// loaded machine is slow, and a passing test never waits it out.
inline bool waitUntilAnswered(int timeoutMs = 20000)
{
    return QTest::qWaitFor([] { return HttpClient::requestsInFlightEverywhere() == 0; }, timeoutMs);
}
