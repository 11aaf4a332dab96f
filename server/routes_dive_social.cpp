// Offers to take a dive over, hearts on dives and the species seen on a dive.
//
// As with sign-off requests, a "buddy_ids" entry that names an account
// addresses that account; other ids are skipped.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

namespace localapi {

namespace {

// Keeps three tables beside the dives, for offers, hearts and sightings, and serves the routes
// over them. An offer starts as pending, is listed to its addressee and ends as accepted or
// declined. Accepting copies the dive, its profiles and, if allowed, its photos into new rows that
// belong to the adopter. Accept and decline share one handler body, as do giving and taking back a
// heart: an outer lambda takes the difference and returns the handler. The handlers that write
// offers, answers and hearts hold the database mutex, so their checks and changes belong together.
json::object sightingObject(const std::string &id, const std::string &diveId, json::object taxon)
{
    json::object o;
    o["id"] = id;
    o["dive_id"] = diveId;
    o["taxon"] = std::move(taxon);
    o["count"] = 1;
    o["notes"] = nullptr;
    o["media"] = json::array{};
    return o;
}

// Counts the hearts of all users but reports "hearted" for the given user alone, so it has to run
// after the change it is to show.
json::object heartObject(Server::Impl &server, const std::string &diveId, const std::string &user)
{
    json::object o;
    // COUNT yields a row even when there are no hearts, so the result can be dereferenced
    // directly.
    o["heart_count"] = server.db.one("SELECT COUNT(*) FROM dive_hearts WHERE dive_id = ?", {diveId})->integer(0);
    o["hearted"]
        = server.db.one("SELECT 1 FROM dive_hearts WHERE dive_id = ? AND user_id = ?", {diveId, user}).has_value();
    return o;
}

// The offered dive copied into the adopter's logbook as the next number: its
// measurements, notes and profile, without the offerer's own trip, category,
// school, buddies and site (those records are not the adopter's). With
// withMedia the gallery photos come along as the adopter's own copies. None
// when the offered dive no longer exists.
std::optional<std::string> copyAdoptedDive(Server::Impl &server, const std::string &fromUser,
    const std::string &sourceDive, const std::string &toUser, bool withMedia)
{
    // Asks for the offerer as owner as well. Creating an offer does not check this, so an offer
    // for someone else's dive ends here with nothing to copy.
    const auto source
        = server.db.one("SELECT body, started_ms, duration_s, has_profile FROM dives WHERE id = ? AND owner_id = ?",
            {sourceDive, fromUser});
    if (!source)
        return std::nullopt;
    const std::string dive = randomUuid();
    // COALESCE turns an empty logbook into 0, so the first dive gets number 1; after a highest
    // number of 41 the copy gets 42. The caller holds the mutex, which keeps two copies from
    // taking the same number.
    const auto last = server.db.one("SELECT COALESCE(MAX(number), 0) FROM dives WHERE owner_id = ?", {toUser});
    // site_id is dropped from the body and set to NULL in its column, so the two agree. That NULL
    // is written in the statement and takes no bound value. json_remove passes over keys the body
    // lacks.
    server.db.run("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, site_id, has_profile, "
                  "created_at) VALUES (?, ?, json_remove(?, '$.trip_id', '$.category_id', '$.operator_id', "
                  "'$.buddy_ids', '$.site_id'), ?, ?, ?, NULL, ?, ?)",
        {dive, toUser, source->text(0), last->integer(0) + 1, source->integer(1), source->integer(2),
            source->integer(3), server.now()});
    // One statement copies all profile rows of the dive and changes only the dive and the user in
    // them.
    if (source->integer(3) != 0)
        server.db.run("INSERT OR IGNORE INTO dive_profiles(dive_id, user_id, computer_id, label, position, "
                      "sample_count, points) SELECT ?, ?, computer_id, label, position, sample_count, points "
                      "FROM dive_profiles WHERE dive_id = ?",
            {dive, toUser, sourceDive});
    if (!withMedia)
        return dive;
    // Only finished uploads are copied: one still pending shows nowhere.
    std::string photosQuery = "SELECT m.id, l.sort_order FROM media m JOIN media_links l ON l.media_id = m.id "
                              "WHERE l.entity_type = 'dive' AND l.entity_id = ? AND l.role = 'gallery' AND "
                              "m.owner_id = ? AND ";
    // Adds a condition to the statement, which is why the text before it ends in "AND ". The two
    // bound values belong to the placeholders written above.
    photosQuery += visibleMedia("m");
    photosQuery += " ORDER BY l.sort_order";
    const auto photos = server.db.query(photosQuery, {sourceDive, fromUser});
    for (const DbRow &photo : photos) {
        // Each copy has its own id, so the adopter's photo does not depend on the offerer's row.
        const std::string copy = randomUuid();
        // Goes before the renditions and the link, which refer to the new id. Only id, owner and
        // creation time change; scan_status comes along as it was.
        server.db.run("INSERT INTO media(id, owner_id, content_type, bytes, created_at, title, scan_status, "
                      "byte_size, width_px, height_px, taken_at, camera, gps_latitude, gps_longitude, source) "
                      "SELECT ?, ?, content_type, bytes, ?, title, scan_status, byte_size, width_px, height_px, "
                      "taken_at, camera, gps_latitude, gps_longitude, source FROM media WHERE id = ?",
            {copy, toUser, server.now(), photo.text(0)});
        server.db.run("INSERT INTO media_renditions(media_id, variant, bytes) SELECT ?, variant, bytes FROM "
                      "media_renditions WHERE media_id = ?",
            {copy, photo.text(0)});
        // Keeps the original sort_order, so the gallery shows the photos in the same order.
        server.db.run("INSERT INTO media_links(media_id, entity_type, entity_id, role, sort_order) VALUES (?, "
                      "'dive', ?, 'gallery', ?)",
            {copy, dive, photo.integer(1)});
    }
    return dive;
}

// The dive columns carry no foreign key, so an offer can outlast its dive; the handlers below have
// to cope with that. References to users are declared to cascade.
void migrateDiveSocial(Server::Impl &server)
{
    // The primary key of dive_hearts allows one heart per user and dive, and the INSERT OR IGNORE
    // of the heart route builds on it.
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS dive_adopts (
  id TEXT PRIMARY KEY,
  from_user TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  to_user TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  source_dive_id TEXT NOT NULL,
  allow_media INTEGER NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  adopted_dive_id TEXT,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS dive_hearts (
  dive_id TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (dive_id, user_id)
);
CREATE TABLE IF NOT EXISTS dive_sightings (
  id TEXT PRIMARY KEY,
  dive_id TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  taxon_id TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
)SQL");
}

} // namespace

// Creates the tables before the routes that query them without a check.
void registerDiveSocialRoutes(Server::Impl &s)
{
    migrateDiveSocial(s);

    s.route("POST", "/dives/:dive/adopts", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const json::value *ids = body->if_contains("buddy_ids");
        const json::value *media = body->if_contains("allow_media");
        // A missing key comes back as a null pointer, so each pointer is tested before its type.
        if (!ids || !ids->is_array() || !media || !media->is_bool()) {
            ctx.error(422, "buddy_ids and allow_media are required");
            return;
        }
        std::lock_guard lock(server.db.mutex());
        for (const json::value &id : ids->get_array()) {
            if (!id.is_string())
                continue;
            const std::string to(id.get_string());
            // Passes over the sender and unknown ids without an error; the answer is "ok" even if
            // nobody was addressed.
            if (to == *user || !server.db.one("SELECT 1 FROM users WHERE id = ?", {to}))
                continue;
            // Leaves status to its default 'pending', the value that the list and the answers
            // below look for.
            server.db.run("INSERT INTO dive_adopts(id, from_user, to_user, source_dive_id, allow_media, created_at) "
                          "VALUES (?, ?, ?, ?, ?, ?)",
                {randomUuid(), *user, to, ctx.params["dive"], std::int64_t(media->get_bool()), server.now()});
        }
        ctx.json(200, json::object{{"ok", true}});
    });

