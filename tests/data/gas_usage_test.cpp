/*
 * Checks how much gas a diver used, from the compressibility factor Z of a mix up to the figures
 * of a whole dive. Z turns tank pressures into real litres in tankConsumption, and diveGasUsage
 * adds up the tanks and divides by minutes and ambient pressure to get the SAC. Each layer is
 * tested against the one below or against hand-worked numbers. Values that cannot be known are
 * expected as empty optionals, so the tests pin which inputs are missing as much as the
 * arithmetic.
 */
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
    // Above 500 bar the factor stays at its 500 bar value. The comparison is exact because both
    // calls must work with the same capped pressure.
    EXPECT_EQ(gasCompressibilityFactor(0.21, 800), gasCompressibilityFactor(0.21, 500));
    // Zero, negative, infinite and NaN pressures count as no gas: Z falls back to the neutral 1.0,
    // so dividing by it stays harmless, and the free litres are exactly 0.
    for (double bar : {0.0, -3.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_EQ(gasCompressibilityFactor(0.21, bar), 1.0) << bar;
        EXPECT_EQ(realGasFreeLiters(0.21, bar, 12), 0.0) << bar;
    }
    EXPECT_EQ(ataFromDepthM(0), 1.0);
    // One bar at the surface plus one for every 10 m: 1 + 30 / 10 = 4.
    EXPECT_EQ(ataFromDepthM(30), 4.0);
}

TEST(GasUsage, OneTank)
{
    // With a size of one litre the result is the bare pressure term: 200 / 0.99773 − 50 / 0.97578
    // = 200.455 − 51.241 = 149.21. No mix is given, and the expected figure is that of air.
    const TankReading oneLitre{1.0, 200.0, 50.0};
    const std::optional<TankConsumption> small = tankConsumption(oneLitre, std::nullopt);
    ASSERT_TRUE(small);
    EXPECT_NEAR(small->liters, 149.21, 0.01); // not the 150 of an ideal gas
    EXPECT_EQ(small->barUsed, 150);
    // Without a duration the amounts are known but no rate is.
    EXPECT_FALSE(small->barPerMinute);

    // Durations are in seconds: 3000 s are 50 min, so 150 bar give exactly 3 bar/min.
    const std::optional<TankConsumption> twelve = tankConsumption({12.0, 200.0, 50.0}, 3000);
    ASSERT_TRUE(twelve);
    EXPECT_NEAR(twelve->liters, 12 * small->liters, 1e-9);
    EXPECT_NEAR(*twelve->litersPerMinute, 35.8, 0.05);
    EXPECT_EQ(*twelve->barPerMinute, 3);

    // Equal start and end pressures, like a missing end, give no consumption at all rather than
    // one of zero.
    EXPECT_FALSE(tankConsumption({12.0, 200.0, 200.0}, 3000));
    EXPECT_FALSE(tankConsumption({12.0, 200.0, std::nullopt}, 3000));
    // The pressure drop needs no tank size, so bar per minute survives. The litres here are a
    // plain 0, not an empty optional, and a caller must not read that 0 as a measured amount.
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
    // The SAC is the rate per minute divided by the ambient pressure, 1 + 15 / 10 = 2.5 bar at the
    // mean depth.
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
    // A duration of 0 is treated like a missing one, which keeps the division by minutes from
    // giving infinity.
    EXPECT_FALSE(diveGasUsage(0, 30, 15, {twelve}).sac);
    EXPECT_FALSE(diveGasUsage(3000, std::nullopt, std::nullopt, {twelve}).sac);

    // A tank without a size makes the whole dive's litres unknown; one
    // without an end pressure is left out.
    usage = diveGasUsage(3000, 30, 15, {twelve, {std::nullopt, 200.0, 100.0}});
    // One unsized tank empties every figure, because a sum over the sized tanks alone would look
    // complete while being too low.
    EXPECT_EQ(usage, (DiveGasUsage{std::nullopt, std::nullopt, std::nullopt, false}));
    usage = diveGasUsage(3000, 30, 15, {twelve, {10.0, 200.0, std::nullopt}});
    EXPECT_NEAR(*usage.liters, liters, 1e-9);
    EXPECT_EQ(diveGasUsage(3000, 30, 15, {{10.0, 200.0, std::nullopt}}), DiveGasUsage::empty);
}

