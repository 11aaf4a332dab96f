// Dive profiles, the dive-computer catalogue and the import of logbook files.
//
// The local server reads two small formats: UDDF ("uddf": dives with their
// date, greatest depth, duration and waypoints) and a JSON dump of a dive
// computer ("libdivecomputer": {"dives": [{"started_at", "samples": [...]}]}).
// Imported dives live in imported_dives, with their samples in dive_profiles.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace localapi {

namespace {

struct Sample
{
    std::int64_t t = 0;
    double d = 0.0;
    std::optional<double> c;
};

struct ParsedDive
{
    std::string startedAt; // ISO-8601, UTC
    std::int64_t startEpoch = 0;
    std::optional<std::int64_t> durationS;
    std::optional<double> maxDepthM;
    std::optional<std::string> computerModel;
    std::vector<Sample> samples;
};

// "YYYY-MM-DDTHH:MM:SS" with an optional "Z" (a text without zone counts as
// UTC here); nullopt for anything else.
std::optional<std::int64_t> epochOf(const std::string &text)
{
    std::tm tm{};
    char rest[8] = {};
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%7s", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
            &tm.tm_min, &tm.tm_sec, rest)
        < 6)
        return std::nullopt;
    // A fraction or a zone may follow; the local server reads every time as UTC.
    if (rest[0] != '\0' && rest[0] != 'Z' && rest[0] != '.' && rest[0] != '+' && rest[0] != '-')
        return std::nullopt;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return std::int64_t(timegm(&tm));
}

// The text of the first <tag>...</tag> inside [from, to) of xml.
std::optional<std::string> element(const std::string &xml, const std::string &tag, size_t from, size_t to)
{
    const std::string open = "<" + tag + ">";
    const size_t start = xml.find(open, from);
    if (start == std::string::npos || start >= to)
        return std::nullopt;
    const size_t end = xml.find("</" + tag + ">", start);
    if (end == std::string::npos || end > to)
        return std::nullopt;
    return xml.substr(start + open.size(), end - start - open.size());
}

