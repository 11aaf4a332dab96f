#pragma once

#include <boost/json/fwd.hpp>

#include <QDateTime>
#include <QSharedData>
#include <QString>

#include <optional>
#include <utility>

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

// What one marker of the globe says: a dive site or, when clustered is above
// 1, a cluster that stands for several sites.
struct GlobeMarkerFields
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
};

// One marker of the globe. The map copies thousands of markers on every step
// (clusters, the shown set, the selection's snapshot), so copies share one
// block of fields and a copy counts up once instead of once per text. Fields
// are read through ->, written through edit(), which gives this marker a
// block of its own first when another copy shares it.
class GlobeMarker
{
public:
    GlobeMarker();
    GlobeMarker(GlobeMarkerFields fields);

    const GlobeMarkerFields *operator->() const { return m_fields.constData(); }
    const GlobeMarkerFields &operator*() const { return *m_fields.constData(); }
    GlobeMarkerFields &edit() { return *m_fields.data(); }

    // "site_id", "layer", "label", "lat" and "lon" are required; a member of
    // another kind makes the marker unreadable.
    static GlobeMarker fromJson(const boost::json::object &json);
    // The same, its texts in the shared block of a list's reading.
    static GlobeMarker fromJson(const boost::json::object &json, json::RecordTexts &texts);

    // Where the marker comes from, in the bound language: the own logbook, a
    // buddy, or the catalogue or outside source it was taken from.
    QString sourceLabel() const;

private:
    struct Shared : QSharedData, GlobeMarkerFields
    {
        Shared() = default;
        explicit Shared(GlobeMarkerFields &&fields)
            : GlobeMarkerFields(std::move(fields))
        { }
    };
    QSharedDataPointer<Shared> m_fields;
};
Q_DECLARE_TYPEINFO(GlobeMarker, Q_RELOCATABLE_TYPE);

inline GlobeMarker::GlobeMarker()
    : m_fields(new Shared)
{ }

inline GlobeMarker::GlobeMarker(GlobeMarkerFields fields)
    : m_fields(new Shared(std::move(fields)))
{ }
