// The dossier's journal and its actions, driven through the window against
// the local server: days and their chips, cards and covers, the chosen day's
// rows and its reveal, unlinking a dive (and a refused unlink), and assigning
// dives through the picker with the page's busy flag.

#include "api/related_record_calls.h"
#include "features/catalog/trip_dossier_page.h"
#include "features/catalog/trip_journal.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "shell/shell_destinations.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/png_bytes.h"
#include "support/scoped_time_zone.h"
#include "support/ui_test.h"
#include "support/wheel_event.h"
#include "widgets/bytes_thumb.h"
#include "widgets/network_image_loader.h"
#include "widgets/overlay_host.h"
#include "widgets/remote_photo.h"
#include "widgets/satellite_chip.h"

#include <boost/json.hpp>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

namespace bj = boost::json;

// One moment as a test wants the server to list it. The first three fields have no default, so a
// spec names at least id, kind and time; {"s", "surface", "2023-05-02T08:00:00Z", 1,
// "/media/sun1/content"} fills photos and cover by position, so reordering the fields would break
// the tables below.
struct MomentSpec
{
    const char *id;
    const char *kind;
    const char *at;
    qint64 photos = 0;
    std::string cover; // empty: none
};

// Turns a spec into one item of the moments answer. Title and body are sent empty and the place is
// the same for every moment, so tests tell moments apart by id, kind and time alone.
bj::object momentJson(const MomentSpec &spec)
{
    bj::object o{{"id", spec.id}, {"kind", spec.kind}, {"title", ""}, {"body", ""}, {"occurred_at", spec.at},
        {"place", "Elphinstone"}, {"photo_count", spec.photos}};
    // Only a dive gets a dive id, derived from its own: moment "m1" becomes "dive-m1", which is
    // the id the unlink button's key and the detach request carry. The string_view compares the
    // characters; comparing the two char pointers would compare addresses.
    if (std::string_view(spec.kind) == "dive")
        o["dive_id"] = std::string("dive-") + spec.id;
    // Without a cover the key is left out altogether instead of being sent as an empty string.
    if (!spec.cover.empty())
        o["cover_url"] = spec.cover;
    return o;
}

