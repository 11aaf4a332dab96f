// The dive calls and the outbox sender against the local API server.

#include "api/api_exception.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace bj = boost::json;

namespace {

// The default duration of 2400 s is 40 minutes, which decides what overlaps below: a draft at
// 10:05 falls inside one that began at 10:00 and ends at 10:40, while one at 12:00 does not. Tests
// that need separate dives therefore start them hours or days apart.
DiveDraft draftAt(const QString &iso, qint64 durationS = 2400, std::optional<QString> siteId = std::nullopt)
{
    DiveDraft draft;
    draft.startedAt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    draft.durationS = durationS;
    draft.siteId = std::move(siteId);
    draft.maxDepthM = 18.5;
    return draft;
}

// Scripts one fault for one route. With the default of one time the script is used up by its first
// match, so the next request reaches the real handler; tests use this to fail one flush and let
// the following one through. A count of -1 keeps it in force.
localapi::ScriptedAnswer answer(std::string method, std::string path, int status, int times = 1)
{
    localapi::ScriptedAnswer a;
    a.method = std::move(method);
    a.path = std::move(path);
    a.status = status;
    a.times = times;
    return a;
}

// Acts as an unreachable server for a path. The method stays unset, so it covers reads and writes
// alike, and the count of -1 makes it last until clearScripts(). A trailing * in the path takes in
// the routes below it, such as a dive's attach-import.
localapi::ScriptedAnswer dropAll(std::string path)
{
    localapi::ScriptedAnswer a;
    a.path = std::move(path);
    a.drop = true;
    a.times = -1;
    return a;
}

// Throws when the text is not JSON or its top level is not an object; gtest reports the exception
// as a failure of the running test, so callers do not check for it.
bj::object jsonOf(const std::string &text)
{
    return bj::parse(text).as_object();
}

} // namespace

// The helpers look at the two sides separately: banner() reads what the client shows, while
// serverDive(), linkedMedia() and sent() ask the server or its request log. A test can so tell
// work the client merely believes done from work that arrived.
class DiveCallsTest : public SignedInServerTest
{
protected:
    // The language is fixed to English so that tests can compare the text literally, whatever the
    // locale of the machine.
    QString banner() const { return offline->bannerText(AppLocalizations::forLanguage(u"en")); }

    // The server's copy of a dive, as GET /dives/<id> gives it to its owner
    // (asked directly: the client would answer a merged local id with its dive).
    std::optional<DiveDetail> serverDive(const QString &id)
    {
        // Any status but 200 becomes nullopt, so the result serves as a check for existence. Tests
        // that go on to read a field with -> rely on the dive being there.
        const auto response = run(api->authedGet(api->endpoint(QStringLiteral("/dives/") + id), token));
        if (response.status != 200)
            return std::nullopt;
        return DiveDetail::fromJson(jsonOf(response.body.toStdString()));
    }

    // The media linked to the dive on the server.
    size_t linkedMedia(const QString &id)
    {
        // The status is not looked at: the id must name a dive the server has, since
        // at("media_ids") throws on an answer without that member.
        const auto response = run(api->authedGet(api->endpoint(QStringLiteral("/dives/") + id), token));
        return jsonOf(response.body.toStdString()).at("media_ids").as_array().size();
    }

    // Counts what the log holds since the last clearLog(), so a test that expects an exact number
    // clears the log just before the step it measures.
    size_t sent(const std::string &method, const std::string &path) const
    {
        return server->requests(method, path).size();
    }
};

TEST_F(DiveCallsTest, ListWithoutTokenAnswersTheStoreAndSendsNothing)
{
    QList<DiveListItem> stored;
    for (const char *id : {"a", "b", "c"}) {
        DiveListItem dive;
        dive.id = QString::fromLatin1(id);
        dive.startedAt = QDateTime::currentDateTimeUtc();
        stored.append(dive);
    }
    run(offline->rememberDives(stored));

    // The empty token stands for a list without a session. The three dives stored above answer it,
    // and the link turns to Waiting although no request was tried, as the empty log shows.
    const DiveListResult result = run(api->listDives(QString()));
    EXPECT_EQ(result.items.size(), 3);
    EXPECT_EQ(result.total, 3);
    EXPECT_EQ(offline->link(), OfflineLink::Waiting);
    EXPECT_TRUE(server->requestLog().empty());
}

TEST_F(DiveCallsTest, ListFailuresKeepTheStatus)
{
    // A 503 would let the store answer in the server's place, but nothing has been remembered yet.
    // The call then has to throw, and the exception carries the status of the server's answer.
    server->script(answer("GET", "/dives", 503));
    try {
        run(api->listDives(token));
        FAIL() << "an empty store cannot answer";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dives could not be loaded"));
        EXPECT_EQ(e.status(), 503);
    }
    EXPECT_EQ(offline->link(), OfflineLink::Waiting);

    // A refusal is no outage: the store does not answer it.
    DiveListItem dive;
    dive.id = QStringLiteral("kept");
    dive.startedAt = QDateTime::currentDateTimeUtc();
    // With a dive in the store a fallback would now succeed, so the exception expected below
    // proves that a 404 does not lead to one.
    run(offline->rememberDives({dive}));
    server->script(answer("GET", "/dives", 404));
    try {
        run(api->listDives(token));
        FAIL() << "a 404 must fail";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dives could not be loaded"));
        EXPECT_EQ(e.status(), 404);
    }
}

