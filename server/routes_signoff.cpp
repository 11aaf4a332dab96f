// Dive sign-off: requests of the owner, live codes with PIN, and the
// validator's scan, confirm and decline.
//
// A request's "buddy_id" names an entry of the owner's address book; the
// entry's linked account, or an account the id names itself, is the one the
// request is addressed to (its inbox, /me/validations). A mailed request
// carries a link of its own, which signs off without a PIN; a live code
// always needs its PIN. Neither token nor PIN is ever written to the log.

#include "crypto.h"
#include "data/checked_round.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

namespace localapi {

// Formats in UTC, not local time, so the trailing Z is true: 0 gives "1970-01-01T00:00:00Z". The
// first ten characters are the calendar date, which seedDemoSignoff cuts off to get a request's
// started_on.
std::string isoInstant(std::int64_t secondsSinceEpoch)
{
    const std::time_t at = std::time_t(secondsSinceEpoch);
    std::tm utc{};
    gmtime_r(&at, &utc);
    // A four-digit year needs 20 characters plus the terminator, so 32 leaves room.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

namespace {

// Both lifetimes are in seconds, the unit they are added to server.now() in: 600 for a live code,
// 604800 for a mailed link.
constexpr std::int64_t liveCodeLifetime = 10 * 60;
constexpr std::int64_t emailLinkLifetime = 7 * 24 * 3600;

// The order here is a contract with fromRow, which reads by position: id is 0 and email_masked is
// 18. A column added in the middle shifts the indexes after it, so change both together.
const char *const columns = "id, owner_id, dive_id, buddy_id, role, status, facts_hash, channels, started_on, "
                            "live_token, pin, live_expires_at, validator_user_id, agency, member_id, scanned_by, "
                            "email_token, email_expires_at, email_masked";

// One row of dive_validations held in memory. It is a snapshot: an UPDATE does not reach it, which
// is why handlers call findValidation again after writing. The columns remark, requested_at and
// resolved_at are not loaded.
struct Validation
{
    std::string id, ownerId, diveId, buddyId, role, status, factsHash, channels, startedOn;
    std::optional<std::string> liveToken, pin, validatorUserId, agency, memberId, scannedBy;
    // Zero stands for a NULL column. Since liveCodeRoute compares with "<= now", a request without
    // a code then counts as expired.
    std::int64_t liveExpiresAt = 0;
    std::optional<std::string> emailToken, emailMasked;
    std::optional<std::int64_t> emailExpiresAt;
};

// Expects a row selected through selectValidations, because the indexes follow the order of
// columns. Fields read with optText may be NULL in the table; those read with text are declared
// NOT NULL there.
Validation fromRow(const DbRow &row)
{
    Validation v;
    v.id = row.text(0);
    v.ownerId = row.text(1);
    v.diveId = row.text(2);
    v.buddyId = row.text(3);
    v.role = row.text(4);
    v.status = row.text(5);
    v.factsHash = row.text(6);
    v.channels = row.text(7);
    v.startedOn = row.text(8);
    v.liveToken = row.optText(9);
    v.pin = row.optText(10);
    v.liveExpiresAt = row.isNull(11) ? 0 : row.integer(11);
    v.validatorUserId = row.optText(12);
    v.agency = row.optText(13);
    v.memberId = row.optText(14);
    v.scannedBy = row.optText(15);
    v.emailToken = row.optText(16);
    v.emailExpiresAt = row.isNull(17) ? std::nullopt : std::optional<std::int64_t>(row.integer(17));
    v.emailMasked = row.optText(18);
    return v;
}

// The statement that reads every column of the requests a condition picks.
std::string selectValidations(const char *condition)
{
    // Appended piece by piece: GCC 12 at -O2 warns falsely about a chain of
    // string additions here.
    std::string sql = "SELECT ";
    // The condition becomes part of the SQL as it stands, so it must be fixed text with ?
    // placeholders, with values passed as parameters. It ends the statement and may therefore
    // carry an ORDER BY as well.
    sql.append(columns).append(" FROM dive_validations WHERE ").append(condition);
    return sql;
}

// Looks up by id alone, whatever the status and whoever the owner. Checking who may see or change
// the request is up to the caller, as ownRequest and answerable do.
std::optional<Validation> findValidation(Server::Impl &server, const std::string &id)
{
    auto row = server.db.one(selectValidations("id = ?"), {id});
    if (!row)
        return std::nullopt;
    return fromRow(*row);
}

// The diver's professional credentials in the order they were stored.
json::array credentialList(Server::Impl &server, const std::string &user)
{
    json::array list;
    // The rowid settles the order of credentials that share a creation time, so the list comes out
    // the same on each call.
    for (const DbRow &row : server.db.query("SELECT id, role, agency, member_id FROM professional_credentials "
                                            "WHERE user_id = ? ORDER BY created_at, rowid",
             {user})) {
        list.emplace_back(json::object{
            {"id", row.text(0)}, {"role", row.text(1)}, {"agency", row.text(2)}, {"member_id", row.text(3)}});
    }
    return list;
}

// The owner's address-book entry a request names: its linked account, its
// e-mail, and the organisation and number it holds for a professional.
struct Addressee
{
    std::optional<std::string> userId;
    std::optional<std::string> email;
    std::optional<std::string> agency;
    std::optional<std::string> memberId;
};

// Looks in the owner's address book first and among the accounts only if no entry matches. An
// entry without a linked account does not fall through to users, so its userId stays empty. If
// neither table knows the id, all four fields are empty and the caller decides what that means.
Addressee addresseeOf(Server::Impl &server, const std::string &ownerId, const std::string &buddyId)
{
    Addressee who;
    if (const auto entry = server.db.one(
            "SELECT linked_user_id, email, professional_agency, cert_number FROM buddies WHERE id = ? AND owner_id = ?",
            {buddyId, ownerId})) {
        who.userId = entry->optText(0);
        who.email = entry->optText(1);
        who.agency = entry->optText(2);
        who.memberId = entry->optText(3);
        // An empty link is treated like a NULL one; otherwise the POST route would store an empty
        // validator_user_id and take the request for one that is addressed to an account.
        if (who.userId && who.userId->empty())
            who.userId.reset();
        // Text without an @ counts as no address, so a request for the e-mail channel is refused
        // with no_email_address instead of being mailed there.
        if (who.email && who.email->find('@') == std::string::npos)
            who.email.reset();
    } else if (const auto user = server.db.one("SELECT id, email FROM users WHERE id = ?", {buddyId})) {
        who.userId = user->text(0);
        who.email = user->text(1);
    }
    return who;
}

// What a validator is shown of the dive: place, depth, time and dive school.
void addDiveFacts(Server::Impl &server, json::object &o, const Validation &v)
{
    // A request keeps its dive id without a foreign key, so the dive may be gone by now. In that
    // case, or when the body is not a JSON object, no facts are added and the caller's object
    // stays as it was.
    const auto dive = server.db.one("SELECT body FROM dives WHERE id = ? AND owner_id = ?", {v.diveId, v.ownerId});
    if (!dive)
        return;
    // With an error code the parser reports bad JSON here instead of throwing, so a damaged dive
    // body costs the facts but not the whole answer.
    boost::system::error_code ec;
    json::value body = json::parse(dive->text(0), ec);
    if (ec || !body.is_object())
        return;
    const json::object &b = body.get_object();
    const std::string site = memberText(b, "site_id");
    if (!site.empty()) {
        if (const auto row = server.db.one("SELECT name FROM sites WHERE id = ?", {site}))
            o["site_name"] = row->text(0);
    }
    // The number may be stored as an integer or a fraction; to_number converts either to a double.
    // A missing or non-numeric depth leaves the key out, rather than setting it to null.
    if (const json::value *depth = b.if_contains("max_depth_m"); depth && depth->is_number())
        o["max_depth_m"] = depth->to_number<double>();
    // Stored in seconds, shown in whole minutes: 2820 becomes 47.
    if (const json::value *duration = b.if_contains("duration_s"); duration && duration->is_number())
        o["duration_min"] = clampedRound<std::int64_t>(duration->to_number<double>() / 60.0);
    const std::string school = memberText(b, "operator_id");
    if (!school.empty()) {
        if (const auto row = server.db.one("SELECT name FROM operators WHERE id = ?", {school}))
            o["operator_name"] = row->text(0);
    }
}

// The form of a request that both the owner and the validator receive. It leaves out the live
// token, the PIN and the link token; the owner gets the live code through qrObject instead. Keep
// it that way when adding members, since the inbox and the owner's list use this object too.
json::object validationObject(Server::Impl &server, const Validation &v)
{
    json::object o;
    o["id"] = v.id;
    o["dive_id"] = v.diveId;
    o["buddy_id"] = v.buddyId;
    o["role"] = v.role;
    o["status"] = v.status;
    o["facts_hash"] = v.factsHash;
    // This overload throws on malformed text. It relies on the column being written as serialized
    // JSON, which the POST route, withChannel and the demo seed do.
    o["requested_channels"] = json::parse(v.channels);
    o["validator_user_id"] = orNull(v.validatorUserId);
    o["agency"] = orNull(v.agency);
    o["member_id"] = orNull(v.memberId);
    o["started_on"] = v.startedOn;
    o["owner_display_name"] = displayName(server, v.ownerId);
    // The token decides whether there is an expiry to show. Testing the time alone would not do,
    // because a NULL expiry was read as 0 and would appear as a moment in 1970.
    o["live_expires_at"] = v.liveToken ? json::value(isoInstant(v.liveExpiresAt)) : json::value(nullptr);
    o["email_expires_at"] = v.emailExpiresAt ? json::value(isoInstant(*v.emailExpiresAt)) : json::value(nullptr);
    o["email_masked"] = orNull(v.emailMasked);
    addDiveFacts(server, o, v);
    return o;
}

// A fresh live code: an unguessable token and a six-digit PIN.
void issueLiveCode(Server::Impl &server, const std::string &id)
{
    std::random_device random;
    // The remainder lies between 0 and 899999, so the PIN runs from 100000 to 999999: six digits
    // and no leading zero to lose.
    const std::string pin = std::to_string(100000 + random() % 900000);
    // Token, PIN and expiry change in one statement, so they belong together. The previous code
    // stops matching at once. A Validation read before this still holds the old values and has to
    // be read again.
    server.db.run("UPDATE dive_validations SET live_token = ?, pin = ?, live_expires_at = ? WHERE id = ?",
        {randomToken(), pin, server.now() + liveCodeLifetime, id});
}

// Where a sign-off link points: this server's "/v/" (the port it was told
// to use while it is not yet listening).
std::string linkBase(Server::Impl &server)
{
    // The bound port is 0 until the server listens. The configured port then stands in, which lets
    // seedDemoSignoff build its link before start-up is complete.
    const int port = server.boundPort.load() ? server.boundPort.load() : server.options.port;
    return "http://" + server.options.host + ":" + std::to_string(port) + "/v/";
}

// Mails the request's sign-off link: a fresh link token valid for a week.
// The local server sends no mail; the link goes to its log.
void mailLink(Server::Impl &server, const std::string &id, const std::string &email)
{
    const std::string token = randomToken();
    // Overwriting email_token ends the validity of a link mailed earlier for the same request. The
    // row keeps just the masked address, and it is written before the link goes out, so the link
    // works as soon as it arrives.
    server.db.run("UPDATE dive_validations SET email_token = ?, email_expires_at = ?, email_masked = ? WHERE id = ?",
        {token, server.now() + emailLinkLifetime, maskedAddress(email), id});
    server.mailLink(email, "validation", linkBase(server) + token, token);
}

// The requests a condition picks, as a list answer.
void answerValidations(Server::Impl &server, Ctx &ctx, const char *condition, const std::vector<DbValue> &params)
{
    json::array list;
    // The rows come in the order the condition's ORDER BY gives them. Each one costs further
    // queries for the owner's name and the dive facts.
    for (const DbRow &row : server.db.query(selectValidations(condition), params))
        list.emplace_back(validationObject(server, fromRow(row)));
    ctx.json(200, list);
}

// Expects a request that has a live code; the empty defaults merely keep a missing one from
// throwing. It contains the PIN in clear, so it may go to the owner only, after ownRequest has
// accepted the caller.
json::object qrObject(Server::Impl &server, const Validation &v)
{
    json::object o;
    o["url"] = "http://" + server.options.host + ":" + std::to_string(server.boundPort.load()) + "/v/"
        + v.liveToken.value_or("");
    o["pin"] = v.pin.value_or("");
    o["live_expires_at"] = isoInstant(v.liveExpiresAt);
    return o;
}

// The owner's open request of a dive, or nullopt after answering.
std::optional<Validation> ownRequest(Server::Impl &server, Ctx &ctx, const std::string &user)
{
    // Both ids in the path must fit: a request that belongs to another dive of the same owner is
    // not found either. A missing request and somebody else's get the same 404.
    auto v = findValidation(server, ctx.params["request"]);
    if (!v || v->ownerId != user || v->diveId != ctx.params["dive"]) {
        ctx.error(404, "Validation not found");
        return std::nullopt;
    }
    // A confirmed or declined request gets no further codes, because scanning looks for status
    // 'requested' only.
    if (v->status != "requested") {
        ctx.error(409, "live_token_unavailable");
        return std::nullopt;
    }
    return v;
}

// A request the signed-in user may answer: addressed to them, or opened by
// them with its live code and PIN.
std::optional<Validation> answerable(Server::Impl &server, Ctx &ctx, const std::string &user, const json::object &body)
{
    // Three ways lead in: the buddy id is the user's account id, the request was linked to that
    // account when it was made, or /validations/scan recorded the user in scanned_by. A mailed
    // link sets scanned_by just as a live code does. The column holds one user, the latest to
    // scan.
    auto v = findValidation(server, ctx.params["request"]);
    if (!v || (v->buddyId != user && v->scannedBy != user && v->validatorUserId != user)) {
        ctx.error(404, "Validation not found");
        return std::nullopt;
    }
    // This is also what stops a second answer: once resolve has written its status, a repeated
    // confirm or decline ends here with 409.
    if (v->status != "requested") {
        ctx.error(409, "This validation is no longer open");
        return std::nullopt;
    }
    // A hash sent as a string must equal the stored one, so the validator answers the request they
    // were shown. Leaving it out passes here; resolve insists on it for a confirmation, while a
    // decline may go without.
    const json::value *hash = body.if_contains("facts_hash");
    if (hash && hash->is_string() && std::string(hash->get_string()) != v->factsHash) {
        ctx.error(409, "facts_changed");
        return std::nullopt;
    }
    return v;
}

// The route that answers the live code of the owner's open request: the code
// it has while that lasts, or a new one; with renew always a new one.
Handler liveCodeRoute(bool renew)
{
    // The flag is captured by value, because the handler lives on in the route table after this
    // function has returned.
    return [renew](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // The lock spans the check, the new code and the reading back. Without it two calls at
        // once could each issue a code, and one caller would be shown a code already replaced.
        std::lock_guard lock(server.db.mutex());
        auto v = ownRequest(server, ctx, *user);
        if (!v)
            return;
        // A code that expires exactly now counts as over, matching the scan, which asks for an
        // expiry later than now. So the owner is never handed a code the scan would refuse at that
        // same second.
        if (renew || !v->liveToken || v->liveExpiresAt <= server.now()) {
            issueLiveCode(server, v->id);
            // The copy in v still has the old token and PIN; without this the answer would show
            // the replaced code.
            v = findValidation(server, v->id);
        }
        ctx.json(200, qrObject(server, *v));
    };
}

// Goes through the whole text even after a difference, so the time taken does not tell how many
// leading digits were right. For "123456" and "123457" the last pair differs in one bit, diff
// becomes 1 and the result is false. Different lengths return at once.
bool sameText(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A text member without the blanks around it; nullopt when nothing is left.
std::optional<std::string> trimmedText(const json::object &body, const char *key)
{
    // A member of blanks only ends up as nullopt, which resolve stores as NULL instead of an empty
    // text.
    std::string text = trimmed(memberText(body, key));
    if (text.empty())
        return std::nullopt;
    return text;
}

// Runs whenever the routes are registered, so each step must bear repeating: tables and indexes
// are created only if absent, and columns are added only after checking for them.
void migrateSignoff(Server::Impl &server)
{
    // SQLite lets a UNIQUE column hold many NULLs, so requests without a live code do not collide.
    // Requests and credentials disappear with their user. dive_id and buddy_id have no foreign
    // key, and readers must cope with an id that leads nowhere.
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS dive_validations (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  dive_id TEXT NOT NULL,
  buddy_id TEXT NOT NULL,
  role TEXT NOT NULL,
  status TEXT NOT NULL,
  facts_hash TEXT NOT NULL,
  channels TEXT NOT NULL,
  started_on TEXT NOT NULL,
  live_token TEXT UNIQUE,
  pin TEXT,
  live_expires_at INTEGER,
  validator_user_id TEXT,
  agency TEXT,
  member_id TEXT,
  remark TEXT,
  scanned_by TEXT,
  requested_at INTEGER NOT NULL,
  resolved_at INTEGER
);
CREATE TABLE IF NOT EXISTS professional_credentials (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  agency TEXT NOT NULL,
  member_id TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS professional_credentials_user ON professional_credentials(user_id, created_at);
)SQL");
    // Mailed links came later; older databases get their columns added.
    std::vector<std::string> have;
    // table_info gives one row per column of the table, with the column's name at index 1.
    for (const DbRow &column : server.db.query("PRAGMA table_info(dive_validations)"))
        have.push_back(column.text(1));
    // The CREATE TABLE above does not have these three, so a new database gets them here as well.
    // A further column belongs in this list; adding it to the CREATE alone would leave existing
    // databases without it.
    const std::pair<const char *, const char *> added[]
        = {{"email_token", "TEXT"}, {"email_expires_at", "INTEGER"}, {"email_masked", "TEXT"}};
    for (const auto &[name, type] : added) {
        // SQLite refuses to add a column that exists, hence the look in the list first. Names
        // cannot be bound as parameters, but these come from the fixed table above.
        if (std::find(have.begin(), have.end(), name) == have.end())
            server.db.execScript(std::string("ALTER TABLE dive_validations ADD COLUMN ") + name + " " + type);
    }
    // Has to follow the loop, since the column may not exist before. SQLite cannot add a column as
    // UNIQUE, so the uniqueness of link tokens comes from this index.
    server.db.execScript("CREATE UNIQUE INDEX IF NOT EXISTS dive_validations_email_token ON "
                         "dive_validations(email_token) WHERE email_token IS NOT NULL");
}

// The channels of a request with one more (kept once), as stored.
std::string withChannel(const std::string &stored, const char *channel)
{
    boost::system::error_code ec;
    // Text that does not parse, or is no array, counts as an empty list, so the result is a valid
    // array in any case.
    json::value list = json::parse(stored, ec);
    if (ec || !list.is_array())
        list = json::array();
    // With "email", ["qr"] becomes ["qr","email"]; a second call finds it and leaves the list as
    // it is.
    for (const json::value &c : list.get_array()) {
        if (c.is_string() && c.get_string() == channel)
            return json::serialize(list);
    }
    list.get_array().emplace_back(channel);
    return json::serialize(list);
}

} // namespace

// Builds the party from the ids in the dive's body and joins each person with their address-book
// entry and latest request. Nobody is merged: someone listed both as buddy and as instructor
// appears twice, each time with the state of that role.
json::array diveParty(
    Server::Impl &server, const std::string &ownerId, const std::string &diveId, const json::object &body)
{
    std::vector<std::pair<std::string, std::string>> people; // (buddy id, role) in party order
    if (const json::value *ids = body.if_contains("buddy_ids"); ids && ids->is_array()) {
        for (const json::value &id : ids->get_array()) {
            if (id.is_string() && !id.get_string().empty())
                people.emplace_back(std::string(id.get_string()), "buddy");
        }
    }
    for (const char *role : {"divemaster", "instructor"}) {
        // The role doubles as the key: "divemaster" is read from divemaster_id. These two come
        // after the buddies, divemaster first.
        const std::string id = memberText(body, (std::string(role) + "_id").c_str());
        if (!id.empty())
            people.emplace_back(id, role);
    }
    json::array party;
    for (const auto &[buddyId, role] : people) {
        json::object member;
        member["buddy_id"] = buddyId;
        member["role"] = role;
        // The owner id keeps the lookup to the diver's own address book. Without an entry the
        // member has no name and a null link, but is still listed.
        const auto entry = server.db.one(
            "SELECT name, linked_user_id FROM buddies WHERE id = ? AND owner_id = ?", {buddyId, ownerId});
        if (entry)
            member["name"] = entry->text(0);
        member["linked_user_id"] = entry ? orNull(entry->optText(1)) : json::value(nullptr);
        // The newest request for this person in this role tells the state.
        const auto latest = server.db.one("SELECT status, agency, member_id FROM dive_validations WHERE owner_id = ? "
                                          "AND dive_id = ? AND buddy_id = ? AND role = ? "
                                          "ORDER BY requested_at DESC, rowid DESC LIMIT 1",
            {ownerId, diveId, buddyId, role});
        // "none" exists only in this answer and is not a stored status. After a decline and a new
        // request the newer row wins, so the state reads "requested" again.
        member["validation_status"] = latest ? latest->text(0) : std::string("none");
        member["agency"] = latest ? orNull(latest->optText(1)) : json::value(nullptr);
        member["member_id"] = latest ? orNull(latest->optText(2)) : json::value(nullptr);
        party.emplace_back(std::move(member));
    }
    return party;
}

void registerSignoffRoutes(Server::Impl &s)
{
    // The tables must be complete before a handler can run, because the shared column list names
    // the e-mail columns too.
    migrateSignoff(s);

    // Checks the input first, then takes the lock, and either opens a new request (201) or adds
    // the e-mail link to one already open (200). Nothing is written until the channels and the
    // address have been checked.
    s.route("POST", "/dives/:dive/validations", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const json::value *buddy = body->if_contains("buddy_id");
        const json::value *role = body->if_contains("role");
        const json::value *channels = body->if_contains("channels");
        const json::value *startedOn = body->if_contains("started_on");
        // A role outside these three is refused, as it becomes part of the key under which
        // diveParty looks for requests. Ten characters is the length of a YYYY-MM-DD date.
        if (!buddy || !buddy->is_string() || buddy->get_string().empty() || !role || !role->is_string()
            || (role->get_string() != "buddy" && role->get_string() != "divemaster"
                && role->get_string() != "instructor")
            || !channels || !channels->is_array() || !startedOn || !startedOn->is_string()
            || startedOn->get_string().size() != 10) {
            ctx.error(422, "buddy_id, role, channels and started_on are required");
            return;
        }
        // There is no flag for in_app because it needs no step of its own: a stored
        // validator_user_id is enough for /me/validations to list the request.
        bool qr = false;
        bool email = false;
        for (const json::value &channel : channels->get_array()) {
            if (!channel.is_string()
                || (channel.get_string() != "in_app" && channel.get_string() != "email"
                    && channel.get_string() != "qr")) {
                ctx.error(422, "channels are in_app, email or qr");
                return;
            }
            qr = qr || channel.get_string() == "qr";
            email = email || channel.get_string() == "email";
        }
        const std::string dive = ctx.params["dive"];
        const std::string buddyId(buddy->get_string());
        const std::string roleText(role->get_string());
        std::lock_guard lock(server.db.mutex()); // the open-request check and the insert as one step
        const Addressee who = addresseeOf(server, *user, buddyId);
        // Refused before the insert, so no request is left behind whose link could not be sent.
        // From here on, who.email may be dereferenced wherever email is true.
        if (email && !who.email) {
            ctx.error(422, "no_email_address");
            return;
        }
        // Open means the same owner, dive, person and role with status 'requested'. A declined or
        // confirmed request does not count, so the person can be asked again, or meanwhile in
        // another role.
        if (const auto open = server.db.one(selectValidations("owner_id = ? AND dive_id = ? AND buddy_id = ? "
                                                              "AND role = ? AND status = 'requested'"),
                {*user, dive, buddyId, roleText})) {
            // Mailing the link of a request already open is what the owner's
            // sheet does after it made or found that request: the request
            // gains the e-mail channel instead of a second request.
            const Validation existing = fromRow(*open);
            // Only a request without a linked account can gain the e-mail this way. One made with
            // ["qr"] for an unlinked person and then asked for again with ["email"] ends up with
            // both channels; any other repetition gets 409.
            if (!email || existing.validatorUserId) {
                ctx.error(409, "A validation is already open for this person");
                return;
            }
            server.db.run("UPDATE dive_validations SET channels = ? WHERE id = ?",
                {withChannel(existing.channels, "email"), existing.id});
            mailLink(server, existing.id, *who.email);
            ctx.json(200, validationObject(server, *findValidation(server, existing.id)));
            return;
        }
        const std::string id = randomUuid();
        // The hash covers the dive id and the start date as sent, joined by "|". It is fixed for
        // the life of the request, and seedDemoSignoff has to build its own in the same form.
        const std::string facts = sha256Hex(dive + "|" + std::string(startedOn->get_string()));
        // Without a linked account validator_user_id stays NULL until somebody answers. The live
        // and e-mail columns are NULL as well and are filled by the two calls below, which update
        // this row and therefore must come after it.
        server.db.run("INSERT INTO dive_validations(id, owner_id, dive_id, buddy_id, role, status, facts_hash, "
                      "channels, started_on, validator_user_id, requested_at) "
                      "VALUES (?, ?, ?, ?, ?, 'requested', ?, ?, ?, ?, ?)",
            {id, *user, dive, buddyId, roleText, facts, json::serialize(*channels),
                std::string(startedOn->get_string()), orSqlNull(who.userId), server.now()});
        if (qr)
            issueLiveCode(server, id);
        if (email)
            mailLink(server, id, *who.email);
        // Read back from the table, since only there are the expiry times and the masked address
        // that were just set.
        ctx.json(201, validationObject(server, *findValidation(server, id)));
    });

    s.route("GET", "/dives/:dive/validations", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        answerValidations(
            server, ctx, "owner_id = ? AND dive_id = ? ORDER BY requested_at, id", {*user, ctx.params["dive"]});
    });

    s.route("GET", "/me/validations", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // "pending" is accepted as another word for the stored "requested". Without a status the
        // text is empty, and the first half of the last condition then lets requests of any status
        // through.
        std::string status = ctx.query("status");
        if (status == "pending")
            status = "requested";
        // The buddy_id test finds requests that name the account itself, the other those linked to
        // it. As resolve writes the answering user into validator_user_id, requests opened by code
        // show up here after they are answered. The user's own requests are left out.
        answerValidations(server, ctx,
            "(buddy_id = ? OR validator_user_id = ?) AND owner_id != ? AND (? = '' OR status = ?) ORDER BY "
            "requested_at",
            {*user, *user, *user, status, status});
    });

