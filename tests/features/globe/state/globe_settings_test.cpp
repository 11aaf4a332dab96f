// The globe's preferences: slider values kept to their allowed stops, saved
// only when they change, and read back by the next start.

#include "features/globe/state/globe_settings.h"
#include "support/temp_settings.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <limits>

// Each row feeds one value to both sliders' rules. For density, 0.4 is 0.1 from 0.5 but 0.15 from
// 0.25, so it takes 0.5; for the bundle, 3.5 goes up to 4. Values beyond the ends take the end
// stop, and NaN, which is near to nothing, gives 1.0 and 0.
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
        {1e308, 1.25, 5},
        {-1e308, 0.25, 0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GlobeSettings::nearestDensity(c.value), c.density) << c.value;
        EXPECT_EQ(GlobeSettings::bundleOf(c.value), c.bundle) << c.value;
    }
}

TEST(GlobeSettings, ChangesAreSavedAndReadBack)
{
    // Made before the first load, so that the values checked next are the defaults and not
    // something stored earlier.
    TempSettings temp;
    GlobeSettings settings = GlobeSettings::load();
    EXPECT_EQ(settings.density(), 1.0);
    EXPECT_EQ(settings.ownBundle(), 0);
    EXPECT_FALSE(settings.spin());
    EXPECT_FALSE(settings.timeline());

    EXPECT_TRUE(settings.setDensity(0.55));
    // Both 0.55 and 0.45 are nearest to 0.5. The setter compares stops, not the raw values, and so
    // reports no change.
    EXPECT_FALSE(settings.setDensity(0.45)) << "the same stop is no change";
    EXPECT_TRUE(settings.setOwnBundle(2.4));
    EXPECT_TRUE(settings.setOtherBundle(7));
    settings.setSpin(true);
    settings.setTimeline(true);

    // A fresh load reads the store and not the object above, which shows that the setters save by
    // themselves.
    const GlobeSettings again = GlobeSettings::load();
    EXPECT_EQ(again.density(), 0.5);
    EXPECT_EQ(again.ownBundle(), 2);
    EXPECT_EQ(again.otherBundle(), 5);
    EXPECT_TRUE(again.spin());
    EXPECT_TRUE(again.timeline());

    // Values written by hand, or by an older version, are kept to the stops.
    QSettings().setValue(GlobeSettings::densityKey, QStringLiteral("lots"));
    QSettings().setValue(GlobeSettings::ownBundleKey, 40);
    // Stored as text, as a settings file may hold it; a non-empty string must not simply count as
    // true.
    QSettings().setValue(GlobeSettings::spinKey, QStringLiteral("false"));
    const GlobeSettings odd = GlobeSettings::load();
    EXPECT_EQ(odd.density(), 1.0);
    EXPECT_EQ(odd.ownBundle(), 5);
    EXPECT_FALSE(odd.spin());
}

TEST(GlobeSettings, StoredValuesReadAsTheNearestAllowedOrTheDefault)
{
    TempSettings temp;
    const QVariant absent;
    const struct
    {
        QVariant stored;
        double density;
    } densities[] = {
        {0.6, 0.5},
        {0.625, 0.5}, // halfway: the smaller
        {2.0, 1.25},
        {1e308, 1.25},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {absent, 1.0},
        {QStringLiteral("dense"), 1.0},
    };
    for (const auto &c : densities) {
        QSettings().setValue(GlobeSettings::densityKey, c.stored);
        // Storing an invalid QVariant still leaves the key in place, so the "absent" row has to
        // remove it.
        if (!c.stored.isValid())
            QSettings().remove(GlobeSettings::densityKey);
        EXPECT_EQ(GlobeSettings::load().density(), c.density) << c.stored.toString().toStdString();
    }
    const struct
    {
        QVariant stored;
        int bundle;
    } bundles[] = {{9, 5}, {-2, 0}, {3, 3}, {QStringLiteral("tight"), 0}};
    for (const auto &c : bundles) {
        // Both keys get the same value, as both bundles follow one rule: 9 is cut to 5, -2 is
        // raised to 0, and text that is no number gives 0.
        QSettings().setValue(GlobeSettings::ownBundleKey, c.stored);
        QSettings().setValue(GlobeSettings::otherBundleKey, c.stored);
        const GlobeSettings read = GlobeSettings::load();
        EXPECT_EQ(read.ownBundle(), c.bundle) << c.stored.toString().toStdString();
        EXPECT_EQ(read.otherBundle(), c.bundle) << c.stored.toString().toStdString();
    }
}
