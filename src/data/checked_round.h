#pragma once

// The one conversion of a real into an integer. A plain cast (int(x),
// qint64(std::round(x)), std::lround(x)) of a real that is not finite or does
// not fit the integer type is undefined behaviour, and reals reach the app from
// server answers, files and typed fields: 1e300 metres is a real like any other.
// Floor, ceiling or truncation first, where that is what the caller means:
// checkedRound<int>(std::floor(x)).

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

// The real rounded to the nearest whole number (halves away from zero) as a T;
// nothing when it is not finite or the whole number lies outside T's range.
template <std::integral T> constexpr std::optional<T> checkedRound(double value)
{
    // T's bounds are powers of two (or zero), so both are exact as reals; NaN
    // fails both tests.
    constexpr double low = double(std::numeric_limits<T>::min());
    constexpr double high = 2.0 * double(T(1) << (std::numeric_limits<T>::digits - 1));
    const double whole = std::round(value);
    if (!(whole >= low && whole < high))
        return std::nullopt;
    return T(whole);
}

// The same, held to T's range: a real beyond it gives T's bound and NaN gives
// fallback. For sizes and positions on screen, which must come out as some
// number of pixels.
template <std::integral T> constexpr T clampedRound(double value, T fallback = 0)
{
    if (std::isnan(value))
        return fallback;
    if (const std::optional<T> whole = checkedRound<T>(value))
        return *whole;
    return value < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}
