/*
 * Turns the stored metric conditions of a site into the strings and cells that the card shows.
 * Small formatters for wind, arrows, visibility and weather words are combined by the day summary,
 * the now row and the details grid. A missing value becomes a dash in the now row, but is left out
 * of the summary and the grid. The functions keep no state between calls, so they can be called in
 * any order.
 */
#include "features/site/state/site_conditions_text.h"

#include "data/checked_round.h"
#include "data/format.h"
#include "l10n/ui_copy.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

const QString kDash = QStringLiteral("—");

QString text(const char *key)
{
    return UiCopy::t(key);
}

} // namespace

WeatherKind weatherKindOf(std::optional<qint64> code)
{
    if (!code)
        return WeatherKind::None;
    // Codes that are not listed, negative ones included, fall to Mixed. None therefore means only
    // that there was no code.
    switch (*code) {
    case 0:
        return WeatherKind::Clear;
    case 1:
    case 2:
        return WeatherKind::Partly;
    case 3:
        return WeatherKind::Cloudy;
    case 45:
    case 48:
        return WeatherKind::Fog;
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
        return WeatherKind::Drizzle;
    case 61:
    case 63:
    case 65:
    case 66:
    case 67:
    case 80:
    case 81:
    case 82:
        return WeatherKind::Rain;
    case 71:
    case 73:
    case 75:
    case 77:
    case 85:
    case 86:
        return WeatherKind::Snow;
    case 95:
    case 96:
    case 99:
        return WeatherKind::Thunder;
    default:
        return WeatherKind::Mixed;
    }
}

std::optional<const char *> weatherCopyKey(std::optional<qint64> code)
{
    switch (weatherKindOf(code)) {
    case WeatherKind::Clear:
        return "wxClear";
    case WeatherKind::Partly:
        return "wxPartly";
    case WeatherKind::Cloudy:
        return "wxCloudy";
    case WeatherKind::Fog:
        return "wxFog";
    case WeatherKind::Drizzle:
        return "wxDrizzle";
    case WeatherKind::Rain:
        return "wxRain";
    case WeatherKind::Snow:
        return "wxSnow";
    case WeatherKind::Thunder:
        return "wxThunder";
    case WeatherKind::Mixed:
        return "wxMixed";
    case WeatherKind::None:
        break;
    }
    return std::nullopt;
}

QString conditionWeatherText(std::optional<qint64> code, const std::optional<QString> &label)
{
    // Every code has a key, as even an unlisted one gives "wxMixed". The server's label is thus
    // reached only when the code is missing.
    if (const std::optional<const char *> key = weatherCopyKey(code))
        return text(*key);
    return label.value_or(kDash);
}

QString conditionArrow(std::optional<double> degrees)
{
    // Infinity must stop here as well as NaN: fmod of infinity is NaN, which has no place among
    // the eight arrows.
    if (!degrees || !std::isfinite(*degrees))
        return {};
    static const QString arrows[] = {QStringLiteral(" ↑"), QStringLiteral(" ↗"), QStringLiteral(" →"),
        QStringLiteral(" ↘"), QStringLiteral(" ↓"), QStringLiteral(" ↙"), QStringLiteral(" ←"), QStringLiteral(" ↖")};
    // fmod keeps the sign of its first argument, so a negative direction needs one more turn. For
    // example -90 stays -90, becomes 270, and 270 / 45 = 6 picks the arrow to the left.
    double angle = std::fmod(*degrees, 360.0);
    if (angle < 0)
        angle += 360.0;
    // std::round takes halves away from zero: 337.5° is north again.
    const int step = clampedRound<int>(angle / 45.0);
    // The step runs from 0 to 8, and the mask folds 8 back to 0. A direction of 350 gives 7.78,
    // rounds to 8 and ends at the north arrow instead of past the array.
    return arrows[step & 7];
}

QString conditionOneDecimal(double value, const QString &suffix)
{
    return formatDecimal(value, 1, {.grouping = true, .minFractionDigits = 1}) + suffix;
}

QString conditionWindText(std::optional<double> kmh, std::optional<double> directionDeg)
{
    if (!kmh)
        return kDash;
    return conditionOneDecimal(*kmh, QStringLiteral(" km/h")) + conditionArrow(directionDeg);
}

QString conditionVisibilityText(double meters, bool imperial)
{
    // The limit is compared in metres in both unit systems, so 1000 m switches the imperial text
    // to one decimal as well.
    if (imperial)
        return formatDepth(meters, true, meters >= 1000 ? 1 : 0);
    if (meters >= 1000)
        return conditionOneDecimal(meters / 1000.0, QStringLiteral(" km"));
    return formatDecimal(meters, 0) + QStringLiteral(" m");
}

QString conditionDayTitle(const QString &date)
{
    const QDate day = QDate::fromString(date, Qt::ISODate);
    if (!day.isValid())
        return date;
    const QString title = formatWeekdayDay(day);
    // A valid date can still come back without a title; the raw text is then better than an empty
    // heading.
    return title.isEmpty() ? date : title;
}

