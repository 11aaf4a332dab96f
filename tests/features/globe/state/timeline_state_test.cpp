// The globe's activity timeline against the local server over real HTTP:
// the diver's own dives, sites and buddies merged with the feed, ordered and
// capped; one load at a time; the stored switch; the optimistic heart.

#include "features/globe/state/globe_page_state.h"
#include "features/globe/state/timeline_loader.h"
#include "support/globe_page_fixture.h"
#include "support/wait_until.h"

#include <QSettings>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Drives the timeline through the page state and checks which events it holds after each load. The
// helpers script the server's answers for dives, sites and buddies, and the tests add the feed's
// answer themselves. Scripts go in before the load that needs them; then the timeline is switched
// on or reloaded, and settled() waits until the load and the server's answers are done. Where the
// state during a request matters, the answer is held back, checked against, and then released.
std::string instant(int day, int hour = 8)
{
    return QStringLiteral("2024-03-%1T%2:00:00Z")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .toStdString();
}

// 20 dated dives (1 to 20 March), 5 sites made on 21 to 25 February, 3 buddies.
void scriptOwnLists(localapi::Server &server)
{
    // The heart_count of 2 and the names "Reef 1" to "Reef 20" come back in the checks on the
    // newest card.
    std::string dives = R"({"total":20,"items":[)";
    for (int i = 1; i <= 20; ++i) {
        dives += std::string(i > 1 ? "," : "") + R"({"id":"d)" + std::to_string(i) + R"(","number":)"
            + std::to_string(i) + R"(,"started_at":")" + instant(i) + R"(","site_id":"s1","site_name":"Reef )"
            + std::to_string(i) + R"(","heart_count":2})";
    }
    dives += "]}";
    std::string sites = R"({"items":[)";
    for (int i = 1; i <= 5; ++i) {
        // The sites date from February, before the first dive on 1 March, so with 20 dives and
        // room for 16 events no site gets in.
        sites += std::string(i > 1 ? "," : "") + R"({"id":"s)" + std::to_string(i) + R"(","name":"Site )"
            + std::to_string(i) + R"(","dive_count":)" + std::to_string(i - 1) + R"(,"created_at":"2024-02-2)"
            + std::to_string(i) + R"(T08:00:00Z","latitude":1,"longitude":2})";
    }
    sites += "]}";
    // The lists are fetched again at each load, so these answers must not run out after one use.
    server.script({.method = "GET", .path = "/dives", .status = 200, .body = dives, .times = -1});
    server.script({.method = "GET", .path = "/sites/mine", .status = 200, .body = sites, .times = -1});
    server.script({.method = "GET",
        .path = "/buddies",
        .status = 200,
        .body
        = R"({"items":[{"id":"b1","name":"Ann","city":"Delft"},{"id":"b2","name":"Bo"},{"id":"b3","name":"Cy"}]})",
        .times = -1});
}

QStringList idsOf(const QList<TimelineEvent> &events)
{
    QStringList ids;
    for (const TimelineEvent &event : events)
        ids << event.id;
    return ids;
}

} // namespace

class TimelineStateTest : public GlobePageServerTest
{
protected:
    // Hides the base class's open() and also waits for the answers to the page's first requests,
    // so they do not mix with what a test does next.
    void open()
    {
        GlobePageServerTest::open();
        ASSERT_TRUE(waitUntilAnswered());
    }
    // The page has to stop loading first; only then does the wait for the server's answers mean
    // that nothing more will follow.
    bool settled()
    {
        return QTest::qWaitFor([&] { return !page->timelineRunning(); }, 20000) && waitUntilAnswered();
    }
};