std::optional<double> number(const std::optional<std::string> &text)
{
    if (!text)
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    if (end == text->c_str() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::vector<ParsedDive>> parseUddf(const std::string &xml)
{
    std::vector<ParsedDive> dives;
    size_t at = 0;
    while ((at = xml.find("<dive", at)) != std::string::npos) {
        const char next = at + 5 < xml.size() ? xml[at + 5] : '\0';
        if (next != ' ' && next != '>') { // <divecomputer>, <divetime>, ...
            at += 5;
            continue;
        }
        const size_t end = xml.find("</dive>", at);
        if (end == std::string::npos)
            return std::nullopt;
        ParsedDive dive;
        const auto when = element(xml, "datetime", at, end);
        const auto epoch = when ? epochOf(*when) : std::nullopt;
        if (!epoch)
            return std::nullopt;
        dive.startEpoch = *epoch;
        dive.maxDepthM = number(element(xml, "greatestdepth", at, end));
        if (const auto duration = number(element(xml, "diveduration", at, end)))
            dive.durationS = std::int64_t(*duration);
        size_t point = at;
        while ((point = xml.find("<waypoint>", point)) != std::string::npos && point < end) {
            const size_t pointEnd = xml.find("</waypoint>", point);
            if (pointEnd == std::string::npos || pointEnd > end)
                return std::nullopt;
            Sample sample;
            sample.t = std::int64_t(number(element(xml, "divetime", point, pointEnd)).value_or(0));
            sample.d = number(element(xml, "depth", point, pointEnd)).value_or(0.0);
            if (const auto kelvin = number(element(xml, "temperature", point, pointEnd)))
                sample.c = std::round((*kelvin - 273.15) * 10.0) / 10.0;
            dive.samples.push_back(sample);
            point = pointEnd;
        }
        dives.push_back(std::move(dive));
        at = end;
    }
    return dives;
}

std::optional<std::vector<ParsedDive>> parseDump(const std::string &text)
{
    boost::system::error_code ec;
    const json::value value = json::parse(text, ec);
    if (ec)
        return std::nullopt;
    const json::array *list = value.if_array();
    if (const json::object *object = value.if_object()) {
        if (const json::value *dives = object->if_contains("dives"))
            list = dives->if_array();
    }
    if (!list)
        return std::nullopt;
    std::vector<ParsedDive> dives;
    for (const json::value &element : *list) {
        const json::object *o = element.if_object();
        if (!o)
            return std::nullopt;
        ParsedDive dive;
        const json::value *start = o->if_contains("started_at");
        const auto epoch = start && start->is_string() ? epochOf(std::string(start->get_string())) : std::nullopt;
        if (!epoch)
            return std::nullopt;
        dive.startEpoch = *epoch;
        if (const json::value *v = o->if_contains("duration_s"); v && v->is_number())
            dive.durationS = v->to_number<std::int64_t>();
        if (const json::value *v = o->if_contains("max_depth_m"); v && v->is_number())
            dive.maxDepthM = v->to_number<double>();
        if (const json::value *v = o->if_contains("computer_model"); v && v->is_string())
            dive.computerModel = std::string(v->get_string());
        if (const json::value *v = o->if_contains("samples"); v && v->is_array()) {
            for (const json::value &s : v->get_array()) {
                const json::object *so = s.if_object();
                if (!so)
                    continue;
                Sample sample;
                if (const json::value *t = so->if_contains("t"); t && t->is_number())
                    sample.t = t->to_number<std::int64_t>();
                if (const json::value *d = so->if_contains("d"); d && d->is_number())
                    sample.d = d->to_number<double>();
                if (const json::value *c = so->if_contains("c"); c && c->is_number())
                    sample.c = c->to_number<double>();
                dive.samples.push_back(sample);
            }
        }
        dives.push_back(std::move(dive));
    }
    return dives;
}

// A logbook file a signed-in user uploaded, with its dives.
struct Upload
{
    std::string user;
    std::string kind;
    std::string fileName;
    std::vector<ParsedDive> dives;
};

// The upload of the request, or nullopt after answering 401 or 422.
std::optional<Upload> readUpload(Server::Impl &server, Ctx &ctx)
{
    auto user = server.requireUser(ctx);
    if (!user)
        return std::nullopt;
    if (!ctx.raw.is_multipart_form_data() || !ctx.raw.has_file("file") || !ctx.raw.has_file("kind")) {
        ctx.error(422, "A multipart form with \"kind\" and a file part \"file\" is required");
        return std::nullopt;
    }
    std::string kind = ctx.raw.get_file_value("kind").content;
    const httplib::MultipartFormData file = ctx.raw.get_file_value("file");
    std::optional<std::vector<ParsedDive>> dives;
    if (kind == "uddf")
        dives = parseUddf(file.content);
    else if (kind == "libdivecomputer")
        dives = parseDump(file.content);
    else {
        ctx.error(422, "Unsupported import kind");
        return std::nullopt;
    }
    if (!dives) {
        ctx.error(422, "The file could not be read");
        return std::nullopt;
    }
    for (ParsedDive &dive : *dives) {
        dive.startedAt = isoInstant(dive.startEpoch);
        if (!dive.durationS && !dive.samples.empty())
            dive.durationS = dive.samples.back().t;
        if (!dive.maxDepthM && !dive.samples.empty()) {
            double deepest = 0.0;
            for (const Sample &s : dive.samples)
                deepest = std::max(deepest, s.d);
            dive.maxDepthM = deepest;
        }
    }
    return Upload{std::move(*user), std::move(kind), file.filename, std::move(*dives)};
}

struct Match
{
    std::string verdict = "none";
    std::optional<std::string> existingId;
};

// A dive already imported at the same second is identical; within a quarter
// of an hour, likely the same.
Match matchOf(Server::Impl &server, const std::string &user, const ParsedDive &dive)
{
    auto row = server.db.one("SELECT id, start_epoch FROM imported_dives WHERE user_id = ? AND ABS(start_epoch - ?) "
                             "<= 900 ORDER BY ABS(start_epoch - ?) LIMIT 1",
        {user, dive.startEpoch, dive.startEpoch});
    if (!row)
        return {};
    return {row->integer(1) == dive.startEpoch ? "identical" : "likely", row->text(0)};
}

json::object candidateObject(Server::Impl &server, const std::string &user, const ParsedDive &dive, size_t index)
{
    const Match match = matchOf(server, user, dive);
    json::object o;
    o["index"] = std::int64_t(index);
    o["started_at"] = dive.startedAt;
    o["duration_s"] = orNull(dive.durationS);
    o["max_depth_m"] = orNull(dive.maxDepthM);
    o["sample_count"] = std::int64_t(dive.samples.size());
    o["has_events"] = false;
    o["computer_model"] = orNull(dive.computerModel);
    o["cylinders"] = json::array{};
    o["match"] = match.verdict;
    o["existing_dive_id"] = orNull(match.existingId);
    return o;
}

std::string pointsText(const std::vector<Sample> &samples)
{
    json::array points;
    points.reserve(samples.size());
    for (const Sample &s : samples) {
        json::object p{{"t", s.t}, {"d", s.d}};
        if (s.c)
            p["c"] = *s.c;
        points.emplace_back(std::move(p));
    }
    return json::serialize(points);
}

void storeDive(Server::Impl &server, const std::string &user, const ParsedDive &dive, const std::string &kind,
    const std::string &fileName)
{
    const std::string id = randomUuid();
    server.db.run("INSERT INTO imported_dives(id, user_id, started_at, start_epoch, duration_s, max_depth_m, "
                  "computer_model, kind, file_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, user, dive.startedAt, dive.startEpoch, orSqlNull(dive.durationS), orSqlNull(dive.maxDepthM),
            orSqlNull(dive.computerModel), kind, fileName, server.now()});
    if (!dive.samples.empty())
        server.db.run("INSERT INTO dive_profiles(dive_id, user_id, computer_id, label, position, sample_count, points) "
                      "VALUES (?, ?, ?, ?, 0, ?, ?)",
            {id, user, randomUuid(), dive.computerModel.value_or(fileName), std::int64_t(dive.samples.size()),
                pointsText(dive.samples)});
}

void migrateImports(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS imported_dives (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  started_at TEXT NOT NULL,
  start_epoch INTEGER NOT NULL,
  duration_s INTEGER,
  max_depth_m REAL,
  computer_model TEXT,
  kind TEXT NOT NULL,
  file_name TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS dive_profiles (
  dive_id TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  computer_id TEXT NOT NULL,
  label TEXT,
  position INTEGER NOT NULL DEFAULT 0,
  sample_count INTEGER NOT NULL,
  points TEXT NOT NULL,
  PRIMARY KEY (dive_id, computer_id)
);
)SQL");
    // Profiles gained their events and the thinning mark later; older
    // databases get the columns added.
    std::vector<std::string> have;
    for (const DbRow &column : server.db.query("PRAGMA table_info(dive_profiles)"))
        have.push_back(column.text(1));
    const std::pair<const char *, const char *> columns[]
        = {{"events", "TEXT"}, {"downsampled", "INTEGER NOT NULL DEFAULT 0"}};
    for (const auto &[name, type] : columns) {
        if (std::find(have.begin(), have.end(), name) == have.end())
            server.db.execScript(std::string("ALTER TABLE dive_profiles ADD COLUMN ") + name + " " + type);
    }
}

} // namespace

