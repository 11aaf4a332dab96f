/*
 * Decodes polygon records into rings in degrees with their bounds, and JPEG files into RGB pixels.
 * readPolygons() moves one Reader through the bytes and has readRing() append a ring per record,
 * so the rings stay in file order. The Reader does not check its reads; the decoding functions ask
 * has() first. In readJpegFile() a libjpeg error jumps back to the setjmp point, which cleans up
 * and returns nullopt.
 */
#include "map_tile_data.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace localapi {

namespace {

// Coordinates are stored in 120ths of a degree: 6276 stands for 52.3 degrees.
constexpr double kUnitsPerDegree = 120.0;

// A big-endian cursor over bytes it does not own, so the string must outlive it. A copy shares the
// bytes but has its own position, which allows looking ahead.
class Reader
{
public:
    explicit Reader(const std::string &bytes)
        : m_bytes(bytes)
    { }

    bool has(std::size_t count) const { return m_at + count <= m_bytes.size(); }
    bool atEnd() const { return m_at >= m_bytes.size(); }
    std::uint8_t byte() { return std::uint8_t(m_bytes[m_at++]); }
    std::int8_t signedByte() { return std::int8_t(byte()); }
    std::uint16_t u16()
    {
        // Read in a statement of its own because C++ does not fix which operand of | runs first.
        // The bytes 0x01 0x2C give 300.
        const std::uint16_t high = byte();
        return std::uint16_t(high << 8 | byte());
    }
    std::int16_t i16() { return std::int16_t(u16()); }
    std::uint32_t u32()
    {
        const std::uint32_t high = u16();
        return high << 16 | u16();
    }

private:
    const std::string &m_bytes;
    std::size_t m_at = 0;
};

// One ring record; false when the bytes end inside it.
bool readRing(Reader &in, std::vector<GeoRing> &rings)
{
    // One byte of kind, four of id and four for the count of runs.
    if (!in.has(9))
        return false;
    const std::uint8_t kind = in.byte();
    in.u32(); // id
    const std::uint32_t runs = in.u32();
    GeoRing ring;
    ring.closed = kind != 0;
    for (std::uint32_t r = 0; r < runs; ++r) {
        if (!in.has(6))
            return false;
        const int latitude = in.i16();
        const int longitude = in.i16();
        const std::uint16_t count = in.u16();
        if (!in.has(std::size_t(count) * 2))
            return false;
        ring.points.push_back({latitude / kUnitsPerDegree, longitude / kUnitsPerDegree});
        for (std::uint16_t k = 0; k < count; ++k) {
            // Offsets count from the run's anchor, not from the point before: anchor 6240 with
            // offsets 10 and 20 gives 6250 and 6260.
            const int dLatitude = in.signedByte();
            const int dLongitude = in.signedByte();
            ring.points.push_back(
                {(latitude + dLatitude) / kUnitsPerDegree, (longitude + dLongitude) / kUnitsPerDegree});
        }
    }
    // A record without points is consumed but adds no ring; front() below needs at least one
    // point.
    if (ring.points.empty())
        return true;
    // Starts from a real point, since the default zeros would stretch the box to 0, 0.
    ring.west = ring.east = ring.points.front().longitude;
    ring.south = ring.north = ring.points.front().latitude;
    for (const GeoPoint &p : ring.points) {
        ring.west = std::min(ring.west, p.longitude);
        ring.east = std::max(ring.east, p.longitude);
        ring.south = std::min(ring.south, p.latitude);
        ring.north = std::max(ring.north, p.latitude);
    }
    // Rings are added only when complete, so one cut short is dropped whole and the earlier ones
    // stay.
    rings.push_back(std::move(ring));
    return true;
}

struct JpegError
{
    // Must stay the first member: jpegFailed() casts the pointer to it into a pointer to the whole
    // struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which exits the process. libjpeg does not expect this
// function to return, hence the jump.
[[noreturn]] void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

} // namespace

std::vector<GeoRing> readPolygons(const std::string &bytes)
{
    std::vector<GeoRing> rings;
    Reader in(bytes);
    if (!in.has(6))
        return rings;
    in.byte(); // version
    in.u32(); // count of polygons
    in.byte();
    while (!in.atEnd()) {
        // A ring with holes: its kind, id and count of holes lead its rings.
        Reader peek = in;
        // Peeks through a copy, so that for other kinds readRing() still finds the kind byte.
        if (peek.byte() == 4) {
            if (!in.has(6))
                break;
            in.byte();
            in.u32();
            const int holes = in.byte();
            bool whole = true;
            // Runs once more than there are holes, for the outer ring: 2 holes mean 3 records.
            // Holes join the list as rings like the others.
            for (int k = 0; k <= holes && whole; ++k)
                whole = readRing(in, rings);
            if (!whole)
                break;
            continue;
        }
        if (!readRing(in, rings))
            break;
    }
    return rings;
}

std::vector<GeoRing> readPolygonFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    return readPolygons(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

std::optional<RgbPicture> readJpegFile(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFailed;
    RgbPicture picture;
    // Gives 0 when first passed and 1 after a jump from jpegFailed(). It must stand before the
    // first libjpeg call that can fail.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Has to come after the header is read, which sets a default, and before decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // Checked before the pixels are allocated; the limits cap them at 16384 * 16384 * 3 =
    // 805,306,368 bytes.
    if (info.output_components != 3 || info.output_width > 16384 || info.output_height > 16384) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return std::nullopt;
    }
    picture.width = int(info.output_width);
    picture.height = int(info.output_height);
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height) * 3);
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines() advances output_scanline, which so gives the next row's place: at
        // width 100, row 2 starts at byte 600.
        JSAMPROW row = &picture.pixels[std::size_t(info.output_scanline) * std::size_t(picture.width) * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return picture;
}

} // namespace localapi
