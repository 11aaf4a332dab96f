/*
 * Pins two ways of rounding a double to an integer type, halves going away from zero.
 * checkedRound() gives nullopt for NaN, the infinities and results outside the type.
 * clampedRound() always gives a number: the nearer bound, or the fallback for NaN.
 */
#include "data/checked_round.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <limits>

TEST(CheckedRound, RoundsHalvesAwayAndRefusesWhatDoesNotFit)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double value;
        // The range is judged after rounding: 2147483647.4 becomes 2147483647 and fits, while
        // 2147483647.5 becomes 2147483648 and is refused.
        std::optional<int> whole;
    } ints[] = {
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {-0.4, 0},
        {2147483647.4, 2147483647},
        {2147483647.5, std::nullopt},
        {-2147483648.4, -2147483647 - 1},
        {-2147483648.5, std::nullopt},
        {1e300, std::nullopt},
        {-1e300, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
        {nan, std::nullopt},
    };
    for (const auto &c : ints)
        EXPECT_EQ(checkedRound<int>(c.value), c.whole) << c.value;

    // The bounds of the wide types are powers of two: 2^63 itself is out.
    EXPECT_EQ(checkedRound<qint64>(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(checkedRound<qint64>(-9223372036854775808.0), std::numeric_limits<qint64>::min());
    // This is 2^63 - 1024, the largest double below 2^63, so nothing between it and the refused
    // bound can be tested.
    EXPECT_EQ(checkedRound<qint64>(9223372036854774784.0), 9223372036854774784LL);
    EXPECT_EQ(checkedRound<quint32>(-0.6), std::nullopt);
    EXPECT_EQ(checkedRound<quint32>(4294967295.0), 4294967295u);
    EXPECT_EQ(checkedRound<quint32>(4294967296.0), std::nullopt);

    // On screen a size beyond the type is held at its bound; NaN is the fallback.
    EXPECT_EQ(clampedRound<int>(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(clampedRound<int>(-inf), std::numeric_limits<int>::min());
    EXPECT_EQ(clampedRound<int>(nan), 0);
    // The second argument replaces NaN only; left out, it is 0.
    EXPECT_EQ(clampedRound<int>(nan, 7), 7);
    EXPECT_EQ(clampedRound<int>(-3.5), -4);
}
