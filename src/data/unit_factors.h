#pragma once

// The factors between the metric units the app stores and the imperial units
// it can show. One definition, so every screen converts alike.
inline constexpr double kFeetPerMeter = 3.280839895;
inline constexpr double kMetersPerFoot = 0.3048000000012192;
inline constexpr double kKgPerPound = 0.45359237;
inline constexpr double kPoundsPerKg = 2.2046226218;
inline constexpr double kPsiPerBar = 14.5037738;
inline constexpr double kCuFtPerLiter = 0.0353146667;
