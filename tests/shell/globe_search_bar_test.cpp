// The search palette as a diver uses it: the real bar in a window with its
// overlay layer, over real HTTP against the local server (with scripted
// answers where a test needs a particular one).

#include "l10n/ui_copy.h"
#include "map/globe_camera.h"
#include "map/globe_selection.h"
#include "shell/globe_search.h"
#include "shell/globe_search_bar.h"
#include "support/local_server.h"
#include "support/temp_settings.h"
#include "support/ui_test.h"
#include "theme/theme_controller.h"
#include "theme/velko_surfaces.h"
#include "widgets/overlay_host.h"

#include <boost/json.hpp>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every hit differs only by its label, and site_id is derived from it: "Reef" becomes "id-Reef".
// The fixed layer "own" puts the hits under the "# Own logbook" header. An empty list gives a
// valid answer with no items.
std::string siteAnswer(const QStringList &labels)
{
    boost::json::array items;
    for (const QString &label : labels) {
        items.push_back(boost::json::object{{"kind", "site"}, {"site_id", ("id-" + label).toStdString()},
            {"layer", "own"}, {"label", label.toStdString()}, {"lat", 28.5}, {"lon", 34.5}, {"country_code", "EG"}});
    }
    return boost::json::serialize(boost::json::object{{"items", items}});
}

} // namespace

