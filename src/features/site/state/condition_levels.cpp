/*
 * Grades wave height and wind speed on a five-step severity scale and finds the worst grade of a
 * forecast day. Measured values pass through one threshold walk, while words that come in from
 * outside are placed by their rank in the same list. A day's level is built from the day's chips,
 * so both rest on the same source.
 */
#include "features/site/state/condition_levels.h"

#include <array>

namespace {

const std::array<QString, 5> &levels()
{
    static const std::array<QString, 5> names = {QStringLiteral("excellent"), QStringLiteral("good"),
        QStringLiteral("fair"), QStringLiteral("caution"), QStringLiteral("rough")};
    return names;
}

// Each threshold is the lowest value of the next level.
std::optional<QString> ladder(std::optional<double> value, const std::array<double, 4> &thresholds)
{
    if (!value)
        return std::nullopt;
    // The limits must rise, because the first one above the value decides. A wind of 20 passes 12
    // and is not below 20, but is below 28, so it is "fair".
    for (size_t i = 0; i < thresholds.size(); ++i) {
        if (*value < thresholds[i])
            return levels()[i];
    }
    return levels().back();
}

} // namespace

int conditionLevelRank(const QString &level)
{
    for (size_t i = 0; i < levels().size(); ++i) {
        if (levels()[i] == level)
            return int(i);
    }
    return -1;
}

std::optional<QString> conditionLevelWind(std::optional<double> kmh)
{
    return ladder(kmh, {12, 20, 28, 40});
}

std::optional<QString> conditionLevelWave(std::optional<double> meters)
{
    return ladder(meters, {0.5, 1.0, 1.5, 2.5});
}

QList<SiteConditionChip> dayConditionChips(const SiteConditionDay &day)
{
    if (!day.chips.isEmpty())
        return day.chips;
    QList<SiteConditionChip> chips;
    if (const std::optional<QString> wave = conditionLevelWave(day.waveHeightM))
        chips.append({QStringLiteral("wave"), *wave});
    if (const std::optional<QString> wind = conditionLevelWind(day.windKmh))
        chips.append({QStringLiteral("wind"), *wind});
    return chips;
}

std::optional<QString> dayConditionLevel(const SiteConditionDay &day)
{
    // The server's level counts only together with the server's chips. With derived chips the
    // level is derived too.
    if (!day.chips.isEmpty() && day.level)
        return day.level;
    return worstConditionLevel(dayConditionChips(day));
}

std::optional<QString> worstConditionLevel(const QList<SiteConditionChip> &chips)
{
    if (chips.isEmpty())
        return std::nullopt;
    QString worst = chips.first().level;
    int rank = conditionLevelRank(worst);
    for (qsizetype i = 1; i < chips.size(); ++i) {
        const int next = conditionLevelRank(chips[i].level);
        // Strictly greater keeps the earlier chip on a tie.
        if (next > rank) {
            worst = chips[i].level;
            rank = next;
        }
    }
    return worst;
}
