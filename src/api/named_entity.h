#pragma once

#include <QString>

#include <optional>

// The one picker item of the editors' suggestion fields: a site, trip,
// category, buddy, dive centre, country, training agency or certification.
// The list and create calls of several endpoint families build it, and so do
// the local choice tables.
struct NamedEntity
{
    QString id;
    QString name;
    // Where the item comes from: "own", "catalog", "shared", "country",
    // "trip", or the kind of list it was taken from.
    QString source;
    // The second line under the name (a city, a country, a country code).
    std::optional<QString> secondary;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> waterType;
    std::optional<QString> altitudeClass;
    std::optional<double> lastPriceAmount;
    std::optional<QString> lastPriceCurrency;

    friend bool operator==(const NamedEntity &, const NamedEntity &) = default;
};
