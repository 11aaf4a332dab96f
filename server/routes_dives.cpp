// The diver's dives: list, read, preview, create with the client's id, patch,
// deletions, computer dumps and the media only a dive uses.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace localapi {

namespace {

// "YYYY-MM-DDTHH:MM:SS[.fff](Z|±HH:MM)" in milliseconds since the epoch; a
// text without a zone is taken as UTC here (the client always sends "Z").
std::optional<std::int64_t> parseInstant(const std::string &text)
{
    // used receives, through %n, how many characters the six fields took; %n does not count
    // towards sscanf's result, so 6 still means that every field was read. For
    // "2024-05-01T10:00:00Z" it is 19, the index of the "Z".
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6)
        return std::nullopt;
    // A second of 60 passes, for leap seconds; timegm then carries it into the next minute.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC whatever the server's own time zone, which mktime would
    // apply.
    std::int64_t ms = std::int64_t(timegm(&tm)) * 1000;
    size_t i = size_t(used);
    if (i < text.size() && text[i] == '.') {
        ++i;
        int digits = 0, fraction = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // Digits after the third are stepped over, not rounded: ".9999" gives 999 ms.
            if (digits < 3) {
                fraction = fraction * 10 + (text[i] - '0');
                ++digits;
            }
            ++i;
        }
        // Pads a short fraction to milliseconds: ".5" leaves fraction 5 after one digit, and two
        // more rounds make it 500.
        while (digits++ < 3)
            fraction *= 10;
        ms += fraction;
    }
    if (i < text.size()) {
        // "Z" must be the last character; with text after it, the sign test below fails too and
        // the whole instant is refused.
        if (text[i] == 'Z' && i + 1 == text.size())
            return ms;
        int oh = 0, om = 0;
        if ((text[i] == '+' || text[i] == '-') && std::sscanf(text.c_str() + i + 1, "%2d:%2d", &oh, &om) == 2) {
            // A zone ahead of UTC shows a later clock, so its offset is taken off: 10:00:00+02:00
            // gives an offset of 7,200,000 ms and becomes 08:00:00Z.
            const std::int64_t offset = (std::int64_t(oh) * 60 + om) * 60000;
            return text[i] == '+' ? ms - offset : ms + offset;
        }
        return std::nullopt;
    }
    return ms;
}

std::string instantText(std::int64_t ms)
{
    // Whole seconds go through gmtime_r and the remainder becomes the three decimals:
    // 1714557600500 gives "2024-05-01T10:00:00.500Z", which parseInstant reads back to the same
    // number.
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    // Seven ints of at most 11 characters, seven separators and the terminator need 85 bytes, so
    // even extreme values fit.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms % 1000));
    return buffer;
}

std::optional<std::int64_t> wholeNumber(const json::value *v)
{
    if (!v)
        return std::nullopt;
    if (v->is_int64())
        return v->get_int64();
    // A number outside the 64-bit range is no whole number: its cast would be undefined.
    if (v->is_uint64())
        return v->get_uint64() <= std::uint64_t(INT64_MAX) ? std::optional<std::int64_t>(v->get_uint64())
                                                           : std::nullopt;
    // A fraction is cut towards zero, so 45.9 gives 45 and -1.5 gives -1.
    if (v->is_double()) {
        const double d = std::trunc(v->get_double());
        // The condition is written as a negated range so that NaN, which fails both comparisons,
        // is refused too. The upper bound is exclusive because 2^63 is exact as a double but one
        // more than the largest int64.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            return std::nullopt;
        return std::int64_t(d);
    }
    return std::nullopt;
}

// The order is a contract: diveObject reads these columns by position, and PATCH takes the start
// from index 3. The list query spells out the same six with its table alias and adds the owner as
// index 6, so a change here has to be made there as well.
const char *diveColumns = "id, body, number, started_ms, has_profile, created_at";