    s.route("GET", "/me/dive-adopts", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        json::array list;
        for (const DbRow &row : server.db.query("SELECT id, from_user, source_dive_id, allow_media FROM dive_adopts "
                                                "WHERE to_user = ? AND status = 'pending' ORDER BY created_at, id",
                 {*user})) {
            json::object o;
            o["id"] = row.text(0);
            o["from_name"] = displayName(server, row.text(1));
            o["source_dive_id"] = row.text(2);
            o["allow_media"] = row.integer(3) != 0;
            // Written as the dive itself answers its start.
            const auto dive = server.db.one("SELECT strftime('%Y-%m-%dT%H:%M:%fZ', started_ms / 1000.0, 'unixepoch') "
                                            "FROM dives WHERE id = ? AND owner_id = ?",
                {row.text(2), row.text(1)});
            // An offer whose dive is gone stays in the list with a null start; accepting it then
            // answers 410.
            o["started_at"] = dive && !dive->isNull(0) ? json::value(dive->text(0)) : json::value(nullptr);
            list.emplace_back(std::move(o));
        }
        ctx.json(200, list);
    });

    const auto answer = [](bool accept) {
        // Copies accept into the handler, which runs long after the outer call has returned.
        return [accept](Server::Impl &server, Ctx &ctx) {
            const auto user = server.requireUser(ctx);
            if (!user)
                return;
            // Makes the check for 'pending' and the change of status one step; otherwise two
            // accepts at the same time could both copy the dive.
            std::lock_guard lock(server.db.mutex());
            // An offer to someone else, one already answered and an unknown id all lead to the
            // same 404.
            if (!server.db.one("SELECT 1 FROM dive_adopts WHERE id = ? AND to_user = ? AND status = 'pending'",
                    {ctx.params["invite"], *user})) {
                ctx.error(404, "Invitation not found");
                return;
            }
            if (!accept) {
                server.db.run("UPDATE dive_adopts SET status = 'declined' WHERE id = ?", {ctx.params["invite"]});
                ctx.json(200, json::object{{"ok", true}});
                return;
            }
            // Needs no test for a missing row, since the check above found it under the same lock.
            const auto invite = server.db.one("SELECT from_user, source_dive_id, allow_media FROM dive_adopts "
                                              "WHERE id = ?",
                {ctx.params["invite"]});
            const std::optional<std::string> dive
                = copyAdoptedDive(server, invite->text(0), invite->text(1), *user, invite->integer(2) != 0);
            // Leaves the offer pending, so the user can still decline it to clear it from the
            // list.
            if (!dive) {
                ctx.error(410, "The offered dive is gone");
                return;
            }
            // Runs only after the copy exists, so an accepted offer has the id of its new dive.
            server.db.run("UPDATE dive_adopts SET status = 'accepted', adopted_dive_id = ? WHERE id = ?",
                {*dive, ctx.params["invite"]});
            ctx.json(200, json::object{{"adopted_dive_id", *dive}});
        };
    };
    s.route("POST", "/me/dive-adopts/:invite/accept", answer(true));
    s.route("POST", "/me/dive-adopts/:invite/decline", answer(false));

