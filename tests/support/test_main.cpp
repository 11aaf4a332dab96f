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
    // Keep tests away from the user's own caches and settings, and from each
    // other's: ctest runs every test in a process of its own, many at once,
    // and a home of the process's own gives each one its own default
    // preference store, media and video caches and offline base.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("kestrovane-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
