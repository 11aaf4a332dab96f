// The dives tab's runs, headers, surface intervals, running totals and
// accents, and which fill or rows it shows.

#include "features/logbook/state/logbook_grouping.h"

#include "l10n/ui_copy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace logbook_grouping;

namespace {

// All starts are offsets in seconds from this one UTC instant, so the expected gaps and order do
// not depend on the time zone or clock changes of the machine running the tests.
const QDateTime kStart(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());

// Offset and duration are both in seconds. Passing std::nullopt gives a dive without a duration,
// which is not the same as leaving the argument out: that gives 2400, a dive of 40 minutes.
DiveListItem groupedDive(const QString &id, qint64 startOffsetS = 0, std::optional<qint64> durationS = 2400)
{
    DiveListItem d;
    d.id = id;
    d.startedAt = kStart.addSecs(startOffsetS);
    d.durationS = durationS;
    return d;
}

// The dive is taken by value, so the caller's own copy stays outside the trip. Without a tripName
// the label has to come from CatalogNames, looked up by the id.
DiveListItem inTrip(DiveListItem d, const QString &tripId, std::optional<QString> tripName = std::nullopt)
{
    d.tripId = tripId;
    d.tripName = std::move(tripName);
    return d;
}

// With calcStats false the group is one that statsExcludedGroups picks out, and the running totals
// then skip its dives.
CatalogGroup catalogGroup(const QString &id, const QString &name, const QString &kind, bool calcStats = true)
{
    CatalogGroup g;
    g.id = id;
    g.name = name;
    g.kind = kind;
    g.calcStats = calcStats;
    return g;
}

} // namespace

TEST(LogbookGrouping, RunsFollowTheListOrder)
{
    const CatalogNames names({catalogGroup("trip-t", "T", "trip"), catalogGroup("trip-u", "U", "trip")});
    // All three dives start at the same instant, so only their place in the list can decide the
    // runs.
    const DiveListItem a = inTrip(groupedDive("A"), "trip-t");
    const DiveListItem b = inTrip(groupedDive("B"), "trip-t");
    const DiveListItem other = inTrip(groupedDive("X"), "trip-u");

    // Adjacent dives of one trip: one run, labelled by the trip's name.
    const QList<DiveListItem> adjacent{a, b};
    const QList<CatalogRun> one = groupedVisible(adjacent, names);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].count, 2);
    EXPECT_EQ(one[0].label, QStringLiteral("T"));
    EXPECT_TRUE(one[0].trip);
    // The header's key is the run's key, a dash and the id of the run's first dive: "t:trip-t" and
    // "A" give "t:trip-t-A".
    EXPECT_EQ(headerKey(adjacent, one[0]), QStringLiteral("t:trip-t-A"));

    // A dive of another trip between them: the trip gives two runs, each its own header.
    const QList<DiveListItem> split{a, other, b};
    const QList<CatalogRun> three = groupedVisible(split, names);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0].count, 1);
    EXPECT_EQ(three[2].count, 1);
    EXPECT_EQ(three[0].label, three[2].label);
    EXPECT_EQ(headerKey(split, three[0]), QStringLiteral("t:trip-t-A"));
    // Both runs carry the same label and the same trip, so the first dive's id is what keeps their
    // header keys apart. Without it, two headers in one list would share a key.
    EXPECT_EQ(headerKey(split, three[2]), QStringLiteral("t:trip-t-B"));
}

