#pragma once

// What the logbook's site and buddy rows read back from their calls: the
// record of a site suggested to the shared catalogue, and one conversation
// of the diver with a linked buddy.

#include <boost/json.hpp>

#include <QByteArray>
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
    QString linkId;
    QString peerUserId;
    std::optional<QString> peerDisplayName;
    std::optional<QString> peerAvatarMediaId;
    std::optional<QString> disclosureId;
    std::optional<QByteArray> avatarBytes; // never read from JSON; the peer's thumbnail

    // "link_id" is required; the rest may be missing or null.
    static ChatSummary fromJson(const boost::json::object &json);
};
