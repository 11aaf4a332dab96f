/*
 * Checks the offline layer of a dive log: time-ordered identifiers, queued operations as JSON, an
 * in-memory store and a store kept in a directory. The file store tests share a pattern: fill a
 * store, close it, damage or edit the files under root(), open a new store there and compare what
 * it loads. State passes between two stores through the disk alone, as state.json, a journal of
 * later changes and one file per queued upload under blobs. Kills are played either in a forked
 * child that exits inside a write or by an exception thrown from the hook ahead of a disk step.
 * Many checks address operations by their place in the outbox, so the order in which a test queues
 * them matters.
 */
#include "api/json.h"
#include "offline/file_store.h"
#include "offline/memory_store.h"
#include "offline/safe_name.h"
#include "offline/uuid7.h"
#include "support/local_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace bj = boost::json;

namespace {

// The start text must be in ISO form, since QDateTime gives an invalid time for anything it can't
// read. Fields not set here keep the defaults of DiveListItem.
DiveListItem dive(const char *id, bool pending = false, const char *start = "2024-05-01T09:30:00Z")
{
    DiveListItem item;
    item.id = QString::fromUtf8(id);
    item.startedAt = QDateTime::fromString(QString::fromUtf8(start), Qt::ISODate);
    item.pending = pending;
    return item;
}

// The store's order is kept, so comparisons with the result check the order of the dives as well
// as their presence.
QStringList idsOf(const QList<DiveListItem> &dives)
{
    QStringList ids;
    for (const DiveListItem &d : dives)
        ids.append(d.id);
    return ids;
}

// Gives one entry per operation in queue order, not one per dive: two operations of d1 followed by
// one of d2 give d1, d1, d2.
QStringList opDiveIds(const OfflineStore &store)
{
    QStringList ids;
    for (const auto &op : store.outbox())
        ids.append(op->diveId);
    return ids;
}

// A file that can't be opened gives the same empty array as an empty file, so a test that needs to
// tell them apart has to check existence separately.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent directories first, which lets a test place a blob or a state file before any
// store has run. A failed assertion returns from this helper alone; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Returns bare names, so callers put root() in front to read one. The pattern covers state files;
// a journal set aside has its own prefix and is not counted here. A directory that does not exist
// gives an empty list.
QStringList setAsideFiles(const QString &root)
{
    return QDir(root).entryList({QStringLiteral("state.json.broken-*")}, QDir::Files);
}

// Gives each test a temporary directory of its own, deleted with the fixture. Several stores may
// be open on root() at once, which is how tests compare a running store with what a new start
// would load.
class FileStoreTest : public ::testing::Test
{
protected:
    // Two levels below the temporary directory and not created here, so the store has to make the
    // path itself.
    QString root() const { return m_dir.path() + QStringLiteral("/offline/acct"); }

    // Loads a new store from whatever is on disk now. In an expression such as
    // open()->pendingCount() the store is destroyed at the end of the statement.
    std::unique_ptr<FileOfflineStore> open()
    {
        auto store = std::make_unique<FileOfflineStore>(root());
        run(store->load());
        return store;
    }

