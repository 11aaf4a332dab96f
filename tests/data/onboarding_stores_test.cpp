/*
 * Checks that the spotlight marker and the intent answers are kept apart per user id, and which
 * deck resolveSpotlight picks for a given marker. The marker that a store loads is the value that
 * resolveSpotlight takes.
 */
#include "data/onboarding_stores.h"

#include "support/temp_settings.h"

#include <gtest/gtest.h>

TEST(OnboardingStores, KeptPerUserAndNothingWithoutAUser)
{
    TempSettings settings;
    const QString mia = QStringLiteral("user-mia");
    EXPECT_FALSE(SpotlightStore(mia).load());
    // A new store is made for each call, so what load returns must come from the settings and not
    // from the object that wrote it.
    SpotlightStore(mia).mark();
    EXPECT_EQ(SpotlightStore(mia).load(), 1);
    EXPECT_FALSE(SpotlightStore(QStringLiteral("user-joe")).load()) << "another diver on this machine";

    const IntentPrefs answers{.done = true, .uses = {QStringLiteral("log")}, .next = QStringLiteral("dive")};
    IntentStore(mia).save(answers);
    EXPECT_EQ(IntentStore(mia).load(), answers);

    // A session without a user id keeps nothing, so its tour and wizard show every time.
    SpotlightStore(std::nullopt).mark();
    EXPECT_FALSE(SpotlightStore(std::nullopt).load());
    IntentStore(std::nullopt).save(answers);
    EXPECT_EQ(IntentStore(std::nullopt).load(), IntentPrefs{});
}

TEST(OnboardingStores, FirstRunDeckOnlyWithoutAMarkerAndNoNewsDeckWithoutNews)
{
    const std::optional<SpotlightDeck> first = resolveSpotlight(std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, SpotlightDeck::Kind::FirstRun);
    EXPECT_FALSE(resolveSpotlight(1)) << "no news yet";
    // The second argument overrides the marker: with 1 stored, the first-run deck comes back.
    const std::optional<SpotlightDeck> forced = resolveSpotlight(1, true);
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->kind, SpotlightDeck::Kind::FirstRun);
}
