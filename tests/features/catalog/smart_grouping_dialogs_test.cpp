// The smart trip and smart group sheets in the real window over the shell,
// against the local server: ticking rows, the confirmation, the result toast
// and its Undo with the globe's reload, a refused step and a refused undo,
// and closing the sheet while it works.

#include "api/http_client.h"
#include "features/catalog/smart_grouping_dialogs.h"
#include "features/catalog/state/smart_grouping_state.h"
#include "map/globe_selection.h"
#include "support/scoped_time_zone.h"
#include "widgets/alert_dialog.h"
#include "widgets/editor_window_test.h"
#include "widgets/row_check_box.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <boost/json.hpp>

#include <functional>

namespace bj = boost::json;

// Drives the smart trip and smart group sheets by clicking real widgets and checks three things
// after each step: what the sheet shows, what the local server logged, and what the sheet finally
// returned. A test seeds dives, opens a sheet, which starts a coroutine held in a member, and then
// polls, because requests and answers arrive through the event loop. The coroutine's outcome lands
// in an optional that stays empty while the sheet is open, so a value there means it has closed.
// Server scripts refuse or hold chosen requests to reach the half-done states. Log counts are
// totals since the last clear, so tests clear the log or allow for earlier requests.
class SmartGroupingDialogsTest : public EditorWindowTest
{
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // Requests from the window's start must have ended before the log is cleared, or a late
        // one would be counted by a test.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        me = server->userId(demoEmail);
        server->clearLog();
    }

    // A dive of the diver's on the server at a local time, and the list item
    // the logbook would hold for it.
    DiveListItem add(const char *id, const char *local, std::optional<QString> categoryId = std::nullopt)
    {
        // The same dive is built twice, as a list item for the sheet and as a row for the server,
        // so that requests naming its id find something there.
        DiveListItem dive;
        dive.id = QString::fromLatin1(id);
        // The text has no offset, so it is read in the zone the fixture sets: 2026-05-01T10:00 in
        // Amsterdam is summer time and becomes 08:00 UTC.
        dive.startedAt = QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate).toUTC();
        dive.siteName = QStringLiteral("Site ") + dive.id;
        dive.categoryId = categoryId;
        bj::object body{{"started_at", dive.startedAt.toString(Qt::ISODateWithMs).toStdString()}, {"duration_s", 2400}};
        if (categoryId)
            body["category_id"] = categoryId->toStdString();
        server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, has_profile, created_at) "
                     "VALUES ('"
            + std::string(id) + "', '" + me + "', '" + bj::serialize(body) + "', " + std::to_string(++numbers) + ", "
            + std::to_string(dive.startedAt.toMSecsSinceEpoch()) + ", 2400, 0, 0)");
        return dive;
    }

    // Three pairs, each a day apart inside and about a month from the next: 2 May to 1 June is 30
    // days, 2 June to 1 July is 29. With the starting gap of 3 this gives exactly three clusters
    // of two dives, May first at index 0.
    QList<DiveListItem> threeClusters()
    {
        return {add("m1", "2026-05-01T10:00"), add("m2", "2026-05-02T10:00"), add("j1", "2026-06-01T10:00"),
            add("j2", "2026-06-02T10:00"), add("y1", "2026-07-01T10:00"), add("y2", "2026-07-02T10:00")};
    }

    // Clears the last outcome before starting, so has_value() speaks of this sheet alone. A failed
    // ASSERT in here ends only this helper, not the calling test.
    void openTrip(QList<DiveListItem> dives, QList<CatalogGroup> trips = {})
    {
        result.reset();
        task.emplace(collectInto(showSmartTripDialog(*api, window.get(), dives, window->session(), trips), &result));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("smart-trip-sheet")) != nullptr; }));
    }

    void openGroup(QList<DiveListItem> dives)
    {
        result.reset();
        task.emplace(collectInto(showSmartDiveGroupDialog(*api, window.get(), dives, window->session()), &result));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("smart-dive-group-sheet")) != nullptr; }));
    }

    // Presses a control once it can be pressed.
    void press(const QString &key)
    {
        // Looked up afresh at each poll, so the click goes to the widget that is shown and enabled
        // now, not to one found before the sheet rebuilt its rows.
        QWidget *widget = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (widget = shown(key)) && widget->isEnabled(); })) << key.toStdString();
        const QString prefix = key.startsWith(QStringLiteral("smart-dive-group")) ? QStringLiteral("smart-dive-group")
                                                                                  : QStringLiteral("smart-trip");
        // Cluster and dive rows lie in the sheet's inner list, everything else in its outer scroll
        // area. So smart-trip-cluster-0 is clicked within smart-trip-list, but smart-trip-confirm
        // within smart-trip-scroll. A new kind of row in the list has to be added here.
        const bool row = key.contains(QStringLiteral("-cluster-")) || key.contains(QStringLiteral("-window-dive-"));
        const QString scroll = prefix + (row ? QStringLiteral("-list") : QStringLiteral("-scroll"));
        clickInScroll(widget, scroll);
    }

    // Runs the event loop until done() holds, without the deferred deletes
    // that QTest::qWait runs as well: an overlay closed meanwhile keeps its
    // content in memory, as it does until the event loop's next pass.
    static bool runUntilKeepingDeletes(const std::function<bool()> &done, int timeoutMs = 20000)
    {
        // WaitForMoreEvents blocks until something happens; without this tick a quiet loop would
        // never come back to check the deadline.
        QTimer wake; // the deadline is looked at even when nothing else happens
        wake.start(10);
        QDeadlineTimer deadline(timeoutMs);
        // The condition is tested before the deadline, so work that ends in the last pass still
        // counts as done.
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // Tries a label first, then a button. A missing widget gives a marker text instead of a null
    // pointer, so a failed comparison says what was wrong.
    QString textOf(const QString &key) const
    {
        if (auto *label = shown<QLabel>(key))
            return label->text();
        if (auto *button = shown<QAbstractButton>(key))
            return button->text();
        return QStringLiteral("(not shown)");
    }

    // Empty when there is no toast or it has no text label, so it can be polled while one toast
    // replaces another.
    QString toastText() const
    {
        QWidget *toast = host->currentToast();
        auto *text = toast ? toast->findChild<QLabel *>(QStringLiteral("toast-text")) : nullptr;
        return text ? text->text() : QString();
    }

    bool toastShown(const char *key) const
    {
        return host->currentToast() && host->currentToast()->objectName() == QLatin1String(key);
    }

    // A running total, so tests take it before an action and compare the difference.
    int reloads() const { return window->findChild<AppShell *>()->selection().reloadCount(); }

    // Matches by prefix: "/trips" counts both the creation of a trip and the calls below it, while
    // "/trips/" counts only the latter. Use server->requests() with "/trips" for creations alone.
    std::size_t posts(const std::string &prefix) const
    {
        std::size_t count = 0;
        for (const localapi::LoggedRequest &request : server->requestLog()) {
            if (request.method == "POST" && request.path.starts_with(prefix))
                ++count;
        }
        return count;
    }

    // Set when the fixture is constructed, before SetUp and before a test turns local times into
    // UTC.
    const ScopedTimeZone zone{"Europe/Amsterdam"};
    std::string me;
    int numbers = 0;
    // Empty while the sheet is open, true when the opener has something to reload, false when it
    // was cancelled or closed.
    std::optional<bool> result;
    // Keeps the running dialog's coroutine. Declared after result, which that coroutine writes
    // through a pointer, so it is destroyed first.
    std::optional<QCoro::Task<void>> task;
};

