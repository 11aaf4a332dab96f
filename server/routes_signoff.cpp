// Dive sign-off: requests of the owner, live codes with PIN, and the
// validator's scan, confirm and decline.
//
// The local server has no buddy records of its own: a request's "buddy_id"
// that names an account addresses that account (its inbox, /me/validations).

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

#include <ctime>
#include <random>

namespace localapi {

std::string isoInstant(std::int64_t secondsSinceEpoch)
{
    const std::time_t at = std::time_t(secondsSinceEpoch);
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

namespace {

constexpr std::int64_t liveCodeLifetime = 10 * 60;

const char *const columns = "id, owner_id, dive_id, buddy_id, role, status, facts_hash, channels, started_on, "
                            "live_token, pin, live_expires_at, validator_user_id, agency, member_id, scanned_by";

struct Validation
{
    std::string id, ownerId, diveId, buddyId, role, status, factsHash, channels, startedOn;
    std::optional<std::string> liveToken, pin, validatorUserId, agency, memberId, scannedBy;
    std::int64_t liveExpiresAt = 0;
};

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
    return v;
}

// The statement that reads every column of the requests a condition picks.
std::string selectValidations(const char *condition)
{
    // Appended piece by piece: GCC 12 at -O2 warns falsely about a chain of
    // string additions here.
    std::string sql = "SELECT ";
    sql.append(columns).append(" FROM dive_validations WHERE ").append(condition);
    return sql;
}

std::optional<Validation> findValidation(Server::Impl &server, const std::string &id)
{
    auto row = server.db.one(selectValidations("id = ?"), {id});
    if (!row)
        return std::nullopt;
    return fromRow(*row);
}

json::object validationObject(Server::Impl &server, const Validation &v)
{
    json::object o;
    o["id"] = v.id;
    o["dive_id"] = v.diveId;
    o["buddy_id"] = v.buddyId;
    o["role"] = v.role;
    o["status"] = v.status;
    o["facts_hash"] = v.factsHash;
    o["requested_channels"] = json::parse(v.channels);
    o["validator_user_id"] = orNull(v.validatorUserId);
    o["agency"] = orNull(v.agency);
    o["member_id"] = orNull(v.memberId);
    o["started_on"] = v.startedOn;
    o["owner_display_name"] = displayName(server, v.ownerId);
    o["live_expires_at"] = v.liveToken ? json::value(isoInstant(v.liveExpiresAt)) : json::value(nullptr);
    return o;
}

// A fresh live code: an unguessable token and a six-digit PIN.
void issueLiveCode(Server::Impl &server, const std::string &id)
{
    std::random_device random;
    const std::string pin = std::to_string(100000 + random() % 900000);
    server.db.run("UPDATE dive_validations SET live_token = ?, pin = ?, live_expires_at = ? WHERE id = ?",
        {randomToken(), pin, server.now() + liveCodeLifetime, id});
}

// The requests a condition picks, as a list answer.
void answerValidations(Server::Impl &server, Ctx &ctx, const char *condition, const std::vector<DbValue> &params)
{
    json::array list;
    for (const DbRow &row : server.db.query(selectValidations(condition), params))
        list.emplace_back(validationObject(server, fromRow(row)));
    ctx.json(200, list);
}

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
    auto v = findValidation(server, ctx.params["request"]);
    if (!v || v->ownerId != user || v->diveId != ctx.params["dive"]) {
        ctx.error(404, "Validation not found");
        return std::nullopt;
    }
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
    auto v = findValidation(server, ctx.params["request"]);
    if (!v || (v->buddyId != user && v->scannedBy != user)) {
        ctx.error(404, "Validation not found");
        return std::nullopt;
    }
    if (v->status != "requested") {
        ctx.error(409, "This validation is no longer open");
        return std::nullopt;
    }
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
    return [renew](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::lock_guard lock(server.db.mutex());
        auto v = ownRequest(server, ctx, *user);
        if (!v)
            return;
        if (renew || !v->liveToken || v->liveExpiresAt <= server.now()) {
            issueLiveCode(server, v->id);
            v = findValidation(server, v->id);
        }
        ctx.json(200, qrObject(server, *v));
    };
}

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
    std::string text = trimmed(memberText(body, key));
    if (text.empty())
        return std::nullopt;
    return text;
}

void migrateSignoff(Server::Impl &server)
{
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
)SQL");
}

} // namespace

