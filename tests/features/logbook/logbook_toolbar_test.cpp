// The logbook's toolbar, tabs, summary, add actions and dive grouping, driven
// through the window against the local server: what each tab offers in the
// wide and the compact layout, the summary line, the run headers and the
// reloads after the toolbar's editors and dialogs.

#include "auth/sign_in_clock.h"
#include "features/logbook/logbook_buttons.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/logbook_toolbar.h"
#include "features/logbook/state/logbook_state.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "shell/shell_destinations.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "widgets/fade_under_header.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Destinations whose editors and dialogs answer at once as told, and which
// note what was opened.
class ScriptedDestinations : public PlaceholderDestinations
{
public:
    // What the editors and dialogs report back: true for saved or applied, false for declined. It
    // is read when one opens, so a test sets it before the click.
    bool answer = false;
    // One entry per opening, oldest first: "trip", "category", "smart-trip" with the dive and trip
    // counts, or "smart-group" with the dive count.
    QStringList opened;
    QStringList offeredTrips; // the names of the trips the smart trip sheet was given

    // Returns without awaiting anything, so the page has its answer straight away and no real
    // editor has to be driven.
    QCoro::Task<bool> openTripEditor(QWidget *, HttpKestrovaneApi &, Session, std::optional<CatalogGroup>) override
    {
        opened.append(QStringLiteral("trip"));
        co_return answer;
    }
    QCoro::Task<bool> openCategoryEditor(QWidget *, HttpKestrovaneApi &, Session, std::optional<CatalogGroup>) override
    {
        opened.append(QStringLiteral("category"));
        co_return answer;
    }
    QCoro::Task<bool> openSmartTripDialog(
        QWidget *, HttpKestrovaneApi &, Session, QList<DiveListItem> dives, QList<CatalogGroup> trips) override
    {
        // With 140 dives and 3 trips this notes "smart-trip 140 3".
        opened.append(QStringLiteral("smart-trip %1 %2").arg(dives.size()).arg(trips.size()));
        // Cleared first, so the list describes the latest opening only, while opened keeps
        // growing.
        offeredTrips.clear();
        for (const CatalogGroup &trip : trips)
            offeredTrips.append(trip.name);
        co_return answer;
    }
    QCoro::Task<bool> openSmartDiveGroupDialog(
        QWidget *, HttpKestrovaneApi &, Session, QList<DiveListItem> dives) override
    {
        opened.append(QStringLiteral("smart-group %1").arg(dives.size()));
        co_return answer;
    }
};

// The keys of the search and action row that a person can see, left to right.
QStringList actionRow(LogbookToolbar *toolbar)
{
    settleQueued(); // the row's layout pass
    // Widgets with other names are ignored, so a new button in the row stays invisible to these
    // tests until its key is added here. The search field itself is left out on purpose of the
    // comparison and checked separately.
    static const QStringList keys{"logbook-search-expand", "logbook-search-collapse", "logbook-group-new",
        "logbook-media-new", "logbook-operator-new", "logbook-trip-smart", "logbook-trip-new", "logbook-category-new",
        "logbook-open-buddies", "logbook-smart-dive-group", "logbook-slideshow", "logbook-print",
        "logbook-toolbar-more", "logbook-sort"};
    QList<QWidget *> shown;
    for (QWidget *widget : toolbar->findChildren<QWidget *>()) {
        // Asks whether the widget would show if the toolbar did, so a button inside a hidden
        // container inside the toolbar is left out.
        if (keys.contains(widget->objectName()) && widget->isVisibleTo(toolbar))
            shown.append(widget);
    }
    std::sort(shown.begin(), shown.end(), [toolbar](QWidget *a, QWidget *b) {
        // The buttons may sit in different containers, so their positions are mapped to the
        // toolbar before they are compared.
        return a->mapTo(toolbar, QPoint()).x() < b->mapTo(toolbar, QPoint()).x();
    });
    QStringList out;
    // Cuts the common prefix: "logbook-trip-new" becomes "trip-new".
    for (QWidget *widget : shown)
        out.append(widget->objectName().mid(QStringLiteral("logbook-").size()));
    return out;
}

// Gives the entries in menu order without their prefix. The result is empty both when there is no
// menu and when the menu has no entries, so a test that cares about the difference asks
// actionMenu() itself.
QStringList menuEntries(LogbookToolbar *toolbar)
{
    QStringList out;
    if (QMenu *menu = toolbar->actionMenu()) {
        for (QAction *action : menu->actions())
            out.append(action->objectName().mid(QStringLiteral("logbook-").size()));
    }
    return out;
}

} // namespace

