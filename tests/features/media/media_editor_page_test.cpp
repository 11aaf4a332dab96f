// The media editor sheet driven through the window against the local server:
// adding a photo or video to the library, renaming an item, its preview and
// sharing it.

#include "api/media_records.h"
#include "features/media/media_editor_page.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "media/compress.h"
#include "media/pick_image.h"
#include "media/share_media.h"
#include "support/fake_save_chooser.h"
#include "support/local_server.h"
#include "support/open_recorder.h"
#include "support/overlay_window.h"
#include "support/png_bytes.h"
#include "support/ui_test.h"
#include "widgets/app_video.h"
#include "widgets/overlay_host.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The tests open the editor in a real window, press its controls and check what reaches the server
// and what the sheet answers. SetUp puts the fixture's fakes in place of the file picker, the
// share service and the video player, and these record what they are given. open() runs the sheet
// as a task whose answer lands in result: empty while it is open, then true or false. Everything
// in between happens in the event loop, so tests wait for a condition before checking, and
// TearDown has to clear the global hooks before the fakes disappear.
class FakePicker final : public FilePicker
{
public:
    // An empty files list answers nullopt, meaning nothing was picked. Otherwise the files are
    // returned, cut to the request's readLimit: with a limit of 10, a file of 25 bytes comes back
    // with 10. A limit of 0 leaves them whole.
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *, FilePickRequest request) override
    {
        requests.append(request);
        if (files.isEmpty())
            co_return std::nullopt;
        // Works on a copy, so that cutting does not shorten the files the test has set up.
        QList<PlatformFile> out = files;
        // A picker reads a file only as far as it was asked to.
        for (PlatformFile &file : out) {
            if (request.readLimit > 0 && file.bytes && file.bytes->size() > request.readLimit)
                file.bytes->truncate(qsizetype(request.readLimit));
        }
        co_return out;
    }
    QList<PlatformFile> files;
    QList<FilePickRequest> requests;
};

class FakeShare final : public ShareService
{
public:
    // The service is handed paths, not contents, so the files are read during the call and stay
    // checkable even if they are removed later.
    QCoro::Task<void> shareFiles(
        QList<SharedFile> files, std::optional<QString> subject, std::optional<QString>) override
    {
        for (const SharedFile &file : files) {
            QFile read(file.path);
            read.open(QIODevice::ReadOnly);
            shared.append(read.readAll());
        }
        subjects.append(subject);
        // Thrown after the files and the subject were recorded, so a failing share still shows up
        // in both lists. The exception travels in the task and comes out where the caller awaits
        // it.
        if (fails)
            throw std::runtime_error("portal: no handler");
        co_return;
    }
    QList<QByteArray> shared;
    QList<std::optional<QString>> subjects;
    bool fails = false;
};

