// The flag-image service in miniature: GET /w40/<code>.png answers the flag of
// a country as a PNG 40 px wide, made from Debian's iso-flags-png-320x240.

#include "crypto.h"
#include "server_internal.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

namespace localapi {

namespace {

constexpr int kWidth = 40;

// Reads four bytes, most significant first: 00 00 01 40 gives 320. The caller must make sure that
// at + 3 lies inside the text. Each char goes through uint8_t because a signed char of 0x80 or
// more would otherwise spread its sign over the higher bytes.
std::uint32_t readBE32(const std::string &bytes, size_t at)
{
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16
        | std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

// pixels holds exactly width * height * 4 bytes, and pixel (x, y) starts at (y * width + x) * 4;
// cropped and scaledPng index by that rule without checking.
struct Rgba
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // 4 bytes a pixel, row after row
};

// Picks whichever of left (a), above (b) and above left (c) is nearest to a + b - c. For 10, 20
// and 12 the target is 18, the distances are 8, 2 and 6, and b is taken. Ties go to a, then b; the
// order must stay, since the encoder chose by the same one.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Reads a non-interlaced 8-bit RGB or RGBA PNG, the kinds the flag package
// holds; nullopt for anything else.
std::optional<Rgba> decodePng(const std::string &png)
{
    if (png.size() < 8 || png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0)
        return std::nullopt;
    Rgba image;
    int channels = 0;
    std::string data;
    // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte checksum, hence the 12
    // added to length in each step. The loop condition covers the 8 bytes read first.
    for (size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t length = readBE32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size())
            return std::nullopt;
        const std::string body = png.substr(at + 8, length);
        if (type == "IHDR" && length >= 13) {
            image.width = int(readBE32(body, 0));
            image.height = int(readBE32(body, 4));
            const int depth = body[8];
            const int colour = body[9];
            // Colour type 2 is RGB and 6 is RGBA; byte 12 is the interlace method, 0 for none.
            if (depth != 8 || (colour != 2 && colour != 6) || body[12] != 0)
                return std::nullopt;
            channels = colour == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so they are joined before
            // unpacking.
            data += body;
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    // channels is still 0 when there was no IHDR. The size limits keep the buffers below to about
    // 64 MiB each.
    if (channels == 0 || image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096)
        return std::nullopt;
    const size_t stride = size_t(image.width) * size_t(channels);
    // Each row is preceded by one byte naming its filter: 320 × 240 in RGBA needs 1281 * 240 =
    // 307,440 bytes. The unpacked data must fill exactly that, or the rows would not line up.
    std::string raw((stride + 1) * size_t(image.height), '\0');
    uLongf rawSize = uLongf(raw.size());
    if (uncompress(reinterpret_cast<Bytef *>(raw.data()), &rawSize, reinterpret_cast<const Bytef *>(data.data()),
            uLong(data.size()))
            != Z_OK
        || rawSize != raw.size())
        return std::nullopt;
    std::vector<std::uint8_t> rows(stride * size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        const int filter = std::uint8_t(raw[size_t(y) * (stride + 1)]);
        const std::uint8_t *in = reinterpret_cast<const std::uint8_t *>(raw.data()) + size_t(y) * (stride + 1) + 1;
        std::uint8_t *out = rows.data() + size_t(y) * stride;
        const std::uint8_t *up = y > 0 ? out - stride : nullptr;
        for (size_t x = 0; x < stride; ++x) {
            // a is the same channel of the pixel to the left, so it lies channels bytes back, not
            // one. Neighbours outside the picture count as 0.
            const int a = x >= size_t(channels) ? out[x - size_t(channels)] : 0;
            const int b = up ? up[x] : 0;
            const int c = up && x >= size_t(channels) ? up[x - size_t(channels)] : 0;
            int predicted = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = paeth(a, b, c);
                break;
            default:
                return std::nullopt;
            }
            // The sum wraps at 256, as the filters require: 250 + 10 gives 4. out must be filled
            // from left to right and top to bottom, because later bytes are predicted from
            // finished ones.
            out[x] = std::uint8_t(in[x] + predicted);
        }
    }
    image.pixels.resize(size_t(image.width) * size_t(image.height) * 4);
    for (size_t i = 0; i < size_t(image.width) * size_t(image.height); ++i) {
        for (int k = 0; k < 3; ++k)
            image.pixels[i * 4 + size_t(k)] = rows[i * size_t(channels) + size_t(k)];
        // An RGB picture has no opacity of its own and becomes fully opaque.
        image.pixels[i * 4 + 3] = channels == 4 ? rows[i * 4 + 3] : 255;
    }
    return image;
}

// The picture without its transparent margin: the package draws every flag
// inside the same 320 × 240 canvas, while the service answers the flag itself.
Rgba cropped(const Rgba &image)
{
    // The bounds start inside out, so the first visible pixel sets all four, and right stays -1 if
    // there is none.
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4 + 3] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // A wholly transparent picture is returned as it is; the bounds would give it a negative
    // width.
    if (right < 0)
        return image;
    Rgba out;
    out.width = right - left + 1;
    out.height = bottom - top + 1;
    out.pixels.reserve(size_t(out.width) * size_t(out.height) * 4);
    for (int y = top; y <= bottom; ++y) {
        const auto row = image.pixels.begin() + std::ptrdiff_t((size_t(y) * size_t(image.width) + size_t(left)) * 4);
        out.pixels.insert(out.pixels.end(), row, row + std::ptrdiff_t(out.width) * 4);
    }
    return out;
}

// The picture scaled to width, each new pixel the average of the source
// pixels it covers (colours weighted by their opacity).
std::string scaledPng(const Rgba &source, int width)
{
    // Keeps the proportions, rounded to the nearest pixel: 320 × 213 at width 40 gives (8520 +
    // 160) / 320 = 27. At least one row is kept for very flat pictures.
    const int height = std::max(1, int((std::int64_t(source.height) * width + source.width / 2) / source.width));
    std::string raw;
    raw.reserve(size_t(height) * (size_t(width) * 4 + 1));
    for (int y = 0; y < height; ++y) {
        // Every row of PNG data begins with its filter type; 0 means unfiltered.
        raw += char(0);
        const int y0 = y * source.height / height;
        // At least one source row is taken even when the source is smaller than the result, so
        // count is never 0; the columns below follow the same rule.
        const int y1 = std::max(y0 + 1, (y + 1) * source.height / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * source.width / width;
            const int x1 = std::max(x0 + 1, (x + 1) * source.width / width);
            double sum[4] = {0, 0, 0, 0};
            int count = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t *p = &source.pixels[(size_t(sy) * size_t(source.width) + size_t(sx)) * 4];
                    const double alpha = p[3] / 255.0;
                    for (int k = 0; k < 3; ++k)
                        sum[k] += p[k] * alpha;
                    sum[3] += p[3];
                    ++count;
                }
            }
            // Dividing by the mean opacity undoes the weighting: an opaque red pixel and a
            // transparent one give alpha 127.5 and red 127.5 * 255 / 127.5 = 255, so the edge
            // stays pure red at half opacity instead of turning dark. With alpha 0 there is no
            // colour to recover, and 0 is written.
            const double alpha = sum[3] / count;
            for (int k = 0; k < 3; ++k)
                raw += char(std::uint8_t(alpha > 0 ? int(std::min(255.0, sum[k] / count * 255.0 / alpha + 0.5)) : 0));
            raw += char(std::uint8_t(int(alpha + 0.5)));
        }
    }
    return pngFromRows(width, height, 4, raw);
}

