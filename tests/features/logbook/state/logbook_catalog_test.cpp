// The trips and categories tabs' data: the dives of a group from the index
// by group, the counts, the visible groups and what a row says.

#include "features/logbook/state/logbook_catalog.h"

#include "data/format.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

namespace {

// Builds one scripted GET reply with status 200. The path and body are taken by value and moved
// in, so callers can pass temporaries joined from string pieces.
localapi::ScriptedAnswer answer(std::string path, std::string body)
{
    localapi::ScriptedAnswer a;
    a.method = "GET";
    a.path = std::move(path);
    a.status = 200;
    a.body = std::move(body);
    return a;
}

// Fixture for tests that need a loaded state. Each test hands loaded() its JSON and then reads the
// returned LogbookState directly.
class LogbookCatalogTest : public SignedInServerTest
{
protected:
    // Loads a state whose own dives, categories and trips are the given lists.
    std::unique_ptr<LogbookState> loaded(
        const std::string &dives, const std::string &categories, const std::string &trips)
    {
        // Each argument is wrapped in an items object, so it must be a complete JSON array, with
        // "[]" for an empty list. The answers are scripted before load() runs.
        server->script(answer("/dives", R"({"items":)" + dives + "}"));
        server->script(answer("/categories", R"({"items":)" + categories + "}"));
        server->script(answer("/trips", R"({"items":)" + trips + "}"));
        // The shared trips stay empty, so the catalog holds just the groups that the test passed
        // in.
        server->script(answer("/trips/shared", R"({"items":[]})"));
        auto state = std::make_unique<LogbookState>(*api, signIn(), clock);
        // The load is run here, before the state is returned, so tests can read the catalog and
        // the dives at once.
        run(state->load());
        return state;
    }

    // Keeps the order of the groups, so comparing the result with a list checks the sorting as
    // well as the selection.
    static QStringList names(const QList<CatalogGroup> &groups)
    {
        QStringList out;
        for (const CatalogGroup &group : groups)
            out.append(group.name);
        return out;
    }

    static QStringList ids(const QList<DiveListItem> &dives)
    {
        QStringList out;
        for (const DiveListItem &dive : dives)
            out.append(dive.id);
        return out;
    }

