#pragma once

// The diver's wish list ("horizon") as the server keeps it: one board of
// wished sites (and planned trips, which no screen reads yet).

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One wished site: an entry of the board, naming a dive site.
struct HorizonSiteView
{
    QString id; // the wish-list entry, not the site
    QString siteId;
    QString name; // "Site" in the language bound when read, when missing
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> photoUrl;

    // "id" and "site_id" are required; a member of another kind fails.
    static HorizonSiteView fromJson(const boost::json::object &json);
};

struct HorizonBoard
{
    QList<HorizonSiteView> sites;

    // The object elements of "sites", in the server's order; others are skipped.
    static HorizonBoard fromJson(const boost::json::object &json);
    static HorizonBoard fromJson(const QByteArray &body);
};