// Does nothing and keeps a default state, with an empty image as its frame. That lets a test use
// bytes that are no real video and look only at what the player was asked to play.
class EditorNoPlayer final : public VideoPlayer
{
public:
    QCoro::Task<void> initialise() override { co_return; }
    void setLooping(bool) override { }
    void setVolume(double) override { }
    QCoro::Task<void> play() override { co_return; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> seekTo(qint64) override { co_return; }
    const VideoPlayerState &state() const override { return m_state; }
    QCoro::Task<void> dispose() override { co_return; }
    void setViewSize(QSize) override { }
    QImage frame() const override { return {}; }

private:
    VideoPlayerState m_state;
};

class MediaEditorPageTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        owner = server->userId(demoEmail);
        setActiveFilePicker(&picker);
        setActiveShareService(&share);
        setSharedFilesDirectory(m_dir.filePath(QStringLiteral("share")));
        // The factory is global and captures this fixture, so it must not outlive it; TearDown
        // resets it.
        VideoEnvironment::current().makePlayer = [this](const VideoSource &source) -> std::unique_ptr<VideoPlayer> {
            sources.push_back(source);
            return std::make_unique<EditorNoPlayer>();
        };
        host = showOverlayWindow(window, {1000, 800});
        ASSERT_TRUE(host);
        // Cleared last, so that requests made while setting up do not enter the counts.
        server->clearLog();
    }

    // The window is closed first, while the fakes, the session and the server that an open sheet
    // may still use exist. Then the global hooks that point at members are cleared, and the base
    // class takes down its part at the end.
    void TearDown() override
    {
        closeOverlayWindow(window);
        VideoEnvironment::reset();
        setActiveFilePicker(nullptr);
        setActiveShareService(nullptr);
        setSavedFileRunner(nullptr);
        setSharedFilesDirectory(QString());
        LocalServerTest::TearDown();
    }

    // Starts the sheet and waits until its page is visible. The old result is dropped first, so
    // that a second sheet in the same test is not taken for closed because of the first one's
    // answer. Returns null if no page was found by the time the wait ended.
    MediaEditorPage *open(std::optional<LogbookMedia> existing = std::nullopt)
    {
        result.reset();
        task.emplace(collectInto(showMediaEditorPage(window.get(), *api, session, existing), &result));
        MediaEditorPage *page = nullptr;
        waitUntil([&] { return (page = window->findChild<MediaEditorPage *>()) && page->isVisible(); });
        return page;
    }

    // Looks a widget up by object name and type and gives null if there is none, which tests also
    // use to show that a control is absent.
    template <typename T = QWidget> T *find(const char *key)
    {
        return window->findChild<T *>(QString::fromLatin1(key));
    }

    // Sends a real mouse click to the middle of the widget, so it must be visible and enabled
    // first. Pending layout requests are delivered before the position is worked out; otherwise
    // the click could go to where the widget was before the last layout. A failed assert here
    // returns from this helper only, not from the test.
    void press(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(waitUntil([widget] { return widget->isVisible() && widget->isEnabled(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        clickOn(window.get(), centreOf(window.get(), widget));
    }

    // Key presses add to the text already in the field: typing " 2" into the title Reef gives Reef
    // 2.
    void type(const QString &text)
    {
        auto *title = find<QLineEdit>("media-editor-title");
        ASSERT_TRUE(title);
        title->setFocus();
        QTest::keyClicks(title, text);
    }

    // Gives an empty string while there is no toast or it has no such label, so it can be polled
    // in a wait.
    QString toastText() const
    {
        QWidget *toast = host->currentToast();
        const auto *text = toast ? toast->findChild<QLabel *>(QStringLiteral("toast-text")) : nullptr;
        return text ? text->text() : QString();
    }

    size_t count(const char *method, const std::string &path) const { return server->requests(method, path).size(); }

    // The library's items of a title.
    int titled(const QString &title)
    {
        // Reads the library afresh through the API, so it shows what was stored and not what the
        // page believes. At most 200 items are looked at.
        const LogbookMediaList library = run(api->listLibraryMedia(*session.accessToken, 200));
        return int(std::count_if(library.items.cbegin(), library.items.cend(),
            [&title](const LogbookMedia &item) { return item.title == title; }));
    }

    size_t uploads() const { return count("POST", "/media/upload"); }

    // Matches on the start of the path, because the id of a newly uploaded item is chosen by the
    // server and unknown to the test.
    size_t patches() const
    {
        size_t n = 0;
        for (const localapi::LoggedRequest &request : server->requestLog())
            n += request.method == "PATCH" && request.path.rfind("/media/", 0) == 0;
        return n;
    }

    // Builds the record handed to the editor, not a row on the server; addMedia has to create that
    // under the same id. Leaving bytes out gives an item the page has no picture for until it
    // fetches one.
    LogbookMedia stored(const std::string &id, const char *type, std::optional<QByteArray> bytes = std::nullopt)
    {
        LogbookMedia media;
        media.id = QString::fromStdString(id);
        media.contentType = QString::fromLatin1(type);
        media.title = QStringLiteral("Reef");
        media.bytes = std::move(bytes);
        return media;
    }

    Session session;
    std::string owner;
    FakePicker picker;
    FakeShare share;
    std::vector<VideoSource> sources;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::optional<bool> result;
    std::optional<QCoro::Task<void>> task;
};

TEST_F(MediaEditorPageTest, SavingBeforePickingAsksForAFileAndSendsNothing)
{
    MediaEditorPage *page = open();
    ASSERT_TRUE(page);
    EXPECT_TRUE(find("new-media-page"));
    EXPECT_EQ(find<QLabel>("media-editor-heading")->text(), QStringLiteral("New photo or video"));
    EXPECT_EQ(find<QPlainTextEdit>("media-editor-exif")->toPlainText(),
        QStringLiteral("Pick a file to show EXIF or video metadata."));
    // Nothing to share yet.
    EXPECT_FALSE(find("media-editor-share")->isVisible());
    press(find("media-editor-save"));
    auto *error = find<QLabel>("media-editor-error");
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("Pick a photo or video first."));
    // Waits for open requests to finish before counting, so that an upload started by mistake
    // would be in the log by then.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_EQ(uploads(), 0u);
    EXPECT_FALSE(result.has_value());
}

// The uploaded part must equal the picked file byte for byte, so this picture may not be scaled or
// encoded again on its way.
TEST_F(MediaEditorPageTest, APickedPhotoWithATitleUploadsOnceAndClosesWithTrue)
{
    const QByteArray photo = pngBytes(Qt::blue, QSize(160, 100));
    picker.files = {{QStringLiteral("reef.png"), photo}};
    MediaEditorPage *page = open();
    press(find("media-editor-pick"));
    ASSERT_TRUE(waitUntil([&] { return page->bytes().has_value(); }));
    EXPECT_EQ(find<QPushButton>("media-editor-pick")->text(), QStringLiteral("Pick another"));
    EXPECT_FALSE(page->preview()->picture().isNull());
    EXPECT_TRUE(find("media-editor-share")->isVisible());
    type(QStringLiteral("turtle at the wreck"));
    press(find("media-editor-save"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
    EXPECT_TRUE(*result);
    EXPECT_EQ(uploads(), 1u);
    const std::vector<localapi::LoggedRequest> upload = server->requests("POST", "/media/upload");
    ASSERT_EQ(upload.size(), 1u);
    ASSERT_TRUE(upload[0].formPart("file"));
    EXPECT_EQ(upload[0].formPart("file")->content, photo.toStdString());
    // The title as typed, its first letter a capital.
    EXPECT_EQ(titled(QStringLiteral("Turtle at the wreck")), 1);
}

// The script answers once, so the first attempt is refused and the retry reaches the real handler.
// The page must hold on to file and title in between, because the retry from the toast asks for
// neither: two uploads in all, the second successful.
TEST_F(MediaEditorPageTest, ARefusedUploadKeepsFileAndTitleAndTryAgainSendsItOnceMore)
{
    picker.files = {{QStringLiteral("reef.png"), pngBytes(Qt::red, QSize(80, 50))}};
    server->script({.method = "POST", .path = "/media/upload", .status = 500, .body = R"({"detail":"disk full"})"});
    MediaEditorPage *page = open();
    press(find("media-editor-pick"));
    ASSERT_TRUE(waitUntil([&] { return page->bytes().has_value(); }));
    type(QStringLiteral("Wreck"));
    press(find("media-editor-save"));
    auto *error = find<QLabel>("media-editor-error");
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }, 20000));
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_TRUE(toastText().startsWith(QStringLiteral("Upload failed."))) << toastText().toStdString();
    EXPECT_TRUE(toastText().contains(error->text()));
    EXPECT_EQ(find<QLineEdit>("media-editor-title")->text(), QStringLiteral("Wreck"));
    EXPECT_TRUE(page->bytes().has_value());
    EXPECT_EQ(uploads(), 1u);

    auto *retry = host->currentToast()->findChild<QAbstractButton *>(QStringLiteral("media-upload-retry"));
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
    EXPECT_TRUE(*result);
    EXPECT_EQ(uploads(), 2u);
}

// The upload went through but its title was refused: the page keeps the
// stored item, and "Try again" only sets the title.
TEST_F(MediaEditorPageTest, ARetryAfterARefusedTitleNeverStoresTheItemTwice)
{
    picker.files = {{QStringLiteral("reef.png"), pngBytes(Qt::green, QSize(80, 50))}};
    // Refuses just the first change of the title. The upload is a POST to another path and goes
    // through.
    server->script({.method = "PATCH", .path = "/media/*", .status = 500, .body = R"({"detail":"busy"})"});
    MediaEditorPage *page = open();
    press(find("media-editor-pick"));
    ASSERT_TRUE(waitUntil([&] { return page->bytes().has_value(); }));
    type(QStringLiteral("Seahorse"));
    press(find("media-editor-save"));
    // If the sheet wrongly closed, its label would be destroyed with it. The QPointer then turns
    // null, so the wait below can test it without touching a deleted widget.
    const QPointer<QLabel> error = find<QLabel>("media-editor-error");
    // Waits for either outcome, so a sheet that closes by mistake fails at the next assert instead
    // of running into the time limit.
    ASSERT_TRUE(waitUntil([&] { return result.has_value() || (error && error->isVisible()); }, 20000));
    ASSERT_FALSE(result.has_value()) << "closed although its title was refused";
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(patches(), 1u);
    auto *retry = host->currentToast()->findChild<QAbstractButton *>(QStringLiteral("media-upload-retry"));
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
    EXPECT_TRUE(*result);
    // Still one upload but two title requests: the retry picked up at the step that had failed.
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(patches(), 2u);
    EXPECT_EQ(titled(QStringLiteral("Seahorse")), 1);
}

// Closing must throw away the typed text. The title is changed first, because with an untouched
// one there would be nothing that could be sent by mistake.
TEST_F(MediaEditorPageTest, ClosingAfterEditingTheTitleAnswersFalseAndChangesNothing)
{
    const std::string id = server->addMedia(owner, "image/png", pngBytes(Qt::red, QSize(40, 25)).toStdString());
    open(stored(id, "image/png"));
    EXPECT_TRUE(find("edit-media-page"));
    EXPECT_EQ(find<QLabel>("media-editor-heading")->text(), QStringLiteral("Edit media"));
    EXPECT_FALSE(find("media-editor-pick"));
    type(QStringLiteral(" and more"));
    press(find("media-editor-close"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_EQ(patches(), 0u);
}

// If the page asks with a readLimit, the picker hands over a cut file, so the refusal has to work
// on what was read and not rely on seeing all 250,000,000 bytes. Afterwards the page must look as
// if nothing had been picked.
TEST_F(MediaEditorPageTest, ATooLargeVideoLeavesThePageAsItWas)
{
    picker.files = {{QStringLiteral("whole-dive.mp4"), QByteArray(250'000'000, '\0')}};
    MediaEditorPage *page = open();
    press(find("media-editor-pick"));
    ASSERT_TRUE(waitUntil([&] { return toastText() == UiCopy::t("errVideoTooLarge"); }, 20000));
    // Lets go of the fixture's hold on the large buffer, which is not needed any more.
    picker.files.clear();
    EXPECT_FALSE(page->bytes().has_value());
    EXPECT_EQ(find<QPushButton>("media-editor-pick")->text(), QStringLiteral("Pick photo or video"));
    EXPECT_FALSE(find("media-editor-share")->isVisible());
    EXPECT_FALSE(find("media-editor-video"));
}

// The record carries neither bytes nor an address, so the page has to ask the server for one,
// once, and for the original variant. The content is just 4096 equal bytes, which is enough
// because the fake player reads nothing.
TEST_F(MediaEditorPageTest, AnExistingVideoWithoutAddressPlaysTheOriginalsAddress)
{
    const std::string id = server->addMedia(owner, "video/mp4", std::string(4096, 'v'));
    MediaEditorPage *page = open(stored(id, "video/mp4"));
    ASSERT_TRUE(waitUntil([&] { return page->videoUrl().has_value(); }, 20000));
    const std::vector<localapi::LoggedRequest> asked = server->requests("GET", "/media/" + id + "/url");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].query.find("variant=original"), std::string::npos);
    AppVideoPlayer *player = nullptr;
    // A wait of its own, since the address can be known before the player widget has been built.
    ASSERT_TRUE(waitUntil([&] { return (player = find<AppVideoPlayer>("media-editor-video")) != nullptr; }));
    EXPECT_EQ(player->spec().url, *page->videoUrl());
    EXPECT_FALSE(player->spec().autoplay);
    EXPECT_FALSE(player->spec().muted);
    EXPECT_EQ(player->spec().cacheKey, QString::fromStdString(id));
}

// The two pictures are told apart by size: 40 by 25 is the record's own, 80 by 50 the server's
// original. The first opening checks that a refused original does not remove what is shown, the
// second that an arriving one replaces it.
TEST_F(MediaEditorPageTest, AnExistingPhotoShowsTheRecordsBytesThenTheOriginal)
{
    const std::string id = server->addMedia(owner, "image/png", pngBytes(Qt::blue, QSize(80, 50)).toStdString());
    const std::string content = "/media/" + id + "/content";
    // While the original is on its way (held here, then refused), the
    // record's own bytes show, and stay.
    server->script({.method = "GET", .path = content, .hang = true});
    MediaEditorPage *page = open(stored(id, "image/png", pngBytes(Qt::red, QSize(40, 25))));
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return count("GET", content) == 1; }));
    EXPECT_NE(server->requests("GET", content)[0].query.find("variant=original"), std::string::npos);
    EXPECT_EQ(page->preview()->picture().size(), QSize(40, 25));
    server->releaseHeld();
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_EQ(page->preview()->picture().size(), QSize(40, 25));
    // open() finds the page by its type, so the first page must be destroyed, not just closed,
    // before the next is opened. Otherwise the old page could be found in place of the new one.
    const QPointer<MediaEditorPage> first(page);
    press(find("media-editor-close"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value() && !first; }));

    // Once it arrives, the original takes the record's place.
    page = open(stored(id, "image/png", pngBytes(Qt::red, QSize(40, 25))));
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->preview()->picture().size() == QSize(80, 50); }));
    EXPECT_EQ(count("GET", content), 2u);
}

