// The activity timeline on the globe page against the local server over real
// HTTP: the chip turns it on, the strip shows the cards, and a card opens a
// chat, the buddies sheet, an outside address (through a recording launcher)
// or the place on the globe; the dialog that proposes a news source.

#include "features/globe/globe_controls.h"
#include "features/globe/globe_layer_column.h"
#include "features/globe/globe_page.h"
#include "features/globe/state/globe_page_state.h"
#include "features/globe/timeline_strip.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/recording_launcher.h"
#include "support/temp_settings.h"
#include "support/test_destinations.h"
#include "support/ui_test.h"
#include "support/wait_until.h"
#include "theme/theme_controller.h"
#include "theme/velko_surfaces.h"
#include "widgets/overlay_host.h"
#include "widgets/satellite_chip.h"
#include "widgets/software_globe_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records what the timeline opens instead of showing it.
class StripDestinations : public TestDestinations
{
public:
    // The coroutine ends at once, so the caller goes on as if the sheet had been closed straight
    // away.
    QCoro::Task<void> openChatSheet(QWidget *, HttpKestrovaneApi &, Session, ChatSheetRequest request) override
    {
        chats.append(request);
        co_return;
    }
    QCoro::Task<void> openBuddiesSheet(QWidget *, HttpKestrovaneApi &, Session, int tab) override
    {
        buddyTabs.append(tab);
        co_return;
    }

    QList<ChatSheetRequest> chats;
    QList<int> buddyTabs;
};

// Each item carries a different mix of targets, one day apart with the newest first. m1 has a chat
// link as well as a place, n1 an address as well as a place, f1 and j1 addresses that are not web
// pages, d1 only a disclosure, and b1 a dive with a place. The tags in b1's title are there to
// show that they are not rendered.
constexpr const char *kFeed = R"json([
 {"id":"m1","kind":"message","title":"Nieuw bericht van Ann","chat_link_id":"L1","site_id":"s-chat","lat":1,"lon":2,
  "at":"2024-06-06T10:00:00Z"},
 {"id":"n1","kind":"news","title":"Mantas back","source":"Ocean Watch","url":"https://example.org/mantas",
  "site_id":"s-news","lat":-8.7,"lon":115.5,"at":"2024-06-05T10:00:00Z"},
 {"id":"f1","kind":"news","title":"File","url":"file:///etc/passwd","at":"2024-06-04T10:00:00Z"},
 {"id":"j1","kind":"news","title":"Script","url":"javascript:alert(1)",
                     "at" : "2024-06-03T10:00:00Z"
},
 {"id":"d1","kind":"share","title":"Brevetten gedeeld door Bo","disclosure_id":"D1","at":"2024-06-02T10:00:00Z"},
 {"id":"b1","kind":"buddy_dive","title":"<b>Batu</b> Bolong","source":"Mara","dive_id":"x1","site_id":"s-dive",
  "lat":-8.3,"lon":115.6,"at":"2024-06-01T10:00:00Z"}
])json";

} // namespace

