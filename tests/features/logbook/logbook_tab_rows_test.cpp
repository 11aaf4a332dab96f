// The sites, dive centres, buddies and groups tabs of the logbook page,
// driven through the window against the local server's demo logbook: the
// rows, their actions and dialogs, and the row picked last.

#include "api/failures.h"
#include "api/json.h"
#include "api/logbook_row_records.h"
#include "auth/sign_in_clock.h"
#include "features/logbook/logbook_buttons.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/logbook_site_rows.h"
#include "features/logbook/logbook_toolbar.h"
#include "features/logbook/state/logbook_state.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Destinations that answer at once as told and note what they were asked.
class RowDestinations : public PlaceholderDestinations
{
public:
    // The answer given by the site, buddy and operator editors. While it is false, an editor opens
    // and closes as if nothing was saved, so opening one sets off no reload.
    bool saves = false;
    // The answer of the card export, kept apart from saves so that a test can set one without the
    // other.
    bool exported = false;
    // One entry for each editor or card export, made of the kind and the name, such as "site
    // Zeelandbrug". Without an existing record the name part is empty. Chats are not noted here
    // but in their own list.
    QStringList opened;
    // Whole requests are kept, because a test later calls the step callback that the page put into
    // one.
    QList<SiteEditorRequest> siteRequests;
    QList<ChatSheetRequest> chats;
    QList<BuddyCard> cards;

    // Notes the request before answering and never suspends, so the caller has its answer without
    // a turn of the event loop. No widget is made, which is why the tests look at the notes and
    // not for an editor in the window.
    QCoro::Task<bool> openSiteEditor(
        QWidget *, HttpKestrovaneApi &, Session, QList<GlobeMarker>, SiteEditorRequest request) override
    {
        opened.append(QStringLiteral("site ") + (request.existing ? request.existing->name : QString()));
        siteRequests.append(request);
        co_return saves;
    }
    QCoro::Task<bool> openBuddyEditor(
        QWidget *, HttpKestrovaneApi &, Session, std::optional<BuddyFiche> existing) override
    {
        opened.append(QStringLiteral("buddy ") + (existing ? existing->name : QString()));
        co_return saves;
    }
    QCoro::Task<bool> openOperatorEditor(
        QWidget *, HttpKestrovaneApi &, Session, std::optional<DiveSchool> existing) override
    {
        opened.append(QStringLiteral("operator ") + (existing ? existing->name : QString()));
        co_return saves;
    }
    QCoro::Task<void> openChatSheet(QWidget *, HttpKestrovaneApi &, Session, ChatSheetRequest request) override
    {
        chats.append(request);
        co_return;
    }
    QCoro::Task<bool> exportBuddyCard(QWidget *, BuddyCard card) override
    {
        // The name on a card is optional; a card without one is noted with an empty name.
        opened.append(QStringLiteral("icard ") + card.name.value_or(QString()));
        cards.append(card);
        co_return exported;
    }
};

