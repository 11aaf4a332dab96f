/*
 * Brings up a seeded local server for each test, points the process at it through environment
 * variables, and builds the client on top. Tear-down goes the other way: requests drain, the
 * client goes, then idle connections close and the server stops. Tests can also stop and restart
 * the server midway.
 */
#include "support/local_server.h"

#include "api/deployment.h"
#include "api/http_client.h"
#include "l10n/ui_copy.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTest>

void LocalServerTest::SetUp()
{
    serverOptions.quiet = true;
    if (fileDatabase)
        serverOptions.dbPath = m_dir.filePath(QStringLiteral("server.db")).toStdString();
    server = std::make_unique<localapi::Server>(serverOptions);
    // Keeping the port that start() returned in the options lets restartServer() come back at the
    // address the client already uses.
    serverOptions.port = server->start();
    server->seedDemo(demoEmail, demoPassword);
    qputenv("KESTROVANE_API_BASE_URL", QByteArray::fromStdString(server->baseUrl()));
    // The server stands in for the map-imagery service too.
    qputenv("KESTROVANE_MAP_TILE_BASE_URL", QByteArray::fromStdString(server->baseUrl()));
    Deployment::reload();
    offline = std::make_unique<OfflineEngine>();
    mediaCache = std::make_unique<MediaBytesCache>(m_dir.filePath(QStringLiteral("media")));
    // The client is handed the offline engine and the media cache, so both are made before it, and
    // TearDown() drops it first.
    api = std::make_unique<TestApi>(*offline, mediaCache.get());
}

void LocalServerTest::TearDown()
{
    // A call a test left under way is answered before the server goes: its
    // coroutine would otherwise wait for ever, and its frame leak.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answerHeldRequests(); }, 20000));
    api.reset();
    stopServer();
}

void LocalServerTest::stopServer()
{
    testsupport::closeIdleConnections();
    server->stop();
}

void testsupport::closeIdleConnections()
{
    HttpClient::closeIdleConnectionsEverywhere();
    if (QCoreApplication *app = QCoreApplication::instance()) {
        for (QNetworkAccessManager *manager : app->findChildren<QNetworkAccessManager *>())
            manager->clearConnectionCache();
    }
    // Connections of managers destroyed a moment ago close once their
    // deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void LocalServerTest::restartServer()
{
    ASSERT_TRUE(fileDatabase) << "an in-memory database does not outlive its server";
    // The old server is destroyed before its successor takes over the same port and database file.
    server.reset();
    server = std::make_unique<localapi::Server>(serverOptions);
    server->start();
}

bool LocalServerTest::answerHeldRequests()
{
    // Callers poll this, so a request that gets held after one pass is released on the next.
    server->releaseHeld();
    return HttpClient::requestsInFlightEverywhere() == 0;
}

Session LocalServerTest::signIn()
{
    return api->sessionFromBody(QByteArray::fromStdString(server->signInAnswer(demoEmail)));
}

void SignedInServerTest::SetUp()
{
    LocalServerTest::SetUp();
    UiCopy::bind(QStringLiteral("en"));
    token = *signIn().accessToken;
    server->clearLog();
}

boost::json::object jsonBodyOf(const localapi::LoggedRequest &request)
{
    // Throws when the body is not valid JSON or its top level is not an object.
    return boost::json::parse(request.body).as_object();
}
