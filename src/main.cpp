#include "api/client_update.h"
#include "api/http_api.h"
#include "offline/offline_engine.h"
#include "shell/app_window.h"
#include "updates/client_update_checker.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrovane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrovane"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROVANE_VERSION));

    OfflineEngine offline;
    HttpKestrovaneApi api(offline);
    AppWindow window(api, offline);
    ClientUpdateChecker updates(
        &window, api, {QStringLiteral(KESTROVANE_VERSION), parseBuildNumber(QStringLiteral(KESTROVANE_BUILD))});
    window.show();
    updates.start();
    return app.exec();
}
