// The dive editor's page in the real window against the local server, in
// both themes: the wide and narrow layouts with the media stage, the header's
// story card, heart and copy icons, picking the start with the keyboard, and
// the marks of temperatures filled from weather data.

#include "features/dive_edit/new_dive_page.h"

#include "api/http_api.h"
#include "app_destinations.h"
#include "features/dive_edit/dive_media_pane.h"
#include "features/dive_edit/state/dive_editor_layout.h"
#include "features/screen_waits.h"
#include "widgets/date_time_picker.h"
#include "widgets/editor_window_test.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QScrollArea>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Opens the editor page in the application window and checks what it shows and what it asks of the
// server. Each test calls open(), which starts the page as a task and waits until its loading is
// over, then works through clicks and keys or writes to the page's state directly. closeEditor()
// ends the page and waits for its result in `saved`; it has to run before the next open(), because
// both use the same `saved` and `opened`. Hearts reported by the page gather in `hearts` over the
// whole test.
class DiveEditorPageTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    // Stores a dive for the tests that open an existing one: 2400 s, so 40 minutes, to 14 m. The
    // start is written as local time and converted to UTC. The function returns once createDive
    // has answered and does not itself wait for the server to receive the POST.
    DiveListItem makeDive()
    {
        DiveDraft draft;
        draft.startedAt = QDateTime(QDate(2031, 5, 1), QTime(9, 30)).toUTC();
        draft.durationS = 2400;
        draft.maxDepthM = 14.0;
        return run(api->createDive(token, draft));
    }

    // The arguments choose the mode: no dive gives a new one, a dive gives the edit page, and a
    // dive with readOnly gives the view page. Returns null if the page did not finish loading in
    // time, so callers assert on the pointer before using it.
    NewDivePage *open(std::optional<DiveListItem> dive, bool readOnly = false)
    {
        NewDiveOptions options;
        if (dive) {
            options.existingDiveId = dive->id;
            options.seed = dive;
        }
        options.readOnly = readOnly;
        options.onHeart = [this](DiveHeart heart) { hearts.push_back(heart); };
        // The task is held in the fixture because the page outlives this call; its result lands in
        // `saved` when the page ends.
        opened.emplace(collectInto(showNewDivePage(*api, window.get(), window->session(), options), &saved));
        const QString key = readOnly ? QStringLiteral("view-dive-page")
            : dive                   ? QStringLiteral("edit-dive-page")
                                     : QStringLiteral("new-dive-page");
        NewDivePage *editor = nullptr;
        // The page appears only once the event loop has run, so each pass looks it up again. Being
        // there is not enough: the form, the preview and the lists must all have loaded, or later
        // answers could still alter fields under the test.
        const bool ok = waitUntil([&] {
            editor = shown<NewDivePage>(key);
            return editor && !editor->state().hydrating && editor->state().previewLoaded
                && !editor->state().listsLoading;
        });
        // An EXPECT rather than an ASSERT, since a fatal assertion cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(ok);
        // The account's default level arrives with the profile.
        EXPECT_TRUE(waitUntil(nothingInFlight));
        return ok ? editor : nullptr;
    }

    // Goes through clickInScroll for targets that may lie outside the visible part of the form. A
    // failing ASSERT here leaves only this helper; the calling test runs on.
    void press(const QString &key)
    {
        QWidget *target = shown(key);
        ASSERT_TRUE(target) << key.toStdString();
        clickInScroll(target);
    }

    void closeEditor()
    {
        // Any result counts, saved or not; only the page's end matters. Without the reset, the
        // next closeEditor() would find this old value and return before its own page had closed.
        click(shown(QStringLiteral("new-dive-close")));
        ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
        saved.reset();
    }

    void resizeTo(int width)
    {
        window->resize(width, 800);
        // The window system hands the new size over from the event loop; the
        // sheet and the page lay themselves out on the passes after it.
        ASSERT_TRUE(waitUntil([&] { return window->width() == width; }));
        settleQueued();
    }

    std::optional<bool> saved;
    std::optional<QCoro::Task<void>> opened;
    // Filled only through onHeart and never cleared within a test, so an empty list shows that the
    // opener was told nothing.
    std::vector<DiveHeart> hearts;
};

