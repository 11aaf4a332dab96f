// Refused dive writes over real HTTP: they stay in the outbox with their text
// and bytes until the diver discards them, and a discard lets the dive's later
// work go out.

#include "api/media_records.h"
#include "l10n/app_localizations.h"
#include "offline/file_store.h"
#include "support/local_server.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace bj = boost::json;

namespace {

// Builds a valid draft in which the start alone varies, so tests can tell their dives apart by
// time. The text must be ISO with milliseconds, as in 2024-06-01T09:00:00.000Z.
DiveDraft failedDraftAt(const QString &iso)
{
    DiveDraft draft;
    draft.startedAt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    draft.durationS = 2400;
    draft.maxDepthM = 18.5;
    return draft;
}

// Describes a refusal for one method and path. By default it is used once and the server then
// answers normally, which is how the tests let a retry succeed; -1 keeps refusing until the test
// ends. Fields not set here keep their defaults.
localapi::ScriptedAnswer failedAnswer(std::string method, std::string path, int status, int times = 1)
{
    localapi::ScriptedAnswer a;
    a.method = std::move(method);
    a.path = std::move(path);
    a.status = status;
    a.times = times;
    return a;
}

} // namespace

// Runs the client with a file-backed offline store under a test directory, so tests can check the
// outbox in memory and also what reached the disk.
class FailedOperationsTest : public SignedInServerTest
{
protected:
    // The base directory is set before the store is attached, because the account's files are
    // expected below it. The tests that follow rely on this store being in place before their
    // first write.
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        offline->setOfflineBase(m_dir.filePath(QStringLiteral("offline")));
        run(offline->attachFileStore(QStringLiteral("acct")));
    }

    // Must name the same base and account as SetUp, or the file checks would look at a directory
    // the engine does not use.
    QString directory() const
    {
        return accountDirectory(m_dir.filePath(QStringLiteral("offline")), QStringLiteral("acct"));
    }

    // What a reader of the directory finds once the journal is written into it.
    QByteArray stateFile() const
    {
        // Recent changes may still sit in the journal, so it is compacted into state.json first.
        // The cast to a reference throws if the store in use is not the file-backed one. A file
        // that cannot be opened reads as empty.
        dynamic_cast<FileOfflineStore &>(offline->store()).compactNow();
        QFile file(directory() + QStringLiteral("/state.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Asks for the English text explicitly, so the expected strings do not depend on the system
    // language.
    QString banner() const { return offline->bannerText(AppLocalizations::forLanguage(u"en")); }
};

// Follows a refused change through its whole life: queued, listed as failed, written to disk,
// retried, discarded. The photo added afterwards shows that work for the same dive waits behind
// the refusal and goes out once it is discarded.
TEST_F(FailedOperationsTest, ARefusedPatchIsListedAndItsDiscardLetsTheDivesPhotoGo)
{
    const DiveListItem dive = run(api->createDive(token, failedDraftAt(QStringLiteral("2024-06-01T09:00:00.000Z"))));
    // The dive has to be on the server already. Otherwise its creation would still be queued and
    // the counts below would include it.
    ASSERT_EQ(offline->pendingCount(), 0);
    const std::string path = "/dives/" + dive.id.toStdString();
    // Refuses for the whole test, so a retry cannot clear the entry and the discard is what
    // removes it.
    server->script(failedAnswer("PATCH", path, 422, -1));
    // The refusal does not surface as an exception here; it is read from the failed operations
    // afterwards.
    run(api->patchDive(token, dive.id, failedDraftAt(QStringLiteral("2024-06-01T09:05:00.000Z"))));
    // The photo waits behind the refused change of its dive.
    run(api->uploadDiveMedia(token, "jpeg", QStringLiteral("image/jpeg"), dive.id, QStringLiteral("a.jpg")));
    EXPECT_TRUE(server->requests("POST", "/media/upload").empty());

    const auto failed = offline->failedOperations();
    // Two operations are pending, but one is listed: the waiting photo was never refused, so it is
    // not a failure.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.front()->kind, OutboxKind::PatchDive);
    EXPECT_EQ(failed.front()->error, QStringLiteral("Dive could not be updated"));
    EXPECT_EQ(banner(), QStringLiteral("Send failed — Dive could not be updated"));
    const QString patchId = failed.front()->id;
    // Proves that the id is in the file before the discard, which gives the opposite check after
    // it its meaning.
    ASSERT_TRUE(stateFile().contains(patchId.toUtf8()));

    // Every later flush sends it again: it is never dropped on its own.
    const size_t tries = server->requests("PATCH", path).size();
    run(api->flushOffline());
    // Compares with the count taken just before the flush, so the check holds however many
    // attempts the first save made. One flush adds exactly one attempt.
    EXPECT_EQ(server->requests("PATCH", path).size(), tries + 1);
    EXPECT_EQ(offline->failedOperations().size(), 1);

    run(offline->discard(patchId));
    EXPECT_FALSE(stateFile().contains(patchId.toUtf8())) << "the discard reached the file";
    // The photo is still pending at this point, so the banner may say something, but it must no
    // longer speak of a failed send.
    EXPECT_TRUE(banner().isEmpty() || !banner().startsWith(QStringLiteral("Send failed")));
    run(api->flushOffline());
    EXPECT_EQ(server->requests("POST", "/media/upload").size(), 1u);
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_TRUE(banner().isEmpty());
}

TEST_F(FailedOperationsTest, APhotoRefusedWithoutAnOverlappingDiveStaysWithItsBytes)
{
    const DiveListItem dive = run(api->createDive(token, failedDraftAt(QStringLiteral("2024-06-02T09:00:00.000Z"))));
    // Both statuses must leave the photo in the outbox. Each round ends with a discard, so the
    // next one starts with nothing pending and an empty blob directory.
    for (const int status : {400, 404}) {
        server->clearLog();
        server->script(failedAnswer("POST", "/media/upload", status));
        run(api->uploadDiveMedia(token, "jpeg", QStringLiteral("image/jpeg"), dive.id, QStringLiteral("a.jpg")));
        const auto failed = offline->failedOperations();
        ASSERT_EQ(failed.size(), 1) << status << ": the photo was dropped";
        EXPECT_EQ(failed.front()->kind, OutboxKind::UploadMedia);
        EXPECT_EQ(failed.front()->error, QStringLiteral("Photo could not be uploaded"));
        // The bytes are read back through the store, which shows that the refused upload can still
        // be sent again with its content.
        EXPECT_EQ(offline->store().readBytes(*failed.front()), QByteArray("jpeg")) << status;
        EXPECT_EQ(offline->link(), OfflineLink::Failed);
        run(offline->discard(failed.front()->id));
        EXPECT_EQ(offline->pendingCount(), 0);
        EXPECT_TRUE(QDir(directory() + QStringLiteral("/blobs")).isEmpty()) << "its bytes went with it";
    }
}

// A 404 could be taken to mean that the dive is gone and its work can be dropped. These cases
// require the opposite: the operation stays listed with its own text, and a later flush delivers
// it.
TEST_F(FailedOperationsTest, AChangeOrDumpForADiveTheServerDoesNotKnowStaysRefused)
{
    const DiveListItem dive = run(api->createDive(token, failedDraftAt(QStringLiteral("2024-06-04T09:00:00.000Z"))));
    const std::string path = "/dives/" + dive.id.toStdString();
    // Each case carries the write that triggers it. In the initialisers, path means the local
    // variable above, not the member of the same name, and the lambdas capture by reference, so
    // they must run while this test's locals exist.
    const struct
    {
        OutboxKind kind;
        std::string method, path;
        QString error;
        std::function<void()> write;
    } cases[] = {
        {OutboxKind::PatchDive, "PATCH", path, QStringLiteral("Dive could not be updated"),
            [&] { run(api->patchDive(token, dive.id, std::nullopt, QStringLiteral("cat-1"))); }},
        {OutboxKind::AttachImport, "POST", path + "/attach-import",
            QStringLiteral("Computer profile could not be linked"),
            [&] { run(api->attachDiveImport(token, "dump", dive.id, 0, QStringLiteral("libdivecomputer"))); }},
    };
    for (const auto &c : cases) {
        // Scripted before the write, because the write tries to send at once. The refusal is used
        // up by that attempt, so the flush further down meets the server's normal answer.
        server->script(failedAnswer(c.method, c.path, 404));
        c.write();
        const auto failed = offline->failedOperations();
        ASSERT_EQ(failed.size(), 1) << c.method << " " << c.path << ": dropped without a word";
        EXPECT_EQ(failed.front()->kind, c.kind);
        EXPECT_EQ(failed.front()->error, c.error);
        EXPECT_EQ(banner(), QStringLiteral("Send failed — ") + c.error);
        // "Try again" sends it once more, and the server now takes it.
        run(api->flushOffline());
        EXPECT_EQ(offline->pendingCount(), 0) << c.method << " " << c.path;
    }
    // Reads the dive back from the server, to show that both retried operations took effect there
    // and did not merely leave the outbox.
    EXPECT_EQ(run(api->getDive(token, dive.id)).categoryId, QStringLiteral("cat-1"));
    EXPECT_TRUE(run(api->getDive(token, dive.id)).hasProfile);
}

TEST_F(FailedOperationsTest, ARefusedPhotoTitleStaysQueuedAndTryAgainSetsItWithoutASecondUpload)
{
    const DiveListItem dive = run(api->createDive(token, failedDraftAt(QStringLiteral("2024-06-03T09:00:00.000Z"))));
    server->clearLog();
    // The upload itself goes through and the title, sent afterwards as a separate PATCH, is
    // refused once. The wildcard is needed because the media id is not known until the upload has
    // been answered.
    server->script(failedAnswer("PATCH", "/media/*", 500));
    run(api->uploadDiveMedia(token, "jpeg", QStringLiteral("image/jpeg"), dive.id, QStringLiteral("a.jpg"),
        QStringLiteral("Manta at the cleaning station")));

    // The photo is stored and on its dive; its title waits on the operation.
    ASSERT_EQ(server->requests("POST", "/media/upload").size(), 1u);
    const auto failed = offline->failedOperations();
    ASSERT_EQ(failed.size(), 1) << "the refused title was dropped without a word";
    EXPECT_EQ(failed.front()->kind, OutboxKind::UploadMedia);
    EXPECT_EQ(failed.front()->error, QStringLiteral("The photo is on the dive, but its title could not be set."));
    // The stored media id is what lets the retry skip the upload and send the title alone.
    EXPECT_TRUE(failed.front()->mediaId.has_value());
    EXPECT_EQ(banner(), QStringLiteral("Send failed — The photo is on the dive, but its title could not be set."));

    // "Try again" sends the title only: no second copy of the photo.
    run(api->flushOffline());
    EXPECT_EQ(server->requests("POST", "/media/upload").size(), 1u);
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_TRUE(offline->failedOperations().empty());
    const LogbookMediaList library = run(api->listLibraryMedia(token, 50));
    // Counts matching titles instead of looking for one: 0 would mean that the title was lost, and
    // 2 that the photo was stored twice.
    int titled = 0;
    for (const LogbookMedia &item : library.items)
        titled += item.title == QStringLiteral("Manta at the cleaning station") ? 1 : 0;
    EXPECT_EQ(titled, 1);
}

// Covers a photo saved while a flush is already running. The flush must neither lose the refused
// title nor ask for it again by itself; the next explicit flush sets it.
TEST_F(FailedOperationsTest, APhotoSentDuringAFlushKeepsItsRefusedTitleQueuedAndTryAgainSetsItWithoutASecondUpload)
{
    const DiveListItem busy = run(api->createDive(token, failedDraftAt(QStringLiteral("2024-06-04T09:00:00.000Z"))));
    const DiveListItem dive = run(api->createDive(token, failedDraftAt(QStringLiteral("2024-06-05T09:00:00.000Z"))));
    const std::string busyPath = "/dives/" + busy.id.toStdString();
    // The refusal leaves one change in the outbox, which gives the flush below something to send.
    // It is used up here, so the later attempt can be held instead.
    server->script(failedAnswer("PATCH", busyPath, 503));
    run(api->patchDive(token, busy.id, std::nullopt, QStringLiteral("cat-1")));
    ASSERT_EQ(offline->pendingCount(), 1);
    server->clearLog();
    // Goes by the path prefix, since the media id is unknown here, and so leaves out the PATCH
    // requests for dives.
    const auto titlesAsked = [this] {
        std::size_t n = 0;
        for (const localapi::LoggedRequest &r : server->requestLog())
            n += r.method == "PATCH" && r.path.starts_with("/media/") ? 1 : 0;
        return n;
    };

    // A flush is under way (its change held at the server) when the diver
    // saves a titled photo on another dive: it goes up at once, and the
    // server refuses its title.
    server->script(heldUntilReleased("PATCH", busyPath));
    // Listing the dives starts a flush of the pending change. The task is kept rather than
    // awaited, because it cannot finish while the server holds that change.
    QCoro::Task<DiveListResult> listing = api->listDives(token);
    // Waits up to 20 seconds until the held request has reached the server. Without this the photo
    // could be saved before the flush is really under way, and the test would miss the overlap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests("PATCH", busyPath).size() == 1; }, 20000));
    // Refuses a single title request. If the running flush asked again, the server would accept it
    // and the failure would vanish, which the count of 1 after the release rules out.
    server->script(failedAnswer("PATCH", "/media/*", 500));
    run(api->uploadDiveMedia(token, "jpeg", QStringLiteral("image/jpeg"), dive.id, QStringLiteral("a.jpg"),
        QStringLiteral("Turtle on the wreck")));
    ASSERT_EQ(server->requests("POST", "/media/upload").size(), 1u) << "the photo did not go up during the flush";
    EXPECT_EQ(titlesAsked(), 1u);
    // Must come before the listing is awaited, since the listing waits for the held answer.
    server->releaseHeld();
    run(std::move(listing));

    // The running flush sent the other dive's change and left the refusal as
    // it was: queued, with its media id, and told.
    EXPECT_EQ(run(api->getDive(token, busy.id)).categoryId, QStringLiteral("cat-1"));
    const auto failed = offline->failedOperations();
    ASSERT_EQ(failed.size(), 1) << "the refused title was dropped without a word";
    EXPECT_EQ(failed.front()->kind, OutboxKind::UploadMedia);
    EXPECT_EQ(failed.front()->diveId, dive.id);
    EXPECT_EQ(failed.front()->error, QStringLiteral("The photo is on the dive, but its title could not be set."));
    EXPECT_TRUE(failed.front()->mediaId.has_value());
    EXPECT_EQ(offline->pendingCount(), 1);
    EXPECT_EQ(titlesAsked(), 1u) << "the flush asked the refused title again at once";
    EXPECT_EQ(banner(), QStringLiteral("Send failed — The photo is on the dive, but its title could not be set."));

    // "Try again" sets the title only: no second copy of the photo.
    run(api->flushOffline());
    EXPECT_EQ(server->requests("POST", "/media/upload").size(), 1u);
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_TRUE(offline->failedOperations().empty());
    const QList<DiveMediaItem> onDive = run(api->listDiveMedia(token, dive.id));
    ASSERT_EQ(onDive.size(), 1);
    const LogbookMediaList library = run(api->listLibraryMedia(token, 50));
    int titled = 0;
    // The title must sit on the very item attached to the dive, so the id is compared as well as
    // the text.
    for (const LogbookMedia &item : library.items)
        titled += item.id == onDive.front().id && item.title == QStringLiteral("Turtle on the wreck") ? 1 : 0;
    EXPECT_EQ(titled, 1);
}

// Here the dive exists only locally, because its creation is refused. Discarding that creation has
// to take along everything that depends on it: the queued photo, its bytes and the local dive.
TEST_F(FailedOperationsTest, DiscardingANewDivesCreateDropsTheDive)
{
    server->script(failedAnswer("POST", "/dives", 422, -1));
    const DiveListItem local = run(api->createDive(token, failedDraftAt(QStringLiteral("2024-06-03T09:00:00.000Z"))));
    run(api->uploadDiveMedia(token, "jpeg", QStringLiteral("image/jpeg"), local.id, QStringLiteral("a.jpg")));
    // Both the creation and the photo are pending, but the creation alone has failed; the photo
    // cannot be sent for a dive the server has not accepted.
    ASSERT_EQ(offline->pendingCount(), 2);
    ASSERT_EQ(offline->failedOperations().size(), 1);
    run(offline->discard(offline->failedOperations().front()->id));
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_TRUE(offline->store().dives().isEmpty());
    EXPECT_TRUE(QDir(directory() + QStringLiteral("/blobs")).isEmpty());
    EXPECT_FALSE(stateFile().contains(local.id.toUtf8()));
    // With the failed operation gone and nothing left to send, the link returns from failed to
    // online.
    EXPECT_EQ(offline->link(), OfflineLink::Online);
}

TEST_F(FailedOperationsTest, AnUnknownOperationIsListedHoldsItsDiveAndCanBeDiscarded)
{
    // Another account's store, written by a newer version of the app.
    const QString other = accountDirectory(m_dir.filePath(QStringLiteral("offline")), QStringLiteral("other"));
    // The directory and its file must exist before the store is attached, because attaching is
    // what loads them.
    QDir().mkpath(other);
    QFile file(other + QStringLiteral("/state.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two operations for the same dive, in this order: a kind the client does not know, then an
    // ordinary change. The order makes the second one wait behind the first.
    file.write(R"({"dives": [], "sites": [], "outbox": [
        {"id": "o1", "kind": "mergeDives", "dive_id": "d1", "payload": {}},
        {"id": "o2", "kind": "patchDive", "dive_id": "d1", "payload": {}}]})");
    file.close();
    // Switches the engine from the fixture's account to this one. The fixture's file helpers still
    // point at the first account, so the test reads its own path below.
    run(offline->attachFileStore(QStringLiteral("other")));

    const auto failed = offline->failedOperations();
    // The unknown kind is listed as failed right after loading, before any attempt to send. The
    // change behind it is not.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.front()->kind, OutboxKind::Unknown);
    run(api->flushOffline());
    EXPECT_TRUE(server->requests("PATCH", "/dives/d1").empty()) << "the dive's later work waits behind it";
    run(offline->discard(QStringLiteral("o1")));
    dynamic_cast<FileOfflineStore &>(offline->store()).compactNow();
    QFile state(other + QStringLiteral("/state.json"));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    // Looks for the raw kind name in the file, which shows that the discard removed the entry from
    // disk and not just from the loaded list.
    EXPECT_FALSE(state.readAll().contains("mergeDives"));
    run(api->flushOffline());
    EXPECT_EQ(server->requests("PATCH", "/dives/d1").size(), 1u);
}