// Each test starts signed in but without a window; openBar() builds the window, so a test can
// first change the language, theme or globe content. The two controllers belong to the fixture,
// not the window, so a test may drop the window and open another on the same state.
class GlobeSearchBarTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since the session and the bar need its server and api.
        LocalServerTest::SetUp();
        // Tests compare English headers and messages, so the language is bound again for each one;
        // the place test switches it to German.
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
    }

    void TearDown() override
    {
        // EXPECT rather than ASSERT: a failed wait must not skip the rest of the teardown.
        EXPECT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
        // The bar works with the api and server, so it has to go before the base takes those down.
        window.reset();
        QCoreApplication::processEvents();
        LocalServerTest::TearDown();
    }

    // Passing false hands the bar a null selection controller. ASSERT in a void helper like this
    // one ends only the helper; the calling test goes on with the failure recorded.
    void openBar(bool withSelection = true, ThemeController *theme = nullptr)
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        // The theme is on the window before the bar is created, so the bar is built inside it.
        if (theme)
            ThemeScope::install(window.get(), theme);
        host = new OverlayHost(window.get());
        // Something else holds the focus at first, so the palette opens only
        // when the test opens it.
        auto *other = new QPushButton(QStringLiteral("other"), window.get());
        other->setGeometry(10, 600, 100, 32);
        other->setFocus();
        // The bar shares the fixture's search controller, which is how search.open() can open the
        // palette without a click.
        bar = new GlobeSearchBar(*api, session, withSelection ? &selection : nullptr, &search, window.get());
        // The bar covers x 100 to 600 and y 20 to 64. The outside-click test counts on (800, 400)
        // lying clear of it.
        bar->setGeometry(100, 20, 500, 44);
        window->show();
        // Qt reports keyboard focus only in an active window, so the focus checks depend on this
        // wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Drops what was logged so far, so the request counts in the tests start from zero.
        server->clearLog();
    }

    // Returns as soon as the palette is open; its discover request may still be on its way. Use
    // openPalette() when the next request must be the test's own.
    void clickField()
    {
        clickOn(window.get(), centreOf(window.get(), bar->field()));
        ASSERT_TRUE(waitUntil([&] { return bar->isOpen(); }));
    }

    // Opens the palette and lets its discover load end, so a scripted
    // answer meets the request the test makes next.
    void openPalette()
    {
        clickField();
        // Not being busy is not enough, as that could also hold before the load starts; the logged
        // request shows that it did. The count runs from the last clearLog().
        ASSERT_TRUE(waitUntil([&] { return discoverRequests() >= 1 && !bar->busy(); }));
        ASSERT_TRUE(waitUntilNoRequestInFlight());
    }

    // Clicks an entry once the list is laid out.
    void clickRow(const QString &name)
    {
        // The name is the entry's object name as rows() lists it, for example
        // "search-hit-site-Reef".
        QWidget *row = window->findChild<QWidget *>(name);
        ASSERT_TRUE(row) << name.toStdString();
        // A row can exist before it has its final place, or be scrolled out of view. childAt()
        // returns the deepest widget, often a label inside the row, hence the ancestor check.
        ASSERT_TRUE(waitUntil([&] {
            const QWidget *under = window->childAt(centreOf(window.get(), row));
            return under && (under == row || row->isAncestorOf(under));
        }));
        clickOn(window.get(), centreOf(window.get(), row));
    }

    // Sends the keys straight to the field, whatever holds the focus, and adds to the text already
    // there.
    void type(const QString &text) { QTest::keyClicks(bar->field(), text); }
    // The pause after typing, before the search is sent.
    bool pausing() const { return bar->findChild<QTimer *>(QStringLiteral("search-debounce"))->isActive(); }
    // The first key replaces the selected text in one change, so the field never passes through an
    // empty query, which would load the discover content. An empty argument types nothing and
    // leaves the old text.
    void replaceText(const QString &text)
    {
        bar->field()->selectAll();
        type(text);
    }

    // Discover and typed searches share one path and differ in how the query starts:
    // "q&layers=..." has no text, "q=ab&layers=..." does. rfind with position 0 matches only at
    // the start.
    std::vector<localapi::LoggedRequest> typedSearches() const
    {
        std::vector<localapi::LoggedRequest> typed;
        for (const auto &request : server->requests("GET", "/globe/search")) {
            if (request.query.rfind("q&", 0) != 0)
                typed.push_back(request);
        }
        return typed;
    }
    // The counterpart of typedSearches(): counts the requests whose q has no value, since the last
    // clearLog().
    size_t discoverRequests() const
    {
        size_t count = 0;
        for (const auto &request : server->requests("GET", "/globe/search"))
            count += request.query.rfind("q&", 0) == 0;
        return count;
    }
    size_t directoryRequests() const { return server->requests("GET", "/operators/directory/search").size(); }

    // Null when the window holds no such widget, so callers test the pointer before its
    // visibility.
    QWidget *palette() const { return window->findChild<QWidget *>(QStringLiteral("search-palette")); }

    // The list as shown: "# header" and entry keys in order.
    QStringList rows() const
    {
        QStringList out;
        QWidget *list = window->findChild<QWidget *>(QStringLiteral("search-palette-list"));
        if (!list)
            return out;
        // findChildren() walks the tree depth first in child order, so a header comes out before
        // the rows created after it.
        for (QWidget *child : list->findChildren<QWidget *>()) {
            // Labels inside a row share the "search-hit-" prefix and are left out by name:
            // "search-hit-site-Reef" counts, its "search-hit-title" does not. The cast relies on
            // each section header being a QLabel.
            if (child->objectName() == u"search-section-header")
                out << QStringLiteral("# ") + static_cast<QLabel *>(child)->text();
            else if (child->objectName().startsWith(u"search-hit-") && child->objectName() != u"search-hit-title"
                && child->objectName() != u"search-hit-subtitle" && child->objectName() != u"search-hit-flag")
                out << child->objectName();
        }
        return out;
    }

    // A hidden label counts as no message, even if it still holds an earlier text.
    QString message() const
    {
        auto *label = window->findChild<QLabel *>(QStringLiteral("search-palette-message"));
        return label && label->isVisible() ? label->text() : QString();
    }

    // Declared first, so it is in place before the controllers are built and outlives them.
    TempSettings settings;
    Session session;
    // Both controllers stand above the window, so they are destroyed after the bar that points to
    // them.
    GlobeSelectionController selection;
    GlobeSearchController search;
    std::unique_ptr<QWidget> window;
    // The window owns the host and the bar as their parent. Both pointers are stale after
    // window.reset() until openBar() sets them again.
    OverlayHost *host = nullptr;
    GlobeSearchBar *bar = nullptr;
};

