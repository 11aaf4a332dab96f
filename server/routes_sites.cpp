// The diver's own dive sites: GET /sites/mine over the sites table, and the
// pickers' site search GET /sites?q= over the own sites and the shared site
// catalogue (seeded once per database with the globe search's tables).

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

namespace localapi {

namespace {

// Creates the table and its index when absent. Because of IF NOT EXISTS a repeated run changes
// nothing, but a column added to this text would not reach a database that already has the table.
// Only id, owner_id, name and created_at must be present; the other columns may be NULL, so the
// readers below have to allow for that.
void migrateSites(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS sites (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  country_code TEXT,
  region TEXT,
  water_type TEXT,
  altitude_class TEXT,
  latitude REAL,
  longitude REAL,
  catalog_suggest_status TEXT,
  photo_url TEXT,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sites_owner ON sites(owner_id, name);
)SQL");
}

} // namespace

// Gives a user a starting set of sites. The rows go in one by one with fresh random ids, so
// nothing in the table itself would stop a second set; the check at the top does.
void seedDemoSites(Server::Impl &server, const std::string &userId)
{
    // One site of any kind is enough to skip the seeding, including one the user typed in.
    if (server.db.one("SELECT 1 FROM sites WHERE owner_id = ? LIMIT 1", {userId}))
        return;
    struct Seed
    {
        const char *name;
        const char *country;
        const char *region;
        const char *water;
        double latitude;
        double longitude;
    };
    // Real places, so the globe and the pickers show something true.
    const Seed seeds[] = {
        {"Blue Hole Dahab", "EG", "South Sinai", "salt", 28.5720, 34.5370},
        {"Ras Mohammed – Shark Reef", "EG", "South Sinai", "salt", 27.7330, 34.2540},
        {"SS Thistlegorm", "EG", "Red Sea", "salt", 27.8140, 33.9210},
        {"Zeelandbrug", "NL", "Oosterschelde", "salt", 51.6280, 3.9180},
        {"Vinkeveense Plassen", "NL", "Utrecht", "fresh", 52.2290, 4.9520},
        {"Silfra", "IS", "Þingvellir", "fresh", 64.2560, -21.1180},
        {"Blue Corner", "PW", "Koror", "salt", 7.1340, 134.2200},
        {"Barracuda Point", "MY", "Sipadan", "salt", 4.1170, 118.6280},
    };
    // Times here are in seconds. The first site is dated 400 days back and the loop moves 30 days
    // forward per site, so the eighth lands 400 - 7 * 30 = 190 days back and none lies in the
    // future.
    std::int64_t created = server.now() - 400 * 24 * 3600;
    for (const Seed &seed : seeds) {
        // altitude_class is not in the column list and so stays NULL for these rows.
        server.db.run("INSERT INTO sites(id, owner_id, name, country_code, region, water_type, latitude, longitude, "
                      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {randomUuid(), userId, std::string(seed.name), std::string(seed.country), std::string(seed.region),
                std::string(seed.water), seed.latitude, seed.longitude, created});
        created += 30 * 24 * 3600;
    }
}

// The most hits one site search answers: the diver's own sites come first,
// the catalogue fills what is left.
constexpr std::int64_t kSiteSearchLimit = 50;

// Creates the table before adding the routes, since the handlers query it without checking that it
// exists.
void registerSiteRoutes(Server::Impl &s)
{
    migrateSites(s);

    // "q" matches the name, region or country code, without regard to case
    // (an empty "q" matches everything).
    // A site the diver typed in the dive editor: 201 with id, name and position.
    s.route("POST", "/sites", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        // The name is trimmed before the test, so a name of blanks is refused like an empty one,
        // and the trimmed form is what gets stored.
        const std::string name = trimmed(memberText(*body, "name"));
        if (name.empty()) {
            ctx.error(422, "name is required");
            return;
        }
        // Turns a text that is empty after trimming into NULL, so the column holds either real
        // text or NULL and not an empty string. The return type is spelled out because the two
        // returns differ in type.
        const auto textOf = [&body](const char *key) -> DbValue {
            const std::string text = trimmed(memberText(*body, key));
            if (text.empty())
                return nullptr;
            return text;
        };
        // Reads a coordinate within -limit to limit, both ends included. A missing, non-numeric or
        // out-of-range value gives nullopt instead of an error, so the site is still created
        // without it.
        const auto degrees = [&body](const char *key, double limit) -> std::optional<double> {
            const json::value *v = body->if_contains(key);
            if (!v || !v->is_number())
                return std::nullopt;
            const double d = v->to_number<double>();
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // rejected too.
            if (!(d >= -limit && d <= limit))
                return std::nullopt;
            return d;
        };
        // The two are judged apart: latitude 95 with longitude 30 stores NULL and 30.
        const std::optional<double> lat = degrees("latitude", 90);
        const std::optional<double> lon = degrees("longitude", 180);
        const std::string id = randomUuid();
        server.db.run("INSERT INTO sites(id, owner_id, name, country_code, region, water_type, altitude_class, "
                      "latitude, longitude, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, *user, name, textOf("country_code"), textOf("region"), textOf("water_type"), textOf("altitude_class"),
                lat ? DbValue(*lat) : DbValue(nullptr), lon ? DbValue(*lon) : DbValue(nullptr), server.now()});
        // Answers with the values as stored, so a client can see from a null that its coordinate
        // was dropped.
        json::object answer{{"id", id}, {"name", name}};
        answer["latitude"] = lat ? json::value(*lat) : json::value(nullptr);
        answer["longitude"] = lon ? json::value(*lon) : json::value(nullptr);
        ctx.json(201, answer);
    });

    // Runs up to two queries, own sites and then catalogue, and joins the results into one list
    // without merging a site that appears in both.
    s.route("GET", "/sites", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string q = trimmed(ctx.query("q"));
        // Shared by both queries, so both tables need the columns name, region and country_code.
        // It holds four placeholders, hence q is bound four times in a row. instr looks for plain
        // text, so % and _ in q are not wildcards. Name and region match on a part, the country
        // code only as a whole: "eg" finds EG, "e" does not by that test.
        const char *match = "(? = '' OR instr(lower(name), lower(?)) > 0 OR instr(lower(coalesce(region, '')), "
                            "lower(?)) > 0 OR lower(coalesce(country_code, '')) = lower(?))";
        json::array items;
        // The id breaks ties between equal names, which keeps the order, and the cut at the limit,
        // the same from call to call.
        for (const DbRow &row : server.db.query(std::string("SELECT id, name, country_code, region, water_type, "
                                                            "altitude_class, latitude, longitude FROM sites WHERE "
                                                            "owner_id = ? AND ")
                     + match + " ORDER BY name COLLATE NOCASE, id LIMIT ?",
                 {*user, q, q, q, q, kSiteSearchLimit})) {
            json::object site;
            site["id"] = row.text(0);
            site["name"] = row.text(1);
            site["source"] = "own";
            site["country_code"] = textOrNull(row, 2);
            site["region"] = textOrNull(row, 3);
            site["water_type"] = textOrNull(row, 4);
            site["altitude_class"] = textOrNull(row, 5);
            site["latitude"] = realOrNull(row, 6);
            site["longitude"] = realOrNull(row, 7);
            items.push_back(std::move(site));
        }
        // With 12 own hits the catalogue may add 38; with 50 it is not queried at all.
        const std::int64_t left = kSiteSearchLimit - std::int64_t(items.size());
        if (left > 0) {
            for (const DbRow &row : server.db.query(
                     std::string("SELECT id, name, country_code, region, source, lat, lon FROM catalog_sites WHERE ")
                         + match + " ORDER BY name COLLATE NOCASE, id LIMIT ?",
                     {q, q, q, q, left})) {
                json::object site;
                site["id"] = row.text(0);
                site["name"] = row.text(1);
                site["source"] = "catalog";
                // The catalogue's own entries name no outside source.
                site["external_source"] = row.text(4) == "catalog" ? json::value(nullptr) : json::value(row.text(4));
                site["country_code"] = textOrNull(row, 2);
                site["region"] = textOrNull(row, 3);
                // The catalogue query selects neither of these two, but the keys are still sent so
                // that a client finds them on both kinds of item.
                site["water_type"] = nullptr;
                site["altitude_class"] = nullptr;
                site["latitude"] = row.real(5);
                site["longitude"] = row.real(6);
                items.push_back(std::move(site));
            }
        }
        ctx.json(200, json::object{{"items", std::move(items)}});
    });

    s.route("GET", "/sites/mine", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        json::array items;
        // Unlike the search, this list has no limit. The two subqueries count the dives and find
        // the latest one per site; they also compare the owner, so another user's dives with the
        // same site_id do not count. A site without dives still appears, with count 0 and a NULL
        // maximum. The numbers passed to row below follow this column order.
        for (const DbRow &row : server.db.query(
                 "SELECT s.id, s.name, s.country_code, s.region, s.water_type, s.altitude_class, s.latitude, "
                 "s.longitude, (SELECT COUNT(*) FROM dives d WHERE d.owner_id = s.owner_id AND d.site_id = s.id), "
                 "(SELECT MAX(d.started_ms) FROM dives d WHERE d.owner_id = s.owner_id AND d.site_id = s.id), "
                 "s.created_at, s.catalog_suggest_status, s.photo_url FROM sites s WHERE s.owner_id = ? "
                 "ORDER BY s.name COLLATE NOCASE, s.id",
                 {*user})) {
            json::object site;
            site["id"] = row.text(0);
            site["name"] = row.text(1);
            site["country_code"] = textOrNull(row, 2);
            site["region"] = textOrNull(row, 3);
            site["water_type"] = textOrNull(row, 4);
            site["altitude_class"] = textOrNull(row, 5);
            site["latitude"] = realOrNull(row, 6);
            site["longitude"] = realOrNull(row, 7);
            site["dive_count"] = row.integer(8);
            // started_ms is in milliseconds and isoInstant is given seconds, so 1700000000999
            // becomes 1700000000. created_at below is already in seconds and is passed on
            // undivided.
            site["last_dived_at"]
                = row.isNull(9) ? json::value(nullptr) : json::value(isoInstant(row.integer(9) / 1000));
            site["created_at"] = isoInstant(row.integer(10));
            site["catalog_suggest_status"] = textOrNull(row, 11);
            site["photo_url"] = textOrNull(row, 12);
            items.push_back(std::move(site));
        }
        ctx.json(200, json::object{{"items", std::move(items)}});
    });
}

} // namespace localapi