TEST_P(SmartGroupingDialogsTest, TripSheetCreatesTicksAndUndoes)
{
    openTrip(threeClusters());
    EXPECT_EQ(textOf(QStringLiteral("smart-trip-title")), QStringLiteral("Smart trip"));
    EXPECT_EQ(textOf(QStringLiteral("smart-trip-gap-value")), QStringLiteral("3"));
    EXPECT_TRUE(textOf(QStringLiteral("smart-trip-cluster-0")).startsWith(QStringLiteral("2 dives · ")));
    // Nothing is ticked yet, so there is nothing to apply.
    EXPECT_FALSE(shown(QStringLiteral("smart-trip-confirm"))->isEnabled());
    for (const char *key : {"smart-trip-cluster-0", "smart-trip-cluster-1", "smart-trip-cluster-2"})
        press(QString::fromLatin1(key));
    EXPECT_TRUE(shown<RowCheckBox>(QStringLiteral("smart-trip-cluster-1"))->isChecked());
    EXPECT_EQ(textOf(QStringLiteral("smart-trip-confirm")), QStringLiteral("Create selected"));
    saveShot(QStringLiteral("smart-trip-ticked"));
    const int before = reloads();
    press(QStringLiteral("smart-trip-confirm"));

    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    ASSERT_TRUE(waitUntil([&] { return toastShown("smart-apply-snackbar"); }));
    EXPECT_EQ(toastText(), QStringLiteral("Updated 3 trip(s)."));
    // Three trips created and three filled with their dives.
    EXPECT_EQ(posts("/trips"), 6u);
    EXPECT_EQ(reloads(), before) << "the opener reloads the globe after an apply";

    // From here the log holds only what the undo sends.
    server->clearLog();
    QWidget *undo = host->currentToast()->findChild<QWidget *>(QStringLiteral("smart-apply-undo"));
    ASSERT_TRUE(undo);
    click(undo);
    // The reload ends the undo: the detach counts below are read without a further wait, so the
    // requests have to be sent before it.
    ASSERT_TRUE(waitUntil([&] { return reloads() == before + 1; }));
    EXPECT_EQ(server->requests("POST", "/trips").size(), 0u);
    EXPECT_EQ(posts("/trips/"), 3u) << "one detach per trip";
    for (const localapi::LoggedRequest &request : server->requests("POST", "/trips/*"))
        EXPECT_TRUE(request.path.ends_with("/dives/detach")) << request.path;
    EXPECT_FALSE(toastShown("smart-apply-snackbar"));
}