TEST_F(GlobeSearchBarTest, TypingSearchesOnceAfterThePauseAndBlanksActAsEmpty)
{
    openBar();
    clickField();
    ASSERT_TRUE(waitUntil([&] { return discoverRequests() == 1; })) << "an empty palette discovers";
    const std::string discover = server->requests("GET", "/globe/search").front().query;
    // Only the discover request carries a position; the typed query checked below has none.
    EXPECT_EQ(discover, "q&layers=own%2Cexternal%2Cother&limit=12&lat=52.3676&lon=4.9041");

    type(QStringLiteral("ab"));
    // Busy begins with the keystroke, not with the request: nothing has been sent yet at this
    // point.
    EXPECT_TRUE(bar->busy());
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("search-busy"))->isVisible());
    EXPECT_TRUE(pausing());
    EXPECT_TRUE(typedSearches().empty()) << "still within the pause";
    // Two keystrokes lead to exactly one request on each path, so "a" alone was never sent.
    ASSERT_TRUE(waitUntil([&] { return typedSearches().size() == 1 && directoryRequests() == 1; }));
    EXPECT_EQ(typedSearches().front().query, "q=ab&layers=own%2Cexternal%2Cother&limit=12");
    EXPECT_EQ(server->requests("GET", "/operators/directory/search").front().query, "q=ab");
    ASSERT_TRUE(waitUntil([&] { return !bar->busy(); }));

    server->clearLog();
    replaceText(QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return typedSearches().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !bar->busy(); }));
    // Zero directory requests means something only once nothing more is under way.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(directoryRequests(), 0u) << "one letter asks only the globe search";

    server->clearLog();
    replaceText(QStringLiteral("x"));
    // clear() empties the field at once, while the pause started by "x" is still running.
    bar->field()->clear();
    EXPECT_FALSE(pausing()) << "clearing drops the search still to come";
    ASSERT_TRUE(waitUntil([&] { return discoverRequests() == 1; })) << "the discover content is loaded again";
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(typedSearches().empty()) << "typed and cleared within the pause";
    EXPECT_EQ(discoverRequests(), 1u);

    server->clearLog();
    // The field is empty here, so the text goes from nothing to three blanks and the query stays
    // empty.
    type(QStringLiteral("   "));
    EXPECT_FALSE(pausing()) << "blanks are an empty query";
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(typedSearches().empty());
    EXPECT_FALSE(bar->busy());
}

TEST_F(GlobeSearchBarTest, OnlyTheNewestQueryShows)
{
    openBar();
    openPalette();
    // Scripted answers are used in order: the first search gets the slow "Old", the second the
    // quick "New". The discover load has to be over by now, or it would take the first one.
    server->script({.method = "GET",
        .path = "/globe/search",
        .status = 200,
        .body = siteAnswer({QStringLiteral("Old")}),
        .delay = std::chrono::milliseconds(700)});
    server->script(
        {.method = "GET", .path = "/globe/search", .status = 200, .body = siteAnswer({QStringLiteral("New")})});
    type(QStringLiteral("zq"));
    // The first search must really be sent before the text changes; within the pause, both texts
    // would end in a single request.
    ASSERT_TRUE(waitUntil([&] { return typedSearches().size() == 1; }));
    replaceText(QStringLiteral("zw"));
    ASSERT_TRUE(waitUntil([&] { return rows().contains(QStringLiteral("search-hit-site-New")); }));
    // The older query's slow answer arrives after the newer one's.
    ASSERT_TRUE(waitUntil([&] { return typedSearches().size() == 2; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // Comparing the whole list shows that the late "Old" was neither added nor put in place of
    // "New".
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("# Own logbook"), QStringLiteral("search-hit-site-New")}));
    EXPECT_FALSE(bar->busy());
}

TEST_F(GlobeSearchBarTest, ArrowsWrapEscapeKeepsTheQueryAndReopeningKeepsTheResults)
{
    openBar();
    openPalette();
    server->script({.method = "GET",
        .path = "/globe/search",
        .status = 200,
        .body = siteAnswer({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})});
    type(QStringLiteral("zz"));
    // One header and three rows make four.
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 4; })) << rows().join(u',').toStdString();
    // The arrows walk the strip and the list as one sequence: 0 to 2 are the tiles, 3 to 5 the
    // rows, so each site appears twice.
    ASSERT_EQ(bar->actionable().size(), 6) << "three strip tiles and three rows";
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("search-suggest-id-A")));

    EXPECT_EQ(bar->activeIndex(), 0);
    pressKey(window.get(), Qt::Key_Up);
    EXPECT_EQ(bar->activeIndex(), 5) << "up at the first goes to the last";
    pressKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(bar->activeIndex(), 0) << "down at the last goes to the first";
    pressKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(bar->activeIndex(), 1);

    pressKey(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isOpen());
    EXPECT_EQ(bar->field()->text(), QStringLiteral("zz"));
    EXPECT_FALSE(selection.hasSelection()) << "Escape only closed the palette";

    server->clearLog();
    // Opens through the controller, so the field must take the focus without being clicked.
    search.open();
    ASSERT_TRUE(bar->isOpen());
    EXPECT_TRUE(bar->field()->hasFocus());
    EXPECT_EQ(rows().size(), 4) << "the results are still there";
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // No request of either kind means the list was kept, not loaded again.
    EXPECT_EQ(discoverRequests(), 0u);
    EXPECT_TRUE(typedSearches().empty());
}

