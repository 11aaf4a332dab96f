// The media calls against the local API server: reading the library and the
// media of records, completing attached items, links, deletion with its cache
// eviction, exports and the thumbnails of other records.

#include "api/api_exception.h"
#include "api/certification_media.h"
#include "api/json.h"
#include "api/media_records.h"
#include "api/milestone_unlocks.h"
#include "api/video_file_cache.h"
#include "crypto.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <QCoro/QCoroTimer>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Builds one scripted answer field by field and leaves the other fields at their defaults. With
// times at 1 it serves a single request, after which the server answers by its own rules again.
localapi::ScriptedAnswer answer(
    std::string method, std::string path, int status, std::string body = "{}", int times = 1)
{
    localapi::ScriptedAnswer a;
    a.method = std::move(method);
    a.path = std::move(path);
    a.status = status;
    a.body = std::move(body);
    a.times = times;
    return a;
}

// Gives the variant a logged request asked for, or an empty string if its query names none.
QString variantOf(const localapi::LoggedRequest &request)
{
    return QUrlQuery(QString::fromStdString(request.query)).queryItemValue(QStringLiteral("variant"));
}

} // namespace

class MediaCallsTest : public SignedInServerTest
{
protected:
    std::string userId() { return server->userId(demoEmail); }

    // Puts the item straight into the server's store, so no upload call has to work for these
    // tests to run.
    QString addMedia(const std::string &type, const std::string &bytes)
    {
        return QString::fromStdString(server->addMedia(userId(), type, bytes));
    }
    // Tests compare downloaded bytes with avatarPng(40, 0x2266AA), so the size and colour here
    // have to change together with those places.
    QString addImage() { return addMedia("image/png", localapi::avatarPng(40, 0x2266AA)); }
    // These bytes are not a playable video. The content type is what makes the client treat the
    // item as one.
    QString addVideo() { return addMedia("video/mp4", std::string(4096, 'v')); }

    // Takes the media id first, while api->attachMedia takes the entity first. The link is a real
    // request and lands in the server's log, so tests that count requests clear the log after
    // calling this.
    void attach(const QString &mediaId, const QString &type, const QString &entity, int order = 0)
    {
        run(api->attachMedia(token, entity, type, mediaId, QStringLiteral("gallery"), order));
    }
};

// ---- Reading ----

TEST_F(MediaCallsTest, LibraryReadingIsStrict)
{
    // Missing or null items make an empty list, and entries that are not objects are skipped: of
    // 1, "x", null and {"id":"a"} one remains. An object without an id, or a field of the wrong
    // type, fails the whole answer.
    const struct
    {
        const char *body;
        int items; // -1: the call fails to read the answer
    } cases[] = {
        {R"({})", 0},
        {R"({"items":null,"total":0})", 0},
        {R"({"items":[1,"x",null,{"id":"a"}],"total":4})", 1},
        {R"({"items":[{"title":"no id"}]})", -1},
        {R"({"items":[{"id":"a","byte_size":"12"}]})", -1},
        {R"({"items":[{"id":"a","title":7}]})", -1},
        {R"({"items":[],"total":"many"})", -1},
    };
    for (const auto &c : cases) {
        server->script(answer("GET", "/me/media", 200, c.body));
        if (c.items < 0) {
            EXPECT_THROW(run(api->listLibraryMedia(token, 50)), json::JsonTypeError) << c.body;
        } else {
            EXPECT_EQ(run(api->listLibraryMedia(token, 50)).items.size(), c.items) << c.body;
        }
    }
    server->script(answer("GET", "/me/media", 500));
    // A refused request gives the fixed text without the status, unlike an unreadable answer,
    // which throws JsonTypeError.
    EXPECT_EQ(failureTextWithoutStatus(api->listLibraryMedia(token, 50)), UiCopy::t("errMediaLoad"));
}