    // The GET can write too: if there is no code or it has run out, it issues one. While a code
    // lasts, repeated calls show the same one, whereas refresh replaces it.
    s.route("GET", "/dives/:dive/validations/:request/qr", liveCodeRoute(false));
    s.route("POST", "/dives/:dive/validations/:request/refresh", liveCodeRoute(true));

    // Turns a token into the right to answer. The token is looked up as a live code and then as a
    // mailed link, the PIN is checked for the former, the user is recorded in scanned_by, and a
    // preview is returned. Confirm or decline follows as a separate call and relies on that
    // record.
    s.route("POST", "/validations/scan", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const json::value *token = body->if_contains("token");
        const json::value *pin = body->if_contains("pin");
        std::lock_guard lock(server.db.mutex());
        std::optional<Validation> v;
        bool mailed = false;
        if (token && token->is_string() && !token->get_string().empty()) {
            const std::string text(token->get_string());
            // Expired codes and requests already answered are filtered out in the query, so they
            // look the same as an unknown token.
            if (auto row
                = server.db.one(selectValidations("live_token = ? AND status = 'requested' AND live_expires_at > ?"),
                    {text, server.now()})) {
                v = fromRow(*row);
            } else if (auto link
                = server.db.one(selectValidations("email_token = ? AND status = 'requested' AND email_expires_at > ?"),
                    {text, server.now()})) {
                v = fromRow(*link);
                // Remembered because the link needs no PIN and has its own expiry, both of which
                // matter below.
                mailed = true;
            }
        }
        // Owners cannot sign off their own dives. They get the same 404 as for an unknown code.
        if (!v || v->ownerId == *user) {
            ctx.error(404, "Unknown code");
            return;
        }
        // A live code is shown on the owner's screen and needs its PIN; the
        // mailed link went to the validator's own address.
        if (!mailed) {
            // The PIN must come as a JSON string; sent as a number it counts as missing. Missing
            // and wrong have separate messages.
            if (!pin || !pin->is_string() || pin->get_string().empty()) {
                ctx.error(400, "PIN required");
                return;
            }
            if (!v->pin || !sameText(*v->pin, std::string(pin->get_string()))) {
                ctx.error(400, "Invalid pin");
                return;
            }
        }
        // Comes after the PIN check, because this record is what admits the user in answerable. It
        // also makes a later confirmation count as "confirmed_guest".
        server.db.run("UPDATE dive_validations SET scanned_by = ? WHERE id = ?", {*user, v->id});
        // Gives the agency and number the owner noted for this person, as suggestions for the
        // form. Both are null if the id names an account directly, since only address-book entries
        // hold them.
        const Addressee who = addresseeOf(server, v->ownerId, v->buddyId);
        json::object preview;
        preview["id"] = v->id;
        preview["role"] = v->role;
        preview["owner_name"] = displayName(server, v->ownerId);
        preview["facts_hash"] = v->factsHash;
        preview["started_on"] = v->startedOn;
        // Collected in an object of its own and copied by name, so a fact added to addDiveFacts
        // does not reach the preview until its key is listed here.
        json::object facts;
        addDiveFacts(server, facts, *v);
        for (const char *key : {"site_name", "max_depth_m", "duration_min", "operator_name"}) {
            if (const json::value *value = facts.if_contains(key))
                preview[key] = *value;
        }
        preview["agency_prefill"] = orNull(who.agency);
        preview["member_id_prefill"] = orNull(who.memberId);
        // The default of 0 is not reached: a mailed link was found by an expiry later than now,
        // which a NULL does not satisfy.
        preview["expires_at"] = isoInstant(mailed ? v->emailExpiresAt.value_or(0) : v->liveExpiresAt);
        preview["needs_pin"] = !mailed;
        ctx.json(200, preview);
    });

    // Makes the handlers for confirm and decline, which differ in the status alone. The pointer is
    // kept beyond this call, so the status must be a string literal or live equally long.
    const auto resolve = [](const char *status) {
        return [status](Server::Impl &server, Ctx &ctx) {
            auto [user, body] = userAndBody(server, ctx);
            if (!user || !body)
                return;
            // Held from the check in answerable to the update, so of two answers arriving together
            // the first wins and the second finds the request closed.
            std::lock_guard lock(server.db.mutex());
            auto v = answerable(server, ctx, *user, *body);
            if (!v)
                return;
            const bool confirm = std::string_view(status) == "confirmed";
            if (confirm) {
                // answerable has already compared a hash that was sent; what is left is to refuse
                // a confirmation that brought none, or one that is not a string.
                const json::value *hash = body->if_contains("facts_hash");
                if (!hash || !hash->is_string()) {
                    ctx.error(422, "facts_hash is required");
                    return;
                }
            }
            // Confirmed in the app by the account the request was addressed
            // to; by anybody else through a mailed link or a live code.
            const bool addressed = (v->buddyId == *user || v->validatorUserId == *user) && v->scannedBy != *user;
            // Someone the request is linked to who confirms without scanning gives "confirmed";
            // the same person after a scan, or a stranger with the code, gives "confirmed_guest".
            // A decline stays "declined" in either case.
            const std::string final = confirm && !addressed ? "confirmed_guest" : status;
            // Whoever answers becomes the validator, replacing the account set at creation. The
            // agency and number are those typed in the answer, not the address book's, and
            // diveParty shows them from here.
            server.db.run("UPDATE dive_validations SET status = ?, validator_user_id = ?, agency = ?, member_id = ?, "
                          "remark = ?, resolved_at = ? WHERE id = ?",
                {final, *user, orSqlNull(trimmedText(*body, "agency")), orSqlNull(trimmedText(*body, "member_id")),
                    orSqlNull(trimmedText(*body, "remark")), server.now(), v->id});
            ctx.json(200, validationObject(server, *findValidation(server, v->id)));
        };
    };
    s.route("POST", "/validations/:request/confirm", resolve("confirmed"));
    s.route("POST", "/validations/:request/decline", resolve("declined"));

    s.route("GET", "/me/professional-credentials", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        ctx.json(200, credentialList(server, *user));
    });

    // The whole set at once: a JSON array of {"role", "agency", "member_id"}
    // replaces every credential of the diver ([] removes them all).
    s.route("PUT", "/me/professional-credentials", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        boost::system::error_code ec;
        const json::value body = json::parse(ctx.raw.body, ec);
        if (ec || !body.is_array()) {
            ctx.error(422, "Body must be a JSON array");
            return;
        }
        struct Entry
        {
            std::string role, agency, memberId;
        };
        // The list is read in full before the database is touched, so one bad element rejects the
        // request and the old credentials remain.
        std::vector<Entry> entries;
        for (const json::value &element : body.get_array()) {
            // An element that is no object gives a null pointer, leaves the three fields empty and
            // is refused below together with incomplete ones.
            const json::object *o = element.if_object();
            const auto role = o ? optMemberText(*o, "role") : std::nullopt;
            const auto agency = o ? optMemberText(*o, "agency") : std::nullopt;
            const auto memberId = o ? optMemberText(*o, "member_id") : std::nullopt;
            // The role "buddy" is not accepted here, though a request may have it. The limit of
            // 200 counts bytes and applies before the blanks are trimmed.
            if (!role || (*role != "divemaster" && *role != "instructor") || !agency || !memberId
                || agency->size() > 200 || memberId->size() > 200) {
                ctx.error(422, "Each credential needs a role (divemaster or instructor), an agency and a member id");
                return;
            }
            entries.push_back({*role, trimmed(*agency), trimmed(*memberId)});
        }
        std::lock_guard lock(server.db.mutex());
        // Deleting and inserting belong together: without the transaction a failing insert would
        // leave the diver with part of the new set and none of the old.
        Db::Transaction transaction(server.db);
        server.db.run("DELETE FROM professional_credentials WHERE user_id = ?", {*user});
        // Kept in the order sent: the creation times count up from now.
        const std::int64_t now = server.now();
        // With now at 1000, three entries get 1000, 1001 and 1002, and credentialList sorts by
        // that. The offset makes created_at an ordering key rather than an exact time.
        for (size_t i = 0; i < entries.size(); ++i) {
            server.db.run("INSERT INTO professional_credentials(id, user_id, role, agency, member_id, created_at) "
                          "VALUES (?, ?, ?, ?, ?, ?)",
                {randomUuid(), *user, entries[i].role, entries[i].agency, entries[i].memberId, now + std::int64_t(i)});
        }
        transaction.commit();
        // Read back so the answer carries the new ids. They change with each replacement, even for
        // entries sent unchanged.
        ctx.json(200, credentialList(server, *user));
    });
}

