#pragma once

// Records of buddy links: the links between the diver's account and other
// accounts, each seen from the diver's side.

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One buddy link. A link starts as an invitation (outbound for the inviter,
// inbound for the invitee) and is "accepted" once the invitee agrees.
struct BuddyLinkItem
{
    QString id;
    QString direction = QStringLiteral("outbound"); // or "inbound"
    QString status = QStringLiteral("pending"); // "accepted" for an established link
    QString peerUserId; // empty when the buddy has no account
    QString peerDisplayName; // the word for a buddy when the server names none
    std::optional<QString> peerEmailMasked;
    std::optional<QString> peerAvatarMediaId;
    std::optional<QByteArray> avatarBytes; // never read from JSON
    std::optional<QDateTime> createdAt; // none also for a text that is no instant

    bool isInbound() const { return direction == QLatin1String("inbound"); }

    // "id" must be a text; the other text members text or null, else the
    // record is unreadable (json::JsonTypeError). A missing name takes the
    // word for a buddy in the language bound now.
    static BuddyLinkItem fromJson(const boost::json::object &json);
};
