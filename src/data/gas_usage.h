#pragma once

// Gas arithmetic shared by the tissue model and the gas use of a dive.

// The ambient pressure in bar at a depth in metres: 10 m of water per bar and
// 1 bar at the surface, without a correction for salinity or altitude.
constexpr double ataFromDepthM(double depthM)
{
    return depthM / 10.0 + 1.0;
}
