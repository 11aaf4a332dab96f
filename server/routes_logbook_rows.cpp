// What the logbook's site, dive centre and buddy rows do on the server:
// deleting a site (its dives stay, unlinked), listing the dives linked to a
// site, suggesting a site to the shared catalogue, deleting a dive centre
// (refused while dives use it) and a buddy card, and the diver's
// conversations (one per accepted buddy link).

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

namespace localapi {

namespace {

// Runs whenever the routes are registered, so every statement is IF NOT EXISTS and a second run
// leaves existing rows alone. owner_id refers to users, but site_id is a plain text column without
// a foreign key: deleting a site does not reach this table by itself. The suggest route leaves out
// status when it inserts and relies on the 'pending' default.
void migrateSiteSuggestions(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS site_catalog_suggestions (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  site_id TEXT NOT NULL,
  name TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  catalog_site_id TEXT,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS site_catalog_suggestions_site ON site_catalog_suggestions(site_id);
)SQL");
}

// Only a missing value becomes JSON null; an empty string stays "".
json::value presentTextOrNull(const std::optional<std::string> &text)
{
    return text ? json::value(*text) : json::value(nullptr);
}

// True for SQL NULL and for text that is empty once trimmed, so a region of three spaces counts as
// not filled in.
bool blank(const DbRow &row, size_t i)
{
    return row.isNull(i) || trimmed(row.text(i)).empty();
}

} // namespace

// Runs once per user: the marker row in config ends every later call at the first check. A user
// who deletes the demo site therefore does not get it back. Silfra is changed only while its
// status is still NULL, so a status already set there survives.
void seedDemoSiteStates(Server::Impl &server, const std::string &userId)
{
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_site_states_seeded:" + userId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    // Only the presence of the key is tested; the stored time is just information.
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    // A site noted down at the lake with its area only, before anyone took
    // its position or country: the catalogue asks for more before it can be
    // suggested, and its page has nothing but the basics.
    if (!server.db.one(
            "SELECT 1 FROM sites WHERE owner_id = ? AND name = ?", {userId, std::string("Oostvoornse Meer")}))
        server.db.run("INSERT INTO sites(id, owner_id, name, region, created_at) "
                      "VALUES (?, ?, ?, 'Zuid-Holland', ?)",
            {randomUuid(), userId, std::string("Oostvoornse Meer"), server.now() - 20 * 24 * 3600});
    // One site the catalogue already took.
    server.db.run("UPDATE sites SET catalog_suggest_status = 'approved' WHERE owner_id = ? AND name = ? AND "
                  "catalog_suggest_status IS NULL",
        {userId, std::string("Silfra")});
}

void registerLogbookRowRoutes(Server::Impl &s)
{
    // The handlers below read and write this table, so it has to exist before any of them can be
    // called.
    migrateSiteSuggestions(s);

    // The dives keep their data; only their link to the site goes.
    s.route("DELETE", "/sites/:id", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string id = ctx.params["id"];
        // Held from the ownership check to the last write, so no other holder of this mutex can
        // change the site in between.
        std::lock_guard lock(server.db.mutex());
        // Another user's site gets the same 404 as an unknown id, so the answer does not reveal
        // that it exists.
        if (!server.db.one("SELECT 1 FROM sites WHERE id = ? AND owner_id = ?", {id, *user})) {
            ctx.error(404, "Site not found");
            return;
        }
        // The three writes belong together: stopping halfway could leave dives unlinked from a
        // site that is still there.
        server.db.execScript("BEGIN");
        try {
            // A dive holds its site twice, in the site_id column and inside the JSON body, and
            // both must be cleared or they would disagree. json_remove leaves a body without that
            // key as it was.
            server.db.run("UPDATE dives SET site_id = NULL, body = json_remove(body, '$.site_id') WHERE owner_id = ? "
                          "AND site_id = ?",
                {*user, id});
            // No foreign key ties suggestions to the site, so they are removed by hand.
            server.db.run("DELETE FROM site_catalog_suggestions WHERE site_id = ? AND owner_id = ?", {id, *user});
            server.db.run("DELETE FROM sites WHERE id = ? AND owner_id = ?", {id, *user});
            server.db.execScript("COMMIT");
        } catch (...) {
            // Also reached when COMMIT itself throws. Without the rollback the transaction would
            // stay open, and the next BEGIN on this connection would fail because SQLite does not
            // nest them. The exception is then passed on.
            server.db.execScript("ROLLBACK");
            throw;
        }
        ctx.noContent();
    });

