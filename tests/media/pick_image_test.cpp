// Picking photos and videos through a fake desktop picker: one picker at a
// time, content types, empty files, cancel, and the one message per pick.

#include "media/pick_image.h"

#include "l10n/ui_copy.h"
#include "media/compress.h"
#include "media/stage_drop.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"

#include "media_images.h"
#include "run_task.h"

#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <QCoro/QCoroFuture>

#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Answers each pick with the next queued outcome; an outcome may be held open
// until the test releases it.
class FakePicker final : public FilePicker
{
public:
    // One scripted answer. An empty files means the user cancelled, throws makes the pick fail,
    // and a null hold lets it answer without waiting.
    struct Outcome
    {
        std::optional<QList<PlatformFile>> files;
        bool throws = false;
        std::shared_ptr<QPromise<void>> hold; // released by the test
    };

    // The request is taken by value, so it belongs to the coroutine and outlives a wait on hold.
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *, FilePickRequest request) override
    {
        // Recorded before any wait or throw, so the length of requests equals the number of
        // dialogs opened, including those still open or failed.
        requests.append(request);
        // With nothing queued the default outcome has no files, which looks like a cancel.
        Outcome outcome = outcomes.isEmpty() ? Outcome{} : outcomes.takeFirst();
        if (outcome.hold) {
            QFuture<void> released = outcome.hold->future();
            // Suspends here until the test finishes the promise, which keeps the dialog open while
            // other picks are tried.
            co_await released;
        }
        if (outcome.throws)
            throw std::runtime_error("the portal went away");
        co_return outcome.files;
    }

    QList<Outcome> outcomes;
    QList<FilePickRequest> requests;
};

// Makes a file whose bytes were read, even when they are empty. An unreadable file has no bytes
// value and is written out by hand in the test that needs it.
PlatformFile file(const char *name, QByteArray bytes)
{
    return {QString::fromUtf8(name), std::move(bytes)};
}

// Gives each test a shown window with an overlay host for toasts and a label that acts as the
// screen asking for files, and puts the fake in place of the active picker.
class PickImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        setActiveFilePicker(&picker);
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        // The host and the screen are children of the window and are deleted with it, so the raw
        // pointers are valid until TearDown resets the window.
        host = new OverlayHost(window.get());
        screen = new QLabel(QStringLiteral("screen"), window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The active picker is a plain pointer to a member of this fixture, so it must be cleared
        // before the fixture goes away.
        setActiveFilePicker(nullptr);
        window.reset();
        // Lets events still queued by the closed window run now and not in the middle of the next
        // test.
        QTest::qWait(0);
    }

    // An empty string stands for no toast, so a test can compare against it to show that nothing
    // was said.
    QString toastText() const
    {
        QWidget *toast = host->currentToast();
        if (!toast)
            return {};
        const auto *text = toast->findChild<QLabel *>(QStringLiteral("toast-text"));
        return text ? text->text() : QString();
    }

    FakePicker picker;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    QLabel *screen = nullptr;
};

} // namespace

