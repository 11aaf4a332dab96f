#include "server_internal.h"

namespace localapi {

void registerMeRoutes(Server::Impl &s)
{
    s.route("GET", "/me/profile", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        auto row = server.db.one("SELECT first_name, last_name, display_name, avatar_media_id, profile_public, locale, "
                                 "default_log_level FROM users WHERE id = ?",
                                 {*user});
        const auto text = [&](size_t i) -> json::value {
            if (row->isNull(i))
                return nullptr;
            return json::value(row->text(i));
        };
        json::object profile;
        profile["first_name"] = text(0);
        profile["last_name"] = text(1);
        profile["display_name"] = text(2);
        profile["avatar_media_id"] = text(3);
        profile["profile_public"] = row->integer(4) != 0;
        profile["locale"] = row->text(5);
        profile["default_log_level"] = row->text(6);
        ctx.json(200, profile);
    });
}

} // namespace localapi
