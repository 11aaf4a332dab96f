/*
 * Reads account, profile and storage answers into plain values and derives new sessions from old
 * ones. A sign-in answer becomes a Session through sessionFromUser; a later profile is folded in
 * by withProfile, which decides what happens to the avatar and leaves the copying to copyWith. The
 * readers take only the avatar's media id, so its bytes are carried over from an earlier value
 * while the id stays the same. No method changes the session it is called on.
 */
#include "api/session.h"

#include "api/json.h"
#include "l10n/ui_copy.h"

#include <algorithm>

namespace {

bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

StorageQuota StorageQuota::fromJson(const boost::json::object &json)
{
    StorageQuota quota;
    quota.usedBytes = json::intOr(json, "used_bytes");
    quota.mediaBytes = json::intOr(json, "media_bytes");
    quota.dbBytes = json::intOr(json, "db_bytes");
    quota.limitBytes = json::optInt(json, "limit_bytes");
    quota.warn = json::boolOr(json, "warn");
    return quota;
}

std::optional<double> StorageQuota::fraction() const
{
    // Keeps the division from a zero divisor; a limit of 0 or less gives no fraction, just like an
    // absent one.
    if (!limitBytes || *limitBytes <= 0)
        return std::nullopt;
    // Cast before dividing, as whole numbers would lose the fraction: 50 of 200 gives 0.25, and
    // 300 of 200 stops at 1.0.
    return std::clamp(double(usedBytes) / double(*limitBytes), 0.0, 1.0);
}

ProfileMe ProfileMe::fromJson(const boost::json::object &json)
{
    ProfileMe profile;
    profile.firstName = json::optString(json, "first_name");
    profile.lastName = json::optString(json, "last_name");
    profile.displayName = json::optString(json, "display_name");
    profile.avatarMediaId = json::optString(json, "avatar_media_id");
    profile.profilePublic = json::boolOr(json, "profile_public");
    profile.locale = json::stringOr(json, "locale", profile.locale);
    profile.defaultLogLevel = json::stringOr(json, "default_log_level", profile.defaultLogLevel);
    return profile;
}

ProfileMe ProfileMe::copyWith(std::optional<QByteArray> bytes) const
{
    ProfileMe copy = *this;
    if (bytes)
        copy.avatarBytes = std::move(bytes);
    return copy;
}

// A cached session counts without a token as long as it still names its user by id or e-mail;
// empty texts count as missing.
bool Session::isSignedIn() const
{
    if (nonEmpty(accessToken))
        return true;
    return fromCache && (nonEmpty(userId) || nonEmpty(email));
}

// Tries first and last name, the display name, the e-mail's part before the '@', then a translated
// word. Candidates are trimmed, so a blank one falls through, and a last name alone stands without
// a leading space.
QString Session::identityName() const
{
    QStringList names;
    for (const auto &part : {firstName, lastName}) {
        const QString name = trimmed(part);
        if (!name.isEmpty())
            names.append(name);
    }
    if (!names.isEmpty())
        return names.join(QLatin1Char(' '));
    const QString display = trimmed(displayName);
    if (!display.isEmpty())
        return display;
    const QString local = email ? email->section(QLatin1Char('@'), 0, 0).trimmed() : QString();
    if (!local.isEmpty())
        return local;
    return UiCopy::t("diver");
}

QString Session::givenName() const
{
    const QString first = trimmed(firstName);
    if (!first.isEmpty())
        return first;
    // First word of whichever name the fallback finds: the display name "Ana Maria" gives "Ana".
    return identityName().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
}

QString Session::accountKey() const
{
    if (userId)
        return *userId;
    return email.value_or(QString());
}

// Starts from a full copy, so what Changes cannot carry, such as the access token, user id and
// storage, passes through. An unset text cannot remove the present one.
Session Session::copyWith(const Changes &c) const
{
    Session s = *this;
    if (c.refreshToken) s.refreshToken = c.refreshToken;
    if (c.email) s.email = c.email;
    if (c.emailVerified) s.emailVerified = *c.emailVerified;
    if (c.mfaEnabled) s.mfaEnabled = *c.mfaEnabled;
    if (c.firstName) s.firstName = c.firstName;
    if (c.lastName) s.lastName = c.lastName;
    if (c.displayName) s.displayName = c.displayName;
    // Assigned even when unset, which is the one way to remove the avatar's id or bytes.
    if (c.clearAvatar) {
        s.avatarMediaId = c.avatarMediaId;
        s.avatarBytes = c.avatarBytes;
    } else {
        if (c.avatarMediaId) s.avatarMediaId = c.avatarMediaId;
        if (c.avatarBytes) s.avatarBytes = c.avatarBytes;
    }
    if (c.profilePublic) s.profilePublic = *c.profilePublic;
    if (c.termsOk) s.termsOk = *c.termsOk;
    if (c.termsCurrentVersion) s.termsCurrentVersion = *c.termsCurrentVersion;
    if (c.fromCache) s.fromCache = *c.fromCache;
    return s;
}

Session Session::withProfile(const ProfileMe &profile) const
{
    const bool same = profile.avatarMediaId == avatarMediaId;
    std::optional<QByteArray> bytes = profile.avatarBytes;
    // Bytes already loaded are reused only under the same id; otherwise the old picture would
    // appear under the new id.
    if (!bytes && same)
        bytes = avatarBytes;
    // Going from id "a" to "b" without bytes clears, dropping a's picture; staying at "a" without
    // bytes does not. With no id the flag is needed, since an unset member would keep the old one.
    bool clear = false;
    if (!profile.avatarMediaId)
        clear = true;
    else if (!bytes)
        clear = !same;
    Changes changes;
    changes.firstName = profile.firstName;
    changes.lastName = profile.lastName;
    changes.displayName = profile.displayName;
    changes.avatarMediaId = profile.avatarMediaId;
    changes.avatarBytes = bytes;
    changes.profilePublic = profile.profilePublic;
    changes.clearAvatar = clear;
    return copyWith(changes);
}

Session Session::preservingAvatarFrom(const Session &other) const
{
    const bool missingBytes = !avatarBytes || avatarBytes->isEmpty();
    // Copies bytes only between sessions with the same non-empty avatar id, and never over bytes
    // this session already has.
    if (nonEmpty(avatarMediaId) && missingBytes && other.avatarMediaId == avatarMediaId && other.avatarBytes
        && !other.avatarBytes->isEmpty()) {
        Session copy = *this;
        copy.avatarBytes = other.avatarBytes;
        return copy;
    }
    return *this;
}

std::optional<StorageQuota> storageFromUser(const boost::json::object &user)
{
    const boost::json::value *storage = user.if_contains("storage");
    if (!storage || !storage->is_object())
        return std::nullopt;
    return StorageQuota::fromJson(storage->get_object());
}

Session sessionFromUser(const boost::json::object &user, std::optional<QString> accessToken,
                        std::optional<QString> refreshToken)
{
    Session s;
    s.accessToken = std::move(accessToken);
    s.refreshToken = std::move(refreshToken);
    s.userId = json::optString(user, "id");
    s.email = json::optString(user, "email");
    s.emailVerified = json::boolOr(user, "email_verified");
    s.mfaEnabled = json::boolOr(user, "mfa_enabled");
    s.firstName = json::optString(user, "first_name");
    s.lastName = json::optString(user, "last_name");
    s.displayName = json::optString(user, "display_name");
    s.avatarMediaId = json::optString(user, "avatar_media_id");
    s.profilePublic = json::boolOr(user, "profile_public");
    const boost::json::value *flags = user.if_contains("flags");
    s.printLogbook = json::flagOn(flags, "print_logbook");
    s.diveValidation = json::flagOn(flags, "dive_validation");
    s.operatorsDirectory = json::flagOn(flags, "operators_directory");
    s.communityBoard = json::flagOn(flags, "community_board");
    s.groups = json::flagOn(flags, "groups");
    s.celebrations = json::flagOn(flags, "celebrations");
    // A missing value reads as false here, although a default Session starts with true.
    s.termsOk = json::boolOr(user, "terms_ok", false);
    s.termsCurrentVersion = int(json::optTruncatedInt(user, "terms_current_version").value_or(1));
    s.storage = storageFromUser(user);
    return s;
}