// Holds what the tab tests share. SetUp only seeds the server; a test may still change the
// database before it calls open(), which builds the page. From there a test goes through showTab()
// to reach a tab, inRow() to find a widget and press() to click it, then reads dialogs, toasts,
// destinations or the server's log. A widget found earlier may be gone after a reload, so the
// tests look it up again.
class LogbookTabRowsTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        server->seedDemoLogbook(demoEmail);
    }

    void TearDown() override
    {
        toasts.reset();
        window.reset();
        LocalServerTest::TearDown();
    }

    // May be called more than once in a test. Each call builds a new window and page, which ends
    // the old page and host pointers, while globe and destinations carry over what they have
    // noted.
    void open(int width = 1000, bool groups = true)
    {
        window.reset();
        window = std::make_unique<QWidget>();
        window->resize(width, 760);
        host = new OverlayHost(window.get());
        toasts = std::make_unique<ToastLog>(host);
        Session session = signIn();
        // The flags are set on the session before the page gets it, since they decide what the
        // page offers: the groups tab, and the print entry that the compact menu test expects.
        session.groups = groups;
        session.printLogbook = true;
        page = new LogbookPage(*api, session, &globe, SignInClock::system(), &destinations, window.get());
        page->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitUntil([this] { return page->state().extrasLoaded(); }, 60000));
        // From here on the log holds only what the test itself causes.
        server->clearLog();
    }

    // Switches by clicking the tab's button instead of setting the state, so the toolbar is tested
    // along the way. The tab must exist for the session; the groups tab does not when its flag is
    // off.
    void showTab(LogbookState::Tab tab)
    {
        const std::optional<int> index = page->state().indexOf(tab);
        ASSERT_TRUE(index);
        QString key;
        for (const LogbookState::TabInfo &spec : page->state().tabs()) {
            if (spec.tab == tab)
                key = QString::fromLatin1(spec.key);
        }
        QWidget *button = page->findChild<QWidget *>(key);
        ASSERT_TRUE(button);
        QScrollArea *tabs = page->toolbar()->tabScroll();
        // A button in the scrolling strip may lie outside the visible part. It is scrolled in and
        // the layout brought up to date before its centre is taken; a button elsewhere is clicked
        // where it is.
        if (tabs->widget()->isAncestorOf(button)) {
            tabs->ensureWidgetVisible(button, 0, 0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        clickOn(window.get(), centreOf(window.get(), button));
        ASSERT_TRUE(waitUntil([&] { return page->state().tab() == *index; }));
    }

    // The widget of key inside the row of rowKey, scrolled into view.
    template <typename T = QWidget> T *inRow(const QString &rowKey, const QString &key)
    {
        // The row number is looked up inside the lambda because a rebuild can change it between
        // two tries.
        QWidget *box = rowWidgetInView(
            page, page->list(), [&] { return page->model()->index(page->model()->rowOfEntry(rowKey)); });
        // The wanted widget can be the row box itself, as with inRow<LogbookTile>(key, key), and
        // findChild would miss it because it searches descendants only. A box of another type than
        // T gives null.
        return box ? (box->objectName() == key ? qobject_cast<T *>(box) : box->findChild<T *>(key)) : nullptr;
    }

    void press(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(waitUntil([widget] { return widget->isVisible(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        clickOn(window.get(), centreOf(window.get(), widget));
    }

    // The open question of key: one answered before may still wait for its
    // deferred delete beside it, hidden.
    AlertDialog *dialog(const char *key)
    {
        AlertDialog *found = nullptr;
        // The result of the wait is dropped on purpose: after a timeout found is still null, and
        // the callers assert on that.
        waitUntil([&] {
            for (AlertDialog *candidate : window->findChildren<AlertDialog *>(QString::fromLatin1(key))) {
                if (candidate->isVisible())
                    found = candidate;
            }
            return found != nullptr;
        });
        return found;
    }

    // Returns a copy of the first record with the name, so a test can go on using it after a
    // reload has replaced the page's list. Callers dereference the result unchecked, so the names
    // they ask for must be in the seeded data.
    template <typename Record> std::optional<Record> byName(const QList<Record> &records, const QString &name)
    {
        for (const Record &record : records) {
            if (record.name == name)
                return record;
        }
        return std::nullopt;
    }

    // Lets a test call a row action directly, without a click. It points into the current page, so
    // it must be made anew after another open().
    logbook_catalog_actions::Context context()
    {
        return {
            .from = page, .api = api.get(), .state = &page->state(), .destinations = &destinations, .globe = &globe};
    }

    // The page is given the addresses of globe and destinations, so both must outlive it. Members
    // are destroyed in reverse order of declaration, which puts the window before them.
    GlobeSelectionController globe;
    RowDestinations destinations;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::unique_ptr<ToastLog> toasts;
    LogbookPage *page = nullptr;
};

TEST_F(LogbookTabRowsTest, SuggestingChecksInOrderAndMarksTheRowPendingBeforeTheReload)
{
    open();
    showTab(LogbookState::Tab::Sites);
    const UserSite complete = *byName(page->state().sites(), QStringLiteral("Blue Hole Dahab"));
    const UserSite incomplete = *byName(page->state().sites(), QStringLiteral("Oostvoornse Meer"));
    const UserSite approved = *byName(page->state().sites(), QStringLiteral("Silfra"));
    const QString rowKey = QStringLiteral("logbook-site-") + complete.id;

    // Approved: "In the catalogue", and the button does nothing.
    auto *inCatalog = inRow<LogbookRowButton>(
        QStringLiteral("logbook-site-") + approved.id, QStringLiteral("logbook-site-suggest-") + approved.id);
    ASSERT_TRUE(inCatalog);
    EXPECT_EQ(inCatalog->toolTip(), QStringLiteral("In the catalogue"));
    press(inCatalog);
    // The absence of a dialog and of a request only means something once any work set off by the
    // press has ended.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_FALSE(window->findChild<AlertDialog *>());
    EXPECT_TRUE(server->requests("POST", "/sites/" + approved.id.toStdString() + "/catalog-suggest").empty());
    // The button of an approved site does nothing, so the action is called directly to reach its
    // own check of the status.
    run(logbook_site_rows::suggestSite(context(), approved));
    EXPECT_EQ(toasts->last(), QStringLiteral("In the catalogue"));

    // Only this copy is pending. The site on the page and on the server stays as it was, which the
    // full suggestion further down relies on.
    UserSite pending = complete;
    pending.catalogSuggestStatus = QStringLiteral("pending");
    run(logbook_site_rows::suggestSite(context(), pending));
    // Toasts queue: the next one shows when the one before has gone.
    EXPECT_TRUE(waitUntil([&] { return toasts->last() == UiCopy::t("alreadySuggested"); }));

    // Incomplete: the dialog, whose Complete opens the editor.
    press(inRow(
        QStringLiteral("logbook-site-") + incomplete.id, QStringLiteral("logbook-site-suggest-") + incomplete.id));
    AlertDialog *notYet = dialog("logbook-site-suggest-incomplete");
    ASSERT_TRUE(notYet);
    EXPECT_EQ(notYet->titleLabel()->text(), QStringLiteral("Site not complete yet"));
    press(notYet->findChild<QPushButton *>(QStringLiteral("logbook-site-suggest-fill")));
    // saves is false, so the editor closes without a change and the page goes on with the same
    // rows.
    ASSERT_TRUE(waitUntil([&] { return destinations.opened.contains(QStringLiteral("site Oostvoornse Meer")); }));

    // Complete: cancel sends nothing; Suggest sends {} and the row reads pending at once.
    press(inRow(rowKey, QStringLiteral("logbook-site-suggest-") + complete.id));
    AlertDialog *ask = dialog("logbook-site-suggest-confirm");
    ASSERT_TRUE(ask);
    // The dialog may be deleted at any moment after its answer. The QPointer turns null then, so
    // the wait can accept either a deleted or a hidden dialog.
    const QPointer<AlertDialog> asked(ask);
    press(ask->findChild<QPushButton *>(QStringLiteral("logbook-site-suggest-no")));
    ASSERT_TRUE(waitUntil([&] { return (!asked || !asked->isVisible()) && nothingInFlight(); }));
    EXPECT_TRUE(server->requests("POST", "/sites/" + complete.id.toStdString() + "/catalog-suggest").empty());

    // The reload's sites are held until the row has been read.
    server->script({.method = "GET", .path = "/sites/mine", .hang = true});
    // With the site list held back, a row that reads pending can only have been changed on the
    // page itself, not by fresh data from the server.
    press(inRow(rowKey, QStringLiteral("logbook-site-suggest-") + complete.id));
    ask = dialog("logbook-site-suggest-confirm");
    ASSERT_TRUE(ask);
    press(ask->findChild<QPushButton *>(QStringLiteral("logbook-site-suggest-yes")));
    ASSERT_TRUE(waitUntil([&] {
        // Fetched again on each poll, because marking the row rebuilds it and a button found
        // before would be the old one.
        auto *button = inRow<LogbookRowButton>(rowKey, QStringLiteral("logbook-site-suggest-") + complete.id);
        return button && button->toolTip() == QStringLiteral("Suggested, awaiting review");
    }));
    // The reload has begun but is still waiting for the held list, which proves the order: mark
    // first, reload after.
    EXPECT_TRUE(page->state().loading()) << "before the reload ends";
    const auto sent = server->requests("POST", "/sites/" + complete.id.toStdString() + "/catalog-suggest");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "{}");
    // Toasts queue, so the whole log is searched instead of its last entry.
    EXPECT_TRUE(waitUntil([&] { return toasts->contains(UiCopy::t("suggestSent")); }));
    EXPECT_GE(globe.reloadCount(), 1);
    // The reload cannot end until the held answer is let go.
    server->releaseHeld();
    EXPECT_TRUE(waitUntil([&] { return !page->state().loading(); }));
}

TEST_F(LogbookTabRowsTest, AnUnverifiedAddressCannotSuggest)
{
    open();
    // Starts from the page's own session and changes one field, so the user is still signed in.
    // The site chosen is a complete one, which leaves the unconfirmed address as the only
    // obstacle.
    Session unverified = page->state().session();
    unverified.emailVerified = false;
    page->state().setSession(unverified);
    const UserSite complete = *byName(page->state().sites(), QStringLiteral("Blue Hole Dahab"));
    run(logbook_site_rows::suggestSite(context(), complete));
    EXPECT_EQ(toasts->last(), UiCopy::t("confirmEmailSuggest"));
    EXPECT_TRUE(server->requests("POST", "/sites/" + complete.id.toStdString() + "/catalog-suggest").empty());
}

TEST_F(LogbookTabRowsTest, DeletingASiteNamesItsFirstEightDivesAndDoesNotReloadTheGlobe)
{
    open();
    showTab(LogbookState::Tab::Sites);
    const UserSite site = *byName(page->state().sites(), QStringLiteral("Zeelandbrug"));
    const std::string dives = "/sites/" + site.id.toStdString() + "/dives";
    std::string items;
    // Builds ten dives joined by commas. The day is i % 9 + 1, which keeps it to one digit behind
    // the written zero: 1 gives 02, 8 gives 09, 9 gives 01 and 10 gives 02.
    for (int i = 1; i <= 10; ++i)
        items += std::string(i > 1 ? "," : "") + R"({"id":"d)" + std::to_string(i) + R"(","number":)"
            + std::to_string(i) + R"(,"started_at":"2024-05-0)" + std::to_string(i % 9 + 1) + R"(T09:00:00Z"})";
    server->script({.method = "GET", .path = dives, .status = 200, .body = R"({"items":[)" + items + "]}"});
    const QString rowKey = QStringLiteral("logbook-site-") + site.id;
    press(inRow(rowKey, QStringLiteral("logbook-site-delete-") + site.id));
    AlertDialog *ask = dialog("logbook-site-delete-confirm");
    ASSERT_TRUE(ask);
    const QString body = ask->bodyLabel()->text();
    EXPECT_TRUE(body.contains(QStringLiteral("linked to 10 dives"))) << body.toStdString();
    // Each dive named in the text carries one # before its number, so eight signs mean eight
    // names, while the sentence still gives the full total of ten.
    EXPECT_EQ(body.count(QLatin1Char('#')), 8);
    press(ask->findChild<QPushButton *>(QStringLiteral("logbook-site-delete-no")));

    // A failed listing cannot tell whether dives would lose their site: the
    // failure shows and nothing is asked.
    const auto askingVisibly = [&] {
        // An answered question can linger hidden until it is deleted, so finding one by name is
        // not enough; it has to be visible.
        const QList<AlertDialog *> open = window->findChildren<AlertDialog *>(QStringLiteral("logbook-site-delete-confirm"));
        return std::any_of(open.cbegin(), open.cend(), [](AlertDialog *d) { return d->isVisible(); });
    };
    // The question just declined must be out of sight first, or the checks below would take it for
    // a new one.
    ASSERT_TRUE(waitUntil([&] { return !askingVisibly(); }));
    // Two ways for the listing to fail: an error status, and a successful answer whose start time
    // cannot be read as a date. Each must show its own message.
    const struct
    {
        int status;
        std::string body;
        QString shown;
    } failures[] = {
        {500, "{}", UiCopy::t("errDivesLoad")},
        {200, R"({"items":[{"id":"d1","number":1,"started_at":"someday"}]})", humanizeApiError(json::JsonTypeError(""))},
    };
    for (const auto &f : failures) {
        const qsizetype shownBefore = toasts->texts().size();
        server->script({.method = "GET", .path = dives, .status = f.status, .body = f.body});
        press(inRow(rowKey, QStringLiteral("logbook-site-delete-") + site.id));
        // Waits for the number of toasts to grow, not for a text, so that a message left from the
        // round before cannot end the wait early.
        ASSERT_TRUE(waitUntil([&] { return toasts->texts().size() > shownBefore; })) << f.body;
        EXPECT_EQ(toasts->last(), f.shown) << f.body;
        EXPECT_FALSE(askingVisibly()) << f.body;
    }
    // Covers the declined question and both failed listings, because the log has not been cleared
    // since open().
    EXPECT_TRUE(server->requests("DELETE", "/sites/" + site.id.toStdString()).empty());

    // A site without dives gives the plain text.
    server->script({.method = "GET", .path = dives, .status = 200, .body = R"({"items":[]})"});
    press(inRow(rowKey, QStringLiteral("logbook-site-delete-") + site.id));
    ask = dialog("logbook-site-delete-confirm");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->bodyLabel()->text(), UiCopy::t("deleteSiteBody"));
    // Both are taken just before the answer, so the requests and globe reloads compared below
    // belong to this delete alone.
    const int globeReloads = globe.reloadCount();
    server->clearLog();
    press(ask->findChild<QPushButton *>(QStringLiteral("logbook-site-delete-yes")));
    // The row can leave before the reload is over. Waiting for both makes sure that the request
    // for the site list is in the log.
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowOfEntry(rowKey) < 0 && !page->state().loading(); }, 20000));
    EXPECT_EQ(server->requests("DELETE", "/sites/" + site.id.toStdString()).size(), 1u);
    EXPECT_FALSE(server->requests("GET", "/sites/mine").empty()) << "the page reloaded";
    EXPECT_EQ(globe.reloadCount(), globeReloads);
}

