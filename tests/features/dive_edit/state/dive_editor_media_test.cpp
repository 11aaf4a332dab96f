// The editor's photos and videos on its state, over real HTTP against the
// local server: removing attached and pending items, the chosen site's
// photos (and late answers for a site the diver left), the library's items
// against the cap, and the early header photo with a hand-driven clock.

#include "features/dive_edit/state/dive_editor_state.h"

#include "api/api_exception.h"
#include "api/dive_detail.h"
#include "api/dive_records.h"
#include "api/http_api.h"
#include "api/media_records.h"
#include "api/site_detail.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The head of a PNG: enough for the bytes to read as a picture.
const std::string pngBytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, 'p');

// Builds one GET answer for a picture address that is not among the API's media routes. The
// defaults describe a prompt PNG with status 200, so a test spells out only what differs: a delay
// for late bytes, a status for a missing picture, a type for a page that is no photo.
localapi::ScriptedAnswer outside(std::string path, std::string body, std::string type = "image/png",
    std::chrono::milliseconds delay = {}, int status = 200)
{
    localapi::ScriptedAnswer a;
    a.method = "GET";
    a.path = std::move(path);
    a.status = status;
    a.body = std::move(body);
    a.headers = {{"Content-Type", std::move(type)}};
    a.delay = delay;
    return a;
}

class DiveEditorMediaTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        session = signIn();
        // The editor's session carries the same token as the direct API calls below, so both act
        // for one user, whose id in owner is used by site() and media().
        session.accessToken = token;
        owner = server->userId(demoEmail);
    }

    // Hydration is switched off because most tests fill the state by hand and call one method
    // directly. A test that wants the loading path has to set hydrating back to true first.
    std::unique_ptr<DiveEditorState> editor(DiveEditorArgs args = {})
    {
        auto state = std::make_unique<DiveEditorState>(*api, session, std::move(args), clock);
        state->hydrating = false;
        return state;
    }

    // Writes the site straight into the database. The id is "site-" plus the name, so names must
    // differ within a test. An empty hero is stored as NULL, and gallery is the text of a JSON
    // array.
    std::string site(const std::string &name, const std::string &hero = {}, const std::string &gallery = "[]")
    {
        const std::string id = "site-" + name;
        server->exec("INSERT INTO sites(id, owner_id, name, latitude, longitude, created_at) VALUES('" + id + "', '"
            + owner + "', '" + name + "', 12.1, -68.2, 1)");
        server->exec("INSERT INTO site_details(site_id, hero_url, gallery_json) VALUES('" + id + "', "
            + (hero.empty() ? std::string("NULL") : "'" + hero + "'") + ", '" + gallery + "')");
        return id;
    }

    // Adds an item to the signed-in user's library and returns its id. The stored bytes are the
    // PNG head whatever type is passed.
    QString media(const std::string &type = "image/png")
    {
        return QString::fromStdString(server->addMedia(owner, type, pngBytes));
    }

    // Takes the type before the entity, the reverse of attachMedia's order.
    void link(const QString &mediaId, const std::string &type, const std::string &entity)
    {
        run(api->attachMedia(token, QString::fromStdString(entity), QString::fromStdString(type), mediaId));
    }

    // Keeps the Qt event loop running until the condition holds, because replies come in through
    // that loop. It gives up after 20 seconds and returns false, so callers must check the result.
    static bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }

    // Keeps the list's order, so comparing the result checks positions as well as contents.
    static QStringList names(const DiveEditorState &s)
    {
        QStringList out;
        for (const PendingMedia &item : s.pendingMedia)
            out << item.fileName;
        return out;
    }

    NamedEntity entity(const std::string &id)
    {
        NamedEntity e;
        e.id = QString::fromStdString(id);
        e.name = e.id;
        e.source = QStringLiteral("user");
        return e;
    }

    Session session;
    // Drives the timers of the editors made by editor() and moves only when a test advances it.
    // The server's delays pass in real time, so the two can be arranged independently. As a
    // fixture member it outlives the editors held in the test bodies.
    FakeClock clock;
    std::string owner;
};

} // namespace

