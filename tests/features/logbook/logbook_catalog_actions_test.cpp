// Deleting trips and categories and turning a category into a trip from the
// logbook page, through the real dialogs on the overlay layer, against the
// local server's demo logbook.

#include "auth/sign_in_clock.h"
#include "features/logbook/logbook_catalog_actions.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/state/logbook_state.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Calls the catalog actions directly, without going through the row buttons that normally start
// them. An action is a coroutine that halts at its dialog: a test starts it, finds the dialog,
// presses a button and then hands the task to run(), which brings it to its end. What happened is
// then read from the server's request log, the toast log and the lists this class fills in place
// of opening further screens. The page is loaded in SetUp, so a test's scripts affect the requests
// that follow.
class DossierDestinations : public PlaceholderDestinations
{
public:
    QList<CatalogGroup> dossiers;
    // The number of dives handed over, at the same index as the trip in dossiers.
    QList<qsizetype> dossierDives;
    QList<SlideshowSelection> slideshows;

    // Notes the call and completes at once, so an action that opens the dossier can finish without
    // a screen that someone has to close.
    QCoro::Task<bool> openTripDossier(
        QWidget *, HttpKestrovaneApi &, Session, CatalogGroup trip, QList<DiveListItem> dives) override
    {
        dossiers.append(trip);
        dossierDives.append(dives.size());
        co_return false;
    }
    QCoro::Task<void> openSlideshowWizard(QWidget *, HttpKestrovaneApi &, Session, SlideshowSelection s) override
    {
        slideshows.append(s);
        co_return;
    }
};

class LogbookCatalogActionsTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        server->seedDemoLogbook(demoEmail);
        window = std::make_unique<QWidget>();
        window->resize(900, 720);
        host = new OverlayHost(window.get());
        // Built before the page and attached to the host, so it also has toasts that are gone
        // again by the time a test looks.
        toasts = std::make_unique<ToastLog>(host);
        page = new LogbookPage(*api, signIn(), &globe, SignInClock::system(), nullptr, window.get());
        page->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitUntil([this] { return page->state().extrasLoaded(); }, 60000));
        // The page's own loading is dropped from the log, so that request counts in the tests
        // start at zero.
        server->clearLog();
    }

    void TearDown() override
    {
        // The toast log was given the host, which goes with the window, so it is released first.
        toasts.reset();
        window.reset();
        LocalServerTest::TearDown();
    }

    // The context borrows everything it points to. A task started with it must be finished before
    // the fixture goes, which is why tests pass each one to run().
    logbook_catalog_actions::Context context()
    {
        return {
            .from = page, .api = api.get(), .state = &page->state(), .destinations = &destinations, .globe = &globe};
    }

    // Polls by object name, since the dialog appears in the course of the running action. The
    // result can be null when none turns up, so a caller asserts on it before use or lets press()
    // do so.
    AlertDialog *dialog(const char *key)
    {
        AlertDialog *found = nullptr;
        waitUntil([&] {
            found = window->findChild<AlertDialog *>(QString::fromLatin1(key));
            return found && found->isVisible();
        });
        return found;
    }

    // Clicks at window coordinates. The widget is brought into view first, because the centre of a
    // scrolled-off widget would lie outside the window.
    void press(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        bringIntoView(widget);
        clickOn(window.get(), centreOf(window.get(), widget));
    }

    GlobeSelectionController globe;
    DossierDestinations destinations;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::unique_ptr<ToastLog> toasts;
    LogbookPage *page = nullptr;
};

