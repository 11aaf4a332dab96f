// Dive groups: the viewer's groups and discovery, a group's card, joining,
// leaving, invitations and requests, members, events with replies, news and
// discussions with reactions and comments. Every route checks the viewer's
// rights itself: a private group exists only for its members, admins run
// the group, and nothing changes in a frozen group.

#include "crypto.h"
#include "group_rules.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <set>

namespace localapi {

namespace {

// The member cap of a group.
constexpr std::int64_t kGroupMemberCap = 250;

// The modules a group shows when it has stored no list of its own, in this order; see modulesOf.
const char *const kModules[] = {"members", "events", "news", "discussions", "about"};

// Brings the group tables to the form the routes expect and can run at each start. The parent
// tables are created before those that refer to them, and the later columns are added last, since
// they need the tables to exist.
void migrateGroups(Server::Impl &server)
{
    // The paired primary keys carry rules used below: one membership per diver and group, one
    // reply per diver and event, one reaction per diver and post. The ON CONFLICT clauses of the
    // routes name these pairs and would fail without them. The cascades take effect where SQLite
    // enforces foreign keys.
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS dive_groups (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  tagline TEXT NOT NULL DEFAULT '',
  region TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS dive_group_members (
  group_id TEXT NOT NULL REFERENCES dive_groups(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  membership TEXT NOT NULL DEFAULT 'active',
  PRIMARY KEY (group_id, user_id)
);
CREATE TABLE IF NOT EXISTS group_events (
  id TEXT PRIMARY KEY,
  group_id TEXT NOT NULL REFERENCES dive_groups(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  body TEXT NOT NULL DEFAULT '',
  starts_at INTEGER NOT NULL,
  site_id TEXT,
  place_text TEXT NOT NULL DEFAULT '',
  latitude REAL,
  longitude REAL,
  cover_media_id TEXT,
  created_by TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS group_events_group ON group_events(group_id);
CREATE TABLE IF NOT EXISTS group_event_rsvps (
  event_id TEXT NOT NULL REFERENCES group_events(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  status TEXT NOT NULL,
  PRIMARY KEY (event_id, user_id)
);
CREATE TABLE IF NOT EXISTS group_posts (
  id TEXT PRIMARY KEY,
  group_id TEXT NOT NULL REFERENCES dive_groups(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  body TEXT NOT NULL DEFAULT '',
  link_url TEXT NOT NULL DEFAULT '',
  cover_media_id TEXT,
  author_id TEXT NOT NULL,
  locked INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS group_posts_group ON group_posts(group_id, kind);
CREATE TABLE IF NOT EXISTS group_post_reactions (
  post_id TEXT NOT NULL REFERENCES group_posts(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (post_id, user_id)
);
CREATE TABLE IF NOT EXISTS group_comments (
  id TEXT PRIMARY KEY,
  post_id TEXT NOT NULL REFERENCES group_posts(id) ON DELETE CASCADE,
  author_id TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS group_comments_post ON group_comments(post_id);
)SQL");
    // Databases of earlier runs hold the groups without these columns.
    const auto addMissing = [&server](const char *table,
                                std::initializer_list<std::pair<const char *, const char *>> columns) {
        std::set<std::string> have;
        for (const DbRow &column : server.db.query(std::string("PRAGMA table_info(") + table + ")"))
            have.insert(column.text(1));
        // A NOT NULL column needs a default here, because SQLite cannot add one to an existing
        // table without it. Names and types are joined into the SQL, so they must stay literals.
        for (const auto &[name, type] : columns) {
            if (!have.count(name))
                server.db.execScript(std::string("ALTER TABLE ") + table + " ADD COLUMN " + name + " " + type + ";");
        }
    };
    // The CREATE TABLE above does not hold these columns, so a new database gets them here too.
    // Existing groups become private, by invitation and not frozen.
    addMissing("dive_groups",
        {{"visibility", "TEXT NOT NULL DEFAULT 'private'"}, {"join_mode", "TEXT NOT NULL DEFAULT 'invite'"},
            {"about", "TEXT"}, {"cover_media_id", "TEXT"}, {"frozen", "INTEGER NOT NULL DEFAULT 0"},
            {"modules", "TEXT"}, {"created_by", "TEXT"}});
    // Members stored before this column existed become plain members; none is made an admin.
    addMissing("dive_group_members", {{"role", "TEXT NOT NULL DEFAULT 'member'"}});
}

// A diver's row in a group. The role is "admin" or "member"; the status is "active", "invited",
// "requested" or "left" and comes from the column named membership.
struct Membership
{
    std::string role, status;
};

// Looks up the row whatever its status, so a result does not mean the diver is in the group: one
// who left or was only invited has a row too. Callers must look at the status.
std::optional<Membership> membershipOf(Server::Impl &server, const std::string &groupId, const std::string &user)
{
    const auto row = server.db.one(
        "SELECT role, membership FROM dive_group_members WHERE group_id = ? AND user_id = ?", {groupId, user});
    if (!row)
        return std::nullopt;
    return Membership{row->text(0), row->text(1)};
}

// What the routes need to know about a group to decide on rights, read once by visibleGroup. It is
// a snapshot: later writes in the same request do not change it.
struct GroupRow
{
    std::string id;
    bool isPublic = false;
    bool frozen = false;
    std::string joinMode;
    std::string name;
    // Empty when the viewer has no row at all; filled but not active for the invited, the
    // requesting and those who left.
    std::optional<Membership> viewer;

    bool active() const { return viewer && viewer->status == "active"; }
    // Being active is part of being an admin, so the role alone gives no rights.
    bool admin() const { return active() && viewer->role == "admin"; }
};

// The group as the viewer may see it: a private one only for its active,
// invited and requested members (and the invited see it to answer). None
// after a 404 answer.
std::optional<GroupRow> visibleGroup(Server::Impl &server, Ctx &ctx, const std::string &user)
{
    const std::string id = ctx.params["id"];
    const auto row = server.db.one("SELECT visibility, frozen, join_mode, name FROM dive_groups WHERE id = ?", {id});
    if (!row) {
        // The same answer as for a hidden group further down, so a viewer cannot tell a private
        // group from one that does not exist.
        ctx.error(404, "Not found");
        return std::nullopt;
    }
    GroupRow group{
        id, row->text(0) == "public", row->integer(1) != 0, row->text(2), row->text(3), membershipOf(server, id, user)};
    // "left" is missing on purpose of the rule: whoever leaves a private group no longer sees it.
    // A public group stays visible to all signed-in viewers.
    const bool member = group.viewer
        && (group.viewer->status == "active" || group.viewer->status == "invited"
            || group.viewer->status == "requested");
    if (!group.isPublic && !member) {
        ctx.error(404, "Not found");
        return std::nullopt;
    }
    return group;
}

// A write: 403 "group_frozen" in a frozen group.
bool writable(Ctx &ctx, const GroupRow &group)
{
    if (group.frozen) {
        ctx.error(403, "group_frozen");
        return false;
    }
    return true;
}

// Sends the 403 itself and returns false, so a route only has to return. The routes call
// visibleGroup first, then the check of rights, then writable; a stranger in a frozen group
// therefore hears about membership and not about the freeze.
bool requireActive(Ctx &ctx, const GroupRow &group)
{
    if (!group.active()) {
        ctx.error(403, "group_members_only");
        return false;
    }
    return true;
}

// Like requireActive, for what admins alone may do. An active member who is no admin gets
// "group_admins_only".
bool requireAdmin(Ctx &ctx, const GroupRow &group)
{
    if (!group.admin()) {
        ctx.error(403, "group_admins_only");
        return false;
    }
    return true;
}

// The number compared with the member cap. Invited and requesting divers do not count, which is
// why the cap is checked again when they are accepted. A COUNT always returns one row, so the
// result needs no test.
std::int64_t activeCount(Server::Impl &server, const std::string &groupId)
{
    return server.db
        .one("SELECT COUNT(*) FROM dive_group_members WHERE group_id = ? AND membership = 'active'", {groupId})
        ->integer(0);
}

// Returns the stored list when it is a JSON array, even an empty one. With nothing stored,
// unreadable text or another JSON type, all modules are reported as enabled.
json::array modulesOf(const std::optional<std::string> &stored)
{
    if (stored) {
        boost::system::error_code error;
        // Parsing with an error code reports bad text instead of throwing, so a damaged column
        // does not break the card.
        json::value value = json::parse(*stored, error);
        if (!error && value.is_array())
            return value.get_array();
    }
    json::array all;
    for (const char *id : kModules)
        all.emplace_back(json::object{{"id", id}, {"enabled", true}});
    return all;
}

// The whole card of a group as the viewer sees it.
json::object groupCard(Server::Impl &server, const std::string &groupId, const std::string &viewer)
{
    // The row is used without a test, so the group must exist. It does its own lookups but checks
    // no rights; routes call it after visibleGroup, after creating the group or with ids from a
    // filtered query.
    const auto row = server.db.one("SELECT id, name, tagline, region, visibility, join_mode, cover_media_id, about, "
                                   "frozen, modules FROM dive_groups WHERE id = ?",
        {groupId});
    json::object o;
    o["id"] = row->text(0);
    o["name"] = row->text(1);
    o["tagline"] = row->text(2);
    o["region"] = row->text(3);
    o["visibility"] = row->text(4);
    o["join_mode"] = row->text(5);
    o["avatar_media_id"] = nullptr;
    o["cover_media_id"] = orNull(row->optText(6));
    o["members_count"] = activeCount(server, groupId);
    // Counts events that start now or later, the same rule as the list of upcoming events below.
    // discussions_count has no such limit and covers all discussions.
    o["events_count"]
        = server.db
              .one("SELECT COUNT(*) FROM group_events WHERE group_id = ? AND starts_at >= ?", {groupId, server.now()})
              ->integer(0);
    o["discussions_count"]
        = server.db.one("SELECT COUNT(*) FROM group_posts WHERE group_id = ? AND kind = 'discussion'", {groupId})
              ->integer(0);
    // The viewer's row is sent with whatever status it has, so someone who left a public group
    // sees "left" and not null.
    const auto mine = membershipOf(server, groupId, viewer);
    o["viewer_status"] = mine ? json::value(mine->status) : json::value(nullptr);
    o["about"] = orNull(row->optText(7));
    json::array upcoming;
    // The three soonest events, so the first entry is the next one. events_count can be higher
    // than the length of this list.
    for (const DbRow &event : server.db.query("SELECT id, title, starts_at FROM group_events WHERE group_id = ? AND "
                                              "starts_at >= ? ORDER BY starts_at LIMIT 3",
             {groupId, server.now()}))
        upcoming.emplace_back(
            json::object{{"id", event.text(0)}, {"title", event.text(1)}, {"starts_at", isoInstant(event.integer(2))}});
    o["upcoming_events"] = std::move(upcoming);
    json::array news;
    // News go out as bare titles, while discussions below carry an id and a time as well.
    for (const DbRow &post : server.db.query("SELECT title FROM group_posts WHERE group_id = ? AND kind = 'news' "
                                             "ORDER BY created_at DESC LIMIT 3",
             {groupId}))
        news.emplace_back(post.text(0));
    o["news_titles"] = std::move(news);
    json::array discussions;
    for (const DbRow &post : server.db.query("SELECT id, title, created_at FROM group_posts WHERE group_id = ? AND "
                                             "kind = 'discussion' ORDER BY created_at DESC LIMIT 3",
             {groupId}))
        discussions.emplace_back(
            json::object{{"id", post.text(0)}, {"title", post.text(1)}, {"created_at", isoInstant(post.integer(2))}});
    o["discussion_titles"] = std::move(discussions);
    o["frozen"] = row->integer(8) != 0;
    o["modules"] = modulesOf(row->optText(9));
    if (mine) {
        json::object membership;
        membership["user_id"] = viewer;
        membership["role"] = mine->role;
        membership["status"] = mine->status;
        membership["display_name"] = displayName(server, viewer);
        o["membership"] = std::move(membership);
    } else {
        o["membership"] = nullptr;
    }
    return o;
}

// Builds one entry of the member list. The role and status come from the caller's row, while the
// name and picture are looked up for each member.
json::object memberObject(
    Server::Impl &server, const std::string &user, const std::string &role, const std::string &status)
{
    json::object o;
    o["user_id"] = user;
    o["role"] = role;
    o["status"] = status;
    o["display_name"] = displayName(server, user);
    const auto avatar = server.db.one("SELECT avatar_media_id FROM users WHERE id = ?", {user});
    // A missing user row and a user without a picture both give null.
    o["avatar_media_id"] = avatar ? orNull(avatar->optText(0)) : json::value(nullptr);
    return o;
}

// eventObject reads these by position, and the routes take the site from column 5 and the creator
// from column 10. Add new columns at the end.
const char *const kEventColumns = "id, group_id, title, body, starts_at, site_id, place_text, latitude, longitude, "
                                  "cover_media_id, created_by, created_at";

// Builds an event as the viewer sees it. The replies are queried here and are not part of the row,
// so a row read before a reply was saved still gives the current counts.
json::object eventObject(Server::Impl &server, const DbRow &row, const std::string &viewer)
{
    const std::string id = row.text(0);
    json::object o;
    o["id"] = id;
    o["group_id"] = row.text(1);
    o["title"] = row.text(2);
    o["body"] = row.text(3);
    o["starts_at"] = isoInstant(row.integer(4));
    o["ends_at"] = nullptr;
    o["site_id"] = orNull(row.optText(5));
    o["place_text"] = row.text(6);
    // Asks for NULL first, so an event without a position goes out with null and not with a
    // number. Each coordinate is tested on its own.
    o["latitude"] = row.isNull(7) ? json::value(nullptr) : json::value(row.real(7));
    o["longitude"] = row.isNull(8) ? json::value(nullptr) : json::value(row.real(8));
    o["cover_media_id"] = orNull(row.optText(9));
    o["cancelled_at"] = nullptr;
    o["created_at"] = isoInstant(row.integer(11));
    o["created_by"] = row.text(10);
    o["author_name"] = displayName(server, row.text(10));
    const auto mine
        = server.db.one("SELECT status FROM group_event_rsvps WHERE event_id = ? AND user_id = ?", {id, viewer});
    o["viewer_rsvp"] = mine ? json::value(mine->text(0)) : json::value(nullptr);
    // All three counts are present, with 0 where nobody gave that reply. The keys become
    // "yes_count", "maybe_count" and "no_count".
    for (const char *status : {"yes", "maybe", "no"}) {
        o[std::string(status) + "_count"]
            = server.db.one("SELECT COUNT(*) FROM group_event_rsvps WHERE event_id = ? AND status = ?", {id, status})
                  ->integer(0);
    }
    return o;
}

// postObject reads these by position, and the routes take the author from column 7 and the lock
// from column 8.
const char *const kPostColumns
    = "id, group_id, kind, title, body, link_url, cover_media_id, author_id, locked, created_at";

// Builds a post with its reactions and latest comment. As with events, these are queried afresh,
// but the post's own fields come from the given row: after an update of the post the row must be
// read again.
json::object postObject(Server::Impl &server, const DbRow &row, const std::string &viewer)
{
    const std::string id = row.text(0);
    json::object o;
    o["id"] = id;
    o["group_id"] = row.text(1);
    o["kind"] = row.text(2);
    o["title"] = row.text(3);
    o["body"] = row.text(4);
    o["link_url"] = row.text(5);
    o["cover_media_id"] = orNull(row.optText(6));
    o["author_id"] = row.text(7);
    o["author_name"] = displayName(server, row.text(7));
    o["created_at"] = isoInstant(row.integer(9));
    o["locked"] = row.integer(8) != 0;
    const auto mine
        = server.db.one("SELECT kind FROM group_post_reactions WHERE post_id = ? AND user_id = ?", {id, viewer});
    o["viewer_reaction"] = mine ? json::value(mine->text(0)) : json::value(nullptr);
    json::object reactions;
    // One entry per kind that was used, ordered by its earliest reaction. With a thumb at time 5
    // and hearts at 7 and 9 the result is thumb 1, heart 2. Kinds nobody chose are absent, not 0.
    for (const DbRow &r : server.db.query("SELECT kind, COUNT(*) FROM group_post_reactions WHERE post_id = ? GROUP BY "
                                          "kind ORDER BY MIN(created_at), kind",
             {id}))
        reactions[r.text(0)] = r.integer(1);
    o["reactions"] = std::move(reactions);
    o["comments_count"] = server.db.one("SELECT COUNT(*) FROM group_comments WHERE post_id = ?", {id})->integer(0);
    const auto last = server.db.one(
        "SELECT author_id, body, created_at FROM group_comments WHERE post_id = ? ORDER BY created_at DESC LIMIT 1",
        {id});
    // Without a comment the author and text are empty texts, while the time is null.
    o["last_comment_author"] = last ? displayName(server, last->text(0)) : std::string();
    o["last_comment_body"] = last ? last->text(1) : std::string();
    o["last_comment_at"] = last ? json::value(isoInstant(last->integer(2))) : json::value(nullptr);
    return o;
}

// Builds a comment from a row in the column order given below. The author's name is looked up now,
// so old comments follow a changed name.
json::object commentObject(Server::Impl &server, const DbRow &row)
{
    // id, post_id, author_id, body, created_at
    json::object o;
    o["id"] = row.text(0);
    o["post_id"] = row.text(1);
    o["body"] = row.text(3);
    o["media_id"] = nullptr;
    o["author_id"] = row.text(2);
    o["author_name"] = displayName(server, row.text(2));
    o["created_at"] = isoInstant(row.integer(4));
    return o;
}

// Wraps a complete list in the paging form. The limit grows with the list: 3 items give limit 20
// and 45 items give 45, so a client sees that nothing is left to fetch.
json::object page(json::array items)
{
    // Taken before the items are moved away; afterwards the array would no longer tell its size.
    const auto total = std::int64_t(items.size());
    return json::object{
        {"items", std::move(items)}, {"total", total}, {"offset", 0}, {"limit", std::max<std::int64_t>(20, total)}};
}

// A paging parameter of the query: its digits within low..high, else fallback.
std::int64_t pageNumber(const std::string &text, std::int64_t fallback, std::int64_t low, std::int64_t high)
{
    // Signs, blanks and decimals are refused and lead to the fallback. At most nine digits are
    // read, so std::stoll cannot overflow.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return fallback;
    // A readable number outside the range is moved to its edge, not replaced by the fallback: for
    // a limit of 1 to 100, "500" gives 100 and "0" gives 1.
    return std::clamp<std::int64_t>(std::stoll(text), low, high);
}

// An instant of a request body ("2026-07-04T18:00:00.000Z"); none when unreadable.
std::optional<std::int64_t> instantOf(const json::object &body, const char *key)
{
    const auto text = optMemberText(body, key);
    // 19 is the length of "2026-07-04T18:00:00", the shortest text that holds all six fields.
    if (!text || text->size() < 19)
        return std::nullopt;
    std::tm tm{};
    // Reads the six fields and stops after the seconds, so a fraction such as ".000" is dropped.
    if (std::sscanf(text->c_str(), "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
            &tm.tm_sec)
        != 6)
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0: 2026 becomes 126 and July becomes 6.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm reads the fields as UTC, so the server's own time zone has no influence. The result
    // is in whole seconds.
    return std::int64_t(timegm(&tm));
}

// Gives none for a missing key and for a value that is not a JSON number, so the text "12.5" is
// ignored. Whole numbers are accepted and become doubles.
std::optional<double> numberOf(const json::object &body, const char *key)
{
    const json::value *v = body.if_contains(key);
    if (!v || !v->is_number())
        return std::nullopt;
    return v->to_number<double>();
}

// Tells whether two divers are accepted buddies, whichever of them sent the invitation. ?1 and ?2
// each appear twice, so the two values are bound once. It guards every invitation made through the
// routes here.
bool hasAcceptedLink(Server::Impl &server, const std::string &a, const std::string &b)
{
    return server.db
        .one("SELECT 1 FROM buddy_links WHERE status = 'accepted' AND ((inviter_id = ?1 AND invitee_id = ?2) OR "
             "(inviter_id = ?2 AND invitee_id = ?1))",
            {a, b})
        .has_value();
}

// Invites a diver who is neither in the group nor invited yet, with one
// notice; false (nothing changed, nothing sent) for one who already is.
bool invite(Server::Impl &server, const std::string &groupId, const std::string &groupName, const std::string &inviter,
    const std::string &invitee)
{
    // Found first so that a repeated invitation sends no second notice.
    if (server.db.one("SELECT 1 FROM dive_group_members WHERE group_id = ? AND user_id = ? AND membership IN "
                      "('active', 'invited')",
            {groupId, invitee}))
        return false;
    // Someone who left or whose request is waiting already has a row, and it becomes "invited"
    // instead of clashing with the primary key. The role is not touched by the update; that is
    // harmless for returning members because leaving resets it to "member".
    server.db.run("INSERT INTO dive_group_members(group_id, user_id, membership, role) VALUES (?, ?, 'invited', "
                  "'member') ON CONFLICT(group_id, user_id) DO UPDATE SET membership = 'invited' WHERE membership NOT "
                  "IN ('active', 'invited')",
        {groupId, invitee});
    // The notice carries the group's id and name in its payload besides the text, next to what
    // peerPayload gives about the inviter.
    json::object payload = peerPayload(server, inviter);
    payload["group_id"] = groupId;
    payload["group_name"] = groupName;
    addNotice(server, invitee, "group_invite", "Group invitation",
        displayName(server, inviter) + " invites you to " + groupName + ".", payload);
    return true;
}

// Finds the event named in the path, and only inside this group. Without the group in the
// condition, a member of one group could reach another group's event by its id. Sends the 404
// itself; the caller just returns.
std::optional<DbRow> eventOf(Server::Impl &server, Ctx &ctx, const GroupRow &group)
{
    auto row
        = server.db.one(std::string("SELECT ") + kEventColumns + " FROM group_events WHERE id = ? AND group_id = ?",
            {ctx.params["event"], group.id});
    if (!row)
        ctx.error(404, "Not found");
    return row;
}

// The same for posts: the id must belong to the group whose rights were checked.
std::optional<DbRow> postOf(Server::Impl &server, Ctx &ctx, const GroupRow &group)
{
    auto row = server.db.one(std::string("SELECT ") + kPostColumns + " FROM group_posts WHERE id = ? AND group_id = ?",
        {ctx.params["post"], group.id});
    if (!row)
        ctx.error(404, "Not found");
    return row;
}

// The viewer's groups by membership status.
json::array groupsWhere(
    Server::Impl &server, const std::string &sql, const std::vector<DbValue> &params, const std::string &viewer)
{
    json::array items;
    // The query must return the group's id as its first column. It decides which groups appear,
    // since groupCard itself checks nothing.
    for (const DbRow &row : server.db.query(sql, params))
        items.emplace_back(groupCard(server, row.text(0), viewer));
    return items;
}

// Reads the event fields of a body into an insert or update.
struct EventFields
{
    // Title and place are trimmed; the body keeps its spaces and line breaks.
    std::string title, body, placeText;
    // Whole seconds in UTC, as instantOf returns them.
    std::int64_t startsAt = 0;
    // Either both are set and within range or both are empty; eventFields refuses the rest.
    std::optional<double> latitude, longitude;
};

// Checks the body for creating and for changing an event alike, so a change must send the title
// and the start again too. On a fault it sends the 422 and returns none, before anything is
// written.
std::optional<EventFields> eventFields(Ctx &ctx, const json::object &body)
{
    EventFields f{
        trimmed(memberText(body, "title")), memberText(body, "body"), trimmed(memberText(body, "place_text"))};
    const auto starts = instantOf(body, "starts_at");
    // A title of blanks is empty after trimming, and an unreadable start counts as missing.
    if (f.title.empty() || !starts) {
        ctx.error(422, "An event needs a title and a start");
        return std::nullopt;
    }
    f.startsAt = *starts;
    f.latitude = numberOf(body, "latitude");
    f.longitude = numberOf(body, "longitude");
    // A position is both coordinates on the globe, or none.
    if (f.latitude.has_value() != f.longitude.has_value()
        || (f.latitude && !(*f.latitude >= -90 && *f.latitude <= 90 && *f.longitude >= -180 && *f.longitude <= 180))) {
        ctx.error(422, "latitude and longitude must both lie on the globe");
        return std::nullopt;
    }
    return f;
}

} // namespace

// Decides whether a diver may set the picture of a group, post or event. All of them need an
// active membership in a group that is not frozen; beyond that, admins may picture each of these
// and authors their own post or event.
bool mayPictureGroupRecord(
    Server::Impl &server, const std::string &userId, const std::string &type, const std::string &id)
{
    std::optional<DbRow> row;
    // Each query gives the group's id first and the record's author second. A group has NULL as
    // author here, which leaves it to the admins. An unknown type runs no query and ends as false.
    if (type == "group")
        row = server.db.one("SELECT id, NULL FROM dive_groups WHERE id = ?", {id});
    else if (type == "group_post")
        row = server.db.one("SELECT group_id, author_id FROM group_posts WHERE id = ?", {id});
    else if (type == "group_event")
        row = server.db.one("SELECT group_id, created_by FROM group_events WHERE id = ?", {id});
    if (!row)
        return false;
    const std::string groupId = row->text(0);
    const auto group = server.db.one("SELECT frozen FROM dive_groups WHERE id = ?", {groupId});
    const auto mine = membershipOf(server, groupId, userId);
    if (!group || group->integer(0) != 0 || !mine || mine->status != "active")
        return false;
    // The NULL test keeps a group itself from being compared with a user id.
    return mine->role == "admin" || (!row->isNull(1) && row->text(1) == userId);
}

// Stores the picture without checking rights, so callers need mayPictureGroupRecord first. An
// unknown type or id changes nothing and reports nothing.
void setGroupRecordCover(
    Server::Impl &server, const std::string &type, const std::string &id, const std::string &mediaId)
{
    // The table name comes from these literals and never from the given type, since a table name
    // cannot be bound as a parameter. All three tables call the column cover_media_id.
    const char *table = type == "group" ? "dive_groups"
        : type == "group_post"          ? "group_posts"
        : type == "group_event"         ? "group_events"
                                        : nullptr;
    if (table)
        server.db.run(std::string("UPDATE ") + table + " SET cover_media_id = ? WHERE id = ?", {mediaId, id});
}

// Returns an SQL condition that is true for a media row used as the main picture of a group, post
// or event the viewer may see. It holds three placeholders, so the caller must bind the viewer's
// id three times in a row at this point. The alias goes into the text as it is and must be a fixed
// name.
std::string groupPictureCondition(const std::string &alias)
{
    // The same rule as in visibleGroup: public, or a row that is active, invited or requested.
    // Change both together, or pictures and groups will differ in who sees them.
    const std::string seen = "(g.visibility = 'public' OR EXISTS (SELECT 1 FROM dive_group_members gm WHERE "
                             "gm.group_id = g.id AND gm.user_id = ? AND gm.membership IN ('active', 'invited', "
                             "'requested')))";
    return "EXISTS (SELECT 1 FROM media_links gl WHERE gl.media_id = " + alias
        + ".id AND gl.role = 'hero' AND ((gl.entity_type = 'group' AND gl.entity_id IN (SELECT g.id FROM dive_groups "
          "g WHERE "
        + seen
        + ")) OR (gl.entity_type = 'group_post' AND gl.entity_id IN (SELECT p.id FROM group_posts p JOIN dive_groups "
          "g ON g.id = p.group_id WHERE "
        + seen
        + ")) OR (gl.entity_type = 'group_event' AND gl.entity_id IN (SELECT e.id FROM group_events e JOIN "
          "dive_groups g ON g.id = e.group_id WHERE "
        + seen + "))))";
}

// Prepares the tables, then registers the routes. They share one pattern: visibleGroup, the right
// needed, writable for changes, the record in the path, the body, the write, and an answer built
// from the stored state.
void registerGroupRoutes(Server::Impl &s)
{
    migrateGroups(s);

    s.route("GET", "/me/groups", userRoute(Body::None, [](const UserRequest &r) {
        // Groups with an open invitation or request are listed too, so the viewer can answer them;
        // groups the viewer left are not. The viewer's id is passed twice, for the query and for
        // the cards.
        json::array items = groupsWhere(r.server,
            "SELECT g.id FROM dive_groups g JOIN dive_group_members m ON m.group_id = g.id WHERE m.user_id = ? AND "
            "m.membership IN ('active', 'invited', 'requested') ORDER BY g.name COLLATE NOCASE, g.id",
            {r.user}, r.user);
        r.ctx.json(200, page(std::move(items)));
    }));

    s.route("GET", "/groups", userRoute(Body::None, [](const UserRequest &r) {
        const std::string q = folded(trimmed(r.ctx.query("q")));
        // A page of the matches: offset from 0, at most 100 a page, 20 unless asked.
        const std::int64_t offset = pageNumber(r.ctx.query("offset"), 0, 0, 1000000);
        const std::int64_t limit = pageNumber(r.ctx.query("limit"), 20, 1, 100);
        json::array items;
        std::int64_t total = 0;
        // The search runs over folded text here, so all public groups are read and the paging is
        // counted in the loop. Private groups never appear, not even the viewer's own.
        for (const DbRow &row :
            r.server.db.query("SELECT id, name, tagline, region FROM dive_groups WHERE visibility = "
                              "'public' ORDER BY name COLLATE NOCASE, id")) {
            // A group stays when its name, tagline or region contains the query; an empty query
            // keeps them all.
            if (!q.empty() && folded(row.text(1)).find(q) == std::string::npos
                && folded(row.text(2)).find(q) == std::string::npos && folded(row.text(3)).find(q) == std::string::npos)
                continue;
            // At this point total is the number of matches before this one. With offset 20 and
            // limit 20, those with 20 to 39 before them get a card, and the rest are only counted,
            // which spares the card's queries.
            if (total >= offset && total < offset + limit)
                items.emplace_back(groupCard(r.server, row.text(0), r.user));
            ++total;
        }
        r.ctx.json(
            200, json::object{{"items", std::move(items)}, {"total", total}, {"offset", offset}, {"limit", limit}});
    }));

    s.route("POST", "/groups", userRoute(Body::Json, [](const UserRequest &r) {
        const std::string name = trimmed(memberText(r.body, "name"));
        if (name.empty()) {
            r.ctx.error(422, "A group needs a name");
            return;
        }
        // Anything but "public" makes the group private, including a missing or misspelt value.
        const std::string visibility = memberText(r.body, "visibility") == "public" ? "public" : "private";
        std::string joinMode = memberText(r.body, "join_mode");
        // A missing or unknown way of joining follows the visibility: a public group takes
        // requests, a private one invitations.
        if (joinMode != "open" && joinMode != "request" && joinMode != "invite")
            joinMode = visibility == "public" ? "request" : "invite";
        std::vector<std::string> invitees;
        // All invitees are checked before the first insert, so one diver who is no accepted buddy
        // refuses the whole request and no group is left behind. Entries that are not text are
        // skipped.
        if (const json::value *ids = r.body.if_contains("member_user_ids"); ids && ids->is_array()) {
            for (const json::value &id : ids->get_array()) {
                if (!id.is_string())
                    continue;
                const std::string user(id.get_string());
                // The creator becomes an admin below and cannot be invited as well.
                if (user == r.user)
                    continue;
                if (!hasAcceptedLink(r.server, r.user, user)) {
                    r.ctx.error(403, "group_invite_not_linked");
                    return;
                }
                invitees.push_back(user);
            }
        }
        const std::string id = randomUuid();
        r.server.db.run("INSERT INTO dive_groups(id, name, tagline, region, visibility, join_mode, created_by, "
                        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {id, name, trimmed(memberText(r.body, "tagline")), trimmed(memberText(r.body, "region")), visibility,
                joinMode, r.user, r.server.now()});
        // Without this row the new group would have no admin, and a private one would be hidden
        // from its own creator.
        r.server.db.run("INSERT INTO dive_group_members(group_id, user_id, membership, role) VALUES (?, ?, 'active', "
                        "'admin')",
            {id, r.user});
        // Runs after the group exists, because the membership rows refer to it. A name given twice
        // is harmless: the second call finds the invitation and sends nothing.
        for (const std::string &user : invitees)
            invite(r.server, id, name, r.user, user);
        r.ctx.json(201, groupCard(r.server, id, r.user));
    }));

    s.route("GET", "/groups/:id", userRoute(Body::None, [](const UserRequest &r) {
        // An invited or requesting diver gets the card of a private group too. When there is no
        // group to show, the 404 has already been sent.
        if (const auto group = visibleGroup(r.server, r.ctx, r.user))
            r.ctx.json(200, groupCard(r.server, group->id, r.user));
    }));

    s.route("PATCH", "/groups/:id", userRoute(Body::Json, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        // The checks run from left to right and each sends its own answer, so their order decides
        // which error a client sees.
        if (!group || !requireAdmin(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        std::string assignments;
        std::vector<DbValue> values;
        // Collects one column and its value, so that only the fields sent are changed. A tagline
        // and an about text give "tagline = ?, about = ?" with the values in the same order. The
        // column names must stay literals.
        const auto set = [&](const char *column, DbValue value) {
            assignments += std::string(assignments.empty() ? "" : ", ") + column + " = ?";
            values.push_back(std::move(value));
        };
        // An empty name is passed over without an error, as a group must keep one. The tagline and
        // the about text, in contrast, can be emptied.
        if (const auto name = optMemberText(r.body, "name"); name && !trimmed(*name).empty())
            set("name", trimmed(*name));
        if (const auto tagline = optMemberText(r.body, "tagline"))
            set("tagline", trimmed(*tagline));
        if (const auto visibility = optMemberText(r.body, "visibility");
            visibility && (*visibility == "public" || *visibility == "private"))
            set("visibility", *visibility);
        if (const auto about = optMemberText(r.body, "about"))
            set("about", *about);
        // With no usable field the UPDATE would be invalid SQL, so it is left out and the card
        // goes back unchanged. The id is added last, for the placeholder in WHERE.
        if (!assignments.empty()) {
            values.emplace_back(group->id);
            r.server.db.run("UPDATE dive_groups SET " + assignments + " WHERE id = ?", values);
        }
        r.ctx.json(200, groupCard(r.server, group->id, r.user));
    }));

    // One route for three cases: an open group or an invitation makes the diver active, a group on
    // request stores a request, and a group by invitation refuses the uninvited.
    s.route("POST", "/groups/:id/join", userRoute(Body::None, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group || !writable(r.ctx, *group))
            return;
        // A member, or a diver whose request waits, gets what the group holds
        // and the admins hear of a request once.
        if (group->active() || (group->viewer && group->viewer->status == "requested")) {
            r.ctx.json(200, groupCard(r.server, group->id, r.user));
            return;
        }
        // An invitation counts even where the group takes no one else. A private group never gets
        // this far for a stranger, who already received the 404.
        if (group->joinMode == "invite" && !(group->viewer && group->viewer->status == "invited")) {
            r.ctx.error(403, "group_invite_only");
            return;
        }
        // "open" means active at once. An invited diver needs no further approval, even in a group
        // that works on request.
        const bool open = group->joinMode == "open" || (group->viewer && group->viewer->status == "invited");
        // A request is stored even in a full group, since it takes no place yet; answerRequest
        // checks the cap when an admin accepts.
        if (open && activeCount(r.server, group->id) >= kGroupMemberCap) {
            r.ctx.error(409, "group_size_cap");
            return;
        }
        // The row may exist already, as "invited" or "left", and then takes the new status. A
        // first-time diver gets a new row as a plain member.
        r.server.db.run(
            "INSERT INTO dive_group_members(group_id, user_id, membership, role) VALUES (?, ?, ?, 'member') "
            "ON CONFLICT(group_id, user_id) DO UPDATE SET membership = excluded.membership",
            {group->id, r.user, std::string(open ? "active" : "requested")});
        // Every active admin gets a notice, since each of them may answer. The early return above
        // keeps a repeated request from sending more.
        if (!open) {
            for (const DbRow &admin : r.server.db.query("SELECT user_id FROM dive_group_members WHERE group_id = ? AND "
                                                        "role = 'admin' AND membership = 'active'",
                     {group->id})) {
                json::object payload = peerPayload(r.server, r.user);
                payload["group_id"] = group->id;
                payload["member_user_id"] = r.user;
                addNotice(r.server, admin.text(0), "group_join_request", "Join request",
                    displayName(r.server, r.user) + " asks to join " + group->name + ".", payload);
            }
        }
        r.ctx.json(200, groupCard(r.server, group->id, r.user));
    }));

    s.route("POST", "/groups/:id/members/me/leave", userRoute(Body::None, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group || !requireActive(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        // The viewer is known to be an active admin here, so a count of 1 means there is no other.
        // The group would be left with nobody to run it.
        if (group->admin()
            && r.server.db
                    .one("SELECT COUNT(*) FROM dive_group_members WHERE group_id = ? AND role = 'admin' AND "
                         "membership = 'active'",
                        {group->id})
                    ->integer(0)
                == 1) {
            r.ctx.error(409, "group_last_admin");
            return;
        }
        // The row stays with the status "left". The role goes back to "member", so an admin who is
        // invited again does not return with the old rights.
        r.server.db.run("UPDATE dive_group_members SET membership = 'left', role = 'member' WHERE group_id = ? AND "
                        "user_id = ?",
            {group->id, r.user});
        r.ctx.noContent();
    }));

    // The viewer's own invitation.
    const auto answerInvite = [](bool accept) {
        return userRoute(Body::None, [accept](const UserRequest &r) {
            const auto group = visibleGroup(r.server, r.ctx, r.user);
            if (!group || !writable(r.ctx, *group))
                return;
            // Without a waiting invitation there is nothing to answer, not even for an active
            // member.
            if (!group->viewer || group->viewer->status != "invited") {
                r.ctx.error(404, "Not found");
                return;
            }
            if (!accept) {
                // Declining removes the row altogether, so a later invitation starts afresh and a
                // private group disappears for this diver.
                r.server.db.run(
                    "DELETE FROM dive_group_members WHERE group_id = ? AND user_id = ?", {group->id, r.user});
                r.ctx.noContent();
                return;
            }
            // Invitations do not count towards the cap, so the group may have filled up since this
            // one was sent. It stays open and can be accepted once there is room.
            if (activeCount(r.server, group->id) >= kGroupMemberCap) {
                r.ctx.error(409, "group_size_cap");
                return;
            }
            r.server.db.run("UPDATE dive_group_members SET membership = 'active' WHERE group_id = ? AND user_id = ?",
                {group->id, r.user});
            r.ctx.json(200, groupCard(r.server, group->id, r.user));
        });
    };
    s.route("POST", "/groups/:id/members/me/accept", answerInvite(true));
    s.route("POST", "/groups/:id/members/me/reject", answerInvite(false));

    // An admin answering a join request.
    const auto answerRequest = [](bool accept) {
        return userRoute(Body::None, [accept](const UserRequest &r) {
            const auto group = visibleGroup(r.server, r.ctx, r.user);
            if (!group || !requireAdmin(r.ctx, *group) || !writable(r.ctx, *group))
                return;
            const std::string member = r.ctx.params["user"];
            const auto theirs = membershipOf(r.server, group->id, member);
            // Only a waiting request can be answered. This keeps an admin from using "reject" to
            // remove an active member or "accept" to bring in someone who was merely invited.
            if (!theirs || theirs->status != "requested") {
                r.ctx.error(404, "Not found");
                return;
            }
            if (!accept) {
                // Nothing of the request remains, so the diver can ask again.
                r.server.db.run(
                    "DELETE FROM dive_group_members WHERE group_id = ? AND user_id = ?", {group->id, member});
                r.ctx.noContent();
                return;
            }
            // Requests are stored without looking at the cap, so this is where it is kept for
            // them.
            if (activeCount(r.server, group->id) >= kGroupMemberCap) {
                r.ctx.error(409, "group_size_cap");
                return;
            }
            r.server.db.run("UPDATE dive_group_members SET membership = 'active' WHERE group_id = ? AND user_id = ?",
                {group->id, member});
            r.ctx.json(200, groupCard(r.server, group->id, r.user));
        });
    };
    s.route("POST", "/groups/:id/members/:user/accept", answerRequest(true));
    s.route("POST", "/groups/:id/members/:user/reject", answerRequest(false));

    s.route("POST", "/groups/:id/invites", userRoute(Body::Json, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group || !requireAdmin(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        const std::string invitee = memberText(r.body, "user_id");
        // Being an admin is not enough: the invited diver must also be an accepted buddy of this
        // admin. A missing id gets the same answer.
        if (invitee.empty() || !hasAcceptedLink(r.server, r.user, invitee)) {
            r.ctx.error(403, "group_invite_not_linked");
            return;
        }
        // A repeat answers with what the group already holds.
        const bool invited = invite(r.server, group->id, group->name, r.user, invitee);
        r.ctx.json(invited ? 201 : 200, groupCard(r.server, group->id, r.user));
    }));

    s.route("GET", "/groups/:id/members", userRoute(Body::None, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group)
            return;
        json::array items;
        // Comparisons give 0 or 1 in SQLite, so active members come before the invited and admins
        // before the others, then by name. Waiting requests are not listed. The name falls back
        // from display name to first name to email.
        for (const DbRow &row : r.server.db.query(
                 "SELECT m.user_id, m.role, m.membership FROM dive_group_members m JOIN users u ON u.id = m.user_id "
                 "WHERE m.group_id = ? AND m.membership IN ('active', 'invited') ORDER BY m.membership = 'invited', "
                 "m.role <> 'admin', COALESCE(u.display_name, u.first_name, u.email) COLLATE NOCASE",
                 {group->id}))
            items.emplace_back(memberObject(r.server, row.text(0), row.text(1), row.text(2)));
        r.ctx.json(200, page(std::move(items)));
    }));

    s.route("GET", "/groups/:id/events", userRoute(Body::None, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group)
            return;
        json::array items;
        // All events, past ones included, with the earliest first. Whoever sees the group sees its
        // events, without being a member.
        for (const DbRow &row : r.server.db.query(
                 std::string("SELECT ") + kEventColumns + " FROM group_events WHERE group_id = ? ORDER BY starts_at",
                 {group->id}))
            items.emplace_back(eventObject(r.server, row, r.user));
        r.ctx.json(200, page(std::move(items)));
    }));

    s.route("POST", "/groups/:id/events", userRoute(Body::Json, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        // Every active member may plan an event; no admin is needed.
        if (!group || !requireActive(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        const auto f = eventFields(r.ctx, r.body);
        if (!f)
            return;
        const std::string id = randomUuid();
        // A missing position is stored as NULL in both columns, as eventFields lets no half
        // position through.
        r.server.db.run("INSERT INTO group_events(id, group_id, title, body, starts_at, place_text, latitude, "
                        "longitude, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, group->id, f->title, f->body, f->startsAt, f->placeText, orSqlNull(f->latitude),
                orSqlNull(f->longitude), r.user, r.server.now()});
        // Read back so that the answer is built by the same code and from the same columns as the
        // list.
        const auto row
            = r.server.db.one(std::string("SELECT ") + kEventColumns + " FROM group_events WHERE id = ?", {id});
        r.ctx.json(201, eventObject(r.server, *row, r.user));
    }));

    s.route("PATCH", "/groups/:id/events/:event", userRoute(Body::Json, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group || !requireActive(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        const auto event = eventOf(r.server, r.ctx, *group);
        if (!event)
            return;
        // Changing is for the creator and the admins. The creator must still be active, which was
        // checked above.
        if (event->text(10) != r.user && !group->admin()) {
            r.ctx.error(403, "group_event_creator_only");
            return;
        }
        const auto f = eventFields(r.ctx, r.body);
        if (!f)
            return;
        // A coordinate left out stays as it is.
        r.server.db.run("UPDATE group_events SET title = ?, body = ?, starts_at = ?, place_text = ?, latitude = "
                        "COALESCE(?, latitude), longitude = COALESCE(?, longitude) WHERE id = ?",
            {f->title, f->body, f->startsAt, f->placeText, orSqlNull(f->latitude), orSqlNull(f->longitude),
                event->text(0)});
        // The row read before the update holds the old texts, so the event is read again for the
        // answer.
        const auto row = r.server.db.one(
            std::string("SELECT ") + kEventColumns + " FROM group_events WHERE id = ?", {event->text(0)});
        r.ctx.json(200, eventObject(r.server, *row, r.user));
    }));

    s.route("DELETE", "/groups/:id/events/:event", userRoute(Body::None, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group || !requireActive(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        const auto event = eventOf(r.server, r.ctx, *group);
        if (!event)
            return;
        // The same rule as for changing an event.
        if (event->text(10) != r.user && !group->admin()) {
            r.ctx.error(403, "group_event_creator_only");
            return;
        }
        // eventOf has tied this id to the group, so the id alone is enough here.
        r.server.db.run("DELETE FROM group_events WHERE id = ?", {event->text(0)});
        r.ctx.noContent();
    }));

    s.route("PUT", "/groups/:id/events/:event/rsvp", userRoute(Body::Json, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group || !requireActive(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        const auto event = eventOf(r.server, r.ctx, *group);
        if (!event)
            return;
        const std::string status = memberText(r.body, "status");
        // The three values are also the ones eventObject counts; another text would be stored but
        // never appear in a count.
        if (status != "yes" && status != "maybe" && status != "no") {
            r.ctx.error(422, "status must be yes, maybe or no");
            return;
        }
        // A second reply replaces the first, so each diver counts once per event.
        r.server.db.run("INSERT INTO group_event_rsvps(event_id, user_id, status) VALUES (?, ?, ?) ON "
                        "CONFLICT(event_id, user_id) DO UPDATE SET status = excluded.status",
            {event->text(0), r.user, status});
        // The event itself has not changed, so the earlier row serves; eventObject queries the
        // replies anew.
        r.ctx.json(200, eventObject(r.server, *event, r.user));
    }));

    // Puts the event's dive site on the viewer's own list. It changes nothing in the group, so it
    // needs neither an active membership nor a group that is not frozen.
    s.route("POST", "/groups/:id/events/:event/horizon", userRoute(Body::None, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group)
            return;
        const auto event = eventOf(r.server, r.ctx, *group);
        if (!event)
            return;
        // The list holds sites, so an event without one has nothing to add.
        if (event->isNull(5)) {
            r.ctx.error(404, "Not found");
            return;
        }
        // A row that clashes with an existing one is skipped without an error, and the answer is
        // the same.
        r.server.db.run("INSERT OR IGNORE INTO horizon(id, user_id, site_id, created_at) VALUES (?, ?, ?, ?)",
            {randomUuid(), r.user, event->text(5), r.server.now()});
        r.ctx.noContent();
    }));

    s.route("GET", "/groups/:id/posts", userRoute(Body::None, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group)
            return;
        // Discussions are the default: a missing or unknown kind shows them and is not an error.
        const std::string kind = r.ctx.query("kind") == "news" ? "news" : "discussion";
        json::array items;
        for (const DbRow &row : r.server.db.query(std::string("SELECT ") + kPostColumns
                     + " FROM group_posts WHERE group_id = ? AND kind = ? ORDER BY created_at DESC",
                 {group->id, kind}))
            items.emplace_back(postObject(r.server, row, r.user));
        r.ctx.json(200, page(std::move(items)));
    }));

