#include "api/http_api.h"
#include "offline/offline_engine.h"
#include "shell/app_window.h"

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
    window.show();
    return app.exec();
}