// A stored dive as the list and the detail give it: the stored members, then
// the server's own.
json::object diveObject(const DbRow &row)
{
    json::object dive;
    boost::system::error_code ec;
    // With an error code parse does not throw: a body that is no JSON object leaves the dive with
    // just the server's members below.
    json::value stored = json::parse(row.text(1), ec);
    if (!ec && stored.is_object())
        dive = std::move(stored.as_object());
    // These assignments come after the stored members so that the columns win over members of the
    // same name in the body. POST, for one, leaves the client's "started_at" in the body, and the
    // answer still shows the column's time in UTC.
    dive["id"] = row.text(0);
    dive["number"] = row.integer(2);
    dive["started_at"] = instantText(row.integer(3));
    dive["has_profile"] = row.integer(4) != 0;
    // created_at is kept in seconds, unlike started_ms, hence the factor.
    dive["created_at"] = instantText(row.integer(5) * 1000);
    return dive;
}

// Renumbers the owner's dives by start, so that numbers follow the log.
void renumber(Server::Impl &server, const std::string &owner)
{
    // The id breaks ties between equal starts, so a second run gives the same numbers. Every dive
    // of the owner is rewritten: after the second of three dives is deleted, the numbers 1 and 3
    // become 1 and 2.
    const auto rows = server.db.query("SELECT id FROM dives WHERE owner_id = ? ORDER BY started_ms, id", {owner});
    std::int64_t number = 1;
    for (const DbRow &row : rows)
        server.db.run("UPDATE dives SET number = ? WHERE id = ?", {number++, row.text(0)});
}

// What the editor copies from the diver's latest dive before startMs (other
// than exclude): its site, category, trip and school with their names, and
// its depths and times. Names come from the diver's own lists; a stored id
// whose record is gone, or a member the dive lacks, is left out.
void addPreviousDive(Server::Impl &server, const std::string &owner, std::int64_t startMs, const std::string &exclude,
    json::object &answer)
{
    // site_id and duration_s come from their columns, the other members from the body. The query
    // is strict on the start, so a dive beginning at exactly startMs does not count as previous.
    const auto last = server.db.one("SELECT body, site_id, duration_s FROM dives WHERE owner_id = ? AND id != ? "
                                    "AND started_ms < ? ORDER BY started_ms DESC, id DESC LIMIT 1",
        {owner, exclude, startMs});
    if (!last)
        return;
    boost::system::error_code ec;
    json::value parsed = json::parse(last->text(0), ec);
    // An unreadable body counts as empty: the site and the duration, which have their own columns,
    // can still be answered.
    const json::object body = !ec && parsed.is_object() ? std::move(parsed.as_object()) : json::object();
    if (const auto site = last->optText(1); site && !site->empty()) {
        if (const auto row = server.db.one("SELECT name, latitude, longitude FROM sites WHERE id = ?", {*site})) {
            answer["last_site_id"] = *site;
            answer["last_site_name"] = row->text(0);
            // Coordinates are given as a pair or not at all.
            if (!row->isNull(1) && !row->isNull(2)) {
                answer["last_site_lat"] = row->real(1);
                answer["last_site_lon"] = row->real(2);
            }
        }
    }
    // Each row ties a member of the body to the table that names it and to the start of the
    // answer's member names: "trip_id" is looked up in trips and gives "last_trip_id" and
    // "last_trip_name".
    const struct
    {
        const char *member;
        const char *table;
        const char *prefix;
    } named[] = {{"category_id", "categories", "last_category"}, {"trip_id", "trips", "last_trip"},
        {"operator_id", "operators", "last_operator"}};
    for (const auto &n : named) {
        const std::optional<std::string> id = optMemberText(body, n.member);
        if (!id || id->empty())
            continue;
        // The table name is one of the three constants above, never input.
        const auto row = server.db.one(
            std::string("SELECT name FROM ") + n.table + " WHERE id = ? AND owner_id = ?", {*id, owner});
        // Without the record even the id is withheld, so the editor never gets an id without a
        // name.
        if (!row)
            continue;
        answer[std::string(n.prefix) + "_id"] = *id;
        answer[std::string(n.prefix) + "_name"] = row->text(0);
    }
    for (const auto &[member, out] :
        {std::pair{"max_depth_m", "last_max_depth_m"}, std::pair{"mean_depth_m", "last_mean_depth_m"}}) {
        const json::value *v = body.if_contains(member);
        // Integers and fractions both pass and leave as doubles; a null or a text is left out.
        if (v && v->is_number())
            answer[out] = v->to_number<double>();
    }
    // POST and PATCH store 0 when a dive has no usable duration, so 0 means unknown here and is
    // not offered.
    if (last->integer(2) > 0)
        answer["last_duration_s"] = last->integer(2);
    // A stop time of 0 is a real value and is passed on, unlike a duration of 0.
    if (const auto stop = wholeNumber(body.if_contains("stop_time_s")))
        answer["last_stop_time_s"] = *stop;
    // The first computer that recorded it: the editor offers it for the next dive.
    if (const json::value *computers = body.if_contains("computers"); computers && computers->is_array()
        && !computers->get_array().empty() && computers->get_array().front().is_object()) {
        const json::object &computer = computers->get_array().front().get_object();
        for (const auto &[member, out] : {std::pair{"source", "last_computer_source"},
                 std::pair{"model", "last_computer_model"}, std::pair{"serial", "last_computer_serial"}}) {
            if (const std::optional<std::string> text = optMemberText(computer, member); text && !text->empty())
                answer[out] = *text;
        }
    }
}