TEST_F(LogbookTabRowsTest, SiteRowsFollowTheGlobeAndTheEditorsSteps)
{
    open();
    showTab(LogbookState::Tab::Sites);
    // One site without a position and one with: the first has no directions button and cannot be
    // put on the globe.
    const UserSite nowhere = *byName(page->state().sites(), QStringLiteral("Oostvoornse Meer"));
    const UserSite placed = *byName(page->state().sites(), QStringLiteral("Blue Hole Dahab"));
    const QString nowhereKey = QStringLiteral("logbook-site-") + nowhere.id;
    EXPECT_TRUE(inRow(nowhereKey, QStringLiteral("logbook-site-slideshow-") + nowhere.id));
    EXPECT_FALSE(inRow(nowhereKey, QStringLiteral("logbook-site-route-") + nowhere.id)) << "no position, no directions";

    // Without a marker a tap picks the row and opens the editor, selecting nothing.
    press(inRow(nowhereKey, nowhereKey));
    ASSERT_TRUE(waitUntil([&] { return destinations.opened.contains(QStringLiteral("site Oostvoornse Meer")); }));
    EXPECT_FALSE(globe.selection().has_value());
    EXPECT_TRUE(page->state().isPicked(QStringLiteral("site"), nowhere.id));
    EXPECT_FALSE(inRow<LogbookTile>(nowhereKey, nowhereKey)->isSelected()) << "picked is not selected";
    ASSERT_EQ(destinations.siteRequests.size(), 1);
    // The editor is handed the full list of sites, so that it can step from one to the next
    // without going back to the page.
    EXPECT_EQ(destinations.siteRequests[0].steps.size(), page->state().sites().size());

    // A placed site goes on the globe and its row shows selected.
    const QString placedKey = QStringLiteral("logbook-site-") + placed.id;
    press(inRow(placedKey, placedKey));
    ASSERT_TRUE(waitUntil([&] {
        auto *tile = inRow<LogbookTile>(placedKey, placedKey);
        return tile && tile->isSelected();
    }));
    EXPECT_TRUE(inRow(placedKey, QStringLiteral("logbook-site-route-") + placed.id));

    // Stepping in the editor to the last site scrolls its row into view.
    ASSERT_TRUE(waitUntil([&] { return animationsAtRest(page); }));
    // Only done once the animations have ended, since a scroll still running could move the list
    // away from the top again.
    page->list()->scrollToTop();
    // Refers to an entry of siteRequests. Another editor opened while it is in use could move the
    // list's storage, so nothing is pressed from here on.
    const SiteEditorRequest &request = destinations.siteRequests.last();
    ASSERT_TRUE(request.onStep);
    const UserSite last = request.steps.last();
    // Does what the editor would do when the user steps to that site; no editor widget exists in
    // this test.
    request.onStep(last);
    const QString lastKey = QStringLiteral("logbook-site-") + last.id;
    ASSERT_TRUE(waitUntil([&] {
        // The row number is looked up by key on each poll, as the step may rebuild the rows.
        const QRect rect = page->list()->visualRect(page->model()->index(page->model()->rowOfEntry(lastKey)));
        return page->list()->viewport()->rect().contains(rect.center());
    }));
    EXPECT_TRUE(page->state().isPicked(QStringLiteral("site"), last.id));
}

