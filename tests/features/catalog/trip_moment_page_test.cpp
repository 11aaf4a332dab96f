// A journal moment's page driven through the window against the local
// server: reactions taken from the server's answers, comments posted,
// kept on failure and deleted, what a buddy's shared trip allows, what
// the page answers its opener and the counts it hands the journal.

#include "api/related_record_calls.h"
#include "api/trip_journal_calls.h"
#include "features/catalog/trip_dossier_page.h"
#include "features/catalog/trip_moment_page.h"
#include "features/dive_edit/dive_edit_destinations.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/ui_test.h"
#include "support/wheel_event.h"
#include "widgets/overlay_host.h"
#include "widgets/satellite_chip.h"

#include <boost/json.hpp>

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace bj = boost::json;

// Here the server answers mostly from its own tables: moments are created through the api or
// inserted with comments and hearts, and the page reads them like any other. SetUp doesn't clear
// the request log, so tests that count requests clear it themselves or count by a path used only
// once.
class TripMomentPageTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        me = server->userId(demoEmail);
        trip = run(createCatalogGroup(
            *api, *session.accessToken, QStringLiteral("trip"), QStringLiteral("Egypt 2023"), NewCatalogGroup{}));
        host = showOverlayWindow(window, {1100, 1000});
        ASSERT_TRUE(host);
        toasts = std::make_unique<ToastLog>(host);
    }

    // The toast log goes before the window it listens to, and the server goes last because the
    // pages in the window still talk to it.
    void TearDown() override
    {
        toasts.reset();
        closeOverlayWindow(window);
        LocalServerTest::TearDown();
    }

    // Creates a surface moment through the api, so the result carries the server's id. It is a
    // copy from the time of creation: hearts and comments added afterwards are not in it and reach
    // the page only through its own request.
    TripMoment surface(const QString &title, const QString &tripId = {})
    {
        SurfaceMomentDraft draft;
        draft.title = title;
        draft.body = QStringLiteral("Dolphins at the bow.");
        draft.occurredAt = QDateTime(QDate(2023, 10, 9), QTime(15, 30), Qt::UTC);
        return run(createSurfaceMoment(*api, *session.accessToken, tripId.isEmpty() ? trip.id : tripId, draft));
    }

    // Adds a further user and returns their id, for use as the author of a comment, the giver of a
    // heart or the owner of a trip. The display name is set in a second step, since createUser
    // gets only the address and the password.
    std::string diver(const std::string &email, const std::string &name)
    {
        const std::string id = server->createUser(email, "a long password 1");
        server->exec("UPDATE users SET display_name = '" + name + "' WHERE id = '" + id + "'");
        return id;
    }

    // Writes a comment straight into the table, past the api, so any author is possible. All get
    // the same created_at of 1, earlier than whatever a test posts through the page. Ids and body
    // go into the statement unchanged and must hold no single quote.
    void comment(const std::string &tripId, const TripMoment &moment, const std::string &id, const std::string &author,
        const std::string &body)
    {
        server->exec("INSERT INTO trip_moment_comments(id, trip_id, moment_kind, moment_id, author_id, body, "
                     "created_at) VALUES ('"
            + id + "', '" + tripId + "', '" + moment.kind.toStdString() + "', '" + moment.id.toStdString() + "', '"
            + author + "', '" + body + "', 1)");
    }

    // Fixed to the fixture's trip and to surface moments; a dive or a buddy's trip would need its
    // own statement. Each call adds the heart of one user, so a count of two takes two divers.
    void heart(const TripMoment &moment, const std::string &user)
    {
        server->exec("INSERT INTO trip_moment_reactions(trip_id, moment_kind, moment_id, user_id, kind) VALUES ('"
            + trip.id.toStdString() + "', 'surface', '" + moment.id.toStdString() + "', '" + user + "', 'heart')");
    }

    // Builds the path of a moment's reactions, comments or social data, such as
    // "/trips/<trip>/moments/surface/<id>/reactions". An empty tripId means the fixture's trip.
    std::string socialPath(const TripMoment &moment, const std::string &rest, const QString &tripId = {}) const
    {
        return "/trips/" + (tripId.isEmpty() ? trip.id : tripId).toStdString() + "/moments/" + moment.kind.toStdString()
            + "/" + moment.id.toStdString() + rest;
    }

    // Shows the moment's page and waits until its social data and media have loaded and no request
    // is open. Returns null if no page appeared. The last page must be gone before the next
    // open(), because the lookup takes the first one in the window.
    TripMomentPage *open(TripMoment moment, CatalogGroup on)
    {
        // Cleared first, so an answer left by an earlier page can't pass for this one's.
        closedWith.reset();
        running.emplace(collectInto(
            showTripMomentPage(window.get(), *api, std::move(moment), session, std::move(on), {}, &destinations),
            &closedWith));
        TripMomentPage *page = nullptr;
        waitUntil([&] { return (page = window->findChild<TripMomentPage *>()) && page->isVisible(); });
        if (page)
            waitUntil([&] { return !page->socialLoading() && !page->mediaLoading() && nothingInFlight(); });
        settleQueued();
        return page;
    }

    template <typename T = QWidget> T *find(const QString &key) { return window->findChild<T *>(key); }

    // Tells a widget that is really on screen from one that merely exists; find() alone also
    // returns hidden ones.
    bool showing(const QString &key)
    {
        QWidget *widget = find(key);
        return widget && widget->isVisible();
    }

    void press(const QString &key) { ASSERT_TRUE(pressWhenReady(window.get(), key)) << key.toStdString(); }

    // The label of a chip that has to be there: the result of the lookup is used without a check.
    QString chip(const char *key) { return find<SatelliteChip>(QString::fromLatin1(key))->label(); }

    // Selects whatever the field holds before typing, so the new text replaces it. The keys go
    // through the field as a diver's would, spaces at the ends included.
    void type(const QString &text)
    {
        auto *field = find<QPlainTextEdit>(QStringLiteral("trip-moment-comment-field"));
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    QString fieldText() { return find<QPlainTextEdit>(QStringLiteral("trip-moment-comment-field"))->toPlainText(); }

    // Returns the toast that act brings up, or an empty string when none comes. The count is taken
    // before act runs, so a toast raised at once is not missed.
    QString snackAfter(const std::function<void()> &act)
    {
        const qsizetype before = toasts->texts().size();
        act();
        waitUntil([&] { return toasts->texts().size() > before; });
        return toasts->texts().size() > before ? toasts->last() : QString();
    }

    Session session;
    std::string me;
    CatalogGroup trip;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::unique_ptr<ToastLog> toasts;
    // The dive editor of a dive moment.
    DiveEditDestinations destinations;
    // Empty as long as the page is open, then the answer it gave its opener. The running task
    // writes into it by address, so it is declared before the task and outlives it.
    std::optional<bool> closedWith;
    std::optional<QCoro::Task<void>> running;
};

} // namespace

