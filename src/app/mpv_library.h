#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

#include <QString>

// libmpv, opened with dlopen when the first video plays instead of linked:
// linking it has the dynamic loader map some 170 libraries (codecs, audio,
// GPU and network stacks) before main, and the window's first frame would
// wait for all of them. The entries are the few functions of its C API the
// player uses, typed from the installed headers, so a changed signature still
// fails the build.
struct MpvLibrary
{
    decltype(&mpv_client_api_version) clientApiVersion = nullptr;
    decltype(&mpv_error_string) errorString = nullptr;
    decltype(&mpv_free) free = nullptr;
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&mpv_set_option) setOption = nullptr;
    decltype(&mpv_set_option_string) setOptionString = nullptr;
    decltype(&mpv_command) command = nullptr;
    decltype(&mpv_command_async) commandAsync = nullptr;
    decltype(&mpv_set_property) setProperty = nullptr;
    decltype(&mpv_set_property_string) setPropertyString = nullptr;
    decltype(&mpv_get_property_string) getPropertyString = nullptr;
    decltype(&mpv_observe_property) observeProperty = nullptr;
    decltype(&mpv_wait_event) waitEvent = nullptr;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&mpv_render_context_create) renderContextCreate = nullptr;
    decltype(&mpv_render_context_set_update_callback) renderContextSetUpdateCallback = nullptr;
    decltype(&mpv_render_context_update) renderContextUpdate = nullptr;
    decltype(&mpv_render_context_render) renderContextRender = nullptr;
    decltype(&mpv_render_context_free) renderContextFree = nullptr;

    // Why videos cannot play; empty when every entry was found.
    QString error;

    bool usable() const { return error.isEmpty(); }

    // Opens the library of that file name (a bare soname is searched for as
    // the dynamic loader does) and reads its entries. The library stays mapped
    // for the rest of the process: its threads may outlive any one player.
    static MpvLibrary open(const char *fileName);
};

// The soname of the libmpv whose headers the app was built with ("libmpv.so.2").
const char *mpvSoname();

// The process's libmpv, opened on the first call; later calls give the same
// table, usable or not.
const MpvLibrary &mpvLibrary();

// Whether mpvLibrary() was called in this process.
bool mpvLibraryOpened();

// Whether libmpv is mapped into this process, without mapping it.
bool mpvLibraryMapped();