TEST_F(TimelineStateTest, TheSixteenNewestShowAndAFailedFeedPutsItsCardFirst)
{
    scriptOwnLists(*server);
    open();
    // Both passes use the same page, so the second one reloads a timeline that already holds the
    // first one's events.
    for (const int feedStatus : {200, 500}) {
        SCOPED_TRACE(feedStatus);
        server->script({.method = "GET", .path = "/me/timeline/feed", .status = feedStatus, .body = "[]"});
        // The first pass switches the timeline on, which also loads it. Toggling again in the
        // second pass would switch it off, so that pass reloads instead.
        if (page->timelineShown())
            run(page->loadTimelineEvents());
        else
            run(page->toggleTimeline());
        ASSERT_TRUE(settled());
        const QList<TimelineEvent> &events = page->timelineEvents();
        ASSERT_EQ(events.size(), 16);
        const bool failed = feedStatus != 200;
        QStringList expected;
        if (failed)
            expected << QStringLiteral("feed-error");
        // The error card takes one of the 16 places: without it the list runs from own-d20 to
        // own-d5, with it from own-d20 to own-d6.
        for (int i = 20; expected.size() < 16; --i)
            expected << QStringLiteral("own-d%1").arg(i);
        EXPECT_EQ(idsOf(events), expected);
        if (failed) {
            EXPECT_EQ(events[0].title, u"Buddy activity not loaded");
            EXPECT_EQ(events[0].kind, u"feed_error");
        }
        const TimelineEvent &newest = events[failed ? 1 : 0];
        EXPECT_EQ(newest.title, u"Reef 20");
        EXPECT_EQ(newest.body, u"#20 · Your dive");
        EXPECT_EQ(newest.heartCount, 2);
        EXPECT_FALSE(newest.canHeart);
    }
}

TEST_F(TimelineStateTest, OrderSinksUndatedEventsAndTiesGoById)
{
    // site-a and own-z share one instant, so the id decides and "own-z" comes first. The other two
    // stand at 1 ms and 0 ms after the epoch. Were those taken as equal, buddy-1 would precede
    // site-b by id; the expected order shows that even here the later instant wins.
    TimelineEvent site;
    site.id = QStringLiteral("site-a");
    site.at = QDateTime::fromString("2024-01-01T00:00:00Z", Qt::ISODate);
    TimelineEvent dive = site;
    dive.id = QStringLiteral("own-z");
    TimelineEvent buddy;
    buddy.id = QStringLiteral("buddy-1");
    buddy.at = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    TimelineEvent undated;
    undated.id = QStringLiteral("site-b");
    undated.at = QDateTime::fromMSecsSinceEpoch(1, QTimeZone::utc());
    EXPECT_EQ(
        idsOf(capTimelineEvents({buddy, site, undated, dive})), (QStringList{"own-z", "site-a", "site-b", "buddy-1"}));
}

TEST_F(TimelineStateTest, OneLoadAtATimeAndSwitchingOffDropsWhatALoadBrings)
{
    scriptOwnLists(*server);
    server->script({.method = "GET", .path = "/me/timeline/feed", .status = 200, .body = "[]", .times = -1});
    open();
    // The request counts below must start with the toggle, not with what open() asked for.
    server->clearLog();

    // Two reloads during a load: exactly one more load after it.
    server->script(heldUntilReleased("GET", "/sites/mine"));
    // Not passed to run(), because the load cannot end while the answer to /sites/mine is held.
    auto first = page->toggleTimeline();
    EXPECT_TRUE(QSettings().value(QStringLiteral("globe_timeline")).toBool()) << "the switch is stored";
    // The load must have reached the server before the reloads are asked for, or they would not
    // fall within it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests("GET", "/sites/mine").size() == 1; }, 10000));
    EXPECT_TRUE(page->timelineLoading()) << "the spinner shows while nothing is there";
    // Both calls return while the first load is still held; they only leave word that another load
    // is wanted.
    run(page->loadTimelineEvents());
    run(page->loadTimelineEvents());
    server->releaseHeld();
    ASSERT_TRUE(settled());
    // One request from the held load and one from the single load that follows it.
    EXPECT_EQ(server->requests("GET", "/sites/mine").size(), 2u);
    EXPECT_EQ(server->requests("GET", "/me/timeline/feed").size(), 2u);
    EXPECT_EQ(page->timelineEvents().size(), 16);

    // Switched off while a load runs: its events never show.
    server->script(heldUntilReleased("GET", "/sites/mine"));
    // Earlier requests are still in the log, so the wait looks for one more than this number.
    const size_t asked = server->requests("GET", "/sites/mine").size();
    auto again = page->loadTimelineEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests("GET", "/sites/mine").size() == asked + 1; }, 10000));
    run(page->toggleTimeline());
    EXPECT_FALSE(QSettings().value(QStringLiteral("globe_timeline")).toBool());
    server->releaseHeld();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(page->timelineShown());
    EXPECT_TRUE(page->timelineEvents().isEmpty());
    EXPECT_FALSE(page->timelineLoading());
}