// The steps run on one open page and build on each other: hearts go from 2 to 3, back to 2, stay
// at 2 through the refusal and end at 7. Reordering them would break the expected counts.
TEST_F(TripMomentPageTest, ReactionsChangeOnlyWithTheServersAnswer)
{
    const TripMoment sunset = surface(QStringLiteral("Sunset"));
    heart(sunset, diver("mara@example.test", "Mara"));
    heart(sunset, diver("tobias@example.test", "Tobias"));
    // One comment is there from the start, so that every step can check that a reaction doesn't
    // make it disappear.
    comment(trip.id.toStdString(), sunset, "c1", me, "What an evening");
    TripMomentPage *page = open(sunset, trip);
    ASSERT_TRUE(page);
    // The moment was copied before the hearts were inserted, so the 2 can come only from the
    // server's social data.
    EXPECT_EQ(chip("trip-moment-react-heart"), QStringLiteral("\u2665 2"));
    EXPECT_EQ(chip("trip-moment-react-thumb"), QStringLiteral("\U0001F44D 0"));
    const std::string reactions = socialPath(sunset, "/reactions");

    const struct
    {
        const char *name;
        const char *chipKey;
        // Without a scripted answer the server handles the reaction itself and keeps it in its
        // tables.
        std::optional<localapi::ScriptedAnswer> answer;
        // Compared as serialized JSON, so a kind keeps its quotes, and withdrawing is the bare
        // null instead of the word in quotes.
        std::string sentKind; // "null" withdraws
        QString hearts;
        std::optional<QString> reaction;
        QString snack;
    } steps[] = {
        {"a heart is sent and counted once answered", "trip-moment-react-heart", std::nullopt, "\"heart\"",
            QStringLiteral("\u2665 3"), QStringLiteral("heart"), {}},
        {"tapping it again takes it back", "trip-moment-react-heart", std::nullopt, "null", QStringLiteral("\u2665 2"),
            std::nullopt, {}},
        {"a refusal keeps the counts and says so", "trip-moment-react-thumb",
            localapi::ScriptedAnswer{.method = "PUT", .path = reactions, .status = 500}, "\"thumb\"",
            QStringLiteral("\u2665 2"), std::nullopt, QStringLiteral("Could not save the reaction")},
        {"an answer without comments keeps those shown", "trip-moment-react-heart",
            localapi::ScriptedAnswer{.method = "PUT",
                .path = reactions,
                .status = 200,
                .body = R"({"reactions":{"heart":7,"thumb":0},"viewer_reaction":"heart","comments":[]})",
                .headers = {{"Content-Type", "application/json"}}},
            "\"heart\"", QStringLiteral("\u2665 7"), QStringLiteral("heart"), {}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // Each step expects exactly one PUT, so the requests of the step before have to go.
        server->clearLog();
        if (step.answer)
            server->script(*step.answer);
        const qsizetype toastsBefore = toasts->texts().size();
        press(QString::fromLatin1(step.chipKey));
        ASSERT_TRUE(waitUntil([&] { return !page->reacting() && nothingInFlight(); }));
        if (!step.snack.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return toasts->texts().size() > toastsBefore; }));
        } else {
            EXPECT_EQ(toasts->texts().size(), toastsBefore);
        }
        const auto sent = server->requests("PUT", reactions);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(bj::serialize(bj::parse(sent.front().body).as_object().at("kind")), step.sentKind);
        EXPECT_EQ(chip("trip-moment-react-heart"), step.hearts);
        EXPECT_EQ(page->reaction(), step.reaction);
        // An empty optional never equals a string, so the chip is expected unselected both after a
        // withdrawal and after the refusal.
        EXPECT_EQ(find<SatelliteChip>(QStringLiteral("trip-moment-react-heart"))->isSelected(),
            step.reaction == QStringLiteral("heart"));
        if (!step.snack.isEmpty()) {
            EXPECT_EQ(toasts->last(), step.snack);
        }
        // Rows built again from an answer show on the next turn of the loop.
        EXPECT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-moment-comment-c1")); }));
    }
}