// The server's picture is blue and the record's is red, so comparing bytes shows which was shared.
// As the original is refused every time, the first sheet must fall back to the red one without
// reporting an error.
TEST_F(MediaEditorPageTest, SharingFallsBackToTheBytesOnScreenElseSaysThereIsNoFile)
{
    const QByteArray onScreen = pngBytes(Qt::red, QSize(40, 25));
    const std::string id = server->addMedia(owner, "image/png", pngBytes(Qt::blue, QSize(80, 50)).toStdString());
    server->script({.method = "GET", .path = "/media/" + id + "/content", .status = 500, .times = -1});
    MediaEditorPage *page = open(stored(id, "image/png", onScreen));
    press(find("media-editor-share"));
    ASSERT_TRUE(waitUntil([&] { return !share.shared.isEmpty(); }, 20000));
    EXPECT_EQ(share.shared[0], onScreen);
    EXPECT_EQ(share.subjects[0], QStringLiteral("Reef"));
    EXPECT_FALSE(page->error().has_value());
    press(find("media-editor-close"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));

    // Nothing on screen and nothing to fetch.
    page = open(stored(id, "image/png"));
    press(find("media-editor-share"));
    auto *error = find<QLabel>("media-editor-error");
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }, 20000));
    EXPECT_EQ(error->text(), QStringLiteral("There is no file to share yet."));
    // Still the one file from the first sheet: the share service was not called a second time.
    EXPECT_EQ(share.shared.size(), 1);
}

