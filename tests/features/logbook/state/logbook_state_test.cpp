// The logbook's state over real HTTP against the local server: paging,
// the lists beside the dives, the reload triggers and the globe rules.

#include "features/logbook/state/logbook_state.h"

#include "api/http_api.h"
#include "api/media_records.h"
#include "data/logbook_prefs.h"
#include "map/globe_selection.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The tests feed LogbookState from two sources: real rows inserted through SQL, and scripted
// answers that are used up in the order they were added. A test prepares these first, then builds
// a state with makeState, awaits load() and compares the lists, the flags or the server's request
// log. Reloads set off by the pane, the globe or the prefs hand back no task, so those tests run
// the event loop with QTest::qWaitFor until the load shows as finished. Request counts then tell a
// reload from a notification that was ignored.
localapi::ScriptedAnswer answer(
    std::string method, std::string path, int status, std::string body = {}, std::chrono::milliseconds delay = {})
{
    localapi::ScriptedAnswer a;
    a.method = std::move(method);
    a.path = std::move(path);
    a.status = status;
    a.body = std::move(body);
    a.delay = delay;
    return a;
}

// Drafts differ in their start time alone; duration and depth are fixed fillers that no check
// reads.
DiveDraft draftAt(const QString &iso)
{
    DiveDraft draft;
    draft.startedAt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    draft.durationS = 2400;
    draft.maxDepthM = 18.5;
    return draft;
}

// Joins two loads in one task for run(). Both are already under way when passed in, because QCoro
// tasks start when called, so awaiting them in turn does not put one after the other.
QCoro::Task<void> awaitBoth(QCoro::Task<void> first, QCoro::Task<void> second)
{
    co_await std::move(first);
    co_await std::move(second);
}

// SetUp stops short of creating a state, because tests first have to seed rows, script answers or
// change the session. makeState then returns a new state that has not loaded anything.
class LogbookStateTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        user = server->userId(demoEmail);
        session = signIn();
        session.groups = true;
    }

    // count dives of this user on the server, a day apart, with the given body.
    void addServerDives(int count, const std::string &body = "{}", const std::string &prefix = "srv-")
    {
        // The recursive query yields i = 1 to count, so a single statement inserts all rows. Ids
        // are the prefix followed by i, and start times rise by 86400000 ms: srv-2 starts exactly
        // one day after srv-1. The first row exists before the bound is tested, so count must be
        // at least 1.
        server->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count)
            + ") INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, "
              "created_at) SELECT '"
            + prefix + "' || i, '" + user + "', '" + body + "', i, 1500000000000 + i * 86400000, 2400, 0 FROM n");
    }

    std::unique_ptr<LogbookState> makeState() { return std::make_unique<LogbookState>(*api, session, clock); }

    // Shared dives are fetched from the same path with shared=true in the query, so those requests
    // are left out. Each page counts as a request of its own: a list read in two pages adds 2.
    size_t ownListRequests() const
    {
        size_t count = 0;
        for (const auto &request : server->requests("GET", "/dives"))
            count += request.query.find("shared=true") == std::string::npos ? 1 : 0;
        return count;
    }

    std::string user;
    Session session;
    FakeClock clock;
};

// The state must show 450 server dives plus 2 waiting drafts, 452 in all. Were the drafts counted
// as delivered server items, the next page would be asked for two places too far on and two server
// dives would be missing, which the loop over srv-1 to srv-450 would reveal.
TEST_F(LogbookStateTest, PagingCountsOnlyServerItemsAndHoldsEachDiveOnce)
{
    addServerDives(450);
    // Two dives made while the server could not take them.
    server->script([] {
        // No method is set, so this drops every request to the path, and both drafts created below
        // end up in the offline queue.
        localapi::ScriptedAnswer a;
        a.path = "/dives";
        a.drop = true;
        a.times = -1;
        return a;
    }());
    run(api->createDive(token, draftAt(QStringLiteral("2030-05-03T08:00:00.000Z"))));
    run(api->createDive(token, draftAt(QStringLiteral("2030-05-04T08:00:00.000Z"))));
    server->clearScripts();
    server->script([] {
        // Now POST alone is dropped. The list can be read again, while the two drafts cannot be
        // delivered during the load and so stay pending.
        localapi::ScriptedAnswer a;
        a.method = "POST";
        a.path = "/dives";
        a.drop = true;
        a.times = -1;
        return a;
    }());
    ASSERT_EQ(offline->pendingCount(), 2);

    auto state = makeState();
    run(state->load());
    QSet<QString> ids;
    for (const DiveListItem &dive : state->dives())
        ids.insert(dive.id);
    EXPECT_EQ(state->dives().size(), 452);
    // The set drops repeated ids, so its size matches the list's size only if no dive was added
    // twice.
    EXPECT_EQ(ids.size(), 452) << "each dive once";
    for (int i = 1; i <= 450; ++i)
        ASSERT_TRUE(ids.contains(QStringLiteral("srv-%1").arg(i))) << "server dive " << i << " skipped";
    EXPECT_EQ(state->diveTotal(), 452);
    EXPECT_FALSE(state->loading());
    EXPECT_TRUE(state->extrasLoaded());
}

