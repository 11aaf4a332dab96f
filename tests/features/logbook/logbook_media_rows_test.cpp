// The logbook's media tab driven through the window against the local
// server: the rows of the library, their search and order, sharing, editing
// and deleting.

#include "api/media_records.h"
#include "auth/sign_in_clock.h"
#include "features/logbook/logbook_buttons.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/logbook_site_rows.h"
#include "features/logbook/logbook_toolbar.h"
#include "features/logbook/state/logbook_state.h"
#include "features/media/media_destinations.h"
#include "features/media/media_editor_page.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "media/share_media.h"
#include "support/fake_save_chooser.h"
#include "support/local_server.h"
#include "support/open_recorder.h"
#include "support/png_bytes.h"
#include "support/ui_test.h"
#include "widgets/alert_dialog.h"
#include "widgets/library_media_thumb.h"
#include "widgets/overlay_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the media tab of a real LogbookPage in a shown window against the local server, checking
// both what the rows show and what the server was asked. Each test starts from five media items
// stored by SetUp with set creation times, then calls open(), which builds the window and page,
// waits for the load and switches tab. Only after that do the row helpers have a page to work on:
// rowIds() reads the model, inRow() finds a widget in a row and press() clicks it. The share
// service, share folder and bound language are settings outside the fixture, so TearDown puts them
// back.
class NoShare final : public ShareService
{
public:
    QCoro::Task<void> shareFiles(QList<SharedFile> files, std::optional<QString>, std::optional<QString>) override
    {
        // Files are counted, not calls, so a share of one file adds 1 and a call with an empty
        // list would add nothing.
        shared += int(files.size());
        co_return;
    }
    int shared = 0;
};

class LogbookMediaRowsTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lines below already use its server. English is
        // bound because the tests compare literal English texts.
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        const std::string owner = server->userId(demoEmail);
        // Stores an item, then overwrites its creation time by SQL so that the order does not hang
        // on how fast the inserts ran. A null title leaves the title column untouched. The title
        // is pasted into the statement between single quotes, so it must not hold one.
        const auto add = [&](const char *type, const std::string &bytes, const char *title, std::int64_t created) {
            const std::string id = server->addMedia(owner, type, bytes);
            server->exec("UPDATE media SET created_at = " + std::to_string(created)
                + (title ? std::string(", title = '") + title + "'" : std::string()) + " WHERE id = '" + id + "'");
            return QString::fromStdString(id);
        };
        // The last digits of the times give the order: clip 400, reef 300, boat 200, turtle 100,
        // untitled 000. This differs from the order of insertion, so a list that merely kept that
        // order would not pass.
        reef = add("image/png", pngBytes(Qt::cyan, QSize(64, 48)).toStdString(), "Reef wall", 1'700'000'300);
        turtle = add("image/png", pngBytes(Qt::cyan, QSize(48, 64)).toStdString(), "Turtle", 1'700'000'100);
        boat = add("image/jpeg", std::string(2000, 'j'), "Boat png-less", 1'700'000'200);
        clip = add("video/mp4", std::string(3000, 'v'), nullptr, 1'700'000'400);
        untitled = add("image/png", pngBytes(Qt::cyan, QSize(20, 20)).toStdString(), nullptr, 1'700'000'000);
        setActiveShareService(&share);
        setSharedFilesDirectory(m_dir.filePath(QStringLiteral("share")));
    }

    void TearDown() override
    {
        toasts.reset();
        // The page and the overlay host are children of this window and are deleted with it. That
        // has to happen before the base tears down, because the page works on the fixture's api.
        window.reset();
        // The active service points at a member of this fixture, which is gone after the test, so
        // the pointer must not stay behind.
        setActiveShareService(nullptr);
        setSavedFileRunner(nullptr);
        setSharedFilesDirectory(QString());
        UiCopy::bind(QStringLiteral("en"));
        LocalServerTest::TearDown();
    }

    void open(int width = 1000)
    {
        window.reset();
        window = std::make_unique<QWidget>();
        window->resize(width, 760);
        // Owned by the window through Qt parentage; the raw pointer is only good until the window
        // is replaced or reset.
        host = new OverlayHost(window.get());
        toasts = std::make_unique<ToastLog>(host);
        session = signIn();
        page = new LogbookPage(*api, session, &globe, SignInClock::system(), &destinations, window.get());
        page->setGeometry(window->rect());
        window->show();
        // A failed ASSERT in a helper leaves the helper, not the test that called it, so the first
        // failure reported is the one to read.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitUntil([this] { return page->state().extrasLoaded() && !page->state().loading(); }, 60000));
        // The optional is dereferenced unchecked: the page must offer a media tab by now.
        page->state().setTab(*page->state().indexOf(LogbookState::Tab::Media));
        settleQueued();
        // Cleared last, so requests counted in a test come from what the test did and not from
        // loading the page.
        server->clearLog();
    }

    // The rows of this test's items in their order (the account holds its
    // seeded avatars too).
    QStringList rowIds()
    {
        const QStringList ours{reef, turtle, boat, clip, untitled};
        QStringList ids;
        for (int row = 0; row < page->model()->rowCount(); ++row) {
            const QString key = page->model()->entryKeyAt(row);
            // The prefix has 14 characters, so mid(14) leaves the bare id, which is then looked up
            // among the five ids of this test.
            if (key.startsWith(QLatin1String("logbook-media-")) && ours.contains(key.mid(14)))
                ids.append(key.mid(14));
        }
        return ids;
    }

    // The widget of key inside the row of the item id, scrolled into view.
    template <typename T = QWidget> T *inRow(const QString &id, const QString &key)
    {
        const QString rowKey = QStringLiteral("logbook-media-") + id;
        // The index is worked out inside the lambda, so it can be asked for again if the row
        // number changes while the list scrolls or rebuilds.
        QWidget *box = rowWidgetInView(
            page, page->list(), [&] { return page->model()->index(page->model()->rowOfEntry(rowKey)); });
        // findChild searches descendants only and gives null when none has this name and type,
        // which is how the tests check that a button is absent.
        return box ? box->findChild<T *>(key) : nullptr;
    }

    void press(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(waitUntil([widget] { return widget->isVisible(); }));
        // Pending layout requests are delivered first; otherwise the centre could be taken from a
        // place the widget is about to leave.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QPoint centre = centreOf(window.get(), widget);
        // A point outside the window would hit nothing, and the test would only fail later, at a
        // wait that says less.
        ASSERT_TRUE(window->rect().contains(centre));
        clickOn(window.get(), centre);
    }

    QString reef, turtle, boat, clip, untitled;
    NoShare share;
    // The media editor of a row.
    MediaDestinations destinations;
    Session session;
    GlobeSelectionController globe;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::unique_ptr<ToastLog> toasts;
    LogbookPage *page = nullptr;
};

TEST_F(LogbookMediaRowsTest, RowsShowTheLibraryNewestFirstAndFlippingTheSortReversesThem)
{
    open();
    EXPECT_EQ(rowIds(), (QStringList{clip, reef, boat, turtle, untitled}));
    auto *title = inRow<QLabel>(reef, QStringLiteral("logbook-media-") + reef + QStringLiteral("-title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Reef wall"));
    auto *thumb = inRow<LibraryMediaThumb>(reef, QStringLiteral("logbook-media-thumb-") + reef);
    ASSERT_TRUE(thumb);
    // The picture is fetched after the row is built, so its bytes are polled for instead of read
    // at once.
    ASSERT_TRUE(waitUntil([&] { return thumb->heldBytes().has_value(); }, 20000));
    // Three buttons in the wide layout.
    for (const char *action : {"share", "edit", "delete"})
        EXPECT_TRUE(inRow(reef, QStringLiteral("logbook-media-%1-").arg(QLatin1String(action)) + reef)) << action;

    page->state().setNewestFirst(false);
    settleQueued();
    EXPECT_EQ(rowIds(), (QStringList{untitled, turtle, boat, reef, clip}));
}

TEST_F(LogbookMediaRowsTest, SearchFindsContentTypesAndUntitledItemsByTheirFixedWordInEveryLanguage)
{
    open();
    page->state().setQuery(QStringLiteral("image/png"));
    settleQueued();
    // The boat is image/jpeg and the clip video/mp4, so both drop out. The remaining three keep
    // newest first: 300, 100, 000.
    EXPECT_EQ(rowIds(), (QStringList{reef, turtle, untitled}));
    for (const char *language : {"en", "nl", "fr"}) {
        UiCopy::bind(QString::fromLatin1(language));
        // Binding a language does not reach the widgets by itself here: the page is told by a
        // LanguageChange event. sendEvent delivers it before returning, so an event on the stack
        // will do.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(page, &change);
        page->state().setQuery(QStringLiteral("video"));
        settleQueued();
        EXPECT_EQ(rowIds(), QStringList{clip}) << language;
        auto *title = inRow<QLabel>(clip, QStringLiteral("logbook-media-") + clip + QStringLiteral("-title"));
        ASSERT_TRUE(title);
        // The clip has no title, so its row shows a word that stays the same in all three
        // languages, while the subtitle checked below follows the bound language.
        EXPECT_EQ(title->text(), QStringLiteral("Video")) << language;
        auto *subtitle = inRow<QLabel>(clip, QStringLiteral("logbook-media-") + clip + QStringLiteral("-subtitle"));
        ASSERT_TRUE(subtitle);
        EXPECT_TRUE(subtitle->property("fullText").toString().startsWith(UiCopy::t("video"))) << language;
        // Neither the content type image/png nor any title contains this word, so the match comes
        // from the word for untitled photos. Reef and turtle are photos too but have titles, and
        // must not appear.
        page->state().setQuery(QStringLiteral("foto"));
        settleQueued();
        EXPECT_EQ(rowIds(), QStringList{untitled}) << language;
        auto *photoSubtitle
            = inRow<QLabel>(untitled, QStringLiteral("logbook-media-") + untitled + QStringLiteral("-subtitle"));
        ASSERT_TRUE(photoSubtitle);
        EXPECT_TRUE(photoSubtitle->property("fullText").toString().startsWith(UiCopy::t("photo"))) << language;
    }
    UiCopy::bind(QStringLiteral("en"));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(page, &change);
    page->state().setQuery(QStringLiteral("no such thing"));
    settleQueued();
    EXPECT_TRUE(rowIds().isEmpty());
    auto *message = page->findChild<QLabel *>(QStringLiteral("logbook-message"));
    EXPECT_EQ(message->text(), QStringLiteral("No media found for “no such thing”."));
}

TEST_F(LogbookMediaRowsTest, DeleteAsksThenDeletesAndReloads)
{
    open();
    press(inRow(turtle, QStringLiteral("logbook-media-delete-") + turtle));
    AlertDialog *dialog = nullptr;
    // The lambda stores the pointer while it tests it, so the dialog that ended the wait is the
    // one used below.
    ASSERT_TRUE(waitUntil([&] {
        return (dialog = window->findChild<AlertDialog *>(QStringLiteral("logbook-media-delete-confirm")))
            && dialog->isVisible();
    }));
    EXPECT_TRUE(dialog->findChild<QLabel *>() != nullptr);
    auto *yes = dialog->findChild<QAbstractButton *>(QStringLiteral("logbook-media-delete-yes"));
    ASSERT_TRUE(yes);
    EXPECT_EQ(yes->text(), QStringLiteral("Delete"));
    press(yes);
    // The row list is read afresh on each poll; the row leaves once the delete and the reload
    // after it are through.
    ASSERT_TRUE(waitUntil([&] { return !rowIds().contains(turtle); }, 20000));
    EXPECT_EQ(server->requests("DELETE", "/media/" + turtle.toStdString()).size(), 1u);
    // open() cleared the log, so a listing found here was sent by the reload.
    EXPECT_GE(server->requests("GET", "/me/media").size(), 1u);
}

TEST_F(LogbookMediaRowsTest, AShareWithoutBytesSaysTheFileCouldNotBeShared)
{
    open();
    // Only the content of the boat is scripted to fail, so the reef's bytes still arrive in the
    // second half of the test.
    server->script({.method = "GET", .path = "/media/" + boat.toStdString() + "/content", .status = 404, .times = -1});
    press(inRow(boat, QStringLiteral("logbook-media-share-") + boat));
    ASSERT_TRUE(waitUntil([&] { return toasts->last() == QStringLiteral("This file could not be shared."); }));
    EXPECT_EQ(share.shared, 0);
    // With bytes the file goes to the share service.
    press(inRow(reef, QStringLiteral("logbook-media-share-") + reef));
    ASSERT_TRUE(waitUntil([&] { return share.shared == 1; }, 20000));
}

TEST_F(LogbookMediaRowsTest, WithoutAShareServiceShareSavesTheFileWhereTheDiverChooses)
{
    // Taken away before open() builds the rows, because the button's tooltip and accessible name
    // depend on whether there is a service.
    setActiveShareService(nullptr);
    FakeSaveChooser chooser;
    chooser.path = m_dir.filePath(QStringLiteral("chosen/Reef.png"));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("chosen"))));
    setActiveSaveFileChooser(&chooser);
    open();
    QWidget *button = inRow(reef, QStringLiteral("logbook-media-share-") + reef);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Save a copy"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Save a copy"));
    // Saving is expected to add no toast; the count from before the press is compared at the end.
    const qsizetype toastsBefore = toasts->texts().size();
    press(button);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(*chooser.path); }, 20000));
    // The file can exist before everything around it has ended. Waiting for the requests to finish
    // gives a late toast the chance to show up in the count.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    setActiveSaveFileChooser(nullptr);
    ASSERT_EQ(chooser.requests.size(), 1);
    // The title "Reef wall" gets a hyphen for its space and the extension of its image/png type.
    // The chosen path ends in Reef.png, so the suggestion cannot have been read back from it.
    EXPECT_EQ(chooser.requests[0].suggestedName, QStringLiteral("Reef-wall.png"));
    QFile saved(*chooser.path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The same colour and size as in SetUp give the same bytes, so a reduced picture would not
    // compare equal.
    EXPECT_EQ(saved.readAll(), pngBytes(Qt::cyan, QSize(64, 48))) << "the photo's own bytes";
    EXPECT_EQ(toasts->texts().size(), toastsBefore) << toasts->last().toStdString();
}

