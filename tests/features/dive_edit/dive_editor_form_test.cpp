// The dive editor's form in the real window against the local server, in
// both themes: the groups each log level shows for a new and an existing
// dive, what choosing a level sends and fills, view mode, and the rows.

#include "features/dive_edit/dive_editor_form.h"

#include "api/http_api.h"
#include "app_destinations.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/screen_waits.h"
#include "widgets/editor_window_test.h"
#include "widgets/form_tiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

// Fixture for the form tests, with the app's own destinations so that sheets such as the buddies
// page really open. A test may open several editors in turn, but has to close each one and reset
// saved before the next.
class DiveEditorFormTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    // Stores a dive of 14 m and 2400 s (40 minutes) on the server and returns it with the id that
    // open() needs for editing or viewing.
    DiveListItem makeDive()
    {
        DiveDraft draft;
        draft.startedAt = QDateTime(QDate(2031, 5, 1), QTime(9, 0)).toUTC();
        draft.durationS = 2400;
        draft.maxDepthM = 14.0;
        draft.notes = QStringLiteral("Reef");
        return run(api->createDive(token, draft));
    }

    // Opens the editor and waits until it has loaded.
    NewDivePage *open(std::optional<DiveListItem> dive, bool readOnly = false)
    {
        NewDiveOptions options;
        if (dive) {
            options.existingDiveId = dive->id;
            options.seed = dive;
        }
        options.readOnly = readOnly;
        opened.emplace(collectInto(showNewDivePage(*api, window.get(), window->session(), options), &saved));
        // Read-only is tested first, so a dive opened for viewing is looked up as view-dive-page
        // and not as edit-dive-page.
        const QString key = readOnly ? QStringLiteral("view-dive-page")
            : dive                   ? QStringLiteral("edit-dive-page")
                                     : QStringLiteral("new-dive-page");
        NewDivePage *editor = nullptr;
        // Waiting for the preview matters to the tests that write their own values into
        // state().preview: an answer arriving later could replace them.
        const bool ok = waitUntil([&] {
            editor = shown<NewDivePage>(key);
            return editor && !editor->state().hydrating && editor->state().previewLoaded
                && !editor->state().listsLoading;
        });
        EXPECT_TRUE(ok);
        // The account's default level arrives with the profile: it lands
        // once no request is under way.
        EXPECT_TRUE(waitUntil(nothingInFlight));
        return ok ? editor : nullptr;
    }

    // Every click lands where its control stands once queued answers and
    // layout passes have run, scrolled into sight when the form holds it.
    void click(QWidget *target) { clickInScroll(target); }

    // Looks the control up by object name and scrolls to it. The assertion ends only this helper,
    // so after a missing key the test records a failure and runs on.
    void press(const QString &key)
    {
        QWidget *target = shown(key);
        ASSERT_TRUE(target) << key.toStdString();
        clickInScroll(target);
    }

    void closeEditor()
    {
        click(shown(QStringLiteral("new-dive-close")));
        // The editor's task has delivered its result once saved holds a value. If saved still held
        // one from an earlier editor, this wait would pass at once, so tests that reopen reset it
        // first.
        ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    }

    std::optional<bool> saved;
    std::optional<QCoro::Task<void>> opened;
};

TEST_P(DiveEditorFormTest, GroupsFollowTheLevelForNewAndExistingDives)
{
    const QStringList always = {QStringLiteral("dive-level"), QStringLiteral("dive-group"), QStringLiteral("dive-when"),
        QStringLiteral("dive-depth"), QStringLiteral("dive-duration"), QStringLiteral("dive-repetitive"),
        QStringLiteral("dive-privacy-group"), QStringLiteral("privacy-private"), QStringLiteral("privacy-buddies"),
        QStringLiteral("privacy-community")};
    // These keys are checked for equality with the level's flag, so each must be shown at advanced
    // and explorer and be absent at basic.
    const QStringList advancedKeys = {QStringLiteral("dive-stop"), QStringLiteral("dive-notes-group"),
        QStringLiteral("dive-notes"), QStringLiteral("dive-conditions-group"), QStringLiteral("dive-water"),
        QStringLiteral("dive-air"), QStringLiteral("dive-weather"), QStringLiteral("dive-type-boat")};
    const QStringList professionalKeys = {QStringLiteral("dive-mean-depth")};
    // The order matters: basic comes last, so the rows that the two fuller levels added must also
    // disappear again. Explorer sets both flags because it adds to the advanced rows and does not
    // replace them.
    const struct
    {
        const char *segment;
        bool advanced;
        bool professional;
    } levels[] = {
        {"dive-level-advanced", true, false},
        {"dive-level-explorer", true, true},
        {"dive-level-basic", false, false},
    };

    const DiveListItem dive = makeDive();
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing dive" : "new dive");
        NewDivePage *editor = open(existing ? std::optional(dive) : std::nullopt);
        ASSERT_TRUE(editor);
        for (const auto &level : levels) {
            SCOPED_TRACE(level.segment);
            click(shown(QString::fromLatin1(level.segment)));
            for (const QString &key : always)
                EXPECT_TRUE(shown(key)) << key.toStdString();
            for (const QString &key : advancedKeys)
                EXPECT_EQ(bool(shown(key)), level.advanced) << key.toStdString();
            for (const QString &key : professionalKeys)
                EXPECT_EQ(bool(shown(key)), level.professional) << key.toStdString();
            EXPECT_TRUE(shown<QPushButton>(QString::fromLatin1(level.segment))->isChecked());
        }
        if (!existing) {
            // The loop ended on basic, so explorer is chosen again for the picture.
            click(shown(QStringLiteral("dive-level-explorer")));
            saveShot(QStringLiteral("dive-form-explorer"));
        }
        closeEditor();
        saved.reset();
    }
}