    // A store with a dive and three queued operations, one of them with bytes.
    void fill(FileOfflineStore &store)
    {
        // Later tests rely on this order: index 0 creates d1, index 1 uploads its photo and index
        // 2 patches d2. The dive list gets d1 alone, so the operation on d2 has no cached dive.
        run(store.upsertDive(dive("d1", true)));
        run(store.enqueue(QStringLiteral("d1"), OutboxKind::CreateDive, json::parseObject(R"({"id":"d1"})")));
        run(store.enqueue(QStringLiteral("d1"), OutboxKind::UploadMedia,
            json::parseObject(R"({"filename":"a.jpg","content_type":"image/jpeg"})"), QByteArray("JPEG-BYTES")));
        run(store.enqueue(QStringLiteral("d2"), OutboxKind::PatchDive, json::parseObject(R"({"notes":null})")));
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST(Uuid7, LayoutAndOrder)
{
    // The third group must start with the version digit 7, and the fourth with 8, 9, a or b, which
    // is how the variant bits 10 look in hexadecimal.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QStringList ids;
    for (int i = 0; i < 5000; ++i)
        ids.append(uuid7());
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    int sameMillisecond = 0;
    for (int i = 0; i < ids.size(); ++i) {
        const QString &id = ids[i];
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        // The first 48 bits of a version 7 identifier are Unix milliseconds, which makes 12
        // hexadecimal digits once the dashes are gone.
        const qint64 millis = QString(id).remove(QLatin1Char('-')).left(12).toLongLong(nullptr, 16);
        EXPECT_GE(millis, before);
        // The upper bound leaves one millisecond beyond the clock, so an identifier may carry a
        // time slightly ahead of the reading taken after the loop.
        EXPECT_LE(millis, after + 1);
        if (i > 0) {
            ASSERT_LT(ids[i - 1], id) << "identifiers made later sort later, also within one millisecond";
            // Thirteen characters are eight digits, a dash and four digits, so this compares the
            // whole time part. The comparison adds 1 when two neighbours share a millisecond.
            sameMillisecond += ids[i - 1].left(13) == id.left(13);
        }
    }
    // Without such neighbours the order check above would say nothing about identifiers made
    // within one millisecond.
    EXPECT_GT(sameMillisecond, 0) << "the loop should make several identifiers per millisecond";
}

TEST(OutboxOp, ReadsLeniently_ButNeverTurnsAnUnknownKindIntoAnotherKind)
{
    // The kind, the status and the time are all unreadable here, yet the identifiers and the
    // payload are sound, so reading must succeed.
    const bj::object unknown = json::parseObject(
        R"({"id":"o1","kind":"deleteDive","dive_id":"d1","payload":{"x":1},"status":"weird","created_at":"soon"})");
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // An unknown kind forces the status to Failed with a fixed reason, while the original kind
    // text is kept for writing. A store that doesn't know the kind therefore passes it on
    // unchanged.
    const OutboxOp op = OutboxOp::fromJson(unknown);
    EXPECT_EQ(op.kind, OutboxKind::Unknown);
    EXPECT_EQ(op.status, OutboxStatus::Failed);
    EXPECT_EQ(op.error, QStringLiteral("unknown operation"));
    EXPECT_GE(op.createdAt.toMSecsSinceEpoch(), before) << "an unreadable time is the time of reading";
    EXPECT_EQ(op.toJson().at("kind"), "deleteDive") << "the stored kind is written back as it was";
    EXPECT_EQ(op.toJson().at("payload"), unknown.at("payload"));

    // With a known kind, an unknown status falls back to Pending instead, and an absent payload
    // becomes an empty object.
    const OutboxOp patch
        = OutboxOp::fromJson(json::parseObject(R"({"id":"o2","kind":"patchDive","dive_id":"d1","status":"strange"})"));
    EXPECT_EQ(patch.kind, OutboxKind::PatchDive);
    EXPECT_EQ(patch.status, OutboxStatus::Pending);
    EXPECT_TRUE(patch.payload.empty());

    // Leniency ends at the fields that identify and describe the work: the cases are an absent id,
    // a list as dive_id, a number as file_name and a list as payload.
    for (const char *broken :
        {R"({"kind":"patchDive","dive_id":"d1"})", R"({"id":"o","kind":"patchDive","dive_id":[]})",
            R"({"id":"o","dive_id":"d","file_name":3})", R"({"id":"o","dive_id":"d","payload":[]})"}) {
        EXPECT_THROW(OutboxOp::fromJson(json::parseObject(broken)), json::JsonTypeError) << broken;
    }

    OutboxOp written;
    written.id = QStringLiteral("o3");
    written.kind = OutboxKind::AttachImport;
    written.diveId = QStringLiteral("d3");
    written.createdAt = QDateTime::fromMSecsSinceEpoch(1714555800123, Qt::UTC);
    // Boost.JSON objects iterate in the order of insertion, so this fixes the order in which the
    // keys appear in the file, not just the set of keys.
    QStringList keys;
    for (const auto &entry : written.toJson())
        keys.append(json::toQString(entry.key()));
    EXPECT_EQ(keys, QStringList({"id", "kind", "dive_id", "payload", "file_name", "status", "error", "created_at"}));
    // An operation without bytes still writes the key, with null as its value.
    EXPECT_EQ(written.toJson().at("file_name"), nullptr);
    EXPECT_EQ(written.toJson().at("created_at"), "2024-05-01T09:30:00.123Z");
}

// A new page from the server replaces the cached list, but a dive that exists only locally must
// outlive it. What counts is the kind and status of the queued work, not the pending flag alone.
TEST(MemoryOfflineStore, ReplaceDivesKeepsExactlyTheLocalDivesWithLiveWork)
{
    MemoryOfflineStore store;
    // Wrapping the id in QByteArray compares the text; two char pointers would compare addresses.
    // The dives other than "server" start out pending.
    for (const char *id : {"queued", "failedCreate", "failedPatch", "noWork", "server"})
        run(store.upsertDive(dive(id, QByteArray(id) != "server")));
    run(store.enqueue(QStringLiteral("queued"), OutboxKind::UploadMedia, {}, QByteArray("x")));
    const auto create = run(store.enqueue(QStringLiteral("failedCreate"), OutboxKind::CreateDive, {}));
    run(store.markFailed(create->id, QStringLiteral("refused")));
    const auto patch = run(store.enqueue(QStringLiteral("failedPatch"), OutboxKind::PatchDive, {}));
    run(store.markFailed(patch->id, QStringLiteral("refused")));

    // An empty page removes what it can. "queued" stays for its waiting upload and "failedCreate"
    // because the dive was not created on the server; "failedPatch" has just a refused edit,
    // "noWork" has no operation and "server" is not pending.
    run(store.replaceDives({}));
    EXPECT_EQ(idsOf(store.dives()), QStringList({"queued", "failedCreate"}));

    // The page's dives come first, in page order, and the surviving local ones follow. "queued"
    // takes its place from the page, so it isn't added a second time.
    run(store.replaceDives({dive("s1"), dive("queued", true)}));
    EXPECT_EQ(idsOf(store.dives()), QStringList({"s1", "queued", "failedCreate"}))
        << "a dive on the page and queued locally is there once, as the page's copy";
    // The page handed this dive in with pending set to true; the stored copy has the flag cleared
    // although an upload is still queued.
    EXPECT_FALSE(store.dives().at(1).pending);

    // The upload, the refused creation and the refused patch are still queued: replacing the dives
    // leaves the outbox alone, even for "failedPatch", whose dive has left the list.
    EXPECT_EQ(store.pendingCount(), 3) << "failed operations count";
    EXPECT_TRUE(store.isPending(QStringLiteral("failedPatch")));
}

TEST(MemoryOfflineStore, RetargetMovesEveryOperationOfTheDive)
{
    MemoryOfflineStore store;
    const auto create = run(store.enqueue(QStringLiteral("local"), OutboxKind::CreateDive, {}));
    const auto media = run(store.enqueue(QStringLiteral("local"), OutboxKind::UploadMedia,
        json::parseObject(R"({"filename":"a.jpg"})"), QByteArray("x")));
    // Makes one of the two operations a failed one, so the test shows that retargeting isn't
    // limited to waiting work.
    run(store.markFailed(media->id, QStringLiteral("no")));
    run(store.enqueue(QStringLiteral("other"), OutboxKind::PatchDive, {}));
    // Copied before the retarget, because media points at the operation the store goes on
    // changing; comparing it with itself later would prove nothing.
    const QString fileName = *media->fileName;

    // Moving a dive to its own id must leave the queue as it is, without losing or doubling
    // operations.
    run(store.retargetDiveId(QStringLiteral("local"), QStringLiteral("local")));
    EXPECT_EQ(opDiveIds(store), QStringList({"local", "local", "other"}));
    run(store.retargetDiveId(QStringLiteral("local"), QStringLiteral("X")));
    EXPECT_EQ(opDiveIds(store), QStringList({"X", "X", "other"}));
    EXPECT_EQ(create->diveId, QStringLiteral("X")) << "operations taken earlier see the change";
    // The blob keeps the name it got when it was queued. Renaming it along with the dive id would
    // be a second disk change that could come apart from the first.
    EXPECT_EQ(media->fileName, fileName);
    EXPECT_EQ(media->payload.at("filename"), "a.jpg");
    EXPECT_EQ(store.readBytes(*media), QByteArray("x"));
}

TEST_F(FileStoreTest, WritesReadableStateAndReadsItBack)
{
    {
        // The store is closed before the file is read. While one is open, its latest changes may
        // be in the journal alone, as the test of merged dive ids below shows.
        auto store = open();
        fill(*store);
        run(store->replaceSites({json::parseObject(R"({"id":"s1","name":"Reef"})")}));
    }
    const QByteArray text = readFile(root() + QStringLiteral("/state.json"));
    EXPECT_TRUE(text.startsWith("{\n  \"dives\": [\n    {\n      \"id\": \"d1\",\n")) << text.left(80).toStdString();
    EXPECT_LT(text.indexOf("\n  \"dives\""), text.indexOf("\n  \"sites\""));
    EXPECT_LT(text.indexOf("\n  \"sites\""), text.indexOf("\n  \"outbox\""));
    EXPECT_TRUE(text.contains("\"file_name\": null"));
    // Parsing the text and printing it again must give the same bytes, which covers spacing and
    // the final newline for the whole file at once.
    EXPECT_EQ(text, json::serializePretty(json::parse(text)) + "\n") << "two-space indentation throughout";

    auto store = open();
    EXPECT_EQ(idsOf(store->dives()), QStringList({"d1"}));
    EXPECT_TRUE(store->dives().first().pending);
    ASSERT_EQ(store->sites().size(), 1u);
    EXPECT_EQ(store->sites().front().at("name"), "Reef");
    // This list keeps the operations reachable after they leave the outbox, so the file name of
    // ops[1] can still be read once markDone() has removed it.
    const auto ops = store->outbox();
    ASSERT_EQ(ops.size(), 3);
    EXPECT_EQ(ops[0]->kind, OutboxKind::CreateDive);
    ASSERT_TRUE(ops[1]->fileName.has_value());
    EXPECT_TRUE(ops[1]->fileName->startsWith(QStringLiteral("d1-")));
    EXPECT_EQ(store->readBytes(*ops[1]), QByteArray("JPEG-BYTES")) << "bytes come back from the blob file";
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/blobs/") + *ops[1]->fileName));

    run(store->markDone(ops[1]->id));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/blobs/") + *ops[1]->fileName));
    // The first store is still open here. The second one reads the disk, so the finished operation
    // must be gone there too and not just from memory.
    EXPECT_EQ(open()->pendingCount(), 2) << "a fresh store sees the same outbox";

    DiveListItem changed = store->dives().first();
    // The id stays the same, so upsertDive() must replace the entry and write new text for it
    // instead of repeating the text of the first write.
    changed.notes = QStringLiteral("Changed after the first write");
    run(store->upsertDive(changed));
    EXPECT_EQ(open()->dives().first().notes, changed.notes) << "a changed dive is written anew";
}

TEST_F(FileStoreTest, TruncatedStateKeepsEveryCompleteOperation)
{
    {
        auto store = open();
        fill(*store);
    }
    const QString state = root() + QStringLiteral("/state.json");
    // Both cuts below are made from this one intact copy. With two-space indentation, the last
    // line break followed by two spaces and a bracket is the end of the outbox list, since lists
    // inside an operation are indented further. The first cut therefore keeps three complete
    // operation objects.
    const QByteArray whole = readFile(state);
    // Cut off inside the closing of the outbox, as an interrupted in-place write leaves it.
    const QByteArray cut = whole.left(whole.lastIndexOf("\n  ]"));
    writeFile(state, cut);

    auto store = open();
    EXPECT_EQ(store->pendingCount(), 3);
    EXPECT_EQ(idsOf(store->dives()), QStringList({"d1"}));
    EXPECT_EQ(store->readBytes(*store->outbox().at(1)), QByteArray("JPEG-BYTES")) << "blobs are kept";
    ASSERT_EQ(setAsideFiles(root()).size(), 1);
    EXPECT_EQ(readFile(root() + QLatin1Char('/') + setAsideFiles(root()).first()), cut)
        << "the damaged file is moved aside, not overwritten";
    // A new store finds the three operations again, so the recovered content was already on disk
    // while the recovering store was still open.
    EXPECT_EQ(open()->pendingCount(), 3) << "what was read is written back at once";

    // Cut inside the third operation: the first two survive.
    writeFile(state, whole.left(whole.lastIndexOf("\"kind\": \"patchDive\"")));
    // The cut falls between the id and the kind of the third operation, so its object is
    // incomplete and can't be restored.
    EXPECT_EQ(open()->pendingCount(), 2);
}

TEST_F(FileStoreTest, AnUnreadableElementIsSkippedAlone)
{
    {
        auto store = open();
        fill(*store);
        // Queued after fill() so that it becomes the second entry of the dive list, the one
        // altered below.
        run(store->upsertDive(dive("d2")));
    }
    const QString state = root() + QStringLiteral("/state.json");
    // The result stays valid JSON throughout. This covers elements with wrong types, as opposed to
    // the text damage of the truncation test.
    bj::object parsed = json::parseObject(readFile(state));
    parsed["dives"].as_array()[1].as_object()["number"] = 1.5; // the second dive's number is no integer
    parsed["outbox"].as_array()[2].as_object()["dive_id"] = bj::array(); // one operation is unreadable
    parsed["outbox"].as_array().emplace_back(bj::object{{"id", "o9"}, {"kind", "futureKind"}, {"dive_id", "d1"}});
    parsed["sites"] = "not a list";
    const QByteArray damaged = json::serializePretty(parsed);
    writeFile(state, damaged);

    auto store = open();
    EXPECT_EQ(idsOf(store->dives()), QStringList({"d1"}));
    const auto ops = store->outbox();
    // Two of the operations from fill() remain and o9 joins them. The damaged third one is dropped
    // without taking its neighbours along, and the wrong type of "sites" doesn't disturb the other
    // lists.
    ASSERT_EQ(ops.size(), 3);
    EXPECT_EQ(ops[2]->kind, OutboxKind::Unknown) << "an unknown kind is kept";
    EXPECT_EQ(ops[2]->status, OutboxStatus::Failed);
    ASSERT_EQ(setAsideFiles(root()).size(), 1);
    EXPECT_EQ(readFile(root() + QLatin1Char('/') + setAsideFiles(root()).first()), damaged)
        << "a copy of the file as it was is kept";
    // The rewritten state holds the kind as it was read, so the operation isn't reduced to a
    // generic unknown one on disk.
    EXPECT_TRUE(readFile(state).contains("\"kind\": \"futureKind\""));
}

TEST_F(FileStoreTest, AnOperationOfAnUnknownKindKeepsItsReasonThroughAFailure)
{
    {
        auto store = open();
        fill(*store);
    }
    const QString state = root() + QStringLiteral("/state.json");
    bj::object parsed = json::parseObject(readFile(state));
    parsed["outbox"].as_array().emplace_back(bj::object{{"id", "o9"}, {"kind", "futureKind"}, {"dive_id", "d1"}});
    writeFile(state, json::serializePretty(parsed));

    // Separate texts for an operation without an error and for one that is no longer queued let a
    // failed comparison tell which of the two happened.
    const auto errorOf = [](const OfflineStore &store) {
        for (const auto &op : store.outbox()) {
            if (op->id == QStringLiteral("o9"))
                return op->error.value_or(QStringLiteral("none"));
        }
        return QStringLiteral("gone");
    };
    {
        auto store = open();
        // An operation of unknown kind already carries its reason. A later failure must not
        // replace it, or the text would change back at the next load, where the reason is set anew
        // from the kind.
        run(store->markFailed(QStringLiteral("o9"), QStringLiteral("refused")));
        EXPECT_EQ(errorOf(*store), QStringLiteral("unknown operation"));
    }
    EXPECT_EQ(errorOf(*open()), QStringLiteral("unknown operation")) << "what is read back is what was shown";
}

// When nothing can be read, the store starts empty and reports through setAsidePath() where the
// old file went. The blob is put there without an operation naming it, so it shows that a broken
// load removes no bytes.
TEST_F(FileStoreTest, StateThatIsNoJsonIsMovedAsideNotReplaced)
{
    writeFile(root() + QStringLiteral("/blobs/d1-x"), "BYTES");
    writeFile(root() + QStringLiteral("/state.json"), "\x00\x01 not json");
    auto store = open();
    EXPECT_EQ(store->pendingCount(), 0);
    EXPECT_FALSE(store->setAsidePath().isEmpty());
    EXPECT_EQ(readFile(store->setAsidePath()), QByteArray("\x00\x01 not json"));
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/blobs/d1-x"))) << "blobs are kept";
}

TEST_F(FileStoreTest, ACrashBeforeTheNewStateReplacesTheOldLosesNothing)
{
    {
        auto store = open();
        fill(*store);
    }
    const QByteArray before = readFile(root() + QStringLiteral("/state.json"));

    // A store whose process dies after writing the new state file in full and
    // before it replaces the old one.
    class DyingStore : public FileOfflineStore
    {
    public:
        using FileOfflineStore::FileOfflineStore;

    protected:
        // The store calls this hook ahead of a disk step. Other steps pass, so the journal append
        // goes through and the process ends at the state file. _exit() runs no destructors or exit
        // handlers, so nothing is written or tidied up afterwards.
        void beforeDiskStep(DiskStep step) override
        {
            if (step == DiskStep::StateFile)
                ::_exit(0);
        }
    };
    // The child gets a copy of this process and shares the directory on disk. It must leave
    // through _exit(); returning would run the rest of the test suite a second time.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DyingStore store(root());
        store.loadNow();
        // The returned value is held and not passed to run(). The change is in the journal even
        // so, as the check of the dive ids at the end shows.
        auto queued = store.enqueue(QStringLiteral("d3"), OutboxKind::PatchDive, {});
        store.compactNow();
        ::_exit(1); // not reached when the write dies where it should
    }
    // Exit code 0 comes from the hook, and 1 means compactNow() returned without reaching the
    // expected step. A child ended by a signal fails the WIFEXITED check.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child should have died inside the write";

    EXPECT_EQ(readFile(root() + QStringLiteral("/state.json")), before) << "the old file is whole";
    auto store = open();
    // The fourth entry, d3, is not in the old state file, which is unchanged, so it can only come
    // from replaying the journal.
    EXPECT_EQ(opDiveIds(*store), QStringList({"d1", "d1", "d2", "d3"})) << "the journal has the change";
    EXPECT_TRUE(setAsideFiles(root()).isEmpty());
}

TEST_F(FileStoreTest, AFailedWriteQueuesNothing)
{
    // This is the very path root() returns, so the store can't create its directory there and the
    // first write has to fail.
    writeFile(m_dir.path() + QStringLiteral("/offline/acct"), "a file where the directory belongs");
    auto store = std::make_unique<FileOfflineStore>(root());
    // The error reaches the caller and the memory is left as it was. If the operation stayed
    // queued in memory, the user would see work as saved that a restart loses.
    EXPECT_THROW(run(store->enqueue(QStringLiteral("d1"), OutboxKind::PatchDive, {})), OfflineStoreError);
    EXPECT_EQ(store->pendingCount(), 0) << "what is not on disk is not queued";
}

TEST_F(FileStoreTest, ClearDeletesTheDirectoryAndTheNextChangeMakesItAgain)
{
    auto store = open();
    fill(*store);
    // Taken before clear(), so that an id the store no longer knows can be finished below.
    const auto first = store->outbox().first();
    run(store->clear());
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_EQ(store->pendingCount(), 0);

    // Finishing an unknown id is neither an error nor a change, so it must not bring the directory
    // back.
    run(store->markDone(first->id));
    EXPECT_FALSE(QFileInfo::exists(root())) << "a change that changes nothing writes nothing";
    // The first real change recreates the directory, the state file and the blob directory in one
    // go, without another load.
    run(store->enqueue(QStringLiteral("d9"), OutboxKind::UploadMedia, {}, QByteArray("x")));
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/state.json")));
    EXPECT_EQ(QDir(root() + QStringLiteral("/blobs")).entryList(QDir::Files).size(), 1);
}

TEST_F(FileStoreTest, NamesFromOutsideStayInsideTheirDirectory)
{
    const QString base = m_dir.path() + QStringLiteral("/offline");
    // The base has to exist first, because canonicalFilePath() returns an empty string for a path
    // that doesn't. Resolving it also keeps the comparison valid where the temporary directory is
    // reached through a symbolic link.
    const QString canonicalBase = [&] {
        QDir().mkpath(base);
        return QFileInfo(base).canonicalFilePath();
    }();
    // The keys cover parent and current directory names, both kinds of slash, and a key that
    // already looks percent-encoded.
    for (const QString &key : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("."), QStringLiteral(".."),
             QStringLiteral("../../etc"), QStringLiteral("%2e%2e"), QStringLiteral("a\\b c")}) {
        const QString directory = accountDirectory(base, key);
        ASSERT_TRUE(QDir().mkpath(directory)) << directory.toStdString();
        // The parent of the resolved directory must be the base itself, so a key makes exactly one
        // level and can't climb out or nest.
        EXPECT_EQ(QFileInfo(QFileInfo(directory).canonicalFilePath()).path(), canonicalBase) << key.toStdString();
        // Encoding must be reversible, or two keys could share a directory. "%2e%2e" has to come
        // back as itself and not as two dots.
        EXPECT_EQ(nameFromSafeFileName(QFileInfo(directory).fileName()), key) << "the name can be read back";
    }
    // Ordinary account names stay readable: the at sign, inner dots and the hyphen are left as
    // they are. A null key uses the name "default".
    EXPECT_EQ(
        accountDirectory(base, QStringLiteral("diver@example.test")), base + QStringLiteral("/diver@example.test"));
    EXPECT_EQ(accountDirectory(base, QStringLiteral("user-1")), base + QStringLiteral("/user-1"));
    EXPECT_EQ(accountDirectory(base, QString()), base + QStringLiteral("/default"));