// The total promises 1000 dives but the script covers one page. The second request gets the real
// handler's answer for a user without dives, and that empty page has to stop the paging, or it
// would go on asking for the missing 998. The announced total is still reported as it came.
TEST_F(LogbookStateTest, TotalAboveWhatPagesDeliverEndsAtFirstEmptyPage)
{
    server->script(answer("GET", "/dives", 200,
        R"({"items":[{"id":"a","started_at":"2024-01-01T08:00:00Z"},{"id":"b","started_at":"2024-01-02T08:00:00Z"}],)"
        R"("total":1000})"));
    auto state = makeState();
    run(state->load());
    EXPECT_EQ(state->dives().size(), 2);
    EXPECT_EQ(ownListRequests(), 2u) << "the second page came back empty and ended the paging";
    EXPECT_EQ(state->diveTotal(), 1000);
}

// The scripts are consumed in order. The own list is complete after one item of a total of 1, so
// the next two answers go to the shared list: two of five, then the 503. A failed request may be
// answered from the offline store, which holds the own page, so the test also makes sure that own1
// does not turn up among the shared dives.
TEST_F(LogbookStateTest, FailedSharedPageKeepsTheSharedDivesGathered)
{
    // Own first page (also what the store keeps), two shared dives of five, then a failure.
    server->script(
        answer("GET", "/dives", 200, R"({"items":[{"id":"own1","started_at":"2024-01-01T08:00:00Z"}],"total":1})"));
    server->script(answer("GET", "/dives", 200,
        R"({"items":[{"id":"s1","started_at":"2024-02-01T08:00:00Z"},{"id":"s2","started_at":"2024-02-02T08:00:00Z"}],)"
        R"("total":5})"));
    server->script(answer("GET", "/dives", 503));
    auto state = makeState();
    run(state->load());
    ASSERT_EQ(state->sharedDives().size(), 2) << "the gathered shared dives, and never the own stored ones";
    EXPECT_NE(state->sharedDives()[0].id, QStringLiteral("own1"));
    EXPECT_NE(state->sharedDives()[1].id, QStringLiteral("own1"));
    EXPECT_EQ(state->dives().size(), 1);
    EXPECT_FALSE(state->error());

    // All three scripts are used up by now, so the real handlers answer this load. The check
    // compares total and list with each other and so does not depend on how many shared dives come
    // back.
    state->setShowShared(true);
    run(state->load());
    EXPECT_EQ(state->diveTotal(), state->sharedDives().size()) << "the shared source counts the shared dives";
}

// The answer is valid JSON with status 200, but started_at is a number where a date text is
// expected. It therefore fails while being read, not as a request, and takes the path that sets
// error() instead of the one that falls back to stored dives.
TEST_F(LogbookStateTest, UnreadableAnswerShowsTheDivesTextAndKeepsTheLists)
{
    addServerDives(3);
    auto state = makeState();
    run(state->load());
    ASSERT_EQ(state->dives().size(), 3);
    server->script(answer("GET", "/dives", 200, R"({"items":[{"id":"x","started_at":17}],"total":1})"));
    run(state->load());
    EXPECT_EQ(state->error(), QStringLiteral("Dives could not be loaded"));
    EXPECT_EQ(state->dives().size(), 3) << "the lists keep their content";
    EXPECT_FALSE(state->loading());
}

