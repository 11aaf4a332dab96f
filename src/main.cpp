#include "api/http_api.h"
#include "auth/app_links_hub.h"
#include "auth/browser_opener.h"
#include "auth/single_instance.h"
#include "offline/offline_engine.h"
#include "shell/app_window.h"

#include <QApplication>
#include <QDesktopServices>

#include <memory>

namespace {

// A second launch hands its link to the running application and quits;
// otherwise this process becomes the running one and opens the window.
QCoro::Task<void> start(
    SingleInstance &instance, HttpKestrovaneApi &api, OfflineEngine &offline, std::unique_ptr<AppWindow> &window)
{
    if (co_await instance.handToRunningInstance()) {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        co_return;
    }
    instance.listen(); // without the socket the app still runs, only alone
    AppLinksHub::instance().setListener(&instance);
    window = std::make_unique<AppWindow>(api, offline);
    QObject::connect(&instance, &SingleInstance::activationRequested, window.get(), [w = window.get()] {
        w->show();
        w->raise();
        w->activateWindow();
    });
    window->show();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrovane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrovane"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kestrovane"));
    setExternalUrlLauncher([](const QUrl &url) { return QDesktopServices::openUrl(url); });

    SingleInstance instance(
        SingleInstance::defaultSocketPath(), SingleInstance::linkFromArguments(QApplication::arguments()));
    OfflineEngine offline;
    HttpKestrovaneApi api(offline);
    std::unique_ptr<AppWindow> window;
    [[maybe_unused]] auto starting = start(instance, api, offline, window);
    return app.exec();
}
