// The time-zone strip on screen: the map's painter (bands, meridian, marker,
// nothing on an empty box), the strip's lines against a device clock the test
// sets, the device position deciding the "you" line, and a missing picture of
// the Earth.

#include "features/site/site_timezone.h"

#include "data/location_source.h"
#include "l10n/ui_copy.h"
#include "support/ui_test.h"
#include "theme/velko_surfaces.h"

#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Stands in for the device's position. Without a value it reports itself as unavailable and yields
// no position, which leaves the strip with only the device's offset to go by.
class FixedLocation : public LocationSource
{
public:
    explicit FixedLocation(std::optional<DeviceLocation> position)
        : m_position(position)
    { }
    QCoro::Task<bool> isAvailable() override { co_return m_position.has_value(); }
    QCoro::Task<std::optional<DeviceLocation>> current() override { co_return m_position; }

private:
    std::optional<DeviceLocation> m_position;
};

class SiteTimezoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        // The factory and the clock source are shared by the whole process, so the factory is kept
        // here and put back in TearDown().
        savedFactory = locationSourceFactory();
        // By default there is no position; a test that needs one sets its own factory before it
        // builds the strip.
        locationSourceFactory() = [] { return std::make_shared<FixedLocation>(std::nullopt); };
        setDevice(QDate(2026, 7, 15), 120);
    }
    void TearDown() override
    {
        locationSourceFactory() = savedFactory;
        deviceNowSource() = nullptr;
    }

    // Fixes the device clock at 10:00 on the given date. The offset is part of the time itself, so
    // the zone of the machine running the tests plays no role: 120 minutes become 7200 seconds,
    // UTC+02:00.
    static void setDevice(QDate date, int offsetMinutes)
    {
        deviceNowSource()
            = [date, offsetMinutes] { return QDateTime(date, QTime(10, 0), Qt::OffsetFromUTC, offsetMinutes * 60); };
    }

    // Builds and shows a strip with the factory and clock that are set at that moment, so both are
    // set first. An earth that is not passed is a null image.
    std::unique_ptr<SiteTimezoneStrip> strip(
        const QStringList &zones, double latitude, double longitude, const QString &code, QImage earth = {})
    {
        auto made
            = std::make_unique<SiteTimezoneStrip>(zones, latitude, longitude, std::nullopt, code, std::move(earth));
        made->resize(480, 240);
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }

    // A label that is not found gives an empty string, which fails a comparison with the expected
    // line instead of crashing.
    static QString text(const QWidget *strip, const char *key)
    {
        const auto *label = strip->findChild<QLabel *>(QString::fromLatin1(key));
        return label ? label->text() : QString();
    }

    static int shownLegendItems(const QWidget *strip)
    {
        int shown = 0;
        // isVisibleTo() asks whether the dot would show if the strip does, so a dot hidden by the
        // strip is left out whatever the state of the window.
        for (const TimezoneLegendDot *dot : strip->findChildren<TimezoneLegendDot *>())
            shown += dot->isVisibleTo(strip);
        return shown;
    }

    std::function<std::shared_ptr<LocationSource>()> savedFactory;
};

QImage painted(const TimezoneMapPainter &painter, QSize size, QSizeF paintSize = {})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so the alpha of a pixel is exactly what the painter added and 0
    // means untouched.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // A default QSizeF is invalid and falls back to the image's size. A size of 0 by 140 is valid
    // though empty, so it reaches the painter as given.
    painter.paint(p, paintSize.isValid() ? paintSize : QSizeF(size));
    p.end();
    return image;
}

