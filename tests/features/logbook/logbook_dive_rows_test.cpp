// The dive rows of the logbook on the demo logbook of the local server: their
// controls per layout, the tap that opens the editor and steps through the
// visible list, hearts, the delete dialog and its answers, sending to
// buddies and the openers of the profile viewer and the later pages.

#include "api/dive_records.h"
#include "api/logbook_settings.h"
#include "auth/sign_in_clock.h"
#include "data/logbook_prefs.h"
#include "features/dive_edit/dive_delete_dialog.h"
#include "features/dive_edit/dive_edit_destinations.h"
#include "features/logbook/logbook_buttons.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/state/logbook_rows.h"
#include "features/logbook/state/logbook_state.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "shell/shell_destinations.h"
#include "support/local_server.h"
#include "support/recording_launcher.h"
#include "support/ui_test.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/overlay_host.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The real openers, and a record of the later pages asked for.
class DiveRowDestinations : public DiveEditDestinations
{
public:
    // QCoro tasks start running as soon as they are called, so the request is on record before the
    // base opener first suspends, and a test can wait on opened while the page is still up.
    QCoro::Task<void> openStoryCard(QWidget *context, HttpKestrovaneApi &api, Session session, QString diveId) override
    {
        opened.append(QStringLiteral("story:") + diveId);
        // The coroutine holds session by value and so may move it on; diveId is passed as it is.
        co_await PlaceholderDestinations::openStoryCard(context, api, std::move(session), diveId);
    }
    QCoro::Task<void> openPrintWizard(
        QWidget *context, HttpKestrovaneApi &api, Session session, QStringList diveIds, QStringList siteIds) override
    {
        // Ids are joined into one entry: dives a and b give "print:a,b". The site ids are passed
        // on but not recorded.
        opened.append(QStringLiteral("print:") + diveIds.join(QLatin1Char(',')));
        co_await PlaceholderDestinations::openPrintWizard(context, api, std::move(session), diveIds, siteIds);
    }
    QCoro::Task<void> openSiteDirections(QWidget *context, QString siteName, double latitude, double longitude) override
    {
        // Only the name is recorded here; the coordinates are checked through the address that
        // reaches the browser.
        opened.append(QStringLiteral("route:") + siteName);
        co_await PlaceholderDestinations::openSiteDirections(context, siteName, latitude, longitude);
    }

    // Entries stand in call order, with a prefix per opener so that one list serves all three.
    // googletest builds a new fixture for each test, so the list starts empty.
    QStringList opened;
};

} // namespace

