#pragma once

// The notices the service keeps for the signed-in diver: invitations, join
// requests, sign-off and adoption requests, shares, hearts, messages and
// approved site suggestions. The notification host and the open-items inbox
// decide by the kind tests and act through the payload getters.

#include <boost/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The payload of a notice as an object: an object as it is, a text holding a
// JSON object decoded, anything else (and a text that is no object) empty.
boost::json::object notificationPayload(const boost::json::value *payload);

struct AppNotification
{
    QString id;
    QString kind;
    QString title;
    QString body;
    boost::json::object payload;
    std::optional<QDateTime> createdAt; // none also for a text that is no instant
    std::optional<QDateTime> readAt;
    std::optional<QByteArray> avatarBytes; // never read from JSON; the other person's thumbnail

    // "id" must be a text; "kind", "title" and "body" texts or null; the
    // instants texts or null. Anything else is unreadable (json::JsonTypeError).
    static AppNotification fromJson(const boost::json::object &json);

    bool isDiveShare() const;
    bool isDiveHeart() const;
    bool isDiveAdopt() const;
    // "dive_validated" and every kind that starts with "dive_validation_".
    bool isDiveValidation() const;
    bool isTripShare() const;
    bool isGroupJoinRequest() const;
    bool isGroupInvite() const;

    // Text-only getters: the payload's non-empty text, else none (a number too).
    std::optional<QString> peerName() const;
    std::optional<QString> peerUserId() const;
    std::optional<QString> avatarMediaId() const;
    std::optional<QString> disclosureId() const;
    std::optional<QString> tripName() const;
    // Stringifying getters: the text form of any value (42 gives "42"); none
    // for a missing or null value or an empty text form.
    std::optional<QString> tripId() const;
    std::optional<QString> diveId() const;
    std::optional<QString> linkId() const;
    std::optional<QString> groupId() const;
    std::optional<QString> memberUserId() const;
    std::optional<QString> validationId() const;
    std::optional<QString> adoptId() const;

private:
    std::optional<QString> payloadText(std::string_view key) const;
    std::optional<QString> payloadTextForm(std::string_view key) const;
};
