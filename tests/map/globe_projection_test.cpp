#include "map/globe_projection.h"

#include <QRectF>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

// Every place on the near side comes back to the same pixel through the
// place under it, from the smallest globe to the closest one, off-centre and
// panned.
TEST(GlobeProjection, PlacesRoundTripWithinHalfAPixel)
{
    const struct
    {
        double zoom;
        LatLng centre;
        QPointF pan;
    } views[] = {
        {-1.2, {0, 0}, {}},
        {0, {52, 4}, {}},
        {0, {-33.9, 151.2}, {40, -25}},
        {2.6, {52, 4}, {}},
        {2.6, {-70, -179.5}, {}},
    };
    const QSize size(1280, 800);
    for (const auto &v : views) {
        const GlobeProjection view(size, v.zoom, v.centre, v.pan);
        int checked = 0;
        for (double lat = -88; lat <= 88; lat += 2.5) {
            for (double lon = -180; lon < 180; lon += 2.5) {
                const GlobeScreenPoint at = view.project(LatLng{lat, lon});
                // Skip the rim, where a pixel spans whole degrees, and what lies off screen.
                if (at.depth < 0.05 || !QRectF(0, 0, size.width(), size.height()).contains(at.point))
                    continue;
                const auto back = view.unproject(at.point);
                ASSERT_TRUE(back) << v.zoom << " " << lat << " " << lon;
                EXPECT_LT(distance(view.project(*back).point, at.point), 0.5) << v.zoom << " " << lat << " " << lon;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0) << v.zoom;
        // And from pixels: every pixel of the disc names a place that lands on it.
        for (int y = 0; y < size.height(); y += 37) {
            for (int x = 0; x < size.width(); x += 41) {
                const QPointF pixel(x + 0.5, y + 0.5);
                const auto place = view.unproject(pixel);
                if (!place)
                    continue;
                const GlobeScreenPoint at = view.project(*place);
                EXPECT_GE(at.depth, -1e-9);
                EXPECT_LT(distance(at.point, pixel), 0.5) << v.zoom << " " << x << " " << y;
            }
        }
    }
}

TEST(GlobeProjection, CentreIsMiddleAndAntipodeIsBehind)
{
    const GlobeProjection view(QSize(800, 600), 0, LatLng{52, 4}, QPointF(10, 20));
    const GlobeScreenPoint centre = view.project(LatLng{52, 4});
    EXPECT_LT(distance(centre.point, QPointF(410, 320)), 1e-9);
    EXPECT_NEAR(centre.depth, 1, 1e-12);
    EXPECT_NEAR(view.radius(), 0.38 * 600, 1e-9);
    EXPECT_NEAR(view.project(LatLng{-52, -176}).depth, -1, 1e-12);
    // North is up, east is right.
    EXPECT_LT(view.project(LatLng{60, 4}).point.y(), centre.point.y());
    EXPECT_GT(view.project(LatLng{52, 14}).point.x(), centre.point.x());
    // A point off the disc names no place.
    EXPECT_FALSE(view.unproject(QPointF(410 + view.radius() + 1, 320)));
    // Each zoom step doubles the globe.
    EXPECT_NEAR(GlobeProjection(QSize(800, 600), 1, {}).radius(), 2 * view.radius(), 1e-9);
}

// The table agrees with the projection: every disc pixel shows the texel of
// the place under it, for any turn east or west, and nothing outside the disc
// is written.
TEST(GlobeTextureLookup, SamplesTheTexelOfThePlaceUnderEachPixel)
{
    // A texture that names its own texels.
    const QSize texture(256, 128);
    std::vector<quint32> texels(size_t(texture.width() * texture.height()));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = quint32(i) + 1;
    const QSize size(320, 200);
    const struct
    {
        double zoom;
        LatLng centre;
    } views[] = {{-1.2, {0, 0}}, {0, {40, -73.5}}, {0, {-60, 170}}, {2.6, {10, 100}}};
    for (const auto &v : views) {
        const GlobeProjection view(size, v.zoom, v.centre);
        GlobeTextureLookup lookup;
        lookup.build(view, texture);
        EXPECT_TRUE(lookup.matches(view, texture));
        EXPECT_FALSE(lookup.matches(GlobeProjection(size, v.zoom + 0.01, v.centre), texture));
        // Turning east or west keeps the table.
        EXPECT_TRUE(
            lookup.matches(GlobeProjection(size, v.zoom, {v.centre.latitude, v.centre.longitude + 33}), texture));
        std::vector<quint32> frame(size_t(size.width() * size.height()), 0);
        lookup.sample(texels.data(), v.centre.longitude, frame.data(), size.width());
        int mismatches = 0;
        int inside = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const quint32 got = frame[size_t(y * size.width() + x)];
                const auto place = view.unproject(QPointF(x + 0.5, y + 0.5));
                if (!place) {
                    // The rim's pixels may go either way; beyond it nothing is written.
                    const double r = std::hypot(x + 0.5 - view.discCentre().x(), y + 0.5 - view.discCentre().y());
                    if (r > view.radius() + 1) {
                        EXPECT_EQ(got, 0u) << x << " " << y;
                    }
                    continue;
                }
                ++inside;
                const int column = std::clamp(int((place->longitude + 180) / 360 * texture.width()), 0, 255);
                const int row = std::clamp(int((90 - place->latitude) / 180 * texture.height()), 0, 127);
                const quint32 want = quint32(row * texture.width() + column) + 1;
                // A place on a texel's edge may round to its neighbour.
                const int gotColumn = int((got - 1) % 256), gotRow = int((got - 1) / 256);
                const int dc = std::min(std::abs(gotColumn - column), 256 - std::abs(gotColumn - column));
                if (got != want && (dc > 1 || std::abs(gotRow - row) > 1))
                    ++mismatches;
            }
        }
        EXPECT_GT(inside, 1000) << v.zoom;
        EXPECT_EQ(mismatches, 0) << v.zoom;
    }
}

