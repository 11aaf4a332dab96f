// The local server's directory of dive centres: its seed survives restarts
// on the same database without doubling, and it asks for a real search text.

#include "local_api_server.h"

#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

// Exercises the directory search over HTTP with a bearer token taken from the server's own sign-in
// answer. The helper returns how many centres a search for "dahab" finds and checks the fields of
// each one on the way. The server must be started and the diver account seeded before it is
// called, since it needs both the port and the user.
size_t dahabCentres(localapi::Server &server)
{
    const boost::json::object answer = boost::json::parse(server.signInAnswer("diver@example.test")).as_object();
    httplib::Client client("127.0.0.1", server.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + std::string(answer.at("access_token").as_string())}};
    const auto response = client.Get("/operators/directory/search?q=dahab", headers);
    EXPECT_TRUE(response);
    // EXPECT_TRUE records a failure but carries on, so this return keeps an empty result from
    // being dereferenced.
    if (!response)
        return 0;
    EXPECT_EQ(response->status, 200);
    const auto items = boost::json::parse(response->body).as_object().at("items").as_array();
    for (const auto &item : items) {
        EXPECT_TRUE(item.as_object().contains("address"));
        EXPECT_TRUE(item.as_object().contains("phone"));
        EXPECT_TRUE(item.as_object().contains("website"));
    }
    return items.size();
}

} // namespace

TEST(DirectoryRoutes, TheSeedSurvivesARestartWithoutDoubling)
{
    // Declared outside the loop so that both starts open the same state.db; the directory is
    // removed when the test ends.
    QTemporaryDir dir;
    localapi::Options options;
    options.quiet = true;
    options.dbPath = dir.filePath(QStringLiteral("state.db")).toStdString();
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        localapi::Server server(options);
        server.start();
        server.seedDemo("diver@example.test", "correct horse battery");
        // Pass 0 seeds a new database and pass 1 seeds one already filled; inserting again would
        // give 4 here instead of 2.
        EXPECT_EQ(dahabCentres(server), 2u);
        server.stop();
    }
}

TEST(DirectoryRoutes, AskingWithoutAUsableTextIsRefused)
{
    localapi::Options options;
    options.quiet = true;
    localapi::Server server(options);
    server.start();
    server.seedDemo("diver@example.test", "correct horse battery");
    const boost::json::object answer = boost::json::parse(server.signInAnswer("diver@example.test")).as_object();
    httplib::Client client("127.0.0.1", server.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + std::string(answer.at("access_token").as_string())}};
    // The query decodes to " d ", three characters but a single letter, and is refused even with a
    // valid token.
    const auto shortText = client.Get("/operators/directory/search?q=%20d%20", headers);
    ASSERT_TRUE(shortText);
    EXPECT_EQ(shortText->status, 422);
    // This text is long enough to search, so the missing Authorization header is what yields 401.
    const auto unsigned_ = client.Get("/operators/directory/search?q=dahab");
    ASSERT_TRUE(unsigned_);
    EXPECT_EQ(unsigned_->status, 401);
    server.stop();
}
