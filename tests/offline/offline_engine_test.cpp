/*
 * Takes OfflineEngine through the life of its outbox: work is queued, a flush hands each operation
 * to a sender coroutine, and the tests check what was sent, what stayed queued and what the link
 * and banner then say. Every fixture engine gets a temporary base directory, and a test that needs
 * the queue on disk attaches a file store before it queues anything. Restarts are played by a
 * second engine attached to the same base and account. Several senders call back into the engine
 * in the middle of a flush, to sign out, switch accounts or queue more. The last test checks on
 * its own how failures are sorted into unreachable and refused.
 */
#include "api/api_exception.h"
#include "api/json.h"
#include "offline/file_store.h"
#include "offline/offline_engine.h"
#include "support/local_server.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

// The English banner texts, as the generated strings give them.
struct EnglishTexts
{
    // Singular for exactly 1. The engine passes the number of queued dives and takes the sentence
    // as it is.
    QString offlinePendingSync(int n) const
    {
        return n == 1 ? QStringLiteral("1 dive waiting to send")
                      : QString::number(n) + QStringLiteral(" dives waiting to send");
    }
    QString offlineDisconnected() const { return QStringLiteral("Not connected — working on this device"); }
    QString offlineDisconnectedPending(int n) const
    {
        return QStringLiteral("Not connected — ") + QString::number(n) + QStringLiteral(" waiting to send");
    }
    QString offlineSendFailed() const { return QStringLiteral("Send failed"); }
    QString offlineSendFailedDetail(const QString &detail) const { return QStringLiteral("Send failed — ") + detail; }
};

// A sender that answers each dive id as scripted (success when not scripted)
// and records what it was asked to send.
struct ScriptedSender
{
    // Keyed by dive and not by operation: every operation sent for that dive fails until the entry
    // is removed.
    std::map<QString, std::function<void()>> failures;
    QStringList sent;
    std::chrono::milliseconds delay{0};

    // The returned sender captures this object by pointer, so the ScriptedSender must live until
    // the flush has ended. The id is noted before the delay and before the failure, which makes
    // sent a list of attempts, not of successes.
    OutboxSender function()
    {
        return [this](std::shared_ptr<const OutboxOp> op) -> QCoro::Task<void> {
            sent.append(op->diveId);
            if (delay.count() > 0)
                co_await QCoro::sleepFor(delay);
            if (auto found = failures.find(op->diveId); found != failures.end())
                found->second();
        };
    }
};

// One entry per operation in queue order, so a dive with two queued operations appears twice.
QStringList queuedDiveIds(const OfflineEngine &engine)
{
    QStringList ids;
    for (const auto &op : engine.store().outbox())
        ids.append(op->diveId);
    return ids;
}

// Leaves the draft's id unset, so that queueCreate has to make one. The start must be ISO text
// with its zone, because the payload is later compared in UTC.
DiveDraft draftAt(const char *start)
{
    DiveDraft draft;
    draft.startedAt = QDateTime::fromString(QString::fromUtf8(start), Qt::ISODate);
    draft.number = 7;
    draft.maxDepthM = 12.5;
    draft.notes = QStringLiteral("Mola mola");
    draft.buddyIds = {QStringLiteral("b1")};
    draft.tripId = QStringLiteral("t1");
    return draft;
}

class OfflineEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { engine.setOfflineBase(m_dir.path()); }

    // Queues one patch for each dive id.
    void queue(std::initializer_list<const char *> diveIds)
    {
        for (const char *id : diveIds)
            run(engine.queuePatch(QString::fromUtf8(id), bj::object{{"notes", id}}));
    }

    // Declared before the engine and therefore destroyed after it, so the directory is still there
    // as long as the engine is.
    QTemporaryDir m_dir;
    OfflineEngine engine;
    EnglishTexts english;
};

} // namespace

