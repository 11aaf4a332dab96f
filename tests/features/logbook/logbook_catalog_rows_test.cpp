// The rows of the trips and categories tabs, driven through the window
// against the local server: what a row says, which actions it offers in the
// wide and the compact layout, what a tap, a button, a menu entry and the
// keyboard do, the search and the order, and the globe's reload after a
// change of the dives it shows (also one made in a trip's dossier).

#include "auth/sign_in_clock.h"
#include "data/format.h"
#include "features/catalog/catalog_destinations.h"
#include "features/catalog/trip_dossier_page.h"
#include "features/logbook/logbook_buttons.h"
#include "features/logbook/logbook_catalog_rows.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/state/logbook_state.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// Opens the logbook page at a chosen width and works its trip and category rows with real clicks
// and keys sent to the window. Rows are addressed by key: a helper finds the row, scrolls it into
// view, works out where it lies in the window and clicks there. Screens that would open from a row
// are replaced by this class, which records what it was given and finishes at once; one test uses
// the real destinations instead. Since rows and their buttons are rebuilt as data loads, helpers
// look widgets up again instead of keeping them. Scripts for the first load must be set before
// open().
class CatalogRowDestinations : public PlaceholderDestinations
{
public:
    QList<CatalogGroup> dossiers;
    QList<CatalogGroup> edited;
    QList<SlideshowSelection> slideshows;

    QCoro::Task<bool> openTripDossier(
        QWidget *, HttpKestrovaneApi &, Session, CatalogGroup trip, QList<DiveListItem>) override
    {
        dossiers.append(trip);
        co_return false;
    }
    // Records just the calls with an existing group, so an editor opened for a new one would leave
    // no entry. The result is true, which the page takes as a change: the edit test expects the
    // globe to reload after it.
    QCoro::Task<bool> openTripEditor(
        QWidget *, HttpKestrovaneApi &, Session, std::optional<CatalogGroup> existing) override
    {
        if (existing)
            edited.append(*existing);
        co_return true;
    }
    // Shares the edited list with the trip editor, so a test tells the two apart by the id it
    // finds there.
    QCoro::Task<bool> openCategoryEditor(
        QWidget *, HttpKestrovaneApi &, Session, std::optional<CatalogGroup> existing) override
    {
        if (existing)
            edited.append(*existing);
        co_return true;
    }
    QCoro::Task<void> openSlideshowWizard(QWidget *, HttpKestrovaneApi &, Session, SlideshowSelection s) override
    {
        slideshows.append(s);
        co_return;
    }
};

} // namespace

class LogbookCatalogRowsTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        server->seedDemoLogbook(demoEmail);
    }

    // The width chooses the layout: 900 gives rows with icon buttons, 600 the compact rows with
    // one menu. Without destinations of its own, a test gets the recording ones.
    void open(int width, ShellDestinations *with = nullptr)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 720);
        host = new OverlayHost(window.get());
        ShellDestinations *opener = with ? with : &destinations;
        page = new LogbookPage(*api, signIn(), &globe, SignInClock::system(), opener, window.get());
        page->setGeometry(window->rect());
        window->show();
        // Keyboard tests need focus, which a widget gets in an active window, so being exposed is
        // not enough here.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Also waits for the end of loading, since a load still under way could rebuild the rows
        // in the middle of a test.
        ASSERT_TRUE(waitUntil([this] { return page->state().extrasLoaded() && !page->state().loading(); }, 60000));
    }

    void TearDown() override
    {
        // The page was handed the base class's api, so it goes with the window before the base
        // class cleans up.
        window.reset();
        LocalServerTest::TearDown();
    }

    // The tab must be among those the state offers, as its index is used without a check. Pending
    // layout requests are run at once so that positions taken next belong to the new tab.
    void showTab(LogbookState::Tab tab)
    {
        page->state().setTab(*page->state().indexOf(tab));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // Gives -1 for a key without a row. Tests use this both ways: above 0 means the row is there,
    // below 0 that it has gone.
    int rowOf(const QString &key) const
    {
        for (int row = 0; row < page->model()->rowCount(); ++row) {
            if (page->model()->index(row).data(LogbookDiveModel::KeyRole).toString() == key)
                return row;
        }
        return -1;
    }

    // Starts at row 1 because row 0 is no group: a tab with no groups still has one row. Titles
    // come in the order shown, so comparing the list checks the filter and the sort together.
    QStringList names() const
    {
        QStringList out;
        for (int row = 1; row < page->model()->rowCount(); ++row)
            out.append(page->model()->index(row).data(LogbookDiveModel::TitleRole).toString());
        return out;
    }

    QString subtitleOf(const QString &key) const
    {
        return page->model()->index(rowOf(key)).data(LogbookDiveModel::DetailRole).toString();
    }

    // Scrolls the row into view under the toolbar, once the page's own
    // animated scroll has ended; its rect in the window.
    QRect rowRect(const QString &key)
    {
        // The page's own scroll must be over first, or it would move the row away after this one
        // placed it.
        EXPECT_TRUE(waitUntil([&] { return animationsAtRest(page); }));
        const int row = rowOf(key);
        EXPECT_GE(row, 0) << key.toStdString();
        const QModelIndex index = page->model()->index(row);
        page->list()->scrollTo(index, QAbstractItemView::PositionAtCenter);
        // Queued layout work can still shift the rows, so the rectangle is taken after it has run.
        settleQueued();
        const QRect rect = page->list()->visualRect(index);
        // visualRect is in viewport coordinates while clicks are given in window coordinates, so
        // the corner is mapped and the size kept.
        return QRect(page->list()->viewport()->mapTo(window.get(), rect.topLeft()), rect.size());
    }

    // A tap on the row's left part, where no button lies.
    void tapRow(const QString &key)
    {
        const QRect rect = rowRect(key);
        // For a row whose corner is at (0, 300) in the window the click lands at (60, 320).
        clickOn(window.get(), QPoint(rect.left() + 60, rect.top() + 20));
    }

    // Clicks a control of a dialog where it stands once the layout passes
    // queued so far have run (a dialog's box may still move its buttons).
    void tap(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        // Run right before the centre is taken, so the click uses the button's final place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        clickOn(window.get(), centreOf(window.get(), widget));
    }

    // The shown button of that key (a row's old buttons may wait for deletion).
    QAbstractButton *button(const QString &key) const
    {
        const QList<QAbstractButton *> all = window->findChildren<QAbstractButton *>(key);
        for (QAbstractButton *candidate : all) {
            // Visibility is asked relative to the window, so the button need not be scrolled into
            // view to count as shown.
            if (candidate->isVisibleTo(window.get()))
                return candidate;
        }
        // With no shown match, a hidden one is returned. Null therefore means that no such button
        // exists at all, and a caller that wants to click has to check isVisible() too.
        return all.isEmpty() ? nullptr : all.first();
    }

    // Works for buttons that sit directly in a row's actions, since the parent supplies the group
    // and so the row to scroll to. Other buttons, such as the sort button or those of a dialog,
    // are clicked by position instead.
    void press(const QString &key)
    {
        QAbstractButton *found = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (found = button(key)) != nullptr; })) << key.toStdString();
        // Its row in the middle of the list first.
        auto *actions = qobject_cast<logbook_catalog_rows::RowActions *>(found->parentWidget());
        ASSERT_TRUE(actions);
        const CatalogGroup &group = actions->group();
        // Rebuilds the row's key from its group: a trip with the id free gives logbook-trip-free.
        const QString rowKey
            = (group.isTrip() ? QStringLiteral("logbook-trip-") : QStringLiteral("logbook-category-")) + group.id;
        // Called for its scrolling; the rectangle is not needed, as the button's own centre is
        // used.
        rowRect(rowKey);
        // The row's buttons may have been built anew meanwhile.
        ASSERT_TRUE(waitUntil([&] { return (found = button(key)) && found->isVisible(); })) << key.toStdString();
        const QPoint centre = centreOf(window.get(), found);
        // Kept for the failure message below, to show where the row's actions were if the button
        // lies outside the window.
        const QRect actionsBox = found->parentWidget()->geometry();
        ASSERT_TRUE(window->rect().contains(centre))
            << key.toStdString() << " at " << centre.x() << "," << centre.y() << " in actions at " << actionsBox.x()
            << "," << actionsBox.y() << " " << actionsBox.width() << "x" << actionsBox.height();
        // The toolbar or another widget may lie over the row. The click counts as the button's
        // just if the topmost widget there is the button or a part of it.
        QWidget *top = window->childAt(centre);
        ASSERT_TRUE(top == found || found->isAncestorOf(top))
            << key.toStdString() << " under "
            << (top ? top->metaObject()->className() + std::string(" ") + top->objectName().toStdString() : "none");
        clickOn(window.get(), centre);
    }

    // Tests open the same dialog more than once, and a closed one may still exist under that name,
    // so the visible one is picked from all matches. The result is null when none appears in time.
    AlertDialog *dialog(const char *key)
    {
        AlertDialog *found = nullptr;
        waitUntil([&] {
            for (AlertDialog *candidate : window->findChildren<AlertDialog *>(QString::fromLatin1(key))) {
                if (candidate->isVisible())
                    found = candidate;
            }
            return found != nullptr;
        });
        return found;
    }

    // Hidden dialogs that still exist count as closed, and so does having none at all, as none_of
    // is true for an empty list.
    bool closed(const char *key) const
    {
        const QList<AlertDialog *> all = window->findChildren<AlertDialog *>(QString::fromLatin1(key));
        return std::none_of(all.cbegin(), all.cend(), [](const AlertDialog *d) { return d->isVisible(); });
    }

    QLabel *message() const { return page->findChild<QLabel *>(QStringLiteral("logbook-message")); }

    CatalogGroup groupNamed(const QString &name) const
    {
        for (const CatalogGroup &group : page->state().catalog()) {
            if (group.name == name)
                return group;
        }
        // A function that returns a value cannot use a fatal assertion, so a missing name is
        // recorded as a failure and an empty group is returned.
        ADD_FAILURE() << "no group " << name.toStdString();
        return {};
    }

    GlobeSelectionController globe;
    CatalogRowDestinations destinations;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    LogbookPage *page = nullptr;
};