    // A dive id with a path in it cannot place its bytes outside "blobs".
    auto store = open();
    // The blob name starts with the dive id, so the id has to be encoded as well. The single file
    // counted under blobs confirms where the bytes went.
    const auto op = run(store->enqueue(QStringLiteral("../../escape"), OutboxKind::UploadMedia, {}, QByteArray("x")));
    EXPECT_FALSE(op->fileName->contains(QLatin1Char('/')));
    EXPECT_EQ(QDir(root() + QStringLiteral("/blobs")).entryList(QDir::Files).size(), 1);

    // A stored file name that leads elsewhere is neither read nor deleted.
    const QString victim = m_dir.path() + QStringLiteral("/victim");
    writeFile(victim, "keep me");
    bj::object state = json::parseObject(readFile(store->statePath()));
    state["outbox"].as_array()[0].as_object()["file_name"] = "../../victim";
    writeFile(store->statePath(), json::serializePretty(state));
    auto reopened = open();
    const auto tampered = reopened->outbox().first();
    EXPECT_EQ(reopened->readBytes(*tampered), std::nullopt);
    run(reopened->markDone(tampered->id));
    EXPECT_EQ(readFile(victim), QByteArray("keep me"));
}

TEST(OfflineBase, FallsBackToTheTempDirectoryWithoutHome)
{
    const QByteArray home = qgetenv("HOME");
    // The variable belongs to the whole process. It is put back straight after the call, before
    // any check, so that later tests see the usual home directory.
    qunsetenv("HOME");
    const QString base = defaultOfflineBase();
    qputenv("HOME", home);
    EXPECT_EQ(accountDirectory(base, QString()),
        QDir::tempPath() + QStringLiteral("/.local/share/Kestrovane/offline/default"));
    // With the home directory restored, the same call leads there again, so the result isn't
    // remembered from the first call.
    EXPECT_EQ(defaultOfflineBase(), QString::fromLocal8Bit(home) + QStringLiteral("/.local/share/Kestrovane/offline"));
}

TEST_F(FileStoreTest, DeeplyNestedPayloadsReadBack)
{
    // Extras of a server answer may nest as deep as that answer allowed; in the
    // state file they sit a few levels deeper still.
    bj::value nested = bj::object{{"leaf", true}};
    // The leaf object and 30 wrappers make 31 levels. In the state file the outer object, the
    // outbox list, the operation and its payload add four, which gives 35 and exceeds the default
    // limit of 32 in Boost.JSON.
    for (int depth = 0; depth < 30; ++depth)
        nested = bj::object{{"x", std::move(nested)}};
    open()->enqueue(QStringLiteral("d1"), OutboxKind::PatchDive, bj::object{{"extras", nested}});
    auto store = open();
    ASSERT_EQ(store->pendingCount(), 1);
    // Compares the whole nested value, so a payload cut off at some depth would show as well as
    // one that was dropped.
    EXPECT_EQ(store->outbox().first()->payload.at("extras"), nested);
    EXPECT_TRUE(setAsideFiles(root()).isEmpty());
}

TEST_F(FileStoreTest, ADiveAtTheEndOfTimeSurvivesRestartsUnchanged)
{
    // East of UTC this instant already falls in the year 10000, for which ISO text has no
    // four-digit year. The file therefore has to hold it in UTC, as checked below.
    const DiveListItem late = dive("late", true, "9999-12-31T23:00:00Z");
    {
        auto store = open();
        run(store->upsertDive(late));
        run(store->enqueue(QStringLiteral("late"), OutboxKind::CreateDive,
            bj::object{{"id", "late"}, {"started_at", json::instantText(late.startedAt)}}));
    }
    const QByteArray first = readFile(root() + QStringLiteral("/state.json"));
    EXPECT_TRUE(first.contains("\"started_at\": \"9999-12-31T23:00:00.000Z\""));
    // The second round reads what the first one left, so a value that shifts slightly with each
    // load and write would show up.
    for (int restart = 0; restart < 2; ++restart) {
        auto store = open();
        ASSERT_EQ(store->dives().size(), 1) << restart;
        EXPECT_EQ(store->dives().first(), late) << restart;
        EXPECT_EQ(store->pendingCount(), 1) << restart;
        // The operation changes twice in each round, once with a reason and once with a null one,
        // so that the next round starts from a store that has been written to since its load.
        run(store->markFailed(store->outbox().first()->id, QStringLiteral("refused")));
        run(store->markFailed(store->outbox().first()->id, QString()));
    }
    EXPECT_TRUE(setAsideFiles(root()).isEmpty());
}

TEST_F(FileStoreTest, RealsReadBackExactly)
{
    // Reals that a parser rounding one unit off would change at every start
    // (a longitude stays on the globe: one beyond it is no position).
    DiveListItem item = dive("d1");
    // Equality below is exact to the last bit. Boost.JSON's default number parsing trades that
    // accuracy for speed, so values like these show whether the store reads numbers precisely.
    item.maxDepthM = -1.3525373669382613e+151;
    item.siteLatitude = 1.3927926388013963e-143;
    item.siteLongitude = -179.68807003715798;
    run(open()->upsertDive(item));
    auto store = open();
    ASSERT_EQ(store->dives().size(), 1);
    EXPECT_EQ(store->dives().first(), item);
    // Takes the values through a second round of writing and reading, then compares with the
    // original item, so errors can't build up unnoticed.
    run(store->upsertDive(store->dives().first().withPending(true)));
    EXPECT_EQ(open()->dives().first(), item.withPending(true));
}

TEST_F(FileStoreTest, ADiveWhoseStartWasWrittenEmptyIsKept)
{
    // An older version wrote an instant it could not write as "": the dive
    // may be the only copy of unsent work, so it stays, under the time its
    // first operation was queued, and the file as it was is kept beside it.
    {
        auto store = open();
        fill(*store);
    }
    const QString state = root() + QStringLiteral("/state.json");
    bj::object parsed = json::parseObject(readFile(state));
    parsed["dives"].as_array()[0].as_object()["started_at"] = "";
    // Read while the file on disk is still intact: the altered text exists in memory until the
    // next line writes it. The first operation belongs to d1, so its time is the one the dive
    // should inherit.
    const QDateTime queued = open()->outbox().first()->createdAt;
    writeFile(state, json::serializePretty(parsed));

    auto store = open();
    ASSERT_EQ(idsOf(store->dives()), QStringList({"d1"}));
    // The replacement time comes from the queue and not from the clock, so loading the same file
    // again gives the same result.
    EXPECT_EQ(store->dives().first().startedAt, queued);
    EXPECT_TRUE(store->dives().first().pending);
    EXPECT_EQ(store->pendingCount(), 3);
    EXPECT_EQ(setAsideFiles(root()).size(), 1);
    EXPECT_EQ(open()->dives().first().startedAt, queued);
    // The first load replaced the empty start with a real time on disk. Otherwise each start would
    // find the file damaged and set another copy aside.
    EXPECT_EQ(setAsideFiles(root()).size(), 1) << "the rewritten file reads whole";
}

TEST_F(FileStoreTest, AnElementNestedTooDeepIsSkippedAloneAndTheRewrittenFileReadsWhole)
{
    // An operation whose payload nests one level more than an element of the
    // file may: the file does not parse whole, and that element alone is lost.
    {
        auto store = open();
        fill(*store);
    }
    const QString state = root() + QStringLiteral("/state.json");
    // Wraps the value true in the given number of lists. The operation object and its payload
    // object add two levels, so 252 lists make 254 levels and 253 make 255.
    const auto nestedOperation = [](int levels) {
        std::string payload = "true";
        for (int i = 0; i < levels; ++i)
            payload = "[" + payload + "]";
        return R"({"id":"deep","kind":"patchDive","dive_id":"d3","payload":{"x":)" + payload
            + R"(},"status":"pending","created_at":"2024-05-01T09:30:00.000Z"})";
    };
    // The element itself, its payload and the lists inside: 252 levels of
    // lists fill the 254 an element may have; one more is too deep.
    const auto depthOf = [](const std::string &text, std::size_t limit) {
        // Answers whether the text parses within the limit, not how deep it is. The parser's error
        // code is the sole result used.
        bj::parse_options options;
        options.max_depth = limit;
        boost::system::error_code ec;
        bj::parse(text, ec, {}, options);
        return !ec;
    };
    // Proves the counting before the store is involved: 254 levels pass a limit of 254, while 255
    // levels fail there and pass at 255.
    ASSERT_TRUE(depthOf(nestedOperation(252), 254));
    ASSERT_FALSE(depthOf(nestedOperation(253), 254));
    ASSERT_TRUE(depthOf(nestedOperation(253), 255));

    QByteArray text = readFile(state);
    // Points just behind the opening bracket of the outbox, so the new elements go ahead of the
    // three from fill(). The search text must match the written layout exactly.
    const qsizetype outboxStart = text.indexOf("\"outbox\": [") + qsizetype(strlen("\"outbox\": ["));
    // The element that is too deep comes first, so the reader has to find its end and go on to the
    // next. The accepted one reaches level 256 in the file, beneath the outer object and the
    // outbox list.
    text.insert(outboxStart,
        QByteArray::fromStdString("\n    " + nestedOperation(253) + ",\n    " + nestedOperation(252) + ","));
    writeFile(state, text);

    auto store = open();
    // The single d3 at the front is the operation with 252 lists.
    EXPECT_EQ(opDiveIds(*store), QStringList({"d3", "d1", "d1", "d2"})) << "the others load";
    EXPECT_EQ(idsOf(store->dives()), QStringList({"d1"}));
    ASSERT_EQ(setAsideFiles(root()).size(), 1);
    EXPECT_EQ(readFile(root() + QLatin1Char('/') + setAsideFiles(root()).first()), text) << "the copy is kept";

    auto again = open();
    EXPECT_EQ(opDiveIds(*again), QStringList({"d3", "d1", "d1", "d2"}));
    EXPECT_EQ(setAsideFiles(root()).size(), 1) << "the rewritten file parses whole";
    // The path describes this load alone, so it is empty although the earlier copy still lies in
    // the directory.
    EXPECT_TRUE(again->setAsidePath().isEmpty());
}

TEST_F(FileStoreTest, TheFileFollowsEveryChange)
{
    // Texts of unchanged dives and operations are reused between writes; each
    // change must still reach the file.
    auto store = open();
    // Two dives share an id but differ in their notes. Text reused by id alone would be written
    // for both, and one of the notes would be lost.
    DiveListItem first = dive("same");
    first.notes = QStringLiteral("first");
    DiveListItem second = dive("same");
    second.notes = QStringLiteral("second");
    run(store->replaceDives({first, second, dive("other")}));
    // The same operation is then changed twice, once in its status and error and once in its dive
    // id, so a text kept from either earlier stage would be out of date.
    const auto op = run(store->enqueue(QStringLiteral("local"), OutboxKind::CreateDive, {}));
    run(store->markFailed(op->id, QStringLiteral("Dive could not be saved.")));
    run(store->retargetDiveId(QStringLiteral("local"), QStringLiteral("server-1")));
    // Brings the state file up to date while the store stays open, since the changes may otherwise
    // be in the journal alone.
    store->compactNow();

    const bj::object state = json::parseObject(readFile(store->statePath()));
    const bj::array &dives = state.at("dives").as_array();
    ASSERT_EQ(dives.size(), 3u);
    EXPECT_EQ(dives[0].at("notes"), "first");
    EXPECT_EQ(dives[1].at("notes"), "second");
    const bj::object &written = state.at("outbox").as_array().at(0).as_object();
    EXPECT_EQ(written.at("status"), "failed");
    EXPECT_EQ(written.at("error"), "Dive could not be saved.");
    EXPECT_EQ(written.at("dive_id"), "server-1");
}

TEST_F(FileStoreTest, AMergedLocalDiveIdIsKeptByTheJournalAndTheStateFileUntilCleared)
{
    auto store = open();
    run(store->enqueue(QStringLiteral("local"), OutboxKind::CreateDive, {}));
    run(store->enqueue(QStringLiteral("local"), OutboxKind::PatchDive, {}));
    // Moves the queued operations to the server's id and also remembers which id the local one
    // became, which retargetDiveId() isn't shown to do here.
    run(store->mergeDive(QStringLiteral("local"), QStringLiteral("server-1")));
    EXPECT_EQ(opDiveIds(*store), QStringList({"server-1", "server-1"}));

    // What a kill leaves: the journal alone, copied while the store still runs.
    const QString copy = m_dir.path() + QStringLiteral("/copy");
    QDir().mkpath(copy);
    for (const QString &name : QDir(root()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(root() + QLatin1Char('/') + name, copy + QLatin1Char('/') + name));
    // Makes sure the copied state file knows nothing of the merge. Otherwise the next check could
    // pass without the journal being replayed.
    ASSERT_FALSE(readFile(copy + QStringLiteral("/state.json")).contains("server-1"));
    FileOfflineStore replayed(copy);
    replayed.loadNow();
    EXPECT_EQ(replayed.mergedInto(QStringLiteral("local")), QStringLiteral("server-1"));

    store->compactNow();
    const bj::object state = json::parseObject(readFile(store->statePath()));
    EXPECT_EQ(state.at("merged").at("local"), "server-1");
    // The mapping goes one way. The target id and an id that was never merged both give no answer.
    for (const char *id : {"server-1", "other"})
        EXPECT_EQ(store->mergedInto(QString::fromLatin1(id)), std::nullopt) << id;
    // Done with the dive's work, the id is still known: a screen may hold it.
    for (const auto &op : store->outbox())
        run(store->markDone(op->id));
    EXPECT_EQ(open()->mergedInto(QStringLiteral("local")), QStringLiteral("server-1"));

    // clear() is what ends the mapping; finishing the operations did not.
    run(store->clear());
    EXPECT_EQ(store->mergedInto(QStringLiteral("local")), std::nullopt);
}

namespace {

// A store whose process dies at its N-th step to the disk, as a kill does.
class DyingAtStepStore : public FileOfflineStore
{
public:
    // Steps are numbered from 1, and the count starts with the object, so steps taken while
    // loading would be included.
    DyingAtStepStore(QString root, int dieAt)
        : FileOfflineStore(std::move(root))
        , m_dieAt(dieAt)
    { }

protected:
    void beforeDiskStep(DiskStep) override
    {
        // The process ends before the step with this number is carried out, so the steps before it
        // are on disk and the rest are not.
        if (++m_steps == m_dieAt)
            ::_exit(0);
    }

private:
    int m_dieAt;
    int m_steps = 0;
};

} // namespace

TEST_F(FileStoreTest, StartingAfterAKillLeavesNoTemporaryAndNoUnnamedBlob)
{
    QStringList named;
    {
        auto store = open();
        fill(*store);
        for (const auto &op : store->outbox()) {
            if (op->fileName)
                named.append(*op->fileName);
        }
    }
    // Killed while queueing photos and finishing operations: at each step of
    // a new upload's blob, its state write, and the deletion of a done
    // operation's blob.
    QStringList debris;
    // The rounds build on each other: a child starts from the directory the previous round left,
    // after a load by the parent has tidied it.
    for (int dieAt = 1; dieAt <= 4; ++dieAt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DyingAtStepStore store(root(), dieAt);
            store.loadNow();
            // Queueing an upload and then finishing the second operation passes through writing a
            // blob, recording the change and deleting a blob. The count of four places kills among
            // these steps.
            auto first = store.enqueue(QStringLiteral("d4"), OutboxKind::UploadMedia, {}, QByteArray("NEW PHOTO"));
            auto done = store.markDone(store.outbox().at(1)->id);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the child should have died at step " << dieAt;
        // Counted before the parent opens a store, because loading removes leftover blobs. The
        // difference shows whether the kill left one.
        const qsizetype blobsBefore = QDir(root() + QStringLiteral("/blobs")).entryList(QDir::Files).size();

        auto store = open();
        // An interrupted write is a normal state to start from, so it must not be treated as a
        // damaged file.
        EXPECT_TRUE(setAsideFiles(root()).isEmpty()) << dieAt;
        // Hidden files are listed as well, so a temporary whose name starts with a dot can't go
        // unnoticed.
        EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden), QStringList({"state.journal", "state.json"}))
            << dieAt;
        QStringList stored;
        for (const auto &op : store->outbox()) {
            if (op->fileName) {
                stored.append(*op->fileName);
                EXPECT_TRUE(store->readBytes(*op).has_value()) << "every operation keeps its bytes, " << dieAt;
            }
        }
        QStringList blobs = QDir(root() + QStringLiteral("/blobs")).entryList(QDir::Files | QDir::Hidden);
        // Both lists are sorted the same way before they are compared, since the directory and the
        // outbox have orders of their own.
        blobs.sort();
        stored.sort();
        EXPECT_EQ(blobs, stored) << "no blob that no operation names, step " << dieAt;
        if (blobsBefore > blobs.size())
            debris.append(QStringLiteral("blob"));
        // Until the third step the photo from fill() must still be queued. At the fourth, the
        // record that finishes its operation may already be stored, so its name may be gone.
        EXPECT_TRUE(stored.contains(named.first()) || dieAt > 3) << dieAt;
    }

