#include "app/video_backend.h"

#include <mpv/client.h>

#include <clocale>

namespace {

int g_starts = 0;
bool g_usable = false;

} // namespace

bool initVideoBackend()
{
    if (g_starts > 0)
        return g_usable;
    ++g_starts;
    std::setlocale(LC_NUMERIC, "C");
    // Asking the library its client API version proves it is loaded.
    g_usable = (mpv_client_api_version() >> 16) >= 1;
    return g_usable;
}

int videoBackendStarts()
{
    return g_starts;
}
