// The dive editor's media pane in the real window against the local server,
// in both themes: the strip's arrows, keys and scrolling, a tile that moves
// the stage and opens the viewer, the cap on the add buttons, removing an
// attached photo through its question, and the media library sheet.

#include "features/dive_edit/dive_media_pane.h"

#include "data/format.h"
#include "widgets/record_photo_banner.h"

#include "api/dive_detail.h"
#include "api/dive_records.h"
#include "api/http_api.h"
#include "app_destinations.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "features/screen_waits.h"
#include "widgets/editor_window_test.h"
#include "widgets/library_media_picker.h"
#include "widgets/photo_viewer.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The length 16 is given because the text holds zero bytes: built from the bare literal, the
// string would end after the first 8. With the 48 filler bytes every upload is 64 bytes long.
const std::string pngHead = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(48, 'p');

// Keeps one editor open at a time. open() puts the running task in opened, and the task's result
// lands in saved when the page closes. A test that opens a second editor closes the first, waits
// for saved and resets it.
class DiveMediaPaneTest : public EditorWindowTest
{
protected:
    // The app's own destinations, so a page reached from the editor is the real one. The narrow
    // test relies on this when it checks that the site map is no placeholder.
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    // A dive with count photos attached, at siteId when given.
    DiveListItem diveWith(int count, std::optional<QString> siteId = std::nullopt)
    {
        DiveDraft draft;
        draft.siteId = siteId;
        // A day apart: dives that overlap are refused.
        draft.startedAt = QDateTime(QDate(2031, 5, 1), QTime(9, 30)).toUTC().addDays(m_made++);
        // The dive must exist before the loop, which attaches the media by its id.
        const DiveListItem dive = run(api->createDive(token, draft));
        // The media belong to the demo account, the same one whose library the sheet test later
        // fills.
        const std::string owner = server->userId(demoEmail);
        // The file goes straight into the server's store, while the attaching goes through the API
        // with i as the last argument. Three photos are thus numbered 0, 1 and 2 in the order they
        // were made.
        for (int i = 0; i < count; ++i) {
            const QString id = QString::fromStdString(server->addMedia(owner, "image/png", pngHead));
            const QString entity = QStringLiteral("dive");
            run(api->attachMedia(token, dive.id, entity, id, QStringLiteral("gallery"), i));
        }
        // This is the create call's answer, from before the media were attached. The editor has to
        // load them itself, which is why open() waits for their count.
        return dive;
    }

    // Opens the editor on a stored dive and returns null, with a failure recorded, when it does
    // not load in time. expectedMedia must be the number really attached or the wait runs out. The
    // default width gives the wide layout; the narrow test passes 1000.
    NewDivePage *open(const DiveListItem &dive, int expectedMedia, int width = 1300)
    {
        window->resize(width, 820);
        NewDiveOptions options;
        options.existingDiveId = dive.id;
        options.seed = dive;
        // The task is kept in a member so that it outlives this call and runs for as long as the
        // editor is open. A second emplace destroys the earlier task, so that one should have
        // ended first.
        opened.emplace(collectInto(showNewDivePage(*api, window.get(), window->session(), options), &saved));
        NewDivePage *editor = nullptr;
        // The page is looked up again on each poll, since it may not be there at first. The media
        // count is checked next to hydrating so that the tests start with all their tiles.
        const bool ok = waitUntil([&] {
            editor = shown<NewDivePage>(QStringLiteral("edit-dive-page"));
            return editor && !editor->state().hydrating && editor->state().attachedMedia.size() == expectedMedia;
        });
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. Callers assert on the returned pointer instead.
        EXPECT_TRUE(ok);
        settleQueued();
        return ok ? editor : nullptr;
    }

    // The assertions in here end this helper and not the test that called it, so a test goes on
    // after a failed tap with the failure recorded.
    void tap(QWidget *target)
    {
        ASSERT_TRUE(target);
        // The strip's animated reveal of the stage's tile ends first, or the
        // tiles move under the click.
        if (auto *pane = shown<DiveMediaPane>(QStringLiteral("dive-media-pane"))) {
            ASSERT_TRUE(waitUntil([&] { return animationsAtRest(pane); }));
        }
        ASSERT_TRUE(clickInView(window.get(), target, 0, 0)) << target->objectName().toStdString();
    }