TEST_F(GlobeSearchBarTest, AClickOutsideClosesThePaletteAndTakesTheFocusFromTheField)
{
    openBar();
    openPalette();
    ASSERT_TRUE(bar->field()->hasFocus());
    // A click on the window below the palette, away from the field.
    clickOn(window.get(), QPoint(800, 400));
    ASSERT_TRUE(waitUntil([&] { return !bar->isOpen(); }));
    // Either outcome is fine: the palette may be gone or merely hidden.
    EXPECT_FALSE(palette() && palette()->isVisible());
    EXPECT_FALSE(holdsFocus(bar)) << "as the close button and Escape leave it";

    // Typing now reaches no field: no search runs unseen.
    server->clearLog();
    // Pressed on the window, not through type(), which would reach the field even without focus.
    pressKey(window.get(), Qt::Key_D);
    pressKey(window.get(), Qt::Key_A);
    EXPECT_TRUE(bar->field()->text().isEmpty());
    EXPECT_FALSE(bar->isOpen());

    // A click on the field opens it again.
    clickField();
    EXPECT_TRUE(bar->field()->hasFocus());
}

TEST_F(GlobeSearchBarTest, EnterDoesNothingWithoutAControllerOrEntries)
{
    openBar(false);
    clickField();
    type(QStringLiteral("dahab"));
    // Waits for the answer to be handled, so the empty list is the result and not just an early
    // look.
    ASSERT_TRUE(waitUntil([&] { return typedSearches().size() == 1 && !bar->busy(); }));
    EXPECT_TRUE(rows().isEmpty()) << "without a globe selection no hits show";
    EXPECT_TRUE(waitUntil([&] { return message() == u"No sites"; }));
    pressKey(window.get(), Qt::Key_Return);
    EXPECT_TRUE(bar->isOpen());
    EXPECT_TRUE(bar->recent().isEmpty());

    // The old bar goes before the new one is built. openBar() alone would replace the window only
    // after creating the next, with two windows alive for a moment.
    window.reset();
    openBar();
    openPalette();
    // A failed search ends like one without hits: same message, palette still open, nothing for
    // Enter to choose.
    server->script({.method = "GET", .path = "/globe/search", .status = 503, .body = "{}"});
    type(QStringLiteral("zz"));
    ASSERT_TRUE(waitUntil([&] { return typedSearches().size() == 1 && !bar->busy(); }));
    EXPECT_TRUE(waitUntil([&] { return message() == u"No sites"; })) << "a refused search";
    pressKey(window.get(), Qt::Key_Return);
    EXPECT_TRUE(bar->isOpen());
    EXPECT_FALSE(selection.hasSelection());
}

TEST_F(GlobeSearchBarTest, ChoosingASiteSelectsTheGlobesOwnMarkerAndRemembersIt)
{
    openBar();
    const QDateTime lastDive = QDateTime::fromString(QStringLiteral("2024-05-01T08:30:00Z"), Qt::ISODate);
    GlobeMarkerFields shown;
    shown.siteId = QStringLiteral("id-Reef");
    shown.layer = QStringLiteral("own");
    shown.label = QStringLiteral("Reef");
    shown.position = {28.5, 34.5};
    // The scripted answer has no last dive, so finding this time in the selection proves that the
    // marker came from the snapshot. The two are matched by the id "id-Reef".
    shown.lastDiveAt = lastDive;
    selection.setWorldSnapshot({shown}, {});
    openPalette();
    server->script(
        {.method = "GET", .path = "/globe/search", .status = 200, .body = siteAnswer({QStringLiteral("Reef")})});
    type(QStringLiteral("reef"));
    ASSERT_TRUE(waitUntil([&] { return rows().contains(QStringLiteral("search-hit-site-Reef")); }));
    clickRow(QStringLiteral("search-hit-site-Reef"));
    ASSERT_TRUE(waitUntil([&] { return selection.hasSelection(); }));
    const SiteSelection *site = selection.siteSelection();
    ASSERT_TRUE(site);
    EXPECT_EQ(site->siteId, QStringLiteral("id-Reef"));
    EXPECT_EQ(site->lastDive, lastDive) << "the globe's marker, not the search copy";
    EXPECT_EQ(selection.highlightedSiteId(), QStringLiteral("id-Reef"));
    ASSERT_TRUE(selection.pendingCamera());
    EXPECT_EQ(selection.pendingCamera()->globeZoom, 2.6);
    EXPECT_FALSE(bar->isOpen());
    EXPECT_TRUE(bar->field()->text().isEmpty()) << "a choice clears the query";
    ASSERT_EQ(bar->recent().size(), 1);
    EXPECT_EQ(bar->recent().front().label, QStringLiteral("Reef"));
    // The choice is also written to the settings, not only held by the bar.
    EXPECT_EQ(QSettings().value(QStringLiteral("globe_search_recent")).toStringList().size(), 1);

    // The next opening lists it first among the recent searches.
    clickField();
    ASSERT_TRUE(waitUntil([&] { return !rows().isEmpty(); }));
    // Only the first two entries are compared, as discover sections may follow.
    EXPECT_EQ(
        rows().mid(0, 2), (QStringList{QStringLiteral("# Recent searches"), QStringLiteral("search-hit-site-Reef")}));
}