TEST_P(DiveEditorFormTest, ChoosingALevelRemembersItOnlyForANewDiveAndSuggestsTheComputer)
{
    // Made before the log is cleared, so that its own requests do not count.
    const DiveListItem dive = makeDive();
    server->clearLog();
    NewDivePage *editor = open(std::nullopt);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    // Stands in for a computer remembered from an earlier dive. Written only after open() has seen
    // the preview loaded, and before the level is chosen, which is when the suggestion is taken.
    s.preview.lastComputerSource = QStringLiteral("usb");
    s.preview.lastComputerModel = QStringLiteral("Perdix");
    s.preview.lastComputerSerial = QStringLiteral("A1");

    click(shown(QStringLiteral("dive-level-explorer")));
    ASSERT_TRUE(waitUntil([&] { return server->requests("PATCH", "/me/profile").size() == 1; }));
    // The segment named explorer is sent to the profile as "professional".
    EXPECT_EQ(server->requests("PATCH", "/me/profile").front().body, R"({"default_log_level":"professional"})");
    EXPECT_EQ(s.compSource.text(), QStringLiteral("usb"));
    EXPECT_EQ(s.compModel.text(), QStringLiteral("Perdix"));
    EXPECT_EQ(s.compSerial.text(), QStringLiteral("A1"));

    // Typed computer fields stay.
    click(shown(QStringLiteral("dive-level-basic")));
    s.compModel.setText(QStringLiteral("Mine"));
    s.compSerial.setText(QString());
    s.preview.lastComputerModel = QStringLiteral("Teric");
    click(shown(QStringLiteral("dive-level-advanced")));
    // The preview now offers Teric and still offers the serial A1, yet the typed model stays and
    // the emptied serial is not refilled. A suggestion must not fill single gaps beside a computer
    // the diver has entered.
    EXPECT_EQ(s.compModel.text(), QStringLiteral("Mine"));
    EXPECT_EQ(s.compSerial.text(), QString());
    // The count is taken only when no request is under way, so a late one cannot be missed.
    // Explorer, basic and advanced were each chosen once, which makes three.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_EQ(server->requests("PATCH", "/me/profile").size(), 3u);
    closeEditor();
    saved.reset();

    // An existing dive sends nothing; view mode cannot choose at all.
    server->clearLog();
    ASSERT_TRUE(open(dive));
    click(shown(QStringLiteral("dive-level-explorer")));
    closeEditor();
    saved.reset();
    NewDivePage *viewer = open(dive, true);
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(shown(QStringLiteral("dive-level"))->isEnabled());
    // That nothing was sent can be judged only once all requests have ended. The log was cleared
    // before the existing dive was opened, so this covers both the edit and the view.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_TRUE(server->requests("PATCH", "/me/profile").empty());
    closeEditor();
}

TEST_P(DiveEditorFormTest, ViewModeIsInertAndNamesTheSharer)
{
    DiveListItem dive = makeDive();
    // A name of blanks only counts as no name, so the hint falls back to "Diver". It is changed
    // only in the local copy that seeds the editor.
    dive.ownerName = QStringLiteral("  ");
    NewDivePage *viewer = open(dive, true);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-title"))->text(), QStringLiteral("View dive"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("shared-dive-hint"))->text(), QStringLiteral("Shared by Diver. View only."));
    // Read beforehand and compared afterwards, so the test does not depend on how the depth is
    // formatted.
    const QString before = viewer->state().depth.text();
    press(QStringLiteral("dive-depth"));
    QTest::keyClicks(window.get(), QStringLiteral("9"));
    press(QStringLiteral("privacy-community"));
    EXPECT_EQ(viewer->state().depth.text(), before);
    EXPECT_EQ(viewer->state().visibility, QStringLiteral("private"));
    EXPECT_FALSE(shown(QStringLiteral("editor-footer-hint")));
    saveShot(QStringLiteral("dive-form-view"));
    closeEditor();
}

