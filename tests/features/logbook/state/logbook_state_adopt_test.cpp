// Taking a buddy's offered dive over, or declining it, through the logbook's
// state against the local server's demo offer.

#include "api/dive_social_records.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Each test starts from a signed-in state that has loaded the seeded demo logbook with its one
// pending offer, and settles that offer through resolveAdopt. Scripted answers slow down or refuse
// the server's side, after which the tests read the server's request log and the state's own
// lists. SetUp clears that log after the first load, so request counts cover just what the test
// itself sends.
class LogbookAdoptTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        server->seedDemoLogbook(demoEmail);
        state = std::make_unique<LogbookState>(*api, signIn(), clock);
        run(state->load());
        server->clearLog();
    }

    bool holds(const QString &diveId) const
    {
        return std::any_of(state->dives().cbegin(), state->dives().cend(),
            [&](const DiveListItem &dive) { return dive.id == diveId; });
    }

    FakeClock clock;
    std::unique_ptr<LogbookState> state;
};

TEST_F(LogbookAdoptTest, AdoptingTakesTheDiveOverAndReloadsWhileOtherOffersWait)
{
    ASSERT_EQ(state->adopts().size(), 1);
    const DiveAdoptInvite offer = state->adopts()[0];
    const qsizetype before = state->dives().size();

    localapi::ScriptedAnswer slow;
    slow.method = "POST";
    slow.path = "/me/dive-adopts/" + offer.id.toStdString() + "/accept";
    slow.status = 0; // the real handler, a little later
    slow.delay = 200ms;
    server->script(slow);
    // A QCoro task runs up to its first suspension as soon as it is called, so adoptBusyId is
    // already set on the next line although nothing has been awaited yet.
    QCoro::Task<void> first = state->resolveAdopt(offer, true);
    EXPECT_EQ(state->adoptBusyId(), offer.id);
    DiveAdoptInvite other;
    other.id = QStringLiteral("another");
    run(state->resolveAdopt(other, false)); // does nothing while one runs
    run(std::move(first));

    EXPECT_EQ(server->requests("POST", "/me/dive-adopts/" + offer.id.toStdString() + "/accept").size(), 1u);
    EXPECT_TRUE(server->requests("POST", "/me/dive-adopts/another/decline").empty());
    EXPECT_FALSE(state->adoptBusyId());
    EXPECT_TRUE(state->adopts().isEmpty());
    EXPECT_EQ(state->dives().size(), before + 1);
}

TEST_F(LogbookAdoptTest, ARefusedAnswerKeepsTheOfferAndSaysWhy)
{
    const DiveAdoptInvite offer = state->adopts().at(0);
    QSignalSpy failed(state.get(), &LogbookState::failed);
    // The wildcard covers both accept and decline, and times = -1 keeps the script in force, so
    // both calls below are refused until clearScripts.
    server->script({.method = "POST", .path = "/me/dive-adopts/*", .status = 500, .body = "{}", .times = -1});
    run(state->resolveAdopt(offer, true));
    run(state->resolveAdopt(offer, false));
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0][0].toString(), UiCopy::t("errAdoptAccept"));
    EXPECT_EQ(failed[1][0].toString(), UiCopy::t("errAdoptReject"));
    EXPECT_FALSE(state->adoptBusyId());
    EXPECT_EQ(state->adopts().size(), 1);

    server->clearScripts();
    // A refusal leaves the offer usable: the same one can now be declined, and the failure count
    // stays at 2.
    run(state->resolveAdopt(offer, false));
    EXPECT_TRUE(state->adopts().isEmpty());
    EXPECT_EQ(failed.size(), 2);
}

} // namespace