TEST_F(PickImageTest, OnePickerAtATimeAndAThrowingPickerLeavesNoneOpen)
{
    auto hold = std::make_shared<QPromise<void>>();
    hold->start();
    // The held outcome keeps the first pick open while the next two requests are made.
    picker.outcomes.append({QList<PlatformFile>{file("first.jpg", "jpeg bytes")}, false, hold});

    std::optional<QList<PickedImageFile>> first, second;
    auto firstTask = collectInto(pickImages(screen), &first);
    auto secondTask = collectInto(pickImages(screen, true, true), &second);
    // Checked without running the event loop, so the refusal has to come within the call itself.
    // Waiting would hide a request that had queued behind the first.
    ASSERT_TRUE(second.has_value()) << "the second request returns at once";
    EXPECT_TRUE(second->isEmpty());
    EXPECT_EQ(picker.requests.size(), 1) << "no second dialog";
    // The outer optional tells whether the task finished, the inner one whether it brought any
    // files. A refused request is finished but without files, the same answer as a cancel.
    std::optional<std::optional<QList<PlatformFile>>> platform;
    auto platformTask = collectInto(pickPlatformFiles({QStringLiteral("vcf")}), &platform);
    ASSERT_TRUE(platform.has_value());
    EXPECT_FALSE(platform->has_value()) << "the other pickers share the one flag";

    // Finishing the promise frees the first pick, which must still deliver its file: the refused
    // requests may not disturb it.
    hold->finish();
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    ASSERT_EQ(first->size(), 1);
    EXPECT_EQ(first->at(0), (PickedImageFile{"jpeg bytes", "first.jpg", "image/jpeg"}));

    picker.outcomes.append({std::nullopt, true, nullptr});
    // The exception passes through pickImages to the caller. The pick after it shows that the open
    // flag was cleared on this path too; left set, it would make that result empty.
    EXPECT_THROW(runTask(pickImages(screen)), std::runtime_error);
    picker.outcomes.append({QList<PlatformFile>{file("after.png", "png bytes")}, false, nullptr});
    std::optional<QList<PickedImageFile>> after;
    auto afterTask = collectInto(pickImages(screen), &after);
    ASSERT_TRUE(waitUntil([&] { return after.has_value(); }));
    EXPECT_EQ(after->size(), 1) << "a picker opens again after one that threw";
}

TEST_F(PickImageTest, TypesComeFromTheExtensionAndEmptyFilesAreLeftOut)
{
    // Extensions are matched without regard to case, and an unknown or missing one falls back to
    // image/jpeg. The one-character bodies do not decode as images, so compression leaves them
    // alone and the names and types seen are those given by the picker code. Both an empty file
    // and one without bytes are dropped.
    picker.outcomes.append(
        {QList<PlatformFile>{file("A.JPG", "1"), file("clip.MOV", "2"), file("scan.tiff", "3"), file("empty.png", ""),
             {QStringLiteral("unread.png"), std::nullopt}, file("noextension", "4"), file("reef.webp", "5"),
             file("x.heic", "6"), file("v.mp4", "7"), file("p.png", "8")},
            false, nullptr});
    std::optional<QList<PickedImageFile>> picked;
    auto task = collectInto(pickImages(screen, true, true), &picked);
    ASSERT_TRUE(waitUntil([&] { return picked.has_value(); }));

    QStringList seen;
    for (const PickedImageFile &f : *picked)
        seen << f.filename + QLatin1Char('=') + f.contentType;
    EXPECT_EQ(seen,
        QStringList({"A.JPG=image/jpeg", "clip.MOV=video/quicktime", "scan.tiff=image/jpeg", "noextension=image/jpeg",
            "reef.webp=image/webp", "x.heic=image/heic", "v.mp4=video/mp4", "p.png=image/png"}));
    EXPECT_EQ(toastText(), QString()) << "empty files go without a word";

    ASSERT_EQ(picker.requests.size(), 1);
    EXPECT_FALSE(picker.requests[0].imagesOnly);
    // The list is handed to the dialog and does not filter the answer: scan.tiff is not in it, yet
    // it was accepted above. The fake returns its files whatever was requested.
    EXPECT_EQ(picker.requests[0].allowedExtensions, QStringList({"jpg", "jpeg", "png", "webp", "heic", "mp4", "mov"}));
    EXPECT_TRUE(picker.requests[0].multiple);
}

TEST_F(PickImageTest, CancelGivesNothingAndNoMessage)
{
    picker.outcomes.append({std::nullopt, false, nullptr});
    std::optional<QList<PickedImageFile>> picked;
    auto task = collectInto(pickImages(screen), &picked);
    ASSERT_TRUE(waitUntil([&] { return picked.has_value(); }));
    EXPECT_TRUE(picked->isEmpty());
    // Stricter than an empty toastText, which would also accept a toast without a text label.
    EXPECT_EQ(host->currentToast(), nullptr);
    ASSERT_EQ(picker.requests.size(), 1);
    EXPECT_TRUE(picker.requests[0].imagesOnly) << "photos only: the picker's own image type";
    EXPECT_FALSE(picker.requests[0].multiple);
}