// Runs the whole page in a real window, with scripted editors in place of the real ones. A test
// calls open() first, and may call it again for another width, other flags or new server data.
class LogbookToolbarTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
    }

    void TearDown() override
    {
        // The page works with the api, the globe and the destinations, so it is destroyed before
        // the server side is taken down.
        window.reset();
        LocalServerTest::TearDown();
    }

    // Signs in again and builds a new window and page on each call. Pointers taken from the
    // earlier page are invalid afterwards, and the tab, query and sort order start afresh.
    void open(int width, bool groups = true, bool print = true)
    {
        // The old page is gone before the new one is built, so two pages do not share the globe
        // and the destinations at the same time.
        window.reset();
        window = std::make_unique<QWidget>();
        window->resize(width, 720);
        Session session = signIn();
        // The flags are overwritten in this copy of the session, so the page follows the arguments
        // whatever the sign-in answered.
        session.groups = groups;
        session.printLogbook = print;
        page = new LogbookPage(*api, session, &globe, SignInClock::system(), &destinations, window.get());
        page->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitUntil([this] { return page->state().extrasLoaded(); }, 60000));
        settleQueued(); // the toolbar's laid-out pass
    }

    // Searches the page's descendants, hidden ones included, and gives null when there is none.
    // Callers therefore check for presence and visibility separately.
    template <typename T = QWidget> T *find(const QString &key) const { return page->findChild<T *>(key); }
    // Sends a mouse click to the widget's centre through the window, so an absent or hidden widget
    // fails here. It does not wait for the result; callers poll for the state they expect.
    void click(const QString &key)
    {
        settleQueued(); // a rebuilt row is laid out on the next pass
        QWidget *widget = find(key);
        ASSERT_TRUE(widget) << key.toStdString();
        ASSERT_TRUE(widget->isVisible()) << key.toStdString();
        // A tab beyond the bar's end is scrolled to first, as a person would.
        QScrollArea *tabs = page->toolbar()->tabScroll();
        // True only for the tab buttons; the other buttons lie outside the scroll area and need no
        // scrolling.
        if (tabs->widget()->isAncestorOf(widget)) {
            tabs->ensureWidgetVisible(widget, 0, 0);
            // Delivers pending layout requests now, since the click point on the next step is
            // worked out from the widget's current position.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        clickOn(window.get(), centreOf(window.get(), widget));
    }
    // Reads the accessible name, so the tests check the summary as it is announced.
    QString summary() const { return find<QLabel>(QStringLiteral("logbook-summary"))->accessibleName(); }
    // Own and shared dives are asked for on the same path, so requests with shared=true in their
    // query are left out. Tests take this count before an action and compare it afterwards to see
    // how often the own list was loaded.
    size_t ownListRequests() const
    {
        size_t count = 0;
        // A query without "shared=true" gives npos and adds 1; one that contains it adds 0.
        for (const auto &request : server->requests("GET", "/dives"))
            count += request.query.find("shared=true") == std::string::npos ? 1 : 0;
        return count;
    }
    // Own dives on the server, a day apart, numbered from 1.
    void addServerDives(int count, const std::string &body, const std::string &prefix)
    {
        // The recursive query yields i from 1 to count, so the prefix "plain-" gives ids plain-1,
        // plain-2 and so on. Two calls need different prefixes to keep the ids apart, though their
        // numbers and start times repeat. A count of 0 still inserts one row, because the first is
        // selected unconditionally. The body goes into a quoted SQL string and must not contain a
        // single quote.
        const std::string user = server->userId(demoEmail);
        server->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count)
            + ") INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, created_at) SELECT '" + prefix
            + "' || i, '" + user + "', '" + body + "', i, 1500000000000 + i * 86400000, 2400, 0 FROM n");
    }

    // Declared before the window, as are the destinations, so both outlive the page that was given
    // their addresses.
    GlobeSelectionController globe;
    ScriptedDestinations destinations;
    std::unique_ptr<QWidget> window;
    LogbookPage *page = nullptr;
};