class TripJournalTest : public LocalServerTest
{
protected:
    // The base brings up the server and the api first, because signing in and creating the trip
    // are real requests to it. A failed ASSERT here keeps the test body from running, while
    // TearDown still runs.
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        me = server->userId(demoEmail);
        // The loader is shared beyond one fixture. Pictures held from an earlier test would
        // otherwise answer in place of the server, and a test that looks for media requests would
        // find none.
        NetworkImageLoader::shared().clearCache();
        trip = run(createCatalogGroup(
            *api, *session.accessToken, QStringLiteral("trip"), QStringLiteral("Egypt 2023"), NewCatalogGroup{}));
        host = showOverlayWindow(window, {1100, 900});
        ASSERT_TRUE(host);
        toasts = std::make_unique<ToastLog>(host);
        // Comes last so that the sign-in and the trip's creation are not in the log: tests count
        // requests from here on.
        server->clearLog();
    }

    // Goes backwards through SetUp: the toast log hangs on the window's host and so goes before
    // the window, and the window's pages use the api, so the base goes last.
    void TearDown() override
    {
        toasts.reset();
        closeOverlayWindow(window);
        LocalServerTest::TearDown();
    }

    // The path of the fixture's own trip; rest brings its own leading slash, so "/moments" gives
    // "/trips/<id>/moments". A test about another trip has to spell out its path.
    std::string tripPath(const std::string &rest = {}) const { return "/trips/" + trip.id.toStdString() + rest; }

    // Scripts the answer to the page's moments request, so it has to run before open(). The total
    // equals the number of items, which tells the page that the list is complete. An empty path
    // means the fixture's trip.
    void scriptMoments(const std::vector<MomentSpec> &specs, const std::string &path = {})
    {
        bj::array items;
        for (const MomentSpec &spec : specs)
            items.push_back(momentJson(spec));
        server->script({.method = "GET",
            .path = path.empty() ? tripPath("/moments") : path,
            .status = 200,
            .body = bj::serialize(bj::object{{"items", items}, {"total", items.size()}}),
            .headers = {{"Content-Type", "application/json"}}});
    }

    // A dive of the diver's on the server, filed into tripId when one is given.
    void addDive(const std::string &id, int number, const std::string &tripId = {})
    {
        // The number doubles as the day of October behind a fixed zero, so only 1 to 9 give a
        // valid date: number 3 starts on 2023-10-03 at 09:00 UTC.
        std::string body = "{\"started_at\":\"2023-10-0" + std::to_string(number)
            + "T09:00:00Z\",\"duration_s\":2400,\"max_depth_m\":18";
        // Membership in a trip is a field of the dive's JSON body. Without a trip the key is
        // absent, and the dive is one the picker can offer.
        if (!tripId.empty())
            body += ",\"trip_id\":\"" + tripId + "\"";
        body += "}";
        // The start is stored a second time in milliseconds and has to agree with the body:
        // 1696150800000 is 2023-10-01 09:00 UTC, and dive 3 adds two days of 86400000. The values
        // are joined into the statement as they stand, so ids must hold no single quote.
        server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, has_profile, created_at) "
                     "VALUES ('"
            + id + "', '" + me + "', '" + body + "', " + std::to_string(number) + ", "
            + std::to_string(1696150800000LL + (number - 1) * 86400000LL) + ", 2400, 0, 0)");
    }

    // Shows the dossier and returns once it has loaded and no request is open. The result is null
    // when no page turned up, so callers assert it before use. Only one dossier may be up at a
    // time, since the lookup takes the first page found in the window.
    TripDossierPage *open(CatalogGroup shown, QList<DiveListItem> dives = {})
    {
        task.emplace(showTripDossierPage(window.get(), *api, session, std::move(shown), std::move(dives)));
        TripDossierPage *page = nullptr;
        // The lambda assigns page on each poll, so the pointer is set as a side effect of waiting.
        waitUntil([&] { return (page = window->findChild<TripDossierPage *>()) && page->isVisible(); });
        if (page)
            waitUntil([&] { return !page->loading() && nothingInFlight(); });
        settleQueued();
        return page;
    }

    // Closes the page and waits for its task to finish before dropping it. Tests that open a page
    // per round need this: otherwise the next open() would replace a task still running and might
    // find the old page.
    void close(TripDossierPage *page)
    {
        OverlayHost::close(page);
        waitUntil([&] { return task && task->isReady(); });
        task.reset();
        settleQueued();
    }

    // Looks through the whole window by object name, hidden widgets included. The result is null
    // as well when the name belongs to a widget of another class than T.
    template <typename T = QWidget> T *find(const QString &key) { return window->findChild<T *>(key); }

    // Stricter than find(): the widget must exist and be visible, which in Qt also requires its
    // ancestors to be shown.
    bool showing(const QString &key)
    {
        QWidget *widget = find(key);
        return widget && widget->isVisible();
    }

    // The ASSERT leaves only this helper, not the calling test, so a test runs on after a failed
    // press and its later checks may fail in turn.
    void press(const QString &key) { ASSERT_TRUE(pressWhenReady(window.get(), key)) << key.toStdString(); }

    // A missing chip counts as disabled too. A test expecting false proves the chip's presence
    // only if it also expects true at another moment.
    bool chipEnabled(const QString &key)
    {
        auto *chip = find<SatelliteChip>(key);
        return chip && chip->hasAction();
    }

    // Counts upwards from day 0 until a number has no chip, so the list ends at the first gap and
    // comes back empty when there is no day at all.
    QStringList chipLabels()
    {
        QStringList labels;
        for (int i = 0;; ++i) {
            auto *chip = find<SatelliteChip>(QStringLiteral("trip-journal-day-%1").arg(i));
            if (!chip)
                return labels;
            labels.append(chip->label());
        }
    }

    // The ids of the rows the journal shows now, in their order on screen; these belong to the
    // chosen day and not to the whole trip.
    QStringList rowIds(TripDossierPage *page)
    {
        QStringList ids;
        for (TripJournalMomentRow *row : page->journal()->rows())
            ids.append(row->moment().id);
        return ids;
    }

    // Runs act and returns the toast it raised, or an empty string if none came in time. Comparing
    // the number of toasts, not their text, lets the same message count again when it is repeated.
    QString snackAfter(const std::function<void()> &act)
    {
        const qsizetype before = toasts->texts().size();
        act();
        waitUntil([&] { return toasts->texts().size() > before; });
        return toasts->texts().size() > before ? toasts->last() : QString();
    }

    Session session;
    // The signed-in diver's user id, written as the owner of the dives that addDive inserts.
    std::string me;
    CatalogGroup trip;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::unique_ptr<ToastLog> toasts;
    // Holds the running page's coroutine from open() until close(). Tests that end with the page
    // still up leave it set, and it goes with the fixture.
    std::optional<QCoro::Task<bool>> task;
};

} // namespace

