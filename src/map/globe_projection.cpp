#include "map/globe_projection.h"

#include "data/checked_round.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KESTROVANE_GATHER 1
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// The view's rotation for a centre: longitude first, then the tilt by latitude.
std::array<double, 9> rotationFor(LatLng centre)
{
    const double lat = centre.latitude * kDegree;
    const double lon = centre.longitude * kDegree;
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    const double sinLon = std::sin(lon), cosLon = std::cos(lon);
    // x: east on the screen; c: towards the centre's meridian on the equator plane.
    // view x = -X sinLon + Y cosLon
    // view y = cosLat Z - sinLat (X cosLon + Y sinLon)
    // view z = sinLat Z + cosLat (X cosLon + Y sinLon)
    return {-sinLon, cosLon, 0, //
        -sinLat * cosLon, -sinLat * sinLon, cosLat, //
        cosLat * cosLon, cosLat * sinLon, sinLat};
}

double normalisedLongitude(double degrees)
{
    if (degrees >= -180.0 && degrees < 180.0)
        return degrees;
    double lon = std::fmod(degrees + 180.0, 360.0);
    if (lon < 0)
        lon += 360.0;
    return lon - 180.0;
}

} // namespace

GlobePoint GlobePoint::of(LatLng position)
{
    const double lat = position.latitude * kDegree;
    const double lon = position.longitude * kDegree;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

GlobeProjection::GlobeProjection(QSize viewport, double zoom, LatLng centre, QPointF pan, double radiusShare)
    : m_viewport(viewport)
    , m_zoom(zoom)
    , m_centre(centre)
    , m_pan(pan)
    , m_discCentre(viewport.width() / 2.0 + pan.x(), viewport.height() / 2.0 + pan.y())
    , m_radius(radiusShare * std::min(viewport.width(), viewport.height()) * std::exp2(zoom))
    , m_rotation(rotationFor(centre))
{ }

GlobeScreenPoint GlobeProjection::project(const GlobePoint &p) const
{
    const auto &r = m_rotation;
    const double x = r[0] * p.x + r[1] * p.y + r[2] * p.z;
    const double y = r[3] * p.x + r[4] * p.y + r[5] * p.z;
    const double z = r[6] * p.x + r[7] * p.y + r[8] * p.z;
    return {{m_discCentre.x() + x * m_radius, m_discCentre.y() - y * m_radius}, z};
}

std::optional<LatLng> GlobeProjection::unproject(QPointF screen) const
{
    if (m_radius <= 0)
        return std::nullopt;
    const double x = (screen.x() - m_discCentre.x()) / m_radius;
    const double y = (m_discCentre.y() - screen.y()) / m_radius;
    const double rho2 = x * x + y * y;
    if (rho2 > 1.0)
        return std::nullopt;
    const double z = std::sqrt(1.0 - rho2);
    // The rotation is orthonormal: its transpose takes the view back to the globe.
    const auto &r = m_rotation;
    const double gx = r[0] * x + r[3] * y + r[6] * z;
    const double gy = r[1] * x + r[4] * y + r[7] * z;
    const double gz = r[2] * x + r[5] * y + r[8] * z;
    const double lat = std::asin(std::clamp(gz, -1.0, 1.0)) / kDegree;
    const double lon = std::atan2(gy, gx) / kDegree;
    return LatLng{lat, normalisedLongitude(lon)};
}

bool GlobeTextureLookup::matches(const GlobeProjection &view, QSize texture) const
{
    return m_texture == texture && m_viewport == view.viewport() && m_zoom == view.zoom() && m_radius == view.radius()
        && m_latitude == view.centre().latitude && m_pan == view.pan();
}

void GlobeTextureLookup::build(const GlobeProjection &view, QSize texture)
{
    m_viewport = view.viewport();
    m_zoom = view.zoom();
    m_radius = view.radius();
    m_latitude = view.centre().latitude;
    m_pan = view.pan();
    m_texture = texture;
    m_spans.clear();
    m_entries.clear();
    m_prefetch = false;
    const double radius = view.radius();
    if (radius <= 0 || texture.isEmpty() || m_viewport.isEmpty())
        return;
    const double cx = view.discCentre().x();
    const double cy = view.discCentre().y();
    const double lat = m_latitude * kDegree;
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    const int width = texture.width();
    const int height = texture.height();
    // As many bits below the point as the texture's size leaves free.
    const auto bitsFor = [](int n) {
        int bits = 0;
        while ((1LL << bits) < n)
            ++bits;
        return bits;
    };
    m_columnFraction = std::clamp(31 - bitsFor(height) - bitsFor(width), 0, 16);
    m_columnBits = bitsFor(width) + m_columnFraction;
    const double unit = double(1u << m_columnFraction);
    const double columnsPerRadian = width / (2 * kPi);
    const double rowsPerRadian = height / kPi;
    const int top = std::max(0, clampedRound<int>(std::floor(cy - radius)));
    const int bottom = std::min(m_viewport.height(), clampedRound<int>(std::ceil(cy + radius)) + 1);
    // Close in, a texel covers several pixels: a pixel within a quarter texel
    // of its neighbour's place shows the neighbour's texel, so such rows
    // sample every other pixel, and a row that close to one sampled above it
    // is a copy of it. Where the texture is dense every pixel is sampled.
    constexpr double kShare = 0.25;
    const auto apart = [width](double a, double b) {
        const double d = std::abs(a - b);
        return std::min(d, width - d);
    };
    std::vector<double> us, vs, sampledU, sampledV;
    int sampledSpan = -1;
    for (int row = top; row < bottom; ++row) {
        const double y = (cy - (row + 0.5)) / radius;
        if (y <= -1.0 || y >= 1.0)
            continue;
        const double half = std::sqrt(1.0 - y * y) * radius;
        const int x0 = std::max(0, clampedRound<int>(std::ceil(cx - half - 0.5)));
        const int x1 = std::min(m_viewport.width(), clampedRound<int>(std::floor(cx + half - 0.5)) + 1);
        if (x1 <= x0)
            continue;
        us.clear();
        vs.clear();
        for (int column = x0; column < x1; ++column) {
            const double x = ((column + 0.5) - cx) / radius;
            const double z = std::sqrt(std::max(0.0, 1.0 - x * x - y * y));
            // Back from the view to the globe, for a centre on longitude 0.
            const double sinPhi = y * cosLat + z * sinLat;
            const double lambda = std::atan2(x, z * cosLat - y * sinLat);
            const double phi = std::asin(std::clamp(sinPhi, -1.0, 1.0));
            us.push_back(std::clamp((lambda + kPi) * columnsPerRadian, 0.0, width - 1.0 / unit));
            vs.push_back((kPi / 2 - phi) * rowsPerRadian);
        }
        const int count = x1 - x0;
        if (sampledSpan >= 0) {
            const Span &above = m_spans[size_t(sampledSpan)];
            bool close = above.x0 == x0 && above.x1 == x1;
            for (int i = 0; close && i < count; ++i)
                close = apart(us[size_t(i)], sampledU[size_t(i)]) <= kShare
                    && std::abs(vs[size_t(i)] - sampledV[size_t(i)]) <= kShare;
            if (close) {
                m_spans.push_back({row, x0, x1, qsizetype(m_entries.size()), false, sampledSpan});
                continue;
            }
        }
        bool pairs = count > 1;
        for (int i = 0; pairs && i + 1 < count; i += 2)
            pairs = apart(us[size_t(i)], us[size_t(i) + 1]) <= kShare
                && std::abs(vs[size_t(i)] - vs[size_t(i) + 1]) <= kShare;
        sampledSpan = int(m_spans.size());
        sampledU = us;
        sampledV = vs;
        m_spans.push_back({row, x0, x1, qsizetype(m_entries.size()), pairs, -1});
        for (int i = 0; i < count; i += pairs ? 2 : 1) {
            const int v = std::clamp(int(vs[size_t(i)]), 0, height - 1);
            m_entries.push_back((quint32(v) << m_columnBits) | quint32(us[size_t(i)] * unit));
        }
    }
    // How much of the picture a frame reads, in cache lines: past what the
    // processor's nearer caches hold, the texels are asked for a run ahead.
    constexpr int kTexelsPerLine = 16;
    constexpr qsizetype kNearCacheBytes = 256 * 1024;
    std::vector<bool> read(size_t(width) * size_t(height) / kTexelsPerLine + 1);
    qsizetype lines = 0;
    const quint32 columnMask = (1u << m_columnBits) - 1;
    for (const Entry e : m_entries) {
        const size_t line
            = (size_t(e >> m_columnBits) * size_t(width) + ((e & columnMask) >> m_columnFraction)) / kTexelsPerLine;
        lines += !read[line];
        read[line] = true;
    }
    m_prefetch = lines * kTexelsPerLine * qsizetype(sizeof(quint32)) > kNearCacheBytes;
}

namespace {

using Entry = GlobeTextureLookup::Entry;
using Span = GlobeTextureLookup::Span;

// The texel a table entry names for a turn: the turn moves the column, and
// the column wraps around the picture by a mask where its width allows.
template <bool PowerOfTwo> struct TexelIndex
{
    quint32 shift = 0;
    quint32 columnMask = 0;
    quint32 wrap = 0;
    quint32 width = 0;
    int rowShift = 0;
    int fraction = 0;

    quint32 operator()(Entry e) const
    {
        if constexpr (PowerOfTwo) {
            // The row lands right above the column.
            return ((e >> rowShift) << (rowShift - fraction)) | (((e + shift) & columnMask) >> fraction);
        } else {
            quint32 column = (e & columnMask) + shift;
            column -= column >= wrap ? wrap : 0;
            return (e >> rowShift) * width + (column >> fraction);
        }
    }
};

#if defined(__SSE2__)
// The same for four entries at once, where the column wraps by a mask: the
// indices come out two to a 64-bit word, for the loads.
struct FourTexelIndices
{
    explicit FourTexelIndices(const TexelIndex<true> &index)
        : shift(_mm_set1_epi32(int(index.shift)))
        , columnMask(_mm_set1_epi32(int(index.columnMask)))
        , rowShift(_mm_cvtsi32_si128(index.rowShift))
        , rowUp(_mm_cvtsi32_si128(index.rowShift - index.fraction))
        , fraction(_mm_cvtsi32_si128(index.fraction))
    { }

    std::array<quint64, 2> operator()(const Entry *in) const
    {
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        const __m128i row = _mm_sll_epi32(_mm_srl_epi32(e, rowShift), rowUp);
        const __m128i column = _mm_srl_epi32(_mm_and_si128(_mm_add_epi32(e, shift), columnMask), fraction);
        const __m128i at = _mm_or_si128(row, column);
        return {quint64(_mm_cvtsi128_si64(at)), quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(at, at)))};
    }

    __m128i shift, columnMask, rowShift, rowUp, fraction;
};
#endif

