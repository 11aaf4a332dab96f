// Dive profiles, the dive-computer catalogue and the import of logbook files.
//
// The local server reads two formats: UDDF ("uddf": dives with their date,
// greatest depth, duration and waypoints) and the dive-computer dump
// ("libdivecomputer": the "kestrovane.libdc/1" JSON document the app's
// outside tool writes, with samples, events and cylinders). An import makes
// real dives of the diver's logbook (numbered by start) with their profiles
// in dive_profiles; a dump's dive without a start is never a candidate.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace localapi {

namespace {

// One point of a profile: t in seconds from the start, d the depth in metres, c the temperature in
// Celsius and p the pressure in bar. The last two stay empty when the file does not give them,
// which is not the same as zero.
struct Sample
{
    std::int64_t t = 0;
    double d = 0.0;
    std::optional<double> c;
    std::optional<double> p;
};

// A mark on the profile's time line. The type falls back to "info" when the dump names none.
struct Event
{
    std::int64_t t = 0;
    std::string type = "info";
    std::optional<std::string> name;
};

struct ParsedDive
{
    // Pairs a pick of the import, or the index given to storeDumpProfile, with its dive, so it has
    // to come out the same each time the same file is parsed.
    std::int64_t index = 0; // position in the file: the key of a pick
    std::optional<std::int64_t> startEpoch; // none: no candidate
    // Filled by completeDive from startEpoch, not by the parsers; empty as long as there is no
    // start.
    std::string startedAt; // ISO-8601, UTC
    std::optional<std::int64_t> durationS;
    std::optional<double> maxDepthM;
    std::optional<double> meanDepthM;
    std::optional<std::int64_t> stopTimeS;
    std::optional<std::string> computerModel;
    std::optional<std::string> computerSerial;
    json::array cylinders; // as candidates give them
    std::vector<Sample> samples;
    std::vector<Event> events;
};

// "YYYY-MM-DDTHH:MM:SS" with an optional "Z" (a text without zone counts as
// UTC here); nullopt for anything else.
std::optional<std::int64_t> epochOf(const std::string &text)
{
    std::tm tm{};
    // Room for the seven characters that %7s may store and the closing zero; raising the width
    // means raising this size.
    char rest[8] = {};
    // Six fields are enough, as the seventh is the optional rest: "2024-05-01T10:00:00" yields 6
    // and the same text with a "Z" yields 7.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%7s", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
            &tm.tm_min, &tm.tm_sec, rest)
        < 6)
        return std::nullopt;
    // A fraction or a zone may follow; the local server reads every time as UTC.
    if (rest[0] != '\0' && rest[0] != 'Z' && rest[0] != '.' && rest[0] != '+' && rest[0] != '-')
        return std::nullopt;
    // struct tm counts years from 1900 and months from 0, so 2024-05 is stored as 124 and 4.
    // timegm reads the fields as UTC, where mktime would apply the server's own time zone.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return std::int64_t(timegm(&tm));
}

// The text of the first <tag>...</tag> inside [from, to) of xml.
std::optional<std::string> element(const std::string &xml, const std::string &tag, size_t from, size_t to)
{
    // Matches the bare tag only: an opening tag with attributes is not found. On the other hand
    // "<depth>" cannot hit "<greatestdepth>" by mistake.
    const std::string open = "<" + tag + ">";
    const size_t start = xml.find(open, from);
    if (start == std::string::npos || start >= to)
        return std::nullopt;
    const size_t end = xml.find("</" + tag + ">", start);
    // The closing tag must begin no later than the end of the range, otherwise text from a
    // neighbouring dive or waypoint would be taken in.
    if (end == std::string::npos || end > to)
        return std::nullopt;
    return xml.substr(start + open.size(), end - start - open.size());
}

// Reads the number a text starts with, so "18.5 m" gives 18.5. A missing text, one without a
// leading number, and infinity or NaN all give nullopt, which lets callers pass the result of
// element straight in.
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