// Checks how queued creates are merged into a list: two dives on the server and two pending ones,
// one of each per site, are read through four different queries.
TEST_F(DiveCallsTest, PendingDivesJoinOnlyTheOwnFirstPageAndCountOnce)
{
    run(api->createDive(token, draftAt(QStringLiteral("2024-05-01T08:00:00.000Z"), 2400, QStringLiteral("s1"))));
    run(api->createDive(token, draftAt(QStringLiteral("2024-05-02T08:00:00.000Z"), 2400, QStringLiteral("s2"))));
    ASSERT_EQ(offline->pendingCount(), 0);

    // Two dives made while the server cannot take them.
    server->script(dropAll("/dives"));
    run(api->createDive(token, draftAt(QStringLiteral("2024-05-03T08:00:00.000Z"), 2400, QStringLiteral("s1"))));
    run(api->createDive(token, draftAt(QStringLiteral("2024-05-04T08:00:00.000Z"), 2400, QStringLiteral("s2"))));
    server->clearScripts();
    // Only POST is dropped from here on. Lists work again, but the flush that a list starts still
    // cannot deliver the two creates; without this they would be sent first and no pending entry
    // would be left to look at.
    server->script([] {
        auto a = dropAll("/dives");
        a.method = "POST";
        return a;
    }());
    ASSERT_EQ(offline->pendingCount(), 2);

    // Two server dives and two pending ones make four, in the items as well as in the total. The
    // pending dive of 4 May comes first because it has the latest start.
    const DiveListResult own = run(api->listDives(token));
    ASSERT_EQ(own.items.size(), 4);
    EXPECT_EQ(own.total, 4);
    EXPECT_TRUE(own.items[0].pending);
    EXPECT_EQ(own.items[0].startedAt, QDateTime::fromString(QStringLiteral("2024-05-04T08:00:00.000Z"), Qt::ISODate));

    // The site filter applies to pending dives too: s1 has the server's dive of 1 May and the
    // pending one of 3 May, hence two.
    const DiveListResult site = run(api->listDives(token, 20, 0, false, QStringLiteral("s1")));
    ASSERT_EQ(site.items.size(), 2);
    EXPECT_EQ(site.total, 2);
    for (const DiveListItem &dive : site.items)
        EXPECT_EQ(dive.siteId, QStringLiteral("s1"));

    // Limit 1 and offset 1 ask for a later page. The pending dives belong to the first page, so
    // neither the item nor the total counts them here: the total is the server's 2, not 4.
    const DiveListResult second = run(api->listDives(token, 1, 1));
    ASSERT_EQ(second.items.size(), 1);
    EXPECT_EQ(second.total, 2);
    EXPECT_FALSE(second.items[0].pending);

    // The flag selects a list other than the diver's own. An entry here could only be one of the
    // own dives, pending or not, that had slipped in.
    const DiveListResult shared = run(api->listDives(token, 20, 0, true));
    EXPECT_TRUE(shared.items.isEmpty());
    EXPECT_EQ(shared.total, 0);
}

TEST_F(DiveCallsTest, DiveMadeWhileServerIsDownIsSentWithItsIdWhenItIsBack)
{
    server->script(dropAll("/dives"));
    // The create does not throw when the server is gone. It answers a pending dive with an id made
    // on the client, and that id is what the rest of the test follows.
    const DiveListItem local = run(api->createDive(token, draftAt(QStringLiteral("2024-06-01T09:00:00.000Z"))));
    EXPECT_TRUE(local.pending);
    EXPECT_EQ(offline->link(), OfflineLink::Waiting);
    EXPECT_EQ(banner(), QStringLiteral("Not connected — 1 waiting to send"));

    server->clearScripts();
    server->clearLog();
    // Listing flushes the outbox before it reads, so the POST is already in the log when the call
    // returns, and the dive comes back in the server's list once rather than as a second, pending
    // entry.
    const DiveListResult list = run(api->listDives(token));
    const auto posts = server->requests("POST", "/dives");
    ASSERT_EQ(posts.size(), 1u);
    // The body carries the client's id and the server adopts it, so anything that already holds
    // the local id stays valid after the dive is sent.
    EXPECT_EQ(jsonOf(posts[0].body).at("id").as_string(), local.id.toStdString());
    EXPECT_EQ(banner(), QString());
    EXPECT_TRUE(serverDive(local.id));
    ASSERT_EQ(list.items.size(), 1);
    EXPECT_EQ(list.items[0].id, local.id);
}

TEST_F(DiveCallsTest, OfflineDiveArrivesWholeAndInOrderThroughFailures)
{
    server->script(dropAll("/dives*"));
    server->script(dropAll("/media*"));
    const DiveListItem local = run(api->createDive(token, draftAt(QStringLiteral("2024-06-02T09:00:00.000Z"))));
    // No media id exists until the server has the file, so a queued upload answers nullopt instead
    // of an id.
    EXPECT_EQ(run(api->uploadDiveMedia(
                  token, "jpeg bytes", QStringLiteral("image/jpeg"), local.id, QStringLiteral("reef.jpg"))),
        std::nullopt);
    // The byte 0xFF cannot occur in UTF-8, which makes this dump a test of how raw bytes get
    // through a JSON body; the check on the sent dump further down shows the result.
    run(api->attachDiveImport(token, "dump \xff bytes", local.id, 0, QStringLiteral("libdivecomputer")));
    ASSERT_EQ(offline->pendingCount(), 3);
    server->clearScripts();
    server->clearLog();

    // The create is refused for now: nothing of its dive may follow it.
    server->script(answer("POST", "/dives", 503));
    // The script refuses one create and is then used up. Photo and dump both need the dive on the
    // server, so the flush has to stop at the create and leave all three operations queued.
    run(api->listDives(token));
    EXPECT_EQ(sent("POST", "/media/upload"), 0u);
    EXPECT_EQ(sent("POST", "/dives/" + local.id.toStdString() + "/attach-import"), 0u);
    EXPECT_EQ(offline->pendingCount(), 3);

    // Now the photo fails half-way: the dive is made, the dump waits behind the photo.
    server->script(answer("POST", "/media/upload", 503));
    // The second flush gets the create through and stops at the photo, so the count goes from 3 to
    // 2. The dump stays back although the dive it needs now exists, because the order within a
    // dive is kept.
    run(api->listDives(token));
    EXPECT_TRUE(serverDive(local.id));
    EXPECT_EQ(sent("POST", "/dives/" + local.id.toStdString() + "/attach-import"), 0u);
    EXPECT_EQ(offline->pendingCount(), 2);

    server->clearLog();
    run(api->listDives(token));
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_EQ(linkedMedia(local.id), 1u);
    const auto imports = server->requests("POST", "/dives/" + local.id.toStdString() + "/attach-import");
    ASSERT_EQ(imports.size(), 1u);
    // The invalid byte arrives as EF BF BD, the UTF-8 form of the replacement character U+FFFD,
    // with the text around it unchanged.
    EXPECT_EQ(jsonOf(imports[0].body).at("dump").as_string(), "dump \xEF\xBF\xBD bytes");
    // Photo before dump, as they were made.
    const auto log = server->requestLog();
    // The log is in order of arrival, so comparing iterators compares times. A missing upload
    // would give end() and fail the comparison as well.
    const auto upload = std::find_if(log.begin(), log.end(), [](const auto &r) { return r.path == "/media/upload"; });
    const auto dump
        = std::find_if(log.begin(), log.end(), [](const auto &r) { return r.path.ends_with("/attach-import"); });
    EXPECT_LT(upload, dump);
    EXPECT_TRUE(serverDive(local.id)->hasProfile);
}