// The widths 1100 and 1099 sit on either side of the layout's limit. With a new and an existing
// dive at each width and three levels in each editor, the rows are checked in twelve combinations.
TEST_P(DiveEditorPageTest, WideFrom1100PutsTheStageBesideTheFormAndNarrowShowsTheFormAlone)
{
    // The rows are sorted by the lowest level that shows them: `always` from basic, `extras` from
    // advanced, `professional` at explorer alone.
    const QStringList always = {QStringLiteral("dive-group"), QStringLiteral("dive-when"), QStringLiteral("dive-depth"),
        QStringLiteral("dive-privacy-group")};
    const QStringList extras = {QStringLiteral("dive-stop"), QStringLiteral("dive-notes-group"),
        QStringLiteral("dive-conditions-group"), QStringLiteral("dive-equipment-group")};
    const QStringList professional = {QStringLiteral("dive-mean-depth"), QStringLiteral("dive-tissue")};
    const DiveListItem dive = makeDive();
    for (const int width : {1100, 1099}) {
        resizeTo(width);
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 px, %2").arg(width).arg(existing ? "existing" : "new").toStdString());
            NewDivePage *editor = open(existing ? std::optional(dive) : std::nullopt);
            ASSERT_TRUE(editor);
            const bool wide = width >= 1100;
            EXPECT_EQ(editor->isWide(), wide);
            EXPECT_EQ(bool(shown(QStringLiteral("dive-media-stage"))), wide);
            if (wide) {
                // The pane gets its column of the body's width; the form the rest.
                auto *pane = shown<DiveMediaPane>(QStringLiteral("dive-media-pane"));
                ASSERT_TRUE(pane);
                const double bodyWidth = shown(QStringLiteral("dive-editor-body"))->width();
                // The pane's column of the body's width, less what the form's rows need at least.
                EXPECT_LE(pane->width(), int(std::lround(diveEditorWideColumns(bodyWidth).second)));
                // The lower bound keeps the check above from passing on a pane that has collapsed
                // to almost nothing.
                EXPECT_GT(pane->width(), 200);
                EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-stage-empty"))->accessibleName(),
                    QStringLiteral("No photo yet"));
                const QRectF box = pane->stage()->box();
                // The stage keeps 16:9 whatever the pane's size: a box of 640 by 360 gives 1.778.
                // The tolerance leaves room for rounding to pixels.
                EXPECT_NEAR(box.width() / box.height(), 16.0 / 9.0, 0.01);
                auto *scroll = shown<QScrollArea>(QStringLiteral("dive-form-scroll"));
                // geometry() is relative to the parent widget, so this compares positions within
                // the body. QRect's right() is the last column inside the pane, so a form starting
                // directly after it passes.
                EXPECT_GE(scroll->geometry().left(), pane->geometry().right());
            }
            for (const char *level : {"dive-level-basic", "dive-level-advanced", "dive-level-explorer"}) {
                SCOPED_TRACE(level);
                click(shown(QString::fromLatin1(level)));
                // The QByteArray makes this a comparison of text; two plain char pointers would be
                // compared by address.
                const bool hasExtras = QByteArray(level) != "dive-level-basic";
                const bool isPro = QByteArray(level) == "dive-level-explorer";
                for (const QString &key : always)
                    EXPECT_TRUE(shown(key)) << key.toStdString();
                for (const QString &key : extras)
                    EXPECT_EQ(bool(shown(key)), hasExtras) << key.toStdString();
                for (const QString &key : professional)
                    EXPECT_EQ(bool(shown(key)), isPro) << key.toStdString();
                // The form fits its column: nothing of it hides to the right.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                auto *scroll = shown<QScrollArea>(QStringLiteral("dive-form-scroll"));
                QWidget *groups = shown(QStringLiteral("dive-form-groups"));
                // The right edge of the groups is mapped into the viewport, with one pixel of
                // slack: in a viewport 500 wide, an edge at 501 passes and one at 502 fails.
                EXPECT_LE(
                    groups->mapTo(scroll->viewport(), QPoint(groups->width(), 0)).x(), scroll->viewport()->width() + 1);
            }
            // Taken after the level loop, so the picture shows the explorer level, the fullest
            // form.
            if (!existing)
                saveShot(QStringLiteral("dive-editor-%1").arg(wide ? "wide" : "narrow"));
            closeEditor();
        }
    }

    // Resizing the window switches the layout of an open editor.
    NewDivePage *editor = open(std::nullopt);
    // The loop left the window at 1099, so this editor starts out narrow. The same pointer is used
    // through both resizes, which shows that the open page changes its layout without being opened
    // again.
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isWide());
    resizeTo(1400);
    EXPECT_TRUE(editor->isWide());
    EXPECT_TRUE(shown(QStringLiteral("dive-media-stage")));
    resizeTo(1000);
    EXPECT_FALSE(editor->isWide());
    EXPECT_FALSE(shown(QStringLiteral("dive-media-stage")));
    closeEditor();
}