TEST_F(OfflineEngineTest, BannerFollowsLinkAndQueue)
{
    EXPECT_EQ(engine.bannerText(english), QString());
    queue({"d1"});
    EXPECT_EQ(engine.bannerText(english), QStringLiteral("1 dive waiting to send"));
    queue({"d2", "d3"});
    EXPECT_EQ(engine.bannerText(english), QStringLiteral("3 dives waiting to send"));
    engine.markWaiting();
    EXPECT_EQ(engine.bannerText(english), QStringLiteral("Not connected — 3 waiting to send"));
    // The blanks around the detail are trimmed before it enters the banner. A failed link also
    // takes precedence over the count of three waiting dives.
    engine.markFailed(QStringLiteral("  Dive could not be saved.  "));
    EXPECT_EQ(engine.bannerText(english), QStringLiteral("Send failed — Dive could not be saved."));
    engine.markFailed(QStringLiteral("   "));
    EXPECT_EQ(engine.lastError(), QStringLiteral("Dive could not be saved.")) << "a blank text keeps the earlier one";

    // With an empty queue the same states take the texts without a number, and a failure without a
    // detail gives the short form.
    OfflineEngine fresh;
    fresh.markWaiting();
    EXPECT_EQ(fresh.bannerText(english), QStringLiteral("Not connected — working on this device"));
    fresh.markFailed(QString());
    EXPECT_EQ(fresh.bannerText(english), QStringLiteral("Send failed"));
    // Going online also clears the stored error, so an old detail cannot turn up in a later
    // banner.
    fresh.markOnline();
    EXPECT_EQ(fresh.link(), OfflineLink::Online);
    EXPECT_EQ(fresh.lastError(), std::nullopt);
}