TEST_F(DiveCallsTest, ACreateWhoseAnswerIsCutOffStaysQueuedUntilTheServerHasIt)
{
    // The head of a 200 arrives, the rest of the answer never does: Qt may
    // report that as a complete answer, and the create must not end on it.
    localapi::ScriptedAnswer noBody = answer("POST", "/dives", 0);
    noBody.drop = true;
    localapi::ScriptedAnswer partBody = answer("POST", "/dives", 200);
    partBody.streamBytes = 10;
    partBody.declaredLength = 1024;
    int day = 0;
    for (const localapi::ScriptedAnswer &cut : {noBody, partBody, noBody, partBody, noBody, partBody}) {
        ++day;
        server->script(cut);
        // Each round gets its own day, padded to two digits (day 3 gives 2025-04-03), so no create
        // can be refused as an overlap with an earlier round's dive.
        const QString start = QStringLiteral("2025-04-%1T10:00:00.000Z").arg(day, 2, 10, QLatin1Char('0'));
        const DiveListItem local = run(api->createDive(token, draftAt(start)));
        ASSERT_EQ(offline->pendingCount(), 1) << day << ": the dive was taken as made";
        // Pending, not Failed: a cut answer says nothing about whether the server accepted the
        // dive, so the operation has to remain one that the next flush sends again.
        EXPECT_EQ(offline->store().outbox().front()->status, OutboxStatus::Pending) << day;
        EXPECT_EQ(offline->link(), OfflineLink::Waiting) << day;
        run(api->listDives(token));
        EXPECT_EQ(offline->pendingCount(), 0) << day;
        EXPECT_TRUE(serverDive(local.id)) << day;
    }
}

TEST_F(DiveCallsTest, RefusedOverlapRetargetsEveryLaterOperationOfTheLocalDive)
{
    const DiveListItem existing = run(api->createDive(token, draftAt(QStringLiteral("2024-07-01T10:00:00.000Z"))));
    ASSERT_FALSE(existing.pending);

    // The same dive logged again on a boat without signal.
    server->script(dropAll("/dives*"));
    server->script(dropAll("/media*"));
    // Starts five minutes into the existing dive, so the server will refuse it as an overlap once
    // it is sent. The three calls after it queue work under the local id, behind this create.
    const DiveListItem local = run(api->createDive(token, draftAt(QStringLiteral("2024-07-01T10:05:00.000Z"))));
    run(api->patchDive(token, local.id, std::nullopt, QStringLiteral("cat-7")));
    run(api->uploadDiveMedia(token, "jpeg", QStringLiteral("image/jpeg"), local.id, QStringLiteral("a.jpg")));
    run(api->attachDiveImport(token, "dump", local.id, 2, QStringLiteral("libdivecomputer")));
    server->clearScripts();
    server->clearLog();

    // One flush does it all: the create is refused, the overlapped dive is found, and the patch,
    // the photo and the dump waiting behind it are redirected to that dive's id before they are
    // sent.
    run(api->listDives(token));
    EXPECT_EQ(offline->pendingCount(), 0);
    const std::string target = "/dives/" + existing.id.toStdString();
    EXPECT_EQ(sent("PATCH", target), 1u);
    EXPECT_EQ(sent("POST", target + "/attach-import"), 1u);
    // The server never got a dive with the local id, so a request naming it would fail and the
    // diver's change would be lost with it.
    EXPECT_EQ(sent("PATCH", "/dives/" + local.id.toStdString()), 0u);
    EXPECT_EQ(linkedMedia(existing.id), 1u);
    EXPECT_FALSE(serverDive(local.id));
    EXPECT_EQ(serverDive(existing.id)->categoryId, QStringLiteral("cat-7"));
}

TEST_F(DiveCallsTest, WorkNamingAMergedLocalDiveReachesTheDiveItBecameAlsoAfterARestart)
{
    // The test needs a store on disk: the link from the local id to the server's dive must outlive
    // the store being closed further down. The base directory is set before the store is attached.
    offline->setOfflineBase(m_dir.filePath(QStringLiteral("offline")));
    run(offline->attachFileStore(QStringLiteral("acct")));
    const DiveListItem existing = run(api->createDive(token, draftAt(QStringLiteral("2025-01-10T10:00:00.000Z"))));
    server->script(dropAll("/dives*"));
    const DiveListItem local = run(api->createDive(token, draftAt(QStringLiteral("2025-01-10T10:05:00.000Z"))));
    server->clearScripts();
    run(api->listDives(token)); // refused as an overlap: the local dive is merged into the server's
    ASSERT_EQ(offline->pendingCount(), 0);
    ASSERT_FALSE(serverDive(local.id));

    // The editor still holds the local id and saves again.
    server->clearLog();
    // The queue is empty by now, so there is no create left whose refusal could redirect this
    // patch. The remembered link from local id to server dive has to do it, and the answer shows
    // the server's id.
    const DiveDetail shown = run(api->patchDive(token, local.id, std::nullopt, QStringLiteral("cat-after")));
    EXPECT_EQ(shown.id, existing.id);
    EXPECT_EQ(serverDive(existing.id)->categoryId, QStringLiteral("cat-after"));

    // After a restart, with the server out of reach, a photo and a dump for the local id.
    run(offline->attachFileStore(QStringLiteral("elsewhere")));
    run(offline->attachFileStore(QStringLiteral("acct")));
    server->script(dropAll("/dives*"));
    server->script(dropAll("/media*"));
    run(api->uploadDiveMedia(token, "jpeg", QStringLiteral("image/jpeg"), local.id, QStringLiteral("a.jpg")));
    run(api->attachDiveImport(token, "dump", local.id, 0, QStringLiteral("libdivecomputer")));
    ASSERT_EQ(offline->pendingCount(), 2);
    server->clearScripts();
    run(api->listDives(token));

    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_TRUE(offline->failedOperations().empty());
    EXPECT_EQ(linkedMedia(existing.id), 1u);
    EXPECT_EQ(sent("POST", "/dives/" + existing.id.toStdString() + "/attach-import"), 1u);
    // The log was last cleared before the editor's second save, so this covers that save, the
    // attempts made while the server was unreachable and the final flush.
    for (const auto &request : server->requestLog())
        EXPECT_EQ(request.path.find(local.id.toStdString()), std::string::npos)
            << request.method << " " << request.path;
}

