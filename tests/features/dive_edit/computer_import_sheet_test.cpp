// The computer import sheet over real HTTP against the local server, with a
// fake live link and a fake file picker: the catalogue search, the USB scan,
// downloads, decoding, the preview and the import, the pick-limit-1 and HTM
// shapes of the result, the remembered computer, and closing during a run.

#include "features/dive_edit/computer_import_sheet.h"

#include "api/api_exception.h"
#include "api/http_api.h"
#include "data/libdc_profile.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "support/computer_dump_gen.h"
#include "support/local_server.h"
#include "support/temp_settings.h"
#include "support/ui_test.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/overlay_host.h"

#include <QAbstractButton>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QSettings>

namespace {

// What the fake link was asked and will answer; shared, so a run that outlives
// its scanner touches only this.
struct FakeLink
{
    // Read anew by each scan, so a test can swap the list between two scans.
    QList<LiveComputerHit> hits;
    std::optional<QString> scanFailure; // thrown as a plain exception's text
    std::optional<QString> downloadFailure; // thrown as an ApiException
    // Three dives of 60 samples; the import test reads the 60 back from the server as sampleCount.
    QByteArray download = computerDump(3, 60);
    // When set, download waits until the test finishes this promise, which keeps the sheet in its
    // busy state for as long as the test needs. When null, download goes on at once.
    std::shared_ptr<QPromise<void>> holdDownload;
    QByteArray decoded = computerDump(3, 60);
    // One entry per decode call, in call order and across every sheet opened in the test, so its
    // size tells whether a file was decoded again.
    QList<QByteArray> decodeInputs;
    int downloads = 0;
    int cancels = 0;
    // Set by the scanner's destructor. The link outlives the scanner, so a test can still read
    // this afterwards.
    bool destroyed = false;
};

// Answers from the shared link instead of hardware. Each coroutine first copies the shared pointer
// into a local, which lives in the coroutine frame; after a suspension the scanner may be gone,
// and reading m_link through it would then touch a destroyed object.
class FakeScanner final : public LiveComputerScanner
{
public:
    explicit FakeScanner(std::shared_ptr<FakeLink> link)
        : m_link(std::move(link))
    { }
    ~FakeScanner() override { m_link->destroyed = true; }

    QCoro::Task<QList<LiveComputerHit>> scan(ComputerLinkKind, QString, QString) override
    {
        std::shared_ptr<FakeLink> link = m_link;
        if (link->scanFailure)
            throw std::runtime_error(link->scanFailure->toStdString());
        QList<LiveComputerHit> hits = link->hits; // co_return would move out of the link
        co_return hits;
    }
    QCoro::Task<DownloadedDump> download(LiveComputerHit) override
    {
        std::shared_ptr<FakeLink> link = m_link;
        // Counted before the wait, so a test can see that a download has begun while it is still
        // held.
        ++link->downloads;
        if (link->holdDownload) {
            QFuture<void> released = link->holdDownload->future();
            co_await released;
        }
        // Looked at after the hold, so a held download can still end in a failure set in the
        // meantime.
        if (link->downloadFailure)
            throw ApiException(*link->downloadFailure);
        co_return DownloadedDump{link->download, QStringLiteral("perdix.libdc.json")};
    }
    QCoro::Task<QByteArray> decodeDump(QByteArray bytes, QString, QString) override
    {
        std::shared_ptr<FakeLink> link = m_link;
        link->decodeInputs.append(bytes);
        QByteArray decoded = link->decoded;
        co_return decoded;
    }
    // Just counts the call. It does not release a held download, which stays suspended until the
    // test finishes the promise.
    void cancel() override { ++m_link->cancels; }

private:
    std::shared_ptr<FakeLink> m_link;
};

class FakePicker final : public FilePicker
{
public:
    // Records the request, then hands out the oldest queued answer and removes it. An empty queue
    // answers nullopt, meaning no files were picked.
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *, FilePickRequest request) override
    {
        requests.append(request);
        co_return files.isEmpty() ? std::nullopt : std::optional<QList<PlatformFile>>(files.takeFirst());
    }
    QList<QList<PlatformFile>> files;
    QList<FilePickRequest> requests;
};

