// Chips as a person sees and uses them: colours by state, taps only with an
// action, one pill around a group.

#include "support/qt_print.h"
#include "support/ui_test.h"
#include "theme/brand_colours.h"
#include "theme/velko_surfaces.h"
#include "widgets/satellite_chip.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace {

// Draws the widget into an image and looks for one pixel close to the colour. The red, green and
// blue differences together must stay under 12, which lets slightly blended pixels count but not a
// different colour. One match is enough, so this tells that a colour occurs, not where or how
// much.
bool showsColour(QWidget *widget, const QColor &colour)
{
    const QImage shot = widget->grab().toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 12)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(SatelliteChip, ColourAndTapsFollowItsActionAndState)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    // Each chip adds its own power of ten, so the total tells which chips reacted: 110 is one tap
    // on the selected chip and one on the plain chip, and a tap on the disabled one would show as
    // a 1 at the end.
    int taps = 0;
    auto *disabled = new SatelliteChip(QStringLiteral("Disabled"));
    disabled->setOnTap([&] { ++taps; });
    disabled->setChipEnabled(false);
    auto *selected = new SatelliteChip(QStringLiteral("Selected"));
    selected->setOnTap([&] { taps += 10; });
    selected->setSelected(true);
    auto *plain = new SatelliteChip(QStringLiteral("Plain"));
    plain->setOnTap([&] { taps += 100; });
    // No setOnTap: without an action a chip takes the same muted ink as the disabled one, although
    // nobody disabled it.
    auto *inert = new SatelliteChip(QStringLiteral("No action"));
    for (QWidget *chip : {disabled, selected, plain, inert})
        row->addWidget(chip);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const VelkoSurfaces surfaces = VelkoSurfaces::of(&window);
    EXPECT_EQ(disabled->foreground(), surfaces.mutedInk);
    EXPECT_EQ(inert->foreground(), surfaces.mutedInk);
    EXPECT_EQ(selected->foreground(), kTeal);
    EXPECT_EQ(plain->foreground(), surfaces.ink);
    EXPECT_TRUE(showsColour(selected, kTeal)) << "selected text is drawn teal";
    // The counterpart of the check above: it shows that teal comes from the selection and is not
    // found on every chip.
    EXPECT_FALSE(showsColour(plain, kTeal));
    // Selected text is bold: the chip measures (and draws) its label in the
    // bold face, which the test font draws wider than the medium one.
    const auto advance = [&](QFont::Weight weight) {
        QFont f = selected->font();
        f.setPixelSize(12);
        f.setWeight(weight);
        return QFontMetrics(f).horizontalAdvance(QStringLiteral("Selected"));
    };
    // Without this the width checks below would prove nothing: with equal faces a selected chip
    // drawn in medium would pass as well.
    ASSERT_GT(advance(QFont::Bold), advance(QFont::Medium)) << "the test font has no wider bold face";
    // The 22 is the padding of a chip on its own, 10 left and 12 right.
    EXPECT_EQ(selected->sizeHint().width(), advance(QFont::Bold) + 22) << "selected text is bold";
    SatelliteChip unselected(QStringLiteral("Selected"));
    // An empty action keeps this chip from being inert, so that it differs from the selected one
    // by its selection alone.
    unselected.setOnTap([] {});
    EXPECT_EQ(unselected.sizeHint().width(), advance(QFont::Medium) + 22) << "unselected text is not";
    EXPECT_EQ(selected->accessibleName(), QStringLiteral("Selected"));

    clickOn(&window, centreOf(&window, disabled));
    clickOn(&window, centreOf(&window, inert));
    // Checked before the live chips are clicked, while the total must still be exactly 0.
    EXPECT_EQ(taps, 0) << "a chip without an action does not react";
    clickOn(&window, centreOf(&window, selected));
    clickOn(&window, centreOf(&window, plain));
    EXPECT_EQ(taps, 110);
}

TEST(SatelliteChip, PaddingByPlacementAndExpand)
{
    SatelliteChip single(QStringLiteral("Reef"));
    SatelliteChip grouped(QStringLiteral("Reef"));
    grouped.setGrouped(true);
    // Measures the label as the chip should, in the chip's own font family at 12 pixels and medium
    // weight, so the expected width follows whatever font the test runs with.
    const int text12 = QFontMetrics([&] {
        QFont f = single.font();
        f.setPixelSize(12);
        f.setWeight(QFont::Medium);
        return f;
    }())
                           .horizontalAdvance(QStringLiteral("Reef"));
    EXPECT_EQ(single.sizeHint().width(), text12 + 22) << "10 left, 12 right";
    // Grouping changes two things at once, the text from 12 to 11 pixels and the padding from 22
    // to 16, so the width needs a measure of its own.
    const int text11 = QFontMetrics([&] {
        QFont f = grouped.font();
        f.setPixelSize(11);
        f.setWeight(QFont::Medium);
        return f;
    }())
                           .horizontalAdvance(QStringLiteral("Reef"));
    EXPECT_EQ(grouped.sizeHint().width(), text11 + 16) << "8 on each side";

    SatelliteChip withIcon(QStringLiteral("Reef"));
    withIcon.setIcon(char16_t(0xe55f));
    // The icon adds 16 + 6 = 22 to the width of the same chip without one.
    EXPECT_EQ(withIcon.sizeHint().width(), single.sizeHint().width() + 16 + 6);

    QWidget window;
    window.resize(400, 60);
    auto *row = new QHBoxLayout(&window);
    auto *wide = new SatelliteChip(QStringLiteral("Wide"));
    wide->setExpand(true);
    row->addWidget(wide);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window is 400 wide; asking for more than 300 leaves room for the layout's margins.
    EXPECT_GT(wide->width(), 300) << "an expanding chip spans the width";
}

TEST(SatelliteChipGroup, GroupedChipsShareOnePill)
{
    SatelliteChipGroup group;
    auto *a = new SatelliteChip(QStringLiteral("Day"));
    auto *b = new SatelliteChip(QStringLiteral("Night"));
    group.addChip(a);
    group.addChip(b);
    group.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
    // The group takes its final width only once its layout has run, so the check waits. Equal
    // widths mean no gap between the chips and no margin around them.
    EXPECT_TRUE(waitUntil([&] { return group.width() == a->width() + b->width(); })) << "as narrow as its chips";
    EXPECT_EQ(a->sizeHint().height(), b->sizeHint().height());
}
