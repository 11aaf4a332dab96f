// The media uploads against the local API server: the texts of refused
// uploads, the signed video upload with its streamed body and progress, the
// link and title of an uploaded item, and dive media sent by the outbox.

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/json.h"
#include "api/media_records.h"
#include "api/upload_status.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <QSet>

#include <gtest/gtest.h>

namespace bj = boost::json;

namespace {

// Builds the answer a test hands to server->script(), so that one route replies with a chosen
// status, body and headers. The test then runs an api call and reads the outcome from the failure,
// the request log and the library. The defaults give an empty JSON object and no extra headers,
// enough where only the status matters.
localapi::ScriptedAnswer uploadAnswer(std::string method, std::string path, int status, std::string body = "{}",
    std::vector<std::pair<std::string, std::string>> headers = {})
{
    localapi::ScriptedAnswer a;
    a.method = std::move(method);
    a.path = std::move(path);
    a.status = status;
    a.body = std::move(body);
    a.headers = std::move(headers);
    return a;
}

// The letters run from 'a' to 'w' and repeat every 23 bytes. Slices of 1 MiB do not line up with
// that period (1048576 % 23 is 6, so the second slice starts at 'g'), and a slice sent twice or
// out of order changes the comparison.
QByteArray videoBytes(qint64 size)
{
    // The memory may start uninitialized because the loop writes every index before the array is
    // returned.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

} // namespace

class MediaUploadTest : public SignedInServerTest
{
protected:
    // Creates the dive through the api, which sends requests of its own. Tests that expect an
    // empty log clear it after this call, and tests that script an outage do so afterwards too.
    QString newDive()
    {
        DiveDraft draft;
        draft.startedAt = QDateTime::fromString(QStringLiteral("2024-05-01T09:00:00.000Z"), Qt::ISODateWithMs);
        draft.durationS = 2400;
        return run(api->createDive(token, draft)).id;
    }

    size_t sent(const std::string &method, const std::string &path) const
    {
        return server->requests(method, path).size();
    }

    void SetUp() override
    {
        // The base comes first: the next line already needs its api and token.
        SignedInServerTest::SetUp();
        for (const LogbookMedia &item : run(api->listLibraryMedia(token, 100)).items)
            seeded.insert(item.id);
    }

    // What the test added to the library (the demo account holds its avatar).
    QList<LogbookMedia> library()
    {
        // Asks the server anew on each call, so the result shows what was really stored. It reads
        // one page of 100 items, so added items are counted reliably only while the whole library
        // fits in that page.
        QList<LogbookMedia> added;
        for (const LogbookMedia &item : run(api->listLibraryMedia(token, 100)).items) {
            if (!seeded.contains(item.id))
                added.append(item);
        }
        return added;
    }

    // Ids present before the test body ran. Filled once in SetUp and only read afterwards.
    QSet<QString> seeded;

