/*
 * Registers the routes with which users read and change their own account, export it, delete it
 * and open the help pages. The handlers first resolve the user through requireUser() or
 * userAndBody() and return at once if that yields nothing; only GET /help/access goes by a
 * one-time token instead. Checks come next, each ending the request with its own error, and the
 * write comes last. State lives in server.db, and handlers whose check and write must not be split
 * hold its recursive mutex across both.
 */
#include "crypto.h"
#include "server_internal.h"
#include "text.h"
#include "zip_archive.h"

#include <cctype>
#include <set>

namespace localapi {

namespace {

// Compares the whole password in lower case, so "Password123" is caught and "password1234" is not.
// The entries have at least ten characters, because the password route turns shorter ones away
// before it asks here.
bool commonPassword(const std::string &password)
{
    static const std::set<std::string> common = {"1234567890", "0123456789", "password12", "password123", "qwertyuiop",
        "1q2w3e4r5t", "iloveyou12", "passw0rd12", "abcdefghij", "welcome123", "letmein123", "football12"};
    return common.count(lower(password)) > 0;
}

// Adds the password, as 0 or 1, to the linked accounts and passkeys: a password and two passkeys
// make 3. The user must exist, because the first row is used without a check.
int signInMethodCount(Server::Impl &server, const std::string &userId)
{
    const auto password = server.db.one("SELECT password_hash IS NOT NULL FROM users WHERE id = ?", {userId});
    const auto identities = server.db.one("SELECT COUNT(*) FROM auth_identities WHERE user_id = ?", {userId});
    const auto passkeys = server.db.one("SELECT COUNT(*) FROM passkeys WHERE user_id = ?", {userId});
    return int(password->integer(0) + identities->integer(0) + passkeys->integer(0));
}

// The route that removes one sign-in method of the user, named by a route
// parameter, unless it is the last one left. Both statements take the user
// and the name.
Handler removeSignInMethod(const char *findQuery, const char *deleteQuery, const char *param, const char *unknown)
{
    // The lambda copies the pointers, not the texts, and runs long after this function has
    // returned. The arguments must therefore live as long as the server, as string literals do.
    return [=](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // Held from the lookup to the delete. Otherwise two requests removing different methods
        // could both count 2 and both delete, leaving the user with no way to sign in.
        std::lock_guard lock(server.db.mutex());
        // Looked up before the count, so an unknown name gets 404 even when only one method is
        // left.
        if (!server.db.one(findQuery, {*user, ctx.params[param]})) {
            ctx.error(404, unknown);
            return;
        }
        if (signInMethodCount(server, *user) <= 1) {
            ctx.error(409, "The last sign-in method cannot be removed");
            return;
        }
        server.db.run(deleteQuery, {*user, ctx.params[param]});
        ctx.noContent();
    };
}

} // namespace

void registerAccountRoutes(Server::Impl &s)
{
    s.route("GET", "/me", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        json::object answer = server.userObject(*user);
        const auto pending = server.db.one("SELECT pending_email FROM email_changes WHERE user_id = ?", {*user});
        // The member is present in either case, as null when no change is waiting.
        answer["pending_email"] = pending ? json::value(pending->text(0)) : json::value(nullptr);
        ctx.json(200, answer);
    });

