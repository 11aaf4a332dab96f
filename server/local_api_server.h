#pragma once

// A local stand-in for the cloud service: speaks its REST API over real HTTP on
// loopback, keeps its state in SQLite, and lets tests script answers per route
// (status, body, headers, delay, dropped connection) and read a request log.

#include <boost/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace localapi {

// What GET /client/update answers: the newest desktop build and how strongly
// the client should move to it ("none", "soft" or "force").
struct ClientUpdate
{
    std::string update = "none";
    std::string latestVersion;
    std::int64_t latestBuild = 0;
    std::string downloadUrl;
    std::string notes;
};

struct Options
{
    std::string host = "127.0.0.1"; // loopback only
    int port = 0;                    // 0 picks a free port
    std::string dbPath = ":memory:";
    std::chrono::seconds accessTokenLifetime{3600};
    std::chrono::seconds refreshTokenLifetime{60 * 60 * 24 * 60};
    bool testControl = false; // serve /__test/* (script, log, reset) over HTTP
    bool quiet = false;       // no log lines on stderr
    ClientUpdate clientUpdate;
    // Where the flag pictures served under /w40/ come from (iso-flags-png-320x240).
    std::string flagDir = "/usr/share/iso-flags-png-320x240";
};

// A scripted answer for requests whose method and path match. path is exact,
// or a prefix when it ends in '*'. status 0 runs the real handler (after delay).
struct ScriptedAnswer
{
    std::string method = "*";
    std::string path;
    int status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0};
    bool drop = false; // close the connection without a complete answer
    int times = 1;     // how many requests it answers; -1 for all
};

struct LoggedRequest
{
    std::string method;
    std::string path;  // decoded path
    std::string query; // raw query text
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;
    std::vector<std::string> segments; // decoded path segments
    // The parts of a multipart form (whose body is not kept in body), by name.
    struct FormPart
    {
        std::string name, fileName, contentType, content;
    };
    std::vector<FormPart> form;

    // The named part of the form, or nullptr.
    const FormPart *formPart(const std::string &name) const;

    std::optional<std::string> header(const std::string &lowerName) const;
};

class Server
{
public:
    explicit Server(Options options = {});
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Binds and serves on a thread of its own; returns the port.
    int start();
    void stop();
    int port() const;
    std::string baseUrl() const;

    // Scripted answers are matched in the order they were added.
    void script(ScriptedAnswer answer);
    void clearScripts();
    std::vector<LoggedRequest> requestLog() const;
    std::vector<LoggedRequest> requests(const std::string &method, const std::string &path) const;
    void clearLog();

    // Accounts. Returns the new user's id.
    std::string createUser(const std::string &email, const std::string &password, bool emailVerified = true);
    void seedDemo(const std::string &email, const std::string &password);
    // Stores media bytes owned by a user; returns the media id.
    std::string addMedia(const std::string &ownerId, const std::string &contentType, const std::string &bytes);
    // Runs SQL directly against the store (test set-up).
    void exec(const std::string &sql);
    // A sign-in answer {user, access_token, refresh_token} for an account, as
    // a successful sign-in would give.
    std::string signInAnswer(const std::string &email);
    std::string userId(const std::string &email);
    // Expires every access token (the next authorised call gets 401).
    void expireAccessTokens();
    // The token of the last mail of a kind ("verify", "magic", "reset") to an
    // address; the local server writes mails to its log instead of sending them.
    std::optional<std::string> lastMailedToken(const std::string &email, const std::string &kind) const;
    // Turns two-factor sign-in on for an account; returns the base32 secret.
    std::string enableMfa(const std::string &email);
    // Whether any token of this sign-in (access or refresh) is still accepted.
    bool tokenAccepted(const std::string &token);
    // Changes what the update endpoint answers from now on.
    void setClientUpdate(ClientUpdate update);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace localapi