    // Empty while the editor is open and set once its task ends, so has_value() tells that the
    // page has closed. A leftover value would satisfy the next wait at once.
    std::optional<bool> saved;
    std::optional<QCoro::Task<void>> opened;
    // Counts the dives of this test as day offsets: the first starts on 1 May 2031, the second on
    // 2 May. It is a member because one test can call diveWith() more than once.
    int m_made = 0;
};

TEST_P(DiveMediaPaneTest, StripArrowsKeysAndTilesMoveTheStage)
{
    // One item: no arrows.
    NewDivePage *single = open(diveWith(1), 1);
    ASSERT_TRUE(single);
    EXPECT_FALSE(shown(QStringLiteral("dive-media-prev")));
    EXPECT_FALSE(shown(QStringLiteral("dive-media-next")));
    EXPECT_TRUE(shown(QStringLiteral("dive-stage-still")));
    click(shown(QStringLiteral("new-dive-close")));
    // The first editor's task must have ended before open() replaces it below.
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    saved.reset();

    NewDivePage *editor = open(diveWith(3), 3);
    ASSERT_TRUE(editor);
    auto *prev = shown<QAbstractButton>(QStringLiteral("dive-media-prev"));
    auto *next = shown<QAbstractButton>(QStringLiteral("dive-media-next"));
    ASSERT_TRUE(prev && next);
    EXPECT_FALSE(prev->isEnabled()) << "the first item is on the stage";
    EXPECT_TRUE(next->isEnabled());
    tap(next);
    tap(next);
    // Two taps go from 0 over 1 to 2, the last of three, so there is nothing left for the next
    // arrow.
    EXPECT_EQ(editor->state().heroIndex(), 2);
    EXPECT_FALSE(next->isEnabled());
    // Right on the last does nothing; Left steps back.
    editor->mediaPane()->setFocus();
    // The key is sent to the window and reaches the pane through the focus set above. The index
    // stays at 2 and does not wrap round to 0.
    pressKey(window.get(), Qt::Key_Right);
    EXPECT_EQ(editor->state().heroIndex(), 2);
    pressKey(window.get(), Qt::Key_Left);
    EXPECT_EQ(editor->state().heroIndex(), 1);

    // A tile moves the stage there and opens the viewer on it.
    const QString first = editor->state().attachedMedia.at(0).id;
    tap(shown(QStringLiteral("dive-media-") + first));
    EXPECT_EQ(editor->state().heroIndex(), 0);
    auto *viewer = shown<SitePhotoViewer>(QStringLiteral("site-photo-viewer"));
    // The viewer may not be up right after the click. The assignment inside the condition leaves
    // the pointer set when the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (viewer = shown<SitePhotoViewer>(QStringLiteral("site-photo-viewer"))); }));
    EXPECT_EQ(viewer->index(), 0);
}

TEST_P(DiveMediaPaneTest, SelectingAFarTileScrollsItsRightEdgeToTheBorder)
{
    NewDivePage *editor = open(diveWith(9), 9);
    ASSERT_TRUE(editor);
    auto *strip = shown<QScrollArea>(QStringLiteral("dive-media-strip"));
    ASSERT_TRUE(strip);
    const int visible = strip->viewport()->width();
    // Tiles start 144 apart and are 136 wide, so tile 7 runs from 1008 to 1144. A viewport of 1152
    // or more would show it without scrolling and the test would prove nothing.
    ASSERT_LT(visible, 8 * 144) << "tile 7 starts out of view";
    // The stage is moved through the state and not by a click, so the strip has to follow the
    // state by itself.
    editor->state().selectStage(7);
    // The offset that puts the tile's right edge on the viewport's right edge. With a viewport of
    // 600 that is 1144 - 600 = 544; the scroll bar's maximum caps it when the content ends sooner.
    const int expected = std::min(7 * 144 + 136 - visible, strip->horizontalScrollBar()->maximum());
    // The reveal is animated, so the value is awaited and not read once.
    EXPECT_TRUE(waitUntil([&] { return strip->horizontalScrollBar()->value() == expected; }))
        << strip->horizontalScrollBar()->value() << " != " << expected;
}

