// A trip's journal and its sharing: the moments (one per dive of the trip,
// and the surface moments its owner notes), their reactions (one per user
// and moment) and comments, the trip's viewers and its public journal link.

#include "crypto.h"
#include "text.h"
#include "trip_journal.h"

#include <regex>

namespace localapi {

// The journal is built on request from two sources, dives whose JSON body names the trip and rows
// of trip_surface_moments; reactions and comments attach to both through moment_kind and
// moment_id. Control passes through nested wrappers: userRoute, then tripRoute with the role from
// tripRole, then momentRoute for routes on one moment. The check that fails writes the error and
// its caller just returns. The public page under /j/ stands outside the wrappers and goes by token
// and active flag. This condition expects trips under the alias t and one bound user id.
const char *const kTripViewerCondition = "t.id IN (SELECT trip_id FROM trip_viewers WHERE user_id = ?)";

namespace {

// moment_id has no foreign key because it may name a dive or a surface moment, so the route that
// deletes a surface moment removes its reactions and comments itself. The primary keys of
// trip_moment_reactions and trip_journal_links are what the INSERT OR REPLACE statements further
// down rely on to keep a single row.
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
    // Blank names count as missing. A display_name of spaces with first_name Ann and no last_name
    // gives Ann, with the joining space trimmed off; if those are blank too, the email is used.
    const auto row = server.db.one("SELECT COALESCE(NULLIF(TRIM(display_name), ''), NULLIF(TRIM(COALESCE(first_name, "
                                   "'') || ' ' || COALESCE(last_name, '')), ''), email) FROM users WHERE id = ?",
        {user});
    return row ? row->text(0) : std::string();
}

// Answers 404 for a trip the user may not see, 403 for one they may only
// read when want is Owner; true when the user may go on.
bool allow(Server::Impl &server, Ctx &ctx, const std::string &user, const std::string &trip, TripRole want)
{
    // None is tested first whichever role is wanted, so a stranger gets the same 404 for a trip
    // that exists as for one that does not.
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
    // GROUP BY gives no row for a kind nobody chose, so both counts start at 0.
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
    // At most one row can match, since these three columns are the table's primary key.
    const auto mine = server.db.one(
        "SELECT kind FROM trip_moment_reactions WHERE moment_kind = ? AND moment_id = ? AND user_id = ?",
        {kind, moment, user});
    o["viewer_reaction"] = mine ? json::value(mine->text(0)) : json::value(nullptr);
    // COUNT without GROUP BY gives a row even when nothing matches, so the result is dereferenced
    // without a test.
    o["comment_count"]
        = server.db
              .one("SELECT COUNT(*) FROM trip_moment_comments WHERE moment_kind = ? AND moment_id = ?", {kind, moment})
              ->integer(0);
}

// surfaceMoment reads these by index, from 0 for id to 9 for photo_count, so a new column belongs
// at the end.
const char *kSurfaceColumns
    = "id, trip_id, title, body, occurred_at, latitude, longitude, place, cover_media_id, photo_count";

// Gives the same members as diveMoments, so both kinds fit in one list; dive_id is null here. The
// user matters for viewer_reaction alone.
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
    // The photos linked to the moment, the first as its cover; the stored
    // columns stand for moments whose photos this server does not keep.
    const auto photos = server.db.one("SELECT COUNT(*), (SELECT media_id FROM media_links WHERE entity_type = "
                                      "'trip_moment' AND entity_id = ?1 ORDER BY sort_order, rowid LIMIT 1) FROM "
                                      "media_links WHERE entity_type = 'trip_moment' AND entity_id = ?1",
        {row.text(0)});
    // Cover and count come from the same source, so linked photos replace both stored values. Two
    // links with sort_order 1 and 0 give a count of 2 and the cover from the one with 0.
    if (photos && photos->integer(0) > 0) {
        o["cover_url"] = "/media/" + photos->text(1) + "/content";
        o["photo_count"] = photos->integer(0);
    } else {
        o["cover_url"] = row.isNull(8) ? json::value(nullptr) : json::value("/media/" + row.text(8) + "/content");
        o["photo_count"] = row.integer(9);
    }
    addReactions(server, o, "surface", row.text(0), user);
    return o;
}