TEST_F(LogbookTabRowsTest, APickedDiveCentreStaysMarkedUntilAnotherKindIsPicked)
{
    open();
    showTab(LogbookState::Tab::Schools);
    // A copy of the list, so first and second stay usable after the reload further down.
    const QList<DiveSchool> schools = page->state().schools();
    ASSERT_GE(schools.size(), 2);
    const DiveSchool first = schools.first();
    const QString key = QStringLiteral("logbook-operator-") + first.id;
    // Finds the tile anew on each call, because switching tabs and reloading build new ones. It
    // also answers false while the row has no tile.
    const auto marked = [&] {
        auto *tile = inRow<LogbookTile>(key, key);
        return tile && tile->isSelected();
    };
    EXPECT_FALSE(marked());
    press(inRow(key, key));
    ASSERT_TRUE(waitUntil(marked));
    ASSERT_TRUE(waitUntil([&] { return destinations.opened.contains(QStringLiteral("operator ") + first.name); }));

    // Tapping again opens the editor again without rebuilding the page.
    QSignalSpy changes(&page->state(), &LogbookState::changed);
    press(inRow(key, key));
    ASSERT_TRUE(waitUntil([&] { return destinations.opened.count(QStringLiteral("operator ") + first.name) == 2; }));
    // The spy was made after the first tap, so it would only see a change caused by the second.
    // Picking the row that is already picked must not signal one.
    EXPECT_EQ(changes.size(), 0);

    // Other tabs and a reload keep it.
    showTab(LogbookState::Tab::Buddies);
    showTab(LogbookState::Tab::Schools);
    // Reloads the data outright. The pick is kept by id and not by widget or position, so the
    // rebuilt row is marked again.
    run(page->state().load());
    EXPECT_TRUE(waitUntil(marked));

    // The edit button opens the editor without marking its row.
    const DiveSchool second = schools[1];
    const QString secondKey = QStringLiteral("logbook-operator-") + second.id;
    press(inRow(secondKey, QStringLiteral("logbook-operator-edit-") + second.id));
    ASSERT_TRUE(waitUntil([&] { return destinations.opened.contains(QStringLiteral("operator ") + second.name); }));
    EXPECT_FALSE(inRow<LogbookTile>(secondKey, secondKey)->isSelected());
    EXPECT_TRUE(marked());

    // A row of another kind takes the pick.
    page->state().pickRow(QStringLiteral("dive"), QStringLiteral("any"));
    EXPECT_TRUE(waitUntil([&] { return !marked(); }));
}