// Puts a real LogbookPage in a window against the local server. Tests find controls by object
// name, click at window coordinates, then wait on the page's state, the server's request log or
// the overlay host. The helpers take it that SetUp has finished, with the page loaded and the
// window exposed.
class LogbookDiveRowsTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        // The tests compare English texts such as "Delete" and "Heart", so the language is bound
        // before any widget is built.
        UiCopy::bind(QStringLiteral("en"));
        // Seeding comes before the page is made, so that its first load already finds the dives.
        server->seedDemoLogbook(demoEmail);
        window = std::make_unique<QWidget>();
        // At this width the rows take the wide layout; ControlsPerLayout narrows the window to 600
        // to get the compact one.
        window->resize(1000, 760);
        host = new OverlayHost(window.get());
        page = new LogbookPage(*api, signIn(), &globe, SignInClock::system(), &destinations, window.get());
        page->setGeometry(window->rect());
        window->show();
        // A failed assertion here makes googletest skip the test body, while TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The tests read the lists at once, so they start only when the page's later loads are in
        // as well; the limit is a minute.
        ASSERT_TRUE(waitUntil([this] { return page->state().extrasLoaded(); }, 60000));
    }

    void TearDown() override
    {
        // The page works with the api of the base fixture, so the window goes first, while that
        // still stands. After this, host and page must not be used.
        window.reset();
        LocalServerTest::TearDown();
    }

    void resize(int width)
    {
        // No layout ties the page to the window, so both are sized by hand; resizing the window
        // alone would leave the page in its old layout.
        window->resize(width, 760);
        page->setGeometry(window->rect());
    }

    // Searches below the list's viewport only, so a control of the same name in a dialog or menu
    // is not found. Null when there is none; a hidden one is returned too, which is why shown()
    // also tests visibility.
    QWidget *control(const QString &key) const { return page->list()->viewport()->findChild<QWidget *>(key); }

    // The control keyed key, once it is there and shown.
    QWidget *shown(const QString &key) const
    {
        // The lookup is repeated on each try, because the control may be built, or replaced, while
        // waiting. The last lookup is what the caller gets, even when the wait runs out, so
        // callers assert on it.
        QWidget *widget = nullptr;
        waitUntil([&] {
            widget = control(key);
            return widget && widget->isVisible();
        });
        return widget;
    }

    // Clicks widget where it stands once the layout passes queued so far have
    // run: a check box that just appeared in a dialog moves the buttons below it.
    void click(QWidget *widget)
    {
        // The assertion returns from this helper only: with a null widget the test is marked as
        // failed, but its next line still runs.
        ASSERT_TRUE(widget);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The click goes to the window at a point and not to the widget itself, so the position
        // has to be read after the layout pass above.
        clickOn(window.get(), centreOf(window.get(), widget));
    }

    // The first dive of the list that holds test, brought into view once the
    // page's own animated scroll (to the top, to an active dive) has ended.
    std::optional<DiveListItem> diveWhere(const std::function<bool(const DiveListItem &)> &test)
    {
        // EXPECT and not ASSERT, as googletest's fatal assertions need a function that returns
        // void.
        EXPECT_TRUE(waitUntil([&] { return animationsAtRest(page); }));
        LogbookDiveModel *model = page->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const DiveListItem *dive = model->diveAt(row);
            // diveAt gives null for a row without a dive; such rows are passed over before test
            // sees them.
            if (!dive || !test(*dive))
                continue;
            // The scroll is part of what callers rely on: they go on to look for the row's
            // controls, or to tap the row itself.
            page->list()->scrollTo(model->index(row), QAbstractItemView::PositionAtCenter);
            // Copied out of the model, so the caller can keep the dive after a reload or a delete
            // has changed the rows.
            const DiveListItem found = *dive;
            return found;
        }
        return std::nullopt;
    }

    // A point on a row's texts, where no control lies.
    QPoint rowTextPoint(const QString &diveId) const
    {
        // visualRect answers in viewport coordinates, while clicks are given in those of the
        // window, hence the mapping. A row 80 high at left 0, top 100 has its bottom at 179, so
        // the point is (140, 155) in the viewport. The row must be in view.
        const QRect rect = page->list()->visualRect(page->model()->index(page->model()->rowOf(diveId)));
        return page->list()->viewport()->mapTo(window.get(), QPoint(rect.left() + 140, rect.bottom() - 24));
    }

    // Used both to script answers and to look up requests, so the two cannot drift apart: id "7"
    // with "/heart" gives "/dives/7/heart".
    std::string divePath(const QString &id, const char *tail = "") const { return "/dives/" + id.toStdString() + tail; }

    // The page gets the addresses of globe and destinations. Both are declared before window, so
    // they are destroyed after it.
    GlobeSelectionController globe;
    DiveRowDestinations destinations;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    LogbookPage *page = nullptr;
};

