/*
 * Reads sign-in answers into records and tidies e-mail codes. Small local readers decide how
 * strict each member is: a challenge flag of the wrong type falls back to a default, blank pending
 * text counts as absent, and a provider start without its URL or state throws json::JsonTypeError.
 */
#include "api/auth_records.h"

#include "api/json.h"

namespace {

// False for a missing member, a null or another type, so the caller chooses the default by
// negating or not.
bool exactly(const boost::json::object &object, std::string_view key, bool value)
{
    const boost::json::value *member = object.if_contains(key);
    return member && member->is_bool() && member->get_bool() == value;
}

std::optional<QString> trimmedOrAbsent(const boost::json::object &object, std::string_view key)
{
    const std::optional<QString> text = json::optString(object, key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// Checks presence and type only: an empty string passes.
QString requiredString(const boost::json::object &object, std::string_view key)
{
    const boost::json::value *member = object.if_contains(key);
    if (!member || !member->is_string())
        throw json::JsonTypeError("answer without the text member " + std::string(key));
    return json::toQString(member->get_string());
}

} // namespace

AuthChallenge AuthChallenge::fromJson(const boost::json::value &json)
{
    AuthChallenge challenge;
    if (!json.is_object())
        return challenge;
    const boost::json::object &object = json.get_object();
    // Three methods are on unless the server says false; Microsoft is off unless it says true. An
    // empty object thus offers magic link, Google and passkeys.
    challenge.magicLink = !exactly(object, "magic_link", false);
    challenge.google = !exactly(object, "google", false);
    challenge.microsoft = exactly(object, "microsoft", true);
    challenge.passkeys = !exactly(object, "passkeys", false);
    return challenge;
}

MfaSetup MfaSetup::fromJson(const boost::json::object &json)
{
    MfaSetup setup;
    setup.secret = json::stringOr(json, "secret");
    setup.otpauthUrl = json::stringOr(json, "otpauth_url");
    setup.qrPng = json::optString(json, "qr_png");
    return setup;
}

OidcStart OidcStart::fromJson(const boost::json::object &json)
{
    return {requiredString(json, "authorization_url"), requiredString(json, "state")};
}

OidcPending OidcPending::fromJson(const boost::json::object &json)
{
    return {trimmedOrAbsent(json, "ticket"), trimmedOrAbsent(json, "error")};
}

// "123 456" and "12-34-56" both become "123456". "ab 123456" holds letters, so it only loses its
// space and becomes "ab123456"; "12-34" has too few digits and keeps its hyphen.
QString normalizeEmailCode(const QString &text)
{
    const QString trimmed = text.trimmed();
    QString digits;
    bool letters = false;
    for (const QChar c : trimmed) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        letters = letters || c.isLetter();
    }
    // Only a code of digits loses its separators: a mailed link's token that
    // happens to hold six digits must reach the server whole.
    if (digits.size() == 6 && !letters)
        return digits;
    QString compact;
    compact.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (!c.isSpace())
            compact.append(c);
    }
    return compact;
}