TEST(LogbookGrouping, KeysAndLabelsWithoutNames)
{
    // Only the category is in the catalogue. Both trip ids used below are unknown to it, which
    // forces the fallbacks for the label.
    const CatalogNames names({catalogGroup("cat-w", "Wreck", "category")});
    // A trip id whose name is nowhere: grouped by the id, labelled by the category.
    DiveListItem unknownTrip = inTrip(groupedDive("A"), "trip-gone");
    unknownTrip.categoryId = QStringLiteral("cat-w");
    // The same without a category: no header.
    const DiveListItem bare = inTrip(groupedDive("B"), "trip-gone-2");
    // Names without ids and nothing at all.
    DiveListItem namedOnly = groupedDive("C");
    namedOnly.tripName = QStringLiteral("  Bonaire  ");
    const DiveListItem nothing = groupedDive("D");

    // The prefix tells where the key came from: "t:" a trip id, "tn:" a trip name without an id. A
    // dive with neither, and no category, gets "none". The trip id wins over the category here
    // even though the id has no name.
    EXPECT_EQ(catalogKey(unknownTrip, names), QStringLiteral("t:trip-gone"));
    EXPECT_EQ(catalogKey(namedOnly, names), QStringLiteral("tn:Bonaire"));
    EXPECT_EQ(catalogKey(nothing, names), QStringLiteral("none"));

    const QList<DiveListItem> dives{unknownTrip, bare, namedOnly, nothing};
    const QList<CatalogRun> runs = groupedVisible(dives, names);
    ASSERT_EQ(runs.size(), 4);
    // The key still comes from the trip, but the label is the category's, so the run does not
    // count as a trip.
    EXPECT_EQ(runs[0].label, QStringLiteral("Wreck"));
    EXPECT_FALSE(runs[0].trip);
    // A run without a label is still a run: its dives stay together under their own key, and only
    // the header is left out.
    EXPECT_EQ(runs[1].label, std::nullopt);
    EXPECT_EQ(runs[2].label, QStringLiteral("Bonaire"));
    EXPECT_EQ(runs[3].label, std::nullopt);
    EXPECT_EQ(runs[3].key, QStringLiteral("none"));
}

TEST(LogbookGrouping, CategoriesBesideATrip)
{
    const CatalogNames names({catalogGroup("trip-t", "T", "trip"), catalogGroup("cat-w", "Wreck", "category"),
        catalogGroup("cat-n", "Night", "category"), catalogGroup("cat-x", "", "category")});
    QList<DiveListItem> dives;
    // The five dives try a first category, a second, a repeat of the first, one whose name is
    // empty, and none. The expected "Wreck · Night" shows names in order of first appearance, each
    // once, with the nameless and the missing one skipped.
    for (const char *category : {"cat-w", "cat-n", "cat-w", "cat-x", ""}) {
        DiveListItem d = inTrip(groupedDive(QString::number(dives.size())), "trip-t");
        // An empty entry leaves categoryId unset instead of storing an empty id.
        if (*category)
            d.categoryId = QString::fromLatin1(category);
        dives.append(d);
    }
    const QList<CatalogRun> runs = groupedVisible(dives, names);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(categoriesBeside(dives, runs[0], names), QStringLiteral("Wreck · Night"));

    // A category run has nothing beside it.
    DiveListItem wreck = groupedDive("W");
    wreck.categoryId = QStringLiteral("cat-w");
    const QList<DiveListItem> category{wreck};
    EXPECT_EQ(categoriesBeside(category, groupedVisible(category, names)[0], names), std::nullopt);
}

TEST(LogbookGrouping, SurfaceIntervalsAndRunningTotals)
{
    constexpr qint64 hour = 3600;
    struct Case
    {
        const char *what;
        DiveListItem previous;
        DiveListItem next;
        // The expected value is in whole minutes. std::nullopt means that the dive has no entry at
        // all, which differs from 0, the value for a dive that starts exactly when the previous
        // one ends.
        std::optional<int> interval;
    };
    // The previous dive lasts an hour, so a start at 13 hours leaves a gap of exactly 12. The
    // added millisecond takes it over the limit, which shows that the limit is tested before the
    // gap is cut to whole minutes; cut first, it would still be 720.
    DiveListItem lateByAMillisecond = groupedDive("next", hour + 12 * hour);
    lateByAMillisecond.startedAt = lateByAMillisecond.startedAt.addMSecs(1);
    const Case cases[] = {
        {"starts at the previous end", groupedDive("prev", 0, hour), groupedDive("next", hour), 0},
        {"exactly twelve hours later", groupedDive("prev", 0, hour), groupedDive("next", hour + 12 * hour), 720},
        {"a millisecond more", groupedDive("prev", 0, hour), lateByAMillisecond, std::nullopt},
        {"overlapping", groupedDive("prev", 0, hour), groupedDive("next", hour - 60), std::nullopt},
        {"previous without duration ends at its start", groupedDive("prev", 0, std::nullopt), groupedDive("next", 600), 10},
        {"fraction of a minute dropped", groupedDive("prev", 0, 60), groupedDive("next", 60 + 119), 1},
    };
    for (const Case &c : cases) {
        const QList<DiveListItem> dives{c.next, c.previous}; // not in time order
        // The result is keyed by dive id and holds the interval before that dive. The pairing
        // follows the order from divesChronological, not the list's, so the reversed list must
        // give the same answer.
        const QHash<QString, int> intervals = surfaceIntervals(dives, divesChronological(dives));
        EXPECT_FALSE(intervals.contains(QStringLiteral("prev"))) << c.what << ": the first dive has none";
        const auto found = intervals.constFind(QStringLiteral("next"));
        // The lookup goes through constFind because value() would return 0 for a missing dive and
        // hide the difference between no interval and an interval of zero.
        EXPECT_EQ(found == intervals.cend() ? std::nullopt : std::optional<int>(*found), c.interval) << c.what;
    }

    // A dive of a trip kept out of the statistics keeps the total before it;
    // the next counted dive adds only its own time. Each total includes its own dive.
    const QList<CatalogGroup> catalog{catalogGroup("trip-free", "Pool", "trip", false)};
    const QList<DiveListItem> dives{groupedDive("1", 0, 1800), inTrip(groupedDive("2", 4 * hour, 3000), "trip-free"),
        groupedDive("3", 8 * hour, 600), groupedDive("4", 9 * hour, std::nullopt)};
    // The totals go 1800, then 1800 for the excluded pool dive of 3000 s, then 1800 + 600 = 2400.
    // The last dive has no duration, so it adds nothing and shows 2400 as well.
    const QHash<QString, qint64> totals
        = runningDurations(dives, divesChronological(dives), statsExcludedGroups(catalog));
    EXPECT_EQ(totals.value(QStringLiteral("1")), 1800);
    EXPECT_EQ(totals.value(QStringLiteral("2")), 1800);
    EXPECT_EQ(totals.value(QStringLiteral("3")), 2400);
    EXPECT_EQ(totals.value(QStringLiteral("4")), 2400);
}

