// Site cells and compact pins as a diver sees them: the picked cell's glow
// over time (on a FakeClock), the count badge, the fallback without a photo,
// the golden ring of the wish list and what a screen reader says; the
// compact pin's choice between bytes, address and icon.

#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "theme/material_icons.h"
#include "widgets/compact_globe_pin.h"
#include "widgets/map_pins.h"
#include "widgets/site_cell.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr QRgb kOwn = 0xFF14B8A6;

// The label is built from the id and the dive count is fixed at 2; expected texts further down,
// such as "Reef single, Own dive, 2 dives", depend on both. Tests change other fields through
// edit().
GlobeMarker marker(const char *id, const char *layer = "own")
{
    GlobeMarkerFields m;
    m.siteId = QString::fromLatin1(id);
    m.layer = QString::fromLatin1(layer);
    m.position = {12.15, -68.27};
    m.label = QStringLiteral("Reef ") + m.siteId;
    m.diveCount = 2;
    return m;
}

QImage painted(const SiteCell &cell, double glow = 0)
{
    QImage image(SiteCell::side, SiteCell::side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    cell.paint(painter, QPointF(0, 0), nullptr, glow);
    return image;
}

// Compares channel by channel and leaves alpha out, so a fully transparent pixel counts as black.
// With the default slack a red of 0x14 matches 0x1A but not 0x1B.
bool near(QRgb a, QRgb b, int slack = 6)
{
    return std::abs(qRed(a) - qRed(b)) <= slack && std::abs(qGreen(a) - qGreen(b)) <= slack
        && std::abs(qBlue(a) - qBlue(b)) <= slack;
}

} // namespace

class SiteCellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        // Puts the middle of the view at (300, 200), where show() places the first marker and
        // where the pin test taps.
        pins.resize(600, 400);
    }

    // Shows the markers around their own place, the first one picked or not.
    void show(QList<GlobeMarker> markers, bool pickFirst)
    {
        const std::optional<QString> picked = pickFirst ? std::optional(markers.front()->siteId) : std::nullopt;
        pins.setView(markers.front()->position, 12, markers, picked, {});
    }

    // Declared before pins, which is built with it and goes on reading it: members are built in
    // this order and destroyed in reverse.
    FakeClock clock;
    MapPins pins{[](const QString &) { return QColor::fromRgba(kOwn); }, clock};
};

TEST_F(SiteCellTest, ThePickedCellPulsesThenRestsAndStopsAtOnceWhenLetGo)
{
    const struct
    {
        const char *what;
        bool animations;
        std::chrono::milliseconds selectedFor;
        bool deselect;
        double glow;
        bool running;
    } cases[] = {
        {"let go within the pulse", true, 3000ms, true, 0, false},
        {"still pulsing", true, 700ms, false, 0.5, true},
        {"stays picked", true, 9000ms, false, SiteCell::restGlow, false},
        {"animations off", false, 0ms, false, SiteCell::restGlow, false},
    };
    for (const auto &c : cases) {
        // An unpicked marker with another id ends the pick left by the case before, so
        // klein-bonaire counts as newly picked and starts a pulse of its own.
        show({marker("none-picked")}, false);
        // Set before the pick, because the check right after the pick expects the pulse to run
        // just when animations are on.
        pins.setAnimationsEnabled(c.animations);
        show({marker("klein-bonaire")}, true);
        ASSERT_TRUE(pins.cells().front().cell.selected()) << c.what;
        EXPECT_EQ(pins.pulse().running(), c.animations) << c.what;
        // Fake time, so nothing waits and the level is exact: 700 ms in, the glow stands at 0.5
        // and still moves, while by 9000 ms it has settled at restGlow.
        clock.advance(c.selectedFor);
        if (c.deselect)
            show({marker("klein-bonaire")}, false);
        // The clock does not advance between letting go and this check, so the glow has to drop to
        // 0 at once instead of fading.
        EXPECT_NEAR(pins.pulse().level(), c.glow, 1e-9) << c.what;
        EXPECT_EQ(pins.pulse().running(), c.running) << c.what;
    }

    // The glow swells with the pulse: wider and brighter at its height.
    pins.setAnimationsEnabled(true);
    const SiteCell picked(marker("p"), QColor::fromRgba(kOwn), true, false, false);
    const QImage rest = painted(picked, 0);
    const QImage high = painted(picked, 1);
    // A point 46 px right of the centre on the middle row. The image starts out transparent, so a
    // higher alpha here means a stronger glow.
    const QPoint edge(SiteCell::side / 2 + 46, SiteCell::side / 2);
    EXPECT_GT(qAlpha(high.pixel(edge)), qAlpha(rest.pixel(edge)));
}