TEST_F(LogbookToolbarTest, TabsFollowTheGroupsFlag)
{
    server->seedDemoLogbook(demoEmail);
    for (const bool groups : {true, false}) {
        SCOPED_TRACE(groups ? "groups on" : "groups off");
        open(1200, groups);
        // findChildren lists the buttons in child order, not by place, so they are sorted by their
        // x position to compare what a person sees.
        QList<ToolbarButton *> buttons = page->toolbar()->tabScroll()->widget()->findChildren<ToolbarButton *>();
        std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
        QStringList keys;
        for (ToolbarButton *button : buttons)
            keys.append(button->objectName().mid(QStringLiteral("logbook-tab-").size()));
        QStringList expected{"dives", "trips", "sites", "buddies", "groups", "media", "operators", "categories"};
        if (!groups)
            expected.removeAll(QStringLiteral("groups"));
        EXPECT_EQ(keys, expected);

        // Tabs are numbered by position, so leaving out the groups tab at 4 moves the later ones
        // down by one: media goes from 5 to 4 and categories from 7 to 6, while trips stays at 1.
        const std::pair<const char *, int> indexes[]
            = {{"logbook-tab-media", groups ? 5 : 4}, {"logbook-tab-operators", groups ? 6 : 5},
                {"logbook-tab-categories", groups ? 7 : 6}, {"logbook-tab-trips", 1}};
        for (const auto &[key, index] : indexes) {
            click(QString::fromLatin1(key));
            EXPECT_TRUE(waitUntil([&] { return page->state().tab() == index; })) << key;
            EXPECT_TRUE(find<ToolbarButton>(QString::fromLatin1(key))->isSelected()) << key;
        }
        if (groups) {
            click(QStringLiteral("logbook-tab-groups"));
            ASSERT_TRUE(waitUntil([&] { return page->state().tab() == 4; }));
            EXPECT_TRUE(find(QStringLiteral("logbook-group-new"))->isVisible());
        } else {
            // Without the flag neither the tab nor its add button may exist at all, not even
            // hidden.
            EXPECT_FALSE(find(QStringLiteral("logbook-tab-groups")));
            EXPECT_FALSE(find(QStringLiteral("logbook-group-new")));
        }
        // Changing tabs keeps the query.
        find<QLineEdit>(QStringLiteral("logbook-search"))->setText(QStringLiteral("bonaire"));
        click(QStringLiteral("logbook-tab-dives"));
        ASSERT_TRUE(waitUntil([&] { return page->state().tab() == 0; }));
        EXPECT_EQ(page->state().query(), QStringLiteral("bonaire"));
    }
}

TEST_F(LogbookToolbarTest, EachTabShowsItsActionsWideAndCompact)
{
    struct Case
    {
        // The tab's key without "logbook-tab-"; the expected lists leave out "logbook-" in the
        // same way, to match the helpers above.
        const char *tab;
        QStringList wide;
        QStringList compact;
        QStringList menu;
    };
    // In the compact layout the slideshow, print and smart dive group buttons move into the menu,
    // while a tab's own add or link buttons stay in the row. The buddies tab has no slideshow, so
    // its menu holds print alone.
    const Case cases[] = {
        {"dives", {"smart-dive-group", "slideshow", "print", "sort"}, {"search-expand", "toolbar-more", "sort"},
            {"smart-dive-group", "slideshow", "print"}},
        {"trips", {"trip-smart", "trip-new", "slideshow", "print", "sort"},
            {"search-expand", "trip-smart", "trip-new", "toolbar-more", "sort"}, {"slideshow", "print"}},
        {"sites", {"slideshow", "print", "sort"}, {"search-expand", "toolbar-more", "sort"}, {"slideshow", "print"}},
        {"buddies", {"open-buddies", "print", "sort"}, {"search-expand", "open-buddies", "toolbar-more", "sort"},
            {"print"}},
        {"groups", {"group-new", "slideshow", "print", "sort"}, {"search-expand", "group-new", "toolbar-more", "sort"},
            {"slideshow", "print"}},
        {"media", {"media-new", "slideshow", "print", "sort"}, {"search-expand", "media-new", "toolbar-more", "sort"},
            {"slideshow", "print"}},
        {"operators", {"operator-new", "slideshow", "print", "sort"},
            {"search-expand", "operator-new", "toolbar-more", "sort"}, {"slideshow", "print"}},
        {"categories", {"category-new", "slideshow", "print", "sort"},
            {"search-expand", "category-new", "toolbar-more", "sort"}, {"slideshow", "print"}},
    };
    // One width on either side of the 720 px that separates the two layouts here.
    for (const int width : {1200, 600}) {
        open(width);
        const bool compact = width < 720;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.tab) + (compact ? " compact" : " wide"));
            click(QStringLiteral("logbook-tab-") + QString::fromLatin1(c.tab));
            // Waits for the key of the active tab rather than an index, so the row is read only
            // after the switch has happened.
            ASSERT_TRUE(waitUntil(
                [&] { return page->state().tabs()[page->state().tab()].key == "logbook-tab-" + std::string(c.tab); }));
            EXPECT_EQ(actionRow(page->toolbar()), compact ? c.compact : c.wide);
            // The search field is open in the wide layout; the compact one starts with the expand
            // button in its place.
            EXPECT_EQ(find(QStringLiteral("logbook-search"))->isVisible(), !compact);
            if (compact) {
                EXPECT_EQ(menuEntries(page->toolbar()), c.menu);
            }
        }
    }
}