// The hand-worked figures of a 12 L air tank from 200 to 50 bar over 50 min:
// Z(200) = 0.99773 and Z(50) = 0.97578 give 12 × (200 / 0.99773 − 50 / 0.97578)
// = 1790.56 L, 35.81 L/min and, at 2.5 bar (15 m), a SAC of 14.32 L/min.
TEST(GasUsage, HandWorkedReferenceValues)
{
    const struct
    {
        double bar;
        double z;
    } cases[] = {{1, 0.99934}, {50, 0.97578}, {200, 0.99773}, {300, 1.06197}};
    // The same four points as in the first test, held to a tolerance five times tighter.
    for (const auto &c : cases)
        EXPECT_NEAR(gasCompressibilityFactor(0.21, c.bar), c.z, 1e-5) << c.bar;
    EXPECT_EQ(gasCompressibilityFactor(0.21, 600), gasCompressibilityFactor(0.21, 500));
    EXPECT_EQ(gasCompressibilityFactor(0.21, -1), 1.0);

    EXPECT_NEAR(tankConsumption({1.0, 200.0, 50.0}, std::nullopt)->liters, 149.21, 0.005);
    const std::optional<TankConsumption> twelve = tankConsumption({12.0, 200.0, 50.0}, 3000);
    EXPECT_NEAR(twelve->liters, 1790.56, 0.005);
    EXPECT_NEAR(*twelve->litersPerMinute, 35.81, 0.005);
    const DiveGasUsage usage = diveGasUsage(3000, 30, 15, {{12.0, 200.0, 50.0}});
    EXPECT_NEAR(*usage.sac, 14.32, 0.005);
    // Pins the SAC to the nearest thousandth: 1790.56 / 125 = 14.3245, which times 1000 rounds to
    // 14324.
    EXPECT_EQ(std::llround(*usage.sac * 1000), 14324);
}

// Nitrox 32 and trimix 21/35 in a 12 L tank from 200 to 50 bar over 50 min,
// worked by hand from the Peng-Robinson mix of the three gases at 288.15 K.
TEST(GasUsage, NitroxAndTrimixMixes)
{
    // Besides the two named mixes, the rows cover the corners: oxygen alone, oxygen and helium
    // with nothing left over, and neither of them, where the third gas fills the whole mix.
    const struct
    {
        double oxygen, helium, bar, z;
    } cases[] = {
        {0.32, 0.0, 200, 0.986650},
        {0.32, 0.0, 50, 0.972890},
        {0.21, 0.35, 200, 1.018600},
        {0.21, 0.35, 50, 0.989312},
        {1.0, 0.0, 200, 0.910451},
        {0.21, 0.79, 200, 1.038117},
        {0.0, 0.0, 200, 1.018120},
    };
    // The function takes the pressure between oxygen and helium, unlike the column order of the
    // table. Helium comes last and can be left out, as the air tests do.
    for (const auto &c : cases)
        EXPECT_NEAR(gasCompressibilityFactor(c.oxygen, c.bar, c.helium), c.z, 1e-6)
            << c.oxygen << "/" << c.helium << " at " << c.bar;

    // The clamps: oxygen to 0 … 1, helium to what the oxygen leaves.
    const struct
    {
        double oxygen, helium, sameOxygen, sameHelium;
    } clamps[] = {
        {1.2, 0.3, 1.0, 0.0},
        {-0.1, 0.0, 0.0, 0.0},
        {0.21, 0.95, 0.21, 0.79},
        {0.21, -0.2, 0.21, 0.0},
    };
    // Oxygen is clamped first and helium then gets what remains: 1.2/0.3 becomes 1.0/0.0, and
    // 0.21/0.95 becomes 0.21/0.79. Exact equality shows that the clamping happens before any
    // calculation.
    for (const auto &c : clamps)
        EXPECT_EQ(gasCompressibilityFactor(c.oxygen, 200, c.helium),
            gasCompressibilityFactor(c.sameOxygen, 200, c.sameHelium))
            << c.oxygen << "/" << c.helium;

    // Nitrox: 12 × (200 / 0.98665 − 50 / 0.97289) = 1815.75 L, 36.32 L/min,
    // and at 2.5 bar (15 m) a SAC of 14.53 L/min.
    const TankReading nitrox{12.0, 200.0, 50.0, 0.32, 0.0};
    const std::optional<TankConsumption> nitroxUse = tankConsumption(nitrox, 3000);
    EXPECT_NEAR(nitroxUse->liters, 1815.755, 0.005);
    EXPECT_NEAR(*nitroxUse->litersPerMinute, 36.315, 0.005);
    EXPECT_NEAR(*diveGasUsage(3000, 30, 15, {nitrox}).sac, 14.526, 0.005);

    // Trimix: 12 × (200 / 1.01860 − 50 / 0.98931) = 1749.69 L, less than the
    // 1790.56 L the same pressures give as air: helium is the less ideal gas.
    const TankReading trimix{12.0, 200.0, 50.0, 0.21, 0.35};
    const std::optional<TankConsumption> trimixUse = tankConsumption(trimix, 3000);
    EXPECT_NEAR(trimixUse->liters, 1749.694, 0.005);
    EXPECT_NEAR(*trimixUse->litersPerMinute, 34.994, 0.005);
    const DiveGasUsage both = diveGasUsage(3000, 30, std::nullopt, {nitrox, trimix});
    EXPECT_NEAR(*both.liters, 1815.755 + 1749.694, 0.01);
    // The litres of both tanks are summed while the 50 minutes count once. With no mean depth the
    // 4 bar at 30 m apply: 3565.45 / 200 = 17.83 L/min.
    EXPECT_NEAR(*both.sac, (1815.755 + 1749.694) / (50 * 4.0), 0.001);
}