TEST_F(SiteCellTest, BadgeOnlyForClustersFallbackWithoutAPhotoAndTheWishListRing)
{
    GlobeMarker single = marker("single");
    GlobeMarker cluster = marker("cluster");
    // The badge follows this count and not diveCount: the single marker has two dives and still
    // shows none.
    cluster.edit().clustered = 12;
    GlobeMarker horizon = marker("wish", "horizon");
    horizon.edit().photoUrl = QStringLiteral("https://photos.example/wish.jpg");

    const SiteCell one(single, QColor::fromRgba(kOwn), false, false, false);
    const SiteCell many(cluster, QColor::fromRgba(kOwn), false, false, false);
    const SiteCell wish(horizon, QColor::fromRgba(0xFFE8B86D), false, false, false);

    EXPECT_FALSE(one.showsBadge());
    EXPECT_TRUE(many.showsBadge());
    // The badge: the layer's colour 18 px inside the square's corner, 20 high.
    const QRectF badge = many.badgeRect();
    EXPECT_EQ(badge.right(), SiteCell::side - SiteCell::badgeInset);
    EXPECT_EQ(badge.bottom(), SiteCell::side - SiteCell::badgeInset);
    EXPECT_EQ(badge.height(), 20);
    const QImage withBadge = painted(many);
    EXPECT_TRUE(near(withBadge.pixel(QPoint(int(badge.left()) + 3, int(badge.center().y()))), kOwn));
    const QImage withoutBadge = painted(one);
    // The same point on a cell without a badge must differ, or the check above could pass on teal
    // that belongs to something else.
    EXPECT_FALSE(near(withoutBadge.pixel(QPoint(int(badge.left()) + 3, int(badge.center().y()))), kOwn));

    // No photo: the key ends in "none" and the dark ground shows.
    EXPECT_EQ(one.key(), QStringLiteral("site-cell-single-none"));
    const QPoint ground(SiteCell::side / 2 - SiteCell::photoDiameter / 2 + 4, SiteCell::side / 2);
    EXPECT_TRUE(near(withoutBadge.pixel(ground), SiteCell::fallbackGround));
    EXPECT_EQ(wish.key(), QStringLiteral("site-cell-wish-https://photos.example/wish.jpg"));

    // The wish-list layer rings gold without the flag; a picked one lighter.
    EXPECT_EQ(wish.ringColour(), QColor::fromRgba(SiteCell::wishColour));
    EXPECT_EQ(wish.ringKey(), QStringLiteral("site-cell-horizon-ring"));
    EXPECT_EQ(wish.ringWidthNow(), SiteCell::wishRingWidth);
    // The invalid QColor passed as the layer colour shows that the wish ring does not depend on
    // it.
    EXPECT_EQ(
        SiteCell(horizon, QColor(), true, false, false).ringColour(), QColor::fromRgba(SiteCell::wishSelectedColour));
    EXPECT_EQ(one.ringColour(), QColor::fromRgba(SiteCell::plainRing));
    EXPECT_EQ(one.ringKey(), QStringLiteral("site-cell-plain-ring"));
    EXPECT_EQ(one.diameter(), SiteCell::photoDiameter);
    EXPECT_EQ(SiteCell(single, QColor(), false, true, false).diameter(), SiteCell::photoDiameterEmphasised);

    // What it says: the name, the layer and the dives, in the bound language.
    EXPECT_EQ(one.toolTip(), QStringLiteral("Reef single · Own dive"));
    EXPECT_EQ(one.accessibleText(), QStringLiteral("Reef single, Own dive, 2 dives"));
    UiCopy::bind(QStringLiteral("de"));
    // The same cell object answers in German after the new binding, so its text has to be looked
    // up at the call and not kept from construction.
    EXPECT_EQ(one.accessibleText(), QStringLiteral("Reef single, Eigener Tauchgang, 2 Tauchgänge"));
    // The binding is shared by the whole process, so a later test that binds nothing itself would
    // otherwise run in German.
    UiCopy::bind(QStringLiteral("en"));
}

