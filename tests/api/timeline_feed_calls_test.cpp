// The wish list's changes and the timeline's feed over real HTTP against the
// local server: what is sent, how answers are read, and the refusals.

#include "api/horizon_board_calls.h"
#include "api/timeline_feed_calls.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

using TimelineFeedCallsTest = SignedInServerTest;

namespace {

// The feed's answer is a bare array, so a single card needs the brackets around it. The text is
// pasted in as it is and must already be valid JSON.
std::string feedOfOne(const std::string &card)
{
    return "[" + card + "]";
}

} // namespace

// Every reader rule of the two families, one row each.
TEST_F(TimelineFeedCallsTest, ReadersFollowTheStrictRules)
{
    struct Row
    {
        const char *name;
        // A check returns void because the ASSERT macros need that. A failed ASSERT leaves just
        // this closure, so the rows after it still run.
        std::function<void()> check;
    };
    // The rows share one server and its request log. A row that counts requests therefore needs a
    // method and path that no other row uses, as the site patch does.
    const std::vector<Row> rows = {
        {"a wrong-typed key fails the whole read",
            [&] {
                // The title is a number where text is due. The error is not confined to the card:
                // the caller gets no list at all.
                server->script({.method = "GET",
                    .path = "/me/timeline/feed",
                    .status = 200,
                    .body = feedOfOne(R"({"id":"c1","title":7})")});
                EXPECT_THROW(run(listTimelineFeed(*api, token)), json::JsonTypeError);
                // The board is as strict the other way round: "3" as text is not converted into a
                // count.
                server->script({.method = "GET",
                    .path = "/me/horizon",
                    .status = 200,
                    .body = R"({"trips":[{"id":"t1","site_count":"3"}]})"});
                EXPECT_THROW(run(api->getHorizon(token)), json::JsonTypeError);
            }},
        {"country codes and photos are read in their text form",
            [&] {
                server->script({.method = "GET",
                    .path = "/me/horizon",
                    .status = 200,
                    .body = R"({"trips":[{"id":"t1","country_codes":["NL",7],"photo_urls":["https://p/1.jpg"]}]})"});
                const HorizonBoard board = run(api->getHorizon(token));
                ASSERT_EQ(board.trips.size(), 1);
                // Entries of these lists are turned into text, so the number 7 becomes "7", while
                // a number as a card's title fails the read. The keys left out of this trip give
                // no year, a count of 0 and an empty title.
                EXPECT_EQ(board.trips[0].countryCodes, (QStringList{"NL", "7"}));
                EXPECT_EQ(board.trips[0].photoUrls, QStringList{"https://p/1.jpg"});
                EXPECT_EQ(board.trips[0].targetYear, std::nullopt);
                EXPECT_EQ(board.trips[0].siteCount, 0);
                EXPECT_EQ(board.trips[0].title, u"");
            }},
        {"a feed answered with an object fails with status 200",
            [&] {
                // The body is valid JSON but no array, which is reported as an ApiException
                // carrying the answer's own status, 200, and not as a JsonTypeError.
                server->script(
                    {.method = "GET", .path = "/me/timeline/feed", .status = 200, .body = R"({"items":[]})"});
                const ApiException failure = failureOf(listTimelineFeed(*api, token));
                EXPECT_EQ(failure.message(), u"Timeline could not be loaded.");
                EXPECT_EQ(failure.status(), 200);
                // Here the body could be read as an empty feed, so the failure shows that the
                // status counts before the body.
                server->script({.method = "GET", .path = "/me/timeline/feed", .status = 503, .body = "[]"});
                EXPECT_EQ(failureOf(listTimelineFeed(*api, token)).status(), 503);
            }},
        {"lat without lon gives no position; defaults of a bare card",
            [&] {
                server->script({.method = "GET",
                    .path = "/me/timeline/feed",
                    .status = 200,
                    .body = R"([{"id":"c1","lat":52.1},7,{"id":"c2","lat":1.5,"lon":2.5,"kind":"seal"}])"});
                // The loose 7 between the two objects is skipped, so c2 sits at index 1. Half a
                // position counts as none: c1 has a latitude alone and gets nullopt, not a
                // longitude of 0.
                const QList<TimelineFeedCard> cards = run(listTimelineFeed(*api, token));
                ASSERT_EQ(cards.size(), 2);
                EXPECT_EQ(cards[0].position, std::nullopt);
                EXPECT_EQ(cards[0].kind, u"news");
                EXPECT_EQ(cards[0].logLevel, u"basic");
                ASSERT_TRUE(cards[1].position);
                EXPECT_EQ(cards[1].position->longitude, 2.5);
            }},
        {"an unparsable instant gives the epoch",
            [&] {
                server->script({.method = "GET",
                    .path = "/me/timeline/feed",
                    .status = 200,
                    .body = R"([{"id":"c1","at":"yesterday"},{"id":"c2","at":"2024-05-01T08:30:00Z"}])"});
                // "yesterday" has the right type, a text, so it does not throw as a wrong-typed
                // key would; the card stays in the list with an instant of 0 ms.
                const QList<TimelineFeedCard> cards = run(listTimelineFeed(*api, token));
                ASSERT_EQ(cards.size(), 2);
                EXPECT_EQ(cards[0].at.toMSecsSinceEpoch(), 0);
                EXPECT_EQ(cards[1].at, QDateTime::fromString("2024-05-01T08:30:00Z", Qt::ISODate));
            }},
        {"a trip delete answered 204 fails",
            [&] {
                // The deletes give back the changed board, and a 204 has no body to read it from.
                // It therefore counts as a failure, although it is a success status in HTTP.
                server->script({.method = "DELETE", .path = "/me/horizon/trips/t1", .status = 204});
                EXPECT_EQ(failureTextWithoutStatus(deleteHorizonTrip(*api, token, "t1")), u"Trip could not be deleted");
                server->script({.method = "DELETE", .path = "/me/horizon/sites/e1", .status = 204});
                EXPECT_EQ(failureTextWithoutStatus(deleteHorizonSite(*api, token, "e1")),
                    u"Site could not be removed from Horizon");
            }},
        {"a site patch with neither trip nor flag sends only the flag",
            [&] {
                // The scripted "{}" is enough of a board for the call to succeed. In the request,
                // a trip that is not given is left out, whereas clear_trip is sent even when
                // false.
                server->script({.method = "PATCH", .path = "/me/horizon/sites/e1", .status = 200, .body = "{}"});
                run(patchHorizonSite(*api, token, std::nullopt, "e1"));
                const auto sent = server->requests("PATCH", "/me/horizon/sites/e1");
                ASSERT_EQ(sent.size(), 1u);
                EXPECT_EQ(sent.back().body, R"({"clear_trip":false})");
            }},
    };
    for (const Row &row : rows) {
        // Adds the row's name to failures reported inside the check, and is dropped again at the
        // end of each turn.
        SCOPED_TRACE(row.name);
        row.check();
    }
}

// The wish list's whole life on the server: a trip made, a site added into
// it, moved out, the trip given a school and deleted; every answer the board.
TEST_F(TimelineFeedCallsTest, WishListChangesAnswerTheWholeBoard)
{
    HorizonBoard board = run(createHorizonTrip(*api, token, QStringLiteral("Bonaire 2027")));
    ASSERT_EQ(board.trips.size(), 1);
    // Copied out because board is overwritten by each later answer, while the trip's id is needed
    // up to its delete.
    const QString trip = board.trips[0].id;
    EXPECT_EQ(board.trips[0].title, u"Bonaire 2027");

    board = run(addHorizonSite(*api, token, QStringLiteral("cat-penida-manta"), trip));
    // Both sides are compared as JSON objects, so the order of the keys does not matter. The
    // priority was not passed to the call and goes out as false.
    EXPECT_EQ(jsonBodyOf(server->requests("POST", "/me/horizon/sites").back()),
        (boost::json::object{{"site_id", "cat-penida-manta"}, {"trip_id", trip.toStdString()}, {"priority", false}}));
    ASSERT_EQ(board.trips.size(), 1);
    EXPECT_EQ(board.trips[0].siteCount, 1);
    // The trip was made with a title alone; its country appears once the site is filed under it.
    EXPECT_EQ(board.trips[0].countryCodes, QStringList{"ID"});

    // A wished site has two ids: siteId names the site that was asked for, and id names its entry
    // on this board. The patches and the delete below take the entry's id.
    QString entry;
    for (const HorizonSiteView &site : board.sites) {
        if (site.siteId == u"cat-penida-manta")
            entry = site.id;
    }
    ASSERT_FALSE(entry.isEmpty());
    // No trip together with a true flag takes the site out of its trip. The next patch names the
    // trip and leaves the flag at its default, so the count goes from 1 to 0 and back to 1.
    board = run(patchHorizonSite(*api, token, std::nullopt, entry, true));
    EXPECT_EQ(board.trips[0].siteCount, 0);
    board = run(patchHorizonSite(*api, token, trip, entry));
    EXPECT_EQ(board.trips[0].siteCount, 1);

    // The flag goes out alone: the operator is nullopt and its key is left out of the body.
    board = run(patchHorizonTrip(*api, token, true, std::nullopt, trip));
    EXPECT_EQ(jsonBodyOf(server->requests("PATCH", ("/me/horizon/trips/" + trip).toStdString()).back()),
        (boost::json::object{{"clear_operator", true}}));
    EXPECT_EQ(board.trips[0].operatorId, std::nullopt);

    board = run(deleteHorizonTrip(*api, token, trip));
    EXPECT_TRUE(board.trips.isEmpty());
    // The site stays wished, filed under no trip.
    bool kept = false;
    // Both conditions must hold for one entry: the same id as before the trip was deleted, and an
    // empty tripId. A new entry for the same site would not count.
    for (const HorizonSiteView &site : board.sites)
        kept = kept || (site.id == entry && !site.tripId);
    EXPECT_TRUE(kept);
    // Reuses the entry's id from before the moves, and the returned board must no longer list it.
    board = run(deleteHorizonSite(*api, token, entry));
    for (const HorizonSiteView &site : board.sites)
        EXPECT_NE(site.id, entry);

    // Someone else's or no trip: refused with the call's own text.
    EXPECT_EQ(failureTextWithoutStatus(patchHorizonTrip(*api, token, false, QStringLiteral("op"), "nope")),
        u"Trip could not be saved");
    EXPECT_EQ(failureTextWithoutStatus(patchHorizonSite(*api, token, QStringLiteral("nope"), entry)),
        u"Horizon could not be updated");
}

// The seeded logbook: a planned trip filing two sites the diver has dived,
// and a feed of a buddy's shared dives, hearts and followed news.
TEST_F(TimelineFeedCallsTest, TheSeededDemoShowsAPlannedTripAndABuddyFeed)
{
    server->seedDemoLogbook(demoEmail);
    const HorizonBoard board = run(api->getHorizon(token));
    ASSERT_EQ(board.trips.size(), 1);
    EXPECT_EQ(board.trips[0].title, u"Raja Ampat 2026");
    EXPECT_EQ(board.trips[0].siteCount, 2);
    EXPECT_EQ(board.trips[0].divedCount, 2);
    int dived = 0;
    // The comparison and the && bind before the ?:, so a site adds 1 when it is filed under this
    // trip and also dived. A site without a trip never equals the trip's id. The sum must agree
    // with the trip's own divedCount.
    for (const HorizonSiteView &site : board.sites)
        dived += site.tripId == board.trips[0].id && site.dived ? 1 : 0;
    EXPECT_EQ(dived, 2);

    const QList<TimelineFeedCard> cards = run(listTimelineFeed(*api, token));
    int buddyDives = 0;
    int news = 0;
    // What a card must carry depends on its kind; kinds other than these two pass unchecked.
    for (const TimelineFeedCard &card : cards) {
        if (card.kind == u"buddy_dive") {
            ++buddyDives;
            EXPECT_TRUE(card.diveId);
            EXPECT_TRUE(card.avatarBytes) << "the buddy record's avatar";
        }
        if (card.kind == u"news") {
            ++news;
            // Fatal, because the next check dereferences url.
            ASSERT_TRUE(card.url && card.imageUrl);
            EXPECT_TRUE(card.url->startsWith(u"https://"));
        }
    }
    // Without these lower bounds a feed lacking such cards would pass, since the checks in the
    // loop would never run.
    EXPECT_GE(buddyDives, 1);
    EXPECT_GE(news, 2);
}

// Ten avatars: the fetches run side by side, and the cards keep the feed's
// order when the answers come back in another.
TEST_F(TimelineFeedCallsTest, AvatarFetchesStartTogetherAndKeepTheFeedOrder)
{
    // Builds cards c0 to c9 with avatars m0 to m9. The comma goes in front of every card but the
    // first, so i = 1 adds ,{"id":"c1","avatar_media_id":"m1"}.
    std::string feed = "[";
    for (int i = 0; i < 10; ++i) {
        feed += std::string(i ? "," : "") + R"({"id":"c)" + std::to_string(i) + R"(","avatar_media_id":"m)"
            + std::to_string(i) + R"("})";
    }
    feed += "]";
    server->script({.method = "GET", .path = "/me/timeline/feed", .status = 200, .body = feed});
    for (int i = 0; i < 10; ++i) {
        // A held answer lets the request arrive and be logged without finishing, so the test can
        // see how many fetches are under way at once.
        localapi::ScriptedAnswer held = heldUntilReleased("GET", "/media/m" + std::to_string(i) + "/content");
        held.serveOnRelease = false;
        held.status = 200;
        held.body = "avatar-" + std::to_string(i);
        server->script(held);
    }
    bool done = false;
    QList<TimelineFeedCard> cards;
    // The closure outlives the coroutine, which reads its captures.
    const auto body = [&]() -> QCoro::Task<void> {
        cards = co_await listTimelineFeed(*api, token);
        done = true;
    };
    // The coroutine starts at this call and comes back at its first suspension, so the test can go
    // on. Waiting for it with run() would block here, because the avatars are not released until
    // further down.
    auto running = body();
    // Counts the avatar requests that have arrived, answered or not, over the ten media paths.
    const auto asked = [&] {
        size_t n = 0;
        for (int i = 0; i < 10; ++i)
            n += server->requests("GET", "/media/m" + std::to_string(i) + "/content").size();
        return n;
    };
    // Nothing is answered yet, and every connection the client may open to
    // one host (six) carries an avatar request: none waited for another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked() >= 6; }, 10000));
    // With the avatars still held, a finished call would mean that the list was handed out without
    // waiting for them.
    EXPECT_FALSE(done);
    // Released in rounds, the later ones answer before the earlier ones
    // could be read back in order.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Releasing has to be repeated on each poll: with six connections, four of the ten
            // requests can arrive only after earlier ones are answered, and a single release would
            // leave those four held.
            server->releaseHeld();
            return done;
        },
        20000));
    // Fetching an avatar a second time would push the sum above ten.
    EXPECT_EQ(asked(), 10u);
    ASSERT_EQ(cards.size(), 10);
    for (int i = 0; i < 10; ++i) {
        // Id and bytes are both checked against the index: the right order with swapped avatars
        // would fail as well.
        EXPECT_EQ(cards[i].id, QStringLiteral("c%1").arg(i));
        EXPECT_EQ(cards[i].avatarBytes, QByteArray("avatar-") + QByteArray::number(i));
    }
}

