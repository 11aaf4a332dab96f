#include "offline/uuid7.h"

#include <QDateTime>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace {

void secureRandom(std::uint8_t *out, size_t size)
{
    while (size > 0) {
        const ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("no secure random source available");
        }
        out += got;
        size -= size_t(got);
    }
}

// The last identifier this thread made: its time and its 74 random bits
// (12 in the high part, 62 in the low part).
struct Last
{
    std::int64_t millis = -1;
    std::uint16_t high = 0;
    std::uint64_t low = 0;
};

thread_local Last last;

} // namespace

QString uuid7()
{
    std::int64_t millis = QDateTime::currentMSecsSinceEpoch();
    std::array<std::uint8_t, 10> random{};
    secureRandom(random.data(), random.size());

    std::uint16_t high = std::uint16_t(((random[0] << 8) | random[1]) & 0x0FFF);
    std::uint64_t low = 0;
    for (size_t i = 2; i < random.size(); ++i)
        low = (low << 8) | random[i];
    low &= 0x3FFFFFFFFFFFFFFFull;

    if (millis <= last.millis) {
        // Same millisecond, or the clock stepped back: count up from the last
        // identifier by a random step of up to 2^32, so the order holds and
        // the next value stays hard to guess.
        millis = last.millis;
        const std::uint64_t step = (low & 0xFFFFFFFFull) + 1;
        high = last.high;
        low = last.low + step;
        if (low > 0x3FFFFFFFFFFFFFFFull) {
            low &= 0x3FFFFFFFFFFFFFFFull;
            if (++high > 0x0FFF) {
                high = 0;
                ++millis; // the 74 bits ran over: borrow the next millisecond
            }
        }
    }
    last = {millis, high, low};

    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 6; ++i)
        bytes[size_t(i)] = std::uint8_t(std::uint64_t(millis) >> (8 * (5 - i)));
    bytes[6] = std::uint8_t(0x70 | (high >> 8));
    bytes[7] = std::uint8_t(high & 0xFF);
    bytes[8] = std::uint8_t(0x80 | (low >> 56));
    for (int i = 9; i < 16; ++i)
        bytes[size_t(i)] = std::uint8_t(low >> (8 * (15 - i)));

    static constexpr char hex[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.append(QLatin1Char('-'));
        text.append(QLatin1Char(hex[bytes[i] >> 4]));
        text.append(QLatin1Char(hex[bytes[i] & 0xF]));
    }
    return text;
}
