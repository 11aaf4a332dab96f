// Sharing and saving media: file names, the private copies on disk, the share
// service and xdg-open, and the one failure text every caller shows.

#include "media/share_media.h"

#include "api/api_exception.h"
#include "api/failures.h"
#include "auth/browser_opener.h"
#include "l10n/ui_copy.h"

#include "run_task.h"
#include "support/fake_save_chooser.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Starts no process. It keeps each program with its arguments and answers with the outcome the
// test set, whose last value is the exit status.
class FakeRunner final : public ProcessRunner
{
public:
    QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments, std::chrono::milliseconds) override
    {
        calls.append({program, arguments});
        co_return outcome;
    }
    QList<QPair<QString, QStringList>> calls;
    ProcessOutcome outcome{true, true, 0};
};

// Records the call before it throws, so after a refused share the test can still look up the path
// that was handed over.
class FakeShare final : public ShareService
{
public:
    QCoro::Task<void> shareFiles(
        QList<SharedFile> files, std::optional<QString> subject, std::optional<QString> text) override
    {
        shared.append(files);
        subjects.append(subject);
        texts.append(text);
        if (fails)
            throw std::runtime_error("portal: no handler");
        co_return;
    }
    QList<SharedFile> shared;
    QList<std::optional<QString>> subjects, texts;
    bool fails = false;
};

// Uses lstat, so a link would report its own mode and not its target's. The mask removes the file
// type bits: 0100600 becomes 0600. The struct starts zeroed, so a path that cannot be read gives
// 0, which equals none of the expected modes.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

class ShareMediaTest : public ::testing::Test
{
protected:
    // The directory is only named here, not created. The zero-byte test relies on that when it
    // checks that base does not exist. English is bound because some tests compare whole
    // sentences.
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        base = root.filePath(QStringLiteral("cache/share"));
        setSharedFilesDirectory(base);
        setActiveShareService(&share);
    }
    void TearDown() override
    {
        // These settings outlive the fixture, while the share service and the directory belong to
        // it. Without the reset a later test would reach a destroyed FakeShare or a deleted
        // folder.
        setSharedFilesDirectory({});
        setActiveShareService(nullptr);
        setSavedFileRunner(nullptr);
    }

    QTemporaryDir root;
    QString base;
    FakeShare share;
    FakeRunner runner;
};

} // namespace