TEST_F(DiveCallsTest, AnOverlapCheckTheServerCannotAnswerLeavesTheCreateQueued)
{
    const DiveListItem existing = run(api->createDive(token, draftAt(QStringLiteral("2025-02-01T10:00:00.000Z"))));
    localapi::ScriptedAnswer dropped = answer("GET", "/dives/preview", 0);
    dropped.drop = true;
    // After a refused create the client asks the preview which dive is in the way. Each case makes
    // that question fail in a different way, while the refusal itself comes from the server's own
    // overlap check.
    const struct
    {
        const char *name;
        localapi::ScriptedAnswer preview;
    } cases[] = {
        {"503", answer("GET", "/dives/preview", 503)},
        {"408", answer("GET", "/dives/preview", 408)},
        {"dropped", dropped},
    };
    for (const auto &c : cases) {
        server->script(dropAll("/dives*"));
        const DiveListItem local = run(api->createDive(token, draftAt(QStringLiteral("2025-02-01T10:05:00.000Z"))));
        server->clearScripts();
        // The preview script answers once. The first list below therefore ends without knowing the
        // overlapped dive, and the second one gets a real preview and can merge.
        server->script(c.preview);
        run(api->listDives(token));

        // ASSERT rather than EXPECT, because front() on the next line must not be called on an
        // empty outbox.
        ASSERT_EQ(offline->pendingCount(), 1) << c.name;
        EXPECT_EQ(offline->store().outbox().front()->status, OutboxStatus::Pending) << c.name;
        EXPECT_TRUE(offline->failedOperations().empty()) << c.name << ": a server failure is no refusal";
        EXPECT_EQ(offline->link(), OfflineLink::Waiting) << c.name;

        // The next flush finds the dive it overlaps.
        run(api->listDives(token));
        EXPECT_EQ(offline->pendingCount(), 0) << c.name;
        EXPECT_FALSE(serverDive(local.id)) << c.name;
        // The merge leaves a lasting answer for the local id: it resolves to the server's dive,
        // which is how later work under that id finds its target.
        EXPECT_EQ(offline->diveIdFor(local.id), existing.id) << c.name;
    }
}

TEST_F(DiveCallsTest, RefusedCreateWithoutOverlapIsKeptAndShownFailed)
{
    // The 409 is scripted, and no other dive exists. The preview finds nothing to merge into, so
    // the refusal is final and goes to the diver instead of being resolved by the client.
    server->script(answer("POST", "/dives", 409, -1));
    const DiveListItem local = run(api->createDive(token, draftAt(QStringLiteral("2024-08-01T10:00:00.000Z"))));
    EXPECT_TRUE(local.pending);
    ASSERT_EQ(offline->pendingCount(), 1);
    // The refused operation stays in the outbox with its full payload and the text of the refusal,
    // so what the diver entered is not lost.
    const auto op = offline->store().outbox().front();
    EXPECT_EQ(op->status, OutboxStatus::Failed);
    EXPECT_EQ(op->error, QStringLiteral("This dive overlaps"));
    EXPECT_EQ(op->payload.at("started_at").as_string(), "2024-08-01T10:00:00.000Z");
    EXPECT_EQ(offline->link(), OfflineLink::Failed);

    // A later write keeps the refusal shown rather than calling it an outage,
    // and waits behind the refused create.
    server->clearLog();
    // The photo is queued and not tried, as its dive does not exist on the server. The link must
    // stay Failed: if this call set it to Waiting, the banner would hide the refusal behind a
    // message about the connection.
    run(api->uploadDiveMedia(token, "jpeg", QStringLiteral("image/jpeg"), local.id, QStringLiteral("a.jpg")));
    EXPECT_EQ(offline->link(), OfflineLink::Failed);
    EXPECT_EQ(banner(), QStringLiteral("Send failed — This dive overlaps"));
    EXPECT_EQ(sent("POST", "/media/upload"), 0u);
    EXPECT_EQ(offline->pendingCount(), 2);
}

TEST_F(DiveCallsTest, HugeStoredDurationsOfARefusedCreateAreNoDuration)
{
    // A queued create read back from a damaged or altered store: the duration
    // is converted checked (a cast of 1e300 to an integer is undefined), and
    // one out of range asks the preview without a duration.
    const struct
    {
        // JSON source text that is pasted into the payload as it stands, so each case also picks
        // the JSON type. 9223372036854775807 is the largest signed 64-bit value and is kept;
        // 18446744073709551615 fits only an unsigned one and is left out; 2400.9 is a double and
        // loses its fraction.
        const char *duration;
        const char *sent; // the duration the preview is asked with, nullptr for none
    } cases[] = {
        {"1e300", nullptr},
        {"-1e300", nullptr},
        {"9223372036854775807", "9223372036854775807"},
        {"18446744073709551615", nullptr},
        {"\"abc\"", nullptr},
        {"2400.9", "2400"},
    };
    // Refusing each create sends the flush on to the preview, whose query is where the converted
    // duration becomes visible.
    server->script(answer("POST", "/dives", 409, -1));
    for (const auto &c : cases) {
        server->clearLog();
        const std::string payload
            = std::string(R"({"id":"local-1","started_at":"2024-08-02T10:00:00.000Z","duration_s":)") + c.duration
            + "}";
        // The operation is put into the outbox directly, because createDive() takes the duration
        // as an integer and could not produce these payloads.
        run(offline->store().enqueue(QStringLiteral("local-1"), OutboxKind::CreateDive, jsonOf(payload)));
        run(api->listDives(token));

        const auto previews = server->requests("GET", "/dives/preview");
        ASSERT_EQ(previews.size(), 1u) << c.duration;
        const QUrlQuery query(QString::fromStdString(previews.front().query));
        if (c.sent)
            EXPECT_EQ(query.queryItemValue(QStringLiteral("duration_s")), QString::fromLatin1(c.sent)) << c.duration;
        else
            EXPECT_FALSE(query.hasQueryItem(QStringLiteral("duration_s"))) << c.duration;
        ASSERT_EQ(offline->pendingCount(), 1) << c.duration;
        const auto op = offline->store().outbox().front();
        EXPECT_EQ(op->status, OutboxStatus::Failed) << c.duration;
        EXPECT_EQ(op->error, QStringLiteral("This dive overlaps")) << c.duration;
        // Takes the failed create out of the outbox. The next case reuses the id local-1 and
        // expects to find exactly one operation, its own.
        run(offline->store().markDone(op->id));
    }
}

