// The outbox sender against the local API server when the app is killed
// while it sends: every queued dive and photo arrives once, and a restart
// leaves nothing behind in the account directory.

#include "api/json.h"
#include "support/local_server.h"

#include "offline/file_store.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace bj = boost::json;

namespace {

// What a kill does to the running code: nothing after it happens. It is no
// std::exception, so nothing on the way mistakes it for a failure to report.
struct Killed
{
};

// A file store that dies at its N-th step to the disk (counted over every
// store made with the same counter) and writes nothing more after that.
class KillableStore : public FileOfflineStore
{
public:
    struct Counter
    {
        int steps = 0;
        int dieAt = 0; // 0: never
        bool dead = false;
    };

    KillableStore(QString root, Counter &counter)
        : FileOfflineStore(std::move(root))
        , m_counter(counter)
    { }

protected:
    void beforeDiskStep(DiskStep) override
    {
        if (m_counter.dead)
            throw Killed();
        if (m_counter.dieAt > 0 && ++m_counter.steps == m_counter.dieAt) {
            m_counter.dead = true;
            throw Killed();
        }
    }

private:
    Counter &m_counter;
};

bj::object jsonOf(const QByteArray &text)
{
    return bj::parse(std::string_view(text.constData(), size_t(text.size()))).as_object();
}

} // namespace

class OutboxKillTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        restart(QStringLiteral("first"));
    }

    QString base(const QString &name) const { return m_dir.filePath(QStringLiteral("offline-") + name); }

    // A new engine and client on the account directory under base(name), as
    // a new start of the app finds it.
    void restart(const QString &name)
    {
        api.reset();
        offline = std::make_unique<OfflineEngine>();
        offline->setOfflineBase(base(name));
        offline->setFileStoreMaker(
            [this](const QString &root) { return std::make_shared<KillableStore>(root, m_counter); });
        api = std::make_unique<TestApi>(*offline, mediaCache.get());
        token = *signIn().accessToken;
        m_counter = {};
        run(offline->attachFileStore(offline->accountKey().value_or(QStringLiteral("acct"))));
        m_root = dynamic_cast<FileOfflineStore &>(offline->store()).root();
    }

    // Runs a call that a kill may cut short; tells whether the process "died".
    template <typename T> bool killable(QCoro::Task<T> task)
    {
        try {
            run(std::move(task));
        } catch (const Killed &) {
            return true;
        } catch (const std::exception &e) {
            if (m_counter.dead)
                return true;
            ADD_FAILURE() << "a call failed without a kill: " << e.what();
        }
        return m_counter.dead;
    }

    // Lists (which flushes) until the outbox is empty.
    void sendEverything()
    {
        for (int round = 0; round < 6 && offline->pendingCount() > 0; ++round)
            run(api->listDives(token));
        ASSERT_EQ(offline->pendingCount(), 0);
    }

    std::vector<std::string> linkedMedia(const QString &diveId)
    {
        const auto response = run(api->authedGet(api->endpoint(QStringLiteral("/dives/") + diveId), token));
        std::vector<std::string> ids;
        if (response.status != 200)
            return ids;
        const bj::object dive = jsonOf(response.body);
        for (const bj::value &id : dive.at("media_ids").as_array())
            ids.emplace_back(id.as_string());
        return ids;
    }

    bool knownToServer(const QString &diveId)
    {
        return run(api->authedGet(api->endpoint(QStringLiteral("/dives/") + diveId), token)).status == 200;
    }

    qint64 libraryTotal()
    {
        const auto response = run(api->authedGet(api->endpoint(QStringLiteral("/me/media")), token));
        return jsonOf(response.body).at("total").as_int64();
    }

    // Every file of the account directory, blobs included, by relative path.
    QStringList filesLeft() const
    {
        QStringList files;
        const QDir root(m_root);
        for (const QString &name : root.entryList(QDir::Files | QDir::Hidden))
            files.append(name);
        const QDir blobs(m_root + QStringLiteral("/blobs"));
        for (const QString &name : blobs.entryList(QDir::Files | QDir::Hidden))
            files.append(QStringLiteral("blobs/") + name);
        return files;
    }

    QStringList namedBlobs() const
    {
        QStringList names;
        for (const auto &op : offline->store().outbox()) {
            if (op->fileName)
                names.append(QStringLiteral("blobs/") + *op->fileName);
        }
        return names;
    }

    KillableStore::Counter m_counter;
    QString m_root;
};

