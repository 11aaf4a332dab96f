#pragma once

#include "db.h"
#include "local_api_server.h"

#include <httplib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace localapi {

namespace json = boost::json;

// One request as a route handler sees it, and the answer it builds.
struct Ctx
{
    const LoggedRequest &req;
    const httplib::Request &raw;
    std::map<std::string, std::string> params; // route parameters, decoded
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;

    void json(int code, const json::value &value);
    void error(int code, const std::string &detail);
    void noContent() { status = 204; body.clear(); }
    // The request body as a JSON object; nullopt (and a 422 answer) when it is not one.
    std::optional<json::object> jsonBody();
    std::string query(const std::string &name) const;
};

using Handler = std::function<void(Server::Impl &, Ctx &)>;

struct Route
{
    std::string method;
    std::vector<std::string> pattern; // literal segments, or ":name"
    Handler handler;
};

struct Server::Impl
{
    explicit Impl(Options o);

    Options options;
    Db db;
    httplib::Server http;
    std::thread thread;
    std::atomic<int> boundPort{0};

    std::mutex scriptMutex;
    std::vector<ScriptedAnswer> scripts;
    mutable std::mutex logMutex;
    std::vector<LoggedRequest> log;

    std::vector<Route> routes;

    // Mail the local server does not send: the link goes to stderr (unless
    // quiet) and the token is kept for tests, by kind and lower-case address.
    mutable std::mutex mailMutex;
    std::map<std::string, std::string> mailed;
    void mail(const std::string &email, const std::string &kind, const std::string &token);
    std::mutex clientUpdateMutex;
    ClientUpdate clientUpdate;

    void route(const std::string &method, const std::string &path, Handler handler);
    void migrate();
    httplib::Server::HandlerResponse dispatch(const httplib::Request &request, httplib::Response &response);

    // Auth helpers shared by every route family.
    std::optional<std::string> userForAccessToken(const std::string &token);
    // The signed-in user of the request, or nullopt after answering 401.
    std::optional<std::string> requireUser(Ctx &ctx);
    // {user, access_token, refresh_token} for a fresh token pair. Tokens of one
    // sign-in share a family, which survives refreshes and ends at sign-out.
    json::object issueSession(const std::string &userId, const std::string &family = {});
    json::object userObject(const std::string &userId);
    std::int64_t now() const;
};

// The desktop update check, GET /client/update.
void registerClientRoutes(Server::Impl &server);
void registerAuthRoutes(Server::Impl &server);
void registerMeRoutes(Server::Impl &server);
void registerMediaRoutes(Server::Impl &server);

// Account calls under /me, and the account's logbook settings.
void registerAccountRoutes(Server::Impl &server);
void registerLogbookRoutes(Server::Impl &server);
// Dives, their computer dumps and the links of media to dives (/media/{id}/attach).
void registerDiveRoutes(Server::Impl &server);
// The answer of GET /me/profile for a user.
json::object profileObject(Server::Impl &server, const std::string &userId);


// Dive sign-off requests and live codes; offers to take a dive over, hearts
// and sightings; dive profiles and the import of logbook files. Each family
// creates its own tables when registered.
void registerSignoffRoutes(Server::Impl &server);
void registerDiveSocialRoutes(Server::Impl &server);
void registerImportRoutes(Server::Impl &server);
// GET /w40/<code>.png: the stand-in for the flag-image service (no token).
void registerFlagRoutes(Server::Impl &server);
// A Unix time as an ISO-8601 UTC text ("2024-05-01T08:30:00Z").
std::string isoInstant(std::int64_t secondsSinceEpoch);

} // namespace localapi