// The owner's dive whose time overlaps [start, start + duration), other than exclude.
std::optional<DbRow> overlapping(Server::Impl &server, const std::string &owner, std::int64_t startMs,
    std::int64_t durationS, const std::string &exclude)
{
    // Any duration past a million years ends after every dive; capped so the sum cannot overflow.
    const std::int64_t endMs = startMs + std::clamp<std::int64_t>(durationS, 0, 31'556'952'000'000) * 1000;
    // A dive that overlaps starts at most the owner's longest dive before this
    // one: that bound keeps the search to a short range of the (owner, start)
    // index instead of every dive of the logbook. The longest dive comes from
    // the (owner, duration) index.
    const auto longest = server.db.one("SELECT MAX(duration_s) FROM dives WHERE owner_id = ?", {owner});
    // MAX over no rows is NULL, which counts as 0. The cap is the same as for the new dive's
    // duration, so the multiplication below cannot overflow.
    const std::int64_t longestS
        = longest && !longest->isNull(0) ? std::clamp<std::int64_t>(longest->integer(0), 0, 31'556'952'000'000) : 0;
    // With a longest dive of 3600 s and a new start at 12:00 the search begins at 11:00: a dive
    // begun at 10:50 has ended by 11:50 at the latest.
    const std::int64_t earliest = startMs - longestS * 1000;
    // Two dives with the same start always overlap, even with no duration. Otherwise the stored
    // dive must begin before the new end and end after the new start; both tests are strict, so a
    // dive from 10:00 to 11:00 does not clash with one that starts at 11:00. Of several
    // overlapping dives the earliest is returned.
    return server.db.one("SELECT id, number, started_ms FROM dives WHERE owner_id = ? AND started_ms >= ? AND "
                         "started_ms <= ? AND id != ? AND "
                         "((started_ms = ?) OR (started_ms < ? AND started_ms + duration_s * 1000 > ?)) "
                         "ORDER BY started_ms LIMIT 1",
        {owner, earliest, std::max(startMs, endMs), exclude, startMs, endMs, startMs});
}

std::optional<DbRow> ownDive(Server::Impl &server, const std::string &owner, const std::string &id)
{
    // The owner is part of the condition, so another diver's dive looks just like a missing one.
    // The text is the same for every call and is built once.
    static const std::string query = std::string("SELECT ") + diveColumns + " FROM dives WHERE id = ? AND owner_id = ?";
    return server.db.one(query, {id, owner});
}

