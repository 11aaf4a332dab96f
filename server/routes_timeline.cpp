// The activity feed of the globe's timeline: cards composed for the signed-in
// diver from the dives buddies share with them, the hearts buddies give to
// their dives, the news of followed sources and events at sites. Suggested
// news sources are kept as "pending" for a person to review; nothing fetches
// them.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <cctype>

namespace localapi {

namespace {

// Registration creates the two tables, seeds the news and installs three routes. A feed request
// runs feedOf, which appends three groups of cards to one array: shared dives, hearts, then the
// rows of timeline_feed. Both dive groups select kDiveColumns plus one column of their own, so
// diveCard can fill the common members by index and feedOf adds or replaces the rest. A suggestion
// goes the other way: its address must pass publicHttpsHost and is then stored for its user. The
// tables must exist before seedNews runs.
void migrateTimeline(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS timeline_feed (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL DEFAULT '',
  source TEXT NOT NULL DEFAULT '',
  url TEXT,
  image TEXT,
  site_id TEXT,
  lat REAL,
  lon REAL,
  at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS timeline_suggestions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  url TEXT NOT NULL,
  name TEXT,
  country_code TEXT,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
)SQL");
}

struct NewsSeed
{
    // The row's primary key, fixed here so that seedNews can run at every start without adding a
    // second copy.
    const char *id;
    const char *kind;
    const char *title;
    const char *body;
    const char *source;
    const char *url;
    const char *image; // a picture this server serves, or none
    const char *siteId;
    // Stored when siteId is set. Without a site the columns stay NULL, so the 0, 0 of the news
    // entries never becomes a position.
    double lat;
    double lon;
    int daysAgo;
};

// Notices every diver sees: followed sources' news and one site event.
constexpr NewsSeed kNews[] = {
    {"news-manta-count", "news", "Record manta count off Nusa Penida", "", "Ocean Watch",
        "https://www.example.org/news/manta-count", "manta", nullptr, 0, 0, 2},
    {"news-reef-check", "news", "Reef Check results for the North Sea", "", "North Sea Divers Journal",
        "https://www.example.org/news/reef-check", "reef", nullptr, 0, 0, 5},
    {"wiki-raja-ampat", "wikipedia", "Raja Ampat Islands", "", "Wikipedia",
        "https://en.wikipedia.org/wiki/Raja_Ampat_Islands", nullptr, nullptr, 0, 0, 9},
    {"site-zeelandbrug-board", "site_board", "Zeelandbrug: visibility 4 m this weekend",
        "Slack water at 14:20, bring a torch.", "Zeelandbrug", nullptr, nullptr, "cat-zeelandbrug", 51.63, 3.87, 1},
};

void seedNews(Server::Impl &server)
{
    const std::int64_t now = server.now();
    for (const NewsSeed &news : kNews) {
        // OR IGNORE keeps a row whose id is already there, so a restart leaves its first date in
        // place and an edited entry of kNews does not reach a database that holds the id. The days
        // are widened to 64 bits before multiplying: daysAgo 2 gives now minus 172800 seconds.
        server.db.run("INSERT OR IGNORE INTO timeline_feed(id, kind, title, body, source, url, image, site_id, lat, "
                      "lon, at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {std::string(news.id), std::string(news.kind), std::string(news.title), std::string(news.body),
                std::string(news.source), news.url ? DbValue(std::string(news.url)) : DbValue(nullptr),
                news.image ? DbValue(std::string(news.image)) : DbValue(nullptr),
                news.siteId ? DbValue(std::string(news.siteId)) : DbValue(nullptr),
                news.siteId ? DbValue(news.lat) : DbValue(nullptr), news.siteId ? DbValue(news.lon) : DbValue(nullptr),
                now - std::int64_t(news.daysAgo) * 24 * 3600});
    }
}

std::string logLevelOf(const std::string &body)
{
    // With ec, parse reports bad JSON there instead of throwing, so a damaged body yields "basic"
    // and does not end the whole feed.
    boost::system::error_code ec;
    const json::value parsed = json::parse(body, ec);
    if (ec || !parsed.is_object())
        return "basic";
    const json::value *level = parsed.get_object().if_contains("log_level");
    return level && level->is_string() ? std::string(level->get_string()) : std::string("basic");
}

// A card about a dive: where, when, its hearts and its profile.
json::object diveCard(
    Server::Impl &server, const std::string &user, const DbRow &dive, const std::string &id, const std::string &kind)
{
    // dive: id, owner, body, number, started_ms, site_id, has_profile, site name, lat, lon
    const std::string diveId = dive.text(0);
    // The indexes below follow the order of kDiveColumns, so the two must change together.
    json::object card;
    card["id"] = id;
    card["kind"] = kind;
    // started_ms is in milliseconds and is cut to seconds: 1700000000000 becomes 1700000000.
    // feedOf replaces this value on both kinds of dive card.
    card["at"] = isoInstant(dive.integer(4) / 1000);
    card["dive_id"] = diveId;
    card["site_id"] = textOrNull(dive, 5);
    if (!dive.isNull(8) && !dive.isNull(9)) {
        card["lat"] = dive.real(8);
        card["lon"] = dive.real(9);
    }
    // SUM(user_id = ?) adds 1 for the user's own heart and 0 for another's; over no rows it is
    // NULL, hence the COALESCE. Three hearts, one of them the user's, give 3 and 1. The user is
    // bound first because that placeholder comes first.
    const auto hearts = server.db.one(
        "SELECT COUNT(*), COALESCE(SUM(user_id = ?), 0) FROM dive_hearts WHERE dive_id = ?", {user, diveId});
    card["heart_count"] = hearts ? hearts->integer(0) : 0;
    card["hearted"] = hearts && hearts->integer(1) > 0;
    card["has_profile"] = dive.integer(6) != 0;
    card["log_level"] = logLevelOf(dive.text(2));
    return card;
}

// Indexes 0 to 9 of a dive row; feedOf appends its own column as 10. A value from sites wins over
// the one from catalog_sites, column by column.
const char *kDiveColumns = "d.id, d.owner_id, d.body, d.number, d.started_ms, d.site_id, d.has_profile, "
                           "COALESCE(s.name, c.name), COALESCE(s.latitude, c.lat), COALESCE(s.longitude, c.lon) ";
// Left joins keep a dive whose site_id is NULL or matches neither table. The space at the end
// separates the text from the WHERE that feedOf adds.
const char *kDiveJoins = "LEFT JOIN sites s ON s.id = d.site_id LEFT JOIN catalog_sites c ON c.id = d.site_id ";

// The person behind user id as user knows them: the name and avatar of their
// buddy record, else their display name.
std::pair<std::string, std::optional<std::string>> personOf(
    Server::Impl &server, const std::string &user, const std::string &person)
{
    // When several buddy records link to the same person, the oldest one gives the name, so the
    // choice does not change as records are added.
    if (const auto buddy = server.db.one("SELECT name, avatar_media_id FROM buddies WHERE owner_id = ? AND "
                                         "linked_user_id = ? ORDER BY created_at LIMIT 1",
            {user, person}))
        return {buddy->text(0), buddy->isNull(1) ? std::nullopt : std::optional(buddy->text(1))};
    // The email stands in when display_name is NULL, and an id without a users row gives an empty
    // name.
    const auto row = server.db.one("SELECT COALESCE(display_name, email) FROM users WHERE id = ?", {person});
    return {row ? row->text(0) : std::string(), std::nullopt};
}

// The groups follow one another in a fixed order, each sorted by its own query, and the array is
// not sorted again across them. At most 12 shared dives and 6 hearts are taken, while
// timeline_feed is read whole.
json::array feedOf(Server::Impl &server, const std::string &user, const std::string &base)
{
    json::array feed;
    // Dives buddies share with the diver.
    for (const DbRow &dive : server.db.query(std::string("SELECT ") + kDiveColumns
                 + ", sh.created_at FROM shares sh JOIN dives d ON "
                   "sh.kind = 'dive' AND d.id = sh.target_id AND d.owner_id = "
                   "sh.owner_id "
                 + kDiveJoins + "WHERE sh.grantee_id = ? ORDER BY d.started_ms DESC LIMIT 12",
             {user})) {
        json::object card = diveCard(server, user, dive, "shared-" + dive.text(0), "buddy_dive");
        const auto [name, avatar] = personOf(server, user, dive.text(1));
        card["title"] = dive.isNull(7) ? std::string("Dive") : dive.text(7);
        card["body"] = "#" + std::to_string(dive.integer(3));
        card["source"] = name;
        card["avatar_media_id"] = avatar ? json::value(*avatar) : json::value(nullptr);
        // The event is the sharing: it happened when the buddy shared the dive.
        card["at"] = isoInstant(dive.integer(10));
        feed.emplace_back(std::move(card));
    }
    // Hearts buddies gave to the diver's own dives.
    for (const DbRow &dive : server.db.query(std::string("SELECT ") + kDiveColumns
                 + ", h.user_id FROM dive_hearts h "
                   "JOIN dives d ON d.id = h.dive_id "
                 + kDiveJoins + "WHERE d.owner_id = ? AND h.user_id <> ? ORDER BY d.started_ms DESC LIMIT 6",
             {user, user})) {
        // The id carries the giver as well as the dive, so hearts from two buddies on one dive
        // make two distinct cards.
        json::object card = diveCard(server, user, dive, "heart-" + dive.text(10) + "-" + dive.text(0), "platform");
        const auto [name, avatar] = personOf(server, user, dive.text(10));
        const std::string site = dive.isNull(7) ? std::string("Dive") : dive.text(7);
        card["title"] = name + " gave your dive at " + site + " a heart";
        card["body"] = site;
        card["source"] = name;
        // The query reads no time for the heart, so the card is dated one day after the dive's
        // start: 1700000000 becomes 1700086400.
        card["at"] = isoInstant(dive.integer(4) / 1000 + 24 * 3600);
        feed.emplace_back(std::move(card));
    }
    // News of followed sources and site events.
    for (const DbRow &row : server.db.query("SELECT id, kind, title, body, source, url, image, site_id, lat, lon, at "
                                            "FROM timeline_feed ORDER BY at DESC")) {
        json::object card;
        card["id"] = row.text(0);
        card["kind"] = row.text(1);
        card["title"] = row.text(2);
        card["body"] = row.text(3);
        card["source"] = row.text(4);
        card["url"] = textOrNull(row, 5);
        // The stored name gets its ending here: manta becomes /timeline/images/manta.png, the name
        // the picture route compares with.
        card["image_url"]
            = row.isNull(6) ? json::value(nullptr) : json::value(base + "/timeline/images/" + row.text(6) + ".png");
        card["site_id"] = textOrNull(row, 7);
        if (!row.isNull(8) && !row.isNull(9)) {
            card["lat"] = row.real(8);
            card["lon"] = row.real(9);
        }
        card["at"] = isoInstant(row.integer(10));
        feed.emplace_back(std::move(card));
    }
    return feed;
}

// The host must not be empty, since its first character is read. It is taken by value because it
// is lowercased in place.
bool privateHost(std::string host)
{
    // tolower needs a value in the range of unsigned char; the parameter type keeps a byte above
    // 127 from arriving as a negative number.
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (host == "localhost" || host.ends_with(".localhost") || host.ends_with(".local") || host.ends_with(".internal")
        || host.front() == '[')
        return true;
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4)
        return a == 0 || a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31)
            || (a == 192 && b == 168) || (a == 100 && b >= 64 && b <= 127);
    return false;
}

