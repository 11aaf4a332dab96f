// The site detail page over real HTTP against the local server: what it
// asks for and in which order, what each failure leaves on the page, reloads
// and late answers, closing it while answers are held back, and the
// conditions card it shows first.

#include "features/site/site_detail_page.h"

#include "api/http_api.h"
#include "data/format.h"
#include "data/logbook_prefs.h"
#include "features/screen_waits.h"
#include "features/site/site_conditions_card.h"
#include "features/site/state/site_detail_state.h"
#include "features/site/state/site_timezone_offsets.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/ui_test.h"
#include "widgets/busy_spinner.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/overlay_host.h"
#include "widgets/season_strip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The fixture gives a test three views of one page to compare: the widgets visible in the window,
// the page's own state object and the server's request log. SetUp() signs in and shows the window,
// open() starts the page's coroutine in it, and shown() and shownText() then look widgets up by
// object name. settled() tells when loading is over, and logIndex() tells which requests reached
// the server.
class SiteDetailPageTest : public LocalServerTest
{
protected:
    // Signing in and showing the window come first, and the log is emptied once their requests
    // have finished. A request still on its way would otherwise land in the emptied log and look
    // like one of the page's. The language and locale are fixed because the tests compare English
    // texts. If an assertion here fails, GoogleTest skips the test body but still runs TearDown().
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
        session = signIn();
        host = showOverlayWindow(window, {900, 900});
        ASSERT_TRUE(host);
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        server->clearLog();
    }

    // The window closes while the base fixture's server is still up, and the base is torn down
    // last. The locale source is not a member of the fixture, so it would stay set for later tests
    // if it were not cleared here.
    void TearDown() override
    {
        closeOverlayWindow(window);
        setSystemLocaleNameSource(nullptr);
        LocalServerTest::TearDown();
    }

    // A catalogue site as the globe's card hands it over.
    static SiteSelection selectionOf(const char *id, const char *name)
    {
        // The place values are South African. A test that opens another site has to replace the
        // country code and region itself, as the failure table does, or the header would name the
        // wrong place.
        SiteSelection selection;
        selection.siteId = QString::fromLatin1(id);
        selection.layer = QStringLiteral("external");
        selection.position = {-30.259, 30.83};
        selection.name = QString::fromUtf8(name);
        selection.countryCode = QStringLiteral("ZA");
        selection.region = QStringLiteral("KwaZulu-Natal");
        selection.diveCount = 2;
        return selection;
    }

    // Uses the fixture's session unless another is passed, which is how tests open the page signed
    // out or with the community board on. A failed wait is recorded but does not stop the test,
    // and the result is null if no page was found, so callers assert on it. In a loop the earlier
    // page must be gone first, because the lookup goes by type and could return the old one.
    SiteDetailPage *open(SiteSelection selection, std::optional<Session> as = std::nullopt)
    {
        task.emplace(showSiteDetailPage(*api, window.get(), as.value_or(session), std::move(selection)));
        SiteDetailPage *page = nullptr;
        // The assignment inside the condition is intended: each poll looks the page up again, and
        // the last result is what open() returns.
        EXPECT_TRUE(waitUntil([&] { return (page = window->findChild<SiteDetailPage *>()) && page->isVisible(); }));
        return page;
    }

    // Several widgets may share a key and some of them may be hidden, so this goes through the
    // matches and returns the first visible one. A null result means either that no such widget
    // exists or that it is hidden, and the tests treat both as not on the page.
    template <typename T = QWidget> T *shown(const QString &key) const
    {
        for (T *widget : window->findChildren<T *>(key)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // A missing or hidden label gives an empty string, so a comparison with the expected text
    // fails with a readable message instead of dereferencing null.
    QString shownText(const QString &key) const
    {
        const auto *label = shown<QLabel>(key);
        return label ? label->text() : QString();
    }

    // The four flags cover the record and the side loads, and the network check covers other
    // traffic such as the map's tiles. Widgets may still have queued updates at this point, which
    // is why tests call settleQueued() before reading them.
    bool settled(SiteDetailPage *page) const
    {
        const SiteDetailState &s = page->state();
        return !s.loading() && !s.lifeLoading() && !s.seasonLoading() && !s.boardLoading() && nothingInFlight();
    }

    // Where the first request of method and path stands in the server's log.
    std::optional<size_t> logIndex(const std::string &method, const std::string &path) const
    {
        // The log is copied, so the loop works on a fixed list even if the server records another
        // request meanwhile. Paths are compared without the query, which the log keeps in a field
        // of its own.
        const auto log = server->requestLog();
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].method == method && log[i].path == path)
                return i;
        }
        // No match gives an empty optional. A match at index 0 still counts as true in a
        // condition, so callers can use the result directly as a test for presence.
        return std::nullopt;
    }

    // Tests copy this and change the copy, for instance to drop the token or set the board flag,
    // so the signed-in session itself stays as SetUp() made it.
    Session session;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    // Empty until open() is called. Holding the task here keeps it for as long as the test runs,
    // and a test that opens pages in turn replaces it each time.
    std::optional<QCoro::Task<void>> task;
};