TEST(DiveDeleteFormat, DecimalMegabytes)
{
    const QList<std::pair<qint64, QString>> cases{
        {2'460'000, "2.5"}, {49'999, "0.0"}, {12'500'000, "12.5"}, {0, "0.0"}};
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(formatMb(bytes), text) << bytes;
}

TEST_F(LogbookDiveRowsTest, ControlsPerLayout)
{
    const std::optional<DiveListItem> own = diveWhere([](const DiveListItem &d) { return !d.locked; });
    ASSERT_TRUE(own);
    const QString id = own->id;
    // Wide: icon buttons, with tooltips, beside the heart and the profile circle.
    ASSERT_TRUE(shown(QStringLiteral("logbook-edit-") + id));
    // EXPECT lets the loop go on, so one run names every control that is missing.
    for (const char *prefix :
        {"logbook-heart-", "logbook-profile-", "logbook-story-dive-", "logbook-send-", "logbook-delete-"})
        EXPECT_TRUE(shown(QLatin1String(prefix) + id)) << prefix;
    EXPECT_EQ(control(QStringLiteral("logbook-delete-") + id)->toolTip(), QStringLiteral("Delete"));
    // Absence is tested with control(), which answers at once; shown() would wait out its full
    // time. The row's other controls already stand here, so the answer is not merely early.
    EXPECT_FALSE(control(QStringLiteral("logbook-more-") + id));
    EXPECT_FALSE(control(QStringLiteral("logbook-heart-") + id)->isEnabled()) << "own dives only show their hearts";

    // Compact: the same actions in the three-dot menu.
    resize(600);
    // Waiting for the menu button also waits for the row to take its compact form, so the missing
    // edit button can be checked right after it.
    auto *more = qobject_cast<QAbstractButton *>(shown(QStringLiteral("logbook-more-") + id));
    ASSERT_TRUE(more);
    // findChild would return a hidden button as well, so this asks for the button to be gone, not
    // just out of sight.
    EXPECT_FALSE(control(QStringLiteral("logbook-edit-") + id));
    click(more);
    QMenu *menu = nullptr;
    // The assignment inside the condition is meant: each try fetches the menu again, and
    // visibility is asked only once there is one.
    ASSERT_TRUE(waitUntil([&] { return (menu = logbookOverflowMenuOf(more)) && menu->isVisible(); }));
    QStringList keys;
    for (QAction *action : menu->actions())
        keys.append(action->objectName());
    EXPECT_TRUE(keys.contains(QStringLiteral("logbook-edit-") + id));
    EXPECT_TRUE(keys.contains(QStringLiteral("logbook-delete-") + id));
    EXPECT_TRUE(keys.contains(QStringLiteral("logbook-story-dive-") + id));
    // The story card entry opens its page (a placeholder until it exists).
    for (QAction *action : menu->actions()) {
        // The action is triggered directly, with no pointer involved. actions() returns its list
        // by value, so the loop is not disturbed by what the trigger does to the menu.
        if (action->objectName() == QStringLiteral("logbook-story-dive-") + id)
            action->trigger();
    }
    // The record proves that the opener was asked with this dive's id; the placeholder below
    // proves that the call went on to the base opener.
    ASSERT_TRUE(waitUntil([&] { return destinations.opened.contains(QStringLiteral("story:") + id); }));
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget *>(QStringLiteral("placeholder-story-card")); }));
}