    // If no round had left a stray blob, the comparisons above would hold without the removal ever
    // being put to work.
    EXPECT_TRUE(debris.contains(QStringLiteral("blob"))) << "the kills should have left a blob behind";

    // A temporary of the store's own (a kill between the temporary file taking
    // its name and the rename) is removed; other files stay.
    writeFile(root() + QStringLiteral("/state.json.Ab12Cd"), "{\"dives\": [");
    // This name doesn't follow the pattern of the store's own temporaries, so the removal must
    // pass it by.
    writeFile(root() + QStringLiteral("/notes.txt"), "mine");
    // Loading alone does the tidying; no change to the store is needed.
    open();
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/state.json.Ab12Cd")));
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/notes.txt")));
}

TEST_F(FileStoreTest, ABrokenStateMovedAsideKeepsEveryBlob)
{
    QString photo;
    {
        auto store = open();
        fill(*store);
        // Kept as a plain name, because the operation itself may be lost once the outbox text is
        // broken below.
        photo = *store->outbox().at(1)->fileName;
    }
    writeFile(root() + QStringLiteral("/blobs/d7-stray"), "BYTES OF A LOST OPERATION");
    QByteArray text = readFile(root() + QStringLiteral("/state.json"));
    // The text breaks right at the start of the outbox, so operations behind it may be unreadable,
    // and their blobs could be the last trace of them.
    text.replace("\"outbox\": [", "\"outbox\": [ nonsense,");
    writeFile(root() + QStringLiteral("/state.json"), text);

    auto store = open();
    EXPECT_EQ(setAsideFiles(root()).size(), 1);
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/blobs/d7-stray"))) << "nothing is swept after a broken load";
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/blobs/") + photo));

    // The next start loads cleanly: a blob the set-aside file still names stays
    // while that file lies there; one that nothing names goes.
    run(store->enqueue(QStringLiteral("d8"), OutboxKind::PatchDive, {}));
    // The set-aside state file still names the photo, so the photo survives this start as well. No
    // file names d7-stray, so it goes now that the load itself succeeds.
    open();
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/blobs/") + photo));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/blobs/d7-stray")));
}