TEST_F(DiveCallsTest, RefusedPatchIsKeptWithItsText)
{
    const DiveListItem a = run(api->createDive(token, draftAt(QStringLiteral("2024-09-01T10:00:00.000Z"))));
    run(api->createDive(token, draftAt(QStringLiteral("2024-09-01T12:00:00.000Z"))));
    // Moving the first dive onto the second one is refused.
    DiveDraft moved = draftAt(QStringLiteral("2024-09-01T12:10:00.000Z"));
    // The refusal does not come back as an exception: the call answers the dive, and the refused
    // change stays in the outbox with the server's text.
    const DiveDetail shown = run(api->patchDive(token, a.id, moved));
    EXPECT_EQ(shown.id, a.id);
    ASSERT_EQ(offline->pendingCount(), 1);
    EXPECT_EQ(offline->store().outbox().front()->error, QStringLiteral("This dive overlaps"));
    EXPECT_EQ(offline->link(), OfflineLink::Failed);
}

// An older dive the store keeps no copy of, put in a category while the
// server cannot be reached: the change waits in the outbox and the call
// answers it, as for a stored dive, instead of failing with the change kept.
TEST_F(DiveCallsTest, AnUnstoredDiveChangedOfflineKeepsItsChangeQueued)
{
    const DiveListItem older = run(api->createDive(token, draftAt(QStringLiteral("2023-03-01T10:00:00.000Z"))));
    // Remembering an empty list replaces what was stored, so the client has no copy of the dive
    // although the server does.
    run(offline->rememberDives({}));
    server->script(dropAll("/dives*"));
    const DiveDetail shown = run(api->patchDive(token, older.id, std::nullopt, QStringLiteral("cat-offline")));
    EXPECT_EQ(shown.id, older.id);
    EXPECT_EQ(offline->link(), OfflineLink::Waiting);
    ASSERT_EQ(offline->pendingCount(), 1);
    EXPECT_EQ(offline->store().outbox().front()->kind, OutboxKind::PatchDive);

    server->clearScripts();
    // Sends the queue without reading a list afterwards, so the check below depends on the flush
    // alone.
    run(api->flushOffline());
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_EQ(serverDive(older.id)->categoryId, QStringLiteral("cat-offline"));
}

TEST_F(DiveCallsTest, DeletingForgetsQueuedWork)
{
    server->script(dropAll("/dives*"));
    const DiveListItem local = run(api->createDive(token, draftAt(QStringLiteral("2024-10-01T10:00:00.000Z"))));
    run(api->attachDiveImport(token, "dump", local.id, 0, QStringLiteral("libdivecomputer")));
    server->clearScripts();
    server->clearLog();
    // The server has not heard of this dive, so deleting it is purely local: its create and its
    // dump leave the outbox, the stored copy goes, and no request is made. A create left behind
    // would bring the dive back at the next flush.
    run(api->deleteDive(token, local.id));
    EXPECT_TRUE(server->requestLog().empty());
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_TRUE(offline->store().dives().isEmpty());

    const DiveListItem kept = run(api->createDive(token, draftAt(QStringLiteral("2024-10-02T10:00:00.000Z"))));
    // The four bytes of "jpeg" are the size that deleteDiveWithMedia() reports as freed below.
    run(api->uploadDiveMedia(token, "jpeg", QStringLiteral("image/jpeg"), kept.id, QStringLiteral("a.jpg")));
    EXPECT_EQ(run(api->diveExclusiveMedia(token, kept.id)).count, 1);
    // Only the dump is refused, so the dive is on the server with one operation still queued.
    // Deleting it has to clear both places.
    server->script(answer("POST", "/dives/" + kept.id.toStdString() + "/attach-import", 503));
    run(api->attachDiveImport(token, "dump", kept.id, 0, QStringLiteral("libdivecomputer")));
    ASSERT_EQ(offline->pendingCount(), 1);
    const DiveMediaUsage freed = run(api->deleteDiveWithMedia(token, kept.id));
    EXPECT_EQ(freed.count, 1);
    EXPECT_EQ(freed.bytes, 4);
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_FALSE(serverDive(kept.id));
    // Deleting once more is an error and not a quiet success, since the server no longer has the
    // dive.
    EXPECT_THROW(run(api->deleteDive(token, kept.id)), ApiException);
}