#if defined(KESTROVANE_GATHER)
// Where the processor has gathers, eight texels a load: the indices of eight
// entries, and their texels in one instruction. Built for such processors
// only, and chosen while running.
bool g_gathersAllowed = true;

bool canGather()
{
    static const bool can = __builtin_cpu_supports("avx2");
    return can && g_gathersAllowed;
}

struct EightTexelIndices
{
    __m256i shift, columnMask;
    __m128i rowShift, rowUp, fraction;
};

__attribute__((target("avx2"))) inline __m256i eightIndices(const EightTexelIndices &k, const Entry *in)
{
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
    const __m256i row = _mm256_sll_epi32(_mm256_srl_epi32(e, k.rowShift), k.rowUp);
    const __m256i column = _mm256_srl_epi32(_mm256_and_si256(_mm256_add_epi32(e, k.shift), k.columnMask), k.fraction);
    return _mm256_or_si256(row, column);
}

// The whole steps of eight of a run, with the first ahead entries of the
// next run's texels asked for on the way; gives the steps done.
template <bool Pairs>
__attribute__((target("avx2"))) int gatherEights(const Entry *in, int steps, const Entry *next, int ahead,
    const quint32 *texels, const TexelIndex<true> &index, quint32 *out, int &asked)
{
    const EightTexelIndices k{_mm256_set1_epi32(int(index.shift)), _mm256_set1_epi32(int(index.columnMask)),
        _mm_cvtsi32_si128(index.rowShift), _mm_cvtsi32_si128(index.rowShift - index.fraction),
        _mm_cvtsi32_si128(index.fraction)};
    const auto *base = reinterpret_cast<const int *>(texels);
    int i = 0;
    for (; i + 8 <= steps; i += 8) {
        if (i + 8 <= ahead) {
            alignas(32) quint32 soon[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(soon), eightIndices(k, next + i));
            for (const quint32 at : soon)
                __builtin_prefetch(texels + at);
            asked = i + 8;
        }
        const __m256i t = _mm256_i32gather_epi32(base, eightIndices(k, in + i), 4);
        if constexpr (Pairs) {
            const __m256i low = _mm256_unpacklo_epi32(t, t); // 0 0 1 1 | 4 4 5 5
            const __m256i high = _mm256_unpackhi_epi32(t, t); // 2 2 3 3 | 6 6 7 7
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * i), _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i *>(out + 2 * i + 8), _mm256_permute2x128_si256(low, high, 0x31));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), t);
        }
    }
    return i;
}
#endif

