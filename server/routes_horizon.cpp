// The diver's wish list ("horizon"): sites the diver wants to dive, each an
// entry of its own that names a catalogue site or one of the diver's sites.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

namespace localapi {

namespace {

// Creates both tables before a route can query them; IF NOT EXISTS lets it run again on a database
// that has them. site_id carries no foreign key because it may name a row of catalog_sites or of
// sites. trip_id has none either, so the code that deletes a trip has to clear it. UNIQUE(user_id,
// site_id) is the rule the seeders' INSERT OR IGNORE relies on.
void migrateHorizon(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS horizon (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  site_id TEXT NOT NULL,
  trip_id TEXT,
  note TEXT,
  priority INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  UNIQUE(user_id, site_id)
);
CREATE TABLE IF NOT EXISTS horizon_trips (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  season_note TEXT,
  target_year INTEGER,
  operator_id TEXT,
  note TEXT,
  sort INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
)SQL");
}

// The planned trips of user, with what the sites filed under each say.
json::array horizonTrips(Server::Impl &server, const std::string &user)
{
    json::array trips;
    // The LEFT JOIN keeps a trip that has no operator, or one the directory does not list; its
    // operator_name then comes out as null.
    for (const DbRow &row :
        server.db.query("SELECT t.id, t.title, t.season_note, t.target_year, t.operator_id, o.name, t.note, t.sort "
                        "FROM horizon_trips t LEFT JOIN operator_directory o ON o.id = t.operator_id "
                        "WHERE t.user_id = ? ORDER BY t.sort, t.created_at, t.id",
            {user})) {
        const std::string trip = row.text(0);
        json::array countries;
        json::array photos;
        std::int64_t siteCount = 0;
        std::int64_t divedCount = 0;
        // One query per trip. COALESCE prefers the catalogue's value and falls back to the diver's
        // own site; the owner test in the second join keeps another diver's site from supplying
        // data. Ordering by created_at fixes the order of the country and photo lists built below.
        for (const DbRow &site :
            server.db.query("SELECT COALESCE(c.country_code, s.country_code), COALESCE(c.photo_url, s.photo_url), "
                            "EXISTS (SELECT 1 FROM dives d WHERE d.owner_id = h.user_id AND d.site_id = h.site_id) "
                            "FROM horizon h LEFT JOIN catalog_sites c ON c.id = h.site_id "
                            "LEFT JOIN sites s ON s.id = h.site_id AND s.owner_id = h.user_id "
                            "WHERE h.user_id = ? AND h.trip_id = ? ORDER BY h.created_at, h.id",
                {user, trip})) {
            ++siteCount;
            // Column 2 is the EXISTS result, 0 or 1, so a site dived five times still counts once.
            divedCount += site.integer(2) != 0 ? 1 : 0;
            // A country is listed once, at its first appearance: sites in NL, ID and NL give
            // ["NL", "ID"]. Photos get no such check, so two sites sharing a picture list it
            // twice.
            if (!site.isNull(0)
                && std::find(countries.begin(), countries.end(), json::value(site.text(0))) == countries.end())
                countries.emplace_back(site.text(0));
            if (!site.isNull(1))
                photos.emplace_back(site.text(1));
        }
        json::object o;
        o["id"] = trip;
        o["title"] = row.text(1);
        o["season_note"] = textOrNull(row, 2);
        o["target_year"] = row.isNull(3) ? json::value(nullptr) : json::value(row.integer(3));
        o["operator_id"] = textOrNull(row, 4);
        o["operator_name"] = textOrNull(row, 5);
        o["note"] = textOrNull(row, 6);
        o["sort"] = row.integer(7);
        o["site_count"] = siteCount;
        o["dived_count"] = divedCount;
        o["country_codes"] = std::move(countries);
        o["photo_urls"] = std::move(photos);
        trips.emplace_back(std::move(o));
    }
    return trips;
}

// The board of user: the wished sites in the order they were added, with
// what the catalogue (or the diver's own site) says of each.
json::object horizonBoard(Server::Impl &server, const std::string &user)
{
    json::array sites;
    // The columns are read by position below, and not in order (12 is read before 6), so a column
    // added in the middle of this SELECT shifts the indexes after it. The LEFT JOINs keep an entry
    // whose site is found in neither table; its name and place are then null.
    for (const DbRow &row : server.db.query(
             "SELECT h.id, h.site_id, COALESCE(c.name, s.name), h.trip_id, h.note, h.priority, "
             "COALESCE(c.country_code, s.country_code), COALESCE(c.region, s.region), COALESCE(c.lat, s.latitude), "
             "COALESCE(c.lon, s.longitude), COALESCE(c.photo_url, s.photo_url), s.water_type, "
             "EXISTS (SELECT 1 FROM dives d WHERE d.owner_id = h.user_id AND d.site_id = h.site_id) "
             "FROM horizon h LEFT JOIN catalog_sites c ON c.id = h.site_id "
             "LEFT JOIN sites s ON s.id = h.site_id AND s.owner_id = h.user_id "
             "WHERE h.user_id = ? ORDER BY h.created_at, h.id",
             {user})) {
        json::object o;
        o["id"] = row.text(0);
        o["site_id"] = row.text(1);
        o["name"] = textOrNull(row, 2);
        o["trip_id"] = textOrNull(row, 3);
        o["note"] = textOrNull(row, 4);
        // Stored as an integer, answered as a flag: 0 is false, anything else true.
        o["priority"] = row.integer(5) != 0;
        o["dived"] = row.integer(12) != 0;
        o["country_code"] = textOrNull(row, 6);
        o["region"] = textOrNull(row, 7);
        o["latitude"] = realOrNull(row, 8);
        o["longitude"] = realOrNull(row, 9);
        o["photo_url"] = textOrNull(row, 10);
        // Water type is read from the sites table alone, so an entry that only the catalogue knows
        // has null here and is answered as "salt".
        o["water_type"] = row.isNull(11) ? json::value("salt") : json::value(row.text(11));
        o["max_depth_m"] = nullptr;
        sites.emplace_back(std::move(o));
    }
    return {{"trips", horizonTrips(server, user)}, {"sites", std::move(sites)}};
}

// Whether the row id of table belongs to user; false after answering 404.
bool ownEntry(Server::Impl &server, Ctx &ctx, const char *table, const std::string &user, const std::string &id)
{
    // A table name cannot be a bound parameter, so it is joined into the SQL text. Callers must
    // pass a fixed name, as the routes below do, and never text from a request. A row of another
    // user gets the same 404 as a row that does not exist.
    if (server.db.one(std::string("SELECT 1 FROM ") + table + " WHERE id = ? AND user_id = ?", {id, user}))
        return true;
    ctx.error(404, "Not found");
    return false;
}

// A text member or nothing; false (after a 422) when it is there but no text.
bool optText(Ctx &ctx, const json::object &body, const char *key, std::optional<std::string> &out)
{
    const json::value *v = body.if_contains(key);
    // Absent and null both leave out untouched and succeed, so a PATCH cannot clear a value by
    // sending null; the clear_trip and clear_operator flags exist for that.
    if (!v || v->is_null())
        return true;
    if (!v->is_string() || v->get_string().empty()) {
        ctx.error(422, std::string(key) + " must be a non-empty text");
        return false;
    }
    out = std::string(v->get_string());
    return true;
}

// Whether a member is there and true.
bool flag(const json::object &body, const char *key)
{
    // Anything but a real true counts as false without an error: 1 and "true" are both read as not
    // set.
    const json::value *v = body.if_contains(key);
    return v && v->is_bool() && v->get_bool();
}

} // namespace

// Runs its inserts once per user, remembered by a marker row in config. A demo entry the diver
// removes therefore does not come back at the next call.
void seedDemoHorizon(Server::Impl &server, const std::string &userId)
{
    // Held from the marker check to the last insert, so two callers taking this lock cannot both
    // find the marker missing.
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_horizon_seeded:" + userId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    // Five catalogue sites in three regions: home waters, Bali and the Maldives.
    const char *wished[]
        = {"cat-zeelandbrug", "cat-den-osse", "cat-tulamben-liberty", "cat-penida-manta", "cat-maaya-thila"};
    // Starts 30 days (2,592,000 seconds) back and moves on an hour per site, so the board, which
    // sorts by created_at, shows the sites in the order of the array. Equal times would fall back
    // to the random ids.
    std::int64_t at = server.now() - 30 * 24 * 3600;
    for (const char *site : wished) {
        // OR IGNORE passes over a site the user already wishes for, leaving that entry as it is.
        server.db.run("INSERT OR IGNORE INTO horizon(id, user_id, site_id, created_at) VALUES (?, ?, ?, ?)",
            {randomUuid(), userId, std::string(site), at});
        at += 3600;
    }
}

// Has a marker of its own, so it also runs for a user whose wish list was seeded earlier.
void seedDemoHorizonTrip(Server::Impl &server, const std::string &userId)
{
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_horizon_trip_seeded:" + userId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    // Written before the sites are looked up: a site missing at this moment is not filed by a
    // later call.
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    // A trip back to Raja Ampat, filing the diver's own sites there.
    const std::string trip = randomUuid();
    server.db.run("INSERT INTO horizon_trips(id, user_id, title, season_note, target_year, sort, created_at) "
                  "VALUES (?, ?, 'Raja Ampat 2026', 'October to April', 2026, 0, ?)",
        {trip, userId, server.now()});
    std::int64_t at = server.now() - 7 * 24 * 3600;
    for (const char *name : {"Cape Kri", "Manta Sandy"}) {
        // Names need not be unique among a diver's sites, so the oldest one with the name is
        // taken.
        const auto site
            = server.db.one("SELECT id FROM sites WHERE owner_id = ? AND name = ? ORDER BY created_at LIMIT 1",
                {userId, std::string(name)});
        if (!site)
            continue;
        // Insert and update work as a pair. If the site is already wished, the insert is ignored
        // and the update below files the existing entry under the trip; if not, the insert has
        // done it all.
        server.db.run("INSERT OR IGNORE INTO horizon(id, user_id, site_id, trip_id, created_at) VALUES (?, ?, ?, ?, ?)",
            {randomUuid(), userId, site->text(0), trip, at});
        server.db.run(
            "UPDATE horizon SET trip_id = ? WHERE user_id = ? AND site_id = ?", {trip, userId, site->text(0)});
        at += 3600;
    }
}

// The tables are set up first, since the handlers registered after it query them.
void registerHorizonRoutes(Server::Impl &s)
{
    migrateHorizon(s);

    // Every change answers the whole new board.
    s.route("POST", "/me/horizon/sites", userRoute(Body::Json, [](const UserRequest &r) {
        std::optional<std::string> site;
        std::optional<std::string> trip;
        // The || stops at the first failure, which has already been answered, so a request with
        // two bad members gets one 422.
        if (!optText(r.ctx, r.body, "site_id", site) || !optText(r.ctx, r.body, "trip_id", trip))
            return;
        if (!site) {
            r.ctx.error(422, "site_id is required");
            return;
        }
        const json::value *priority = r.body.if_contains("priority");
        if (trip && !ownEntry(r.server, r.ctx, "horizon_trips", r.user, *trip))
            return;
        // A site can be wished when it is in the catalogue or belongs to this diver; another
        // diver's site is answered as not found.
        const bool known = r.server.db.one("SELECT 1 FROM catalog_sites WHERE id = ?", {*site})
            || r.server.db.one("SELECT 1 FROM sites WHERE id = ? AND owner_id = ?", {*site, r.user});
        if (!known) {
            r.ctx.error(404, "Site not found");
            return;
        }
        // Decides between insert and update, and between 201 and 200 in the answer.
        const bool created
            = !r.server.db.one("SELECT 1 FROM horizon WHERE user_id = ? AND site_id = ?", {r.user, *site});
        if (!created && trip) {
            // Wished already: added to the trip, it is filed there.
            r.server.db.run("UPDATE horizon SET trip_id = ? WHERE user_id = ? AND site_id = ?", {*trip, r.user, *site});
        }
        if (created) {
            // Priority is written on this path alone, so wishing for a site again does not change
            // it. A priority that is no boolean is stored as 0 rather than refused.
            r.server.db.run("INSERT INTO horizon(id, user_id, site_id, trip_id, priority, created_at) VALUES (?, ?, "
                            "?, ?, ?, ?)",
                {randomUuid(), r.user, *site, trip ? DbValue(*trip) : DbValue(nullptr),
                    std::int64_t(priority && priority->is_bool() && priority->get_bool() ? 1 : 0), r.server.now()});
        }
        r.ctx.json(created ? 201 : 200, horizonBoard(r.server, r.user));
    }));

    s.route("PATCH", "/me/horizon/sites/:entry", userRoute(Body::Json, [](const UserRequest &r) {
        std::optional<std::string> trip;
        if (!optText(r.ctx, r.body, "trip_id", trip))
            return;
        const std::string &entry = r.ctx.params["entry"];
        if (!ownEntry(r.server, r.ctx, "horizon", r.user, entry))
            return;
        // A trip_id wins over clear_trip when both are sent. With neither, nothing changes and the
        // board is still answered.
        if (trip) {
            if (!ownEntry(r.server, r.ctx, "horizon_trips", r.user, *trip))
                return;
            // Filtering by id alone is enough here because ownEntry has tied both the entry and
            // the trip to the user.
            r.server.db.run("UPDATE horizon SET trip_id = ? WHERE id = ?", {*trip, entry});
        } else if (flag(r.body, "clear_trip")) {
            r.server.db.run("UPDATE horizon SET trip_id = NULL WHERE id = ?", {entry});
        }
        r.ctx.json(200, horizonBoard(r.server, r.user));
    }));

    s.route("DELETE", "/me/horizon/sites/:entry", userRoute(Body::None, [](const UserRequest &r) {
        const std::string &entry = r.ctx.params["entry"];
        if (!ownEntry(r.server, r.ctx, "horizon", r.user, entry))
            return;
        r.server.db.run("DELETE FROM horizon WHERE id = ?", {entry});
        r.ctx.json(200, horizonBoard(r.server, r.user));
    }));

    s.route("POST", "/me/horizon/trips", userRoute(Body::Json, [](const UserRequest &r) {
        std::optional<std::string> title;
        if (!optText(r.ctx, r.body, "title", title))
            return;
        if (!title) {
            r.ctx.error(422, "title is required");
            return;
        }
        // A new trip goes to the end: sorts 0 and 2 give 3, and a diver without trips gets -1 + 1
        // = 0.
        const auto last
            = r.server.db.one("SELECT COALESCE(MAX(sort), -1) FROM horizon_trips WHERE user_id = ?", {r.user});
        r.server.db.run("INSERT INTO horizon_trips(id, user_id, title, sort, created_at) VALUES (?, ?, ?, ?, ?)",
            {randomUuid(), r.user, *title, (last ? last->integer(0) : -1) + 1, r.server.now()});
        r.ctx.json(201, horizonBoard(r.server, r.user));
    }));

    s.route("PATCH", "/me/horizon/trips/:trip", userRoute(Body::Json, [](const UserRequest &r) {
        std::optional<std::string> op;
        if (!optText(r.ctx, r.body, "operator_id", op))
            return;
        const std::string &trip = r.ctx.params["trip"];
        if (!ownEntry(r.server, r.ctx, "horizon_trips", r.user, trip))
            return;
        // The id is stored without a lookup in operator_directory; one the directory lacks is
        // answered with its operator_id and a null operator_name.
        if (op)
            r.server.db.run("UPDATE horizon_trips SET operator_id = ? WHERE id = ?", {*op, trip});
        else if (flag(r.body, "clear_operator"))
            r.server.db.run("UPDATE horizon_trips SET operator_id = NULL WHERE id = ?", {trip});
        r.ctx.json(200, horizonBoard(r.server, r.user));
    }));

    s.route("DELETE", "/me/horizon/trips/:trip", userRoute(Body::None, [](const UserRequest &r) {
        const std::string &trip = r.ctx.params["trip"];
        if (!ownEntry(r.server, r.ctx, "horizon_trips", r.user, trip))
            return;
        // The sites stay wished, filed under no trip.
        r.server.db.run("UPDATE horizon SET trip_id = NULL WHERE trip_id = ? AND user_id = ?", {trip, r.user});
        // Comes after the entries are released, because no constraint of the schema would clear
        // their trip_id.
        r.server.db.run("DELETE FROM horizon_trips WHERE id = ?", {trip});
        r.ctx.json(200, horizonBoard(r.server, r.user));
    }));

    s.route("GET", "/me/horizon",
        userRoute(Body::None, [](const UserRequest &r) { r.ctx.json(200, horizonBoard(r.server, r.user)); }));
}

} // namespace localapi