TEST_F(SiteCellTest, PinsAreTakenByTheirRingTheTopmostFirst)
{
    GlobeMarker under = marker("under");
    GlobeMarker over = marker("over");
    // Both markers share one position and land on the same pixel; the later one in the list lies
    // on top and must take the tap.
    show({under, over}, false);
    ASSERT_EQ(pins.cells().size(), 2u);
    const QPointF middle(300, 200);
    ASSERT_TRUE(pins.pinAt(middle));
    EXPECT_EQ(pins.pinAt(middle)->cell.marker()->siteId, QStringLiteral("over"));
    // 48 px each way is about 68 px from the centre along the diagonal, which is outside the round
    // pin.
    EXPECT_EQ(pins.pinAt(middle + QPointF(48, 48)), nullptr) << "the square's corner is not the pin's";
    QStringList tapped;
    QObject::connect(&pins, &MapPins::pinTapped, [&](const GlobeMarker &m) { tapped.append(m->siteId); });
    EXPECT_TRUE(pins.tapAt(middle));
    EXPECT_FALSE(pins.tapAt(QPointF(5, 5)));
    EXPECT_EQ(tapped, QStringList{QStringLiteral("over")});
}

TEST(CompactGlobePin, BytesWinOverTheAddressAndNeitherShowsTheIcon)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    // The buffer writes into png, which the cases below reuse. PNG is lossless, so the red comes
    // back as exactly (255, 0, 0).
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");

    // A blank address and an empty byte array count as missing, just like nullopt; real bytes win
    // even when an address is given.
    const struct
    {
        std::optional<QString> url;
        std::optional<QByteArray> bytes;
        CompactGlobePin::Shows shows;
    } cases[] = {
        {QStringLiteral("   "), QByteArray(), CompactGlobePin::Shows::Fallback},
        {std::nullopt, std::nullopt, CompactGlobePin::Shows::Fallback},
        {QStringLiteral("http://127.0.0.1:9/a.jpg"), png, CompactGlobePin::Shows::Bytes},
        // Nothing answers there: the icon stays while it is asked for.
        {QStringLiteral("http://127.0.0.1:9/a.jpg"), QByteArray(), CompactGlobePin::Shows::RemotePhoto},
    };
    for (const auto &c : cases) {
        CompactGlobePin pin(c.url, c.bytes, false, 32, QColor::fromRgba(kOwn), MaterialIcon::scubaDiving);
        // Asked right after construction with no event loop run in between, so no network answer
        // can have changed the state yet.
        EXPECT_EQ(pin.shows(), c.shows) << c.url.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(pin.size(), QSize(48, 48));
        const QImage shot = pin.grab().toImage();
        // Column 24 is the middle of the 48 px width and row 16 is half of the 32 px asked for.
        // These are device pixels, so the points assume a pixel ratio of 1.
        const QRgb middle = shot.pixel(24, 16);
        if (c.shows == CompactGlobePin::Shows::Bytes) {
            EXPECT_TRUE(near(middle, qRgb(255, 0, 0))) << "the bytes' picture";
        }
        if (c.shows == CompactGlobePin::Shows::Fallback) {
            EXPECT_TRUE(near(shot.pixel(24, 11), CompactGlobePin::lightGround)) << "the light ground";
            EXPECT_EQ(pin.ringColour().rgb(), QColor::fromRgba(CompactGlobePin::selectionCyan).rgb());
        }
    }
    // The picked ring is white although kOwn is passed, and the unpicked fallback above rings in
    // selectionCyan: neither takes the colour it is given.
    CompactGlobePin picked(std::nullopt, png, true, 32, QColor::fromRgba(kOwn), MaterialIcon::scubaDiving);
    EXPECT_EQ(picked.ringColour(), QColor(Qt::white));
    EXPECT_EQ(picked.ringWidth(), 3.0);
}