// The tolerance takes up the rounding of semi-transparent colours in a premultiplied image; the
// marks use a wider one because their edges blend with what lies beneath.
bool nearColour(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QColor at(const QImage &image, double x, int y)
{
    // A longitude at the far east edge can map to the image's width, one past the last column, so
    // x is held within the image.
    return image.pixelColor(std::clamp(int(x), 0, image.width() - 1), y);
}

TEST_F(SiteTimezoneTest, ThePainterTintsTheBandsAndPlacesTheMarks)
{
    const QColor teal(0xFF14B8A6);
    const QColor amber(0xFFE8B86D);
    // Both edges of the map and its centre. siteOffset stays 0 throughout, so the band has to
    // follow the longitude and not the offset.
    for (const double longitude : {-180.0, 0.0, 179.9}) {
        TimezoneMapPainter painter;
        painter.siteLongitude = longitude;
        painter.siteLatitude = 30;
        painter.deviceOffset = UtcOffset(540); // no position: the offset's central longitude, 135°
        painter.siteOffset = UtcOffset(0);
        painter.labelColor = Qt::gray;
        painter.showYou = true;
        const QImage image = painted(painter, {240, 140});
        const int siteBand = timezoneSolarBand(longitude);
        // 24 bands over 240 pixels are 10 pixels each: longitude 0 lies in band 12, whose middle
        // is x = 125.
        const double bandMiddle = siteBand * 10 + 5;
        // The site's band in teal at 36 %, the diver's in amber at 32 %, odd bands darker.
        QColor siteTint = teal;
        siteTint.setAlphaF(0.36f);
        EXPECT_TRUE(nearColour(at(image, bandMiddle, 110), siteTint)) << longitude;
        QColor youTint = amber;
        youTint.setAlphaF(0.32f);
        // 135° lies in band 21, which starts at x = 210 where the meridian is drawn. The sample is
        // taken 7 pixels in to stay clear of that line.
        EXPECT_TRUE(nearColour(at(image, 21 * 10 + 7, 110), youTint)) << longitude;
        // Band 14 is even and belongs to neither, so it stays untouched; band 15 is odd and gets
        // only the darkening, about a tenth of 255.
        EXPECT_EQ(at(image, 14 * 10 + 5, 110).alpha(), 0) << longitude;
        EXPECT_NEAR(at(image, 15 * 10 + 5, 110).alpha(), 26, 2) << longitude;
        // The marker at the site's position, in full teal.
        const double x = timezoneLonToX(longitude, 240);
        EXPECT_TRUE(nearColour(at(image, x, int(timezoneLatToY(30, 140))), teal, 8)) << longitude;
        // The diver's meridian at 135°.
        EXPECT_TRUE(nearColour(at(image, timezoneLonToX(135, 240), 50), amber, 8)) << longitude;
    }

    // Site and diver in one band: the blend at 48 %.
    TimezoneMapPainter same;
    // 4° and 12° both fall between 0° and 15°, which is band 12, pixels 120 to 130.
    same.siteLongitude = 4;
    same.deviceLongitude = 12;
    same.labelColor = Qt::gray;
    // The offsets are equal, so it is the 8° between the two that makes the line show.
    same.showYou = timezoneShowYouLine(same.deviceLongitude, UtcOffset(60), UtcOffset(60), 4);
    ASSERT_TRUE(same.showYou);
    QColor blend = lerpColor(same.siteColor, same.deviceColor, 0.35);
    blend.setAlphaF(0.48f);
    EXPECT_TRUE(nearColour(same.bandColor(12).value(), blend, 1));
    EXPECT_TRUE(nearColour(at(painted(same, {240, 140}), 125, 110), blend));

    // Without "you" only the site's band is tinted, and no meridian is drawn.
    TimezoneMapPainter alone = same;
    alone.showYou = false;
    alone.deviceLongitude = 100;
    for (int band = 0; band < 24; ++band) {
        const std::optional<QColor> fill = alone.bandColor(band);
        if (band == 12)
            EXPECT_TRUE(fill && fill->green() == alone.siteColor.green());
        else
            EXPECT_TRUE(!fill || fill->rgb() == QColor(Qt::black).rgb()) << band;
    }
    // 100° lies in band 18, an even one without darkening, so a visible pixel here could only be
    // the meridian.
    EXPECT_EQ(at(painted(alone, {240, 140}), timezoneLonToX(100, 240), 50).alpha(), 0);

    // Nothing at all on an empty box.
    const QImage empty = painted(same, {20, 20}, QSizeF(0, 140));
    for (int y = 0; y < empty.height(); ++y) {
        for (int x = 0; x < empty.width(); ++x)
            ASSERT_EQ(empty.pixelColor(x, y).alpha(), 0);
    }
    EXPECT_FALSE(same.shouldRepaint(same));
    TimezoneMapPainter moved = same;
    // A change in the device's latitude alone is enough to ask for a repaint.
    moved.deviceLatitude = 3;
    EXPECT_TRUE(moved.shouldRepaint(same));
}

TEST_F(SiteTimezoneTest, TheLinesCompareTheSiteWithTheDevice)
{
    // A site at UTC+09:00 seen from a device at UTC+02:00.
    auto far = strip({QStringLiteral("UTC+09:00")}, 35.0, 139.0, QStringLiteral("JP"));
    EXPECT_EQ(
        text(far.get(), "site-detail-timezone-label"), QStringLiteral("UTC+09:00  ·  7 hours later than your time"));
    EXPECT_EQ(text(far.get(), "site-detail-timezone-both"), QStringLiteral("Site: UTC+09:00   ·   You: UTC+02:00"));
    EXPECT_TRUE(far->showsYou());
    EXPECT_EQ(shownLegendItems(far.get()), 2);

    // India's half hour, from a device at UTC+01:00 in winter.
    setDevice(QDate(2026, 1, 15), 60);
    // 5:30 minus 1:00 is four and a half hours, written with a decimal comma in the English copy
    // too.
    auto half = strip({QStringLiteral("UTC+05:30")}, 12.0, 77.0, QStringLiteral("IN"));
    EXPECT_EQ(
        text(half.get(), "site-detail-timezone-label"), QStringLiteral("UTC+05:30  ·  4,5 hours later than your time"));

    // The same civil time: no "you" line.
    auto same = strip({QStringLiteral("UTC+01:00")}, 52.0, 4.9, QStringLiteral("NL"));
    EXPECT_EQ(text(same.get(), "site-detail-timezone-label"), QStringLiteral("UTC+01:00  ·  Same time as you"));
    EXPECT_FALSE(same->showsYou());
    EXPECT_EQ(shownLegendItems(same.get()), 1);
}

TEST_F(SiteTimezoneTest, WithADevicePositionTheDistanceDecides)
{
    // 3° from the site, though the offsets differ: no "you" line.
    setDevice(QDate(2026, 1, 15), 540);
    locationSourceFactory() = [] { return std::make_shared<FixedLocation>(DeviceLocation{50.0, 8.0}); };
    auto near = strip({QStringLiteral("UTC+01:00")}, 52.0, 5.0, QStringLiteral("NL"));
    // The position comes from a coroutine. Waiting for it keeps the checks below from reading a
    // state that still rests on the offsets.
    ASSERT_TRUE(waitUntil([&] { return near->deviceLongitude().has_value(); }));
    EXPECT_FALSE(near->showsYou());
    EXPECT_EQ(shownLegendItems(near.get()), 1);
    EXPECT_EQ(near->map().mapPainter().deviceLongitude, 8.0);

    // 20° away at the same offset: the diver's band and meridian show.
    setDevice(QDate(2026, 1, 15), 60);
    locationSourceFactory() = [] { return std::make_shared<FixedLocation>(DeviceLocation{50.0, 25.0}); };
    auto away = strip({QStringLiteral("UTC+01:00")}, 52.0, 5.0, QStringLiteral("NL"));
    // Equal offsets alone give no "you" line, so its appearance shows that the position has
    // arrived and was used.
    ASSERT_TRUE(waitUntil([&] { return away->showsYou(); }));
    EXPECT_EQ(shownLegendItems(away.get()), 2);
    // The position decides only about the line on the map; the words still compare the two
    // offsets.
    EXPECT_EQ(text(away.get(), "site-detail-timezone-label"), QStringLiteral("UTC+01:00  ·  Same time as you"));
}

TEST_F(SiteTimezoneTest, AMissingPictureOfTheEarthDrawsTheRest)
{
    auto bare = strip({QStringLiteral("UTC")}, 0.0, 0.0, QStringLiteral("GH"));
    auto earth
        = strip({QStringLiteral("UTC")}, 0.0, 0.0, QStringLiteral("GH"), QImage(QSize(64, 32), QImage::Format_RGB32));
    const auto *bareMap = bare->findChild<QWidget *>(QStringLiteral("site-detail-timezone-map"));
    ASSERT_TRUE(bareMap);
    ASSERT_TRUE(bare->findChild<QWidget *>(QStringLiteral("site-detail-timezone-world")));
    // grab() is not const, hence the cast; the test itself only reads the picture.
    const QImage shot = const_cast<QWidget *>(bareMap)->grab().toImage();
    EXPECT_EQ(shot.height(), 140);
    // The chip fill shows through an even band, the site's band is tinted teal.
    const int bandWidth = shot.width() / 24;
    const QColor even = shot.pixelColor(bandWidth * 2 + bandWidth / 2, 30);
    const QColor site = shot.pixelColor(bandWidth * 12 + bandWidth / 2, 30);
    EXPECT_NE(even, site);
    EXPECT_GT(site.green(), site.red());
    // SetUp() put the device at UTC+02:00, so a site at UTC is two hours earlier, and the plain
    // zone name is written out as UTC+00:00.
    EXPECT_EQ(
        text(bare.get(), "site-detail-timezone-label"), QStringLiteral("UTC+00:00  ·  2 hours earlier than your time"));
    EXPECT_EQ(text(earth.get(), "site-detail-timezone-label"), text(bare.get(), "site-detail-timezone-label"));
}

} // namespace
