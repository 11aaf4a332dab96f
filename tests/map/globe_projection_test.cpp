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