// Entries of a run, one a pixel or one for each two.
int entryCount(const Span &span)
{
    const int count = span.x1 - span.x0;
    return span.pairs ? (count + 1) / 2 : count;
}

// One run's pixels from its entries (each entry for one pixel, or for two
// with Pairs), asking for the first ahead entries of the next run's texels on
// the way.
template <bool PowerOfTwo, bool Pairs>
void sampleRun(const Entry *in, int count, const Entry *next, int ahead, const quint32 *texels,
    const TexelIndex<PowerOfTwo> &index, quint32 *out)
{
    // Whole steps: a pixel each, or two.
    const int steps = Pairs ? count / 2 : count;
    int i = 0;
    int asked = 0;
#if defined(KESTROVANE_GATHER)
    if constexpr (PowerOfTwo) {
        if (canGather())
            i = gatherEights<Pairs>(in, steps, next, ahead, texels, index, out, asked);
    }
#endif
#if defined(__SSE2__)
    if constexpr (PowerOfTwo) {
        const FourTexelIndices four(index);
        for (; i + 4 <= steps; i += 4) {
            if (i + 4 <= ahead) {
                for (const quint64 pair : four(next + i)) {
                    __builtin_prefetch(texels + quint32(pair));
                    __builtin_prefetch(texels + (pair >> 32));
                }
                asked = i + 4;
            }
            const auto [low, high] = four(in + i);
            const __m128i a = _mm_unpacklo_epi32(
                _mm_cvtsi32_si128(int(texels[quint32(low)])), _mm_cvtsi32_si128(int(texels[low >> 32])));
            const __m128i b = _mm_unpacklo_epi32(
                _mm_cvtsi32_si128(int(texels[quint32(high)])), _mm_cvtsi32_si128(int(texels[high >> 32])));
            if constexpr (Pairs) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * i), _mm_unpacklo_epi32(a, a));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * i + 4), _mm_unpacklo_epi32(b, b));
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi64(a, b));
            }
        }
    }
