/*
 * Serves the signed-in user's own profile: one route reads it, the other changes the members a
 * JSON body names. A patch is checked in full before the first UPDATE, so a refused member leaves
 * the row untouched. The checks put their results in optionals, where empty means the member was
 * not sent. Both routes answer with the same object, read fresh from the users row.
 */
#include "server_internal.h"
#include "text.h"

#include <set>

namespace localapi {

json::object profileObject(Server::Impl &server, const std::string &userId)
{
    // The numeric indexes below follow the order of this column list, so a column added in the
    // middle shifts the ones after it.
    auto row = server.db.one("SELECT first_name, last_name, display_name, avatar_media_id, profile_public, locale, "
                             "default_log_level FROM users WHERE id = ?",
        {userId});
    if (!row)
        throw std::runtime_error("no such user");
    json::object profile;
    profile["first_name"] = orNull(row->optText(0));
    profile["last_name"] = orNull(row->optText(1));
    profile["display_name"] = orNull(row->optText(2));
    profile["avatar_media_id"] = orNull(row->optText(3));
    profile["profile_public"] = row->integer(4) != 0;
    profile["locale"] = row->text(5);
    profile["default_log_level"] = row->text(6);
    return profile;
}

namespace {

// A name member of a profile patch: text (trimmed, empty clears) or null.
bool readName(Ctx &ctx, const json::object &body, const char *key, std::optional<DbValue> &out)
{
    // An absent member returns true with out still empty, which keeps the stored name. A null sets
    // out to a database null, which clears it.
    const json::value *v = body.if_contains(key);
    if (!v)
        return true;
    if (v->is_null()) {
        out = DbValue(nullptr);
        return true;
    }
    // The length is taken before trimming: 201 blanks are refused, while 200 blanks trim to
    // nothing and clear the name.
    if (!v->is_string() || v->get_string().size() > 200) {
        ctx.error(422, std::string(key) + " must be a text of at most 200 characters");
        return false;
    }
    const std::string name = trimmed(std::string(v->get_string()));
    out = name.empty() ? DbValue(nullptr) : DbValue(name);
    return true;
}

bool readChoice(Ctx &ctx, const json::object &body, const char *key, const std::set<std::string> &choices,
    std::optional<std::string> &out)
{
    const json::value *v = body.if_contains(key);
    if (!v)
        return true;
    // Unlike a name, null is refused here, and the match is exact: "nl" passes, "NL" gets 422.
    if (!v->is_string() || !choices.count(std::string(v->get_string()))) {
        ctx.error(422, std::string(key) + " is not one of the known values");
        return false;
    }
    out = std::string(v->get_string());
    return true;
}

} // namespace

void registerMeRoutes(Server::Impl &s)
{
    s.route("GET", "/me/profile", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        ctx.json(200, profileObject(server, *user));
    });

    s.route("PATCH", "/me/profile", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        std::optional<DbValue> firstName, lastName;
        std::optional<std::string> locale, level;
        std::optional<bool> profilePublic;
        if (const json::value *v = body->if_contains("profile_public")) {
            if (!v->is_bool()) {
                ctx.error(422, "profile_public must be true or false");
                return;
            }
            profilePublic = v->get_bool();
        }
        // The chain stops at the first failure, so only one error is written.
        if (!readName(ctx, *body, "first_name", firstName) || !readName(ctx, *body, "last_name", lastName)
            || !readChoice(ctx, *body, "locale", {"system", "nl", "en", "de", "fr", "es"}, locale)
            || !readChoice(ctx, *body, "default_log_level", {"basic", "advanced", "professional"}, level))
            return;
        // Held to the end of the handler, so the profile read for the answer falls under the same
        // lock as the updates.
        std::lock_guard lock(server.db.mutex()); // all members change together
        if (firstName)
            server.db.run("UPDATE users SET first_name = ? WHERE id = ?", {*firstName, *user});
        if (lastName)
            server.db.run("UPDATE users SET last_name = ? WHERE id = ?", {*lastName, *user});
        if (profilePublic)
            server.db.run("UPDATE users SET profile_public = ? WHERE id = ?", {std::int64_t(*profilePublic), *user});
        if (locale)
            server.db.run("UPDATE users SET locale = ? WHERE id = ?", {*locale, *user});
        if (level)
            server.db.run("UPDATE users SET default_log_level = ? WHERE id = ?", {*level, *user});
        // A body with none of the known members, such as {}, runs no update and still answers 200
        // with the current profile.
        ctx.json(200, profileObject(server, *user));
    });
}

} // namespace localapi