TEST_P(SmartGroupingDialogsTest, GroupSheetAsksFirstAndARefusedUndoSaysSo)
{
    openGroup(threeClusters());
    EXPECT_EQ(textOf(QStringLiteral("smart-dive-group-title")), QStringLiteral("Smart group"));
    press(QStringLiteral("smart-dive-group-cluster-0"));
    press(QStringLiteral("smart-dive-group-cluster-2"));
    // Create trip starts ticked and create category does not, so this one press leaves both off.
    press(QStringLiteral("smart-dive-group-create-trip"));
    EXPECT_FALSE(shown(QStringLiteral("smart-dive-group-confirm"))->isEnabled()) << "both boxes off";
    press(QStringLiteral("smart-dive-group-create-trip"));
    press(QStringLiteral("smart-dive-group-create-category"));

    // Cancelled: nothing is sent.
    press(QStringLiteral("smart-dive-group-confirm"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("smart-dive-group-confirm-dialog")) != nullptr; }));
    EXPECT_EQ(shown<AlertDialog>(QStringLiteral("smart-dive-group-confirm-dialog"))->bodyLabel()->text(),
        QStringLiteral("Apply 2 clusters (Create trip Create category). You can change this later."));
    press(QStringLiteral("smart-dive-group-confirm-no"));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("smart-dive-group-confirm-dialog")); }));
    // Lets any request sent by mistake reach the log before the zero is checked.
    EXPECT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(posts("/trips") + posts("/categories"), 0u);

    // Pressed again without ticking anything: refusing the question leaves the clusters and both
    // boxes as they were.
    press(QStringLiteral("smart-dive-group-confirm"));
    press(QStringLiteral("smart-dive-group-confirm-yes"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    ASSERT_TRUE(waitUntil([&] { return toastShown("smart-apply-snackbar"); }));
    // Two clusters, each made into a trip and a category, give four.
    EXPECT_EQ(toastText(), QStringLiteral("Updated 4 groups."));
    EXPECT_EQ(server->requests("PATCH", "/dives/m1").size(), 1u);

    // The undo's detach is refused: it says so, and the globe reloads all the same.
    server->script({.method = "POST", .path = "/trips/*", .status = 403, .times = -1});
    const int before = reloads();
    click(host->currentToast()->findChild<QWidget *>(QStringLiteral("smart-apply-undo")));
    ASSERT_TRUE(waitUntil([&] { return toastShown("smart-undo-failed"); }));
    EXPECT_EQ(toastText(), QStringLiteral("Undo stopped part-way: Could not remove dives from the trip"));
    // Not polled: the reload must already have happened when the failure toast appears.
    EXPECT_EQ(reloads(), before + 1);
}

TEST_P(SmartGroupingDialogsTest, ARefusedStepKeepsTheSheetOpenAndOffersUndoForWhatWasDone)
{
    openTrip(threeClusters());
    for (const char *key : {"smart-trip-cluster-0", "smart-trip-cluster-1", "smart-trip-cluster-2"})
        press(QString::fromLatin1(key));
    // The scripts are used in order: the first filling goes through, the second is refused. May is
    // thus complete, June has a trip without dives and July is never begun.
    server->script({.method = "POST", .path = "/trips/*", .status = 0, .times = 1});
    server->script({.method = "POST", .path = "/trips/*", .status = 409, .times = 1});
    press(QStringLiteral("smart-trip-confirm"));
    ASSERT_TRUE(waitUntil(
        [&] { return textOf(QStringLiteral("smart-trip-error")) == QStringLiteral("Could not assign dives"); }));
    ASSERT_TRUE(waitUntil([&] { return toastShown("smart-apply-snackbar"); }));
    EXPECT_EQ(toastText(), QStringLiteral("Updated 1 trip(s)."));
    EXPECT_TRUE(host->currentToast()->findChild<QWidget *>(QStringLiteral("smart-apply-undo")));
    // The May trip is done and gone from the list; June and July stay ticked.
    EXPECT_FALSE(result.has_value());
    // Rows are numbered anew once May has left: June is now 0, July is 1, and index 2 no longer
    // exists.
    EXPECT_FALSE(shown(QStringLiteral("smart-trip-cluster-2")));
    EXPECT_TRUE(shown<RowCheckBox>(QStringLiteral("smart-trip-cluster-0"))->isChecked());
    EXPECT_TRUE(shown<RowCheckBox>(QStringLiteral("smart-trip-cluster-1"))->isChecked());
    // May's and June's; the work stopped before July's was created.
    EXPECT_EQ(server->requests("POST", "/trips").size(), 2u);

    press(QStringLiteral("smart-trip-confirm"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    // June's trip from the first try is used again and only July's is new, so 2 + 1 = 3. Creating
    // June's again would give 4 and leave an empty trip behind.
    EXPECT_EQ(server->requests("POST", "/trips").size(), 3u) << "exactly one more trip";
    // The total covers both tries: May from the first, June and July from the second.
    ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Updated 3 trip(s)."); }));
}

TEST_P(SmartGroupingDialogsTest, AnUndoWhileTheSheetStaysOpenClosesItSoNothingIsSkippedLater)
{
    openGroup(threeClusters());
    press(QStringLiteral("smart-dive-group-cluster-0"));
    // Create trip is ticked from the start, so both are now asked for.
    press(QStringLiteral("smart-dive-group-create-category"));
    // The trip is made and filled, the category refused.
    server->script({.method = "POST", .path = "/categories", .status = 403, .times = 1});
    press(QStringLiteral("smart-dive-group-confirm"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("smart-dive-group-confirm-dialog")) != nullptr; }));
    EXPECT_EQ(shown<AlertDialog>(QStringLiteral("smart-dive-group-confirm-dialog"))->bodyLabel()->text(),
        QStringLiteral("Apply 1 cluster (Create trip Create category). You can change this later."));
    press(QStringLiteral("smart-dive-group-confirm-yes"));
    ASSERT_TRUE(waitUntil([&] { return toastShown("smart-apply-snackbar"); }));
    // Only the trip counts; the refused category does not.
    EXPECT_EQ(toastText(), QStringLiteral("Updated 1 group."));
    ASSERT_TRUE(shown(QStringLiteral("smart-dive-group-sheet")));
    EXPECT_FALSE(result.has_value());

    const int before = reloads();
    click(host->currentToast()->findChild<QWidget *>(QStringLiteral("smart-apply-undo")));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result) << "the opener reloads: the trip stays, empty";
    EXPECT_FALSE(shown(QStringLiteral("smart-dive-group-sheet")));
    ASSERT_TRUE(waitUntil([&] { return reloads() == before + 1; }));
    // The log was not cleared, so it also holds the filling of the trip. The detach has to be the
    // last entry, not the only one.
    const std::vector<localapi::LoggedRequest> sent = server->requests("POST", "/trips/*");
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(sent.back().path.ends_with("/dives/detach")) << sent.back().path;
}