// Puts a whole globe page in a real window against the local server, with recorders in place of
// the sheets it would open.
class TimelineStripTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        // The diver's own lists stay empty, so the cards on the strip come from the feed alone.
        for (const char *path : {"/dives", "/sites/mine"})
            server->script({.method = "GET", .path = path, .status = 200, .body = R"({"items":[]})", .times = -1});
        server->script({.method = "GET", .path = "/buddies", .status = 200, .body = R"({"items":[]})", .times = -1});
        window = std::make_unique<QWidget>();
        window->resize(1000, 720);
        // The window owns this host through Qt's parent link; the suggestion test finds it again
        // with OverlayHost::of() to read the toast.
        new OverlayHost(window.get());
        Session session;
        session.accessToken = token;
        // The page is a child of the window and is deleted with it. The selection and the clock
        // belong to the fixture, so tests can act on the same objects as the page.
        page = new GlobePage(*api, session, selection, clock, nullptr, window.get());
        page->setDestinations(&destinations);
        page->setAnimationsEnabled(false);
        page->setGeometry(window->rect());
        window->show();
        // Clicks and visibility checks need a window that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The order matters: requests finish first, then the window takes the page down, and only then
    // does the base class clean up what the page was using. A test that has already reset the
    // window does no harm here, since resetting an empty pointer does nothing.
    void TearDown() override
    {
        EXPECT_TRUE(waitUntilAnswered());
        window.reset();
        SignedInServerTest::TearDown();
    }

    // Turns the timeline on with the chip and waits for the feed's cards.
    void switchOn(const std::string &feed, int status = 200)
    {
        // The feed's answer must be in place before the click, because switching on starts the
        // load.
        server->script({.method = "GET", .path = "/me/timeline/feed", .status = status, .body = feed});
        // On a small screen the shortcuts wait behind "More".
        if (!timelineChip().isVisible())
            QTest::mouseClick(moreChip().button(), Qt::LeftButton);
        QTest::mouseClick(timelineChip().button(), Qt::LeftButton);
        // Needs at least one card, so an empty feed works only if the lists supply one, as the own
        // dive does further down. A failed feed also ends the wait, through its error card.
        ASSERT_TRUE(waitUntil([&] {
            return page->timelineStrip().isVisible() && !page->state().timelineRunning()
                && !page->timelineStrip().cards().isEmpty();
        }));
    }
    GlobeActionChip &timelineChip() const { return page->layerColumn().timelineChip(); }
    GlobeActionChip &moreChip() const { return page->layerColumn().moreChip(); }
    // Searches by object name at each call and returns null while there is no such card, so
    // callers that may be early wait for it first.
    TimelineCard *card(const QString &id) const
    {
        return page->timelineStrip().findChild<TimelineCard *>(QStringLiteral("timeline-item-") + id);
    }
    // Clicks in the middle of the width, 12 pixels above the lower edge.
    void tap(const QString &id)
    {
        TimelineCard *target = card(id);
        ASSERT_NE(target, nullptr) << id.toStdString();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() - 12));
    }

    TempSettings temp;
    FakeClock clock;
    GlobeSelectionController selection;
    StripDestinations destinations;
    // Declared after the clock, the selection and the destinations, so even without TearDown() it
    // would be destroyed before them.
    std::unique_ptr<QWidget> window;
    // Owned by the window; it must not be used once the window is reset.
    GlobePage *page = nullptr;
};