// One page goes through posting, a blank text, a refused post and two overlapping deletes. The
// counts carry over: two comments from the tables and one posted make 3, and the two deletes leave
// the posted one.
TEST_F(TripMomentPageTest, CommentsArePostedTrimmedKeptOnFailureAndDeletedEachOnItsOwn)
{
    const TripMoment sunset = surface(QStringLiteral("Sunset"));
    const std::string mara = diver("mara@example.test", "Mara");
    comment(trip.id.toStdString(), sunset, "c-mara", mara, "Best evening!");
    comment(trip.id.toStdString(), sunset, "c-mine", me, "<b>Agreed</b>");
    TripMomentPage *page = open(sunset, trip);
    ASSERT_TRUE(page);
    // Plain text, and on the diver's own trip every comment can go.
    auto *row = find(QStringLiteral("trip-moment-comment-c-mine"));
    ASSERT_TRUE(row);
    bool bodyShown = false;
    // Both the text and the format are checked. A QLabel left to detect the format itself would
    // take the tags for markup and show a bold word instead of what the author typed.
    for (QLabel *label : row->findChildren<QLabel *>())
        bodyShown
            = bodyShown || (label->text() == QStringLiteral("<b>Agreed</b>") && label->textFormat() == Qt::PlainText);
    EXPECT_TRUE(bodyShown);
    EXPECT_TRUE(showing(QStringLiteral("trip-moment-comment-delete-c-mara")));
    EXPECT_TRUE(showing(QStringLiteral("trip-moment-comment-delete-c-mine")));

    const std::string comments = socialPath(sunset, "/comments");
    server->clearLog();
    type(QStringLiteral("  hi  "));
    press(QStringLiteral("trip-moment-comment-send"));
    // Waits for the new comment and for the end of sending, because the field is read right
    // afterwards and must be empty by then.
    ASSERT_TRUE(waitUntil([&] { return page->comments().size() == 3 && !page->sending(); }));
    const auto posted = server->requests("POST", comments);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(bj::parse(posted.front().body).as_object().at("body"), "hi");
    EXPECT_EQ(fieldText(), QString());
    EXPECT_EQ(page->comments().last().body, QStringLiteral("hi"));

    // A blank comment sends nothing and stays as typed.
    type(QStringLiteral("   "));
    press(QStringLiteral("trip-moment-comment-send"));
    settleQueued();
    // The log was cleared before the first post, so a count still at 1 means that the blank text
    // caused no request.
    EXPECT_EQ(server->requests("POST", comments).size(), 1u);
    EXPECT_EQ(fieldText(), QStringLiteral("   "));

    // A refused post keeps the text for another try.
    server->script({.method = "POST", .path = comments, .status = 500});
    type(QStringLiteral("keep me"));
    // A comment that can't be saved shows the same copy as a reaction that can't, so changing that
    // text affects both.
    EXPECT_EQ(snackAfter([&] { press(QStringLiteral("trip-moment-comment-send")); }),
        QStringLiteral("Could not save the reaction"));
    ASSERT_TRUE(waitUntil([&] { return !page->sending(); }));
    EXPECT_EQ(fieldText(), QStringLiteral("keep me"));
    EXPECT_EQ(page->comments().size(), 3);

    // Two deletes that overlap each take out only their own comment.
    server->script({.method = "DELETE", .path = comments + "/c-mara", .hang = true, .serveOnRelease = true});
    press(QStringLiteral("trip-moment-comment-delete-c-mara"));
    // The held request must have reached the server before the second delete starts, otherwise the
    // two might not overlap.
    ASSERT_TRUE(waitUntil([&] { return !server->requests("DELETE", comments + "/c-mara").empty(); }));
    press(QStringLiteral("trip-moment-comment-delete-c-mine"));
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("trip-moment-comment-c-mine")); }));
    EXPECT_TRUE(find(QStringLiteral("trip-moment-comment-c-mara")));
    server->releaseHeld();
    // The late answer must take out its own comment and not bring back the one deleted in the
    // meantime, which would happen if the page restored a list remembered from before its request.
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("trip-moment-comment-c-mara")); }));
    ASSERT_EQ(page->comments().size(), 1);
    EXPECT_EQ(page->comments().first().body, QStringLiteral("hi"));
}

