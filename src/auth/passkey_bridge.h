#pragma once

// The bridge to the platform's passkey (WebAuthn) authenticator. This Linux
// desktop offers none, so both operations fail at once; the calls around them
// turn that into their failure texts.

#include <boost/json/object.hpp>

#include <QCoro/QCoroTask>

#include <chrono>
#include <stdexcept>

// The user dismissed the authenticator.
class PasskeyCancelled : public std::runtime_error
{
public:
    PasskeyCancelled()
        : std::runtime_error("Passkey cancelled")
    { }
};

// No authenticator is available on this platform.
class PasskeyUnavailable : public std::runtime_error
{
public:
    PasskeyUnavailable()
        : std::runtime_error("No passkey authenticator on this desktop")
    { }
};

namespace passkey {
inline constexpr std::chrono::seconds authenticatorLimit{45};
}

// The assertion for WebAuthn request options, as the credential's JSON form.
QCoro::Task<boost::json::object> performPasskeyLogin(boost::json::object options);
// A new credential for WebAuthn creation options, as its JSON form.
QCoro::Task<boost::json::object> performPasskeyRegister(boost::json::object options);