TEST_F(MediaEditorPageTest, ARefreshNeverReadsTheBytesItAlreadyShows)
{
    // The record's bytes live on pages of their own, which are closed to any
    // reading once the preview shows them: a refresh that read them again
    // (to compare them) would fault here.
    const QByteArray picture = pngBytes(Qt::darkGreen, QSize(200, 120));
    const long page = ::sysconf(_SC_PAGESIZE);
    // Rounds up to whole memory pages, since protection applies per page. With pages of 4096
    // bytes, a picture of 5000 bytes takes 2 of them, or 8192 bytes. Having them to itself also
    // means that closing them blocks no other data.
    const size_t length = size_t((picture.size() + page - 1) / page * page);
    void *pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    std::memcpy(pages, picture.constData(), size_t(picture.size()));
    // fromRawData makes no copy, and copies of this array share the same address. The editor's
    // bytes therefore lie on these pages, which must stay mapped for as long as the editor exists.
    const QByteArray held = QByteArray::fromRawData(static_cast<const char *>(pages), picture.size());

    const std::string id = server->addMedia(owner, "image/png", picture.toStdString());
    // The original is refused throughout, so it cannot take the place of the bytes on the closed
    // pages.
    server->script({.method = "GET", .path = "/media/" + id + "/content", .status = 500, .times = -1});
    MediaEditorPage *editor = open(stored(id, "image/png", held));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitUntil([&] { return !editor->preview()->picture().isNull(); }));
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/media/" + id + "/content") > 0; }));
    // Lets events that are already queued run, so that work following the refused request is done
    // before the pages are closed.
    QTest::qWait(0);

    ASSERT_EQ(::mprotect(pages, length, PROT_NONE), 0);
    // Saving shows the busy button and then closes: refreshes all along.
    type(QStringLiteral(" 2"));
    press(find("media-editor-save"));
    // The outcome is kept and asserted later. An assert here would leave the test at once, with
    // the pages still closed and the window still using them.
    const bool closed = waitUntil([&] { return result.has_value(); }, 20000);
    ::mprotect(pages, length, PROT_READ | PROT_WRITE);
    // The editor goes before the memory does. The short event loop run that follows gives
    // deletions that were put off a chance to happen before the pages are unmapped.
    window.reset();
    QTest::qWait(0);
    ::munmap(pages, length);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(*result);
    EXPECT_EQ(titled(QStringLiteral("Reef 2")), 1);
}

