// The public site's tip videos in miniature: GET /tips/<name> answers one of
// the two tip clips or its poster from the directory the server was started
// with. Only the four fixed names are served, so a request never names a
// file of its own choosing.

#include "server_internal.h"
#include "tip_files.h"

#include <fstream>
#include <iterator>
#include <mutex>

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

std::mutex g_tipMutex;
std::string g_tipDirectory;

} // namespace

void setTipDirectory(std::string directory)
{
    std::lock_guard lock(g_tipMutex);
    g_tipDirectory = std::move(directory);
}

std::string tipDirectory()
{
    std::lock_guard lock(g_tipMutex);
    return g_tipDirectory;
}

void registerTipRoutes(Server::Impl &s)
{
    s.route("GET", "/tips/:file", [](Server::Impl &, Ctx &ctx) {
        const std::string requested = ctx.params["file"];
        const TipFile *found = nullptr;
        for (const TipFile &file : kTipFiles) {
            if (requested == file.name)
                found = &file;
        }
        const std::string directory = tipDirectory();
        if (!found || directory.empty()) {
            ctx.error(404, "not_found");
            return;
        }
        std::ifstream in(directory + "/" + found->name, std::ios::binary);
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