// The names overlap on purpose for the search test: "te" begins Teric and also occurs in EON
// Steel.
const char *kCatalogue = R"([{"id":"shearwater","label":"Shearwater","models":["Perdix 2","Teric"]},)"
                         R"({"id":"suunto","label":"Suunto","models":["EON Steel","D5"]}])";

} // namespace

// Runs the sheet in a real window against the signed-in local server. A test scripts the link and
// the picker, calls open(), drives the widgets by object name, and waits for done before it reads
// result. One test may call open() several times; settings, link and picker carry over between the
// calls.
class ComputerImportSheetTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since token, api and server come from it.
        SignedInServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        // The picker is registered as a pointer to a member of this fixture, so TearDown has to
        // clear it before the fixture is destroyed.
        setActiveFilePicker(&picker);
        window = std::make_unique<QWidget>();
        window->resize(1000, 1000);
        new OverlayHost(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        // One turn of the event loop lets work queued by the closing window run while the picker
        // and the server still exist.
        QTest::qWait(0);
        setActiveFilePicker(nullptr);
        SignedInServerTest::TearDown();
    }

    void open(std::optional<int> limit = std::nullopt)
    {
        // Cleared so that a later wait on done means this sheet and not the one opened before.
        done = false;
        result.reset();
        // Held in a member, so the task object outlives this call; a second open() replaces the
        // earlier task.
        task.emplace(sheetTask(limit));
        // The sheet can start in two ways: with an enabled search field when no computer is known,
        // or with the submit button when one is remembered. Waiting for the search field alone
        // would time out in tests that open the sheet a second time.
        ASSERT_TRUE(waitUntil([&] {
            auto *search = find(QStringLiteral("computer-import-search"));
            auto *submit = find(QStringLiteral("computer-import-submit"));
            return (search && search->isEnabled() && search->isVisibleTo(window.get()))
                || (submit && submit->isVisibleTo(window.get()));
        }));
    }
    // Each run gets its own scanner, but all scanners share one link. done is set after result, so
    // a sheet closed without a result can be told from one that is still open.
    QCoro::Task<void> sheetTask(std::optional<int> limit)
    {
        Session session;
        session.accessToken = token;
        auto scanner = std::make_unique<FakeScanner>(link);
        result = co_await showComputerImportSheet(*api, window.get(), std::move(scanner), session, limit);
        done = true;
    }
    // Looks through all descendants of the window by object name; gives null when the name is
    // absent or the widget is not of type T.
    template <typename T = QWidget> T *find(const QString &key) const { return window->findChild<T *>(key); }
    bool shown(const QString &key) const
    {
        QWidget *widget = find(key);
        return widget && widget->isVisibleTo(window.get());
    }
    // Waits until the widget is both shown and enabled, then clicks the window at the widget's
    // centre. A failed assertion here leaves this helper only, and the calling test carries on.
    void click(const QString &key)
    {
        ASSERT_TRUE(waitUntil([&] { return shown(key) && find(key)->isEnabled(); })) << key.toStdString();
        clickOn(window.get(), centreOf(window.get(), find(key)));
    }
    // Selecting everything first makes the new text replace the old. The keys arrive one at a
    // time, so typing "pe" passes through "p" on the way.
    void type(const QString &text)
    {
        auto *search = find<QLineEdit>(QStringLiteral("computer-import-search"));
        search->setFocus();
        search->selectAll();
        QTest::keyClicks(search, text);
        // A widget laid into a shown sheet shows on a queued call.
        settleQueued();
    }
    QString submitText() const
    {
        auto *submit = find<QPushButton>(QStringLiteral("computer-import-submit"));
        return submit ? submit->text() : QString();
    }
    // A missing or hidden button counts as disabled, so this can be polled before the sheet has
    // built it.
    bool submitEnabled() const
    {
        auto *submit = find<QPushButton>(QStringLiteral("computer-import-submit"));
        return submit && submit->isVisibleTo(window.get()) && submit->isEnabled();
    }
    // Empty both when the label is missing and when it is hidden, so waiting for a non-empty
    // message waits for one that is on view.
    QString message() const
    {
        auto *label = find<QLabel>(QStringLiteral("computer-import-message"));
        return label && label->isVisibleTo(window.get()) ? label->text() : QString();
    }
    // The brand is given by its catalogue id, such as "shearwater", and the model by its display
    // name, such as "Perdix 2", because the object names are built that way.
    void chooseComputer(const QString &brand, const QString &model)
    {
        click(QStringLiteral("computer-import-vendor-") + brand);
        click(QStringLiteral("computer-import-model-") + model);
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("computer-import-submit")); }));
    }
    bool pickSheetOpen() const { return shown(QStringLiteral("import-pick-confirm")); }
    // Has to be called before open(), so that the scripted answer is in place when the sheet asks
    // for the catalogue.
    void scriptCatalogue()
    {
        localapi::ScriptedAnswer answer;
        answer.method = "GET";
        answer.path = "/imports/computers";
        answer.status = 200;
        answer.body = kCatalogue;
        answer.times = -1;
        server->script(answer);
    }
    // Queues one answer holding one file. Each click on the pick button uses up one answer, so
    // call this once before each such click.
    void pickFile(const char *name, QByteArray bytes) { picker.files.append({{QString::fromUtf8(name), bytes}}); }

    // Members are destroyed in reverse order, so the temporary settings outlast the window, task
    // and link declared below.
    TempSettings settings;
    FakePicker picker;
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    std::unique_ptr<QWidget> window;
    std::optional<QCoro::Task<void>> task;
    std::optional<ComputerImportResult> result;
    bool done = false;
};

