#pragma once

#include "api/logbook_records.h"

#include <boost/json/fwd.hpp>

#include <QList>
#include <QString>

#include <optional>

struct GlobeSearchHit;

// One dive centre of the public directory.
struct DirectoryHit
{
    QString id; // never empty in a read list: entries without an id are skipped
    QString name;
    double latitude = 0;
    double longitude = 0;
    double distance = 0; // metres from the position asked for
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> countryCode;
    std::optional<QString> phone;
    std::optional<QString> website;
    bool suggested = false; // the service recommends this centre
    bool alreadyInLogbook = false;
    std::optional<QString> operatorId; // the diver's own operator this entry already is
    QString attribution;
    std::optional<QString> photoUrl; // a picture of the centre, when the directory has one

    // Texts and flags must have their kinds; the position and the distance
    // are numbers or numeric texts, anything else reads as 0.
    static DirectoryHit fromJson(const boost::json::object &json);

    // The list line: distance, then city and attribution when not empty,
    // joined with " · ".
    QString subtitle() const;
    // The entry as a search hit of kind and layer "operator": the id as site
    // id, the distance (when above 0) and the city as subtitle, no bbox.
    GlobeSearchHit asSearchHit() const;
};

// The answer of the directory lookups.
struct DirectoryListResult
{
    QList<DirectoryHit> items; // entries without an id (missing, null or empty) are left out
    bool stale = false; // the service still refreshes this area
    std::optional<QString> blocked; // the service declines the lookup for this place
    QString attribution;
    bool disabled = false; // the directory is switched off

    static DirectoryListResult fromJson(const boost::json::object &json);

    // Every failure, and a search text too short to search.
    static DirectoryListResult empty() { return {}; }
    // The service has no directory (404).
    static DirectoryListResult switchedOff();

    // Readers show items only when the lookup was neither declined nor off.
    bool showsItems() const { return !blocked && !disabled; }
};

// The answer of adopting a directory centre: the school now in the logbook.
struct OperatorAdoptResult
{
    DiveSchool school; // the answer's "operator"
};

// A distance in metres for lists: "850 m" below 1000, else kilometres in the
// number locale, with one fraction digit below 10 km ("1.5 km", "12 km").
QString formatDirectoryDistance(double meters);
