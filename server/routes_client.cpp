#include "server_internal.h"

namespace localapi {

void registerClientRoutes(Server::Impl &s)
{
    // The desktop client asks, without a token, whether a newer build exists.
    // The answer is whatever the operator or a test set; the query is logged
    // for tests to read and not judged here.
    s.route("GET", "/client/update", [](Server::Impl &server, Ctx &ctx) {
        ClientUpdate update;
        {
            std::lock_guard lock(server.clientUpdateMutex);
            update = server.clientUpdate;
        }
        json::object answer;
        answer["update"] = update.update;
        answer["latest_version"] = update.latestVersion;
        answer["latest_build"] = update.latestBuild;
        answer["download_url"] = update.downloadUrl;
        answer["notes"] = update.notes;
        ctx.json(200, answer);
    });
}

} // namespace localapi
