/*
 * Answers an application's HTTP API from a SQLite database inside the process, and lets tests
 * script, hold, drop and inspect the traffic. Constructing the server creates tables, fills the
 * route table and installs the library's handlers; start() then binds the port and runs the accept
 * loop on its own thread until stop() joins it. dispatch() logs a request and offers it to the
 * scripted answers, then the test control, then the routes, whose handlers fill a Ctx that becomes
 * the response. Log, scripts, mailed tokens and hold state are shared between threads, each behind
 * its own mutex. seedDemoLogbook() needs an existing account, which seedDemo() creates.
 */
#include "crypto.h"
#include "group_rules.h"
#include "server_internal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace localapi {

namespace {

// Decodes %XX pairs and copies everything else through: "a%2Fb" becomes "a/b", while "50%" and a
// "+" stay as they are. Malformed input is kept as text instead of raising an error.
std::string percentDecode(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so "%41" passes with i = 0 because 2 < 3, and "%4"
        // does not. The casts matter for UTF-8 bytes, which can be negative as char and are then
        // undefined input for isxdigit. After this check the stoi below cannot throw.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits at "/" first and decodes each piece afterwards, which is what keeps an encoded slash
// inside its segment: "/sites/a%2Fb" gives "sites" and "a/b". Decoding the whole path first would
// give three segments.
std::vector<std::string> splitPath(const std::string &rawPath)
{
    std::vector<std::string> segments;
    // The first character is skipped as the leading slash, so a pattern or path has to start with
    // one. Both "/" and an empty text give no segments.
    size_t start = 1;
    while (start <= rawPath.size()) {
        const size_t end = rawPath.find('/', start);
        const std::string piece = rawPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty piece counts in the middle but not at the end: "/a//b" gives "a", "" and "b",
        // while "/a/" gives just "a". A trailing slash therefore makes no difference to matching.
        if (!piece.empty() || end != std::string::npos)
            segments.push_back(percentDecode(piece));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return segments;
}

// A trailing "*" makes the pattern a prefix, so "/dives*" takes "/dives" and "/dives/7", and "*"
// alone takes any path. A "*" elsewhere is an ordinary character.
bool pathMatches(const std::string &pattern, const std::string &path)
{
    if (!pattern.empty() && pattern.back() == '*')
        return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == path;
}

// The codings of an Accept-Encoding value without brotli. cpp-httplib
// compresses a text answer with brotli whenever the client takes it (Qt does)
// and then at brotli's highest quality, meant for files packed once: some
// 0.6 s a megabyte, so a list of a few hundred records waited hundreds of
// milliseconds for its own compression. Without "br" the answer goes out
// gzip-compressed, which costs a few milliseconds.
std::string withoutBrotli(const std::string &accepted)
{
    std::string kept;
    size_t start = 0;
    while (start <= accepted.size()) {
        // The last coding has no comma after it; find() then returns npos, min() turns that into
        // the text's end, and start moves past the end, which finishes the loop.
        const size_t end = std::min(accepted.find(',', start), accepted.size());
        const std::string token = accepted.substr(start, end - start);
        const size_t first = token.find_first_not_of(" \t");
        // The coding's name ends at a parameter or blank, so "br;q=1.0" is recognised as "br". An
        // entry of blanks alone has first == npos and gets an empty name, which keeps
        // substr(first) below from being called with npos.
        const size_t nameEnd = std::min(token.find_first_of("; \t", first), token.size());
        std::string name = first == std::string::npos ? std::string() : token.substr(first, nameEnd - first);
        for (char &c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // Kept entries retain their parameters: "br;q=1.0, gzip;q=0.8" becomes "gzip;q=0.8". A
        // client that offers "br" alone ends up with an empty value.
        if (!name.empty() && name != "br")
            kept += (kept.empty() ? "" : ", ") + token.substr(first);
        start = end + 1;
    }
    return kept;
}

// The echo a test gets for a script it posted. It covers the matching fields, the status and the
// count, not the body, the delay or the hold and drop switches.
json::value scriptToJson(const ScriptedAnswer &a)
{
    json::object o;
    o["method"] = a.method;
    o["path"] = a.path;
    o["status"] = a.status;
    o["times"] = a.times;
    return o;
}

// What the routes make of an empty in-memory database (their tables and
// catalogues) is the same for every server of a process: the first one keeps
// a copy, and the next ones start from it, so a process that starts hundreds
// of servers (the tests) builds the catalogues once. The routes' seeding then
// finds its rows, as it does in a database kept from an earlier run.
std::mutex &freshDatabaseMutex()
{
    static std::mutex mutex;
    return mutex;
}
// Empty until the first in-memory server has been built. Read and write it with
// freshDatabaseMutex() held, since servers may be constructed on several threads.
std::string &freshDatabaseImage()
{
    static std::string image;
    return image;
}

} // namespace

// Header names are stored in lower case by dispatch(), so the caller has to ask in lower case:
// "Authorization" finds nothing, "authorization" does.
std::optional<std::string> LoggedRequest::header(const std::string &lowerName) const
{
    auto it = headers.find(lowerName);
    if (it == headers.end())
        return std::nullopt;
    return it->second;
}

// Returns the first part of that name, or null. The pointer leads into this request's own form
// list, so it must not outlive the request or a change to that list.
const LoggedRequest::FormPart *LoggedRequest::formPart(const std::string &name) const
{
    for (const FormPart &part : form) {
        if (part.name == name)
            return &part;
    }
    return nullptr;
}

// Replaces status, body and content type together, so a later call overrides an earlier answer
// completely. Headers a handler has added are left alone.
void Ctx::json(int code, const json::value &value)
{
    status = code;
    body = json::serialize(value);
    contentType = "application/json";
}

void Ctx::error(int code, const std::string &detail)
{
    json::object o;
    o["detail"] = detail;
    json(code, o);
}

// On a body that is empty, malformed or not an object, the 422 answer is already set when this
// returns nothing, so the handler just returns. An array such as [1] is refused as well.
std::optional<json::object> Ctx::jsonBody()
{
    boost::system::error_code ec;
    json::value value = json::parse(raw.body, ec);
    if (ec || !value.is_object()) {
        error(422, "Body must be a JSON object");
        return std::nullopt;
    }
    return std::move(value.as_object());
}

// A parameter that is absent and one sent empty both come back as an empty string; a handler that
// must tell them apart has to ask the raw request.
std::string Ctx::query(const std::string &name) const
{
    return raw.has_param(name) ? raw.get_param_value(name) : std::string();
}

// The initialisers read the options member and not the parameter, which has been moved from by
// then.
Server::Impl::Impl(Options o)
    : options(std::move(o))
    , db(options.dbPath)
    , clientUpdate(options.clientUpdate)
{
    const bool inMemory = options.dbPath == ":memory:";
    bool fromCopy = false;
    if (inMemory) {
        std::lock_guard lock(freshDatabaseMutex());
        // Loading the copy replaces the whole database, so it has to happen before migrate() and
        // the routes touch it. They still run afterwards and find their tables present.
        if (!freshDatabaseImage().empty()) {
            db.deserialize(freshDatabaseImage());
            fromCopy = true;
        }
    }
    migrate();
    // dispatch() takes the first route that fits, in the order of registration. Where a literal
    // path and a ":" pattern of equal length share a method, the literal one has to be registered
    // earlier or the pattern swallows its requests.
    registerClientRoutes(*this);
    registerAuthRoutes(*this);
    registerMeRoutes(*this);
    registerMediaRoutes(*this);
    registerAccountRoutes(*this);
    registerLogbookRoutes(*this);
    registerSignoffRoutes(*this);
    // The species register first: the sightings name its species.
    registerTaxaRoutes(*this);
    registerDiveSocialRoutes(*this);
    registerImportRoutes(*this);
    registerSiteRoutes(*this);
    registerSiteDetailRoutes(*this);
    registerSiteBoardRoutes(*this);
    registerBuddyRoutes(*this);
    registerChatRoutes(*this);
    registerPersonalDisclosureRoutes(*this);
    registerJoinRoutes(*this);
    registerNoticeRoutes(*this);
    registerDirectoryRoutes(*this);
    registerPlaceRoutes(*this);
    registerGlobeSearchRoutes(*this);
    registerFlagRoutes(*this);
    registerMapTileRoutes(*this);
    registerTipRoutes(*this);
    registerLogbookListRoutes(*this);
    registerGroupRoutes(*this);
    registerLogbookRowRoutes(*this);
    registerHorizonRoutes(*this);
    registerTimelineRoutes(*this);

    registerDiveRoutes(*this);
    // The copy is taken after the last registration and before the port is opened, so it holds
    // tables and catalogues but no accounts created through this server.
    if (inMemory && !fromCopy) {
        std::lock_guard lock(freshDatabaseMutex());
        // The lock was released while this server was being built, so another one may have stored
        // its copy meanwhile. The second look keeps the first copy.
        if (freshDatabaseImage().empty())
            freshDatabaseImage() = db.serialize();
    }
    // One catch-all handler per method: the router works on the raw target,
    // so that an encoded "/" inside an id stays inside its segment.
    const auto handler
        = [this](const httplib::Request &request, httplib::Response &response) { dispatch(request, response); };
    // The handler ignores what dispatch() returns, because the response object already carries the
    // answer.
    http.Get(".*", handler);
    http.Post(".*", handler);
    http.Put(".*", handler);
    http.Patch(".*", handler);
    http.Delete(".*", handler);
    http.Options(".*", handler);
    // 512 MiB, or 536,870,912 bytes. The same bound limits what the library accepts and what the
    // handler below reserves ahead of a body.
    constexpr std::uint64_t payloadLimit = 512ull * 1024 * 1024;
    http.set_payload_max_length(payloadLimit);
    // cpp-httplib grows the body as it arrives, a few KiB at a time: a 200 MB
    // upload would be copied again and again as the text doubles. The room
    // for the announced length is taken once, before the body is read (the
    // request is the library's own, handed over const).
    http.set_pre_routing_handler([](const httplib::Request &request, httplib::Response &) {
        // Twelve digits at most always fit the 64-bit number, so stoull cannot throw. A length of
        // 999999999999 passes the digit check but exceeds the limit, and nothing is reserved for
        // it; a missing or malformed length merely skips the reservation.
        const std::string length = request.get_header_value("Content-Length");
        if (!length.empty() && length.size() <= 12 && std::all_of(length.begin(), length.end(), ::isdigit)
            && std::stoull(length) <= payloadLimit)
            const_cast<httplib::Request &>(request).body.reserve(size_t(std::stoull(length)));
        auto &headers = const_cast<httplib::Request &>(request).headers;
        // The header may occur more than once, so the whole range is rewritten. Changing the
        // values and not the keys keeps the iterators valid.
        for (auto [it, end] = headers.equal_range("Accept-Encoding"); it != end; ++it)
            it->second = withoutBrotli(it->second);
        // Unhandled sends the request on to the body reading and the catch-all handlers; Handled
        // would end it here without an answer of its own.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Without TCP_NODELAY every keep-alive answer waits for the client's
    // delayed ACK (Nagle), some 40 ms on loopback: each screen and benchmark
    // talking to this server would measure the stall instead of its own work.
    http.set_tcp_nodelay(true);
}

// Creates what is missing and leaves existing tables and rows alone, so it can run at each start
// on a kept database. For the same reason a column added to one of these statements does not reach
// a table that already exists; that takes an ALTER TABLE.
void Server::Impl::migrate()
{
    // E-mail addresses are unique without regard to ASCII case, and comparisons against the column
    // follow the same collation. The terms version is inserted with OR IGNORE so that a restart
    // does not set a raised version back to 1.
    db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT,
  email_verified INTEGER NOT NULL DEFAULT 0,
  mfa_enabled INTEGER NOT NULL DEFAULT 0,
  mfa_secret TEXT,
  first_name TEXT, last_name TEXT, display_name TEXT,
  avatar_media_id TEXT,
  profile_public INTEGER NOT NULL DEFAULT 0,
  flags TEXT NOT NULL DEFAULT '{}',
  terms_version INTEGER NOT NULL DEFAULT 0,
  locale TEXT NOT NULL DEFAULT 'system',
  default_log_level TEXT NOT NULL DEFAULT 'basic',
  disabled INTEGER NOT NULL DEFAULT 0,
  storage_limit_bytes INTEGER,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS media (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content_type TEXT NOT NULL,
  bytes BLOB NOT NULL,
  created_at INTEGER NOT NULL
);
-- A signed upload's bytes go straight into their final media row when they
-- arrive; the row stays hidden, listed here, until the upload is completed.
-- Completing then deletes one small row instead of rewriting the media row,
-- which SQLite would copy whole, bytes and all.
CREATE TABLE IF NOT EXISTS media_pending (
  media_id TEXT PRIMARY KEY REFERENCES media(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS config (key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT OR IGNORE INTO config(key, value) VALUES ('terms_current_version', '1');
)SQL");

    // Account state: logbook settings, sign-in methods, pending e-mail changes,
    // help sign-ins and the last activity.
    db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS logbook_settings (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  first_dive_number INTEGER NOT NULL DEFAULT 1,
  units TEXT NOT NULL DEFAULT 'metric',
  temp_scale TEXT NOT NULL DEFAULT 'c'
);
CREATE TABLE IF NOT EXISTS auth_identities (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  provider TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, provider)
);
CREATE TABLE IF NOT EXISTS passkeys (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT,
  created_at INTEGER NOT NULL,
  last_used_at INTEGER
);
CREATE TABLE IF NOT EXISTS email_changes (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  pending_email TEXT NOT NULL,
  requested_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS help_access (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  lang TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS activity (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  area TEXT NOT NULL,
  platform TEXT NOT NULL,
  at INTEGER NOT NULL
);
)SQL");

    // Dives, the computer dumps attached to them and the links of media to records.
    db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS dives (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  body TEXT NOT NULL,
  number INTEGER NOT NULL,
  started_ms INTEGER NOT NULL,
  duration_s INTEGER NOT NULL DEFAULT 0,
  site_id TEXT,
  has_profile INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS dives_owner_start ON dives(owner_id, started_ms);
CREATE INDEX IF NOT EXISTS dives_owner_duration ON dives(owner_id, duration_s);
CREATE TABLE IF NOT EXISTS dive_imports (
  dive_id TEXT NOT NULL REFERENCES dives(id) ON DELETE CASCADE,
  idx INTEGER NOT NULL,
  kind TEXT NOT NULL,
  dump TEXT NOT NULL,
  PRIMARY KEY (dive_id, idx)
);
CREATE TABLE IF NOT EXISTS media_links (
  media_id TEXT NOT NULL REFERENCES media(id) ON DELETE CASCADE,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  role TEXT NOT NULL,
  PRIMARY KEY (media_id, entity_type, entity_id)
);
)SQL");
}

namespace {

// The request as the log keeps it: the live code, the PIN and the facts hash
// of a sign-off answer are secrets, so their values read "***" (an empty one
// stays empty, which tells a sent empty member from a left-out one).
LoggedRequest withSecretsMasked(const LoggedRequest &request)
{
    // The prefix is tested against the decoded path, and other requests are logged unchanged.
    if (request.path.rfind("/validations/", 0) != 0)
        return request;
    boost::system::error_code ec;
    json::value body = json::parse(request.body, ec);
    if (ec || !body.is_object())
        return request;
    bool masked = false;
    for (const char *key : {"token", "pin", "facts_hash"}) {
        if (json::value *value = body.get_object().if_contains(key)) {
            // A value that is not a string, such as the number 1234 or null, is masked too; the
            // empty string is the one value let through.
            if (!value->is_string() || !value->get_string().empty()) {
                *value = "***";
                masked = true;
            }
        }
    }
    // Returning the original keeps the logged body character for character. Serialising it again
    // would change spacing that a test may compare.
    if (!masked)
        return request;
    LoggedRequest copy = request;
    copy.body = json::serialize(body);
    return copy;
}

} // namespace

// Whole seconds since the Unix epoch, the unit of the created_at and expires_at columns.
// dives.started_ms holds milliseconds and must not be compared with this directly.
std::int64_t Server::Impl::now() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Patterns go through the same splitPath() as requests, so both sides have equal segment rules.
// The list is filled during construction and read by the worker threads without a lock, which
// means no route may be added once the server runs.
void Server::Impl::route(const std::string &method, const std::string &path, Handler handler)
{
    routes.push_back({method, splitPath(path), std::move(handler)});
}

// Runs on the library's worker threads, several at a time. The mutexes are taken one after another
// and not nested, and none of them is held while a script delays or a route's handler works.
httplib::Server::HandlerResponse Server::Impl::dispatch(const httplib::Request &request, httplib::Response &response)
{
    const std::string &target = request.target;
    const size_t q = target.find('?');
    const std::string rawPath = target.substr(0, q);

    LoggedRequest logged;
    logged.method = request.method;
    // Two views of the path are kept. Scripts and the log use the decoded text, routes use the
    // segments split before decoding: for "/sites/a%2Fb" the path reads "/sites/a/b", but there
    // are two segments.
    logged.path = percentDecode(rawPath);
    logged.rawPath = rawPath;
    logged.query = q == std::string::npos ? std::string() : target.substr(q + 1);
    for (const auto &[name, value] : request.headers) {
        std::string lower = name;
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // When a header is repeated under one name, the last value replaces the earlier ones.
        logged.headers[lower] = value;
    }
    // Handlers read the whole body from the request itself, never from the log.
    logged.body = request.body.substr(0, loggedBodyLimit);
    logged.bodySize = request.body.size();
    for (const auto &[name, part] : request.files)
        logged.form.push_back({name, part.filename, part.content_type, part.content.substr(0, loggedBodyLimit)});
    logged.segments = splitPath(rawPath);
    // A request on the log before releaseHeld() counts as held so far, even
    // when its handler reaches the hold only afterwards.
    int holdRound = 0;
    {
        std::lock_guard lock(hangMutex);
        holdRound = releaseRound;
    }
    {
        // The round has to be read before the entry appears in the log. A test that sees the
        // request there and calls releaseHeld() then raises the round past holdRound, and the
        // later wait ends at once; read in the opposite order, the request could pick up the new
        // round and stay held.
        std::lock_guard lock(logMutex);
        log.push_back(withSecretsMasked(logged));
    }

    // Scripted answers first.
    std::optional<ScriptedAnswer> scripted;
    {
        std::lock_guard lock(scriptMutex);
        // The earliest script that fits wins. Adding a 503 for one use and then a 200 for the same
        // path therefore plays them in that order.
        for (auto it = scripts.begin(); it != scripts.end(); ++it) {
            if ((it->method == "*" || it->method == request.method) && pathMatches(it->path, logged.path)) {
                // Copied before the count is touched, because the entry may be erased just below
                // and other threads may change the list once the lock is gone.
                scripted = *it;
                // A positive count is used up by matching: with times = 2 the second match erases
                // the script. Zero or a negative count leaves it in place until the scripts are
                // cleared. The break that follows is required, as erase() invalidates the
                // iterator.
                if (it->times > 0 && --it->times == 0)
                    scripts.erase(it);
                break;
            }
        }
    }
    // Sleeps outside the lock, so a delayed answer occupies its own worker but does not keep other
    // requests from the scripts.
    if (scripted && scripted->delay.count() > 0)
        std::this_thread::sleep_for(scripted->delay);
    if (scripted && scripted->hang) {
        // A lost or late answer: the request is held until the server stops
        // or lets its held requests go.
        bool stopped = false;
        {
            std::unique_lock lock(hangMutex);
            // Waits for a round other than the one noted on arrival, so a release that happened
            // during the delay above also counts and no wake-up is missed.
            hangRelease.wait(lock, [this, holdRound] { return stopping || releaseRound != holdRound; });
            stopped = stopping;
        }
        // Shutdown answers 503 whatever the script says, so that the worker can end. After a
        // release, a script with no status and no wish to be served gets 503 too; one with a
        // status goes on to give its scripted answer.
        if (stopped || (scripted->status == 0 && !scripted->serveOnRelease)) {
            response.status = 503;
            return httplib::Server::HandlerResponse::Handled;
        }
        if (scripted->serveOnRelease)
            scripted.reset(); // late, but answered as without the script
    }
    // Here the real handler still runs and its changes to the database stay, but the client loses
    // the answer, which is how a retry after a completed write can be tested. The script is
    // cleared so that none of its other fields take effect; a request that no route takes still
    // gets its 404 or 405.
    const bool dropAnswer = scripted && scripted->dropAfterServing;
    if (dropAnswer)
        scripted.reset();
    if (scripted) {
        if (scripted->drop) {
            // Promise a body and close the connection before sending it.
            response.status = 200;
            response.set_content_provider(
                1024, "application/json", [](size_t, size_t, httplib::DataSink &) { return false; });
            return httplib::Server::HandlerResponse::Handled;
        }
        // A streamed answer is chosen by status 200 together with a byte count of zero or more; a
        // negative count leaves the scripted body in force.
        if (scripted->status == 200 && scripted->streamBytes >= 0) {
            streamScripted(*scripted, response);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Status 0 means the script has no answer of its own. With just a delay set, for example,
        // the request is slowed down and then served normally.
        if (scripted->status != 0) {
            response.status = scripted->status;
            for (const auto &[name, value] : scripted->headers)
                response.set_header(name, value);
            // A 204 or 304 ends at its headers: a body written after them
            // would be read as the start of the next answer on the connection.
            if (scripted->status != 204 && scripted->status != 304)
                response.set_content(scripted->body, "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
    }

    // Test control, only when enabled.
    if (options.testControl && logged.segments.size() == 2 && logged.segments[0] == "__test") {
        // The control requests come after logging and scripts, so they appear in the log
        // themselves and a broad script pattern such as "*" also applies to them.
        Ctx ctx{logged, request};
        const std::string &what = logged.segments[1];
        if (what == "script" && request.method == "POST") {
            // A body that is not an object has its 422 set by jsonBody(), so no else branch is
            // needed.
            if (auto body = ctx.jsonBody()) {
                ScriptedAnswer a;
                // Members that are missing or of another type are passed over and keep the
                // ScriptedAnswer default. Numbers must be JSON integers: 503 is taken, 503.0 is
                // ignored.
                if (auto v = body->if_contains("method"); v && v->is_string())
                    a.method = std::string(v->get_string());
                if (auto v = body->if_contains("path"); v && v->is_string())
                    a.path = std::string(v->get_string());
                if (auto v = body->if_contains("status"); v && v->is_int64())
                    a.status = int(v->get_int64());
                if (auto v = body->if_contains("body"); v && v->is_string())
                    a.body = std::string(v->get_string());
                if (auto v = body->if_contains("delay_ms"); v && v->is_int64())
                    a.delay = std::chrono::milliseconds(v->get_int64());
                if (auto v = body->if_contains("drop"); v && v->is_bool())
                    a.drop = v->get_bool();
                if (auto v = body->if_contains("hang"); v && v->is_bool())
                    a.hang = v->get_bool();
                if (auto v = body->if_contains("serve_on_release"); v && v->is_bool())
                    a.serveOnRelease = v->get_bool();
                if (auto v = body->if_contains("times"); v && v->is_int64())
                    a.times = int(v->get_int64());
                if (auto v = body->if_contains("headers"); v && v->is_object())
                    for (const auto &h : v->get_object())
                        if (h.value().is_string())
                            a.headers.emplace_back(std::string(h.key()), std::string(h.value().get_string()));
                // Built before the script is moved into the list, after which its strings can no
                // longer be relied on.
                const json::value echo = scriptToJson(a);
                {
                    std::lock_guard lock(scriptMutex);
                    scripts.push_back(std::move(a));
                }
                ctx.json(201, echo);
            }
        } else if (what == "reset" && request.method == "POST") {
            {
                // The script lock is given up before the log lock is taken, so the two are not
                // held together. A reset does not free requests that are already held;
                // releaseHeld() does that.
                std::lock_guard lock(scriptMutex);
                scripts.clear();
            }
            std::lock_guard lock(logMutex);
            log.clear();
            ctx.noContent();
        } else if (what == "log" && request.method == "GET") {
            json::array entries;
            // Held until the entries are copied into the answer, because a request arriving
            // meanwhile would append to the log and could move its storage.
            std::lock_guard lock(logMutex);
            for (const auto &entry : log) {
                json::object o;
                o["method"] = entry.method;
                o["path"] = entry.path;
                o["query"] = entry.query;
                o["body"] = entry.body;
                entries.push_back(std::move(o));
            }
            ctx.json(200, entries);
        } else {
            ctx.error(404, "Not found");
        }
        response.status = ctx.status;
        response.set_content(ctx.body, ctx.contentType);
        return httplib::Server::HandlerResponse::Handled;
    }

    // Remembers whether some route fitted the path under another method, which turns the final
    // answer from 404 into 405.
    bool pathKnown = false;
    for (const Route &r : routes) {
        if (r.pattern.size() != logged.segments.size())
            continue;
        std::map<std::string, std::string> params;
        bool match = true;
        for (size_t i = 0; i < r.pattern.size() && match; ++i) {
            // A ":" segment takes whatever stands in its place, including an empty one:
            // "/sites//photos" against "/sites/:id/photos" yields an id of "". Other segments must
            // match exactly, with case.
            if (!r.pattern[i].empty() && r.pattern[i][0] == ':')
                params[r.pattern[i].substr(1)] = logged.segments[i];
            else
                match = r.pattern[i] == logged.segments[i];
        }
        if (!match)
            continue;
        pathKnown = true;
        if (r.method != request.method)
            continue;
        Ctx ctx{logged, request, std::move(params)};
        try {
            r.handler(*this, ctx);
        } catch (const std::exception &e) {
            // The client gets a general 500; the exception's text goes to stderr, unless the
            // server is quiet.
            if (!options.quiet)
                std::fprintf(
                    stderr, "local-api: %s %s failed: %s\n", request.method.c_str(), logged.path.c_str(), e.what());
            ctx.error(500, "Internal server error");
        }
        // The handler has finished by now, so its effects are in place. Promising 1024 bytes and
        // delivering none breaks the connection in the middle of the answer.
        if (dropAnswer) {
            response.status = 200;
            response.set_content_provider(
                1024, "application/json", [](size_t, size_t, httplib::DataSink &) { return false; });
            return httplib::Server::HandlerResponse::Handled;
        }
        response.status = ctx.status;
        bool ranged = false;
        for (const auto &[name, value] : ctx.headers) {
            response.set_header(name, value);
            ranged = ranged || name == "Content-Range";
        }
        // A route that answers a byte range cuts the body itself; cpp-httplib
        // would cut it again (and writes a wrong Content-Range for a range
        // past the end). The request is the library's own, handed over const.
        if (ranged)
            const_cast<httplib::Request &>(request).ranges.clear();
        // A 204 carries no body, so the content is left out even if the handler wrote some.
        if (ctx.status != 204)
            response.set_content(ctx.body, ctx.contentType);
        return httplib::Server::HandlerResponse::Handled;
    }
    Ctx ctx{logged, request};
    ctx.error(pathKnown ? 405 : 404, pathKnown ? "Method not allowed" : "Not found");
    response.status = ctx.status;
    response.set_content(ctx.body, ctx.contentType);
    return httplib::Server::HandlerResponse::Handled;
}

// The table holds hashes, so the token is hashed before the lookup. The kind condition keeps a
// refresh token from passing as an access token, and the strict comparison means a token is
// already expired in the second named by expires_at.
std::optional<std::string> Server::Impl::userForAccessToken(const std::string &token)
{
    auto row = db.one(
        "SELECT user_id FROM tokens WHERE token_hash = ? AND kind = 'access' AND revoked = 0 AND expires_at > ?",
        {sha256Hex(token), now()});
    if (!row)
        return std::nullopt;
    return row->text(0);
}

// When this returns nothing, the 401 is already in the Ctx and the handler has only to return. The
// scheme is compared exactly, so "bearer" in lower case is not accepted.
std::optional<std::string> Server::Impl::requireUser(Ctx &ctx)
{
    const auto authorization = ctx.req.header("authorization");
    const std::string prefix = "Bearer ";
    if (authorization && authorization->compare(0, prefix.size(), prefix) == 0) {
        if (auto user = userForAccessToken(authorization->substr(prefix.size())))
            return user;
    }
    ctx.error(401, "Not authenticated");
    return std::nullopt;
}

// Throws for an unknown id, which a route handler passes on to dispatch() as a 500. Columns are
// read by their position in the SELECT, so adding one in the middle shifts the numbers below.
json::object Server::Impl::userObject(const std::string &userId)
{
    auto row
        = db.one("SELECT id, email, email_verified, mfa_enabled, first_name, last_name, display_name, "
                 "avatar_media_id, profile_public, flags, terms_version, storage_limit_bytes FROM users WHERE id = ?",
            {userId});
    if (!row)
        throw std::runtime_error("no such user");
    const auto currentTerms = db.one("SELECT value FROM config WHERE key = 'terms_current_version'");
    const std::int64_t termsCurrent = currentTerms ? std::stoll(currentTerms->text(0)) : 1;
    // Keeps SQL NULL as JSON null, so a name that was not given differs from an empty one.
    const auto text = [&](size_t i) -> json::value {
        if (row->isNull(i))
            return nullptr;
        return json::value(row->text(i));
    };
    json::object user;
    user["id"] = row->text(0);
    user["email"] = row->text(1);
    user["email_verified"] = row->integer(2) != 0;
    user["mfa_enabled"] = row->integer(3) != 0;
    user["first_name"] = text(4);
    user["last_name"] = text(5);
    user["display_name"] = text(6);
    user["avatar_media_id"] = text(7);
    user["profile_public"] = row->integer(8) != 0;
    boost::system::error_code ec;
    json::value flags = json::parse(row->text(9), ec);
    user["flags"] = ec ? json::value(json::object()) : flags;
    // Terms count as accepted when the accepted version is at least the current one; raising the
    // config value makes this false for accounts behind it.
    user["terms_ok"] = row->integer(10) >= termsCurrent;
    user["terms_current_version"] = termsCurrent;
    // LENGTH of a text value counts characters, so the cast to BLOB makes the fallback count bytes
    // where byte_size is not set. The outer COALESCE gives 0 for an owner without media.
    const auto used = db.one("SELECT COALESCE(SUM(COALESCE(byte_size, LENGTH(CAST(bytes AS BLOB)))), 0) FROM media "
                             "WHERE owner_id = ? AND "
            + visibleMedia("media"),
        {userId});
    json::object storage;
    const std::int64_t mediaBytes = used ? used->integer(0) : 0;
    storage["used_bytes"] = mediaBytes;
    storage["media_bytes"] = mediaBytes;
    storage["db_bytes"] = 0;
    if (!row->isNull(11)) {
        storage["limit_bytes"] = row->integer(11);
        // Warns from nine tenths of the limit, in integers to avoid rounding. With 5 GiB, or
        // 5,368,709,120 bytes, that is from 4,831,838,208 bytes on. Without a limit there is no
        // limit_bytes member and no warning.
        storage["warn"] = mediaBytes * 10 >= row->integer(11) * 9;
    } else {
        storage["warn"] = false;
    }
    user["storage"] = std::move(storage);
    return user;
}

// Issues an access and a refresh token that share a family. An empty family starts a new one; a
// given one ties the pair to tokens issued earlier. The plain tokens exist just in this answer,
// since the table receives their hashes.
json::object Server::Impl::issueSession(const std::string &userId, const std::string &family)
{
    const std::string access = randomToken();
    const std::string refresh = randomToken();
    const std::string tokenFamily = family.empty() ? randomUuid() : family;
    db.run("INSERT INTO tokens(token_hash, user_id, kind, expires_at, family) VALUES (?, ?, 'access', ?, ?)",
        {sha256Hex(access), userId, now() + options.accessTokenLifetime.count(), tokenFamily});
    db.run("INSERT INTO tokens(token_hash, user_id, kind, expires_at, family) VALUES (?, ?, 'refresh', ?, ?)",
        {sha256Hex(refresh), userId, now() + options.refreshTokenLifetime.count(), tokenFamily});
    json::object answer;
    answer["user"] = userObject(userId);
    answer["access_token"] = access;
    answer["refresh_token"] = refresh;
    return answer;
}

Server::Server(Options options)
    : d(std::make_unique<Impl>(std::move(options)))
{ }

// A thread that is still joinable when destroyed would terminate the process, so the server is
// stopped first.
Server::~Server()
{
    stop();
}

// Returns the bound port, or throws if it cannot be had. The exception comes before the thread
// exists, so the destructor has nothing to join then.
int Server::start()
{
    // A second server started on a port already served must fail here: with
    // the port shared (SO_REUSEPORT, the library's default) both would accept
    // and the requests would alternate between two databases.
    d->http.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Port 0 lets the system choose a free port, which callers learn from the return value, port()
    // or baseUrl().
    if (d->options.port == 0)
        d->boundPort = d->http.bind_to_any_port(d->options.host);
    else if (d->http.bind_to_port(d->options.host, d->options.port))
        d->boundPort = d->options.port;
    else
        d->boundPort = -1;
    if (d->boundPort <= 0)
        throw std::runtime_error("cannot listen on " + d->options.host + ":" + std::to_string(d->options.port));
    d->thread = std::thread([this] { d->http.listen_after_bind(); });
    // Connections queue on the bound socket already; wait for the accept loop
    // only so that an early stop() cannot race its start.
    for (int i = 0; i < 2000 && !d->http.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return d->boundPort;
}

// Calling it again, or without a start, does nothing, because the thread is not joinable then. The
// flag is set under the mutex before the notification, so a request about to wait either sees it
// or is woken.
void Server::stop()
{
    if (d->thread.joinable()) {
        {
            // Held requests end first: the server's workers are joined below.
            std::lock_guard lock(d->hangMutex);
            d->stopping = true;
        }
        d->hangRelease.notify_all();
        d->http.stop();
        d->thread.join();
    }
}

// Frees the requests that noted an earlier round and leaves the scripts in place. Going from round
// 3 to 4 ends the waits begun with 3, while a request arriving afterwards notes 4 and is held
// again.
void Server::releaseHeld()
{
    {
        std::lock_guard lock(d->hangMutex);
        ++d->releaseRound;
    }
    d->hangRelease.notify_all();
}

int Server::port() const
{
    return d->boundPort;
}

std::string Server::baseUrl() const
{
    return "http://" + d->options.host + ":" + std::to_string(d->boundPort);
}

void Server::script(ScriptedAnswer answer)
{
    std::lock_guard lock(d->scriptMutex);
    d->scripts.push_back(std::move(answer));
}

void Server::clearScripts()
{
    std::lock_guard lock(d->scriptMutex);
    d->scripts.clear();
}

// Returns a copy made under the lock, so the caller can read it while further requests arrive.
std::vector<LoggedRequest> Server::requestLog() const
{
    std::lock_guard lock(d->logMutex);
    return d->log;
}

// Takes "*" for any method and a trailing "*" in the path as a prefix, as scripts do. Paths are
// compared in decoded form and without the query.
std::vector<LoggedRequest> Server::requests(const std::string &method, const std::string &path) const
{
    std::vector<LoggedRequest> out;
    std::lock_guard lock(d->logMutex);
    for (const auto &entry : d->log)
        if ((method == "*" || entry.method == method) && pathMatches(path, entry.path))
            out.push_back(entry);
    return out;
}

void Server::clearLog()
{
    std::lock_guard lock(d->logMutex);
    d->log.clear();
}

// The accepted terms version of 1 equals the one migrate() puts into config, so a new account does
// not have to accept terms first unless that value has been raised.
std::string Server::createUser(const std::string &email, const std::string &password, bool emailVerified)
{
    const std::string id = randomUuid();
    d->db.run("INSERT INTO users(id, email, password_hash, email_verified, terms_version, created_at) VALUES (?, ?, ?, "
              "?, 1, ?)",
        {id, email, hashPassword(password), std::int64_t(emailVerified ? 1 : 0), d->now()});
    return id;
}

// For an account that exists, the password argument is ignored and the profile stays as it is; the
// seeds listed there run again on each call and so have to tolerate their own earlier rows.
void Server::seedDemo(const std::string &email, const std::string &password)
{
    // The database of the run script outlives versions: seeds added later
    // reach an existing demo account too.
    if (const auto existing = d->db.one("SELECT id FROM users WHERE email = ?", {email})) {
        seedDemoSites(*d, existing->text(0));
        seedDemoBuddies(*d, existing->text(0));
        seedDemoSharedSites(*d, existing->text(0));
        seedDemoSiteStates(*d, existing->text(0));
        seedDemoHorizon(*d, existing->text(0));
        return;
    }
    const std::string id = createUser(email, password, true);
    seedDemoSites(*d, id);
    // The picture is stored before the UPDATE because the user row refers to it by id.
    const std::string avatar = insertMedia(*d, id, "image/png", avatarPng(96, 0x14B8A6), "seed", std::string("Avatar"));
    addRendition(*d, avatar, "thumb", avatarPng(48, 0x14B8A6));
    d->db.run("UPDATE users SET first_name = 'Demo', last_name = 'Diver', display_name = 'Demo Diver', "
              "avatar_media_id = ?, flags = ?, storage_limit_bytes = ? WHERE id = ?",
        {avatar,
            std::string(R"({"print_logbook":true,"dive_validation":true,"operators_directory":true,)"
                        R"("community_board":true,"groups":true,"celebrations":true})"),
            std::int64_t(5) * 1024 * 1024 * 1024, id});
    seedDemoBuddies(*d, id);
    seedDemoSharedSites(*d, id);
    seedDemoSiteStates(*d, id);
    seedDemoHorizon(*d, id);
}

void Server::seedDemoSitePhotos(const std::string &email)
{
    // The namespace has to be written out: inside this method the bare name finds the member
    // itself, which takes other arguments.
    localapi::seedDemoSitePhotos(*d, userId(email));
}

void Server::seedDemoGroups(const std::string &email)
{
    localapi::seedDemoGroups(*d, userId(email));
}

// The order follows what each seed reads. seedDemoSocial(), for instance, shares the three newest
// dives and the busiest site it finds, so without earlier dives those shares would be left out,
// and its marker would keep them from being added on a later run.
void Server::seedDemoLogbook(const std::string &email)
{
    localapi::seedDemoLogbook(*d, userId(email));
    localapi::seedDemoSchoolFacts(*d, userId(email));
    localapi::seedDemoGroups(*d, userId(email));
    localapi::seedDemoProfileDives(*d, userId(email));
    localapi::seedDemoSignoff(*d, userId(email));
    localapi::seedDemoPartyPeople(*d, userId(email));
    // Idempotent by itself, so an account seeded before it existed gets it too.
    localapi::seedSiteDetails(*d, userId(email));
    localapi::seedSharedSiteDives(*d);
    localapi::seedDemoHorizonTrip(*d, userId(email));
    // After the site details: the sightings follow each site's life ranking.
    localapi::seedSiteSightings(*d, userId(email));
    // After the dives and the shared sites' dives it shares and names.
    localapi::seedDemoSocial(*d, userId(email));
    localapi::seedDemoDisclosures(*d, userId(email));
    localapi::seedDemoDossier(*d, userId(email));
}

void Server::seedDemoDossier(const std::string &email)
{
    localapi::seedDemoDossier(*d, userId(email));
}

void Server::seedLargeLogbook(const std::string &email, const std::string &password, int dives)
{
    localapi::seedLargeLogbook(*d, email, password, dives);
}

std::string Server::addMedia(const std::string &ownerId, const std::string &contentType, const std::string &bytes)
{
    return insertMedia(*d, ownerId, contentType, bytes, "seed");
}

void Server::exec(const std::string &sql)
{
    d->db.execScript(sql);
}

// Throws when no account has the address, so the seeding calls above fail early on a wrong one.
// The column's collation makes the match ignore ASCII case.
std::string Server::userId(const std::string &email)
{
    auto row = d->db.one("SELECT id FROM users WHERE email = ?", {email});
    if (!row)
        throw std::runtime_error("no user " + email);
    return row->text(0);
}

// Signs the account in without asking for a password or second factor, and returns the session as
// JSON text.
std::string Server::signInAnswer(const std::string &email)
{
    return json::serialize(d->issueSession(userId(email)));
}

// Zero lies before any current time, so access tokens stop working at once. Refresh tokens are
// untouched, which lets a test exercise renewal.
void Server::expireAccessTokens()
{
    d->db.run("UPDATE tokens SET expires_at = 0 WHERE kind = 'access'");
}

// Sends nothing: the token is remembered for lastMailedToken() and the link printed unless the
// server is quiet. The key is the kind, a space and the address in lower case, so a second mail of
// one kind to an address replaces the first.
void Server::Impl::mail(const std::string &email, const std::string &kind, const std::string &token)
{
    std::string key = kind + " ";
    for (const char c : email)
        key += char(std::tolower(static_cast<unsigned char>(c)));
    {
        std::lock_guard lock(mailMutex);
        mailed[key] = token;
    }
    if (!options.quiet) {
        // The link as the application receives it: pass it to "kestrovane <link>".
        std::fprintf(stderr, "local-api: mail to %s: kestrovane://auth/%s#token=%s\n", email.c_str(), kind.c_str(),
            token.c_str());
    }
}

// Stores the token as mail() does, but prints a link the caller has built, for links that do not
// follow the pattern used there.
void Server::Impl::mailLink(
    const std::string &email, const std::string &kind, const std::string &link, const std::string &token)
{
    std::string key = kind + " ";
    for (const char c : email)
        key += char(std::tolower(static_cast<unsigned char>(c)));
    {
        std::lock_guard lock(mailMutex);
        mailed[key] = token;
    }
    if (!options.quiet)
        std::fprintf(stderr, "local-api: mail to %s: %s\n", email.c_str(), link.c_str());
}

// The key must be built exactly as in mail() and mailLink(), lower-casing included, or stored
// tokens are not found.
std::optional<std::string> Server::lastMailedToken(const std::string &email, const std::string &kind) const
{
    std::string key = kind + " ";
    for (const char c : email)
        key += char(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard lock(d->mailMutex);
    const auto it = d->mailed.find(key);
    if (it == d->mailed.end())
        return std::nullopt;
    return it->second;
}

// Returns the secret so that a test can compute valid codes. An unknown address throws before
// anything is changed.
std::string Server::enableMfa(const std::string &email)
{
    const std::string secret = newTotpSecret();
    d->db.run("UPDATE users SET mfa_enabled = 1, mfa_secret = ? WHERE id = ?", {secret, userId(email)});
    return secret;
}

// Accepts a token of any kind that is neither revoked nor expired, unlike userForAccessToken(), so
// refresh tokens can be checked with it too.
bool Server::tokenAccepted(const std::string &token)
{
    return d->db
        .one("SELECT 1 FROM tokens WHERE token_hash = ? AND revoked = 0 AND expires_at > ?",
            {sha256Hex(token), d->now()})
        .has_value();
}

// Locked because the value can be replaced while the server is running and its workers are
// answering.
void Server::setClientUpdate(ClientUpdate update)
{
    std::lock_guard lock(d->clientUpdateMutex);
    d->clientUpdate = std::move(update);
}

} // namespace localapi