TEST_F(MediaCallsTest, TheLibraryDescribesEachItem)
{
    const QString image = addImage();
    const QString video = addVideo();
    // Cleared so that the library request below is the only one of its kind in the log.
    server->clearLog();
    const LogbookMediaList list = run(api->listLibraryMedia(token, 2));
    const auto requests = server->requests("GET", "/me/media");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "limit=2&offset=0");
    ASSERT_EQ(list.items.size(), 2);
    // The result is dereferenced without a check, so the id must be in the list. It also returns a
    // copy, not a reference into the list.
    const auto find = [&](const QString &id) {
        return *std::find_if(list.items.begin(), list.items.end(), [&](const LogbookMedia &m) { return m.id == id; });
    };
    const LogbookMedia photo = find(image);
    EXPECT_TRUE(photo.isImage());
    EXPECT_EQ(photo.widthPx, 40);
    EXPECT_EQ(photo.heightPx, 40);
    // The size is that of the stored file, so it is compared with the same generated picture that
    // addImage() stores.
    EXPECT_EQ(photo.byteSize, qint64(localapi::avatarPng(40, 0x2266AA).size()));
    EXPECT_EQ(photo.scanStatus, QStringLiteral("clean"));
    // No title was set, so the word comes from the content type.
    EXPECT_EQ(photo.displayTitle(), QStringLiteral("Foto"));
    EXPECT_TRUE(photo.createdAt.has_value());
    const LogbookMedia clip = find(video);
    EXPECT_TRUE(clip.isVideo());
    // An unknown width is nullopt and not 0.
    EXPECT_EQ(clip.widthPx, std::nullopt);
    EXPECT_EQ(clip.displayTitle(), QStringLiteral("Video"));
}

TEST(LogbookMedia, DisplayTitle)
{
    // Blanks around a title are cut off, and a title that is null, empty or blank falls back to a
    // word. That word is "Video" for video types and "Foto" for the rest, PDF included.
    const struct
    {
        std::optional<QString> title;
        const char *type;
        const char *shown;
    } cases[] = {
        {QStringLiteral("  \t "), "video/mp4", "Video"},
        {std::nullopt, "image/jpeg", "Foto"},
        {std::nullopt, "application/pdf", "Foto"},
        {QString(), "video/quicktime", "Video"},
        {QStringLiteral("  Manta at the cleaning station "), "image/jpeg", "Manta at the cleaning station"},
    };
    for (const auto &c : cases) {
        LogbookMedia media;
        media.title = c.title;
        media.contentType = QString::fromUtf8(c.type);
        EXPECT_EQ(media.displayTitle(), QString::fromUtf8(c.shown)) << c.type;
    }
}

