#pragma once

// One site as the cloud describes it: its place, depths and current, the
// catalogue's sheet, an encyclopaedia extract, the country's facts, weather
// and sea now and ahead, and the buddies who dived it. Quantities are metric.
//
// Read by kind: a required member must be there with its kind, a member of
// another kind fails the whole site (json::JsonTypeError), except where a
// field below says it is skipped or gives its default.

#include "api/site_life.h"
#include "api/taxon_hit.h"

#include <boost/json/fwd.hpp>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

struct SiteCountry
{
    QString code;
    QString name;
    std::optional<QString> flagEmoji;
    std::optional<QString> flagPng;
    std::optional<QString> capital;
    QStringList currencies; // text forms of the members
    QStringList languages;
    std::optional<QString> callingCode; // without the "+"
    QStringList timezones; // "UTC", "UTC+02:00", "UTC-03:30"
    std::optional<QString> region;

    static SiteCountry fromJson(const boost::json::object &json);
};

struct SiteCatalog
{
    QString source = QStringLiteral("quornelby");
    std::optional<QString> notes;
    bool coordsUncertain = false;
    std::optional<qint64> accessEase;
    std::optional<qint64> accessTime;
    std::optional<qint64> experience;
    std::optional<qint64> biology;
    std::optional<qint64> typicalDepthClass;
    std::optional<qint64> typicalMaxDepthClass;
    std::optional<qint64> typicalCurrent;
    std::optional<qint64> typicalVisibility;
    std::optional<qint64> danger;
    std::optional<qint64> weekFreq;
    std::optional<qint64> weekendFreq;
    std::optional<QString> environment;
    std::optional<QString> entry;
    QStringList topologies; // non-empty texts only
    std::optional<QString> seaName;
    std::optional<QString> attribution;
    std::optional<double> maxDepthM;

    static SiteCatalog fromJson(const boost::json::object &json);
    // (scale key, value) of every scale the sheet fills, in the fixed order
    // the fact cards show them.
    QList<std::pair<QString, qint64>> chips() const;
    // The labels of an OpenDiveMap sheet in the bound language; none for
    // any other catalogue.
    QStringList odmFactChips() const;
};

struct SiteAbout
{
    QString title;
    QString extract;
    std::optional<QString> url;

    static SiteAbout fromJson(const boost::json::object &json);
};

struct SiteShare
{
    QString displayName;
    qint64 diveCount = 0;
    std::optional<QDateTime> lastStartedAt;
    std::optional<double> lastMaxDepthM;

    static SiteShare fromJson(const boost::json::object &json);
};

struct SiteConditionChip
{
    QString key;
    QString level;
};

struct SiteConditionDay
{
    QString date;
    std::optional<qint64> weatherCode;
    std::optional<QString> weatherLabel;
    std::optional<double> airMinC;
    std::optional<double> airMaxC;
    std::optional<double> waterC;
    std::optional<double> waveHeightM;
    std::optional<double> windKmh;
    std::optional<double> rainMm;
    QList<SiteConditionChip> chips;
    std::optional<QString> level;

    static SiteConditionDay fromJson(const boost::json::object &json);
};

struct SiteConditionHour
{
    QString time;
    std::optional<qint64> weatherCode;
    std::optional<double> airCelsius;

    static SiteConditionHour fromJson(const boost::json::object &json);
};

struct SiteConditions
{
    std::optional<double> airCelsius;
    std::optional<double> surfaceCelsius;
    std::optional<double> windKmh;
    std::optional<double> waveHeightM;
    std::optional<QString> weatherLabel;
    std::optional<qint64> weatherCode;
    std::optional<double> windGustKmh;
    std::optional<double> windDirDeg;
    std::optional<double> wavePeriodS;
    std::optional<double> swellHeightM;
    std::optional<double> swellPeriodS;
    std::optional<double> currentKn;
    std::optional<double> currentDirDeg;
    std::optional<double> uvIndex;
    std::optional<double> visibilityM;
    std::optional<double> rainMm;
    std::optional<double> humidityPct;
    std::optional<double> seaLevelM;
    std::optional<QString> watchKey;
    std::optional<QString> watchLevel;
    QList<SiteConditionChip> chips;
    QList<SiteConditionDay> forecast;
    QList<SiteConditionHour> hourly;

    static SiteConditions fromJson(const boost::json::object &json);
};

struct SiteDetail
{
    QString id;
    QString name;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> waterType;
    std::optional<QString> altitudeClass;
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool precise = true;
    QString source = QStringLiteral("own");
    std::optional<QString> externalSource;
    qint64 ownDiveCount = 0;
    std::optional<double> depthMinM;
    std::optional<double> depthMaxM;
    std::optional<double> depthMeanM;
    std::optional<double> visibilityMeanM;
    std::optional<qint64> currentTypical; // current level: 0 none, rising with strength
    std::optional<QString> heroUrl;
    QStringList gallery;
    QList<SiteShare> shares;
    std::optional<SiteConditions> conditions;
    std::optional<SiteAbout> about;
    std::optional<SiteCatalog> catalog;
    std::optional<SiteCountry> country;

    static SiteDetail fromJson(const boost::json::object &json);
};