TEST_F(LogbookCatalogRowsTest, RowsShowCountDatesMarksAndTheActionsTheyAllow)
{
    // Opened before the scripts, unlike in the tests with fixed answers, because the scripted
    // category needs the ids of dives that are already loaded.
    open(900);
    // Six own dives for the category that lists its sites.
    QStringList six;
    // The ids are put in quotes here and joined with commas below, which makes them the elements
    // of a JSON array.
    for (qsizetype i = 0; i < 6; ++i)
        six.append(QStringLiteral("\"%1\"").arg(page->state().dives()[i].id));
    // One trip for each form of the subtitle: a single day, a range, no dates, and a locked trip
    // with one dive. The answer repeats without limit, so later loads get the same rows.
    server->script({.method = "GET",
        .path = "/trips",
        .status = 200,
        .body = R"([{"id":"same","name":"Same day","started_on":"2025-03-03","ended_on":"2025-03-03","dive_count":2},
                    {"id":"week","name":"Week","started_on":"2025-03-03","ended_on":"2025-03-10","dive_count":3},
                    {"id":"undated","name":"Undated","dive_count":4},
                    {"id":"locked","name":"Locked trip","locked":true,"dive_count":1}])",
        .times = -1});
    // Shared trips come from a request of their own and are marked as shared, which takes their
    // actions away.
    server->script({.method = "GET",
        .path = "/trips/shared",
        .status = 200,
        .body = R"([{"id":"theirs","name":"Their trip","dive_count":7}])",
        .times = -1});
    server->script({.method = "GET",
        .path = "/categories",
        .status = 200,
        .body = std::string(R"([{"id":"six","name":"Six","dive_ids":[)") + six.join(',').toStdString()
            + R"(]},{"id":"shut","name":"Shut","locked":true,"printable":false,"displayed":false}])",
        .times = -1});
    page->state().reload();
    // Seven groups: four own trips, one shared trip and two categories. The count shows that the
    // three scripted answers have replaced the demo catalog.
    ASSERT_TRUE(waitUntil([&] { return page->state().catalog().size() == 7 && !page->state().loading(); }, 60000));

    showTab(LogbookState::Tab::Trips);
    const QString march3 = formatDate(QDate(2025, 3, 3));
    // What a row must show: its subtitle, whether it has the edit and slideshow buttons, and
    // whether it can be deleted.
    struct Case
    {
        const char *id;
        QString subtitle;
        bool actions;
        bool deletes;
    };
    // Equal start and end dates appear once, different ones as a range, and a trip without dates
    // shows the count alone. A single dive takes the singular. The locked trip keeps its actions
    // but loses delete, while the shared one has none.
    const QList<Case> trips{
        {"same", QStringLiteral("2 dives · ") + march3, true, true},
        {"week", QStringLiteral("3 dives · ") + march3 + QStringLiteral(" – ") + formatDate(QDate(2025, 3, 10)), true,
            true},
        {"undated", QStringLiteral("4 dives"), true, true},
        {"locked", QStringLiteral("1 dive"), true, false},
        {"theirs", QStringLiteral("7 dives"), false, false},
    };
    ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("logbook-trip-theirs")) > 0; }));
    for (const Case &c : trips) {
        const QString id = QString::fromLatin1(c.id);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(subtitleOf(QStringLiteral("logbook-trip-") + id), c.subtitle);
        // The lookup also returns hidden buttons, so null here means that the row was given no
        // such button, not that it is scrolled away.
        EXPECT_EQ(button(QStringLiteral("logbook-trip-edit-") + id) != nullptr, c.actions);
        EXPECT_EQ(button(QStringLiteral("logbook-trip-slideshow-") + id) != nullptr, c.actions);
        EXPECT_EQ(button(QStringLiteral("logbook-trip-delete-") + id) != nullptr, c.deletes);
        // The dossier is the row's tap in the wide layout, never a button.
        EXPECT_EQ(button(QStringLiteral("logbook-trip-open-") + id), nullptr);
    }

    // A shared trip has no actions, yet its tap opens the dossier.
    tapRow(QStringLiteral("logbook-trip-theirs"));
    ASSERT_TRUE(waitUntil([&] { return destinations.dossiers.size() == 1; }));
    EXPECT_EQ(destinations.dossiers[0].id, QStringLiteral("theirs"));
    // The group handed on must keep its shared mark, not just its id.
    EXPECT_TRUE(destinations.dossiers[0].shared);

    showTab(LogbookState::Tab::Categories);
    ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("logbook-category-shut")) > 0; }));
    // The category lists six dives, but its subtitle names the sites of the first four and ends
    // with an ellipsis for the rest.
    const QList<DiveListItem> firstFour = page->state().dives().mid(0, 4);
    QStringList sites;
    for (const DiveListItem &dive : firstFour)
        sites.append(LogbookDiveModel::titleOf(dive));
    EXPECT_EQ(subtitleOf(QStringLiteral("logbook-category-six")),
        QStringLiteral("6 dives · ") + sites.join(QStringLiteral(", ")) + QStringLiteral(" · …"));
    // The three flags of the scripted category appear as words after the count, in a fixed order.
    EXPECT_EQ(subtitleOf(QStringLiteral("logbook-category-shut")),
        QStringLiteral("0 dives · Locked · Do not print · Hidden"));
    // Locking a category takes away delete alone; converting and editing stay on offer.
    EXPECT_TRUE(button(QStringLiteral("logbook-category-convert-shut")));
    EXPECT_TRUE(button(QStringLiteral("logbook-category-edit-shut")));
    EXPECT_FALSE(button(QStringLiteral("logbook-category-delete-shut")));
    EXPECT_TRUE(button(QStringLiteral("logbook-category-delete-six")));

    // The slideshow of a category: its id and listed dives, its name as title.
    press(QStringLiteral("logbook-category-slideshow-six"));
    ASSERT_TRUE(waitUntil([&] { return destinations.slideshows.size() == 1; }));
    EXPECT_EQ(destinations.slideshows[0].categoryId, QStringLiteral("six"));
    EXPECT_EQ(destinations.slideshows[0].catalogDiveIds.size(), 6);
    EXPECT_EQ(destinations.slideshows[0].title, QStringLiteral("Six"));
}