    // Tests compare the whole list, not just membership, so a second link or a stray one fails
    // them as well.
    QList<QString> linkedTo(const QString &diveId)
    {
        QList<QString> ids;
        for (const DiveMediaItem &item : run(api->listDiveMedia(token, diveId)))
            ids.append(item.id);
        return ids;
    }
};

// ---- Refused uploads ----

TEST_F(MediaUploadTest, RefusedPhotoUploadsSayWhy)
{
    const QString dive = newDive();
    const QString quota = UiCopy::t("errQuota");
    // A 413 and a 400 with the quota code share one text, while another 400 code falls back to the
    // general one. For a 429 the wait comes from the body (120) or the Retry-After header (45),
    // and is 3600 seconds when neither names one.
    const struct
    {
        int status;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        QString text;
    } cases[] = {
        {413, "{}", {}, quota},
        {400, R"({"detail":{"code":"storage_quota_exceeded"}})", {}, quota},
        {400, R"({"detail":{"code":"bad_file"}})", {}, QStringLiteral("Photo could not be uploaded")},
        {429, "{}", {}, rateLimitWaitMessage(3600)},
        {429, R"({"retry_after_s":120})", {}, rateLimitWaitMessage(120)},
        {429, "{}", {{"Retry-After", "45"}}, rateLimitWaitMessage(45)},
    };
    for (const auto &c : cases) {
        server->script(uploadAnswer("POST", "/media/upload", c.status, c.body, c.headers));
        const ApiException failure = failureOf(api->uploadEntityMedia(
            token, "jpeg", QStringLiteral("image/jpeg"), dive, QStringLiteral("dive"), QStringLiteral("a.jpg")));
        EXPECT_EQ(failure.message(), c.text) << c.status << c.body;
        EXPECT_EQ(failure.status(), c.status) << c.body;
    }
    // Refused uploads are never linked.
    EXPECT_EQ(sent("POST", "/media/*"), std::size(cases));
    EXPECT_TRUE(library().isEmpty());
}

// Same route as the entity upload above but a different contract: the library call gives its own
// text and drops the 500, so its callers cannot branch on a status.
TEST_F(MediaUploadTest, TheLibraryTellsARefusalInItsOwnWordsWithoutAStatus)
{
    server->script(uploadAnswer("POST", "/media/upload", 500));
    const ApiException failure = failureOf(api->uploadLibraryMedia(
        token, "jpeg", QStringLiteral("image/jpeg"), QStringLiteral("a.jpg"), QStringLiteral("Reef")));
    EXPECT_EQ(failure.message(), UiCopy::t("errMediaUpload"));
    EXPECT_EQ(failure.status(), std::nullopt);
}

TEST_F(MediaUploadTest, AContentTypeThatIsNoMediaTypeSendsNothing)
{
    const QString dive = newDive();
    // Creating the dive was logged, so the log is emptied here for the final check to mean that no
    // upload left the client.
    server->clearLog();
    // Two types hold line breaks, which would end the header line early, one of them inside a
    // quoted parameter. "jpeg" lacks the slash and subtype, and the last is a null string.
    for (const QString &type : {QStringLiteral("image/jpeg\r\nX-Evil: 1"), QStringLiteral("jpeg"),
             QStringLiteral("video/mp4; x=\"\n\""), QString()}) {
        EXPECT_EQ(failureText(api->uploadEntityMedia(
                      token, "bytes", type, dive, QStringLiteral("dive"), QStringLiteral("a.jpg"))),
            QStringLiteral("Photo could not be uploaded"))
            << type.toStdString();
        EXPECT_EQ(failureText(api->uploadLibraryMedia(token, "bytes", type, QStringLiteral("a"), QString())),
            QStringLiteral("Photo could not be uploaded"));
    }
    EXPECT_TRUE(server->requestLog().empty());
}

// ---- Linking and titles ----

TEST_F(MediaUploadTest, AnUploadIsLinkedAndTitledOnce)
{
    const QString dive = newDive();
    // The title has blanks on both sides; the stored one is expected without them.
    const QString id = run(api->uploadEntityMedia(token, "jpeg", QStringLiteral("image/jpeg"), dive,
        QStringLiteral("dive"), QStringLiteral("a.jpg"), QStringLiteral("gallery"), QStringLiteral("  Blue Hole  ")));
    EXPECT_EQ(linkedTo(dive), QList<QString>{id});
    const QList<LogbookMedia> items = library();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, QStringLiteral("Blue Hole"));

    // A title of blanks renames nothing.
    server->clearLog();
    run(api->uploadEntityMedia(token, "jpeg", QStringLiteral("image/jpeg"), dive, QStringLiteral("dive"),
        QStringLiteral("b.jpg"), QStringLiteral("gallery"), QStringLiteral("   ")));
    // The rename is a PATCH of its own after the upload, so a count of zero shows that the blank
    // title was dropped before any request.
    EXPECT_EQ(sent("PATCH", "/media/*"), 0u);
}

