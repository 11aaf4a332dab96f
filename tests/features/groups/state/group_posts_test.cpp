// Who may edit a group post, and a post's count per reaction kind.

#include "features/groups/state/group_home.h"

#include <gtest/gtest.h>

// Three conditions must hold together: the group is not frozen, the membership is active, and the
// viewer either wrote the post or is an admin. Most refused rows break just one of them.
TEST(GroupPosts, OnlyActiveMembersOfAnOpenGroupManageTheirOwnOrAsAdmin)
{
    const struct
    {
        const char *what;
        const char *status; // nullptr: no membership
        const char *role;
        bool frozen;
        const char *viewer; // nullptr: no user id in the session
        bool manages;
    } cases[] = {
        {"author, active member", "active", "member", false, "me", true},
        {"someone else's post", "active", "member", false, "you", false},
        {"admin, someone else's post", "active", "admin", false, "you", true},
        {"admin of a frozen group", "active", "admin", true, "me", false},
        {"author in a frozen group", "active", "member", true, "me", false},
        {"author who only asked to join", "requested", "member", false, "me", false},
        {"admin who left", "left", "admin", false, "me", false},
        {"no membership", nullptr, "member", false, "me", false},
        {"no user id", "active", "member", false, nullptr, false},
        {"empty user id and no author", "active", "member", false, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GroupCard group;
        group.id = QStringLiteral("g");
        group.frozen = c.frozen;
        // Without a status the membership stays unset, so the role in that row has no effect.
        if (c.status) {
            GroupMembership mine;
            mine.status = QString::fromLatin1(c.status);
            mine.role = QString::fromLatin1(c.role);
            group.membership = mine;
        }
        GroupPost post;
        post.id = QStringLiteral("p");
        // The row's label doubles as the switch for the missing author and must match the table
        // text exactly. With any other label the author would be "me", and the row would still
        // pass without comparing two empty ids.
        if (QLatin1String(c.what) == QLatin1String("empty user id and no author"))
            post.authorId = QString();
        else
            post.authorId = QStringLiteral("me");
        // A null viewer becomes nullopt, while "" becomes a present but empty id. The two are
        // separate cases, and both must be refused.
        const std::optional<QString> viewer
            = c.viewer ? std::optional<QString>(QString::fromLatin1(c.viewer)) : std::nullopt;
        EXPECT_EQ(groupCanManagePost(group, post, viewer), c.manages);
    }
    GroupPost post;
    post.authorId = QStringLiteral("me");
    // Even the author is refused while there is no group, because neither the freeze nor the
    // membership can be checked.
    EXPECT_FALSE(groupCanManagePost(std::nullopt, post, QStringLiteral("me"))) << "no group shown yet";
}

TEST(GroupPosts, AKindMissingFromTheReactionsCountsZero)
{
    GroupPost post;
    // Heart comes second on purpose: the count is found by kind, not by position, and thumb, which
    // is not listed, gives 0 rather than an error.
    post.reactions = {{QStringLiteral("wow"), 2}, {QStringLiteral("heart"), 5}};
    EXPECT_EQ(groupReactionCount(post, QStringLiteral("heart")), 5);
    EXPECT_EQ(groupReactionCount(post, QStringLiteral("wow")), 2);
    EXPECT_EQ(groupReactionCount(post, QStringLiteral("thumb")), 0);
}
