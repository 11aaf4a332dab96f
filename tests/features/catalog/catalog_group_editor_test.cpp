// The trip and category forms in the editor sheet, driven through the window
// against the local server: the days kept in order, what a save sends, a
// blank name and a refused save.

#include "api/catalog_group_calls.h"
#include "api/related_record_calls.h"
#include "data/format.h"
#include "features/catalog/catalog_group_editor.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <boost/json.hpp>

#include <gtest/gtest.h>

namespace {

// Opens the trip and category forms in a real window, works them by mouse and keyboard, and
// compares what reaches the local server with what the form should send. openTrip and openCategory
// start the sheet's coroutine in task, and its answer lands in result once the sheet closes.
// Between the two, a test finds widgets by object name, presses and types on them, and reads the
// days from the page itself. Tests wait for result, or for the network to go quiet, before they
// read the request log, since a save is sent asynchronously.
class CatalogGroupEditorTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        // The base fixture supplies the server and api used below, so its SetUp runs before
        // anything else here.
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        host = showOverlayWindow(window, {1000, 800});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // window without a host.
        ASSERT_TRUE(host);
        // The log starts empty after sign-in, so the tests can count the editor's own requests.
        server->clearLog();
    }

    void TearDown() override
    {
        // The window goes first because an open sheet was given the api by reference, and the base
        // fixture is torn down next.
        closeOverlayWindow(window);
        LocalServerTest::TearDown();
    }

    // With no group this opens the form for a new trip, with one the form for editing it. The call
    // returns while the sheet is still open; its answer comes later through result.
    CatalogGroupEditor *openTrip(std::optional<CatalogGroup> existing = std::nullopt)
    {
        // An answer left from an earlier sheet would satisfy the next wait for result at once, so
        // it is cleared before the new task starts.
        result.reset();
        task.emplace(collectInto(showTripEditorPage(window.get(), *api, session, existing), &result));
        return waitForEditor();
    }

    CatalogGroupEditor *openCategory(std::optional<CatalogGroup> existing = std::nullopt)
    {
        result.reset();
        task.emplace(collectInto(showCategoryEditorPage(window.get(), *api, session, existing), &result));
        return waitForEditor();
    }

    CatalogGroupEditor *waitForEditor()
    {
        // The wait's own outcome is dropped. After a time-out the caller gets null, or a page that
        // exists but is not visible yet.
        CatalogGroupEditor *page = nullptr;
        waitUntil([&] { return (page = window->findChild<CatalogGroupEditor *>()) && page->isVisible(); });
        return page;
    }

    // Searches the whole tree below the window by object name. It returns null both when no widget
    // has the name and when the one that has it is not a T.
    template <typename T = QWidget> T *find(const QString &key) { return window->findChild<T *>(key); }

    void press(QWidget *widget)
    {
        // A failed ASSERT leaves only this helper; the calling test carries on and reports its own
        // failures after it.
        ASSERT_TRUE(widget);
        ASSERT_TRUE(waitUntil([widget] { return widget->isVisible() && widget->isEnabled(); }));
        // Scrolling comes before the centre is worked out, because the click is aimed at a
        // position in the window and scrolling moves the widget.
        bringIntoView(widget);
        clickOn(window.get(), centreOf(window.get(), widget));
    }

    void typeName(const QString &prefix, const QString &text)
    {
        auto *name = find<QLineEdit>(prefix + QStringLiteral("-name"));
        ASSERT_TRUE(name);
        name->setFocus();
        // Selecting the old text makes the typed keys replace it: "Egypt" typed over three blanks
        // leaves "Egypt", not the blanks followed by it.
        name->selectAll();
        QTest::keyClicks(name, text);
    }

    // Picks day through the tile's date picker, as a person does.
    void pickDay(const QString &tileKey, QDate day)
    {
        press(find(tileKey));
        QCalendarWidget *calendar = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            calendar = find<QCalendarWidget>(QStringLiteral("date-picker-calendar"));
            return calendar && calendar->isVisible();
        }));
        // The day is set on the calendar directly, so no paging through months is needed; the form
        // learns of it only through the OK button.
        calendar->setSelectedDate(day);
        press(find(QStringLiteral("picker-ok")));
        // The picker has to be gone before the next one opens, or a search by name could still
        // find the old calendar.
        ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("date-picker")); }));
    }

    std::vector<localapi::LoggedRequest> sent(const char *method, const std::string &path) const
    {
        return server->requests(method, path);
    }

    Session session;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::optional<bool> result;
    // Members are destroyed in reverse order, so the task goes before the result it writes to and
    // the window it was given.
    std::optional<QCoro::Task<void>> task;
};