// Two loads overlap and the later one must decide the content. In the first round the older answer
// is held for 400 ms while the newer load reads the real rows at once; in the second the older
// answer comes straight away and the newer one is held. Both rounds have to end with new-1 and
// new-2.
TEST_F(LogbookStateTest, NewerOfTwoOverlappingLoadsWinsWhateverOrderTheAnswersArrive)
{
    addServerDives(2, "{}", "new-");
    const std::string old = R"({"items":[{"id":"old","started_at":"2020-01-01T08:00:00Z"}],"total":1})";
    for (const bool olderArrivesLast : {true, false}) {
        SCOPED_TRACE(olderArrivesLast ? "older answer last" : "older answer first");
        server->clearScripts();
        if (olderArrivesLast) {
            server->script(answer("GET", "/dives", 200, old, 400ms));
        } else {
            // A delay can only be put on a scripted answer, so the newer load's reply is scripted
            // here with the same ids as the inserted rows.
            server->script(answer("GET", "/dives", 200, old));
            server->script(answer("GET", "/dives", 200,
                R"({"items":[{"id":"new-1","started_at":"2020-01-02T08:00:00Z"},)"
                R"({"id":"new-2","started_at":"2020-01-03T08:00:00Z"}],"total":2})",
                400ms));
        }
        auto state = makeState();
        // Without this the wait below would be met at once in the second round by requests logged
        // in the first, and the second load could start too early.
        server->clearLog();
        // The second load starts once the first one's request is at the
        // server, so the scripted answers go to the loads in their order.
        auto first = state->load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server->requests("GET", "/dives").empty(); }, 20000));
        auto second = state->load();
        run(awaitBoth(std::move(first), std::move(second)));
        QStringList ids;
        for (const DiveListItem &dive : state->dives())
            ids.append(dive.id);
        // Sorting keeps the comparison independent of the order in which the state lists its
        // dives.
        ids.sort();
        EXPECT_EQ(ids, (QStringList{QStringLiteral("new-1"), QStringLiteral("new-2")}));
        EXPECT_FALSE(state->loading());
    }
}

// Every case loads once normally, then again with one list's request failing, and compares the
// list's size before and after. A 403 on the sites empties them, a 503 leaves them filled and the
// link waiting, and a 500 on any of the other lists leaves the earlier items in place.
TEST_F(LogbookStateTest, ExtrasThatFailKeepOrEmptyTheirListsAsTheirCallsAnswer)
{
    // Each list under test needs at least one row, because with an empty list there would be no
    // difference between keeping and emptying it. ASSERT_GT checks this in every round.
    server->exec("INSERT INTO sites(id, owner_id, name, created_at) VALUES ('site1', '" + user + "', 'Reef', 0)");
    server->exec("INSERT INTO operators(id, owner_id, name, created_at) VALUES ('op1', '" + user + "', 'Centre', 0)");
    server->addMedia(user, "image/png", "not really a png");
    const std::string mara = server->userId(demoEmail); // the offer comes from anyone; the row is what counts
    server->exec("INSERT INTO dive_adopts(id, from_user, to_user, source_dive_id, allow_media, created_at) VALUES "
                 "('offer1', '"
        + mara + "', '" + user + "', 'x', 0, 0)");

    // Kept and Stored both expect an unchanged size. Stored additionally expects the offline link
    // to have changed to Waiting.
    enum class Expect { Empty, Kept, Stored };
    const struct
    {
        const char *path;
        int status;
        std::function<qsizetype(const LogbookState &)> size;
        Expect expect;
    } cases[] = {
        {"/sites/mine", 403, [](const LogbookState &s) { return s.sites().size(); }, Expect::Empty},
        {"/sites/mine", 503, [](const LogbookState &s) { return s.sites().size(); }, Expect::Stored},
        {"/operators", 500, [](const LogbookState &s) { return s.schools().size(); }, Expect::Kept},
        {"/me/media", 500, [](const LogbookState &s) { return s.media().size(); }, Expect::Kept},
        {"/me/dive-adopts", 500, [](const LogbookState &s) { return s.adopts().size(); }, Expect::Kept},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.status));
        server->clearScripts();
        // The offline layer is shared by all rounds, so the Waiting link left by the 503 case has
        // to be reset before the next case loads.
        offline->markOnline();
        auto state = makeState();
        run(state->load());
        const qsizetype before = c.size(*state);
        ASSERT_GT(before, 0);
        // Scripted only after the first load, which must succeed to give the list something to
        // lose.
        server->script(answer("GET", c.path, c.status));
        run(state->load());
        EXPECT_EQ(c.size(*state), c.expect == Expect::Empty ? 0 : before);
        if (c.expect == Expect::Stored) {
            EXPECT_EQ(offline->link(), OfflineLink::Waiting);
        }
        EXPECT_TRUE(state->extrasLoaded()) << "one list failing never fails the load";
    }
}