// The frame written by the table is the one a plain walk over every pixel
// gives, texel by texel: for textures whose width wraps by a mask and by a
// subtraction, for runs sampled pixel by pixel, in pairs and copied from the
// row above, with and without the texels asked for ahead, at any turn; with
// the processor's gathers and without them.
class GlobeTextureLookupPaths : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { GlobeTextureLookup::allowGathers(GetParam()); }
    void TearDown() override { GlobeTextureLookup::allowGathers(true); }
};

TEST_P(GlobeTextureLookupPaths, FrameEqualsThePlainWalkOverEveryPixel)
{
    const struct
    {
        QSize size;
        QSize texture;
        double zoom;
        LatLng centre;
        QPointF pan;
    } views[] = {
        {{320, 200}, {256, 128}, -1.2, {0, 0}, {}},
        {{320, 200}, {256, 128}, 0, {35, 10}, {}},
        {{321, 203}, {300, 150}, 0, {-60, 170}, {12, -7}},
        {{320, 200}, {256, 128}, 2.6, {10, 100}, {}},
        {{320, 200}, {300, 150}, 2.6, {-20, -45}, {}},
        {{321, 203}, {300, 150}, 1.3, {70, 0}, {-40, 20}},
        {{320, 200}, {1024, 512}, 0, {20, 10}, {}},
        {{320, 200}, {1000, 500}, -0.5, {-5, 60}, {}},
        // Close to the pole on a large view: runs in pairs with texels asked ahead.
        {{1280, 800}, {1024, 512}, 2.0, {75, 0}, {}},
    };
    bool sawPairs = false, sawCopies = false, sawPrefetch = false, sawPlain = false, sawPairsAhead = false;
    for (const auto &v : views) {
        std::vector<quint32> texels(size_t(v.texture.width() * v.texture.height()));
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = quint32(i) * 2654435761u;
        const QSize size = v.size;
        const GlobeProjection view(size, v.zoom, v.centre, v.pan);
        GlobeTextureLookup lookup;
        lookup.build(view, v.texture);
        (lookup.prefetches() ? sawPrefetch : sawPlain) = true;
        const auto &spans = lookup.spans();
        const auto &entries = lookup.entries();
        const quint64 wrap = quint64(v.texture.width()) << lookup.columnFraction();
        const quint32 columnMask = (1u << lookup.columnBits()) - 1;
        // Also the turn that brings the first column of the middle run right
        // onto the picture's wrap.
        const quint32 middle = entries[size_t(spans[spans.size() / 2].first)];
        const double onWrap = (double(wrap - (middle & columnMask)) + 0.5) * 360.0 / double(wrap);
        for (const double longitude : {v.centre.longitude, -180.0, -0.01, 89.7, 179.999, 541.25, -725.5, onWrap}) {
            // A margin past the view's last row catches a write beyond it.
            const qsizetype stride = size.width() + 3;
            std::vector<quint32> frame(size_t(stride * (size.height() + 1)), 0);
            std::vector<quint32> plain = frame;
            lookup.sample(texels.data(), longitude, frame.data(), stride);
            const quint64 shift = lookup.columnShift(longitude);
            ASSERT_LT(shift, wrap);
            for (const auto &span : spans) {
                const auto &source = span.copyOf >= 0 ? spans[size_t(span.copyOf)] : span;
                sawPairs |= source.pairs;
                sawPairsAhead |= source.pairs && lookup.prefetches();
                sawCopies |= span.copyOf >= 0;
                for (int x = span.x0; x < span.x1; ++x) {
                    const int i = x - span.x0;
                    const quint32 e = entries[size_t(source.first + (source.pairs ? i / 2 : i))];
                    const quint64 column = (((e & columnMask) + shift) % wrap) >> lookup.columnFraction();
                    const quint64 row = e >> lookup.columnBits();
                    plain[size_t(span.y * stride + x)] = texels[size_t(row * quint64(v.texture.width()) + column)];
                }
            }
            EXPECT_TRUE(frame == plain) << v.texture.width() << " " << v.zoom << " " << longitude;
        }
    }
    EXPECT_TRUE(sawPairs && sawCopies && sawPrefetch && sawPlain && sawPairsAhead);
}
INSTANTIATE_TEST_SUITE_P(GathersAndPlain, GlobeTextureLookupPaths, testing::Bool());
