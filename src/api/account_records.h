#pragma once

#include <boost/json/fwd.hpp>

#include <QString>

#include <optional>
#include <vector>

// The answer of an e-mail change.
struct EmailChange
{
    QString email; // the account's address after the request
    bool emailVerified = false; // whether that address is confirmed
    QString pendingEmail; // the address waiting for confirmation

    // The answer of a change to newEmail: its "user" object, or the answer itself.
    static EmailChange fromJson(const boost::json::object &answer, const QString &newEmail);
};

// The e-mail address of the account and whether it is confirmed.
struct EmailState
{
    std::optional<QString> email;
    bool emailVerified = false;

    bool operator==(const EmailState &) const = default;
};

// A linked identity provider ("google" or "microsoft").
struct AuthMethodIdentity
{
    QString provider;

    static AuthMethodIdentity fromJson(const boost::json::object &json);
};

// A registered passkey.
struct PasskeyMethod
{
    QString id;
    QString name = QStringLiteral("Passkey");

    static PasskeyMethod fromJson(const boost::json::object &json);
};

// The account's sign-in methods.
struct AuthMethods
{
    bool password = false;
    std::vector<AuthMethodIdentity> identities;
    std::vector<PasskeyMethod> passkeys;

    static AuthMethods fromJson(const boost::json::object &json);
};

// A partial update of the diver's own profile; only the members given travel.
struct ProfilePatch
{
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<bool> profilePublic;
    std::optional<QString> locale; // "system", "nl", "en", "de", "fr", "es"
    std::optional<QString> defaultLogLevel; // "basic", "advanced", "professional"

    boost::json::object toJson() const;
};