TEST_P(DiveMediaPaneTest, TheCapDisablesTheAddButtonsAndADropAddsNothing)
{
    NewDivePage *editor = open(diveWith(4), 4);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    // Picked files count towards the cap before they are uploaded: 4 attached and 2 pending make
    // the 6/6 below.
    s.appendPickedMedia({PendingMedia{std::nullopt, QStringLiteral("a.jpg"), "a", QStringLiteral("image/jpeg")},
        PendingMedia{std::nullopt, QStringLiteral("b.jpg"), "b", QStringLiteral("image/jpeg")}});
    auto *add = shown<QPushButton>(QStringLiteral("dive-add-media"));
    auto *library = shown<QPushButton>(QStringLiteral("dive-add-library-media"));
    ASSERT_TRUE(add && library);
    EXPECT_EQ(add->text(), QStringLiteral("6/6"));
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(library->isEnabled());
    // Goes to the state directly, past the disabled buttons, as a drop does. The state itself has
    // to refuse the seventh item.
    s.appendPickedMedia({PendingMedia{std::nullopt, QStringLiteral("c.jpg"), "c", QStringLiteral("image/jpeg")}});
    EXPECT_EQ(s.pendingMedia.size(), 2);
    // A pending tile goes at once, without a question.
    QWidget *second = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (second = shown(QStringLiteral("dive-media-pending-1"))); }));
    // The remove button has the same name in attached and pending tiles, so it is looked up inside
    // its own tile.
    tap(second->findChild<QPushButton *>(QStringLiteral("dive-media-remove")));
    // Read without a wait, since a pending item has no server call to wait for. What remains is 4
    // attached and 1 pending, hence 5/6.
    EXPECT_EQ(s.pendingMedia.size(), 1);
    EXPECT_FALSE(shown(QStringLiteral("dive-media-delete-confirm")));
    EXPECT_EQ(add->text(), QStringLiteral("5/6"));
    EXPECT_TRUE(add->isEnabled());
}

TEST_P(DiveMediaPaneTest, RemovingAnAttachedPhotoAsksAndDetachesIt)
{
    const DiveListItem dive = diveWith(2);
    NewDivePage *editor = open(dive, 2);
    ASSERT_TRUE(editor);
    const QString id = editor->state().attachedMedia.at(1).id;
    // Drops the requests made while the editor loaded, so the counts below cover the removal
    // alone.
    server->clearLog();
    QWidget *tile = shown(QStringLiteral("dive-media-") + id);
    ASSERT_TRUE(tile);
    tap(tile->findChild<QPushButton *>(QStringLiteral("dive-media-remove")));
    QWidget *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shown(QStringLiteral("dive-media-delete-confirm"))); }));
    // The button's name is a general one, so it is searched within the question and not in the
    // whole window.
    tap(dialog->findChild<QPushButton *>(QStringLiteral("delete")));
    ASSERT_TRUE(waitUntil([&] { return editor->state().attachedMedia.size() == 1; }));
    // One request detaches the photo from the dive, and none deletes the media item itself, so it
    // stays in the library.
    EXPECT_EQ(server->requests("DELETE", "/media/" + id.toStdString() + "/attach").size(), 1u);
    EXPECT_TRUE(server->requests("DELETE", "/media/" + id.toStdString()).empty());
    EXPECT_FALSE(shown(QStringLiteral("dive-media-") + id));
}

