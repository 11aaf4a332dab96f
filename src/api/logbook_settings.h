#pragma once

#include <boost/json/fwd.hpp>

#include <QString>

#include <optional>

// The account's logbook settings: the number of its first dive and the units
// in which screens show and take depths and temperatures. Stored values stay
// metric; these only choose the display.
struct LogbookSettings
{
    int firstDiveNumber = 1;
    QString units = QStringLiteral("metric"); // "metric" or "imperial"
    QString tempScale = QStringLiteral("c"); // "c" or "f"

    static LogbookSettings fromJson(const boost::json::object &json);

    bool imperial() const { return units == QLatin1String("imperial"); }
    bool fahrenheit() const { return tempScale == QLatin1String("f"); }
    bool operator==(const LogbookSettings &) const = default;
};

// A change of the logbook settings; only the members given travel.
struct LogbookSettingsPatch
{
    std::optional<int> firstDiveNumber;
    std::optional<QString> units;
    std::optional<QString> tempScale;

    boost::json::object toJson() const;
};