TEST_F(ComputerImportSheetTest, SearchChoosesAtOnceOnlyForOneHitThatStartsWithTheText)
{
    scriptCatalogue();
    open();
    // "ri" occurs only inside Teric, "te" begins Teric but also occurs in Steel, and "pe" begins
    // Perdix 2 and occurs nowhere else. A lone "p" chooses nothing although Perdix 2 is the one
    // name with it.
    const struct
    {
        const char *typed;
        bool chosen;
    } cases[] = {{"p", false}, {"ri", false}, {"te", false}, {"e", false}, {"pe", true}};
    // The choosing row comes last, so each row before it starts with nothing chosen.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(shown(QStringLiteral("computer-import-model-chip")), c.chosen);
    }
    // Choosing a model by search fills in its brand as well and stores the choice at once, before
    // anything is imported.
    EXPECT_EQ(find<QLabel>(QStringLiteral("computer-import-model-chip-label"))->text(), u"Perdix 2");
    EXPECT_EQ(find<QLabel>(QStringLiteral("computer-import-vendor-chip-label"))->text(), u"Shearwater");
    EXPECT_EQ(QSettings().value(QStringLiteral("last_computer_model")).toString(), u"Perdix 2");
    EXPECT_TRUE(shown(QStringLiteral("computer-import-last")));

    // Deleting the model chip goes back to the model list, the brand chip to the brands.
    click(QStringLiteral("computer-import-model-chip-delete"));
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("computer-import-models")); }));
    click(QStringLiteral("computer-import-vendor-chip-delete"));
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("computer-import-vendors")); }));
}

TEST_F(ComputerImportSheetTest, ChipsAndButtonsDrawTheirIconsFromTheIconFont)
{
    open();
    chooseComputer(QStringLiteral("shearwater"), QStringLiteral("Perdix 2"));
    auto *sheet = window->findChild<ComputerImportSheet *>();
    ASSERT_TRUE(sheet);
    // Renders the expected glyph at the same size, pixel ratio and ink as the button's icon and
    // compares the pixels, so a wrong glyph and a wrong colour both fail.
    const auto sameIcon = [&](const char *key, char16_t glyph) {
        auto *button = find<QAbstractButton>(QString::fromLatin1(key));
        if (!button)
            return false;
        const QColor ink = VelkoSurfaces::target(sheet).ink;
        const QImage expected = materialIcon(glyph, ink, 18).pixmap(QSize(18, 18), 2.0).toImage();
        const QImage actual = button->icon().pixmap(QSize(18, 18), 2.0).toImage();
        // The null check matters: two empty images would compare equal and pass a button without
        // an icon.
        return !actual.isNull() && actual == expected;
    };
    // The scan and fallback buttons belong to the link view, so a link source has to be selected
    // before they are compared.
    click(QStringLiteral("computer-import-source-usb"));
    const struct
    {
        const char *key;
        char16_t glyph;
    } linkView[] = {
        {"computer-import-source-bluetooth", MaterialIcon::bluetooth},
        {"computer-import-source-usb", MaterialIcon::usb},
        {"computer-import-source-dump", MaterialIcon::folderOpen},
        {"computer-import-scan", MaterialIcon::search},
        {"computer-import-fallback-dump", MaterialIcon::attachFile},
    };
    // Retried until it holds, so an icon that settles shortly after the click does not fail on the
    // first look.
    for (const auto &c : linkView)
        EXPECT_TRUE(waitUntil([&] { return sameIcon(c.key, c.glyph); })) << c.key;
    click(QStringLiteral("computer-import-source-dump"));
    EXPECT_TRUE(waitUntil([&] { return sameIcon("computer-import-pick-dump", MaterialIcon::attachFile); }));
}