// Dives are tied to groups in two ways here: d1 through the dive_ids of c1 and t1, d2 through its
// own trip_id. For d1 both groups match, but c1 comes first in the catalog, so it gets a category
// and no trip name. Because c1 has calc_stats false, d1 is also left out of the statistics. Trip
// t1 arrives both as own and as shared and is listed once, as own.
TEST_F(LogbookStateTest, CatalogListsSharedTripOnceAndCompletesDivesFromTheFirstMatch)
{
    server->script(answer("GET", "/dives", 200,
        R"({"items":[{"id":"d1","started_at":"2024-01-01T08:00:00Z"},)"
        R"({"id":"d2","started_at":"2024-01-02T08:00:00Z","trip_id":"t2"}],"total":2})"));
    server->script(answer(
        "GET", "/categories", 200, R"({"items":[{"id":"c1","name":"Night","dive_ids":["d1"],"calc_stats":false}]})"));
    server->script(answer("GET", "/trips", 200,
        R"({"items":[{"id":"t1","name":"Egypt 2023","dive_ids":["d1"]},{"id":"t2","name":"Bonaire"}]})"));
    server->script(answer("GET", "/trips/shared", 200,
        R"({"items":[{"id":"t1","name":"Egypt 2023, Mara"},{"id":"t9","name":"Komodo with Mara"}]})"));
    auto state = makeState();
    run(state->load());

    // An asterisk marks shared groups, so one comparison checks order, duplicates and the shared
    // flag: t1 must appear without it, t9 with it.
    QStringList catalog;
    for (const CatalogGroup &group : state->catalog())
        catalog.append(group.id + (group.shared ? QStringLiteral("*") : QString()));
    EXPECT_EQ(catalog,
        (QStringList{QStringLiteral("c1"), QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t9*")}));

    // The dives are picked by id because their order in the list is not part of this test.
    const DiveListItem &d1 = state->dives()[0].id == QLatin1String("d1") ? state->dives()[0] : state->dives()[1];
    EXPECT_EQ(d1.categoryName, QStringLiteral("Night"));
    EXPECT_EQ(d1.categoryId, QStringLiteral("c1"));
    EXPECT_FALSE(d1.tripName) << "only the first matching group is applied, and categories come first";
    EXPECT_FALSE(state->countsInStats(d1));
    const DiveListItem &d2 = state->dives()[0].id == QLatin1String("d2") ? state->dives()[0] : state->dives()[1];
    EXPECT_EQ(d2.tripName, QStringLiteral("Bonaire"));
    EXPECT_TRUE(state->countsInStats(d2));
}

// The query qzq is in lower case while the names begin with Qzq, so case must not matter. Of three
// sites two match, of three trips two, of two centres and two buddies one each, and of the one
// category none, which must read as 0 and not as the full count.
TEST_F(LogbookStateTest, TheSummaryOfEveryTabButDivesCountsTheRowsTheSearchLeaves)
{
    // Each statement holds %1 several times; QString::arg replaces every occurrence with the
    // user's id in one call.
    for (const char *sql : {
             "INSERT INTO sites(id, owner_id, name, created_at) VALUES ('qs1', '%1', 'Qzq Reef', 0), "
             "('qs2', '%1', 'Qzq Wall', 0), ('qs3', '%1', 'Blue Corner', 0)",
             "INSERT INTO operators(id, owner_id, name, created_at) VALUES ('qo1', '%1', 'Qzq Divers', 0), "
             "('qo2', '%1', 'Reef Centre', 0)",
             "INSERT INTO buddies(id, owner_id, name, created_at) VALUES ('qb1', '%1', 'Qzq Mara', 0), "
             "('qb2', '%1', 'Joost', 0)",
             "INSERT INTO trips(id, owner_id, name, created_at) VALUES ('qt1', '%1', 'Qzq Egypt', 0), "
             "('qt2', '%1', 'Bonaire', 0), ('qt3', '%1', 'Qzq Malta', 0)",
             "INSERT INTO categories(id, owner_id, name, created_at) VALUES ('qc1', '%1', 'Night', 0)",
         })
        server->exec(QString::fromUtf8(sql).arg(QString::fromStdString(user)).toStdString());
    auto state = makeState();
    run(state->load());
    state->setQuery(QStringLiteral("qzq"));

    const struct
    {
        LogbookState::Tab tab;
        const char *summary;
    } cases[] = {
        {LogbookState::Tab::Sites, "2 sites"},
        {LogbookState::Tab::Schools, "1 dive centres"},
        {LogbookState::Tab::Buddies, "1 buddies"},
        {LogbookState::Tab::Trips, "2 trips"},
        {LogbookState::Tab::Categories, "0 categories"},
    };
    for (const auto &c : cases) {
        // Tabs are set by position, so the position is looked up from the tab instead of being
        // written into the cases.
        state->setTab(*state->indexOf(c.tab));
        EXPECT_EQ(state->summary(), QString::fromUtf8(c.summary)) << int(c.tab);
    }
}

// Here the older load has already received its buddies and is only waiting for a picture when the
// newer load replaces the list. Checking for a newer load just when the list arrives would not be
// enough: it has to be checked again after the picture, or Anna would come back over Bram.
TEST_F(LogbookStateTest, AnAvatarAnswerOfAnOlderLoadLeavesTheNewerBuddyListAlone)
{
    server->script(
        answer("GET", "/buddies", 200, R"({"items":[{"id":"old","name":"Anna","avatar_media_id":"slow-avatar"}]})"));
    server->script(answer("GET", "/buddies", 200, R"({"items":[{"id":"new","name":"Bram"}]})"));
    // Long enough for the newer load to end first, even on a busy machine.
    server->script(answer("GET", "/media/slow-avatar/content", 200, "png bytes", 2500ms));
    auto state = makeState();
    auto older = state->load();
    // The older load holds its list and waits for the picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->requests("GET", "/media/slow-avatar/content").empty(); }, 20000));
    run(state->load());
    ASSERT_EQ(state->buddies().size(), 1);
    ASSERT_EQ(state->buddies().front().id, QStringLiteral("new"));

    // The older load is awaited to its end, so the picture has arrived before the last check.
    // Without this the test would pass before the late answer could do anything.
    run(std::move(older));
    ASSERT_EQ(state->buddies().size(), 1);
    EXPECT_EQ(state->buddies().front().id, QStringLiteral("new")) << "the late picture belongs to the older list";
}

// The fake clock makes the limit exact without real waiting: 59 s after the load nothing is sent,
// and 2 s more make 61 s and start a reload. Hiding the pane in between matters, since the reload
// hangs on the pane being shown again.
TEST_F(LogbookStateTest, ShownAgainAfterMoreThanAMinuteReloads)
{
    auto state = makeState();
    run(state->load());
    state->setPaneVisible(true);
    state->setPaneVisible(false);
    const size_t before = ownListRequests();
    clock.advance(59s);
    state->setPaneVisible(true);
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(ownListRequests(), before) << "within a minute of the last load";
    state->setPaneVisible(false);
    clock.advance(2s);
    state->setPaneVisible(true);
    // The reload begins inside setPaneVisible, so loading() is already true here, before the event
    // loop has run.
    EXPECT_TRUE(state->loading()) << "61 s after the last load";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->loading(); }, 20000));
    EXPECT_EQ(ownListRequests(), before + 1);
}