TEST_F(LogbookCatalogRowsTest, EmptyTabsSaySoAndASearchWithoutMatchesNamesTheText)
{
    // Set before the page opens so that the first load already finds no trips. Own and shared
    // trips are both emptied, since either would put a row on the tab.
    server->script({.method = "GET", .path = "/trips", .status = 200, .body = "[]", .times = -1});
    server->script({.method = "GET", .path = "/trips/shared", .status = 200, .body = "[]", .times = -1});
    open(900);
    showTab(LogbookState::Tab::Trips);
    ASSERT_TRUE(waitUntil([&] { return message()->isVisible(); }));
    EXPECT_EQ(message()->text(), QStringLiteral("No trips yet. Create one or convert a category."));
    // The remaining row is the one that stands before the groups.
    EXPECT_EQ(page->model()->rowCount(), 1);

    showTab(LogbookState::Tab::Categories);
    auto *search = window->findChild<QLineEdit *>(QStringLiteral("logbook-search"));
    ASSERT_TRUE(search);
    search->setFocus();
    // The typed text ends in a space that the message leaves out, so the text is trimmed before it
    // is named.
    QTest::keyClicks(search, QStringLiteral("zzqx "));
    ASSERT_TRUE(waitUntil([&] { return message()->isVisible(); }));
    EXPECT_EQ(message()->text(), QStringLiteral("No categories found for “zzqx”."));
}