// Days follow the local calendar, which is why the zone is pinned: one hour further east, 23:30
// and 00:30 UTC would both fall on 3 May and make a single day. Numbers count days that have
// moments, not calendar days, so the 5th comes right after the 2nd as "Day 2".
TEST_F(TripJournalTest, MomentsFallIntoNumberedLocalDaysWithTheirCovers)
{
    const ScopedTimeZone zone("UTC0");
    // The name localhost plays the other host, while the port still leads to the test server, so
    // its log shows the request together with its headers.
    const std::string foreign = "http://localhost:" + std::to_string(server->port()) + "/elsewhere/reef.jpg";
    const struct
    {
        const char *name;
        std::vector<MomentSpec> moments;
        QStringList chips;
        QStringList firstDayRows;
        std::string coverFetched; // the media id the first card asks for
        bool foreignCover = false;
    } cases[] = {
        {"23:30 and 00:30 the next morning are two days",
            {{"late", "dive", "2023-05-02T23:30:00Z"}, {"early", "dive", "2023-05-03T00:30:00Z"}},
            {QStringLiteral("Day 1"), QStringLiteral("Day 2")}, {QStringLiteral("late")}},
        {"the 2nd and the 5th are days one and two",
            {{"a", "surface", "2023-05-05T10:00:00Z"}, {"b", "dive", "2023-05-02T10:00:00Z"},
                {"c", "dive", "2023-05-02T14:00:00Z"}},
            {QStringLiteral("Day 1"), QStringLiteral("Day 2")}, {QStringLiteral("b"), QStringLiteral("c")}},
        {"the cover is the dive's with photos, its id read past the query",
            {{"s", "surface", "2023-05-02T08:00:00Z", 1, "/media/sun1/content"},
                {"d", "dive", "2023-05-02T10:00:00Z", 2, "/media/ab12/content?variant=card"}},
            {QStringLiteral("Day 1")}, {QStringLiteral("s"), QStringLiteral("d")}, "ab12"},
        {"a cover on another host is no media id", {{"s", "surface", "2023-05-02T08:00:00Z", 1, foreign}},
            {QStringLiteral("Day 1")}, {QStringLiteral("s")}, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Log and picture cache start empty for each case; requests or held bytes from the case
        // before would distort the media checks.
        server->clearLog();
        NetworkImageLoader::shared().clearCache();
        scriptMoments(c.moments);
        TripDossierPage *page = open(trip);
        ASSERT_TRUE(page);
        EXPECT_EQ(chipLabels(), c.chips);
        EXPECT_EQ(rowIds(page), c.firstDayRows);
        EXPECT_TRUE(find<SatelliteChip>(QStringLiteral("trip-journal-day-0"))->isSelected());
        // Covers may be asked for after the page itself has loaded, so the log is read only when
        // these requests have ended too.
        ASSERT_TRUE(waitUntil(nothingInFlight));
        settleQueued();
        const auto media = server->requests("GET", "/media/*");
        if (!c.coverFetched.empty()) {
            // The card asks the "card" bytes of the dive's cover and of no
            // other (the rows ask their "thumb" bytes).
            std::vector<std::string> cards;
            for (const localapi::LoggedRequest &request : media) {
                if (request.query.find("variant=card") != std::string::npos)
                    cards.push_back(request.path);
            }
            // Without this check the loop below would pass on an empty list, even if the card had
            // asked for nothing.
            EXPECT_FALSE(cards.empty());
            for (const std::string &path : cards)
                EXPECT_EQ(path, "/media/" + c.coverFetched + "/content");
        }
        if (c.foreignCover) {
            // Loaded as a remote photo, never with the diver's token.
            EXPECT_TRUE(media.empty());
            ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", "/elsewhere/reef.jpg").empty(); }));
            for (const localapi::LoggedRequest &request : server->requests("GET", "/elsewhere/reef.jpg"))
                EXPECT_FALSE(request.header("authorization"));
        }
        close(page);
    }
}

// Both rounds run the same steps, and the loader's cache is deliberately not cleared in between.
// In the second round the bytes can therefore reach the cover before the row has its final width,
// and the picture still has to span the whole row.
TEST_F(TripJournalTest, ARowsCoverFillsTheRowAlsoWhenItsBytesAreAtHandBeforeTheRowIsLaidOut)
{
    const ScopedTimeZone zone("UTC0");
    const QByteArray red = pngBytes(Qt::red, QSize(400, 300));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "bytes from the server" : "bytes already held");
        scriptMoments({{"s", "surface", "2023-05-02T08:00:00Z", 1, "/media/sunred/content"}});
        // The day's card asks for the picture too.
        for (int asked = 0; asked < 2; ++asked) {
            // Two equal answers are lined up, one for the row's cover and one for the day's card.
            server->script({.method = "GET",
                .path = "/media/sunred/content",
                .status = 200,
                .body = red.toStdString(),
                .headers = {{"Content-Type", "image/png"}}});
        }
        TripDossierPage *page = open(trip);
        ASSERT_TRUE(page);
        QWidget *row = nullptr;
        // Waits for the picture and not just for the thumbnail, since the widget can be visible
        // while its bytes are still on the way; a grab taken then would show no red.
        ASSERT_TRUE(waitUntil([&] {
            row = find(QStringLiteral("trip-journal-moment-s"));
            auto *cover = find<BytesThumb>(QStringLiteral("trip-journal-moment-cover-s"));
            return row && cover && cover->isVisible() && cover->showsPicture();
        }));
        settleQueued();
        // Red under the shade at the row's far end, not only at its start.
        const QImage seen = row->grab().toImage();
        const QColor end = seen.pixelColor(seen.width() - 24, seen.height() / 2);
        // The shade darkens the picture, so pure red can't be expected. A row without the cover at
        // this end would be close to neutral, with red near blue; a shaded red of 120 against a
        // blue of 60 passes, as 120 exceeds 100.
        EXPECT_GT(end.red(), end.blue() + 40) << end.name().toStdString();
        close(page);
    }
}

