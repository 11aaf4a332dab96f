#include "server_internal.h"

namespace localapi {

void registerMediaRoutes(Server::Impl &s)
{
    s.route("GET", "/media/:id/content", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        auto row = server.db.one("SELECT content_type, bytes FROM media WHERE id = ? AND owner_id = ?",
                                 {ctx.params["id"], *user});
        if (!row) {
            ctx.error(404, "Media not found");
            return;
        }
        // Every variant is served from the original bytes here.
        ctx.status = 200;
        ctx.contentType = row->text(0);
        ctx.body = row->text(1);
    });
}

} // namespace localapi
