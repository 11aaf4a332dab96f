#pragma once

// The gas a dive used: free litres per tank and in all, the rate per minute
// and the surface air consumption. The free gas in a tank is its water volume
// times its pressure divided by the compressibility factor Z of the mix
// (Peng-Robinson at 15 °C), not the ideal-gas product.

#include <QList>

#include <optional>

// The ambient pressure in bar at a depth in metres: 10 m of water per bar and
// 1 bar at the surface, without a correction for salinity or altitude.
constexpr double ataFromDepthM(double depthM)
{
    return depthM / 10.0 + 1.0;
}

struct TankReading
{
    std::optional<double> sizeL; // water volume
    std::optional<double> startBar;
    std::optional<double> endBar;
    double oxygen = 0.21;
    double helium = 0.0;
};

struct TankConsumption
{
    double barUsed = 0.0;
    double liters = 0.0; // free litres; 0 without a size
    std::optional<double> barPerMinute;
    std::optional<double> litersPerMinute;
};

struct DiveGasUsage
{
    std::optional<double> liters;
    std::optional<double> litersPerMinute;
    std::optional<double> sac; // litres per minute at the surface
    bool sacFromMeanDepth = false;

    static const DiveGasUsage empty;
    bool operator==(const DiveGasUsage &) const = default;
};

// Z of a mix at a pressure; 1 for a pressure that is not positive or finite.
double gasCompressibilityFactor(double oxygen, double pressureBar, double helium = 0.0);
// volume × pressure / Z of the mix; 0 without a positive volume and pressure.
// A reading's helium counts: it makes a trimix tank hold less free gas.
double realGasFreeLiters(double oxygen, double pressureBar, double volumeL, double helium = 0.0);
// Nothing without both pressures or when the start is not above the end.
std::optional<TankConsumption> tankConsumption(const TankReading &reading, std::optional<double> durationS);
DiveGasUsage diveGasUsage(std::optional<double> durationS, std::optional<double> maxDepthM,
    std::optional<double> meanDepthM, const QList<TankReading> &readings);