TEST(LogbookGrouping, ChronologicalTiesByIdAndDurationLabels)
{
    const QList<DiveListItem> dives{groupedDive("b", 0), groupedDive("a", 0), groupedDive("c", -60)};
    // The result holds positions in the list, not dives, here 2, 1, 0. Dive c starts a minute
    // earlier and comes first; a and b start together and fall back to their ids.
    const QList<qsizetype> order = divesChronological(dives);
    ASSERT_EQ(order.size(), 3);
    EXPECT_EQ(dives[order[0]].id, QStringLiteral("c"));
    EXPECT_EQ(dives[order[1]].id, QStringLiteral("a"));
    EXPECT_EQ(dives[order[2]].id, QStringLiteral("b"));

    // Seconds are cut off, not rounded, so 59 s is still "0 min". A part that is zero is dropped
    // beside hours: 7259 s is 2 h, 0 min and 59 s, shown as "2 h". Negative input shows as zero,
    // and hours run past 24 without turning into days.
    const std::pair<qint64, const char *> labels[] = {{0, "0 min"}, {59, "0 min"}, {60, "1 min"}, {3600, "1 h"},
        {3660, "1 h 1 min"}, {7259, "2 h"}, {-5, "0 min"}, {45 * 3600 + 59 * 60, "45 h 59 min"}};
    for (const auto &[seconds, label] : labels)
        EXPECT_EQ(logDurationLabel(seconds), QString::fromUtf8(label)) << seconds;
    // The hours' sign is the language's own.
    UiCopy::bind(QStringLiteral("nl"));
    EXPECT_EQ(logDurationLabel(3660), QStringLiteral("1 u 1 min"));
    UiCopy::bind(QStringLiteral("de"));
    EXPECT_EQ(logDurationLabel(7200), QStringLiteral("2 Std."));
    // The bound language outlasts the test, so it is put back for whatever runs next in the same
    // process.
    UiCopy::bind(QStringLiteral("en"));
}

TEST(LogbookGrouping, AccentIsAFixedPaletteEntry)
{
    // FNV-1a of the text: the same entry in every run of the app.
    EXPECT_EQ(catalogAccentIndex(QStringLiteral("Egypt 2023")), 5);
    EXPECT_EQ(catalogAccent(QStringLiteral("Egypt 2023")), 0xFF059669u);
    EXPECT_EQ(catalogAccentIndex(QStringLiteral("c:wreck-d1")), 0);
    EXPECT_EQ(catalogAccent(QStringLiteral("c:wreck-d1")), 0xFF14B8A6u);
    EXPECT_EQ(catalogAccentIndex(QString()), 1);
    // Hash, index and colour are pinned separately, so a failure shows which step moved. Changing
    // the hash, or reordering or resizing the palette, would give existing trips another colour.
    EXPECT_EQ(stableTextHash(QStringLiteral("Egypt 2023")), 44207129u);
}