// Scans the text for tags instead of building a tree. Each dive is bounded by its closing tag, and
// lookups stay inside that range. An unclosed dive or waypoint, or a dive without a readable
// datetime, fails the whole file with nullopt; a text with no dive at all gives an empty list.
std::optional<std::vector<ParsedDive>> parseUddf(const std::string &xml)
{
    std::vector<ParsedDive> dives;
    size_t at = 0;
    while ((at = xml.find("<dive", at)) != std::string::npos) {
        // "<dive" is also the start of longer tag names, so the character after it decides:
        // "<dive>" and "<dive id=" are dives, the rest is stepped over.
        const char next = at + 5 < xml.size() ? xml[at + 5] : '\0';
        if (next != ' ' && next != '>') { // <divecomputer>, <divetime>, ...
            at += 5;
            continue;
        }
        const size_t end = xml.find("</dive>", at);
        if (end == std::string::npos)
            return std::nullopt;
        ParsedDive dive;
        // Taken before the push, so the first dive has index 0. No dive is passed over here, so
        // this equals the position in the file.
        dive.index = std::int64_t(dives.size());
        const auto when = element(xml, "datetime", at, end);
        dive.startEpoch = when ? epochOf(*when) : std::nullopt;
        if (!dive.startEpoch)
            return std::nullopt;
        dive.maxDepthM = number(element(xml, "greatestdepth", at, end));
        if (const auto duration = number(element(xml, "diveduration", at, end)))
            dive.durationS = std::int64_t(*duration);
        size_t point = at;
        // The test against end stops the search from running on into the waypoints of the next
        // dive.
        while ((point = xml.find("<waypoint>", point)) != std::string::npos && point < end) {
            const size_t pointEnd = xml.find("</waypoint>", point);
            if (pointEnd == std::string::npos || pointEnd > end)
                return std::nullopt;
            Sample sample;
            // A waypoint without a time or depth is kept with 0 in its place, unlike in parseDump,
            // which drops such a sample.
            sample.t = std::int64_t(number(element(xml, "divetime", point, pointEnd)).value_or(0));
            sample.d = number(element(xml, "depth", point, pointEnd)).value_or(0.0);
            // The file gives kelvin; the profile keeps Celsius to one decimal. 299.15 becomes
            // 26.0.
            if (const auto kelvin = number(element(xml, "temperature", point, pointEnd)))
                sample.c = std::round((*kelvin - 273.15) * 10.0) / 10.0;
            dive.samples.push_back(sample);
            // Continues at the closing tag, which "<waypoint>" does not match, so the loop moves
            // on to the next one.
            point = pointEnd;
        }
        dives.push_back(std::move(dive));
        at = end;
    }
    return dives;
}

