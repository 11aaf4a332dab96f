/*
 * Checks which dives a typed query finds, in which order they come back, and which words buddies
 * and catalogue groups add to a dive. The fixture loads a small logbook in which the dives are set
 * up to meet or just miss particular rules, so a new dive there can change the expected ids of
 * many queries. Tests with other needs call setData again, which replaces the whole set. The query
 * tests compare sorted ids through idsOf and say nothing about order; the ordering test joins the
 * ids just as visible returns them.
 */
#include "features/logbook/state/logbook_search.h"
#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

DiveListItem dive(const char *id, QDateTime start)
{
    DiveListItem d;
    d.id = QString::fromLatin1(id);
    d.startedAt = start;
    return d;
}

// The default is noon UTC, far enough from midnight that the year of the fixture's mid-year dives
// is the same in every time zone.
QDateTime at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc());
}

QStringList idsOf(const QList<DiveListItem> &dives)
{
    QStringList ids;
    for (const DiveListItem &d : dives)
        ids.append(d.id);
    ids.sort();
    return ids;
}

class LogbookSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        QList<DiveListItem> dives;

        DiveListItem hole = dive("hole", at(2019, 6, 15));
        hole.siteName = QStringLiteral("Blue Hole");
        hole.siteCountryCode = QStringLiteral("EG");
        hole.number = 3;
        dives.append(hole);

        DiveListItem trip = dive("trip", at(2023, 10, 9));
        // Neither this site's name nor its country code contains "eg", so that query can reach the
        // dive only through its trip's name.
        trip.siteName = QStringLiteral("Zeelandbrug");
        trip.siteCountryCode = QStringLiteral("NL");
        trip.tripId = QStringLiteral("t1");
        trip.number = 40;
        dives.append(trip);

        DiveListItem twelve = dive("twelve", at(2021, 5, 8));
        twelve.number = 12;
        dives.append(twelve);

        DiveListItem depth12 = dive("depth12", at(2022, 3, 7));
        depth12.maxDepthM = 12.0;
        dives.append(depth12);

        DiveListItem notes2019 = dive("notes2019", at(2024, 4, 6));
        notes2019.notes = QStringLiteral("Same reef as in 2019");
        dives.append(notes2019);

        DiveListItem a = dive("a", at(2020, 7, 4));
        // The three depths frame the tolerance of the depth rule. For 18 m, 18.4 and 17.2 are 0.4
        // and 0.8 away and match, while 19.6 is 1.6 away. For 18.5 m only 18.4 is close enough:
        // 19.6 is off by 1.1 and 17.2 by 1.3.
        a.maxDepthM = 18.4;
        dives.append(a);
        DiveListItem b = dive("b", at(2020, 7, 5));
        b.maxDepthM = 19.6;
        dives.append(b);
        DiveListItem c = dive("c", at(2020, 7, 6));
        c.maxDepthM = 17.2;
        dives.append(c);
        DiveListItem d = dive("d", at(2020, 7, 8));
        d.notes = QStringLiteral("18 m of white sand");
        dives.append(d);

        DiveListItem e = dive("e", at(2020, 8, 4));
        e.durationS = 2700; // 45 min
        dives.append(e);
        DiveListItem f = dive("f", at(2020, 8, 5));
        f.durationS = 2670; // 44.5 min, half away from zero
        dives.append(f);
        DiveListItem g = dive("g", at(2020, 8, 6));
        g.durationS = 2640; // 44 min
        dives.append(g);
        DiveListItem h = dive("h", at(2020, 8, 7));
        h.notes = QStringLiteral("45 minutes of bliss");
        dives.append(h);

        CatalogGroup egypt;
        egypt.id = QStringLiteral("t1");
        egypt.kind = QStringLiteral("trip");
        // The two spaces are deliberate input for the folding: a query typed with one space must
        // still match this name.
        egypt.name = QStringLiteral("Egypt  2023");
        search.setData(dives, {egypt}, {});
    }

    LogbookSearch search;
};