TEST_F(DiveEditorMediaTest, RemovingAnAttachedPhotoDetachesItFromThisDiveOnly)
{
    DiveDraft draft;
    draft.startedAt = QDateTime::fromSecsSinceEpoch(1'650'000'000, Qt::UTC);
    const DiveListItem dive = run(api->createDive(token, draft));
    const QString photo = media();
    link(photo, "dive", dive.id.toStdString());
    // The second link is what tells a detach from the dive apart from a deletion of the photo.
    link(photo, "site", site("reef"));

    DiveEditorArgs args;
    args.existingDiveId = dive.id;
    auto s = editor(args);
    // Loaded by hand, since editor() leaves hydration out.
    s->attachedMedia = run(api->listDiveMedia(token, dive.id));
    ASSERT_EQ(s->attachedMedia.size(), 1);
    s->pendingMedia << PendingMedia{std::nullopt, QStringLiteral("p.jpg"), "x", QStringLiteral("image/jpeg")};
    // From an empty log, any later entry must come from the removal itself.
    server->clearLog();

    // A pending item goes without a request.
    s->removePendingMedia(0);
    EXPECT_TRUE(s->pendingMedia.isEmpty());
    EXPECT_TRUE(server->requestLog().empty());

    run(s->detachAttachedMedia(photo));
    EXPECT_TRUE(s->attachedMedia.isEmpty());
    EXPECT_FALSE(s->saving);
    const auto detaches = server->requests("DELETE", "/media/" + photo.toStdString() + "/attach");
    ASSERT_EQ(detaches.size(), 1u);
    // The query has to name both the entity type and this dive's id, as the same photo is also
    // linked to a site.
    EXPECT_NE(detaches.front().query.find("entity_type=dive"), std::string::npos);
    EXPECT_NE(detaches.front().query.find(dive.id.toStdString()), std::string::npos);
    EXPECT_TRUE(server->requests("DELETE", "/media/" + photo.toStdString()).empty());
    // Still in the library and on the site.
    bool listed = false;
    for (const LogbookMedia &item : run(api->listLibraryMedia(token, 200)).items)
        listed = listed || item.id == photo;
    EXPECT_TRUE(listed);
    EXPECT_EQ(run(api->listEntityMedia(token, QStringLiteral("site-reef"), QStringLiteral("site"))).size(), 1);

    // A refused detach keeps the item and says why.
    s->attachedMedia = {DiveMediaItem{photo}};
    run(s->detachAttachedMedia(photo));
    EXPECT_EQ(s->attachedMedia.size(), 1);
    EXPECT_TRUE(s->sheetMessage.has_value());
    EXPECT_FALSE(s->saving);
}

TEST_F(DiveEditorMediaTest, ChoosingASiteTakesOverItsPhotosAndReplacesOnlyThose)
{
    const std::string eight = site("eight");
    QStringList eightIds;
    for (int i = 0; i < 8; ++i) {
        eightIds << media();
        link(eightIds.last(), "site", eight);
    }
    const std::string other = site("other");
    const QString otherPhoto = media();
    link(otherPhoto, "site", other);

    auto s = editor();
    // Two picked photos leave four of the six places, so only the first four of the site's eight
    // can be taken.
    s->appendPickedMedia({PendingMedia{std::nullopt, QStringLiteral("a.jpg"), "a", QStringLiteral("image/jpeg")},
        PendingMedia{std::nullopt, QStringLiteral("b.jpg"), "b", QStringLiteral("image/jpeg")}});
    s->chooseSite(entity(eight));
    ASSERT_TRUE(settle([&] { return s->pendingMedia.size() == 6; }));
    EXPECT_EQ(names(*s), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")} + eightIds.mid(0, 4)));
    // The origin marks which items a later site choice may replace; the picked photos stay.
    EXPECT_EQ(s->pendingMedia.at(2).origin, QStringLiteral("site"));
    // Their thumbnails arrive.
    EXPECT_TRUE(settle([&] { return !s->pendingMedia.at(5).bytes.isEmpty(); }));

    // Another site replaces only the site's items.
    s->chooseSite(entity(other));
    // Six items minus the four from the first site, plus one from the second, makes three.
    ASSERT_TRUE(settle([&] { return s->pendingMedia.size() == 3; }));
    EXPECT_EQ(names(*s), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), otherPhoto}));
}