TEST_F(LogbookToolbarTest, PrintFollowsItsFlagAndTheMenuGoesWhenEmpty)
{
    // Groups on, print off: the row loses print and keeps the rest in order.
    open(1200, true, false);
    EXPECT_EQ(actionRow(page->toolbar()), (QStringList{"smart-dive-group", "slideshow", "sort"}));
    click(QStringLiteral("logbook-tab-buddies"));
    ASSERT_TRUE(waitUntil([&] { return page->state().tab() == 3; }));
    EXPECT_EQ(actionRow(page->toolbar()), (QStringList{"open-buddies", "sort"}));

    // Compact on the buddies tab without print: no menu, the sort button
    // right after the search button and the tab's own link button.
    open(600, true, false);
    click(QStringLiteral("logbook-tab-buddies"));
    ASSERT_TRUE(waitUntil([&] { return page->state().tab() == 3; }));
    EXPECT_EQ(actionRow(page->toolbar()), (QStringList{"search-expand", "open-buddies", "sort"}));
    // The menu is absent, not just empty: print would have been its only entry on this tab.
    EXPECT_FALSE(page->toolbar()->actionMenu());
    // With no room for a label, the compact sort button gives the current order in its tooltip.
    EXPECT_EQ(find(QStringLiteral("logbook-sort"))->toolTip(), QStringLiteral("A–Z"));

    // The compact search opens with the focus and closes empty.
    click(QStringLiteral("logbook-search-expand"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("logbook-search"))->isVisible(); }));
    EXPECT_TRUE(holdsFocus(find(QStringLiteral("logbook-search"))));
    // While the search is open the collapse button replaces the rest of the row, the sort button
    // included.
    EXPECT_EQ(actionRow(page->toolbar()), QStringList{"search-collapse"});
    QTest::keyClicks(find(QStringLiteral("logbook-search")), QStringLiteral("anna"));
    // Checked without waiting, so the query has to follow the typing directly.
    EXPECT_EQ(page->state().query(), QStringLiteral("anna"));
    click(QStringLiteral("logbook-search-collapse"));
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("logbook-search"))->isVisible(); }));
    // Collapsing clears the query as well, so no filter stays active behind a hidden field.
    EXPECT_TRUE(page->state().query().isEmpty());
}

TEST_F(LogbookToolbarTest, SortButtonFlipsTheOrderAndNamesIt)
{
    server->seedDemoLogbook(demoEmail);
    open(1200);
    auto *sort = find<ToolbarButton>(QStringLiteral("logbook-sort"));
    EXPECT_EQ(sort->text(), QStringLiteral("Newest"));
    // Copied before the flip, since the first visible dive is a different one afterwards.
    const QDateTime newest = page->state().visible().first().startedAt;
    click(QStringLiteral("logbook-sort"));
    ASSERT_TRUE(waitUntil([&] { return !page->state().newestFirst(); }));
    EXPECT_EQ(find<ToolbarButton>(QStringLiteral("logbook-sort"))->text(), QStringLiteral("Oldest"));
    // A strict comparison, which holds because the demo dives do not all start at the same time.
    EXPECT_LT(page->state().visible().first().startedAt, newest);
    click(QStringLiteral("logbook-tab-sites"));
    ASSERT_TRUE(waitUntil([&] { return page->state().tab() == 2; }));
    // The direction carries over to the other tab and only its name changes: "Oldest" on the dives
    // becomes "Z–A" on the sites.
    EXPECT_EQ(find<ToolbarButton>(QStringLiteral("logbook-sort"))->text(), QStringLiteral("Z–A"));
}