    s.route("POST", "/me/profile/avatar", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string mediaId = memberText(*body, "media_id");
        // Ownership is part of the condition, so another user's media id gets the same 404 as one
        // that does not exist.
        const auto media
            = server.db.one("SELECT content_type FROM media WHERE id = ? AND owner_id = ? AND " + visibleMedia("media"),
                {mediaId, *user});
        if (!media) {
            ctx.error(404, "Media not found");
            return;
        }
        // rfind() with position 0 tests only the start of the text: "image/png" passes,
        // "video/mp4" gets 422.
        if (media->text(0).rfind("image/", 0) != 0) {
            ctx.error(422, "A profile photo must be an image");
            return;
        }
        server.db.run("UPDATE users SET avatar_media_id = ? WHERE id = ?", {mediaId, *user});
        ctx.json(200, profileObject(server, *user));
    });

    s.route("POST", "/me/email", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const std::string email = memberText(*body, "email");
        const auto row = server.db.one("SELECT email, password_hash FROM users WHERE id = ?", {*user});
        // An account without a password hash has no current password to prove, so the check is
        // skipped for it. The same rule holds for changing the password and deleting the account.
        if (!row->isNull(1) && !verifyPassword(memberText(*body, "current_password"), row->text(1))) {
            ctx.error(400, "Current password is incorrect");
            return;
        }
        if (!plausibleEmail(email)) {
            ctx.error(422, "Enter a valid email address");
            return;
        }
        // Compared in lower case, so a change of capitals alone counts as the same address.
        if (lower(email) == lower(row->text(0))) {
            ctx.error(400, "This is already your email address");
            return;
        }
        if (server.db.one("SELECT id FROM users WHERE email = ? AND id <> ?", {email, *user})) {
            ctx.error(409, "Email address already in use");
            return;
        }
        // The address changes once the mail to it is confirmed.
        server.db.run("INSERT OR REPLACE INTO email_changes(user_id, pending_email, requested_at) VALUES (?, ?, ?)",
            {*user, email, server.now()});
        json::object answer;
        answer["user"] = server.userObject(*user);
        answer["pending_email"] = email;
        ctx.json(200, answer);
    });

    s.route("POST", "/me/password", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const auto row = server.db.one("SELECT password_hash FROM users WHERE id = ?", {*user});
        // For an account without a password this route sets the first one.
        if (!row->isNull(0) && !verifyPassword(memberText(*body, "current_password"), row->text(0))) {
            ctx.error(400, "Current password is incorrect");
            return;
        }
        const std::string password = memberText(*body, "new_password");
        if (password.size() < 10) {
            ctx.error(422, "Password must be at least 10 characters");
            return;
        }
        if (commonPassword(password)) {
            ctx.error(422, "This password is too common");
            return;
        }
        server.db.run("UPDATE users SET password_hash = ? WHERE id = ?", {hashPassword(password), *user});
        ctx.noContent();
    });

    s.route("GET", "/me/auth-methods", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // The expression yields 0 or 1, so the hash itself is never read into the answer.
        const auto password = server.db.one("SELECT password_hash IS NOT NULL FROM users WHERE id = ?", {*user});
        json::array identities;
        for (const DbRow &row : server.db.query(
                 "SELECT provider, created_at FROM auth_identities WHERE user_id = ? ORDER BY created_at", {*user})) {
            json::object identity;
            identity["provider"] = row.text(0);
            identity["created_at"] = row.integer(1);
            identities.push_back(std::move(identity));
        }
        json::array passkeys;
        for (const DbRow &row : server.db.query(
                 "SELECT id, name, last_used_at FROM passkeys WHERE user_id = ? ORDER BY created_at", {*user})) {
            json::object passkey;
            passkey["id"] = row.text(0);
            // optText() keeps a passkey without a name (NULL) apart from one with an empty name.
            passkey["name"] = orNull(row.optText(1));
            passkey["last_used_at"] = row.isNull(2) ? json::value(nullptr) : json::value(row.integer(2));
            passkeys.push_back(std::move(passkey));
        }
        json::object answer;
        answer["password"] = password->integer(0) != 0;
        answer["identities"] = std::move(identities);
        answer["passkeys"] = std::move(passkeys);
        ctx.json(200, answer);
    });

    // The third argument must equal the parameter name in the path, because the handler looks the
    // value up under it. Both statements must take the user first, matching the order in which the
    // values are bound.
    s.route("DELETE", "/me/auth-methods/oidc/:provider",
        removeSignInMethod("SELECT 1 FROM auth_identities WHERE user_id = ? AND provider = ?",
            "DELETE FROM auth_identities WHERE user_id = ? AND provider = ?", "provider", "No such linked account"));
    s.route("DELETE", "/me/auth-methods/passkeys/:id",
        removeSignInMethod("SELECT 1 FROM passkeys WHERE user_id = ? AND id = ?",
            "DELETE FROM passkeys WHERE user_id = ? AND id = ?", "id", "No such passkey"));

    s.route("POST", "/me/terms", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        const json::value *version = body->if_contains("version");
        // Accepts only a JSON integer: a missing member, the string "3" and 3.0 all get 422.
        if (!version || !version->is_int64()) {
            ctx.error(422, "version must be a whole number");
            return;
        }
        const auto current = server.db.one("SELECT value FROM config WHERE key = 'terms_current_version'");
        // Only the version in force can be accepted: while it is 4, both 3 and 5 get 409. The
        // config row must exist and hold a number, since it is read without a check.
        if (version->get_int64() != std::stoll(current->text(0))) {
            ctx.error(409, "The terms were updated");
            return;
        }
        server.db.run("UPDATE users SET terms_version = ? WHERE id = ?", {version->get_int64(), *user});
        ctx.json(200, server.userObject(*user));
    });

    s.route("GET", "/me/export", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // Collects name and content of each archive entry. The whole export, media bytes included,
        // is held in memory until it is sent.
        std::vector<std::pair<std::string, std::string>> entries;
        json::array media;
        for (const DbRow &row :
            server.db.query("SELECT id, content_type, bytes, created_at FROM media WHERE owner_id = ? AND "
                    + visibleMedia("media") + " ORDER BY created_at",
                {*user})) {
            json::object item;
            item["id"] = row.text(0);
            item["content_type"] = row.text(1);
            item["byte_size"] = std::int64_t(row.text(2).size());
            item["created_at"] = row.integer(3);
            media.push_back(std::move(item));
            // The entry is named after the media id, which is how a reader matches it with its
            // item in account.json.
            entries.emplace_back("media/" + row.text(0), row.text(2));
        }
        json::object account;
        account["user"] = server.userObject(*user);
        account["profile"] = profileObject(server, *user);
        account["media"] = std::move(media);
        // Built last, because it contains the finished media list, but inserted at the front so
        // that it leads the archive.
        entries.insert(entries.begin(), {"account.json", json::serialize(account)});
        ctx.status = 200;
        ctx.contentType = "application/zip";
        ctx.headers.emplace_back("Content-Disposition", "attachment; filename=\"kestrovane-export.zip\"");
        ctx.body = storedZip(entries);
    });

    s.route("DELETE", "/me", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        // Matches exactly, so "delete" is refused. It stands before the password check, which
        // spares the hashing when the confirmation is missing.
        if (memberText(*body, "confirm") != "DELETE") {
            ctx.error(400, "Type DELETE to confirm");
            return;
        }
        const auto row
            = server.db.one("SELECT password_hash, mfa_enabled, mfa_secret FROM users WHERE id = ?", {*user});
        if (!row->isNull(0) && !verifyPassword(memberText(*body, "password"), row->text(0))) {
            ctx.error(403, "Password is incorrect");
            return;
        }
        // Without two-factor sign-in no code is asked for. When it is on but no secret is stored,
        // the request is refused; the null test has to come first so that verifyTotp() only gets a
        // stored secret.
        if (row->integer(1) != 0
            && (row->isNull(2) || !verifyTotp(row->text(2), memberText(*body, "mfa_code"), server.now()))) {
            ctx.error(403, "Authenticator code is incorrect");
            return;
        }
        // Names only the users row. What happens to rows in other tables depends on the foreign
        // keys of the schema, which SQLite enforces because Db switches them on when it opens the
        // database.
        server.db.run("DELETE FROM users WHERE id = ?", {*user});
        ctx.noContent();
    });

    // A one-time address that signs the user in to the help pages.
    s.route("POST", "/me/help-access", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::string lang = ctx.query("lang");
        // The language goes into the address below without escaping, so only up to eight letters
        // are let through: "en" stays, while "en-GB" and an empty value become "nl". The cast is
        // needed because isalpha() is undefined for negative char values.
        const bool plain = lang.size() <= 8 && std::all_of(lang.begin(), lang.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c));
        });
        if (lang.empty() || !plain)
            lang = "nl";
        const std::string token = randomToken();
        // The database keeps only the hash; the token itself goes out in the address, and GET
        // /help/access hashes what it receives to find the row.
        server.db.run("INSERT INTO help_access(token_hash, user_id, lang, expires_at) VALUES (?, ?, ?, ?)",
            {sha256Hex(token), *user, lang, server.now() + 300});
        json::object answer;
        // Uses the port really bound, since options.port may be 0 to ask for a free one.
        answer["url"] = "http://" + server.options.host + ":" + std::to_string(server.boundPort.load())
            + "/help/access?token=" + token + "&lang=" + lang;
        ctx.json(200, answer);
    });

    s.route("GET", "/help/access", [](Server::Impl &server, Ctx &ctx) {
        // Covers the lookup and the delete, so of two requests with the same token the second
        // finds no row.
        std::lock_guard lock(server.db.mutex()); // use the address once
        const std::string hash = sha256Hex(ctx.query("token"));
        // A token is refused from the moment expires_at is reached, and the join finds nothing
        // once the user is gone.
        const auto row = server.db.one("SELECT u.email FROM help_access h JOIN users u ON u.id = h.user_id "
                                       "WHERE h.token_hash = ? AND h.expires_at > ?",
            {hash, server.now()});
        // Runs before the result is looked at, so presenting an expired token removes its row as
        // well. An unknown hash deletes nothing.
        server.db.run("DELETE FROM help_access WHERE token_hash = ?", {hash});
        ctx.contentType = "text/html; charset=utf-8";
        if (!row) {
            ctx.status = 403;
            ctx.body = "<!doctype html><title>Help</title><p>This help link has expired. Open help from the app again.";
            return;
        }
        ctx.status = 200;
        // The email is text from a user placed into HTML, so it has to be escaped.
        ctx.body = "<!doctype html><title>Kestrovane help</title><h1>Kestrovane help</h1><p>Signed in as "
            + htmlEscape(row->text(0)) + ".";
    });

    s.route("GET", "/me/push-status", [](Server::Impl &server, Ctx &ctx) {
        // The answer is the same for all users, but the route still asks for a signed-in one.
        if (!server.requireUser(ctx))
            return;
        json::object answer;
        answer["configured"] = false; // no push service behind the local server
        ctx.json(200, answer);
    });

    s.route("POST", "/me/activity/heartbeat", [](Server::Impl &server, Ctx &ctx) {
        auto [user, body] = userAndBody(server, ctx);
        if (!user || !body)
            return;
        // Area and platform come from the client, the time from the server's own clock.
        server.db.run("INSERT OR REPLACE INTO activity(user_id, area, platform, at) VALUES (?, ?, ?, ?)",
            {*user, memberText(*body, "area"), memberText(*body, "platform"), server.now()});
        ctx.noContent();
    });
}

} // namespace localapi