TEST_F(ComputerImportSheetTest, UsbScanDownloadPreviewAndImportIntoTheLogbook)
{
    const LiveComputerHit one{QStringLiteral("2e6a:0005"), QStringLiteral("Perdix 2 (USB)"), ComputerLinkKind::usb,
        QStringLiteral("shearwater"), QStringLiteral("Perdix 2")};
    // Differs from the first hit in its id alone, and the id ends the object name of the hit's
    // row, which is how the two are told apart.
    LiveComputerHit two = one;
    two.id = QStringLiteral("2e6a:0004");
    link->hits = {one, two};
    open();
    chooseComputer(QStringLiteral("shearwater"), QStringLiteral("Perdix 2"));
    click(QStringLiteral("computer-import-source-usb"));
    EXPECT_EQ(QSettings().value(QStringLiteral("last_computer_link_kind")).toString(), u"usb");
    EXPECT_FALSE(submitEnabled()) << "no computer yet";
    click(QStringLiteral("computer-import-scan"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("computer-import-hit-2e6a:0004")); }));
    EXPECT_FALSE(submitEnabled()) << "two hits choose none";
    // Takes effect at the next scan; the list already on show still has two hits.
    link->hits = {one};
    click(QStringLiteral("computer-import-scan"));
    ASSERT_TRUE(waitUntil([&] { return submitEnabled(); })) << "one hit is chosen";

    // Without the hold the download could finish before the wait below ever saw the "reading"
    // text.
    link->holdDownload = std::make_shared<QPromise<void>>();
    link->holdDownload->start();
    click(QStringLiteral("computer-import-submit"));
    ASSERT_TRUE(waitUntil([&] { return submitText() == UiCopy::t("reading"); }));
    EXPECT_FALSE(submitEnabled());
    link->holdDownload->finish();
    ASSERT_TRUE(waitUntil([&] { return pickSheetOpen(); }));
    EXPECT_EQ(submitText(), UiCopy::t("importing"));

    const auto previews = server->requests("POST", "/imports/preview");
    ASSERT_EQ(previews.size(), 1u);
    ASSERT_NE(previews[0].formPart("kind"), nullptr);
    EXPECT_EQ(previews[0].formPart("kind")->content, "libdivecomputer");
    ASSERT_NE(previews[0].formPart("file"), nullptr);
    EXPECT_EQ(previews[0].formPart("file")->fileName, "perdix.libdc.json");
    // The upload is the enriched dump, not the bytes the link delivered, so the expected value
    // goes through the same enrichment.
    EXPECT_EQ(previews[0].formPart("file")->content, enrichLibdcDump(link->download).toStdString());
    EXPECT_TRUE(link->decodeInputs.isEmpty()) << "a dump needs no decoding";

    // Dive 2 is ticked before dive 0 on purpose: the select part checked below lists them in the
    // order they were ticked, not by index.
    click(QStringLiteral("import-pick-2"));
    click(QStringLiteral("import-pick-0"));
    click(QStringLiteral("import-pick-confirm"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(result && result->job);
    EXPECT_EQ(result->job->divesCreated(), 2);
    EXPECT_EQ(server->requests("POST", "/imports").at(0).formPart("select")->content,
        R"([{"index":2,"overwrite":false},{"index":0,"overwrite":false}])");
    // Read back through the API, so this checks what the server stored and not just what the sheet
    // reported.
    const DiveListResult dives = run(api->listDives(token, 50));
    ASSERT_EQ(dives.items.size(), 2);
    for (const DiveListItem &dive : dives.items) {
        EXPECT_TRUE(dive.number.has_value());
        EXPECT_TRUE(dive.hasProfile);
        // value(0) gives a default entry for an empty list, so a missing profile fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(run(api->listDiveProfiles(token, dive.id)).value(0).sampleCount, 60);
    }
}

TEST_F(ComputerImportSheetTest, DecodedFilesOverwritesAndTheCancelledPick)
{
    // A raw file is decoded by the link and sent under the dump's name.
    link->decoded = computerDump(2, 40);
    open();
    chooseComputer(QStringLiteral("suunto"), QStringLiteral("D5"));
    click(QStringLiteral("computer-import-source-dump"));
    EXPECT_EQ(QSettings().value(QStringLiteral("last_computer_link_kind")).toString(), u"bluetooth")
        << "the dump chip stores nothing";
    // Five bytes: 01, 02, r, a, w. The second escape ends at r, which is no hex digit, and the
    // explicit length does not rely on a terminator.
    pickFile("log.dlf", QByteArray("\x01\x02raw", 5));
    click(QStringLiteral("computer-import-pick-dump"));
    ASSERT_TRUE(waitUntil([&] { return submitEnabled(); }));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("computer-import-pick-dump"))->text(), u"log.dlf");
    EXPECT_EQ(picker.requests.at(0).allowedExtensions, computerDumpFileExtensions());
    click(QStringLiteral("computer-import-submit"));
    ASSERT_TRUE(waitUntil([&] { return pickSheetOpen(); }));
    EXPECT_EQ(link->decodeInputs, QList<QByteArray>{QByteArray("\x01\x02raw", 5)});
    // The extension is replaced, so log.dlf goes out as log.libdc.json, matching the decoded
    // content.
    EXPECT_EQ(server->requests("POST", "/imports/preview").at(0).formPart("file")->fileName, "log.libdc.json");

    // Cancelling keeps the enriched dump; the next press previews it again without decoding.
    click(QStringLiteral("import-pick-cancel"));
    ASSERT_TRUE(waitUntil([&] { return submitEnabled(); }));
    EXPECT_TRUE(message().isEmpty());
    EXPECT_EQ(submitText(), UiCopy::t("importDives"));
    click(QStringLiteral("computer-import-submit"));
    ASSERT_TRUE(waitUntil([&] { return pickSheetOpen(); }));
    // Still one decode after two previews: the second press reused the held dump.
    EXPECT_EQ(link->decodeInputs.size(), 1);
    const auto previews = server->requests("POST", "/imports/preview");
    ASSERT_EQ(previews.size(), 2u);
    // The same enriched content went out the second time, so the cancelled pick did not alter it.
    EXPECT_EQ(previews[1].formPart("file")->content, enrichLibdcDump(link->decoded).toStdString());
    click(QStringLiteral("import-pick-1"));
    click(QStringLiteral("import-pick-confirm"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(result && result->job);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("last_computer_link_kind")))
        << "a computer read from a dump file is remembered without a link";
    // Kept to prove below that an overwrite keeps the dive's id.
    const QString imported = run(api->listDives(token, 50)).items.value(0).id;

    // The same dive again: "identical"; without overwrite it is skipped, with it replaced under its id.
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        // No computer has to be chosen here, since the first import left it remembered and the
        // sheet opens with its submit button.
        open();
        click(QStringLiteral("computer-import-source-dump"));
        pickFile("log.dlf", QByteArray("\x01\x02raw", 5));
        click(QStringLiteral("computer-import-pick-dump"));
        click(QStringLiteral("computer-import-submit"));
        ASSERT_TRUE(waitUntil([&] { return pickSheetOpen(); }));
        click(QStringLiteral("import-pick-1"));
        if (overwrite)
            click(QStringLiteral("import-overwrite-1"));
        click(QStringLiteral("import-pick-confirm"));
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(result && result->job);
        // The dump has two dives and dive 1 is ticked. Without overwrite nothing is created and
        // both count as skipped; with it, one is created and the unticked one is skipped.
        EXPECT_EQ(result->job->divesCreated(), overwrite ? 1 : 0);
        EXPECT_EQ(result->job->divesSkipped(), overwrite ? 1 : 2);
        const DiveListResult dives = run(api->listDives(token, 50));
        ASSERT_EQ(dives.items.size(), 1);
        EXPECT_EQ(dives.items[0].id, imported);
    }
    // back() is the latest import, the round with overwrite on.
    EXPECT_EQ(
        server->requests("POST", "/imports").back().formPart("select")->content, R"([{"index":1,"overwrite":true}])");
}

