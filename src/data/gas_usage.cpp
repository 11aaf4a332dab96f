/*
 * Turns tank pressures into free litres, rates per minute and the surface consumption.
 * tankConsumption handles one tank and diveGasUsage a whole dive; both pass over tanks that fail
 * hasDrop, take litres as the difference of two realGasFreeLiters calls and divide by minutesOf.
 * Each realGasFreeLiters call with a usable volume and pressure gets Z from
 * gasCompressibilityFactor, which mixes the three species and solves the cubic. No state is kept
 * between calls.
 */
#include "data/gas_usage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kTemperatureK = 288.15;
constexpr double kR = 0.0831446261815324; // L·bar/(mol·K)
constexpr double kRT = kR * kTemperatureK;

// One gas of the equation of state.
struct PrSpecies
{
    double criticalTemperatureK;
    double criticalPressureBar;
    double acentric;

    // The species' a and b at 15 °C.
    std::array<double, 2> at() const
    {
        const double kappa = 0.37464 + 1.54226 * acentric - 0.26992 * acentric * acentric;
        // Helium's negative acentric factor makes kappa negative (about -0.26), so its root rises
        // above 1 at 15 °C, whereas those of oxygen and nitrogen fall below 1.
        const double root = 1.0 + kappa * (1.0 - std::sqrt(kTemperatureK / criticalTemperatureK));
        const double alpha = root * root;
        const double a = 0.45724 * kR * kR * criticalTemperatureK * criticalTemperatureK / criticalPressureBar * alpha;
        const double b = 0.07780 * kR * criticalTemperatureK / criticalPressureBar;
        return {a, b};
    }
};

constexpr PrSpecies kOxygen{154.581, 50.43, 0.0222};
constexpr PrSpecies kNitrogen{126.192, 33.958, 0.0372};
constexpr PrSpecies kHelium{5.1953, 2.2746, -0.387};

struct PrMix
{
    double a;
    double b;
};

// Mixed without interaction coefficients between the species.
PrMix prMix(double helium, double nitrogen, double oxygen)
{
    // The order must match that of ab, and it is the reverse of the parameters' order.
    const std::array<double, 3> x = {oxygen, nitrogen, helium};
    const std::array<std::array<double, 2>, 3> ab = {kOxygen.at(), kNitrogen.at(), kHelium.at()};
    PrMix mix{0.0, 0.0};
    for (size_t i = 0; i < 3; ++i) {
        for (size_t j = 0; j < 3; ++j)
            mix.a += x[i] * x[j] * std::sqrt(ab[i][0] * ab[j][0]);
        mix.b += x[i] * ab[i][1];
    }
    return mix;
}

// The root of the Peng-Robinson cubic in Z near 1, by Newton's method.
double pengRobinsonZ(double a, double b)
{
    // Here a and b are already scaled by pressure to dimensionless values, unlike the fields of
    // PrMix.
    const double c2 = -(1.0 - b);
    const double c1 = a - 2.0 * b - 3.0 * b * b;
    const double c0 = -(a * b - b * b - b * b * b);
    double z = 1.0;
    for (int step = 0; step < 24; ++step) {
        const double value = ((z + c2) * z + c1) * z + c0;
        const double slope = (3.0 * z + 2.0 * c2) * z + c1;
        if (slope == 0.0 || std::abs(slope) < 1e-12)
            break;
        const double next = z - value / slope;
        if (std::abs(next - z) < 1e-10) {
            z = next;
            break;
        }
        z = next;
    }
    // An iteration that ran away or settled on a far root falls back to the ideal gas. The result
    // therefore lies between 0.2 and 3, and dividing by it never meets a zero.
    if (!std::isfinite(z) || z < 0.2 || z > 3.0)
        return 1.0;
    return z;
}

std::optional<double> minutesOf(std::optional<double> durationS)
{
    // The negated comparison also refuses NaN. 90 s gives 1.5 minutes; below one second there is
    // no rate.
    if (!durationS || !(*durationS >= 1.0))
        return std::nullopt;
    return *durationS / 60.0;
}

bool hasDrop(const TankReading &reading)
{
    return reading.startBar && reading.endBar && *reading.startBar > *reading.endBar;
}

} // namespace