// A failed operation keeps its place while the flush goes on to the other dives, and a later
// success puts the link back online. That is why most cases end with d1 alone in the queue and the
// link Online. The 429 differs: sending more would only meet the same limit, so d2 and d3 are not
// tried and the link stays Failed.
TEST_F(OfflineEngineTest, FlushOutcomes)
{
    const struct
    {
        const char *name;
        std::function<void()> firstFails; // how the send of "d1" fails
        QStringList sentExpected;
        QStringList queuedAfter;
        OfflineLink link;
        // Pending marks work that just did not get through; Failed marks an answer that refused it
        // or could not be read.
        std::optional<OutboxStatus> firstStatus; // of "d1" when still queued
        // nullopt skips the banner check for that case; it does not mean that the banner is empty.
        std::optional<QString> banner;
    } cases[] = {
        {"network failure, then success", [] { throw NetworkError("Connection refused (127.0.0.1)"); },
            {"d1", "d2", "d3"}, {"d1"}, OfflineLink::Online, OutboxStatus::Pending,
            QStringLiteral("1 dive waiting to send")},
        {"connection dropped", [] { throw NetworkError("Connection closed by the server"); }, {"d1", "d2", "d3"},
            {"d1"}, OfflineLink::Online, OutboxStatus::Pending, std::nullopt},
        {"server error", [] { throw ApiException(QStringLiteral("Dive could not be saved."), 503); },
            {"d1", "d2", "d3"}, {"d1"}, OfflineLink::Online, OutboxStatus::Pending, std::nullopt},
        {"429 stops the flush", [] { throw ApiException(QStringLiteral("Too many attempts."), 429); }, {"d1"},
            {"d1", "d2", "d3"}, OfflineLink::Failed, OutboxStatus::Pending,
            QStringLiteral("Send failed — Too many attempts.")},
        // A later success sets the link online again; the refusal stays on the operation.
        {"422 marks failed and goes on", [] { throw ApiException(QStringLiteral("Dive could not be updated"), 422); },
            {"d1", "d2", "d3"}, {"d1"}, OfflineLink::Online, OutboxStatus::Failed,
            QStringLiteral("Send failed — Dive could not be updated")},
        {"unreadable answer", [] { throw json::JsonTypeError("answer is not JSON"); }, {"d1", "d2", "d3"}, {"d1"},
            OfflineLink::Online, OutboxStatus::Failed, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, so queue, link and last error start clean. No file store is
        // attached, and so the shared directory carries nothing from one case to the next.
        OfflineEngine local;
        local.setOfflineBase(m_dir.path());
        for (const char *id : {"d1", "d2", "d3"})
            run(local.queuePatch(QString::fromUtf8(id), {}));
        ScriptedSender sender;
        sender.failures[QStringLiteral("d1")] = c.firstFails;
        run(local.flush(sender.function()));

        EXPECT_EQ(sender.sent, c.sentExpected);
        EXPECT_EQ(queuedDiveIds(local), c.queuedAfter);
        EXPECT_EQ(local.link(), c.link);
        // The flag must be down after every outcome, including the flush that stopped early, or
        // later flushes would return at once.
        EXPECT_FALSE(local.isFlushing());
        if (c.firstStatus) {
            EXPECT_EQ(local.store().outbox().first()->status, *c.firstStatus);
        }
        if (c.banner) {
            EXPECT_EQ(local.bannerText(english), *c.banner);
        }
    }
}

TEST_F(OfflineEngineTest, RefusalIsKeptOnTheOperationAndRetriedByLaterFlushes)
{
    queue({"d1"});
    ScriptedSender sender;
    sender.failures[QStringLiteral("d1")]
        = [] { throw ApiException(QStringLiteral("Dive could not be updated"), 422); };
    run(engine.flush(sender.function()));
    const auto op = engine.store().outbox().first();
    EXPECT_EQ(op->status, OutboxStatus::Failed);
    EXPECT_EQ(op->error, QStringLiteral("Dive could not be updated"));
    // Here the refused operation is the only one, so no later success lifts the link out of
    // Failed, unlike the 422 case in the table above.
    EXPECT_EQ(engine.link(), OfflineLink::Failed);
    EXPECT_EQ(engine.bannerText(english), QStringLiteral("Send failed — Dive could not be updated"));

    // The next flush takes up an operation marked Failed again without any reset by the caller.
    // Once it goes out, the queue, the link and the banner are all clear.
    sender.failures.clear();
    run(engine.flush(sender.function()));
    EXPECT_EQ(engine.pendingCount(), 0);
    EXPECT_EQ(engine.link(), OfflineLink::Online);
    EXPECT_EQ(engine.bannerText(english), QString());
}

TEST_F(OfflineEngineTest, ARefusalStaysInTheBannerAfterALaterSendAndARestart)
{
    // Attached before anything is queued, so the operation and later its refusal are written to
    // disk for the restarted engine to read.
    run(engine.attachFileStore(QStringLiteral("diver")));
    queue({"d1"});
    ScriptedSender sender;
    sender.failures[QStringLiteral("d1")]
        = [] { throw ApiException(QStringLiteral("Dive could not be updated"), 422); };
    run(engine.flush(sender.function()));
    ASSERT_EQ(engine.link(), OfflineLink::Failed);

    // Another dive goes out: the link is online again, the refusal still waits.
    queue({"d2"});
    // The 422 is still scripted, so this flush has d1 refused a second time before d2 goes out.
    // The link follows the last result, while the banner follows the refusal still in the queue.
    run(engine.flush(sender.function()));
    EXPECT_EQ(engine.link(), OfflineLink::Online);
    EXPECT_TRUE(engine.hasRefusedWork());
    EXPECT_EQ(engine.bannerText(english), QStringLiteral("Send failed — Dive could not be updated"));

    // The next start begins online, with the refusal read back from the store.
    OfflineEngine restarted;
    restarted.setOfflineBase(m_dir.path());
    run(restarted.attachFileStore(QStringLiteral("diver")));
    // The link state is not carried over a restart but the operation's status and error are, and
    // the banner is built from those.
    EXPECT_EQ(restarted.link(), OfflineLink::Online);
    EXPECT_EQ(restarted.bannerText(english), QStringLiteral("Send failed — Dive could not be updated"));

    // Discarding the refused operation is the other way out besides a successful retry: with it
    // gone, the banner has nothing left to report.
    run(restarted.discard(restarted.failedOperations().first()->id));
    EXPECT_FALSE(restarted.hasRefusedWork());
    EXPECT_EQ(restarted.bannerText(english), QString());
}

TEST_F(OfflineEngineTest, ASecondFlushDuringAFlushReturnsAtOnce)
{
    queue({"d1", "d2"});
    ScriptedSender sender;
    // The first flush sleeps 20 ms in its sender and the second caller arrives after 5 ms, so it
    // finds the flush under way.
    sender.delay = 20ms;
    QStringList order;
    // A coroutine lambda reads its captures from the lambda object. These are kept in named
    // variables, because a temporary would be gone before the coroutine resumes.
    auto first = [&]() -> QCoro::Task<void> {
        co_await engine.flush(sender.function());
        order.append(QStringLiteral("first"));
    };
    auto second = [&]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(5ms); // the first flush is waiting on its sender now
        EXPECT_TRUE(engine.isFlushing());
        co_await engine.flush(sender.function());
        order.append(QStringLiteral("second"));
    };
    auto both = [&]() -> QCoro::Task<void> {
        // Both tasks start running when they are called, so the order of the two awaits below does
        // not decide which one finishes first.
        auto a = first();
        auto b = second();
        co_await b;
        co_await a;
    };
    run(both());
    EXPECT_EQ(order, QStringList({"second", "first"})) << "the second caller does not wait for the running flush";
    EXPECT_EQ(sender.sent, QStringList({"d1", "d2"})) << "nothing is sent twice";
    EXPECT_EQ(engine.pendingCount(), 0);
}