TEST_F(DiveCallsTest, SaveDuringAFlushWaitsBehindTheDivesQueuedWork)
{
    server->script(dropAll("/dives*"));
    const DiveListItem local = run(api->createDive(token, draftAt(QStringLiteral("2024-11-01T10:00:00.000Z"))));
    server->clearScripts();
    server->clearLog();
    // The queued create is held at the server until the save has been made.
    server->script(heldUntilReleased("POST", "/dives"));

    // A QCoro task starts running when it is called, so the flush is under way without being
    // awaited. The wait below turns the event loop until the POST has reached the server, for at
    // most 20 seconds, and run() collects the result at the end.
    QCoro::Task<DiveListResult> listing = api->listDives(token);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent("POST", "/dives") == 1; }, 20000));
    // Without a flush in progress at this point the test would only repeat the plain case of a
    // queued save.
    ASSERT_TRUE(api->flushing());
    // This must return while the create is still held. The patch is added to the queue instead of
    // being sent, and the flush already running picks it up after the release.
    const DiveDetail shown = run(api->patchDive(token, local.id, std::nullopt, QStringLiteral("cat-1")));
    EXPECT_EQ(shown.id, local.id);
    EXPECT_EQ(sent("PATCH", "/dives/" + local.id.toStdString()), 0u) << "the save overtook the dive's create";
    server->releaseHeld();
    run(std::move(listing));

    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_EQ(sent("POST", "/dives"), 1u);
    const auto log = server->requestLog();
    const auto create = std::find_if(log.begin(), log.end(), [](const auto &r) { return r.method == "POST"; });
    const auto patch = std::find_if(log.begin(), log.end(), [](const auto &r) { return r.method == "PATCH"; });
    // The patch has to be in the log before the order is compared: a missing one would give end(),
    // and any create would count as earlier than that.
    ASSERT_NE(patch, log.end());
    EXPECT_LT(create, patch);
    EXPECT_EQ(sent("PATCH", "/dives/" + local.id.toStdString()), 1u);
    EXPECT_EQ(serverDive(local.id)->categoryId, QStringLiteral("cat-1"));
}

TEST_F(DiveCallsTest, AWriteDuringAFlushWaitsBehindWorkAQueuedCreateMergesIntoItsDive)
{
    // The diver's dive on the server, and the same dive logged again offline
    // and changed there: its create will be refused as an overlap and its
    // change then belongs to the dive on the server.
    const DiveListItem existing = run(api->createDive(token, draftAt(QStringLiteral("2024-12-01T10:00:00.000Z"))));
    server->script(dropAll("/dives*"));
    server->script(dropAll("/media*"));
    const DiveListItem local = run(api->createDive(token, draftAt(QStringLiteral("2024-12-01T10:05:00.000Z"))));
    run(api->patchDive(token, local.id, std::nullopt, QStringLiteral("cat-offline")));
    run(api->uploadDiveMedia(token, "first", QStringLiteral("image/jpeg"), local.id, QStringLiteral("a.jpg")));
    server->clearScripts();
    server->clearLog();

    // While the create waits for its answer, the diver changes the dive on the
    // server and adds a photo to it, after the offline change was made.
    localapi::ScriptedAnswer refusal = heldUntilReleased("POST", "/dives");
    // On release the held request gets the 409 below instead of being passed to the server's
    // handler. The client then looks up the overlap and finds the existing dive.
    refusal.serveOnRelease = false;
    refusal.status = 409; // then refused as an overlap
    server->script(refusal);
    QCoro::Task<DiveListResult> listing = api->listDives(token);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent("POST", "/dives") == 1; }, 20000));
    // Nothing is queued under the existing dive's id at this moment, yet sending at once would be
    // wrong: when the held create merges, the older offline change moves to this same dive and
    // would overwrite cat-later with cat-offline.
    run(api->patchDive(token, existing.id, std::nullopt, QStringLiteral("cat-later")));
    run(api->uploadDiveMedia(token, "second", QStringLiteral("image/jpeg"), existing.id, QStringLiteral("b.jpg")));
    server->releaseHeld();
    run(std::move(listing));

    EXPECT_EQ(offline->pendingCount(), 0);
    const std::string target = "/dives/" + existing.id.toStdString();
    const auto patches = server->requests("PATCH", target);
    // One patch and one photo come from the local dive and one of each from the later calls. Both
    // pairs must arrive in the order they were made, with the offline one first.
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(jsonBodyOf(patches[0]).at("category_id").as_string(), "cat-offline");
    EXPECT_EQ(jsonBodyOf(patches[1]).at("category_id").as_string(), "cat-later");
    EXPECT_EQ(serverDive(existing.id)->categoryId, QStringLiteral("cat-later"));
    const auto uploads = server->requests("POST", "/media/upload");
    ASSERT_EQ(uploads.size(), 2u);
    ASSERT_NE(uploads[0].formPart("file"), nullptr);
    ASSERT_NE(uploads[1].formPart("file"), nullptr);
    EXPECT_EQ(uploads[0].formPart("file")->content, "first");
    EXPECT_EQ(uploads[1].formPart("file")->content, "second");
    EXPECT_EQ(linkedMedia(existing.id), 2u);
    EXPECT_EQ(sent("PATCH", "/dives/" + local.id.toStdString()), 0u);
    EXPECT_FALSE(serverDive(local.id));
}

TEST_F(DiveCallsTest, APhotoWhoseLinkAnswerIsLostDuringAFlushIsLinkedOnceAndNeverUploadedAgain)
{
    const DiveListItem busy = run(api->createDive(token, draftAt(QStringLiteral("2025-03-01T10:00:00.000Z"))));
    const DiveListItem dive = run(api->createDive(token, draftAt(QStringLiteral("2025-03-02T10:00:00.000Z"))));
    const std::string busyPath = "/dives/" + busy.id.toStdString();
    // Fails a single patch so that one change is queued; the next list then has something to
    // flush, and that flush can be held open.
    server->script(answer("PATCH", busyPath, 503));
    run(api->patchDive(token, busy.id, std::nullopt, QStringLiteral("cat-1")));
    ASSERT_EQ(offline->pendingCount(), 1);
    server->clearLog();

    // A flush is under way (its change held at the server) when the diver adds
    // a photo to another dive: it goes up at once. The server links it, but the
    // link's answer never arrives.
    server->script(heldUntilReleased("PATCH", busyPath));
    QCoro::Task<DiveListResult> listing = api->listDives(token);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent("PATCH", busyPath) == 1; }, 20000));
    server->script(answer("POST", "/media/upload", 0)); // served as it comes
    localapi::ScriptedAnswer lost = heldUntilReleased("POST", "/media/*");
    lost.serveOnRelease = false;
    lost.status = 503;
    server->script(lost);
    QCoro::Task<std::optional<QString>> adding
        = api->uploadDiveMedia(token, "reef", QStringLiteral("image/jpeg"), dive.id, QStringLiteral("reef.jpg"));
    // Finds the request that links a medium to its dive. The path contains an id the server gave
    // out, so it has to be read from the log; a dump's /attach-import does not end in /attach and
    // is not mistaken for it.
    const auto attachSent = [&] {
        for (const auto &request : server->requestLog())
            if (request.path.ends_with("/attach"))
                return request.path;
        return std::string();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !attachSent().empty(); }, 20000));
    const std::string attachPath = attachSent();
    // The test makes the link itself while the client's own request is held and later answered
    // with 503. Together this gives the state wanted: the server has the link, and the client has
    // no confirmation.
    const auto linked = run(api->authedPost(api->endpoint(QString::fromStdString(attachPath)), token,
        R"({"entity_type":"dive","entity_id":")" + dive.id.toUtf8() + R"(","role":"gallery"})"));
    ASSERT_EQ(linked.status, 200);
    server->releaseHeld();
    run(std::move(adding));
    run(std::move(listing));
    run(api->flushOffline());

    EXPECT_EQ(offline->pendingCount(), 0);
    // Only the link may be tried again. The file is already stored, and the repeated link must not
    // add a second entry to the dive either.
    EXPECT_EQ(sent("POST", "/media/upload"), 1u) << "the photo went up twice";
    EXPECT_EQ(linkedMedia(dive.id), 1u);
    EXPECT_EQ(serverDive(busy.id)->categoryId, QStringLiteral("cat-1"));
}

