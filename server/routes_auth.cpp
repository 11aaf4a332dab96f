#include "crypto.h"
#include "server_internal.h"

namespace localapi {

namespace {

std::string memberText(const json::object &body, const char *key)
{
    const json::value *v = body.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

} // namespace

void registerAuthRoutes(Server::Impl &s)
{
    s.route("POST", "/auth/login", [](Server::Impl &server, Ctx &ctx) {
        auto body = ctx.jsonBody();
        if (!body)
            return;
        const std::string email = memberText(*body, "email");
        const std::string password = memberText(*body, "password");
        auto row = server.db.one("SELECT id, password_hash, email_verified, disabled FROM users WHERE email = ?", {email});
        if (!row || row->isNull(1) || !verifyPassword(password, row->text(1))) {
            ctx.error(401, "Invalid credentials");
            return;
        }
        if (row->integer(3) != 0) {
            ctx.error(403, "Account is disabled");
            return;
        }
        if (row->integer(2) == 0) {
            ctx.error(403, "Email verification required");
            return;
        }
        ctx.json(200, server.issueSession(row->text(0)));
    });

    s.route("POST", "/auth/register", [](Server::Impl &server, Ctx &ctx) {
        auto body = ctx.jsonBody();
        if (!body)
            return;
        const std::string email = memberText(*body, "email");
        const std::string password = memberText(*body, "password");
        if (email.find('@') == std::string::npos || email.size() < 3) {
            ctx.error(400, "Invalid email");
            return;
        }
        if (password.size() < 8) {
            ctx.error(400, "Password too short");
            return;
        }
        if (server.db.one("SELECT id FROM users WHERE email = ?", {email})) {
            ctx.error(409, "Email already registered");
            return;
        }
        const std::string id = randomUuid();
        std::int64_t terms = 0;
        if (auto v = body->if_contains("terms_version"); v && v->is_int64())
            terms = v->get_int64();
        server.db.run("INSERT INTO users(id, email, password_hash, email_verified, terms_version, created_at) "
                      "VALUES (?, ?, ?, 0, ?, ?)",
                      {id, email, hashPassword(password), terms, server.now()});
        json::object answer;
        answer["id"] = id;
        answer["email"] = email;
        ctx.json(201, answer);
    });

    s.route("POST", "/auth/refresh", [](Server::Impl &server, Ctx &ctx) {
        auto body = ctx.jsonBody();
        if (!body)
            return;
        const std::string token = memberText(*body, "refresh_token");
        std::lock_guard lock(server.db.mutex()); // check and rotate as one step
        auto row = server.db.one(
            "SELECT user_id FROM tokens WHERE token_hash = ? AND kind = 'refresh' AND revoked = 0 AND expires_at > ?",
            {sha256Hex(token), server.now()});
        if (!row) {
            ctx.error(401, "Invalid refresh token");
            return;
        }
        // Rotation: a refresh token is good for one refresh.
        server.db.run("UPDATE tokens SET revoked = 1 WHERE token_hash = ?", {sha256Hex(token)});
        ctx.json(200, server.issueSession(row->text(0)));
    });

    s.route("POST", "/auth/logout", [](Server::Impl &server, Ctx &ctx) {
        const auto authorization = ctx.req.header("authorization");
        const std::string prefix = "Bearer ";
        if (authorization && authorization->compare(0, prefix.size(), prefix) == 0) {
            server.db.run("UPDATE tokens SET revoked = 1 WHERE token_hash = ?",
                          {sha256Hex(authorization->substr(prefix.size()))});
        }
        boost::system::error_code ec;
        const json::value body = json::parse(ctx.req.body, ec);
        if (!ec && body.is_object()) {
            const std::string refresh = memberText(body.get_object(), "refresh_token");
            if (!refresh.empty())
                server.db.run("UPDATE tokens SET revoked = 1 WHERE token_hash = ?", {sha256Hex(refresh)});
        }
        ctx.noContent();
    });
}

} // namespace localapi