// The globe sends one kind of notification for all its changes, so the state must compare the
// reload count with the last one it saw. Each step moves the number of list requests by a known
// amount from before: the unseen count gives +1, the same count again +0, a new count +2 in total
// and a new first dive number +3.
TEST_F(LogbookStateTest, GlobeReloadCounterAndFirstDiveNumberReload)
{
    GlobeSelectionController globe;
    globe.requestReload(); // a count above 0 before the page attaches
    auto state = makeState();
    run(state->load());
    state->attachGlobe(&globe);
    const size_t before = ownListRequests();
    // A focus request does not raise the reload count, but its notification lets the state
    // discover the count that was raised before it was attached.
    globe.requestFocus(LatLng{1, 2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->loading() && ownListRequests() == before + 1; }, 20000))
        << "the first notification sees a count it has not seen";
    globe.requestFocus(LatLng{3, 4});
    ASSERT_TRUE(waitUntilAnswered()); // a reload it started would have answered
    EXPECT_EQ(ownListRequests(), before + 1) << "the same count does not reload";
    globe.requestReload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->loading() && ownListRequests() == before + 2; }, 20000));

    LogbookPrefs prefs(*api, session);
    run(prefs.load());
    state->attachPrefs(&prefs);
    // The update changes a settings row that exists, and the insert adds one where there is none,
    // so the number is 7 either way. Both go straight to the database, so the prefs learn of it
    // only through their next load.
    server->exec("UPDATE logbook_settings SET first_dive_number = 7 WHERE user_id = '" + user + "'");
    server->exec("INSERT OR IGNORE INTO logbook_settings(user_id, first_dive_number) VALUES ('" + user + "', 7)");
    run(prefs.load());
    ASSERT_EQ(prefs.settings().firstDiveNumber, 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->loading() && ownListRequests() == before + 3; }, 20000))
        << "a new first dive number reloads";
}

