// The public site's tip videos in miniature: GET /tips/<name> answers one of
// the two tip clips or its poster from the directory the server was started
// with. Only the four fixed names are served, so a request never names a
// file of its own choosing.

#include "server_internal.h"

#include <fstream>
#include <iterator>

namespace localapi {

namespace {

struct TipFile
{
    const char *name;
    const char *contentType;
};

constexpr TipFile kTipFiles[] = {
    {"first-dive.mp4", "video/mp4"},
    {"first-dive.jpg", "image/jpeg"},
    {"add-site.mp4", "video/mp4"},
    {"add-site.jpg", "image/jpeg"},
};

} // namespace

void registerTipRoutes(Server::Impl &s)
{
    s.route("GET", "/tips/:file", [](Server::Impl &server, Ctx &ctx) {
        const std::string requested = ctx.params["file"];
        const TipFile *found = nullptr;
        for (const TipFile &file : kTipFiles) {
            if (requested == file.name)
                found = &file;
        }
        if (!found || server.options.tipDir.empty()) {
            ctx.error(404, "not_found");
            return;
        }
        std::ifstream in(server.options.tipDir + "/" + found->name, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        if (!in.good() && !in.eof()) {
            ctx.error(404, "not_found");
            return;
        }
        if (bytes.empty()) {
            ctx.error(404, "not_found");
            return;
        }
        ctx.contentType = found->contentType;
        ctx.headers.emplace_back("Cache-Control", "public, max-age=86400");
        ctx.body = std::move(bytes);
    });
}

} // namespace localapi