// The trip is part of the lookup, so an id from another trip gives nullopt. The routes use this
// both to test that a moment exists and to read back what they wrote.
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
    // A dive is matched by the trip_id in its JSON body, and the join on the owner keeps out
    // another diver's dive whose body names this trip.
    std::vector<json::object> moments;
    for (const DbRow &row : server.db.query(
             "SELECT d.id, json_extract(d.body, '$.started_at'), s.name, s.latitude, s.longitude FROM dives d "
             "JOIN trips t ON t.id = ? AND d.owner_id = t.owner_id LEFT JOIN sites s ON s.id = "
             "json_extract(d.body, '$.site_id') WHERE json_extract(d.body, '$.trip_id') = t.id ORDER BY d.started_ms",
             {trip})) {
        // Without started_at there is no occurred_at for the journal to sort by, so the dive is
        // left out.
        if (row.isNull(1))
            continue;
        json::object o;
        o["id"] = row.text(0);
        o["trip_id"] = trip;
        o["kind"] = "dive";
        o["dive_id"] = row.text(0);
        // A dive whose site is not in sites gets an empty title but a null place.
        o["title"] = row.isNull(2) ? std::string() : row.text(2);
        o["body"] = "";
        o["occurred_at"] = row.text(1);
        o["latitude"] = row.isNull(3) ? json::value(nullptr) : json::value(row.real(3));
        o["longitude"] = row.isNull(4) ? json::value(nullptr) : json::value(row.real(4));
        o["place"] = row.isNull(2) ? json::value(nullptr) : json::value(row.text(2));
        // The aggregate gives one row even without photos, with a count of 0 and a NULL MIN. The
        // cover is the lowest media id, whereas surfaceMoment goes by sort_order.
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
    // The same two conditions as in diveMoments: the dive belongs to the trip's owner and its body
    // names the trip. If they drift apart, the journal lists moments whose social routes answer
    // 404.
    if (kind == "dive")
        return server.db
            .one("SELECT 1 FROM dives d JOIN trips t ON t.id = ? AND d.owner_id = t.owner_id WHERE d.id = ? AND "
                 "json_extract(d.body, '$.trip_id') = t.id",
                {trip, moment})
            .has_value();
    // Reached for a kind other than surface and dive, which momentRoute turns into a 404.
    return false;
}

// The author's name is looked up now and not stored with the comment, so after a rename older
// comments show the new name too.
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

// Shared by the list in socialOf and the reply to a new comment; commentObject reads the columns
// by this order.
const char *kCommentColumns = "id, trip_id, moment_kind, moment_id, author_id, body, created_at";

// Runs addReactions into a scratch object and picks from it, because the shape differs here: the
// counts sit under reactions as heart and thumb. rowid settles the order of comments with the same
// created_at.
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
    // Read before the array is moved from on the next line; afterwards its size could not be
    // relied on.
    o["comments_count"] = std::int64_t(comments.size());
    o["comments"] = std::move(comments);
    return o;
}

// The surface moment's members: "occurred_at" an ISO-8601 instant, the texts
// texts, the coordinates numbers or null. nullopt after a 422.
struct MomentFields
{
    // occurredAt keeps the text as the client sent it, offset included.
    std::string title, body, occurredAt;
    // Null both for a member left out and for one sent as null; the PATCH route asks the body
    // itself to tell them apart.
    DbValue latitude, longitude;
};