constexpr const char *kAliwal = "cat-aliwal";
// This site is expected to be on the diver's wish list: the failure table checks for its entry
// while the wish list request succeeds.
constexpr const char *kWished = "cat-zeelandbrug";

// Whether widget lies inside the part of the page with that key.
bool insidePart(const QWidget *widget, const char *key)
{
    // The walk starts at the widget itself, so the part counts as lying inside itself. It ends at
    // the top-level window, whose parent is null.
    for (const QWidget *up = widget; up; up = up->parentWidget()) {
        if (up->objectName() == QLatin1String(key))
            return true;
    }
    return false;
}

// Records the real focus chain by pressing Tab, then checks the order of the named stops. Stops
// inside the loaded area are all written as "main", so the test does not depend on which sections
// hold focusable widgets or how many there are.
TEST_F(SiteDetailPageTest, TabWalksThePageTopToBottomAndEveryStopShowsItsFocus)
{
    SiteDetailPage *page = open(selectionOf(kAliwal, "Aliwal Shoal"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return settled(page); }));
    settleQueued();
    auto *back = shown<QAbstractButton>(QStringLiteral("site-detail-back"));
    ASSERT_TRUE(back);
    // A widget only reports focus while its window is the active one, so the window is activated
    // before the first stop takes the focus.
    window->activateWindow();
    back->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return back->hasFocus(); }));

    // Tab from the hero's back disc until the footer's back button.
    QStringList order;
    QList<QWidget *> stops;
    // The bound ends the walk if the focus circles without reaching the footer. The assertion
    // after the loop then fails and prints the stops that were visited.
    for (int step = 0; step < 200; ++step) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        const bool main = insidePart(focused, "site-detail-loaded");
        order.append(main ? QStringLiteral("main") : focused->objectName());
        stops.append(focused);
        if (focused->objectName() == QLatin1String("site-detail-back-footer"))
            break;
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    ASSERT_EQ(order.back(), QStringLiteral("site-detail-back-footer")) << order.join(u' ').toStdString();
    // indexOf() gives -1 for a stop that was not reached, so a missing route, main or footer stop
    // fails its comparison instead of slipping through.
    const auto at = [&](const char *name) { return order.indexOf(QString::fromLatin1(name)); };
    EXPECT_EQ(at("site-detail-back"), 0);
    EXPECT_EQ(at("site-detail-horizon"), 1);
    EXPECT_GT(at("site-detail-route"), at("site-detail-horizon"));
    EXPECT_GT(at("main"), at("site-detail-route")) << order.join(u' ').toStdString();
    // Compared with the last "main" stop, not the first, so the whole main area has to come before
    // this button. In back, horizon, route, main, main, new dive, footer, the first "main" is at
    // 3, the last at 4 and the new dive button at 5.
    EXPECT_GT(at("site-detail-new-dive"), order.lastIndexOf(QStringLiteral("main")));
    EXPECT_GT(at("site-detail-back-footer"), at("site-detail-new-dive"));

    // The discs over the map and the text buttons look different with the focus.
    for (const char *key :
        {"site-detail-back", "site-detail-horizon", "site-detail-route", "site-detail-back-footer"}) {
        auto *button = shown<QAbstractButton>(QString::fromLatin1(key));
        ASSERT_TRUE(button) << key;
        // The focus is given with the Tab reason, as the keyboard would give it, since a widget
        // may draw its focus mark for that reason alone.
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); })) << key;
        const QImage focused = button->grab().toImage();
        page->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return !button->hasFocus(); })) << key;
        // The button is drawn once with the focus and once after the page took it away. Equal
        // images would mean that a keyboard user cannot see where the focus is.
        EXPECT_NE(button->grab().toImage(), focused) << key;
    }
}

