#pragma once

// Records of the small social dive calls: offers to take a dive over, hearts
// and the species seen on a dive.

#include "api/taxon_hit.h"

#include <boost/json/fwd.hpp>

#include <QDateTime>
#include <QString>

#include <optional>

// An offer of another diver's dive to take over into this logbook.
struct DiveAdoptInvite
{
    QString id = QStringLiteral("null");
    std::optional<QString> fromName;
    std::optional<QDateTime> startedAt; // none also when the text is no instant
    bool allowMedia = false; // only the JSON value true

    static DiveAdoptInvite fromJson(const boost::json::object &json);
};

// The heart state of a dive after setting or clearing the own heart.
struct DiveHeart
{
    qint64 heartCount = 0;
    bool hearted = false;

    // An answer that is not an object reads as 0 and false.
    static DiveHeart fromJson(const boost::json::value &json);
    bool operator==(const DiveHeart &) const = default;
};

// One species seen on a dive.
struct DiveSighting
{
    QString id;
    TaxonHit taxon;

    // "id", "dive_id" and the "taxon" object are required.
    static DiveSighting fromJson(const boost::json::object &json);
};