TEST_F(MediaUploadTest, AFailedRenameAfterUploadAndLinkStillAnswersTheId)
{
    const QString dive = newDive();
    // Only the PATCH is scripted to fail; the upload and the link are POSTs and reach the server's
    // normal handling.
    server->script(uploadAnswer("PATCH", "/media/*", 500));
    // The call must return the id instead of failing. If it failed, a caller that retried would
    // store a second copy of a photo that is already linked.
    const QString id = run(api->uploadEntityMedia(token, "jpeg", QStringLiteral("image/jpeg"), dive,
        QStringLiteral("dive"), QStringLiteral("a.jpg"), QStringLiteral("gallery"), QStringLiteral("Blue Hole 3")));
    EXPECT_FALSE(id.isEmpty());
    // Exactly one copy, linked and untitled: the caller has nothing to retry.
    const QList<LogbookMedia> items = library();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].id, id);
    EXPECT_EQ(items[0].title, std::nullopt);
    EXPECT_EQ(linkedTo(dive), QList<QString>{id});
}

TEST_F(MediaUploadTest, ALinkRefusedFailsWithItsStatus)
{
    // Another diver's dive, or none at all.
    const ApiException failure = failureOf(api->uploadEntityMedia(token, "jpeg", QStringLiteral("image/jpeg"),
        QStringLiteral("no-such-dive"), QStringLiteral("dive"), QStringLiteral("a.jpg")));
    EXPECT_EQ(failure.message(), QStringLiteral("Photo could not be linked"));
    EXPECT_EQ(failure.status(), 404);
}

TEST_F(MediaUploadTest, SightingPhotosAreLinkedToTheSighting)
{
    const QString dive = newDive();
    const DiveSighting sighting = run(api->addSighting(token, dive, QStringLiteral("taxon-manta-alfredi")));
    run(api->uploadSightingMedia(token, "jpeg", QStringLiteral("image/jpeg"), QStringLiteral("a.jpg"), sighting.id));
    const auto links = server->requests("POST", "/media/*");
    // Stops the test here if nothing was sent, since back() on an empty list is undefined.
    ASSERT_FALSE(links.empty());
    // The upload matches the pattern too, but the link is sent after it and so is the last entry.
    const bj::object link = jsonBodyOf(links.back());
    EXPECT_EQ(link.at("entity_type").as_string(), "dive_sighting");
    EXPECT_EQ(link.at("entity_id").as_string(), sighting.id.toStdString());

    // Another diver's sighting.
    const std::string other = server->createUser("other@example.test", "other password 1");
    // Written straight into the database, because the signed-in api acts for the test's own
    // account and the row has to belong to the other user.
    server->exec("INSERT INTO dive_sightings(id, dive_id, user_id, taxon_id, created_at) VALUES ('not-mine', 'd', '"
        + other + "', 'taxon-manta-alfredi', 0)");
    EXPECT_EQ(failureTextWithoutStatus(api->uploadSightingMedia(
                  token, "jpeg", QStringLiteral("image/jpeg"), QStringLiteral("a.jpg"), QStringLiteral("not-mine"))),
        QStringLiteral("Photo could not be linked to the species"));
}

TEST_F(MediaUploadTest, LibraryUploadsAnswerTheRecordWithItsBytes)
{
    const LogbookMedia photo = run(api->uploadLibraryMedia(
        token, "jpeg bytes", QStringLiteral("image/jpeg"), QStringLiteral("a.jpg"), QStringLiteral(" Reef ")));
    EXPECT_EQ(photo.title, QStringLiteral("Reef"));
    // The returned record already carries the bytes, so a caller can show the item without
    // fetching it.
    EXPECT_EQ(photo.bytes, QByteArray("jpeg bytes"));

    const QByteArray clip = videoBytes(4096);
    const LogbookMedia video
        = run(api->uploadLibraryMedia(token, clip, QStringLiteral("video/mp4"), QStringLiteral("c.mp4"), QString()));
    EXPECT_EQ(video.contentType, QStringLiteral("video/mp4"));
    EXPECT_EQ(video.byteSize, 4096);
    // A null title leaves the item untitled, not titled with an empty string.
    EXPECT_EQ(video.title, std::nullopt);
    EXPECT_EQ(video.bytes, clip);
    EXPECT_EQ(run(api->getMediaBytes(token, video.id, QStringLiteral("original"))), clip);
}