TEST_F(GlobeSearchBarTest, ChoosingAPlaceSelectsARegionTitledInTheUiLanguage)
{
    UiCopy::bind(QStringLiteral("de"));
    openBar();
    // The label is the English "France", so the German title cannot have come from it. The box
    // reads west, south, east, north, with the given position at its centre: (-5.2 + 9.6) / 2 =
    // 2.2 and (41.3 + 51.1) / 2 = 46.2.
    const std::string france = R"({"items":[{"kind":"place","place_kind":"country","label":"France",)"
                               R"("country_code":"FR","lat":46.2,"lon":2.2,"bbox":"-5.2,41.3,9.6,51.1",)"
                               R"("site_count":12,"preview":[{"site_id":"p1","label":"P1","lat":43,"lon":6},)"
                               R"({"site_id":"p2","label":"P2","lat":43.1,"lon":6.1}]}]})";
    openPalette();
    server->script({.method = "GET", .path = "/globe/search", .status = 200, .body = france});
    type(QStringLiteral("fr"));
    ASSERT_TRUE(waitUntil([&] { return rows().contains(QStringLiteral("search-hit-place-France")); }));
    ASSERT_EQ(bar->actionable().size(), 3) << "two previews in the strip, then the place";
    // The previews have indexes 0 and 1, so two steps down from 0 reach the place at 2.
    pressKey(window.get(), Qt::Key_Down);
    pressKey(window.get(), Qt::Key_Down);
    pressKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return selection.hasSelection(); }));
    // get_if gives null when the selection holds another kind, so a site chosen by mistake fails
    // the next check.
    const auto *region = std::get_if<RegionSelection>(&*selection.selection());
    ASSERT_TRUE(region);
    EXPECT_EQ(region->label, QStringLiteral("Frankreich"));
    EXPECT_EQ(region->placeKind, QStringLiteral("country"));
    EXPECT_EQ(region->countryCode, QStringLiteral("FR"));
    // The count is the answer's own 12, not the number of previews, which is 2.
    EXPECT_EQ(region->siteCount, 12);
    EXPECT_EQ(region->bbox, QStringLiteral("-5.2,41.3,9.6,51.1"));
    ASSERT_EQ(region->previewMarkers.size(), 2);
    EXPECT_EQ(region->previewMarkers[1]->siteId, QStringLiteral("p2"));
    ASSERT_TRUE(selection.pendingCamera());
    // The expected camera comes from the same function the map code offers, so these checks cover
    // what is passed in; the fixed zoom of 7 below pins the result itself.
    const GlobeCameraTarget fitted
        = cameraForSearchHit(QStringLiteral("-5.2,41.3,9.6,51.1"), {46.2, 2.2}, QStringLiteral("country"));
    EXPECT_EQ(selection.pendingCamera()->globeZoom, fitted.globeZoom);
    EXPECT_EQ(selection.pendingCamera()->flatMapZoom, fitted.flatMapZoom);
    EXPECT_EQ(fitted.flatMapZoom, 7) << "France is close enough for the flat map";
}

