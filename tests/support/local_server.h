#pragma once

// Test helpers: an in-process local API server on a free loopback port, the
// API client pointed at it, a way to run a coroutine to its end, and readers of
// what a call failed with and what a request sent.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "api/media_bytes_cache.h"
#include "local_api_server.h"
#include "offline/offline_engine.h"

#include <QCoro/QCoroTask>

#include <QEventLoop>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

template <typename T>
QCoro::Task<void> drive(
    QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

// Closes every kept-alive connection of the process that no request uses:
// those of the API clients and of the network managers under the application
// object (the shared image loader's). Without it a local server's stop waits
// out each one's keep-alive time, 5 s.
void closeIdleConnections();

} // namespace testsupport

// Runs a task to its end on a test event loop and gives its result, or throws
// what it threw.
template <typename T> T run(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto driver = testsupport::drive(std::move(task), result, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void run(QCoro::Task<void> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto driver = testsupport::driveVoid(std::move(task), error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// What a call failed with; a call that succeeds gives a failure that says so,
// so that an assertion on it fails with a readable text.
template <typename T> ApiException failureOf(QCoro::Task<T> task)
{
    try {
        run(std::move(task));
    } catch (const ApiException &e) {
        return e;
    }
    return ApiException(QStringLiteral("(no failure)"));
}

template <typename T> QString failureText(QCoro::Task<T> task)
{
    return failureOf(std::move(task)).message();
}

// For calls that answer every refusal with one text of their own: such a text
// says nothing of the status, so the failure keeps none either.
template <typename T> QString failureTextWithoutStatus(QCoro::Task<T> task)
{
    const ApiException failure = failureOf(std::move(task));
    EXPECT_EQ(failure.status(), std::nullopt);
    return failure.message();
}

// A script that holds the request at the server until the test calls
// server->releaseHeld(), then lets the route answer it as if unscripted.
inline localapi::ScriptedAnswer heldUntilReleased(std::string method, std::string path)
{
    localapi::ScriptedAnswer a;
    a.method = std::move(method);
    a.path = std::move(path);
    a.hang = true;
    a.serveOnRelease = true;
    return a;
}

// The JSON object a logged request sent.
boost::json::object jsonBodyOf(const localapi::LoggedRequest &request);

// Opens the protected members of the client to tests.
class TestApi : public HttpKestrovaneApi
{
public:
    using HttpKestrovaneApi::authedGet;
    using HttpKestrovaneApi::authedPost;
    using HttpKestrovaneApi::HttpKestrovaneApi;
    using HttpKestrovaneApi::hydrateMediaList;
    using HttpKestrovaneApi::rememberSession;
    using HttpKestrovaneApi::sendAuthed;
    using HttpKestrovaneApi::sessionFromBody;
};

class LocalServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Signs the demo user in on the server and hands the answer to the client,
    // as a password sign-in does before the profile step.
    Session signIn();

    // Lets the requests a hanging script holds go; whether no request of the
    // process is under way any more. Teardown waits on it.
    bool answerHeldRequests();

    // Stops the server, as its host going down would, without waiting out
    // the connections the client keeps alive.
    void stopServer();
    // After stopServer(): the server comes back on the same port with the
    // same data. Needs fileDatabase.
    void restartServer();

    // Set in a fixture's constructor: the server keeps its database in a
    // file of the test's directory, so that restartServer() finds it again.
    bool fileDatabase = false;

    static constexpr const char *demoEmail = "diver@example.test";
    static constexpr const char *demoPassword = "correct horse battery";

    QTemporaryDir m_dir;
    localapi::Options serverOptions;
    std::unique_ptr<localapi::Server> server;
    std::unique_ptr<OfflineEngine> offline;
    std::unique_ptr<MediaBytesCache> mediaCache;
    std::unique_ptr<TestApi> api;
};

// Starts every test signed in as the demo user, with the English texts and an
// empty request log, so that a test reads only the requests it made itself.
class SignedInServerTest : public LocalServerTest
{
protected:
    void SetUp() override;

    QString token;
};