// A finite number of a JSON value; none for anything else.
std::optional<double> finite(const json::value *v)
{
    // Accepting a null pointer lets callers hand over the result of if_contains without checking
    // it first.
    if (!v || !v->is_number())
        return std::nullopt;
    const double value = v->to_number<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A whole number that fits, truncated towards zero; none for anything else.
std::optional<std::int64_t> whole(const json::value *v)
{
    const std::optional<double> value = finite(v);
    // The limit lies just under 2^53 (about 9.007e15), up to which a double holds whole numbers
    // exactly, and keeps the cast within 64 bits. So -3.7 gives -3, and 1e16 gives nothing.
    if (!value || std::fabs(*value) > 9.0e15)
        return std::nullopt;
    return std::int64_t(*value);
}

// Gives an empty string back as a value; only a missing member or one of another type yields
// nullopt.
std::optional<std::string> textOf(const json::value *v)
{
    if (!v || !v->is_string())
        return std::nullopt;
    return std::string(v->get_string());
}

// The dump of the app's dive-computer tool: {"format": "kestrovane.libdc/1",
// "model", "dives": [{"started_at", "samples": [{"time_s", "depth_m",
// "temp_c", "pressure_bar"}], "events": [{"time_s", "type", "name"}],
// "cylinders", summaries...}]}. Unusable samples and events are skipped as
// the app skips them.
std::optional<std::vector<ParsedDive>> parseDump(const std::string &text)
{
    // With an error code the parser reports malformed text here instead of throwing, so a bad file
    // ends as nullopt.
    boost::system::error_code ec;
    const json::value value = json::parse(text, ec);
    if (ec || !value.is_object())
        return std::nullopt;
    const json::object &top = value.get_object();
    const json::value *format = top.if_contains("format");
    const json::value *list = top.if_contains("dives");
    // The format string has to match exactly, so a dump of another format version is refused as a
    // whole rather than read in part.
    if (!format || !format->is_string() || format->get_string() != "kestrovane.libdc/1" || !list || !list->is_array())
        return std::nullopt;
    const std::optional<std::string> model = textOf(top.if_contains("model"));
    std::vector<ParsedDive> dives;
    std::int64_t index = -1;
    for (const json::value &element : list->get_array()) {
        // Counted before an element can be skipped, so the index stays the position in the file:
        // for a list of object, number, object the dives get 0 and 2.
        ++index;
        const json::object *o = element.if_object();
        if (!o)
            continue;
        ParsedDive dive;
        dive.index = index;
        // A dive without a usable start is kept in the list. The preview leaves it out and an
        // import counts it as skipped, but storeDumpProfile can still take its profile.
        if (const auto start = textOf(o->if_contains("started_at")))
            dive.startEpoch = epochOf(*start);
        dive.durationS = whole(o->if_contains("duration_s"));
        dive.maxDepthM = finite(o->if_contains("max_depth_m"));
        dive.meanDepthM = finite(o->if_contains("mean_depth_m"));
        dive.stopTimeS = whole(o->if_contains("stop_time_s"));
        dive.computerModel = textOf(o->if_contains("computer_model"));
        // The model at the top of the dump stands in for a dive that does not name its own
        // computer.
        if (!dive.computerModel)
            dive.computerModel = model;
        dive.computerSerial = textOf(o->if_contains("serial"));
        if (const json::value *v = o->if_contains("samples"); v && v->is_array()) {
            for (const json::value &s : v->get_array()) {
                const json::object *so = s.if_object();
                const auto t = so ? whole(so->if_contains("time_s")) : std::nullopt;
                const auto d = so ? finite(so->if_contains("depth_m")) : std::nullopt;
                // Time and depth are required; temperature and pressure may be missing. This test
                // also covers an element that is no object, as t is then empty, so the use of so
                // below never meets a null pointer.
                if (!t || !d)
                    continue;
                dive.samples.push_back(
                    {*t, *d, finite(so->if_contains("temp_c")), finite(so->if_contains("pressure_bar"))});
            }
        }
        if (const json::value *v = o->if_contains("events"); v && v->is_array()) {
            for (const json::value &e : v->get_array()) {
                const json::object *eo = e.if_object();
                const auto t = eo ? whole(eo->if_contains("time_s")) : std::nullopt;
                if (!t)
                    continue;
                dive.events.push_back(
                    {*t, textOf(eo->if_contains("type")).value_or("info"), textOf(eo->if_contains("name"))});
            }
        }
        if (const json::value *v = o->if_contains("cylinders"); v && v->is_array()) {
            for (const json::value &c : v->get_array()) {
                const json::object *co = c.if_object();
                if (!co)
                    continue;
                // Built in the shape the preview answers, with each key present and null where the
                // dump gives no usable number.
                json::object cylinder;
                cylinder["size_l"] = orNull(finite(co->if_contains("size_l")));
                cylinder["start_bar"] = orNull(finite(co->if_contains("start_bar")));
                cylinder["end_bar"] = orNull(finite(co->if_contains("end_bar")));
                cylinder["work_pressure_bar"] = orNull(finite(co->if_contains("work_pressure_bar")));
                // Air unless the dump names the mix.
                cylinder["o2_pm"] = whole(co->if_contains("o2_pm")).value_or(210);
                cylinder["description"] = orNull(textOf(co->if_contains("description")));
                dive.cylinders.emplace_back(std::move(cylinder));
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
    // The name the client gave the file. It becomes the profile's label when a dive names no
    // computer, and it is recorded in the import job.
    std::string fileName;
    std::vector<ParsedDive> dives;
};

// Fills what a file leaves out from the samples, as the app's enrichment does.
void completeDive(ParsedDive &dive)
{
    // The text is made from the parsed epoch, so candidates show one form of date whatever suffix
    // the file used.
    if (dive.startEpoch)
        dive.startedAt = isoInstant(*dive.startEpoch);
    if (dive.samples.empty())
        return;
    // Values the file states are kept; the samples only fill the gaps. The duration is the time of
    // the last sample, which presumes samples in time order counted from the start of the dive.
    if (!dive.durationS)
        dive.durationS = dive.samples.back().t;
    if (!dive.maxDepthM) {
        double deepest = 0.0;
        for (const Sample &s : dive.samples)
            deepest = std::max(deepest, s.d);
        dive.maxDepthM = deepest;
    }
    // The mean is weighted by time: the area under the depth line, summed as trapezoids, divided
    // by the time it spans. Samples (0 s, 0 m), (60 s, 10 m) and (120 s, 10 m) give 300 + 600 =
    // 900, and 900 / 120 = 7.5 m. A plain average would favour stretches with dense samples.
    if (!dive.meanDepthM && dive.samples.size() >= 2) {
        double area = 0.0;
        for (size_t i = 1; i < dive.samples.size(); ++i)
            area += double(dive.samples[i].t - dive.samples[i - 1].t) * (dive.samples[i].d + dive.samples[i - 1].d)
                / 2.0;
        const double span = double(dive.samples.back().t - dive.samples.front().t);
        // Samples that all share one time span nothing; the mean then stays empty instead of
        // dividing by zero.
        if (span > 0)
            dive.meanDepthM = std::round(area / span * 100.0) / 100.0;
    }
}

// Both ways into this code, the upload routes and storeDumpProfile, come through here, so their
// dives are completed alike. A kind it does not know gives nullopt, the same as an unreadable
// file.
std::optional<std::vector<ParsedDive>> parseFile(const std::string &kind, const std::string &content)
{
    std::optional<std::vector<ParsedDive>> dives;
    if (kind == "uddf")
        dives = parseUddf(content);
    else if (kind == "libdivecomputer")
        dives = parseDump(content);
    if (dives) {
        for (ParsedDive &dive : *dives)
            completeDive(dive);
    }
    return dives;
}

// The upload of the request, or nullopt after answering 401 or 422.
std::optional<Upload> readUpload(Server::Impl &server, Ctx &ctx)
{
    // The user is settled before the form is looked at, so a caller who is not signed in learns
    // nothing about the rest of the request.
    auto user = server.requireUser(ctx);
    if (!user)
        return std::nullopt;
    // "kind" is a plain form field, but httplib keeps the fields of a multipart form among its
    // files, hence has_file for both.
    if (!ctx.raw.is_multipart_form_data() || !ctx.raw.has_file("file") || !ctx.raw.has_file("kind")) {
        ctx.error(422, "A multipart form with \"kind\" and a file part \"file\" is required");
        return std::nullopt;
    }
    std::string kind = ctx.raw.get_file_value("kind").content;
    if (kind != "uddf" && kind != "libdivecomputer") {
        ctx.error(422, "Unsupported import kind");
        return std::nullopt;
    }
    const httplib::MultipartFormData file = ctx.raw.get_file_value("file");
    std::optional<std::vector<ParsedDive>> dives = parseFile(kind, file.content);
    if (!dives) {
        ctx.error(422, "The file could not be read");
        return std::nullopt;
    }
    return Upload{std::move(*user), std::move(kind), file.filename, std::move(*dives)};
}

// The verdict is "none", "likely" or "identical". existingId is set exactly when the verdict is
// not "none", so callers may test either.
struct Match
{
    std::string verdict = "none";
    std::optional<std::string> existingId;
};

// One of the diver's own dives starting at the same second is identical;
// within a quarter of an hour, likely the same.
Match matchOf(Server::Impl &server, const std::string &user, std::int64_t startEpoch)
{
    const std::int64_t ms = startEpoch * 1000;
    // The upper bound is open and one second wider, so that a dive stored with milliseconds still
    // counts in the 900th second. For a start at 1,000 s the window runs from 100,000 ms to
    // 1,900,999 ms. The nearest dive wins, and the id settles a tie.
    auto row = server.db.one("SELECT id, started_ms FROM dives WHERE owner_id = ? AND started_ms >= ? AND started_ms "
                             "< ? ORDER BY ABS(started_ms - ?), id LIMIT 1",
        {user, ms - 900'000, ms + 901'000, ms});
    if (!row)
        return {};
    // Rounds down to the whole second for times before 1970 too: -1 ms belongs to second -1, where
    // plain division would give 0. A dive stored at 1,000,400 ms is second 1000 and so identical
    // to a start at 1,000 s.
    const std::int64_t second = row->integer(1) >= 0 ? row->integer(1) / 1000 : -((999 - row->integer(1)) / 1000);
    return {second == startEpoch ? "identical" : "likely", row->text(0)};
}

// The dive must have a start, as it is dereferenced here without a test; the preview route filters
// for that. The index answered is what the client sends back in its picks.
json::object candidateObject(Server::Impl &server, const std::string &user, const ParsedDive &dive)
{
    const Match match = matchOf(server, user, *dive.startEpoch);
    json::object o;
    o["index"] = dive.index;
    o["started_at"] = dive.startedAt;
    o["duration_s"] = orNull(dive.durationS);
    o["max_depth_m"] = orNull(dive.maxDepthM);
    o["mean_depth_m"] = orNull(dive.meanDepthM);
    o["stop_time_s"] = orNull(dive.stopTimeS);
    o["sample_count"] = std::int64_t(dive.samples.size());
    o["has_events"] = !dive.events.empty();
    o["computer_model"] = orNull(dive.computerModel);
    o["computer_serial"] = orNull(dive.computerSerial);
    o["cylinders"] = dive.cylinders;
    o["match"] = match.verdict;
    o["existing_dive_id"] = orNull(match.existingId);
    return o;
}

// The JSON kept in dive_profiles.points. A point always has t and d; c and p are left out when
// unknown rather than written as null.
std::string pointsText(const std::vector<Sample> &samples)
{
    json::array points;
    points.reserve(samples.size());
    for (const Sample &s : samples) {
        json::object p{{"t", s.t}, {"d", s.d}};
        if (s.c)
            p["c"] = *s.c;
        if (s.p)
            p["p"] = *s.p;
        points.emplace_back(std::move(p));
    }
    return json::serialize(points);
}

// Yields "[]" for a dive without events, so the stored column is valid JSON in that case too.
std::string eventsText(const std::vector<Event> &events)
{
    json::array list;
    for (const Event &e : events) {
        json::object o{{"t", e.t}, {"type", e.type}};
        if (e.name)
            o["name"] = *e.name;
        list.emplace_back(std::move(o));
    }
    return json::serialize(list);
}

// The dive's profile replaces whatever profile the stored dive had.
void replaceProfile(Server::Impl &server, const std::string &user, const std::string &diveId, const ParsedDive &dive,
    const std::string &label)
{
    // The delete comes before the test for samples: a dive that arrives without any loses its old
    // profile, in keeping with the has_profile = 0 that the import writes. Its events are then not
    // stored either, as they live in the profile's row.
    server.db.run("DELETE FROM dive_profiles WHERE dive_id = ? AND user_id = ?", {diveId, user});
    if (dive.samples.empty())
        return;
    // A fresh computer_id is drawn on each write, so the id of a profile does not survive a
    // replacement. The label is the computer's model if known, else the caller's text.
    server.db.run("INSERT INTO dive_profiles(dive_id, user_id, computer_id, label, position, sample_count, points, "
                  "events) VALUES (?, ?, ?, ?, 0, ?, ?, ?)",
        {diveId, user, randomUuid(), dive.computerModel.value_or(label), std::int64_t(dive.samples.size()),
            pointsText(dive.samples), eventsText(dive.events)});
}

// The facts of a dive as the logbook stores them in the dive's body.
void writeFacts(json::object &body, const ParsedDive &dive, const std::string &kind)
{
    // Writes into a body that may already hold other members and leaves those alone. A fact the
    // file lacks overwrites the old one, with 0 for the duration and null for the others.
    body["duration_s"] = dive.durationS.value_or(0);
    body["max_depth_m"] = orNull(dive.maxDepthM);
    body["mean_depth_m"] = orNull(dive.meanDepthM);
    body["stop_time_s"] = orNull(dive.stopTimeS);
    body["computer_model"] = orNull(dive.computerModel);
    body["computer_source"] = kind;
    std::optional<double> coldest;
    for (const Sample &s : dive.samples) {
        if (s.c && (!coldest || *s.c < *coldest))
            coldest = *s.c;
    }
    // Unlike the facts above, the water temperature is written only when a sample has one, so an
    // overwritten dive keeps its earlier value if the file has no temperatures. It is the lowest
    // reading of the dive.
    if (coldest)
        body["water_temp_c"] = *coldest;
}

// A new numbered dive of the diver's logbook; its id.
std::string createDive(Server::Impl &server, const std::string &user, const ParsedDive &dive, const Upload &upload)
{
    const std::string id = randomUuid();
    json::object body;
    writeFacts(body, dive, upload.kind);
    // Number 0 is a placeholder until renumberDives runs at the end of the import. The start is
    // stored in milliseconds and must be present. Start and duration have columns of their own,
    // which overwriteDive has to keep in step with the body.
    server.db.run("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, site_id, has_profile, "
                  "created_at) VALUES (?, ?, ?, 0, ?, ?, NULL, ?, ?)",
        {id, user, json::serialize(body), *dive.startEpoch * 1000, dive.durationS.value_or(0),
            std::int64_t(!dive.samples.empty()), server.now()});
    replaceProfile(server, user, id, dive, upload.fileName);
    return id;
}

// The matched dive takes the file's facts and profile under its own id; what
// the diver added (site, buddies, notes) stays.
void overwriteDive(
    Server::Impl &server, const std::string &user, const std::string &id, const ParsedDive &dive, const Upload &upload)
{
    const auto row = server.db.one("SELECT body FROM dives WHERE id = ? AND owner_id = ?", {id, user});
    if (!row)
        return;
    json::object body;
    boost::system::error_code ec;
    json::value stored = json::parse(row->text(0), ec);
    // Starting from the stored body is what keeps the diver's own members. A body that is not a
    // JSON object is replaced by one holding just the file's facts.
    if (!ec && stored.is_object())
        body = std::move(stored.as_object());
    writeFacts(body, dive, upload.kind);
    // site_id and number are not touched here; the new start may change the dive's place in the
    // order, which the renumbering after the loop settles.
    server.db.run("UPDATE dives SET body = ?, started_ms = ?, duration_s = ?, has_profile = ? WHERE id = ?",
        {json::serialize(body), *dive.startEpoch * 1000, dive.durationS.value_or(0),
            std::int64_t(!dive.samples.empty()), id});
    replaceProfile(server, user, id, dive, upload.fileName);
}

void migrateImports(Server::Impl &server)
{
    server.db.execScript(R"SQL(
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
CREATE TABLE IF NOT EXISTS import_jobs (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  file_name TEXT NOT NULL,
  dives_created INTEGER NOT NULL,
  dives_skipped INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
)SQL");
    // Profiles gained their events and the thinning mark later; older
    // databases get the columns added.
    std::vector<std::string> have;
    // SQLite's ADD COLUMN fails on a column that exists, so the present names are read first;
    // field 1 of table_info is the name. A table just created above also gets both columns this
    // way.
    for (const DbRow &column : server.db.query("PRAGMA table_info(dive_profiles)"))
        have.push_back(column.text(1));
    // SQLite accepts a NOT NULL column on an existing table only with a non-null default, so the
    // DEFAULT 0 has to stay. Rows from before get a null in events, which the profiles route reads
    // as an empty list.
    const std::pair<const char *, const char *> columns[]
        = {{"events", "TEXT"}, {"downsampled", "INTEGER NOT NULL DEFAULT 0"}};
    for (const auto &[name, type] : columns) {
        if (std::find(have.begin(), have.end(), name) == have.end())
            server.db.execScript(std::string("ALTER TABLE dive_profiles ADD COLUMN ") + name + " " + type);
    }
}

// The brands of the dive computers the app finds on USB (its table of known
// devices), each with the models their computers are sold as.
json::array computerCatalogue()
{
    // Each entry is the id, then a pair of the label and its models. The order here is the order
    // of the answer.
    const std::pair<const char *, std::pair<const char *, std::vector<const char *>>> brands[] = {
        {"shearwater",
            {"Shearwater",
                {"Perdix", "Perdix 2", "Perdix AI", "Petrel", "Petrel 2", "Petrel 3", "Peregrine", "Peregrine TX",
                    "Teric", "Tern", "NERD 2"}}},
        {"suunto",
            {"Suunto", {"EON Steel", "EON Steel Black", "EON Core", "D5", "D4i", "D6i", "Zoop Novo", "Vyper Novo"}}},
        {"garmin", {"Garmin", {"Descent Mk1", "Descent Mk2", "Descent Mk2i", "Descent Mk3", "Descent G1"}}},
        {"mares", {"Mares", {"Puck Pro", "Puck 4", "Quad", "Quad Air", "Smart", "Genius", "Sirius"}}},
        {"oceanic", {"Oceanic", {"Geo 4.0", "Pro Plus 4", "Veo 4.0", "VT4.1"}}},
        {"aqualung", {"Aqualung", {"i300C", "i330R", "i470TC", "i550C", "i770R"}}},
        {"aeris", {"Aeris", {"A300", "Atmos AI", "Elite T3"}}},
        {"sherwood", {"Sherwood", {"Amphos", "Vision", "Wisdom 4"}}},
        {"scubapro", {"Scubapro", {"G2", "G2 TEK", "G3", "Aladin A1", "Aladin A2", "Luna 2.0", "HUD"}}},
        {"atomicaquatics", {"Atomic Aquatics", {"Cobalt", "Cobalt 2"}}},
    };
    json::array list;
    for (const auto &[id, brand] : brands) {
        json::array models;
        for (const char *model : brand.second)
            models.emplace_back(model);
        list.emplace_back(json::object{{"id", id}, {"label", brand.first}, {"models", std::move(models)}});
    }
    return list;
}

} // namespace

// Stores the profile of one dive of a dump under an existing dive. Returns true when a profile was
// written. In all other cases (unreadable dump, unknown kind, no dive with that index, no samples)
// the dive's profile is removed and false returned.
bool storeDumpProfile(Server::Impl &server, const std::string &user, const std::string &diveId, const std::string &kind,
    const std::string &dump, std::int64_t index)
{
    std::optional<std::vector<ParsedDive>> dives = parseFile(kind, dump);
    // Points into dives, so that list has to live until the profile is stored.
    const ParsedDive *found = nullptr;
    if (dives) {
        for (const ParsedDive &dive : *dives) {
            if (dive.index == index)
                found = &dive;
        }
    }
    if (!found || found->samples.empty()) {
        server.db.run("DELETE FROM dive_profiles WHERE dive_id = ? AND user_id = ?", {diveId, user});
        return false;
    }
    replaceProfile(server, user, diveId, *found, kind);
    return true;
}

// The tables and added columns come first, since the routes below read them.
void registerImportRoutes(Server::Impl &s)
{
    migrateImports(s);

    s.route("GET", "/dives/:dive/profiles", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // The array is joined as text, one profile at a time, so the parsed points of one profile
        // are freed before the next is read. With no rows the answer is "[]".
        std::string answer = "[";
        // The user_id test is the access rule: for a dive of someone else, or an unknown one, the
        // answer is an empty list and not a 404.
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
            // A length above 1 means something follows the opening bracket, so a comma is due.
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
        ctx.json(200, computerCatalogue());
    });

    // Parses and matches but stores nothing, neither dives nor the file, so the import that
    // follows has to send the file again.
    s.route("POST", "/imports/preview", [](Server::Impl &server, Ctx &ctx) {
        const auto upload = readUpload(server, ctx);
        if (!upload)
            return;
        json::array candidates;
        for (const ParsedDive &dive : upload->dives) {
            if (dive.startEpoch)
                candidates.emplace_back(candidateObject(server, upload->user, dive));
        }
        ctx.json(200, candidates);
    });

    s.route("POST", "/imports", [](Server::Impl &server, Ctx &ctx) {
        const auto upload = readUpload(server, ctx);
        if (!upload)
            return;
        const std::string &user = upload->user;
        // Without "select" every dive is picked, none overwriting.
        std::map<std::int64_t, bool> picks;
        if (ctx.raw.has_file("select")) {
            boost::system::error_code ec;
            const json::value select = json::parse(ctx.raw.get_file_value("select").content, ec);
            if (ec || !select.is_array()) {
                ctx.error(422, "select must be a JSON list of picks");
                return;
            }
            // All picks are checked before the first dive is stored, so a bad one changes nothing.
            // The index must be written as an integer: 1.0 is refused. If an index occurs twice
            // the later pick counts, and one that fits no dive is ignored.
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
            for (const ParsedDive &dive : upload->dives)
                picks[dive.index] = false;
        }
        std::lock_guard lock(server.db.mutex()); // matching and storing as one step
        // Read before this import's own job row is written, which would otherwise count. Earlier
        // imports that stored no dive do not count either.
        const bool firstImport
            = !server.db.one("SELECT 1 FROM import_jobs WHERE user_id = ? AND dives_created > 0", {user});
        std::int64_t created = 0, skipped = 0;
        for (const ParsedDive &dive : upload->dives) {
            const auto pick = picks.find(dive.index);
            if (pick == picks.end() || !dive.startEpoch) {
                ++skipped;
                continue;
            }
            // The lookup also sees what earlier turns of this loop stored, so a second dive of the
            // file starting within the window matches the first.
            const Match match = matchOf(server, user, *dive.startEpoch);
            // A match without leave to overwrite is skipped, whether identical or only likely.
            // Importing the same file twice without "select" therefore adds nothing the second
            // time.
            if (match.existingId && !pick->second) {
                ++skipped;
                continue;
            }
            if (match.existingId)
                overwriteDive(server, user, *match.existingId, dive, *upload);
            else
                createDive(server, user, dive, *upload);
            // Overwritten dives count as created too. Of five dives, one without a start and one
            // matched but not to be overwritten give created 3 and skipped 2; the two add up to
            // the dives in the file.
            ++created;
        }
        // Runs once after the loop, as new dives still carry number 0 and an overwritten one may
        // have a new start.
        renumberDives(server, user);
        const std::string jobId = randomUuid();
        // A job is recorded even when every dive was skipped, with dives_created 0.
        server.db.run("INSERT INTO import_jobs(id, user_id, kind, file_name, dives_created, dives_skipped, created_at) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {jobId, user, upload->kind, upload->fileName, created, skipped, server.now()});
        json::object job;
        job["id"] = jobId;
        job["kind"] = upload->kind;
        job["status"] = "done";
        job["error"] = nullptr;
        job["stats"] = json::object{{"dives_created", created}, {"dives_skipped", skipped}, {"dives_review", 0}};
        json::array unlocked;
        // Needs both: no earlier import that stored a dive, and at least one stored now. A first
        // upload where all is skipped leaves it open for a later import.
        if (firstImport && created > 0)
            unlocked.emplace_back(json::object{{"code", "first_import"}, {"unlocked_at", isoInstant(server.now())}});
        job["newly_unlocked"] = std::move(unlocked);
        ctx.json(201, job);
    });
}

} // namespace localapi