TEST_F(LogbookTabRowsTest, ADiveCentreInUseIsNotDeletedAndRatingsShowOutOfFive)
{
    open();
    showTab(LogbookState::Tab::Schools);
    const DiveSchool sinai = *byName(page->state().schools(), QStringLiteral("Sinai Divers"));
    const QString key = QStringLiteral("logbook-operator-") + sinai.id;
    auto *rating = inRow<QLabel>(key, QStringLiteral("logbook-operator-rating-") + sinai.id);
    ASSERT_TRUE(rating);
    EXPECT_EQ(rating->text(), QStringLiteral("5/5"));

    press(inRow(key, QStringLiteral("logbook-operator-delete-") + sinai.id));
    AlertDialog *ask = dialog("logbook-operator-delete-confirm");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->bodyLabel()->text(), UiCopy::t("deleteNamedGone", {{"name", sinai.name}}));
    // Nothing is scripted here. The local server itself refuses the delete, because seeded dives
    // use this centre.
    press(ask->findChild<QPushButton *>(QStringLiteral("logbook-operator-delete-yes")));
    ASSERT_TRUE(
        waitUntil([&] { return toasts->last() == QStringLiteral("Dives are still attached to this dive centre."); }));
    EXPECT_GE(page->model()->rowOfEntry(key), 0) << "the row stays";
}