TEST_F(TimelineFeedCallsTest, AvatarsFinishingInReverseStayWithTheirCards)
{
    std::string feed = "[";
    for (int i = 0; i < 10; ++i) {
        feed += std::string(i ? "," : "") + R"({"id":"c)" + std::to_string(i) + R"(","avatar_media_id":"m)"
            + std::to_string(i) + R"("})";
        // The delay falls as the index rises: m0 waits 270 ms, m4 150 ms and m9 not at all, so the
        // answers tend to arrive from last to first. Pairing avatars with cards by arrival would
        // mix them up.
        server->script({.method = "GET",
            .path = "/media/m" + std::to_string(i) + "/content",
            .status = i == 4 ? 404 : 200,
            .body = "avatar-" + std::to_string(i),
            .delay = std::chrono::milliseconds((9 - i) * 30)});
    }
    feed += "]";
    // Scripted after the loop because the feed's text is complete only now. The avatar answers can
    // be set up earlier, since their requests follow from reading the feed.
    server->script({.method = "GET", .path = "/me/timeline/feed", .status = 200, .body = feed});
    const QList<TimelineFeedCard> cards = run(listTimelineFeed(*api, token));
    ASSERT_EQ(cards.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(cards[i].id, QStringLiteral("c%1").arg(i));
        // The 404 also carries the body "avatar-4", which must not be taken for an image. One
        // failed fetch costs neither its card nor the other nine avatars.
        if (i == 4)
            EXPECT_EQ(cards[i].avatarBytes, std::nullopt) << "a failed fetch leaves the card without";
        else
            EXPECT_EQ(cards[i].avatarBytes, QByteArray("avatar-") + QByteArray::number(i));
    }
}

