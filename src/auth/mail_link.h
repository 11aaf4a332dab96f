#pragma once

// Sign-in mail links: "kestrovane://auth/<kind>" or a web address ending in
// "/a/<kind>", with the token in the fragment or the query.

#include <QString>
#include <QUrl>

#include <optional>

struct AuthMailLink
{
    QString kind; // "magic", "verify" or "reset"
    QString token; // never empty

    // The sign-in mail link in an address, or nothing unless both a kind and
    // a non-blank token are found.
    static std::optional<AuthMailLink> fromUri(const QUrl &address);

    friend bool operator==(const AuthMailLink &, const AuthMailLink &) = default;
};