TEST_F(LogbookTabRowsTest, BuddyChatNeedsALinkAndAConversation)
{
    open();
    showTab(LogbookState::Tab::Buddies);
    const BuddyFiche linked = *byName(page->state().buddies(), QStringLiteral("Mara Lindqvist"));
    // The second buddy has no linked account, so there is nobody to chat with and the row has no
    // chat button, while the card export is still offered.
    const BuddyFiche unlinked = *byName(page->state().buddies(), QStringLiteral("Sanne de Vries"));
    const QString unlinkedKey = QStringLiteral("logbook-buddy-") + unlinked.id;
    EXPECT_TRUE(inRow(unlinkedKey, QStringLiteral("logbook-buddy-icard-") + unlinked.id));
    EXPECT_FALSE(inRow(unlinkedKey, QStringLiteral("logbook-buddy-chat-") + unlinked.id));
    const QString linkedKey = QStringLiteral("logbook-buddy-") + linked.id;
    EXPECT_TRUE(inRow<LogbookTile>(linkedKey, linkedKey)
                    ->subtitleLabel()
                    ->property("fullText")
                    .toString()
                    .startsWith(UiCopy::t("linkedAccount")));

    server->script({.method = "GET", .path = "/me/chats", .status = 200, .body = "[]"});
    // The scripted empty list answers this press only. The user has a linked buddy but no
    // conversation, so a message shows and no chat opens; the same button works on the next press,
    // when the seeded chats come back.
    press(inRow(linkedKey, QStringLiteral("logbook-buddy-chat-") + linked.id));
    ASSERT_TRUE(waitUntil([&] { return toasts->last() == UiCopy::t("chatNeedsLink"); }));
    EXPECT_TRUE(destinations.chats.isEmpty());

    press(inRow(linkedKey, QStringLiteral("logbook-buddy-chat-") + linked.id));
    ASSERT_TRUE(waitUntil([&] { return !destinations.chats.isEmpty(); }));
    const ChatSheetRequest &chat = destinations.chats.first();
    // The chat is opened for the user account linked to the buddy, not for the id of the buddy's
    // own record.
    EXPECT_EQ(chat.peerUserId, linked.linkedUserId);
    EXPECT_FALSE(chat.linkId.isEmpty());
    EXPECT_EQ(chat.peerName, QStringLiteral("Mara Lindqvist"));
    EXPECT_TRUE(chat.peerAvatar && !chat.peerAvatar->isEmpty());

    // The card export reports only what was written.
    destinations.exported = true;
    press(inRow(linkedKey, QStringLiteral("logbook-buddy-icard-") + linked.id));
    ASSERT_TRUE(waitUntil([&] { return toasts->last() == UiCopy::t("logbookIcardExported"); }));
    ASSERT_FALSE(destinations.cards.isEmpty());
    EXPECT_EQ(destinations.cards.last().name, std::optional<QString>(linked.name));
    EXPECT_EQ(destinations.cards.last().email, linked.email);
}

