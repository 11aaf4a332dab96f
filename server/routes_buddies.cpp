// Buddy links between accounts and the shares of dives and sites with linked
// buddies, with the divers the demo account knows.
//
// A link is stored once, from the inviter's side; each side reads it with its
// own direction and sees the other account as the peer. A share grants one
// grantee read access to one dive, one site or all dives of the owner, and is
// only ever made for grantees the owner has an accepted link with.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

namespace localapi {

namespace {

void migrateBuddies(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS buddy_links (
  id TEXT PRIMARY KEY,
  inviter_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  invitee_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  invitee_email TEXT NOT NULL COLLATE NOCASE,
  status TEXT NOT NULL DEFAULT 'pending',
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS buddy_links_inviter ON buddy_links(inviter_id);
CREATE INDEX IF NOT EXISTS buddy_links_invitee ON buddy_links(invitee_id);
CREATE TABLE IF NOT EXISTS shares (
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  grantee_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  target_id TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  PRIMARY KEY (owner_id, grantee_id, kind, target_id)
);
CREATE INDEX IF NOT EXISTS shares_grantee ON shares(grantee_id, kind);
)SQL");
}

// "mara.lindqvist@kestrovane.local" becomes "m***@kestrovane.local".
std::string maskedEmail(const std::string &email)
{
    const size_t at = email.find('@');
    if (at == std::string::npos || at == 0)
        return "***";
    return email.substr(0, 1) + "***" + email.substr(at);
}

// The name a peer shows under: the display name, else the first and last
// name; none (the client shows its own word) rather than an e-mail address.
json::value peerName(Server::Impl &server, const std::string &userId)
{
    const auto row = server.db.one(
        "SELECT COALESCE(NULLIF(TRIM(display_name), ''), NULLIF(TRIM(COALESCE(first_name, '') || ' ' || "
        "COALESCE(last_name, '')), '')) FROM users WHERE id = ?",
        {userId});
    if (!row || row->isNull(0))
        return nullptr;
    return json::value(row->text(0));
}

json::object linkObject(Server::Impl &server, const DbRow &row, const std::string &viewer)
{
    // id, inviter_id, invitee_id, invitee_email, status, created_at
    const bool outbound = row.text(1) == viewer;
    const std::optional<std::string> peer = outbound ? row.optText(2) : row.optText(1);
    json::object o;
    o["id"] = row.text(0);
    o["direction"] = outbound ? "outbound" : "inbound";
    o["status"] = row.text(4);
    o["peer_user_id"] = orNull(peer);
    if (peer) {
        o["peer_display_name"] = peerName(server, *peer);
        const auto user = server.db.one("SELECT email, avatar_media_id FROM users WHERE id = ?", {*peer});
        o["peer_email_masked"] = user ? json::value(maskedEmail(user->text(0))) : json::value(nullptr);
        o["peer_avatar_media_id"] = user ? orNull(user->optText(1)) : json::value(nullptr);
    } else {
        o["peer_display_name"] = nullptr;
        o["peer_email_masked"] = maskedEmail(row.text(3));
        o["peer_avatar_media_id"] = nullptr;
    }
    o["created_at"] = isoInstant(row.integer(5));
    return o;
}

bool acceptedLink(Server::Impl &server, const std::string &a, const std::string &b)
{
    return server.db
        .one("SELECT 1 FROM buddy_links WHERE status = 'accepted' AND "
             "((inviter_id = ? AND invitee_id = ?) OR (inviter_id = ? AND invitee_id = ?))",
            {a, b, b, a})
        .has_value();
}

// The texts of a list member; nullopt when it is present and not a list of texts.
std::optional<std::vector<std::string>> textList(const json::object &body, const char *key)
{
    std::vector<std::string> out;
    const json::value *value = body.if_contains(key);
    if (!value || value->is_null())
        return out;
    if (!value->is_array())
        return std::nullopt;
    for (const json::value &element : value->get_array()) {
        if (!element.is_string())
            return std::nullopt;
        const std::string text = trimmed(std::string(element.get_string()));
        if (!text.empty())
            out.push_back(text);
    }
    return out;
}

void ensureLink(Server::Impl &server, const std::string &inviter, const std::string &invitee, const char *status,
    std::int64_t createdAt)
{
    if (server.db.one("SELECT 1 FROM buddy_links WHERE (inviter_id = ? AND invitee_id = ?) OR "
                      "(inviter_id = ? AND invitee_id = ?)",
            {inviter, invitee, invitee, inviter}))
        return;
    const auto email = server.db.one("SELECT email FROM users WHERE id = ?", {invitee});
    server.db.run("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
        {randomUuid(), inviter, invitee, email ? email->text(0) : std::string(), std::string(status), createdAt});
}

} // namespace

std::string ensureSeededDiver(Server::Impl &server, const SeededDiver &diver)
{
    std::lock_guard lock(server.db.mutex());
    if (const auto row = server.db.one("SELECT id FROM users WHERE email = ?", {std::string(diver.email)}))
        return row->text(0);
    const std::string id = randomUuid();
    const std::string avatar = randomUuid();
    // No password: a seeded diver signs in with a mailed code, whose link the
    // local server writes to its log.
    server.db.run("INSERT INTO users(id, email, email_verified, first_name, last_name, display_name, terms_version, "
                  "created_at) VALUES (?, ?, 1, ?, ?, ?, 1, ?)",
        {id, std::string(diver.email), std::string(diver.firstName), std::string(diver.lastName),
            std::string(diver.firstName) + " " + diver.lastName, server.now()});
    server.db.run("INSERT INTO media(id, owner_id, content_type, bytes, created_at) VALUES (?, ?, 'image/png', ?, ?)",
        {avatar, id, avatarPng(96, diver.avatarRgb), server.now()});
    server.db.run("UPDATE users SET avatar_media_id = ? WHERE id = ?", {avatar, id});
    return id;
}

void seedDemoBuddies(Server::Impl &server, const std::string &demoUserId)
{
    const std::string siteSharer = ensureSeededDiver(server, kSiteSharingDiver);
    const std::string buddy = ensureSeededDiver(server, kSecondBuddyDiver);
    const std::string inviter = ensureSeededDiver(server, kInvitingDiver);
    std::lock_guard lock(server.db.mutex());
    const std::int64_t now = server.now();
    const std::int64_t day = 24 * 60 * 60;
    ensureLink(server, demoUserId, siteSharer, "accepted", now - 120 * day);
    ensureLink(server, buddy, demoUserId, "accepted", now - 45 * day);
    ensureLink(server, inviter, demoUserId, "pending", now - 2 * day);
}

void registerBuddyRoutes(Server::Impl &s)
{
    migrateBuddies(s);

    s.route("GET", "/buddy-links", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string status = ctx.query("status");
        json::array list;
        std::lock_guard lock(server.db.mutex());
        const auto rows = server.db.query(
            "SELECT id, inviter_id, invitee_id, invitee_email, status, created_at FROM buddy_links "
            "WHERE (inviter_id = ? OR invitee_id = ?) AND (? = '' OR status = ?) ORDER BY created_at, id",
            {*user, *user, status, status});
        for (const DbRow &row : rows)
            list.emplace_back(linkObject(server, row, *user));
        ctx.json(200, list);
    });