// Stops at the first member that does not fit and answers for it, so a caller that gets nullopt
// returns without having written anything.
std::optional<MomentFields> momentFields(Ctx &ctx, const json::object &body)
{
    // Seconds and their fraction are optional, the zone is not: 2024-05-01T09:30Z and
    // 2024-05-01T09:30:15.5+02:00 match, 2024-05-01T09:30 does not. Being static, the pattern is
    // compiled once.
    static const std::regex instant(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2}))");
    MomentFields fields;
    const json::value *at = body.if_contains("occurred_at");
    if (!at || !at->is_string() || !std::regex_match(std::string(at->get_string()), instant)) {
        ctx.error(422, "occurred_at must be an ISO-8601 instant");
        return std::nullopt;
    }
    fields.occurredAt = std::string(at->get_string());
    // Absent and null pass; a number or an object is refused before memberText reads the member.
    for (const char *key : {"title", "body"}) {
        const json::value *text = body.if_contains(key);
        if (text && !text->is_string() && !text->is_null()) {
            ctx.error(422, std::string(key) + " must be a text");
            return std::nullopt;
        }
    }
    fields.title = memberText(body, "title");
    fields.body = memberText(body, "body");
    // slot points into fields, so one loop fills both coordinates. Whole numbers are accepted and
    // converted: 51 is stored as 51.0.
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
    // While boundPort is 0 the configured port is used, so the address still carries a port.
    const int port = server.boundPort.load() ? server.boundPort.load() : server.options.port;
    return "http://" + server.options.host + ":" + std::to_string(port) + "/j/" + token;
}

json::object linkObject(Server::Impl &server, const std::string &trip)
{
    const auto row = server.db.one(
        "SELECT l.id, l.token, l.active, t.name FROM trip_journal_links l JOIN trips t ON t.id = l.trip_id WHERE "
        "l.trip_id = ?",
        {trip});
    // A trip that never had a link and one whose link was revoked answer alike, so a revoked id
    // and token are not shown again.
    if (!row || row->integer(2) == 0)
        return json::object{{"active", false}, {"id", nullptr}, {"url", nullptr}, {"title", nullptr}};
    return json::object{
        {"active", true}, {"id", row->text(0)}, {"url", linkAddress(server, row->text(1))}, {"title", row->text(3)}};
}

// The numbered placeholders let one pair of values cover both directions, whichever of the two
// sent the invitation. Of several accepted links the oldest is taken; with none, chat_link_id is
// null.
json::object viewerObject(Server::Impl &server, const std::string &owner, const std::string &user)
{
    json::object o;
    o["user_id"] = user;
    o["name"] = userName(server, user);
    // The accepted buddy link between the two carries their chat.
    const auto link = server.db.one("SELECT id FROM buddy_links WHERE status = 'accepted' AND ((inviter_id = ?1 AND "
                                    "invitee_id = ?2) OR (inviter_id = ?2 AND invitee_id = ?1)) ORDER BY created_at, "
                                    "rowid LIMIT 1",
        {owner, user});
    o["chat_link_id"] = link ? json::value(link->text(0)) : json::value(nullptr);
    return o;
}

// What a route on one trip has once the user may act on it.
struct TripRequest
{
    Server::Impl &server;
    Ctx &ctx;
    const std::string &user;
    // Refers to a local of the lambda in tripRoute, so a handler must not keep the TripRequest or
    // its references once it returns.
    const std::string &trip;
    const json::object &body; // empty for a route that reads none
};

// A route on the trip named by :id: signs the user in (and reads the JSON
// object body when asked), locks the database and answers 404 or 403 unless
// the user has the role wanted, then runs handle.
Handler tripRoute(TripRole want, Body body, std::function<void(const TripRequest &)> handle)
{
    // handle is moved into the lambda because the route outlives this call and runs it for later
    // requests.
    return userRoute(body, [want, handle = std::move(handle)](const UserRequest &r) {
        // The path given to tripRoute must therefore hold an :id part.
        const std::string trip = r.ctx.params.at("id");
        // The error is already written by allow, so nothing more is answered here.
        if (!allow(r.server, r.ctx, r.user, trip, want))
            return;
        handle(TripRequest{r.server, r.ctx, r.user, trip, r.body});
    });
}