TEST_F(TimelineStripTest, TheChipShowsTheCardsAndATapTurnsTheGlobeToTheSite)
{
    EXPECT_FALSE(page->timelineStrip().isVisible());
    switchOn(kFeed);
    EXPECT_TRUE(timelineChip().inputs().on);
    // All six feed items become cards, including those whose address will not be opened.
    EXPECT_EQ(page->timelineStrip().cards().size(), 6);
    // Plain text only, the title as it came.
    const auto *title = card(QStringLiteral("b1"))->findChild<QLabel *>(QStringLiteral("timeline-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(title->text().contains(u"<b>Batu</b>"));
    // A buddy's dive can be hearted; the news card is drawn on the photo ground.
    EXPECT_TRUE(card(QStringLiteral("b1"))->findChild<QWidget *>(QStringLiteral("timeline-heart-b1"))->isEnabled());
    EXPECT_TRUE(card(QStringLiteral("n1"))->photoStyle());

    // Created before the tap so that it catches any address the card might open; b1 has none, so
    // the list must stay empty.
    RecordingLauncher launcher;
    tap(QStringLiteral("b1"));
    ASSERT_TRUE(waitUntil([&] { return selection.selection().has_value(); }));
    const auto *site = std::get_if<SiteSelection>(&*selection.selection());
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->siteId, u"s-dive");
    EXPECT_EQ(selection.highlightedSiteId(), QStringLiteral("s-dive"));
    // The turn may take a few rounds of the event loop. The tolerance of 0.01° is about 1.1 km on
    // the ground.
    ASSERT_TRUE(waitUntil([&] {
        const LatLng centre = page->globe().center();
        return std::abs(centre.latitude - -8.3) < 0.01 && std::abs(centre.longitude - 115.6) < 0.01;
    })) << "the globe turns to the site";
    EXPECT_FALSE(page->timelineStrip().isVisible()) << "the selection takes the strip's place";
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST_F(TimelineStripTest, ACardOpensTheChatThenTheAddressThenThePlace)
{
    switchOn(kFeed);
    // What a tap on one card must lead to; empty fields mean that this kind of opening must not
    // happen.
    struct Row
    {
        const char *id;
        QStringList opened;
        std::optional<QString> chatLink;
        bool buddiesSheet;
        std::optional<QString> selectedSite;
    };
    // m1 has a place too, yet only the chat opens. n1 does two things: it opens its address and
    // selects its site. f1 and j1 do nothing, since file: and javascript: addresses are not passed
    // on.
    const Row rows[] = {
        {"m1", {}, QStringLiteral("L1"), false, std::nullopt},
        {"n1", {QStringLiteral("https://example.org/mantas")}, std::nullopt, false, QStringLiteral("s-news")},
        {"f1", {}, std::nullopt, false, std::nullopt},
        {"j1", {}, std::nullopt, false, std::nullopt},
        {"d1", {}, std::nullopt, true, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        // A selection hides the strip, and n1 leaves one behind, so each row clears it and then
        // waits for its card to be there.
        selection.clear();
        ASSERT_TRUE(waitUntil([&] { return card(QString::fromLatin1(row.id)) != nullptr; }));
        // A new launcher for each row, so that no address from an earlier row is counted.
        RecordingLauncher launcher;
        destinations.chats.clear();
        destinations.buddyTabs.clear();
        tap(QString::fromLatin1(row.id));
        // Every opening ends at once: a later one would have shown by now.
        ASSERT_TRUE(waitUntil([&] {
            return !launcher.opened.isEmpty() || !destinations.chats.isEmpty() || !destinations.buddyTabs.isEmpty()
                || selection.selection() || (row.opened.isEmpty() && !row.chatLink && !row.buddiesSheet);
        }));
        // For f1 and j1 the wait above is over at once, so this gives anything still queued a
        // chance to show up before the checks.
        QCoreApplication::processEvents();
        QStringList opened;
        for (const QUrl &url : launcher.opened)
            opened << url.toString();
        EXPECT_EQ(opened, row.opened);
        EXPECT_EQ(destinations.chats.size(), row.chatLink ? 1 : 0);
        // The size check above does not stop the test, so an empty list must be ruled out before
        // its first entry is read.
        if (row.chatLink && !destinations.chats.isEmpty()) {
            EXPECT_EQ(destinations.chats[0].linkId, *row.chatLink);
            // The feed item has no field for the name; it is taken from the title.
            EXPECT_EQ(destinations.chats[0].peerName, u"Ann");
        }
        EXPECT_EQ(destinations.buddyTabs.size(), row.buddiesSheet ? 1u : 0u);
        // Stays empty both when nothing is selected and when the selection is not a site.
        std::optional<QString> selected;
        if (selection.selection())
            if (const auto *site = std::get_if<SiteSelection>(&*selection.selection()))
                selected = site->siteId;
        EXPECT_EQ(selected, row.selectedSite);
    }
}

TEST_F(TimelineStripTest, AnOwnDiveCardOpensAsTheDiversOwnSiteEvenWhileTheMarkersStillLoad)
{
    // The diver's dive at a site the globe has no pin of yet, and a reload of
    // the markers (which lets the old selection go) still on its way.
    EXPECT_TRUE(waitUntilAnswered());
    // Drops the empty lists that SetUp() scripted, so that /dives can now answer with a dive; the
    // other two are scripted again below.
    server->clearScripts();
    server->script({.method = "GET",
        .path = "/dives",
        .status = 200,
        .body = R"({"items":[{"id":"dv1","number":7,"started_at":"2024-05-01T09:00:00Z","site_id":"s-own",)"
                R"("site_name":"Lighthouse Reef","site_latitude":28.5,"site_longitude":34.52}]})",
        .times = -1});
    for (const char *path : {"/sites/mine", "/buddies"})
        server->script({.method = "GET", .path = path, .status = 200, .body = R"({"items":[]})", .times = -1});
    // Held until releaseHeld() and served only then, so the reload stays under way throughout the
    // picks below.
    server->script({.method = "GET", .path = "/globe/markers", .hang = true, .serveOnRelease = true});
    selection.requestReload();
    ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", "/globe/markers").empty(); }));

    // The feed is empty, so the one card comes from the diver's own dive; its id is "own-" and the
    // dive's id.
    switchOn("[]");
    const QString own = QStringLiteral("own-dv1");
    ASSERT_TRUE(waitUntil([&] { return card(own) != nullptr; }));
    // A widget gets keyboard focus only in an active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Reached with Tab, it shows its focus and opens with Return; Space too.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        // The first key's pick would hide the strip and also make the check after the second key
        // pass without it.
        selection.clear();
        ASSERT_TRUE(waitUntil([&] { return card(own) != nullptr && card(own)->isVisible(); }));
        TimelineCard *target = card(own);
        EXPECT_EQ(target->focusPolicy(), Qt::StrongFocus);
        // Focus is set with the Tab reason, as it would arrive from the keyboard.
        target->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return target->hasFocus(); }));
        // Two pictures of the same card, with and without focus, must differ; how the focus is
        // drawn is left open.
        const QImage focused = target->grab().toImage();
        window->setFocus();
        ASSERT_TRUE(waitUntil([&] { return !target->hasFocus(); }));
        EXPECT_NE(target->grab().toImage(), focused) << "the focus shows";
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, key);
        // Read without waiting: the key press has to make the selection before it returns, even
        // with the markers still held.
        const SiteSelection *site = selection.siteSelection();
        ASSERT_NE(site, nullptr) << key;
        EXPECT_EQ(site->siteId, u"s-own");
        EXPECT_EQ(site->layer, u"own") << "the diver's own site, not a buddy's";
    }

    // The markers land: the site the diver picked meanwhile stays picked.
    server->releaseHeld();
    EXPECT_TRUE(waitUntilAnswered());
    // The selection may only be checked after the loader has taken in the markers, as that is the
    // moment at which a reload lets an old selection go.
    ASSERT_TRUE(waitUntil([&] { return !page->state().loader().loading(); }));
    const SiteSelection *site = selection.siteSelection();
    ASSERT_NE(site, nullptr) << "the late reload let the diver's pick go";
    EXPECT_EQ(site->siteId, u"s-own");
    EXPECT_EQ(site->layer, u"own");
}

