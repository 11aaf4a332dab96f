// What the group events and the discovery decide without widgets: the typed
// position, the start after a pick, an event card's place line, who may
// change an event, and a discovered group's line and button.

#include "features/groups/state/group_events.h"

#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A nullopt status leaves the membership unset, and the role is then ignored. Otherwise the member
// is "me", the same id the signed-in session below carries.
GroupCard groupOf(std::optional<const char *> status, const char *role, bool frozen)
{
    GroupCard g;
    g.id = QStringLiteral("g1");
    g.frozen = frozen;
    if (status) {
        GroupMembership m;
        m.userId = QStringLiteral("me");
        m.status = QString::fromLatin1(*status);
        m.role = QString::fromLatin1(role);
        g.membership = m;
    }
    return g;
}

} // namespace

TEST(GroupEventPosition, TakesOnlyPairsOnTheGlobe)
{
    // The bounds belong to the range: 90 and 180 pass, 91 and -90.0001 do not. A decimal comma
    // reads like a point, so "52,37" gives 52.37, and the typographic minus U+2212 counts as a
    // sign. An empty half, a word or "nan" yields no position at all.
    const struct
    {
        const char *lat;
        const char *lon;
        std::optional<std::pair<double, double>> taken;
    } cases[] = {
        {"90", "180", std::pair{90.0, 180.0}},
        {"-90", "-180", std::pair{-90.0, -180.0}},
        {"91", "4", std::nullopt},
        {"51.5", "180.5", std::nullopt},
        {"-90.0001", "0", std::nullopt},
        {"52,37", "4,9", std::pair{52.37, 4.9}},
        {"52.37", "4.9", std::pair{52.37, 4.9}},
        {"\u22124.5", "12", std::pair{-4.5, 12.0}},
        {"4.9", "", std::nullopt},
        {"", "4.9", std::nullopt},
        {"abc", "4", std::nullopt},
        {"nan", "4", std::nullopt},
    };
    for (const auto &c : cases) {
        // The row with U+2212 is several bytes long in UTF-8, so a Latin-1 conversion would break
        // the sign into separate characters.
        const auto typed = groupEventTypedPosition(QString::fromUtf8(c.lat), QString::fromUtf8(c.lon));
        // This has to be an ASSERT: it leaves the test on a mismatch, so the lines below never
        // dereference an empty expected pair.
        ASSERT_EQ(typed.has_value(), c.taken.has_value()) << c.lat << " " << c.lon;
        if (typed) {
            EXPECT_DOUBLE_EQ(typed->latitude, c.taken->first) << c.lat;
            EXPECT_DOUBLE_EQ(typed->longitude, c.taken->second) << c.lon;
        }
    }
    // NaN compares false with every bound, so a check that only asks "below the minimum or above
    // the maximum" would let it through. The validity check is called directly here, without the
    // text parsing in front of it.
    EXPECT_FALSE(groupEventPositionValid(std::numeric_limits<double>::quiet_NaN(), 0));
    EXPECT_FALSE(groupEventPositionValid(0, std::numeric_limits<double>::infinity()));
}

TEST(GroupEventStart, APickKeepsTheOldTimeWhenTheTimeIsCancelled)
{
    // Both sides of the comparisons are local times, so the zone is set before the first one is
    // built.
    const ScopedTimeZone zone("Europe/Amsterdam");
    // Seconds and milliseconds are deliberately not zero: 18:45:31.250 must come back as
    // 18:45:00.000 on the new day.
    const QDateTime before(QDate(2026, 5, 2), QTime(18, 45, 31, 250), Qt::LocalTime);
    const QDate day(2026, 7, 4);
    // The nullopt stands for the cancelled time; the picked day still applies.
    EXPECT_EQ(groupEventStartAfterPick(before, day, std::nullopt), QDateTime(day, QTime(18, 45), Qt::LocalTime));
    // A picked time is cut to the minute, not rounded: 9:05:59 becomes 9:05, not 9:06.
    EXPECT_EQ(groupEventStartAfterPick(before, day, QTime(9, 5, 59)), QDateTime(day, QTime(9, 5), Qt::LocalTime));
    EXPECT_EQ(groupEventFirstDay(), QDate(2020, 1, 1));
    EXPECT_EQ(groupEventLastDay(), QDate(2100, 1, 1));
}

