#pragma once

#include "api/globe_marker.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One entry of the activity timeline: something that happened, when and
// where, and what it opens.
struct TimelineEvent
{
    QString id; // unique within the timeline
    QString kind;
    QString title;
    QDateTime at;
    QString body;
    std::optional<QString> siteId;
    std::optional<QString> diveId;
    std::optional<LatLng> position;
    std::optional<QString> personName;
    std::optional<QString> url;
    std::optional<QString> chatLinkId;
    std::optional<QString> disclosureId;
    std::optional<QByteArray> avatarBytes;
    std::optional<QString> imageUrl;
    qint64 heartCount = 0;
    bool hearted = false;
    bool canHeart = false;
    bool hasProfile = false;
    bool professional = false;
};
