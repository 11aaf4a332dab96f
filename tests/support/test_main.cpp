// One main for every test binary: a Qt application object (widgets when the
// binary holds screen tests) and GoogleTest.

#include <gtest/gtest.h>

#ifdef KESTROVANE_WIDGET_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // A screen that asks the service something on its own (the sign-in screen's
    // offer of methods) must never reach the real one from a test.
    if (qEnvironmentVariableIsEmpty("KESTROVANE_API_BASE_URL"))
        qputenv("KESTROVANE_API_BASE_URL", QByteArray("http://127.0.0.1:9"));
    // Keep tests away from the user's own caches and settings.
    QStandardPaths::setTestModeEnabled(true);
    // ctest runs every test in a process of its own, several side by side. A
    // home of the process's own gives each test its own caches, preferences
    // and data (the process-wide video cache among them), so no test sees or
    // wipes another's files; the font cache stays where it was.
    const QByteArray sharedHome = qgetenv("HOME");
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME") && !sharedHome.isEmpty())
        qputenv("XDG_CACHE_HOME", sharedHome + "/.cache");
    const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kestrovane-test-home-XXXXXX"));
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("kestrovane-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