TEST_F(TimelineStateTest, AHeartShowsAtOnceTakesTheAnswerAndFallsBackOnAFailure)
{
    server->script({.method = "GET", .path = "/dives", .status = 200, .body = R"({"items":[]})", .times = -1});
    server->script({.method = "GET", .path = "/sites/mine", .status = 200, .body = R"({"items":[]})", .times = -1});
    server->script({.method = "GET", .path = "/buddies", .status = 200, .body = R"({"items":[]})", .times = -1});
    server->script({.method = "GET",
        .path = "/me/timeline/feed",
        .status = 200,
        .body = R"([{"id":"shared-1","kind":"buddy_dive","title":"Batu Bolong","source":"Mara","dive_id":"x1",)"
                R"("at":"2024-09-14T08:00:00Z","heart_count":0}])",
        .times = -1});
    // Stored before the page opens, so the page loads the timeline by itself and no toggle is
    // needed.
    QSettings().setValue(QStringLiteral("globe_timeline"), true);
    open();
    ASSERT_TRUE(settled());
    ASSERT_EQ(page->timelineEvents().size(), 1);
    // A copy with 0 hearts and not hearted, which stays so while the page's own event changes.
    const TimelineEvent card = page->timelineEvents().first();
    EXPECT_TRUE(card.canHeart);
    EXPECT_EQ(card.personName, u"Mara");

    std::vector<QString> notices;
    QObject::connect(
        page.get(), &GlobePageState::timelineNotice, [&](const QString &text) { notices.push_back(text); });
    struct Case
    {
        int status;
        const char *body;
        qint64 shownAfter;
        bool heartedAfter;
    };
    // Both passes tap with the unchanged copy. The first goes from 0 to 1 at once and then to the
    // answer's 3. In the second the page shows 3, but the copy still says 0 and not hearted: it
    // shows 1, sends a PUT again, and returns to 0 on the failure.
    for (const Case &c : {Case{200, R"({"heart_count":3,"hearted":true})", 3, true}, Case{500, "{}", 0, false}}) {
        SCOPED_TRACE(c.status);
        // The answer hangs until releaseHeld(), which leaves time to look at the heart before the
        // server has spoken.
        server->script({.method = "PUT", .path = "/dives/x1/heart", .status = c.status, .body = c.body, .hang = true});
        server->clearLog();
        auto saving = page->toggleTimelineHeart(card);
        EXPECT_EQ(page->timelineEvents()[0].heartCount, 1) << "at once";
        EXPECT_TRUE(page->timelineEvents()[0].hearted);
        // A second tap while it saves sends nothing.
        run(page->toggleTimelineHeart(page->timelineEvents()[0]));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests("PUT", "/dives/x1/heart").size() == 1; }, 10000));
        server->releaseHeld();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->timelineHeartSaving(card.id); }, 10000));
        EXPECT_EQ(server->requests("PUT", "/dives/x1/heart").size(), 1u);
        // The second tap passed an event that was already hearted; had it counted, it would have
        // asked to remove the heart.
        EXPECT_TRUE(server->requests("DELETE", "/dives/x1/heart").empty());
        EXPECT_EQ(page->timelineEvents()[0].heartCount, c.shownAfter);
        EXPECT_EQ(page->timelineEvents()[0].hearted, c.heartedAfter);
    }
    // Only the failed save tells the diver something; the successful one passes in silence.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], u"Could not save the heart.");
}
