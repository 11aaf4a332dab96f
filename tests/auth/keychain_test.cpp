// The sign-in store against the desktop's real Secret Service.

#include "auth/session_store.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

TEST(KeychainSessionStore, RoundTripsThroughTheSecretService)
{
    KeychainSessionStore store(QStringLiteral("Kestrovane tests"));
    Session session;
    session.accessToken = QStringLiteral("access-1");
    session.refreshToken = QStringLiteral("refresh-1");
    session.userId = QStringLiteral("user-7");
    session.email = QStringLiteral("diver@example.test");
    session.groups = true;
    session.termsCurrentVersion = 3;

    run(store.save(session));
    EXPECT_EQ(run(store.readRefreshToken()), QStringLiteral("refresh-1"));
    const std::optional<Session> restored = run(store.readSnapshot());
    ASSERT_TRUE(restored.has_value());
    Session expected = session;
    expected.fromCache = true;
    EXPECT_EQ(*restored, expected);

    // A session without a refresh token is never stored: saving it empties the store.
    Session withoutRefresh = session;
    withoutRefresh.refreshToken = std::nullopt;
    run(store.save(withoutRefresh));
    EXPECT_EQ(run(store.readRefreshToken()), std::nullopt);
    EXPECT_EQ(run(store.readSnapshot()), std::nullopt);
}