TEST_F(LogbookTabRowsTest, BuddyEditsReloadTheGlobeDeletesDoNotAndASignOutDeletesNothing)
{
    open();
    showTab(LogbookState::Tab::Buddies);
    const BuddyFiche card = *byName(page->state().buddies(), QStringLiteral("Jeroen Bakker"));
    const QString key = QStringLiteral("logbook-buddy-") + card.id;
    // The editor now answers that it saved, which sets off a reload of the page and of the globe.
    // That is the one globe reload still counted at the end.
    destinations.saves = true;
    press(inRow(key, QStringLiteral("logbook-buddy-edit-") + card.id));
    ASSERT_TRUE(waitUntil([&] { return globe.reloadCount() == 1; }));
    // The reload ends with the buddies and their avatars, which build the
    // rows anew: a button found before then may be gone when it is pressed.
    ASSERT_TRUE(waitUntil([&] { return !page->state().loading() && page->state().extrasLoaded(); }, 20000));

    // Signed out while the question is open: nothing is deleted.
    press(inRow(key, QStringLiteral("logbook-buddy-delete-") + card.id));
    AlertDialog *ask = dialog("logbook-buddy-delete-confirm");
    ASSERT_TRUE(ask);
    // Taking the token out of the session while the question is open leaves the dialog usable but
    // the user signed out, so the check has to happen after the answer and not only before the
    // question.
    Session signedOut = page->state().session();
    signedOut.accessToken.reset();
    page->state().setSession(signedOut);
    const QPointer<AlertDialog> asked(ask);
    press(ask->findChild<QPushButton *>(QStringLiteral("logbook-buddy-delete-yes")));
    // The answer is handled once the question has gone; the count of deletes
    // at the end also holds the one this answer must not have sent.
    ASSERT_TRUE(waitUntil([&] { return !asked || !asked->isVisible(); }));
    EXPECT_TRUE(server->requests("DELETE", "/buddies/" + card.id.toStdString()).empty());

    // Signs in again, so that the same steps now lead to a real delete and the two outcomes differ
    // only in the session.
    page->state().setSession(signIn());
    press(inRow(key, QStringLiteral("logbook-buddy-delete-") + card.id));
    ask = dialog("logbook-buddy-delete-confirm");
    ASSERT_TRUE(ask);
    press(ask->findChild<QPushButton *>(QStringLiteral("logbook-buddy-delete-yes")));
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowOfEntry(key) < 0; }, 20000));
    EXPECT_EQ(server->requests("DELETE", "/buddies/" + card.id.toStdString()).size(), 1u);
    // Still the one reload from the edit: neither the refused delete nor the real one adds to it.
    EXPECT_EQ(globe.reloadCount(), 1);
}

