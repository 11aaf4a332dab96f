#include "api/dive_detail.h"
#include "api/dive_profile.h"
#include "data/buhlmann.h"

#include <gtest/gtest.h>

#include <set>

namespace {

DiveProfilePoint at(qint64 t, double d)
{
    DiveProfilePoint point;
    point.t = t;
    point.d = d;
    return point;
}

const QString kC = QStringLiteral("ZH-L16C");

} // namespace

// The three variants share the half-times, the b-values and the helium
// columns and differ in the nitrogen a-values only: ZH-L16B lowers A's in
// compartments 6 to 8 and 13, ZH-L16C lowers B's in 5 to 15. A lower a is a
// lower tolerated pressure, so the same dive loads every compartment of C at
// least as much as B's, and B's at least as much as A's, by more exactly where
// the a-values part, on air and on trimix alike.
TEST(TissueModel, VariantsTightenTheirOwnCompartmentsOnly)
{
    const QList<DiveProfilePoint> dive = {at(0, 0.0), at(600, 30.0), at(1500, 30.0), at(1800, 6.0)};
    const std::set<int> bTightens = {6, 7, 8, 13};
    const std::set<int> cTightens = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (const InspiredGas &gas : {InspiredGas::air(), InspiredGas{0.21, 0.35}}) {
        SCOPED_TRACE(gas.helium);
        const TissueLoadSeries a = computeTissueLoad(gas, dive, QStringLiteral("ZH-L16A"));
        const TissueLoadSeries b = computeTissueLoad(gas, dive, QStringLiteral("ZH-L16B"));
        const TissueLoadSeries c = computeTissueLoad(gas, dive, kC);
        const TissueLoadSeries other = computeTissueLoad(gas, dive, QStringLiteral("VPM"));
        ASSERT_EQ(a.samples.size(), dive.size());
        for (qsizetype sample = 0; sample < dive.size(); ++sample) {
            for (int i = 0; i < 16; ++i) {
                SCOPED_TRACE(testing::Message() << "sample " << sample << ", compartment " << i + 1);
                const double pa = a.samples[sample].percents[i];
                const double pb = b.samples[sample].percents[i];
                const double pc = c.samples[sample].percents[i];
                if (bTightens.contains(i + 1))
                    EXPECT_GT(pb, pa);
                else
                    EXPECT_EQ(pb, pa);
                if (cTightens.contains(i + 1))
                    EXPECT_GT(pc, pb);
                else
                    EXPECT_EQ(pc, pb);
                // A name outside the table reads as ZH-L16C.
                EXPECT_EQ(other.samples[sample].percents[i], pc);
            }
        }
    }
}

