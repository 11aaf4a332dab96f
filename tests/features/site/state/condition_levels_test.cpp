// Comfort levels of wind and waves, the chips and level of a forecast day,
// and the worst of a set of chips.

#include "features/site/state/condition_levels.h"

#include <gtest/gtest.h>

namespace {

// Table-driven tests feed literal values to the level functions and compare what comes back as
// text. Chips are built from a key and a level, and a list of them is flattened to one string such
// as "wave=good,wind=caution", so one comparison covers keys, levels and order. The wind and wave
// ladders come first, then a forecast day rated from them, then the choice of the worst level in a
// list. The tests share no state.
SiteConditionChip chip(const char *key, const char *level)
{
    return {QString::fromLatin1(key), QString::fromLatin1(level)};
}

QString levelsOf(const QList<SiteConditionChip> &chips)
{
    QStringList out;
    for (const SiteConditionChip &c : chips)
        out.append(c.key + u'=' + c.level);
    return out.join(u',');
}

// The lower end of a level is inclusive: wind 11.9 is excellent and 12 is good, with further steps
// at 20, 28 and 40. Waves step at 0.5, 1.0, 1.5 and 2.5.
TEST(ConditionLevels, WindAndWaveLaddersPutAThresholdInTheMoreSevereLevel)
{
    const struct
    {
        std::optional<double> wind;
        std::optional<double> wave;
        std::optional<QString> expected;
    } cases[] = {
        {11.9, std::nullopt, QStringLiteral("excellent")},
        {12, std::nullopt, QStringLiteral("good")},
        {19.9, std::nullopt, QStringLiteral("good")},
        {20, std::nullopt, QStringLiteral("fair")},
        {27.99, std::nullopt, QStringLiteral("fair")},
        {28, std::nullopt, QStringLiteral("caution")},
        {39.9, std::nullopt, QStringLiteral("caution")},
        {40, std::nullopt, QStringLiteral("rough")},
        {150, std::nullopt, QStringLiteral("rough")},
        {std::nullopt, 0.49, QStringLiteral("excellent")},
        {std::nullopt, 0.5, QStringLiteral("good")},
        {std::nullopt, 1.0, QStringLiteral("fair")},
        {std::nullopt, 1.5, QStringLiteral("caution")},
        {std::nullopt, 2.5, QStringLiteral("rough")},
    };
    for (const auto &c : cases) {
        // A row sets either wind or wave. Wind is asked first, so a row with both would leave its
        // wave unchecked.
        if (c.wind) {
            SCOPED_TRACE("wind " + std::to_string(*c.wind));
            EXPECT_EQ(conditionLevelWind(c.wind), c.expected);
        } else {
            SCOPED_TRACE("wave " + std::to_string(*c.wave));
            EXPECT_EQ(conditionLevelWave(c.wave), c.expected);
        }
    }
    EXPECT_EQ(conditionLevelWind(std::nullopt), std::nullopt);
    EXPECT_EQ(conditionLevelWave(std::nullopt), std::nullopt);
}

TEST(ConditionLevels, DayChipsAndLevel)
{
    const struct
    {
        const char *name;
        SiteConditionDay day;
        const char *chips;
        std::optional<QString> level;
    } cases[] = {
        {"wave and wind without server chips", {.waveHeightM = 0.6, .windKmh = 30}, "wave=good,wind=caution",
            QStringLiteral("caution")},
        {"nothing to rate", {}, "", std::nullopt},
        {"wave alone", {.waveHeightM = 2.6}, "wave=rough", QStringLiteral("rough")},
        // A server level without server chips is not used.
        {"server level without chips", {.waveHeightM = 0.2, .windKmh = 5, .level = QStringLiteral("rough")},
            "wave=excellent,wind=excellent", QStringLiteral("excellent")},
        {"server chips and level kept as sent",
            {.waveHeightM = 3, .chips = {chip("wind", "fair")}, .level = QStringLiteral("good")}, "wind=fair",
            QStringLiteral("good")},
        {"server chips without a level", {.chips = {chip("wave", "good"), chip("current", "rough")}},
            "wave=good,current=rough", QStringLiteral("rough")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Chips and level are compared apart because the server may send a pair that disagrees:
        // beside a 3 m wave, which would rate rough by itself, the chip wind=fair and the level
        // good both stay as sent.
        EXPECT_EQ(levelsOf(dayConditionChips(c.day)), QString::fromLatin1(c.chips));
        EXPECT_EQ(dayConditionLevel(c.day), c.level);
    }
}

// A text off the scale ranks -1, so storm loses to good in either order, yet it is still the
// answer when no ranked chip is in the list.
TEST(ConditionLevels, WorstLevelIgnoresTextsOutsideTheScaleAndKeepsTheFirstOnATie)
{
    const struct
    {
        QList<SiteConditionChip> chips;
        std::optional<QString> worst;
    } cases[] = {
        {{}, std::nullopt},
        {{chip("x", "storm"), chip("wind", "good")}, QStringLiteral("good")},
        {{chip("wind", "good"), chip("x", "storm")}, QStringLiteral("good")},
        {{chip("x", "storm")}, QStringLiteral("storm")},
        {{chip("wave", "excellent"), chip("wind", "rough"), chip("rain", "caution")}, QStringLiteral("rough")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(levelsOf(c.chips).toStdString());
        EXPECT_EQ(worstConditionLevel(c.chips), c.worst);
    }
    // Equal levels: the earlier chip gives the level (the same text either way).
    const QList<SiteConditionChip> tie{chip("wave", "fair"), chip("wind", "fair")};
    EXPECT_EQ(worstConditionLevel(tie), QStringLiteral("fair"));
    EXPECT_EQ(conditionLevelRank(QStringLiteral("storm")), -1);
    EXPECT_EQ(conditionLevelRank(QStringLiteral("rough")), 4);
}

} // namespace