// With no share service set, the same button saves a copy and says so in its tooltip and
// accessible name. The saved file must be the server's 80 by 50 original and not the record's
// smaller picture, and the suggested name joins the title Reef with the ending for its type.
TEST_F(MediaEditorPageTest, WithoutAShareServiceShareSavesTheFullPhotoWhereTheDiverChooses)
{
    setActiveShareService(nullptr);
    FakeSaveChooser chooser;
    QTemporaryDir folder;
    chooser.path = folder.filePath(QStringLiteral("kept.png"));
    setActiveSaveFileChooser(&chooser);
    const QByteArray full = pngBytes(Qt::blue, QSize(80, 50));
    const std::string id = server->addMedia(owner, "image/png", full.toStdString());
    MediaEditorPage *page = open(stored(id, "image/png", pngBytes(Qt::red, QSize(40, 25))));
    ASSERT_TRUE(page);
    QWidget *button = find("media-editor-share");
    EXPECT_EQ(button->toolTip(), QStringLiteral("Save a copy"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Save a copy"));
    press(button);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(*chooser.path); }, 20000));
    // The chooser is a local object registered globally, so it is taken out before the asserts
    // below, which could end the test early.
    setActiveSaveFileChooser(nullptr);
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests[0].suggestedName, QStringLiteral("Reef.png"));
    QFile saved(*chooser.path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), full);
    EXPECT_FALSE(page->error().has_value());
    EXPECT_TRUE(share.shared.isEmpty());
}

// The fake throws only after it has been handed the file, so the failure comes from the service
// and not from a missing file. It must end up as a message of its own on the page, without the
// exception's text.
TEST_F(MediaEditorPageTest, AFailedShareSaysTheFileCouldNotBeShared)
{
    share.fails = true;
    const std::string id = server->addMedia(owner, "image/png", pngBytes(Qt::blue, QSize(80, 50)).toStdString());
    MediaEditorPage *page = open(stored(id, "image/png", pngBytes(Qt::red, QSize(40, 25))));
    press(find("media-editor-share"));
    ASSERT_TRUE(waitUntil([&] { return page->error().has_value(); }, 20000));
    EXPECT_EQ(*page->error(), QStringLiteral("This file could not be shared."));
    EXPECT_EQ(find<QLabel>("media-editor-error")->text(), QStringLiteral("This file could not be shared."));
}

} // namespace