TEST_P(DiveMediaPaneTest, TheLibrarySheetOffersEightyAndAddsTheTickedInListOrder)
{
    // Clears the demo data's media so that the sheet starts empty and the later count depends on
    // this test's uploads alone.
    server->exec("DELETE FROM media");
    NewDivePage *editor = open(diveWith(0), 0);
    ASSERT_TRUE(editor);

    // An empty library: "No results" and a disabled Add.
    tap(shown(QStringLiteral("dive-add-library-media")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-library-media-empty")); }));
    auto *addButton = shown<QPushButton>(QStringLiteral("dive-library-media-add"));
    ASSERT_TRUE(addButton);
    EXPECT_FALSE(addButton->isEnabled());
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-library-media-empty"))->text(), QStringLiteral("No results"));
    pressKey(window.get(), Qt::Key_Escape);
    // The first sheet must be gone before the button is tapped again, so that the second opening
    // lists the new uploads.
    ASSERT_TRUE(waitUntil([&] { return !editor->state().pickingLibrary; }));

    const std::string owner = server->userId(demoEmail);
    // More than the sheet offers, so that its limit of 80 shows.
    for (int i = 0; i < 100; ++i)
        server->addMedia(owner, "image/png", pngHead);
    tap(shown(QStringLiteral("dive-add-library-media")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-library-media")); }));
    auto *picker = shown<LibraryMediaPicker>(QStringLiteral("dive-library-media"));
    QList<QCheckBox *> boxes;
    // The boxes come in the order of the widget tree, which the test takes as the list's order
    // when it speaks of first and third.
    for (QCheckBox *box : picker->findChildren<QCheckBox *>())
        boxes << box;
    EXPECT_EQ(boxes.size(), 80);
    // Ticked third then first: added first then third.
    ASSERT_GE(boxes.size(), 3);
    const QString prefix = QStringLiteral("dive-library-media-");
    // A box is named by the prefix and its media id, so cutting off the prefix leaves the id. The
    // add button shares the prefix but is no check box, so it is not among these.
    const QString firstId = boxes.at(0)->objectName().mid(prefix.size());
    const QString thirdId = boxes.at(2)->objectName().mid(prefix.size());
    boxes.at(2)->setChecked(true);
    boxes.at(0)->setChecked(true);
    tap(shown(QStringLiteral("dive-library-media-add")));
    // The choices become pending items that point to their source media; nothing is attached to
    // the dive yet.
    ASSERT_TRUE(waitUntil([&] { return editor->state().pendingMedia.size() == 2; }));
    EXPECT_EQ(editor->state().pendingMedia.at(0).sourceMediaId, firstId);
    EXPECT_EQ(editor->state().pendingMedia.at(1).sourceMediaId, thirdId);
    // The strip has to show them too: index 1 is the second pending tile.
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-media-pending-1")); }));
}

// Runs the suite once per theme. The test below this line belongs to it as well, because
// googletest expands the parameters at start-up and not here.
INSTANTIATE_TEST_SUITE_P(Themes, DiveMediaPaneTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace

// One long walk with a single dive: the narrow header, the site's map, the wide layout and back,
// and then a new dive in the same window. Each stage closes what it opened before the next one
// starts.
TEST_P(DiveMediaPaneTest, TheNarrowEditorScrollsUnderTheDivesPhotoHeader)
{
    const std::string owner = server->userId(demoEmail);
    // The site has to be stored before the dive refers to it. Its position is what gives the
    // header a map pin further down.
    server->exec("INSERT INTO sites(id, owner_id, name, latitude, longitude, created_at) VALUES('salt-pier', '" + owner
        + "', 'Salt Pier', 12.08, -68.28, 1)");
    const DiveListItem dive = diveWith(2, QStringLiteral("salt-pier"));
    NewDivePage *editor = open(dive, 2, 1000);
    ASSERT_TRUE(editor);
    ASSERT_FALSE(editor->isWide());
    CollapsingRecordHeroScroll *hero = editor->heroScroll();
    ASSERT_TRUE(hero->headerShown());
    // The open height is a share of the scroll area, with one pixel allowed for rounding. At a
    // height of 700 this dive gets 420, and the new dive at the end gets 175.
    EXPECT_NEAR(hero->openHeight(), 0.6 * hero->height(), 1) << "an existing dive opens a large photo";
    EXPECT_TRUE(waitUntil([&] { return hero->banner()->photo() != nullptr; })) << "the hero photo shows";
    EXPECT_EQ(shown<QLabel>(QStringLiteral("record-hero-title"))->text(), formatDiveStart(dive.startedAt));
    // The place label can come later than the title, so it is awaited.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("record-hero-location")) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("record-hero-location"))->text(), QStringLiteral("Salt Pier"));
    // The close button sits in the header; the form's rows scroll under it.
    EXPECT_TRUE(hero->header()->isAncestorOf(shown(QStringLiteral("new-dive-close"))));
    EXPECT_TRUE(hero->widget()->isAncestorOf(shown(QStringLiteral("dive-level-basic"))));
    saveShot(QStringLiteral("dive-editor-narrow-hero"));
    // The early photo's hold empties the form but keeps the rows above it.
    editor->state().heroHold = true;
    // A field set by hand does not tell the page, so notify() has to follow. The checks come right
    // after it without a wait, so the page must rebuild within the call.
    editor->state().notify();
    EXPECT_FALSE(shown(QStringLiteral("dive-form-body")));
    EXPECT_TRUE(shown(QStringLiteral("dive-level-basic")));
    editor->state().heroHold = false;
    editor->state().notify();

    // Two images: the chevrons step the hero.
    QWidget *next = shown(QStringLiteral("record-photo-next"));
    ASSERT_TRUE(next);
    // This is the header's own chevron and not the strip's arrow, yet both move the same
    // heroIndex().
    click(next);
    EXPECT_EQ(editor->state().heroIndex(), 1);

    // The site has a position: the pin opens its map.
    auto *pin = shown<QAbstractButton>(QStringLiteral("dive-hero-map"));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->toolTip(), QStringLiteral("Salt Pier"));
    click(pin);
    // The full-window map of the dive's site, with its title, place line and photos.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("record-site-map-page")) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("placeholder-record-site-map")));
    EXPECT_TRUE(shown(QStringLiteral("record-site-map")));
    ASSERT_TRUE(shown<QLabel>(QStringLiteral("record-site-map-title")));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("record-site-map-title"))->text(), QStringLiteral("Salt Pier"))
        << "titled by the site, as the hero's place label";
    // The place line may be missing for this site, so both outcomes are accepted: no label at all
    // when it is blank, or a label with just that text.
    const QString place = editor->state().sitePlaceLine.value_or(QString()).trimmed();
    if (place.isEmpty())
        EXPECT_FALSE(shown(QStringLiteral("record-site-map-place")));
    else
        EXPECT_EQ(shown<QLabel>(QStringLiteral("record-site-map-place"))->text(), place);
    EXPECT_TRUE(shown(QStringLiteral("record-site-map-photos"))) << "the dive's two images";
    saveShot(QStringLiteral("record-site-map"));
    click(shown(QStringLiteral("record-site-map-back")));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("record-site-map-page")); }));

    // Wide: no photo header; the rows head the page beside the media.
    window->resize(1300, 820);
    // The wide flag alone is not enough, as the rows and the close button change parents with the
    // layout and must be visible again before their place is checked.
    ASSERT_TRUE(waitUntil([&] {
        return editor->isWide() && shown(QStringLiteral("dive-level-basic")) && shown(QStringLiteral("new-dive-close"));
    }));
    // The pointer was taken in the narrow layout and is used on purpose after the resize: the page
    // keeps the same scroll area across both widths.
    EXPECT_FALSE(hero->headerShown());
    EXPECT_FALSE(hero->widget()->isAncestorOf(shown(QStringLiteral("dive-level-basic"))));
    EXPECT_FALSE(hero->header()->isAncestorOf(shown(QStringLiteral("new-dive-close"))));
    window->resize(1000, 820);
    ASSERT_TRUE(waitUntil([&] { return !editor->isWide() && shown(QStringLiteral("new-dive-close")); }));
    EXPECT_TRUE(hero->header()->isAncestorOf(shown(QStringLiteral("new-dive-close"))));
    click(shown(QStringLiteral("new-dive-close")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));

    // A new dive: a smaller header, and no pin before a stored site is chosen.
    saved.reset();
    // Default options name no dive, so the page comes up under another key. That is why open(),
    // which waits for the edit page, is not used here.
    opened.emplace(collectInto(showNewDivePage(*api, window.get(), window->session(), NewDiveOptions{}), &saved));
    NewDivePage *fresh = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (fresh = shown<NewDivePage>(QStringLiteral("new-dive-page"))) != nullptr; }));
    EXPECT_NEAR(fresh->heroScroll()->openHeight(), 0.25 * fresh->heroScroll()->height(), 1);
    EXPECT_FALSE(shown(QStringLiteral("dive-hero-map")));
}
