// The dive centres near a place over real HTTP: one retry of a stale empty
// answer on the clock, the declined, switched-off and failed states, answers
// for a place no longer current, and adopting a centre.

#include "features/globe/state/nearby_operators_state.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using namespace std::chrono_literals;

// Dahab's Blue Hole, with the directory's centres around it.
const NearbyOrigin kDahab{28.5722, 34.5378, std::nullopt};
const NearbyOrigin kBonaire{12.1500, -68.2800, std::nullopt};

// `times` is how often the same answer is given. The answer is returned and not scripted here, so
// a test can still add a delay to it.
localapi::ScriptedAnswer nearbyAnswer(int status, std::string body, int times = 1)
{
    localapi::ScriptedAnswer a;
    a.method = "GET";
    a.path = "/operators/directory/nearby";
    a.status = status;
    a.body = std::move(body);
    a.times = times;
    return a;
}

// Starts with no origin and not active, so nothing is asked until a test sets both. Notices are
// collected in order, so a test can compare the whole list.
class NearbyOperatorsTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        Session session;
        session.accessToken = token;
        state = std::make_unique<NearbyOperatorsState>(*api, clock, session);
        QObject::connect(state.get(), &NearbyOperatorsState::notice, [this](const QString &text) { notices << text; });
    }

    std::size_t nearbyRequests() const { return server->requests("GET", "/operators/directory/nearby").size(); }
    // Waits up to 20 s of real time, independent of the fake clock. It returns true at once if no
    // load has begun, so a test first waits for the request to show in the log.
    bool settled()
    {
        return QTest::qWaitFor([&] { return !state->loading(); }, 20000);
    }

    FakeClock clock;
    std::unique_ptr<NearbyOperatorsState> state;
    QStringList notices;
};

QStringList namesOf(const QList<DirectoryHit> &hits)
{
    QStringList names;
    for (const DirectoryHit &hit : hits)
        names << hit.name;
    return names;
}

} // namespace

TEST_F(NearbyOperatorsTest, AStaleEmptyAnswerIsAskedOnceMoreAfterThreeSeconds)
{
    // Given twice, so that the repeated request gets the same stale, empty answer as the first.
    server->script(nearbyAnswer(200, R"({"items":[],"stale":true})", 2));
    state->setActive(true);
    state->setOrigin(kDahab);
    // The request is logged before its answer has been taken in. Waiting for both keeps the clock
    // still until the state has seen that the answer was stale.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nearbyRequests() == 1 && !state->loading(); }, 20000));
    clock.advance(2999ms);
    // Lets a request that was started too early get sent, so that the count below would show it.
    QCoreApplication::processEvents();
    EXPECT_EQ(nearbyRequests(), 1u);
    clock.advance(1ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nearbyRequests() == 2 && !state->loading(); }, 20000));
    // The second stale, empty answer is the last word.
    clock.advance(30s);
    QCoreApplication::processEvents();
    EXPECT_EQ(nearbyRequests(), 2u);
    EXPECT_TRUE(state->schools().isEmpty());
    EXPECT_FALSE(state->blocked() || state->disabled() || state->error());
    // No further retry is waiting on the clock either.
    EXPECT_FALSE(clock.hasTimer(3000ms));
}