TEST_F(LogbookCatalogActionsTest, DeleteSaysWhatHappensToTheDivesAndCascadesOnlyWithDives)
{
    // Made by hand and absent from the page's catalog, so the 5 in the dialog can come from
    // diveCount alone.
    CatalogGroup far;
    far.id = QStringLiteral("t5");
    far.name = QStringLiteral("Far away");
    far.kind = QStringLiteral("trip");
    far.diveCount = 5;
    // Repeats without limit and matches any path, so it answers the trip's delete here as well as
    // the category's further down.
    server->script({.method = "DELETE", .path = "/*", .status = 204, .body = "", .times = -1});

    // The task starts running at the call and stops at the dialog, so the dialog can be looked for
    // while the task is still open.
    QCoro::Task<void> running = logbook_catalog_actions::confirmDelete(context(), far);
    AlertDialog *ask = dialog("logbook-category-delete-confirm");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->titleLabel()->text(), QStringLiteral("Delete trip?"));
    EXPECT_EQ(ask->bodyLabel()->text(),
        UiCopy::t("deleteTripCascadeBody", {{"name", far.name}, {"count", QStringLiteral("5")}}));
    press(ask->findChild<QPushButton *>(QStringLiteral("logbook-category-delete-yes")));
    // The request is sent after the button press, so the log is read once the task has ended.
    run(std::move(running));
    auto sent = server->requests("DELETE", "/trips/t5");
    ASSERT_EQ(sent.size(), 1u);
    // The group has dives, so the server is asked to cascade.
    EXPECT_EQ(sent[0].query, "cascade=1");

    // Without dives: the plain text and no cascade; cancelling sends nothing.
    CatalogGroup empty;
    // No kind is set, and a group that is not a trip is treated as a category, as the title below
    // shows.
    empty.id = QStringLiteral("c0");
    empty.name = QStringLiteral("Nothing here");
    running = logbook_catalog_actions::confirmDelete(context(), empty);
    ask = dialog("logbook-category-delete-confirm");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->titleLabel()->text(), QStringLiteral("Delete category?"));
    EXPECT_EQ(ask->bodyLabel()->text(), UiCopy::t("deleteNamedGone", {{"name", empty.name}}));
    press(ask->findChild<QPushButton *>(QStringLiteral("logbook-category-delete-no")));
    run(std::move(running));
    EXPECT_TRUE(server->requests("DELETE", "/categories/c0").empty());

    // The same group again, now confirmed. Finding one request in total also shows that the
    // cancelled round sent none, and its empty query shows that a group without dives does not
    // cascade.
    running = logbook_catalog_actions::confirmDelete(context(), empty);
    press(dialog("logbook-category-delete-confirm")
              ->findChild<QPushButton *>(QStringLiteral("logbook-category-delete-yes")));
    run(std::move(running));
    sent = server->requests("DELETE", "/categories/c0");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "");
}

TEST_F(LogbookCatalogActionsTest, AConflictOnDeleteIsShownAndTheTripStays)
{
    CatalogGroup trip;
    // Takes the last match: a trip of the user's own that has loaded dives, the situation the
    // conflict text speaks of.
    for (const CatalogGroup &group : page->state().catalog())
        if (group.isTrip() && !group.shared && !page->state().catalogDives(group).isEmpty())
            trip = group;
    ASSERT_FALSE(trip.id.isEmpty());
    server->script({.method = "DELETE", .path = "/trips/*", .status = 409, .body = "{}"});
    QCoro::Task<void> running = logbook_catalog_actions::confirmDelete(context(), trip);
    press(dialog("logbook-category-delete-confirm")
              ->findChild<QPushButton *>(QStringLiteral("logbook-category-delete-yes")));
    run(std::move(running));
    EXPECT_EQ(toasts->last(), QStringLiteral("Dives are still attached to this trip."));
    // The catalog is searched by id, since a refused delete must not take the trip out of the
    // state.
    EXPECT_TRUE(std::any_of(page->state().catalog().cbegin(), page->state().catalog().cend(),
        [&](const CatalogGroup &group) { return group.id == trip.id; }));
}