TEST_F(SiteDetailPageTest, WithoutATokenNothingIsAskedAndTheMainAreaSaysNotSignedIn)
{
    Session signedOut = session;
    // Removing just the token leaves the rest of the session filled in, so the page has to decide
    // by the token.
    signedOut.accessToken.reset();
    SiteDetailPage *page = open(selectionOf(kAliwal, "Aliwal Shoal"), signedOut);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-detail-error")) != nullptr; }));
    settleQueued();
    EXPECT_EQ(shownText(QStringLiteral("site-detail-error")), QStringLiteral("Not signed in"));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-name")), QStringLiteral("Aliwal Shoal"));
    // The side sections must have stopped waiting too. A spinner left here would turn for a
    // request that was not sent.
    for (const char *spinner : {"site-detail-loading", "site-detail-life-busy", "site-detail-board-busy"})
        EXPECT_FALSE(shown(QString::fromLatin1(spinner))) << spinner;
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // Only the map's tiles, which carry no account, are fetched.
    for (const localapi::LoggedRequest &r : server->requestLog())
        EXPECT_EQ(r.path.rfind("/ArcGIS/rest/services/", 0), 0u) << r.path;
}

// Runs once without and once with the community board. While the record is held, the side loads
// must arrive and finish; the dives, buddies and wish list are expected only after its release.
TEST_F(SiteDetailPageTest, SideLoadsRunBesideTheRecordAndTheBoardOnlyWithItsFlag)
{
    // The requests travel on parallel connections, so the server sees them in
    // no fixed order: the record is held back instead, and the side loads
    // must reach the server while it is.
    const std::string site = std::string("/sites/") + kAliwal;
    for (const bool board : {false, true}) {
        SCOPED_TRACE(board ? "community board on" : "community board off");
        // The log has to start empty in each round. Otherwise the second round would find the
        // first one's /dives request and the check that it has not been asked for yet would fail.
        server->clearLog();
        server->clearScripts();
        server->script(heldUntilReleased("GET", site));
        Session as = session;
        as.communityBoard = board;
        SiteDetailPage *page = open(selectionOf(kAliwal, "Aliwal Shoal"), as);
        ASSERT_TRUE(page);
        // Waits for the requests to arrive and for the side loads to finish. With the board off,
        // the board term is true at once, so the round does not wait for a request that should not
        // come.
        ASSERT_TRUE(waitUntil([&] {
            return logIndex("GET", site) && logIndex("GET", site + "/life") && logIndex("GET", site + "/season")
                && (!board || logIndex("GET", site + "/board")) && !page->state().lifeLoading()
                && !page->state().seasonLoading() && !page->state().boardLoading();
        }));
        // The record is still loading although the side loads are done, which shows that they did
        // not wait for it.
        EXPECT_TRUE(page->state().loading());
        // The dives must not have been asked for yet. They follow the record, and the same lookup
        // is expected to succeed after the release below.
        EXPECT_FALSE(logIndex("GET", "/dives"));
        server->releaseHeld();
        ASSERT_TRUE(waitUntil([&] { return settled(page); }));
        // Looked up again once everything has settled, so a board request sent late, after the
        // record arrived, would also be noticed in the round without the flag.
        EXPECT_EQ(logIndex("GET", site + "/board").has_value(), board);
        EXPECT_TRUE(logIndex("GET", "/dives") && logIndex("GET", "/buddies") && logIndex("GET", "/me/horizon"));
        EXPECT_NE(server->requests("GET", "/dives").front().query.find("site_id=cat-aliwal"), std::string::npos);
        settleQueued();
        EXPECT_EQ(shown(QStringLiteral("site-detail-board")) != nullptr, board);
        page->closePage();
        // The next round's open() finds the page by type, so this one has to be gone before the
        // loop goes on.
        ASSERT_TRUE(waitUntil([&] { return !window->findChild<SiteDetailPage *>(); }));
    }
}