TEST_F(LogbookToolbarTest, OverflowHintAndTheFadeFollowTheTabBar)
{
    open(420);
    LogbookToolbar *toolbar = page->toolbar();
    QScrollBar *bar = toolbar->tabScroll()->horizontalScrollBar();
    QWidget *hint = find(QStringLiteral("logbook-tabs-more"));
    // More than 8 px must be hidden, or the hint would not show even at the start and the offsets
    // below would prove nothing.
    ASSERT_GT(bar->maximum(), 8) << "eight tabs do not fit in 420 px";
    EXPECT_TRUE(toolbar->tabsOverflow());
    EXPECT_TRUE(hint->isVisible());
    // The hint needs more than 8 px of tabs beyond the right edge. With a maximum of 300, offset
    // 291 leaves 9 px and shows it, while 292 leaves 8 px and hides it. The last entry scrolls
    // back to 0 to check that the hint returns.
    const std::pair<int, bool> offsets[]
        = {{bar->maximum() - 9, true}, {bar->maximum() - 8, false}, {bar->maximum(), false}, {0, true}};
    for (const auto &[offset, overflow] : offsets) {
        bar->setValue(offset);
        EXPECT_EQ(toolbar->tabsOverflow(), overflow) << offset;
        EXPECT_EQ(hint->isVisible(), overflow) << offset;
    }

    // Wide enough for every tab: no hint.
    open(1400);
    // Up to 8 px of overflow still counts as fitting, so the range need not be exactly zero.
    EXPECT_LE(page->toolbar()->tabScroll()->horizontalScrollBar()->maximum(), 8);
    EXPECT_FALSE(page->toolbar()->tabsOverflow());
    EXPECT_FALSE(find(QStringLiteral("logbook-tabs-more"))->isVisible());

    // Rows fade out completely at the tab bar's top, measured in the list's viewport.
    const int measured
        = page->toolbar()->tabBox()->mapTo(page, QPoint()).y() - page->list()->viewport()->mapTo(page, QPoint()).y();
    // The toolbar and the list's viewport have separate coordinates, so both positions were mapped
    // to the page and subtracted.
    EXPECT_EQ(page->tabBarTop(), measured);

    // Offsets within half a pixel change nothing; below 8 px none is taken.
    struct Case
    {
        double current;
        double measured;
        // Empty when the measured offset is to be ignored and the current one kept.
        std::optional<double> taken;
    };
    // Both limits are inclusive: from 52, a measured 52.5 is taken but 52.4 is not, and 8 is taken
    // but 7.9 is not. From 5, a measured 6 differs by enough and is still refused, because it lies
    // below 8.
    const Case cases[] = {{52, 52.4, std::nullopt}, {52, 51.6, std::nullopt}, {52, 52.5, 52.5}, {52, 60, 60},
        {52, 7.9, std::nullopt}, {52, 8, 8}, {52, -30, std::nullopt}, {5, 6, std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(LogbookPage::tabBarOffsetToTake(c.current, c.measured), c.taken) << c.current << " " << c.measured;
}

TEST_F(LogbookToolbarTest, RowsThatAreWidgetsFadeUnderTheHeaderToo)
{
    server->seedDemoLogbook(demoEmail);
    open(700);
    click(QStringLiteral("logbook-tab-buddies"));
    // The list's own row for a buddy: the widget set on it. A new width
    // builds the rows again.
    const auto buddyRow = [&]() -> QWidget * {
        // Looked up afresh on each call, because rows are rebuilt and an old pointer would not
        // survive that.
        for (QWidget *w : page->list()->viewport()->findChildren<QWidget *>()) {
            if (!w->objectName().startsWith(QLatin1String("logbook-buddy-")) || !w->isVisible())
                continue;
            // The named widget may sit deeper inside the row, so this climbs to the direct child
            // of the viewport, which is the widget that has to do the fading. The climb ends
            // because the search began among the viewport's descendants.
            while (w->parentWidget() != page->list()->viewport())
                w = w->parentWidget();
            return w;
        }
        return nullptr;
    };
    // It fades like the rows the list paints: gone under the tabs and the
    // summary, in over the header's foot, and input over the header passes
    // through it.
    const auto followsTheTabBar = [&] {
        settleQueued();
        // Casting a null row gives null again, so the check is simply false while no buddy row
        // exists and can be polled.
        const auto *faded = qobject_cast<FadeUnderHeader *>(buddyRow());
        return faded && faded->zone().transparentAt == page->rowsGoneAt()
            && page->rowsGoneAt() >= page->tabBarTop() + 32 + 4 + 20
            && faded->zone().opaqueAt() == LogbookToolbar::kHeight
            && faded->zone().passThroughAt == LogbookToolbar::kHeight;
    };
    // Switching tabs builds the rows later, so the first check waits until one is visible.
    ASSERT_TRUE(waitUntil([&] { return buddyRow() != nullptr; }));
    EXPECT_TRUE(followsTheTabBar()) << "a widget row paints itself, past the list's fade";

    // The tab bar moves with the width; the rows' fade moves with it.
    const double narrowTop = page->tabBarTop();
    window->resize(1280, 720);
    page->setGeometry(window->rect());
    // Waits for both effects of the new width, the moved tab bar and the rebuilt rows. Checking
    // after only one of them could compare a new position with an old row.
    ASSERT_TRUE(waitUntil([&] {
        settleQueued();
        return page->tabBarTop() != narrowTop && buddyRow() != nullptr;
    }));
    EXPECT_TRUE(waitUntil(followsTheTabBar));
}

TEST_F(LogbookToolbarTest, SummaryCountsTheDives)
{
    // No dives at all: "No dives yet", also while a query is typed.
    open(1200);
    EXPECT_EQ(summary(), QStringLiteral("No dives yet"));
    find<QLineEdit>(QStringLiteral("logbook-search"))->setText(QStringLiteral("manta"));
    EXPECT_EQ(summary(), QStringLiteral("No dives yet"));

    // The 117 plain dives and the 3 with a note make the 120 that the summaries below count; only
    // the notes contain "manta".
    addServerDives(117, "{}", "plain-");
    addServerDives(3, R"({"notes":"A manta at the cleaning station"})", "manta-");
    // Opened again because the rows were written straight into the database, and the first page
    // had loaded an empty logbook.
    open(1200);
    // A query of blanks counts as no query and shows the plain total. A real query shows matches
    // out of the total, down to 0 of 120.
    const std::pair<const char *, const char *> cases[]
        = {{"", "120 dives"}, {"manta", "3 of 120 dives"}, {"   ", "120 dives"}, {"no such words", "0 of 120 dives"}};
    for (const auto &[query, text] : cases) {
        find<QLineEdit>(QStringLiteral("logbook-search"))->setText(QString::fromUtf8(query));
        EXPECT_EQ(summary(), QString::fromUtf8(text)) << query;
    }
}

TEST_F(LogbookToolbarTest, SourceSwitchCountsSharedDivesAndKeepsOwnTotals)
{
    server->seedDemoLogbook(demoEmail);
    open(1200);
    // The size is taken from the loaded state and not written down, so the test holds for whatever
    // number the demo logbook has from 140 up.
    const qsizetype own = page->state().dives().size();
    ASSERT_GE(own, 140);
    EXPECT_EQ(summary(), QStringLiteral("%1 dives").arg(own));
    // Copies, not references, so they can be compared after the source has been switched.
    const QHash<QString, qint64> totals = page->state().divesContent().totals;
    const QHash<QString, int> intervals = page->state().divesContent().intervals;
    // One running total per own dive; for the surface intervals the test asks only that there are
    // some.
    ASSERT_EQ(totals.size(), own);
    ASSERT_FALSE(intervals.isEmpty());
    // An own row shows its time, running total and surface interval.
    LogbookDiveModel *model = page->model();
    // Run headers stand between the dives, so this steps forward to the first row that is a dive.
    int firstDive = 1;
    while (model->kindAt(firstDive) != LogbookDiveModel::Kind::Dive)
        ++firstDive;
    EXPECT_TRUE(
        model->index(firstDive).data(LogbookDiveModel::SecondLineRole).toString().contains(QStringLiteral("total ")));

    click(QStringLiteral("logbook-source-shared"));
    ASSERT_TRUE(waitUntil([&] { return page->state().showShared(); }));
    const qsizetype shared = page->state().sharedDives().size();
    ASSERT_GT(shared, 0);
    // The total follows the chosen source, so the summary counts shared dives against shared
    // dives.
    EXPECT_EQ(page->state().diveTotal(), shared);
    EXPECT_EQ(summary(), QStringLiteral("%1 dives").arg(shared));
    // Still computed from the own dives; shared rows show none of it.
    EXPECT_EQ(page->state().divesContent().totals, totals);
    EXPECT_EQ(page->state().divesContent().intervals, intervals);
    for (int row = 1; row < model->rowCount(); ++row) {
        // Only dive rows are checked; headers are passed over.
        if (model->kindAt(row) == LogbookDiveModel::Kind::Dive) {
            EXPECT_TRUE(model->index(row).data(LogbookDiveModel::SecondLineRole).toString().isEmpty()) << row;
        }
    }
    click(QStringLiteral("logbook-source-mine"));
    ASSERT_TRUE(waitUntil([&] { return !page->state().showShared(); }));
    EXPECT_EQ(summary(), QStringLiteral("%1 dives").arg(own));
}

TEST_F(LogbookToolbarTest, RunHeadersNameTripsAndFilterOnATap)
{
    server->seedDemoLogbook(demoEmail);
    open(1200);
    LogbookDiveModel *model = page->model();
    // Stays -1 until a match and ends the loop once set, so the first trip header is used. The
    // key's "t:" part tells trip runs from other runs.
    int header = -1;
    for (int row = 1; row < model->rowCount() && header < 0; ++row) {
        const QString key = model->index(row).data(LogbookDiveModel::KeyRole).toString();
        if (model->kindAt(row) == LogbookDiveModel::Kind::Header && key.startsWith(QStringLiteral("logbook-group-t:")))
            header = row;
    }
    ASSERT_GT(header, 0) << "the demo logbook has trips";
    // Copied out of the model, because the label is still needed after the tap has filtered the
    // rows.
    const CatalogRun run = *model->runAt(header);
    const DiveListItem first = *model->diveAt(header + 1);
    // The key joins the trip id and the run's first dive: trip "t1" starting with dive "d7" gives
    // "logbook-group-t:t1-d7". Two separate runs of one trip therefore get different keys.
    EXPECT_EQ(model->index(header).data(LogbookDiveModel::KeyRole).toString(),
        QStringLiteral("logbook-group-t:") + *first.tripId + QLatin1Char('-') + first.id);
    EXPECT_EQ(run.label, first.tripName);
    // The run's dives follow its header, all of the same trip.
    for (qsizetype i = 1; i <= run.count; ++i)
        EXPECT_EQ(model->diveAt(header + int(i))->tripId, first.tripId);

    // A row that is still moving would make the rectangle read below out of date by the time of
    // the click.
    ASSERT_TRUE(waitUntil([&] { return animationsAtRest(page); }));
    // Centring keeps the header clear of the toolbar, which would otherwise take the click.
    page->list()->scrollTo(model->index(header), QAbstractItemView::PositionAtCenter);
    settleQueued();
    const QRect rect = page->list()->visualRect(model->index(header));
    clickOn(window.get(), page->list()->viewport()->mapTo(window.get(), rect.center()));
    ASSERT_TRUE(waitUntil([&] { return page->state().query() == *run.label; }));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("logbook-search"))->text(), *run.label);
    // The query changes first and the rows may follow later, so the test waits until fewer dives
    // are listed than the logbook holds.
    ASSERT_TRUE(waitUntil([&] { return model->diveCount() < int(page->state().dives().size()); }));
    for (int row = 1; row < model->rowCount(); ++row) {
        // diveAt gives null for rows that are not dives, so the headers drop out here.
        if (const DiveListItem *dive = model->diveAt(row)) {
            EXPECT_EQ(dive->tripName, run.label) << row;
        }
    }
}

