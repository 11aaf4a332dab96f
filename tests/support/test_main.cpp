// One main for every test binary: a Qt application object (widgets when the
// binary holds screen tests) and GoogleTest.

#include "api/deployment.h"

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

#include <memory>
#include <optional>
#include <vector>

namespace {

// ctest runs a test suite per process, several side by side. Every test gets
// a home of its own (caches, preferences and data, the process-wide video
// cache among them), as if it ran alone, so no test sees or wipes another's
// files, and the service addresses the process started with: a test that
// pointed them at its own local server leaves nothing behind. The homes stay
// until the process ends, since a cache of the process may still name one.
class FreshHomePerTest : public ::testing::EmptyTestEventListener
{
public:
    FreshHomePerTest()
        : m_apiBaseUrl(qgetenv("KESTROVANE_API_BASE_URL"))
    {
        if (qEnvironmentVariableIsSet("KESTROVANE_MAP_TILE_BASE_URL"))
            m_mapTileBaseUrl = qgetenv("KESTROVANE_MAP_TILE_BASE_URL");
    }

    void OnTestStart(const ::testing::TestInfo &) override { startTest(); }

    void startTest()
    {
        auto home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestrovane-test-home-XXXXXX"));
        if (home->isValid())
            qputenv("HOME", QFile::encodeName(home->path()));
        m_homes.push_back(std::move(home));
        qputenv("KESTROVANE_API_BASE_URL", m_apiBaseUrl);
        if (m_mapTileBaseUrl)
            qputenv("KESTROVANE_MAP_TILE_BASE_URL", *m_mapTileBaseUrl);
        else
            qunsetenv("KESTROVANE_MAP_TILE_BASE_URL");
        Deployment::reload();
    }

private:
    QByteArray m_apiBaseUrl;
    std::optional<QByteArray> m_mapTileBaseUrl;
    std::vector<std::unique_ptr<QTemporaryDir>> m_homes;
};

} // namespace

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
    // The font cache stays where it was; every other cache follows the
    // test's own home.
    const QByteArray sharedHome = qgetenv("HOME");
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME") && !sharedHome.isEmpty())
        qputenv("XDG_CACHE_HOME", sharedHome + "/.cache");
    ::testing::InitGoogleTest(&argc, argv);
    // The application object gets a home of its own too.
    auto *homes = new FreshHomePerTest;
    homes->startTest();
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("kestrovane-tests"));
    ::testing::UnitTest::GetInstance()->listeners().Append(homes);
    return RUN_ALL_TESTS();
}