// Each row breaks at most one request and states what is left on the page. The site's own record
// is the one whose failure replaces the main area; the other rows must still reach Loaded and lose
// just their own part.
TEST_F(SiteDetailPageTest, EachFailureStaysInItsOwnPlace)
{
    const struct
    {
        const char *name;
        // Left empty when nothing is to fail. No answer is scripted then and the row's status is
        // not used.
        std::string path;
        int status; // 0: the connection drops
        SiteDetailArea area;
        // Read for rows that reach Loaded. When the record itself fails, this value is not
        // checked.
        bool onWishList;
        const char *emptyKey; // a side section showing its own empty text
    } cases[] = {
        {"all answer", "", 200, SiteDetailArea::Loaded, true, ""},
        {"site record refused", std::string("/sites/") + kWished, 404, SiteDetailArea::Failed, true, ""},
        {"buddy cards fail", "/buddies", 0, SiteDetailArea::Loaded, true, ""},
        {"wish list fails", "/me/horizon", 500, SiteDetailArea::Loaded, false, ""},
        {"life fails", std::string("/sites/") + kWished + "/life", 0, SiteDetailArea::Loaded, true,
            "site-detail-life-empty"},
        {"board fails", std::string("/sites/") + kWished + "/board", 0, SiteDetailArea::Loaded, true,
            "site-detail-board-empty"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Failures are scripted to outlast a single request, so the row before has to be cleared
        // or its failure would reach into this one.
        server->clearScripts();
        if (!c.path.empty()) {
            localapi::ScriptedAnswer failing{.method = "GET", .path = c.path, .status = c.status, .body = "{}"};
            failing.drop = c.status == 0;
            // The reload test leaves this at its default, where the second request already gets
            // the server's normal answer. Here the failure should hold for the whole row, even if
            // the page asks again.
            failing.times = -1;
            server->script(failing);
        }
        Session as = session;
        as.communityBoard = true;
        SiteSelection selection = selectionOf(kWished, "Zeelandbrug");
        selection.countryCode = QStringLiteral("NL");
        selection.region = QStringLiteral("Zeeland");
        SiteDetailPage *page = open(selection, as);
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return settled(page); }));
        settleQueued();
        const SiteDetailState &s = page->state();
        EXPECT_EQ(s.area(), c.area);
        // The header shows the selection's values whatever failed.
        EXPECT_EQ(shownText(QStringLiteral("site-detail-name")), QStringLiteral("Zeelandbrug"));
        EXPECT_EQ(shownText(QStringLiteral("site-detail-place")), QStringLiteral("Zeeland, Netherlands"));
        // Without the record the header and the footer's back button stay, so the diver can still
        // see which site was meant and leave the page.
        if (c.area == SiteDetailArea::Failed) {
            EXPECT_EQ(shownText(QStringLiteral("site-detail-error")), QStringLiteral("Site could not be loaded"));
            EXPECT_FALSE(shown(QStringLiteral("site-detail-loaded")));
            EXPECT_TRUE(shown(QStringLiteral("site-detail-back-footer")));
        } else {
            EXPECT_TRUE(shown(QStringLiteral("site-detail-loaded")));
            EXPECT_FALSE(shown(QStringLiteral("site-detail-error")));
            // With the wish list request failing, the page still loads but knows of no entry, so
            // the id is empty for a site that is in fact on the list.
            EXPECT_EQ(s.horizonEntryId().has_value(), c.onWishList);
            EXPECT_TRUE(shown(QStringLiteral("site-detail-conditions")));
        }
        // Tests the first character, so the empty string in the other rows skips this block.
        if (*c.emptyKey) {
            // The species nearby show once their closed tile is opened.
            if (auto *toggle = shown<QAbstractButton>(QStringLiteral("site-detail-life-toggle"))) {
                ASSERT_TRUE(clickInView(window.get(), toggle));
            }
            // One check serves both sections, and the key decides which text is due:
            // "site-detail-life-empty" contains "life" and expects the sightings text, while
            // "site-detail-board-empty" does not and expects the one about logs.
            const QString expected = std::string(c.emptyKey).find("life") != std::string::npos
                ? QStringLiteral("No nearby OBIS sightings.")
                : QStringLiteral("Too few recent logs to show this site.");
            EXPECT_EQ(shownText(QString::fromLatin1(c.emptyKey)), expected);
        }
        page->closePage();
        ASSERT_TRUE(waitUntil([&] { return !window->findChild<SiteDetailPage *>(); }));
    }
}