TEST_F(LogbookToolbarTest, QueryHidingEveryDiveWithOffersShowsNoNoMatchText)
{
    server->seedDemoLogbook(demoEmail);
    open(1200);
    // The test needs at least one offered dive, because the offers are what keeps the list from
    // being empty.
    ASSERT_FALSE(page->state().adopts().isEmpty()) << "the demo buddy offers a dive";
    auto *message = find<QLabel>(QStringLiteral("logbook-message"));
    find<QLineEdit>(QStringLiteral("logbook-search"))->setText(QStringLiteral("qqzzxx"));
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(message->text().contains(QStringLiteral("No dives found")));
    // With one offer and all dives filtered out, two rows remain: one fixed row and the offer.
    // Offers are not filtered by the query and are not counted as dives.
    EXPECT_EQ(page->model()->rowCount(), 1 + page->state().adopts().size());
    EXPECT_EQ(page->model()->diveCount(), 0);

    // On the shared source the offers are not shown, so the text is.
    click(QStringLiteral("logbook-source-shared"));
    // The query is kept across the switch, so the message names it.
    ASSERT_TRUE(waitUntil([&] { return message->isVisible(); }));
    EXPECT_EQ(message->text(), QStringLiteral("No dives found for “qqzzxx”."));
}

TEST_F(LogbookToolbarTest, EditorsReloadOnlyAfterASave)
{
    open(1200);
    click(QStringLiteral("logbook-tab-trips"));
    ASSERT_TRUE(waitUntil([&] { return page->state().tab() == 1; }));

    // Taken after the page has loaded, so only requests caused by the editor can raise the count.
    const size_t before = ownListRequests();
    destinations.answer = false;
    click(QStringLiteral("logbook-trip-new"));
    // Waiting until nothing is in flight gives an unwanted reload time to show up in the count
    // checked next.
    ASSERT_TRUE(waitUntil([&] { return destinations.opened.contains(QStringLiteral("trip")) && nothingInFlight(); }));
    EXPECT_EQ(ownListRequests(), before) << "nothing saved, nothing to load";

    destinations.answer = true;
    click(QStringLiteral("logbook-trip-new"));
    // One more request than before: the declined editor added none and the saved one added a
    // single load.
    ASSERT_TRUE(waitUntil([&] { return ownListRequests() == before + 1; }));
    EXPECT_EQ(globe.reloadCount(), 0) << "an editor leaves the globe alone";
}

