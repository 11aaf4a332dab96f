#include "editing/condition_options.h"

QString ConditionOption::copyKey() const
{
    return QStringLiteral("cond_") + QLatin1String(key);
}

const std::vector<ConditionOption> &currentOptions()
{
    static const std::vector<ConditionOption> options = {
        {"none", "Geen", 0},
        {"none_to_mild", "Geen tot licht", 1},
        {"mild", "Licht", 2},
        {"mild_to_medium", "Licht tot middelmatig", 3},
        {"medium", "Middelmatig", 4},
        {"medium_to_strong", "Middelmatig tot sterk", 5},
        {"strong", "Sterk", 5},
        {"other", "Anders…", std::nullopt},
    };
    return options;
}

const std::vector<ConditionOption> &waveOptions()
{
    static const std::vector<ConditionOption> options = {
        {"no_waves", "Geen golven (kalm)", 0},
        {"no_to_small", "Geen tot kleine golven (kalm tot matig)", 1},
        {"small_to_normal", "Kleine tot normale golven (matig)", 2},
        {"normal_to_big", "Normale tot grote golven (matig tot zwaar)", 3},
        {"big_waves", "Grote golven (zwaar)", 4},
        {"other", "Anders…", 5},
    };
    return options;
}

const std::vector<ConditionOption> &weatherOptions()
{
    static const std::vector<ConditionOption> options = {
        {"sunny", "Zonnig", std::nullopt},
        {"partly_sun", "Deels zon", std::nullopt},
        {"partly_clouds", "Deels bewolkt", std::nullopt},
        {"cloudy", "Bewolkt", std::nullopt},
        {"partly_rain", "Deels regen", std::nullopt},
        {"rain", "Regen", std::nullopt},
        {"heavy_rain", "Zware regen", std::nullopt},
        {"storm", "Storm", std::nullopt},
        {"stormy", "Stormachtig", std::nullopt},
        {"snow", "Sneeuw", std::nullopt},
        {"fog", "Mist", std::nullopt},
        {"misty", "Nevelig", std::nullopt},
        {"overcast", "Betrokken", std::nullopt},
        {"night", "Nacht", std::nullopt},
        {"other", "Anders…", std::nullopt},
    };
    return options;
}

std::optional<QString> matchConditionKey(
    const std::vector<ConditionOption> &options, const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("0"))
        return std::nullopt;
    for (const ConditionOption &option : options) {
        if (trimmed == QLatin1String(option.key)
            || trimmed.compare(QString::fromUtf8(option.dutch), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(option.key);
    }
    bool isInt = false;
    const int level = trimmed.toInt(&isInt);
    if (!isInt)
        return std::nullopt;
    std::optional<QString> found;
    int count = 0;
    for (const ConditionOption &option : options) {
        if (option.level == level) {
            ++count;
            found = QString::fromLatin1(option.key);
        }
    }
    return count == 1 ? found : std::nullopt;
}

std::optional<QString> conditionKeyForLevel(const std::vector<ConditionOption> &options, qint64 level)
{
    for (const ConditionOption &option : options) {
        if (option.level && *option.level == level)
            return QString::fromLatin1(option.key);
    }
    return std::nullopt;
}