TEST_F(CatalogGroupEditorTest, TheDaysStayInOrder)
{
    CatalogGroupEditor *page = openTrip();
    ASSERT_TRUE(page);
    EXPECT_TRUE(find(QStringLiteral("new-trip-page")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("trip-editor-title"))->text(), QStringLiteral("New trip"));
    // A day that has not been picked reads as a dash on its tile.
    EXPECT_EQ(find<CatalogDateTile>(QStringLiteral("trip-editor-start"))->dayText(), QStringLiteral("—"));

    // The end is picked first, as 10 March, and a start of 12 March then lies after it. The day
    // picked last wins, so the end moves up to the 12th.
    pickDay(QStringLiteral("trip-editor-end"), QDate(2026, 3, 10));
    pickDay(QStringLiteral("trip-editor-start"), QDate(2026, 3, 12));
    EXPECT_EQ(page->startDay(), QDate(2026, 3, 12));
    EXPECT_EQ(page->endDay(), QDate(2026, 3, 12));

    // The other direction: a start of the 10th is fine with the end on the 12th, but an end of the
    // 8th lies before it and pulls the start down to the 8th.
    pickDay(QStringLiteral("trip-editor-start"), QDate(2026, 3, 10));
    pickDay(QStringLiteral("trip-editor-end"), QDate(2026, 3, 8));
    EXPECT_EQ(page->startDay(), QDate(2026, 3, 8));
    EXPECT_EQ(page->endDay(), QDate(2026, 3, 8));
    EXPECT_EQ(find<CatalogDateTile>(QStringLiteral("trip-editor-end"))->dayText(), formatDate(QDate(2026, 3, 8)));

    // Dismissing the picker keeps the day.
    press(find(QStringLiteral("trip-editor-start")));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("picker-cancel")) != nullptr; }));
    press(find(QStringLiteral("picker-cancel")));
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("date-picker")); }));
    EXPECT_EQ(page->startDay(), QDate(2026, 3, 8));
}

TEST_F(CatalogGroupEditorTest, ANewTripWithOnlyANameSendsTheDefaultsAndNoDays)
{
    openTrip();
    // The lower-case b and the two trailing blanks are there to be changed: the server must
    // receive "Bonaire 2026".
    typeName(QStringLiteral("trip-editor"), QStringLiteral("bonaire 2026  "));
    press(find(QStringLiteral("trip-editor-save")));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    const auto posts = sent("POST", "/trips");
    ASSERT_EQ(posts.size(), 1u);
    const boost::json::object body = jsonBodyOf(posts[0]);
    // Whole objects are compared, so an extra key would fail. A new trip therefore leaves
    // started_on and ended_on out altogether, while an edited one sends them as null.
    EXPECT_EQ(body,
        (boost::json::object{{"name", "Bonaire 2026"}, {"locked", false}, {"printable", true}, {"displayed", true},
            {"calc_stats", true}}));
}

TEST_F(CatalogGroupEditorTest, EditingATripWithoutDaysSendsNullDays)
{
    // The trip is created through the api, without the form. That request is logged too, hence the
    // cleared log before the sheet opens.
    const CatalogGroup stored = run(createCatalogGroup(*api, *session.accessToken, QStringLiteral("trip"),
        QStringLiteral("Egypt 2023"), NewCatalogGroup{.locked = true}));
    server->clearLog();
    openTrip(stored);
    EXPECT_TRUE(find(QStringLiteral("edit-trip-page")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("trip-editor-title"))->text(), QStringLiteral("Edit trip"));
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("trip-editor-locked"))->isChecked());
    // Printable starts out true, so one press turns it off; name and locked stay as stored and
    // must still be in the body.
    press(find(QStringLiteral("trip-editor-printable")));
    press(find(QStringLiteral("trip-editor-save")));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    const auto patches = sent("PATCH", "/trips/" + stored.id.toStdString());
    ASSERT_EQ(patches.size(), 1u);
    const boost::json::object body = jsonBodyOf(patches[0]);
    EXPECT_EQ(body.at("name").as_string(), "Egypt 2023");
    EXPECT_EQ(body.at("locked").as_bool(), true);
    EXPECT_EQ(body.at("printable").as_bool(), false);
    // at() throws on a missing key, so these lines check that the keys are present as well as
    // null.
    EXPECT_TRUE(body.at("started_on").is_null());
    EXPECT_TRUE(body.at("ended_on").is_null());
}