TEST_F(ComputerImportSheetTest, PickLimitOneAndHtmPagesCloseWithoutAnImport)
{
    // With a limit of one the sheet hands the chosen dive and the dump back to its caller and
    // creates no job.
    open(1);
    chooseComputer(QStringLiteral("shearwater"), QStringLiteral("Perdix 2"));
    click(QStringLiteral("computer-import-source-dump"));
    const QByteArray dump = computerDump(3, 50);
    pickFile("perdix.json", dump);
    click(QStringLiteral("computer-import-pick-dump"));
    click(QStringLiteral("computer-import-submit"));
    ASSERT_TRUE(waitUntil([&] { return pickSheetOpen(); }));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("import-pick-confirm"))->text(), u"Use this dive");
    click(QStringLiteral("import-pick-2"));
    click(QStringLiteral("import-pick-confirm"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(result && result->candidate && result->dump);
    EXPECT_EQ(result->candidate->index, 2);
    // The caller gets the enriched dump, and candidate->index points at the dive within it.
    EXPECT_EQ(*result->dump, enrichLibdcDump(dump));
    EXPECT_FALSE(result->job);
    EXPECT_FALSE(result->profileOnly);
    EXPECT_TRUE(server->requests("POST", "/imports").empty());

    // An old HTM page closes profile-only, with no server call, whatever the limit.
    for (const std::optional<int> limit : {std::optional<int>(), std::optional<int>(1)}) {
        // The log is emptied each round, since the preview made earlier in this test would break
        // the check for no previews.
        server->clearLog();
        open(limit);
        click(QStringLiteral("computer-import-source-dump"));
        pickFile("profile.htm", htmProfilePage(30));
        click(QStringLiteral("computer-import-pick-dump"));
        click(QStringLiteral("computer-import-submit"));
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(result && result->dump);
        EXPECT_TRUE(result->profileOnly);
        EXPECT_FALSE(result->candidate);
        EXPECT_TRUE(looksLikeLibdcJson(*result->dump));
        // The page was turned into dump JSON whose first dive has 31 points for
        // htmProfilePage(30).
        EXPECT_EQ(profileFromLibdcDump(*result->dump, 0)->points.size(), 31);
        EXPECT_TRUE(server->requests("POST", "/imports/preview").empty());
    }

    // An HTM page without rows stays held with its message.
    open();
    click(QStringLiteral("computer-import-source-dump"));
    // Only the heading row is present, so the file is recognised as a profile page but yields no
    // samples.
    pickFile("empty.htm", "<html><table><tr><td>Depth [m]</td><td>Time [sec]</td></tr></table></html>");
    click(QStringLiteral("computer-import-pick-dump"));
    click(QStringLiteral("computer-import-submit"));
    ASSERT_TRUE(waitUntil([&] { return !message().isEmpty(); }));
    EXPECT_EQ(message(), UiCopy::t("errProfileFile"));
    // The file name stays on the button, so the failed file is still the selected one and the
    // sheet remains open.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("computer-import-pick-dump"))->text(), u"empty.htm");
}

TEST_F(ComputerImportSheetTest, RemembersTheComputerAndForgetsIt)
{
    // A stored brand whose model is gone opens its model list without the caption.
    QSettings().setValue(QStringLiteral("last_computer_vendor"), QStringLiteral("shearwater"));
    // The catalogue has the brand but no "Perdix 9", so the stored brand is used and the stored
    // model is not.
    QSettings().setValue(QStringLiteral("last_computer_model"), QStringLiteral("Perdix 9"));
    QSettings().setValue(QStringLiteral("last_computer_link_kind"), QStringLiteral("usb"));
    open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("computer-import-models")); }));
    EXPECT_FALSE(shown(QStringLiteral("computer-import-last")));
    EXPECT_FALSE(shown(QStringLiteral("computer-import-model-chip")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("computer-import-search"))->placeholderText(), UiCopy::t("searchAType"));
    // The first sheet is still open and leaves with its window. The wait lets queued work run
    // before open() replaces the task.
    window.reset();
    QTest::qWait(0);
    window = std::make_unique<QWidget>();
    window->resize(1000, 1000);
    new OverlayHost(window.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // A stored kind "dump" is ignored: the kind stays Bluetooth.
    QSettings().setValue(QStringLiteral("last_computer_model"), QStringLiteral("Perdix 2"));
    QSettings().setValue(QStringLiteral("last_computer_link_kind"), QStringLiteral("dump"));
    open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("computer-import-last")); }));
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("computer-import-source-bluetooth"))->isChecked());
    EXPECT_TRUE(shown(QStringLiteral("computer-import-no-hits")));

    // A scan failure shows without a leading "Exception: "; the link's texts as they are.
    const QString failure = UiCopy::t("liveReadFailed");
    // The same text is set with the prefix and expected without it, so the comparison shows that
    // the prefix alone is removed.
    link->scanFailure = QStringLiteral("Exception: ") + failure;
    click(QStringLiteral("computer-import-scan"));
    ASSERT_TRUE(waitUntil([&] { return !message().isEmpty(); }));
    EXPECT_EQ(message(), failure);
    link->scanFailure.reset();
    // Brand and model are left empty: a single hit is chosen even when it does not say which
    // computer it is.
    link->hits = {LiveComputerHit{QStringLiteral("1"), QStringLiteral("Perdix"), ComputerLinkKind::usb, {}, {}}};
    click(QStringLiteral("computer-import-scan"));
    ASSERT_TRUE(waitUntil([&] { return submitEnabled(); }));
    link->downloadFailure = UiCopy::t("liveUsbPermissionHint");
    click(QStringLiteral("computer-import-submit"));
    // Waiting for the message alone could catch the sheet while it is still busy; an enabled
    // button shows that the run has ended and can be tried again.
    ASSERT_TRUE(waitUntil([&] { return !message().isEmpty() && submitEnabled(); }));
    EXPECT_EQ(message(), UiCopy::t("liveUsbPermissionHint"));

    click(QStringLiteral("computer-import-forget"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("computer-import-vendors")); }));
    // All three keys go together, and the sheet falls back to the brand list without a submit
    // button.
    for (const char *key : {"last_computer_vendor", "last_computer_model", "last_computer_link_kind"})
        EXPECT_FALSE(QSettings().contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(shown(QStringLiteral("computer-import-submit")));
}

