// Saving the site editor over the local server: what a save sends, a save
// that breaks off half-way and its retry, and the guards that send nothing.

#include "features/site/site_editor_page.h"

#include "api/http_api.h"
#include "api/related_record_calls.h"
#include "api/upload_status.h"
#include "app_destinations.h"
#include "support/fake_clock.h"
#include "support/wait_until.h"
#include "support/png_bytes.h"
#include "widgets/record_photo_banner.h"
#include "widgets/editor_window_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Each call passes its own colour, so the two files of a test differ in content as well as in
// name.
PickedSitePhoto pickedPng(const QString &fileName, QRgb colour)
{
    return {pngBytes(colour), QStringLiteral("image/png"), fileName, std::nullopt};
}

// Drives the real editor page in a window against the local server. A test opens the editor, edits
// through widgets or the page's state, clears the request log, saves, and then reads both the log
// and the server's stored data. The log shows what was sent, the stored data what came of it.
class SiteEditorSaveTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    void TearDown() override
    {
        // The connection made by countUploads() has no context object, so Qt would not drop it
        // when the fixture goes, and its lambda holds this. In a test that never counted, the
        // handle is empty and the disconnect does nothing.
        QObject::disconnect(m_counting);
        EditorWindowTest::TearDown();
    }

    // The page's object name tells a new site from an existing one, so both are tried. Null means
    // that neither is on screen, which is how a test sees that the editor has closed.
    SiteEditorPage *page() const
    {
        if (auto *editor = shown<SiteEditorPage>(QStringLiteral("new-site-page")))
            return editor;
        return shown<SiteEditorPage>(QStringLiteral("edit-site-page"));
    }

    // Opens the editor on existing (none: a new site) with session.
    void open(std::optional<UserSite> existing = std::nullopt, std::optional<Session> session = std::nullopt)
    {
        SiteEditorRequest request;
        request.existing = std::move(existing);
        // The task is kept in sheet while the editor is open, and its result lands in saved once
        // the editor closes. A second open() in the same test replaces the earlier task.
        sheet.emplace(collectInto(
            showSiteEditorPage(*api, window.get(), session.value_or(window->session()), {}, request, clock), &saved));
        // Tests read page()->state() right after open(), so the wait covers both the page
        // appearing and its loading being finished.
        ASSERT_TRUE(waitUntil([&] { return page() && !page()->state().loading; }));
    }

    // Replaces whatever name is there by real key presses, so the text reaches the page through
    // the field just as a user's typing would.
    void typeName(const QString &text)
    {
        auto *name = shown<QLineEdit>(QStringLiteral("site-editor-name"));
        ASSERT_TRUE(name);
        clickInScroll(name, QStringLiteral("site-editor-scroll"));
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, text);
    }

    void clickSave()
    {
        QWidget *save = shown(QStringLiteral("site-editor-save"));
        ASSERT_TRUE(save);
        // The guards are tested by a click, so the button has to be enabled even with an empty
        // name or no token. A disabled button would make "nothing was sent" true for the wrong
        // reason.
        ASSERT_TRUE(save->isEnabled());
        click(save);
    }

    // A missing label and a label without text both give an empty string, so waiting for a
    // non-empty result covers the label being created later.
    QString footerError() const
    {
        auto *line = shown<QLabel>(QStringLiteral("editor-footer-error"));
        return line ? line->text() : QString();
    }

    // Counts from the last clearLog() on, so a test clears the log just before the step it wants
    // to measure.
    std::size_t count(const char *method, const std::string &path) const
    {
        return server->requests(method, path).size();
    }

    // The titles the uploads were given, in the order they were sent.
    QStringList titlesSent() const
    {
        QStringList titles;
        for (const localapi::LoggedRequest &request : server->requestLog()) {
            // rfind with position 0 matches only at the start of the path, which makes it a prefix
            // test.
            if (request.method == "PATCH" && request.path.rfind("/media/", 0) == 0) {
                const boost::json::object body = jsonBodyOf(request);
                // A PATCH without a title, or with one that is not a string, is passed over rather
                // than counted as an empty title.
                if (const auto *title = body.if_contains("title"); title && title->is_string())
                    titles << QString::fromStdString(std::string(title->as_string()));
            }
        }
        return titles;
    }

    // Requests that would change the diver's sites or media.
    int writesSent() const
    {
        int writes = 0;
        for (const localapi::LoggedRequest &request : server->requestLog()) {
            const bool sitesOrMedia = request.path.rfind("/sites", 0) == 0 || request.path.rfind("/media", 0) == 0;
            // The bool adds 1 for each match. The prefixes also take in longer paths such as
            // /media/upload and /media/<id>/attach, so a stray upload or link would show here as
            // well.
            writes += sitesOrMedia && request.method != "GET";
        }
        return writes;
    }

    // The ids of the media POST /media/<id>/attach asked for.
    QStringList attachesSent() const
    {
        QStringList ids;
        for (const localapi::LoggedRequest &request : server->requestLog()) {
            // Three segments are required before index 2 is read: /media/upload has only two and
            // is skipped. The method check keeps out a DELETE on the same path, which removes a
            // link.
            if (request.method == "POST" && request.segments.size() == 3 && request.segments[0] == "media"
                && request.segments[2] == "attach")
                ids << QString::fromStdString(request.segments[1]);
        }
        return ids;
    }

    // Counts the uploads that the upload status saw start, and the most that ran at once.
    void countUploads()
    {
        // Only rises of the in-flight number count as starts. Two uploads in turn give 0, 1, 0, 1,
        // 0: two started, at most one at once. Two together give 0, 1, 2: also two started, but a
        // peak of 2.
        m_counting = QObject::connect(&mediaUploadStatus(), &MediaUploadStatusNotifier::changed, [this] {
            const int now = mediaUploadStatus().inFlight();
            if (now > m_lastInFlight)
                m_uploadsStarted += now - m_lastInFlight;
            m_mostInFlight = std::max(m_mostInFlight, now);
            m_lastInFlight = now;
        });
    }

    // An own site named name with photos attached photos; the site as the editor gets it.
    UserSite siteWithPhotos(const QString &name, int photos)
    {
        NewSite site;
        site.name = name;
        const NamedEntity created = run(createSite(*api, token, site));
        const std::string owner = server->userId(demoEmail);
        // The media are put straight into the server's store and only the link goes through the
        // API, so the setup involves no upload by the editor. The red part, 40 * i, makes each
        // picture different.
        for (int i = 0; i < photos; ++i) {
            const QString id = QString::fromStdString(
                server->addMedia(owner, "image/png", pngBytes(qRgb(40 * i, 120, 200)).toStdString()));
            run(api->attachMedia(token, created.id, QStringLiteral("site"), id));
        }
        // The site is read back from the list because createSite() returns only a NamedEntity,
        // while the editor needs a full UserSite.
        for (const UserSite &mine : run(api->listMySites(token))) {
            if (mine.id == created.id)
                return mine;
        }
        // The ASSERT macros need a function that returns void, so the failure is recorded here and
        // an empty site is returned.
        ADD_FAILURE() << "the new site is not listed";
        return {};
    }

    FakeClock clock;
    // Has three states: empty while the editor is open, true after a save, false after closing
    // without one.
    std::optional<bool> saved;
    // Declared after saved, so it is destroyed before the optional that its result is written to.
    std::optional<QCoro::Task<void>> sheet;
    QMetaObject::Connection m_counting;
    int m_lastInFlight = 0;
    int m_uploadsStarted = 0;
    int m_mostInFlight = 0;
};