TEST_F(LogbookCatalogRowsTest, SearchSortAndACategoryTapThatSearchesTheDives)
{
    open(900);
    showTab(LogbookState::Tab::Categories);
    QStringList categories;
    QStringList trips;
    // The conditional picks the list to append to, so one pass sorts the names into trips and
    // categories.
    for (const CatalogGroup &group : page->state().catalog())
        (group.isTrip() ? trips : categories).append(group.name);
    ASSERT_GE(categories.size(), 2);
    ASSERT_GE(trips.size(), 2);
    // Case is ignored, as in the order the tab is expected to show.
    std::sort(categories.begin(), categories.end(),
        [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(names(), categories);

    // Every category is of the kind "category"; no trip is named "trip".
    auto *search = window->findChild<QLineEdit *>(QStringLiteral("logbook-search"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("cat"));
    // Waits for the state and not the field, because typed text need not reach the query at once.
    ASSERT_TRUE(waitUntil([&] { return page->state().query() == QLatin1String("cat"); }));
    EXPECT_EQ(names(), categories);
    showTab(LogbookState::Tab::Trips);
    // Emptied first, or the second word would be appended and the search would be for "cattrip".
    search->clear();
    QTest::keyClicks(search, QStringLiteral("trip"));
    ASSERT_TRUE(waitUntil([&] { return page->state().query() == QLatin1String("trip"); }));
    // Had the kind been searched for trips as well, each trip would match and the list would stay
    // at full length.
    EXPECT_LT(names().size(), trips.size());
    search->clear();
    ASSERT_TRUE(waitUntil([&] { return page->state().query().isEmpty(); }));

    // A to Z, then Z to A after the sort button.
    std::sort(trips.begin(), trips.end(), [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(names(), trips);
    // The sort button lies in no row, so press() cannot be used for it.
    clickOn(window.get(), centreOf(window.get(), button(QStringLiteral("logbook-sort"))));
    std::reverse(trips.begin(), trips.end());
    ASSERT_TRUE(waitUntil([&] { return names() == trips; }));

    // A category's row shows the dives tab searched for its name.
    showTab(LogbookState::Tab::Categories);
    const CatalogGroup category = groupNamed(categories.first());
    tapRow(QStringLiteral("logbook-category-") + category.id);
    ASSERT_TRUE(waitUntil([&] { return page->state().currentTab() == LogbookState::Tab::Dives; }));
    EXPECT_EQ(page->state().query(), category.name);
    // The search field must show the name as well as the state holding it, so that the user sees
    // why the dives are filtered.
    EXPECT_EQ(search->text(), category.name);
}

TEST_F(LogbookCatalogRowsTest, ButtonsEditDeleteAndConvertAndTheGlobeReloadsOnlyAfterEditAndDelete)
{
    open(900);
    showTab(LogbookState::Tab::Trips);
    // visibleGroups(true) gives the trips and visibleGroups(false) the categories, in both cases
    // those of the present search and order.
    const CatalogGroup trip = page->state().visibleGroups(true).first();
    const qint64 tripDives = page->state().catalogCount(trip);
    ASSERT_GT(tripDives, 0);
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("logbook-trip-edit-") + trip.id); }));

    // Edit: the editor gets the trip; a save reloads the globe and the page.
    int reloads = globe.reloadCount();
    press(QStringLiteral("logbook-trip-edit-") + trip.id);
    ASSERT_TRUE(waitUntil([&] { return destinations.edited.size() == 1; }));
    EXPECT_EQ(destinations.edited[0].id, trip.id);
    ASSERT_TRUE(waitUntil([&] { return globe.reloadCount() == reloads + 1; }));

    // Delete, cancelled: nothing sent.
    ASSERT_TRUE(waitUntil([&] { return !page->state().loading(); }, 60000));
    // Cleared once the load that followed the edit is over, so that the log holds what the delete
    // steps send.
    server->clearLog();
    press(QStringLiteral("logbook-trip-delete-") + trip.id);
    AlertDialog *ask = dialog("logbook-category-delete-confirm");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->bodyLabel()->text(),
        UiCopy::t("deleteTripCascadeBody", {{"name", trip.name}, {"count", QString::number(tripDives)}}));
    // Dialog buttons belong to no row, hence tap() instead of press().
    tap(ask->findChild<QAbstractButton *>(QStringLiteral("logbook-category-delete-no")));
    // The dialog must have closed before a missing request means anything, as the answer to it has
    // been handled by then.
    ASSERT_TRUE(waitUntil([&] { return closed("logbook-category-delete-confirm"); }));
    EXPECT_TRUE(server->requests("DELETE", "/trips/" + trip.id.toStdString()).empty());

    // Delete, confirmed: the cascade, the globe and the row gone.
    reloads = globe.reloadCount();
    press(QStringLiteral("logbook-trip-delete-") + trip.id);
    ask = dialog("logbook-category-delete-confirm");
    ASSERT_TRUE(ask);
    tap(ask->findChild<QAbstractButton *>(QStringLiteral("logbook-category-delete-yes")));
    // The row goes after the delete has been answered and the catalog updated, so the log and the
    // globe's count are complete from here on.
    ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("logbook-trip-") + trip.id) < 0; }, 60000));
    const auto deletes = server->requests("DELETE", "/trips/" + trip.id.toStdString());
    // The log was not cleared since before the cancelled round, so one request also confirms that
    // cancelling sent nothing.
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_NE(deletes[0].query.find("cascade=1"), std::string::npos);
    // Exactly one more, so a second reload caused by the page itself would fail here.
    EXPECT_EQ(globe.reloadCount(), reloads + 1);

    // Convert with the box ticked: the toast, then the new trip's dossier; the globe is left alone.
    showTab(LogbookState::Tab::Categories);
    const CatalogGroup category = page->state().visibleGroups(false).first();
    reloads = globe.reloadCount();
    server->clearLog();
    press(QStringLiteral("logbook-category-convert-") + category.id);
    ask = dialog("logbook-category-convert-confirm");
    ASSERT_TRUE(ask);
    auto *clear = ask->findChild<QCheckBox *>(QStringLiteral("logbook-category-convert-clear"));
    tap(clear);
    // Waits for the tick, because the flag in the request depends on the box when the dialog is
    // confirmed.
    ASSERT_TRUE(waitUntil([&] { return clear->isChecked(); }));
    tap(ask->findChild<QAbstractButton *>(QStringLiteral("logbook-category-convert-yes")));
    ASSERT_TRUE(waitUntil([&] { return destinations.dossiers.size() == 1; }, 60000));
    const auto converts = server->requests("POST", "/categories/" + category.id.toStdString() + "/convert-to-trip");
    ASSERT_EQ(converts.size(), 1u);
    EXPECT_NE(converts[0].body.find("\"clear_category\":true"), std::string::npos);
    // No answer is scripted here: the local server does the conversion, and the new trip carries
    // the category's name.
    EXPECT_EQ(destinations.dossiers[0].name, category.name);
    // Converting regroups dives without changing which ones exist, so the globe has nothing new to
    // fetch.
    EXPECT_EQ(globe.reloadCount(), reloads);
}