// Here the signed-in diver is only a viewer, so the trip, the viewer entry and the moment go
// straight into the tables. The viewer may delete their own comment, but neither the owner's
// comment nor the moment, whose edit and delete buttons aren't there at all.
TEST_F(TripMomentPageTest, OnABuddysSharedTripOnlyTheirOwnCommentsGoAndMomentsStayAsTheyAre)
{
    const std::string anna = diver("anna@example.test", "Anna");
    const std::string annaTrip = "anna-trip";
    server->exec(
        "INSERT INTO trips(id, owner_id, name, created_at) VALUES ('" + annaTrip + "', '" + anna + "', 'Bonaire', 1)");
    server->exec("INSERT INTO trip_viewers(trip_id, user_id, created_at) VALUES ('" + annaTrip + "', '" + me + "', 1)");
    server->exec("INSERT INTO trip_surface_moments(id, trip_id, title, body, occurred_at, place, created_at) VALUES "
                 "('anna-m', '"
        + annaTrip + "', 'Salt pier', 'Night walk.', '2023-11-14T22:13:20Z', 'Bonaire', 1)");
    // Built by hand to match the inserted row: id and kind form the request paths, and 1700000000
    // seconds are the row's 2023-11-14T22:13:20Z.
    TripMoment moment;
    moment.id = QStringLiteral("anna-m");
    moment.kind = QStringLiteral("surface");
    moment.title = QStringLiteral("Salt pier");
    moment.occurredAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    comment(annaTrip, moment, "c-anna", anna, "Welcome aboard");
    comment(annaTrip, moment, "c-mine", me, "Thanks!");
    CatalogGroup shared;
    shared.id = QString::fromStdString(annaTrip);
    shared.kind = QStringLiteral("trip");
    shared.name = QStringLiteral("Bonaire");
    shared.shared = true;

    TripMomentPage *page = open(moment, shared);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->owner());
    EXPECT_FALSE(find(QStringLiteral("trip-moment-edit")));
    EXPECT_FALSE(find(QStringLiteral("trip-moment-delete")));
    EXPECT_TRUE(showing(QStringLiteral("trip-moment-comment-c-anna")));
    EXPECT_FALSE(find(QStringLiteral("trip-moment-comment-delete-c-anna")));
    EXPECT_TRUE(showing(QStringLiteral("trip-moment-comment-delete-c-mine")));
    OverlayHost::close(page);
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    // Looking and closing is no change, so the opener gets false.
    EXPECT_FALSE(*closedWith);

    // A refusal of the server shows its text in place of the comments.
    server->script({.method = "GET",
        .path = socialPath(moment, "/social", shared.id),
        .status = 403,
        .body = R"({"detail":"forbidden"})",
        .headers = {{"Content-Type", "application/json"}}});
    page = open(moment, shared);
    ASSERT_TRUE(page);
    EXPECT_TRUE(showing(QStringLiteral("trip-moment-social-error")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("trip-moment-social-error"))->text(),
        QStringLiteral("Could not save the reaction"));
    // A list that couldn't be loaded must not be presented as an empty one, so the error and the
    // "no comments" line exclude each other.
    EXPECT_FALSE(showing(QStringLiteral("trip-moment-no-comments")));
    // The reactions keep what the moment said.
    EXPECT_EQ(chip("trip-moment-react-heart"), QStringLiteral("\u2665 0"));
}

