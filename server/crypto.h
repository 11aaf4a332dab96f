#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace localapi {

// Random bytes from the operating system's CSPRNG, as URL-safe base64 text.
std::string randomToken(int bytes = 32);
// A version 4 UUID from the CSPRNG.
std::string randomUuid();
std::string sha256Hex(const std::string &data);
// PBKDF2-HMAC-SHA256 with a random salt: "pbkdf2_sha256$iterations$salt$hash".
std::string hashPassword(const std::string &password);
bool verifyPassword(const std::string &password, const std::string &stored);
// A PNG of 8-bit rows of 3 (RGB) or 4 (RGBA) channels, each row led by its
// filter byte.
std::string pngFromRows(int width, int height, int channels, const std::string &raw);
// A small PNG of a round avatar in the given colour.
std::string avatarPng(int size, std::uint32_t rgb);

// RFC 4648 base32 without padding (the form authenticator apps read).
std::string base32Encode(const std::string &bytes);
// Decodes base32, ignoring case, blanks and padding; nullopt for other characters.
std::optional<std::string> base32Decode(const std::string &text);
// A fresh two-factor secret: 20 random bytes in base32.
std::string newTotpSecret();
// The RFC 6238 code (HMAC-SHA1, 30-second steps, 6 digits) of a base32 secret
// at a Unix time.
std::string totpCode(const std::string &secretBase32, std::int64_t unixTime);
// Whether code is the secret's code for now or the step before or after it
// (clocks of phones drift).
bool verifyTotp(const std::string &secretBase32, const std::string &code, std::int64_t unixTime);
// A PNG of the QR code of text, as a base64 data URL.
std::string qrPngDataUrl(const std::string &text);

} // namespace localapi