TEST_F(TimelineFeedCallsTest, SuggestionsSendWhatIsGivenAndTheServerKeepsThemPending)
{
    // Reads the newest logged suggestion, so it has to be called right after the suggestion it
    // checks; with an empty log, back() would be undefined.
    const auto sentBody = [&] { return server->requests("POST", "/me/timeline/suggestions").back().body; };
    // The arguments run country, name, address. Null texts for the first two leave their keys out
    // of the body, instead of sending them empty.
    run(suggestTimelineFeed(*api, token, QString(), QString(), QStringLiteral("https://x.org/feed")));
    EXPECT_EQ(sentBody(), R"({"url":"https://x.org/feed"})");
    run(suggestTimelineFeed(
        *api, token, QStringLiteral("NL"), QStringLiteral("Duikblad"), QStringLiteral("https://duik.example/rss")));
    // Compared as raw text, which also fixes the order of the keys: url, name, country_code, the
    // reverse of the arguments.
    EXPECT_EQ(sentBody(), R"({"url":"https://duik.example/rss","name":"Duikblad","country_code":"NL"})");

    // The first and last addresses fail on their scheme. The three between use HTTPS but point
    // inwards: the loopback address, localhost by name and a private 10.x address.
    for (const char *refused :
        {"http://x.org/feed", "https://127.0.0.1/feed", "https://localhost/rss", "https://10.1.2.3/", "ftp://x.org"}) {
        EXPECT_EQ(failureTextWithoutStatus(suggestTimelineFeed(*api, token, {}, {}, QString::fromUtf8(refused))),
            u"Source could not be suggested. HTTPS URLs only, no internal addresses.")
            << refused;
    }
    // The suggestion is accepted with a 201, yet the call still throws, because it reads the
    // answer as well and an id given as a number is of the wrong type.
    server->script({.method = "POST", .path = "/me/timeline/suggestions", .status = 201, .body = R"({"id":5})"});
    EXPECT_THROW(
        run(suggestTimelineFeed(*api, token, {}, {}, QStringLiteral("https://x.org/feed"))), json::JsonTypeError);
}
