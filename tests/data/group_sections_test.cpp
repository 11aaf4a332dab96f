// The sections of a diver's groups by the viewer's status.

#include "data/group_sections.h"
#include "support/group_cards.h"

#include <gtest/gtest.h>

namespace {

// Reduces the cards to their ids in list order, so one comparison checks both membership and
// order.
QStringList sectionIds(const QList<GroupCard> &cards)
{
    QStringList out;
    for (const GroupCard &c : cards)
        out.append(c.id);
    return out;
}

} // namespace

TEST(GroupSections, SectionsKeepListOrderAndLeaveOtherStatusesOut)
{
    // Statuses are interleaved to show that each section keeps the input order. "left", a missing
    // status and the capitalised "Active" belong to no section, as the match is case-sensitive.
    const GroupsOverviewSections sections = GroupsOverviewSections::of(
        {groupCard("a1", "active"), groupCard("i1", "invited"), groupCard("l1", "left"), groupCard("r1", "requested"),
            groupCard("n1", std::nullopt), groupCard("a2", "active"), groupCard("i2", "invited"), groupCard("x1", "Active")});
    EXPECT_EQ(sectionIds(sections.invited), (QStringList{"i1", "i2"}));
    EXPECT_EQ(sectionIds(sections.requested), (QStringList{"r1"}));
    EXPECT_EQ(sectionIds(sections.active), (QStringList{"a1", "a2"}));
    EXPECT_TRUE(GroupsOverviewSections::of({groupCard("l1", "left"), groupCard("n1", std::nullopt)}).isEmpty());
}