TEST(GroupEventCard, PlaceLineShowsThePlaceAndOnlyAWholePosition)
{
    // Coordinates are rounded to four decimals and padded, so 3.9219876 becomes 3.9220 and -4.5
    // becomes -4.5000. With one half missing the position is dropped and the place stands alone,
    // or the line is empty if there is no place either. The separator appears only between two
    // parts that are both there.
    const struct
    {
        const char *place;
        std::optional<double> lat;
        std::optional<double> lon;
        const char *line;
    } cases[] = {
        {"Zeelandbrug", std::nullopt, std::nullopt, "Zeelandbrug"},
        {"", 51.6451234, 3.9219876, "51.6451, 3.9220"},
        {"Den Osse", -4.5, 39.25, "Den Osse · -4.5000, 39.2500"},
        {"Den Osse", 51.7, std::nullopt, "Den Osse"},
        {"", std::nullopt, 3.9, ""},
        {"", std::nullopt, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        GroupEvent e;
        e.placeText = QString::fromUtf8(c.place);
        e.latitude = c.lat;
        e.longitude = c.lon;
        EXPECT_EQ(groupEventPlaceLine(e), QString::fromUtf8(c.line)) << c.place;
    }
}

// Managing needs an active membership in a group that is not frozen; only then does being the
// creator or an admin count. That is why the admin of a frozen group is refused even for an event
// of their own, and so is a creator who is merely invited.
TEST(GroupEventCard, CreatorsManageTheirOwnEventsAdminsEveryOne)
{
    Session me;
    me.userId = QStringLiteral("me");
    // Neither this session's user id nor the creator of nobodys is set. The "no user id" row pairs
    // them, so that two missing ids never pass as a match.
    Session anonymous;
    GroupEvent mine;
    mine.createdBy = QStringLiteral("me");
    GroupEvent theirs;
    theirs.createdBy = QStringLiteral("mara");
    GroupEvent nobodys;
    const struct
    {
        const char *what;
        std::optional<GroupCard> group;
        // Rows point at the sessions and events above, which therefore have to be declared before
        // the table and outlive it.
        const Session *session;
        const GroupEvent *event;
        bool manages;
    } cases[] = {
        {"member, own event", groupOf("active", "member", false), &me, &mine, true},
        {"member, another's event", groupOf("active", "member", false), &me, &theirs, false},
        {"member, event without creator", groupOf("active", "member", false), &me, &nobodys, false},
        {"admin, another's event", groupOf("active", "admin", false), &me, &theirs, true},
        {"admin of a frozen group", groupOf("active", "admin", true), &me, &mine, false},
        {"invited creator", groupOf("invited", "member", false), &me, &mine, false},
        {"no membership", groupOf(std::nullopt, "", false), &me, &mine, false},
        {"no user id", groupOf("active", "member", false), &anonymous, &nobodys, false},
        {"no group", std::nullopt, &me, &mine, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(groupCanManageEvent(c.group, *c.session, *c.event), c.manages) << c.what;
    // Answering follows the same two conditions, active and not frozen, and the admin role does
    // not lift the freeze.
    EXPECT_TRUE(groupCanAnswerEvents(groupOf("active", "member", false)));
    EXPECT_FALSE(groupCanAnswerEvents(groupOf("active", "admin", true)));
    EXPECT_FALSE(groupCanAnswerEvents(groupOf("requested", "member", false)));
}

// An active member gets the open button whatever the join mode. For everyone else an open group
// offers joining, even with a request pending. In the other modes a pending request shows as
// requested, and the rest may ask, including someone invited to an invite group.
TEST(GroupDiscovery, JoinOnlyForOpenGroupsAndTheCountAlways)
{
    const struct
    {
        const char *joinMode;
        std::optional<const char *> status;
        const char *key; // nullptr: the open button
    } cases[] = {
        {"open", std::nullopt, "groupJoin"},
        {"open", "invited", "groupJoin"},
        {"open", "requested", "groupJoin"},
        {"request", std::nullopt, "groupRequest"},
        {"request", "requested", "groupRequested"},
        {"invite", "requested", "groupRequested"},
        {"invite", "invited", "groupRequest"},
        {"open", "active", nullptr},
        {"request", "active", nullptr},
    };
    for (const auto &c : cases) {
        GroupCard g;
        g.joinMode = QString::fromLatin1(c.joinMode);
        if (c.status)
            g.viewerStatus = QString::fromLatin1(*c.status);
        const char *key = groupDiscoverActionKey(g);
        // Comparing the raw pointers would compare addresses, and building a std::string from
        // nullptr is undefined, so null is turned into the word "open" on both sides first.
        EXPECT_EQ(key ? std::string(key) : std::string("open"), c.key ? std::string(c.key) : std::string("open"))
            << c.joinMode << " " << c.status.value_or("none");
    }
    // The count is shown even at zero, while an empty tagline or region leaves no stray separator.
    GroupCard g;
    EXPECT_EQ(groupDiscoverLine(g), QStringLiteral("0"));
    g.region = QStringLiteral("Zeeland");
    g.membersCount = 12;
    EXPECT_EQ(groupDiscoverLine(g), QStringLiteral("Zeeland · 12"));
    // The tags must come out unchanged: the line is plain text and does no escaping or stripping
    // of its own.
    g.tagline = QStringLiteral("Macro <b>and</b> more");
    EXPECT_EQ(groupDiscoverLine(g), QStringLiteral("Macro <b>and</b> more · Zeeland · 12"));
}