TEST_F(OfflineEngineTest, OperationsQueuedDuringAFlushGoOutBeforeItEndsAndRetargetsReachTheSnapshot)
{
    queue({"local", "other"});
    ScriptedSender sender;
    bool queuedMeanwhile = false;
    OutboxSender send = [&](std::shared_ptr<const OutboxOp> op) -> QCoro::Task<void> {
        sender.sent.append(op->diveId);
        // Only the first send does this. Queueing on each send would give the flush new work every
        // time and it would never end.
        if (!queuedMeanwhile) {
            queuedMeanwhile = true;
            co_await engine.queuePatch(QStringLiteral("late"), {});
            co_await engine.retargetDive(QStringLiteral("other"), QStringLiteral("server-9"));
        }
    };
    run(engine.flush(send));
    // "other" was queued before the retarget and yet goes out as "server-9", so the flush must
    // look at the current operation when its turn comes and not at a copy made at the start.
    // "late" joins the end of the same flush.
    EXPECT_EQ(sender.sent, QStringList({"local", "server-9", "late"}));
    EXPECT_TRUE(queuedDiveIds(engine).isEmpty());
}

TEST_F(OfflineEngineTest, LaterOperationsOfAHeldDiveWaitWhileOtherDivesGoOn)
{
    // The order of one dive's operations matters: a later patch must not overtake an earlier one
    // that is still unsent. So a fails and holds the second a, b fails and holds the second b, and
    // c between them still goes out.
    queue({"a", "b", "a", "c", "b"});
    ScriptedSender sender;
    sender.failures[QStringLiteral("a")] = [] { throw ApiException(QStringLiteral("Server error"), 503); };
    sender.failures[QStringLiteral("b")] = [] { throw ApiException(QStringLiteral("Not allowed"), 422); };
    run(engine.flush(sender.function()));
    // Each of a and b was tried once; their later operations stayed queued.
    EXPECT_EQ(sender.sent, QStringList({"a", "b", "c"}));
    EXPECT_EQ(queuedDiveIds(engine), QStringList({"a", "b", "a", "b"}));
    // Index 2 is the second operation of a. It was held back and not tried, so it carries no
    // failure of its own.
    EXPECT_EQ(engine.store().outbox()[2]->status, OutboxStatus::Pending);
}