TEST_F(LogbookCatalogRowsTest, CompactRowsOfferOneMenuWithTheEntriesOfTheirKind)
{
    // One open and one locked group of each kind, set before the page opens so that its first rows
    // are already these.
    server->script({.method = "GET",
        .path = "/categories",
        .status = 200,
        .body = R"([{"id":"open","name":"Open"},{"id":"shut","name":"Shut","locked":true}])",
        .times = -1});
    server->script({.method = "GET",
        .path = "/trips",
        .status = 200,
        .body = R"([{"id":"free","name":"Free"},{"id":"fixed","name":"Fixed","locked":true}])",
        .times = -1});
    open(600);
    // A tab, the menu button of one row on it, and the object names of the entries in the order
    // they must appear.
    struct Case
    {
        LogbookState::Tab tab;
        const char *menu;
        QStringList keys;
    };
    // Trips have an entry for the dossier, categories one for converting. A locked group has the
    // same entries without the last, so the fixed trip offers three where the free one offers
    // four.
    const QList<Case> cases{
        {LogbookState::Tab::Trips, "logbook-trip-more-free",
            {"logbook-trip-open-free", "logbook-trip-slideshow-free", "logbook-trip-edit-free",
                "logbook-trip-delete-free"}},
        {LogbookState::Tab::Trips, "logbook-trip-more-fixed",
            {"logbook-trip-open-fixed", "logbook-trip-slideshow-fixed", "logbook-trip-edit-fixed"}},
        {LogbookState::Tab::Categories, "logbook-category-more-open",
            {"logbook-category-slideshow-open", "logbook-category-convert-open", "logbook-category-edit-open",
                "logbook-category-delete-open"}},
        {LogbookState::Tab::Categories, "logbook-category-more-shut",
            {"logbook-category-slideshow-shut", "logbook-category-convert-shut", "logbook-category-edit-shut"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menu);
        showTab(c.tab);
        ASSERT_TRUE(waitUntil([&] { return button(QString::fromLatin1(c.menu)); }));
        // One menu button and no icon buttons.
        EXPECT_FALSE(button(c.keys.last()));
        press(QString::fromLatin1(c.menu));
        QMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The menu is reached through its button, which is looked up again on each poll in
            // case the row was rebuilt.
            menu = logbookOverflowMenuOf(button(QString::fromLatin1(c.menu)));
            return menu && menu->isVisible();
        }));
        QStringList keys;
        QStringList labels;
        for (QAction *action : menu->actions()) {
            keys.append(action->objectName());
            labels.append(action->text());
        }
        // Compares names and order together, so a missing, an extra or a moved entry fails.
        EXPECT_EQ(keys, c.keys);
        EXPECT_TRUE(labels.contains(QStringLiteral("Edit")));
        // An open popup would take the clicks of the next round.
        menu->close();
    }

    // The trip's first entry opens its dossier; chosen with the keyboard.
    showTab(LogbookState::Tab::Trips);
    press(QStringLiteral("logbook-trip-more-free"));
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        menu = logbookOverflowMenuOf(button(QStringLiteral("logbook-trip-more-free")));
        return menu && menu->isVisible();
    }));
    // The menu opens with no entry chosen, so one step down lands on the first and Return triggers
    // it.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return destinations.dossiers.size() == 1; }));
    EXPECT_EQ(destinations.dossiers[0].id, QStringLiteral("free"));
}

