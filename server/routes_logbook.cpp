/*
 * Serves a diver's logbook settings: the number of the first dive, the units and the temperature
 * scale. Reading falls back to defaults when nothing is stored and writes nothing. Changing checks
 * the given members before it touches the database, so a refused request leaves no partial change.
 * Both routes answer through logbookObject and so return the same members.
 */
#include "server_internal.h"
#include "text.h"

namespace localapi {

namespace {

json::object logbookObject(Server::Impl &server, const std::string &userId)
{
    json::object settings;
    // These stand only for a diver without a stored row; a row replaces all three.
    settings["first_dive_number"] = 1;
    settings["units"] = "metric";
    settings["temp_scale"] = "c";
    if (auto row = server.db.one(
            "SELECT first_dive_number, units, temp_scale FROM logbook_settings WHERE user_id = ?", {userId})) {
        settings["first_dive_number"] = row->integer(0);
        settings["units"] = row->text(1);
        settings["temp_scale"] = row->text(2);
    }
    return settings;
}

} // namespace

void registerLogbookRoutes(Server::Impl &s)
{
    s.route("GET", "/me/logbook", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        ctx.json(200, logbookObject(server, *user));
    });

    s.route("PATCH", "/me/logbook", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        // Empty means the member was left out, and its column is then not written.
        std::optional<std::int64_t> first;
        std::optional<std::string> units, tempScale;
        if (const json::value *v = body->if_contains("first_dive_number")) {
            // The kind is tested before get_int64 reads the value. 1 and 1000000 pass; 0, 1000001,
            // 2.5 and null are refused.
            if (!v->is_int64() || v->get_int64() < 1 || v->get_int64() > 1'000'000) {
                ctx.error(422, "first_dive_number must be a whole number from 1");
                return;
            }
            first = v->get_int64();
        }
        if (const json::value *v = body->if_contains("units")) {
            if (!v->is_string() || (v->get_string() != "metric" && v->get_string() != "imperial")) {
                ctx.error(422, "units must be metric or imperial");
                return;
            }
            units = std::string(v->get_string());
        }
        if (const json::value *v = body->if_contains("temp_scale")) {
            if (!v->is_string() || (v->get_string() != "c" && v->get_string() != "f")) {
                ctx.error(422, "temp_scale must be c or f");
                return;
            }
            tempScale = std::string(v->get_string());
        }
        std::lock_guard lock(server.db.mutex());
        // The updates below would match nothing without a row. OR IGNORE keeps an existing one
        // with its values, and even an empty body creates the row.
        server.db.run("INSERT OR IGNORE INTO logbook_settings(user_id) VALUES (?)", {*user});
        if (first)
            server.db.run("UPDATE logbook_settings SET first_dive_number = ? WHERE user_id = ?", {*first, *user});
        if (units)
            server.db.run("UPDATE logbook_settings SET units = ? WHERE user_id = ?", {*units, *user});
        if (tempScale)
            server.db.run("UPDATE logbook_settings SET temp_scale = ? WHERE user_id = ?", {*tempScale, *user});
        ctx.json(200, logbookObject(server, *user));
    });
}

} // namespace localapi