// An upload the server stored whose answer never came back is sent again with
// the same key (the operation's id), and the server answers the item it made:
// the photo is stored once, whether it was queued or sent directly during a
// flush.
TEST_F(DiveCallsTest, AnUploadWhoseAnswerWasLostIsStoredOnce)
{
    // Counts the whole media library and not one dive's links, so a second stored copy shows up
    // even when it is linked to nothing. The limit of 500 is far above what this test uploads.
    const auto libraryItems = [&] {
        const auto response = run(api->authedGet(api->endpoint(QStringLiteral("/me/media?limit=500")), token));
        return jsonOf(response.body.toStdString()).at("items").as_array().size();
    };
    // A request without the header adds an empty string instead of being skipped, so the list has
    // one entry per upload.
    const auto uploadKeys = [&] {
        std::vector<std::string> keys;
        for (const auto &request : server->requests("POST", "/media/upload"))
            keys.push_back(request.header("idempotency-key").value_or(std::string()));
        return keys;
    };
    localapi::ScriptedAnswer lost = answer("POST", "/media/upload", 0);
    // The server handles the request in full and the connection drops afterwards, unlike drop,
    // where the client's request has no effect.
    lost.dropAfterServing = true;
    const size_t before = libraryItems();

    // Queued: the flush's upload is stored, its answer lost; the next flush
    // sends it again.
    const DiveListItem queued = run(api->createDive(token, draftAt(QStringLiteral("2025-04-01T10:00:00.000Z"))));
    server->clearLog();
    server->script(lost);
    run(api->uploadDiveMedia(token, "reef", QStringLiteral("image/jpeg"), queued.id, QStringLiteral("reef.jpg")));
    ASSERT_EQ(offline->pendingCount(), 1);
    const QString opId = offline->store().outbox().front()->id;
    run(api->flushOffline());
    EXPECT_EQ(offline->pendingCount(), 0);
    // Two uploads, the lost one and its repeat, both carrying the id of the queued operation as
    // their key.
    EXPECT_EQ(uploadKeys(), std::vector<std::string>(2, opId.toStdString()));
    EXPECT_EQ(linkedMedia(queued.id), 1u);
    EXPECT_EQ(libraryItems(), before + 1);

    // Direct, while a flush is under way (its change held at the server).
    const DiveListItem busy = run(api->createDive(token, draftAt(QStringLiteral("2025-04-02T10:00:00.000Z"))));
    const DiveListItem direct = run(api->createDive(token, draftAt(QStringLiteral("2025-04-03T10:00:00.000Z"))));
    const std::string busyPath = "/dives/" + busy.id.toStdString();
    server->script(answer("PATCH", busyPath, 503));
    run(api->patchDive(token, busy.id, std::nullopt, QStringLiteral("cat-1")));
    server->clearLog();
    server->script(heldUntilReleased("PATCH", busyPath));
    QCoro::Task<DiveListResult> listing = api->listDives(token);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent("PATCH", busyPath) == 1; }, 20000));
    server->script(lost);
    // This dive has no queued work, so the photo goes up at once even though a flush is running.
    // The upload is stored, its answer is lost, and the operation is queued for the later flush.
    run(api->uploadDiveMedia(token, "wall", QStringLiteral("image/jpeg"), direct.id, QStringLiteral("wall.jpg")));
    server->releaseHeld();
    run(std::move(listing));
    run(api->flushOffline());
    EXPECT_EQ(offline->pendingCount(), 0);
    const std::vector<std::string> keys = uploadKeys();
    ASSERT_EQ(keys.size(), 2u);
    // Two missing keys would also be equal, so the key must be shown to exist before the two
    // uploads are compared.
    EXPECT_FALSE(keys.front().empty());
    EXPECT_EQ(keys.back(), keys.front());
    EXPECT_EQ(linkedMedia(direct.id), 1u);
    EXPECT_EQ(libraryItems(), before + 2);
}