TEST_F(SiteDetailPageTest, ASuccessfulReloadClearsTheFailure)
{
    // The scripted refusal is used up by the first load, so the reload gets the server's own
    // record.
    server->script({.method = "GET", .path = std::string("/sites/") + kAliwal, .status = 404, .body = "{}"});
    SiteDetailPage *page = open(selectionOf(kAliwal, "Aliwal Shoal"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->state().area() == SiteDetailArea::Failed; }));
    page->state().reload();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-detail-loaded")) != nullptr; }));
    EXPECT_EQ(page->state().area(), SiteDetailArea::Loaded);
    EXPECT_FALSE(shown(QStringLiteral("site-detail-error")));
}

// Two loads of the same record overlap and the first one answers last. Its name and position
// differ from the real ones, so any trace of it on the page can be recognised.
TEST_F(SiteDetailPageTest, ASlowEarlierLoadAnsweringLastChangesNothing)
{
    // The first load's record is held back and then answers with another name.
    localapi::ScriptedAnswer slow{.method = "GET",
        .path = std::string("/sites/") + kAliwal,
        .status = 200,
        .body = R"({"id": "cat-aliwal", "name": "Stale answer", "latitude": 1.0, "longitude": 2.0})"};
    slow.hang = true;
    server->script(slow);
    SiteDetailPage *page = open(selectionOf(kAliwal, "Aliwal Shoal"));
    ASSERT_TRUE(page);
    // The first request must have reached the server before the reload starts. Otherwise the
    // reload's request could take the held answer and the order of the two would be turned round.
    ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", std::string("/sites/") + kAliwal).empty(); }));
    page->state().reload();
    ASSERT_TRUE(waitUntil([&] { return page->state().area() == SiteDetailArea::Loaded; }));
    // Read after the second load has been applied. An unchanged number later on shows that the
    // late answer was not applied as new detail.
    const quint64 version = page->state().detailVersion();
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return nothingInFlight(); }));
    settleQueued();
    EXPECT_EQ(page->state().detailVersion(), version);
    EXPECT_EQ(shownText(QStringLiteral("site-detail-name")), QStringLiteral("Aliwal Shoal"));
    // The held answer has latitude 1.0, far outside the tolerance of 0.01 around the real
    // position.
    EXPECT_NEAR(page->state().displayPosition().latitude, -30.259, 0.01);
}