// ---- Signed video upload ----

class SignedVideoTest : public MediaUploadTest
{
protected:
    void SetUp() override
    {
        MediaUploadTest::SetUp();
        dive = newDive();
        // The notifier lives outside the fixture and reports every change. States without a value
        // or without a percentage are skipped, so percents holds just the numbers, in order.
        connect = QObject::connect(&mediaUploadStatus(), &MediaUploadStatusNotifier::changed, [this] {
            if (mediaUploadStatus().value() && mediaUploadStatus().value()->percent)
                percents.append(*mediaUploadStatus().value()->percent);
        });
    }
    void TearDown() override
    {
        // The slot captures this. Left connected, a later upload would call it after the fixture
        // is gone.
        QObject::disconnect(connect);
        MediaUploadTest::TearDown();
    }

    // The same call as for photos; the video/mp4 type is what leads to the signed steps: intent,
    // PUT, completion, then the link.
    QCoro::Task<QString> uploadVideo(QByteArray bytes)
    {
        return api->uploadEntityMedia(token, std::move(bytes), QStringLiteral("video/mp4"), dive,
            QStringLiteral("dive"), QStringLiteral("c.mp4"));
    }

    QString dive;
    QList<int> percents;
    QMetaObject::Connection connect;
};

TEST_F(SignedVideoTest, AVideoIsStreamedInSlicesWithItsProgress)
{
    // 2,621,440 bytes are two and a half MiB, so the body does not end on a whole MiB.
    const QByteArray clip = videoBytes(2'621'440);
    server->clearLog();
    const QString id = run(uploadVideo(clip));

    // After 1,048,576 of 2,621,440 bytes the progress is 40, after 2,097,152 it is 80. The last
    // part would make 100 but is shown as 99, as the completion and the link still follow.
    EXPECT_EQ(percents, (QList<int>{40, 80, 99}));
    // The status is emptied once the upload is over, so no progress stays on display.
    EXPECT_EQ(mediaUploadStatus().value(), std::nullopt);
    const auto puts = server->requests("PUT", "/storage/uploads/*");
    ASSERT_EQ(puts.size(), 1u);
    const localapi::LoggedRequest &put = puts[0];
    EXPECT_EQ(put.header("content-length"), "2621440");
    EXPECT_EQ(put.header("content-type"), "video/mp4");
    // The account's token is not sent along with the PUT to the signed address.
    EXPECT_EQ(put.header("authorization"), std::nullopt);
    // The body is streamed but its length is known beforehand, so it goes out with a content
    // length and not in chunks.
    EXPECT_EQ(put.header("transfer-encoding"), std::nullopt);
    // A plain true-or-false check keeps a mismatch from printing both bodies.
    EXPECT_TRUE(put.body == clip.toStdString());
    EXPECT_EQ(sent("POST", "/media/" + id.toStdString() + "/complete"), 1u);
    EXPECT_EQ(linkedTo(dive), QList<QString>{id});
    EXPECT_EQ(run(api->getMediaBytes(token, id, QStringLiteral("original"))), clip);
}

