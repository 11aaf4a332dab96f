// What the groups overview and the group sheet decide without widgets: the
// rows' second lines, the letter marks, the buddies a new
// group may invite and the order they were ticked in.

#include "features/groups/state/groups_overview.h"
#include "l10n/ui_copy.h"
#include "support/group_cards.h"

#include <gtest/gtest.h>

namespace {

// The link id is built from the peer, so links to different peers get different ids. An empty peer
// still gives the id "l-" but leaves the account id empty.
BuddyLinkItem buddyLink(const char *status, const char *peer)
{
    BuddyLinkItem l;
    l.id = QStringLiteral("l-") + QString::fromLatin1(peer);
    l.status = QString::fromLatin1(status);
    l.peerUserId = QString::fromLatin1(peer);
    return l;
}

} // namespace

TEST(GroupsOverview, SecondLinesMarksAndCovers)
{
    // The expected labels are English, so the language is bound before any subtitle is asked for.
    UiCopy::bind(QStringLiteral("en"));
    // The text "Night dives" replaces the visibility label in both lines. Without it the active
    // line follows the visibility, while the invite line reads "Private" even for a public group.
    const struct
    {
        GroupCard card;
        const char *active;
        const char *invite;
    } lines[] = {
        {groupCard("g", "active", "public"), "Public", "Private"},
        {groupCard("g", "active", "private"), "Private", "Private"},
        {groupCard("g", "active", "public", "Night dives"), "Night dives", "Night dives"},
    };
    for (const auto &c : lines) {
        EXPECT_EQ(groupActiveSubtitle(c.card), QString::fromUtf8(c.active)) << c.card.visibility.toStdString();
        EXPECT_EQ(groupInviteSubtitle(c.card), QString::fromUtf8(c.invite)) << c.card.visibility.toStdString();
    }

    // Leading spaces are skipped and the first character is upper-cased, with "?" when nothing
    // remains. The last name starts with a character outside the basic plane, which takes two
    // UTF-16 units in a QString; taking only the first unit would cut it in half.
    const struct
    {
        const char *name;
        const char *letter;
    } marks[]
        = {{" zeeland", "Z"}, {"", "?"}, {"   ", "?"}, {"élan", "É"}, {"7 Seas", "7"}, {"\U0001D49Cqua", "\U0001D49C"}};
    for (const auto &m : marks)
        EXPECT_EQ(groupMarkLetter(QString::fromUtf8(m.name)), QString::fromUtf8(m.letter)) << m.name;

    EXPECT_EQ(groupCoverUrl(QStringLiteral("m1")), QStringLiteral("/media/m1/content"));
    // An empty id and no id both mean no cover, so no address with a gap in its path is built.
    EXPECT_EQ(groupCoverUrl(QString()), std::nullopt);
    EXPECT_EQ(groupCoverUrl(std::nullopt), std::nullopt);
    EXPECT_EQ(groupJoinModeFor(QStringLiteral("public")), QStringLiteral("request"));
    EXPECT_EQ(groupJoinModeFor(QStringLiteral("private")), QStringLiteral("invite"));
}

TEST(GroupsOverview, OnlyAcceptedLinksWithAnAccountAreInvitedInTickingOrder)
{
    QStringList candidates;
    // u2 drops out because the link is pending, and the third link because it has no account to
    // invite. The rest keep their input order.
    for (const BuddyLinkItem &l : groupInviteCandidates({buddyLink("accepted", "u1"), buddyLink("pending", "u2"),
             buddyLink("accepted", ""), buddyLink("accepted", "u3")}))
        candidates.append(l.peerUserId);
    EXPECT_EQ(candidates, (QStringList{"u1", "u3"}));

    // Unticking forgets the old place: mara was first, is removed, and goes behind tobias when
    // ticked again. Unticking an id that was never ticked changes nothing.
    GroupInviteTicks ticks;
    ticks.set(QStringLiteral("mara"), true);
    ticks.set(QStringLiteral("tobias"), true);
    ticks.set(QStringLiteral("mara"), false);
    EXPECT_FALSE(ticks.contains(QStringLiteral("mara")));
    ticks.set(QStringLiteral("mara"), true);
    ticks.set(QStringLiteral("nobody"), false);
    EXPECT_EQ(ticks.ids(), (QStringList{"tobias", "mara"}));
}