void registerSignoffRoutes(Server::Impl &s)
{
    migrateSignoff(s);

    s.route("POST", "/dives/:dive/validations", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const json::value *buddy = body->if_contains("buddy_id");
        const json::value *role = body->if_contains("role");
        const json::value *channels = body->if_contains("channels");
        const json::value *startedOn = body->if_contains("started_on");
        if (!buddy || !buddy->is_string() || buddy->get_string().empty() || !role || !role->is_string()
            || (role->get_string() != "buddy" && role->get_string() != "divemaster"
                && role->get_string() != "instructor")
            || !channels || !channels->is_array() || !startedOn || !startedOn->is_string()
            || startedOn->get_string().size() != 10) {
            ctx.error(422, "buddy_id, role, channels and started_on are required");
            return;
        }
        bool qr = false;
        for (const json::value &channel : channels->get_array()) {
            if (!channel.is_string()
                || (channel.get_string() != "in_app" && channel.get_string() != "email"
                    && channel.get_string() != "qr")) {
                ctx.error(422, "channels are in_app, email or qr");
                return;
            }
            qr = qr || channel.get_string() == "qr";
        }
        const std::string dive = ctx.params["dive"];
        std::lock_guard lock(server.db.mutex()); // the open-request check and the insert as one step
        if (server.db.one("SELECT 1 FROM dive_validations WHERE owner_id = ? AND dive_id = ? AND buddy_id = ? "
                          "AND role = ? AND status = 'requested'",
                {*user, dive, std::string(buddy->get_string()), std::string(role->get_string())})) {
            ctx.error(409, "A validation is already open for this person");
            return;
        }
        const std::string id = randomUuid();
        const std::string facts = sha256Hex(dive + "|" + std::string(startedOn->get_string()));
        server.db.run("INSERT INTO dive_validations(id, owner_id, dive_id, buddy_id, role, status, facts_hash, "
                      "channels, started_on, requested_at) VALUES (?, ?, ?, ?, ?, 'requested', ?, ?, ?, ?)",
            {id, *user, dive, std::string(buddy->get_string()), std::string(role->get_string()), facts,
                json::serialize(*channels), std::string(startedOn->get_string()), server.now()});
        if (qr)
            issueLiveCode(server, id);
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
        std::string status = ctx.query("status");
        if (status == "pending")
            status = "requested";
        answerValidations(
            server, ctx, "buddy_id = ? AND (? = '' OR status = ?) ORDER BY requested_at", {*user, status, status});
    });

    s.route("GET", "/dives/:dive/validations/:request/qr", liveCodeRoute(false));
    s.route("POST", "/dives/:dive/validations/:request/refresh", liveCodeRoute(true));

    s.route("POST", "/validations/scan", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const json::value *token = body->if_contains("token");
        const json::value *pin = body->if_contains("pin");
        std::lock_guard lock(server.db.mutex());
        std::optional<DbRow> row;
        if (token && token->is_string() && !token->get_string().empty())
            row = server.db.one(selectValidations("live_token = ? AND status = 'requested' AND live_expires_at > ?"),
                {std::string(token->get_string()), server.now()});
        if (!row) {
            ctx.error(404, "Unknown code");
            return;
        }
        const Validation v = fromRow(*row);
        if (!pin || !pin->is_string() || pin->get_string().empty()) {
            ctx.error(400, "PIN required");
            return;
        }
        if (!v.pin || !sameText(*v.pin, std::string(pin->get_string()))) {
            ctx.error(400, "Invalid pin");
            return;
        }
        server.db.run("UPDATE dive_validations SET scanned_by = ? WHERE id = ?", {*user, v.id});
        json::object preview;
        preview["id"] = v.id;
        preview["role"] = v.role;
        preview["owner_name"] = displayName(server, v.ownerId);
        preview["facts_hash"] = v.factsHash;
        preview["started_on"] = v.startedOn;
        preview["expires_at"] = isoInstant(v.liveExpiresAt);
        preview["needs_pin"] = true;
        ctx.json(200, preview);
    });

    const auto resolve = [](const char *status) {
        return [status](Server::Impl &server, Ctx &ctx) {
            auto [user, body] = userAndBody(server, ctx);
            if (!user || !body)
                return;
            std::lock_guard lock(server.db.mutex());
            auto v = answerable(server, ctx, *user, *body);
            if (!v)
                return;
            const bool confirm = std::string_view(status) == "confirmed";
            if (confirm) {
                const json::value *hash = body->if_contains("facts_hash");
                if (!hash || !hash->is_string()) {
                    ctx.error(422, "facts_hash is required");
                    return;
                }
            }
            const std::string final = confirm && v->buddyId != *user ? "confirmed_guest" : status;
            server.db.run("UPDATE dive_validations SET status = ?, validator_user_id = ?, agency = ?, member_id = ?, "
                          "remark = ?, resolved_at = ? WHERE id = ?",
                {final, *user, orSqlNull(trimmedText(*body, "agency")), orSqlNull(trimmedText(*body, "member_id")),
                    orSqlNull(trimmedText(*body, "remark")), server.now(), v->id});
            ctx.json(200, validationObject(server, *findValidation(server, v->id)));
        };
    };
    s.route("POST", "/validations/:request/confirm", resolve("confirmed"));
    s.route("POST", "/validations/:request/decline", resolve("declined"));
}

} // namespace localapi
