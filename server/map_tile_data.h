#pragma once

// The data the local map tiles are drawn from: polygon files of Natural
// Earth's land and coast lines and an equirectangular picture of the Earth.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace localapi {

struct GeoPoint
{
    double latitude = 0;
    double longitude = 0;
};

// One ring or line of a polygon file with its bounds in degrees.
struct GeoRing
{
    // Closed rings outline land (or a hole in it); open ones are lines.
    bool closed = false;
    std::vector<GeoPoint> points;
    double west = 0, south = 0, east = 0, north = 0;
};

// Reads the binary polygon files of the map data package:
//   a version byte, the count of polygons (32-bit big-endian) and one spare
//   byte; then per polygon a kind byte (0 a line, 2 or 3 a ring, 4 a ring
//   with holes: its id, the count of holes in a byte, then the outer ring and
//   the holes, each a record of its own), a 32-bit id and the count of runs;
//   a run is an anchor of latitude and longitude in 16-bit big-endian
//   120ths of a degree, the count of points after it (16 bits) and those
//   points as signed bytes of latitude and longitude, each relative to the
//   anchor.
// Malformed or truncated bytes give what was read before the fault.
std::vector<GeoRing> readPolygons(const std::string &bytes);
std::vector<GeoRing> readPolygonFile(const std::string &path);

struct RgbPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // 3 bytes a pixel, row after row

    int at(int x, int y, int channel) const
    {
        return pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3 + std::size_t(channel)];
    }
};

// A JPEG file decoded to RGB; nullopt when missing or unreadable.
std::optional<RgbPicture> readJpegFile(const std::string &path);

} // namespace localapi