TEST_P(SmartGroupingDialogsTest, AnotherApplyTakesTheEarlierUndoAwayAndTheNextToastUndoesBoth)
{
    openTrip(threeClusters());
    press(QStringLiteral("smart-trip-cluster-0"));
    press(QStringLiteral("smart-trip-cluster-1"));
    // May is made and filled; June is made, its filling refused.
    server->script({.method = "POST", .path = "/trips/*", .status = 0, .times = 1});
    server->script({.method = "POST", .path = "/trips/*", .status = 409, .times = 1});
    press(QStringLiteral("smart-trip-confirm"));
    ASSERT_TRUE(waitUntil([&] { return toastShown("smart-apply-snackbar"); }));
    // The refusal must not meet the second try, and the log must count only that try's requests.
    server->clearScripts();
    server->clearLog();
    server->script(heldUntilReleased("POST", "/trips/*"));
    press(QStringLiteral("smart-trip-confirm"));
    // June's filling has arrived and its answer is held back, so the apply is certainly still
    // under way when the toast is checked.
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/trips/*").size() == 1u; }));
    EXPECT_FALSE(toastShown("smart-apply-snackbar")) << "no Undo of half the work while the rest is sent";
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return toastShown("smart-apply-snackbar"); }));
    // May from the first apply and June from the second.
    EXPECT_EQ(toastText(), QStringLiteral("Updated 2 trip(s)."));
}

TEST_P(SmartGroupingDialogsTest, ClosingWhileItWorksLetsTheRequestsFinish)
{
    openTrip(threeClusters());
    press(QStringLiteral("smart-trip-cluster-0"));
    server->script(heldUntilReleased("POST", "/trips"));
    press(QStringLiteral("smart-trip-confirm"));
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("smart-trip-confirm")) == QStringLiteral("Working…"); }));
    // Cancel is locked during the work, but the close button can still be pressed, as below.
    EXPECT_FALSE(shown(QStringLiteral("smart-trip-cancel"))->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/trips").size() == 1u; }));
    press(QStringLiteral("smart-trip-close"));
    // The closed sheet is deleted later, and the last answer may come first
    // (both in one pass of the event loop): the waits below run no deferred
    // deletes, so the sheet is still there, closed, when its work ends.
    ASSERT_TRUE(runUntilKeepingDeletes([&] { return result.has_value(); }));
    // The outcome is false and comes at once, while the creation is still unanswered.
    EXPECT_FALSE(*result);

    server->releaseHeld();
    // The filling is sent only after the creation is answered, so one request below "/trips/"
    // proves the work went on after closing. The second condition waits for its answer too.
    ASSERT_TRUE(runUntilKeepingDeletes(
        [&] { return posts("/trips/") == 1u && HttpClient::requestsInFlightEverywhere() == 0; }));
    EXPECT_FALSE(toastShown("smart-apply-snackbar"));
    // Asked once more after a further wait, so that a toast coming late is caught as well.
    EXPECT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_FALSE(toastShown("smart-apply-snackbar"));
}

TEST_P(SmartGroupingDialogsTest, EmptyListsAndTheNarrowLabels)
{
    window->resize(400, 800);
    CatalogGroup shared;
    shared.id = QStringLiteral("elsewhere");
    shared.kind = QStringLiteral("trip");
    shared.name = QStringLiteral("Komodo with Mara");
    shared.shared = true;
    // The same day as the only dive, so the start date alone would not keep this trip from being
    // offered.
    shared.startedOn = QDate(2026, 5, 1);
    openTrip({add("lone", "2026-05-01T10:00")}, {shared});
    // One dive on its own does not make a cluster.
    EXPECT_EQ(textOf(QStringLiteral("smart-trip-empty")), QStringLiteral("No unassigned dive clusters found."));
    EXPECT_EQ(textOf(QStringLiteral("smart-trip-mode-gap")), QStringLiteral("Gap"));
    EXPECT_EQ(textOf(QStringLiteral("smart-trip-mode-country")), QStringLiteral("Country"));
    EXPECT_EQ(textOf(QStringLiteral("smart-trip-mode-window")), QStringLiteral("Dates"));

    const std::pair<const char *, const char *> gapButtons[]
        = {{"smart-trip-gap-dec", "Shorter gap"}, {"smart-trip-gap-inc", "Longer gap"}};
    for (const auto &[key, name] : gapButtons) {
        QWidget *button = shown(QString::fromLatin1(key));
        ASSERT_TRUE(button) << key;
        EXPECT_EQ(button->accessibleName(), QString::fromLatin1(name));
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(name));
    }
    // From 3 to 2 to 1, the lowest gap, where the button locks.
    press(QStringLiteral("smart-trip-gap-dec"));
    press(QStringLiteral("smart-trip-gap-dec"));
    EXPECT_EQ(textOf(QStringLiteral("smart-trip-gap-value")), QStringLiteral("1"));
    EXPECT_FALSE(shown(QStringLiteral("smart-trip-gap-dec"))->isEnabled());

    // A shared trip's window offers nothing.
    press(QStringLiteral("smart-trip-mode-window"));
    // The gap control leaves with its mode. Waiting for that matters because the gap mode shows
    // its own text under the same smart-trip-empty key.
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("smart-trip-gap-value")); }));
    EXPECT_EQ(
        textOf(QStringLiteral("smart-trip-empty")), QStringLiteral("No dives fall in existing trip date windows."));
    EXPECT_FALSE(shown(QStringLiteral("smart-trip-window-dive-lone")));

    press(QStringLiteral("smart-trip-mode-country"));
    press(QStringLiteral("smart-trip-action-assign"));
    auto *picker = shown<QComboBox>(QStringLiteral("smart-trip-assign-trip"));
    ASSERT_TRUE(picker);
    // The shared trip is the only one given, and it is not offered as a target either.
    EXPECT_EQ(picker->count(), 0);
    press(QStringLiteral("smart-trip-cancel"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

// Each test runs once per theme, so the seven tests give fourteen runs.
INSTANTIATE_TEST_SUITE_P(
    Themes, SmartGroupingDialogsTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);