TEST_F(LogbookDiveRowsTest, ATapOpensTheEditorAndStepsThroughTheVisibleList)
{
    LogbookDiveModel *model = page->model();
    const QList<DiveListItem> &visible = page->state().visible();
    ASSERT_GT(visible.size(), 3);
    // Neighbours in the visible list, so one step down from first has to land on next. They are
    // copied, as the list may change once the editor opens.
    const DiveListItem first = visible[1];
    const DiveListItem next = visible[2];
    // Called for its scroll; the dive it returns is already known.
    ASSERT_TRUE(diveWhere([&](const DiveListItem &d) { return d.id == first.id; }));
    // The list lays its rows out from a timer of its own.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The whole row has to be inside the viewport, since the tap lands near its lower edge.
        return animationsAtRest(page)
            && page->list()->viewport()->rect().contains(
                page->list()->visualRect(model->index(model->rowOf(first.id))));
    }));
    clickOn(window.get(), rowTextPoint(first.id));
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget *>(QStringLiteral("dive-editor-") + first.id); }));
    EXPECT_TRUE(model->index(model->rowOf(first.id)).data(LogbookDiveModel::ActiveRole).toBool());

    // Stepping down opens the next dive of the list and highlights its row in view.
    auto *down = window->findChild<QAbstractButton *>(QStringLiteral("dive-step-down"));
    ASSERT_TRUE(waitUntil([&] {
        // Looked up afresh on every try, as the button comes with the editor. It must be enabled
        // too, because a click on a disabled button does nothing.
        down = window->findChild<QAbstractButton *>(QStringLiteral("dive-step-down"));
        return down && down->isVisible() && down->isEnabled();
    }));
    click(down);
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget *>(QStringLiteral("dive-editor-") + next.id); }));
    // The highlight and the scroll are waited for one by one, since either may come after the
    // editor has changed.
    ASSERT_TRUE(
        waitUntil([&] { return model->index(model->rowOf(next.id)).data(LogbookDiveModel::ActiveRole).toBool(); }));
    ASSERT_TRUE(waitUntil([&] {
        // The middle of the row is enough here, as nothing is tapped in it afterwards.
        const QRect rect = page->list()->visualRect(model->index(model->rowOf(next.id)));
        return page->list()->viewport()->rect().contains(rect.center());
    }));
}

TEST_F(LogbookDiveRowsTest, HeartsOnSharedDives)
{
    // Shared dives are switched on before the search, which runs over the rows of the model.
    page->state().setShowShared(true);
    // The test asks only for a dive without the user's heart. That it is a shared one shows below,
    // where its heart is enabled and heartOf finds it among the shared dives.
    const std::optional<DiveListItem> shared = diveWhere([](const DiveListItem &d) { return !d.hearted; });
    ASSERT_TRUE(shared);
    const QString id = shared->id;
    const qint64 before = shared->heartCount;
    QWidget *heart = shown(QStringLiteral("logbook-heart-") + id);
    ASSERT_TRUE(heart && heart->isEnabled());
    EXPECT_EQ(heart->toolTip(), QStringLiteral("Heart"));
    // Clears what loading the page has logged, so the request counts below cover the taps alone.
    server->clearLog();
    // Two quick taps while the first answer is on its way: one request, the optimistic count at once.
    server->script({.method = "PUT", .path = divePath(id, "/heart"), .delay = std::chrono::milliseconds(800)});
    // The point is taken once, so the second tap lands on the same spot whatever the first one did
    // to the button.
    const QPoint at = centreOf(window.get(), heart);
    clickOn(window.get(), at);
    clickOn(window.get(), at);
    const auto heartOf = [&] {
        for (const DiveListItem &d : page->state().sharedDives()) {
            if (d.id == id)
                return std::pair<qint64, bool>{d.heartCount, d.hearted};
        }
        // A dive that has left the shared list gives a count of -1, which can match none of the
        // expected pairs.
        return std::pair<qint64, bool>{-1, false};
    };
    // Checked without a wait, while the answer is still held back: with 4 hearts before, the state
    // already reads 5 and hearted.
    EXPECT_EQ(heartOf(), std::make_pair(before + 1, true));
    ASSERT_TRUE(waitUntil([&] { return page->state().heartBusy().isEmpty(); }));
    EXPECT_EQ(server->requests("PUT", divePath(id, "/heart")).size(), 1u);
    // Had the second tap been taken as a toggle back, it would show up here as a DELETE.
    EXPECT_EQ(server->requests("DELETE", divePath(id, "/heart")).size(), 0u);
    // The server's answer must not count the heart a second time: still 5, not 6.
    EXPECT_EQ(heartOf(), std::make_pair(before + 1, true));

    // A refused toggle puts the old count back and says why.
    server->script({.method = "DELETE", .path = divePath(id, "/heart"), .status = 500, .body = "{}"});
    // The dive is hearted by now, so this tap asks for the heart's removal, which the scripted 500
    // refuses.
    click(shown(QStringLiteral("logbook-heart-") + id));
    ASSERT_TRUE(waitUntil([&] { return page->state().heartBusy().isEmpty() && host->currentToast(); }));
    EXPECT_EQ(heartOf(), std::make_pair(before + 1, true));
    EXPECT_EQ(host->currentToast()->objectName(), QStringLiteral("logbook-snack"));
}