// Eight days with one dive each make day index and row easy to match: index 6 is "Day 7" and holds
// only d7. The strip is then wider than the window, so choosing a late day has to scroll.
TEST_F(TripJournalTest, ChoosingADayShowsItsRowsAndJumpsToItsCardWithoutAnimations)
{
    const ScopedTimeZone zone("UTC0");
    std::vector<MomentSpec> week;
    static const char *const ids[] = {"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8"};
    static const char *const days[]
        = {"2023-10-01T09:00:00Z", "2023-10-02T09:00:00Z", "2023-10-03T09:00:00Z", "2023-10-04T09:00:00Z",
            "2023-10-05T09:00:00Z", "2023-10-06T09:00:00Z", "2023-10-07T09:00:00Z", "2023-10-08T09:00:00Z"};
    for (int i = 0; i < 8; ++i)
        week.push_back({ids[i], "dive", days[i]});
    scriptMoments(week);
    TripDossierPage *page = open(trip);
    ASSERT_TRUE(page);
    TripJournal *journal = page->journal();
    // With animations off the reveal is done at once, so the position can be checked right after
    // the press instead of in the middle of a scroll.
    journal->setAnimationsEnabled(false);
    ASSERT_EQ(journal->dayCount(), 8);
    press(QStringLiteral("trip-journal-day-6"));
    settleQueued();
    EXPECT_EQ(page->selectedDay(), 6);
    EXPECT_EQ(rowIds(page), QStringList{QStringLiteral("d7")});
    EXPECT_TRUE(find<SatelliteChip>(QStringLiteral("trip-journal-day-6"))->isSelected());
    EXPECT_FALSE(find<SatelliteChip>(QStringLiteral("trip-journal-day-0"))->isSelected());
    // The reveal has jumped: nothing scrolls on, and the card stands in the strip.
    EXPECT_FALSE(journal->revealing());
    QWidget *card = find(QStringLiteral("trip-journal-card-6"));
    ASSERT_TRUE(card);
    // The card's rectangle is moved into the viewport's coordinates, so contains() demands that
    // the whole card is in view, not merely an edge of it.
    const QRect inStrip(card->mapTo(journal->cardStrip()->viewport(), QPoint(0, 0)), card->size());
    EXPECT_TRUE(journal->cardStrip()->viewport()->rect().contains(inStrip)) << inStrip.x();
    // A scrolled bar shows that the reveal did the work; if all the cards had fitted, the check
    // above would hold without it.
    EXPECT_GT(journal->cardStrip()->horizontalScrollBar()->value(), 0);
    // A card chooses its day too.
    press(QStringLiteral("trip-journal-card-1"));
    settleQueued();
    EXPECT_EQ(page->selectedDay(), 1);
    EXPECT_EQ(rowIds(page), QStringList{QStringLiteral("d2")});
}

