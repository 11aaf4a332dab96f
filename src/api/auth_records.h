#pragma once

// Records and failures of the sign-in calls.

#include <boost/json/fwd.hpp>

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// The server asks for the second factor: show the code field and repeat the
// call with the code.
class MfaRequiredException : public std::exception
{
public:
    const char *what() const noexcept override { return "MFA required"; }
};

// Password sign-in of an address that is not confirmed yet: switch to the
// confirmation step.
class EmailVerificationRequiredException : public std::exception
{
public:
    const char *what() const noexcept override { return "Email verification required"; }
};

// Which sign-in methods the server offers.
struct AuthChallenge
{
    bool magicLink = true;
    bool google = true;
    bool microsoft = false;
    bool passkeys = true;

    // Tolerant: only an exact false turns an offered method off, only an exact
    // true turns Microsoft on.
    static AuthChallenge fromJson(const boost::json::value &json);
    friend bool operator==(const AuthChallenge &, const AuthChallenge &) = default;
};

// A started two-factor set-up.
struct MfaSetup
{
    QString secret; // the key for manual entry in an authenticator app
    QString otpauthUrl;
    std::optional<QString> qrPng; // PNG image as a data URL or plain base64

    static MfaSetup fromJson(const boost::json::object &json);
};

// A started browser sign-in: the provider page to open and the key of the attempt.
struct OidcStart
{
    QString authorizationUrl;
    QString state;

    // Both members are required.
    static OidcStart fromJson(const boost::json::object &json);
};

// One poll of a browser sign-in; neither member means "not finished yet".
struct OidcPending
{
    std::optional<QString> ticket;
    std::optional<QString> error;

    // Both trimmed; an empty text counts as absent.
    static OidcPending fromJson(const boost::json::object &json);
};

// Cleans a code typed or pasted from a mail: six digits among blanks and
// other separators (no letters) become the bare digits; anything else loses
// its whitespace only.
QString normalizeEmailCode(const QString &text);