    FakeClock clock;
};

// The subtitle is made from the group's two dates and a separately passed count, so no state is
// loaded and the trip needs no dives.
TEST_F(LogbookCatalogTest, TripRowsDateRangesAndCounts)
{
    const auto day = [](int d) { return QDate(2024, 3, d); };
    const struct
    {
        std::optional<QDate> start;
        std::optional<QDate> end;
        qint64 count;
        // The expected text calls formatDate itself, so the cases fix how the parts are joined and
        // not how a date is written.
        QString subtitle;
    } cases[] = {
        {day(3), day(3), 2, QStringLiteral("2 dives · ") + formatDate(day(3))},
        {day(3), std::nullopt, 1, QStringLiteral("1 dive · ") + formatDate(day(3))},
        {day(3), day(10), 5,
            QStringLiteral("5 dives · ") + formatDate(day(3)) + QStringLiteral(" – ") + formatDate(day(10))},
        {std::nullopt, day(10), 4, QStringLiteral("4 dives")},
    };
    // Equal start and end days give one date, and so does a start without an end. An end without a
    // start gives no date, only the count. A count of 1 takes the singular "dive".
    for (const auto &c : cases) {
        CatalogGroup trip;
        trip.kind = QStringLiteral("trip");
        trip.startedOn = c.start;
        trip.endedOn = c.end;
        EXPECT_EQ(logbook_catalog::tripSubtitle(trip, c.count), c.subtitle);
    }
}

// The data mixes both ways a dive can belong to a group. Egypt is linked from d1 and d3 and also
// lists d1; Night is linked from d2 and lists d3, d2 and an id that no loaded dive has. Far has
// neither links nor a list, only a dive_count.
TEST_F(LogbookCatalogTest, GroupsFindTheirDivesByLinkOrListAndFallBackToTheServersCount)
{
    auto state = loaded(
        R"([{"id":"d1","started_at":"2024-01-01T08:00:00Z","trip_id":"t1","photo_url":"  "},)"
        R"({"id":"d2","started_at":"2024-01-02T08:00:00Z","category_id":"c1",)"
        R"("photo_url":" https://x.test/a.png "},)"
        R"({"id":"d3","started_at":"2024-01-03T08:00:00Z","trip_id":"t1","photo_url":"https://x.test/b.png"}])",
        R"([{"id":"c1","name":"Night","dive_ids":["d3","d2","gone"]}])",
        R"([{"id":"t1","name":"Egypt","dive_ids":["d1"]},{"id":"t5","name":"Far","dive_count":5}])");
    const QList<CatalogGroup> &catalog = state->catalog();
    // Stops the test before the indexing below if a group is missing. The positions rely on
    // categories standing before trips in the catalog.
    ASSERT_EQ(catalog.size(), 3);
    const CatalogGroup &night = catalog[0];
    const CatalogGroup &egypt = catalog[1];
    const CatalogGroup &far = catalog[2];

    // In the order of the loaded dives, each once.
    const QStringList nightDives = ids(state->catalogDives(night));
    // Two entries with both d2 and d3 among them leave no room for "gone" or for a second d2,
    // which is both linked and listed.
    EXPECT_EQ(nightDives.size(), 2);
    EXPECT_TRUE(nightDives.contains(QStringLiteral("d2")) && nightDives.contains(QStringLiteral("d3")));
    EXPECT_EQ(ids(state->catalogDives(egypt)).size(), 2);
    // The list names d1 alone, but d3's link adds a second dive, so the count is 2 and d1 is not
    // counted twice.
    EXPECT_EQ(state->catalogCount(egypt), 2);
    EXPECT_TRUE(state->catalogDives(far).isEmpty());
    // No loaded dive belongs to Far, so its count comes from the dive_count of 5 in the server's
    // answer.
    EXPECT_EQ(state->catalogCount(far), 5);

    // The cover is the first trimmed, non-empty photo of the group's dives.
    const QList<DiveListItem> egyptDives = state->catalogDives(egypt);
    // The photo_url of d1 is only blanks and is passed over, which leaves the one of d3.
    EXPECT_EQ(logbook_catalog::coverUrl(egyptDives), QStringLiteral("https://x.test/b.png"));
    EXPECT_EQ(
        logbook_catalog::coverUrl(state->catalogDives(night)).value_or(QString()).startsWith(QLatin1Char(' ')), false);
    // A group without loaded dives has no cover at all, rather than an empty address.
    EXPECT_FALSE(logbook_catalog::coverUrl(state->catalogDives(far)));
}

TEST_F(LogbookCatalogTest, CategorySubtitleListsFourSitesThenAnEllipsisAndItsMarks)
{
    std::string dives = "[";
    // The loop index serves as id, number, site number and day of the month. The date is written
    // with a fixed leading zero, so the index must stay below 10. Dive 2 alone gets no site_name.
    for (int i = 1; i <= 6; ++i) {
        dives += (i > 1 ? "," : "") + std::string(R"({"id":"d)") + std::to_string(i) + R"(","number":)"
            + std::to_string(i) + R"(,"started_at":"2024-01-0)" + std::to_string(i)
            + R"(T08:00:00Z","category_id":"c1")" + (i == 2 ? "" : R"(,"site_name":"Site )" + std::to_string(i) + "\"")
            + "}";
    }
    dives += "]";
    auto state = loaded(dives,
        R"([{"id":"c1","name":"Wrecks","locked":true,"printable":false,"displayed":false},)"
        R"({"id":"c2","name":"Empty","dive_count":3}])",
        "[]");
    const CatalogGroup &wrecks = state->catalog()[0];
    const QList<DiveListItem> own = state->catalogDives(wrecks);
    // Guards the access to own[0] to own[3] below.
    ASSERT_EQ(own.size(), 6);
    // The dives come newest first; the first four of them are named.
    QStringList sites;
    // The argument of value_or is evaluated even when a site name exists, so each of these dives
    // must have a number. Newest first, the names are Site 6, Site 5, Site 4 and Site 3.
    for (int i = 0; i < 4; ++i)
        sites.append(own[i].siteName.value_or(QStringLiteral("Dive ") + QString::number(*own[i].number)));
    // Six dives exceed the four named ones, hence the ellipsis. The three marks follow from locked
    // being true and from printable and displayed being false, in that order.
    EXPECT_EQ(logbook_catalog::categorySubtitle(wrecks, own, state->catalogCount(wrecks)),
        QStringLiteral("6 dives · ") + sites.join(QStringLiteral(", ")) + QStringLiteral(" · … · Locked · ")
            + UiCopy::t("doNotPrint") + QStringLiteral(" · Hidden"));
    const CatalogGroup &empty = state->catalog()[1];
    // With no dives passed and no flags set, the count is all that remains: no sites, no ellipsis
    // and no marks.
    EXPECT_EQ(logbook_catalog::categorySubtitle(empty, {}, state->catalogCount(empty)), QStringLiteral("3 dives"));
}

