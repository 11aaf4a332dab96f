// The wide layout's column widths and the media stage's 16:9 box.

#include "features/dive_edit/state/dive_editor_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(DiveEditorLayoutTest, WideFromElevenHundredPixels)
{
    EXPECT_TRUE(diveEditorWide(1100));
    EXPECT_FALSE(diveEditorWide(1099));
}

TEST(DiveEditorLayoutTest, WideColumnsGiveTheFormFortySixPercentWithinItsBounds)
{
    // The form gets 46% of the width, kept within 480 and 600: 1100 gives 506, 900 would give 414
    // and is raised to 480, 1600 would give 736 and is cut to 600. At 800 the form goes below 480
    // and the columns split 7 to 5.
    const struct
    {
        double width, form, pane;
    } cases[] = {
        {0, 0, 0},
        {-5, 0, 0},
        {800, 466.67, 333.33},
        {900, 480, 420},
        {1100, 506, 594},
        {1600, 600, 1000},
    };
    for (const auto &c : cases) {
        const auto [form, pane] = diveEditorWideColumns(c.width);
        EXPECT_NEAR(form, c.form, 0.01) << c.width;
        EXPECT_NEAR(pane, c.pane, 0.01) << c.width;
    }
}

TEST(DiveEditorLayoutTest, StageBoxKeepsSixteenByNine)
{
    // The tighter side decides: 300 high allows 300 × 16/9 = 533.33 wide, while 800 × 9/16 = 450
    // fits under 600.
    const QSizeF low = diveStageBox({800, 300});
    EXPECT_NEAR(low.width(), 533.33, 0.01);
    EXPECT_DOUBLE_EQ(low.height(), 300);
    EXPECT_EQ(diveStageBox({800, 600}), QSizeF(800, 450));
    EXPECT_EQ(diveStageBox({800, 0}), QSizeF(800, 450)); // no height given: the width decides
}

} // namespace