// Spaces and other blanks become one hyphen per run, and characters outside the allowed set are
// dropped. "!?***" leaves nothing, so the default name steps in. "Ψάρι über" loses its Greek
// letters and the ü, which leaves " ber" and so "-ber". The type is compared with its case, so
// "IMAGE/PNG" gets the .jpg that unknown types get.
TEST(ShareMediaFilename, TitleAndTypeMakeTheName)
{
    const struct
    {
        const char *type;
        const char *title;
        const char *name;
    } cases[] = {
        {"image/jpeg", "  Wreck dive  at Bonaire ", "Wreck-dive-at-Bonaire.jpg"},
        {"image/png", "!?***", "kestrovane-media.png"},
        {"image/png", "!!! ***", "-.png"}, // the trim comes first, so the blank stays
        {"image/webp", "Ψάρι über", "-ber.webp"},
        {"image/heif", "reef", "reef.heic"},
        {"image/heic", "reef", "reef.heic"},
        {"IMAGE/PNG", "reef", "reef.jpg"},
        {"video/mp4", "clip_1", "clip_1.mp4"},
        {"video/quicktime", "clip", "clip.mov"},
        {"application/pdf", "log", "log.jpg"},
        {"image/jpeg", "Manta é", "Manta-.jpg"},
        {"image/jpeg", "tab\tand\nline", "tab-and-line.jpg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shareMediaFilename(QString::fromUtf8(c.type), QString::fromUtf8(c.title)), QString::fromUtf8(c.name))
            << c.title;
}

// Empty input returns early without an error, before the private directory is made: base is still
// absent after both calls.
TEST_F(ShareMediaTest, ZeroBytesWriteNothingAndStartNothing)
{
    runTask(shareMediaBytes({}, QStringLiteral("image/jpeg"), QStringLiteral("a.jpg")));
    runTask(saveMediaBytes({}, QStringLiteral("a.png"), runner));
    EXPECT_FALSE(QFileInfo::exists(base));
    EXPECT_TRUE(share.shared.isEmpty());
    EXPECT_TRUE(runner.calls.isEmpty());
}

TEST_F(ShareMediaTest, SavedFilesArePrivateKeepTheirNameAndOpenWithOneArgument)
{
    // A name that tries to climb out of the folder. The dots stay, but each slash and space
    // becomes an underscore, so "../../my dive/card 1.png" turns into the single name
    // ".._.._my_dive_card_1.png".
    runTask(saveMediaBytes("card bytes", QStringLiteral("../../my dive/card 1.png"), runner));
    ASSERT_EQ(runner.calls.size(), 1);
    EXPECT_EQ(runner.calls[0].first, QStringLiteral("xdg-open"));
    ASSERT_EQ(runner.calls[0].second.size(), 1);
    const QFileInfo saved(runner.calls[0].second[0]);
    EXPECT_EQ(saved.fileName(), QStringLiteral(".._.._my_dive_card_1.png"));
    // Going up twice from the file must reach base: one step to the file's own folder, one more to
    // the shared directory.
    EXPECT_EQ(QFileInfo(saved.absolutePath()).absolutePath(), QFileInfo(base).absoluteFilePath())
        << "in a subdirectory of its own inside the private one";
    QFile file(saved.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("card bytes"));
    // Exact modes: the file is readable and writable by its owner alone, and both folders can be
    // entered by the owner alone, so other users of the machine cannot reach a shared photo.
    EXPECT_EQ(modeOf(saved.filePath()), mode_t(0600));
    EXPECT_EQ(modeOf(saved.absolutePath()), mode_t(0700));
    EXPECT_EQ(modeOf(base), mode_t(0700));

    // The same name again gets a folder of its own: nothing is overwritten.
    runTask(saveMediaBytes("second", QStringLiteral("../../my dive/card 1.png"), runner));
    ASSERT_EQ(runner.calls.size(), 2);
    EXPECT_NE(runner.calls[1].second[0], runner.calls[0].second[0]);
    // The earlier readAll left the position at the end. Closing and opening again reads from the
    // start, and so sees what is on disk after the second save.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("card bytes")) << "the first file kept";
}

// A run of characters outside the allowed set becomes one underscore: in "été  2024.mov" the first
// é gives "_", and the second é with both spaces gives one more, hence "_t_2024.mov". The names
// "." and ".." would mean a directory and an empty one means nothing, so all three take the
// default name.
TEST(SharedFileName, NeverLeavesItsFolder)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"a/b c.jpg", "a_b_c.jpg"},
        {"..", "kestrovane-media"},
        {".", "kestrovane-media"},
        {"", "kestrovane-media"},
        {"/", "_"},
        {"été  2024.mov", "_t_2024.mov"},
        {".hidden", ".hidden"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sharedFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // 300 letters and ".jpg" make 304 characters, which are cut to 255, the longest file name
    // common Linux file systems take.
    EXPECT_EQ(sharedFileName(QString(300, QLatin1Char('x')) + QStringLiteral(".jpg")).size(), 255);
}

TEST_F(ShareMediaTest, SharingHandsOverOneFileWithItsSubject)
{
    runTask(
        shareMediaBytes("jpeg", QStringLiteral("image/jpeg"), QStringLiteral("Reef.jpg"), QStringLiteral("My dive")));
    ASSERT_EQ(share.shared.size(), 1);
    EXPECT_EQ(QFileInfo(share.shared[0].path).fileName(), QStringLiteral("Reef.jpg"));
    EXPECT_EQ(share.shared[0].contentType, QStringLiteral("image/jpeg"));
    // The one subject argument is passed on twice, as subject and as text, since a receiving
    // program may read just one of them.
    EXPECT_EQ(share.subjects[0], std::optional<QString>(QStringLiteral("My dive")));
    EXPECT_EQ(share.texts[0], std::optional<QString>(QStringLiteral("My dive")));

    runTask(shareMediaBytes("jpeg", QStringLiteral("image/jpeg"), QStringLiteral("b.jpg")));
    EXPECT_EQ(share.subjects[1], std::nullopt);
}

TEST_F(ShareMediaTest, EveryFailureIsTheShareTextNotTheSignInText)
{
    const QString text = UiCopy::t("shareFileFail");
    // Runs a call and returns the text a user would read for its failure. A call that does not
    // throw gives "no failure", so the same helper can also assert success.
    const auto failure = [](auto &&run) -> QString {
        try {
            run();
        } catch (const std::exception &error) {
            return humanizeApiError(error);
        }
        return QStringLiteral("no failure");
    };

    // The service throws "portal: no handler". That raw text must not reach the user, who gets the
    // general sharing text instead.
    share.fails = true;
    EXPECT_EQ(
        failure([] { runTask(shareMediaBytes("x", QStringLiteral("image/png"), QStringLiteral("a.png"))); }), text)
        << "a failing share service";

    setActiveShareService(nullptr);
    EXPECT_EQ(
        failure([] { runTask(shareMediaBytes("x", QStringLiteral("image/png"), QStringLiteral("a.png"))); }), text)
        << "a desktop without a share service";

    runner.outcome = {false, false, -1};
    EXPECT_EQ(failure([&] { runTask(saveMediaBytes("x", QStringLiteral("a.png"), runner)); }), text)
        << "xdg-open missing";
    // Once xdg-open has started, its exit status 4 is not a failure of the save. This outcome also
    // stays set for the cases below, so their failures come from writing the file and not from the
    // runner.
    runner.outcome = {true, true, 4};
    EXPECT_EQ(
        failure([&] { runTask(saveMediaBytes("x", QStringLiteral("a.png"), runner)); }), QStringLiteral("no failure"))
        << "its exit status is its own";

    // The private directory is a link someone planted: nothing is written through it.
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    // The link's target exists and is writable, so a save that followed the link would succeed and
    // leave something in it. The empty folder afterwards shows that the link itself was refused.
    QDir().mkpath(elsewhere);
    QDir().mkpath(root.filePath(QStringLiteral("planted")));
    ASSERT_TRUE(QFile::link(elsewhere, root.filePath(QStringLiteral("planted/share"))));
    setSharedFilesDirectory(root.filePath(QStringLiteral("planted/share")));
    EXPECT_EQ(failure([&] { runTask(saveMediaBytes("x", QStringLiteral("a.png"), runner)); }), text);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    // A full or unwritable disk.
    const QString locked = root.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    // Read and enter without write permission: the folder can be looked into, but "share" cannot
    // be created inside it.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    setSharedFilesDirectory(locked + QStringLiteral("/share"));
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(failure([&] { runTask(saveMediaBytes("x", QStringLiteral("a.png"), runner)); }), text);
    }
}