TEST_F(OutboxKillTest, AKillAtEveryWriteOfAFlushLeavesEachPhotoOnceOnItsDive)
{
    bool survived = false;
    for (int n = 1; n < 60 && !survived; ++n) {
        const QString name = QStringLiteral("kill-%1").arg(n);
        restart(name);
        DiveDraft draft;
        draft.startedAt = QDateTime::fromSecsSinceEpoch(1'600'000'000 + qint64(n) * 86400, Qt::UTC);
        draft.durationS = 2700;
        const QString diveId = run(offline->queueCreate(draft)).id;
        for (int photo = 0; photo < 3; ++photo) {
            const QByteArray bytes = QByteArray("photo ") + QByteArray::number(n * 10 + photo);
            run(offline->queueMedia(bytes, QStringLiteral("image/jpeg"), diveId, QStringLiteral("p.jpg")));
        }

        m_counter.dieAt = n;
        survived = !killable(api->listDives(token));
        restart(name);
        sendEverything();
        restart(name); // the start after the flush sweeps what the flush left

        EXPECT_EQ(linkedMedia(diveId).size(), 3u) << "killed at write " << n;
        EXPECT_EQ(offline->pendingCount(), 0) << n;
        EXPECT_EQ(filesLeft(), QStringList({"state.journal", "state.json"})) << n;
    }
    EXPECT_TRUE(survived) << "the last round should have run through without a kill";
}

TEST_F(OutboxKillTest, AnOperationHoldingAMediaIdOnlyAttachesIt)
{
    DiveDraft draft;
    draft.startedAt = QDateTime::fromSecsSinceEpoch(1'650'000'000, Qt::UTC);
    const QString diveId = run(api->createDive(token, draft)).id;
    ASSERT_FALSE(offline->isPending(diveId));

    // The upload answered and its id was stored; then the app stopped.
    const QString mediaId = run(api->uploadMediaBytes(token, "JPEG", QStringLiteral("image/jpeg"), "a.jpg"));
    const auto op = run(offline->store().enqueue(diveId, OutboxKind::UploadMedia,
        json::parseObject(R"({"filename":"a.jpg","content_type":"image/jpeg"})"), QByteArray("JPEG")));
    run(offline->recordMediaId(op->id, mediaId));
    const QString blob = m_root + QStringLiteral("/blobs/") + *op->fileName;
    ASSERT_TRUE(QFile::exists(blob));
    restart(QStringLiteral("first"));
    ASSERT_EQ(offline->store().outbox().first()->mediaId, mediaId) << "the id is on disk";

    server->clearLog();
    sendEverything();
    EXPECT_TRUE(server->requests("POST", "/media/upload").empty()) << "the bytes are not sent again";
    EXPECT_EQ(server->requests("POST", "/media/" + mediaId.toStdString() + "/attach").size(), 1u);
    EXPECT_EQ(linkedMedia(diveId), std::vector<std::string>({mediaId.toStdString()}));
    EXPECT_FALSE(QFile::exists(blob)) << "the blob goes with its operation";

    // The server answers a repeated attach of the same id as the first, with one link.
    const HttpResponse again = run(api->authedPost(api->endpoint(QStringLiteral("/media/") + mediaId + "/attach"),
        token, R"({"entity_type":"dive","entity_id":")" + diveId.toUtf8() + R"(","role":"gallery"})"));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(jsonOf(again.body).at("media_id"), mediaId.toStdString().c_str());
    EXPECT_EQ(linkedMedia(diveId).size(), 1u);
}

TEST_F(OutboxKillTest, SeededFaultRunWithRestartsEndsWithExactlyWhatTheDiverMade)
{
    std::mt19937 random(20241214);
    const QDateTime start = QDateTime::fromString(QStringLiteral("2022-01-01T08:00:00.000Z"), Qt::ISODate);
    const qint64 libraryBefore = libraryTotal();

    struct Made
    {
        int photos = 0; // completed calls
        int maybePhotos = 0; // calls a kill cut short: they may or may not have been stored
    };
    std::map<QString, Made> dives;
    QStringList ids;
    int kills = 0;

    auto fault = [&random]() {
        static const char *const paths[][2]
            = {{"POST", "/dives"}, {"POST", "/media/upload"}, {"POST", "/media/*"}, {"GET", "/dives"}};
        const auto &route = paths[random() % 4];
        localapi::ScriptedAnswer a;
        a.method = route[0];
        a.path = route[1];
        a.times = 1 + int(random() % 2);
        switch (random() % 4) {
        case 0:
            a.status = 503;
            break;
        case 1:
            a.status = 429;
            a.headers = {{"Retry-After", "1"}};
            break;
        case 2:
            a.drop = true;
            break;
        default:
            a.delay = std::chrono::milliseconds(5);
            break;
        }
        return a;
    };

    for (int step = 0; step < 60; ++step) {
        if (random() % 3 == 0)
            server->script(fault());
        // Now and then the app is killed at one of the next few writes.
        if (random() % 4 == 0) {
            m_counter.steps = 0;
            m_counter.dieAt = 1 + int(random() % 4);
        }
        const unsigned action = ids.isEmpty() ? 0 : random() % 4;
        bool killed = false;
        if (action == 0) {
            DiveDraft draft;
            draft.id = QStringLiteral("dive-%1").arg(step);
            draft.startedAt = start.addDays(step);
            draft.durationS = 3000;
            killed = killable(api->createDive(token, draft));
            ids.append(*draft.id);
            dives[*draft.id];
        } else if (action == 3) {
            killed = killable(api->listDives(token));
        } else {
            const QString id = ids[qsizetype(random() % ids.size())];
            const QByteArray bytes = QByteArray("photo ") + QByteArray::number(step);
            killed = killable(api->uploadDiveMedia(token, bytes, QStringLiteral("image/jpeg"), id, "p.jpg"));
            ++(killed ? dives[id].maybePhotos : dives[id].photos);
        }
        if (killed) {
            ++kills;
            restart(QStringLiteral("first"));
            // A create cut short before it was stored was never made: the
            // diver saw no dive.
            const QString last = ids.last();
            if (action == 0 && !offline->isPending(last) && !knownToServer(last)) {
                ids.removeLast();
                dives.erase(last);
            }
            EXPECT_EQ(filesLeft().filter(QStringLiteral("state.json.")), QStringList()) << step;
            QStringList left = filesLeft().filter(QStringLiteral("blobs/"));
            QStringList named = namedBlobs();
            left.sort();
            named.sort();
            EXPECT_EQ(left, named) << "no blob without an operation, no operation without its blob, step " << step;
        } else if (random() % 6 == 0) {
            restart(QStringLiteral("first"));
        }
        m_counter.dieAt = 0;
    }
    ASSERT_GT(kills, 5) << "the run should kill the app several times";

    server->clearScripts();
    sendEverything();
    restart(QStringLiteral("first"));

    std::set<QString> onServer;
    for (const DiveListItem &dive : run(api->listDives(token, 500)).items)
        onServer.insert(dive.id);
    size_t linked = 0;
    for (const auto &[id, made] : dives) {
        if (!onServer.count(id)) {
            ADD_FAILURE() << "a dive the diver made is missing: " << id.toStdString();
            continue;
        }
        const size_t photos = linkedMedia(id).size();
        linked += photos;
        EXPECT_GE(photos, size_t(made.photos)) << id.toStdString();
        EXPECT_LE(photos, size_t(made.photos + made.maybePhotos)) << "a photo twice on " << id.toStdString();
    }
    for (const QString &id : onServer)
        EXPECT_TRUE(dives.count(id)) << "a dive nobody made: " << id.toStdString();
    // An upload whose answer a kill cut off before its id was stored leaves
    // one unattached file at most; nothing else does.
    EXPECT_LE(libraryTotal() - libraryBefore - qint64(linked), kills);
    EXPECT_EQ(filesLeft(), QStringList({"state.journal", "state.json"}));
}
