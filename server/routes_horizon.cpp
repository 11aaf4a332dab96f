// The diver's wish list ("horizon"): sites the diver wants to dive, each an
// entry of its own that names a catalogue site or one of the diver's sites.

#include "crypto.h"
#include "server_internal.h"

namespace localapi {

namespace {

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
)SQL");
}

json::value textOrNull(const DbRow &row, size_t i)
{
    return row.isNull(i) ? json::value(nullptr) : json::value(row.text(i));
}

json::value realOrNull(const DbRow &row, size_t i)
{
    return row.isNull(i) ? json::value(nullptr) : json::value(row.real(i));
}

// The board of user: the wished sites in the order they were added, with
// what the catalogue (or the diver's own site) says of each.
json::object horizonBoard(Server::Impl &server, const std::string &user)
{
    json::array sites;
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
        o["priority"] = row.integer(5) != 0;
        o["dived"] = row.integer(12) != 0;
        o["country_code"] = textOrNull(row, 6);
        o["region"] = textOrNull(row, 7);
        o["latitude"] = realOrNull(row, 8);
        o["longitude"] = realOrNull(row, 9);
        o["photo_url"] = textOrNull(row, 10);
        o["water_type"] = row.isNull(11) ? json::value("salt") : json::value(row.text(11));
        o["max_depth_m"] = nullptr;
        sites.emplace_back(std::move(o));
    }
    return {{"trips", json::array()}, {"sites", std::move(sites)}};
}

} // namespace

void seedDemoHorizon(Server::Impl &server, const std::string &userId)
{
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_horizon_seeded:" + userId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    // Five catalogue sites in three regions: home waters, Bali and the Maldives.
    const char *wished[]
        = {"cat-zeelandbrug", "cat-den-osse", "cat-tulamben-liberty", "cat-penida-manta", "cat-maaya-thila"};
    std::int64_t at = server.now() - 30 * 24 * 3600;
    for (const char *site : wished) {
        server.db.run("INSERT OR IGNORE INTO horizon(id, user_id, site_id, created_at) VALUES (?, ?, ?, ?)",
            {randomUuid(), userId, std::string(site), at});
        at += 3600;
    }
}

void registerHorizonRoutes(Server::Impl &s)
{
    migrateHorizon(s);

    s.route("GET", "/me/horizon", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::lock_guard lock(server.db.mutex());
        ctx.json(200, horizonBoard(server, *user));
    });
}

} // namespace localapi