TEST(TissueModel, SaturatedTissuesAtTheSurfaceAndAtThreeMetres)
{
    const double surface[16]
        = {22.9, 29.2, 33.0, 36.4, 40.0, 43.8, 46.5, 48.6, 50.2, 51.6, 52.8, 54.0, 55.3, 56.6, 57.4, 58.4};
    const TissueLoadSeries atSurface = computeTissueLoad(InspiredGas::air(), {at(0, 0.0)}, kC);
    ASSERT_EQ(atSurface.samples.size(), 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(atSurface.samples[0].percents[i], surface[i], 0.05) << "compartment " << i + 1;
    EXPECT_EQ(atSurface.samples[0].leading, 15);
    EXPECT_NEAR(atSurface.maxPercent(), 58.4, 0.05);

    // A first sample below the surface judges surface-saturated tissues
    // against the deeper ambient pressure: they do not jump to its gas.
    const TissueLoadSeries atThree = computeTissueLoad(InspiredGas::air(), {at(0, 3.0)}, kC);
    EXPECT_NEAR(atThree.samples[0].percents[0], 19.3, 0.05);
    EXPECT_NEAR(atThree.samples[0].percents[15], 46.9, 0.05);
    for (int i = 0; i < 16; ++i)
        EXPECT_LT(atThree.samples[0].percents[i], atSurface.samples[0].percents[i]);
}

// Worked from Haldane's equation P = Palv + (P0 - Palv) * 2^(-t/T) by hand:
// 20 minutes at 30 m on air from saturation at the surface.
TEST(TissueModel, FollowsTheHaldaneEquation)
{
    const TissueLoadSeries series
        = computeTissueLoad(InspiredGas::air(), {at(0, 30.0), at(1200, 30.0), at(1260, 5.0)}, kC);
    ASSERT_EQ(series.samples.size(), 3);
    const TissueLoadSample &bottom = series.samples[1];
    // Compartment 1: 3.1105 + (0.7405 - 3.1105) / 32 = 3.036 bar of nitrogen,
    // against M = 1.2599 + 4 / 0.5050.
    EXPECT_NEAR(bottom.percents[0], 100.0 * 3.036 / (1.2599 + 4.0 / 0.5050), 0.01);
    // Compartment 5 (27 min): 1.692 bar against M = 0.6200 + 4 / 0.8126.
    EXPECT_NEAR(bottom.percents[4], 100.0 * 1.692 / (0.6200 + 4.0 / 0.8126), 0.01);
    EXPECT_EQ(bottom.leading, 1);
    EXPECT_NEAR(bottom.maxPercent, 37.7, 0.05);
    EXPECT_EQ(series.samples[2].leading, 1);
    EXPECT_NEAR(series.samples[2].maxPercent, 77.6, 0.05);
    EXPECT_NEAR(series.maxPercent(), 77.6, 0.05);
}

// Trimix 21/35 (nitrogen 0.44), worked by hand: saturated at the surface,
// then ten minutes at 30 m. Each compartment holds nitrogen and helium, each
// after its own half-time, and is judged against the a and b of the two
// gases weighted by their pressures.
TEST(TissueModel, HeliumLoadsWithItsOwnHalfTimesAndWeightsTheCoefficients)
{
    const InspiredGas trimix{0.21, 0.35};
    const TissueLoadSeries series = computeTissueLoad(trimix, {at(0, 0.0), at(600, 30.0)}, kC);
    ASSERT_EQ(series.samples.size(), 2);
    const struct
    {
        int compartment;
        double surface; // % at the surface
        double nitrogen, helium; // bar after 10 min at 30 m
        double a, b;
    } cases[] = {
        // 0.9373 × 0.44 = 0.41241 bar of nitrogen and 0.9373 × 0.35 = 0.32806 of
        // helium at the start; at 30 m the lungs hold 3.9373 bar. Compartment 1:
        // nitrogen 1.73241 + (0.41241 − 1.73241) × 2^(−10/4) = 1.49907; helium
        // 1.37806 + (0.32806 − 1.37806) × 2^(−10/1.51) = 1.36740;
        // a = (1.2599 × 1.49907 + 1.7424 × 1.36740) / 2.86647 = 1.49007,
        // b = (0.5050 × 1.49907 + 0.4245 × 1.36740) / 2.86647 = 0.46660.
        {1, 20.5438, 1.49907, 1.36740, 1.49007, 0.46660},
        // Compartment 5: nitrogen after 27 min, helium after 10.21 min.
        {5, 36.6200, 0.71128, 0.84552, 0.78402, 0.78305},
        // Compartment 16: nitrogen after 635 min, helium after 240.03 min.
        {16, 52.4772, 0.42674, 0.35794, 0.36006, 0.94769},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.compartment);
        const int i = c.compartment - 1;
        EXPECT_NEAR(series.samples[0].percents[i], c.surface, 0.001);
        const double pressure = c.nitrogen + c.helium;
        EXPECT_NEAR(series.samples[1].percents[i], 100.0 * pressure / (c.a + 4.0 / c.b), 0.005);
    }
    // Compartment 2 leads: nitrogen 1.17742 and helium 1.27228 bar against
    // a = 1.19892, b = 0.61157, so 31.652 %.
    EXPECT_EQ(series.samples[1].leading, 1);
    EXPECT_NEAR(series.samples[1].maxPercent, 31.652, 0.001);
}