TEST_F(GlobeSearchBarTest, DirectoryCentresComeFirstAndChooseACityWithoutBox)
{
    openBar();
    clickField();
    // No answer is scripted here: the hits come from the local server's own data.
    type(QStringLiteral("dahab"));
    ASSERT_TRUE(waitUntil([&] { return rows().contains(QStringLiteral("# Dive centres")); }))
        << rows().join(u',').toStdString();
    const QStringList shown = rows();
    const qsizetype centres = shown.indexOf(QStringLiteral("# Dive centres"));
    // value() gives an empty string past the end, so a header without entries fails the check
    // instead of reading out of range.
    EXPECT_TRUE(shown.value(centres + 1).startsWith(u"search-hit-operator-"));
    EXPECT_TRUE(shown.contains(QStringLiteral("# Own logbook")));
    EXPECT_TRUE(shown.contains(QStringLiteral("# Areas")));
    EXPECT_TRUE(shown.contains(QStringLiteral("# Buddy")));
    // The centre lies below the fold: the arrows bring it into view.
    const QList<GlobeSearchHit> walk = bar->actionable();
    const auto first
        = std::find_if(walk.begin(), walk.end(), [](const GlobeSearchHit &h) { return h.kind == u"operator"; });
    ASSERT_NE(first, walk.end());
    // The walk starts at index 0, so as many steps down as the centre's index land on it.
    for (qsizetype i = 0; i < first - walk.begin(); ++i)
        pressKey(window.get(), Qt::Key_Down);
    clickRow(shown.value(centres + 1));
    ASSERT_TRUE(waitUntil([&] { return selection.hasSelection(); }));
    const auto *region = std::get_if<RegionSelection>(&*selection.selection());
    ASSERT_TRUE(region);
    EXPECT_EQ(region->placeKind, QStringLiteral("city"));
    // A centre has no box, so the region is a city with neither box nor previews and the camera
    // zoom cannot come from an extent.
    EXPECT_FALSE(region->bbox);
    EXPECT_TRUE(region->previewMarkers.isEmpty());
    EXPECT_NEAR(selection.pendingCamera()->globeZoom, 1.460, 0.001);

    // Without the directory the other sections still show.
    server->exec("UPDATE users SET flags = '{\"operators_directory\":false}'");
    // The choice above closed the palette and cleared the query, so the same word is typed into an
    // empty field.
    clickField();
    type(QStringLiteral("dahab"));
    // Waiting for the end of the busy state makes sure the centres are absent and not merely late.
    ASSERT_TRUE(waitUntil([&] { return rows().contains(QStringLiteral("# Own logbook")) && !bar->busy(); }));
    EXPECT_FALSE(rows().contains(QStringLiteral("# Dive centres")));
}

TEST_F(GlobeSearchBarTest, TheDarkThemeInksTheFieldAndEveryRowOnTheWindow)
{
    QTemporaryDir dir;
    // The theme keeps its mode in a file of its own, apart from the settings the bar uses.
    QSettings prefs(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    ThemeController theme(prefs);
    // Without a transition no colour is caught halfway between two themes.
    theme.setTransitionDuration(0);
    theme.setMode(ThemeMode::Dark);
    openBar(true, &theme);
    openPalette();
    server->script(
        {.method = "GET", .path = "/globe/search", .status = 200, .body = siteAnswer({QStringLiteral("Reef")})});
    type(QStringLiteral("zq"));
    ASSERT_TRUE(waitUntil([&] { return rows().contains(QStringLiteral("search-hit-site-Reef")); }));

    // Rows are built before the panel reaches the window; they must still
    // read in the dark theme's ink, not the light one's.
    const VelkoSurfaces dark = VelkoSurfaces::dark();
    // Takes the first label of that name, looked up afresh on each call, so it still works if rows
    // are rebuilt. A missing label gives an invalid colour, which matches no ink.
    const auto inkOf = [&](const char *key) {
        auto *label = window->findChild<QLabel *>(QString::fromLatin1(key));
        return label ? label->palette().color(QPalette::WindowText) : QColor();
    };
    EXPECT_EQ(inkOf("search-hit-title"), dark.ink);
    EXPECT_EQ(inkOf("search-hit-subtitle"), dark.mutedInk);
    EXPECT_EQ(inkOf("search-section-header"), dark.mutedInk);
    // The field gets its ink through its style sheet, where the colour is written with its alpha
    // as #AARRGGBB, so it is searched for as text.
    EXPECT_TRUE(bar->field()->styleSheet().contains(dark.ink.name(QColor::HexArgb)));

    theme.setMode(ThemeMode::Light);
    // Switching with the palette open must recolour the rows already shown; no new search is made
    // for it.
    ASSERT_TRUE(waitUntil([&] { return inkOf("search-hit-title") == VelkoSurfaces::light().ink; }));
}