TEST_F(DiveEditorMediaTest, ASiteAnswerAfterTheDiverLeftTheSiteAddsNothing)
{
    const std::string slow = site("slow");
    link(media(), "site", slow);
    localapi::ScriptedAnswer held;
    held.method = "GET";
    held.path = "/media";
    // The delay leaves time to change the site while the request is still open.
    held.delay = 600ms;
    server->script(held);

    auto s = editor();
    s->chooseSite(entity(slow));
    // The diver types another name before the answer arrives.
    s->siteId.reset();
    s->siteQuery.setText(QStringLiteral("Somewhere else"));
    // Shows that the request really went out; without it, an empty list could simply mean that
    // nothing was asked.
    ASSERT_TRUE(settle([&] { return server->requests("GET", "/media").size() == 1; }));
    ASSERT_TRUE(waitUntilAnswered()); // the slow answer has arrived
    EXPECT_TRUE(s->pendingMedia.isEmpty());
}

TEST_F(DiveEditorMediaTest, ASiteRecordsAddressesAreCopiedNumberedByArrival)
{
    const std::string base = server->baseUrl();
    server->script(outside("/outside/hero.jpg", pngBytes));
    server->script(outside("/outside/broken.jpg", "", "image/jpeg", {}, 404));
    server->script(outside("/outside/text.jpg", "<html>not a photo</html>", "text/html"));
    server->script(outside("/outside/third.jpg", pngBytes, "image/png; charset=binary"));
    server->script(outside("/outside/sixth.jpg", pngBytes));
    // The hero is repeated as the first gallery entry to show that it is fetched once. Without the
    // repeat the order is hero, broken, text, third, the file address and sixth. The file address
    // uses up the fifth place, so sixth is never requested.
    const std::string gallery = "[\"" + base + "/outside/hero.jpg\", \"" + base + "/outside/broken.jpg\", \"" + base
        + "/outside/text.jpg\", \"" + base + "/outside/third.jpg\", \"file:///etc/passwd\", \"" + base
        + "/outside/sixth.jpg\"]";
    const std::string id = site("copied", base + "/outside/hero.jpg", gallery);

    DiveEditorArgs args;
    args.siteId = QString::fromStdString(id);
    auto s = editor(args);
    s->siteId = args.siteId;
    const SiteDetail record = run(api->getSite(token, *args.siteId));
    server->clearLog();
    run(s->copySitePhotos(record));

    // Hero first and once, five addresses at most (a file address is never read);
    // numbered by what arrived: no number for the missing one or for the page that is no photo.
    EXPECT_EQ(names(*s), (QStringList{QStringLiteral("locatie-1.jpg"), QStringLiteral("locatie-2.jpg")}));
    EXPECT_TRUE(s->pendingMedia.at(1).mimeType.startsWith(QLatin1String("image/")));
    EXPECT_TRUE(server->requests("GET", "/outside/sixth.jpg").empty());
    // The outside addresses are on the same server as the API, so the log shows whether the
    // session's token was sent along. Requests to other paths are left out of the check.
    for (const localapi::LoggedRequest &request : server->requestLog()) {
        if (request.path.rfind("/outside/", 0) == 0) {
            EXPECT_EQ(request.headers.count("authorization"), 0u) << request.path;
        }
    }
}