TEST_F(TimelineStripTest, ATurnToTheDarkThemeRedrawsTheCardsInIt)
{
    QSettings settings;
    ThemeController theme(settings);
    theme.setMode(ThemeMode::Light);
    // Installed before the timeline is switched on, so the cards are first drawn in the light
    // theme.
    ThemeScope::install(window.get(), &theme);
    switchOn(kFeed);
    // Finds the label anew at each call, so it also works after cards have been replaced. The card
    // must exist, as null is not checked.
    const auto titleInk = [&](const QString &id) {
        const auto *title = card(id)->findChild<QLabel *>(QStringLiteral("timeline-title"));
        return title->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(titleInk(QStringLiteral("b1")), VelkoSurfaces::light().ink);

    theme.setMode(ThemeMode::Dark);
    ASSERT_TRUE(waitUntil([&] {
        // The count comes first: titleInk() would fail on a missing card, and && keeps it from
        // being called until all six are there.
        return page->timelineStrip().cards().size() == 6 && titleInk(QStringLiteral("b1")) == VelkoSurfaces::dark().ink;
    })) << "the cards take the dark ink, not a step of the change";
    EXPECT_EQ(titleInk(QStringLiteral("n1")), QColor(Qt::white)) << "a photo card stays white";
    theme.setMode(ThemeMode::Light);
    // The window goes before the theme it was put under.
    EXPECT_TRUE(waitUntilAnswered());
    // The theme is a local that ends with this function, before TearDown() would reset the window;
    // the later reset then finds nothing to do.
    window.reset();
}

TEST_F(TimelineStripTest, AFailedFeedShowsItsCardFirstAndItCannotBeTapped)
{
    // With the other lists empty, the error card is the only one.
    switchOn("{}", 500);
    const QList<TimelineCard *> cards = page->timelineStrip().cards();
    ASSERT_EQ(cards.size(), 1);
    TimelineCard *error = card(QStringLiteral("feed-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->secondLine(), u"Refresh the timeline to try again.");
    RecordingLauncher launcher;
    tap(QStringLiteral("feed-error"));
    // Gives an opening that was merely queued the time to happen, so the empty results below mean
    // something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(selection.selection());
    EXPECT_TRUE(destinations.chats.isEmpty());
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST_F(TimelineStripTest, TheSuggestionDialogChecksTheAddressAndSendsTheTrimmedForm)
{
    switchOn(kFeed);
    QTest::mouseClick(
        page->timelineStrip().findChild<QAbstractButton *>(QStringLiteral("timeline-suggest")), Qt::LeftButton);
    // Set inside the wait below, since the dialog may appear only some time after the click.
    SuggestFeedDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window->findChild<SuggestFeedDialog *>()) && dialog->isVisible(); }));
    auto *url = dialog->findChild<QLineEdit *>(QStringLiteral("timeline-suggest-url"));
    auto *country = dialog->findChild<QLineEdit *>(QStringLiteral("timeline-suggest-country"));
    auto *send = dialog->findChild<QPushButton *>(QStringLiteral("timeline-suggest-submit"));
    auto *error = dialog->findChild<QLabel *>(QStringLiteral("timeline-suggest-error"));
    // Stops the test here if a name has changed, before any of these pointers is used.
    ASSERT_TRUE(url && country && send && error);

    const std::pair<const char *, const char *> refused[] = {
        {"   ", "Enter an https URL."},
        {"http://x.org/feed", "Only https URLs."},
        {"https://", "Only https URLs."},
    };
    for (const auto &[typed, text] : refused) {
        // Typed keys add to what is there, so the field is emptied before each attempt.
        url->clear();
        QTest::keyClicks(url, QString::fromLatin1(typed));
        QTest::mouseClick(send, Qt::LeftButton);
        EXPECT_TRUE(error->isVisible()) << typed;
        EXPECT_EQ(error->text(), QString::fromUtf8(text)) << typed;
    }
    EXPECT_TRUE(server->requests("POST", "/me/timeline/suggestions").empty());

    url->clear();
    QTest::keyClicks(url, QStringLiteral("https://x.org/feed"));
    // The leading space and the small letters must come out as "NL" in the request.
    QTest::keyClicks(country, QStringLiteral(" nl"));
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !server->requests("POST", "/me/timeline/suggestions").empty(); }));
    // Compared as text, so the order of the keys and the lack of spaces count too.
    EXPECT_EQ(server->requests("POST", "/me/timeline/suggestions").front().body,
        R"({"url":"https://x.org/feed","country_code":"NL"})");
    // The toast appears only after the server has answered; until then there may be none, and the
    // wait goes on.
    ASSERT_TRUE(waitUntil([&] {
        const QWidget *toast = OverlayHost::of(window.get())->currentToast();
        if (!toast)
            return false;
        for (const QLabel *label : toast->findChildren<QLabel *>()) {
            if (label->text() == u"Thanks, under review. We do not fetch the URL automatically.")
                return true;
        }
        return false;
    }));
}