TEST_F(ShareMediaTest, ARefusedShareLeavesNoCopyBehind)
{
    share.fails = true;
    // The failure arrives as an ApiException although the service threw a runtime_error, so
    // callers have one type to catch.
    EXPECT_THROW(runTask(shareMediaBytes(QByteArray(4096, 'p'), QStringLiteral("image/jpeg"), QStringLiteral("a.jpg"))),
        ApiException);
    ASSERT_EQ(share.shared.size(), 1) << "the service was asked";
    EXPECT_FALSE(QFileInfo::exists(share.shared[0].path));
    EXPECT_TRUE(QDir(base).isEmpty()) << "nor its folder";

    // A share that went through keeps its copy for the program it went to.
    share.fails = false;
    // Index 1 below is this share, because the refused one was recorded too and holds index 0.
    runTask(shareMediaBytes("jpeg", QStringLiteral("image/jpeg"), QStringLiteral("b.jpg")));
    EXPECT_TRUE(QFileInfo::exists(share.shared[1].path));
}

TEST_F(ShareMediaTest, WithoutAShareServiceShareSavesTheFileWhereTheDiverChooses)
{
    setActiveShareService(nullptr);
    FakeSaveChooser chooser;
    setActiveSaveFileChooser(&chooser);
    EXPECT_FALSE(canShareFiles());
    const QString target = root.filePath(QStringLiteral("Reef mine.jpg"));
    chooser.path = target;
    // The result tells a saved file (true) from a cancelled dialog (false). A failure is neither
    // of these and arrives as an exception.
    EXPECT_TRUE(runTask(shareOrSaveMediaBytes(
        nullptr, "reef bytes", QStringLiteral("image/jpeg"), QStringLiteral("Reef.jpg"), QStringLiteral("Reef"))));
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests[0].suggestedName, QStringLiteral("Reef.jpg"));
    // The extension offered comes without its dot.
    EXPECT_EQ(chooser.requests[0].allowedExtensions, QStringList{QStringLiteral("jpg")});
    EXPECT_EQ(chooser.requests[0].dialogTitle, QStringLiteral("Save a copy"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("reef bytes"));
    saved.close();
    EXPECT_TRUE(share.shared.isEmpty());
    EXPECT_TRUE(runner.calls.isEmpty()) << "nothing is opened";

    // Cancelled: nothing written, no failure.
    chooser.path.reset();
    EXPECT_FALSE(runTask(shareOrSaveMediaBytes(nullptr, "x", QStringLiteral("image/png"), QStringLiteral("a.png"))));
    // A folder that cannot be written, or a dialog that fails, says the file was not saved.
    chooser.path = root.filePath(QStringLiteral("no such folder/a.png"));
    // The first pass has a path whose folder does not exist, the second a dialog that throws. Both
    // must end in the same sentence.
    for (const bool throws : {false, true}) {
        chooser.throws = throws;
        try {
            runTask(shareOrSaveMediaBytes(nullptr, "x", QStringLiteral("image/png"), QStringLiteral("a.png")));
            ADD_FAILURE() << "no failure";
        } catch (const ApiException &failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("This file could not be saved.")) << throws;
        }
    }
    // The chooser is a local of this test, so the global pointer to it has to be cleared before
    // the test returns.
    setActiveSaveFileChooser(nullptr);

    // With a service, it shares.
    setActiveShareService(&share);
    runTask(shareOrSaveMediaBytes(nullptr, "x", QStringLiteral("image/png"), QStringLiteral("c.png")));
    EXPECT_EQ(share.shared.size(), 1);
    // Four dialogs in all: one save, one cancel and the two failures. The share just made through
    // the service added none.
    EXPECT_EQ(chooser.requests.size(), 4);
}

