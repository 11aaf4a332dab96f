/*
 * Checks how a session is read from a user object, merged with a profile, and stored as and
 * restored from a snapshot. Bad input is handled differently on the two reading paths: a user
 * object throws on some members of the wrong kind, while a bad snapshot yields no session at all.
 * The last test saves through a memory store and looks at the raw entries left behind.
 */
#include "api/session.h"
#include "auth/session_store.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

namespace {

// The tokens are fixed because the tests vary the user object alone. The text must parse to a JSON
// object, since as_object throws on any other kind.
Session fromUser(const char *user)
{
    return sessionFromUser(boost::json::parse(user).as_object(), QStringLiteral("a"), QStringLiteral("r"));
}

} // namespace

TEST(SessionRecord, ReadsTheUserObject)
{
    const Session s = fromUser(R"({"id":"u1","email":"a@b.c","flags":{"groups":true,"celebrations":"yes"},
                                  "terms_ok":true,"terms_current_version":2.0,"storage":{"used_bytes":5,"limit_bytes":10}})");
    EXPECT_EQ(s.userId, QStringLiteral("u1"));
    EXPECT_TRUE(s.groups);
    EXPECT_FALSE(s.celebrations) << "a flag is on only for exactly true";
    EXPECT_EQ(s.termsCurrentVersion, 2);
    ASSERT_TRUE(s.storage.has_value());
    EXPECT_EQ(s.storage->fraction(), 0.5);
    EXPECT_FALSE(s.fromCache);

    // A list for flags and a string for storage count as absent instead of failing, and the
    // missing terms members read as version 1, not accepted.
    const Session bare = fromUser(R"({"flags":["groups"],"storage":"big"})");
    EXPECT_FALSE(bare.groups);
    EXPECT_EQ(bare.termsCurrentVersion, 1);
    EXPECT_FALSE(bare.termsOk);
    EXPECT_FALSE(bare.storage.has_value());

    // These members are strict, unlike flags and storage: a number as e-mail or a string as a
    // boolean throws.
    EXPECT_THROW(fromUser(R"({"email":5})"), json::JsonTypeError);
    EXPECT_THROW(fromUser(R"({"email_verified":"true"})"), json::JsonTypeError);
}

TEST(SessionRecord, DerivedNames)
{
    UiCopy::bind(QStringLiteral("en"));
    Session s;
    s.firstName = QStringLiteral("  ");
    s.lastName = QStringLiteral("Smit");
    EXPECT_EQ(s.identityName(), QStringLiteral("Smit"));
    EXPECT_EQ(s.givenName(), QStringLiteral("Smit"));
    s = {};
    // With no name set, the part of the address before the @ serves; with no address either, a
    // fixed word does.
    s.email = QStringLiteral("diver@example.test");
    EXPECT_EQ(s.identityName(), QStringLiteral("diver"));
    EXPECT_EQ(Session().identityName(), QStringLiteral("Diver"));
    s = {};
    s.displayName = QStringLiteral(" Reef Ray ");
    EXPECT_EQ(s.givenName(), QStringLiteral("Reef"));
}

TEST(SessionRecord, SignedInAndAccountKey)
{
    Session s;
    EXPECT_FALSE(s.isSignedIn());
    s.email = QStringLiteral("a@b.c");
    EXPECT_FALSE(s.isSignedIn());
    s.fromCache = true;
    EXPECT_TRUE(s.isSignedIn());
    EXPECT_EQ(s.accountKey(), QStringLiteral("a@b.c"));
    s.userId = QString();
    EXPECT_EQ(s.accountKey(), QString()) << "a present but empty id does not fall back to the e-mail";
    s.userId = QStringLiteral("u1");
    EXPECT_EQ(s.accountKey(), QStringLiteral("u1"));
}

