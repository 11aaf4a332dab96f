// The conversation of each accepted buddy link: its messages, sending one
// and marking the peer's messages read. Only the two sides of the link see it.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

namespace localapi {

namespace {

constexpr size_t kMaxMessageCharacters = 4000;

// The characters of a UTF-8 text (its code points).
size_t characterCount(const std::string &text)
{
    size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

json::object messageObject(const DbRow &row, const std::string &viewer)
{
    // id, link_id, sender_id, body, created_at, read_at
    json::object o;
    o["id"] = row.text(0);
    o["link_id"] = row.text(1);
    o["sender_id"] = row.text(2);
    o["body"] = row.text(3);
    o["created_at"] = isoInstant(row.integer(4));
    o["read_at"] = row.isNull(5) ? json::value(nullptr) : json::value(isoInstant(row.integer(5)));
    o["mine"] = row.text(2) == viewer;
    return o;
}

constexpr const char *kMessageColumns = "id, link_id, sender_id, body, created_at, read_at";

} // namespace

std::optional<std::string> chatPeer(Server::Impl &server, const std::string &linkId, const std::string &user)
{
    const auto row = server.db.one("SELECT CASE WHEN inviter_id = ?2 THEN invitee_id ELSE inviter_id END FROM "
                                   "buddy_links WHERE id = ?1 AND status = 'accepted' AND invitee_id IS NOT NULL AND "
                                   "(inviter_id = ?2 OR invitee_id = ?2)",
        {linkId, user});
    if (!row)
        return std::nullopt;
    return row->text(0);
}

std::string addChatMessage(Server::Impl &server, const std::string &linkId, const std::string &sender,
    const std::string &body, std::int64_t createdAt, std::optional<std::int64_t> readAt)
{
    const std::string id = randomUuid();
    server.db.run(
        "INSERT INTO chat_messages(id, link_id, sender_id, body, created_at, read_at) VALUES (?, ?, ?, ?, ?, ?)",
        {id, linkId, sender, body, createdAt, orSqlNull(readAt)});
    return id;
}

void registerChatRoutes(Server::Impl &s)
{
    s.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS chat_messages (
  id TEXT PRIMARY KEY,
  link_id TEXT NOT NULL REFERENCES buddy_links(id) ON DELETE CASCADE,
  sender_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  read_at INTEGER
);
CREATE INDEX IF NOT EXISTS chat_messages_link ON chat_messages(link_id, created_at);
)SQL");

    s.route("GET", "/me/chats/:link/messages", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::lock_guard lock(server.db.mutex());
        if (!chatPeer(server, ctx.params["link"], *user)) {
            ctx.error(404, "Not found");
            return;
        }
        json::array list;
        for (const DbRow &row : server.db.query(std::string("SELECT ") + kMessageColumns
                     + " FROM chat_messages WHERE link_id = ? ORDER BY created_at, rowid",
                 {ctx.params["link"]}))
            list.emplace_back(messageObject(row, *user));
        ctx.json(200, list);
    });

    s.route("POST", "/me/chats/:link/messages", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string &sender = *user;
        std::lock_guard lock(server.db.mutex());
        const std::optional<std::string> peer = chatPeer(server, ctx.params["link"], sender);
        if (!peer) {
            ctx.error(404, "Not found");
            return;
        }
        const std::string text = trimmed(memberText(*body, "body"));
        const size_t characters = characterCount(text);
        if (characters < 1 || characters > kMaxMessageCharacters) {
            ctx.error(422, "A message holds 1 to 4000 characters");
            return;
        }
        const std::string id = addChatMessage(server, ctx.params["link"], sender, text, server.now(), std::nullopt);
        json::object payload = peerPayload(server, sender);
        payload["link_id"] = ctx.params["link"];
        addNotice(server, *peer, "chat", displayName(server, sender), text, payload);
        const auto row
            = server.db.one(std::string("SELECT ") + kMessageColumns + " FROM chat_messages WHERE id = ?", {id});
        ctx.json(201, messageObject(*row, sender));
    });

    s.route("POST", "/me/chats/:link/read", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::lock_guard lock(server.db.mutex());
        if (!chatPeer(server, ctx.params["link"], *user)) {
            ctx.error(404, "Not found");
            return;
        }
        const std::int64_t marked = server.db.run("UPDATE chat_messages SET read_at = ? WHERE link_id = ? AND "
                                                  "sender_id <> ? AND read_at IS NULL",
            {server.now(), ctx.params["link"], *user});
        ctx.json(200, json::object{{"marked", marked}});
    });
}

} // namespace localapi