// The rows are seeded once per demo user, guarded by a marker in config. The last step runs on
// each call: it sends the stored link again, without making a new token, as long as the request is
// open and the link has not expired. Needs the tables from migrateSignoff.
void seedDemoSignoff(Server::Impl &server, const std::string &demoUserId)
{
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_signoff_seeded:" + demoUserId;
    const std::string requestKey = "demo_signoff_request:" + demoUserId;
    if (!server.db.one("SELECT 1 FROM config WHERE key = ?", {marker})) {
        // The marker is written with the rows, so a seed that fails is tried again.
        Db::Transaction transaction(server.db);
        server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
        // The demo diver signs dives off as a divemaster.
        if (!server.db.one("SELECT 1 FROM professional_credentials WHERE user_id = ?", {demoUserId}))
            server.db.run("INSERT INTO professional_credentials(id, user_id, role, agency, member_id, created_at) "
                          "VALUES (?, ?, 'divemaster', 'PADI', '492031', ?)",
                {randomUuid(), demoUserId, server.now()});

        // Finds an entry of the demo diver by e-mail address. The caller may have renamed or
        // removed it, so each use below checks the result.
        const auto entry = [&](const char *email) -> std::optional<std::string> {
            const auto row = server.db.one(
                "SELECT id FROM buddies WHERE owner_id = ? AND email = ?", {demoUserId, std::string(email)});
            return row ? std::optional<std::string>(row->text(0)) : std::nullopt;
        };
        const std::string maraUser = ensureSeededDiver(server, kSiteSharingDiver);
        const auto mara = entry(kSiteSharingDiver.email);
        const auto sanne = entry("sanne.devries@example.com");
        const auto karim = entry("karim@sinaidivers.example");
        const auto pieter = entry("pieter@duikcentrumzeeland.example");
        // The professionals' organisation and number, as the diver noted them.
        if (karim)
            server.db.run("UPDATE buddies SET professional_agency = COALESCE(professional_agency, 'PADI'), "
                          "cert_number = COALESCE(cert_number, '318842') WHERE id = ?",
                {*karim});
        // COALESCE fills only what is NULL, so an organisation or number the diver already entered
        // is kept.
        if (pieter)
            server.db.run("UPDATE buddies SET professional_agency = COALESCE(professional_agency, 'SSI'), "
                          "cert_number = COALESCE(cert_number, '77125') WHERE id = ?",
                {*pieter});

        // The two newest dives of the seeded logbook get a party to ask:
        // Mara (who has an account) and Sanne (who has none) as buddies
        // with Karim as instructor, and Mara with Pieter as divemaster.
        const auto newest = server.db.query(
            "SELECT id, body FROM dives WHERE owner_id = ? ORDER BY started_ms DESC LIMIT 2", {demoUserId});
        // The party is set only if all four entries and two dives are there. If not, this part is
        // skipped and the rest of the seed goes on.
        if (mara && sanne && karim && pieter && newest.size() == 2) {
            const auto setParty
                = [&](const DbRow &dive, json::array buddies, const char *proKey, const std::string &pro) {
                      boost::system::error_code ec;
                      json::value body = json::parse(dive.text(1), ec);
                      if (ec || !body.is_object())
                          return;
                      // Replaces the buddies and the one professional and leaves the rest of the
                      // body alone. The keys are those diveParty reads.
                      body.get_object()["buddy_ids"] = std::move(buddies);
                      body.get_object()[proKey] = pro;
                      server.db.run("UPDATE dives SET body = ? WHERE id = ?", {json::serialize(body), dive.text(0)});
                  };
            setParty(newest[0], json::array{json::value(*mara), json::value(*sanne)}, "instructor_id", *karim);
            setParty(newest[1], json::array{json::value(*mara)}, "divemaster_id", *pieter);
        }

        // Mara logged a dive they made together and mailed the demo diver
        // a link to sign it off as divemaster.
        const auto shared
            = server.db.one("SELECT started_ms, site_id, json_extract(body, '$.operator_id'), duration_s FROM dives "
                            "WHERE owner_id = ? AND site_id IS NOT NULL ORDER BY started_ms DESC LIMIT 1",
                {demoUserId});
        // Without a dive that has a site there is no request and no request key. The marker is
        // written even so, and the seed is not tried again.
        if (shared) {
            // started_ms is in milliseconds, so three hours are 10800000; isoInstant takes
            // seconds, hence the division by 1000 below.
            const std::int64_t startMs = shared->integer(0) + 3 * 3600 * 1000;
            json::object body;
            body["started_at"] = isoInstant(startMs / 1000);
            body["duration_s"] = std::int64_t(47 * 60);
            body["max_depth_m"] = 21.4;
            body["mean_depth_m"] = 13.2;
            body["site_id"] = shared->text(1);
            // json_extract gives NULL if the body names no dive school; the key is then left out.
            if (!shared->isNull(2))
                body["operator_id"] = shared->text(2);
            body["log_level"] = "advanced";
            const std::string maraDive = randomUuid();
            const auto count = server.db.one("SELECT COUNT(*) FROM dives WHERE owner_id = ?", {maraUser});
            // Start, duration and site are kept in columns as well as in the body, so both have to
            // be given the same values. The number follows on from the diver's count: with three
            // dives already there, this one is number 4.
            server.db.run("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, site_id, "
                          "has_profile, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)",
                {maraDive, maraUser, json::serialize(body), count->integer(0) + 1, startMs, std::int64_t(47 * 60),
                    shared->text(1), server.now()});
            const std::string demoEntry = randomUuid();
            const auto demo = server.db.one("SELECT email FROM users WHERE id = ?", {demoUserId});
            // The new dive's owner needs an entry of her own for the demo diver, because a
            // request's buddy_id is looked up in the address book of its owner.
            server.db.run("INSERT INTO buddies(id, owner_id, name, email, linked_user_id, created_at) "
                          "VALUES (?, ?, 'Demo Diver', ?, ?, ?)",
                {demoEntry, maraUser, demo->text(0), demoUserId, server.now()});
            const std::string startedOn = isoInstant(startMs / 1000).substr(0, 10);
            const std::string id = randomUuid();
            // Written directly instead of through the POST route, so it has to keep that route's
            // form: the hash of dive id and date, and the linked account in validator_user_id,
            // which puts the request in the demo diver's inbox.
            server.db.run("INSERT INTO dive_validations(id, owner_id, dive_id, buddy_id, role, status, facts_hash, "
                          "channels, started_on, validator_user_id, requested_at) "
                          "VALUES (?, ?, ?, ?, 'divemaster', 'requested', ?, '[\"email\"]', ?, ?, ?)",
                {id, maraUser, maraDive, demoEntry, sha256Hex(maraDive + "|" + startedOn), startedOn, demoUserId,
                    server.now()});
            // Sets what mailLink would, but for a year instead of a week, and without sending; the
            // link goes out at the end of the function.
            server.db.run("UPDATE dive_validations SET email_token = ?, email_expires_at = ?, email_masked = ? "
                          "WHERE id = ?",
                {randomToken(), server.now() + 365 * 24 * 3600, maskedAddress(demo->text(0)), id});
            // Remembers which request was seeded, so that later calls can find it and its link.
            server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {requestKey, id});
        }
        transaction.commit();
    }
    // The waiting request's link, as its mail would bring it, while it waits.
    if (const auto open = server.db.one("SELECT v.email_token, u.email FROM config c "
                                        "JOIN dive_validations v ON v.id = c.value JOIN users u ON u.id = ? "
                                        "WHERE c.key = ? AND v.status = 'requested' AND v.email_expires_at > ?",
            {demoUserId, requestKey, server.now()}))
        server.mailLink(open->text(1), "validation", linkBase(server) + open->text(0), open->text(0));
}

} // namespace localapi