TEST_F(DiveCallsTest, SeededFaultRunEndsWithExactlyWhatTheDiverMade)
{
    // The standard fixes the output of mt19937 for a given seed, and the values are reduced with %
    // rather than with a distribution, whose results may differ between libraries. The same steps
    // and faults are thus drawn in each run.
    std::mt19937 random(20240614);
    std::map<QString, QString> category; // dive -> last category set
    std::map<QString, int> photos;
    QStringList dives;
    const QDateTime base = QDateTime::fromString(QStringLiteral("2023-01-01T08:00:00.000Z"), Qt::ISODate);

    auto fault = [&random]() {
        static const char *const paths[][2]
            = {{"POST", "/dives"}, {"PATCH", "/dives/*"}, {"POST", "/media/upload"}, {"POST", "/media/*"}};
        const auto &route = paths[random() % 4];
        localapi::ScriptedAnswer a;
        a.method = route[0];
        a.path = route[1];
        // One or two times, so a fault can hit a request and also its first repeat.
        a.times = 1 + int(random() % 2);
        switch (random() % 5) {
        case 0:
            a.status = 503;
            break;
        case 1:
            a.status = 408;
            break;
        case 2:
            a.status = 429;
            a.headers = {{"Retry-After", "1"}};
            break;
        case 3:
            a.drop = true;
            break;
        // Slow rather than failing: the request is answered after 20 ms.
        default:
            a.delay = std::chrono::milliseconds(20);
            break;
        }
        return a;
    };

    for (int step = 0; step < 40; ++step) {
        if (random() % 2)
            server->script(fault());
        // Until a dive exists only a create is possible. Afterwards creates, category changes and
        // photos are drawn with about equal chance.
        const unsigned action = dives.isEmpty() ? 0 : random() % 3;
        try {
            if (action == 0) {
                DiveDraft draft;
                // Each dive starts a day after the one before it (the fourth on 2023-01-04) and
                // lasts 50 minutes, so none can be refused as an overlap and each must end up on
                // the server under its own id.
                draft.startedAt = base.addDays(dives.size());
                draft.durationS = 3000;
                dives.append(run(api->createDive(token, draft)).id);
            } else if (action == 1) {
                const QString id = dives[qsizetype(random() % dives.size())];
                // The step number makes each category unique, so an older change applied after a
                // newer one shows up in the final comparison.
                const QString value = QStringLiteral("cat-%1").arg(step);
                run(api->patchDive(token, id, std::nullopt, value));
                category[id] = value;
            } else {
                const QString id = dives[qsizetype(random() % dives.size())];
                const QByteArray bytes = QByteArray("photo ") + QByteArray::number(step);
                run(api->uploadDiveMedia(token, bytes, QStringLiteral("image/jpeg"), id, QStringLiteral("p.jpg")));
                ++photos[id];
            }
        } catch (const std::exception &e) {
            // The server's answer to a read after a write may fail; the write is kept.
            ADD_FAILURE() << "step " << step << ": " << e.what();
        }
    }

    server->clearScripts();
    // Each list flushes the queue once. The limit of five rounds turns work that never gets
    // through into a failed assertion instead of an endless loop.
    for (int round = 0; round < 5 && offline->pendingCount() > 0; ++round)
        run(api->listDives(token));
    ASSERT_EQ(offline->pendingCount(), 0);

    const DiveListResult all = run(api->listDives(token, 500));
    std::set<QString> onServer;
    for (const DiveListItem &dive : all.items)
        onServer.insert(dive.id);
    // The set would hide a dive listed twice; the comparison of the total after it catches that.
    EXPECT_EQ(onServer, std::set<QString>(dives.begin(), dives.end()));
    EXPECT_EQ(all.total, dives.size());
    for (const QString &id : dives) {
        const std::optional<DiveDetail> dive = serverDive(id);
        ASSERT_TRUE(dive) << id.toStdString();
        const auto wanted = category.find(id);
        // A dive whose category was not changed must have none, so a change that landed on the
        // wrong dive is noticed too.
        EXPECT_EQ(dive->categoryId, wanted == category.end() ? std::nullopt : std::optional(wanted->second));
        // For a dive without photos the map's [] adds an entry of 0, which is the expected count.
        EXPECT_EQ(linkedMedia(id), size_t(photos[id])) << id.toStdString();
    }
}

TEST_F(DiveCallsTest, TheOneDiveWakeUpLeavesTheCachedFirstPageWhole)
{
    for (const char *start : {"2024-07-01T08:00:00.000Z", "2024-07-02T08:00:00.000Z", "2024-07-03T08:00:00.000Z"})
        run(api->createDive(token, draftAt(QString::fromUtf8(start))));
    const qsizetype all = run(api->listDives(token)).items.size();
    ASSERT_GE(all, 3);
    ASSERT_EQ(offline->store().dives().size(), all);

    // The resume's wake-up: a list of one dive.
    ASSERT_EQ(run(api->listDives(token, 1)).items.size(), 1);
    EXPECT_EQ(offline->store().dives().size(), all) << "the cached first page stays whole";

    // Offline after it, the logbook lists every cached dive.
    server->script(dropAll("/dives"));
    const DiveListResult offlineList = run(api->listDives(token));
    EXPECT_EQ(offlineList.items.size(), all);
    EXPECT_EQ(offline->link(), OfflineLink::Waiting);
}

TEST_F(DiveCallsTest, ASiteListWithoutTheServerAnswersOnlyThatSitesStoredDives)
{
    server->seedDemoLogbook(demoEmail);
    // The limit of 500 is meant to fetch the whole logbook in one page, and the check after it
    // confirms that all of it reached the cache the offline answers come from.
    const QList<DiveListItem> all = run(api->listDives(token, 500)).items;
    ASSERT_EQ(offline->cachedDives().size(), all.size());
    QMap<QString, qsizetype> perSite;
    for (const DiveListItem &dive : all) {
        if (dive.siteId)
            ++perSite[*dive.siteId];
    }
    // Two guards keep the test meaningful: with a single site, or with every dive at the chosen
    // one, an answer that ignored the filter would pass unnoticed.
    ASSERT_GE(perSite.size(), 2);
    const QString siteId = perSite.firstKey();
    ASSERT_LT(perSite.first(), all.size());
    // Checks the count, the total and the site of each dive. The lists are asked for with a limit
    // of 20, so the chosen site must not have more dives than that.
    const auto onlyThatSite = [&](const DiveListResult &result) {
        return result.items.size() == perSite.first() && result.total == perSite.first()
            && std::all_of(result.items.cbegin(), result.items.cend(),
                [&](const DiveListItem &dive) { return dive.siteId == siteId; });
    };

    EXPECT_TRUE(onlyThatSite(run(api->listDives(token, 20, 0, false, siteId)))) << "from the server";
    // The server itself goes away here instead of dropping scripted requests, so the client meets
    // a failed connection.
    stopServer();
    EXPECT_TRUE(onlyThatSite(run(api->listDives(token, 20, 0, false, siteId)))) << "server stopped";
    EXPECT_EQ(offline->link(), OfflineLink::Waiting);
    // A site without stored dives gives an empty list and no exception, and in particular not the
    // unfiltered logbook.
    EXPECT_EQ(run(api->listDives(token, 20, 0, false, QStringLiteral("no-such-site"))).items.size(), 0);
    EXPECT_EQ(run(api->listDives(token)).items.size(), all.size()) << "without a filter: every stored dive";
}
