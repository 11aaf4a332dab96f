// The content of the logbook's dive rows: texts, the catalogue badge, the
// buddies, the heart, the marks and the actions per kind of dive and layout.

#include "features/logbook/state/logbook_dive_rows.h"

#include "api/logbook_records.h"
#include "features/logbook/state/logbook_grouping.h"
#include "l10n/ui_copy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A dive with the basic texts filled in, so that a test changes only the fields it is about. It
// has no category, trip, buddies, owner or site position. The fixed UTC start keeps the data
// independent of the machine's time zone, and 2400 seconds give the "40 min" expected below.
DiveListItem dive(const QString &id)
{
    DiveListItem d;
    d.id = id;
    d.startedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());
    d.number = 12;
    d.siteName = QStringLiteral("Ras Mohammed");
    d.maxDepthM = 18.4;
    d.durationS = 2400;
    return d;
}

// Sets only the id, name and kind; the tests use it to fill CatalogNames for the badge.
CatalogGroup group(const QString &id, const QString &name, const QString &kind)
{
    CatalogGroup g;
    g.id = id;
    g.name = name;
    g.kind = kind;
    return g;
}

// Fixture that holds the two lookups a row is built from. Both start empty, and a test assigns the
// ones it needs before it calls contentOf().
class DiveRowsTest : public ::testing::Test
{
protected:
    // The expected texts are English literals, so the language is bound before each test.
    void SetUp() override { UiCopy::bind(QStringLiteral("en")); }

    // Reads names and index at the time of the call, so a test can replace them and build the row
    // again. Default inputs give the diver's own dive in the wide layout with the optional flags
    // off.
    DiveRowContent contentOf(const DiveListItem &d, DiveRowInputs inputs = {}) const
    {
        return dive_rows::content(d, inputs, names, index);
    }

    CatalogNames names;
    DiveRowIndex index;
};

} // namespace

