#pragma once

// Small text helpers shared by the route families.

#include <boost/json.hpp>

#include <cctype>
#include <string>

namespace localapi {

// A text member of a request body, or "" when it is missing or not a text.
inline std::string memberText(const boost::json::object &body, const char *key)
{
    const boost::json::value *v = body.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

inline std::string lower(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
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


} // namespace localapi