TEST_F(CatalogGroupEditorTest, ABlankNameOrARefusedSaveKeepsTheSheetOpen)
{
    openTrip();
    typeName(QStringLiteral("trip-editor"), QStringLiteral("   "));
    press(find(QStringLiteral("trip-editor-save")));
    auto *error = find<QLabel>(QStringLiteral("trip-editor-error"));
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("Enter a name."));
    // An empty log proves something only once no request is still on its way.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_TRUE(sent("POST", "/trips").empty());

    server->script({.method = "POST", .path = "/trips", .status = 500, .body = R"({"detail":"down"})"});
    typeName(QStringLiteral("trip-editor"), QStringLiteral("Egypt"));
    press(find(QStringLiteral("trip-editor-save")));
    // The label may still show the message about the name, so the wait is for the new text and not
    // just for visibility.
    ASSERT_TRUE(
        waitUntil([&] { return error->isVisible() && error->text() == QStringLiteral("Trip could not be saved"); }));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("trip-editor-save"))->isEnabled());
    EXPECT_FALSE(result.has_value());
    // One request in all: the attempt with the blank name never reached the server.
    EXPECT_EQ(sent("POST", "/trips").size(), 1u);

    // Closing discards it with false.
    press(find(QStringLiteral("trip-editor-close")));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

TEST_F(CatalogGroupEditorTest, CategorySubtitlesNameACategorieAndVisibleTravelsAlone)
{
    const CatalogGroup stored = run(createCatalogGroup(*api, *session.accessToken, QStringLiteral("category"),
        QStringLiteral("Night dives"), NewCatalogGroup{.locked = true, .printable = false}));
    server->clearLog();
    openCategory(stored);
    EXPECT_TRUE(find(QStringLiteral("edit-category-page")));
    EXPECT_TRUE(find(QStringLiteral("category-editor-page")));
    // The expected subtitle is matched letter for letter, including the spelling "categorie" that
    // the form passes into it.
    EXPECT_EQ(find<QLabel>(QStringLiteral("category-editor-locked-subtitle"))->text(),
        QStringLiteral("Dives in this categorie can no longer be edited or deleted."));
    EXPECT_EQ(find<QCheckBox>(QStringLiteral("category-editor-displayed"))->text(),
        QStringLiteral("Make this category visible"));
    // The label is handed in as an argument, so a translation that lacks its placeholder would
    // lose the word and fail here, with the language named in the message.
    for (std::string_view language : UiCopy::languages)
        EXPECT_TRUE(UiCopy::translate(language, "catInStats", {{"label", QStringLiteral("categorie")}})
                        .contains(QStringLiteral("categorie")))
            << language;

    // Only this box is changed. The save still carries the other switches, with locked and
    // printable as they were stored.
    press(find(QStringLiteral("category-editor-displayed")));
    press(find(QStringLiteral("category-editor-save")));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    const auto patches = sent("PATCH", "/categories/" + stored.id.toStdString());
    ASSERT_EQ(patches.size(), 1u);
    const boost::json::object body = jsonBodyOf(patches[0]);
    EXPECT_EQ(body.at("name").as_string(), "Night dives");
    EXPECT_EQ(body.at("displayed").as_bool(), false);
    EXPECT_EQ(body.at("locked").as_bool(), true);
    EXPECT_EQ(body.at("printable").as_bool(), false);
    EXPECT_EQ(body.at("calc_stats").as_bool(), true);
    // A category has no days, so the key is absent here, where an edited trip would send null.
    EXPECT_FALSE(body.contains("started_on"));
}

TEST_F(CatalogGroupEditorTest, ANewCategorySendsTheDefaults)
{
    openCategory();
    EXPECT_EQ(find<QLabel>(QStringLiteral("category-editor-title"))->text(), QStringLiteral("New category"));
    typeName(QStringLiteral("category-editor"), QStringLiteral("Wrecks"));
    press(find(QStringLiteral("category-editor-save")));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    const auto posts = sent("POST", "/categories");
    ASSERT_EQ(posts.size(), 1u);
    // The defaults equal those of a new trip: unlocked, and printable, displayed and counted in
    // the statistics.
    EXPECT_EQ(jsonBodyOf(posts[0]),
        (boost::json::object{
            {"name", "Wrecks"}, {"locked", false}, {"printable", true}, {"displayed", true}, {"calc_stats", true}}));
}

} // namespace