// On a shared trip the dive opens for viewing only: another title, no save button and no PATCH.
// Closing it therefore leads back to the moment's page, whereas on the diver's own trip closing
// the dive editor also closes the moment's page with true.
TEST_F(TripMomentPageTest, ABuddysDiveOnTheirSharedTripOpensToBeLookedAt)
{
    const std::string anna = diver("anna@example.test", "Anna");
    server->exec(
        "INSERT INTO trips(id, owner_id, name, created_at) VALUES ('anna-trip', '" + anna + "', 'Bonaire', 1)");
    server->exec("INSERT INTO trip_viewers(trip_id, user_id, created_at) VALUES ('anna-trip', '" + me + "', 1)");
    TripMoment moment;
    moment.id = QStringLiteral("anna-dive");
    moment.kind = QStringLiteral("dive");
    moment.occurredAt = QDateTime(QDate(2023, 11, 14), QTime(9, 0), Qt::UTC);
    CatalogGroup shared;
    shared.id = QStringLiteral("anna-trip");
    shared.kind = QStringLiteral("trip");
    shared.name = QStringLiteral("Bonaire");
    shared.shared = true;

    TripMomentPage *page = open(moment, shared);
    ASSERT_TRUE(page);
    press(QStringLiteral("trip-moment-open-dive"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("dive-title")); }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dive-title"))->text(), QStringLiteral("View dive"));
    EXPECT_FALSE(showing(QStringLiteral("dive-save")));
    press(QStringLiteral("new-dive-close"));
    // Waits until the dive is gone and all requests have ended; only then does an unset closedWith
    // mean that the moment's page stayed open.
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("dive-title")) && nothingInFlight(); }));
    settleQueued();
    EXPECT_FALSE(closedWith.has_value()) << "nothing could change: the journal is not read again";
    EXPECT_TRUE(showing(QStringLiteral("trip-moment-page")));
    EXPECT_TRUE(server->requests("PATCH", "/dives/anna-dive").empty());
}