    s.route("POST", "/groups/:id/posts", userRoute(Body::Json, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group || !requireActive(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        const std::string kind = memberText(r.body, "kind");
        // Stricter than the list, which falls back to discussions: a wrong kind here would store a
        // post that neither list shows.
        if (kind != "news" && kind != "discussion") {
            r.ctx.error(422, "kind must be news or discussion");
            return;
        }
        // Members may start discussions, but news speak for the group and are left to its admins.
        if (kind == "news" && !requireAdmin(r.ctx, *group))
            return;
        const std::string title = trimmed(memberText(r.body, "title"));
        if (title.empty()) {
            r.ctx.error(422, "A post needs a title");
            return;
        }
        const std::string id = randomUuid();
        // The lock is not set here and starts at 0 through the column's default.
        r.server.db.run("INSERT INTO group_posts(id, group_id, kind, title, body, link_url, author_id, created_at) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {id, group->id, kind, title, memberText(r.body, "body"), trimmed(memberText(r.body, "link_url")), r.user,
                r.server.now()});
        const auto row
            = r.server.db.one(std::string("SELECT ") + kPostColumns + " FROM group_posts WHERE id = ?", {id});
        r.ctx.json(201, postObject(r.server, *row, r.user));
    }));

    s.route("PATCH", "/groups/:id/posts/:post", userRoute(Body::Json, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group || !requireActive(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        const auto post = postOf(r.server, r.ctx, *group);
        if (!post)
            return;
        const bool author = post->text(7) == r.user;
        if (!author && !group->admin()) {
            r.ctx.error(403, "group_post_author_only");
            return;
        }
        // Authors may edit their post but not lock or unlock it. The test comes before any write
        // and looks at the key alone, so an author who sends a new title together with "locked"
        // changes neither.
        if (r.body.contains("locked") && !group->admin()) {
            r.ctx.error(403, "group_admins_only");
            return;
        }
        std::string assignments;
        std::vector<DbValue> values;
        // Works as in the route that changes a group: one assignment and one value per field sent,
        // in the same order.
        const auto set = [&](const char *column, DbValue value) {
            assignments += std::string(assignments.empty() ? "" : ", ") + column + " = ?";
            values.push_back(std::move(value));
        };
        if (const auto title = optMemberText(r.body, "title"); title && !trimmed(*title).empty())
            set("title", trimmed(*title));
        if (const auto text = optMemberText(r.body, "body"))
            set("body", *text);
        if (const auto link = optMemberText(r.body, "link_url"))
            set("link_url", trimmed(*link));
        // A value that is not true or false is passed over. The column is an integer, so the flag
        // is stored as 1 or 0.
        if (const json::value *locked = r.body.if_contains("locked"); locked && locked->is_bool())
            set("locked", std::int64_t(locked->get_bool() ? 1 : 0));
        if (!assignments.empty()) {
            values.emplace_back(post->text(0));
            r.server.db.run("UPDATE group_posts SET " + assignments + " WHERE id = ?", values);
        }
        // Read again because postObject takes the title, text and lock from the row it is given.
        const auto row = r.server.db.one(
            std::string("SELECT ") + kPostColumns + " FROM group_posts WHERE id = ?", {post->text(0)});
        r.ctx.json(200, postObject(r.server, *row, r.user));
    }));

    s.route("PUT", "/groups/:id/posts/:post/reactions", userRoute(Body::Json, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group || !requireActive(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        const auto post = postOf(r.server, r.ctx, *group);
        if (!post)
            return;
        // A locked post takes no new reactions and gives none back, and that holds for admins too.
        if (post->integer(8) != 0) {
            r.ctx.error(403, "group_post_locked");
            return;
        }
        const json::value *kind = r.body.if_contains("kind");
        // Null or a missing key takes the reaction away. When there was none, the DELETE changes
        // nothing and the answer is still 200.
        if (!kind || kind->is_null()) {
            r.server.db.run(
                "DELETE FROM group_post_reactions WHERE post_id = ? AND user_id = ?", {post->text(0), r.user});
        } else if (kind->is_string()
            && (kind->get_string() == "heart" || kind->get_string() == "thumb" || kind->get_string() == "wow")) {
            // Another kind replaces the earlier one. created_at keeps the time of the first
            // reaction, and postObject orders the kinds by that time.
            r.server.db.run("INSERT INTO group_post_reactions(post_id, user_id, kind, created_at) VALUES (?, ?, ?, ?) "
                            "ON CONFLICT(post_id, user_id) DO UPDATE SET kind = excluded.kind",
                {post->text(0), r.user, std::string(kind->get_string()), r.server.now()});
        } else {
            r.ctx.error(422, "kind must be heart, thumb, wow or null");
            return;
        }
        // The row was read before the change, which is enough: the reactions are queried anew and
        // the post's own fields are the same.
        r.ctx.json(200, postObject(r.server, *post, r.user));
    }));

    s.route("GET", "/groups/:id/posts/:post/comments", userRoute(Body::None, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group)
            return;
        const auto post = postOf(r.server, r.ctx, *group);
        if (!post)
            return;
        json::array items;
        // Oldest first, with the id settling equal times so that the order is the same on each
        // call. A locked post can still be read.
        for (const DbRow &row : r.server.db.query("SELECT id, post_id, author_id, body, created_at FROM "
                                                  "group_comments WHERE post_id = ? ORDER BY created_at, id",
                 {post->text(0)}))
            items.emplace_back(commentObject(r.server, row));
        r.ctx.json(200, page(std::move(items)));
    }));

    s.route("POST", "/groups/:id/posts/:post/comments", userRoute(Body::Json, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group || !requireActive(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        const auto post = postOf(r.server, r.ctx, *group);
        if (!post)
            return;
        // The lock closes the discussion for everyone, admins included, until one of them lifts
        // it.
        if (post->integer(8) != 0) {
            r.ctx.error(403, "group_post_locked");
            return;
        }
        // Trimmed before the test, so a comment of blanks is refused and stored texts have no
        // outer spaces.
        const std::string body = trimmed(memberText(r.body, "body"));
        if (body.empty()) {
            r.ctx.error(422, "A comment needs a text");
            return;
        }
        const std::string id = randomUuid();
        r.server.db.run("INSERT INTO group_comments(id, post_id, author_id, body, created_at) VALUES (?, ?, ?, ?, ?)",
            {id, post->text(0), r.user, body, r.server.now()});
        const auto row
            = r.server.db.one("SELECT id, post_id, author_id, body, created_at FROM group_comments WHERE id = ?", {id});
        r.ctx.json(201, commentObject(r.server, *row));
    }));

    s.route("DELETE", "/groups/:id/posts/:post/comments/:comment", userRoute(Body::None, [](const UserRequest &r) {
        const auto group = visibleGroup(r.server, r.ctx, r.user);
        if (!group || !requireActive(r.ctx, *group) || !writable(r.ctx, *group))
            return;
        const auto post = postOf(r.server, r.ctx, *group);
        if (!post)
            return;
        // The comment must belong to this post, which postOf has tied to the group. An admin of
        // one group can therefore not delete a comment in another by its id.
        const auto comment = r.server.db.one("SELECT author_id FROM group_comments WHERE id = ? AND post_id = ?",
            {r.ctx.params["comment"], post->text(0)});
        if (!comment) {
            r.ctx.error(404, "Not found");
            return;
        }
        // Authors remove their own comments and admins those of others. The post's lock is not
        // looked at, so a locked discussion can still be tidied.
        if (comment->text(0) != r.user && !group->admin()) {
            r.ctx.error(403, "group_comment_author_only");
            return;
        }
        r.server.db.run("DELETE FROM group_comments WHERE id = ?", {r.ctx.params["comment"]});
        r.ctx.noContent();
    }));
}

} // namespace localapi
