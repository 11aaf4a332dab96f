// The lists of the logbook beside the dives: trips and categories (also the
// trips other divers share), the diver's dive schools, the buddy address
// book; and what a dive list derives from them for each dive. Groups have
// their own family (routes_groups.cpp).

#include "crypto.h"
#include "server_internal.h"
#include "text.h"
#include "trip_journal.h"

#include <regex>
#include <set>

namespace localapi {

namespace {

// The texts of a dive school's form beside its name, as columns and members.
constexpr const char *kSchoolTexts[] = {"address", "city", "country", "phone", "email", "website", "notes",
    "agency_number", "parties", "video", "main_language", "shop_type", "tank_filling", "camera_rental",
    "second_language", "group_size", "gear_rental", "education", "third_language", "shop_url"};

void migrateLogbookLists(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS trips (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  started_on TEXT,
  ended_on TEXT,
  locked INTEGER NOT NULL DEFAULT 0,
  printable INTEGER NOT NULL DEFAULT 1,
  displayed INTEGER NOT NULL DEFAULT 1,
  calc_stats INTEGER NOT NULL DEFAULT 1,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS trips_owner ON trips(owner_id);
CREATE TABLE IF NOT EXISTS categories (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  locked INTEGER NOT NULL DEFAULT 0,
  printable INTEGER NOT NULL DEFAULT 1,
  displayed INTEGER NOT NULL DEFAULT 1,
  calc_stats INTEGER NOT NULL DEFAULT 1,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS categories_owner ON categories(owner_id);
CREATE TABLE IF NOT EXISTS operators (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  address TEXT, city TEXT, country TEXT, email TEXT,
  rating INTEGER,
  agency_number TEXT,
  last_price REAL,
  last_price_currency TEXT,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS operators_owner ON operators(owner_id);
CREATE TABLE IF NOT EXISTS buddies (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  email TEXT, phone TEXT, phone_work TEXT, certification TEXT, cert_number TEXT, professional_agency TEXT,
  address TEXT, city TEXT, country TEXT, website TEXT, birthday TEXT, sex TEXT,
  linked_user_id TEXT,
  avatar_media_id TEXT,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS buddies_owner ON buddies(owner_id);
)SQL");
    // The school's whole form: earlier databases kept only its address and
    // agency facts, so the other texts are added where they are missing.
    std::set<std::string> have;
    for (const DbRow &column : server.db.query("PRAGMA table_info(operators)"))
        have.insert(column.text(1));
    for (const char *column : kSchoolTexts) {
        if (!have.count(column))
            server.db.execScript(std::string("ALTER TABLE operators ADD COLUMN ") + column + " TEXT;");
    }
}

json::array idsOf(const std::vector<DbRow> &rows)
{
    json::array ids;
    for (const DbRow &row : rows)
        ids.emplace_back(row.text(0));
    return ids;
}

// A trip or category row: id, name, locked, printable, displayed,
// calc_stats, then (trips only) started_on and ended_on.
json::object groupObject(const DbRow &row, bool trip, json::array diveIds)
{
    json::object o;
    o["id"] = row.text(0);
    o["name"] = row.text(1);
    o["kind"] = trip ? "trip" : "category";
    o["locked"] = row.integer(2) != 0;
    o["printable"] = row.integer(3) != 0;
    o["displayed"] = row.integer(4) != 0;
    o["calc_stats"] = row.integer(5) != 0;
    if (trip) {
        o["started_on"] = textOrNull(row, 6);
        o["ended_on"] = textOrNull(row, 7);
    }
    o["dive_count"] = std::int64_t(diveIds.size());
    o["dive_ids"] = std::move(diveIds);
    return o;
}

// Dives of another diver this user may read: shared one by one, or all of them.
const char *kSharedWithViewer
    = "(d.id IN (SELECT target_id FROM shares WHERE grantee_id = ? AND kind = 'dive' AND owner_id = d.owner_id) "
      "OR d.owner_id IN (SELECT owner_id FROM shares WHERE grantee_id = ? AND kind = 'all_dives'))";

} // namespace

std::string sharedDivesCondition()
{
    // Appended rather than added: GCC 12 at -O2 misreads the bounds of a
    // temporary string built from two literals.
    std::string condition = "d.owner_id != ? AND ";
    condition += kSharedWithViewer;
    return condition;
}

void addDiveHearts(
    Server::Impl &server, json::object &dive, const std::string &diveId, const std::string &viewer, bool withNames)
{
    const auto hearts = server.db.one(
        "SELECT COUNT(*), COALESCE(SUM(user_id = ?), 0) FROM dive_hearts WHERE dive_id = ?", {viewer, diveId});
    dive["heart_count"] = hearts ? hearts->integer(0) : 0;
    dive["hearted"] = hearts && hearts->integer(1) > 0;
    if (!withNames)
        return;
    json::array names;
    for (const DbRow &row : server.db.query(
             "SELECT COALESCE(NULLIF(TRIM(u.display_name), ''), NULLIF(TRIM(COALESCE(u.first_name, '') || ' ' || "
             "COALESCE(u.last_name, '')), ''), u.email) FROM dive_hearts h JOIN users u ON u.id = h.user_id "
             "WHERE h.dive_id = ? ORDER BY h.rowid",
             {diveId}))
        names.emplace_back(row.text(0));
    dive["heart_names"] = std::move(names);
}

void decorateDive(Server::Impl &server, json::object &dive, const std::string &ownerId, const std::string &viewer)
{
    const auto text = [&dive](const char *key) -> std::string {
        const json::value *v = dive.if_contains(key);
        return v && v->is_string() ? std::string(v->get_string()) : std::string();
    };
    const std::string diveId = text("id");
    if (const std::string site = text("site_id"); !site.empty()) {
        if (const auto row
            = server.db.one("SELECT name, country_code, latitude, longitude FROM sites WHERE id = ?", {site})) {
            dive["site_name"] = row->text(0);
            dive["site_country_code"] = textOrNull(*row, 1);
            dive["site_latitude"] = row->isNull(2) ? json::value(nullptr) : json::value(row->real(2));
            dive["site_longitude"] = row->isNull(3) ? json::value(nullptr) : json::value(row->real(3));
        }
    }
    if (const std::string trip = text("trip_id"); !trip.empty()) {
        if (const auto row = server.db.one("SELECT name FROM trips WHERE id = ?", {trip}))
            dive["trip_name"] = row->text(0);
    }
    if (const std::string category = text("category_id"); !category.empty()) {
        if (const auto row = server.db.one("SELECT name FROM categories WHERE id = ?", {category}))
            dive["category_name"] = row->text(0);
    }
    if (const json::value *ids = dive.if_contains("buddy_ids"); ids && ids->is_array()) {
        json::array names;
        for (const json::value &id : ids->get_array()) {
            if (!id.is_string())
                continue;
            if (const auto row = server.db.one("SELECT name FROM buddies WHERE id = ?", {std::string(id.get_string())}))
                names.emplace_back(row->text(0));
        }
        dive["buddy_names"] = std::move(names);
    }
    dive["owner_id"] = ownerId;
    if (const auto owner = server.db.one(
            "SELECT COALESCE(NULLIF(TRIM(display_name), ''), NULLIF(TRIM(COALESCE(first_name, '') || ' ' || "
            "COALESCE(last_name, '')), '')) FROM users WHERE id = ?",
            {ownerId});
        owner && !owner->isNull(0))
        dive["owner_name"] = owner->text(0);
    addDiveHearts(server, dive, diveId, viewer, false);
    if (const auto photo = server.db.one("SELECT m.id FROM media_links l JOIN media m ON m.id = l.media_id "
                                         "WHERE l.entity_type = 'dive' AND l.entity_id = ? AND "
                + visibleMedia("m") + " AND m.content_type LIKE 'image/%' ORDER BY l.sort_order, l.rowid LIMIT 1",
            {diveId}))
        dive["photo_url"] = "/media/" + photo->text(0) + "/content";
}

// "q" of the trips and categories lists: a part of the name, without regard
// to case; an empty "q" lists them all. Binds the query twice.
constexpr const char *kNameMatches = "(? = '' OR instr(lower(name), lower(?)) > 0)";

// A trimmed text member as a column value: NULL when missing or blank.
DbValue textColumn(const json::object &body, const char *key)
{
    const std::string text = trimmed(memberText(body, key));
    if (text.empty())
        return nullptr;
    return text;
}

// "rating" as a column: none for missing or null, the number for a whole
// number; nullopt for anything else.
std::optional<DbValue> ratingColumn(const json::object &body)
{
    const json::value *rating = body.if_contains("rating");
    if (!rating || rating->is_null())
        return DbValue(nullptr);
    if (rating->is_int64())
        return DbValue(rating->get_int64());
    return std::nullopt;
}

// Whether a text is a day of the calendar written year-month-day ("0987-03-05").
bool isCalendarDay(const std::string &text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(5, 2));
    const int day = std::stoi(text.substr(8, 2));
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The buddy card's optional texts, in the order its body has them.
constexpr const char *kBuddyTexts[] = {"email", "phone", "phone_work", "certification", "cert_number",
    "professional_agency", "address", "city", "country", "website", "birthday", "sex"};

// A birthday member that is given must be a day of the calendar.
bool birthdayReadable(const json::object &body)
{
    const json::value *birthday = body.if_contains("birthday");
    if (!birthday || birthday->is_null())
        return true;
    if (!birthday->is_string())
        return false;
    const std::string text = trimmed(std::string(birthday->get_string()));
    return text.empty() || isCalendarDay(text);
}

// POST of a named record into table: the trimmed "name" is required (422
// without), the listed members become their columns; 201 with id and name.
// With buddyBirthday, a "birthday" given must be a calendar day (422).
void routeCreateNamed(
    Server::Impl &s, const char *path, const char *table, std::vector<const char *> columns, bool buddyBirthday = false)
{
    s.route("POST", path, [table, columns, buddyBirthday](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string name = trimmed(memberText(*body, "name"));
        if (name.empty()) {
            ctx.error(422, "name is required");
            return;
        }
        if (buddyBirthday && !birthdayReadable(*body)) {
            ctx.error(422, "birthday must be a day written YYYY-MM-DD");
            return;
        }
        const std::string id = randomUuid();
        std::string sql = std::string("INSERT INTO ") + table + "(id, owner_id, name, created_at";
        std::string marks = "?, ?, ?, ?";
        std::vector<DbValue> values{id, *user, name, server.now()};
        for (const char *column : columns) {
            sql += std::string(", ") + column;
            marks += ", ?";
            values.push_back(textColumn(*body, column));
        }
        server.db.run(sql + ") VALUES (" + marks + ")", values);
        ctx.json(201, json::object{{"id", id}, {"name", name}});
    });
}

constexpr const char *kTripColumns = "id, name, locked, printable, displayed, calc_stats, started_on, ended_on";
constexpr const char *kCategoryColumns = "id, name, locked, printable, displayed, calc_stats";
constexpr const char *kGroupFlags[] = {"locked", "printable", "displayed", "calc_stats"};

// The stored group as its list answers it, with the owner's dives in it.
json::object storedGroup(Server::Impl &server, bool trip, const std::string &owner, const std::string &id)
{
    const auto row = server.db.one(std::string("SELECT ") + (trip ? kTripColumns : kCategoryColumns) + " FROM "
            + (trip ? "trips" : "categories") + " WHERE id = ?",
        {id});
    auto dives = server.db.query(std::string("SELECT id FROM dives WHERE owner_id = ? AND json_extract(body, '$.")
            + (trip ? "trip_id" : "category_id") + "') = ? ORDER BY started_ms",
        {owner, id});
    return groupObject(*row, trip, idsOf(dives));
}

// Whether the user may change a group: 404 when it is not theirs and not
// shared with them (nothing about it is told), 403 when it is another
// diver's trip they may only read.
bool mayWriteGroup(Server::Impl &server, Ctx &ctx, bool trip, const std::string &user, const std::string &id)
{
    if (trip) {
        const TripRole role = tripRole(server, user, id);
        if (role == TripRole::Owner)
            return true;
        if (role == TripRole::Reader)
            ctx.error(403, "Only the trip's owner may change it");
        else
            ctx.error(404, "Trip not found");
        return false;
    }
    if (server.db.one("SELECT 1 FROM categories WHERE id = ? AND owner_id = ?", {id, user}))
        return true;
    ctx.error(404, "Category not found");
    return false;
}

// A flag member as a column: the default when missing, null for null;
// nullopt (a refusal) for anything but true or false.
std::optional<DbValue> flagColumn(const json::object &body, const char *key, bool fallback)
{
    const json::value *flag = body.if_contains(key);
    if (!flag || flag->is_null())
        return DbValue(std::int64_t(fallback));
    if (!flag->is_bool())
        return std::nullopt;
    return DbValue(std::int64_t(flag->get_bool()));
}

// A day member as a column: NULL when missing or null, the day for a text
// "YYYY-MM-DD"; nullopt (a refusal) for anything else.
std::optional<DbValue> dayColumn(const json::object &body, const char *key)
{
    const json::value *day = body.if_contains(key);
    if (!day || day->is_null())
        return DbValue(nullptr);
    if (!day->is_string())
        return std::nullopt;
    const std::string text(day->get_string());
    static const std::regex form("[0-9]{4}-[0-9]{2}-[0-9]{2}");
    if (!std::regex_match(text, form))
        return std::nullopt;
    return DbValue(text);
}

// POST /trips or /categories: the trimmed "name" is required (422 without),
// the four flags are true or false (their defaults when missing), a trip's
// days "YYYY-MM-DD" or null. 201 with the stored group.
auto createGroup(bool trip)
{
    return [trip](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string name = trimmed(memberText(*body, "name"));
        if (name.empty()) {
            ctx.error(422, "name is required");
            return;
        }
        const std::string id = randomUuid();
        std::string columns = "id, owner_id, name, created_at";
        std::string marks = "?, ?, ?, ?";
        std::vector<DbValue> values{id, *user, name, server.now()};
        for (const char *flag : kGroupFlags) {
            const std::optional<DbValue> value = flagColumn(*body, flag, std::string_view(flag) != "locked");
            if (!value) {
                ctx.error(422, std::string(flag) + " must be true or false");
                return;
            }
            columns += std::string(", ") + flag;
            marks += ", ?";
            values.push_back(*value);
        }
        if (trip) {
            for (const char *key : {"started_on", "ended_on"}) {
                const std::optional<DbValue> day = dayColumn(*body, key);
                if (!day) {
                    ctx.error(422, std::string(key) + " must be a day");
                    return;
                }
                columns += std::string(", ") + key;
                marks += ", ?";
                values.push_back(*day);
            }
        }
        std::lock_guard lock(server.db.mutex());
        server.db.run(
            std::string("INSERT INTO ") + (trip ? "trips" : "categories") + "(" + columns + ") VALUES (" + marks + ")",
            values);
        ctx.json(201, storedGroup(server, trip, *user, id));
    };
}

// PATCH of a trip or category: the members given replace the stored ones
// (a null day clears it); the rules of the create hold. Owner only.
auto patchGroup(bool trip)
{
    return [trip](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string id = ctx.params.at("id");
        std::lock_guard lock(server.db.mutex());
        if (!mayWriteGroup(server, ctx, trip, *user, id))
            return;
        std::string assignments;
        std::vector<DbValue> values;
        const auto assign = [&](const char *column, DbValue value) {
            assignments += std::string(assignments.empty() ? "" : ", ") + column + " = ?";
            values.push_back(std::move(value));
        };
        if (body->contains("name")) {
            const std::string name = trimmed(memberText(*body, "name"));
            if (name.empty()) {
                ctx.error(422, "name is required");
                return;
            }
            assign("name", name);
        }
        for (const char *flag : kGroupFlags) {
            const json::value *member = body->if_contains(flag);
            if (!member || member->is_null())
                continue;
            if (!member->is_bool()) {
                ctx.error(422, std::string(flag) + " must be true or false");
                return;
            }
            assign(flag, std::int64_t(member->get_bool()));
        }
        if (trip) {
            for (const char *key : {"started_on", "ended_on"}) {
                if (!body->contains(key))
                    continue;
                const std::optional<DbValue> day = dayColumn(*body, key);
                if (!day) {
                    ctx.error(422, std::string(key) + " must be a day");
                    return;
                }
                assign(key, *day);
            }
        }
        if (!assignments.empty()) {
            values.emplace_back(id);
            server.db.run(
                std::string("UPDATE ") + (trip ? "trips" : "categories") + " SET " + assignments + " WHERE id = ?",
                values);
        }
        ctx.json(200, storedGroup(server, trip, *user, id));
    };
}

// POST /trips/<id>/dives files the owner's listed dives into the trip (a
// dive in another trip moves); /dives/detach takes those of the listed dives
// that are in this trip out of it. "dive_ids" is a list of texts; the answer
// counts the dives changed.
auto fileDives(bool attach)
{
    return [attach](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const json::value *ids = body->if_contains("dive_ids");
        if (!ids || !ids->is_array()) {
            ctx.error(422, "dive_ids must be a list");
            return;
        }
        for (const json::value &id : ids->get_array()) {
            if (!id.is_string()) {
                ctx.error(422, "dive_ids must hold texts");
                return;
            }
        }
        const std::string trip = ctx.params.at("id");
        std::lock_guard lock(server.db.mutex());
        if (!mayWriteGroup(server, ctx, true, *user, trip))
            return;
        std::int64_t updated = 0;
        for (const json::value &id : ids->get_array()) {
            const std::string diveId(id.get_string());
            if (attach) {
                if (server.db.one("SELECT 1 FROM dives WHERE id = ? AND owner_id = ? AND "
                                  "json_extract(body, '$.trip_id') IS NOT ?",
                        {diveId, *user, trip})) {
                    server.db.run(
                        "UPDATE dives SET body = json_set(body, '$.trip_id', ?) WHERE id = ? AND owner_id = ?",
                        {trip, diveId, *user});
                    ++updated;
                }
            } else if (server.db.one(
                           "SELECT 1 FROM dives WHERE id = ? AND owner_id = ? AND json_extract(body, '$.trip_id') = ?",
                           {diveId, *user, trip})) {
                server.db.run("UPDATE dives SET body = json_remove(body, '$.trip_id') WHERE id = ? AND owner_id = ?",
                    {diveId, *user});
                ++updated;
            }
        }
        ctx.json(200, json::object{{"updated", updated}});
    };
}

std::optional<json::object> operatorObject(Server::Impl &server, const std::string &owner, const std::string &id)
{
    std::string select = "SELECT o.id, o.name, o.rating, o.last_price, o.last_price_currency, "
                         // The price of the latest dive with one, else the stored one.
                         "COALESCE((SELECT json_extract(d.body, '$.price_amount') FROM dives d WHERE d.owner_id = "
                         "o.owner_id AND json_extract(d.body, '$.operator_id') = o.id AND json_extract(d.body, "
                         "'$.price_amount') IS NOT NULL ORDER BY d.started_ms DESC LIMIT 1), o.last_price), "
                         "COALESCE((SELECT json_extract(d.body, '$.price_currency') FROM dives d WHERE d.owner_id = "
                         "o.owner_id AND json_extract(d.body, '$.operator_id') = o.id AND json_extract(d.body, "
                         "'$.price_amount') IS NOT NULL ORDER BY d.started_ms DESC LIMIT 1), o.last_price_currency), "
                         "(SELECT COUNT(*) FROM dives d WHERE d.owner_id = o.owner_id AND json_extract(d.body, "
                         "'$.operator_id') = o.id)";
    for (const char *column : kSchoolTexts)
        select += std::string(", o.") + column;
    const auto row = server.db.one(select + " FROM operators o WHERE o.id = ? AND o.owner_id = ?", {id, owner});
    if (!row)
        return std::nullopt;
    json::object o;
    o["id"] = row->text(0);
    o["name"] = row->text(1);
    for (size_t i = 0; i < std::size(kSchoolTexts); ++i)
        o[kSchoolTexts[i]] = textOrNull(*row, 8 + i);
    o["rating"] = row->isNull(2) ? json::value(nullptr) : json::value(row->integer(2));
    o["last_price"] = row->isNull(5) ? json::value(nullptr) : json::value(row->real(5));
    o["last_price_currency"] = textOrNull(*row, 6);
    // The pickers and the school record read the price under this name.
    o["last_price_amount"] = o["last_price"];
    o["dive_count"] = row->integer(7);
    o["latitude"] = nullptr;
    o["longitude"] = nullptr;
    return o;
}

void registerLogbookListRoutes(Server::Impl &s)
{
    migrateLogbookLists(s);

    // The records a dive save creates from a typed name; trips and categories
    // also from their editors, with the flags and a trip's days.
    s.route("POST", "/trips", createGroup(true));
    s.route("POST", "/categories", createGroup(false));
    s.route("PATCH", "/trips/:id", patchGroup(true));
    s.route("PATCH", "/categories/:id", patchGroup(false));
    s.route("POST", "/trips/:id/dives", fileDives(true));
    s.route("POST", "/trips/:id/dives/detach", fileDives(false));
    routeCreateNamed(
        s, "/buddies", "buddies", std::vector<const char *>(std::begin(kBuddyTexts), std::end(kBuddyTexts)), true);

    const char *tripColumns = kTripColumns;
    const char *categoryColumns = kCategoryColumns;

    s.route("GET", "/trips", [tripColumns](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string q = ctx.query("q");
        json::array items;
        for (const DbRow &row :
            server.db.query(std::string("SELECT ") + tripColumns + " FROM trips WHERE owner_id = ? AND " + kNameMatches
                    + " ORDER BY started_on DESC, name COLLATE NOCASE, id",
                {*user, q, q})) {
            auto dives = server.db.query("SELECT id FROM dives WHERE owner_id = ? AND json_extract(body, "
                                         "'$.trip_id') = ? ORDER BY started_ms",
                {*user, row.text(0)});
            items.emplace_back(groupObject(row, true, idsOf(dives)));
        }
        ctx.json(200, json::object{{"items", std::move(items)}});
    });

    // Trips of other divers holding a dive shared with this one, and trips
    // whose viewers include this one. The dive ids of a viewer's trip are
    // all its dives, else the shared dives only.
    s.route("GET", "/trips/shared", [tripColumns](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        json::array items;
        std::string tripsQuery = "SELECT ";
        tripsQuery += tripColumns;
        tripsQuery += " FROM trips t WHERE t.owner_id != ? AND (EXISTS (SELECT 1 FROM dives d WHERE "
                      "d.owner_id = t.owner_id AND json_extract(d.body, '$.trip_id') = t.id AND ";
        tripsQuery += kSharedWithViewer;
        tripsQuery += ") OR ";
        tripsQuery += kTripViewerCondition;
        tripsQuery += ") ORDER BY t.started_on DESC, t.id";
        std::string divesQuery = "SELECT d.id FROM dives d JOIN trips t ON t.id = ? AND d.owner_id = t.owner_id "
                                 "WHERE json_extract(d.body, '$.trip_id') = t.id AND (";
        divesQuery += kTripViewerCondition;
        divesQuery += " OR ";
        divesQuery += kSharedWithViewer;
        divesQuery += ") ORDER BY d.started_ms";
        for (const DbRow &row : server.db.query(tripsQuery, {*user, *user, *user, *user})) {
            auto dives = server.db.query(divesQuery, {row.text(0), *user, *user, *user});
            json::object trip = groupObject(row, true, idsOf(dives));
            trip["shared"] = true;
            items.emplace_back(std::move(trip));
        }
        ctx.json(200, json::object{{"items", std::move(items)}});
    });

    s.route("GET", "/categories", [categoryColumns](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string q = ctx.query("q");
        json::array items;
        for (const DbRow &row : server.db.query(std::string("SELECT ") + categoryColumns
                     + " FROM categories WHERE owner_id = ? AND " + kNameMatches + " ORDER BY name COLLATE NOCASE, id",
                 {*user, q, q})) {
            auto dives = server.db.query("SELECT id FROM dives WHERE owner_id = ? AND json_extract(body, "
                                         "'$.category_id') = ? ORDER BY started_ms",
                {*user, row.text(0)});
            items.emplace_back(groupObject(row, false, idsOf(dives)));
        }
        ctx.json(200, json::object{{"items", std::move(items)}});
    });

    // Deleting a trip or a category refuses while dives are linked to it,
    // unless cascade=1, which unlinks them first; the dives stay.
    const auto removeGroup = [](const char *table, const char *member) {
        return [table, member](Server::Impl &server, Ctx &ctx) {
            const auto user = server.requireUser(ctx);
            if (!user)
                return;
            const std::string id = ctx.params["id"];
            const std::string path = std::string("'$.") + member + "'";
            std::lock_guard lock(server.db.mutex());
            if (!server.db.one(std::string("SELECT 1 FROM ") + table + " WHERE id = ? AND owner_id = ?", {id, *user})) {
                ctx.error(404, "Not found");
                return;
            }
            const std::string linked = "owner_id = ? AND json_extract(body, " + path + ") = ?";
            if (server.db.one("SELECT 1 FROM dives WHERE " + linked, {*user, id})) {
                if (ctx.query("cascade") != "1") {
                    ctx.error(409, "Dives are still linked");
                    return;
                }
                server.db.run("UPDATE dives SET body = json_remove(body, " + path + ") WHERE " + linked, {*user, id});
            }
            server.db.run(std::string("DELETE FROM ") + table + " WHERE id = ? AND owner_id = ?", {id, *user});
            ctx.noContent();
        };
    };
    s.route("DELETE", "/trips/:id", removeGroup("trips", "trip_id"));
    s.route("DELETE", "/categories/:id", removeGroup("categories", "category_id"));

    // A new trip holding the category's dives (dated by them); with
    // "clear_category" the category is taken off those dives. The category stays.
    s.route("POST", "/categories/:id/convert-to-trip", [tripColumns](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const json::value *clear = body->if_contains("clear_category");
        if (clear && !clear->is_bool() && !clear->is_null()) {
            ctx.error(422, "clear_category must be true or false");
            return;
        }
        const bool clearCategory = clear && clear->is_bool() && clear->get_bool();
        const std::string id = ctx.params["id"];
        std::lock_guard lock(server.db.mutex());
        const auto category = server.db.one("SELECT name FROM categories WHERE id = ? AND owner_id = ?", {id, *user});
        if (!category) {
            ctx.error(404, "Category not found");
            return;
        }
        const std::string linked = "owner_id = ? AND json_extract(body, '$.category_id') = ?";
        const auto span = server.db.one("SELECT COUNT(*), date(MIN(started_ms) / 1000, 'unixepoch'), "
                                        "date(MAX(started_ms) / 1000, 'unixepoch') FROM dives WHERE "
                + linked,
            {*user, id});
        const std::int64_t count = span->integer(0);
        const std::string trip = randomUuid();
        server.db.run(
            "INSERT INTO trips(id, owner_id, name, started_on, ended_on, created_at) VALUES (?, ?, ?, ?, ?, ?)",
            {trip, *user, category->text(0), count ? DbValue(span->text(1)) : DbValue(),
                count ? DbValue(span->text(2)) : DbValue(), server.now()});
        if (clearCategory)
            server.db.run(
                "UPDATE dives SET body = json_remove(json_set(body, '$.trip_id', ?), '$.category_id') WHERE " + linked,
                {trip, *user, id});
        else
            server.db.run("UPDATE dives SET body = json_set(body, '$.trip_id', ?) WHERE " + linked, {trip, *user, id});
        const auto row = server.db.one(std::string("SELECT ") + tripColumns + " FROM trips WHERE id = ?", {trip});
        auto dives = server.db.query("SELECT id FROM dives WHERE owner_id = ? AND json_extract(body, "
                                     "'$.trip_id') = ? ORDER BY started_ms",
            {*user, trip});
        ctx.json(200, json::object{{"trip", groupObject(*row, true, idsOf(dives))}, {"converted", count}});
    });

    // The diver's own dive schools; "q" filters by name like the trips'.
    s.route("GET", "/operators", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string q = ctx.query("q");
        std::lock_guard lock(server.db.mutex());
        json::array items;
        for (const DbRow &row :
            server.db.query("SELECT id FROM operators WHERE owner_id = ? AND (? = '' OR instr(lower(name), lower(?)) "
                            "> 0) ORDER BY name COLLATE NOCASE, id",
                {*user, q, q})) {
            if (std::optional<json::object> school = operatorObject(server, *user, row.text(0)))
                items.emplace_back(std::move(*school));
        }
        ctx.json(200, json::object{{"items", std::move(items)}});
    });

    // A school the diver makes, from a typed name in the dive editor or the
    // whole form of the operator editor: the trimmed name is required (422
    // without), blank texts are stored as none, "rating" must be a whole
    // number or null. 201 with the stored school.
    s.route("POST", "/operators", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string name = trimmed(memberText(*body, "name"));
        if (name.empty()) {
            ctx.error(422, "name is required");
            return;
        }
        const std::optional<DbValue> rating = ratingColumn(*body);
        if (!rating) {
            ctx.error(422, "rating must be a whole number");
            return;
        }
        const std::string id = randomUuid();
        std::string columns = "id, owner_id, name, created_at, rating";
        std::string marks = "?, ?, ?, ?, ?";
        std::vector<DbValue> values{id, *user, name, server.now(), *rating};
        for (const char *column : kSchoolTexts) {
            columns += std::string(", ") + column;
            marks += ", ?";
            values.push_back(textColumn(*body, column));
        }
        std::lock_guard lock(server.db.mutex());
        server.db.run("INSERT INTO operators(" + columns + ") VALUES (" + marks + ")", values);
        ctx.json(201, *operatorObject(server, *user, id));
    });

    // Changes an own school: the members given replace the stored ones (a
    // null or blank text clears it); a member left out stays as it is.
    s.route("PATCH", "/operators/:id", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string id = ctx.params.at("id");
        std::lock_guard lock(server.db.mutex());
        if (!server.db.one("SELECT 1 FROM operators WHERE id = ? AND owner_id = ?", {id, *user})) {
            ctx.error(404, "Dive centre not found");
            return;
        }
        std::string assignments;
        std::vector<DbValue> values;
        if (body->contains("name")) {
            const std::string name = trimmed(memberText(*body, "name"));
            if (name.empty()) {
                ctx.error(422, "name is required");
                return;
            }
            assignments += "name = ?";
            values.emplace_back(name);
        }
        if (body->contains("rating")) {
            const std::optional<DbValue> rating = ratingColumn(*body);
            if (!rating) {
                ctx.error(422, "rating must be a whole number");
                return;
            }
            assignments += std::string(assignments.empty() ? "" : ", ") + "rating = ?";
            values.push_back(*rating);
        }
        for (const char *column : kSchoolTexts) {
            if (!body->contains(column))
                continue;
            assignments += std::string(assignments.empty() ? "" : ", ") + column + " = ?";
            values.push_back(textColumn(*body, column));
        }
        if (!assignments.empty()) {
            values.emplace_back(id);
            server.db.run("UPDATE operators SET " + assignments + " WHERE id = ?", values);
        }
        ctx.json(200, *operatorObject(server, *user, id));
    });