// Goes through the page's endpoints one at a time, so that each of them is once the request still
// open when the page closes.
TEST_F(SiteDetailPageTest, ClosingWhileAnAnswerIsHeldBackChangesNothingAfterwards)
{
    const std::string site = std::string("/sites/") + kAliwal;
    for (const std::string &path : {site, std::string("/dives"), std::string("/buddies"), std::string("/me/horizon"),
             site + "/life", site + "/season", site + "/board"}) {
        SCOPED_TRACE(path);
        server->clearScripts();
        server->script(heldUntilReleased("GET", path));
        Session as = session;
        // Without this flag the board is not requested, and the round that holds the board's
        // answer would wait in vain.
        as.communityBoard = true;
        SiteDetailPage *page = open(selectionOf(kAliwal, "Aliwal Shoal"), as);
        ASSERT_TRUE(page);
        // The dives, buddies and wish list are asked for after the record, so the page must not be
        // closed before the held request has really been sent.
        ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", path).empty(); }));
        // A QPointer turns null when its object is destroyed. It lets the test wait until the
        // state is gone as well as the page, so the released answer arrives with nothing left to
        // receive it.
        const QPointer<SiteDetailState> state(&page->state());
        auto *back = shown<QAbstractButton>(QStringLiteral("site-detail-back"));
        ASSERT_TRUE(back);
        clickOn(window.get(), centreOf(window.get(), back));
        ASSERT_TRUE(waitUntil([&] { return !window->findChild<SiteDetailPage *>() && !state; }));
        server->releaseHeld();
        ASSERT_TRUE(waitUntil([&] { return nothingInFlight(); }));
        settleQueued();
        EXPECT_FALSE(window->findChild<SiteDetailPage *>());
    }
}

TEST_F(SiteDetailPageTest, TheConditionsCardOfASwellSite)
{
    SiteDetailPage *page = open(selectionOf(kAliwal, "Aliwal Shoal"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-detail-conditions-watch")) != nullptr; }));
    settleQueued();
    EXPECT_EQ(shownText(QStringLiteral("site-detail-conditions-watch-text")), QStringLiteral("Rough: waves"));
    QWidget *banner = shown(QStringLiteral("site-detail-conditions-watch"));
    // The sample is taken three pixels below the top edge, in the middle, to hit the banner's
    // background and not its text. QColor ignores the alpha byte of such a number, so the
    // comparison is with an opaque colour.
    EXPECT_EQ(banner->grab().toImage().pixelColor(banner->width() / 2, 3), QColor(0xFF8B3A3A));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-conditions-source")), QStringLiteral("Source: Open-Meteo"));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-conditions-hint")),
        QStringLiteral("Indication from Open-Meteo, not dive advice."));
    // Seven days from today, today selected; hours from the current one.
    const SiteConditions &c = *page->state().detail()->conditions;
    // Must hold before going on, because first() below needs a list that is not empty.
    ASSERT_EQ(c.forecast.size(), 7);
    // The server's days are counted in UTC, so today is taken from the UTC clock and not from the
    // local date, which can differ around midnight.
    EXPECT_EQ(c.forecast.first().date, QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
    EXPECT_TRUE(shown(QStringLiteral("site-detail-conditions-day-level-") + c.forecast.first().date));
    // Each day shows all its lines whole: title, weather, wave height, air and level.
    for (const SiteConditionDay &day : c.forecast) {
        QWidget *tile = shown(QStringLiteral("site-detail-conditions-day-") + day.date);
        ASSERT_TRUE(tile) << day.date.toStdString();
        for (const QLabel *label : tile->findChildren<QLabel *>()) {
            // Labels that carry just an icon have no text that could be cut.
            if (label->text().isEmpty() && !label->pixmap().isNull())
                continue;
            // A label lower than its size hint cuts its text. The next check covers the other
            // case, a label of full height that reaches beyond its tile; its corner is mapped to
            // the tile because it may sit in a nested widget.
            EXPECT_GE(label->height(), label->sizeHint().height())
                << day.date.toStdString() << ": " << label->text().toStdString() << " cut";
            EXPECT_TRUE(tile->rect().contains(QRect(label->mapTo(tile, QPoint(0, 0)), label->size())))
                << day.date.toStdString() << ": " << label->text().toStdString() << " outside its day";
        }
    }
    // A button that shows an icon has no text for a screen reader to speak, so the visible ones
    // are all required to carry a name.
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->isVisible()) {
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
        }
    }
    qsizetype hours = 0;
    // The hour tiles share one object name. A visible tile adds 1 and a hidden one 0, so the sum
    // must equal the number of hours in the data.
    for (QWidget *tile : window->findChildren<QWidget *>(QStringLiteral("site-detail-conditions-hour")))
        hours += tile->isVisible();
    EXPECT_EQ(hours, c.hourly.size());
}