TEST_F(LogbookCatalogActionsTest, ConvertingSendsTheClearFlagToastsReloadsAndOpensTheDossier)
{
    CatalogGroup category;
    // The category needs loaded dives, as the dialog's count is taken from them.
    for (const CatalogGroup &group : page->state().catalog())
        if (!group.isTrip() && !page->state().catalogDives(group).isEmpty())
            category = group;
    ASSERT_FALSE(category.id.isEmpty());
    const qsizetype loaded = page->state().catalogDives(category).size();
    // The answer reports seven more dives than are loaded, which separates the two sources. With 3
    // loaded dives the dialog says 3 and the toast says 10, so a toast built from the local count
    // would fail.
    server->script({.method = "POST",
        .path = "/categories/" + category.id.toStdString() + "/convert-to-trip",
        .status = 200,
        .body = R"({"trip":{"id":"new-trip","name":"Wreck week"},"converted":)" + std::to_string(loaded + 7) + "}"});

    QCoro::Task<void> running = logbook_catalog_actions::convertCategory(context(), category);
    AlertDialog *ask = dialog("logbook-category-convert-confirm");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->titleLabel()->text(), UiCopy::t("tripConvertQ"));
    EXPECT_EQ(ask->bodyLabel()->text(),
        UiCopy::t("tripConvertBody", {{"count", QString::number(loaded)}, {"name", category.name}}));
    auto *clear = ask->findChild<QCheckBox *>(QStringLiteral("logbook-category-convert-clear"));
    press(clear);
    // Checked before going on, because a click that missed the box would otherwise show up later
    // as a wrong request body.
    ASSERT_TRUE(clear->isChecked());
    // A baseline instead of a cleared log, which leaves the other requests in place. The reload is
    // then proved by a higher count, with no fixed number of loads assumed.
    const size_t loadsBefore = server->requests("GET", "/dives").size();
    press(ask->findChild<QPushButton *>(QStringLiteral("logbook-category-convert-yes")));
    run(std::move(running));

    const auto sent = server->requests("POST", "/categories/" + category.id.toStdString() + "/convert-to-trip");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"clear_category":true})");
    // The toast showed before the reload, which may outlast it.
    EXPECT_EQ(toasts->texts(), QStringList{QStringLiteral("%1 dives linked to Wreck week.").arg(loaded + 7)});
    EXPECT_GT(server->requests("GET", "/dives").size(), loadsBefore) << "reloaded";
    ASSERT_EQ(destinations.dossiers.size(), 1);
    EXPECT_EQ(destinations.dossiers[0].id, QStringLiteral("new-trip"));
    // The dossier receives the page's whole dive list, not just the dives of the converted
    // category.
    EXPECT_EQ(destinations.dossierDives[0], page->state().dives().size());
}

// A plain mapping with no page or server. The trip and the category share the id t1, so the kind
// alone decides which of the two optional ids is set.
TEST(LogbookSlideshowSelection, AGroupGivesItsIdsAndName)
{
    CatalogGroup trip;
    trip.id = QStringLiteral("t1");
    trip.kind = QStringLiteral("trip");
    trip.name = QStringLiteral("Egypt");
    trip.diveIds = {QStringLiteral("d1")};
    SlideshowSelection s = logbook_catalog_actions::slideshowSelection({.group = trip});
    EXPECT_EQ(s.tripId, QStringLiteral("t1"));
    EXPECT_FALSE(s.categoryId);
    EXPECT_EQ(s.catalogDiveIds, QStringList{QStringLiteral("d1")});
    EXPECT_EQ(s.title, QStringLiteral("Egypt"));
    CatalogGroup category = trip;
    category.kind = QStringLiteral("category");
    // A title given by the caller wins over the group's name; without one, as above, the name is
    // used.
    s = logbook_catalog_actions::slideshowSelection({.group = category, .title = QStringLiteral("Mine")});
    EXPECT_EQ(s.categoryId, QStringLiteral("t1"));
    EXPECT_FALSE(s.tripId);
    EXPECT_EQ(s.title, QStringLiteral("Mine"));
    // A site selection has no group, so it carries neither dive ids nor a trip or category id.
    s = logbook_catalog_actions::slideshowSelection({.siteId = QStringLiteral("s1"), .title = QStringLiteral("Site")});
    EXPECT_EQ(s.siteId, QStringLiteral("s1"));
    EXPECT_TRUE(s.catalogDiveIds.isEmpty());
    EXPECT_FALSE(s.tripId || s.categoryId);
}

} // namespace
