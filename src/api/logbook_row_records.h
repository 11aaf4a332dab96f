#pragma once

// What the logbook's site and buddy rows read back from their calls: the
// record of a site suggested to the shared catalogue, and one conversation
// of the diver with a linked buddy.

#include <boost/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

struct SiteCatalogSuggestion
{
    QString id;
    QString status; // "pending" until an admin decides
    QString siteId;
    QString name;
    std::optional<QString> catalogSiteId;

    // "id" is required; the rest are texts (ids may be numbers) or null.
    static SiteCatalogSuggestion fromJson(const boost::json::object &json);
};

struct ChatSummary
{
    QString linkId; // "" when the row names none (a personal-data share)
    QString peerUserId;
    QString peerDisplayName; // the word for a buddy when the server names none
    std::optional<QString> peerAvatarMediaId;
    std::optional<QString> lastBody; // the text of the last message
    std::optional<QDateTime> lastAt; // none also for a text that is no instant
    qint64 unread = 0; // any number, its fraction dropped
    QString kind = QStringLiteral("chat"); // or "certification_share", "medical_share"
    std::optional<QString> disclosureId; // the personal-data share the row stands for
    std::optional<QByteArray> avatarBytes; // never read from JSON; the peer's thumbnail

    // Every text member is a text or null, else the row is unreadable
    // (json::JsonTypeError); a missing name takes the word for a buddy in the
    // language bound now.
    static ChatSummary fromJson(const boost::json::object &json);
};
