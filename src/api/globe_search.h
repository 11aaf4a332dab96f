#pragma once

#include "api/globe_marker.h"

#include <boost/json/fwd.hpp>

#include <QList>
#include <QString>

#include <optional>

// One answer of the globe search: a dive site, a place (country, region,
// city) or a dive centre. Discover answers (an empty query with a position)
// carry the section they belong to.
struct GlobeSearchHit
{
    QString kind = QStringLiteral("site"); // "site", "place" or "operator"
    std::optional<QString> placeKind; // "city", "country", "region", ...
    std::optional<QString> siteId;
    std::optional<QString> layer; // "own", "external", "other"; directory entries "operator"
    QString label;
    std::optional<QString> subtitle;
    LatLng position;
    QString bbox; // "west,south,east,north", empty when none
    std::optional<QString> countryCode;
    std::optional<QString> region;
    qint64 siteCount = 0;
    qint64 diveCount = 0;
    std::optional<QString> photoUrl;
    std::optional<QString> buddyName;
    std::optional<QString> externalSource;
    std::optional<QString> section; // "recent", "last", "nearby", "popular"
    QList<GlobeSearchHit> preview; // sites inside a place

    // "lat" and "lon" are required numbers; a member of another kind makes
    // the hit unreadable. Preview hits are always sites.
    static GlobeSearchHit fromJson(const boost::json::object &json);

    bool isPlace() const { return kind == u"place"; }
    // The hit as a globe marker: without a site id the marker's id is
    // "place:<place kind or kind>:<label>"; no last dive time.
    GlobeMarker asMarker() const;
};

// The answer of the globe search.
struct GlobeSearchResult
{
    QList<GlobeSearchHit> items;

    // The objects of "items"; other elements are skipped.
    static GlobeSearchResult fromJson(const boost::json::object &json);
};
