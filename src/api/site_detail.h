#pragma once

// One site as the dive editor reads it (its place, typical depth,
// visibility, current and conditions, catalogue notes and pictures) and its
// marine life. Quantities are metric.

#include "api/taxon_hit.h"

#include <boost/json/fwd.hpp>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct SiteConditions
{
    std::optional<double> airTempC;
    std::optional<double> surfaceTempC;
    std::optional<QString> weatherLabel; // the Dutch label of a weather choice

    static SiteConditions fromJson(const boost::json::object &json);
};

struct SiteDetail
{
    QString id;
    QString name;
    std::optional<QString> source;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> region;
    std::optional<QString> countryCode;
    std::optional<QString> countryName;
    std::optional<double> meanDepthM;
    std::optional<double> meanVisibilityM;
    std::optional<qint64> typicalCurrent; // level, as the editor's current choices
    std::optional<QString> catalogNotes;
    SiteConditions conditions;
    std::optional<QString> heroUrl;
    QStringList gallery;

    // "id" and "name" are required.
    static SiteDetail fromJson(const boost::json::object &json);
};

struct SiteLife
{
    QList<TaxonHit> animals; // most seen first
    QList<TaxonHit> plants;

    bool isEmpty() const { return animals.isEmpty() && plants.isEmpty(); }
    static SiteLife fromJson(const boost::json::object &json);
};