    s.route("POST", "/shares", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const auto verified = server.db.one("SELECT email_verified FROM users WHERE id = ?", {*user});
        if (!verified || verified->integer(0) == 0) {
            ctx.error(403, "Email verification required");
            return;
        }
        const auto grantees = textList(*body, "grantee_user_ids");
        const auto dives = textList(*body, "dive_ids");
        const auto sites = textList(*body, "site_ids");
        const json::value *all = body->if_contains("all_dives");
        if (!body->contains("grantee_user_ids") || !grantees || !dives || !sites
            || (all && !all->is_bool() && !all->is_null())) {
            ctx.error(422, "grantee_user_ids must be a list of ids; dive_ids and site_ids lists; all_dives a flag");
            return;
        }
        const bool allDives = all && all->is_bool() && all->get_bool();
        std::lock_guard lock(server.db.mutex());
        std::int64_t granted = 0;
        const auto grant = [&](const std::string &grantee, const char *kind, const std::string &target) {
            granted += server.db.run("INSERT OR IGNORE INTO shares(owner_id, grantee_id, kind, target_id, created_at) "
                                     "VALUES (?, ?, ?, ?, ?)",
                {*user, grantee, std::string(kind), target, server.now()});
        };
        for (const std::string &grantee : *grantees) {
            if (grantee == *user || !acceptedLink(server, *user, grantee))
                continue;
            for (const std::string &dive : *dives) {
                if (server.db.one("SELECT 1 FROM dives WHERE id = ? AND owner_id = ?", {dive, *user}))
                    grant(grantee, "dive", dive);
            }
            // Sites are granted by id; whoever reads a share joins it with
            // the owner's own sites, so a foreign id shows nothing.
            for (const std::string &site : *sites)
                grant(grantee, "site", site);
            if (allDives)
                grant(grantee, "all_dives", std::string());
        }
        ctx.json(200, json::object{{"granted", granted}});
    });
}

} // namespace localapi
