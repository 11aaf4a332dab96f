#pragma once

// Comfort levels of the sea and the weather: "excellent", "good", "fair",
// "caution" and "rough", in rising order of severity. A forecast day's wave
// height and wind speed give a level each; the day's own level is the worst
// of them, unless the server rated the day itself. Values are metric,
// whatever units the diver reads them in.

#include "api/site_detail.h"

#include <QList>
#include <QString>

#include <optional>

// The rank of a level on the rising scale, 0 for "excellent" to 4 for
// "rough"; any other text (a server may send one) ranks -1.
int conditionLevelRank(const QString &level);

// The level of a wind speed in km/h; none without one.
std::optional<QString> conditionLevelWind(std::optional<double> kmh);
// The level of a wave height in metres; none without one.
std::optional<QString> conditionLevelWave(std::optional<double> meters);

// The server's chips of the day when it sent any, else the levels of the
// day's wave height, then wind speed, each only when the day has the value.
QList<SiteConditionChip> dayConditionChips(const SiteConditionDay &day);
// The server's level of a day that came with its own chips, else the worst
// level of dayConditionChips; none when there are no chips.
std::optional<QString> dayConditionLevel(const SiteConditionDay &day);
// The level of the most severe chip, the first one on a tie; a level outside
// the scale never replaces one held, so it is the answer only when it comes
// first and no later chip is on the scale. None for no chips.
std::optional<QString> worstConditionLevel(const QList<SiteConditionChip> &chips);