// The same for a route on one moment of the trip (:kind and :moment), open
// to the owner and the trip's readers; 404 when the moment is not the trip's.
Handler momentRoute(Body body, std::function<void(const TripRequest &)> handle)
{
    // Building on tripRoute puts the role check first: a stranger gets the trip's 404 and the
    // moment is not looked up. The path must hold :kind and :moment as well as :id.
    return tripRoute(TripRole::Reader, body, [handle = std::move(handle)](const TripRequest &r) {
        if (!momentExists(r.server, r.trip, r.ctx.params.at("kind"), r.ctx.params.at("moment"))) {
            r.ctx.error(404, "Moment not found");
            return;
        }
        handle(r);
    });
}

} // namespace

// Tries the roles in turn and returns the first that fits: the owner, a listed viewer, then a
// diver who may see at least one of the owner's dives in the trip through sharing. An id without a
// trips row gives None.
TripRole tripRole(Server::Impl &server, const std::string &user, const std::string &tripId)
{
    const auto owner = server.db.one("SELECT owner_id FROM trips WHERE id = ?", {tripId});
    if (!owner)
        return TripRole::None;
    // Comes before the viewer test, so an owner stays Owner whatever trip_viewers holds.
    if (owner->text(0) == user)
        return TripRole::Owner;
    if (server.db.one("SELECT 1 FROM trip_viewers WHERE trip_id = ? AND user_id = ?", {tripId, user}))
        return TripRole::Reader;
    // The shared condition is appended last, so its placeholders come after those for the owner
    // and the trip. The three user values in the call below fill them; if the condition gains or
    // loses one, that list must follow.
    std::string shared = "SELECT 1 FROM dives d WHERE d.owner_id = ? AND json_extract(d.body, '$.trip_id') = ? AND ";
    shared += sharedDivesCondition();
    if (server.db.one(shared, {owner->text(0), tripId, user, user, user}))
        return TripRole::Reader;
    return TripRole::None;
}