TEST(MediaExportState, ReadsJobsAndParts)
{
    // The lists hold a string and a number among the objects; both are dropped, which leaves two
    // jobs and one part. Numbers may be written as fractions or with an exponent: 1500000.7 bytes
    // is read as 1500000.
    const auto state = MediaExportState::fromJson(json::parseObject(
        R"({"items":[{"id":"j2","status":"running","parts":[]},"skipped",)"
        R"({"id":"j1","status":"ready","file_count":3,"total_bytes":1.5e6,)"
        R"("parts":[{"name":"a.zip","bytes":1500000.7,"files":3,"url":"https://x.test/a.zip"},7]}]})"));
    ASSERT_EQ(state.jobs.size(), 2);
    // latest() is the first job in the list, here the running j2. It would not be active if j1,
    // which is ready, had been picked.
    EXPECT_TRUE(state.latest()->active());
    EXPECT_EQ(state.jobs[1].status, QStringLiteral("ready"));
    EXPECT_FALSE(state.jobs[1].active());
    ASSERT_EQ(state.jobs[1].parts.size(), 1);
    EXPECT_EQ(state.jobs[1].parts[0],
        (MediaExportPart{QStringLiteral("a.zip"), 1500000, 3, QStringLiteral("https://x.test/a.zip")}));
    // A job read from an empty object gets the status "none", while a state without jobs has no
    // latest job at all.
    EXPECT_EQ(MediaExportJobView::fromJson(json::parseObject("{}")).status, QStringLiteral("none"));
    EXPECT_FALSE(MediaExportState::fromJson(json::parseObject("{}")).latest().has_value());
    // Missing fields are tolerated, wrong types are not: a numeric id and a file count given as
    // text both throw.
    EXPECT_THROW(MediaExportJobView::fromJson(json::parseObject(R"({"id":5})")), json::JsonTypeError);
    EXPECT_THROW(MediaExportJobView::fromJson(json::parseObject(R"({"file_count":"3"})")), json::JsonTypeError);
}

// ---- The media of records ----

TEST_F(MediaCallsTest, AnImageWithoutACardAddressShowsItsOriginalFromBytes)
{
    const QString id = addImage();
    attach(id, QStringLiteral("site"), QStringLiteral("site-1"));
    server->clearLog();
    // Scripted for one request, so asking for the card's address fails and the following request
    // for the original's address reaches the real answer.
    server->script(answer("GET", "/media/" + id.toStdString() + "/url", 404));
    const QList<DiveMediaItem> items
        = run(api->listEntityMedia(token, QStringLiteral("site-1"), QStringLiteral("site")));
    ASSERT_EQ(items.size(), 1);
    const QString original = QStringLiteral("/media/%1/content?variant=original").arg(id);
    EXPECT_EQ(items[0].originalUrl, original);
    // The failed address request leaves the url from the media list untouched, so it still names
    // the card.
    EXPECT_EQ(items[0].url, QStringLiteral("/media/%1/content?variant=card").arg(id)) << "the listed address stays";
    EXPECT_EQ(items[0].bytes, QByteArray::fromStdString(localapi::avatarPng(40, 0x2266AA)));
    const auto urls = server->requests("GET", "/media/" + id.toStdString() + "/url");
    // The order matters: the card's address is asked for first, the original's second.
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(variantOf(urls[0]), QStringLiteral("card"));
    EXPECT_EQ(variantOf(urls[1]), QStringLiteral("original"));
    const auto content = server->requests("GET", "/media/" + id.toStdString() + "/content");
    // One download is made and it asks for the card, even though the address of the original is
    // known by then.
    ASSERT_EQ(content.size(), 1u);
    EXPECT_EQ(variantOf(content[0]), QStringLiteral("card"));
}

TEST_F(MediaCallsTest, AVideoGetsOneAddressAndNoBytes)
{
    const QString id = addVideo();
    attach(id, QStringLiteral("site"), QStringLiteral("site-1"));
    server->clearLog();
    const QList<DiveMediaItem> items
        = run(api->listEntityMedia(token, QStringLiteral("site-1"), QStringLiteral("site")));
    ASSERT_EQ(items.size(), 1);
    const QString original = QStringLiteral("/media/%1/content?variant=original").arg(id);
    // For a video both addresses are the original's, so a single address request is enough and
    // nothing is asked for a card.
    EXPECT_EQ(items[0].url, original);
    EXPECT_EQ(items[0].originalUrl, original);
    EXPECT_FALSE(items[0].bytes.has_value());
    const auto urls = server->requests("GET", "/media/" + id.toStdString() + "/url");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(variantOf(urls[0]), QStringLiteral("original"));
    // The video's content must not be downloaded just to list it.
    EXPECT_TRUE(server->requests("GET", "/media/" + id.toStdString() + "/content").empty());
}

TEST_F(MediaCallsTest, OneFailingItemLeavesTheOthersComplete)
{
    const QString first = addImage(), broken = addImage(), last = addImage();
    attach(first, QStringLiteral("dive_sighting"), QStringLiteral("s1"), 0);
    attach(broken, QStringLiteral("dive_sighting"), QStringLiteral("s1"), 1);
    attach(last, QStringLiteral("dive_sighting"), QStringLiteral("s1"), 2);
    // With drop set the connection breaks instead of giving a status, so the client meets a
    // network error in the middle of completing the list.
    localapi::ScriptedAnswer drop;
    drop.path = "/media/" + broken.toStdString() + "/url";
    drop.drop = true;
    server->script(drop);
    const QList<DiveMediaItem> items
        = run(api->listEntityMedia(token, QStringLiteral("s1"), QStringLiteral("dive_sighting")));
    ASSERT_EQ(items.size(), 3);
    // The items keep the order of their links, and the broken one keeps its place between the
    // other two.
    EXPECT_EQ(items[0].id, first);
    EXPECT_EQ(items[1].id, broken);
    EXPECT_EQ(items[2].id, last);
    EXPECT_TRUE(items[0].bytes.has_value());
    EXPECT_FALSE(items[1].bytes.has_value()) << "left as it was read";
    // The original's address may be missing or filled, but not present and empty, which would look
    // like a usable address.
    EXPECT_FALSE(items[1].originalUrl.has_value() && items[1].originalUrl->isEmpty());
    EXPECT_TRUE(items[2].bytes.has_value());
}

TEST_F(MediaCallsTest, EntityListsAskByTypeAndIdAndFailInWords)
{
    server->clearLog();
    EXPECT_TRUE(run(api->listDiveMedia(token, QStringLiteral("d 1"))).isEmpty());
    const auto requests = server->requests("GET", "/media");
    ASSERT_EQ(requests.size(), 1u);
    // The space in the id must arrive as %20. Left raw, it would break the request line.
    EXPECT_EQ(requests[0].query, "entity_type=dive&entity_id=d%201");
    server->script(answer("GET", "/media", 200, R"({"items":[]})"));
    EXPECT_TRUE(run(api->listDiveMedia(token, QStringLiteral("d1"))).isEmpty()) << "not a list: none";
    server->script(answer("GET", "/media", 503));
    // A refusal is reported, whereas a 200 of the wrong shape above just meant no media.
    EXPECT_EQ(failureTextWithoutStatus(api->listDiveMedia(token, QStringLiteral("d1"))), UiCopy::t("errMediaLoad"));
}

// ---- Links, renaming and deletion ----

TEST_F(MediaCallsTest, LinkRenameAndUnlink)
{
    const QString id = addImage();
    // The certification is written straight into the database, so the link has a record to belong
    // to.
    server->exec("INSERT INTO certifications(id, owner_id, agency, created_at) VALUES ('c1', '"
        + server->userId(demoEmail) + "', 'PADI', 0)");
    run(api->attachMedia(token, QStringLiteral("c1"), QStringLiteral("certification"), id, QStringLiteral("front"), 3));
    // Checks what was really sent: a role and a sort order other than the usual "gallery" and 0
    // show that both arguments are passed on.
    const auto sent = jsonBodyOf(server->requests("POST", "/media/" + id.toStdString() + "/attach").back());
    EXPECT_EQ(sent.at("role").as_string(), "front");
    EXPECT_EQ(sent.at("sort_order").as_int64(), 3);
    EXPECT_EQ(sent.at("entity_type").as_string(), "certification");
    EXPECT_EQ(run(api->listEntityMedia(token, QStringLiteral("c1"), QStringLiteral("certification"))).size(), 1);

    const LogbookMedia renamed = run(api->patchLibraryMedia(token, id, QStringLiteral("Front of my card")));
    EXPECT_EQ(renamed.displayTitle(), QStringLiteral("Front of my card"));

    run(api->detachMedia(token, QStringLiteral("c1"), QStringLiteral("certification"), id));
    EXPECT_TRUE(run(api->listEntityMedia(token, QStringLiteral("c1"), QStringLiteral("certification"))).isEmpty());
    // Two items, because the account's library already held one before this test added its image.
    EXPECT_EQ(run(api->listLibraryMedia(token, 10)).items.size(), 2) << "the item stays in the library";
    // The link is gone by now, so removing it a second time is refused.
    EXPECT_EQ(
        failureTextWithoutStatus(api->detachMedia(token, QStringLiteral("c1"), QStringLiteral("certification"), id)),
        UiCopy::t("errMediaUnlink"));
    EXPECT_EQ(failureTextWithoutStatus(api->attachMedia(token, QStringLiteral("d-none"), QStringLiteral("dive"), id)),
        UiCopy::t("errMediaLink"));
    EXPECT_EQ(failureTextWithoutStatus(api->patchLibraryMedia(token, QStringLiteral("missing"), QStringLiteral("x"))),
        UiCopy::t("errMediaEdit"));
}

TEST_F(MediaCallsTest, ALinkHandsItsMilestonesOn)
{
    const QString id = addImage();
    // The address of this variable is the key under which the handler is set, and the same address
    // is needed to clear it.
    int owner = 0;
    QList<MilestoneUnlock> received;
    // The handler writes to received by reference, so it must be cleared before that list goes out
    // of scope.
    setMilestoneUnlockHandler(&owner, [&](const QList<MilestoneUnlock> &unlocks) { received += unlocks; });
    server->script(answer("POST", "/media/" + id.toStdString() + "/attach", 201,
        R"({"newly_unlocked":[{"code":"first_photo","unlocked_at":"2024-05-01T08:00:00Z"}]})"));
    run(api->attachMedia(token, QStringLiteral("s1"), QStringLiteral("site"), id));
    // The link counts as made although the body cannot be read. The call must not throw, and it
    // hands no milestones on.
    server->script(answer("POST", "/media/" + id.toStdString() + "/attach", 200, "not json"));
    run(api->attachMedia(token, QStringLiteral("s1"), QStringLiteral("site"), id));
    // Cleared before the ASSERT, which leaves the test at once when it fails and would otherwise
    // leave the handler set.
    clearMilestoneUnlockHandler(&owner);
    // One unlock from two links: the unreadable answer added nothing.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].code, QStringLiteral("first_photo"));
}

class MediaDeleteTest : public MediaCallsTest
{
protected:
    // The file name depends on the account key as well as the id, so this finds the file of the
    // account that is set at the time of the call.
    QString videoFile(const QString &id) const
    {
        return videoFileCache().directory() + QLatin1Char('/')
            + VideoFileCache::baseNameFor(videoFileCache().accountKey(), id) + QStringLiteral(".mp4");
    }

    // Fills the byte cache through real downloads and puts a made-up video file where the video
    // cache would keep its own. An ASSERT that fails here leaves just this helper, so a test
    // should check the result itself.
    void cacheEverything(const QString &id)
    {
        for (const char *variant : {"thumb", "card", "hero"})
            ASSERT_TRUE(run(api->getMediaBytes(token, id, QString::fromUtf8(variant))).has_value());
        ASSERT_TRUE(QDir().mkpath(videoFileCache().directory()));
        // The file is closed when this object goes out of scope, and the bytes are on disk by the
        // time the helper returns.
        QFile video(videoFile(id));
        ASSERT_TRUE(video.open(QIODevice::WriteOnly));
        video.write("mp4 bytes");
    }

    // True when the three variants are in memory. It says nothing about disk files or the video.
    bool cached(const QString &id) const
    {
        for (const char *variant : {"thumb", "card", "hero"}) {
            if (!mediaCache->inMemory(id, QString::fromUtf8(variant)))
                return false;
        }
        return true;
    }
};

TEST_F(MediaDeleteTest, ADeletedItemLeavesEveryCache)
{
    const QString id = addImage();
    cacheEverything(id);
    ASSERT_TRUE(cached(id));
    run(api->deleteMedia(token, id));
    for (const char *variant : {"thumb", "card", "hero"})
        EXPECT_FALSE(mediaCache->inMemory(id, QString::fromUtf8(variant))) << variant;
    // The video goes without the delete waiting for it.
    for (int i = 0; i < 100 && QFile::exists(videoFile(id)); ++i)
        run(QCoro::sleepFor(10ms));
    // The loop above gives the removal up to 100 * 10 ms, about one second, and ends as soon as
    // the file is gone.
    EXPECT_FALSE(QFile::exists(videoFile(id)));
    // With the caches empty this has to ask the server, where the item no longer exists, and the
    // answer is nullopt rather than an error.
    EXPECT_FALSE(run(api->getMediaBytes(token, id, QStringLiteral("thumb"))).has_value()) << "gone on the server";
}

TEST_F(MediaDeleteTest, ARefusedDeleteEvictsNothing)
{
    const QString id = addImage();
    cacheEverything(id);
    // The scripted refusal leaves the item on the server, so dropping the cached copies would just
    // force new downloads.
    server->script(answer("DELETE", "/media/" + id.toStdString(), 404));
    EXPECT_EQ(failureTextWithoutStatus(api->deleteMedia(token, id)), UiCopy::t("errMediaDelete"));
    EXPECT_TRUE(cached(id));
    EXPECT_TRUE(QFile::exists(videoFile(id)));
    // The refused delete leaves this file in place, so the test removes what it created.
    QFile::remove(videoFile(id));
}

// ---- Exports and usage ----

TEST_F(MediaCallsTest, OneMediaExportAtATime)
{
    addImage();
    // No job yet, so latest() is empty and must not be dereferenced.
    EXPECT_FALSE(run(api->listMediaExports(token)).latest().has_value());
    const MediaExportJobView job = run(api->startMediaExport(token));
    EXPECT_TRUE(job.active()) << job.status.toStdString();
    // The request carries an empty JSON object, not an empty body.
    EXPECT_EQ(jsonBodyOf(server->requests("POST", "/me/exports/media").back()), boost::json::object());
    // The first job is still active, so the server refuses a second one with 409, for which the
    // client has a text of its own.
    const ApiException busy = failureOf(api->startMediaExport(token));
    EXPECT_EQ(busy.message(), UiCopy::t("mediaExportBusy"));
    EXPECT_EQ(busy.status(), 409);
    EXPECT_TRUE(run(api->listMediaExports(token)).latest()->active());

    server->script(answer("GET", "/me/exports/media", 502));
    const ApiException failed = failureOf(api->listMediaExports(token));
    // Export refusals keep their status next to the text, unlike the other media calls tested
    // above.
    EXPECT_EQ(failed.message(), UiCopy::t("mediaExportFailed"));
    EXPECT_EQ(failed.status(), 502);
    server->script(answer("POST", "/me/exports/media", 500));
    // The real server would answer 409 here because of the running job; the 500 shows that the
    // scripted status is passed through.
    EXPECT_EQ(failureOf(api->startMediaExport(token)).status(), 500);
}

TEST_F(MediaCallsTest, ExclusiveMediaOfARefusedAskIsNothing)
{
    server->script(answer("GET", "/dives/d1/exclusive-media", 500));
    // A refusal is not thrown here: the caller gets a usage of zero items and zero bytes.
    const DiveMediaUsage usage = run(api->diveExclusiveMedia(token, QStringLiteral("d1")));
    EXPECT_EQ(usage.count, 0);
    EXPECT_EQ(usage.bytes, 0);
}

// ---- Thumbnails of other records ----

TEST_F(MediaCallsTest, CertificationMediaGetTheirThumbnails)
{
    const QString image = addImage();
    const QString video = addVideo();
    // Four cases in one list: bytes already held, an image to load, a video, and an id the server
    // does not know.
    const QList<CertificationMedia> items{
        CertificationMedia(QStringLiteral("kept"), QStringLiteral("image/jpeg"), QStringLiteral("Back"),
            QStringLiteral("back"), QByteArray("held")),
        CertificationMedia(image, QStringLiteral("image/png"), std::nullopt, QStringLiteral("front")),
        CertificationMedia(video, QStringLiteral("video/mp4"), std::nullopt, QStringLiteral("gallery")),
        CertificationMedia(QStringLiteral("missing"), QStringLiteral("image/png"), std::nullopt, QStringLiteral("x")),
    };
    server->clearLog();
    const QList<CertificationMedia> done = run(api->hydrateMediaList(token, items));
    // Nothing is left out, so the results can be matched to the items by position.
    ASSERT_EQ(done.size(), 4);
    // An item that already has its bytes comes back unchanged in every compared field.
    EXPECT_EQ(done[0], items[0]);
    EXPECT_EQ(done[1].bytes, QByteArray::fromStdString(localapi::avatarPng(40, 0x2266AA)));
    EXPECT_EQ(done[1].role, QStringLiteral("front"));
    EXPECT_FALSE(done[2].bytes.has_value());
    // An unknown id leaves its item without bytes and does not fail the rest of the list.
    EXPECT_FALSE(done[3].bytes.has_value());
    // The video and the item with held bytes are settled without a download.
    EXPECT_TRUE(server->requests("GET", "/media/" + video.toStdString() + "/content").empty());
    EXPECT_TRUE(server->requests("GET", "/media/kept/content").empty());
}

TEST_F(MediaCallsTest, TheDemoAvatarHasAThumbnailOfItsOwnSize)
{
    const auto avatar = run(api->getProfile(token)).avatarMediaId;
    ASSERT_TRUE(avatar.has_value());
    // The avatar may have been loaded before, so memory and disk are emptied to make both variants
    // come from the server.
    mediaCache->clear();
    const auto thumb = run(api->getMediaBytes(token, *avatar, QStringLiteral("thumb")));
    const auto card = run(api->getMediaBytes(token, *avatar, QStringLiteral("card")));
    // The thumb is a picture of 48 pixels and the card one of 96, so mixing up the two variants in
    // a key or a request would show here.
    EXPECT_EQ(thumb, QByteArray::fromStdString(localapi::avatarPng(48, 0x14B8A6)));
    EXPECT_EQ(card, QByteArray::fromStdString(localapi::avatarPng(96, 0x14B8A6)));
}