TEST_F(OfflineEngineTest, UnknownOperationsAreNeverSent)
{
    // The state file is written by hand and must be in place before attachFileStore reads it. It
    // holds one kind the engine does not know and one that it does.
    const QString directory = accountDirectory(m_dir.path(), QStringLiteral("acct"));
    QDir().mkpath(directory);
    QFile file(directory + QStringLiteral("/state.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"dives": [], "sites": [], "outbox": [
        {"id": "o1", "kind": "mergeDives", "dive_id": "d1", "payload": {}},
        {"id": "o2", "kind": "patchDive", "dive_id": "d2", "payload": {}}]})");
    file.close();
    run(engine.attachFileStore(QStringLiteral("acct")));

    ScriptedSender sender;
    run(engine.flush(sender.function()));
    EXPECT_EQ(sender.sent, QStringList({"d2"}));
    // The unknown operation stays queued with an error instead of being dropped, so nothing the
    // user did is lost, and it does not block d2 behind it.
    EXPECT_EQ(queuedDiveIds(engine), QStringList({"d1"}));
    EXPECT_EQ(engine.store().outbox().first()->error, QStringLiteral("unknown operation"));
}

TEST_F(OfflineEngineTest, SigningOutDuringAFlushStopsIt)
{
    run(engine.attachFileStore(QStringLiteral("acct")));
    queue({"d1", "d2"});
    OutboxSender send = [&](std::shared_ptr<const OutboxOp> op) -> QCoro::Task<void> {
        // Signs out while the flush is suspended in its sender. When the flush resumes, it has to
        // notice that the account is gone before it takes d2.
        if (op->diveId == QLatin1String("d1"))
            co_await engine.clearAccount();
        else
            ADD_FAILURE() << "an operation of the signed-out account was sent";
    };
    run(engine.flush(send));
    EXPECT_EQ(engine.pendingCount(), 0) << "the signed-out account's work is no longer in the engine";
    // The unsent dive is still on disk for the account's next sign-in.
    run(engine.attachFileStore(QStringLiteral("acct")));
    // Asks only for d2. Whether d1, whose send was under way at the sign-out, comes back as well
    // is left open.
    EXPECT_TRUE(queuedDiveIds(engine).contains(QStringLiteral("d2")));
}

