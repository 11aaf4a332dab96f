/*
 * Sets the C library's number format once and counts that start.
 */
#include "app/video_backend.h"

#include <clocale>

namespace {

int g_starts = 0;

} // namespace

void initVideoBackend()
{
    if (g_starts > 0)
        return;
    ++g_starts;
    std::setlocale(LC_NUMERIC, "C");
}

int videoBackendStarts()
{
    return g_starts;
}