TEST_F(DiveEditorMediaTest, LibraryItemsCountPendingOnlyAndAFailedFetchAddsNothing)
{
    auto s = editor();
    // Five pending items leave one free place, so of the three library items below only the first
    // is added.
    for (int i = 0; i < 5; ++i)
        s->pendingMedia << PendingMedia{
            std::nullopt, QStringLiteral("%1.jpg").arg(i), "x", QStringLiteral("image/jpeg")};
    const auto item = [](QString id, QString type, std::optional<QByteArray> bytes) {
        LogbookMedia m;
        m.id = std::move(id);
        m.contentType = std::move(type);
        m.bytes = std::move(bytes);
        return m;
    };
    const QString first = media();
    run(s->addLibraryMedia({item(first, QStringLiteral("image/png"), std::nullopt),
        item(media(), QStringLiteral("image/png"), QByteArray("b")), item(media(), QStringLiteral("image/png"), {})}));
    ASSERT_EQ(s->pendingMedia.size(), 6);
    EXPECT_EQ(s->pendingMedia.last().sourceMediaId, first);
    EXPECT_EQ(s->pendingMedia.last().origin, QStringLiteral("library"));
    EXPECT_FALSE(s->pendingMedia.last().bytes.isEmpty()) << "the card bytes were fetched";

    // Next to attached items: up to six pending, one already there skipped.
    auto t = editor();
    // Attached items don't use up places: two attached and six pending may stand side by side. Of
    // the eight chosen, att-1 is skipped as already attached, v-0 to v-5 are added and v-6 no
    // longer fits.
    t->attachedMedia = {DiveMediaItem{QStringLiteral("att-1")}, DiveMediaItem{QStringLiteral("att-2")}};
    QList<LogbookMedia> chosen{item(QStringLiteral("att-1"), QStringLiteral("video/mp4"), {})};
    for (int i = 0; i < 7; ++i)
        chosen << item(QStringLiteral("v-%1").arg(i), QStringLiteral("video/mp4"), std::nullopt);
    run(t->addLibraryMedia(chosen));
    EXPECT_EQ(t->pendingMedia.size(), 6);
    EXPECT_EQ(t->pendingMedia.first().sourceMediaId, QStringLiteral("v-0"));
    // A video is added without bytes, under a fixed name instead of its id.
    EXPECT_EQ(t->pendingMedia.first().fileName, QStringLiteral("Video"));

    // A card fetch that fails (the connection drops) ends the pick without adding anything.
    auto u = editor();
    localapi::ScriptedAnswer refused;
    refused.method = "GET";
    refused.path = "/media/*";
    refused.drop = true;
    refused.times = -1;
    server->script(refused);
    bool failed = false;
    try {
        // The item that already has its bytes comes first, so an empty list afterwards proves that
        // nothing is added until the whole pick is ready.
        run(u->addLibraryMedia({item(QStringLiteral("k-1"), QStringLiteral("image/jpeg"), QByteArray("k")),
            item(QStringLiteral("k-2"), QStringLiteral("image/jpeg"), std::nullopt)}));
    } catch (const std::exception &) {
        failed = true;
    }
    EXPECT_TRUE(failed) << "the failure is passed on";
    EXPECT_TRUE(u->pendingMedia.isEmpty()) << "not even the item that had its bytes";
}

