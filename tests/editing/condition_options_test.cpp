// The conditions' choices: which option a stored text or level stands for.

#include "editing/condition_options.h"

#include <gtest/gtest.h>

namespace {

// Each row pairs a stored text with the key it must give. Words match after trimming and whatever
// their case, so " Zonnig " gives sunny, and a key such as "rain" matches itself. Digits are read
// as levels for current and waves, but "0" gives no key for weather.
TEST(ConditionOptions, MatchConditionKey)
{
    const struct
    {
        const std::vector<ConditionOption> &options;
        std::optional<QString> text;
        std::optional<QString> key;
    } cases[] = {
        {currentOptions(), QStringLiteral("5"), std::nullopt},
        {currentOptions(), QStringLiteral("4"), QStringLiteral("medium")},
        {waveOptions(), QStringLiteral("2"), QStringLiteral("small_to_normal")},
        {weatherOptions(), QStringLiteral(" Zonnig "), QStringLiteral("sunny")},
        {weatherOptions(), QStringLiteral("zonnig"), QStringLiteral("sunny")},
        {weatherOptions(), QStringLiteral("0"), std::nullopt},
        {weatherOptions(), std::nullopt, std::nullopt},
        {weatherOptions(), QStringLiteral("rain"), QStringLiteral("rain")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchConditionKey(c.options, c.text), c.key)
            << c.text.value_or(QStringLiteral("(none)")).toStdString();
    // Level 5 has a key here although the text "5" matched nothing above, so the two lookups are
    // not interchangeable.
    EXPECT_EQ(conditionKeyForLevel(currentOptions(), 5), QStringLiteral("medium_to_strong"));
}

} // namespace