TEST_P(SiteEditorSaveTest, ANewSiteWithOnlyANameSendsOnlyTheNameAndCloses)
{
    open();
    typeName(QStringLiteral("Reef"));
    // Drops the requests made while opening, so that the log holds only those of the save.
    server->clearLog();
    clickSave();
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    const auto creates = server->requests("POST", "/sites");
    ASSERT_EQ(creates.size(), 1u);
    // Compares the whole object, so a field sent as null or as an empty string would fail the test
    // as surely as a wrong name.
    EXPECT_EQ(jsonBodyOf(creates.front()), (boost::json::object{{"name", "Reef"}}));
    EXPECT_TRUE(waitUntil([&] { return !page(); }));
}

TEST_P(SiteEditorSaveTest, LinksOnlyNewLibraryPicksAndTitlesUploadsAfterThePhotosTheSiteHas)
{
    const UserSite reef = siteWithPhotos(QStringLiteral("Reef"), 2);
    open(reef);
    SiteEditorState &s = page()->state();
    ASSERT_EQ(s.attached.size(), 2);
    // A library pick that is already one of the site's photos.
    LogbookMedia known;
    // Sharing the id of an attached photo is what makes this pick a duplicate; the other fields do
    // not matter for that.
    known.id = s.attached.at(0).id;
    known.contentType = QStringLiteral("image/png");
    s.libraryPicks = {known};
    s.pickedFiles
        = {pickedPng(QStringLiteral("a.png"), qRgb(200, 0, 0)), pickedPng(QStringLiteral("b.png"), qRgb(0, 200, 0))};
    // The lists were assigned directly and not through the add methods, so the signal has to be
    // sent by hand for the page to follow.
    emit s.changed();
    server->clearLog();
    countUploads();

    clickSave();
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    EXPECT_EQ(count("PATCH", "/sites/" + reef.id.toStdString()), 1u);
    EXPECT_EQ(count("POST", "/sites"), 0u);
    EXPECT_EQ(count("POST", "/media/upload"), 2u);
    EXPECT_FALSE(attachesSent().contains(known.id));
    // Two links for the two uploads. The known pick would have made a third.
    EXPECT_EQ(attachesSent().size(), 2);
    // Numbering goes on from the photos already attached: with two present, the new files become 3
    // and 4, in the order they were picked.
    EXPECT_EQ(titlesSent(), (QStringList{QStringLiteral("Reef 3"), QStringLiteral("Reef 4")}));
    EXPECT_EQ(m_uploadsStarted, 2);
    // A peak of 1 shows that the second upload starts only after the first has ended.
    EXPECT_EQ(m_mostInFlight, 1);
    const QList<DiveMediaItem> media = run(api->listEntityMedia(token, reef.id, QStringLiteral("site")));
    // Two photos from the setup plus two uploads; the duplicate pick adds nothing.
    EXPECT_EQ(media.size(), 4);
}

