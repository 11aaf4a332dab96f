#include "api/client_update.h"
#include "api/http_api.h"
#include "app/video_backend.h"
#include "app_destinations.h"
#include "auth/app_links_hub.h"
#include "auth/browser_opener.h"
#include "auth/session_store.h"
#include "auth/single_instance.h"
#include "data/format.h"
#include "data/location_source.h"
#include "location/device_location.h"
#include "media/share_media.h"
#include "offline/offline_engine.h"
#include "shell/app_window.h"
#include "shell/shell_destinations.h"
#include "shell/shell_factory.h"
#include "theme/system_color_scheme.h"
#include "theme/velko_style.h"
#include "widgets/label_accessible.h"
#include "widgets/scroll_area_accessible.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSettings>

#include <cstdio>
#include <memory>

namespace {

// With KESTROVANE_START_REPORT set, the start tells on standard output when
// the window's first frame and the settled home's first frame are painted, so
// a benchmark can time the start a user sees from outside the process.
void reportFrames(AppWindow &window)
{
    if (!qEnvironmentVariableIsSet("KESTROVANE_START_REPORT"))
        return;
    const auto say = [](const char *line) {
        std::fputs(line, stdout);
        std::fflush(stdout);
    };
    QObject::connect(&window, &AppWindow::windowFramed, &window, [say] { say("window-framed\n"); });
    QObject::connect(&window, &AppWindow::homeFramed, &window, [say](AppWindow::Home home) {
        say(home == AppWindow::Home::Shell ? "home-framed shell\n" : "home-framed sign-in\n");
    });
}

struct Services
{
    QSettings &settings;
    HttpKestrovaneApi &api;
    OfflineEngine &offline;
    SystemColorScheme &desktop;
};

// A second launch hands its link to the running application and quits;
// otherwise this process becomes the running one and opens the window.
QCoro::Task<void> start(SingleInstance &instance, Services services, std::unique_ptr<AppWindow> &window)
{
    if (co_await instance.handToRunningInstance()) {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        co_return;
    }
    instance.listen(); // without the socket the app still runs, only alone
    AppLinksHub::instance().setListener(&instance);
    window = std::make_unique<AppWindow>(
        services.api, services.offline, services.settings, createPersistentSessionStore());
    reportFrames(*window);

    // In the system mode the look follows the desktop's light or dark choice.
    window->theme().setSystemBrightness(services.desktop.brightness());
    QObject::connect(&services.desktop, &SystemColorScheme::brightnessChanged, &window->theme(),
        &ThemeController::setSystemBrightness);
    // So does motion: with the desktop's animations off, nothing animates.
    window->setAnimationsEnabled(services.desktop.animationsEnabled());
    QObject::connect(&services.desktop, &SystemColorScheme::animationsEnabledChanged, window.get(),
        &AppWindow::setAnimationsEnabled);
    QObject::connect(&instance, &SingleInstance::activationRequested, window.get(), [w = window.get()] {
        w->show();
        w->raise();
        w->activateWindow();
    });
    window->show();
    // Copies handed to other programs by earlier runs (saved or shared media).
    window->afterHomeFrame([] { pruneSharedFiles(); });
    window->startUpdateChecks(
        AppBuild{QStringLiteral(KESTROVANE_VERSION), parseBuildNumber(QStringLiteral(KESTROVANE_BUILD))});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrovane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrovane"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kestrovane"));
    QApplication::setStyle(new VelkoStyle);
    installScrollAreaAccessible();
    installLabelAccessible();
    // After the QApplication, which sets the C locale from the environment.
    initVideoBackend();
    initSystemLocale();
    setExternalUrlLauncher([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    // The desktop's positioning service, or the settings' fixed position.
    locationSourceFactory() = [] { return std::make_shared<GeolocatorLocationSource>(); };

    SingleInstance instance(
        SingleInstance::defaultSocketPath(), SingleInstance::linkFromArguments(QApplication::arguments()));
    // The signed-in home: the shell, with placeholders for the features still to come.
    AppWindow::setShellFactory(appShellFactory([] { return std::make_shared<AppDestinations>(); }));

    QSettings settings;
    OfflineEngine offline;
    HttpKestrovaneApi api(offline);
    SystemColorScheme desktop;
    std::unique_ptr<AppWindow> window;
    [[maybe_unused]] auto starting = start(instance, Services{settings, api, offline, desktop}, window);
    const int status = app.exec();
    window.reset(); // before the services it uses
    return status;
}