QString conditionHourLabel(const QString &time)
{
    // The form with milliseconds is tried first and the plain ISO form second. Only a text that
    // fails both is returned unchanged.
    QDateTime at = QDateTime::fromString(time, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(time, Qt::ISODate);
    if (!at.isValid())
        return time;
    // The time of day is taken from the parsed value without converting it to the device's time
    // zone, so the label shows the hour that the text itself names.
    return formatTime(at.time(), true);
}

QString conditionAirRange(const SiteConditionDay &day, bool fahrenheit)
{
    // With only one end missing, the range is still written and formatTemp fills in the missing
    // side.
    if (!day.airMinC && !day.airMaxC)
        return kDash;
    return formatTemp(day.airMinC, fahrenheit, 0) + QStringLiteral("–") + formatTemp(day.airMaxC, fahrenheit, 0);
}

QString conditionDaySummary(const SiteConditionDay &day, ConditionUnits units)
{
    // The weather part is added without a check, so the summary has at least one part; with
    // neither code nor label that part is the dash.
    QStringList parts{conditionWeatherText(day.weatherCode, day.weatherLabel)};
    if (day.waveHeightM)
        parts.append(text("wave") + u' ' + formatDepth(day.waveHeightM, units.imperial));
    // Only the speed is passed on, so the wind in the summary has no arrow, unlike the wind cell
    // of the now row.
    if (day.windKmh)
        parts.append(text("condWind") + u' ' + conditionWindText(day.windKmh));
    if (day.waterC)
        parts.append(text("seaWater") + u' ' + formatTemp(day.waterC, units.fahrenheit));
    if (day.rainMm)
        parts.append(text("condRain") + u' ' + conditionOneDecimal(*day.rainMm, QStringLiteral(" mm")));
    return parts.join(QStringLiteral("  ·  "));
}

QList<ConditionCell> conditionNowCells(const SiteConditions &c, ConditionUnits units)
{
    // The arrow belongs to the speed: a current that has a direction but no speed is shown as a
    // bare dash.
    const QString current = c.currentKn
        ? conditionOneDecimal(*c.currentKn, QStringLiteral(" kn")) + conditionArrow(c.currentDirDeg)
        : kDash;
    return {
        {"wx", conditionWeatherText(c.weatherCode, c.weatherLabel)},
        {"wave", formatDepth(c.waveHeightM, units.imperial)},
        {"condWind", conditionWindText(c.windKmh, c.windDirDeg)},
        {"seaWater", formatTemp(c.surfaceCelsius, units.fahrenheit)},
        {"condCurrent", current},
    };
}

bool conditionHasDetails(const SiteConditions &c)
{
    // This list has to match the cells that conditionDetailCells can add. The swell period is left
    // out because it is written only behind a swell height; counting it here would announce
    // details while the grid stays empty.
    return c.wavePeriodS || c.swellHeightM || c.windGustKmh || c.airCelsius || c.uvIndex || c.visibilityM || c.rainMm
        || c.seaLevelM || c.humidityPct;
}

QList<ConditionCell> conditionDetailCells(const SiteConditions &c, ConditionUnits units)
{
    QList<ConditionCell> cells;
    if (c.wavePeriodS)
        cells.append({"condWavePeriod", conditionOneDecimal(*c.wavePeriodS, QStringLiteral(" s"))});
    if (c.swellHeightM) {
        QString swell = formatDepth(c.swellHeightM, units.imperial);
        // The period has no cell of its own and joins the height, as in a height followed by " /
        // 8.0 s".
        if (c.swellPeriodS)
            swell += QStringLiteral(" / ") + conditionOneDecimal(*c.swellPeriodS, QStringLiteral(" s"));
        cells.append({"condSwell", swell});
    }
    if (c.windGustKmh)
        cells.append({"condGust", conditionWindText(c.windGustKmh)});
    if (c.airCelsius)
        cells.append({"airTemp", formatTemp(c.airCelsius, units.fahrenheit)});
    if (c.uvIndex)
        cells.append({"condUv", conditionOneDecimal(*c.uvIndex)});
    if (c.visibilityM)
        cells.append({"condVis", conditionVisibilityText(*c.visibilityM, units.imperial)});
    if (c.rainMm)
        cells.append({"condRain", conditionOneDecimal(*c.rainMm, QStringLiteral(" mm"))});
    if (c.seaLevelM)
        cells.append({"condSeaLevel", formatDepth(c.seaLevelM, units.imperial)});
    if (c.humidityPct)
        cells.append({"condHumidity", formatDecimal(*c.humidityPct, 0) + u'%'});
    return cells;
}

int conditionNowColumns(std::optional<int> width)
{
    const int w = width.value_or(400);
    if (w < 420)
        return 2;
    return w < 560 ? 3 : 5;
}

int conditionDetailColumns(std::optional<int> width)
{
    return width.value_or(400) < 480 ? 2 : 3;
}

std::optional<int> conditionSelectedDay(int selected, qsizetype count)
{
    if (count <= 0)
        return std::nullopt;
    // A negative selection goes to the first day. With 7 days a selection of 9 becomes 6, the last
    // index.
    return std::clamp(selected, 0, int(count - 1));
}