TEST_F(PickImageTest, OneMessagePerPickTheVideoFirst)
{
    // Two files break different limits in one pick. The second is named log.jpg and gets an image
    // type, but its bytes do not decode, so it cannot be shrunk and is refused for its size.
    const QByteArray bigVideo(MediaLimits::videoLimit + 1, '\0');
    const QByteArray bigPdf(MediaLimits::fileLimit + 1, '%');
    const QByteArray photo = encodeImage(cornerImage(200, 100), "png");
    picker.outcomes.append(
        {QList<PlatformFile>{file("long.mov", bigVideo), file("log.jpg", bigPdf), file("ok.png", photo)}, false,
            nullptr});
    std::optional<QList<PickedImageFile>> picked;
    auto task = collectInto(pickImages(screen, true, true), &picked);
    ASSERT_TRUE(waitUntil([&] { return picked.has_value(); }));
    ASSERT_EQ(picked->size(), 1);
    EXPECT_EQ(picked->at(0).filename, QStringLiteral("ok.png"));
    // Both refusals have a message of their own, and the video's is the one shown. The valid photo
    // is still delivered.
    EXPECT_EQ(toastText(), UiCopy::t("errVideoTooLarge"));

    // Without its screen nothing is shown, and the refused files simply go missing.
    window->close();
    // A null screen leaves no place for a toast, so the call has to manage without one and still
    // return the filtered list.
    const QList<PickedImageFile> quiet = applyClientCompress(nullptr, {{bigPdf, "log.pdf", "application/pdf"}});
    EXPECT_TRUE(quiet.isEmpty());
}

TEST_F(PickImageTest, LargeVideoWarnsAndTooLargeFileIsNamed)
{
    // One byte over the warning size keeps the video and warns; one byte over the file limit drops
    // the file. kept is the number of files expected back.
    const struct
    {
        QByteArray bytes;
        const char *name;
        const char *key;
        qsizetype kept;
    } cases[] = {
        {QByteArray(MediaLimits::videoWarning + 1, '\0'), "big.mp4", "warnMediaLarge", 1},
        {QByteArray(MediaLimits::fileLimit + 1, 'x'), "huge.heic", "errMediaTooLarge", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<PickedImageFile> kept
            = applyClientCompress(screen, {{c.bytes, QString::fromUtf8(c.name), pickedContentType(c.name)}});
        EXPECT_EQ(kept.size(), c.kept);
        // The second message is not shown until the first toast has gone, so the wait is long and
        // looks for the expected text, not just for some toast.
        ASSERT_TRUE(waitUntil([&] { return toastText() == UiCopy::t(c.key); }, 10000)) << "toasts queue";
    }
}

TEST_F(PickImageTest, DroppedFilesPassTheSameRulesOnlyWhileTheStageTakesFiles)
{
    QTemporaryDir dir;
    // The file is closed when the lambda returns, so its contents are on disk before the drop
    // reads them through the URL.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile out(dir.filePath(QString::fromUtf8(name)));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return QUrl::fromLocalFile(out.fileName());
    };
    auto *content = new QLabel(QStringLiteral("stage"));
    auto *stage = new MediaStageDrop(content, window.get());
    EXPECT_EQ(stage->objectName(), QStringLiteral("dive-media-stage"));
    EXPECT_EQ(stage->child(), content);
    QMimeData mime;
    // Two of the six entries are usable. The others fail for different reasons: an extension that
    // is not media, no content, an address that is not a local file, and a directory.
    mime.setUrls({write("a.JPG", "photo"), write("notes.txt", "text"), write("empty.png", ""), write("b.mov", "video"),
        QUrl(QStringLiteral("https://example.com/c.jpg")), QUrl::fromLocalFile(dir.path())});

    QStringList taken;
    for (const PickedImageFile &f : stage->takeDrop(&mime))
        taken << f.filename + QLatin1Char('=') + f.contentType;
    // Unlike a picked file without a known extension, which falls back to JPEG, a dropped
    // notes.txt is left out.
    EXPECT_EQ(taken, QStringList({"a.JPG=image/jpeg", "b.mov=video/quicktime"}));

    // The same data was accepted a moment ago, so the empty result comes from the switch and not
    // from the files.
    stage->setTakesFiles(false);
    EXPECT_TRUE(stage->takeDrop(&mime).isEmpty());
}
