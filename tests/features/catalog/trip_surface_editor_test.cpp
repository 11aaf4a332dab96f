// The editor of a moment above water, driven through the window against the
// local server: the time it sends, the photos going up one after another,
// what a failed upload or link keeps for the next save, the photo cap and the
// stored photos, and the time picked by day and hour.

#include "api/related_record_calls.h"
#include "api/trip_journal_calls.h"
#include "features/catalog/trip_surface_editor.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/scoped_time_zone.h"
#include "support/ui_test.h"
#include "widgets/date_time_picker.h"
#include "widgets/overlay_host.h"
#include "widgets/satellite_chip.h"

#include <boost/json.hpp>

#include <QBuffer>
#include <QCalendarWidget>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

namespace bj = boost::json;

// Stands in for the system file dialog: a test puts the files to hand out into files and reads
// from opened how often the editor asked. An empty list comes back as nullopt, not as an empty
// selection.
class SurfacePhotoPicker final : public FilePicker
{
public:
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *, FilePickRequest) override
    {
        // Counted before the empty check, so a request that hands out nothing still shows up as an
        // opening.
        ++opened;
        if (files.isEmpty())
            co_return std::nullopt;
        co_return files;
    }
    QList<PlatformFile> files;
    int opened = 0;
};

// Different shades give different bytes, which lets the tests tell photos apart by comparing
// content. The shade must stay within 0 to 255, as it and 255 - shade are both colour channels.
QByteArray surfaceJpeg(int shade)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(shade, 255 - shade, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Runs the editor as a coroutine held in running while the test works its widgets. The flow is
// open(), then pick() and press(), then a wait on result or on the page's state, and last a look
// at the server's request log.
class TripSurfaceEditorTest : public LocalServerTest
{
protected:
    // The copy is bound to English because the tests compare literal labels. The log is cleared
    // last, so signing in and creating the trip don't count among a test's requests.
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        trip = run(createCatalogGroup(
            *api, *session.accessToken, QStringLiteral("trip"), QStringLiteral("Egypt 2023"), NewCatalogGroup{}));
        // Registers a pointer to a member of this fixture, so TearDown has to take it back before
        // the fixture is destroyed.
        setActiveFilePicker(&picker);
        host = showOverlayWindow(window, {1000, 900});
        ASSERT_TRUE(host);
        server->clearLog();
    }

    // Undoes SetUp in reverse: the picker and the window go before the base class takes down the
    // server the editor talks to.
    void TearDown() override
    {
        setActiveFilePicker(nullptr);
        closeOverlayWindow(window);
        LocalServerTest::TearDown();
    }

    // Starts the editor and hands back its page, or null if no page turned up in time. Callers
    // assert on the pointer before they use it.
    TripSurfaceEditorPage *open(SurfaceEditorOptions options = {})
    {
        // Without this, a second open() in the same test would still hold the previous outcome,
        // and a wait on result would end at once.
        result.reset();
        running.emplace(collectInto(showTripSurfaceEditor(window.get(), *api, session, trip, options), &result));
        TripSurfaceEditorPage *page = nullptr;
        waitUntil([&] { return (page = window->findChild<TripSurfaceEditorPage *>()) && page->isVisible(); });
        return page;
    }

    template <typename T = QWidget> T *find(const QString &key) { return window->findChild<T *>(key); }

    // A failed ASSERT in a helper leaves that helper alone; the calling test runs on with the
    // failure recorded.
    void press(const QString &key) { ASSERT_TRUE(pressWhenReady(window.get(), key)) << key.toStdString(); }

    // Picks count photos (shades from first) through the add chip.
    void pick(TripSurfaceEditorPage *page, int count, int first = 10)
    {
        picker.files.clear();
        // Names count up by one and shades by 20: count 3 from 50 gives photo50 to photo52 with
        // shades 50, 70 and 90.
        for (int i = 0; i < count; ++i)
            picker.files.append({QStringLiteral("photo%1.jpg").arg(first + i), surfaceJpeg(first + 20 * i)});
        // The count is taken before the press because picking() is also false before the press has
        // had any effect. Only a further opening together with the end of picking shows that the
        // files have arrived.
        const int opened = picker.opened;
        press(QStringLiteral("trip-surface-add-photo"));
        ASSERT_TRUE(waitUntil([&] { return picker.opened > opened && !page->picking(); }));
    }

    // What each upload carried, in order.
    std::vector<std::string> uploadedBytes() const
    {
        std::vector<std::string> out;
        // An upload without a file part is kept as an empty string, so the number of entries still
        // equals the number of uploads.
        for (const localapi::LoggedRequest &r : server->requests("POST", "/media/upload"))
            out.push_back(r.formPart("file") ? r.formPart("file")->content : std::string());
        return out;
    }

    size_t attaches() const
    {
        size_t count = 0;
        // The pattern matches the uploads as well, so the links are told apart by the end of their
        // path. Each link counted is also checked to point at a trip moment.
        for (const localapi::LoggedRequest &r : server->requests("POST", "/media/*")) {
            if (r.path.ends_with("/attach")) {
                EXPECT_EQ(jsonBodyOf(r).at("entity_type"), "trip_moment");
                ++count;
            }
        }
        return count;
    }

    std::string momentsPath() const { return "/trips/" + trip.id.toStdString() + "/moments"; }

    // Lets the next POST /media/... requests answer as statuses says (0: as the server would).
    void scriptMediaPosts(std::initializer_list<int> statuses)
    {
        // A 0 holds a place in the sequence: {0, 0, 500} lets the first upload and its link
        // through and refuses the second upload.
        for (int status : statuses)
            server->script({.method = "POST", .path = "/media/*", .status = status, .body = "{}"});
    }

    Session session;
    CatalogGroup trip;
    SurfacePhotoPicker picker;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    // The outer optional is empty as long as the editor has not finished; the inner one holds the
    // moment it gave back. Tests therefore check has_value() on both levels.
    std::optional<std::optional<TripMoment>> result;
    // Declared after result, which the task fills through a pointer, so the task is destroyed
    // first.
    std::optional<QCoro::Task<void>> running;
};

} // namespace

