#pragma once

// The diver's life list: every species logged, per site what was seen and
// what is still missing there, and optionally a comparison with one buddy.
// Lists of species read their object elements and skip the others; a
// species element without its required texts fails the whole collection.

#include "api/taxon_hit.h"

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct LifeCollectionTaxon
{
    TaxonHit taxon; // read from the same object as the dive count
    qint64 diveCount = 0;
};

struct LifeCollectionSite
{
    QString siteId;
    QString siteName;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    QList<TaxonHit> seen;
    QList<TaxonHit> missing; // known at the site, not logged there yet
};

struct LifeCollectionCompare
{
    QString displayName; // "buddy" in the language bound when read, when the answer names none
    QList<TaxonHit> overlap;
    QList<TaxonHit> onlyMine;
    QList<TaxonHit> onlyBuddy;
};

struct LifeCollection
{
    QList<LifeCollectionTaxon> seen;
    QList<LifeCollectionSite> bySite;
    std::optional<LifeCollectionCompare> compare; // only when "compare" is an object

    static LifeCollection fromJson(const boost::json::object &json);
    // The answer's bytes, parsed into one arena; fails like json::parseObject
    // and fromJson.
    static LifeCollection fromJson(const QByteArray &body);
};
