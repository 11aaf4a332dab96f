// A trip's journal and its sharing: the moments (one per dive of the trip,
// and the surface moments its owner notes), their reactions (one per user
// and moment) and comments, the trip's viewers and its public journal link.

#include "crypto.h"
#include "text.h"
#include "trip_journal.h"

#include <regex>

namespace localapi {

const char *const kTripViewerCondition = "t.id IN (SELECT trip_id FROM trip_viewers WHERE user_id = ?)";

namespace {

void migrateTripJournal(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS trip_surface_moments (
  id TEXT PRIMARY KEY,
  trip_id TEXT NOT NULL REFERENCES trips(id) ON DELETE CASCADE,
  title TEXT NOT NULL DEFAULT '',
  body TEXT NOT NULL DEFAULT '',
  occurred_at TEXT NOT NULL,
  latitude REAL,
  longitude REAL,
  place TEXT,
  cover_media_id TEXT,
  photo_count INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS trip_surface_moments_trip ON trip_surface_moments(trip_id);
CREATE TABLE IF NOT EXISTS trip_moment_reactions (
  trip_id TEXT NOT NULL REFERENCES trips(id) ON DELETE CASCADE,
  moment_kind TEXT NOT NULL,
  moment_id TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  PRIMARY KEY (moment_kind, moment_id, user_id)
);
CREATE TABLE IF NOT EXISTS trip_moment_comments (
  id TEXT PRIMARY KEY,
  trip_id TEXT NOT NULL REFERENCES trips(id) ON DELETE CASCADE,
  moment_kind TEXT NOT NULL,
  moment_id TEXT NOT NULL,
  author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS trip_viewers (
  trip_id TEXT NOT NULL REFERENCES trips(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (trip_id, user_id)
);
CREATE TABLE IF NOT EXISTS trip_journal_links (
  trip_id TEXT PRIMARY KEY REFERENCES trips(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  token TEXT NOT NULL,
  active INTEGER NOT NULL
);
)SQL");
}

std::string userName(Server::Impl &server, const std::string &user)
{
    const auto row = server.db.one("SELECT COALESCE(NULLIF(TRIM(display_name), ''), NULLIF(TRIM(COALESCE(first_name, "
                                   "'') || ' ' || COALESCE(last_name, '')), ''), email) FROM users WHERE id = ?",
        {user});
    return row ? row->text(0) : std::string();
}

// Answers 404 for a trip the user may not see, 403 for one they may only
// read when want is Owner; true when the user may go on.
bool allow(Server::Impl &server, Ctx &ctx, const std::string &user, const std::string &trip, TripRole want)
{
    const TripRole role = tripRole(server, user, trip);
    if (role == TripRole::None) {
        ctx.error(404, "Trip not found");
        return false;
    }
    if (want == TripRole::Owner && role != TripRole::Owner) {
        ctx.error(403, "Only the trip's owner may do this");
        return false;
    }
    return true;
}

// The reaction counts of a moment and the user's own reaction.
void addReactions(
    Server::Impl &server, json::object &o, const std::string &kind, const std::string &moment, const std::string &user)
{
    std::int64_t hearts = 0, thumbs = 0;
    for (const DbRow &row : server.db.query("SELECT kind, COUNT(*) FROM trip_moment_reactions WHERE moment_kind = ? "
                                            "AND moment_id = ? GROUP BY kind",
             {kind, moment})) {
        if (row.text(0) == "heart")
            hearts = row.integer(1);
        else if (row.text(0) == "thumb")
            thumbs = row.integer(1);
    }
    o["heart_count"] = hearts;
    o["thumb_count"] = thumbs;
    const auto mine = server.db.one(
        "SELECT kind FROM trip_moment_reactions WHERE moment_kind = ? AND moment_id = ? AND user_id = ?",
        {kind, moment, user});
    o["viewer_reaction"] = mine ? json::value(mine->text(0)) : json::value(nullptr);
    o["comment_count"]
        = server.db
              .one("SELECT COUNT(*) FROM trip_moment_comments WHERE moment_kind = ? AND moment_id = ?", {kind, moment})
              ->integer(0);
}

const char *kSurfaceColumns
    = "id, trip_id, title, body, occurred_at, latitude, longitude, place, cover_media_id, photo_count";

json::object surfaceMoment(Server::Impl &server, const DbRow &row, const std::string &user)
{
    json::object o;
    o["id"] = row.text(0);
    o["trip_id"] = row.text(1);
    o["kind"] = "surface";
    o["dive_id"] = nullptr;
    o["title"] = row.text(2);
    o["body"] = row.text(3);
    o["occurred_at"] = row.text(4);
    o["latitude"] = row.isNull(5) ? json::value(nullptr) : json::value(row.real(5));
    o["longitude"] = row.isNull(6) ? json::value(nullptr) : json::value(row.real(6));
    o["place"] = row.isNull(7) ? json::value(nullptr) : json::value(row.text(7));
    o["cover_url"] = row.isNull(8) ? json::value(nullptr) : json::value("/media/" + row.text(8) + "/content");
    o["photo_count"] = row.integer(9);
    addReactions(server, o, "surface", row.text(0), user);
    return o;
}

std::optional<json::object> storedSurfaceMoment(
    Server::Impl &server, const std::string &trip, const std::string &id, const std::string &user)
{
    const auto row = server.db.one(
        std::string("SELECT ") + kSurfaceColumns + " FROM trip_surface_moments WHERE id = ? AND trip_id = ?",
        {id, trip});
    if (!row)
        return std::nullopt;
    return surfaceMoment(server, *row, user);
}

// The trip's dives as moments: the owner's dives filed in the trip.
std::vector<json::object> diveMoments(Server::Impl &server, const std::string &trip, const std::string &user)
{
    std::vector<json::object> moments;
    for (const DbRow &row : server.db.query(
             "SELECT d.id, json_extract(d.body, '$.started_at'), s.name, s.latitude, s.longitude FROM dives d "
             "JOIN trips t ON t.id = ? AND d.owner_id = t.owner_id LEFT JOIN sites s ON s.id = "
             "json_extract(d.body, '$.site_id') WHERE json_extract(d.body, '$.trip_id') = t.id ORDER BY d.started_ms",
             {trip})) {
        if (row.isNull(1))
            continue;
        json::object o;
        o["id"] = row.text(0);
        o["trip_id"] = trip;
        o["kind"] = "dive";
        o["dive_id"] = row.text(0);
        o["title"] = row.isNull(2) ? std::string() : row.text(2);
        o["body"] = "";
        o["occurred_at"] = row.text(1);
        o["latitude"] = row.isNull(3) ? json::value(nullptr) : json::value(row.real(3));
        o["longitude"] = row.isNull(4) ? json::value(nullptr) : json::value(row.real(4));
        o["place"] = row.isNull(2) ? json::value(nullptr) : json::value(row.text(2));
        const auto photos = server.db.one("SELECT COUNT(*), MIN(l.media_id) FROM media_links l WHERE l.entity_type "
                                          "= 'dive' AND l.entity_id = ?",
            {row.text(0)});
        o["photo_count"] = photos->integer(0);
        o["cover_url"]
            = photos->isNull(1) ? json::value(nullptr) : json::value("/media/" + photos->text(1) + "/content");
        addReactions(server, o, "dive", row.text(0), user);
        moments.push_back(std::move(o));
    }
    return moments;
}

// Whether kind/moment names a moment of the trip.
bool momentExists(Server::Impl &server, const std::string &trip, const std::string &kind, const std::string &moment)
{
    if (kind == "surface")
        return server.db.one("SELECT 1 FROM trip_surface_moments WHERE id = ? AND trip_id = ?", {moment, trip})
            .has_value();
    if (kind == "dive")
        return server.db
            .one("SELECT 1 FROM dives d JOIN trips t ON t.id = ? AND d.owner_id = t.owner_id WHERE d.id = ? AND "
                 "json_extract(d.body, '$.trip_id') = t.id",
                {trip, moment})
            .has_value();
    return false;
}

json::object commentObject(Server::Impl &server, const DbRow &row, const std::string &user)
{
    json::object o;
    o["id"] = row.text(0);
    o["trip_id"] = row.text(1);
    o["moment_kind"] = row.text(2);
    o["moment_id"] = row.text(3);
    o["author_id"] = row.text(4);
    o["author_name"] = userName(server, row.text(4));
    o["body"] = row.text(5);
    o["created_at"] = isoInstant(row.integer(6));
    o["mine"] = row.text(4) == user;
    return o;
}

const char *kCommentColumns = "id, trip_id, moment_kind, moment_id, author_id, body, created_at";

json::object socialOf(Server::Impl &server, const std::string &kind, const std::string &moment, const std::string &user)
{
    json::object counts;
    addReactions(server, counts, kind, moment, user);
    json::array comments;
    for (const DbRow &row : server.db.query(std::string("SELECT ") + kCommentColumns
                 + " FROM trip_moment_comments WHERE moment_kind = ? AND moment_id = ? ORDER BY created_at, rowid",
             {kind, moment}))
        comments.emplace_back(commentObject(server, row, user));
    json::object o;
    o["reactions"] = json::object{{"heart", counts["heart_count"]}, {"thumb", counts["thumb_count"]}};
    o["viewer_reaction"] = counts["viewer_reaction"];
    o["comments_count"] = std::int64_t(comments.size());
    o["comments"] = std::move(comments);
    return o;
}

// The surface moment's members: "occurred_at" an ISO-8601 instant, the texts
// texts, the coordinates numbers or null. nullopt after a 422.
struct MomentFields
{
    std::string title, body, occurredAt;
    DbValue latitude, longitude;
};

std::optional<MomentFields> momentFields(Ctx &ctx, const json::object &body)
{
    static const std::regex instant(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2}))");
    MomentFields fields;
    const json::value *at = body.if_contains("occurred_at");
    if (!at || !at->is_string() || !std::regex_match(std::string(at->get_string()), instant)) {
        ctx.error(422, "occurred_at must be an ISO-8601 instant");
        return std::nullopt;
    }
    fields.occurredAt = std::string(at->get_string());
    for (const char *key : {"title", "body"}) {
        const json::value *text = body.if_contains(key);
        if (text && !text->is_string() && !text->is_null()) {
            ctx.error(422, std::string(key) + " must be a text");
            return std::nullopt;
        }
    }
    fields.title = memberText(body, "title");
    fields.body = memberText(body, "body");
    for (auto [key, slot] : {std::pair{"latitude", &fields.latitude}, std::pair{"longitude", &fields.longitude}}) {
        const json::value *number = body.if_contains(key);
        if (!number || number->is_null())
            *slot = nullptr;
        else if (number->is_number())
            *slot = number->to_number<double>();
        else {
            ctx.error(422, std::string(key) + " must be a number");
            return std::nullopt;
        }
    }
    return fields;
}

std::string linkAddress(Server::Impl &server, const std::string &token)
{
    const int port = server.boundPort.load() ? server.boundPort.load() : server.options.port;
    return "http://" + server.options.host + ":" + std::to_string(port) + "/j/" + token;
}

json::object linkObject(Server::Impl &server, const std::string &trip)
{
    const auto row = server.db.one(
        "SELECT l.id, l.token, l.active, t.name FROM trip_journal_links l JOIN trips t ON t.id = l.trip_id WHERE "
        "l.trip_id = ?",
        {trip});
    if (!row || row->integer(2) == 0)
        return json::object{{"active", false}, {"id", nullptr}, {"url", nullptr}, {"title", nullptr}};
    return json::object{
        {"active", true}, {"id", row->text(0)}, {"url", linkAddress(server, row->text(1))}, {"title", row->text(3)}};
}

json::object viewerObject(Server::Impl &server, const std::string &owner, const std::string &user)
{
    json::object o;
    o["user_id"] = user;
    o["name"] = userName(server, user);
    const auto link = server.db.one("SELECT id FROM buddies WHERE owner_id = ? AND linked_user_id = ?", {owner, user});
    o["chat_link_id"] = link ? json::value(link->text(0)) : json::value(nullptr);
    return o;
}

} // namespace

TripRole tripRole(Server::Impl &server, const std::string &user, const std::string &tripId)
{
    const auto owner = server.db.one("SELECT owner_id FROM trips WHERE id = ?", {tripId});
    if (!owner)
        return TripRole::None;
    if (owner->text(0) == user)
        return TripRole::Owner;
    if (server.db.one("SELECT 1 FROM trip_viewers WHERE trip_id = ? AND user_id = ?", {tripId, user}))
        return TripRole::Reader;
    std::string shared = "SELECT 1 FROM dives d WHERE d.owner_id = ? AND json_extract(d.body, '$.trip_id') = ? AND ";
    shared += sharedDivesCondition();
    if (server.db.one(shared, {owner->text(0), tripId, user, user, user}))
        return TripRole::Reader;
    return TripRole::None;
}

void registerTripJournalRoutes(Server::Impl &s)
{
    migrateTripJournal(s);

    // The journal: dive moments, then surface moments, by time.
    s.route("GET", "/trips/:id/moments", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string trip = ctx.params.at("id");
        std::lock_guard lock(server.db.mutex());
        if (!allow(server, ctx, *user, trip, TripRole::Reader))
            return;
        std::vector<json::object> moments = diveMoments(server, trip, *user);
        for (const DbRow &row : server.db.query(
                 std::string("SELECT ") + kSurfaceColumns + " FROM trip_surface_moments WHERE trip_id = ?", {trip}))
            moments.push_back(surfaceMoment(server, row, *user));
        std::stable_sort(moments.begin(), moments.end(), [](const json::object &a, const json::object &b) {
            return a.at("occurred_at").as_string() < b.at("occurred_at").as_string();
        });
        json::array items;
        for (json::object &moment : moments)
            items.emplace_back(std::move(moment));
        const std::int64_t total = std::int64_t(items.size());
        ctx.json(200, json::object{{"items", std::move(items)}, {"total", total}});
    });

