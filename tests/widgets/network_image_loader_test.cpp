// The loader of outside pictures with request headers, fixed decode sizes and
// its bounded memory cache, against the local server's tiles.

#include "map/basemap_tiles.h"
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/ui_test.h"
#include "widgets/network_image_loader.h"

#include <gtest/gtest.h>

// Loads tiles from a local server and checks when the loader sends a request, shares one or
// answers from memory. Its two tests look at opposite ends: one at what makes two requests the
// same, the other at how much stays cached when far more passes through than fits. Results arrive
// through callbacks, so each test waits for its deliveries before it reads the server's log or the
// loader's counters. The log is cleared after the base class has set up the server, so it holds
// only the test's own requests.
class NetworkImageLoaderTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        server->clearLog();
    }

    // Takes the row before the column, but passes the column first.
    static QUrl tileUrl(int z, int y, int x) { return QUrl(basemapTileUrl(x, y, z)); }
};

TEST_F(NetworkImageLoaderTest, HeadersArePartOfWhatIsAskedAndCached)
{
    NetworkImageLoader loader;
    const QUrl url = tileUrl(3, 2, 4);
    const NetworkImageLoader::Request first{
        .url = url, .decodeSize = QSize(256, 256), .headers = {{"User-Agent", "First/1.0"}}};
    // Same address and size as the first, so only the headers separate them. The two identity
    // headers are there to show that they are not sent on.
    const NetworkImageLoader::Request second{.url = url,
        .decodeSize = QSize(256, 256),
        .headers = {{"User-Agent", "Second/1.0"}, {"Authorization", "Bearer secret"}, {"Cookie", "a=b"}}};
    QList<QImage> got;
    loader.load(first, &loader, [&](const QImage &image) { got.append(image); });
    loader.load(second, &loader, [&](const QImage &image) { got.append(image); });
    // The event loop has not run since the first load, so that request is still under way and this
    // one joins it.
    loader.load(first, &loader, [&](const QImage &image) { got.append(image); }); // shares the first request
    ASSERT_TRUE(waitUntil([&] { return got.size() == 3; }));
    for (const QImage &image : got)
        EXPECT_EQ(image.size(), QSize(256, 256));

    const std::vector<localapi::LoggedRequest> asked = server->requests("GET", url.path().toStdString());
    // Three loads, two requests.
    ASSERT_EQ(asked.size(), 2u) << "one request per address and header set";
    std::set<std::string> agents;
    for (const localapi::LoggedRequest &r : asked) {
        agents.insert(r.header("user-agent").value_or(""));
        EXPECT_FALSE(r.header("authorization")) << "never an identity, whoever asks";
        EXPECT_FALSE(r.header("cookie"));
    }
    EXPECT_EQ(agents, (std::set<std::string>{"First/1.0", "Second/1.0"}));

    EXPECT_FALSE(loader.cached(first).isNull());
    EXPECT_FALSE(loader.cached(second).isNull());
    EXPECT_TRUE(loader.cached(url).isNull()) << "without headers it is another entry";
    // Taken after all three deliveries, so any later increase could only come from the load below.
    const int sent = loader.requestsSent();
    bool again = false;
    loader.load(second, &loader, [&](const QImage &image) { again = !image.isNull(); });
    ASSERT_TRUE(waitUntil([&] { return again; }));
    EXPECT_EQ(loader.requestsSent(), sent) << "from the cache";
}

TEST_F(NetworkImageLoaderTest, TheCacheStaysWithinItsBoundWhileManyTilesPass)
{
    // Room for eight decoded tiles.
    NetworkImageLoader loader(nullptr, 8 * 256);
    // 300 different tiles need 76800 KB decoded, over 37 times the limit, so most of them must be
    // dropped again.
    const int columns = 20, rows = 15;
    int delivered = 0, worst = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const NetworkImageLoader::Request request{.url = tileUrl(9, 250 + y, 250 + x),
                .decodeSize = QSize(256, 256),
                .headers = {{"User-Agent", mapTileUserAgent()}}};
            loader.load(request, &loader, [&](const QImage &image) {
                EXPECT_EQ(image.size(), QSize(256, 256));
                // Sampled at every delivery, because a peak in between would not show in the size
                // at the end.
                worst = std::max(worst, loader.cacheKilobytes());
                ++delivered;
            });
        }
    }
    ASSERT_TRUE(waitUntil([&] { return delivered == rows * columns; }, 120000));
    // A cache that stored nothing would also stay within its limit.
    EXPECT_GT(worst, 0);
    EXPECT_LE(worst, loader.cacheLimitKilobytes());
    EXPECT_LE(loader.cacheKilobytes(), loader.cacheLimitKilobytes());
    // No address repeats, so dropping pictures must not cause further requests.
    EXPECT_EQ(loader.requestsSent(), rows * columns);
}
