// The local server's stand-in for the flag-image service.

#include "local_api_server.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

// A client is made for each call, so no connection is shared between requests. The result tests
// false when no answer arrived, which is why callers assert it before they read the status.
httplib::Result get(localapi::Server &server, const std::string &path)
{
    httplib::Client client(server.baseUrl());
    client.set_read_timeout(120);
    return client.Get(path);
}

} // namespace

TEST(FlagRoutes, ServesFlagsFortyPixelsWideAndNothingElse)
{
    localapi::Server server({.quiet = true});
    server.start();

    const auto nl = get(server, "/w40/nl.png");
    ASSERT_TRUE(nl);
    ASSERT_EQ(nl->status, 200);
    EXPECT_EQ(nl->get_header_value("Content-Type"), "image/png");
    const QImage image = QImage::fromData(QByteArray::fromStdString(nl->body), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(40, 28)) << "the flag itself, without the package's transparent margin";
    // Red over white over blue, kept through the scaling.
    const QColor top = image.pixelColor(20, 4);
    // Three equal bands in 28 rows are about 9.3 rows each, so rows 4, 14 and 24 fall well inside
    // their own band, clear of the edges that scaling blends.
    const QColor middle = image.pixelColor(20, 14);
    const QColor bottom = image.pixelColor(20, 24);
    EXPECT_GT(top.red(), 150);
    EXPECT_LT(top.blue(), 100);
    EXPECT_GT(middle.red(), 220);
    EXPECT_GT(middle.blue(), 220);
    EXPECT_GT(bottom.blue(), 100);
    EXPECT_LT(bottom.red(), 100);

    // The country code is matched without regard to case, and both spellings must give the same
    // bytes.
    const auto again = get(server, "/w40/NL.png");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(again->body, nl->body);

    // Each path breaks one rule: an unknown code, too many or too few letters, another extension,
    // an encoded slash or dots, a name that is no country code, and no name.
    for (const char *path : {"/w40/qq.png", "/w40/nld.png", "/w40/n.png", "/w40/nl.jpg", "/w40/..%2Fnl.png",
             "/w40/%2E%2E.png", "/w40/_w.png", "/w40/"}) {
        const auto answer = get(server, path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 404) << path;
    }
}

TEST(FlagRoutes, AnotherDirectoryOrABrokenFileIsAnUnknownFlag)
{
    QTemporaryDir dir;
    QFile broken(dir.filePath(QStringLiteral("nl.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\n not really");
    // Closing flushes the bytes to disk before the server can read them. The file has a PNG
    // signature but no image behind it, and be.png does not exist in this directory, so both must
    // answer 404.
    broken.close();
    localapi::Options options;
    options.quiet = true;
    options.flagDir = dir.path().toStdString();
    localapi::Server server(options);
    server.start();
    for (const char *path : {"/w40/nl.png", "/w40/be.png"}) {
        const auto answer = get(server, path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 404) << path;
    }
}
