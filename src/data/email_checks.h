#pragma once

// The checks of the optional e-mail fields of the editors: an address is one
// or more characters other than "@" and blanks, an "@", and a domain of such
// characters with at least one point inside it.

#include <QString>

#include <optional>

// The mail link ("mailto:" + address) of the trimmed text when it is an
// address; none otherwise.
std::optional<QString> emailUriFrom(const QString &text);
// The trimmed text when it is a non-empty valid address, else none.
std::optional<QString> optionalEmailValue(const QString &text);
// None when the trimmed text is empty or a valid address, else the fixed
// Dutch message the address-book forms show.
std::optional<QString> optionalEmailError(const QString &text);