    s.route("GET", "/sites/:id/dives", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string id = ctx.params["id"];
        if (!server.db.one("SELECT 1 FROM sites WHERE id = ? AND owner_id = ?", {id, *user})) {
            ctx.error(404, "Site not found");
            return;
        }
        json::array items;
        // Newest first, with the id deciding between dives that start in the same millisecond, so
        // the order is the same on each call.
        for (const DbRow &row : server.db.query("SELECT id, number, started_ms FROM dives WHERE owner_id = ? AND "
                                                "site_id = ? ORDER BY started_ms DESC, id",
                 {*user, id})) {
            // started_ms is in milliseconds and isoInstant gets whole seconds: 1700000000999
            // becomes 1700000000.
            items.emplace_back(json::object{
                {"id", row.text(0)}, {"number", row.integer(1)}, {"started_at", isoInstant(row.integer(2) / 1000)}});
        }
        ctx.json(200, json::object{{"items", std::move(items)}});
    });

    // A suggestion needs a verified address and a complete site; a site is
    // suggested once (a refusal says why in "detail").
    s.route("POST", "/sites/:id/catalog-suggest", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // The request must get past this body check, although no field of the body is used below.
        if (!ctx.jsonBody())
            return;
        const std::string id = ctx.params["id"];
        std::lock_guard lock(server.db.mutex());
        const auto verified = server.db.one("SELECT email_verified FROM users WHERE id = ?", {*user});
        if (!verified || verified->integer(0) == 0) {
            ctx.error(403, "Confirm your email first to suggest a site.");
            return;
        }
        const auto site = server.db.one("SELECT name, country_code, region, water_type, latitude, longitude, "
                                        "catalog_suggest_status FROM sites WHERE id = ? AND owner_id = ?",
            {id, *user});
        if (!site) {
            ctx.error(404, "Site not found");
            return;
        }
        // Column 6 is catalog_suggest_status. Any value blocks a new suggestion, 'approved' as
        // well as 'pending'.
        if (!site->isNull(6)) {
            ctx.error(409, "This site was already suggested.");
            return;
        }
        // The country code must be two bytes after trimming: " NL " passes, "NLD" does not.
        // Coordinates are tested for NULL only, because 0 is a real latitude and longitude.
        if (blank(*site, 0) || blank(*site, 1) || trimmed(site->text(1)).size() != 2 || blank(*site, 2)
            || blank(*site, 3) || site->isNull(4) || site->isNull(5)) {
            ctx.error(422, "Fill in name, country, region, water type and a GPS point first.");
            return;
        }
        const std::string suggestion = randomUuid();
        server.db.run("INSERT INTO site_catalog_suggestions(id, owner_id, site_id, name, created_at) "
                      "VALUES (?, ?, ?, ?, ?)",
            {suggestion, *user, id, site->text(0), server.now()});
        // This status is what makes the next request for the site end in 409. The id alone is
        // enough here, since ownership was checked above under the same lock.
        server.db.run("UPDATE sites SET catalog_suggest_status = 'pending' WHERE id = ?", {id});
        ctx.json(201,
            json::object{{"id", suggestion}, {"status", "pending"}, {"site_id", id}, {"name", site->text(0)},
                {"catalog_site_id", nullptr}});
    });

    s.route("DELETE", "/operators/:id", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string id = ctx.params["id"];
        std::lock_guard lock(server.db.mutex());
        if (!server.db.one("SELECT 1 FROM operators WHERE id = ? AND owner_id = ?", {id, *user})) {
            ctx.error(404, "Dive centre not found");
            return;
        }
        // A dive names its centre only inside the JSON body as far as this check goes, so the body
        // is searched. Dives without an operator_id extract to NULL, which never equals the id.
        if (server.db.one(
                "SELECT 1 FROM dives WHERE owner_id = ? AND json_extract(body, '$.operator_id') = ?", {*user, id})) {
            ctx.error(409, "Dives are still attached to this dive centre.");
            return;
        }
        server.db.run("DELETE FROM operators WHERE id = ? AND owner_id = ?", {id, *user});
        ctx.noContent();
    });

    // The card goes; dives that named it keep their entry without the link.
    s.route("DELETE", "/buddies/:id", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string id = ctx.params["id"];
        std::lock_guard lock(server.db.mutex());
        if (!server.db.one("SELECT 1 FROM buddies WHERE id = ? AND owner_id = ?", {id, *user})) {
            ctx.error(404, "Buddy not found");
            return;
        }
        server.db.run("DELETE FROM buddies WHERE id = ? AND owner_id = ?", {id, *user});
        ctx.noContent();
    });

    // One conversation per accepted link, with the other account as peer.
    s.route("GET", "/me/chats", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        json::array list;
        std::lock_guard lock(server.db.mutex());
        // ?1 is reused, so one bound value serves the whole query, and each CASE picks the side of
        // the link that is not the user. The name falls back in steps: a blank display name with
        // first name "Ann" and no last name gives "Ann", and nothing at all gives NULL. A link
        // without messages sorts by its own creation time: one made at 500 lands between chats
        // last active at 600 and 400.
        for (const DbRow &row : server.db.query(
                 "SELECT l.id, CASE WHEN l.inviter_id = ?1 THEN l.invitee_id ELSE l.inviter_id END AS peer, "
                 "COALESCE(NULLIF(TRIM(u.display_name), ''), NULLIF(TRIM(COALESCE(u.first_name, '') || ' ' || "
                 "COALESCE(u.last_name, '')), '')), u.avatar_media_id, "
                 "(SELECT body FROM chat_messages m WHERE m.link_id = l.id ORDER BY m.created_at DESC, m.rowid DESC "
                 "LIMIT 1), (SELECT MAX(created_at) FROM chat_messages m WHERE m.link_id = l.id), (SELECT COUNT(*) "
                 "FROM chat_messages m WHERE m.link_id = l.id AND m.sender_id <> ?1 AND m.read_at IS NULL) "
                 "FROM buddy_links l JOIN users u ON u.id = "
                 "CASE WHEN l.inviter_id = ?1 THEN l.invitee_id ELSE l.inviter_id END WHERE l.status = 'accepted' "
                 "AND (l.inviter_id = ?1 OR l.invitee_id = ?1) ORDER BY COALESCE((SELECT MAX(created_at) FROM "
                 "chat_messages m WHERE m.link_id = l.id), l.created_at) DESC, l.id",
                 {*user})) {
            json::object o;
            o["link_id"] = row.text(0);
            o["peer_user_id"] = row.text(1);
            o["peer_display_name"] = presentTextOrNull(row.optText(2));
            o["peer_avatar_media_id"] = presentTextOrNull(row.optText(3));
            o["last_body"] = presentTextOrNull(row.optText(4));
            // MAX over no messages is NULL, so a conversation nobody has written in yet has a null
            // last_at.
            o["last_at"] = row.isNull(5) ? json::value(nullptr) : json::value(isoInstant(row.integer(5)));
            // Counts only what the peer sent and the user has not read; the user's own messages
            // never add to it.
            o["unread"] = row.integer(6);
            o["kind"] = "chat";
            o["disclosure_id"] = nullptr;
            list.emplace_back(std::move(o));
        }
        // Then one row per open share of another diver's personal file.
        for (json::value &share : openDisclosureChats(server, *user))
            list.emplace_back(std::move(share));
        // The shares were appended after the links, so the newest-first order holds for the link
        // rows and not across the whole list.
        ctx.json(200, list);
    });
}

} // namespace localapi
