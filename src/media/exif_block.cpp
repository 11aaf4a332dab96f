/*
 * Copies EXIF data between JPEG encodings by walking the length-prefixed segments that follow the
 * SOI marker. compressImageBytes uses the three public functions in order: it takes the payload
 * from the picked bytes, resets the orientation in that copy, then inserts it into the new JPEG.
 * The segment walk serves both the search and the choice of the insertion point.
 */
#include "media/exif_block.h"

#include <cstdint>
#include <optional>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kSoi = 0xD8;
constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kApp0 = 0xE0;
constexpr unsigned char kApp1 = 0xE1;
// The two-byte length field counts itself, so a payload can hold at most 65535 − 2 = 65533 bytes.
constexpr int kLargestPayload = 0xFFFF - 2;
// The size is given because the literal holds NUL bytes, at which a length taken from the string
// would stop.
const QByteArray kExifHeader("Exif\0\0", 6);

// Plain char may be signed, where 0xFF would read as -1 and never equal a marker. The caller
// checks the range.
unsigned char byteAt(const QByteArray &bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes[at]);
}

struct Segment
{
    unsigned char marker = 0;
    qsizetype start = 0; // of the marker
    qsizetype payload = 0; // first byte after the length
    qsizetype end = 0; // one past the last byte
};

// The segment that starts at `at`, when it is whole. Stops at the scan data.
std::optional<Segment> segmentAt(const QByteArray &jpeg, qsizetype at)
{
    if (at + 4 > jpeg.size() || byteAt(jpeg, at) != kMarker)
        return std::nullopt;
    const unsigned char marker = byteAt(jpeg, at + 1);
    if (marker == kSos || marker == kMarker)
        return std::nullopt;
    // Big-endian and counting its own two bytes: at = 2 with length 16 gives payload 6 and end 20.
    const int length = (byteAt(jpeg, at + 2) << 8) | byteAt(jpeg, at + 3);
    if (length < 2 || at + 2 + length > jpeg.size())
        return std::nullopt;
    return Segment{marker, at, at + 4, at + 2 + length};
}

bool startsWithSoi(const QByteArray &jpeg)
{
    return jpeg.size() >= 2 && byteAt(jpeg, 0) == kMarker && byteAt(jpeg, 1) == kSoi;
}

} // namespace

QByteArray jpegExifPayload(const QByteArray &jpeg)
{
    if (!startsWithSoi(jpeg))
        return {};
    qsizetype at = 2;
    // A whole segment is at least four bytes long, so each round moves forward.
    while (const std::optional<Segment> segment = segmentAt(jpeg, at)) {
        if (segment->marker == kApp1) {
            // Other data, such as XMP, also travels in APP1, so the marker alone does not prove
            // EXIF.
            const QByteArray payload = jpeg.mid(segment->payload, segment->end - segment->payload);
            if (payload.startsWith(kExifHeader))
                return payload;
        }
        at = segment->end;
    }
    return {};
}

bool resetExifOrientation(QByteArray &payload)
{
    // After "Exif\0\0" comes a TIFF file: byte order, 42, offset of IFD0.
    const qsizetype tiff = kExifHeader.size();
    if (payload.size() < tiff + 8)
        return false;
    bool little = false;
    if (payload.mid(tiff, 2) == "II")
        little = true;
    else if (payload.mid(tiff, 2) != "MM")
        return false;
    const auto read16 = [&](qsizetype at) -> std::uint32_t {
        const std::uint32_t a = byteAt(payload, at), b = byteAt(payload, at + 1);
        return little ? (a | b << 8) : (a << 8 | b);
    };
    const auto read32 = [&](qsizetype at) -> std::uint32_t {
        return little ? (read16(at) | read16(at + 2) << 16) : (read16(at) << 16 | read16(at + 2));
    };
    if (read16(tiff + 2) != 42)
        return false;
    // TIFF offsets count from the byte order mark, not from the payload: an offset of 8 puts IFD0
    // at index 14.
    const qsizetype ifd = tiff + qsizetype(read32(tiff + 4));
    if (ifd < tiff + 8 || ifd + 2 > payload.size())
        return false;
    const qsizetype count = read16(ifd);
    for (qsizetype i = 0; i < count; ++i) {
        // Entries are 12 bytes after a two-byte count: with ifd = 14 they start at 16, 28, 40.
        const qsizetype entry = ifd + 2 + i * 12;
        if (entry + 12 > payload.size())
            return false;
        constexpr std::uint32_t kOrientation = 0x0112, kShort = 3;
        if (read16(entry) != kOrientation)
            continue;
        if (read16(entry + 2) != kShort || read32(entry + 4) != 1)
            return false;
        // A single SHORT sits in the first two bytes of the value field.
        payload[entry + 8] = char(little ? 1 : 0);
        payload[entry + 9] = char(little ? 0 : 1);
        return true;
    }
    return false;
}

QByteArray withExifPayload(const QByteArray &jpeg, const QByteArray &payload)
{
    if (!startsWithSoi(jpeg) || payload.isEmpty() || payload.size() > kLargestPayload)
        return jpeg;
    qsizetype at = 2;
    if (const std::optional<Segment> first = segmentAt(jpeg, at); first && first->marker == kApp0)
        at = first->end;
    const int length = int(payload.size()) + 2;
    QByteArray segment;
    segment.reserve(payload.size() + 4);
    // A 300-byte payload has length 302, written as 0x01 0x2E.
    segment.append(char(kMarker)).append(char(kApp1)).append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(payload);
    QByteArray out = jpeg;
    out.insert(at, segment);
    return out;
}