    static const char *buddyColumns[]
        = {"id", "name", "email", "phone", "phone_work", "certification", "cert_number", "professional_agency",
            "address", "city", "country", "website", "birthday", "sex", "linked_user_id", "avatar_media_id"};
    static const std::string buddySelect = [] {
        std::string select = "SELECT ";
        for (size_t i = 0; i < std::size(buddyColumns); ++i)
            select += std::string(i ? ", " : "") + buddyColumns[i];
        return select + " FROM buddies";
    }();
    const auto buddyObject = [](const DbRow &row) {
        json::object o;
        for (size_t i = 0; i < std::size(buddyColumns); ++i)
            o[buddyColumns[i]] = textOrNull(row, i);
        return o;
    };

    s.route("GET", "/buddies", [buddyObject](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        json::array items;
        for (const DbRow &row :
            server.db.query(buddySelect + " WHERE owner_id = ? ORDER BY name COLLATE NOCASE, id", {*user}))
            items.emplace_back(buddyObject(row));
        ctx.json(200, json::object{{"items", std::move(items)}});
    });

    // Changes the members given: a null or blank text clears its column, a
    // blank name is refused. 200 with the stored card.
    s.route("PATCH", "/buddies/:id", [buddyObject](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string id = ctx.params["id"];
        std::lock_guard lock(server.db.mutex());
        if (!server.db.one("SELECT 1 FROM buddies WHERE id = ? AND owner_id = ?", {id, *user})) {
            ctx.error(404, "Buddy not found");
            return;
        }
        if (body->contains("name") && trimmed(memberText(*body, "name")).empty()) {
            ctx.error(422, "name is required");
            return;
        }
        if (!birthdayReadable(*body)) {
            ctx.error(422, "birthday must be a day written YYYY-MM-DD");
            return;
        }
        std::string assignments;
        std::vector<DbValue> values;
        if (body->contains("name")) {
            assignments = "name = ?";
            values.emplace_back(trimmed(memberText(*body, "name")));
        }
        for (const char *column : kBuddyTexts) {
            if (!body->contains(column))
                continue;
            assignments += std::string(assignments.empty() ? "" : ", ") + column + " = ?";
            values.push_back(textColumn(*body, column));
        }
        if (!assignments.empty()) {
            values.emplace_back(id);
            server.db.run("UPDATE buddies SET " + assignments + " WHERE id = ?", values);
        }
        ctx.json(200, buddyObject(*server.db.one(buddySelect + " WHERE id = ?", {id})));
    });

