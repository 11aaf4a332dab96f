// The local server's stand-in for the public site's tip videos.

#include "local_api_server.h"
#include "tip_files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <httplib.h>

// Runs two servers one after the other with the same options, so the tip directory is the one
// thing that differs between them.
TEST(TipRoutes, ServeTheFourTipFilesFromTheTipDirectoryAndNothingElse)
{
    QTemporaryDir dir;
    // The file closes when the lambda returns, so its bytes are on disk before a server reads
    // them. A failed ASSERT leaves the lambda only, not the test.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("first-dive.mp4", "mp4 bytes");
    write("first-dive.jpg", "jpg bytes");
    write("secret.txt", "not served");
    localapi::Options options;
    options.quiet = true;
    // Set through a free function and not through the options, so the value outlives a server and
    // has to be cleared again below.
    localapi::setTipDirectory(dir.path().toStdString());
    localapi::Server server(options);
    const int port = server.start();
    httplib::Client client("127.0.0.1", port);
    // A null type means that the status alone is checked. secret.txt does exist in the directory,
    // so its 404 shows that being there is not enough.
    const struct
    {
        const char *path;
        int status;
        const char *type;
        const char *body;
    } cases[] = {
        {"/tips/first-dive.mp4", 200, "video/mp4", "mp4 bytes"},
        {"/tips/first-dive.jpg", 200, "image/jpeg", "jpg bytes"},
        {"/tips/add-site.mp4", 404, nullptr, nullptr}, // not in the directory
        {"/tips/secret.txt", 404, nullptr, nullptr},
        {"/tips/..%2Fsecret.txt", 404, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const httplib::Result answer = client.Get(c.path);
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->status, c.status) << c.path;
        if (c.type) {
            EXPECT_EQ(answer->get_header_value("Content-Type"), c.type) << c.path;
            EXPECT_EQ(answer->body, c.body) << c.path;
        }
    }
    server.stop();

    // Without a directory nothing is served.
    localapi::setTipDirectory(std::string());
    localapi::Server bare(options);
    httplib::Client none("127.0.0.1", bare.start());
    const httplib::Result answer = none.Get("/tips/first-dive.mp4");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
    bare.stop();
}