// A new dive has neither button, an edited one has the story card alone, and a viewed one has
// both.
TEST_P(DiveEditorPageTest, HeaderOffersTheStoryCardAndInViewModeTheHeart)
{
    DiveListItem dive = makeDive();
    NewDivePage *editor = open(std::nullopt);
    ASSERT_TRUE(editor);
    EXPECT_FALSE(shown(QStringLiteral("dive-story-card")));
    EXPECT_FALSE(shown(QStringLiteral("view-dive-heart")));
    closeEditor();

    editor = open(dive);
    ASSERT_TRUE(editor);
    EXPECT_FALSE(shown(QStringLiteral("view-dive-heart")));
    click(shown(QStringLiteral("dive-story-card")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-story-card")) != nullptr; }));
    click(shown(QStringLiteral("placeholder-close")));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("placeholder-story-card")); }));
    closeEditor();

    // With a count of zero the tooltip is the bare word "Heart" instead of a number.
    dive.heartCount = 0;
    NewDivePage *viewer = open(dive, true);
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(shown(QStringLiteral("dive-story-card")));
    auto *heart = shown<QToolButton>(QStringLiteral("view-dive-heart"));
    ASSERT_TRUE(heart);
    EXPECT_EQ(heart->toolTip(), QStringLiteral("Heart"));
    closeEditor();

    // A failing heart shows the new count while it runs, then the old one and a message.
    for (const char *email : {"ana@example.test", "ben@example.test", "cas@example.test"}) {
        const std::string user = server->createUser(email, "a long enough password");
        server->exec(
            "INSERT INTO dive_hearts(dive_id, user_id) VALUES('" + dive.id.toStdString() + "', '" + user + "')");
    }
    viewer = open(dive, true);
    ASSERT_TRUE(viewer);
    // The count is the dive's own, as the server answers it.
    ASSERT_TRUE(waitUntil([&] { return viewer->state().heartCount == 3; }));
    heart = shown<QToolButton>(QStringLiteral("view-dive-heart"));
    EXPECT_EQ(heart->toolTip(), QStringLiteral("3 hearts"));
    const std::string path = "/dives/" + dive.id.toStdString() + "/heart";
    server->script({.method = "PUT", .path = path, .status = 500, .delay = std::chrono::milliseconds(400)});
    click(heart);
    // Read directly after the click, with no wait: the page counts 3 + 1 = 4 before the server
    // answers. The scripted delay of 400 ms keeps the failure from arriving before these two
    // checks.
    EXPECT_EQ(heart->toolTip(), QStringLiteral("4 hearts"));
    EXPECT_TRUE(viewer->state().hearted);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-heart-failed")) != nullptr; }));
    EXPECT_EQ(heart->toolTip(), QStringLiteral("3 hearts"));
    EXPECT_FALSE(viewer->state().hearted);
    // A heart that failed must not reach the opener, whose list would otherwise show a count the
    // server does not hold.
    EXPECT_TRUE(hearts.empty());

    // A stored heart takes the server's values and tells the opener.
    server->script({.method = "PUT", .path = path, .status = 200, .body = R"({"heart_count":7,"hearted":true})"});
    click(heart);
    ASSERT_TRUE(waitUntil([&] { return !hearts.empty(); }));
    // Seven is neither the old 3 nor the 4 the page would reach by counting itself, so it can only
    // come from the answer.
    EXPECT_EQ(hearts.front(), (DiveHeart{7, true}));
    EXPECT_EQ(heart->toolTip(), QStringLiteral("7 hearts"));
    saveShot(QStringLiteral("dive-editor-view-heart"));
    closeEditor();
}