// Nine days make the strip overflow, so there is something to scroll. The second half holds the
// cards and the rows to one rule: a ring that is hidden until keyboard focus arrives, then covers
// the control and lies on top.
TEST_F(TripJournalTest, TheDayStripsMoveWithAPlainWheelAndCardsAndRowsShowTheirFocus)
{
    const ScopedTimeZone zone("UTC0");
    std::vector<MomentSpec> week;
    static const char *const ids[] = {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"};
    static const char *const days[] = {"2023-10-01T09:00:00Z", "2023-10-02T09:00:00Z", "2023-10-03T09:00:00Z",
        "2023-10-04T09:00:00Z", "2023-10-05T09:00:00Z", "2023-10-06T09:00:00Z", "2023-10-07T09:00:00Z",
        "2023-10-08T09:00:00Z", "2023-10-09T09:00:00Z"};
    for (int i = 0; i < 9; ++i)
        week.push_back({ids[i], "dive", days[i]});
    scriptMoments(week);
    TripDossierPage *page = open(trip);
    ASSERT_TRUE(page);
    TripJournal *journal = page->journal();
    journal->setAnimationsEnabled(false);
    QScrollBar *bar = journal->cardStrip()->horizontalScrollBar();
    // The bar gets its range only when the strip is laid out. A wheel turn before that would have
    // nowhere to go and the value would stay at 0.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    ASSERT_EQ(bar->value(), 0);
    wheelOver(journal->cardStrip()->viewport(), -1);
    EXPECT_GT(bar->value(), 0) << "a turn down moves the strip on";
    const int moved = bar->value();
    wheelOver(journal->cardStrip()->viewport(), 1);
    EXPECT_LT(bar->value(), moved);

    for (const QString &key : {QStringLiteral("trip-journal-card-2"), QStringLiteral("trip-journal-moment-w1")}) {
        SCOPED_TRACE(key.toStdString());
        QWidget *control = find(key);
        ASSERT_TRUE(control);
        // Searches direct children only, so the ring of some control nested in the card or row
        // can't be taken for its own.
        QWidget *ring = control->findChild<QWidget *>(QStringLiteral("focus-ring"), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(ring);
        EXPECT_FALSE(ring->isVisible());
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return control->hasFocus(); }));
        EXPECT_TRUE(ring->isVisible());
        EXPECT_EQ(ring->geometry(), control->rect());
        // Qt stacks sibling widgets in the order of the child list, so the last one is painted on
        // top. A ring further down the list could be hidden by the cover.
        const QList<QWidget *> layers = control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        EXPECT_EQ(layers.last(), ring) << "above the picture and the shade";
    }
}

// Only dives can be unlinked, so the surface moment has no such button. The request carries the
// dive's id and not the moment's.
TEST_F(TripJournalTest, UnlinkingSendsTheDiveAndReloads)
{
    scriptMoments({{"m1", "dive", "2023-05-02T09:00:00Z"}, {"s1", "surface", "2023-05-02T18:00:00Z"}});
    TripDossierPage *page = open(trip);
    ASSERT_TRUE(page);
    EXPECT_FALSE(find(QStringLiteral("trip-dossier-detach-s1")));
    // Opening the page has already asked for the moments once. The reload is recognised by the
    // count passing this value, and since it follows the detach, the POST is in the log by then.
    const size_t loads = server->requests("GET", tripPath("/moments")).size();
    press(QStringLiteral("trip-dossier-detach-dive-m1"));
    ASSERT_TRUE(waitUntil([&] { return server->requests("GET", tripPath("/moments")).size() > loads; }));
    const auto detach = server->requests("POST", tripPath("/dives/detach"));
    ASSERT_EQ(detach.size(), 1u);
    EXPECT_EQ(bj::parse(detach.front().body).as_object().at("dive_ids"), (bj::array{"dive-m1"}));
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
}

