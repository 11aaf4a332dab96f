// Join codes: a diver mints a short-lived code whose link another diver opens
// to become a buddy ("buddy", "dive") or a member of a group ("group").

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

namespace localapi {

namespace {

// In seconds, like the clock it is added to: a code minted at 1000 carries expires_at 2800.
constexpr std::int64_t kJoinCodeLifetime = 30 * 60;
// The POST route checks this before it mints; mintJoinCode does not count.
constexpr std::int64_t kJoinCodesPerHour = 30;

// Missing and blank texts both become JSON null, so the callers' is_string() test means "given and
// not blank". The value can be echoed in the answer as it is.
json::value optionalText(const json::object &body, const char *key)
{
    const std::string text = trimmed(memberText(body, key));
    return text.empty() ? json::value(nullptr) : json::value(text);
}

} // namespace

// A boundPort of 0 counts as not bound yet and falls back to the configured port: with boundPort 0
// and options.port 8080 the origin ends in ":8080".
std::string apiOrigin(Server::Impl &server)
{
    const int port = server.boundPort.load() ? server.boundPort.load() : server.options.port;
    return "http://" + server.options.host + ":" + std::to_string(port);
}

// Stores the code and returns what the link needs. It checks neither the intent, the owner's
// rights nor the hourly limit, so a caller does that first. Ids left out are stored as NULL.
JoinCode mintJoinCode(Server::Impl &server, const std::string &owner, const std::string &intent,
    const std::optional<std::string> &diveId, const std::optional<std::string> &buddyId,
    const std::optional<std::string> &groupId, const std::optional<std::string> &role)
{
    // Filled by position as id, token and expiry, so the order must follow the fields of JoinCode.
    // The token goes into the link, while the id is only the row's key.
    JoinCode code{randomUuid(), randomToken(24), server.now() + kJoinCodeLifetime};
    server.db.run("INSERT INTO join_codes(id, token, owner_id, intent, dive_id, buddy_id, group_id, role, created_at, "
                  "expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {code.id, code.token, owner, intent, orSqlNull(diveId), orSqlNull(buddyId), orSqlNull(groupId), orSqlNull(role),
            server.now(), code.expiresAt});
    return code;
}