    // A heart given or taken back (the statement takes the dive and the user);
    // either way the answer is the dive's hearts as they are now.
    const auto heart = [](const char *statement) {
        // Copies only the pointer, which is enough because both statements are string literals and
        // live as long as the program.
        return [statement](Server::Impl &server, Ctx &ctx) {
            const auto user = server.requireUser(ctx);
            if (!user)
                return;
            std::lock_guard lock(server.db.mutex());
            // Repeating a request changes nothing: a second PUT is ignored and a second DELETE
            // finds no row, and both answer with the current count.
            server.db.run(statement, {ctx.params["dive"], *user});
            ctx.json(200, heartObject(server, ctx.params["dive"], *user));
        };
    };
    s.route("PUT", "/dives/:dive/heart", heart("INSERT OR IGNORE INTO dive_hearts(dive_id, user_id) VALUES (?, ?)"));
    s.route("DELETE", "/dives/:dive/heart", heart("DELETE FROM dive_hearts WHERE dive_id = ? AND user_id = ?"));

    s.route("GET", "/dives/:dive/sightings", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        json::array list;
        // rowid settles the order of sightings that share a created_at.
        for (const DbRow &row : server.db.query("SELECT id, taxon_id FROM dive_sightings WHERE dive_id = ? AND "
                                                "user_id = ? ORDER BY created_at, rowid",
                 {ctx.params["dive"], *user})) {
            // A sighting whose species can no longer be looked up is left out of the list, but its
            // row stays.
            if (std::optional<json::object> taxon = taxonObject(server, row.text(1)))
                list.emplace_back(sightingObject(row.text(0), ctx.params["dive"], std::move(*taxon)));
        }
        ctx.json(200, list);
    });

    s.route("POST", "/dives/:dive/sightings", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        std::optional<json::object> taxon = taxonObject(server, memberText(*body, "taxon_id"));
        if (!taxon) {
            ctx.error(422, "Unknown taxon_id");
            return;
        }
        const std::string id = randomUuid();
        // Stores the id from the looked-up taxon, not the text of the request. It is copied into a
        // string here, before the next line moves the taxon away.
        server.db.run("INSERT INTO dive_sightings(id, dive_id, user_id, taxon_id, created_at) VALUES (?, ?, ?, ?, ?)",
            {id, ctx.params["dive"], *user, std::string(taxon->at("id").as_string()), server.now()});
        ctx.json(201, sightingObject(id, ctx.params["dive"], std::move(*taxon)));
    });

    s.route("DELETE", "/dives/:dive/sightings/:sighting", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // The result is the number of rows deleted. User and dive are part of the condition, so
        // another user's sighting gives the same 404 as an unknown one.
        if (server.db.run("DELETE FROM dive_sightings WHERE id = ? AND dive_id = ? AND user_id = ?",
                {ctx.params["sighting"], ctx.params["dive"], *user})
            == 0) {
            ctx.error(404, "Sighting not found");
            return;
        }
        ctx.noContent();
    });
}

} // namespace localapi