// The two lower-case letters of a request for "<cc>.png", or nullopt: nothing
// else ever becomes part of a file name.
std::optional<std::string> flagCode(const std::string &file)
{
    if (file.size() != 6 || file.compare(2, 4, ".png") != 0)
        return std::nullopt;
    std::string code = file.substr(0, 2);
    // Upper case is folded first, so "FR.png" and "fr.png" lead to the same file and the same
    // cache entry.
    for (char &c : code) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c < 'a' || c > 'z')
            return std::nullopt;
    }
    return code;
}

std::optional<std::string> readFile(const std::string &path)
{
    // A file that cannot be opened gives nullopt; an empty one gives an empty text, which
    // decodePng refuses for its length.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void registerFlagRoutes(Server::Impl &s)
{
    s.route("GET", "/w40/:file", [](Server::Impl &server, Ctx &ctx) {
        const std::optional<std::string> code = flagCode(ctx.params["file"]);
        if (!code) {
            ctx.error(404, "not_found");
            return;
        }
        // Both statics are shared by all requests in the process, so every access to the map takes
        // the mutex. The key includes the directory because servers with different flagDir options
        // would share the map too.
        static std::mutex cacheMutex;
        static std::map<std::string, std::string> cache; // by directory and code
        const std::string key = server.options.flagDir + "/" + *code;
        {
            std::lock_guard lock(cacheMutex);
            if (auto it = cache.find(key); it != cache.end()) {
                ctx.contentType = "image/png";
                ctx.body = it->second;
                return;
            }
        }
        // Reading and scaling run without the lock, so a slow first request does not hold up the
        // others. Two requests for the same new flag may both do the work; emplace then keeps the
        // first result.
        const std::optional<std::string> file = readFile(server.options.flagDir + "/" + *code + ".png");
        const std::optional<Rgba> image = file ? decodePng(*file) : std::nullopt;
        // A missing file and one that cannot be decoded are answered alike. Neither is cached, so
        // a file added later is found.
        if (!image) {
            ctx.error(404, "not_found");
            return;
        }
        // Cropped before scaling, so that the 40 pixels span the flag itself and not its margin.
        const std::string png = scaledPng(cropped(*image), kWidth);
        {
            std::lock_guard lock(cacheMutex);
            cache.emplace(key, png);
        }
        ctx.contentType = "image/png";
        ctx.headers.emplace_back("Cache-Control", "public, max-age=86400");
        ctx.body = png;
    });
}

} // namespace localapi