// The order matters: the units are saved on the server, loaded into the preferences and installed
// on the window before the page opens, so that the page is built with them.
TEST_F(SiteDetailPageTest, TheTimeZoneAndSeasonStripsInTheDiversUnits)
{
    // The device's clock is fixed at an offset of 2 * 3600 = 7200 seconds, so the comparison with
    // the site's time does not depend on the machine that runs the test.
    deviceNowSource() = [] { return QDateTime(QDate(2026, 7, 15), QTime(10, 0), Qt::OffsetFromUTC, 2 * 3600); };
    LogbookSettingsPatch imperial;
    imperial.units = QStringLiteral("imperial");
    imperial.tempScale = QStringLiteral("f");
    std::optional<LogbookSettings> saved;
    auto save = collectInto(api->patchLogbookSettings(session.accessToken.value(), imperial), &saved);
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    auto *prefs = new LogbookPrefs(*api, session, window.get());
    bool loaded = false;
    // The coroutine takes its pointers as parameters and captures nothing. Parameters are copied
    // into the coroutine's frame, while captures would live in this temporary lambda, which is
    // gone before load() has to finish.
    auto load = [](LogbookPrefs *p, bool *done) -> QCoro::Task<void> {
        co_await p->load();
        *done = true;
    }(prefs, &loaded);
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    ASSERT_TRUE(prefs->fahrenheit() && prefs->imperial());
    LogbookPrefsScope::install(window.get(), prefs);
    // Undoes both overrides when the test body ends, also when an assertion returns early. That
    // happens before TearDown(), so the window is still there.
    struct Reset
    {
        QWidget *window;
        ~Reset()
        {
            deviceNowSource() = nullptr;
            LogbookPrefsScope::install(window, nullptr);
        }
    } reset{window.get()};

    SiteDetailPage *page = open(selectionOf(kAliwal, "Aliwal Shoal"));
    ASSERT_TRUE(page);
    // South Africa keeps UTC+02:00 all year, as the device does in this test.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-detail-timezone-label")) != nullptr; }));
    EXPECT_EQ(
        shownText(QStringLiteral("site-detail-timezone-label")), QStringLiteral("UTC+02:00  ·  Same time as you"));
    EXPECT_EQ(
        shownText(QStringLiteral("site-detail-timezone-both")), QStringLiteral("Site: UTC+02:00   ·   You: UTC+02:00"));

    // The season strip among the loaded sections, with the sea near Durban.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-detail-season-chart")) != nullptr; }));
    ASSERT_TRUE(page->state().season() && page->state().season()->hasClimate());
    QWidget *january = shown(QStringLiteral("site-detail-season-month-1"));
    ASSERT_TRUE(january);
    EXPECT_TRUE(january->toolTip().contains(QStringLiteral(" °F"))) << january->toolTip().toStdString();
    EXPECT_TRUE(january->toolTip().contains(QStringLiteral(" ft"))) << january->toolTip().toStdString();
    // The month may lie outside the visible part of the scroll area. It is brought into view and
    // the layout settled first, so that the click meets it at its final place.
    shown<QScrollArea>(QStringLiteral("site-detail-scroll"))->ensureWidgetVisible(january);
    settleLayout();
    QTest::mouseClick(january, Qt::LeftButton);
    auto *strip = window->findChild<SeasonStrip *>(QStringLiteral("site-detail-season"));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->selectedMonth(), 1);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-detail-season-month-life")) != nullptr; }));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-month-life-title")), QStringLiteral("In January"));
    const QString water = shownText(QStringLiteral("site-detail-season-water"));
    EXPECT_TRUE(water.startsWith(QStringLiteral("Seawater \u00b1")) && water.contains(QStringLiteral(" °F")))
        << water.toStdString();
    // The wave part is optional in this line, so its unit is checked only where the part is
    // present.
    if (water.contains(QStringLiteral("Waves"))) {
        EXPECT_TRUE(water.endsWith(QStringLiteral(" ft"))) << water.toStdString();
    }
}