TEST_F(LogbookSearchTest, QueriesMatchTheirDives)
{
    const QStringList all = idsOf(search.dives());
    // A unit query can match by value or by plain text. "45 min" finds e and f by duration and h
    // by its notes; "45min" is not in those notes, so h drops out. "45 minutes" is not read as a
    // duration and finds only the notes. The twenty nines exceed a 64-bit integer and match
    // nothing.
    const struct
    {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"   ", all},
        // The country code, and the trip whose name contains the query.
        {"eg", {"hole", "trip"}},
        // From three letters the country's names too.
        {"Egy", {"hole", "trip"}},
        // The query contains the folded trip name.
        {"egypt 2023 week 2", {"trip"}},
        {"12", {"depth12", "twelve"}},
        {"#12", {"twelve"}},
        // The year, and words that contain it; never on to the depth or minutes rules.
        {"2019", {"hole", "notes2019"}},
        {"18 m", {"a", "c", "d"}},
        {"18m", {"a", "c"}},
        {"18 meter", {"a", "c"}},
        {"18,5 meters", {"a"}},
        {"45 min", {"e", "f", "h"}},
        {"45min", {"e", "f"}},
        {"45 minuut", {"e", "f"}},
        {"45 minuten", {"e", "f"}},
        {"45 minutes", {"h"}},
        {"99999999999999999999 min", {}},
    };
    for (const auto &c : cases) {
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(idsOf(search.visible(QString::fromUtf8(c.query), true)), expected) << c.query;
    }
}

TEST_F(LogbookSearchTest, EqualStartsAreOrderedByIdInBothDirections)
{
    const QDateTime same = at(2021, 1, 1);
    // The two dives that start together are given as b, a, and their order must come from the ids:
    // b before a with the newest first, a before b otherwise. One direction is thus the exact
    // reverse of the other.
    search.setData({dive("b", same), dive("c", at(2020, 1, 1)), dive("a", same), dive("d", at(2022, 1, 1))}, {}, {});
    const auto order = [&](bool newestFirst) {
        QStringList ids;
        for (const DiveListItem &d : search.visible({}, newestFirst))
            ids.append(d.id);
        return ids.join(QLatin1Char(','));
    };
    EXPECT_EQ(order(true), QStringLiteral("d,b,a,c"));
    EXPECT_EQ(order(false), QStringLiteral("c,a,b,d"));
}

TEST_F(LogbookSearchTest, BuddyCardsAndCatalogNamesAddTheirWords)
{
    DiveListItem withBuddy = dive("x", at(2021, 2, 2));
    // The dive itself holds only ids; the words to search come from the card and the group passed
    // to setData with it.
    withBuddy.buddyIds = {QStringLiteral("f1")};
    withBuddy.categoryId = QStringLiteral("c1");
    BuddyFiche fiche;
    fiche.id = QStringLiteral("f1");
    fiche.name = QStringLiteral("Mara Lindqvist");
    fiche.city = QStringLiteral("Göteborg");
    CatalogGroup category;
    category.id = QStringLiteral("c1");
    category.name = QStringLiteral("Night dives");
    search.setData({withBuddy, dive("y", at(2021, 2, 3))}, {category}, {fiche});
    EXPECT_EQ(search.buddySearchTerms(withBuddy),
        (QStringList{QStringLiteral("Mara Lindqvist"), QStringLiteral("Göteborg")}));
    EXPECT_EQ(search.categoryNameFor(withBuddy), QStringLiteral("Night dives"));
    // "categorie" occurs in neither the group's name nor the card, yet it finds x, which has a
    // category, and not y, which has none.
    for (const char *query : {"göteborg", "categorie", "night"})
        EXPECT_EQ(idsOf(search.visible(QString::fromUtf8(query), true)), QStringList{QStringLiteral("x")}) << query;
}

} // namespace
