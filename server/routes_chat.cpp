// The conversation of each accepted buddy link: its messages, sending one
// and marking the peer's messages read. Only the two sides of the link see it.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

namespace localapi {

namespace {

// Counted in code points, not bytes. The 422 text of the send route spells the number out, so the
// two must change together.
constexpr size_t kMaxMessageCharacters = 4000;

// The characters of a UTF-8 text (its code points).
size_t characterCount(const std::string &text)
{
    size_t count = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. "é" is C3 A9: C3
        // masks to C0 and counts, A9 masks to 80 and does not, giving 1.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Reads the columns by position in the order of kMessageColumns. The viewer affects only "mine",
// so both divers get otherwise equal objects.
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

// Shared by the queries whose rows go to messageObject; a change of order here must be matched by
// its indexes.
constexpr const char *kMessageColumns = "id, link_id, sender_id, body, created_at, read_at";

} // namespace

// Checks access and finds the other diver in a single query. An unknown link, a pending one and a
// user who is on neither side all give nullopt, so callers cannot tell them apart.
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

namespace {

// A route on one of the user's conversations, ":link": 404 unless the link is
// accepted and the user is one of its two divers; handle gets the other one.
Handler chatRoute(Body body, std::function<void(const UserRequest &, const std::string &peer)> handle)
{
    return userRoute(body, [handle = std::move(handle)](const UserRequest &request) {
        // Looked up on each request, so a conversation closes as soon as its link is deleted.
        const std::optional<std::string> peer = chatPeer(request.server, request.ctx.params["link"], request.user);
        if (!peer) {
            request.ctx.error(404, "Not found");
            return;
        }
        handle(request, *peer);
    });
}

} // namespace

// Stores a message without checking the link, the sender or the length; that is left to the
// caller. A readAt of nullopt stores it as unread.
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

    s.route("GET", "/me/chats/:link/messages", chatRoute(Body::None, [](const UserRequest &r, const std::string &) {
        json::array list;
        // created_at has whole seconds and the ids are random, so rowid keeps messages of the same
        // second in the order they were stored. Listing does not mark anything read.
        for (const DbRow &row : r.server.db.query(std::string("SELECT ") + kMessageColumns
                     + " FROM chat_messages WHERE link_id = ? ORDER BY created_at, rowid",
                 {r.ctx.params["link"]}))
            list.emplace_back(messageObject(row, r.user));
        r.ctx.json(200, list);
    }));

    s.route(
        "POST", "/me/chats/:link/messages", chatRoute(Body::Json, [](const UserRequest &r, const std::string &peer) {
            const std::string text = trimmed(memberText(r.body, "body"));
            // Measured after trimming, so a message of nothing but blanks counts 0 and is refused.
            const size_t characters = characterCount(text);
            if (characters < 1 || characters > kMaxMessageCharacters) {
                r.ctx.error(422, "A message holds 1 to 4000 characters");
                return;
            }
            const std::string id
                = addChatMessage(r.server, r.ctx.params["link"], r.user, text, r.server.now(), std::nullopt);
            json::object payload = peerPayload(r.server, r.user);
            payload["link_id"] = r.ctx.params["link"];
            // The notice carries the sender's name as its title and the whole message as its text.
            addNotice(r.server, peer, "chat", displayName(r.server, r.user), text, payload);
            const auto row
                = r.server.db.one(std::string("SELECT ") + kMessageColumns + " FROM chat_messages WHERE id = ?", {id});
            r.ctx.json(201, messageObject(*row, r.user));
        }));

    s.route("POST", "/me/chats/:link/read", chatRoute(Body::None, [](const UserRequest &r, const std::string &) {
        // Touches only what the peer sent, and the NULL test preserves the first reading time.
        // With three unread messages the first call answers 3 and the next one 0.
        const std::int64_t marked = r.server.db.run("UPDATE chat_messages SET read_at = ? WHERE link_id = ? AND "
                                                    "sender_id <> ? AND read_at IS NULL",
            {r.server.now(), r.ctx.params["link"], r.user});
        r.ctx.json(200, json::object{{"marked", marked}});
    }));
}

} // namespace localapi