TEST_F(LogbookCatalogTest, VisibleGroupsFollowTheQueryAndTheSort)
{
    auto state = loaded(R"([{"id":"d1","started_at":"2024-01-01T08:00:00Z","trip_id":"t2","site_name":"Blue Hole"}])",
        R"([{"id":"c1","name":"Night"},{"id":"c2","name":"wrecks"},{"id":"c3","name":"Deep"}])",
        R"([{"id":"t1","name":"Bonaire"},{"id":"t2","name":"Egypt"},{"id":"t3","name":"Road trip"}])");
    // The argument selects the tab: true for trips, false for categories. The categories were
    // loaded as Night, wrecks, Deep, so their expected order shows that they are sorted by name.
    EXPECT_EQ(names(state->visibleGroups(true)),
        (QStringList{QStringLiteral("Bonaire"), QStringLiteral("Egypt"), QStringLiteral("Road trip")}));
    EXPECT_EQ(names(state->visibleGroups(false)),
        (QStringList{QStringLiteral("Deep"), QStringLiteral("Night"), QStringLiteral("wrecks")}));

    // The blanks and capitals must be ignored for this query to match "category"; none of the
    // three names contains "cat".
    state->setQuery(QStringLiteral(" CAT "));
    EXPECT_EQ(state->visibleGroups(false).size(), 3) << "every category's kind text holds cat";
    EXPECT_TRUE(state->visibleGroups(true).isEmpty());
    // On the trips tab the kind text does not count: a trip without a dive
    // or a name holding the text stays out.
    state->setQuery(QStringLiteral("trip"));
    const QStringList trips = names(state->visibleGroups(true));
    EXPECT_TRUE(trips.contains(QStringLiteral("Road trip")));
    EXPECT_FALSE(trips.contains(QStringLiteral("Bonaire")));
    state->setQuery(QStringLiteral("blue hole"));
    // Egypt's name does not hold the query. It is found through d1, whose trip_id is t2 and whose
    // site is Blue Hole.
    EXPECT_EQ(names(state->visibleGroups(true)), QStringList{QStringLiteral("Egypt")}) << "one of its dives matches";

    state->setQuery(QString());
    // These trips carry no dates, and the expected order is the exact reverse of the earlier one
    // by name.
    state->setNewestFirst(false);
    EXPECT_EQ(names(state->visibleGroups(true)),
        (QStringList{QStringLiteral("Road trip"), QStringLiteral("Egypt"), QStringLiteral("Bonaire")}));
}

} // namespace