// The host of an https address that may be fetched from outside; empty when
// the address is anything else.
std::string publicHttpsHost(const std::string &url)
{
    const std::string scheme = "https://";
    if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0)
        return {};
    std::string authority = url.substr(scheme.size(), url.find_first_of("/?#", scheme.size()) - scheme.size());
    if (authority.find('@') != std::string::npos || authority.find_first_of(" \t\r\n") != std::string::npos)
        return {};
    if (authority.front() != '[') {
        // The port is not part of the host: example.org:8443 becomes example.org.
        if (const size_t colon = authority.find(':'); colon != std::string::npos)
            authority.resize(colon);
    }
    if (authority.empty() || privateHost(authority))
        return {};
    return authority;
}

} // namespace

void registerTimelineRoutes(Server::Impl &s)
{
    migrateTimeline(s);
    seedNews(s);

    s.route("GET", "/me/timeline/feed", userRoute(Body::None, [](const UserRequest &r) {
        // Pictures come from this r.server, at the address the client used.
        const std::string host = r.ctx.raw.get_header_value("Host");
        const std::string base
            = "http://" + (host.empty() ? "127.0.0.1:" + std::to_string(r.server.boundPort.load()) : host);
        r.ctx.json(200, feedOf(r.server, r.user, base));
    }));

    // The news pictures: plain images anyone may load, no token needed.
    s.route("GET", "/timeline/images/:name", [](Server::Impl &, Ctx &ctx) {
        const std::string &name = ctx.params["name"];
        // 0 marks an unknown name, so a picture added here needs another colour value. The name is
        // compared and never becomes a path.
        const std::uint32_t colour = name == "manta.png" ? 0x1E6091 : name == "reef.png" ? 0x2A9D8F : 0;
        if (!colour) {
            ctx.error(404, "Not found");
            return;
        }
        ctx.status = 200;
        ctx.contentType = "image/png";
        ctx.body = avatarPng(480, colour);
    });

    s.route("POST", "/me/timeline/suggestions", userRoute(Body::Json, [](const UserRequest &r) {
        // Treats a missing member, a value that is not a text and an empty text alike. For url
        // that leads to the 422; for name and country_code it means NULL is stored without an
        // error.
        const auto text = [&](const char *key) -> std::optional<std::string> {
            const json::value *v = r.body.if_contains(key);
            if (!v || !v->is_string() || v->get_string().empty())
                return std::nullopt;
            return std::string(v->get_string());
        };
        const std::optional<std::string> url = text("url");
        if (!url || publicHttpsHost(*url).empty()) {
            r.ctx.error(422, "Only https addresses outside internal networks");
            return;
        }
        const std::optional<std::string> name = text("name");
        const std::optional<std::string> country = text("country_code");
        const std::string id = randomUuid();
        // The address is stored whole, not just the host that was checked. The reply is built from
        // the same locals and not read back, so a new column needs its own member there.
        r.server.db.run("INSERT INTO timeline_suggestions(id, user_id, url, name, country_code, status, created_at) "
                        "VALUES (?, ?, ?, ?, ?, 'pending', ?)",
            {id, r.user, *url, name ? DbValue(*name) : DbValue(nullptr), country ? DbValue(*country) : DbValue(nullptr),
                r.server.now()});
        r.ctx.json(201,
            json::object{{"id", id}, {"url", *url}, {"status", "pending"},
                {"name", name ? json::value(*name) : json::value(nullptr)},
                {"country_code", country ? json::value(*country) : json::value(nullptr)}, {"note", nullptr}});
    }));
}

} // namespace localapi