TEST_F(LogbookDiveRowsTest, DeleteDialogAnswers)
{
    const std::optional<DiveListItem> own = diveWhere([](const DiveListItem &d) { return !d.locked; });
    ASSERT_TRUE(own);
    const QString id = own->id;
    server->clearLog();

    // Cancel sends nothing.
    click(shown(QStringLiteral("logbook-delete-") + id));
    QWidget *dialog = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return dialog = window->findChild<QWidget *>(QStringLiteral("logbook-delete-confirm")); }));
    click(dialog->findChild<QWidget *>(QStringLiteral("logbook-delete-cancel")));
    // An empty log proves something only once no request is under way; a late DELETE would
    // otherwise be missed.
    ASSERT_TRUE(waitUntil([&] { return host->count() == 0 && nothingInFlight(); }));
    EXPECT_TRUE(server->requests("DELETE", divePath(id)).empty());

    // Media only this dive uses: the box, ticked, deletes them too and reports the space freed.
    server->script({.method = "GET",
        .path = divePath(id, "/exclusive-media"),
        .status = 200,
        .body = R"({"count":3,"bytes":12500000})"});
    // Both answers are scripted before the dialog opens, since the dialog asks for the media count
    // without waiting for a click.
    server->script({.method = "DELETE",
        .path = divePath(id),
        .status = 200,
        .body = R"({"deleted_media":3,"freed_bytes":12500000})"});
    // The count so far is the baseline, as the globe may have reloaded before; only a rise after
    // the delete matters.
    const int reloads = globe.reloadCount();
    click(shown(QStringLiteral("logbook-delete-") + id));
    QCheckBox *box = nullptr;
    // The dialog can stand before its check box does: the box depends on the answer about the
    // media.
    ASSERT_TRUE(waitUntil([&] {
        box = window->findChild<QCheckBox *>(QStringLiteral("dive-delete-media"));
        return box && box->isVisible();
    }));
    // 12,500,000 bytes read as 12.5 MB, decimal as in the DecimalMegabytes test.
    EXPECT_EQ(box->text(), QStringLiteral("Also delete 3 photos/videos (12.5 MB)"));
    click(box);
    // If the click missed the box, the test stops here and not at the query further down, where
    // the cause would be harder to see.
    ASSERT_TRUE(box->isChecked());
    click(window->findChild<QWidget *>(QStringLiteral("logbook-delete-ok")));
    ASSERT_TRUE(waitUntil([&] { return !server->requests("DELETE", divePath(id)).empty(); }));
    // The log keeps the query apart from the path, so the request is found by its plain path and
    // the media choice is read from the query.
    EXPECT_EQ(server->requests("DELETE", divePath(id)).front().query, "delete_media=true");
    ASSERT_TRUE(waitUntil([&] { return host->currentToast(); }));
    // The toast's name tells the outcomes apart: this one reports freed space, while a refused
    // delete shows "logbook-snack".
    EXPECT_EQ(host->currentToast()->objectName(), QStringLiteral("dive-delete-freed"));
    ASSERT_TRUE(waitUntil([&] { return globe.reloadCount() > reloads; }));
}