TEST(LogbookGrouping, ContentFillsAndRows)
{
    UiCopy::bind(QStringLiteral("en"));
    const CatalogNames names({catalogGroup("trip-t", "T", "trip")});
    const QList<DiveListItem> own{inTrip(groupedDive("A", 100), "trip-t"), inTrip(groupedDive("B", 0), "trip-t"), groupedDive("C", -100)};
    const QList<DiveListItem> none;
    using Fill = LogbookDivesContent::Fill;
    using Kind = LogbookDivesContent::Row::Kind;

    // One input is altered step by step, so each check inherits what the earlier ones set and the
    // order of the steps matters. It holds the addresses of the lists, so own and none have to
    // outlive the calls.
    LogbookDivesInput input;
    input.sourceDives = &none;
    input.visible = &none;
    input.loading = true;
    EXPECT_EQ(buildDivesContent(input, names, {}, {}).fill, Fill::Loading);
    input.loading = false;
    input.error = QStringLiteral("Server unreachable");
    // An error takes the place of the text for an empty logbook: both lists are empty here too,
    // and that text appears only once the error is reset.
    EXPECT_EQ(buildDivesContent(input, names, {}, {}).message, QStringLiteral("Server unreachable"));
    input.error.reset();
    EXPECT_EQ(buildDivesContent(input, names, {}, {}).message,
        QStringLiteral("No dives yet. Add a dive or import a logbook via Import."));
    input.showShared = true;
    // Offers do not count for the shared source: two are waiting, yet the message for an empty
    // list still appears.
    input.adoptCount = 2;
    EXPECT_EQ(buildDivesContent(input, names, {}, {}).message,
        QStringLiteral("No buddy dives yet. Ask a buddy to share one with you."));

    // A query that hides every dive.
    input.showShared = false;
    // sourceDives now has three dives while visible is still empty. That difference is what
    // separates a search without hits from an empty logbook.
    input.sourceDives = &own;
    input.query = QStringLiteral("  zeeland ");
    input.adoptCount = 0;
    const LogbookDivesContent noMatch = buildDivesContent(input, names, {}, {});
    EXPECT_EQ(noMatch.fill, Fill::Message);
    EXPECT_EQ(noMatch.message, QStringLiteral("No dives found for “zeeland”."));
    // ... while adoption offers exist: only the offers, no "No dives found".
    input.adoptCount = 2;
    const LogbookDivesContent offers = buildDivesContent(input, names, {}, {});
    EXPECT_EQ(offers.fill, Fill::None);
    EXPECT_TRUE(offers.message.isEmpty());
    EXPECT_EQ(offers.rows, (QList<LogbookDivesContent::Row>{{Kind::Adopt, 0}, {Kind::Adopt, 1}}));

    // The list: offers, then per run its header (when named) and its dives.
    input.visible = &own;
    input.query.clear();
    const LogbookDivesContent list = buildDivesContent(input, names, {}, {});
    // Each row's number is an index whose meaning depends on its kind: the offer, the run, or the
    // dive's position in the visible list. Dive numbers therefore run on across runs, and C
    // follows B directly because its run has no label and so no header.
    EXPECT_EQ(list.rows,
        (QList<LogbookDivesContent::Row>{
            {Kind::Adopt, 0}, {Kind::Adopt, 1}, {Kind::Header, 0}, {Kind::Dive, 0}, {Kind::Dive, 1}, {Kind::Dive, 2}}));
    ASSERT_EQ(list.runs.size(), 2);
    EXPECT_EQ(list.runs[1].label, std::nullopt);
    // The shared source shows no offers.
    input.showShared = true;
    EXPECT_EQ(buildDivesContent(input, names, {}, {}).rows.first().kind, Kind::Header);
}

TEST(LogbookGrouping, StoredPhotoIsTheTrimmedAddress)
{
    // Missing and blank both give std::nullopt, so a caller never gets an empty address to load.
    EXPECT_EQ(storedPhoto(std::nullopt), std::nullopt);
    EXPECT_EQ(storedPhoto(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(storedPhoto(QStringLiteral(" /media/m1/content ")), QStringLiteral("/media/m1/content"));
}
