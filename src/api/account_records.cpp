/*
 * Reads JSON answers about an account's e-mail address and sign-in methods into plain records, and
 * writes a profile patch as a request body. AuthMethods hands each list entry to that entry's own
 * reader and catches nothing, so one identity without a provider or one passkey without an id
 * fails the whole answer.
 */
#include "api/account_records.h"

#include "api/json.h"

EmailChange EmailChange::fromJson(const boost::json::object &answer, const QString &newEmail)
{
    const boost::json::object *user = json::optObject(answer, "user");
    const boost::json::object &u = user ? *user : answer;
    EmailChange change;
    change.email = json::stringOr(u, "email", newEmail);
    change.emailVerified = json::flagOn(u, "email_verified");
    // Read from the top level even when there is a user object; without the member the requested
    // address counts as pending.
    change.pendingEmail = json::stringOr(answer, "pending_email", newEmail);
    return change;
}

AuthMethodIdentity AuthMethodIdentity::fromJson(const boost::json::object &json)
{
    const std::optional<QString> provider = json::optString(json, "provider");
    if (!provider)
        throw json::JsonTypeError("sign-in identity without a provider");
    return {*provider};
}

PasskeyMethod PasskeyMethod::fromJson(const boost::json::object &json)
{
    const std::optional<QString> id = json::optId(json, "id");
    if (!id)
        throw json::JsonTypeError("passkey without an id");
    PasskeyMethod passkey;
    passkey.id = *id;
    passkey.name = json::stringOr(json, "name", passkey.name);
    return passkey;
}

AuthMethods AuthMethods::fromJson(const boost::json::object &json)
{
    AuthMethods methods;
    methods.password = json::flagOn(json, "password");
    for (const boost::json::object *identity : json::objectList(json, "identities"))
        methods.identities.push_back(AuthMethodIdentity::fromJson(*identity));
    for (const boost::json::object *passkey : json::objectList(json, "passkeys"))
        methods.passkeys.push_back(PasskeyMethod::fromJson(*passkey));
    return methods;
}

boost::json::object ProfilePatch::toJson() const
{
    boost::json::object body;
    // The tests ask whether a member was given, not what it holds: profilePublic set to false
    // sends "profile_public": false, and a given empty name travels as an empty string.
    if (firstName)
        body["first_name"] = json::toJsonString(*firstName);
    if (lastName)
        body["last_name"] = json::toJsonString(*lastName);
    if (profilePublic)
        body["profile_public"] = *profilePublic;
    if (locale)
        body["locale"] = json::toJsonString(*locale);
    if (defaultLogLevel)
        body["default_log_level"] = json::toJsonString(*defaultLogLevel);
    return body;
}