// All cases type into the same field one after another, so it has to shrink as well as grow: from
// four lines down to one when it is cleared.
TEST_F(TripMomentPageTest, TheCommentFieldStartsOneLineTallAndGrowsWithItsTextToFour)
{
    ASSERT_TRUE(open(surface(QStringLiteral("Harbour day")), trip));
    auto *field = find<QPlainTextEdit>(QStringLiteral("trip-moment-comment-field"));
    ASSERT_TRUE(field);
    // Measured while the field is empty, so it includes the frame and margins. Each further line
    // adds one line spacing: with 34 for the first line and a spacing of 16, three lines make 34 +
    // 2 * 16 = 66, and four, the limit, make 82.
    const int oneLine = field->height();
    const int line = field->fontMetrics().lineSpacing();
    const struct
    {
        const char *name;
        QStringList paragraphs;
        int lines;
    } cases[] = {
        {"a word", {QStringLiteral("Lovely")}, 1},
        {"three paragraphs", {QStringLiteral("One"), QStringLiteral("two"), QStringLiteral("three")}, 3},
        {"six stop at four",
            {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                QStringLiteral("6")},
            4},
        {"a long one wraps", {QStringLiteral("What a calm harbour and such clear water ").repeated(12)}, 4},
        {"cleared", {}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        for (qsizetype i = 0; i < c.paragraphs.size(); ++i) {
            // Return goes only between paragraphs; one after the last would add an empty line and
            // with it a line of height. It also shows that Return breaks the line in this field.
            if (i > 0)
                QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, c.paragraphs[i]);
        }
        // The height follows the text's layout, which may come after the key event, so the check
        // waits for it.
        EXPECT_TRUE(waitUntil([&] { return field->height() == oneLine + (c.lines - 1) * line; }))
            << field->height() << " for " << c.lines << " lines of " << line;
    }
}

// The number is the place in the whole strip and not among items of the same kind: the only video
// is "Video 2 of 2", not "Video 1 of 1". A photo and a video are enough to tell the two ways of
// counting apart.
TEST_F(TripMomentPageTest, ThumbnailsAreNamedByKindAndPlaceInTheStrip)
{
    const TripMoment harbour = surface(QStringLiteral("Harbour day"));
    server->script({.method = "GET",
        .path = "/media",
        .status = 200,
        .body = R"([{"id":"p1","content_type":"image/jpeg","scan_status":"clean"},
                    {"id":"v1","content_type":"video/mp4","scan_status":"clean"}])",
        .headers = {{"Content-Type", "application/json"}}});
    ASSERT_TRUE(open(harbour, trip));
    const QStringList names{QStringLiteral("Photo 1 of 2"), QStringLiteral("Video 2 of 2")};
    for (int i = 0; i < names.size(); ++i) {
        auto *thumb = find<QAbstractButton>(QStringLiteral("trip-moment-thumb-%1").arg(i));
        ASSERT_TRUE(thumb) << i;
        EXPECT_EQ(thumb->accessibleName(), names[i]);
    }
}

TEST_F(TripMomentPageTest, ThePhotoStripMovesWithAPlainWheelAndAThumbnailShowsItsFocus)
{
    const TripMoment harbour = surface(QStringLiteral("Harbour day"));
    // Thirty photos make the strip wider than the page. The comma goes in front of every item but
    // the first, so the joined text is a valid JSON array.
    std::string items;
    for (int i = 0; i < 30; ++i)
        items += (i ? "," : "") + std::string(R"({"id":"p)") + std::to_string(i)
            + R"(","content_type":"image/jpeg","scan_status":"clean"})";
    server->script({.method = "GET",
        .path = "/media",
        .status = 200,
        .body = "[" + items + "]",
        .headers = {{"Content-Type", "application/json"}}});
    ASSERT_TRUE(open(harbour, trip));
    auto *strip = find<QScrollArea>(QStringLiteral("trip-moment-thumbs"));
    ASSERT_TRUE(strip);
    QScrollBar *bar = strip->horizontalScrollBar();
    // Until the thumbnails are laid out the bar has no range, and a wheel turn would change
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    wheelOver(strip->viewport(), -1);
    EXPECT_GT(bar->value(), 0);

    auto *thumb = find<QAbstractButton>(QStringLiteral("trip-moment-thumb-0"));
    ASSERT_TRUE(thumb);
    // Only a ring that is a direct child counts as the thumbnail's own.
    QWidget *ring = thumb->findChild<QWidget *>(QStringLiteral("focus-ring"), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(ring);
    EXPECT_FALSE(ring->isVisible());
    thumb->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return thumb->hasFocus(); }));
    EXPECT_TRUE(ring->isVisible());
}