namespace {

// The result depends on the arguments alone, with no clock or random part. Runs that play the same
// changes can therefore be compared by fingerprint.
QList<DiveListItem> logbook(int count, const QString &notes = QStringLiteral("Drift along the wall."))
{
    QList<DiveListItem> dives;
    dives.reserve(count);
    const QDateTime start = QDateTime::fromString(QStringLiteral("2019-03-01T08:00:00Z"), Qt::ISODate);
    for (int i = 0; i < count; ++i) {
        DiveListItem item;
        item.id = QStringLiteral("server-dive-%1").arg(i);
        // One dive every eight hours: index 3 falls on the next day, 2019-03-02, at 08:00 again.
        item.startedAt = start.addSecs(qint64(i) * 28800);
        item.number = i + 1;
        item.durationS = 2400 + i % 1800;
        // Site names repeat after 250 dives, so dive 250 is at "Blue Hole 0" again.
        item.siteName = QStringLiteral("Blue Hole %1").arg(i % 250);
        item.maxDepthM = 12.5 + i % 30;
        item.notes = notes;
        item.buddyNames = {QStringLiteral("Bram"), QStringLiteral("Chloé")};
        dives.append(item);
    }
    return dives;
}

// The content of a store, without what is made anew each time (operation
// ids, file names and times), with the queued bytes.
QByteArray fingerprint(const OfflineStore &store)
{
    // Dives, sites and operations are added in store order, so a changed order gives another
    // digest, just as changed content does. The digest serves for comparing two stores in this
    // test run.
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (const DiveListItem &item : store.dives())
        digest.addData(json::serialize(item.toJson()));
    for (const bj::object &site : store.sites())
        digest.addData(json::serialize(site));
    for (const auto &op : store.outbox()) {
        bj::object written = op->toJson();
        // Boost.JSON's erase() moves the last member into the gap. That alters the key order, but
        // in the same way for operations with the same keys, so equal content still gives equal
        // text.
        written.erase("id");
        written.erase("created_at");
        // Whether there is a file stays part of the content, while its name, which differs from
        // run to run, does not.
        written["file_name"] = op->fileName.has_value();
        digest.addData(json::serialize(written));
        // Adding the bytes makes a lost or mixed-up blob visible. Where readBytes() gives nothing,
        // a dash takes its place.
        digest.addData(store.readBytes(*op).value_or("-"));
    }
    return digest.result();
}

// The changes played against a large store, one after another; a kill may
// come at any of their steps to the disk.
constexpr int kChanges = 14;
// The numbers must be played in ascending order from 0, because the positions used in later cases
// depend on what earlier ones added and removed. A number without a case does nothing.
void change(FileOfflineStore &store, int n)
{
    // Looks the id up at the moment of the call, so the position refers to the queue as it stands
    // then.
    const auto opAt = [&](int i) { return store.outbox().at(i)->id; };
    switch (n) {
    case 0:
        run(store.enqueue(QStringLiteral("local-a"), OutboxKind::PatchDive, json::parseObject(R"({"notes":"x"})")));
        break;
    case 1:
        run(store.enqueue(QStringLiteral("server-dive-7"), OutboxKind::UploadMedia,
            json::parseObject(R"({"filename":"n.jpg"})"), QByteArray("NEW PHOTO BYTES")));
        break;
    case 2:
        // In the prepared store this is the patch of server-dive-0, which has no bytes, so no blob
        // is involved.
        run(store.markDone(opAt(0)));
        break;
    case 3:
        // Picks the first operation that has bytes, so finishing it also has a blob to delete. The
        // loop ends right after the change, because the queue is then a different one.
        for (const auto &op : store.outbox()) {
            if (op->fileName) {
                run(store.markDone(op->id));
                break;
            }
        }
        break;
    case 4:
        run(store.markFailed(opAt(5), QStringLiteral("Refused")));
        break;
    case 5:
        run(store.recordMediaId(opAt(6), QStringLiteral("media-1")));
        break;
    case 6:
        run(store.retargetDiveId(store.outbox().at(7)->diveId, QStringLiteral("server-x")));
        break;
    case 7: {
        DiveListItem changed = store.dives().at(3);
        changed.notes = QStringLiteral("Changed");
        run(store.upsertDive(changed));
        break;
    }
    case 8:
        run(store.enqueue(QStringLiteral("local-b"), OutboxKind::CreateDive, json::parseObject(R"({"id":"b"})")));
        break;
    case 9:
        run(store.replaceSites({json::parseObject(R"({"id":"s1"})"), json::parseObject(R"({"id":"s2"})")}));
        break;
    case 10:
        // Changes how the content is stored but not the content, so the fingerprints before and
        // after this step are equal.
        store.compactNow();
        break;
    case 11:
        run(store.removeDive(store.outbox().at(2)->diveId));
        break;
    case 12:
        // The ids of these 20 dives also occur in the large logbook, but their notes differ, so
        // mixing old and new entries would alter the fingerprint.
        run(store.replaceDives(logbook(20, QStringLiteral("A new first page"))));
        break;
    case 13:
        run(store.markDone(store.outbox().at(3)->id));
        break;
    }
}

void copyDirectory(const QString &from, const QString &to)
{
    // Starts from an empty target, so files left by an earlier round can't mix with the copy.
    // Files directly in the directory and in blobs are copied; other subdirectories are not.
    QDir(to).removeRecursively();
    QDir().mkpath(to + QStringLiteral("/blobs"));
    for (const QString &sub : {QString(), QStringLiteral("/blobs")}) {
        for (const QString &name : QDir(from + sub).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(from + sub + QLatin1Char('/') + name, to + sub + QLatin1Char('/') + name);
    }
}

// What a kill does to the running code: nothing after it happens.
struct Killed
{
};

// Dies at its N-th step to the disk from when it is armed, and writes nothing
// after that; at an append it can first leave a part of the record, as a
// kill in the middle of the write would.
class KilledStore : public FileOfflineStore
{
public:
    using FileOfflineStore::FileOfflineStore;

    // Starts the count anew, so steps are numbered within one change. With dieAt at 1 the kill
    // comes before the first step of the next change.
    void arm(int dieAt, bool tear)
    {
        m_dieAt = dieAt;
        m_tear = tear;
        m_steps = 0;
        tore = false;
    }
    // Tells the test, after the exception, that a partial record was left, since the cut-off
    // journal is then expected to be set aside.
    bool tore = false;

protected:
    void beforeDiskStep(DiskStep step) override
    {
        // Until arm() is called, steps are neither counted nor stopped, so loading and the changes
        // ahead of the range run normally.
        if (m_dieAt == 0 || ++m_steps != m_dieAt)
            return;
        if (m_tear && step == DiskStep::JournalAppend) {
            // The fragment goes straight into the journal file and ends in the middle of an id.
            // The file object closes at the end of this block, so the bytes are out before the
            // exception leaves.
            QFile journal(journalPath());
            if (journal.open(QIODevice::Append))
                journal.write(R"({"change":"done","id":"0193)");
            tore = true;
        }
        // Unlike _exit(), an exception leaves the object alive, so the store has to be told to
        // write no more before it is destroyed.
        stopWriting();
        throw Killed();
    }

private:
    int m_dieAt = 0;
    bool m_tear = false;
    int m_steps = 0;
};

} // namespace

// The changes are killed in ranges, one test each, so that no single test
// reloads the large store some twenty times on a loaded machine.
struct ChangeRange
{
    // The end is exclusive: a range of 0 and 5 plays the changes 0 to 4.
    int first, end;
};

class FileStoreKillTest : public FileStoreTest, public ::testing::WithParamInterface<ChangeRange>
{
};

TEST_P(FileStoreKillTest, AKillAtEachWriteOfALargeStoreLosesNoCompletedChange)
{
    const ChangeRange range = GetParam();
    // 5,000 cached dives and 1,000 queued operations, half of them still in
    // the journal.
    const QString pristine = m_dir.path() + QStringLiteral("/pristine");
    {
        FileOfflineStore store(pristine);
        store.loadNow();
        run(store.replaceDives(logbook(5000)));
        for (int i = 0; i < 1000; ++i) {
            // Takes every fifth dive, so the last operation, number 999, belongs to
            // server-dive-4995 and stays within the 5,000.
            const QString dive = QStringLiteral("server-dive-%1").arg(i * 5);
            // Uploads fall on 3, 53, 103 and so on up to 953, which makes 20 operations with bytes
            // among the 1,000.
            if (i % 50 == 3)
                run(store.enqueue(dive, OutboxKind::UploadMedia, {}, QByteArray("PHOTO ") + QByteArray::number(i)));
            else
                run(store.enqueue(dive, OutboxKind::PatchDive, json::parseObject(R"({"notes":"later"})")));
            // Compacting after the first 500 operations moves them into the state file. The other
            // 500 follow in the journal, so a load has to combine both.
            if (i == 499)
                store.compactNow();
        }
        ASSERT_GT(store.journalBytes(), 0);
    }

    // What the store holds after each change, played without a kill.
    std::vector<QByteArray> after;
    {
        copyDirectory(pristine, root());
        FileOfflineStore store(root());
        store.loadNow();
        ASSERT_EQ(store.dives().size(), 5000);
        ASSERT_EQ(store.pendingCount(), 1000);
        // Entry n is the content before change n and entry n + 1 the content after it, so the list
        // ends up one longer than the number of changes played.
        after.push_back(fingerprint(store));
        for (int n = 0; n < range.end; ++n) {
            change(store, n);
            after.push_back(fingerprint(store));
        }
    }

    // The changes before the range run through. Each change of the range is
    // played with a kill at its first step to the disk, then
    // (the directory loaded again) at its second, and so on until it runs
    // through; the first append of each change is also cut off in the middle.
    // What loads must be the content before the change or after it, never
    // anything else.
    copyDirectory(pristine, root());
    auto store = std::make_unique<KilledStore>(root());
    store->loadNow();
    for (int n = 0; n < range.first; ++n)
        change(*store, n);
    int kills = 0;
    for (int n = range.first; n < range.end; ++n) {
        // A torn record is tried for changes 0, 4, 8 and 12, and just at the first attempt, since
        // the flag is cleared once the store is armed.
        bool tear = n % 4 == 0;
        // The loop header doesn't advance the step. It rises further down, after an untorn kill
        // that left the change unstored.
        for (int dieAt = 1;;) {
            store->arm(dieAt, tear);
            tear = false;
            try {
                change(*store, n);
                // The store that ran through stays open and goes straight on to the next change
                // without a reload.
                break; // ran through: no step left to kill it at
            } catch (const Killed &) {
                ++kills;
            }
            const bool tore = store->tore;
            // The old store is destroyed before the new one is made, so the two are not open on
            // the directory together.
            store.reset();
            store = std::make_unique<KilledStore>(root());
            ASSERT_NO_THROW(store->loadNow()) << "change " << n << ", step " << dieAt;
            const QByteArray loaded = fingerprint(*store);
            // Compacting, change 10, has the same content before and after, so it takes this
            // branch after each kill and is replayed one step later until it runs through.
            if (loaded == after[size_t(n)]) {
                if (tore) {
                    // Removing the set-aside journal keeps the expected count at one for the next
                    // torn record. The step isn't raised here, so the same step is killed again
                    // without tearing.
                    const QStringList aside = QDir(root()).entryList({QStringLiteral("state.journal.broken-*")});
                    EXPECT_EQ(aside.size(), 1) << "the cut-off journal is kept aside, change " << n;
                    for (const QString &name : aside)
                        QFile::remove(root() + QLatin1Char('/') + name);
                } else {
                    ++dieAt;
                }
                continue; // not stored: played again, killed one step later
            }
            ASSERT_FALSE(tore) << "a record cut off must not count, change " << n;
            // The kill can also come after the change was recorded, for instance ahead of deleting
            // a blob that is no longer needed. Playing the change again would then apply it twice.
            ASSERT_EQ(loaded, after[size_t(n) + 1])
                << "killed at step " << dieAt << " of change " << n << ": neither before nor after it";
            break; // stored before the kill: the next change
        }
    }
    // More kills than changes means that at least one change was stopped at more than one step, so
    // the replay with a rising step number really took place.
    EXPECT_GT(kills, range.end - range.first);
}

INSTANTIATE_TEST_SUITE_P(Changes, FileStoreKillTest,
    ::testing::Values(ChangeRange{0, 5}, ChangeRange{5, 10}, ChangeRange{10, kChanges}),
    [](const ::testing::TestParamInfo<ChangeRange> &info) {
        // Gives the tests the readable names From0To5, From5To10 and From10To14; GoogleTest
        // accepts letters and digits here.
        return "From" + std::to_string(info.param.first) + "To" + std::to_string(info.param.end);
    });

TEST_F(FileStoreTest, ADirectoryOfThePreviousVersionLoadsUnchanged)
{
    // As the previous version wrote it: state.json alone, no journal.
    const QByteArray previous = R"({
  "dives": [
    {
      "id": "d1",
      "started_at": "2024-05-01T09:30:00.000Z",
      "pending": true
    }
  ],
  "sites": [
    {
      "id": "s1",
      "name": "Reef"
    }
  ],
  "outbox": [
    {
      "id": "0190a1b2-0000-7000-8000-000000000001",
      "kind": "uploadMedia",
      "dive_id": "d1",
      "payload": {
        "filename": "a.jpg",
        "content_type": "image/jpeg"
      },
      "file_name": "d1-0190a1b2-0000-7000-8000-000000000002",
      "status": "failed",
      "error": "Refused",
      "created_at": "2024-05-01T09:31:00.000Z"
    }
  ]
}
)";
    // The state and the blob are placed by hand, with matching names, so no store has touched the
    // directory before the first load.
    writeFile(root() + QStringLiteral("/state.json"), previous);
    writeFile(root() + QStringLiteral("/blobs/d1-0190a1b2-0000-7000-8000-000000000002"), "JPEG");
    {
        auto store = open();
        ASSERT_EQ(idsOf(store->dives()), QStringList({"d1"}));
        ASSERT_EQ(store->sites().size(), 1u);
        ASSERT_EQ(store->pendingCount(), 1);
        const auto op = store->outbox().first();
        EXPECT_EQ(op->status, OutboxStatus::Failed);
        EXPECT_EQ(op->error, QStringLiteral("Refused"));
        EXPECT_EQ(store->readBytes(*op), QByteArray("JPEG"));
        EXPECT_TRUE(setAsideFiles(root()).isEmpty());
    }
    // Compared after the store is closed, so neither loading nor closing an unchanged store may
    // reformat the file.
    EXPECT_EQ(readFile(root() + QStringLiteral("/state.json")), previous) << "loading writes nothing";
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/blobs/d1-0190a1b2-0000-7000-8000-000000000002")));

    // A change goes to the journal; the next start finds both.
    run(open()->markFailed(QStringLiteral("0190a1b2-0000-7000-8000-000000000001"), QStringLiteral("Again")));
    // The new reason must win over "Refused" from the old file, whichever of the two files it is
    // stored in by now.
    auto store = open();
    EXPECT_EQ(store->outbox().first()->error, QStringLiteral("Again"));
    // The operation is still listed once, so recording its failure neither removed it nor added a
    // second entry.
    EXPECT_EQ(json::parseObject(readFile(root() + QStringLiteral("/state.json"))).at("outbox").as_array().size(), 1u)
        << "state.json is the same readable format";
}
