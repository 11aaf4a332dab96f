#include "data/gas_usage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(GasUsage, CompressibilityOfAirAtFifteenDegrees)
{
    const struct
    {
        double bar;
        double z;
    } cases[] = {{1, 0.99934}, {50, 0.97578}, {200, 0.99773}, {300, 1.06197}};
    for (const auto &c : cases)
        EXPECT_NEAR(gasCompressibilityFactor(0.21, c.bar), c.z, 5e-5) << c.bar;
    EXPECT_EQ(gasCompressibilityFactor(0.21, 800), gasCompressibilityFactor(0.21, 500));
    for (double bar : {0.0, -3.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_EQ(gasCompressibilityFactor(0.21, bar), 1.0) << bar;
        EXPECT_EQ(realGasFreeLiters(0.21, bar, 12), 0.0) << bar;
    }
    EXPECT_EQ(ataFromDepthM(0), 1.0);
    EXPECT_EQ(ataFromDepthM(30), 4.0);
}

TEST(GasUsage, OneTank)
{
    const TankReading oneLitre{1.0, 200.0, 50.0};
    const std::optional<TankConsumption> small = tankConsumption(oneLitre, std::nullopt);
    ASSERT_TRUE(small);
    EXPECT_NEAR(small->liters, 149.21, 0.01); // not the 150 of an ideal gas
    EXPECT_EQ(small->barUsed, 150);
    EXPECT_FALSE(small->barPerMinute);

    const std::optional<TankConsumption> twelve = tankConsumption({12.0, 200.0, 50.0}, 3000);
    ASSERT_TRUE(twelve);
    EXPECT_NEAR(twelve->liters, 12 * small->liters, 1e-9);
    EXPECT_NEAR(*twelve->litersPerMinute, 35.8, 0.05);
    EXPECT_EQ(*twelve->barPerMinute, 3);

    EXPECT_FALSE(tankConsumption({12.0, 200.0, 200.0}, 3000));
    EXPECT_FALSE(tankConsumption({12.0, 200.0, std::nullopt}, 3000));
    const std::optional<TankConsumption> unsized = tankConsumption({std::nullopt, 200.0, 50.0}, 3000);
    ASSERT_TRUE(unsized);
    EXPECT_EQ(unsized->liters, 0);
    EXPECT_EQ(*unsized->barPerMinute, 3);
    EXPECT_FALSE(unsized->litersPerMinute);
}

TEST(GasUsage, WholeDive)
{
    const TankReading twelve{12.0, 200.0, 50.0};
    const double liters = tankConsumption(twelve, std::nullopt)->liters;

    DiveGasUsage usage = diveGasUsage(3000, 30, 15, {twelve});
    EXPECT_NEAR(*usage.liters, liters, 1e-9);
    EXPECT_NEAR(*usage.litersPerMinute, liters / 50, 1e-9);
    EXPECT_NEAR(*usage.sac, liters / (50 * 2.5), 1e-9); // at the mean depth
    EXPECT_TRUE(usage.sacFromMeanDepth);

    usage = diveGasUsage(3000, 30, -1, {twelve}); // a broken mean falls back to the maximum
    EXPECT_NEAR(*usage.sac, liters / (50 * 4), 1e-9);
    EXPECT_FALSE(usage.sacFromMeanDepth);

    usage = diveGasUsage(std::nullopt, 30, 15, {twelve});
    EXPECT_TRUE(usage.liters);
    EXPECT_FALSE(usage.litersPerMinute);
    EXPECT_FALSE(usage.sac);
    EXPECT_FALSE(diveGasUsage(0, 30, 15, {twelve}).sac);
    EXPECT_FALSE(diveGasUsage(3000, std::nullopt, std::nullopt, {twelve}).sac);

    // A tank without a size makes the whole dive's litres unknown; one
    // without an end pressure is left out.
    usage = diveGasUsage(3000, 30, 15, {twelve, {std::nullopt, 200.0, 100.0}});
    EXPECT_EQ(usage, (DiveGasUsage{std::nullopt, std::nullopt, std::nullopt, false}));
    usage = diveGasUsage(3000, 30, 15, {twelve, {10.0, 200.0, std::nullopt}});
    EXPECT_NEAR(*usage.liters, liters, 1e-9);
    EXPECT_EQ(diveGasUsage(3000, 30, 15, {{10.0, 200.0, std::nullopt}}), DiveGasUsage::empty);
}