TEST_F(ShareMediaTest, AShareOfATextCopiesItWithoutAServiceOrWhenTheServiceRefuses)
{
    setActiveShareService(nullptr);
    EXPECT_EQ(runTask(shareOrCopyText(QStringLiteral("https://kestrovane.test/j/1"))), TextShareEnd::Copied);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://kestrovane.test/j/1"));
    setActiveShareService(&share);
    EXPECT_EQ(runTask(shareOrCopyText(QStringLiteral("https://kestrovane.test/j/2"))), TextShareEnd::Shared);
    // The clipboard still holds the first link: a share the service took leaves the user's
    // clipboard alone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://kestrovane.test/j/1"));
    share.fails = true;
    EXPECT_EQ(runTask(shareOrCopyText(QStringLiteral("https://kestrovane.test/j/3"))), TextShareEnd::Copied);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://kestrovane.test/j/3"));
}

TEST_F(ShareMediaTest, ThePruneAtTheStartDropsOnlyWhatEarlierRunsLeft)
{
    runTask(saveMediaBytes("old", QStringLiteral("old.png"), runner));
    runTask(saveMediaBytes("new", QStringLiteral("new.png"), runner));
    ASSERT_EQ(runner.calls.size(), 2);
    const QString oldFile = runner.calls[0].second[0];
    const QString newFile = runner.calls[1].second[0];
    const QString oldFolder = QFileInfo(oldFile).absolutePath();
    // The first one's folder was last changed a day ago.
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    // Only the folder gets the old time; old.png inside it keeps its fresh one. So the prune has
    // to go by the folder's time. The date is set after the save, because creating a file in a
    // folder renews the folder's time.
    const timeval times[2] = {{dayAgo.toSecsSinceEpoch(), 0}, {dayAgo.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(oldFolder).constData(), times), 0);
    // A link planted there is removed, never followed.
    const QString outside = root.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    QFile keep(outside + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    ASSERT_TRUE(QFile::link(outside, base + QStringLiteral("/planted")));
    const QByteArray link = QFile::encodeName(base + QStringLiteral("/planted"));
    const timespec linkTimes[2] = {{dayAgo.toSecsSinceEpoch(), 0}, {dayAgo.toSecsSinceEpoch(), 0}};
    // The flag dates the link itself. Without it the call would follow the link and age the
    // outside folder, and the link would still look new.
    ASSERT_EQ(::utimensat(AT_FDCWD, link.constData(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);

    pruneSharedFiles();
    EXPECT_FALSE(QFileInfo::exists(oldFolder));
    EXPECT_TRUE(QFileInfo::exists(newFile));
    // isSymLink asks about the link and not its target, so a link left behind would be noticed.
    EXPECT_FALSE(QFileInfo(base + QStringLiteral("/planted")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));

    // No directory yet: nothing happens.
    setSharedFilesDirectory(root.filePath(QStringLiteral("none/share")));
    pruneSharedFiles();
    // Pruning does not create the missing directory or its parent either.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("none"))));
}