TEST_P(DiveEditorPageTest, CopyPreviousIconShowsOnlyWithAPreviousDiveAndCopiesIt)
{
    NewDivePage *editor = open(std::nullopt);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    // The preview is emptied by hand so that the result does not depend on dives already in the
    // logbook. Fields written directly reach the widgets only after notify(), hence the call after
    // each change.
    s.preview = {};
    s.notify();
    EXPECT_FALSE(shown(QStringLiteral("dive-copy-previous-icon")));
    // One remembered value, here the depth, is enough for the icon to appear. Copying writes it
    // with one decimal, as "21.0".
    s.preview.lastMaxDepthM = 21.0;
    s.notify();
    auto *icon = shown<QToolButton>(QStringLiteral("dive-copy-previous-icon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Copy previous dive"));
    click(icon);
    EXPECT_EQ(s.depth.text(), QStringLiteral("21.0"));
    s.saving = true;
    s.notify();
    EXPECT_FALSE(icon->isEnabled());
    s.saving = false;
    s.notify();
    closeEditor();
}

TEST_P(DiveEditorPageTest, PickingTheStartWithTheKeyboardKeepsTheHourWithoutATime)
{
    NewDivePage *editor = open(std::nullopt);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    s.startedAt = QDateTime(QDate(2024, 3, 10), QTime(14, 25));
    // The weather look-up further down needs a position; setting it in the state spares the test
    // from choosing a site.
    s.siteLat = 12.15;
    s.siteLon = -68.28;
    s.notify();

    // A day back with the arrow, Enter; the time picker dismissed keeps 14:25.
    server->clearLog();
    press(QStringLiteral("dive-when"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("date-picker")) != nullptr; }));
    auto *calendar = shown<QCalendarWidget>(QStringLiteral("date-picker-calendar"));
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), QDate(1990, 1, 1));
    // The latest day on offer is that of the moment 24 hours from now, so tomorrow can still be
    // picked.
    EXPECT_EQ(calendar->maximumDate(), QDateTime::currentDateTime().addSecs(24 * 3600).date());
    saveShot(QStringLiteral("dive-date-picker"));
    // Keys sent to the window go to whatever holds the focus, so the calendar must have it before
    // the arrow is pressed.
    ASSERT_TRUE(waitUntil([&] { return holdsFocus(calendar); }));
    pressKey(window.get(), Qt::Key_Left);
    pressKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("time-picker")) != nullptr; }));
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return s.startedAt.date() == QDate(2024, 3, 9); }));
    EXPECT_EQ(s.startedAt.time(), QTime(14, 25));
    ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", "/dives/preview").empty(); }));
    // The log was cleared before the picker opened, so the first preview request in it must
    // already carry the new day.
    EXPECT_NE(server->requests("GET", "/dives/preview").front().query.find("started_at=2024-03-09"), std::string::npos);
    // The suggested temperature is the new day's.
    ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", "/meteo/air-temp").empty(); }));
    EXPECT_NE(server->requests("GET", "/meteo/air-temp").back().query.find("2024-03-09"), std::string::npos);

    // With a time: the hour one up with the arrow, Enter.
    press(QStringLiteral("dive-when"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("date-picker")) != nullptr; }));
    // Enter without an arrow accepts the day already selected, 9 March, and moves on to the time.
    pressKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("time-picker")) != nullptr; }));
    auto *time = shown<QTimeEdit>(QStringLiteral("time-picker-edit"));
    ASSERT_TRUE(time);
    EXPECT_EQ(time->time(), QTime(14, 25));
    ASSERT_TRUE(waitUntil([&] { return holdsFocus(time); }));
    saveShot(QStringLiteral("dive-time-picker"));
    // The arrow steps the hour section and leaves the minutes alone: 14:25 becomes 15:25.
    pressKey(window.get(), Qt::Key_Up);
    pressKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return s.startedAt.time() == QTime(15, 25); }));
    EXPECT_EQ(s.startedAt.date(), QDate(2024, 3, 9));

    // Dismissing the date changes nothing.
    press(QStringLiteral("dive-when"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("date-picker")) != nullptr; }));
    click(shown(QStringLiteral("picker-cancel")));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("date-picker")); }));
    // Cancelling the date ends the whole sequence; the time picker must not follow, as it does
    // after Enter.
    EXPECT_FALSE(shown(QStringLiteral("time-picker")));
    EXPECT_EQ(s.startedAt, QDateTime(QDate(2024, 3, 9), QTime(15, 25)));
    closeEditor();
}

