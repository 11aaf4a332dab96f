#pragma once

// The dive summary of every dive list, which is also the record the offline
// store keeps for each dive it knows, and the small records that travel with it.
//
// Reading is strict (see api/json.h): a member of the wrong JSON kind makes the
// record unreadable (json::JsonTypeError); missing members and null take the
// defaults of the field initialisers.

#include "api/dive_detail.h"

#include <boost/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One dive of a list, from the server or made on this device.
struct DiveListItem
{
    QString id; // the server's id, or the client-made UUIDv7 of a dive created here
    QDateTime startedAt;
    std::optional<qint64> number;
    std::optional<qint64> durationS;
    std::optional<QString> siteId;
    std::optional<QString> siteName;
    std::optional<QString> siteCountryCode;
    std::optional<double> siteLatitude;
    std::optional<double> siteLongitude;
    std::optional<QString> photoUrl;
    std::optional<double> maxDepthM;
    bool hasProfile = false;
    QString logLevel = QStringLiteral("basic");
    std::optional<QString> notes;
    std::optional<qint64> sacMlMin;
    QString visibility = QStringLiteral("private");
    std::optional<QDateTime> createdAt;
    std::optional<QString> ownerName;
    QStringList buddyIds;
    QStringList buddyNames;
    std::optional<QString> instructorId;
    std::optional<QString> instructorName;
    std::optional<QString> divemasterId;
    std::optional<QString> divemasterName;
    bool locked = false;
    bool printable = true;
    QList<PartyMember> party;
    QStringList confirmedRoles;
    std::optional<QString> categoryId;
    std::optional<QString> categoryName;
    std::optional<QString> tripId;
    std::optional<QString> tripName;
    bool pending = false; // still has outbox work on this device
    qint64 heartCount = 0;
    bool hearted = false;
    std::optional<QString> ownerId;

    static DiveListItem fromJson(const boost::json::object &json);
    // The JSON of the server and of the store file. The party is not written.
    boost::json::object toJson() const;

    DiveListItem withPending(bool isPending) const;
    DiveListItem withHeart(qint64 count, bool isHearted) const;
    // New category and trip values; a value left unset keeps the old one, so
    // this copy cannot clear a category or trip.
    struct Catalog
    {
        std::optional<QString> categoryId;
        std::optional<QString> categoryName;
        std::optional<QString> tripId;
        std::optional<QString> tripName;
    };
    DiveListItem withCatalog(const Catalog &catalog = {}) const;

    // The roles that carry a sign-off: the confirmed roles, else the role of
    // every confirmed party member in party order.
    QStringList validatedRoles() const;
    bool hasConfirmedSeal() const { return !validatedRoles().isEmpty(); }

    bool operator==(const DiveListItem &) const = default;
};

// One page of a dive list.
struct DiveListResult
{
    QList<DiveListItem> items; // in display order
    qint64 total = 0; // how many dives the list has in all, for paging
    // How many of the items the server's page held. The next page starts
    // that many further on: dives merged in from this device's outbox are
    // no part of the server's paging.
    qint64 served = 0;

    // Reads a list answer: "items" (non-object elements skipped) and "total"
    // (the number of items when it is missing).
    static DiveListResult fromJson(const boost::json::object &json);
    // The same from the bytes of the answer; JsonTypeError when they are not
    // a JSON object.
    static DiveListResult fromJson(const QByteArray &answer);
};

// The server's view of a dive that would start at a given time.
struct DivePreview
{
    qint64 number = 1;
    qint64 dayIndex = 1; // 1-based position among the diver's dives of that day
    qint64 dayTotal = 1;
    std::optional<QDateTime> previousEndedAt;
    std::optional<QString> lastCategoryId;
    std::optional<QString> lastCategoryName;
    std::optional<QString> lastTripId;
    std::optional<QString> lastTripName;
    std::optional<QString> lastSiteId;
    std::optional<QString> lastSiteName;
    std::optional<double> lastSiteLat;
    std::optional<double> lastSiteLon;
    std::optional<QString> lastOperatorId;
    std::optional<QString> lastOperatorName;
    std::optional<double> lastMaxDepthM;
    std::optional<double> lastMeanDepthM;
    std::optional<qint64> lastDurationS;
    std::optional<qint64> lastStopTimeS;
    std::optional<QString> lastComputerSource;
    std::optional<QString> lastComputerModel;
    std::optional<QString> lastComputerSerial;
    std::optional<QString> overlapDiveId;
    std::optional<qint64> overlapNumber;
    std::optional<QDateTime> overlapStartedAt;

    static DivePreview fromJson(const boost::json::object &json);
};

// A number of media items and their size in bytes.
struct DiveMediaUsage
{
    qint64 count = 0;
    qint64 bytes = 0;

    // The answer of deleting a dive with its media: "deleted_media", "freed_bytes".
    static DiveMediaUsage fromDeletionJson(const boost::json::object &json);
    // The answer of the media only one dive uses: "count", "bytes".
    static DiveMediaUsage fromUsageJson(const boost::json::object &json);

    bool operator==(const DiveMediaUsage &) const = default;
};
