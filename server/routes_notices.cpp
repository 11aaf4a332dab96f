// The notices of an account (GET /me/notifications, POST .../read): buddy
// invitations, messages and shares leave one for the person they reach.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

namespace localapi {

// Keeps the notices of an account in one table and serves them to their owner. Other features file
// a row through addNotice, usually with peerPayload describing who caused it, and the two routes
// list rows and mark one read. Both routes take the database mutex and match on the signed-in
// user, so another account's notice id answers 404. registerNoticeRoutes creates the table before
// it adds the routes.
void migrateNotices(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS notifications (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL DEFAULT '',
  payload TEXT NOT NULL DEFAULT '{}',
  payload_as_text INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  read_at INTEGER
);
CREATE INDEX IF NOT EXISTS notifications_user ON notifications(user_id, read_at);
)SQL");
}

// Copies the peer's name and avatar id as they are now, so a stored notice does not follow later
// changes. A peer without a row or an avatar gives a null avatar.
json::object peerPayload(Server::Impl &server, const std::string &peerId)
{
    json::object payload;
    payload["peer_user_id"] = peerId;
    payload["peer_name"] = displayName(server, peerId);
    const auto avatar = server.db.one("SELECT avatar_media_id FROM users WHERE id = ?", {peerId});
    payload["avatar_media_id"] = avatar ? orNull(avatar->optText(0)) : json::value(nullptr);
    return payload;
}

// Without createdAt the server's clock is used; the demo seed passes a time in the past.
std::string addNotice(Server::Impl &server, const std::string &userId, const std::string &kind,
    const std::string &title, const std::string &body, const json::object &payload, bool payloadAsText,
    std::optional<std::int64_t> createdAt)
{
    const std::string id = randomUuid();
    server.db.run("INSERT INTO notifications(id, user_id, kind, title, body, payload, payload_as_text, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {id, userId, kind, title, body, json::serialize(payload), std::int64_t(payloadAsText ? 1 : 0),
            createdAt.value_or(server.now())});
    return id;
}

void registerNoticeRoutes(Server::Impl &s)
{
    migrateNotices(s);

    s.route("GET", "/me/notifications", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // Bound as text because the query compares it with the text '0'; SQLite would not find a
        // bound integer 0 equal to it.
        const std::string unreadOnly = ctx.query("unread") == "true" ? "1" : "0";
        json::array list;
        std::lock_guard lock(server.db.mutex());
        for (const DbRow &row : server.db.query(
                 "SELECT id, kind, title, body, payload, payload_as_text, created_at, read_at FROM notifications "
                 "WHERE user_id = ? AND (? = '0' OR read_at IS NULL) ORDER BY created_at DESC, id",
                 {*user, unreadOnly})) {
            json::object o;
            o["id"] = row.text(0);
            o["kind"] = row.text(1);
            o["title"] = row.text(2);
            o["body"] = row.text(3);
            // The flag sends the payload as a JSON string instead of an object.
            if (row.integer(5) != 0) {
                o["payload"] = row.text(4);
            } else {
                boost::system::error_code ec;
                // The error code keeps one unreadable payload from failing the whole list; it
                // becomes {}.
                json::value payload = json::parse(row.text(4), ec);
                o["payload"] = ec ? json::value(json::object()) : std::move(payload);
            }
            o["created_at"] = isoInstant(row.integer(6));
            o["read_at"] = row.isNull(7) ? json::value(nullptr) : json::value(isoInstant(row.integer(7)));
            list.emplace_back(std::move(o));
        }
        ctx.json(200, list);
    });

    s.route("POST", "/me/notifications/:id/read", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::lock_guard lock(server.db.mutex());
        if (!server.db.one("SELECT 1 FROM notifications WHERE id = ? AND user_id = ?", {ctx.params["id"], *user})) {
            ctx.error(404, "Not found");
            return;
        }
        // COALESCE keeps the first reading time: read at 100 and again at 200, it stays 100.
        server.db.run("UPDATE notifications SET read_at = COALESCE(read_at, ?) WHERE id = ? AND user_id = ?",
            {server.now(), ctx.params["id"], *user});
        ctx.noContent();
    });
}

} // namespace localapi