// Another diver's dive that viewer may read: shared one by one, or with all
// of that diver's dives.
std::optional<DbRow> sharedDive(Server::Impl &server, const std::string &viewer, const std::string &id)
{
    // The shared condition takes the viewer for each of its three placeholders, after the id. The
    // table needs the alias d, as in the list query, which uses the same condition.
    const std::string query
        = std::string("SELECT ") + diveColumns + " FROM dives d WHERE d.id = ? AND " + sharedDivesCondition();
    return server.db.one(query, {id, viewer, viewer, viewer});
}

// The owner's dive, or nullopt after answering 404.
std::optional<DbRow> foundDive(Server::Impl &server, Ctx &ctx, const std::string &owner, const std::string &id)
{
    // On a miss the answer is already set in ctx, so a caller has nothing left to do but return.
    auto row = ownDive(server, owner, id);
    if (!row)
        ctx.error(404, "Dive not found");
    return row;
}

// The signed-in user and their dive the path names. Without a valid access
// token the answer is 401 and there is no dive; without the dive, 404.
struct UserAndDive
{
    // A user with no dive means that the 404 has been answered; a handler goes on only when both
    // are set.
    std::optional<std::string> user;
    std::optional<DbRow> dive;
};

UserAndDive userAndDive(Server::Impl &server, Ctx &ctx)
{
    // The user comes first because the dive is looked up among that user's own.
    UserAndDive request{server.requireUser(ctx), std::nullopt};
    if (request.user)
        request.dive = foundDive(server, ctx, *request.user, ctx.params["id"]);
    return request;
}

// A "started_at" as given in a dive: an ISO-8601 text, or nothing.
std::optional<std::int64_t> startOf(const json::value *value)
{
    // A missing member, a wrong type and an unreadable time all give nullopt; the callers tell
    // them apart where it matters, as PATCH does for null.
    return value && value->is_string() ? parseInstant(std::string(value->get_string())) : std::nullopt;
}

// Media linked to this dive and to no other record.
std::pair<std::int64_t, std::int64_t> exclusiveMedia(Server::Impl &server, const std::string &diveId)
{
    // Gives the number of media and their total bytes. A medium without a stored byte_size is
    // measured, with the cast to BLOB so that LENGTH counts bytes and not characters. One link
    // from elsewhere is enough to leave a medium out: a photo on this dive and also on another is
    // not counted. An aggregate without GROUP BY always yields one row, so row can be read
    // unchecked, and the outer COALESCE turns the NULL sum of no media into 0.
    const auto row
        = server.db.one("SELECT COUNT(*), COALESCE(SUM(COALESCE(m.byte_size, LENGTH(CAST(m.bytes AS BLOB)))), 0) "
                        "FROM media m WHERE m.id IN (SELECT media_id FROM media_links WHERE entity_type = 'dive' AND "
                        "entity_id = ?) AND "
                + visibleMedia("m")
                + " AND NOT EXISTS (SELECT 1 FROM media_links o WHERE o.media_id = m.id "
                  "AND NOT (o.entity_type = 'dive' AND o.entity_id = ?))",
            {diveId, diveId});
    return {row->integer(0), row->integer(1)};
}

} // namespace

// The way in for code outside this file, since renumber itself is local to it.
void renumberDives(Server::Impl &server, const std::string &owner)
{
    renumber(server, owner);
}

