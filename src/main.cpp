#include "api/http_api.h"
#include "data/format.h"
#include "offline/offline_engine.h"
#include "shell/app_window.h"
#include "theme/system_color_scheme.h"
#include "theme/velko_style.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrovane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrovane"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROVANE_VERSION));
    QApplication::setStyle(new VelkoStyle);
    initSystemLocale();

    QSettings settings;
    OfflineEngine offline;
    HttpKestrovaneApi api(offline);
    AppWindow window(api, offline, settings);

    // In the system mode the look follows the desktop's light or dark choice.
    SystemColorScheme desktop;
    window.theme().setSystemBrightness(desktop.brightness());
    QObject::connect(
        &desktop, &SystemColorScheme::brightnessChanged, &window.theme(), &ThemeController::setSystemBrightness);

    window.show();
    return app.exec();
}
