#pragma once

#include <cstdint>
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
// A small PNG of a round avatar in the given colour.
std::string avatarPng(int size, std::uint32_t rgb);

} // namespace localapi
