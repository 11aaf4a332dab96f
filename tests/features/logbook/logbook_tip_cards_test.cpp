// The video tips above the logbook's rows: when they show, and the dialog a
// card opens.

#include "api/deployment.h"
#include "auth/sign_in_clock.h"
#include "data/onboarding_stores.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/logbook_tip_cards.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "support/local_server.h"
#include "support/temp_settings.h"
#include "support/ui_test.h"
#include "widgets/app_video.h"
#include "widgets/overlay_host.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QListView>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's browser.
class Browser : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they arrived. The test waits until the list is no longer empty and
    // then compares the first entry.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this method by its name through the meta-object, so it has to stay a
    // slot called "open" that takes a QUrl, and the class needs Q_OBJECT.
    void open(const QUrl &url) { opened.append(url); }
};

// Playback calls finish at once without doing anything, the state stays as it was
// default-constructed and the frame is a null image. The dialog can therefore be built and closed
// without decoding any media.
class NoPlayer final : public VideoPlayer
{
public:
    QCoro::Task<void> initialise() override { co_return; }
    void setLooping(bool) override { }
    void setVolume(double) override { }
    QCoro::Task<void> play() override { co_return; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> seekTo(qint64) override { co_return; }
    const VideoPlayerState &state() const override { return m_state; }
    QCoro::Task<void> dispose() override { co_return; }
    void setViewSize(QSize) override { }
    QImage frame() const override { return {}; }

private:
    VideoPlayerState m_state;
};

TEST(LogbookTipStrip, ShowsTheTipsThatApplyOnlyAfterAFullLoadAndTheTour)
{
    UiCopy::bind(QStringLiteral("en"));
    const TempSettings settings;
    // Only "toured" gets the marker before the table runs; "new" stays unmarked until the second
    // half of the test, which relies on that.
    SpotlightStore(QStringLiteral("toured")).mark();
    const struct
    {
        qsizetype dives;
        qsizetype sites;
        const char *user;
        bool ready;
        // The expected tip ids in display order. A missing dive gives "first-dive", a missing site
        // "add-site", and with both missing the dive tip comes first.
        QStringList shown;
    } cases[] = {
        {3, 2, "toured", true, {}}, {0, 2, "toured", true, {"first-dive"}}, {3, 0, "toured", true, {"add-site"}},
        {0, 0, "toured", true, {"first-dive", "add-site"}}, {0, 0, "new", true, {}}, // never through the tour
        {0, 0, nullptr, true, {}}, // no user id: no marker
        {0, 0, "toured", false, {}}, // a load runs
    };
    // A new strip for each case, so no answer looked up for one user carries over into the next
    // case.
    for (const auto &c : cases) {
        LogbookTipStrip strip;
        // A null name becomes an absent id rather than an empty one, which is the case the table
        // marks as having no marker.
        const std::optional<QString> user = c.user ? std::optional<QString>(QString::fromLatin1(c.user)) : std::nullopt;
        strip.sync(c.dives, c.sites, user, c.ready);
        EXPECT_EQ(strip.shownTips(), c.shown) << c.dives << " " << c.sites << " " << (c.user ? c.user : "-");
        // The strip may take up height only while it shows something: 3 dives and 2 sites must
        // give no height at all.
        EXPECT_EQ(strip.stripHeight() > 0, !c.shown.isEmpty());
        QStringList cards;
        for (LogbookTipCard *card : strip.findChildren<LogbookTipCard *>())
            cards.append(card->tip().id);
        // The list was filled in child order, so this also checks that the cards were created in
        // the order of shownTips() and that no stale card is left.
        EXPECT_EQ(cards, c.shown);
    }

    // The marker is looked up once per user id, and again for another one.
    LogbookTipStrip strip;
    strip.sync(0, 0, QStringLiteral("toured"), true);
    // Not being ready hides the tips but must not drop the looked-up answer: the next call is
    // ready again and the count is still 1.
    strip.sync(0, 0, QStringLiteral("toured"), false);
    EXPECT_TRUE(strip.shownTips().isEmpty());
    strip.sync(0, 0, QStringLiteral("toured"), true);
    EXPECT_EQ(strip.lookups(), 1);
    EXPECT_EQ(strip.shownTips().size(), 2);
    strip.sync(0, 0, QStringLiteral("new"), true);
    EXPECT_EQ(strip.lookups(), 2);
    EXPECT_TRUE(strip.shownTips().isEmpty());
    // The marker is written after the strip has already asked about this user, so the next sync
    // works from the remembered answer.
    SpotlightStore(QStringLiteral("new")).mark();
    strip.sync(0, 0, QStringLiteral("new"), true);
    EXPECT_EQ(strip.lookups(), 2); // the same user: no second look-up
    // Going back to an earlier user costs another look-up (toured 1, new 2, toured 3), so only the
    // latest user's answer is kept.
    strip.sync(0, 0, QStringLiteral("toured"), true);
    EXPECT_EQ(strip.lookups(), 3);
    EXPECT_EQ(strip.shownTips().size(), 2);
}

class LogbookTipPageTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        // Set before the reload, so that the tip addresses point at the local server; TearDown
        // undoes it in the same order, variable first and then reload.
        qputenv("KESTROVANE_TIP_MEDIA_URL", QByteArray::fromStdString(server->baseUrl() + "/tips"));
        Deployment::reload();
        // Records what the dialog asked to play, then hands out a player that does nothing. The
        // lambda holds the fixture's address, so TearDown resets the environment before the
        // fixture goes away.
        VideoEnvironment::current().makePlayer = [this](const VideoSource &source) -> std::unique_ptr<VideoPlayer> {
            sources.push_back(source);
            return std::make_unique<NoPlayer>();
        };
        server->createUser("newdiver@example.test", "a long enough password");
        session = api->sessionFromBody(QByteArray::fromStdString(server->signInAnswer("newdiver@example.test")));
        // The marker is stored under the id from the sign-in answer, the same session the page
        // gets. Without it the strip would show nothing for this new account.
        SpotlightStore(session.userId).mark();
    }

    void TearDown() override
    {
        // The window goes first and takes the page and the overlay host with it, while the server,
        // the globe and the player factory still exist. The short wait then lets queued events run
        // before those are reset.
        window.reset();
        QTest::qWait(0);
        VideoEnvironment::reset();
        qunsetenv("KESTROVANE_TIP_MEDIA_URL");
        Deployment::reload();
        LocalServerTest::TearDown();
    }

    void open()
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 760);
        host = new OverlayHost(window.get());
        page = new LogbookPage(*api, session, &globe, SignInClock::system(), nullptr, window.get());
        page->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Both conditions are needed: the strip stays empty until the extras have arrived and no
        // load is running.
        ASSERT_TRUE(waitUntil([this] { return page->state().extrasLoaded() && !page->state().loading(); }, 60000));
    }

    // Declared first, so it is destroyed after the fixture's other members.
    const TempSettings settings;
    Session session;
    std::vector<VideoSource> sources;
    GlobeSelectionController globe;
    std::unique_ptr<QWidget> window;
    // Owned by the window, as is the page; both raw pointers are invalid once the window is reset.
    OverlayHost *host = nullptr;
    LogbookPage *page = nullptr;
};