TEST_F(NearbyOperatorsTest, DeclinedSwitchedOffAndCurrentPlaceOnly)
{
    // Declined with items: no centres, the declined state.
    server->script(nearbyAnswer(
        200, R"({"items":[{"id":"dir-x","name":"X","lat":1,"lon":2}],"blocked":"coarse_position","stale":false})"));
    state->setActive(true);
    state->setOrigin(kDahab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nearbyRequests() == 1; }, 20000));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(state->schools().isEmpty());
    EXPECT_EQ(state->blocked(), QStringLiteral("coarse_position"));

    // The directory is off (404): that state alone.
    server->script(nearbyAnswer(404, R"({"detail":"not found"})"));
    // A new place asks again and drops the declined state of the last one, so `blocked` is empty
    // below.
    state->setOrigin(kBonaire);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nearbyRequests() == 2 && !state->loading(); }, 20000));
    EXPECT_TRUE(state->disabled());
    EXPECT_FALSE(state->blocked());
    EXPECT_TRUE(state->schools().isEmpty());

    // The same place again (a rebuilt selection of the same site) asks nothing.
    state->setOrigin(kBonaire);
    QCoreApplication::processEvents();
    EXPECT_EQ(nearbyRequests(), 2u);

    // An answer for Dahab that comes after the diver moved on to Bonaire
    // changes nothing: only Bonaire's centres show.
    server->clearLog();
    localapi::ScriptedAnswer slow = nearbyAnswer(
        200, R"({"items":[{"id":"dir-late","name":"Late Dahab Centre","lat":28.5,"lon":34.5}],"stale":false})");
    slow.delay = 400ms;
    server->script(slow);
    state->setOrigin(kDahab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nearbyRequests() == 1; }, 20000));
    // A few thousandths of a degree from kBonaire. No answer is scripted for it, so the server's
    // own directory replies, which is where "Kralendijk Shore Diving" comes from.
    state->setOrigin(NearbyOrigin{12.1496, -68.2766, std::nullopt});
    ASSERT_TRUE(QTest::qWaitFor([&] { return nearbyRequests() == 2 && !state->loading(); }, 20000));
    // Waits until the delayed Dahab answer is in as well; before that, its absence from the list
    // would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return HttpClient::requestsInFlightEverywhere() == 0; }, 20000));
    EXPECT_FALSE(namesOf(state->schools()).contains(QStringLiteral("Late Dahab Centre")));
    EXPECT_TRUE(namesOf(state->schools()).contains(QStringLiteral("Kralendijk Shore Diving")));
}

TEST_F(NearbyOperatorsTest, AHiddenListAsksOnlyOnceShown)
{
    // Filled before the list loads, so that one of the centres is already in the logbook when the
    // rows are checked.
    server->seedDemoLogbook(demoEmail);
    // The origin is kept while the list is hidden, and it is asked for as soon as setActive(true)
    // comes.
    state->setOrigin(kDahab);
    QCoreApplication::processEvents();
    EXPECT_EQ(nearbyRequests(), 0u);
    state->setActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nearbyRequests() == 1 && !state->loading(); }, 20000));
    // Hidden and shown again: the same place asks nothing.
    state->setActive(false);
    state->setActive(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(nearbyRequests(), 1u);
    // The demo logbook already has this one.
    const QList<DirectoryHit> schools = state->schools();
    // Looked up by name, so the test does not depend on the order of the answer.
    const auto blueHole = std::find_if(schools.begin(), schools.end(),
        [](const DirectoryHit &hit) { return hit.name == QStringLiteral("Blue Hole Dive Base"); });
    ASSERT_NE(blueHole, schools.end());
    EXPECT_TRUE(state->inLogbook(*blueHole));
}

TEST_F(NearbyOperatorsTest, AdoptingMarksTheRowAtOnceAndNamesTheCentre)
{
    state->setActive(true);
    state->setOrigin(kDahab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nearbyRequests() == 1 && !state->loading(); }, 20000));
    const QList<DirectoryHit> schools = state->schools();
    const auto lighthouse = std::find_if(schools.begin(), schools.end(),
        [](const DirectoryHit &hit) { return hit.id == QStringLiteral("dir-dahab-lighthouse"); });
    ASSERT_NE(lighthouse, schools.end());
    ASSERT_FALSE(state->inLogbook(*lighthouse));

    // Held back, so that the state can be looked at while the adoption is still under way.
    server->script(heldUntilReleased("POST", "/operators/adopt"));
    auto first = state->adopt(*lighthouse);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests("POST", "/operators/adopt").size() == 1; }, 20000));
    // Holds the id of the centre being adopted and is empty again when that ends, which the wait
    // below relies on.
    EXPECT_EQ(state->adopting(), QStringLiteral("dir-dahab-lighthouse"));
    // A second click during it sends nothing.
    auto second = state->adopt(schools.first());
    // Gives a second request the chance to go out while the first is still held; the log is
    // counted afterwards.
    QCoreApplication::processEvents();
    server->releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->adopting(); }, 20000));

    const auto sent = server->requests("POST", "/operators/adopt");
    ASSERT_EQ(sent.size(), 1u);
    const boost::json::object body = jsonBodyOf(sent[0]);
    EXPECT_EQ(body.at("directory_id").as_string(), "dir-dahab-lighthouse");
    EXPECT_EQ(body.at("name_only").as_bool(), false);
    // `lighthouse` is still the hit that was read before the adoption, so the mark comes from the
    // state and not from a reloaded row.
    EXPECT_TRUE(state->inLogbook(*lighthouse));
    // Exactly one notice: the refused second click adds none.
    EXPECT_EQ(notices, QStringList{QStringLiteral("Lighthouse Reef Divers · In logbook")});
}
