#include "api/client_update.h"
#include "api/http_api.h"
#include "auth/app_links_hub.h"
#include "auth/browser_opener.h"
#include "auth/session_store.h"
#include "auth/single_instance.h"
#include "data/format.h"
#include "offline/offline_engine.h"
#include "shell/app_shell.h"
#include "shell/app_window.h"
#include "shell/shell_destinations.h"
#include "theme/system_color_scheme.h"
#include "theme/velko_style.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSettings>

#include <memory>

namespace {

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

    // In the system mode the look follows the desktop's light or dark choice.
    window->theme().setSystemBrightness(services.desktop.brightness());
    QObject::connect(&services.desktop, &SystemColorScheme::brightnessChanged, &window->theme(),
        &ThemeController::setSystemBrightness);
    QObject::connect(&instance, &SingleInstance::activationRequested, window.get(), [w = window.get()] {
        w->show();
        w->raise();
        w->activateWindow();
    });
    window->show();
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
    initSystemLocale();
    setExternalUrlLauncher([](const QUrl &url) { return QDesktopServices::openUrl(url); });

    SingleInstance instance(
        SingleInstance::defaultSocketPath(), SingleInstance::linkFromArguments(QApplication::arguments()));
    // The signed-in home: the shell, with placeholders for the features still to come.
    AppWindow::setShellFactory([](const ShellContext &context) -> QWidget * {
        auto *shell = new AppShell({.api = context.api,
                                    .offline = context.offline,
                                    .destinations = std::make_shared<PlaceholderDestinations>(),
                                    .theme = &context.root.theme(),
                                    .languages = &context.root.languages()},
                                   context.session);
        QObject::connect(shell, &AppShell::signOutRequested, &context.root, [root = &context.root] {
            [[maybe_unused]] auto signingOut = root->signOut();
        });
        QObject::connect(shell, &AppShell::sessionChanged, &context.root, &AppWindow::onShellSessionChanged);
        QObject::connect(&context.root, &AppWindow::sessionChanged, shell, &AppShell::setSession);
        return shell;
    });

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