TEST_F(SignedVideoTest, ThePutCarriesOnlyTheIntentsOwnHeaders)
{
    // An intent that tries to name the host, a token and the body's framing.
    const std::string address = server->baseUrl() + "/storage/uploads/not-a-token";
    server->script(uploadAnswer("POST", "/media/intents", 201,
        R"({"id":"m1","upload_url":")" + address
            + R"(","headers":{"Content-Type":"video/mp4","x-upload-tag":7,"Authorization":"Bearer stolen",)"
              R"("Host":"elsewhere.example","Content-Length":"1","Transfer-Encoding":"chunked","Bad Name":"x"}})"));
    const ApiException failure = failureOf(uploadVideo(videoBytes(3000)));
    EXPECT_EQ(failure.message(), QStringLiteral("Photo could not be uploaded"));
    EXPECT_EQ(failure.status(), 403);
    const auto puts = server->requests("PUT", "/storage/uploads/not-a-token");
    ASSERT_EQ(puts.size(), 1u);
    // The intent gives this value as the number 7, and it arrives as text.
    EXPECT_EQ(puts[0].header("x-upload-tag"), "7");
    EXPECT_EQ(puts[0].header("content-type"), "video/mp4");
    // The real size of the body wins over the "1" that the intent asked for.
    EXPECT_EQ(puts[0].header("content-length"), "3000");
    EXPECT_EQ(puts[0].header("authorization"), std::nullopt);
    EXPECT_EQ(puts[0].header("transfer-encoding"), std::nullopt);
    EXPECT_NE(puts[0].header("host"), "elsewhere.example");
    // A header name cannot contain a space, so this entry is left out while the valid ones still
    // go.
    EXPECT_EQ(puts[0].header("bad name"), std::nullopt);
}

TEST_F(SignedVideoTest, RefusalsOfTheThreeSteps)
{
    const QString tooLarge = UiCopy::t("errVideoTooLarge");
    {
        // One byte over the limit: refused here, nothing sent. The bytes are never touched.
        server->clearLog();
        const ApiException failure = failureOf(uploadVideo(QByteArray(200'000'001, Qt::Uninitialized)));
        EXPECT_EQ(failure.message(), tooLarge);
        // No response exists here; the client sets 413 itself, so callers handle it like the
        // server's own refusal.
        EXPECT_EQ(failure.status(), 413);
        EXPECT_TRUE(server->requestLog().empty());
    }
    // Both statuses give the same text, yet each is passed on unchanged.
    for (const int status : {413, 422}) {
        server->script(uploadAnswer("POST", "/media/intents", status));
        const ApiException failure = failureOf(uploadVideo(videoBytes(100)));
        EXPECT_EQ(failure.message(), tooLarge);
        EXPECT_EQ(failure.status(), status);
    }
    {
        server->script(uploadAnswer("POST", "/media/intents", 429));
        const ApiException failure = failureOf(uploadVideo(videoBytes(100)));
        EXPECT_EQ(failure.message(), rateLimitWaitMessage(3600));
        EXPECT_EQ(failure.status(), 429);
    }
    {
        // A real intent, so the bytes arrive; its completion is refused.
        const bj::object ask{{"content_type", "video/mp4"}, {"byte_size", 100}};
        const HttpResponse intent
            = run(api->authedPost(api->endpoint(QStringLiteral("/media/intents")), token, json::serialize(ask)));
        ASSERT_EQ(intent.status, 201);
        const std::string id(bj::parse(intent.body.toStdString()).at("id").as_string());
        // Replaying the real intent makes the upload use an id known in advance, which the
        // completion script on the next line needs in its path.
        server->script(uploadAnswer("POST", "/media/intents", 201, intent.body.toStdString()));
        server->script(uploadAnswer("POST", "/media/" + id + "/complete", 413));
        const ApiException failure = failureOf(uploadVideo(videoBytes(100)));
        EXPECT_EQ(failure.message(), tooLarge);
        EXPECT_EQ(failure.status(), 413);
    }
    {
        // A failure of the PUT gets the general text, not the size text, with the server's status
        // kept.
        server->script(uploadAnswer("PUT", "/storage/uploads/*", 500));
        const ApiException failure = failureOf(uploadVideo(videoBytes(100)));
        EXPECT_EQ(failure.message(), QStringLiteral("Photo could not be uploaded"));
        EXPECT_EQ(failure.status(), 500);
    }
    EXPECT_TRUE(linkedTo(dive).isEmpty());
}