// Each case opens a fresh page, acts and compares what the opener gets. The page closes itself
// with true after a saved edit, a confirmed delete or a closed dive editor; a cancelled step
// leaves it open, and the back button answers false.
TEST_F(TripMomentPageTest, ThePageAnswersTrueOnlyAfterAChange)
{
    const struct
    {
        const char *name;
        bool dive;
        std::function<void()> act;
        std::optional<bool> answer; // none: the page stays open
    } cases[] = {
        {"an edit saved closes with true", false,
            [this] {
                // No wait is needed between the two presses, since press() itself waits until the
                // button can be used.
                press(QStringLiteral("trip-moment-edit"));
                press(QStringLiteral("trip-surface-save"));
            },
            true},
        {"the editor left unsaved keeps the page", false,
            [this] {
                press(QStringLiteral("trip-moment-edit"));
                ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-surface-editor")); }));
                // Goes back by one overlay, so this closes the editor lying on top and not the
                // moment's page below it.
                host->back();
                ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("trip-surface-editor")); }));
            },
            std::nullopt},
        {"a delete confirmed closes with true", false,
            [this] {
                press(QStringLiteral("trip-moment-delete"));
                press(QStringLiteral("trip-moment-delete-yes"));
            },
            true},
        {"a delete declined keeps the page", false,
            [this] {
                press(QStringLiteral("trip-moment-delete"));
                press(QStringLiteral("trip-moment-delete-no"));
                ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("trip-moment-delete-dialog")); }));
            },
            std::nullopt},
        {"the dive editor closed closes with true", true,
            [this] {
                // Nothing is saved here, yet closing the editor of the diver's own dive counts as
                // a change, so the journal is read again.
                press(QStringLiteral("trip-moment-open-dive"));
                press(QStringLiteral("new-dive-close"));
            },
            true},
        {"the back button answers false", false, [this] { host->back(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TripMoment moment;
        // surface() can't make a dive moment, so this one is put together from the fields the page
        // needs.
        if (c.dive) {
            moment.id = QStringLiteral("dive-moment");
            moment.kind = QStringLiteral("dive");
            moment.occurredAt = QDateTime(QDate(2023, 10, 9), QTime(9, 0), Qt::UTC);
        } else {
            moment = surface(QStringLiteral("Harbour day"));
        }
        TripMomentPage *page = open(moment, trip);
        ASSERT_TRUE(page);
        c.act();
        if (c.answer) {
            ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
            EXPECT_EQ(*closedWith, *c.answer);
        } else {
            // An unset answer proves something only after a pause: queued work and open requests
            // get their turn first, because the page might still be about to close.
            settleQueued();
            ASSERT_TRUE(waitUntil(nothingInFlight));
            EXPECT_FALSE(closedWith.has_value());
            EXPECT_TRUE(showing(QStringLiteral("trip-moment-page")));
            OverlayHost::close(page);
            ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
        }
        // The next case needs an empty host. With a page left over, open() might find the old one
        // and back() might close the wrong overlay.
        ASSERT_TRUE(waitUntil([&] { return host->count() == 0 && nothingInFlight(); }));
    }
}

// The moment's page is opened twice from the same row. Going back answers false and must cause no
// request for the moments; deleting answers true and must cause one, after which the list is
// empty.
TEST_F(TripMomentPageTest, TheDossierReloadsOnlyWhenTheMomentPageReportsAChange)
{
    surface(QStringLiteral("Harbour day"));
    std::optional<QCoro::Task<bool>> dossier;
    // This test shows the dossier itself, since the fixture's open() is for a moment's page. The
    // task is kept in a local variable, so the page's coroutine lives until the test ends.
    dossier.emplace(showTripDossierPage(window.get(), *api, session, trip));
    TripDossierPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (page = find<TripDossierPage>(QStringLiteral("trip-dossier-page"))) && !page->loading()
            && nothingInFlight();
    }));
    ASSERT_EQ(page->moments().size(), 1);
    const QString rowKey = QStringLiteral("trip-journal-moment-") + page->moments().first().id;
    const std::string moments = "/trips/" + trip.id.toStdString() + "/moments";
    // The dossier's first load has to leave the log, or the check for no request after going back
    // would find it.
    server->clearLog();
    press(rowKey);
    TripMomentPage *momentPage = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (momentPage = window->findChild<TripMomentPage *>()) && momentPage->isVisible(); }));
    host->back();
    ASSERT_TRUE(waitUntil([&] { return !window->findChild<TripMomentPage *>() && nothingInFlight(); }));
    settleQueued();
    EXPECT_TRUE(server->requests("GET", moments).empty());
    press(rowKey);
    press(QStringLiteral("trip-moment-delete"));
    press(QStringLiteral("trip-moment-delete-yes"));
    ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", moments).empty() && !page->loading(); }));
    EXPECT_TRUE(page->moments().isEmpty());
}

