// One start of a window, for bench/app_start_bench.cpp, which runs this
// program again and again and reads the moment of the first frame from its
// standard output. Both modes are this same program, so both pay the same
// loading of libraries and the same QApplication:
//   start_probe bare  a plain QWidget of the window's size;
//   start_probe app   the application's start as main runs it, with a stored
//                     sign-in (the snapshot in KESTROVANE_PROBE_SNAPSHOT) in a
//                     memory credential store, restored against the API
//                     server of KESTROVANE_API_BASE_URL.
// Each prints "framed" once its first frame (the restored shell's, for app)
// is on the screen, and quits.

#include "api/client_update.h"
#include "api/http_api.h"
#include "app/video_backend.h"
#include "auth/session_store.h"
#include "data/format.h"
#include "app_destinations.h"
#include "offline/offline_engine.h"
#include "shell/app_window.h"
#include "shell/shell_factory.h"
#include "theme/system_color_scheme.h"
#include "theme/velko_style.h"

#include <QApplication>
#include <QMetaObject>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

void framed()
{
    std::fputs("framed\n", stdout);
    std::fflush(stdout);
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// The first frame of a plain window is drawn while its expose is handled.
class BareWindow : public QWidget
{
public:
    BareWindow() { resize(1200, 800); }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::WinIdChange && windowHandle())
            windowHandle()->installEventFilter(this);
        return QWidget::event(event);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed() && !m_done) {
            m_done = true;
            QTimer::singleShot(0, framed);
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    const bool app = argc > 1 && qstrcmp(argv[1], "app") == 0;
    QApplication application(argc, argv);
    if (!app) {
        BareWindow window;
        window.show();
        return application.exec();
    }

    // What main does before the window, in its order.
    QApplication::setApplicationName(QStringLiteral("Kestrovane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrovane"));
    QApplication::setStyle(new VelkoStyle);
    initVideoBackend();
    initSystemLocale();
    AppWindow::setShellFactory(appShellFactory([] { return std::make_shared<AppDestinations>(); }));
    QSettings settings;
    OfflineEngine offline;
    HttpKestrovaneApi api(offline);
    SystemColorScheme desktop;

    // The stored sign-in a start finds.
    auto store = std::make_unique<MemorySessionStore>();
    const std::optional<Session> stored = sessionFromSnapshot(qgetenv("KESTROVANE_PROBE_SNAPSHOT"));
    if (!stored)
        return 2;
    [[maybe_unused]] auto saving = store->save(*stored);

    AppWindow window(api, offline, settings, std::move(store));
    window.theme().setSystemBrightness(
        qEnvironmentVariableIsSet("KESTROVANE_PROBE_DARK") ? Brightness::Dark : desktop.brightness());
    QObject::connect(&window, &AppWindow::homeFramed, &window, [&window](AppWindow::Home home) {
        if (home != AppWindow::Home::Shell) {
            QCoreApplication::exit(3);
            return;
        }
        // A picture of the frame, to look at (not measured).
        if (const QString shot = qEnvironmentVariable("KESTROVANE_PROBE_SHOT"); !shot.isEmpty())
            window.grab().save(shot);
        framed();
    });
    window.show();
    window.startUpdateChecks(AppBuild{QStringLiteral("0.0.0"), 1});
    return application.exec();
}