TEST_P(SiteEditorSaveTest, ARetryAfterAFailedUploadSendsOnlyWhatIsLeft)
{
    open();
    typeName(QStringLiteral("Reef"));
    // A reference into the page, so it is read only while the editor is still open.
    SiteEditorState &s = page()->state();
    s.pickedFiles
        = {pickedPng(QStringLiteral("a.png"), qRgb(200, 0, 0)), pickedPng(QStringLiteral("b.png"), qRgb(0, 200, 0))};
    emit s.changed();
    server->clearLog();
    // The first upload goes through, the second is refused.
    server->script(heldUntilReleased("POST", "/media/upload"));
    clickSave();
    // The first upload must have reached the held answer before the refusal is added, so that the
    // refusal meets the second upload and not the first.
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/media/upload") == 1; }));
    localapi::ScriptedAnswer refused;
    refused.method = "POST";
    refused.path = "/media/upload";
    refused.status = 500;
    server->script(refused);
    server->releaseHeld();

    ASSERT_TRUE(waitUntil([&] { return !footerError().isEmpty(); }));
    EXPECT_EQ(footerError(), QStringLiteral("Photo could not be uploaded"));
    EXPECT_FALSE(saved.has_value());
    ASSERT_TRUE(page());
    EXPECT_EQ(count("POST", "/sites"), 1u);
    EXPECT_EQ(count("POST", "/media/upload"), 2u);
    // Only the upload that succeeded was linked. Each file is uploaded and linked before the next
    // one starts, so a failure leaves the earlier files complete.
    EXPECT_EQ(attachesSent().size(), 1);
    const QList<UserSite> mine = run(api->listMySites(token));
    // The editor has not closed, so the new site's id is looked up on the server by its name.
    const auto created = std::find_if(
        mine.begin(), mine.end(), [](const UserSite &site) { return site.name == QLatin1String("Reef"); });
    ASSERT_NE(created, mine.end());
    EXPECT_EQ(run(api->listEntityMedia(token, created->id, QStringLiteral("site"))).size(), 1);
    // The finished file has left the list; what remains is exactly the work for the retry.
    EXPECT_EQ(s.pickedFiles.size(), 1);

    server->clearLog();
    clickSave();
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    // The page remembers the site it created before the failure, so the retry updates that one. A
    // second POST would leave the diver with two sites named Reef.
    EXPECT_EQ(count("POST", "/sites"), 0u);
    EXPECT_EQ(count("PATCH", "/sites/" + created->id.toStdString()), 1u);
    EXPECT_EQ(count("POST", "/media/upload"), 1u);
    // The photo linked in the first attempt now counts as present, so the remaining file gets
    // number 2.
    EXPECT_EQ(titlesSent(), QStringList{QStringLiteral("Reef 2")});
    EXPECT_EQ(run(api->listEntityMedia(token, created->id, QStringLiteral("site"))).size(), 2);
}