void registerImportRoutes(Server::Impl &s)
{
    migrateImports(s);

    s.route("GET", "/dives/:dive/profiles", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::string answer = "[";
        for (const DbRow &row :
            server.db.query("SELECT computer_id, label, position, sample_count, points, downsampled, events FROM "
                            "dive_profiles WHERE dive_id = ? AND user_id = ? ORDER BY position",
                {ctx.params["dive"], *user})) {
            json::object o;
            o["dive_id"] = ctx.params["dive"];
            o["computer_id"] = row.text(0);
            o["label"] = orNull(row.optText(1));
            o["position"] = row.integer(2);
            o["sample_count"] = row.integer(3);
            o["downsampled"] = row.integer(5) != 0;
            o["points"] = json::parse(row.text(4));
            o["events"] = json::parse(row.optText(6).value_or("[]"));
            if (answer.size() > 1)
                answer += ",";
            answer += json::serialize(o);
        }
        answer += "]";
        ctx.status = 200;
        ctx.body = std::move(answer);
    });

    s.route("GET", "/imports/computers", [](Server::Impl &server, Ctx &ctx) {
        if (!server.requireUser(ctx))
            return;
        ctx.json(200,
            json::array{
                json::object{{"id", "shearwater"}, {"label", "Shearwater"},
                    {"models", json::array{"Perdix 2", "Peregrine", "Teric"}}},
                json::object{{"id", "suunto"}, {"label", "Suunto"}, {"models", json::array{"D5", "EON Core"}}},
                json::object{{"id", "mares"}, {"label", "Mares"}, {"models", json::array{"Puck Pro", "Quad"}}},
            });
    });

    s.route("POST", "/imports/preview", [](Server::Impl &server, Ctx &ctx) {
        const auto upload = readUpload(server, ctx);
        if (!upload)
            return;
        json::array candidates;
        for (size_t i = 0; i < upload->dives.size(); ++i)
            candidates.emplace_back(candidateObject(server, upload->user, upload->dives[i], i));
        ctx.json(200, candidates);
    });

    s.route("POST", "/imports", [](Server::Impl &server, Ctx &ctx) {
        const auto upload = readUpload(server, ctx);
        if (!upload)
            return;
        const std::string &user = upload->user;
        const std::vector<ParsedDive> &dives = upload->dives;
        // Without "select" every dive is picked, none overwriting.
        std::map<std::int64_t, bool> picks;
        if (ctx.raw.has_file("select")) {
            boost::system::error_code ec;
            const json::value select = json::parse(ctx.raw.get_file_value("select").content, ec);
            if (ec || !select.is_array()) {
                ctx.error(422, "select must be a JSON list of picks");
                return;
            }
            for (const json::value &pick : select.get_array()) {
                const json::object *o = pick.if_object();
                const json::value *index = o ? o->if_contains("index") : nullptr;
                const json::value *overwrite = o ? o->if_contains("overwrite") : nullptr;
                if (!index || !index->is_int64() || (overwrite && !overwrite->is_bool())) {
                    ctx.error(422, "a pick is {\"index\": integer, \"overwrite\": flag}");
                    return;
                }
                picks[index->get_int64()] = overwrite && overwrite->get_bool();
            }
        } else {
            for (size_t i = 0; i < dives.size(); ++i)
                picks[std::int64_t(i)] = false;
        }
        std::lock_guard lock(server.db.mutex()); // matching and storing as one step
        const bool firstImport = !server.db.one("SELECT 1 FROM imported_dives WHERE user_id = ?", {user});
        std::int64_t created = 0, skipped = 0;
        for (size_t i = 0; i < dives.size(); ++i) {
            const auto pick = picks.find(std::int64_t(i));
            if (pick == picks.end()) {
                ++skipped;
                continue;
            }
            const ParsedDive &dive = dives[i];
            const Match match = matchOf(server, user, dive);
            if (match.existingId) {
                if (!pick->second) {
                    ++skipped;
                    continue;
                }
                server.db.run("DELETE FROM dive_profiles WHERE dive_id = ?", {*match.existingId});
                server.db.run("DELETE FROM imported_dives WHERE id = ?", {*match.existingId});
            }
            storeDive(server, user, dive, upload->kind, upload->fileName);
            ++created;
        }
        json::object job;
        job["id"] = randomUuid();
        job["kind"] = upload->kind;
        job["status"] = "done";
        job["error"] = nullptr;
        job["stats"] = json::object{{"dives_created", created}, {"dives_skipped", skipped}, {"dives_review", 0}};
        json::array unlocked;
        if (firstImport && created > 0)
            unlocked.emplace_back(json::object{{"code", "first_import"}, {"unlocked_at", isoInstant(server.now())}});
        job["newly_unlocked"] = std::move(unlocked);
        ctx.json(201, job);
    });
}

} // namespace localapi