TEST_F(LogbookDiveRowsTest, DeletingTheDiveAloneUpdatesTheListAndFailuresSaySo)
{
    const std::optional<DiveListItem> own = diveWhere([](const DiveListItem &d) { return !d.locked; });
    ASSERT_TRUE(own);
    const QString id = own->id;
    server->clearLog();

    // A refused delete keeps the dive and says why.
    server->script({.method = "DELETE", .path = divePath(id), .status = 500, .body = "{}"});
    click(shown(QStringLiteral("logbook-delete-") + id));
    QWidget *ok = nullptr;
    ASSERT_TRUE(waitUntil([&] { return ok = window->findChild<QWidget *>(QStringLiteral("logbook-delete-ok")); }));
    click(ok);
    ASSERT_TRUE(waitUntil([&] { return host->currentToast(); }));
    EXPECT_EQ(host->currentToast()->objectName(), QStringLiteral("logbook-snack"));
    // rowOf is negative for a dive that is not in the list, so zero or more means that the dive
    // has stayed.
    EXPECT_GE(page->model()->rowOf(id), 0);

    // Answered before the count of its media arrives: the dive alone goes, and
    // the list follows. The count is held until the test ends.
    server->script({.method = "GET", .path = divePath(id, "/exclusive-media"), .hang = true});
    // The refused DELETE is still in the log and would satisfy the wait below at once, so the log
    // is cleared again.
    server->clearLog();
    click(shown(QStringLiteral("logbook-delete-") + id));
    ASSERT_TRUE(waitUntil([&] { return ok = window->findChild<QWidget *>(QStringLiteral("logbook-delete-ok")); }));
    click(ok);
    ASSERT_TRUE(waitUntil([&] { return !server->requests("DELETE", divePath(id)).empty(); }));
    // An empty query means that the dive's media were not asked to go with it.
    EXPECT_EQ(server->requests("DELETE", divePath(id)).front().query, "");
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowOf(id) < 0; }, 15000));
}

TEST_F(LogbookDiveRowsTest, SendingToBuddies)
{
    const std::optional<DiveListItem> own = diveWhere([](const DiveListItem &d) { return !d.locked; });
    ASSERT_TRUE(own);
    server->clearLog();
    click(shown(QStringLiteral("logbook-send-") + own->id));
    ASSERT_TRUE(waitUntil([&] { return host->count() == 1; }));
    // Closing the picker sends nothing and says nothing.
    pressKey(window.get(), Qt::Key_Escape);
    // As with the cancelled delete, the log is read only after the picker has closed and all
    // requests have ended.
    ASSERT_TRUE(waitUntil([&] { return host->count() == 0 && nothingInFlight(); }));
    EXPECT_TRUE(server->requests("POST", "/shares").empty());
    EXPECT_FALSE(host->currentToast());
}

TEST_F(LogbookDiveRowsTest, TheProfileCircleOpensTheViewer)
{
    // siteName is optional and is tested before it is read. The profile is required because the
    // circle has to open a viewer on it.
    const std::optional<DiveListItem> wreck = diveWhere([](const DiveListItem &d) {
        return d.hasProfile && d.siteName && d.siteName->contains(QStringLiteral("Thistlegorm"));
    });
    ASSERT_TRUE(wreck);
    click(shown(QStringLiteral("logbook-profile-") + wreck->id));
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget *>(QStringLiteral("dive-profile-viewer-sheet")); }));
}