#endif
    for (; i < steps; ++i) {
        if (i < ahead) {
            __builtin_prefetch(texels + index(next[i]));
            asked = i + 1;
        }
        const quint32 texel = texels[index(in[i])];
        if constexpr (Pairs) {
            out[2 * i] = texel;
            out[2 * i + 1] = texel;
        } else {
            out[i] = texel;
        }
    }
    if (Pairs && count % 2)
        out[count - 1] = texels[index(in[steps])];
    for (; asked < ahead; ++asked)
        __builtin_prefetch(texels + index(next[asked]));
}

template <bool PowerOfTwo>
void sampleSpans(const std::vector<Span> &spans, const Entry *entries, const quint32 *texels,
    const TexelIndex<PowerOfTwo> &index, bool prefetch, quint32 *dest, qsizetype stride)
{
    size_t ahead = 0;
    for (size_t k = 0; k < spans.size(); ++k) {
        const Span &span = spans[k];
        quint32 *out = dest + span.y * stride + span.x0;
        const int count = span.x1 - span.x0;
        if (span.copyOf >= 0) {
            const Span &source = spans[size_t(span.copyOf)];
            std::copy_n(dest + source.y * stride + source.x0, count, out);
            continue;
        }
        // A row of the view crosses many rows of the picture, a walk the
        // processor cannot foresee: where a frame reads more of the picture
        // than its caches hold, the texels of the next sampled run are asked
        // for while this run is written, so they come from memory in the
        // shadow of this run's work instead of one by one.
        ahead = std::max(ahead, k + 1);
        while (prefetch && ahead < spans.size() && spans[ahead].copyOf >= 0)
            ++ahead;
        const Entry *next = prefetch && ahead < spans.size() ? entries + spans[ahead].first : nullptr;
        const int nextCount = next ? entryCount(spans[ahead]) : 0;
        const Entry *in = entries + span.first;
        if (span.pairs)
            sampleRun<PowerOfTwo, true>(in, count, next, nextCount, texels, index, out);
        else
            sampleRun<PowerOfTwo, false>(in, count, next, nextCount, texels, index, out);
    }
}

} // namespace

void GlobeTextureLookup::allowGathers(bool allowed)
{
#if defined(KESTROVANE_GATHER)
    g_gathersAllowed = allowed;
#else
    Q_UNUSED(allowed);
#endif
}

quint32 GlobeTextureLookup::columnShift(double longitude) const
{
    const int width = m_texture.width();
    if (width <= 0)
        return 0;
    const quint32 wrap = quint32(width) << m_columnFraction;
    double turn = std::fmod(longitude, 360.0);
    if (turn < 0)
        turn += 360.0;
    return std::min(clampedRound<quint32>(std::floor(turn / 360.0 * width * double(1u << m_columnFraction))), wrap - 1);
}

void GlobeTextureLookup::sample(const quint32 *texels, double longitude, quint32 *dest, qsizetype stride) const
{
    const int width = m_texture.width();
    if (width <= 0)
        return;
    const int fraction = m_columnFraction;
    const quint32 wrap = quint32(width) << fraction;
    const quint32 shift = columnShift(longitude);
    const quint32 columnMask = (1u << m_columnBits) - 1;
    if ((width & (width - 1)) == 0) {
        const TexelIndex<true> index{shift, columnMask, wrap, quint32(width), m_columnBits, fraction};
        sampleSpans(m_spans, m_entries.data(), texels, index, m_prefetch, dest, stride);
    } else {
        const TexelIndex<false> index{shift, columnMask, wrap, quint32(width), m_columnBits, fraction};
        sampleSpans(m_spans, m_entries.data(), texels, index, m_prefetch, dest, stride);
    }
}
