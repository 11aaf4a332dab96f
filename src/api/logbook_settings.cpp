/*
 * Reads the logbook settings with a default for each missing member, and writes a patch holding
 * just the members that were set.
 */
#include "api/logbook_settings.h"

#include "api/json.h"

#include <algorithm>
#include <limits>

LogbookSettings LogbookSettings::fromJson(const boost::json::object &json)
{
    LogbookSettings settings;
    // Held in 64 bits until clamped: 0 becomes 1, and 3000000000 becomes 2147483647 instead of
    // wrapping in the cast.
    const qint64 first = json::intOr(json, "first_dive_number", 1);
    // Dive numbers start at 1; a larger number than an int holds is no real logbook.
    settings.firstDiveNumber = int(std::clamp<qint64>(first, 1, std::numeric_limits<int>::max()));
    settings.units = json::stringOr(json, "units", settings.units);
    settings.tempScale = json::stringOr(json, "temp_scale", settings.tempScale);
    return settings;
}

boost::json::object LogbookSettingsPatch::toJson() const
{
    boost::json::object body;
    if (firstDiveNumber)
        body["first_dive_number"] = *firstDiveNumber;
    if (units)
        body["units"] = json::toJsonString(*units);
    if (tempScale)
        body["temp_scale"] = json::toJsonString(*tempScale);
    // A patch with nothing set gives an empty object.
    return body;
}
