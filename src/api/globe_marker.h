#pragma once

#include <boost/json/fwd.hpp>

#include <QDateTime>
#include <QString>

#include <optional>

namespace json {
class RecordTexts;
}

// A latitude and longitude in degrees.
struct LatLng
{
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const LatLng &, const LatLng &) = default;
};

// One marker of the globe: a dive site or, when clustered is above 1, a
// cluster that stands for several sites.
struct GlobeMarker
{
    QString siteId;
    QString layer; // "own", "external" or "other"
    LatLng position;
    QString label;
    qint64 diveCount = 0;
    std::optional<QString> photoUrl;
    qint64 clustered = 1;
    std::optional<QString> clusterId;
    std::optional<qint64> clusterLevel;
    std::optional<QString> parentId;
    std::optional<QDateTime> lastDiveAt;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> externalSource;
    std::optional<QString> buddyName;

    // "site_id", "layer", "label", "lat" and "lon" are required; a member of
    // another kind makes the marker unreadable.
    static GlobeMarker fromJson(const boost::json::object &json);
    // The same, its texts in the shared block of a list's reading.
    static GlobeMarker fromJson(const boost::json::object &json, json::RecordTexts &texts);

    // Where the marker comes from, in the bound language: the own logbook, a
    // buddy, or the catalogue or outside source it was taken from.
    QString sourceLabel() const;
};