TEST_F(LogbookToolbarTest, SmartDialogsReloadTheGlobeFirst)
{
    server->seedDemoLogbook(demoEmail);
    open(1200);
    const size_t before = ownListRequests();
    const qsizetype dives = page->state().dives().size();

    // Declined: nothing reloads.
    destinations.answer = false;
    click(QStringLiteral("logbook-smart-dive-group"));
    ASSERT_TRUE(waitUntil([&] { return !destinations.opened.isEmpty(); }));
    // The dialog is given all own dives, not a filtered part of them.
    EXPECT_EQ(destinations.opened.first(), QStringLiteral("smart-group %1").arg(dives));
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_EQ(ownListRequests(), before);
    EXPECT_EQ(globe.reloadCount(), 0);

    // Applied: the globe is asked to reload before the page's list is asked for.
    std::optional<size_t> requestsAtGlobeReload;
    // Notes how many list requests had been made when the globe was first told to reload; the
    // comparison below turns that into a check of the order.
    QObject::connect(&globe, &GlobeSelectionController::changed, page, [&] {
        // The signal can also fire for other reasons, so the reload count is checked, and the
        // optional keeps the first value only.
        if (globe.reloadCount() > 0 && !requestsAtGlobeReload)
            requestsAtGlobeReload = ownListRequests();
    });
    destinations.answer = true;
    click(QStringLiteral("logbook-tab-trips"));
    click(QStringLiteral("logbook-trip-smart"));
    ASSERT_TRUE(waitUntil([&] { return ownListRequests() > before; }));
    ASSERT_TRUE(requestsAtGlobeReload);
    // No further list request had been made by then, so the globe came first.
    EXPECT_EQ(*requestsAtGlobeReload, before);
    EXPECT_EQ(globe.reloadCount(), 1);
    // The space after the dive count stops 140 from matching 1400; the trip count behind it is
    // left open.
    EXPECT_TRUE(destinations.opened.last().startsWith(QStringLiteral("smart-trip %1 ").arg(dives)));
    // The count is read only once the page is idle, so a second load would be caught.
    ASSERT_TRUE(waitUntil([&] { return !page->state().loading() && nothingInFlight(); }));
    EXPECT_EQ(ownListRequests(), before + 1) << "the globe's reload is the logbook's one load";
}