TEST_P(DiveEditorFormTest, RowsWriteTheStateAsTheDiverChooses)
{
    NewDivePage *editor = open(std::nullopt);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    click(shown(QStringLiteral("dive-level-advanced")));

    // Stars set a rating and never clear it.
    press(QStringLiteral("dive-rating-3"));
    EXPECT_EQ(s.rating, 3);
    press(QStringLiteral("dive-rating-3"));
    EXPECT_EQ(s.rating, 3);

    // A stored weather key the list lacks shows the hint.
    s.weather = QStringLiteral("hail");
    // Writing a field of the state directly does not redraw the form; notify() makes the rows read
    // it again.
    s.notify();
    EXPECT_EQ(shown<QComboBox>(QStringLiteral("dive-weather"))->currentIndex(), -1);
    s.weather = QStringLiteral("fog");
    s.notify();
    EXPECT_EQ(shown<QComboBox>(QStringLiteral("dive-weather"))->currentText(), QStringLiteral("Fog"));

    press(QStringLiteral("dive-type-boat"));
    EXPECT_EQ(s.diveType, QStringLiteral("boat"));
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("dive-type-boat"))->isChecked());
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("dive-type-shore"))->isChecked());

    press(QStringLiteral("privacy-community"));
    EXPECT_EQ(s.visibility, QStringLiteral("community"));

    // Repetitive: ticking shows the interval, unticking clears and hides it.
    auto *repetitive = shown<QCheckBox>(QStringLiteral("dive-repetitive"));
    ASSERT_TRUE(repetitive && repetitive->isEnabled());
    shown<QScrollArea>(QStringLiteral("dive-form-scroll"))->ensureWidgetVisible(repetitive);
    // The interval is worked out when the box is ticked, so both times are set before the click.
    // The previous dive ended 3600 s before this one starts, which gives 60 minutes; the instant
    // that passes between the two clock readings does not reach another minute.
    s.preview.previousEndedAt = QDateTime::currentDateTime().addSecs(-3600);
    s.startedAt = QDateTime::currentDateTime();
    click(repetitive);
    EXPECT_TRUE(s.repetitive);
    ASSERT_TRUE(shown(QStringLiteral("dive-si")));
    EXPECT_EQ(s.si.text(), QStringLiteral("60"));
    click(repetitive);
    EXPECT_FALSE(s.repetitive);
    EXPECT_EQ(s.si.text(), QString());
    EXPECT_FALSE(shown(QStringLiteral("dive-si")));

    // The catalogue notes' chip shows until the notes hold them.
    s.catalogNotes = QStringLiteral("Strong current at the point.");
    s.notes.setText(QStringLiteral("  Saw a turtle \n"));
    s.notify();
    press(QStringLiteral("dive-quornelby-note"));
    // The existing notes are trimmed at both ends before the catalogue text is added after a blank
    // line: "  Saw a turtle \n" becomes "Saw a turtle", then the note.
    EXPECT_EQ(s.notes.text(), QStringLiteral("Saw a turtle\n\nStrong current at the point."));
    EXPECT_FALSE(shown(QStringLiteral("dive-quornelby-note")));
    closeEditor();
}