// A dive whose tanks have a pressure drop but no size compares equal to this too, as none of its
// fields gets filled.
const DiveGasUsage DiveGasUsage::empty{};

double gasCompressibilityFactor(double oxygen, double pressureBar, double helium)
{
    if (!std::isfinite(pressureBar) || pressureBar <= 0.0)
        return 1.0;
    const double o2 = std::clamp(oxygen, 0.0, 1.0);
    // Oxygen takes its share first and helium at most the rest: 0.7 oxygen with 0.5 helium is
    // computed as 0.7, 0.3 and no nitrogen.
    const double he = std::clamp(helium, 0.0, 1.0 - o2);
    const double n2 = std::clamp(1.0 - o2 - he, 0.0, 1.0);
    const PrMix mix = prMix(he, n2, o2);
    // Above 500 bar Z stays that of 500 bar, while realGasFreeLiters still multiplies by the full
    // pressure.
    const double p = std::clamp(pressureBar, 0.0, 500.0);
    return pengRobinsonZ(mix.a * p / (kRT * kRT), mix.b * p / kRT);
}

double realGasFreeLiters(double oxygen, double pressureBar, double volumeL, double helium)
{
    if (!(volumeL > 0.0) || !(pressureBar > 0.0) || !std::isfinite(pressureBar))
        return 0.0;
    return volumeL * pressureBar / gasCompressibilityFactor(oxygen, pressureBar, helium);
}

std::optional<TankConsumption> tankConsumption(const TankReading &reading, std::optional<double> durationS)
{
    if (!hasDrop(reading))
        return std::nullopt;
    TankConsumption out;
    out.barUsed = *reading.startBar - *reading.endBar;
    if (reading.sizeL && *reading.sizeL > 0.0) {
        // Z differs between the two pressures, so each is converted by itself; size times barUsed
        // would be the ideal-gas amount.
        out.liters = realGasFreeLiters(reading.oxygen, *reading.startBar, *reading.sizeL, reading.helium)
            - realGasFreeLiters(reading.oxygen, *reading.endBar, *reading.sizeL, reading.helium);
    }
    if (const std::optional<double> minutes = minutesOf(durationS)) {
        out.barPerMinute = out.barUsed / *minutes;
        if (out.liters > 0.0)
            out.litersPerMinute = out.liters / *minutes;
    }
    return out;
}

DiveGasUsage diveGasUsage(std::optional<double> durationS, std::optional<double> maxDepthM,
    std::optional<double> meanDepthM, const QList<TankReading> &readings)
{
    QList<const TankReading *> kept;
    for (const TankReading &reading : readings) {
        if (hasDrop(reading))
            kept.append(&reading);
    }
    if (kept.isEmpty())
        return DiveGasUsage::empty;

    DiveGasUsage usage;
    // One kept tank without a size leaves the total empty, since a partial sum would understate
    // the dive. Tanks without a drop are already gone and do not block it.
    const bool allSized
        = std::all_of(kept.cbegin(), kept.cend(), [](const TankReading *r) { return r->sizeL && *r->sizeL > 0.0; });
    if (allSized) {
        double liters = 0.0;
        for (const TankReading *r : kept)
            liters += realGasFreeLiters(r->oxygen, *r->startBar, *r->sizeL, r->helium)
                - realGasFreeLiters(r->oxygen, *r->endBar, *r->sizeL, r->helium);
        usage.liters = liters;
    }
    const std::optional<double> minutes = minutesOf(durationS);
    if (usage.liters && minutes)
        usage.litersPerMinute = *usage.liters / *minutes;

    // A missing or negative mean depth falls back to the maximum depth. With 2400 litres in 40
    // minutes at a mean of 20 m, the ambient pressure is 3 bar and sac is 2400 / (40 × 3) = 20.
    const bool meanChosen = meanDepthM && *meanDepthM >= 0.0;
    const std::optional<double> depth = meanChosen ? meanDepthM : maxDepthM;
    std::optional<double> ambient;
    if (depth && *depth >= 0.0)
        ambient = ataFromDepthM(*depth);
    if (usage.liters && minutes && ambient && *ambient > 0.0) {
        usage.sac = *usage.liters / (*minutes * *ambient);
        usage.sacFromMeanDepth = meanChosen;
    }
    return usage;
}