TEST_F(ComputerImportSheetTest, ClosingTheSheetEndsARunningDownload)
{
    link->hits = {LiveComputerHit{QStringLiteral("1"), QStringLiteral("Perdix"), ComputerLinkKind::usb, {}, {}}};
    // Keeps the download unfinished, so the sheet is closed in the middle of a run.
    link->holdDownload = std::make_shared<QPromise<void>>();
    link->holdDownload->start();
    open();
    chooseComputer(QStringLiteral("shearwater"), QStringLiteral("Perdix 2"));
    click(QStringLiteral("computer-import-source-usb"));
    click(QStringLiteral("computer-import-scan"));
    ASSERT_TRUE(waitUntil([&] { return submitEnabled(); }));
    click(QStringLiteral("computer-import-submit"));
    // The counter rises before the held wait, so from here the coroutine is known to be running.
    ASSERT_TRUE(waitUntil([&] { return link->downloads == 1; }));

    click(QStringLiteral("computer-import-close"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Closing ends the task normally but without a result, which is how the caller sees that
    // nothing was imported.
    EXPECT_FALSE(result.has_value());
    // The scanner is destroyed while its download is still suspended; the frame's own copy of the
    // link keeps the shared state alive.
    ASSERT_TRUE(waitUntil([&] { return link->destroyed; }));
    EXPECT_GE(link->cancels, 1) << "the outside program was told to stop";

    // The late answer touches nothing.
    link->holdDownload->finish();
    // Gives the resumed download a chance to run on. Checking the server log sooner could pass
    // merely because nothing had happened yet.
    settleQueued();
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_TRUE(server->requests("POST", "/imports/preview").empty());
}