// Most handlers follow one pattern: a helper finds the user, and the body or the dive with it, and
// the handler returns at once when a part is missing. The lambdas capture nothing; all state comes
// in through server and ctx.
void registerDiveRoutes(Server::Impl &s)
{
    s.route("GET", "/dives", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::int64_t limit = 20, offset = 0;
        // stoll throws for a text that does not begin with a number and for one out of range; both
        // exceptions derive from std::exception and give the same 422.
        try {
            if (!ctx.query("limit").empty())
                limit = std::stoll(ctx.query("limit"));
            if (!ctx.query("offset").empty())
                offset = std::stoll(ctx.query("offset"));
        } catch (const std::exception &) {
            ctx.error(422, "limit and offset must be whole numbers");
            return;
        }
        if (limit < 1 || limit > 500 || offset < 0) {
            ctx.error(422, "limit must be 1 to 500 and offset not negative");
            return;
        }
        // The shared list holds the dives other divers share with this one.
        const bool shared = ctx.query("shared") == "true";
        const std::string site = ctx.query("site_id");
        // where and params grow together: the values must stand in the order of the placeholders,
        // first the owner or the three viewers, then the site, and last the limit and offset.
        std::string where = "d.owner_id = ?";
        std::vector<DbValue> params{*user};
        if (shared) {
            where = sharedDivesCondition();
            params = {*user, *user, *user};
        }
        if (!site.empty()) {
            where += " AND d.site_id = ?";
            params.push_back(site);
        }
        // Counted before limit and offset join params, so total covers all pages and the query
        // gets exactly the values it has placeholders for.
        const auto total = server.db.one("SELECT COUNT(*) FROM dives d WHERE " + where, params);
        params.insert(params.end(), {DbValue(limit), DbValue(offset)});
        // The id as second sort key fixes the order of dives with equal starts; without it a dive
        // could show up on two pages or on none.
        const auto rows = server.db.query(
            "SELECT d.id, d.body, d.number, d.started_ms, d.has_profile, d.created_at, d.owner_id FROM dives d "
            "WHERE "
                + where + " ORDER BY d.started_ms DESC, d.id LIMIT ? OFFSET ?",
            params);
        json::array items;
        for (const DbRow &row : rows) {
            json::object dive = diveObject(row);
            // Index 6 is the dive's owner, who in the shared list is someone other than the user.
            decorateDive(server, dive, row.text(6), *user);
            items.push_back(std::move(dive));
        }
        json::object answer;
        answer["items"] = std::move(items);
        answer["total"] = total->integer(0);
        ctx.json(200, answer);
    });

    // Before /dives/:id, which would take "preview" for an id.
    s.route("GET", "/dives/preview", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // The preview only reads: it tells the editor what number, place in the day and clash a
        // dive at this start would have.
        const auto start = parseInstant(ctx.query("started_at"));
        if (!start) {
            ctx.error(422, "started_at must be an ISO-8601 time");
            return;
        }
        std::int64_t duration = 0;
        if (!ctx.query("duration_s").empty()) {
            try {
                duration = std::stoll(ctx.query("duration_s"));
            } catch (const std::exception &) {
                ctx.error(422, "duration_s must be a whole number");
                return;
            }
        }
        // When a stored dive is being edited it must not count as its own predecessor, nor overlap
        // itself.
        const std::string exclude = ctx.query("exclude_id");
        const auto before = server.db.one(
            "SELECT COUNT(*) FROM dives WHERE owner_id = ? AND id != ? AND started_ms < ?", {*user, exclude, *start});
        // The start of the UTC day. % keeps the sign of its left side, so a day is added and the
        // remainder taken again: for -1 ms the inner part gives 86,399,999 and the day starts at
        // -86,400,000, where a plain % would give 0, after the dive itself.
        const std::int64_t dayStart = *start - ((*start % 86'400'000) + 86'400'000) % 86'400'000;
        const auto dayBefore = server.db.one(
            "SELECT COUNT(*) FROM dives WHERE owner_id = ? AND id != ? AND started_ms >= ? AND started_ms < ?",
            {*user, exclude, dayStart, *start});
        const auto dayAll = server.db.one(
            "SELECT COUNT(*) FROM dives WHERE owner_id = ? AND id != ? AND started_ms >= ? AND started_ms < ?",
            {*user, exclude, dayStart, dayStart + 86'400'000});
        json::object answer;
        // The counts leave out the dive being previewed, hence the + 1: with four dives before it,
        // one of them on the same day, and one more later that day, the answer is number 5,
        // day_index 2 and day_total 3.
        answer["number"] = before->integer(0) + 1;
        answer["day_index"] = dayBefore->integer(0) + 1;
        answer["day_total"] = dayAll->integer(0) + 1;
        addPreviousDive(server, *user, *start, exclude, answer);
        // The same test by which POST and PATCH refuse a dive; here the clash is only reported.
        if (const auto overlap = overlapping(server, *user, *start, duration, exclude)) {
            answer["overlap_dive_id"] = overlap->text(0);
            answer["overlap_number"] = overlap->integer(1);
            answer["overlap_started_at"] = instantText(overlap->integer(2));
        } else {
            // The member is present either way, with null for no overlap.
            answer["overlap_dive_id"] = nullptr;
        }
        ctx.json(200, answer);
    });

    // A dive of the user's own, or one another diver shares with them (read only).
    s.route("GET", "/dives/:id", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // The user's own dives are tried first; a dive that exists but is not shared with the user
        // gets the same 404 as one that does not exist.
        std::optional<DbRow> row = ownDive(server, *user, ctx.params["id"]);
        if (!row)
            row = sharedDive(server, *user, ctx.params["id"]);
        if (!row) {
            ctx.error(404, "Dive not found");
            return;
        }
        json::object dive = diveObject(*row);
        json::array media;
        // The explicit order keeps media_ids the same from one read to the next, which SQL does
        // not promise without it.
        for (const DbRow &link : server.db.query(
                 "SELECT media_id FROM media_links WHERE entity_type = 'dive' AND entity_id = ? ORDER BY rowid",
                 {row->text(0)}))
            media.push_back(json::value(link.text(0)));
        dive["media_ids"] = std::move(media);
        dive["party"] = diveParty(server, *user, row->text(0), dive);
        addDiveHearts(server, dive, row->text(0), *user, true);
        ctx.json(200, dive);
    });

    // The client makes the id of a new dive, so that a create sent again after
    // a lost answer finds the dive it made instead of making a second one.
    s.route("POST", "/dives", [](Server::Impl &server, Ctx &ctx) {
        // body is a copy this handler may change: members are taken out of it before it is stored.
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const auto start = startOf(body->if_contains("started_at"));
        if (!start) {
            ctx.error(422, "started_at must be an ISO-8601 time");
            return;
        }
        std::string id;
        // A null id counts as none, and the server makes one below. The limit of 64 counts bytes.
        if (const json::value *v = body->if_contains("id"); v && !v->is_null()) {
            if (!v->is_string() || v->get_string().empty() || v->get_string().size() > 64) {
                ctx.error(422, "id must be a short text");
                return;
            }
            id = std::string(v->get_string());
        }
        std::lock_guard lock(server.db.mutex()); // the checks and the insert as one step
        if (!id.empty()) {
            // This has to come before the insert: a repeated create gets the stored dive with 200
            // instead of 201, and the body sent the second time is not applied.
            if (const auto existing = server.db.one("SELECT owner_id FROM dives WHERE id = ?", {id})) {
                if (existing->text(0) != *user) {
                    ctx.error(409, "dive_id_taken");
                    return;
                }
                // ownDive can be read unchecked: the row was just found with this owner, and the
                // lock is still held.
                ctx.json(200, diveObject(*ownDive(server, *user, id)));
                return;
            }
        } else {
            id = randomUuid();
        }
        // A missing or non-numeric duration is stored as 0. Such a dive still clashes with one
        // that has the same start or is under way at that moment.
        const std::int64_t duration = wholeNumber(body->if_contains("duration_s")).value_or(0);
        if (overlapping(server, *user, *start, duration, id)) {
            ctx.error(409, "dive_overlap");
            return;
        }
        // The site stays in the body and is also copied to its own column, which the list filters
        // by and the preview reads.
        const std::optional<std::string> site = optMemberText(*body, "site_id");
        // Both are kept as columns. A number left in the body would go stale with the next
        // renumbering.
        body->erase("id");
        body->erase("number");
        // A new dive takes the number after the dives before it and moves the later ones up.
        const auto before
            = server.db.one("SELECT COUNT(*) FROM dives WHERE owner_id = ? AND started_ms < ?", {*user, *start});
        // With dives 1, 2 and 3 and a new one between the first two, before is 1, the old 2 and 3
        // become 3 and 4, and the new dive takes 2. An equal start cannot occur here, as the
        // overlap check has refused it.
        server.db.run("UPDATE dives SET number = number + 1 WHERE owner_id = ? AND started_ms >= ?", {*user, *start});
        // has_profile starts at 0; attach-import sets it.
        server.db.run("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, site_id, has_profile, "
                      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)",
            {id, *user, json::serialize(*body), before->integer(0) + 1, *start, duration, orSqlNull(site),
                server.now()});
        ctx.json(201, diveObject(*ownDive(server, *user, id)));
    });

    s.route("PATCH", "/dives/:id", [](Server::Impl &server, Ctx &ctx) {
        auto [user, patch] = userAndBody(server, ctx);
        if (!user || !patch)
            return;
        // Held until the answer is made, so that no other holder of the lock can change the
        // logbook between the overlap check, the update and the renumbering.
        std::lock_guard lock(server.db.mutex());
        const auto row = foundDive(server, ctx, *user, ctx.params["id"]);
        if (!row)
            return;
        json::object dive = diveObject(*row);
        // The stored start stays in force when the patch has no "started_at" or a null one.
        std::int64_t start = row->integer(3);
        if (const json::value *v = patch->if_contains("started_at"); v && !v->is_null()) {
            const auto parsed = startOf(v);
            if (!parsed) {
                ctx.error(422, "started_at must be an ISO-8601 time");
                return;
            }
            start = *parsed;
        }
        // The merge is shallow: a member of the patch replaces the stored one whole, lists and
        // objects included, a null is stored as null, and members the patch does not name stay as
        // they were.
        for (const auto &member : *patch) {
            if (member.key() == "id" || member.key() == "number")
                continue;
            dive[member.key()] = member.value();
        }
        // Read from the merged dive, so a patch that moves only the start is still checked with
        // the stored duration.
        const std::int64_t duration = wholeNumber(dive.if_contains("duration_s")).value_or(0);
        if (overlapping(server, *user, start, duration, row->text(0))) {
            ctx.error(409, "dive_overlap");
            return;
        }
        const std::optional<std::string> site = optMemberText(dive, "site_id");
        // diveObject added most of these, and the dive's detail answer adds "media_ids", which a
        // client may send back. They are taken out so that the body holds no second copy of what
        // columns and links keep.
        for (const char *own : {"id", "number", "started_at", "has_profile", "created_at", "media_ids"})
            dive.erase(own);
        server.db.run("UPDATE dives SET body = ?, started_ms = ?, duration_s = ?, site_id = ? WHERE id = ?",
            {json::serialize(dive), start, duration, orSqlNull(site), row->text(0)});
        // A new start can move the dive within the log, so the numbers are redone before the dive
        // is read again for the answer: one moved from third to first place is answered with
        // number 1.
        renumber(server, *user);
        ctx.json(200, diveObject(*ownDive(server, *user, row->text(0))));
    });

    s.route("DELETE", "/dives/:id", [](Server::Impl &server, Ctx &ctx) {
        std::lock_guard lock(server.db.mutex()); // the check and the deletes as one step
        const auto [user, dive] = userAndDive(server, ctx);
        if (!user || !dive)
            return;
        const std::string id = ctx.params["id"];
        const bool withMedia = ctx.query("delete_media") == "true";
        std::int64_t deleted = 0, freed = 0;
        if (withMedia) {
            // Counted before anything is deleted, since the count depends on the links.
            std::tie(deleted, freed) = exclusiveMedia(server, id);
            // The media go before their links: both subqueries read media_links, and once the
            // links were gone nothing would tell which media belonged to the dive.
            server.db.run("DELETE FROM media WHERE id IN (SELECT media_id FROM media_links WHERE entity_type = "
                          "'dive' AND entity_id = ?) AND NOT EXISTS (SELECT 1 FROM media_links o WHERE o.media_id "
                          "= media.id AND NOT (o.entity_type = 'dive' AND o.entity_id = ?))",
                {id, id});
        }
        server.db.run("DELETE FROM media_links WHERE entity_type = 'dive' AND entity_id = ?", {id});
        server.db.run("DELETE FROM dive_imports WHERE dive_id = ?", {id});
        server.db.run("DELETE FROM dive_profiles WHERE dive_id = ? AND user_id = ?", {id, *user});
        server.db.run("DELETE FROM dives WHERE id = ?", {id});
        // Closes the gap the deleted dive leaves in the numbers.
        renumber(server, *user);
        // Only a request that asked for the media gets the counts; otherwise the answer has no
        // body.
        if (!withMedia) {
            ctx.noContent();
            return;
        }
        json::object answer;
        answer["deleted_media"] = deleted;
        answer["freed_bytes"] = freed;
        ctx.json(200, answer);
    });

    // Takes the profile and the dumps behind it off the dive; the dive, its body and its media
    // stay.
    s.route("DELETE", "/dives/:id/profile", [](Server::Impl &server, Ctx &ctx) {
        const auto [user, dive] = userAndDive(server, ctx);
        if (!user || !dive)
            return;
        const std::string id = ctx.params["id"];
        server.db.run("DELETE FROM dive_imports WHERE dive_id = ?", {id});
        server.db.run("DELETE FROM dive_profiles WHERE dive_id = ? AND user_id = ?", {id, *user});
        // The flag is a column of its own and does not follow from the deleted rows, so it has to
        // be reset here.
        server.db.run("UPDATE dives SET has_profile = 0 WHERE id = ?", {id});
        ctx.noContent();
    });

    s.route("POST", "/dives/:id/attach-import", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string id = ctx.params["id"];
        // The row itself is not needed; the call makes sure that the dive is the user's before
        // anything is written to it.
        if (!foundDive(server, ctx, *user, id))
            return;
        const json::value *kind = body->if_contains("kind");
        const json::value *dump = body->if_contains("dump");
        if (!kind || !kind->is_string() || !dump || !dump->is_string()) {
            ctx.error(422, "kind and dump must be texts");
            return;
        }
        // Without a usable index the first dive of the dump, 0, is meant.
        const std::int64_t index = wholeNumber(body->if_contains("index")).value_or(0);
        // OR REPLACE lets a dump be sent again: a row that clashes on a unique key is overwritten
        // instead of failing the request.
        server.db.run("INSERT OR REPLACE INTO dive_imports(dive_id, idx, kind, dump) VALUES (?, ?, ?, ?)",
            {id, index, std::string(kind->get_string()), std::string(dump->get_string())});
        server.db.run("UPDATE dives SET has_profile = 1 WHERE id = ?", {id});
        // The dump's dive at index becomes the profile GET /dives/{id}/profiles shows.
        storeDumpProfile(server, *user, id, std::string(kind->get_string()), std::string(dump->get_string()), index);
        json::object answer;
        answer["ok"] = true;
        ctx.json(200, answer);
    });

    s.route("GET", "/dives/:id/exclusive-media", [](Server::Impl &server, Ctx &ctx) {
        const auto [user, dive] = userAndDive(server, ctx);
        if (!user || !dive)
            return;
        const std::string id = ctx.params["id"];
        // The same count that DELETE with delete_media=true reports, so a client can show it
        // before the diver decides.
        const auto [count, bytes] = exclusiveMedia(server, id);
        json::object answer;
        answer["count"] = count;
        answer["bytes"] = bytes;
        ctx.json(200, answer);
    });
}

} // namespace localapi