// Signing out empties the engine in either case; the queue decides about the directory. "busy"
// still has an unsent patch and keeps its files, while "idle" has nothing queued and its directory
// is deleted.
TEST_F(OfflineEngineTest, SigningOutKeepsUnsentWorkAndDeletesAnAccountWithNone)
{
    run(engine.attachFileStore(QStringLiteral("busy")));
    queue({"unsent"});
    run(engine.clearAccount());
    EXPECT_EQ(engine.pendingCount(), 0);
    EXPECT_EQ(engine.accountKey(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(accountDirectory(m_dir.path(), QStringLiteral("busy"))));

    run(engine.attachFileStore(QStringLiteral("busy")));
    EXPECT_EQ(queuedDiveIds(engine), QStringList({"unsent"}));

    run(engine.attachFileStore(QStringLiteral("idle")));
    run(engine.clearAccount());
    EXPECT_FALSE(QFileInfo::exists(accountDirectory(m_dir.path(), QStringLiteral("idle"))));
}

TEST_F(OfflineEngineTest, SwitchingAccountsDuringAFlushStopsIt)
{
    run(engine.attachFileStore(QStringLiteral("a")));
    queue({"d1", "d2"});
    QStringList sent;
    OutboxSender send = [&](std::shared_ptr<const OutboxOp> op) -> QCoro::Task<void> {
        sent.append(op->diveId);
        // Switches accounts while d1 is being sent. On resuming, the flush must still record d1 as
        // done in a's store, not in b's, and then stop.
        co_await engine.setAccount(QStringLiteral("b"));
    };
    run(engine.flush(send));
    EXPECT_EQ(sent, QStringList({"d1"})) << "the rest of account a's outbox is not sent for account b";

    // The operation that was sent is done in account a's own store.
    OfflineEngine again;
    again.setOfflineBase(m_dir.path());
    // A separate engine reads a's state from disk. Finding d1 here would mean it is sent a second
    // time at the next sign-in, and missing d2 would mean lost work.
    run(again.attachFileStore(QStringLiteral("a")));
    EXPECT_EQ(queuedDiveIds(again), QStringList({"d2"}));
}

TEST_F(OfflineEngineTest, AttachingTheSameAccountAgainKeepsItsStore)
{
    run(engine.attachFileStore(QStringLiteral("a")));
    queue({"d1", "d2"});
    QStringList sent;
    OutboxSender send = [&](std::shared_ptr<const OutboxOp> op) -> QCoro::Task<void> {
        sent.append(op->diveId);
        // Runs on every send. Attaching the account already held must not count as a switch: the
        // flush goes on to d2, and a reload from disk must not bring back an operation that is
        // being sent.
        co_await engine.attachFileStore(QStringLiteral("a")); // a restored sign-in of the same account
    };
    run(engine.flush(send));
    EXPECT_EQ(sent, QStringList({"d1", "d2"}));
    EXPECT_EQ(engine.pendingCount(), 0);
    OfflineEngine again;
    again.setOfflineBase(m_dir.path());
    run(again.attachFileStore(QStringLiteral("a")));
    EXPECT_EQ(again.pendingCount(), 0) << "what was sent is not queued again on disk";
}

// The sender itself succeeds; the error comes afterwards, when the engine cannot write that d1 is
// done. This is no failure of the send, so it is not noted on the operation but thrown to the
// caller of flush.
TEST_F(OfflineEngineTest, StoreFailureEndsTheFlushAndPassesOn)
{
    run(engine.attachFileStore(QStringLiteral("acct")));
    queue({"d1"});
    const QString directory = accountDirectory(m_dir.path(), QStringLiteral("acct"));
    OutboxSender send = [&](std::shared_ptr<const OutboxOp>) -> QCoro::Task<void> {
        // The directory turns into a file: the store cannot write any more.
        QDir(directory).removeRecursively();
        // A plain file at the directory's path also keeps the store from simply creating the
        // directory anew.
        QFile blocker(directory);
        blocker.open(QIODevice::WriteOnly);
        co_return;
    };
    QSignalSpy changed(&engine, &OfflineEngine::changed);
    EXPECT_THROW(run(engine.flush(send)), OfflineStoreError);
    // The exception must not leave the flag set, as each later flush would then return at once.
    // Listeners are told of the change as well, even though the flush threw.
    EXPECT_FALSE(engine.isFlushing());
    EXPECT_GE(changed.count(), 1);
}

TEST_F(OfflineEngineTest, QueueCreateKeepsOrMakesTheId)
{
    DiveDraft draft = draftAt("2024-05-01T09:30:00Z");
    const DiveListItem made = run(engine.queueCreate(draft));
    // The made id is a UUID in its text form: 32 hex digits and 4 hyphens. The character at index
    // 14 is the version digit, and 7 means the id begins with a timestamp, so ids sort by the time
    // they were made.
    EXPECT_EQ(made.id.size(), 36);
    EXPECT_EQ(made.id.at(14), QLatin1Char('7'));
    EXPECT_TRUE(made.pending);
    EXPECT_TRUE(made.printable);
    EXPECT_EQ(made.siteName, std::nullopt);
    EXPECT_EQ(made.number, 7);
    EXPECT_EQ(made.maxDepthM, 12.5);
    EXPECT_EQ(made.tripId, QStringLiteral("t1"));
    EXPECT_TRUE(made.createdAt.has_value());

    // An id the caller has already set is taken over unchanged.
    draft.id = QStringLiteral("mine");
    EXPECT_EQ(run(engine.queueCreate(draft)).id, QStringLiteral("mine"));

    const auto ops = engine.store().outbox();
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(ops[0]->kind, OutboxKind::CreateDive);
    // The id in the payload must be the one returned to the caller, so that the cached dive and
    // the one created on the server are the same record.
    EXPECT_EQ(ops[0]->payload.at("id"), json::toJsonString(made.id));
    // The payload always spells out milliseconds: the draft's 09:30:00Z becomes 09:30:00.000Z.
    EXPECT_EQ(ops[0]->payload.at("started_at"), "2024-05-01T09:30:00.000Z");
    const QList<DiveListItem> cached = engine.cachedDives();
    ASSERT_EQ(cached.size(), 2);
    EXPECT_TRUE(cached[0].pending && cached[1].pending);
}

TEST_F(OfflineEngineTest, QueuedBytesTravelWithTheirOperation)
{
    run(engine.attachFileStore(QStringLiteral("acct")));
    run(engine.queueMedia(
        QByteArray("JPEG"), QStringLiteral("image/jpeg"), QStringLiteral("d1"), QStringLiteral("a.jpg")));
    run(engine.queueImport(QByteArray("DUMP"), QStringLiteral("d1"), 2, QStringLiteral("libdivecomputer")));
    const auto ops = engine.store().outbox();
    ASSERT_EQ(ops.size(), 2);
    // The payloads hold only the description of each upload. The bytes themselves are not in the
    // JSON and are read through the operation.
    EXPECT_EQ(ops[0]->payload, json::parseObject(R"({"filename": "a.jpg", "content_type": "image/jpeg"})"));
    EXPECT_EQ(ops[1]->payload, json::parseObject(R"({"index": 2, "kind": "libdivecomputer"})"));

    // After a restart the bytes come from the blobs directory.
    OfflineEngine restarted;
    restarted.setOfflineBase(m_dir.path());
    run(restarted.attachFileStore(QStringLiteral("acct")));
    const auto reloaded = restarted.store().outbox();
    ASSERT_EQ(reloaded.size(), 2);
    EXPECT_EQ(restarted.store().readBytes(*reloaded[0]), QByteArray("JPEG"));
    EXPECT_EQ(restarted.store().readBytes(*reloaded[1]), QByteArray("DUMP"));
}

TEST_F(OfflineEngineTest, AccountsHaveTheirOwnStores)
{
    QSignalSpy changed(&engine, &OfflineEngine::changed);
    // The key can be set before there is a store. Once one is attached, setAccount also changes
    // which store is in use, and the steps below check that.
    run(engine.setAccount(QStringLiteral("a")));
    EXPECT_EQ(engine.accountKey(), QStringLiteral("a"));
    EXPECT_EQ(changed.count(), 0) << "before a file store is attached only the key changes";

    run(engine.attachFileStore(QStringLiteral("a")));
    queue({"a-dive"});
    run(engine.setAccount(QStringLiteral("a")));
    EXPECT_EQ(engine.pendingCount(), 1) << "the held key changes nothing";

    run(engine.setAccount(QStringLiteral("b")));
    EXPECT_EQ(engine.pendingCount(), 0);
    queue({"b-dive"});
    run(engine.setAccount(QStringLiteral("a")));
    // Back on a, its own dive is read from disk and b's is not among the queued ones.
    EXPECT_EQ(queuedDiveIds(engine), QStringList({"a-dive"}));

    // Makes the link something other than Online first, so the check after the sign-out shows that
    // clearAccount resets it.
    engine.markWaiting();
    run(engine.clearAccount());
    EXPECT_EQ(engine.accountKey(), std::nullopt);
    EXPECT_EQ(engine.link(), OfflineLink::Online);
    EXPECT_TRUE(QFileInfo::exists(accountDirectory(m_dir.path(), QStringLiteral("a"))))
        << "unsent work survives sign-out";
    EXPECT_TRUE(QFileInfo::exists(accountDirectory(m_dir.path(), QStringLiteral("b"))));
}

TEST_F(OfflineEngineTest, AStoreThatCannotBeLoadedNeverLeavesAnotherAccountsStoreInPlace)
{
    run(engine.attachFileStore(QStringLiteral("a")));
    queue({"a-dive"});

    // Account b's damaged state file sits at a path so long that no name for
    // setting it aside fits: it can be neither used nor moved.
    QString base = m_dir.path();
    // Grows the path in components of at most 200 characters, below the 255 allowed for one name,
    // until it holds 4062 or 4063. Linux limits a whole path to 4096 bytes, so state.json still
    // fits while a longer name beside it does not.
    while (base.size() < 4062)
        base += QLatin1Char('/') + QString(std::min<qsizetype>(200, 4062 - base.size()), QLatin1Char('d'));
    engine.setOfflineBase(base);
    const QString directory = accountDirectory(base, QStringLiteral("b"));
    ASSERT_TRUE(QDir().mkpath(directory));
    QFile damaged(directory + QStringLiteral("/state.json"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // JSON cut off in the middle of a list, so it cannot be parsed.
    damaged.write("{\"outbox\": [");
    damaged.close();

    EXPECT_THROW(run(engine.setAccount(QStringLiteral("b"))), OfflineStoreError);
    // The engine must let go of a's store even though b's could not be opened, and go on with an
    // empty queue.
    EXPECT_EQ(engine.pendingCount(), 0) << "account a's outbox must not be sent as account b's";
    // Queued after the failed switch, this dive must not end up in a's files. The fresh engine
    // below reads them back and finds only a-dive.
    queue({"b-dive"});
    engine.setOfflineBase(m_dir.path());
    OfflineEngine again;
    again.setOfflineBase(m_dir.path());
    run(again.attachFileStore(QStringLiteral("a")));
    EXPECT_EQ(queuedDiveIds(again), QStringList({"a-dive"}));
}

TEST_F(OfflineEngineTest, RememberDivesKeepsTheLocalPendingOnes)
{
    const DiveListItem local = run(engine.queueCreate(draftAt("2024-05-01T09:30:00Z")));
    DiveListItem server;
    server.id = QStringLiteral("s1");
    server.startedAt = QDateTime::fromString(QStringLiteral("2024-04-01T09:30:00Z"), Qt::ISODate);
    // Set on purpose: a dive that comes from the server is not waiting to be sent, so
    // rememberDives has to clear the flag, as the check on cached[0] shows.
    server.pending = true;
    run(engine.rememberDives({server}));
    const QList<DiveListItem> cached = engine.cachedDives();
    ASSERT_EQ(cached.size(), 2);
    EXPECT_EQ(cached[0].id, QStringLiteral("s1"));
    EXPECT_FALSE(cached[0].pending);
    // The new list replaces the cached dives except the one created here and not yet sent, which
    // keeps its pending mark and follows the server's. Without that, a refresh would hide a dive
    // the user has just logged.
    EXPECT_EQ(cached[1].id, local.id);
    EXPECT_TRUE(cached[1].pending);

    run(engine.rememberSites({json::parseObject(R"({"id": 1, "name": "Reef"})")}));
    ASSERT_EQ(engine.store().sites().size(), 1u);
    EXPECT_EQ(engine.store().sites().front().at("name"), "Reef");
}

// The status decides where there is one: 408, 429 and 503 mean try again later, 404 is a final
// answer. Without a status the text is searched regardless of case, and also in other languages,
// as "verbinding geweigerd" is Dutch for a refused connection. An answer that arrived but cannot
// be read is no connectivity failure.
TEST(ConnectivityFailure, TellsUnreachableFromRefused)
{
    const struct
    {
        std::function<void()> raise;
        bool connectivity;
    } cases[] = {
        {[] { throw ApiException(QStringLiteral("Too many attempts."), 429); }, true},
        {[] { throw ApiException(QStringLiteral("x"), 503); }, true},
        {[] { throw ApiException(QStringLiteral("x"), 408); }, true},
        {[] { throw ApiException(QStringLiteral("Dive could not be loaded"), 404); }, false},
        {[] { throw ApiException(QStringLiteral("Dive could not be saved.")); }, false},
        {[] { throw ApiException(QStringLiteral("SocketException: failed")); }, true},
        {[] { throw std::runtime_error("CONNECTION Refused by peer"); }, true},
        {[] { throw std::runtime_error("TLS handshake failed"); }, true},
        {[] { throw std::runtime_error("verbinding geweigerd"); }, true},
        {[] { throw NetworkError("Redirect to another origin refused"); }, true},
        {[] { throw json::JsonTypeError("answer is not JSON"); }, false},
    };
    for (const auto &c : cases) {
        // Each case is really thrown and caught, because std::current_exception needs an exception
        // being handled. The overload for a reference and the one for an exception_ptr must agree
        // on it.
        try {
            c.raise();
        } catch (const std::exception &e) {
            EXPECT_EQ(isConnectivityFailure(e), c.connectivity) << e.what();
            EXPECT_EQ(isConnectivityFailure(std::current_exception()), c.connectivity) << e.what();
        }
    }
}
