/*
 * Loads libmpv at run time and fills a table of function pointers from it. mpvLibrary() runs
 * MpvLibrary::open once and keeps the result, failed or not, so callers check usable() before they
 * call through an entry. Two separate questions can be asked without loading anything: whether
 * that first call was made, and whether the library is in the process at all.
 */
#include "app/mpv_library.h"

#include <QDebug>

#include <dlfcn.h>

namespace {

// The client API's major version is the soname's number: headers of another
// major version need the name changed with them.
static_assert(MPV_CLIENT_API_VERSION >> 16 == 2, "libmpv's soname follows its client API's major version");
constexpr const char *kSoname = "libmpv.so.2";

bool g_opened = false;

// Keeps only the first name that was not found; the entry itself is then null. The cast relies on
// the name and the member's type belonging to the same function.
template <typename Function> void resolve(void *handle, const char *name, Function &entry, QString &missing)
{
    entry = reinterpret_cast<Function>(dlsym(handle, name));
    if (!entry && missing.isEmpty())
        missing = QString::fromLatin1(name);
}

} // namespace

MpvLibrary MpvLibrary::open(const char *fileName)
{
    MpvLibrary library;
    const QString name = QString::fromUtf8(fileName);
    // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, instead of at
    // a first call during playback; RTLD_LOCAL keeps libmpv's symbols out of later lookups by
    // other libraries.
    void *handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read once into a variable, because dlerror clears its message when called.
        const char *reason = dlerror();
        library.error = QStringLiteral("Videos cannot play: %1 could not be loaded (%2).")
                            .arg(name, reason ? QString::fromLocal8Bit(reason) : QStringLiteral("not found"));
        return library;
    }
    QString missing;
    resolve(handle, "mpv_client_api_version", library.clientApiVersion, missing);
    resolve(handle, "mpv_error_string", library.errorString, missing);
    resolve(handle, "mpv_free", library.free, missing);
    resolve(handle, "mpv_create", library.create, missing);
    resolve(handle, "mpv_initialize", library.initialize, missing);
    resolve(handle, "mpv_terminate_destroy", library.terminateDestroy, missing);
    resolve(handle, "mpv_set_option", library.setOption, missing);
    resolve(handle, "mpv_set_option_string", library.setOptionString, missing);
    resolve(handle, "mpv_command", library.command, missing);
    resolve(handle, "mpv_command_async", library.commandAsync, missing);
    resolve(handle, "mpv_set_property", library.setProperty, missing);
    resolve(handle, "mpv_set_property_string", library.setPropertyString, missing);
    resolve(handle, "mpv_get_property_string", library.getPropertyString, missing);
    resolve(handle, "mpv_observe_property", library.observeProperty, missing);
    resolve(handle, "mpv_wait_event", library.waitEvent, missing);
    resolve(handle, "mpv_set_wakeup_callback", library.setWakeupCallback, missing);
    resolve(handle, "mpv_render_context_create", library.renderContextCreate, missing);
    resolve(handle, "mpv_render_context_set_update_callback", library.renderContextSetUpdateCallback, missing);
    resolve(handle, "mpv_render_context_update", library.renderContextUpdate, missing);
    resolve(handle, "mpv_render_context_render", library.renderContextRender, missing);
    resolve(handle, "mpv_render_context_free", library.renderContextFree, missing);
    // One missing function makes the whole table unusable, although the entries that were found
    // stay filled in.
    if (!missing.isEmpty())
        library.error = QStringLiteral("Videos cannot play: %1 lacks %2.").arg(name, missing);
    return library;
}

const char *mpvSoname()
{
    return kSoname;
}

const MpvLibrary &mpvLibrary()
{
    static const MpvLibrary library = [] {
        // Set before the attempt, so mpvLibraryOpened() says yes even when loading fails.
        g_opened = true;
        MpvLibrary opened = MpvLibrary::open(kSoname);
        // Every video shows its failed look; the reason is told once.
        if (!opened.usable())
            qWarning().noquote() << opened.error;
        return opened;
    }();
    return library;
}

bool mpvLibraryOpened()
{
    return g_opened;
}

bool mpvLibraryMapped()
{
    // RTLD_NOLOAD yields a handle only if the library is already resident, whoever loaded it.
    void *handle = dlopen(kSoname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle); // drops only the count RTLD_NOLOAD added
    return handle != nullptr;
}