// After a failed detach the page neither drops the row nor stays busy, so the diver can try again.
TEST_F(TripJournalTest, ARefusedUnlinkSaysSoAndKeepsTheRow)
{
    scriptMoments({{"m1", "dive", "2023-05-02T09:00:00Z"}});
    TripDossierPage *page = open(trip);
    ASSERT_TRUE(page);
    server->script({.method = "POST", .path = tripPath("/dives/detach"), .status = 500});
    EXPECT_EQ(snackAfter([&] { press(QStringLiteral("trip-dossier-detach-dive-m1")); }),
        QStringLiteral("Could not remove dives from the trip"));
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_EQ(rowIds(page), QStringList{QStringLiteral("m1")});
}

// The trip exists only as this object and a scripted moments answer under its own path. The moment
// is a dive on purpose, since a surface moment has no unlink button even on the diver's own trip;
// the row check first shows that the list did load.
TEST_F(TripJournalTest, ASharedTripHasNoActionsAndNoUnlink)
{
    CatalogGroup shared;
    shared.id = QStringLiteral("buddy-trip-1");
    shared.kind = QStringLiteral("trip");
    shared.name = QStringLiteral("Anna's Bonaire");
    shared.shared = true;
    scriptMoments({{"m1", "dive", "2023-05-02T09:00:00Z"}}, "/trips/buddy-trip-1/moments");
    TripDossierPage *page = open(shared);
    ASSERT_TRUE(page);
    EXPECT_EQ(rowIds(page), QStringList{QStringLiteral("m1")});
    EXPECT_FALSE(find(QStringLiteral("trip-journal-actions")));
    EXPECT_FALSE(find(QStringLiteral("trip-dossier-detach-dive-m1")));
}

// Three dives, one of them already on the trip, so the picker should offer two. Ticking dive-2
// before dive-1 reverses the order in which they were added, and the request must keep the ticking
// order.
TEST_F(TripJournalTest, AssigningFetchesTheNewestDivesOnceAndSendsThemInTickingOrder)
{
    addDive("dive-1", 1);
    addDive("dive-2", 2);
    addDive("dive-3", 3, trip.id.toStdString());
    TripDossierPage *page = open(trip);
    ASSERT_TRUE(page);
    // The trip's dive is a member already; no moment is above water.
    EXPECT_FALSE(showing(QStringLiteral("trip-dossier-empty")));
    EXPECT_TRUE(showing(QStringLiteral("trip-journal-empty-surface")));
    press(QStringLiteral("trip-dossier-assign"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-assign-dialog")); }));
    const auto lists = server->requests("GET", "/dives");
    // The log has run since SetUp, so a count of one also covers the opening of the page, not just
    // the press.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_NE(lists.front().query.find("limit=200"), std::string::npos) << lists.front().query;
    EXPECT_NE(lists.front().query.find("offset=0"), std::string::npos) << lists.front().query;
    // The trip's own dive is not offered; nothing ticked, nothing to confirm.
    EXPECT_FALSE(find(QStringLiteral("trip-assign-dive-dive-3")));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("trip-assign-confirm"))->isEnabled());
    press(QStringLiteral("trip-assign-dive-dive-2"));
    press(QStringLiteral("trip-assign-dive-dive-1"));
    press(QStringLiteral("trip-assign-confirm"));
    ASSERT_TRUE(waitUntil([&] { return !server->requests("POST", tripPath("/dives")).empty(); }));
    const auto sent = server->requests("POST", tripPath("/dives"));
    EXPECT_EQ(bj::parse(sent.front().body).as_object().at("dive_ids"), (bj::array{"dive-2", "dive-1"}));
    // The page's actions stay off while the assignment and what follows it are running, so the
    // second press has to come after that.
    ASSERT_TRUE(waitUntil([&] { return !page->busy() && nothingInFlight(); }));
    // The page keeps the fetched dives: the next picker asks nothing.
    press(QStringLiteral("trip-dossier-assign"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-assign-dialog")); }));
    EXPECT_EQ(server->requests("GET", "/dives").size(), 1u);
    press(QStringLiteral("trip-assign-cancel"));
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("trip-assign-dialog")); }));
    EXPECT_EQ(server->requests("POST", tripPath("/dives")).size(), 1u);
}

