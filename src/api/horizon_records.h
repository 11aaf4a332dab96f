#pragma once

// The diver's wish list ("horizon") as the server keeps it: one board of
// wished sites and the planned trips that group some of them.

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One wished site: an entry of the board, naming a dive site.
struct HorizonSiteView
{
    QString id; // the wish-list entry, not the site
    QString siteId;
    QString name; // "Site" in the language bound when read, when missing
    std::optional<QString> tripId; // the planned trip the site is filed under
    std::optional<QString> note;
    bool priority = false;
    bool dived = false; // the diver has logged a dive at the site
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> photoUrl;

    // "id" and "site_id" are required; a member of another kind fails.
    static HorizonSiteView fromJson(const boost::json::object &json);
};

// One planned trip of the board.
struct HorizonTripView
{
    QString id;
    QString title;
    std::optional<QString> seasonNote;
    std::optional<qint64> targetYear;
    std::optional<QString> operatorId; // the dive school chosen for the trip
    std::optional<QString> operatorName;
    qint64 siteCount = 0;
    qint64 divedCount = 0;
    QStringList countryCodes; // each element in its text form
    QStringList photoUrls;

    // "id" is required; a member of another kind fails.
    static HorizonTripView fromJson(const boost::json::object &json);
};

struct HorizonBoard
{
    QList<HorizonTripView> trips;
    QList<HorizonSiteView> sites;

    // The object elements of "trips" and "sites", in the server's order;
    // others are skipped.
    static HorizonBoard fromJson(const boost::json::object &json);
    static HorizonBoard fromJson(const QByteArray &body);
};