// Works on the card alone, without a server or page. The day is selected by index, and the new
// forecast is too short for that index.
TEST(SiteConditionsCardAlone, ASelectedDayPastANewForecastShowsItsLastDay)
{
    UiCopy::bind(QStringLiteral("en"));
    setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
    struct Reset
    {
        ~Reset() { setSystemLocaleNameSource(nullptr); }
    } reset;
    SiteConditions week;
    for (int i = 0; i < 7; ++i) {
        SiteConditionDay day;
        day.date = QDate(2024, 6, 3).addDays(i).toString(Qt::ISODate);
        day.weatherCode = 0;
        // The heights run from 0.3 m on the first day to 0.9 m on the seventh, so the summary text
        // tells which day is shown.
        day.waveHeightM = 0.3 + i * 0.1;
        week.forecast.append(day);
    }
    SiteConditionsCard card(week);
    card.resize(600, 800);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    auto *seventh = card.findChild<QAbstractButton *>(QStringLiteral("site-detail-conditions-day-2024-06-09"));
    ASSERT_TRUE(seventh);
    seventh->click();
    EXPECT_EQ(card.selectedDay(), 6);
    EXPECT_TRUE(seventh->isChecked());

    SiteConditions three = week;
    // Days 0 to 2 remain while index 6 is selected, so the selection has to move to the new last
    // day, index 2.
    three.forecast = week.forecast.mid(0, 3);
    card.setConditions(three);
    auto *third = card.findChild<QAbstractButton *>(QStringLiteral("site-detail-conditions-day-2024-06-05"));
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->isChecked());
    const auto *summary = card.findChild<QLabel *>(QStringLiteral("site-detail-conditions-day-summary"));
    ASSERT_TRUE(summary);
    // The third day has 0.3 + 2 * 0.1 = 0.5 m, so this text belongs to the same day as the checked
    // tile.
    EXPECT_TRUE(summary->text().startsWith(QStringLiteral("Clear  ·  Wave 0.5 m"))) << summary->text().toStdString();
    // No watch, no chips, no details and no hours: only the Now block and the closing lines.
    EXPECT_FALSE(card.findChild<QWidget *>(QStringLiteral("site-detail-conditions-watch")));
    EXPECT_FALSE(card.findChild<QWidget *>(QStringLiteral("site-detail-conditions-details")));
    EXPECT_FALSE(card.findChild<QWidget *>(QStringLiteral("site-detail-conditions-hourly")));
    EXPECT_TRUE(card.findChild<QWidget *>(QStringLiteral("site-detail-conditions-now")));
}

// The names in the chip contain markup and have no translation. They must appear in the tooltip
// letter by letter and not be taken as formatting.
TEST(SiteConditionsCardAlone, AForecastChipFromTheServerShowsAsItCameInItsTooltip)
{
    UiCopy::bind(QStringLiteral("en"));
    SiteConditions conditions;
    SiteConditionDay day;
    day.date = QStringLiteral("2024-06-03");
    day.weatherCode = 0;
    day.level = QStringLiteral("good");
    day.chips = {{QStringLiteral("<b>gust</b>"), QStringLiteral("<i>wild</i>")}};
    conditions.forecast.append(day);
    SiteConditionsCard card(conditions);
    const auto *badge = card.findChild<QWidget *>(QStringLiteral("site-detail-conditions-day-level-2024-06-03"));
    ASSERT_TRUE(badge);
    const QString tip = badge->toolTip();
    QTextDocument shown;
    // Qt decides in the same way whether a tooltip is drawn as rich text, so the document holds
    // what the diver would see. If the markup were taken as formatting, toPlainText() would lose
    // the tags and the comparison would fail.
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("condMetric_<b>gust</b>: condLevel_<i>wild</i>"));
}

} // namespace