// diveGasUsage's rules, one row each: which values a dive has.
TEST(GasUsage, WholeDiveRules)
{
    const TankReading twelve{12.0, 200.0, 50.0};
    // The four flags say which results must hold a value, not what it is. They fall away in steps:
    // no depth costs only the SAC, no duration costs both rates, and no usable tank costs
    // everything.
    const struct
    {
        const char *name;
        std::optional<double> durationS;
        std::optional<double> maxDepthM;
        std::optional<double> meanDepthM;
        QList<TankReading> readings;
        bool liters;
        bool perMinute;
        bool sac;
        bool fromMean;
    } cases[] = {
        {"complete", 3000.0, 30.0, 15.0, {twelve}, true, true, true, true},
        {"one tank without size", 3000.0, 30.0, 15.0, {twelve, {std::nullopt, 200.0, 100.0}}, false, false, false,
            false},
        {"tank without end ignored", 3000.0, 30.0, 15.0, {twelve, {10.0, 200.0, std::nullopt}}, true, true, true, true},
        {"only a tank without end", 3000.0, 30.0, 15.0, {{10.0, 200.0, std::nullopt}}, false, false, false, false},
        {"start equals end", 3000.0, 30.0, 15.0, {{12.0, 200.0, 200.0}}, false, false, false, false},
        {"negative mean falls back to max", 3000.0, 30.0, -1.0, {twelve}, true, true, true, false},
        {"no depth", 3000.0, std::nullopt, std::nullopt, {twelve}, true, true, false, false},
        {"duration 0", 0.0, 30.0, 15.0, {twelve}, true, false, false, false},
        {"no duration", std::nullopt, 30.0, 15.0, {twelve}, true, false, false, false},
    };
    for (const auto &c : cases) {
        const DiveGasUsage usage = diveGasUsage(c.durationS, c.maxDepthM, c.meanDepthM, c.readings);
        EXPECT_EQ(usage.liters.has_value(), c.liters) << c.name;
        EXPECT_EQ(usage.litersPerMinute.has_value(), c.perMinute) << c.name;
        EXPECT_EQ(usage.sac.has_value(), c.sac) << c.name;
        EXPECT_EQ(usage.sacFromMeanDepth, c.fromMean) << c.name;
    }
    // The fallback to the maximum depth divides by its pressure (4 bar at 30 m).
    EXPECT_NEAR(*diveGasUsage(3000, 30, -1, {twelve}).sac, 35.81 / 4, 0.005);
}
