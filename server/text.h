#pragma once

// Helpers shared by the route families: the texts and members of requests,
// the optional values of answers and rows, and the first steps of a request.

#include "server_internal.h"

#include <boost/json.hpp>

#include <cctype>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace localapi {

// A text member of a request body, or "" when it is missing or not a text.
inline std::string memberText(const boost::json::object &body, const char *key)
{
    const boost::json::value *v = body.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// A text member of a request body, or nullopt when it is missing or not a text.
inline std::optional<std::string> optMemberText(const boost::json::object &body, const char *key)
{
    const boost::json::value *v = body.if_contains(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return std::string(v->get_string());
}

inline std::string lower(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The text without the blanks around it.
inline std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

inline std::string htmlEscape(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Whether a text has the form of an e-mail address: one "@" after at least one
// character, a dot in the domain, no blanks or control characters, at most 254
// characters.
inline bool plausibleEmail(const std::string &email)
{
    const size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos || email.size() > 254)
        return false;
    const size_t dot = email.find('.', at + 2);
    if (dot == std::string::npos || dot + 1 >= email.size())
        return false;
    for (const char c : email) {
        if (static_cast<unsigned char>(c) <= ' ')
            return false;
    }
    return true;
}

// "jan@x.nl" as "j***@x.nl", so the owner sees where a link went without the address.
inline std::string maskedAddress(const std::string &email)
{
    const size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == email.size())
        return "***";
    return email.substr(0, 1) + "***" + email.substr(at);
}

// An optional member of an answer: the value, or JSON null.
template <typename T> json::value orNull(const std::optional<T> &value)
{
    return value ? json::value(*value) : json::value(nullptr);
}

// An optional column of a row to store: the value, or SQL NULL.
template <typename T> DbValue orSqlNull(const std::optional<T> &value)
{
    return value ? DbValue(*value) : DbValue(nullptr);
}

// The name other divers see of a user.
inline std::string displayName(Server::Impl &server, const std::string &userId)
{
    auto row = server.db.one("SELECT COALESCE(display_name, first_name, email) FROM users WHERE id = ?", {userId});
    return row && !row->isNull(0) ? row->text(0) : std::string("Diver");
}

// The signed-in user and the JSON object body of a request. Without a valid
// access token the answer is 401 and the body is not read; a body that is not
// a JSON object answers 422. The route returns when either is missing.
struct UserAndBody
{
    std::optional<std::string> user;
    std::optional<json::object> body;
};

inline UserAndBody userAndBody(Server::Impl &server, Ctx &ctx)
{
    UserAndBody request{server.requireUser(ctx), std::nullopt};
    if (request.user)
        request.body = ctx.jsonBody();
    return request;
}

// Whether a route reads a JSON object body.
enum class Body { None, Json };

// What a route for the signed-in user is handed: the user and, for a route
// that reads one, the JSON object body (empty otherwise).
struct UserRequest
{
    Server::Impl &server;
    Ctx &ctx;
    const std::string &user;
    const json::object &body;
};

// A route for the signed-in user: 401 without a valid access token and, with
// Body::Json, 422 for a body that is not a JSON object. handle runs with the
// database locked.
inline Handler userRoute(Body body, std::function<void(const UserRequest &)> handle)
{
    return [body, handle = std::move(handle)](Server::Impl &server, Ctx &ctx) {
        const json::object none;
        UserAndBody request{server.requireUser(ctx), std::nullopt};
        if (!request.user)
            return;
        if (body == Body::Json) {
            request.body = ctx.jsonBody();
            if (!request.body)
                return;
        }
        std::lock_guard lock(server.db.mutex());
        handle(UserRequest{server, ctx, *request.user, request.body ? *request.body : none});
    };
}

} // namespace localapi