void registerJoinRoutes(Server::Impl &s)
{
    // Codes go with their owner's account, but dive_id, buddy_id and group_id carry no foreign
    // key. A code can therefore outlive its group, which is why accepting looks the group up
    // again. The index serves the hourly count by owner and time.
    s.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS join_codes (
  id TEXT PRIMARY KEY,
  token TEXT NOT NULL UNIQUE,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  intent TEXT NOT NULL,
  dive_id TEXT, buddy_id TEXT, group_id TEXT, role TEXT,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS join_codes_owner ON join_codes(owner_id, created_at);
)SQL");

    s.route("POST", "/me/join-codes", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string &owner = *user;
        // Held from the checks through the insert. Otherwise two requests of one diver could both
        // count 29 codes and both mint, ending at 31.
        std::lock_guard lock(server.db.mutex());
        const auto self = server.db.one("SELECT email_verified, first_name FROM users WHERE id = ?", {owner});
        if (!self || self->integer(0) == 0) {
            ctx.error(403, "Email verification required");
            return;
        }
        const std::string intent = memberText(*body, "intent");
        if (intent != "buddy" && intent != "dive" && intent != "group") {
            ctx.error(422, "intent must be buddy, dive or group");
            return;
        }
        const json::value dive = optionalText(*body, "dive_id");
        const json::value buddy = optionalText(*body, "buddy_id");
        const json::value group = optionalText(*body, "group_id");
        const json::value role = optionalText(*body, "role");
        // Only a group's admins hand out its codes, and none while it is frozen.
        if (intent == "group"
            && (!group.is_string()
                || !server.db.one("SELECT 1 FROM dive_group_members WHERE group_id = ? AND user_id = ? AND "
                                  "membership = 'active' AND role = 'admin'",
                    {std::string(group.get_string()), owner}))) {
            // A missing group_id, an unknown group and a group the diver does not administer get
            // the same answer, so it does not reveal which groups exist.
            ctx.error(404, "Not found");
            return;
        }
        // get_string() relies on the check above having turned away a group that is not a text.
        if (intent == "group"
            && server.db.one(
                "SELECT 1 FROM dive_groups WHERE id = ? AND frozen <> 0", {std::string(group.get_string())})) {
            ctx.error(403, "group_frozen");
            return;
        }
        // A "dive" code may leave out dive_id; one that is given must name the diver's own dive.
        if (intent == "dive" && dive.is_string()
            && !server.db.one(
                "SELECT 1 FROM dives WHERE id = ? AND owner_id = ?", {std::string(dive.get_string()), owner})) {
            ctx.error(404, "Not found");
            return;
        }
        // A sliding window, not a clock hour: with 30 codes in the last 3600 seconds the next is
        // refused until the oldest drops out. Codes that expired after 30 minutes still count.
        const auto lastHour = server.db.one(
            "SELECT COUNT(*) FROM join_codes WHERE owner_id = ? AND created_at > ?", {owner, server.now() - 3600});
        if (lastHour && lastHour->integer(0) >= kJoinCodesPerHour) {
            ctx.error(429, "Too many join codes this hour");
            return;
        }
        const auto text = [](const json::value &value) {
            return value.is_string() ? std::optional<std::string>(value.get_string()) : std::nullopt;
        };
        const JoinCode code = mintJoinCode(server, owner, intent, text(dive), text(buddy), text(group), text(role));
        json::object o;
        o["id"] = code.id;
        o["token"] = code.token;
        o["intent"] = intent;
        o["url"] = apiOrigin(server) + "/j/" + code.token;
        o["expires_at"] = isoInstant(code.expiresAt);
        o["host_first_name"] = orNull(self->optText(1));
        o["dive_id"] = dive;
        o["buddy_id"] = buddy;
        o["group_id"] = group;
        o["role"] = role;
        ctx.json(201, o);
    });

    // Accepting a code: a buddy link for "buddy" and "dive" (an invitation
    // between the two becomes accepted), a membership for "group". The
    // same code accepted again changes nothing.
    s.route("POST", "/me/join/:token/accept", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string &joiner = *user;
        std::lock_guard lock(server.db.mutex());
        // An unknown and an expired token look alike here and get the same 404. With expires_at
        // 2800 the code works at 2799 and no longer at 2800. Accepting does not use the code up,
        // so several divers can open one link until then.
        const auto code = server.db.one("SELECT owner_id, intent, dive_id, group_id, role FROM join_codes "
                                        "WHERE token = ? AND expires_at > ?",
            {ctx.params["token"], server.now()});
        if (!code) {
            ctx.error(404, "Not found");
            return;
        }
        const std::string owner = code->text(0);
        if (owner == joiner) {
            ctx.error(400, "This is your own code");
            return;
        }
        json::object o;
        if (code->text(1) == "group") {
            const std::string group = code->text(3);
            // Checked again because the group may have been frozen or removed since the code was
            // minted.
            const auto row = server.db.one("SELECT name, frozen FROM dive_groups WHERE id = ?", {group});
            if (!row) {
                ctx.error(404, "Not found");
                return;
            }
            if (row->integer(1) != 0) {
                ctx.error(403, "group_frozen");
                return;
            }
            // Someone already in the group only has membership set to active; the row's other
            // columns stay, so an admin who opens the link remains an admin.
            server.db.run("INSERT INTO dive_group_members(group_id, user_id, membership) VALUES (?, ?, 'active') "
                          "ON CONFLICT(group_id, user_id) DO UPDATE SET membership = 'active'",
                {group, joiner});
            o["group_id"] = group;
            o["group_name"] = row->text(0);
        } else {
            const std::string link = ensureBuddyLink(server, owner, joiner, "accepted", server.now());
            // Whatever state the link had when ensureBuddyLink returned its id, it ends as
            // accepted.
            server.db.run("UPDATE buddy_links SET status = 'accepted' WHERE id = ?", {link});
            o["group_id"] = nullptr;
        }
        o["peer_user_id"] = owner;
        o["peer_display_name"] = displayName(server, owner);
        o["dive_id"] = orNull(code->optText(2));
        o["role"] = orNull(code->optText(4));
        ctx.json(200, o);
    });
}

} // namespace localapi