    s.route("POST", "/trips/:id/moments", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string trip = ctx.params.at("id");
        std::lock_guard lock(server.db.mutex());
        if (!allow(server, ctx, *user, trip, TripRole::Owner))
            return;
        const std::optional<MomentFields> fields = momentFields(ctx, *body);
        if (!fields)
            return;
        const std::string id = randomUuid();
        server.db.run("INSERT INTO trip_surface_moments(id, trip_id, title, body, occurred_at, latitude, longitude, "
                      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {id, trip, fields->title, fields->body, fields->occurredAt, fields->latitude, fields->longitude,
                server.now()});
        ctx.json(201, *storedSurfaceMoment(server, trip, id, *user));
    });

    s.route("PATCH", "/trips/:id/moments/:moment", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string trip = ctx.params.at("id");
        const std::string id = ctx.params.at("moment");
        std::lock_guard lock(server.db.mutex());
        if (!allow(server, ctx, *user, trip, TripRole::Owner))
            return;
        if (!storedSurfaceMoment(server, trip, id, *user)) {
            ctx.error(404, "Moment not found");
            return;
        }
        const std::optional<MomentFields> fields = momentFields(ctx, *body);
        if (!fields)
            return;
        // Coordinates left out stay as they are.
        server.db.run("UPDATE trip_surface_moments SET title = ?, body = ?, occurred_at = ? WHERE id = ?",
            {fields->title, fields->body, fields->occurredAt, id});
        if (body->contains("latitude"))
            server.db.run("UPDATE trip_surface_moments SET latitude = ? WHERE id = ?", {fields->latitude, id});
        if (body->contains("longitude"))
            server.db.run("UPDATE trip_surface_moments SET longitude = ? WHERE id = ?", {fields->longitude, id});
        ctx.json(200, *storedSurfaceMoment(server, trip, id, *user));
    });

    s.route("DELETE", "/trips/:id/moments/:moment", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string trip = ctx.params.at("id");
        const std::string id = ctx.params.at("moment");
        std::lock_guard lock(server.db.mutex());
        if (!allow(server, ctx, *user, trip, TripRole::Owner))
            return;
        if (!server.db.run("DELETE FROM trip_surface_moments WHERE id = ? AND trip_id = ?", {id, trip})) {
            ctx.error(404, "Moment not found");
            return;
        }
        server.db.run("DELETE FROM trip_moment_reactions WHERE moment_kind = 'surface' AND moment_id = ?", {id});
        server.db.run("DELETE FROM trip_moment_comments WHERE moment_kind = 'surface' AND moment_id = ?", {id});
        ctx.noContent();
    });

    // Reactions and comments: the owner and the trip's readers.
    const auto socialTarget = [](Server::Impl &server, Ctx &ctx, const std::string &user) {
        const std::string trip = ctx.params.at("id");
        if (!allow(server, ctx, user, trip, TripRole::Reader))
            return false;
        if (!momentExists(server, trip, ctx.params.at("kind"), ctx.params.at("moment"))) {
            ctx.error(404, "Moment not found");
            return false;
        }
        return true;
    };

    s.route("GET", "/trips/:id/moments/:kind/:moment/social", [socialTarget](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::lock_guard lock(server.db.mutex());
        if (!socialTarget(server, ctx, *user))
            return;
        ctx.json(200, socialOf(server, ctx.params.at("kind"), ctx.params.at("moment"), *user));
    });

    // {"kind": "heart" | "thumb"} sets the user's one reaction, null withdraws it.
    s.route("PUT", "/trips/:id/moments/:kind/:moment/reactions", [socialTarget](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const json::value *kind = body->if_contains("kind");
        const bool withdraw = !kind || kind->is_null();
        if (!withdraw && !(kind->is_string() && (kind->get_string() == "heart" || kind->get_string() == "thumb"))) {
            ctx.error(422, "kind must be heart, thumb or null");
            return;
        }
        std::lock_guard lock(server.db.mutex());
        if (!socialTarget(server, ctx, *user))
            return;
        const std::string momentKind = ctx.params.at("kind");
        const std::string moment = ctx.params.at("moment");
        if (withdraw)
            server.db.run("DELETE FROM trip_moment_reactions WHERE moment_kind = ? AND moment_id = ? AND user_id = ?",
                {momentKind, moment, *user});
        else
            server.db.run("INSERT OR REPLACE INTO trip_moment_reactions(trip_id, moment_kind, moment_id, user_id, "
                          "kind) VALUES (?, ?, ?, ?, ?)",
                {ctx.params.at("id"), momentKind, moment, *user, std::string(kind->get_string())});
        ctx.json(200, socialOf(server, momentKind, moment, *user));
    });

    s.route("POST", "/trips/:id/moments/:kind/:moment/comments", [socialTarget](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string text = trimmed(memberText(*body, "body"));
        if (text.empty()) {
            ctx.error(422, "body is required");
            return;
        }
        std::lock_guard lock(server.db.mutex());
        if (!socialTarget(server, ctx, *user))
            return;
        const std::string id = randomUuid();
        server.db.run(
            "INSERT INTO trip_moment_comments(id, trip_id, moment_kind, moment_id, author_id, body, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {id, ctx.params.at("id"), ctx.params.at("kind"), ctx.params.at("moment"), *user, text, server.now()});
        const auto row
            = server.db.one(std::string("SELECT ") + kCommentColumns + " FROM trip_moment_comments WHERE id = ?", {id});
        ctx.json(201, commentObject(server, *row, *user));
    });

    // A comment goes by its author or by the trip's owner.
    s.route(
        "DELETE", "/trips/:id/moments/:kind/:moment/comments/:comment", [socialTarget](Server::Impl &server, Ctx &ctx) {
            const auto user = server.requireUser(ctx);
            if (!user)
                return;
            std::lock_guard lock(server.db.mutex());
            if (!socialTarget(server, ctx, *user))
                return;
            const auto comment = server.db.one("SELECT author_id FROM trip_moment_comments WHERE id = ? AND "
                                               "moment_kind = ? AND moment_id = ? AND trip_id = ?",
                {ctx.params.at("comment"), ctx.params.at("kind"), ctx.params.at("moment"), ctx.params.at("id")});
            if (!comment) {
                ctx.error(404, "Comment not found");
                return;
            }
            if (comment->text(0) != *user && tripRole(server, *user, ctx.params.at("id")) != TripRole::Owner) {
                ctx.error(403, "Only its author or the trip's owner may delete a comment");
                return;
            }
            server.db.run("DELETE FROM trip_moment_comments WHERE id = ?", {ctx.params.at("comment")});
            ctx.noContent();
        });

    // Viewers: the owner's linked buddies who may see the trip.
    s.route("GET", "/trips/:id/viewers", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string trip = ctx.params.at("id");
        std::lock_guard lock(server.db.mutex());
        if (!allow(server, ctx, *user, trip, TripRole::Owner))
            return;
        json::array items;
        for (const DbRow &row :
            server.db.query("SELECT user_id FROM trip_viewers WHERE trip_id = ? ORDER BY created_at, rowid", {trip}))
            items.emplace_back(viewerObject(server, *user, row.text(0)));
        ctx.json(200, json::object{{"items", std::move(items)}});
    });

    // Only a diver linked as the owner's buddy may become a viewer (403 otherwise).
    s.route("POST", "/trips/:id/viewers", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string trip = ctx.params.at("id");
        const std::string viewer = memberText(*body, "user_id");
        std::lock_guard lock(server.db.mutex());
        if (!allow(server, ctx, *user, trip, TripRole::Owner))
            return;
        if (viewer.empty() || viewer == *user
            || !server.db.one("SELECT 1 FROM buddies WHERE owner_id = ? AND linked_user_id = ?", {*user, viewer})) {
            ctx.error(403, "Only a linked buddy may see the trip");
            return;
        }
        server.db.run("INSERT OR IGNORE INTO trip_viewers(trip_id, user_id, created_at) VALUES (?, ?, ?)",
            {trip, viewer, server.now()});
        ctx.json(201, viewerObject(server, *user, viewer));
    });

    s.route("DELETE", "/trips/:id/viewers/:user", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string trip = ctx.params.at("id");
        std::lock_guard lock(server.db.mutex());
        if (!allow(server, ctx, *user, trip, TripRole::Owner))
            return;
        server.db.run("DELETE FROM trip_viewers WHERE trip_id = ? AND user_id = ?", {trip, ctx.params.at("user")});
        ctx.noContent();
    });

    // The public journal link: one per trip, an unguessable token; minting
    // after a revoke gives a new token, so the old address stays dead.
    s.route("GET", "/trips/:id/journal-link", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string trip = ctx.params.at("id");
        std::lock_guard lock(server.db.mutex());
        if (!allow(server, ctx, *user, trip, TripRole::Owner))
            return;
        ctx.json(200, linkObject(server, trip));
    });

    s.route("POST", "/trips/:id/journal-link", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string trip = ctx.params.at("id");
        std::lock_guard lock(server.db.mutex());
        if (!allow(server, ctx, *user, trip, TripRole::Owner))
            return;
        const auto link = server.db.one("SELECT active FROM trip_journal_links WHERE trip_id = ?", {trip});
        if (link && link->integer(0)) {
            ctx.json(200, linkObject(server, trip));
            return;
        }
        server.db.run("INSERT OR REPLACE INTO trip_journal_links(trip_id, id, token, active) VALUES (?, ?, ?, 1)",
            {trip, randomUuid(), randomToken()});
        ctx.json(201, linkObject(server, trip));
    });

    s.route("DELETE", "/trips/:id/journal-link", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string trip = ctx.params.at("id");
        std::lock_guard lock(server.db.mutex());
        if (!allow(server, ctx, *user, trip, TripRole::Owner))
            return;
        server.db.run("UPDATE trip_journal_links SET active = 0 WHERE trip_id = ?", {trip});
        ctx.noContent();
    });

    // The public journal page behind a link; 404 once the link is revoked.
    s.route("GET", "/j/:token", [](Server::Impl &server, Ctx &ctx) {
        std::lock_guard lock(server.db.mutex());
        const auto trip = server.db.one("SELECT t.name FROM trip_journal_links l JOIN trips t ON t.id = l.trip_id "
                                        "WHERE l.token = ? AND l.active = 1",
            {ctx.params.at("token")});
        if (!trip) {
            ctx.error(404, "Not found");
            return;
        }
        ctx.status = 200;
        ctx.contentType = "text/html; charset=utf-8";
        ctx.body = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + htmlEscape(trip->text(0))
            + "</title></head><body><h1>" + htmlEscape(trip->text(0)) + "</h1></body></html>";
    });
}

} // namespace localapi
