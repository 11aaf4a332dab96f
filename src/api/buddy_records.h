#pragma once

// Records of buddy links (the links between the diver's account and other
// accounts, each seen from the diver's side), of what the diver shares with
// linked buddies, and of the messages of a conversation with one of them.

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QList>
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

// One dive shared with a buddy.
struct ShareDiveRef
{
    QString id;
    std::optional<qint64> number; // an integer when present
    std::optional<QDateTime> startedAt; // none also for a text that is no instant
    std::optional<QString> siteName;

    static ShareDiveRef fromJson(const boost::json::object &json);
};

// One site shared with a buddy, with the owner's dives there.
struct ShareSiteRef
{
    QString id;
    QString name; // "Locatie" when the server names none
    qint64 diveCount = 0;

    static ShareSiteRef fromJson(const boost::json::object &json);
};

// One buddy with the dives and sites the diver shares with them. "user_id"
// and each dive's and site's "id" are required texts; lists hold objects
// (other elements are skipped); a member of another kind is unreadable.
struct ShareBuddyGroup
{
    QString userId;
    QString name; // the word for a buddy when the server names none
    QList<ShareDiveRef> dives;
    QList<ShareSiteRef> sites;

    static ShareBuddyGroup fromJson(const boost::json::object &json);
};

// One message of a conversation. "id" and "link_id" are required texts.
struct ChatMessage
{
    QString id;
    QString body;
    QDateTime createdAt; // the epoch in UTC when missing or no instant
    bool mine = false; // written by the signed-in diver

    static ChatMessage fromJson(const boost::json::object &json);
};
