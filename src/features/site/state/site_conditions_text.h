#pragma once

// What the site conditions card writes: the weather words, wind and current
// with their arrows, visibility, the day and hour titles, the day summary and
// the cells of the now row and the details grid, and how many columns those
// take. Values are stored metric; the diver's units only change the texts.
// Texts come from the text table in the bound language.

#include "api/site_detail.h"

#include <QList>
#include <QString>

#include <optional>

// The display units of the card: feet for lengths, Fahrenheit for temperatures.
struct ConditionUnits
{
    bool imperial = false;
    bool fahrenheit = false;
};

// Which kind of weather a WMO weather code stands for.
enum class WeatherKind { Clear, Partly, Cloudy, Fog, Drizzle, Rain, Snow, Thunder, Mixed, None };

WeatherKind weatherKindOf(std::optional<qint64> code);
// The text-table key of a weather code ("wxClear", ...); none without a code.
std::optional<const char *> weatherCopyKey(std::optional<qint64> code);
// The key's text for a code; without a code the server's label, else "—".
QString conditionWeatherText(std::optional<qint64> code, const std::optional<QString> &label);

// The arrow of a direction in degrees, with a blank before it (" ↑" for
// north, clockwise in steps of 45°); empty without a direction.
QString conditionArrow(std::optional<double> degrees);
// A speed with one decimal, " km/h" and the arrow of the direction; "—"
// without a speed.
QString conditionWindText(std::optional<double> kmh, std::optional<double> directionDeg = std::nullopt);
// A visibility: from 1 km in kilometres with one decimal, below in whole
// metres; imperial in feet, with one decimal from 1 km and none below.
QString conditionVisibilityText(double meters, bool imperial);
// A number with exactly one decimal in the number locale, then the unit.
QString conditionOneDecimal(double value, const QString &suffix = {});

// A forecast day's title: its ISO date as short weekday and day of the
// month; a text that is no date shows as it is.
QString conditionDayTitle(const QString &date);
// An hour's label: its ISO date-time as 24-hour hours and minutes, as given;
// a text that is no date-time shows as it is.
QString conditionHourLabel(const QString &time);
// The lowest and highest air temperature of a day, whole degrees, "—" for
// a missing end (both missing: one "—").
QString conditionAirRange(const SiteConditionDay &day, bool fahrenheit);
// The selected day in words: weather, wave, wind, water and rain, the parts
// with a value only, joined by "  ·  ".
QString conditionDaySummary(const SiteConditionDay &day, ConditionUnits units);

// One cell of the now row or the details grid: a text-table key of its label
// and its value.
struct ConditionCell
{
    const char *labelKey;
    QString value;
};

// Weather, wave, wind, seawater and current, always all five.
QList<ConditionCell> conditionNowCells(const SiteConditions &conditions, ConditionUnits units);
// Whether any of the details but the swell period alone has a value.
bool conditionHasDetails(const SiteConditions &conditions);
// One cell per detail that has a value, in the grid's order.
QList<ConditionCell> conditionDetailCells(const SiteConditions &conditions, ConditionUnits units);

// Columns of the now row (2 below 420 px, 3 below 560, else 5) and of the
// details grid (2 below 480 px, else 3); no width counts as 400.
int conditionNowColumns(std::optional<int> width);
int conditionDetailColumns(std::optional<int> width);

// The index of the selected day within count days (the last when it is past
// them); none without days.
std::optional<int> conditionSelectedDay(int selected, qsizetype count);

// The most hour tiles the hourly strip shows: seven days.
inline constexpr qsizetype kConditionHourTiles = 168;