TEST(SessionRecord, WithProfileDecidesTheAvatar)
{
    Session s;
    s.avatarMediaId = QStringLiteral("m1");
    s.avatarBytes = QByteArray("old");
    ProfileMe p;
    p.firstName = QStringLiteral("Ann");

    p.avatarMediaId = QStringLiteral("m2");
    Session other = s.withProfile(p);
    EXPECT_EQ(other.avatarMediaId, QStringLiteral("m2"));
    EXPECT_EQ(other.avatarBytes, std::nullopt);
    EXPECT_EQ(other.firstName, QStringLiteral("Ann"));

    // The media id is unchanged, so the old bytes still belong to the picture; with m2 above they
    // did not and were dropped.
    p.avatarMediaId = QStringLiteral("m1");
    EXPECT_EQ(s.withProfile(p).avatarBytes, QByteArray("old"));

    p.avatarMediaId = std::nullopt;
    const Session cleared = s.withProfile(p);
    EXPECT_EQ(cleared.avatarMediaId, std::nullopt);
    EXPECT_EQ(cleared.avatarBytes, std::nullopt);

    Session refreshed = s;
    refreshed.avatarBytes = std::nullopt;
    EXPECT_EQ(refreshed.preservingAvatarFrom(s).avatarBytes, QByteArray("old"));
}

TEST(SessionSnapshot, WritesNineteenMembersInOrder)
{
    Session s;
    s.accessToken = QStringLiteral("a");
    s.refreshToken = QStringLiteral("r");
    s.email = QStringLiteral("e@x.y");
    s.avatarBytes = QByteArray("not stored");
    // The comparison is byte for byte, so member order counts, unset texts must appear as null,
    // and the avatar bytes must stay out.
    EXPECT_EQ(sessionSnapshotJson(s),
        QByteArray(R"({"access_token":"a","refresh_token":"r","user_id":null,"email":"e@x.y",)"
                   R"("email_verified":false,"mfa_enabled":false,"first_name":null,"last_name":null,)"
                   R"("display_name":null,"avatar_media_id":null,"profile_public":false,"print_logbook":false,)"
                   R"("dive_validation":false,"operators_directory":false,"community_board":false,"groups":false,)"
                   R"("celebrations":false,"terms_ok":true,"terms_current_version":1})"));
}

TEST(SessionSnapshot, ReadsOnlyWhatNamesAnAccount)
{
    const auto read = [](const char *text) { return sessionFromSnapshot(QByteArray(text)); };
    const std::optional<Session> onlyEmail = read(R"({"email":"e@x.y"})");
    ASSERT_TRUE(onlyEmail.has_value());
    EXPECT_TRUE(onlyEmail->fromCache);
    EXPECT_TRUE(onlyEmail->isSignedIn());
    // A new Session has termsOk true, as the snapshot above shows, yet a snapshot without that
    // member reads as not accepted.
    EXPECT_FALSE(onlyEmail->termsOk);
    EXPECT_EQ(read(R"({"groups":true,"terms_current_version":2})"), std::nullopt);
    // One member of the wrong kind discards the whole snapshot, even though the e-mail names an
    // account.
    EXPECT_EQ(read(R"({"email":"e@x.y","mfa_enabled":"true"})"), std::nullopt);
    EXPECT_EQ(read("{broken"), std::nullopt);
    EXPECT_EQ(read("[1]"), std::nullopt);
    EXPECT_EQ(read(""), std::nullopt);
    // The fraction is cut off, not rounded: 3.7 gives 3.
    EXPECT_EQ(read(R"({"user_id":"u","terms_current_version":3.7})")->termsCurrentVersion, 3);
}

TEST(SessionStoreMemory, SaveWithoutRefreshTokenClears)
{
    MemorySessionStore store;
    Session s;
    s.refreshToken = QStringLiteral("r1");
    s.userId = QStringLiteral("u1");
    run(store.save(s));
    EXPECT_EQ(store.entry(QStringLiteral("kv_refresh_token")), QByteArray("r1"));
    EXPECT_TRUE(store.entry(QStringLiteral("kv_session_snapshot")).has_value());
    // The user id is still set, but an empty refresh token makes save remove both entries written
    // by the earlier save.
    s.refreshToken = QString();
    run(store.save(s));
    EXPECT_FALSE(store.entry(QStringLiteral("kv_refresh_token")).has_value());
    EXPECT_FALSE(store.entry(QStringLiteral("kv_session_snapshot")).has_value());
}
