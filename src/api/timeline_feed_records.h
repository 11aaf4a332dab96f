#pragma once

// The cards the server composes for the globe's activity timeline (buddies'
// dives, messages, shared records, sightings, sign-offs, site boards, news),
// and the acknowledgement of a suggested news source.

#include "api/globe_marker.h"

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

struct TimelineFeedCard
{
    QString id;
    QString kind = QStringLiteral("news"); // missing or null: a notice
    QString title;
    QString body;
    QString source;
    QDateTime at; // missing or no instant: the epoch
    std::optional<QString> url;
    std::optional<QString> siteId;
    std::optional<QString> diveId;
    std::optional<LatLng> position; // only when both "lat" and "lon" are numbers
    std::optional<QString> chatLinkId; // the buddy link whose chat a message opens
    std::optional<QString> disclosureId; // the shared record a share card opens
    std::optional<QString> avatarMediaId;
    std::optional<QByteArray> avatarBytes; // filled by listTimelineFeed
    std::optional<QString> imageUrl;
    qint64 heartCount = 0;
    bool hearted = false;
    bool hasProfile = false; // the dive behind the card has a recorded profile
    QString logLevel = QStringLiteral("basic");

    // "id" is required; a member of another kind fails the read.
    static TimelineFeedCard fromJson(const boost::json::object &json);
};

// The server's answer to a suggested source; nothing of it is kept. Reading
// checks it: an object with a text "id", the other members texts or null.
struct FeedSuggestion
{
    static FeedSuggestion fromJson(const boost::json::value &json);
};