// Each case edits one fresh dive, builds its row in the given layout and checks the text that the
// edit affects.
TEST_F(DiveRowsTest, RowTexts)
{
    struct Case
    {
        const char *what;
        std::function<void(DiveListItem &)> change;
        bool compact;
        std::function<void(const DiveRowContent &)> check;
    };
    // Durations round to the nearest minute: 90 s is 1.5 minutes and gives 2, while 89 s is just
    // below the half and gives 1. Air use is stored in millilitres, so 14500 shows as 14.5 l/min.
    // A site name of blanks counts as missing, and the title then falls back to the dive's number.
    const QList<Case> cases{
        {"90 s round up", [](DiveListItem &d) { d.durationS = 90; }, false,
            [](const DiveRowContent &c) {
                EXPECT_TRUE(c.firstLine.endsWith(QStringLiteral(" · 2 min"))) << c.firstLine.toStdString();
            }},
        {"89 s round down", [](DiveListItem &d) { d.durationS = 89; }, false,
            [](const DiveRowContent &c) { EXPECT_TRUE(c.firstLine.endsWith(QStringLiteral(" · 1 min"))); }},
        {"no duration", [](DiveListItem &d) { d.durationS.reset(); }, false,
            [](const DiveRowContent &c) { EXPECT_TRUE(c.firstLine.endsWith(QStringLiteral(" · —"))); }},
        {"air use in the wide layout", [](DiveListItem &d) { d.sacMlMin = 14500; }, false,
            [](const DiveRowContent &c) { EXPECT_TRUE(c.firstLine.endsWith(QStringLiteral(" · 14.5 l/min"))); }},
        {"no air use in the compact layout", [](DiveListItem &d) { d.sacMlMin = 14500; }, true,
            [](const DiveRowContent &c) { EXPECT_FALSE(c.firstLine.contains(QStringLiteral("l/min"))); }},
        {"site name", [](DiveListItem &) {}, false,
            [](const DiveRowContent &c) { EXPECT_EQ(c.title, QStringLiteral("Ras Mohammed")); }},
        {"no site name", [](DiveListItem &d) { d.siteName = QStringLiteral("  "); }, false,
            [](const DiveRowContent &c) { EXPECT_EQ(c.title, QStringLiteral("Dive 12")); }},
        {"no site name nor number",
            [](DiveListItem &d) {
                // Both fields have to go: with the number still set, the title would be "Dive 12"
                // and not the bare "Dive".
                d.siteName.reset();
                d.number.reset();
            },
            false, [](const DiveRowContent &c) { EXPECT_EQ(c.title, QStringLiteral("Dive")); }},
        {"first line", [](DiveListItem &) {}, false,
            [](const DiveRowContent &c) {
                // Only the start and the depth and duration part are compared; the text between
                // them is left open.
                EXPECT_TRUE(c.firstLine.startsWith(QStringLiteral("#12 · "))) << c.firstLine.toStdString();
                EXPECT_TRUE(c.firstLine.contains(QStringLiteral(" · 18.4 m · 40 min")));
            }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // A new dive for each case keeps one case's edit from reaching the next.
        DiveListItem d = dive(QStringLiteral("d1"));
        test.change(d);
        // Designated initialisers must follow the order in which DiveRowInputs declares its
        // fields, here and in the calls below.
        test.check(contentOf(d, {.compact = test.compact}));
    }
}

TEST_F(DiveRowsTest, SecondLineAndSubtitleByLayoutAndOwner)
{
    DiveListItem d = dive(QStringLiteral("d1"));
    // The padded name serves two checks: an own dive ignores it, and a shared one shows it
    // trimmed.
    d.ownerName = QStringLiteral(" Mara ");
    // Own, wide: the time, the running total and the surface interval.
    const DiveRowContent own = contentOf(d, {.runningSeconds = 3 * 3600 + 60, .intervalMinutes = 75});
    EXPECT_FALSE(own.sharedBy);
    EXPECT_TRUE(own.secondLine.contains(QStringLiteral("total ")));
    // The interval closes the line and stays in minutes, so 75 is not turned into hours.
    EXPECT_TRUE(own.secondLine.endsWith(QStringLiteral("SI 75 min"))) << own.secondLine.toStdString();
    // The key tells which kind of subtitle is shown: "running" for the wide own row, "when" for
    // the compact own row and "shared-by" for the compact shared row.
    EXPECT_EQ(own.subtitleKey, QStringLiteral("logbook-dive-running-d1"));
    EXPECT_TRUE(own.threeLines);
    // Own, compact: the first line alone, two lines high.
    const DiveRowContent compact = contentOf(d, {.compact = true, .intervalMinutes = 75});
    // An interval is passed here too, yet the compact subtitle is exactly the first line.
    EXPECT_EQ(compact.subtitle, compact.firstLine);
    EXPECT_EQ(compact.subtitleKey, QStringLiteral("logbook-dive-when-d1"));
    EXPECT_FALSE(compact.threeLines);
    // Shared, compact: the first line, then who shared it; never totals or intervals.
    const DiveRowContent shared = contentOf(d, {.shared = true, .compact = true, .intervalMinutes = 75});
    EXPECT_EQ(shared.sharedBy, QStringLiteral("Shared by Mara"));
    // A line break joins the two parts, so the subtitle itself spans two lines.
    EXPECT_EQ(shared.subtitle, shared.firstLine + QStringLiteral("\nShared by Mara"));
    EXPECT_EQ(shared.subtitleKey, QStringLiteral("logbook-dive-shared-by-d1"));
    EXPECT_FALSE(shared.secondLine.contains(QStringLiteral("total")));
    // An interval of 75 was passed in, so its absence comes from the dive being shared and not
    // from a missing value.
    EXPECT_FALSE(shared.secondLine.contains(QStringLiteral("SI")));
    d.ownerName = QStringLiteral(" ");
    // An owner name of blanks is treated as none, and "Diver" takes its place.
    EXPECT_EQ(contentOf(d, {.shared = true}).sharedBy, QStringLiteral("Shared by Diver"));
}

TEST_F(DiveRowsTest, OneBadgeForCategoryAndTripInTheTripsAccent)
{
    // The names come from these groups, since the first dives below carry only ids.
    names = CatalogNames({group("cat-w", "Wreck", "category"), group("trip-e", "Egypt", "trip")});
    DiveListItem wreckInEgypt = dive(QStringLiteral("d1"));
    wreckInEgypt.categoryId = QStringLiteral("cat-w");
    wreckInEgypt.tripId = QStringLiteral("trip-e");
    DiveListItem wreckElsewhere = dive(QStringLiteral("d2"));
    wreckElsewhere.categoryId = QStringLiteral("cat-w");
    DiveListItem egyptReef = dive(QStringLiteral("d3"));
    egyptReef.tripId = QStringLiteral("trip-e");
    DiveListItem unrelated = dive(QStringLiteral("d4"));
    // The index counts over all the dives it is given. For d1 the badge covers those in its
    // category or its trip: d1, d2 and d3. That makes 3, with d1 counted once although it matches
    // both, and d4 left out.
    index = DiveRowIndex({wreckInEgypt, wreckElsewhere, egyptReef, unrelated}, {});

    const DiveRowContent row = contentOf(wreckInEgypt);
    ASSERT_TRUE(row.badge);
    EXPECT_EQ(row.badge->text(), QStringLiteral("Wreck · Egypt · 3"));
    // The label holds the names alone, and text() adds the count to it.
    EXPECT_EQ(row.badge->label, QStringLiteral("Wreck · Egypt"));
    EXPECT_EQ(row.badge->key, QStringLiteral("logbook-dive-trip-d1"));
    // When a dive has both, the trip decides the badge's key and colour as well as the row's
    // accent.
    EXPECT_EQ(row.badge->colour, logbook_grouping::catalogAccent(QStringLiteral("trip-e")));
    EXPECT_EQ(row.accent, logbook_grouping::catalogAccent(QStringLiteral("trip-e")));

    // A category alone: its own key and accent; a count of one is not shown.
    DiveListItem single = dive(QStringLiteral("d5"));
    single.categoryId = QStringLiteral("cat-x");
    // No group with the id cat-x is in names, so the badge takes the name that the dive itself
    // carries.
    single.categoryName = QStringLiteral("Night");
    // A new index with this dive alone brings the count down to 1, which text() leaves out.
    index = DiveRowIndex({single}, {});
    const DiveRowContent night = contentOf(single);
    ASSERT_TRUE(night.badge);
    EXPECT_EQ(night.badge->text(), QStringLiteral("Night"));
    EXPECT_EQ(night.badge->key, QStringLiteral("logbook-dive-category-d5"));
    // A dive with neither a category nor a trip gets no badge and no accent, rather than empty
    // ones.
    EXPECT_FALSE(contentOf(unrelated).badge);
    EXPECT_FALSE(contentOf(unrelated).accent);
}

TEST_F(DiveRowsTest, AtMostThreeBuddiesNamedFromCardsThenTheDive)
{
    BuddyFiche card;
    card.id = QStringLiteral("b2");
    card.name = QStringLiteral("Card Name");
    card.avatarBytes = QByteArray("png");
    // Only b2 has a card, so the other buddies must get their names some other way.
    index = DiveRowIndex({}, {card});
    DiveListItem d = dive(QStringLiteral("d1"));
    d.buddyIds = {
        QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3"), QStringLiteral("b4"), QStringLiteral("b5")};
    // The names run parallel to buddyIds by position, so the single entry belongs to b1.
    d.buddyNames = {QStringLiteral("Ann")};
    const DiveRowContent row = contentOf(d);
    // Five ids are cut to the first three. The assertion also guards the indexing below.
    ASSERT_EQ(row.buddies.size(), 3);
    // Three sources in turn: b1 has no card and takes the dive's name, b2 takes the name and
    // picture of its card, and b3 has neither and becomes "Buddy".
    EXPECT_EQ(row.buddies[0].name, QStringLiteral("Ann"));
    EXPECT_TRUE(row.buddies[0].bytes.isEmpty());
    EXPECT_EQ(row.buddies[1].name, QStringLiteral("Card Name"));
    EXPECT_EQ(row.buddies[1].bytes, QByteArray("png"));
    EXPECT_EQ(row.buddies[2].name, QStringLiteral("Buddy"));
    d.buddyIds.clear();
    // The ids decide who is shown: the name Ann is still set on the dive, but without ids no buddy
    // appears.
    EXPECT_TRUE(contentOf(d).buddies.isEmpty());
}

TEST_F(DiveRowsTest, HeartsAndMarks)
{
    DiveListItem d = dive(QStringLiteral("d1"));
    d.heartCount = 3;
    const DiveRowContent own = contentOf(d);
    // On an own dive the heart reflects the received count and cannot be pressed; the tooltip
    // gives the number.
    EXPECT_TRUE(own.heartFilled);
    EXPECT_FALSE(own.heartEnabled);
    EXPECT_EQ(own.heartTooltip, QStringLiteral("3 hearts"));
    // Someone else's dive the diver has not hearted: an outline, whatever its count.
    const DiveRowContent shared = contentOf(d, {.shared = true});
    EXPECT_FALSE(shared.heartFilled);
    EXPECT_TRUE(shared.heartEnabled);
    EXPECT_EQ(shared.heartTooltip, QStringLiteral("Heart"));
    d.hearted = true;
    // On a shared dive the diver's own hearted flag fills the heart, not the count, which is 3
    // both before and after.
    EXPECT_TRUE(contentOf(d, {.shared = true}).heartFilled);

    d.pending = true;
    d.confirmedRoles = {QStringLiteral("buddy"), QStringLiteral("instructor")};
    EXPECT_TRUE(contentOf(d).pending);
    EXPECT_FALSE(contentOf(d).sealTooltip) << "the seal needs the sign-off flag";
    // The roles are listed in their stored order. The pending mark does not hold the seal back, as
    // the dive is still pending here.
    EXPECT_EQ(contentOf(d, {.diveValidation = true}).sealTooltip, QStringLiteral("Vuriruz: buddy, instructor"));
}

// Compares the whole ordered list of keys for each combination, so an extra, missing or moved
// action fails the case.
TEST_F(DiveRowsTest, ActionsPerLayoutOwnerLockAndPrintFlag)
{
    struct Case
    {
        bool compact, shared, locked, print;
        QStringList keys;
    };
    // d1 has a site position; the keys are the buttons (wide) or menu entries (compact) in order.
    const QList<Case> cases{
        {false, false, false, false, {"route", "story-dive", "send", "edit", "delete"}},
        {false, false, false, true, {"route", "story-dive", "send", "print-dive", "edit", "delete"}},
        {false, false, true, true, {"route", "story-dive", "send", "print-dive", "view"}},
        {false, true, false, true, {"route", "story-dive", "print-dive", "view"}},
        {false, true, false, false, {"route", "story-dive", "view"}},
        {true, false, false, false, {"route", "story-dive", "send", "edit", "delete"}},
        {true, false, false, true, {"route", "story-dive", "send", "print-dive", "edit", "delete"}},
        {true, false, true, false, {"route", "story-dive", "send", "view", "locked"}},
        {true, true, false, true, {"view", "route", "story-dive", "print-dive"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(testing::Message() << "compact " << test.compact << " shared " << test.shared << " locked "
                                        << test.locked << " print " << test.print);
        DiveListItem d = dive(QStringLiteral("d1"));
        // The position is what brings the "route" action into each of the lists above.
        d.siteLatitude = 27.7;
        d.siteLongitude = 34.2;
        d.locked = test.locked;
        const DiveRowContent row
            = contentOf(d, {.shared = test.shared, .compact = test.compact, .printLogbook = test.print});
        QStringList keys;
        for (const DiveRowAction &action : row.actions) {
            EXPECT_TRUE(
                action.key.startsWith(QStringLiteral("logbook-")) && action.key.endsWith(QStringLiteral("-d1")));
            // Strips the 8 characters of "logbook-" and the 3 of "-d1". For "logbook-send-d1", 15
            // characters long, 4 remain from position 8: "send". A longer dive id would need a
            // different length here.
            keys.append(action.key.mid(8, action.key.size() - 8 - 3));
            // The "locked" entry is the one disabled action; it states the lock and cannot be
            // chosen.
            EXPECT_EQ(action.enabled, action.value != QLatin1String("locked"));
        }
        EXPECT_EQ(keys, test.keys);
        EXPECT_EQ(row.locked, test.locked && !test.shared);
    }
    // A dive the print wizard may not print, or without a site position.
    DiveListItem plain = dive(QStringLiteral("d1"));
    // The print flag is on below, so the missing print action is due to the dive's own printable
    // flag. The position is left unset, which rules out the route action.
    plain.printable = false;
    for (const DiveRowAction &action : contentOf(plain, {.printLogbook = true}).actions) {
        // This compares the action's value and not its key: the print action has the value
        // "print", while its key contains "print-dive".
        EXPECT_NE(action.value, QStringLiteral("print"));
        EXPECT_NE(action.value, QStringLiteral("route"));
    }
}

// Checks the helper directly at the same half-minute boundary as the rows. A missing duration
// gives a dash, not "0 min".
TEST_F(DiveRowsTest, DurationText)
{
    EXPECT_EQ(dive_rows::durationText(90), QStringLiteral("2 min"));
    EXPECT_EQ(dive_rows::durationText(89), QStringLiteral("1 min"));
    EXPECT_EQ(dive_rows::durationText(std::nullopt), QStringLiteral("—"));
}