TEST_F(LogbookTabRowsTest, GroupsWithoutAMatchShowTheTextAndWithoutTheFlagThereIsNoTab)
{
    // Written to the database before open(), as the page reads its groups while loading. The
    // member row finds the user by e-mail; if none matched, nothing would be inserted and the
    // check after open() would fail.
    server->exec("INSERT INTO dive_groups(id, name, tagline, region, created_at) VALUES ('g1', 'Wreck Club', "
                 "'Steel and silt', 'Zeeland', 0)");
    server->exec("INSERT INTO dive_group_members(group_id, user_id, membership) SELECT 'g1', id, 'active' FROM users "
                 "WHERE email = 'diver@example.test'");
    open();
    ASSERT_FALSE(page->state().groups().isEmpty());
    showTab(LogbookState::Tab::Groups);
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowOfEntry(QStringLiteral("logbook-groups")) >= 0; }));
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("placeholder-group-g1")));
    // The word occurs in neither the name, the tagline nor the region of the group, so the filter
    // leaves nothing and the message takes the place of the groups entry.
    page->state().setQuery(QStringLiteral("cave"));
    auto *message = page->findChild<QLabel *>(QStringLiteral("logbook-message"));
    ASSERT_TRUE(waitUntil([&] { return message->isVisible(); }));
    EXPECT_EQ(message->text(), UiCopy::t("logbookNoneGroupsFor", {{"query", QStringLiteral("cave")}}));
    EXPECT_LT(page->model()->rowOfEntry(QStringLiteral("logbook-groups")), 0);

    // The user is still a member of the group, so the missing tab is due to the flag alone.
    open(1000, false);
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("logbook-tab-groups")));
}

TEST_F(LogbookTabRowsTest, CompactRowsOfferOneMenuInTheButtonsOrder)
{
    open(640);
    // Opens the menu of a row, notes the names of its entries in order and closes it again. If the
    // button or the menu does not appear it returns an empty list, so the comparison fails with
    // both lists printed instead of crashing.
    const auto entriesOf = [&](const QString &rowKey, const QString &menuKey) {
        QStringList keys;
        auto *more = inRow<QAbstractButton>(rowKey, menuKey);
        if (!more)
            return keys;
        press(more);
        QMenu *menu = nullptr;
        waitUntil([&] { return (menu = logbookOverflowMenuOf(more)) && menu->isVisible(); });
        if (!menu)
            return keys;
        for (QAction *action : menu->actions())
            keys.append(action->objectName());
        // The menu may be deleted when it closes, so it is watched through a QPointer. Waiting
        // until it has gone keeps it from taking the click on the next tab.
        const QPointer<QMenu> shownMenu(menu);
        menu->close();
        waitUntil([&] { return !shownMenu || !shownMenu->isVisible(); });
        return keys;
    };

    showTab(LogbookState::Tab::Sites);
    const UserSite site = *byName(page->state().sites(), QStringLiteral("Blue Hole Dahab"));
    const QString s = site.id;
    EXPECT_EQ(entriesOf(QStringLiteral("logbook-site-") + s, QStringLiteral("logbook-site-more-") + s),
        (QStringList{"logbook-site-route-" + s, "logbook-site-slideshow-" + s, "logbook-site-print-" + s,
            "logbook-site-suggest-" + s, "logbook-site-edit-" + s, "logbook-site-delete-" + s}));
    // The compact row must not also hold the strip of separate buttons.
    EXPECT_FALSE(inRow(QStringLiteral("logbook-site-") + s, QStringLiteral("logbook-tile-actions")));

    showTab(LogbookState::Tab::Buddies);
    // This buddy has a linked account, so the chat entry is expected in the menu.
    const BuddyFiche buddy = *byName(page->state().buddies(), QStringLiteral("Mara Lindqvist"));
    const QString b = buddy.id;
    EXPECT_EQ(entriesOf(QStringLiteral("logbook-buddy-") + b, QStringLiteral("logbook-buddy-more-") + b),
        (QStringList{"logbook-buddy-slideshow-" + b, "logbook-buddy-chat-" + b, "logbook-buddy-icard-" + b,
            "logbook-buddy-edit-" + b, "logbook-buddy-delete-" + b}));

    showTab(LogbookState::Tab::Schools);
    const DiveSchool school = page->state().schools().first();
    const QString o = school.id;
    EXPECT_EQ(entriesOf(QStringLiteral("logbook-operator-") + o, QStringLiteral("logbook-operator-more-") + o),
        (QStringList{"logbook-operator-edit-" + o, "logbook-operator-delete-" + o}));
}

} // namespace
