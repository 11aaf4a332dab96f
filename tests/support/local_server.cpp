#include "support/local_server.h"

#include "api/deployment.h"
#include "l10n/ui_copy.h"

void LocalServerTest::SetUp()
{
    localapi::Options options;
    options.quiet = true;
    server = std::make_unique<localapi::Server>(options);
    server->start();
    server->seedDemo(demoEmail, demoPassword);
    qputenv("KESTROVANE_API_BASE_URL", QByteArray::fromStdString(server->baseUrl()));
    Deployment::reload();
    offline = std::make_unique<OfflineEngine>();
    mediaCache = std::make_unique<MediaBytesCache>(m_dir.filePath(QStringLiteral("media")));
    api = std::make_unique<TestApi>(*offline, mediaCache.get());
}

void LocalServerTest::TearDown()
{
    api.reset();
    server->stop();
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
    return boost::json::parse(request.body).as_object();
}