TEST_P(DiveEditorPageTest, TypingRemovesTheWeatherMarkTheEditorsOwnWriteKeepsIt)
{
    NewDivePage *editor = open(std::nullopt);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    // The air and surface fields are not part of the basic level, so their marks could not show
    // there.
    click(shown(QStringLiteral("dive-level-advanced")));
    EXPECT_FALSE(shown(QStringLiteral("dive-air-meteo")));

    // Without a source the tooltip falls back to the general sentence; a named source such as
    // "Buoy 12" takes its place.
    s.suggestAir(24.5, std::nullopt);
    s.suggestSurface(22.0, QStringLiteral("Buoy 12"));
    auto *airMark = shown<QToolButton>(QStringLiteral("dive-air-meteo"));
    ASSERT_TRUE(airMark);
    EXPECT_EQ(airMark->toolTip(), QStringLiteral("Filled from historical weather data"));
    EXPECT_EQ(shown<QToolButton>(QStringLiteral("dive-surface-meteo"))->toolTip(), QStringLiteral("Buoy 12"));
    EXPECT_EQ(s.air.text(), QStringLiteral("24.5"));

    // The editor writes again: the mark stays.
    s.suggestAir(25.0, QStringLiteral("Station"));
    ASSERT_TRUE(shown(QStringLiteral("dive-air-meteo")));
    EXPECT_EQ(shown<QToolButton>(QStringLiteral("dive-air-meteo"))->toolTip(), QStringLiteral("Station"));
    saveShot(QStringLiteral("dive-editor-meteo"));

    // The diver types: the air mark goes, the surface one stays.
    press(QStringLiteral("dive-air"));
    // Real key events are sent to the focused field, since the mark must go only on the diver's
    // own input. Setting the text from code would not test that difference.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
    EXPECT_FALSE(s.airSuggested);
    EXPECT_FALSE(shown(QStringLiteral("dive-air-meteo")));
    EXPECT_TRUE(shown(QStringLiteral("dive-surface-meteo")));
    closeEditor();
}

INSTANTIATE_TEST_SUITE_P(Themes, DiveEditorPageTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