// Reactions and comments don't make the page answer true, so the journal isn't loaded again; the
// row has to take over the counts the moment's page hands back. The test reads them from the row's
// subtitle and checks that no moments request was made.
TEST_F(TripMomentPageTest, TheJournalRowShowsTheCountsTheMomentPageEndedWithWithoutAReload)
{
    const TripMoment harbour = surface(QStringLiteral("Harbour day"));
    heart(harbour, diver("mara@example.test", "Mara"));
    std::optional<QCoro::Task<bool>> dossier;
    dossier.emplace(showTripDossierPage(window.get(), *api, session, trip));
    TripDossierPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (page = find<TripDossierPage>(QStringLiteral("trip-dossier-page"))) && !page->loading()
            && nothingInFlight();
    }));
    // Looks the label up anew on every call, because the row may have been built again since. The
    // placeholder text makes a missing label show in the failure message instead of crashing the
    // test.
    const auto subtitle = [&] {
        auto *label = find<QLabel>(QStringLiteral("trip-journal-moment-subtitle-") + harbour.id);
        return label ? label->text() : QStringLiteral("(none)");
    };
    // A count of zero is left out: with one heart and no comment the line ends after the heart.
    ASSERT_TRUE(subtitle().endsWith(QStringLiteral(" \u00B7 \u2665 1"))) << subtitle().toStdString();
    const std::string moments = "/trips/" + trip.id.toStdString() + "/moments";
    server->clearLog();

    press(QStringLiteral("trip-journal-moment-") + harbour.id);
    TripMomentPage *momentPage = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (momentPage = window->findChild<TripMomentPage *>()) && !momentPage->socialLoading()
            && nothingInFlight();
    }));
    press(QStringLiteral("trip-moment-react-heart"));
    // The chip changes only with the server's answer, so reaching 2 means that the reaction has
    // been saved.
    ASSERT_TRUE(waitUntil([&] { return chip("trip-moment-react-heart") == QStringLiteral("\u2665 2"); }));
    type(QStringLiteral("Lovely harbour"));
    press(QStringLiteral("trip-moment-comment-send"));
    ASSERT_TRUE(waitUntil([&] { return momentPage->comments().size() == 1 && !momentPage->sending(); }));
    host->back();
    ASSERT_TRUE(waitUntil([&] { return !window->findChild<TripMomentPage *>() && nothingInFlight(); }));
    settleQueued();
    // One heart from the other diver and one from this one make 2, and the comment part appears
    // now that there is one.
    EXPECT_TRUE(subtitle().endsWith(QStringLiteral(" \u00B7 \u2665 2 \u00B7 \U0001F4AC 1")))
        << subtitle().toStdString();
    EXPECT_TRUE(server->requests("GET", moments).empty());
}