TEST_F(LogbookTipPageTest, ANewDiverSeesBothTipsUnderTheToolbarExceptWhileTheLogbookReloads)
{
    open();
    LogbookTipStrip *strip = page->tipStrip();
    ASSERT_TRUE(waitUntil([&] { return strip->shownTips().size() == 2; }));
    EXPECT_TRUE(strip->isVisible());
    // Under the toolbar, inside the window, above the rows.
    const QPoint top = strip->mapTo(window.get(), QPoint(0, 0));
    EXPECT_GE(top.y(), 116);
    auto *card = strip->findChild<LogbookTipCard *>(QStringLiteral("logbook-tip-card-first-dive"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(window->rect().contains(card->mapTo(window.get(), card->rect().bottomRight())));

    // A reload hides the strip until the dives and the extras are back.
    bool hiddenWhileLoading = true;
    bool sawLoading = false;
    QObject::connect(&page->state(), &LogbookState::changed, strip, [&] {
        if (page->state().loading()) {
            sawLoading = true;
            hiddenWhileLoading = hiddenWhileLoading && strip->shownTips().isEmpty();
        }
    });
    // The delay holds the reload open for at least 300 ms, so the loading state lasts long enough
    // to be seen.
    server->script({.method = "GET", .path = "/me/media", .delay = std::chrono::milliseconds(300)});
    page->state().reload();
    ASSERT_TRUE(waitUntil([&] { return sawLoading; }));
    ASSERT_TRUE(waitUntil([&] { return page->state().extrasLoaded() && !page->state().loading(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return strip->shownTips().size() == 2; }));
    EXPECT_TRUE(hiddenWhileLoading);

    // The poster comes from the tip address (the local server has none: the dark box).
    card = strip->findChild<LogbookTipCard *>(QStringLiteral("logbook-tip-card-first-dive"));
    // The card is looked up again because the reload emptied the strip, and the earlier pointer
    // may no longer be valid.
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->tip().thumbUrl.startsWith(QString::fromStdString(server->baseUrl() + "/tips/")));
}

TEST_F(LogbookTipPageTest, ACardOpensTheVideoDialogAndOpenInBrowserHandsTheAddressOver)
{
    Browser browser;
    // Covers the http scheme only, which is enough here because the tip addresses are based on the
    // local server.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    open();
    LogbookTipStrip *strip = page->tipStrip();
    ASSERT_TRUE(waitUntil([&] { return strip->shownTips().size() == 2; }));
    auto *card = strip->findChild<LogbookTipCard *>(QStringLiteral("logbook-tip-card-add-site"));
    ASSERT_TRUE(card);
    clickOn(window.get(), centreOf(window.get(), card));
    QWidget *dialog = nullptr;
    // The dialog is built some time after the click, so the condition stores the pointer on each
    // poll and also waits for it to be visible.
    ASSERT_TRUE(waitUntil([&] {
        return (dialog = window->findChild<QWidget *>(QStringLiteral("logbook-tip-video-add-site")))
            && dialog->isVisible();
    }));
    auto *player = dialog->findChild<AppVideoPlayer *>();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->spec().url, addSiteVideoUrl());
    EXPECT_EQ(player->spec().posterUrl, addSiteVideoThumbUrl());
    EXPECT_TRUE(player->spec().autoplay);
    EXPECT_FALSE(player->spec().muted);
    // Filled by the factory from SetUp, so an entry shows that the dialog really asked for a
    // player.
    ASSERT_TRUE(waitUntil([&] { return !sources.empty(); }, 20000));

    auto *external = dialog->findChild<QAbstractButton *>(QStringLiteral("logbook-tip-video-external"));
    ASSERT_TRUE(external);
    EXPECT_EQ(external->text(), QStringLiteral("Open in browser"));
    clickOn(window.get(), centreOf(window.get(), external));
    ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }));
    EXPECT_EQ(browser.opened.first(), QUrl(addSiteVideoUrl()));
    EXPECT_TRUE(dialog->isVisible()); // the dialog stays open

    auto *close = dialog->findChild<QAbstractButton *>(QStringLiteral("logbook-tip-video-close"));
    ASSERT_TRUE(close);
    clickOn(window.get(), centreOf(window.get(), close));
    // findChild also finds hidden widgets, so this waits until the dialog is destroyed and not
    // merely closed.
    ASSERT_TRUE(waitUntil([&] { return !window->findChild<QWidget *>(QStringLiteral("logbook-tip-video-add-site")); }));
    // The handler points at the local browser object, so it is removed before that goes out of
    // scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

} // namespace

#include "logbook_tip_cards_test.moc"
