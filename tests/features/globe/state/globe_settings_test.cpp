// The globe's preferences: slider values kept to their allowed stops, saved
// only when they change, and read back by the next start.

#include "features/globe/state/globe_settings.h"
#include "support/temp_settings.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <limits>

TEST(GlobeSettings, SliderValuesTakeTheNearestStop)
{
    const struct
    {
        double value;
        double density;
        int bundle;
    } cases[] = {
        {0, 0.25, 0},
        {0.374, 0.25, 0},
        {0.375, 0.25, 0}, // a tie takes the first stop
        {0.4, 0.5, 0},
        {1.1, 1.0, 1},
        {3.5, 1.25, 4},
        {9, 1.25, 5},
        {-2, 0.25, 0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GlobeSettings::nearestDensity(c.value), c.density) << c.value;
        EXPECT_EQ(GlobeSettings::bundleOf(c.value), c.bundle) << c.value;
    }
}

TEST(GlobeSettings, ChangesAreSavedAndReadBack)
{
    TempSettings temp;
    GlobeSettings settings = GlobeSettings::load();
    EXPECT_EQ(settings.density(), 1.0);
    EXPECT_EQ(settings.ownBundle(), 0);
    EXPECT_FALSE(settings.spin());

    EXPECT_TRUE(settings.setDensity(0.55));
    EXPECT_FALSE(settings.setDensity(0.45)) << "the same stop is no change";
    EXPECT_TRUE(settings.setOwnBundle(2.4));
    EXPECT_TRUE(settings.setOtherBundle(7));
    settings.setSpin(true);

    const GlobeSettings again = GlobeSettings::load();
    EXPECT_EQ(again.density(), 0.5);
    EXPECT_EQ(again.ownBundle(), 2);
    EXPECT_EQ(again.otherBundle(), 5);
    EXPECT_TRUE(again.spin());

    // Values written by hand, or by an older version, are kept to the stops.
    QSettings().setValue(GlobeSettings::densityKey, QStringLiteral("lots"));
    QSettings().setValue(GlobeSettings::ownBundleKey, 40);
    QSettings().setValue(GlobeSettings::spinKey, QStringLiteral("false"));
    const GlobeSettings odd = GlobeSettings::load();
    EXPECT_EQ(odd.density(), 1.0);
    EXPECT_EQ(odd.ownBundle(), 5);
    EXPECT_FALSE(odd.spin());
}