TEST_F(LogbookCatalogRowsTest, TheKeyboardOpensAndDeletesTheCurrentRow)
{
    open(900);
    showTab(LogbookState::Tab::Trips);
    const CatalogGroup trip = page->state().visibleGroups(true).first();
    const int row = rowOf(QStringLiteral("logbook-trip-") + trip.id);
    ASSERT_GT(row, 0);
    page->list()->setFocus();
    // The keys act on the current row, so it is set in the list directly, without a click that
    // would already open the dossier.
    page->list()->setCurrentIndex(page->model()->index(row));
    pressKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return destinations.dossiers.size() == 1; }));
    EXPECT_EQ(destinations.dossiers[0].id, trip.id);

    server->clearLog();
    // Return has just run an action, so focus is given back to the list. The current row is still
    // the same trip, and Delete applies to it.
    page->list()->setFocus();
    pressKey(window.get(), Qt::Key_Delete);
    AlertDialog *ask = dialog("logbook-category-delete-confirm");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->titleLabel()->text(), QStringLiteral("Delete trip?"));
    // Escape has to count as a no: the dialog closes and no request follows.
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return closed("logbook-category-delete-confirm"); }));
    EXPECT_TRUE(server->requests("DELETE", "/trips/" + trip.id.toStdString()).empty());

    // A category row's Return shows its dives.
    showTab(LogbookState::Tab::Categories);
    const CatalogGroup category = page->state().visibleGroups(false).first();
    page->list()->setFocus();
    page->list()->setCurrentIndex(page->model()->index(rowOf(QStringLiteral("logbook-category-") + category.id)));
    pressKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->state().currentTab() == LogbookState::Tab::Dives; }));
    EXPECT_EQ(page->state().query(), category.name);
}