TEST_F(TripSurfaceEditorTest, NoonInUtcPlusTwoIsSentAsTenUtcAndThePhotosGoUpOneAfterAnother)
{
    // In a POSIX zone string the sign counts hours west of Greenwich, so UTC-2 lies two hours
    // ahead of UTC and 12:00 here is 10:00Z. It is set before the first local time is built.
    const ScopedTimeZone zone("UTC-2");
    SurfaceEditorOptions options;
    options.initialWhen = QDateTime(QDate(2024, 5, 7), QTime(12, 0));
    options.latitude = 27.9;
    options.longitude = 34.3;
    TripSurfaceEditorPage *page = open(options);
    ASSERT_TRUE(page);
    EXPECT_EQ(find<QLabel>(QStringLiteral("trip-surface-bar-title"))->text(), QStringLiteral("Above-water moment"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("trip-surface-when-value"))->text().endsWith(QStringLiteral("12:00")));
    // The blanks on both sides are there to be trimmed: the request must carry Sunset alone.
    find<QLineEdit>(QStringLiteral("trip-surface-title"))->setText(QStringLiteral("  Sunset  "));
    find<QPlainTextEdit>(QStringLiteral("trip-surface-body"))->setPlainText(QStringLiteral("Dolphins"));
    pick(page, 2);
    EXPECT_EQ(page->state()->photos().size(), 2);
    EXPECT_TRUE(find(QStringLiteral("trip-surface-thumb-0")));
    EXPECT_TRUE(find(QStringLiteral("trip-surface-thumb-1")));
    // Copied before saving, because a photo leaves the state's list once it is uploaded and
    // linked.
    const QByteArray first = page->state()->photos()[0].bytes;
    const QByteArray second = page->state()->photos()[1].bytes;

    press(QStringLiteral("trip-surface-save"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());

    const auto created = server->requests("POST", momentsPath());
    ASSERT_EQ(created.size(), 1u);
    const bj::object sent = jsonBodyOf(created[0]);
    EXPECT_EQ(sent.at("occurred_at"), "2024-05-07T10:00:00.000Z");
    EXPECT_EQ(sent.at("title"), "Sunset");
    EXPECT_EQ(sent.at("body"), "Dolphins");
    EXPECT_EQ(sent.at("latitude").as_double(), 27.9);
    // Upload, link, upload, link: each photo once, in order.
    std::vector<std::string> order;
    // The log keeps the order of arrival. Link paths contain an id the server hands out, so they
    // are shortened to a fixed word; other media paths stay as they are, so an unexpected one
    // would break the comparison.
    for (const localapi::LoggedRequest &r : server->requestLog()) {
        if (r.method == "POST" && r.path.starts_with("/media/"))
            order.push_back(r.path.ends_with("/attach") ? "attach" : r.path);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"/media/upload", "attach", "/media/upload", "attach"}));
    EXPECT_EQ(uploadedBytes(), (std::vector<std::string>{first.toStdString(), second.toStdString()}));
    EXPECT_EQ(attaches(), 2u);
    // Reads the journal back from the server, which shows that the links were stored with the very
    // moment the editor returned, not just that requests went out.
    const TripMomentList journal = run(listTripMoments(*api, *session.accessToken, trip.id));
    ASSERT_EQ(journal.items.size(), 1);
    EXPECT_EQ(journal.items[0].id, (*result)->id);
    EXPECT_EQ(journal.items[0].photoCount, 2);
}

