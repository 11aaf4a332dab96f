// The sections of a diver's groups by the viewer's status.

#include "data/group_sections.h"

#include <gtest/gtest.h>

namespace {

GroupCard sectionCard(
    const char *id, std::optional<const char *> status, const char *visibility = "private", const char *tagline = "")
{
    GroupCard c;
    c.id = QString::fromLatin1(id);
    c.name = QStringLiteral("Group ") + c.id;
    c.visibility = QString::fromLatin1(visibility);
    c.tagline = QString::fromUtf8(tagline);
    if (status)
        c.viewerStatus = QString::fromLatin1(*status);
    return c;
}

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
    const GroupsOverviewSections sections = GroupsOverviewSections::of(
        {sectionCard("a1", "active"), sectionCard("i1", "invited"), sectionCard("l1", "left"), sectionCard("r1", "requested"),
            sectionCard("n1", std::nullopt), sectionCard("a2", "active"), sectionCard("i2", "invited"), sectionCard("x1", "Active")});
    EXPECT_EQ(sectionIds(sections.invited), (QStringList{"i1", "i2"}));
    EXPECT_EQ(sectionIds(sections.requested), (QStringList{"r1"}));
    EXPECT_EQ(sectionIds(sections.active), (QStringList{"a1", "a2"}));
    EXPECT_TRUE(GroupsOverviewSections::of({sectionCard("l1", "left"), sectionCard("n1", std::nullopt)}).isEmpty());
}
