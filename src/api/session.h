#pragma once

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QString>

#include <optional>

// Media storage use of the account.
struct StorageQuota
{
    qint64 usedBytes = 0;
    qint64 mediaBytes = 0;
    qint64 dbBytes = 0;
    std::optional<qint64> limitBytes; // absent: no limit
    bool warn = false;

    static StorageQuota fromJson(const boost::json::object &json);
    // used / limit clamped to 0..1, when there is a limit above 0.
    std::optional<double> fraction() const;

    bool operator==(const StorageQuota &) const = default;
};

// The answer of "/me/profile".
struct ProfileMe
{
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> displayName;
    std::optional<QString> avatarMediaId;
    std::optional<QByteArray> avatarBytes; // filled after loading
    bool profilePublic = false;
    QString locale = QStringLiteral("system");
    QString defaultLogLevel = QStringLiteral("basic");

    static ProfileMe fromJson(const boost::json::object &json);
    ProfileMe copyWith(std::optional<QByteArray> avatarBytes) const;
};

// The signed-in account state. Replaced, never changed.
struct Session
{
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> email;
    bool emailVerified = false;
    bool mfaEnabled = false;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> displayName;
    std::optional<QString> avatarMediaId;
    std::optional<QByteArray> avatarBytes;
    bool profilePublic = false;
    bool printLogbook = false;
    bool diveValidation = false;
    bool operatorsDirectory = false;
    bool communityBoard = false;
    bool groups = false;
    bool celebrations = false;
    bool termsOk = true;
    int termsCurrentVersion = 1;
    std::optional<QString> userId;
    bool fromCache = false;
    std::optional<StorageQuota> storage;

    // The signed-out session: the start value and the value after sign-out.
    static Session signedOut() { return {}; }

    bool isSignedIn() const;
    QString identityName() const;
    QString givenName() const;
    // The key of the account's local data: the user id, else the e-mail.
    // A present but empty user id gives the empty key.
    QString accountKey() const;

    // Changes for copyWith; a member left unset keeps the current value.
    struct Changes
    {
        std::optional<QString> refreshToken;
        std::optional<QString> email;
        std::optional<bool> emailVerified;
        std::optional<bool> mfaEnabled;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> displayName;
        std::optional<QString> avatarMediaId;
        std::optional<QByteArray> avatarBytes;
        std::optional<bool> profilePublic;
        std::optional<bool> termsOk;
        std::optional<int> termsCurrentVersion;
        std::optional<bool> fromCache;
        // With clearAvatar, the avatar id and bytes take exactly the given values.
        bool clearAvatar = false;
    };
    Session copyWith(const Changes &changes) const;
    Session withProfile(const ProfileMe &profile) const;
    Session preservingAvatarFrom(const Session &other) const;

    bool operator==(const Session &) const = default;
};

// The user object of a sign-in answer, read into a Session with the given tokens.
Session sessionFromUser(const boost::json::object &user, std::optional<QString> accessToken,
                        std::optional<QString> refreshToken);
std::optional<StorageQuota> storageFromUser(const boost::json::object &user);