TEST_P(DiveEditorFormTest, BuddiesWithoutALinkAsksAndReloadsTheLinksAfterTheSheet)
{
    // The links go before the editor opens, because it loads hasBuddyLinks while opening.
    server->exec("DELETE FROM buddy_links");
    NewDivePage *editor = open(std::nullopt);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    ASSERT_FALSE(s.hasBuddyLinks);
    // Reads the label without a null check, so it may be used only while the footer hint is shown.
    const auto hint = [&] { return shown<QLabel>(QStringLiteral("editor-footer-hint"))->text(); };

    // Later: buddies all the same, and the hint says nobody sees it yet.
    press(QStringLiteral("privacy-buddies"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("privacy-buddies-prompt")) != nullptr; }));
    saveShot(QStringLiteral("dive-privacy-prompt"));
    click(shown(QStringLiteral("privacy-buddies-later")));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("privacy-buddies-prompt")); }));
    EXPECT_EQ(s.visibility, QStringLiteral("buddies"));
    EXPECT_EQ(hint(), QStringLiteral("No link yet. This dive stays invisible to others until someone accepts."));

    // Open buddies: a link accepted meanwhile is there once the sheet closes.
    press(QStringLiteral("privacy-private"));
    EXPECT_EQ(hint(), QStringLiteral("Only you see this dive."));
    // The first prompt was put off, not settled: with still no link, choosing buddies again has to
    // ask again.
    press(QStringLiteral("privacy-buddies"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("privacy-buddies-prompt")) != nullptr; }));
    click(shown(QStringLiteral("privacy-buddies-open")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buddies-page")) != nullptr; }));
    const std::string peer = server->createUser("peer@example.test", "peer password 1");
    // Written straight to the database with the peer as inviter and the signed-in user as invitee.
    // The editor gets no word of it, so only a reload after the sheet closes can make
    // hasBuddyLinks true.
    server->exec("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) VALUES "
                 "('link-1', '"
        + peer + "', '" + window->session().userId.value_or(QString()).toStdString()
        + "', 'demo@kestrovane.local', 'accepted', 0)");
    click(shown(QStringLiteral("buddies-close")));
    ASSERT_TRUE(waitUntil([&] { return s.hasBuddyLinks; }));
    // The choice made before the sheet opened is kept; only the hint changes, now that there is a
    // link.
    EXPECT_EQ(s.visibility, QStringLiteral("buddies"));
    EXPECT_EQ(hint(), QStringLiteral("Visible to linked buddies. New links will see it afterwards too."));

    // Platform is set at once.
    press(QStringLiteral("privacy-community"));
    EXPECT_EQ(s.visibility, QStringLiteral("community"));
    EXPECT_FALSE(shown(QStringLiteral("privacy-buddies-prompt")));
    closeEditor();
}

TEST_P(DiveEditorFormTest, EquipmentKeepsTheGearOrderAndTheStoredChoices)
{
    NewDivePage *editor = open(std::nullopt);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    press(QStringLiteral("dive-level-advanced"));
    EXPECT_TRUE(shown(QStringLiteral("dive-equipment-group")));
    EXPECT_FALSE(shown(QStringLiteral("dive-tissue")));
    // The wetsuit row of a new dive starts on a thickness already chosen, not on its placeholder.
    EXPECT_EQ(shown<QComboBox>(QStringLiteral("dive-wetsuit"))->currentText(), QStringLiteral("3 mm"));

    // Explorer shows the tissue model on its stored value, not the first listed.
    press(QStringLiteral("dive-level-explorer"));
    auto *tissue = shown<QComboBox>(QStringLiteral("dive-tissue"));
    ASSERT_TRUE(tissue);
    EXPECT_EQ(tissue->itemText(0), QStringLiteral("ZH-L16C “Dive Computer” based on Bühlmann"));
    EXPECT_EQ(tissue->currentIndex(), 1);

    // Each press toggles one item, and a new item goes to the end: camera, then camera and gloves,
    // then gloves alone, then gloves and camera. Switching an item off and on again therefore
    // moves it behind the others.
    for (const char *flag : {"camera", "gloves", "camera", "camera"})
        press(QStringLiteral("dive-gear-") + QString::fromLatin1(flag));
    EXPECT_EQ(s.gear, (QStringList{QStringLiteral("gloves"), QStringLiteral("camera")}));

    // "Other…" is stored as it stands; an unknown stored size shows the hint and stays.
    auto *wetsuit = shown<QComboBox>(QStringLiteral("dive-wetsuit"));
    wetsuit->setFocus();
    // Presses Down once more than is needed to get from the current row to the last; the extra
    // press changes nothing there. "Other…" has to remain the last entry for this to end on it.
    for (int i = wetsuit->currentIndex(); i < wetsuit->count(); ++i)
        pressKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(s.wetsuit, QStringLiteral("Other…"));
    s.wetsuit = QStringLiteral("4 mm");
    s.notify();
    EXPECT_EQ(wetsuit->currentIndex(), -1);
    EXPECT_EQ(wetsuit->placeholderText(), QStringLiteral("Thickness"));
    // Clearing the selection for an unlisted size must not be written back, or merely showing the
    // form would lose the stored value.
    EXPECT_EQ(s.wetsuit, QStringLiteral("4 mm"));
    saveShot(QStringLiteral("dive-form-equipment"));
    closeEditor();
}

// Each test runs once per theme, with the theme's name in the test name.
INSTANTIATE_TEST_SUITE_P(Themes, DiveEditorFormTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