TEST_F(LogbookDiveRowsTest, TheViewerOpenedFromARowReadsTemperaturesInTheLogbooksScale)
{
    LogbookSettingsPatch fahrenheit;
    fahrenheit.tempScale = QStringLiteral("f");
    // The scale is changed on the server first, so that the load below reads it back from there.
    run(api->patchLogbookSettings(*page->state().session().accessToken, fahrenheit));
    auto *prefs = new LogbookPrefs(*api, page->state().session(), window.get());
    run(prefs->load());
    ASSERT_TRUE(prefs->settings().fahrenheit());
    // The scope is installed on the window before the viewer opens, so the viewer finds the
    // preferences when it is built.
    LogbookPrefsScope::install(window.get(), prefs);

    const std::optional<DiveListItem> wreck = diveWhere([](const DiveListItem &d) {
        return d.hasProfile && d.siteName && d.siteName->contains(QStringLiteral("Thistlegorm"));
    });
    ASSERT_TRUE(wreck);
    click(shown(QStringLiteral("logbook-profile-") + wreck->id));
    QWidget *chart = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        chart = window->findChild<QWidget *>(QStringLiteral("dive-profile-chart"));
        return chart && chart->isVisible();
    }));
    // The pointer over the middle of the curve picks a sample there.
    QLabel *temperature = nullptr;
    // Shifts the pointer by 1, 0, 1, 0 pixels on successive tries, so every try is a real move.
    int step = 0;
    ASSERT_TRUE(waitUntil([&] {
        // A move to where the pointer already is would not reach the chart.
        QTest::mouseMove(window->windowHandle(), centreOf(window.get(), chart) + QPoint(++step % 2, 0));
        temperature = window->findChild<QLabel *>(QStringLiteral("dive-profile-sample-temp-value"));
        return temperature && temperature->isVisible();
    }));
    // Only the unit is compared, as the value depends on the sample under the pointer.
    EXPECT_TRUE(temperature->text().endsWith(QStringLiteral("°F"))) << temperature->text().toStdString();
}

TEST_F(LogbookDiveRowsTest, DiveAndSiteRowsOpenTheSameDirectionsWithFiveDecimals)
{
    // Has to exist before the first route button is pressed; it collects the addresses of both
    // presses, in order.
    RecordingLauncher browser;
    // Five decimals are written even when they are zeros: 27.5 becomes "27.50000". QString::number
    // uses a point in any locale, and the two-argument arg() fills both places in one pass.
    const auto expected = [](double latitude, double longitude) {
        return QStringLiteral("https://www.google.com/maps/dir/?api=1&destination=%1,%2")
            .arg(QString::number(latitude, 'f', 5), QString::number(longitude, 'f', 5));
    };

    // All three optionals are required because each is dereferenced below.
    const std::optional<DiveListItem> placed
        = diveWhere([](const DiveListItem &d) { return d.siteLatitude && d.siteLongitude && d.siteName; });
    ASSERT_TRUE(placed);
    click(shown(QStringLiteral("logbook-route-") + placed->id));
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() == 1; }));
    EXPECT_EQ(browser.opened[0].toString(), expected(*placed->siteLatitude, *placed->siteLongitude));
    EXPECT_TRUE(destinations.opened.contains(QStringLiteral("route:") + *placed->siteName));

    page->state().setTab(*page->state().indexOf(LogbookState::Tab::Sites));
    // The sites are put in the page's current order, so a position in this list can serve as the
    // row to scroll to.
    const QList<UserSite> sites
        = logbook_rows::visibleSites(page->state().sites(), QString(), page->state().newestFirst());
    const auto site
        = std::find_if(sites.cbegin(), sites.cend(), [](const UserSite &s) { return s.latitude && s.longitude; });
    ASSERT_NE(site, sites.cend());
    // The distance from the start is the site's index: the third site gives 2.
    page->scrollToEntry(QStringLiteral("logbook-site-") + site->id, site - sites.cbegin());
    // The site rows are set on the list after it has laid itself out; the
    // route button is pressed once its row stands.
    QAbstractButton *route = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        route = qobject_cast<QAbstractButton *>(shown(QStringLiteral("logbook-site-route-") + site->id));
        return route != nullptr;
    }));
    // Pressed through the button itself, not at a point in the window, so it does not matter
    // whether the list is still scrolling.
    route->click();
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() == 2; }));
    EXPECT_EQ(browser.opened[1].toString(), expected(*site->latitude, *site->longitude));
    EXPECT_TRUE(destinations.opened.contains(QStringLiteral("route:") + site->name)) << "one road for both rows";
    // The base opener has handed the directions to the browser, so no placeholder page may be
    // standing.
    EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("placeholder-directions")));
}