TEST(TissueModel, Rules)
{
    // Equal times: the tissues keep their pressure, only the M-value moves.
    const TissueLoadSeries same = computeTissueLoad(InspiredGas::air(), {at(0, 0.0), at(0, 20.0)}, kC);
    const double surfaceN2 = 0.9373 * 0.79;
    EXPECT_NEAR(same.samples[1].percents[0], 100.0 * surfaceN2 / (1.2599 + 3.0 / 0.5050), 1e-9);

    // A step back in time is no time; the earlier time is the next reference.
    const TissueLoadSeries back
        = computeTissueLoad(InspiredGas::air(), {at(600, 30.0), at(300, 30.0), at(900, 30.0)}, kC);
    const TissueLoadSeries forward
        = computeTissueLoad(InspiredGas::air(), {at(0, 30.0), at(0, 30.0), at(600, 30.0)}, kC);
    for (int i = 0; i < 16; ++i) {
        EXPECT_DOUBLE_EQ(back.samples[1].percents[i], back.samples[0].percents[i]);
        EXPECT_DOUBLE_EQ(back.samples[2].percents[i], forward.samples[2].percents[i]);
    }

    // Pure oxygen carries no inert gas at all.
    const TissueLoadSeries oxygen = computeTissueLoad({1.0, 0.0}, {at(0, 6.0), at(600, 6.0)}, kC);
    for (const TissueLoadSample &sample : oxygen.samples) {
        EXPECT_EQ(sample.leading, 0);
        EXPECT_EQ(sample.maxPercent, 0.0);
        for (double percent : sample.percents)
            EXPECT_EQ(percent, 0.0);
    }

    const TissueLoadSeries none = computeTissueLoad(InspiredGas::air(), {}, kC);
    EXPECT_TRUE(none.samples.isEmpty());
    EXPECT_EQ(none.maxPercent(), 0.0);
    EXPECT_FALSE(none.atTime(0));
}

TEST(TissueModel, ModelNamesAndCylinderGas)
{
    const struct
    {
        const char *text;
        const char *model;
    } names[] = {{"zh-l16b", "ZH-L16B"}, {"b", "ZH-L16B"}, {" ZH-L16A ", "ZH-L16A"}, {"a", "ZH-L16A"}, {"", "ZH-L16C"},
        {"x", "ZH-L16C"}, {"zh-l16c", "ZH-L16C"}};
    for (const auto &c : names)
        EXPECT_EQ(normalizeTissueModel(QString::fromLatin1(c.text)), QString::fromLatin1(c.model)) << c.text;

    const struct
    {
        std::optional<double> o2;
        double oxygen;
    } gases[] = {{32.0, 0.32}, {0.01, 0.05}, {1.2, 1.0}, {0.0, 0.21}, {std::nullopt, 0.21}, {0.32, 0.32}};
    for (const auto &c : gases) {
        DiveCylinder cylinder;
        cylinder.o2 = c.o2;
        const InspiredGas gas = inspiredGasFromCylinder(&cylinder);
        EXPECT_DOUBLE_EQ(gas.oxygen, c.oxygen) << c.o2.value_or(-1);
        EXPECT_EQ(gas.helium, 0.0);
    }
    EXPECT_DOUBLE_EQ(inspiredGasFromCylinder(nullptr).oxygen, 0.21);
}

TEST(TissueModel, AtTimeTakesTheNearestAndTheEarlierOnATie)
{
    const QList<DiveProfilePoint> ordered = {at(0, 0.0), at(20, 5.0), at(40, 10.0)};
    const QList<DiveProfilePoint> shuffled = {at(40, 10.0), at(0, 0.0), at(20, 5.0)};
    for (const auto &samples : {ordered, shuffled}) {
        const TissueLoadSeries series = computeTissueLoad(InspiredGas::air(), samples, kC);
        EXPECT_EQ(series.atTime(10)->time, 0); // halfway
        EXPECT_EQ(series.atTime(11)->time, 20);
        EXPECT_EQ(series.atTime(-50)->time, 0);
        EXPECT_EQ(series.atTime(500)->time, 40);
    }
}
