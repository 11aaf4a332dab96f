#pragma once

#include <boost/json/fwd.hpp>

#include <QString>

#include <optional>

// One place of the place search or the reverse look-up.
struct GeoHit
{
    QString label;
    double latitude = 0;
    double longitude = 0;
    std::optional<QString> countryCode;
    std::optional<QString> region;

    // label, latitude and longitude must be there; a value of another kind
    // makes the answer unreadable.
    static GeoHit fromJson(const boost::json::object &json);
};

// The historical air (and sea-surface) temperature of one place and instant.
struct AirTempSuggestion
{
    double celsius = 0;
    QString label = QStringLiteral("Historische meteo");
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> surfaceCelsius;
    // "air-fallback": no sea value was found and the air value stands in.
    std::optional<QString> surfaceSource;
    std::optional<QString> surfaceLabel;

    // celsius must be a number ("missing celsius" otherwise).
    static AirTempSuggestion fromJson(const boost::json::object &json);
};
