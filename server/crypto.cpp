/*
 * Makes random tokens and secrets, checks passwords and one-time codes, and draws small PNG
 * images. Tokens, UUIDs, salts and two-factor secrets draw on one random helper that throws when
 * OpenSSL delivers nothing. Images start as raw rows led by a filter byte, then are compressed and
 * wrapped in checksummed chunks; the QR drawing adds a base64 step to form a data URL. No state is
 * kept between calls, so a stored password hash carries its own salt and iteration count.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <qrencode.h>
#include <zlib.h>

#include <cctype>
#include <stdexcept>
#include <vector>

namespace localapi {

namespace {

// Writes no "=" padding: a remainder of one byte gives two characters and of two bytes gives
// three, so 16 bytes become 22 characters and 32 bytes become 43.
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

// Applies to new hashes only. Verification reads the count from the stored text, so hashes made
// with another count still verify after a change here.
constexpr int kIterations = 60000;

// The salt goes in as the characters of its base64 text, not as the decoded bytes. Hashing and
// verifying must both keep to that or no stored password would match. The 32-byte key comes out as
// 64 hex digits.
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

// The length field counts the data alone, while the CRC covers the four type letters and the data,
// hence the joined string.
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
    // Byte 6 gets the version 4 in its high half and byte 8 the variant bits 10 at its top, so
    // 0xff turns into 0x4f and 0xbf. The other 122 bits stay random.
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
    // A failed search gives npos, and npos + 1 wraps to 0, so a later search may restart at the
    // front and succeed. All three positions are therefore tested before any is used to cut the
    // text.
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
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides. Its running time does not depend on where they differ.
    return actual.size() == expected.size() && CRYPTO_memcmp(actual.data(), expected.data(), actual.size()) == 0;
}

namespace {

std::string pngFromRgbRows(int width, int height, const std::string &raw)
{
    return pngFromRows(width, height, 3, raw);
}

std::string base64(const std::string &bytes)
{
    // EVP_EncodeBlock also writes a closing NUL, which the extra byte makes room for and the
    // resize removes: 4 input bytes need 8 characters plus 1.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
        reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
    out.resize(size_t(written));
    return out;
}

} // namespace

std::string pngFromRows(int width, int height, int channels, const std::string &raw)
{
    // Starts as the worst-case size for the buffer; compress then overwrites it with the size
    // really used, to which the buffer is cut.
    uLongf compressedSize = compressBound(uLong(raw.size()));
    std::string compressed(compressedSize, '\0');
    compress(reinterpret_cast<Bytef *>(compressed.data()), &compressedSize, reinterpret_cast<const Bytef *>(raw.data()),
        uLong(raw.size()));
    compressed.resize(compressedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBE32(header, std::uint32_t(width));
    appendBE32(header, std::uint32_t(height));
    header += char(8); // bit depth
    header += char(channels == 4 ? 6 : 2); // RGBA or RGB
    // Compression method, filter method and interlacing, all zero: deflate, the standard filters
    // and no interlace.
    header += std::string(3, '\0');
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", compressed);
    chunk(png, "IEND", "");
    return png;
}

std::string avatarPng(int size, std::uint32_t rgb)
{
    std::string raw;
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y) {
        raw += char(0); // no filter
        for (int x = 0; x < size; ++x) {
            // Measures from the pixel's centre, which keeps the circle symmetric. With size 4 the
            // radius is 2: the corner pixel lies at 1.5, 1.5 (4.5 > 4) and is white, its neighbour
            // at 0.5, 1.5 (2.5) is coloured.
            const double dx = x + 0.5 - r;
            const double dy = y + 0.5 - r;
            const bool inside = dx * dx + dy * dy <= r * r;
            raw += char(inside ? (rgb >> 16) & 255 : 255);
            raw += char(inside ? (rgb >> 8) & 255 : 255);
            raw += char(inside ? rgb & 255 : 255);
        }
    }
    return pngFromRgbRows(size, size, raw);
}

std::string base32Encode(const std::string &bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const unsigned char byte : bytes) {
        // Bits already written are never cleared; they drift up and out of the unsigned value. At
        // most 4 unread bits remain before a byte is added, so the low 12 bits are all that
        // matter.
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            out += alphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // Fills the last group with zero bits on the right: the single byte 0xff gives "7" for five
    // bits, then 111 becomes 11100, which is "4".
    if (bits > 0)
        out += alphabet[(buffer << (5 - bits)) & 31];
    return out;
}

std::optional<std::string> base32Decode(const std::string &text)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char raw : text) {
        if (raw == ' ' || raw == '=' || raw == '-')
            continue;
        const char c = char(std::toupper(static_cast<unsigned char>(raw)));
        unsigned value = 0;
        if (c >= 'A' && c <= 'Z')
            value = unsigned(c - 'A');
        else if (c >= '2' && c <= '7')
            value = unsigned(c - '2' + 26);
        else
            return std::nullopt;
        buffer = (buffer << 5) | value;
        bits += 5;
        // Emits a byte once eight bits are there. Bits left at the end are dropped, so "74" gives
        // 0xff and its two filler bits vanish.
        if (bits >= 8) {
            out += char((buffer >> (bits - 8)) & 255);
            bits -= 8;
        }
    }
    return out;
}

// 20 bytes are 160 bits, which split evenly into 32 characters with no filler bits.
std::string newTotpSecret()
{
    const auto bytes = randomBytes(20);
    return base32Encode(std::string(bytes.begin(), bytes.end()));
}

std::string totpCode(const std::string &secretBase32, std::int64_t unixTime)
{
    const std::optional<std::string> key = base32Decode(secretBase32);
    if (!key || key->empty())
        throw std::invalid_argument("not a base32 secret");
    const std::uint64_t step = std::uint64_t(unixTime / 30);
    unsigned char counter[8];
    // Stores the step number with its highest byte first, as the HMAC input requires; at time 59
    // the step is 1 and only the last byte is set.
    for (int i = 7, shift = 0; i >= 0; --i, shift += 8)
        counter[i] = static_cast<unsigned char>((step >> shift) & 255);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha1(), key->data(), int(key->size()), counter, sizeof counter, digest, &size) || size < 20)
        throw std::runtime_error("HMAC-SHA1 failed");
    // The low four bits of the last byte choose where to read, 0 to 15, so the four bytes end at
    // index 18 at most, inside the 20-byte digest. Masking the top bit leaves a 31-bit number.
    const int offset = digest[size - 1] & 0x0f;
    const std::uint32_t binary = (std::uint32_t(digest[offset] & 0x7f) << 24)
        | (std::uint32_t(digest[offset + 1]) << 16) | (std::uint32_t(digest[offset + 2]) << 8)
        | std::uint32_t(digest[offset + 3]);
    std::string code = std::to_string(binary % 1000000);
    // Restores leading zeros lost in the number: 42 becomes "000042".
    return std::string(6 - code.size(), '0') + code;
}

// A code of the wrong length is refused before the secret is looked at, and the comparison relies
// on those six characters. Past that point an undecodable or empty secret throws from totpCode
// instead of giving false.
bool verifyTotp(const std::string &secretBase32, const std::string &code, std::int64_t unixTime)
{
    if (code.size() != 6)
        return false;
    for (const std::int64_t drift : {0, -30, 30}) {
        const std::string expected = totpCode(secretBase32, unixTime + drift);
        if (CRYPTO_memcmp(expected.data(), code.data(), 6) == 0)
            return true;
    }
    return false;
}

std::string qrPngDataUrl(const std::string &text)
{
    // Version 0 lets the library pick the smallest symbol that fits, and the final 1 keeps upper
    // and lower case apart.
    QRcode *qr = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!qr)
        throw std::runtime_error("QR encoding failed");
    constexpr int scale = 4;
    constexpr int quiet = 4; // modules of white around the code
    const int modules = qr->width + 2 * quiet;
    const int side = modules * scale;
    std::string raw;
    raw.reserve(size_t(side) * size_t(side * 3 + 1));
    for (int y = 0; y < side; ++y) {
        raw += char(0); // no filter
        // Maps a pixel row to its module row: 0 to 15 fall in the quiet border as -4 to -1, and 16
        // is the first row of the code.
        const int my = y / scale - quiet;
        for (int x = 0; x < side; ++x) {
            const int mx = x / scale - quiet;
            // The range tests come first so that border pixels never index the module data; the
            // lowest bit of a module byte tells dark from light.
            const bool dark
                = mx >= 0 && my >= 0 && mx < qr->width && my < qr->width && (qr->data[my * qr->width + mx] & 1) != 0;
            raw.append(3, dark ? char(0) : char(255));
        }
    }
    QRcode_free(qr);
    return "data:image/png;base64," + base64(pngFromRgbRows(side, side, raw));
}

} // namespace localapi
