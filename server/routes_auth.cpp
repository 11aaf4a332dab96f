// Sign-in and account-security routes under /auth/: password and mail-link
// sign-in, registration, password reset, TOTP two-factor, browser sign-in with
// a local stand-in for the identity provider, passkey stubs and sign-out.
// Mails are not sent: their links go to the log (Server::Impl::mail).

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace localapi {

namespace {

// Turns a proof of identity (password, mail token, browser ticket or refresh token) into a session
// from Server::Impl::issueSession. Password, mail-link and browser sign-ins all pass
// accountMaySignIn first, which applies the disabled flag and the second factor. State between
// requests lives in the database: hashed mail tokens, pending TOTP secrets, hashed recovery codes
// and browser flows keyed by their state value. Handlers that check a single-use value and then
// spend it hold the store's lock across both steps. Helpers that return nullopt or false after
// answering have already filled in the response, so their callers just return. registerAuthRoutes
// prepares the tables before it adds the routes.
constexpr std::int64_t kVerifyLifetime = 24 * 3600;
// Lifetimes are in seconds, because they are added to server.now() and compared with it. This one
// gives 15 * 60 = 900 seconds.
constexpr std::int64_t kMagicLifetime = 15 * 60;
constexpr std::int64_t kResetLifetime = 30 * 60;
// Counts from the start of the flow, not from the moment its ticket is made. Someone who takes
// eight minutes to fill in the sign-in page leaves two minutes to redeem the ticket.
constexpr std::int64_t kBrowserFlowLifetime = 10 * 60;

// Keeps the unreserved URL characters and writes other bytes as % and two hex digits, so '@'
// (0x40) becomes %40. It works on bytes, so a multi-byte UTF-8 letter becomes several such groups.
std::string percentEncode(const std::string &text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: std::isalnum is undefined for negative values other than EOF,
    // and a negative c >> 4 would index before the start of digits.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Can run at each start, since the tables are created only if they are absent. The tokens table
// must exist by then, because the last step may alter it.
void migrateAuth(Db &db)
{
    db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS mail_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS mfa_pending (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  secret TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS mfa_recovery (
  code_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS oidc_flows (
  state TEXT PRIMARY KEY,
  provider TEXT NOT NULL,
  redirect_uri TEXT NOT NULL,
  link_user_id TEXT,
  user_id TEXT,
  ticket TEXT,
  error TEXT,
  created_at INTEGER NOT NULL,
  consumed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS oidc_links (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  provider TEXT NOT NULL,
  PRIMARY KEY (user_id, provider)
);
)SQL");
    // Databases from before sign-in families: add the column.
    bool hasFamily = false;
    // SQLite has no IF NOT EXISTS for ADD COLUMN, so the columns are listed first; field 1 of a
    // table_info row is the column's name. Rows from before the change keep a NULL family, which
    // refresh and logout both allow for.
    for (const DbRow &column : db.query("PRAGMA table_info(tokens)"))
        hasFamily = hasFamily || column.text(1) == "family";
    if (!hasFamily)
        db.execScript("ALTER TABLE tokens ADD COLUMN family TEXT");
}

// What is wrong with a new password, if anything.
std::optional<std::string> passwordProblem(const std::string &password)
{
    // Compared with the lower-cased password, so entries must be lower case or they never match.
    // Entries under 10 characters would be pointless, as the length check comes first.
    static const std::array<const char *, 10> common = {
        "password123",
        "password1234",
        "1234567890",
        "0123456789",
        "qwertyuiop",
        "qwerty1234",
        "iloveyou123",
        "letmein123",
        "welcome123",
        "abcdefghij",
    };
    if (password.size() < 10)
        return "Password must be at least 10 characters";
    // Lower-casing makes variants such as "Password123" match as well. Only a whole match counts:
    // "password123x" passes.
    if (std::find(common.begin(), common.end(), lower(password)) != common.end())
        return "This password is too common";
    return std::nullopt;
}

// Creates a single-use mail token and "sends" it.
void sendMailToken(Server::Impl &server, const std::string &userId, const std::string &kind, std::int64_t lifetime)
{
    // The address is read from the account rather than taken from the request, so the mail goes to
    // the stored address. A user that no longer exists is skipped silently.
    const auto row = server.db.one("SELECT email FROM users WHERE id = ?", {userId});
    if (!row)
        return;
    const std::string token = randomToken();
    // Just the hash is stored, so the table alone doesn't yield a usable link; the plain token
    // goes out in the mail. Earlier tokens of the same kind stay valid until they are used or
    // expire.
    server.db.run("INSERT INTO mail_tokens(token_hash, user_id, kind, expires_at) VALUES (?, ?, ?, ?)",
        {sha256Hex(token), userId, kind, server.now() + lifetime});
    server.mail(row->text(0), kind, token);
}

// The user of an unused, unexpired mail token of a kind. The caller holds the
// store's lock, so checking and using the token is one step.
std::optional<std::string> mailTokenUser(Server::Impl &server, const std::string &token, const std::string &kind)
{
    if (token.empty())
        return std::nullopt;
    // Matching the kind keeps a token to its purpose: a "verify" token can't reset a password. The
    // expiry is exclusive, so a token with expires_at 1000 is good at 999 and refused at 1000.
    const auto row = server.db.one(
        "SELECT user_id FROM mail_tokens WHERE token_hash = ? AND kind = ? AND used = 0 AND expires_at > ?",
        {sha256Hex(token), kind, server.now()});
    if (!row)
        return std::nullopt;
    return row->text(0);
}

// Kept apart from the lookup so that callers can run further checks in between, and a request that
// fails those leaves the token usable.
void useMailToken(Server::Impl &server, const std::string &token)
{
    server.db.run("UPDATE mail_tokens SET used = 1 WHERE token_hash = ?", {sha256Hex(token)});
}

// A request that hands back the token of a mail: its body, the token and the
// token's user.
struct MailTokenRequest
{
    // Kept for the callers that read more fields after the token check, such as "mfa_code" or
    // "password".
    json::object body;
    std::string token;
    std::string user;
};

// The request with a good token of a kind, or nullopt after answering 422 or
// 400. The caller holds the store's lock, as for mailTokenUser.
std::optional<MailTokenRequest> mailTokenRequest(Server::Impl &server, Ctx &ctx, const std::string &kind)
{
    auto body = ctx.jsonBody();
    if (!body)
        return std::nullopt;
    std::string token = memberText(*body, "token");
    // One answer covers unknown, used, expired and wrong-kind tokens alike. The token isn't marked
    // as used here; that is left to the caller.
    auto user = mailTokenUser(server, token, kind);
    if (!user) {
        ctx.error(400, "Invalid or expired token");
        return std::nullopt;
    }
    // The moves come last because token and user are both derived from body above; moving body
    // earlier would leave memberText reading an emptied object.
    return MailTokenRequest{std::move(*body), std::move(token), std::move(*user)};
}

// A TOTP code of the user's secret, or one of the unused recovery codes (used up here).
bool secondFactorAccepted(Server::Impl &server, const std::string &userId, const std::string &code)
{
    // Without a stored secret nothing is accepted, not even a recovery code.
    const auto row = server.db.one("SELECT mfa_secret FROM users WHERE id = ?", {userId});
    if (!row || row->isNull(0))
        return false;
    // Codes are often shown and typed in groups, so "123 456" is checked as "123456". Recovery
    // codes go through the same clean-up.
    std::string digits;
    for (const char c : code)
        if (c != ' ')
            digits += c;
    if (verifyTotp(row->text(0), digits, server.now()))
        return true;
    // The used = 0 condition and the update are one statement, so a recovery code can't be
    // accepted twice: the second attempt changes 0 rows and returns false. Lower-casing matches
    // how mfa/confirm hashes the codes it creates.
    return server.db.run("UPDATE mfa_recovery SET used = 1 WHERE code_hash = ? AND user_id = ? AND used = 0",
               {sha256Hex(lower(digits)), userId})
        == 1;
}

// The checks every kind of sign-in shares once the account is known: disabled
// accounts and the second factor. Answers and returns false when the sign-in
// may not go on.
bool accountMaySignIn(Server::Impl &server, Ctx &ctx, const std::string &userId, const std::string &mfaCode)
{
    const auto row = server.db.one("SELECT disabled, mfa_enabled FROM users WHERE id = ?", {userId});
    if (!row) {
        ctx.error(401, "Invalid credentials");
        return false;
    }
    if (row->integer(0) != 0) {
        ctx.error(403, "Account is disabled");
        return false;
    }
    // Comes last because it can use up a recovery code, which a disabled account's attempt must
    // not do.
    if (row->integer(1) != 0) {
        // A missing code gets 403 and a wrong one 401, so a client can tell when to ask for a code
        // and then repeat the request with mfa_code added.
        if (mfaCode.empty()) {
            ctx.error(403, "MFA required");
            return false;
        }
        if (!secondFactorAccepted(server, userId, mfaCode)) {
            ctx.error(401, "Invalid MFA code");
            return false;
        }
    }
    return true;
}

// Checked when a flow starts, so stored flows carry one of these two names. The authorize and
// pending routes then just compare the path with the stored name.
bool knownProvider(const std::string &provider)
{
    return provider == "google" || provider == "microsoft";
}

// The origin the client reached this server under.
std::string ownOrigin(Server::Impl &server, const Ctx &ctx)
{
    if (const auto host = ctx.req.header("host"))
        return "http://" + *host;
    return "http://" + server.options.host + ":" + std::to_string(server.boundPort.load());
}

// Escapes the title but inserts content as it stands, since content is markup. Callers must escape
// any variable text they put into it.
void html(Ctx &ctx, int status, const std::string &title, const std::string &content)
{
    ctx.status = status;
    ctx.contentType = "text/html; charset=utf-8";
    ctx.body = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + htmlEscape(title)
        + "</title><style>body{font-family:sans-serif;max-width:26em;margin:4em auto;color:#0f172a}"
          "input{display:block;width:100%;margin:.3em 0 1em;padding:.4em}button{margin-right:.5em}</style>"
          "</head><body><h1>"
        + htmlEscape(title) + "</h1>" + content + "</body></html>";
}

// Shown for the first visit and again, with a message, after a failed attempt. An empty message
// leaves out the highlighted line.
void providerPage(
    Ctx &ctx, int status, const std::string &provider, const std::string &state, const std::string &message)
{
    std::string content
        = "<p>Local stand-in for " + htmlEscape(provider) + ": sign in with an account of this server.</p>";
    if (!message.empty())
        content += "<p><strong>" + htmlEscape(message) + "</strong></p>";
    // The hidden state field ties the submitted form to its flow. The provider is percent-encoded
    // for the URL path and then HTML-escaped for the attribute around it.
    content += "<form method=\"post\" action=\"/auth/oidc/" + htmlEscape(percentEncode(provider))
        + "/authorize\"><input type=\"hidden\" name=\"state\" value=\"" + htmlEscape(state)
        + "\"><label>E-mail<input name=\"email\" type=\"email\" autocomplete=\"username\"></label>"
          "<label>Password<input name=\"password\" type=\"password\" autocomplete=\"current-password\"></label>"
          "<button name=\"action\" value=\"continue\">Continue</button>"
          "<button name=\"action\" value=\"cancel\">Cancel</button></form>";
    html(ctx, status, "Sign in with " + provider, content);
}

// One row of oidc_flows. A flow starts with neither ticket nor error; cancelling sets error, a
// good password sets userId and ticket together, and the handoff sets consumed.
struct BrowserFlow
{
    std::string provider;
    std::string redirectUri;
    // Set when a signed-in user started the flow to link a provider; empty for a plain sign-in.
    std::optional<std::string> linkUserId;
    // The user the ticket will sign in. In a linking flow this is linkUserId, not the account
    // typed into the page.
    std::optional<std::string> userId;
    std::optional<std::string> ticket;
    std::optional<std::string> error;
    std::int64_t createdAt = 0;
    bool consumed = false;
};

// Returns the row whatever its age, provider or outcome; callers apply the checks they need.
std::optional<BrowserFlow> findFlow(Server::Impl &server, const std::string &state)
{
    const auto row = server.db.one("SELECT provider, redirect_uri, link_user_id, user_id, ticket, error, created_at, "
                                   "consumed FROM oidc_flows WHERE state = ?",
        {state});
    if (!row)
        return std::nullopt;
    // Aggregate initialization goes by position, so the SELECT columns, these arguments and the
    // BrowserFlow fields must stay in the same order.
    return BrowserFlow{row->text(0), row->text(1), row->optText(2), row->optText(3), row->optText(4), row->optText(5),
        row->integer(6), row->integer(7) != 0};
}

void expiredPage(Ctx &ctx)
{
    html(ctx, 400, "Sign-in expired", "<p>Start the sign-in again from Kestrovane.</p>");
}

// The flow of a state while its sign-in page may still be used, or nullopt
// after answering with the page that says it expired.
std::optional<BrowserFlow> openFlow(Server::Impl &server, Ctx &ctx, const std::string &state)
{
    auto flow = findFlow(server, state);
    // A flow with a ticket or an error is finished, so going back in the browser can't submit its
    // page again. With a lifetime of 600 seconds, a flow created at 1000 is still open at 1600 and
    // closed at 1601.
    if (!flow || flow->provider != ctx.params["provider"] || flow->ticket || flow->error
        || flow->createdAt + kBrowserFlowLifetime < server.now()) {
        expiredPage(ctx);
        return std::nullopt;
    }
    return flow;
}

void redirectToCallback(Ctx &ctx, const BrowserFlow &flow, const std::string &state, const std::string &error)
{
    // The stored address can take "?state=" directly because the start route accepts just its own
    // callback path, which has no query part.
    std::string location = flow.redirectUri + "?state=" + percentEncode(state);
    if (!error.empty())
        location += "&error=" + percentEncode(error);
    // 303 makes the browser follow with a GET after the form's POST, and the callback route is
    // registered for GET only.
    ctx.status = 303;
    ctx.body.clear();
    ctx.contentType = "text/plain";
    ctx.headers.emplace_back("Location", location);
}

void registerPasswordRoutes(Server::Impl &s)
{
    // The mail requests answer alike whether or not the address has an
    // account, so they cannot be used to find out who has one.
    const auto askForMail = [](const char *userQuery, const char *kind, std::int64_t lifetime) {
        // Captures by copy, because the returned handler outlives this call and references to the
        // parameters would dangle. The query must take the address as its one parameter and select
        // the user's id first.
        return [=](Server::Impl &server, Ctx &ctx) {
            auto body = ctx.jsonBody();
            if (!body)
                return;
            if (auto row = server.db.one(userQuery, {memberText(*body, "email")}))
                sendMailToken(server, row->text(0), kind, lifetime);
            // Reached with or without a matching account. Just an unusable request body gets a
            // different answer.
            ctx.noContent();
        };
    };

    s.route("GET", "/auth/challenge", [](Server::Impl &, Ctx &ctx) {
        json::object methods;
        methods["magic_link"] = true;
        methods["google"] = true;
        methods["microsoft"] = true;
        methods["passkeys"] = false; // no authenticator on the desktop this server serves
        ctx.json(200, methods);
    });

    s.route("POST", "/auth/login", [](Server::Impl &server, Ctx &ctx) {
        auto body = ctx.jsonBody();
        if (!body)
            return;
        const std::string email = memberText(*body, "email");
        const std::string password = memberText(*body, "password");
        auto row
            = server.db.one("SELECT id, password_hash, email_verified, disabled FROM users WHERE email = ?", {email});
        // An unknown address, an account without a password and a wrong password get the same
        // answer. The order matters too: row must be checked before it is read, and the hash for
        // NULL before it is verified.
        if (!row || row->isNull(1) || !verifyPassword(password, row->text(1))) {
            ctx.error(401, "Invalid credentials");
            return;
        }
        // The account's state is reported only once the password has proved right, so a stranger
        // doesn't learn it from here.
        if (row->integer(3) != 0) {
            ctx.error(403, "Account is disabled");
            return;
        }
        if (row->integer(2) == 0) {
            ctx.error(403, "Email verification required");
            return;
        }
        // The response is already filled in when this returns false.
        if (!accountMaySignIn(server, ctx, row->text(0), memberText(*body, "mfa_code")))
            return;
        ctx.json(200, server.issueSession(row->text(0)));
    });

    s.route("POST", "/auth/register", [](Server::Impl &server, Ctx &ctx) {
        auto body = ctx.jsonBody();
        if (!body)
            return;
        const std::string email = memberText(*body, "email");
        const std::string password = memberText(*body, "password");
        const size_t at = email.find('@');
        // A shape check only: something must stand before and after the first '@', with no blanks
        // anywhere. "a@" fails because at + 1 = 2 equals its size, and "@b" because at is 0; "a@b"
        // passes.
        if (at == std::string::npos || at == 0 || at + 1 >= email.size()
            || email.find_first_of(" \t\r\n") != std::string::npos) {
            ctx.error(422, "Invalid email");
            return;
        }
        if (const auto problem = passwordProblem(password)) {
            ctx.error(400, *problem);
            return;
        }
        const auto current = server.db.one("SELECT value FROM config WHERE key = 'terms_current_version'");
        // With no configured version the current terms count as version 1. std::stoll throws if
        // the stored value doesn't start with a number.
        const std::int64_t currentTerms = current ? std::stoll(current->text(0)) : 1;
        // A missing or non-integer terms_version stays 0, which is below the default of 1 and is
        // therefore refused.
        std::int64_t terms = 0;
        if (auto v = body->if_contains("terms_version"); v && v->is_int64())
            terms = v->get_int64();
        if (terms < currentTerms) {
            ctx.error(400, "Accept the current terms to register");
            return;
        }
        // Held from the lookup to the insert, so two handlers registering the same address can't
        // both find it free.
        std::lock_guard lock(server.db.mutex());
        if (server.db.one("SELECT id FROM users WHERE email = ?", {email})) {
            ctx.error(409, "Could not create account");
            return;
        }
        const std::string id = randomUuid();
        // The account starts unverified, and password sign-in refuses it until a verify or
        // magic-link token has been redeemed.
        server.db.run("INSERT INTO users(id, email, password_hash, email_verified, terms_version, created_at) "
                      "VALUES (?, ?, ?, 0, ?, ?)",
            {id, email, hashPassword(password), terms, server.now()});
        sendMailToken(server, id, "verify", kVerifyLifetime);
        json::object answer;
        answer["id"] = id;
        answer["email"] = email;
        ctx.json(201, answer);
    });

    s.route("POST", "/auth/verify-email", [](Server::Impl &server, Ctx &ctx) {
        // Taken before the token is looked up, as mailTokenRequest requires; otherwise two
        // requests could both find the token unused.
        std::lock_guard lock(server.db.mutex());
        const auto request = mailTokenRequest(server, ctx, "verify");
        if (!request)
            return;
        useMailToken(server, request->token);
        server.db.run("UPDATE users SET email_verified = 1 WHERE id = ?", {request->user});
        json::object answer;
        answer["email_verified"] = true;
        ctx.json(200, answer);
    });

    // Already verified accounts get no mail but the same empty answer.
    s.route("POST", "/auth/verify-email/resend",
        askForMail("SELECT id FROM users WHERE email = ? AND email_verified = 0", "verify", kVerifyLifetime));

    // Disabled accounts get no link. accountMaySignIn checks again on use, since an account may be
    // disabled after its mail went out.
    s.route("POST", "/auth/magic-link/request",
        askForMail("SELECT id FROM users WHERE email = ? AND disabled = 0", "magic", kMagicLifetime));

    s.route("POST", "/auth/magic-link/consume", [](Server::Impl &server, Ctx &ctx) {
        std::lock_guard lock(server.db.mutex());
        const auto request = mailTokenRequest(server, ctx, "magic");
        if (!request)
            return;
        // The token stays good while the second factor is asked for.
        if (!accountMaySignIn(server, ctx, request->user, memberText(request->body, "mfa_code")))
            return;
        useMailToken(server, request->token);
        // The mail reached its owner, so the address is confirmed as well.
        server.db.run("UPDATE users SET email_verified = 1 WHERE id = ?", {request->user});
        ctx.json(200, server.issueSession(request->user));
    });

    s.route("POST", "/auth/password-reset/request",
        askForMail("SELECT id FROM users WHERE email = ?", "reset", kResetLifetime));

    s.route("POST", "/auth/password-reset/confirm", [](Server::Impl &server, Ctx &ctx) {
        std::lock_guard lock(server.db.mutex());
        const auto request = mailTokenRequest(server, ctx, "reset");
        if (!request)
            return;
        const std::string password = memberText(request->body, "password");
        // Checked before the token is spent, so a rejected password can be corrected using the
        // same link.
        if (const auto problem = passwordProblem(password)) {
            ctx.error(400, *problem);
            return;
        }
        const std::string &user = request->user;
        server.db.run("UPDATE users SET password_hash = ? WHERE id = ?", {hashPassword(password), user});
        // Marks this token and the user's other reset tokens as used, so an older reset mail can't
        // change the password again.
        server.db.run("UPDATE mail_tokens SET used = 1 WHERE user_id = ? AND kind = 'reset'", {user});
        // A new password ends every sign-in made with the old one.
        server.db.run("UPDATE tokens SET revoked = 1 WHERE user_id = ?", {user});
        // No session is issued here; the user signs in afresh with the new password.
        ctx.noContent();
    });

    s.route("POST", "/auth/refresh", [](Server::Impl &server, Ctx &ctx) {
        auto body = ctx.jsonBody();
        if (!body)
            return;
        const std::string token = memberText(*body, "refresh_token");
        std::lock_guard lock(server.db.mutex()); // check and rotate as one step
        // The kind condition keeps an access token from being exchanged for a new session.
        auto row = server.db.one("SELECT user_id, family FROM tokens WHERE token_hash = ? AND kind = 'refresh' "
                                 "AND revoked = 0 AND expires_at > ?",
            {sha256Hex(token), server.now()});
        if (!row) {
            ctx.error(401, "Invalid refresh token");
            return;
        }
        // Rotation: a refresh token is good for one refresh.
        server.db.run("UPDATE tokens SET revoked = 1 WHERE token_hash = ?", {sha256Hex(token)});
        // The family is passed on so that tokens from successive refreshes stay tied to one
        // sign-in, which logout can then end as a whole. A row with a NULL family passes an empty
        // string.
        ctx.json(200, server.issueSession(row->text(0), row->optText(1).value_or("")));
    });

    s.route("POST", "/auth/logout", [](Server::Impl &server, Ctx &ctx) {
        // Ends the whole sign-in the token belongs to, even when the access
        // token itself has expired already.
        const auto revokeFamilyOf = [&](const std::string &token) {
            // The lookup ignores expiry and revocation, so an old token still leads to its family.
            const auto row = server.db.one("SELECT family FROM tokens WHERE token_hash = ?", {sha256Hex(token)});
            if (row && !row->isNull(0))
                server.db.run("UPDATE tokens SET revoked = 1 WHERE family = ?", {row->text(0)});
            // Covers tokens without a family, which the update above doesn't reach.
            server.db.run("UPDATE tokens SET revoked = 1 WHERE token_hash = ?", {sha256Hex(token)});
        };
        const auto authorization = ctx.req.header("authorization");
        const std::string prefix = "Bearer ";
        if (authorization && authorization->compare(0, prefix.size(), prefix) == 0)
            revokeFamilyOf(authorization->substr(prefix.size()));
        // The body is optional here, so it is parsed directly instead of through jsonBody, which
        // would answer with an error. With an error_code, json::parse reports bad input without
        // throwing, and such a body is ignored.
        boost::system::error_code ec;
        const json::value body = json::parse(ctx.raw.body, ec);
        if (!ec && body.is_object()) {
            const std::string refresh = memberText(body.get_object(), "refresh_token");
            if (!refresh.empty())
                revokeFamilyOf(refresh);
        }
        // Unknown or missing tokens get the same answer, so repeating a logout does no harm.
        ctx.noContent();
    });
}

void registerMfaRoutes(Server::Impl &s)
{
    s.route("POST", "/auth/mfa/setup", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const auto row = server.db.one("SELECT email, mfa_enabled FROM users WHERE id = ?", {*user});
        if (row->integer(1) != 0) {
            ctx.error(409, "MFA is already enabled");
            return;
        }
        const std::string secret = newTotpSecret();
        // The secret waits in mfa_pending and doesn't affect sign-in until mfa/confirm has seen a
        // code made from it. The user id is the primary key, so starting again replaces the
        // earlier secret and its QR code stops working.
        server.db.run("INSERT OR REPLACE INTO mfa_pending(user_id, secret) VALUES (?, ?)", {*user, secret});
        const std::string url = "otpauth://totp/Kestrovane:" + percentEncode(row->text(0)) + "?secret=" + secret
            + "&issuer=Kestrovane&algorithm=SHA1&digits=6&period=30";
        json::object answer;
        answer["secret"] = secret;
        answer["otpauth_url"] = url;
        answer["qr_png"] = qrPngDataUrl(url);
        ctx.json(200, answer);
    });

    s.route("POST", "/auth/mfa/confirm", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        std::lock_guard lock(server.db.mutex());
        const auto pending = server.db.one("SELECT secret FROM mfa_pending WHERE user_id = ?", {*user});
        if (!pending) {
            ctx.error(400, "Start the two-factor set-up first");
            return;
        }
        // A right code proves that the app holds the secret. Without this step a failed scan could
        // lock the user out at the next sign-in.
        if (!verifyTotp(pending->text(0), memberText(*body, "code"), server.now())) {
            ctx.error(400, "Invalid code");
            return;
        }
        server.db.run("UPDATE users SET mfa_enabled = 1, mfa_secret = ? WHERE id = ?", {pending->text(0), *user});
        // The set-up can be confirmed once; repeating it finds no pending secret. Recovery codes
        // from an earlier set-up are dropped next, so just the new eight count.
        server.db.run("DELETE FROM mfa_pending WHERE user_id = ?", {*user});
        server.db.run("DELETE FROM mfa_recovery WHERE user_id = ?", {*user});
        json::array codes;
        for (int i = 0; i < 8; ++i) {
            // Lower case, because secondFactorAccepted lower-cases the input before hashing; a
            // code hashed in upper case would never match. The plain codes appear in this answer
            // alone, as the table keeps their hashes.
            const std::string code = lower(base32Encode(randomToken(8)).substr(0, 10));
            server.db.run("INSERT INTO mfa_recovery(code_hash, user_id) VALUES (?, ?)", {sha256Hex(code), *user});
            codes.emplace_back(code);
        }
        json::object answer;
        answer["recovery_codes"] = std::move(codes);
        ctx.json(200, answer);
    });

    s.route("POST", "/auth/mfa/disable", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        std::lock_guard lock(server.db.mutex());
        const auto row = server.db.one("SELECT password_hash, mfa_enabled FROM users WHERE id = ?", {*user});
        if (row->integer(1) == 0) {
            ctx.error(400, "MFA is not enabled");
            return;
        }
        // An account without a password can't pass this check.
        const bool passwordOk = !row->isNull(0) && verifyPassword(memberText(*body, "password"), row->text(0));
        // The password is tested first, and || stops there if it is wrong, so a failed attempt
        // doesn't use up a recovery code.
        if (!passwordOk || !secondFactorAccepted(server, *user, memberText(*body, "code"))) {
            ctx.error(400, "Invalid password or code");
            return;
        }
        // Clearing the secret along with the flag makes secondFactorAccepted refuse any later
        // code, and a new set-up starts from a fresh secret.
        server.db.run("UPDATE users SET mfa_enabled = 0, mfa_secret = NULL WHERE id = ?", {*user});
        server.db.run("DELETE FROM mfa_recovery WHERE user_id = ?", {*user});
        ctx.noContent();
    });
}

void registerBrowserRoutes(Server::Impl &s)
{
    s.route("POST", "/auth/oidc/:provider/start", [](Server::Impl &server, Ctx &ctx) {
        const std::string provider = ctx.params["provider"];
        if (!knownProvider(provider)) {
            ctx.error(404, "Unknown provider");
            return;
        }
        auto body = ctx.jsonBody();
        if (!body)
            return;
        std::optional<std::string> linkUser;
        // The header is optional: with it, the flow links the provider to the signed-in user. A
        // bad token ends the request instead of quietly turning it into a plain sign-in.
        if (ctx.req.header("authorization")) {
            linkUser = server.requireUser(ctx);
            if (!linkUser)
                return;
        }
        // The flow may only return to this server's own callback: anything else
        // would make the sign-in page an open redirect.
        const std::string origin = ownOrigin(server, ctx);
        const std::string redirect = memberText(*body, "redirect_uri");
        if (redirect != origin + "/auth/oidc/" + provider + "/callback") {
            ctx.error(400, "Invalid redirect_uri");
            return;
        }
        // Identifies the flow from here on: the sign-in page, the callback and the client's
        // polling all look it up by this value.
        const std::string state = randomToken();
        // A NULL link_user_id marks a plain sign-in. Both sides of the conditional are wrapped in
        // DbValue because they need a common type.
        server.db.run("INSERT INTO oidc_flows(state, provider, redirect_uri, link_user_id, created_at) "
                      "VALUES (?, ?, ?, ?, ?)",
            {state, provider, redirect, linkUser ? DbValue(*linkUser) : DbValue(nullptr), server.now()});
        json::object answer;
        answer["authorization_url"] = origin + "/auth/oidc/" + provider + "/authorize?state=" + percentEncode(state);
        answer["state"] = state;
        ctx.json(200, answer);
    });

    s.route("GET", "/auth/oidc/:provider/authorize", [](Server::Impl &server, Ctx &ctx) {
        const std::string state = ctx.query("state");
        // Showing the page changes nothing, so it can be reloaded while the flow is open.
        const auto flow = openFlow(server, ctx, state);
        if (!flow)
            return;
        providerPage(ctx, 200, flow->provider, state, {});
    });

    s.route("POST", "/auth/oidc/:provider/authorize", [](Server::Impl &server, Ctx &ctx) {
        const std::string state = ctx.query("state");
        // Held from openFlow to the final update, so two submissions of one page can't both finish
        // the flow.
        std::lock_guard lock(server.db.mutex());
        const auto flow = openFlow(server, ctx, state);
        if (!flow)
            return;
        if (ctx.query("action") == "cancel") {
            // Recording the error closes the page for openFlow and lets the polling client learn
            // of the cancellation.
            server.db.run("UPDATE oidc_flows SET error = 'access_denied' WHERE state = ?", {state});
            redirectToCallback(ctx, *flow, state, "access_denied");
            return;
        }
        const auto row
            = server.db.one("SELECT id, password_hash, disabled FROM users WHERE email = ?", {ctx.query("email")});
        // A disabled account gets the same message as a wrong password. The flow isn't touched, so
        // the user can try again on the page shown.
        if (!row || row->isNull(1) || !verifyPassword(ctx.query("password"), row->text(1)) || row->integer(2) != 0) {
            providerPage(ctx, 401, flow->provider, state, "E-mail or password is incorrect.");
            return;
        }
        std::string user = row->text(0);
        if (flow->linkUserId) {
            // The primary key covers user and provider, so linking the same provider twice is
            // ignored instead of failing.
            server.db.run("INSERT OR IGNORE INTO oidc_links(user_id, provider) VALUES (?, ?)",
                {*flow->linkUserId, flow->provider});
            user = *flow->linkUserId;
        }
        // User and ticket are set in one statement, so a poll never sees a ticket without its
        // user. The second factor isn't asked for here but when the ticket is handed in.
        server.db.run("UPDATE oidc_flows SET user_id = ?, ticket = ? WHERE state = ?", {user, randomToken(), state});
        redirectToCallback(ctx, *flow, state, {});
    });

    s.route("GET", "/auth/oidc/:provider/callback", [](Server::Impl &server, Ctx &ctx) {
        // Tells the person at the browser how the flow ended and changes nothing. The ticket isn't
        // shown; the client collects it from the pending route.
        const auto flow = findFlow(server, ctx.query("state"));
        if (flow && flow->error)
            html(ctx, 200, "Sign-in cancelled", "<p>You can close this page and return to Kestrovane.</p>");
        else if (flow && flow->ticket)
            html(ctx, 200, "Signed in", "<p>You can close this page and return to Kestrovane.</p>");
        else
            expiredPage(ctx);
    });

    // Polled by the client while the user is busy in the browser. It answers 204 while there is
    // nothing to report, and again once the ticket has been redeemed.
    s.route("GET", "/auth/oidc/:provider/pending", [](Server::Impl &server, Ctx &ctx) {
        const auto flow = findFlow(server, ctx.query("state"));
        if (!flow || flow->provider != ctx.params["provider"]) {
            ctx.error(404, "Unknown sign-in");
            return;
        }
        json::object answer;
        // A cancellation is reported even after the lifetime has passed. Expiry comes before the
        // ticket, so a late poll gets "expired" and not a ticket the handoff would refuse.
        if (flow->error) {
            answer["error"] = *flow->error;
        } else if (flow->createdAt + kBrowserFlowLifetime < server.now()) {
            answer["error"] = "expired";
        } else if (flow->ticket && !flow->consumed) {
            answer["ticket"] = *flow->ticket;
        } else {
            ctx.noContent();
            return;
        }
        ctx.json(200, answer);
    });

    s.route("POST", "/auth/oidc/handoff", [](Server::Impl &server, Ctx &ctx) {
        auto body = ctx.jsonBody();
        if (!body)
            return;
        const std::string ticket = memberText(*body, "ticket");
        // Covers the lookup, the second factor and the consumed mark, so two requests with one
        // ticket can't both get a session.
        std::lock_guard lock(server.db.mutex());
        // Tickets are random, so the ticket alone finds the flow and no state is needed. A flow
        // created at 1000 can be redeemed up to 1599, because created_at must be greater than now
        // - 600.
        const auto row = ticket.empty() ? std::nullopt
                                        : server.db.one("SELECT state, user_id FROM oidc_flows WHERE ticket = ? AND "
                                                        "consumed = 0 AND created_at > ?",
                                            {ticket, server.now() - kBrowserFlowLifetime});
        if (!row || row->isNull(1)) {
            ctx.error(400, "Invalid or expired ticket");
            return;
        }
        // The ticket stays good while the second factor is asked for.
        if (!accountMaySignIn(server, ctx, row->text(1), memberText(*body, "mfa_code")))
            return;
        // Done only after accountMaySignIn has agreed; marking it earlier would force a new
        // browser sign-in after each missing or mistyped code.
        server.db.run("UPDATE oidc_flows SET consumed = 1 WHERE state = ?", {row->text(0)});
        ctx.json(200, server.issueSession(row->text(1)));
    });
}

// Passkeys: the options are real, but this server knows no credentials and
// verifies none, since the desktop has no authenticator to make one.
void registerPasskeyRoutes(Server::Impl &s)
{
    // Shared by the login and registration options. The challenge is fresh for each call and isn't
    // stored, as no later step compares it.
    const auto options = [](Server::Impl &server, const Ctx &ctx) {
        json::object answer;
        answer["challenge"] = randomToken();
        std::string host = ownOrigin(server, ctx).substr(7);
        answer["rpId"] = host.substr(0, host.rfind(':'));
        // In milliseconds, as WebAuthn expects, so 45 seconds.
        answer["timeout"] = 45000;
        answer["userVerification"] = "preferred";
        return answer;
    };
    s.route("POST", "/auth/passkeys/login/options", [options](Server::Impl &server, Ctx &ctx) {
        json::object answer = options(server, ctx);
        // Empty because there are no registered credentials to name.
        answer["allowCredentials"] = json::array();
        ctx.json(200, answer);
    });
    s.route("POST", "/auth/passkeys/login", [](Server::Impl &, Ctx &ctx) { ctx.error(401, "Unknown passkey"); });
    s.route("POST", "/auth/passkeys/register/options", [options](Server::Impl &server, Ctx &ctx) {
        // Registering adds a passkey to an account, so it needs a signed-in user, unlike the login
        // options. requireUser has answered when it returns nothing.
        if (!server.requireUser(ctx))
            return;
        ctx.json(200, options(server, ctx));
    });
    s.route("POST", "/auth/passkeys/register", [](Server::Impl &server, Ctx &ctx) {
        if (!server.requireUser(ctx))
            return;
        ctx.error(400, "Passkey could not be verified");
    });
}

} // namespace

// The tables come first because the handlers registered after them query those tables. The users
// and tokens tables must already exist, as the migration refers to one and may alter the other.
void registerAuthRoutes(Server::Impl &s)
{
    migrateAuth(s.db);
    registerPasswordRoutes(s);
    registerMfaRoutes(s);
    registerBrowserRoutes(s);
    registerPasskeyRoutes(s);
}

} // namespace localapi