TEST_P(SiteEditorSaveTest, ARetryAfterAFailedLinkRepeatsOnlyThatLink)
{
    const UserSite reef = siteWithPhotos(QStringLiteral("Reef"), 0);
    open(reef);
    SiteEditorState &s = page()->state();
    s.pickedFiles = {pickedPng(QStringLiteral("a.png"), qRgb(200, 0, 0))};
    emit s.changed();
    server->clearLog();
    // The upload goes through, its link is refused.
    server->script(heldUntilReleased("POST", "/media/upload"));
    clickSave();
    // The refusal below covers every POST under /media/, so it may only be added once the upload
    // has been received.
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/media/upload") == 1; }));
    localapi::ScriptedAnswer refused;
    refused.method = "POST";
    refused.path = "/media/*";
    refused.status = 500;
    server->script(refused);
    server->releaseHeld();

    ASSERT_TRUE(waitUntil([&] { return !footerError().isEmpty(); }));
    EXPECT_EQ(footerError(), QStringLiteral("Photo could not be linked"));
    ASSERT_EQ(attachesSent().size(), 1);
    const QString kept = attachesSent().front();
    ASSERT_EQ(s.pickedFiles.size(), 1);
    // The file stays in the list but now carries the id of its upload. That id is what lets the
    // retry skip the upload and go straight to the link.
    EXPECT_EQ(s.pickedFiles.front().uploadedId, kept);

    server->clearLog();
    clickSave();
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    EXPECT_EQ(count("POST", "/media/upload"), 0u);
    // The retry links the same media id again, so the first upload is used and not left behind as
    // a second copy.
    EXPECT_EQ(attachesSent(), QStringList{kept});
    EXPECT_EQ(titlesSent(), QStringList{QStringLiteral("Reef 1")});
    EXPECT_EQ(run(api->listEntityMedia(token, reef.id, QStringLiteral("site"))).size(), 1);
}