    registerTripJournalRoutes(s);
}

void seedDemoSchoolFacts(Server::Impl &server, const std::string &userId)
{
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_school_facts_seeded:" + userId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    // Written by an earlier version of the app: tank filling as the
    // catalogue's entry number, "Not selected" for a list left alone, the
    // older course label and the language as its number.
    server.db.run("UPDATE operators SET country = 'NL', phone = '+31 111 412 345', email = "
                  "'info@duikcentrumzeeland.example', website = 'duikcentrumzeeland.example', agency_number = "
                  "'PADI S-21877', parties = 'Every day', shop_type = 'Local shop', tank_filling = '3', camera_rental "
                  "= 'Not selected', gear_rental = '1', video = 'No Selection', group_size = 'Groups <10 persons', "
                  "education = 'CMAS ** / AOW', main_language = '6', second_language = 'English', notes = "
                  "'Shore dives in the Oosterschelde; the shop fills until 18:00.' WHERE owner_id = ? AND name = ?",
        {userId, std::string("Duikcentrum Zeeland")});
    // Typed in elsewhere: opening days the catalogue has no entry for, and a
    // mail address that lacks its domain's ending.
    server.db.run("UPDATE operators SET address = 'Masbat Bay', country = 'EG', phone = '+20 69 364 0522', email = "
                  "'info@sinaidivers', website = 'sinaidivers.example', shop_url = 'https://sinaidivers.example/shop', "
                  "parties = 'Saturday to Thursday', shop_type = 'Area shop', tank_filling = 'Air, Nitrox', "
                  "camera_rental = 'Inhouse, reservation needed', gear_rental = 'Inhouse', group_size = 'Groups <5 "
                  "persons', education = 'Divemaster', main_language = 'English', second_language = 'German', "
                  "third_language = 'Dutch' WHERE owner_id = ? AND name = ?",
        {userId, std::string("Sinai Divers")});
}

} // namespace localapi
