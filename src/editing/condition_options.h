#pragma once

// The choices of a dive's conditions, with the level each stands for: the
// current, the waves and the weather. The dive editor offers them and reads
// stored values back into them; the site page reads a site's typical current
// through the same table.

#include <QString>

#include <optional>
#include <vector>

// A choice of the conditions: key, Dutch fallback label and level.
struct ConditionOption
{
    const char *key;
    const char *dutch;
    std::optional<int> level;

    // The text-table key of the label: "cond_" + key.
    QString copyKey() const;
};

const std::vector<ConditionOption> &currentOptions();
const std::vector<ConditionOption> &waveOptions();
const std::vector<ConditionOption> &weatherOptions();

// The key for a stored condition text: its key, its Dutch label (any case), or
// the one option with its level as a whole number. None for blank or "0".
std::optional<QString> matchConditionKey(
    const std::vector<ConditionOption> &options, const std::optional<QString> &text);
// The first option with that level.
std::optional<QString> conditionKeyForLevel(const std::vector<ConditionOption> &options, qint64 level);
