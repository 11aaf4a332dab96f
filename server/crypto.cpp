#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace localapi {

namespace {

std::string base64Url(const unsigned char *data, size_t size)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    while (i + 2 < size) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
        i += 3;
    }
    if (i + 1 == size) {
        const unsigned v = data[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (i + 2 == size) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

std::vector<unsigned char> randomBytes(int count)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(count));
    if (RAND_bytes(bytes.data(), count) != 1)
        throw std::runtime_error("no random bytes");
    return bytes;
}

std::string hex(const unsigned char *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

constexpr int kIterations = 60000;

std::string derive(const std::string &password, const std::string &salt, int iterations)
{
    unsigned char key[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.data()),
                          int(salt.size()), iterations, EVP_sha256(), sizeof key, key)
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return hex(key, sizeof key);
}

void appendBE32(std::string &out, std::uint32_t v)
{
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

void chunk(std::string &png, const char *type, const std::string &data)
{
    appendBE32(png, std::uint32_t(data.size()));
    std::string typed = std::string(type, 4) + data;
    png += typed;
    appendBE32(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(typed.data()), uInt(typed.size()))));
}

} // namespace

std::string randomToken(int bytes)
{
    const auto data = randomBytes(bytes);
    return base64Url(data.data(), data.size());
}

std::string randomUuid()
{
    auto b = randomBytes(16);
    b[6] = (b[6] & 0x0f) | 0x40;
    b[8] = (b[8] & 0x3f) | 0x80;
    const std::string h = hex(b.data(), b.size());
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string sha256Hex(const std::string &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    return hex(digest, size);
}

std::string hashPassword(const std::string &password)
{
    const auto saltBytes = randomBytes(16);
    const std::string salt = base64Url(saltBytes.data(), saltBytes.size());
    return "pbkdf2_sha256$" + std::to_string(kIterations) + "$" + salt + "$" + derive(password, salt, kIterations);
}

bool verifyPassword(const std::string &password, const std::string &stored)
{
    const size_t a = stored.find('$');
    const size_t b = stored.find('$', a + 1);
    const size_t c = stored.find('$', b + 1);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos
        || stored.substr(0, a) != "pbkdf2_sha256")
        return false;
    const int iterations = std::stoi(stored.substr(a + 1, b - a - 1));
    const std::string salt = stored.substr(b + 1, c - b - 1);
    const std::string expected = stored.substr(c + 1);
    const std::string actual = derive(password, salt, iterations);
    return actual.size() == expected.size() && CRYPTO_memcmp(actual.data(), expected.data(), actual.size()) == 0;
}

std::string avatarPng(int size, std::uint32_t rgb)
{
    std::string raw;
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y) {
        raw += char(0); // no filter
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - r;
            const double dy = y + 0.5 - r;
            const bool inside = dx * dx + dy * dy <= r * r;
            raw += char(inside ? (rgb >> 16) & 255 : 255);
            raw += char(inside ? (rgb >> 8) & 255 : 255);
            raw += char(inside ? rgb & 255 : 255);
        }
    }
    uLongf compressedSize = compressBound(uLong(raw.size()));
    std::string compressed(compressedSize, '\0');
    compress(reinterpret_cast<Bytef *>(compressed.data()), &compressedSize, reinterpret_cast<const Bytef *>(raw.data()),
             uLong(raw.size()));
    compressed.resize(compressedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBE32(header, std::uint32_t(size));
    appendBE32(header, std::uint32_t(size));
    header += char(8); // bit depth
    header += char(2); // RGB
    header += std::string(3, '\0');
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", compressed);
    chunk(png, "IEND", "");
    return png;
}

} // namespace localapi