// The window is narrowed before the page opens, so the dialog gets its first layout at this width.
// The list's rectangle is mapped into the dialog, and a list too wide for it would show as a right
// edge past the dialog's width.
TEST_F(TripJournalTest, ThePickerKeepsItsListInsideTheDialogInANarrowWindow)
{
    addDive("dive-1", 1);
    window->resize(700, 900);
    ASSERT_TRUE(open(trip));
    press(QStringLiteral("trip-dossier-assign"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-assign-dialog")); }));
    settleQueued();
    QWidget *dialog = find(QStringLiteral("trip-assign"));
    QWidget *list = find(QStringLiteral("trip-assign-dialog"));
    const QRect inDialog(list->mapTo(dialog, QPoint(0, 0)), list->size());
    EXPECT_TRUE(dialog->rect().contains(inDialog)) << inDialog.right() << " past " << dialog->width();
    press(QStringLiteral("trip-assign-cancel"));
}

// The diver's one dive is on the trip already. The page still has to fetch the dives once to find
// that out, and then answers with a toast instead of an empty picker.
TEST_F(TripJournalTest, WithNothingLeftToAssignItSaysSo)
{
    addDive("dive-1", 1, trip.id.toStdString());
    TripDossierPage *page = open(trip);
    ASSERT_TRUE(page);
    EXPECT_EQ(snackAfter([&] { press(QStringLiteral("trip-dossier-assign")); }), QStringLiteral("No dives to assign"));
    EXPECT_EQ(server->requests("GET", "/dives").size(), 1u);
    EXPECT_FALSE(find(QStringLiteral("trip-assign-dialog")));
}

// The assignment is held open at the server so that the busy state can be looked at for as long as
// the checks need. Talking about the trip stays possible meanwhile; assigning, adding a moment and
// unlinking do not.
TEST_F(TripJournalTest, WhileAnAssignmentRunsTheActionsWaitAndAFailureEndsIt)
{
    addDive("dive-1", 1);
    scriptMoments({{"m1", "dive", "2023-05-02T09:00:00Z"}});
    TripDossierPage *page = open(trip);
    ASSERT_TRUE(page);
    // With hang set the server holds back the 500 until releaseHeld(), so the failure arrives only
    // when the test asks for it.
    server->script({.method = "POST", .path = tripPath("/dives"), .status = 500, .hang = true});
    press(QStringLiteral("trip-dossier-assign"));
    press(QStringLiteral("trip-assign-dive-dive-1"));
    press(QStringLiteral("trip-assign-confirm"));
    // Once the request is in the server's log the assignment has surely begun, so busy can be
    // asserted without a wait.
    ASSERT_TRUE(waitUntil([&] { return !server->requests("POST", tripPath("/dives")).empty(); }));
    ASSERT_TRUE(page->busy());
    EXPECT_FALSE(chipEnabled(QStringLiteral("trip-dossier-assign")));
    EXPECT_FALSE(chipEnabled(QStringLiteral("trip-journal-add-surface")));
    EXPECT_TRUE(chipEnabled(QStringLiteral("trip-talk")));
    EXPECT_FALSE(find(QStringLiteral("trip-dossier-detach-dive-m1"))->isEnabled());
    // Taken before the answer is let go; counting afterwards could miss a toast that had already
    // come.
    const qsizetype before = toasts->texts().size();
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return toasts->texts().size() > before; }));
    EXPECT_EQ(toasts->last(), QStringLiteral("Could not assign dives"));
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_TRUE(chipEnabled(QStringLiteral("trip-dossier-assign")));
    EXPECT_TRUE(find(QStringLiteral("trip-dossier-detach-dive-m1"))->isEnabled());
}