TEST_F(LogbookToolbarTest, SmartTripIsGivenOnlyTheDiversOwnTrips)
{
    server->seedDemoLogbook(demoEmail);
    open(1200);
    // Looks for the shared trip in the page's catalogue. Unless it is there, its absence from the
    // sheet would prove nothing, so the test waits for it first.
    const auto sharedHeld = [&] {
        const QList<CatalogGroup> &catalog = page->state().catalog();
        return std::any_of(catalog.begin(), catalog.end(),
            [](const CatalogGroup &g) { return g.shared && g.name == QStringLiteral("Komodo with Mara"); });
    };
    ASSERT_TRUE(waitUntil(sharedHeld)) << "the catalogue holds the shared trip";
    click(QStringLiteral("logbook-tab-trips"));
    ASSERT_TRUE(waitUntil([&] { return page->state().tab() == 1; }));
    click(QStringLiteral("logbook-trip-smart"));
    ASSERT_TRUE(waitUntil([&] { return !destinations.opened.isEmpty(); }));
    // An own trip has to be offered, which rules out that the shared one is missing merely because
    // the list is empty.
    EXPECT_TRUE(destinations.offeredTrips.contains(QStringLiteral("Bonaire 2021")));
    EXPECT_FALSE(destinations.offeredTrips.contains(QStringLiteral("Komodo with Mara")));
    // The scripted answer is still false, so nothing reloads; this only lets open requests finish
    // before the window goes.
    ASSERT_TRUE(waitUntil(nothingInFlight));
}

TEST_F(LogbookToolbarTest, RowMenuButtonOffersItsKeyedEntries)
{
    // The page serves only as a parent for the button here, so an empty logbook will do.
    open(1200);
    QString chosen;
    const QList<LogbookMenuEntry> entries{
        {QStringLiteral("logbook-trip-edit-t1"), "edit", QStringLiteral("edit"), true},
        {QStringLiteral("logbook-trip-delete-t1"), "delete", QStringLiteral("delete"), true}};
    QAbstractButton *button = logbookOverflowMenu(
        entries, QStringLiteral("logbook-trip-more-t1"), [&](const QString &value) { chosen = value; }, page);
    // The button is in no layout, so it gets a position and is shown by hand before it can be
    // clicked.
    button->move(200, 300);
    button->show();
    EXPECT_EQ(button->toolTip(), QStringLiteral("More"));
    EXPECT_FALSE(button->accessibleName().isEmpty());
    clickOn(window.get(), centreOf(window.get(), button));
    // The menu opens some time after the click, so its existence is tested before its visibility.
    ASSERT_TRUE(waitUntil([&] { return logbookOverflowMenuOf(button) && logbookOverflowMenuOf(button)->isVisible(); }));
    QMenu *menu = logbookOverflowMenuOf(button);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->objectName(), QStringLiteral("logbook-trip-edit-t1"));
    EXPECT_EQ(menu->actions()[1]->text(), UiCopy::t("delete"));
    // Triggers the action directly; the callback has run by the time this returns, so the value
    // can be checked on the next step.
    menu->actions()[1]->trigger();
    EXPECT_EQ(chosen, QStringLiteral("delete"));
}