// Covers both directions: changes on the globe scroll the list and mark dives active, and
// highlighting a dive in the list changes the globe's selection.
TEST_F(LogbookStateTest, FollowsTheGlobe)
{
    addServerDives(3, R"({"site_id":"s1"})", "at-s1-");
    addServerDives(2, R"({"site_id":"s2"})", "at-s2-");
    GlobeSelectionController globe;
    auto state = makeState();
    state->attachGlobe(&globe);
    run(state->load());
    QSignalSpy scrolls(state.get(), &LogbookState::scrollToDiveRequested);

    // A highlighted dive scrolls into view once; a rebuild does not scroll again.
    globe.highlightDive(QStringLiteral("at-s1-2"), QStringLiteral("s1"));
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_EQ(scrolls[0][0].toString(), QStringLiteral("at-s1-2"));
    globe.requestFocus(LatLng{1, 1});
    EXPECT_EQ(scrolls.size(), 1);

    // A cluster's member sites make their dives active.
    ClusterSelection cluster;
    // No dive lies at s9, so the two dives at s2 can become active only through memberSiteIds,
    // while the three at s1 must stay inactive.
    cluster.siteId = QStringLiteral("s9");
    cluster.memberSiteIds = {QStringLiteral("s2")};
    globe.select(cluster);
    for (const DiveListItem &dive : state->dives())
        EXPECT_EQ(state->isActive(dive), dive.siteId == QStringLiteral("s2")) << dive.id.toStdString();

    // With a position the dive becomes a site selection of the own layer.
    DiveListItem placed;
    placed.id = QStringLiteral("p1");
    placed.siteId = QStringLiteral("s7");
    // The position decides between selecting and merely highlighting. No site name is set, and the
    // selection is then named after the dive's number, 4, as "Dive 4".
    placed.siteLatitude = 27.814;
    placed.siteLongitude = 33.921;
    placed.number = 4;
    placed.photoUrl = QStringLiteral("/media/m1/content");
    state->highlight(placed);
    const SiteSelection *site = globe.siteSelection();
    ASSERT_TRUE(site);
    EXPECT_EQ(site->layer, QStringLiteral("own"));
    EXPECT_EQ(site->name, QStringLiteral("Dive 4"));
    EXPECT_EQ(site->diveCount, 1);
    EXPECT_EQ(site->photo, QStringLiteral("/media/m1/content"));
    EXPECT_EQ(globe.highlightedDiveId(), QStringLiteral("p1"));
    EXPECT_TRUE(globe.pendingFocus());
    EXPECT_EQ(state->scrolledToDiveId(), QStringLiteral("p1"));

    // Without one it is only highlighted.
    globe.clear();
    DiveListItem unplaced;
    unplaced.id = QStringLiteral("u1");
    unplaced.siteId = QStringLiteral("nowhere");
    state->highlight(unplaced);
    EXPECT_FALSE(globe.hasSelection());
    EXPECT_EQ(globe.highlightedDiveId(), QStringLiteral("u1"));
    EXPECT_EQ(globe.highlightedSiteId(), QStringLiteral("nowhere"));
}

// Without a token the load must send no list request. There is nothing cached to show either, so
// loading() keeps the value it had before the call.
TEST_F(LogbookStateTest, SessionWithoutTokenLoadsOnlyFromTheCachedSnapshot)
{
    session.accessToken.reset();
    auto state = makeState();
    run(state->load());
    EXPECT_EQ(ownListRequests(), 0u);
    EXPECT_TRUE(state->loading()) << "nothing changed";
}

TEST_F(LogbookStateTest, DivesOfOthersOpenReadOnly)
{
    auto state = makeState();
    DiveListItem mine;
    mine.ownerId = QString::fromStdString(user);
    DiveListItem theirs;
    theirs.ownerId = QStringLiteral("someone-else");
    DiveListItem locked;
    locked.locked = true;
    EXPECT_FALSE(state->opensReadOnly(mine));
    EXPECT_TRUE(state->opensReadOnly(theirs));
    EXPECT_TRUE(state->opensReadOnly(locked));
    // Once the shared source is shown, isShared is true even for a dive the user owns: it follows
    // the source and not just the owner.
    state->setShowShared(true);
    EXPECT_TRUE(state->isShared(mine));
}

} // namespace