TEST_F(SignedVideoTest, AnUploadAddressInTheClearToAnotherHostIsNeverUsed)
{
    // In turn: plain http to a host that is not loopback, a scheme other than http, an address
    // without a host, and one with a user name and password.
    for (const char *address : {"http://203.0.113.7/storage/uploads/abc", "ftp://127.0.0.1/x", "/storage/uploads/abc",
             "http://user:pw@127.0.0.1/x"}) {
        server->script(uploadAnswer("POST", "/media/intents", 201,
            std::string(R"({"id":"m1","upload_url":")") + address + R"(","headers":{}})"));
        server->clearLog();
        const ApiException failure = failureOf(uploadVideo(videoBytes(100)));
        EXPECT_EQ(failure.message(), QStringLiteral("Photo could not be uploaded")) << address;
        // The address is refused before any PUT, so there is no answer to take a status from.
        EXPECT_EQ(failure.status(), std::nullopt) << address;
        EXPECT_EQ(sent("PUT", "*"), 0u);
        EXPECT_EQ(sent("POST", "/media/m1/complete"), 0u);
    }
}

// ---- Dive media through the outbox ----

TEST_F(MediaUploadTest, AQueuedDivePhotoKeepsItsTitle)
{
    const QString dive = newDive();
    localapi::ScriptedAnswer down;
    down.path = "/media*";
    down.drop = true;
    // Keeps dropping connections until clearScripts(), so a repeated attempt cannot slip through
    // and upload the photo at once.
    down.times = -1;
    server->script(down);
    // An empty result means the photo was queued; an upload that went through would have an id to
    // return.
    EXPECT_EQ(run(api->uploadDiveMedia(token, "jpeg", QStringLiteral("image/jpeg"), dive, QStringLiteral("reef.jpg"),
                  QStringLiteral("Blue Hole 3"))),
        std::nullopt);
    ASSERT_EQ(offline->pendingCount(), 1);

    // Must come before the flush, which would otherwise meet the same dropped connections.
    server->clearScripts();
    run(api->flushOffline());
    EXPECT_EQ(offline->pendingCount(), 0);
    const QList<LogbookMedia> items = library();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, QStringLiteral("Blue Hole 3"));
    EXPECT_EQ(linkedTo(dive), QList<QString>{items[0].id});
}

TEST_F(MediaUploadTest, AQueuedDivePhotoStoredWithoutATitleStillGoesUp)
{
    const QString dive = newDive();
    // As an earlier version stored it: file name and content type only.
    run(offline->queueMedia("jpeg", QStringLiteral("image/jpeg"), dive, QStringLiteral("reef.jpg")));
    run(api->flushOffline());
    EXPECT_EQ(offline->pendingCount(), 0);
    const QList<LogbookMedia> items = library();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, std::nullopt);
    EXPECT_EQ(linkedTo(dive), QList<QString>{items[0].id});
    EXPECT_EQ(sent("PATCH", "/media/*"), 0u);
}

TEST_F(MediaUploadTest, AQueuedDiveVideoGoesUpSigned)
{
    const QString dive = newDive();
    const QByteArray clip = videoBytes(1500);
    run(offline->queueMedia(clip, QStringLiteral("video/mp4"), dive, QStringLiteral("c.mp4")));
    server->clearLog();
    run(api->flushOffline());
    EXPECT_EQ(offline->pendingCount(), 0);
    // The queue takes the same route by content type as a direct upload: one intent, and no
    // request to the plain upload route.
    EXPECT_EQ(sent("POST", "/media/intents"), 1u);
    EXPECT_EQ(sent("POST", "/media/upload"), 0u);
    ASSERT_EQ(linkedTo(dive).size(), 1);
}