TEST_F(DiveEditorMediaTest, TheEarlyHeaderPhotoHoldsTheFormAtMost700ms)
{
    const std::string base = server->baseUrl();
    server->script(outside("/outside/fast.jpg", pngBytes));
    server->script(outside("/outside/slow.jpg", pngBytes, "image/png", 900ms));
    // Puts the photo's address on the seed row, which is enough for startHeroPhoto to begin
    // without loading the dive's record.
    const auto seeded = [&](const std::string &path, bool stepping) {
        DiveListItem seed;
        seed.id = QStringLiteral("seed");
        seed.photoUrl = QString::fromStdString(base + path);
        DiveEditorArgs args;
        args.seed = seed;
        args.stepping = stepping;
        return editor(args);
    };

    // Fast bytes end the hold as soon as they are shown.
    auto fast = seeded("/outside/fast.jpg", false);
    fast->startHeroPhoto();
    EXPECT_TRUE(fast->heroHold);
    // The clock isn't advanced here, so the 700 ms limit cannot be what ends the hold; the bytes
    // must be.
    ASSERT_TRUE(settle([&] { return !fast->heroHold; }));
    EXPECT_TRUE(fast->earlyHeroBytes.has_value());
    // This photo came from a plain address, so there is no media id to remember.
    EXPECT_EQ(fast->earlyHeroMediaId, std::nullopt);

    // Slow bytes: the form shows at 700 ms, the photo later.
    auto slow = seeded("/outside/slow.jpg", false);
    slow->startHeroPhoto();
    EXPECT_TRUE(slow->heroHold);
    // The 699 ms and the 1 ms after it pass on the fake clock at once, while the server holds the
    // bytes for 900 ms of real time. That pins the limit to exactly 700 ms with the photo still on
    // its way.
    clock.advance(699ms);
    EXPECT_TRUE(slow->heroHold);
    clock.advance(1ms);
    EXPECT_FALSE(slow->heroHold);
    EXPECT_FALSE(slow->earlyHeroBytes.has_value());
    // Bytes that come after the hold has ended are still taken.
    ASSERT_TRUE(settle([&] { return slow->earlyHeroBytes.has_value(); }));

    // Stepping: no hold; a dive left before its bytes arrive drops them.
    server->script(outside("/outside/slow.jpg", pngBytes, "image/png", 500ms));
    auto stepped = seeded("/outside/slow.jpg", true);
    stepped->startHeroPhoto();
    EXPECT_FALSE(stepped->heroHold);
    // Disposed while the request is open. The object itself stays alive, so the field can be read
    // after the answer has come in.
    stepped->dispose();
    ASSERT_TRUE(waitUntilAnswered()); // the slow bytes have arrived
    EXPECT_FALSE(stepped->earlyHeroBytes.has_value());

    // A row without a photo: no hold, no load.
    auto none = editor();
    none->startHeroPhoto();
    EXPECT_FALSE(none->heroHold);
}

TEST_F(DiveEditorMediaTest, ASteppedDiveFetchesItsHeaderPhoto300msAfterItsRecord)
{
    DiveDraft draft;
    draft.startedAt = QDateTime::fromSecsSinceEpoch(1'650'000'000, Qt::UTC);
    const DiveListItem dive = run(api->createDive(token, draft));
    server->script(outside("/outside/stepped.jpg", pngBytes));
    DiveListItem seed = dive;
    seed.photoUrl = QString::fromStdString(server->baseUrl() + "/outside/stepped.jpg");
    DiveEditorArgs args;
    args.existingDiveId = dive.id;
    args.seed = seed;
    args.stepping = true;
    auto stepped = editor(args);
    // Undoes what editor() set, because this test goes through the real loading path: start delay,
    // the dive's record, hero delay, then the photo.
    stepped->hydrating = true;
    server->clearLog();
    stepped->scheduleHydration();
    EXPECT_TRUE(server->requests("GET", "/outside/stepped.jpg").empty()) << "nothing before the dive's record";
    clock.advance(DiveEditorState::steppingStartDelay);
    // The record comes over HTTP in real time, and the hero timer is only set after it. Advancing
    // the clock before that timer exists would not count towards its delay, so the test waits for
    // it first.
    ASSERT_TRUE(settle([&] { return clock.hasTimer(DiveEditorState::steppingHeroDelay); }));
    EXPECT_FALSE(stepped->heroHold) << "a stepped dive never holds its form";
    // Stops 1 ms short of the delay to show that no request goes out early; the last millisecond
    // below then triggers it.
    clock.advance(DiveEditorState::steppingHeroDelay - 1ms);
    ASSERT_TRUE(waitUntilAnswered()); // anything the timer started has answered
    EXPECT_TRUE(server->requests("GET", "/outside/stepped.jpg").empty());
    clock.advance(1ms);
    ASSERT_TRUE(settle([&] { return stepped->earlyHeroBytes.has_value(); }));
    // Exactly one request: the photo is not fetched a second time along the way.
    EXPECT_EQ(server->requests("GET", "/outside/stepped.jpg").size(), 1u);
}