// Both rounds get the first photo through and fail on the second, once at its upload and once at
// its link. The moment itself exists by then, so the next save has to patch it instead of creating
// another.
TEST_F(TripSurfaceEditorTest, ThePhotoThatFailedIsKeptAndTheNextSaveSendsOnlyWhatIsMissing)
{
    struct Case
    {
        const char *name;
        // An initializer_list merely refers to its array. The array lives as long as cases because
        // each entry is brace-initialized in place; a Case returned from a function would refer to
        // an array that is gone.
        std::initializer_list<int> mediaPosts; // upload, attach, upload, attach
        const char *errorKey;
        size_t uploadsAgain;
    };
    const Case cases[] = {
        {"the second upload refused", {0, 0, 500}, "errPhotoUpload", 1},
        // The bytes went up already: only the link is sent again.
        {"the second link refused", {0, 0, 0, 500}, "errPhotoLink", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A scripted answer left from the round before would otherwise be given to a request of
        // this one.
        server->clearScripts();
        TripSurfaceEditorPage *page = open();
        ASSERT_TRUE(page);
        pick(page, 2);
        const QByteArray second = page->state()->photos()[1].bytes;
        server->clearLog();
        scriptMediaPosts(c.mediaPosts);
        press(QStringLiteral("trip-surface-save"));
        QLabel *error = find<QLabel>(QStringLiteral("trip-surface-error"));
        // Not being busy also holds before the save has begun, so the visible error is needed to
        // know that it ran and failed.
        ASSERT_TRUE(waitUntil([&] { return !page->state()->busy() && error->isVisible(); }));
        EXPECT_EQ(error->text(), UiCopy::t(c.errorKey));
        EXPECT_FALSE(result.has_value()) << "the editor stays open";
        ASSERT_EQ(page->state()->photos().size(), 1);
        EXPECT_EQ(page->state()->photos()[0].bytes, second);
        EXPECT_TRUE(find(QStringLiteral("trip-surface-thumb-0")));

        // From here the log holds the second save alone, which is what the counts below rely on.
        server->clearLog();
        press(QStringLiteral("trip-surface-save"));
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(result->has_value());
        EXPECT_TRUE(server->requests("POST", momentsPath()).empty()) << "no second moment";
        EXPECT_EQ(server->requests("PATCH", momentsPath() + "/*").size(), 1u);
        EXPECT_EQ(uploadedBytes().size(), c.uploadsAgain);
        // With nothing uploaded again the list is empty and has no element 0 to compare.
        if (c.uploadsAgain == 1) {
            EXPECT_EQ(uploadedBytes()[0], second.toStdString());
        }
        // One link in both rounds: the first photo was linked during the failed save, and the
        // second still lacks its link whether or not its bytes went up.
        EXPECT_EQ(attaches(), 1u);
        EXPECT_EQ(run(listTripMoments(*api, *session.accessToken, trip.id)).items.last().photoCount, 2);
        // Leaves the trip empty, so that last() in the next round is that round's own moment.
        run(deleteSurfaceMoment(*api, *session.accessToken, trip.id, (*result)->id));
    }
}

TEST_F(TripSurfaceEditorTest, AFailureAtTheThirdOfFourKeepsTheLastTwoAndNothingIsRemovedMeanwhile)
{
    TripSurfaceEditorPage *page = open();
    ASSERT_TRUE(page);
    pick(page, 4);
    const QList<SurfacePhoto> picked = page->state()->photos();
    ASSERT_EQ(picked.size(), 4);
    // The second upload waits until released; the third is refused.
    server->script({.method = "POST", .path = "/media/*", .status = 0});
    // The five scripts fall in turn on upload 1, link 1, upload 2 (held), link 2 and upload 3
    // (refused). Dropping one of the 0 entries would shift the refusal onto another request.
    server->script({.method = "POST", .path = "/media/*", .status = 0});
    server->script(heldUntilReleased("POST", "/media/*"));
    server->script({.method = "POST", .path = "/media/*", .status = 0});
    server->script({.method = "POST", .path = "/media/*", .status = 500, .body = "{}"});
    press(QStringLiteral("trip-surface-save"));
    // Once the second upload is in the log it is being held, so the save is certain to be halfway
    // while the checks below run.
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/media/upload").size() == 2; }));
    settleQueued();
    // While the photos go up none can be taken out, neither by its button nor otherwise.
    QWidget *remove = find(QStringLiteral("trip-surface-thumb-remove-2"));
    ASSERT_TRUE(remove);
    EXPECT_FALSE(remove->isEnabled());
    // The state refuses by itself, apart from the disabled button, so another caller can't take a
    // photo out during a save either.
    EXPECT_FALSE(page->state()->removePhoto(2));
    EXPECT_FALSE(find<SatelliteChip>(QStringLiteral("trip-surface-add-photo"))->hasAction());
    server->releaseHeld();

    // Waiting for busy to end is enough here, since the held upload has already shown that the
    // save was running.
    ASSERT_TRUE(waitUntil([&] { return !page->state()->busy(); }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("trip-surface-error"))->text(), UiCopy::t("errPhotoUpload"));
    ASSERT_EQ(page->state()->photos().size(), 2);
    EXPECT_EQ(page->state()->photos()[0].bytes, picked[2].bytes);
    EXPECT_EQ(page->state()->photos()[1].bytes, picked[3].bytes);

    server->clearLog();
    press(QStringLiteral("trip-surface-save"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // The two that remained go up in the order they were picked, and neither of the first two is
    // sent again.
    EXPECT_EQ(
        uploadedBytes(), (std::vector<std::string>{picked[2].bytes.toStdString(), picked[3].bytes.toStdString()}));
    EXPECT_EQ(attaches(), 2u);
    EXPECT_EQ(server->requests("PATCH", momentsPath() + "/*").size(), 1u);
}

TEST_F(TripSurfaceEditorTest, SixPhotosAtMostAndEmptyTextsAreSentAsTheyAre)
{
    const TripMoment stored = run(createSurfaceMoment(*api, *session.accessToken, trip.id,
        {.title = QStringLiteral("Harbour"),
            .body = QStringLiteral("Koshari"),
            .occurredAt = QDateTime::currentDateTime()}));
    QStringList storedIds;
    for (int i = 0; i < 4; ++i) {
        storedIds.append(run(api->uploadEntityMedia(*session.accessToken, surfaceJpeg(40 * i), QStringLiteral("image/jpeg"),
            stored.id, QStringLiteral("trip_moment"), QStringLiteral("s.jpg"))));
    }
    SurfaceEditorOptions options;
    options.existing = stored;
    TripSurfaceEditorPage *page = open(options);
    ASSERT_TRUE(page);
    // The stored photos arrive after the page is visible. Picking earlier would measure the free
    // room against fewer than four.
    ASSERT_TRUE(waitUntil([&] { return page->state()->stored().size() == 4; }));
    for (const QString &id : storedIds)
        EXPECT_TRUE(find(QStringLiteral("trip-surface-existing-") + id)) << id.toStdString();
    auto *add = find<SatelliteChip>(QStringLiteral("trip-surface-add-photo"));
    pick(page, 1);
    // Four stored and one picked leave room for one more, so photo50 is taken and photo51 and
    // photo52 are dropped.
    pick(page, 3, 50);
    EXPECT_EQ(page->state()->photos().size(), 2) << "of the three only the first fits";
    EXPECT_EQ(page->state()->photos()[1].filename, QStringLiteral("photo50.jpg"));
    // The chip is looked up anew at each try, so the wait holds even if the page replaces it.
    ASSERT_TRUE(waitUntil([&] {
        add = find<SatelliteChip>(QStringLiteral("trip-surface-add-photo"));
        return add && add->label() == QStringLiteral("6/6");
    }));
    EXPECT_FALSE(add->hasAction());
    const int opened = picker.opened;
    clickInView(window.get(), add);
    // Gives an opening the chance to happen; comparing the count right after the click would prove
    // nothing.
    settleQueued();
    EXPECT_EQ(picker.opened, opened) << "a full moment opens no picker";

    // A stored photo is deleted at once, and makes room again.
    server->clearLog();
    press(QStringLiteral("trip-surface-existing-remove-") + storedIds[0]);
    ASSERT_TRUE(waitUntil([&] { return page->state()->stored().size() == 3 && !page->state()->busy(); }));
    EXPECT_EQ(server->requests("DELETE", "/media/" + storedIds[0].toStdString()).size(), 1u);
    ASSERT_TRUE(waitUntil([&] {
        add = find<SatelliteChip>(QStringLiteral("trip-surface-add-photo"));
        return add && add->label() == QStringLiteral("5/6") && add->hasAction();
    }));

    // No check on the texts: blanks go out empty, and the moment is patched.
    find<QLineEdit>(QStringLiteral("trip-surface-title"))->setText(QStringLiteral("   "));
    find<QPlainTextEdit>(QStringLiteral("trip-surface-body"))->setPlainText(QString());
    server->clearLog();
    press(QStringLiteral("trip-surface-save"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    const auto patched = server->requests("PATCH", momentsPath() + "/" + stored.id.toStdString());
    ASSERT_EQ(patched.size(), 1u);
    // at() throws on a missing key, so this also shows that an emptied text is sent as an empty
    // string and not left out.
    EXPECT_EQ(jsonBodyOf(patched[0]).at("title"), "");
    EXPECT_EQ(jsonBodyOf(patched[0]).at("body"), "");
    EXPECT_EQ(uploadedBytes().size(), 2u);
    // Four stored, less the one deleted, plus the two uploaded now.
    EXPECT_EQ(run(api->listEntityMedia(*session.accessToken, stored.id, QStringLiteral("trip_moment"))).size(), 5);
}

TEST_F(TripSurfaceEditorTest, TheTimeTakesThePickedDayAndKeepsItsHourWhenNoTimeIsPicked)
{
    SurfaceEditorOptions options;
    options.initialWhen = QDateTime(QDate(2024, 5, 7), QTime(18, 45, 31));
    // The first part drives the state directly, without a window. Its picks don't reach the page
    // opened further down.
    SurfaceEditorState state(*api, session, trip.id, options);
    EXPECT_EQ(state.when(), QDateTime(QDate(2024, 5, 7), QTime(18, 45, 31)));
    struct Case
    {
        QDate day;
        std::optional<QTime> time;
        QDateTime expected;
    };
    // The rounds build on each other: the first sets 07:05 and drops the 12 seconds, the second
    // gives no time and must keep that 07:05 on the new day. Swapping them would change what is
    // expected.
    const Case cases[] = {
        {QDate(2024, 5, 9), QTime(7, 5, 12), QDateTime(QDate(2024, 5, 9), QTime(7, 5))},
        {QDate(2024, 5, 10), std::nullopt, QDateTime(QDate(2024, 5, 10), QTime(7, 5))},
    };
    for (const Case &c : cases) {
        state.pickWhen(c.day, c.time);
        EXPECT_EQ(state.when(), c.expected) << c.day.toString(Qt::ISODate).toStdString();
    }
    // Without a time of its own a new moment starts now; an existing one at its own time.
    const QDateTime now(QDate(2026, 12, 17), QTime(9, 30));
    // The current time is passed in, so the comparison doesn't depend on the clock.
    EXPECT_EQ(SurfaceEditorState(*api, session, trip.id, {}, now).when(), now);
    TripMoment existing;
    existing.occurredAt = QDateTime(QDate(2023, 10, 9), QTime(15, 30), Qt::UTC);
    SurfaceEditorOptions editing;
    editing.existing = existing;
    // Given along with an existing moment to show that the moment's own time wins, turned from UTC
    // into local time.
    editing.initialWhen = now;
    EXPECT_EQ(SurfaceEditorState(*api, session, trip.id, editing, now).when(), existing.occurredAt.toLocalTime());

    // The time row opens the date picker within 1990-01-01 .. now + 14 days.
    TripSurfaceEditorPage *page = open(options);
    ASSERT_TRUE(page);
    press(QStringLiteral("trip-surface-when"));
    DateTimePickerDialog *dialog = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = window->findChild<DateTimePickerDialog *>()) && dialog->isVisible(); }));
    ASSERT_TRUE(dialog->calendar());
    EXPECT_EQ(dialog->calendar()->minimumDate(), QDate(1990, 1, 1));
    EXPECT_EQ(dialog->calendar()->maximumDate(), QDateTime::currentDateTime().addDays(14).date());
    // This is the day from options; the separate state above has meanwhile moved on to 10 May.
    EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2024, 5, 7));
    host->back();
    ASSERT_TRUE(waitUntil([&] { return !window->findChild<DateTimePickerDialog *>(); }));
    // The 31 seconds are still there too. A picked time would have dropped them, as the first case
    // above shows.
    EXPECT_EQ(page->state()->when(), QDateTime(QDate(2024, 5, 7), QTime(18, 45, 31))) << "dismissed: nothing changes";
}
