#pragma once

// Three side views of a site, each from its own endpoint: the community board
// (anonymous totals of every diver's logs there), the marine life near it and
// its season (observations, life, climate and dives per month), for one site
// or for a map area. An answer other than 200 gives the shared empty record.
//
// Read by kind like the site itself: a member of another kind fails the
// record, except that list members which are no objects are skipped. Months
// run from 1 (January) to 12 as the server sends them.

#include "api/taxon_hit.h"

#include <boost/json/fwd.hpp>

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct SiteBoardBand
{
    QString band; // a visibility or water-temperature range
};

struct SiteBoardBuddy
{
    QString displayName;
    qint64 diveCount = 0;

    static SiteBoardBuddy fromJson(const boost::json::object &json);
};

struct SiteBoardTaxon
{
    QString scientificName;
    std::optional<QString> vernacularNl;
    std::optional<QString> vernacularEn;
    qint64 count = 0; // sightings

    static SiteBoardTaxon fromJson(const boost::json::object &json);
};

struct SiteBoard
{
    bool suppressed = false; // too few logs: the anonymous totals are withheld
    std::optional<qint64> logCount; // none when withheld
    qint64 ownLogCount = 0;
    QList<SiteBoardTaxon> topTaxa;
    QList<SiteBoardBand> visibilityBands;
    QList<SiteBoardBand> waterTempBands;
    QList<SiteBoardBuddy> buddies;

    static SiteBoard fromJson(const boost::json::object &json);
    // Nothing at all: no log count (0 counts), no own logs and no lists.
    bool isEmpty() const;
    static const SiteBoard &empty();
};

struct SiteLifeItem
{
    TaxonHit taxon; // the member object itself
    qint64 score = 0;
};

struct SiteLife
{
    QList<SiteLifeItem> animals; // in the server's order, most likely first
    QList<SiteLifeItem> plants;

    bool isEmpty() const { return animals.isEmpty() && plants.isEmpty(); }
    static SiteLife fromJson(const boost::json::object &json);
    static const SiteLife &empty();
};

struct SiteSeasonMonth
{
    qint64 month = 0;
    qint64 observations = 0;
    double relative = 0; // height against the busiest month; readers clamp it to 0..1

    static SiteSeasonMonth fromJson(const boost::json::object &json);
};

struct SiteSeasonDiveMonth
{
    qint64 month = 0;
    qint64 own = 0;
    qint64 visible = 0; // other divers' dives shared with the diver
    double relative = 0;

    static SiteSeasonDiveMonth fromJson(const boost::json::object &json);
    bool isEmpty() const { return own + visible <= 0; }
};

struct SiteSeasonClimate
{
    qint64 month = 0;
    std::optional<double> sstC;
    std::optional<double> waveHeightM;

    static SiteSeasonClimate fromJson(const boost::json::object &json);
};

struct SiteSeason
{
    QList<SiteSeasonMonth> months;
    QMap<qint64, SiteLife> monthLife;
    QList<SiteSeasonClimate> climate;
    std::optional<QString> climateSource;
    QList<SiteSeasonDiveMonth> dives;
    bool sparse = false; // few observations: the distribution is uncertain
    std::optional<QString> bbox; // the area an area season covers
    bool tooWide = false; // the area asked for is too wide for a season

    static SiteSeason fromJson(const boost::json::object &json);
    static const SiteSeason &empty();

    const SiteSeasonDiveMonth *diveFor(qint64 month) const;
    const SiteSeasonClimate *climateFor(qint64 month) const;
    // The month's life, or the empty life; never none.
    const SiteLife &lifeFor(qint64 month) const;
    bool hasDives() const;
    bool hasClimate() const;
    // Every month has 0 observations (or there are none); climate and dives do not count.
    bool isEmpty() const;
};