TEST_P(SiteEditorSaveTest, AnEmptyNameOrNoTokenSendsNothing)
{
    // The message is checked in Dutch, which shows that it comes from the bound copy and is not
    // fixed English text.
    UiCopy::bind(QStringLiteral("nl"));
    open();
    server->clearLog();
    clickSave();
    ASSERT_TRUE(waitUntil([&] { return !footerError().isEmpty(); }));
    EXPECT_EQ(footerError(), QStringLiteral("Vul een naam in."));
    EXPECT_EQ(writesSent(), 0);
    click(shown(QStringLiteral("site-editor-close")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);
    UiCopy::bind(QStringLiteral("en"));

    // Signed out: the save does nothing, not even a message.
    saved.reset();
    Session signedOut = window->session();
    signedOut.accessToken.reset();
    open(std::nullopt, signedOut);
    typeName(QStringLiteral("Reef"));
    server->clearLog();
    clickSave();
    // There is no event to wait for when nothing should happen, so the queued work gets a turn
    // before the log is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(writesSent(), 0);
    EXPECT_TRUE(footerError().isEmpty());
    // The early return must not leave the page marked as saving.
    EXPECT_FALSE(page()->state().saving);
    EXPECT_FALSE(saved.has_value());
}

TEST_P(SiteEditorSaveTest, TheStripCountsEveryTileAndADetachLeavesAtOnce)
{
    const UserSite reef = siteWithPhotos(QStringLiteral("Reef"), 1);
    open(reef);
    SiteEditorState &s = page()->state();
    ASSERT_EQ(s.attached.size(), 1);
    const QString attachedId = s.attached.front().id;
    LogbookMedia pick;
    pick.id = QStringLiteral("library-pick");
    pick.contentType = QStringLiteral("image/png");
    pick.bytes = pngBytes(qRgb(0, 0, 200));
    // Both kinds go in through the add methods, which refresh the page themselves, so no signal is
    // sent by hand here.
    s.addLibraryPicks({pick});
    s.addPickedFiles({pickedPng(QStringLiteral("a.png"), qRgb(200, 0, 0))});
    // The strip is built anew; its tiles show on the next turn of the loop.
    QPushButton *chip = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (chip = shown<QPushButton>(QStringLiteral("site-editor-photo-pick"))); }));
    // One attached photo, one library pick and one picked file make 3.
    EXPECT_EQ(chip->text(), QStringLiteral("3"));
    // A pending library tile is named after the media id, a pending file after its index in the
    // list, since a file has no id before its upload.
    EXPECT_TRUE(shown(QStringLiteral("site-editor-library-pending-library-pick")));
    EXPECT_TRUE(shown(QStringLiteral("site-editor-photo-pending-0")));
    saveShot(QStringLiteral("site-editor-photos"));

    // The attached photo leaves the strip and the site at once; it stays in the library.
    const QString tile = QStringLiteral("site-editor-media-") + attachedId;
    clickInScroll(shown(tile + QStringLiteral("-delete")), QStringLiteral("site-editor-scroll"));
    ASSERT_TRUE(waitUntil([&] { return !shown(tile); }));
    ASSERT_TRUE(waitUntil([&] { return count("DELETE", "/media/" + attachedId.toStdString() + "/attach") == 1; }));
    // The logged DELETE only proves that the request arrived. Its answer has to be in before the
    // server's list is read.
    ASSERT_TRUE(waitUntilAnswered());
    EXPECT_TRUE(run(api->listEntityMedia(token, reef.id, QStringLiteral("site"))).isEmpty());
    // The strip was built anew: the chip is asked for again.
    ASSERT_TRUE(waitUntil([&] { return (chip = shown<QPushButton>(QStringLiteral("site-editor-photo-pick"))); }));
    // The two pending tiles remain. No save was clicked, so the detach took effect by itself.
    EXPECT_EQ(chip->text(), QStringLiteral("2"));
}

TEST_P(SiteEditorSaveTest, TheHeaderKeepsItsPictureWhileTypingAndStepsToTheNextFile)
{
    open();
    SiteEditorState &s = page()->state();
    s.addPickedFiles({pickedPng(QStringLiteral("a.png"), qRgb(200, 0, 0)),
        pickedPng(QStringLiteral("b.png"), qRgb(0, 200, 0))});
    auto *banner = window->findChild<RecordPhotoBanner *>();
    ASSERT_TRUE(banner);
    ASSERT_TRUE(waitUntil([&] { return banner->photo() != nullptr; }));
    // A QPointer turns null when its widget is deleted. A rebuilt picture therefore cannot pass as
    // the old one by landing at the same address.
    const QPointer<QWidget> first = banner->photo();

    // Every keystroke refreshes the header: the picture shown stays the same widget.
    typeName(QStringLiteral("Canyon"));
    // Makes sure the typing reached the state; otherwise an unchanged picture would prove nothing.
    ASSERT_EQ(s.name.text(), QStringLiteral("Canyon"));
    EXPECT_EQ(banner->photo(), first.data());

    // The next slide is the other file.
    s.stepBanner(1);
    ASSERT_TRUE(waitUntil([&] { return banner->photo() != first.data(); }));
    EXPECT_EQ(s.bannerSlide(), 1);
    s.stepBanner(1);
    // Two files give the slides 0 and 1, so a step beyond the last one wraps round to 0.
    ASSERT_TRUE(waitUntil([&] { return s.bannerSlide() == 0 && banner->photo() != nullptr; }));
}

// Runs every test above twice, once in each theme.
INSTANTIATE_TEST_SUITE_P(Themes, SiteEditorSaveTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