// The tables are created first because the handlers' statements name them. Paths with :kind and
// :moment serve both kinds of moment, while those with :moment alone edit surface moments only.
void registerTripJournalRoutes(Server::Impl &s)
{
    migrateTripJournal(s);

    // The journal: dive moments, then surface moments, by time.
    s.route("GET", "/trips/:id/moments", tripRoute(TripRole::Reader, Body::None, [](const TripRequest &r) {
        // Dives go in first, which decides ties in the sort below.
        std::vector<json::object> moments = diveMoments(r.server, r.trip, r.user);
        for (const DbRow &row : r.server.db.query(
                 std::string("SELECT ") + kSurfaceColumns + " FROM trip_surface_moments WHERE trip_id = ?", {r.trip}))
            moments.push_back(surfaceMoment(r.server, row, r.user));
        // The surface rows were read in no set order, so this sort places them. Being stable, it
        // keeps a dive before a surface moment with the same occurred_at text, and dives with
        // equal texts in their started_ms order.
        std::stable_sort(moments.begin(), moments.end(), [](const json::object &a, const json::object &b) {
            return a.at("occurred_at").as_string() < b.at("occurred_at").as_string();
        });
        json::array items;
        for (json::object &moment : moments)
            items.emplace_back(std::move(moment));
        // Counted before items is moved into the reply, since both stand in the same initializer.
        const std::int64_t total = std::int64_t(items.size());
        r.ctx.json(200, json::object{{"items", std::move(items)}, {"total", total}});
    }));

    s.route("POST", "/trips/:id/moments", tripRoute(TripRole::Owner, Body::Json, [](const TripRequest &r) {
        const std::optional<MomentFields> fields = momentFields(r.ctx, r.body);
        if (!fields)
            return;
        const std::string id = randomUuid();
        // place, cover_media_id and photo_count are not set, so a new moment starts with the
        // table's NULL, NULL and 0.
        r.server.db.run("INSERT INTO trip_surface_moments(id, trip_id, title, body, occurred_at, latitude, longitude, "
                        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {id, r.trip, fields->title, fields->body, fields->occurredAt, fields->latitude, fields->longitude,
                r.server.now()});
        // Dereferenced without a test because the row was inserted just above with this id and
        // trip.
        r.ctx.json(201, *storedSurfaceMoment(r.server, r.trip, id, r.user));
    }));

    s.route("PATCH", "/trips/:id/moments/:moment", tripRoute(TripRole::Owner, Body::Json, [](const TripRequest &r) {
        const std::string id = r.ctx.params.at("moment");
        // Ties the id to this trip before anything is written, since the UPDATE statements below
        // go by id alone. It precedes momentFields, so an unknown moment answers 404 even when its
        // fields would be refused.
        if (!storedSurfaceMoment(r.server, r.trip, id, r.user)) {
            r.ctx.error(404, "Moment not found");
            return;
        }
        // The rules are those of a new moment: occurred_at has to be sent with every PATCH, and
        // title and body are written each time.
        const std::optional<MomentFields> fields = momentFields(r.ctx, r.body);
        if (!fields)
            return;
        // Coordinates left out stay as they are.
        r.server.db.run("UPDATE trip_surface_moments SET title = ?, body = ?, occurred_at = ? WHERE id = ?",
            {fields->title, fields->body, fields->occurredAt, id});
        // The body is asked, not the field, because a null sent on purpose clears the column:
        // {"latitude": null} stores NULL and leaves the longitude alone.
        if (r.body.contains("latitude"))
            r.server.db.run("UPDATE trip_surface_moments SET latitude = ? WHERE id = ?", {fields->latitude, id});
        if (r.body.contains("longitude"))
            r.server.db.run("UPDATE trip_surface_moments SET longitude = ? WHERE id = ?", {fields->longitude, id});
        r.ctx.json(200, *storedSurfaceMoment(r.server, r.trip, id, r.user));
    }));

    s.route("DELETE", "/trips/:id/moments/:moment", tripRoute(TripRole::Owner, Body::None, [](const TripRequest &r) {
        const std::string id = r.ctx.params.at("moment");
        // A zero result means no row of this trip had the id. Returning then matters, because the
        // two deletes below do not name the trip and would reach another trip's moment.
        if (!r.server.db.run("DELETE FROM trip_surface_moments WHERE id = ? AND trip_id = ?", {id, r.trip})) {
            r.ctx.error(404, "Moment not found");
            return;
        }
        r.server.db.run("DELETE FROM trip_moment_reactions WHERE moment_kind = 'surface' AND moment_id = ?", {id});
        r.server.db.run("DELETE FROM trip_moment_comments WHERE moment_kind = 'surface' AND moment_id = ?", {id});
        r.ctx.noContent();
    }));

    // Reactions and comments: the owner and the trip's readers.
    s.route("GET", "/trips/:id/moments/:kind/:moment/social", momentRoute(Body::None, [](const TripRequest &r) {
        r.ctx.json(200, socialOf(r.server, r.ctx.params.at("kind"), r.ctx.params.at("moment"), r.user));
    }));

    // {"kind": "heart" | "thumb"} sets the user's one reaction, null withdraws it.
    s.route("PUT", "/trips/:id/moments/:kind/:moment/reactions", momentRoute(Body::Json, [](const TripRequest &r) {
        const json::value *kind = r.body.if_contains("kind");
        // A body without kind withdraws as well. Withdrawing where there is no reaction deletes
        // nothing and still answers 200.
        const bool withdraw = !kind || kind->is_null();
        // The order of the tests matters: kind may be a null pointer when withdraw is true, and
        // get_string may be used only once is_string holds.
        if (!withdraw && !(kind->is_string() && (kind->get_string() == "heart" || kind->get_string() == "thumb"))) {
            r.ctx.error(422, "kind must be heart, thumb or null");
            return;
        }
        const std::string momentKind = r.ctx.params.at("kind");
        const std::string moment = r.ctx.params.at("moment");
        // Changing a heart to a thumb conflicts on the primary key, so OR REPLACE drops the heart
        // row and one row remains.
        if (withdraw)
            r.server.db.run("DELETE FROM trip_moment_reactions WHERE moment_kind = ? AND moment_id = ? AND user_id = ?",
                {momentKind, moment, r.user});
        else
            r.server.db.run("INSERT OR REPLACE INTO trip_moment_reactions(trip_id, moment_kind, moment_id, user_id, "
                            "kind) VALUES (?, ?, ?, ?, ?)",
                {r.trip, momentKind, moment, r.user, std::string(kind->get_string())});
        r.ctx.json(200, socialOf(r.server, momentKind, moment, r.user));
    }));

    s.route("POST", "/trips/:id/moments/:kind/:moment/comments", momentRoute(Body::Json, [](const TripRequest &r) {
        // Trimmed before the test, so a body of spaces is refused and the stored text has no space
        // around it.
        const std::string text = trimmed(memberText(r.body, "body"));
        if (text.empty()) {
            r.ctx.error(422, "body is required");
            return;
        }
        const std::string id = randomUuid();
        r.server.db.run(
            "INSERT INTO trip_moment_comments(id, trip_id, moment_kind, moment_id, author_id, body, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {id, r.trip, r.ctx.params.at("kind"), r.ctx.params.at("moment"), r.user, text, r.server.now()});
        // Read back through kCommentColumns, so the reply has the same shape as an entry in
        // socialOf.
        const auto row = r.server.db.one(
            std::string("SELECT ") + kCommentColumns + " FROM trip_moment_comments WHERE id = ?", {id});
        r.ctx.json(201, commentObject(r.server, *row, r.user));
    }));

    // A comment goes by its author or by the trip's owner.
    s.route("DELETE", "/trips/:id/moments/:kind/:moment/comments/:comment",
        momentRoute(Body::None, [](const TripRequest &r) {
            const std::string id = r.ctx.params.at("comment");
            // Every part of the path must match the row, so a comment is not found through another
            // moment or trip. That lets the DELETE below go by id alone.
            const auto comment = r.server.db.one("SELECT author_id FROM trip_moment_comments WHERE id = ? AND "
                                                 "moment_kind = ? AND moment_id = ? AND trip_id = ?",
                {id, r.ctx.params.at("kind"), r.ctx.params.at("moment"), r.trip});
            if (!comment) {
                r.ctx.error(404, "Comment not found");
                return;
            }
            // TripRequest does not carry the role, so tripRole is asked again; testing the author
            // first spares that lookup for one's own comment.
            if (comment->text(0) != r.user && tripRole(r.server, r.user, r.trip) != TripRole::Owner) {
                r.ctx.error(403, "Only its author or the trip's owner may delete a comment");
                return;
            }
            r.server.db.run("DELETE FROM trip_moment_comments WHERE id = ?", {id});
            r.ctx.noContent();
        }));

    // Viewers: the owner's linked buddies who may see the trip.
    s.route("GET", "/trips/:id/viewers", tripRoute(TripRole::Owner, Body::None, [](const TripRequest &r) {
        json::array items;
        // The route admits the owner alone, so r.user is the owner that viewerObject pairs with
        // each viewer.
        for (const DbRow &row : r.server.db.query(
                 "SELECT user_id FROM trip_viewers WHERE trip_id = ? ORDER BY created_at, rowid", {r.trip}))
            items.emplace_back(viewerObject(r.server, r.user, row.text(0)));
        r.ctx.json(200, json::object{{"items", std::move(items)}});
    }));

    // Only a diver linked as the owner's buddy may become a viewer (403 otherwise).
    s.route("POST", "/trips/:id/viewers", tripRoute(TripRole::Owner, Body::Json, [](const TripRequest &r) {
        const std::string viewer = memberText(r.body, "user_id");
        // A missing id, the owner's own id and a diver who is not linked share one answer. The
        // owner is refused because that role already covers reading.
        if (viewer.empty() || viewer == r.user
            || !r.server.db.one("SELECT 1 FROM buddies WHERE owner_id = ? AND linked_user_id = ?", {r.user, viewer})) {
            r.ctx.error(403, "Only a linked buddy may see the trip");
            return;
        }
        // Adding a viewer again keeps the first row and its created_at, and so the place in the
        // list; the reply is 201 both times.
        r.server.db.run("INSERT OR IGNORE INTO trip_viewers(trip_id, user_id, created_at) VALUES (?, ?, ?)",
            {r.trip, viewer, r.server.now()});
        r.ctx.json(201, viewerObject(r.server, r.user, viewer));
    }));

    s.route("DELETE", "/trips/:id/viewers/:user", tripRoute(TripRole::Owner, Body::None, [](const TripRequest &r) {
        // Removing someone who is not listed also answers with no content. This takes away the
        // trip_viewers row alone: a diver with whom a dive of the trip is shared stays a Reader
        // through tripRole.
        r.server.db.run(
            "DELETE FROM trip_viewers WHERE trip_id = ? AND user_id = ?", {r.trip, r.ctx.params.at("user")});
        r.ctx.noContent();
    }));

    // The public journal link: one per trip, an unguessable token; minting
    // after a revoke gives a new token, so the old address stays dead.
    s.route("GET", "/trips/:id/journal-link", tripRoute(TripRole::Owner, Body::None, [](const TripRequest &r) {
        r.ctx.json(200, linkObject(r.server, r.trip));
    }));

    s.route("POST", "/trips/:id/journal-link", tripRoute(TripRole::Owner, Body::None, [](const TripRequest &r) {
        const auto link = r.server.db.one("SELECT active FROM trip_journal_links WHERE trip_id = ?", {r.trip});
        // An active link is returned unchanged with 200, so a repeated call keeps the address
        // already handed out.
        if (link && link->integer(0)) {
            r.ctx.json(200, linkObject(r.server, r.trip));
            return;
        }
        // At this point the trip has no link or a revoked one. OR REPLACE drops the revoked row
        // through the trip_id key, and its token goes with it.
        r.server.db.run("INSERT OR REPLACE INTO trip_journal_links(trip_id, id, token, active) VALUES (?, ?, ?, 1)",
            {r.trip, randomUuid(), randomToken()});
        r.ctx.json(201, linkObject(r.server, r.trip));
    }));

    s.route("DELETE", "/trips/:id/journal-link", tripRoute(TripRole::Owner, Body::None, [](const TripRequest &r) {
        // The row stays with active 0, which linkObject and the public page both treat as no link.
        // For a trip without a row nothing changes and the reply is the same.
        r.server.db.run("UPDATE trip_journal_links SET active = 0 WHERE trip_id = ?", {r.trip});
        r.ctx.noContent();
    }));

    // The public journal page behind a link; 404 once the link is revoked.
    s.route("GET", "/j/:token", [](Server::Impl &server, Ctx &ctx) {
        // This handler is not wrapped by tripRoute, so it takes the database lock itself and holds
        // it until it returns.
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
        // The trip's name is free text, so it is escaped in both places; a name such as A<B would
        // otherwise be read as markup.
        ctx.body = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + htmlEscape(trip->text(0))
            + "</title></head><body><h1>" + htmlEscape(trip->text(0)) + "</h1></body></html>";
    });
}

} // namespace localapi
