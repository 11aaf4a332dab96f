#pragma once

#include <boost/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One of the diver's own sites, as the site list, the pickers and the offline
// store hold it.
struct UserSite
{
    QString id;
    QString name;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> waterType;
    std::optional<QString> altitudeClass;
    std::optional<double> latitude;
    std::optional<double> longitude;
    qint64 diveCount = 0;
    std::optional<QDateTime> lastDivedAt;
    std::optional<QDateTime> createdAt;
    std::optional<QString> catalogSuggestStatus; // "pending", "approved" or none
    std::optional<QString> photoUrl;

    // "id" and "name" are required texts ("id" may be a number); the rest may
    // be missing or null. A member of another kind fails (json::JsonTypeError).
    static UserSite fromJson(const boost::json::object &json);
    // The sites of a list answer ({"items": [...]}): items that are no objects
    // are skipped, a site that fails to read fails the whole list, and so does
    // a body that is no JSON object or whose "items" is no list. The sites'
    // texts share one block, which lives as long as any of them.
    static QList<UserSite> listFromJson(const QByteArray &answer);
    // The members with a value, never a null; read back it gives an equal site.
    boost::json::object toJson() const;

    // The suggestion to the catalogue is on its way or was taken.
    bool catalogSuggestLocked() const;
    // Everything a catalogue suggestion needs: name, a two-letter country,
    // region, water type and a position.
    bool isReadyForCatalog() const;

    friend bool operator==(const UserSite &, const UserSite &) = default;
};