TEST_F(LogbookMediaRowsTest, ATapOpensTheEditorAndLeavesThePickedRowAlone)
{
    open();
    // A pick of another kind is set first, so that the comparison at the end has a value the tap
    // could have overwritten.
    page->state().pickRow(QStringLiteral("buddy"), QStringLiteral("b-1"));
    const std::optional<QString> picked = page->state().pickedRow();
    auto *tile = inRow(reef, QStringLiteral("logbook-media-") + reef);
    // The point is a third along the tile and halfway down: in a tile of 900 by 60 that is (300,
    // 30), then mapped to window coordinates.
    ASSERT_TRUE(tile);
    // Beside the thumbnail, on the title.
    clickOn(window.get(), tile->mapTo(window.get(), QPoint(tile->width() / 3, tile->height() / 2)));
    MediaEditorPage *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = window->findChild<MediaEditorPage *>()) && editor->isVisible(); }));
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("edit-media-page")));
    EXPECT_EQ(editor->shownMedia()->id, reef);
    EXPECT_EQ(page->state().pickedRow(), picked);
}

TEST_F(LogbookMediaRowsTest, CompactRowsOfferOneMenuWithShareEditDelete)
{
    // At 640 wide, against the default 1000, the row takes its compact form with one menu button.
    open(640);
    auto *more = inRow<QAbstractButton>(reef, QStringLiteral("logbook-media-more-") + reef);
    ASSERT_TRUE(more);
    EXPECT_FALSE(inRow(reef, QStringLiteral("logbook-media-share-") + reef));
    press(more);
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = logbookOverflowMenuOf(more)) && menu->isVisible(); }));
    QStringList keys;
    for (QAction *action : menu->actions())
        keys.append(action->objectName());
    // Lists compare element by element, so the order of the entries is checked along with their
    // names.
    EXPECT_EQ(keys,
        (QStringList{"logbook-media-share-" + reef, "logbook-media-edit-" + reef, "logbook-media-delete-" + reef}));
    menu->close();
}

} // namespace