TEST_F(LogbookCatalogRowsTest, ActionsAndOfferCardsStayAfterTheWidgetTabsWereShown)
{
    // Leaving the sites tab empties its rows, which resets the model: the
    // trip buttons and the offer cards set before that would be dropped.
    open(1200);
    showTab(LogbookState::Tab::Sites);
    // More than two rows means that the sites are really listed, so leaving the tab has rows to
    // empty.
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowCount() > 2; }));
    showTab(LogbookState::Tab::Trips);
    const CatalogGroup trip = page->state().visibleGroups(true).first();
    const QString key = QStringLiteral("logbook-trip-edit-") + trip.id;
    ASSERT_TRUE(waitUntil([&] { return button(key) != nullptr; }));
    // Scrolls the trip into view, since a button outside the viewport could exist without being
    // visible.
    rowRect(QStringLiteral("logbook-trip-") + trip.id);
    EXPECT_TRUE(waitUntil([&] { return button(key) && button(key)->isVisible(); }));

    showTab(LogbookState::Tab::Buddies);
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowCount() > 2; }));
    showTab(LogbookState::Tab::Dives);
    // The demo logbook must supply an offer, or the index below would be built from nothing.
    ASSERT_FALSE(page->state().adopts().isEmpty());
    const QModelIndex offer
        = page->model()->index(rowOf(QStringLiteral("logbook-adopt-") + page->state().adopts().first().id));
    // The row alone is not enough: its card is a widget set on the index, and that is what a model
    // reset would drop.
    EXPECT_TRUE(waitUntil([&] { return page->list()->indexWidget(offer) != nullptr; }));
}

TEST_F(LogbookCatalogRowsTest, DivesAssignedInTheDossierCountOnTheTripsRowOnceItCloses)
{
    CatalogDestinations real;
    open(900, &real);
    showTab(LogbookState::Tab::Trips);
    const CatalogGroup trip = page->state().visibleGroups(true).first();
    const QString rowKey = QStringLiteral("logbook-trip-") + trip.id;
    const qint64 before = page->state().catalogCount(trip);
    // Checks the start of the subtitle, as dates may follow. With 6 dives it looks for "6 dives"
    // and, after one is assigned, for "7 dives". It holds for plural counts, since a single dive
    // is written "1 dive".
    const auto counted = [&](qint64 count) {
        return subtitleOf(rowKey).startsWith(QString::number(count) + QStringLiteral(" dives"));
    };
    ASSERT_TRUE(waitUntil([&] { return rowOf(rowKey) > 0 && counted(before); }));
    QString other;
    for (const DiveListItem &dive : page->state().dives()) {
        // A dive of no trip compares as an empty id, so it qualifies just like a dive of another
        // trip. One that already belongs to this trip would not raise the count.
        if (dive.tripId.value_or(QString()) != trip.id) {
            other = dive.id;
            break;
        }
    }
    ASSERT_FALSE(other.isEmpty());

    tapRow(rowKey);
    TripDossierPage *dossier = nullptr;
    // The pointer is set inside the wait, and the page must have finished loading before its
    // buttons are pressed.
    ASSERT_TRUE(waitUntil([&] {
        return (dossier = window->findChild<TripDossierPage *>()) && dossier->isVisible() && !dossier->loading();
    }));
    // Opens the list of dives, chooses the one found above and confirms; each press waits until
    // its button is ready.
    ASSERT_TRUE(pressWhenReady(window.get(), QStringLiteral("trip-dossier-assign")));
    ASSERT_TRUE(pressWhenReady(window.get(), QStringLiteral("trip-assign-dive-") + other));
    ASSERT_TRUE(pressWhenReady(window.get(), QStringLiteral("trip-assign-confirm")));
    const std::string assigned = "/trips/" + trip.id.toStdString() + "/dives";
    // Seeing the request is not enough. The dossier must be idle and nothing may be under way, so
    // that the globe count taken next is a steady baseline.
    ASSERT_TRUE(waitUntil(
        [&] { return !server->requests("POST", assigned).empty() && !dossier->busy() && nothingInFlight(); }, 60000));
    const int reloads = globe.reloadCount();
    // Closing the dossier is what makes the logbook take over the change, so the new count is
    // looked for after this.
    host->back();
    ASSERT_TRUE(waitUntil([&] { return counted(before + 1) && !page->state().loading(); }, 60000));
    // One reload, through the globe.
    EXPECT_EQ(globe.reloadCount(), reloads + 1);
}
