// Buddy cards into and out of files, through the real source sheet and pick
// dialog with a fake desktop picker and a fake save dialog: what the diver
// sees at each step and what ends up on disk.

#include "features/buddies/buddy_card_io.h"

#include "contacts/vcard.h"
#include "l10n/ui_copy.h"
#include "media/compress.h"
#include "media/pick_image.h"
#include "support/qt_print.h"
#include "support/ui_test.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace {

// Stands in for the desktop's file picker once it is passed to setActiveFilePicker. It answers
// with whatever the test put in answer, at once or, when hold is set, after the test releases it.
class FakePicker final : public FilePicker
{
public:
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *, FilePickRequest request) override
    {
        // Recorded before any wait, so a test can tell that the picker is open while it is still
        // held.
        requests.append(request);
        if (hold) {
            // The coroutine sleeps here until the promise is finished. The answer is read
            // afterwards, so what counts is its value at the release, not at the call.
            QFuture<void> released = hold->future();
            co_await released;
        }
        // A copy: GCC 12 moves out of a member that co_return names.
        const std::optional<QList<PlatformFile>> files = answer;
        co_return files;
    }

    // nullopt is a cancelled pick. A file in the list can itself carry nullopt for its bytes,
    // which is a file that could not be read.
    std::optional<QList<PlatformFile>> answer;
    // Null lets the pick finish at once. Otherwise the test owns the moment it ends, through
    // finish().
    std::shared_ptr<QPromise<void>> hold;
    QList<FilePickRequest> requests;
};

// Plays a save dialog with three outcomes: a chosen path, nullopt for cancelled, or an exception.
// It writes nothing itself, so a file found on disk afterwards came from the export.
class FakeSaveDialog final : public SaveFileChooser
{
public:
    QCoro::Task<std::optional<QString>> choosePath(QWidget *, SaveFileRequest request) override
    {
        // Recorded before the throw, so a failing dialog still counts as one that was opened.
        requests.append(request);
        if (throws)
            throw std::runtime_error("the portal went away");
        const std::optional<QString> chosen = path; // a copy, as above
        co_return chosen;
    }

    std::optional<QString> path;
    bool throws = false;
    QList<SaveFileRequest> requests;
};

// Puts both fakes in place and gives the flows a window with an overlay host and a label to start
// from. Tests that loop over cases drop the window and call SetUp again by hand, so it has to work
// more than once within a test.
class BuddyCardIoTest : public ::testing::Test
{
protected:
    // Renews the window, host and screen but not the fakes. Their answers and recorded requests
    // carry over from one case to the next, and a test that counts requests clears them itself.
    void SetUp() override
    {
        // The tests compare literal English texts, so the language is bound first.
        UiCopy::bind(QStringLiteral("en"));
        setActiveFilePicker(&picker);
        setActiveSaveFileChooser(&saver);
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        host = new OverlayHost(window.get());
        // The window owns the label as its Qt parent; this pointer is good until window.reset().
        screen = new QLabel(QStringLiteral("screen"), window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The fakes are members of the fixture, so the global pointers to them are withdrawn
        // before the fixture goes.
        setActiveFilePicker(nullptr);
        setActiveSaveFileChooser(nullptr);
        window.reset();
        // Lets events queued while the window was torn down run while the fixture still exists.
        QTest::qWait(0);
    }

    // Gives an empty string both without a toast and for a toast without the text label. Tests
    // that expect silence therefore look at currentToast() itself.
    QString toastText() const
    {
        QWidget *toast = host->currentToast();
        if (!toast)
            return {};
        const auto *text = toast->findChild<QLabel *>(QStringLiteral("toast-text"));
        return text ? text->text() : QString();
    }

    // Returns the first visible match, because a closed sheet or dialog can leave a hidden widget
    // with the same key behind. The nullptr for no match lets it serve directly as a wait
    // condition.
    template <typename T = QWidget> T *find(const QString &key) const
    {
        const QList<T *> all = window->findChildren<T *>(key);
        for (T *widget : all) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    void click(QWidget *widget) { clickOn(window.get(), centreOf(window.get(), widget)); }

    // Starts an import and takes the source sheet's one row.
    void importFromFile(std::optional<std::optional<BuddyCard>> *result)
    {
        // The sheet and dialog of an earlier import are gone first.
        ASSERT_TRUE(waitUntil([&] {
            return !find(QStringLiteral("buddy-icard-from-file")) && !find(QStringLiteral("buddy-icard-pick"));
        }));
        // The import runs on after this helper returns and fills *result when it ends, so the
        // caller's variable has to live until then.
        tasks.push_back(collectInto(importBuddyCard(screen), result));
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("buddy-icard-from-file")); }));
        click(find(QStringLiteral("buddy-icard-from-file")));
    }

    // Builds a file that was read successfully. A case for an unreadable file writes out its
    // PlatformFile with nullopt instead.
    static PlatformFile file(const QByteArray &bytes) { return {QStringLiteral("contacts.vcf"), bytes}; }

    FakePicker picker;
    FakeSaveDialog saver;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    QLabel *screen = nullptr;
    // Declared last and so destroyed first, before the picker and the save dialog that a task may
    // have been using.
    std::vector<QCoro::Task<void>> tasks;
};

// One plain name with an email address, one name full of characters that could pass for markup or
// a shortcut mark, and one card with N but no FN. N puts the family name first, so 佐藤;花子 is to be
// shown as 花子 佐藤.
const char *kThreeCards = "BEGIN:VCARD\nFN:José Álvarez\nEMAIL:jose@example.com\nEND:VCARD\n"
                          "BEGIN:VCARD\nFN:Tom & Jerry <b>bold</b>\nEND:VCARD\n"
                          "BEGIN:VCARD\nN:佐藤;花子;;;\nEND:VCARD\n";

} // namespace

// Takes each row through the full import on its own window. None of these answers holds more than
// one named card, so the pick dialog must stay away in all of them.
TEST_F(BuddyCardIoTest, ImportAnswersTheCardOrNothingWithTheRightWords)
{
    const struct
    {
        const char *what;
        std::optional<QList<PlatformFile>> answer;
        // The name on the card that comes back; nullopt when the import gives no card.
        std::optional<QString> name;
        // nullptr means that no toast may appear at all.
        const char *toastKey;
    } cases[] = {
        {"cancelled picker", std::nullopt, std::nullopt, nullptr},
        {"no named card", QList<PlatformFile>{file("BEGIN:VCARD\nEMAIL:a@b\nEND:VCARD\n")}, std::nullopt, "icardNone"},
        {"unreadable file", QList<PlatformFile>{{QStringLiteral("gone.vcf"), std::nullopt}}, std::nullopt, "icardNone"},
        // A card at the head of a file read past the limit: refused whole.
        {"a file past the limit",
            QList<PlatformFile>{file(QByteArray("BEGIN:VCARD\nFN:Ann Lee\nEND:VCARD\n")
                                         .leftJustified(MediaLimits::fileLimit + 1, '\n'))},
            std::nullopt, "errMediaTooLarge"},
        {"a byte-order mark",
            QList<PlatformFile>{file("\xEF\xBB\xBF"
                                     "BEGIN:VCARD\r\nFN:Łukasz\r\nEND:VCARD\r\n")},
            QStringLiteral("Łukasz"), nullptr},
        {"one named, one nameless",
            QList<PlatformFile>{file("BEGIN:VCARD\nN:;;;;\nEND:VCARD\nBEGIN:VCARD\nFN:Ann Lee\nEND:VCARD\n")},
            QStringLiteral("Ann Lee"), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        window.reset(); // each case on a window without messages
        SetUp();
        picker.answer = c.answer;
        // The picker outlives the window, so the request of the row before would spoil the count
        // of one below.
        picker.requests.clear();
        // The outer optional tells whether the import has ended, the inner one whether it gave a
        // card.
        std::optional<std::optional<BuddyCard>> result;
        importFromFile(&result);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->has_value() ? result->value().name : std::nullopt, c.name);
        EXPECT_EQ(find(QStringLiteral("buddy-icard-pick")), nullptr) << "no pick dialog";
        if (c.toastKey)
            EXPECT_EQ(toastText(), UiCopy::t(c.toastKey));
        else
            EXPECT_EQ(host->currentToast(), nullptr);
        ASSERT_EQ(picker.requests.size(), 1);
        EXPECT_EQ(picker.requests[0].allowedExtensions, QStringList({"vcf", "vcard"}));
        EXPECT_EQ(picker.requests[0].dialogTitle, QStringLiteral("Import iCard"));
        EXPECT_FALSE(picker.requests[0].multiple);
        // Reading one byte more than allowed tells a file that is too large from one that fits
        // exactly. The oversized row is padded to just that length.
        EXPECT_EQ(picker.requests[0].readLimit, MediaLimits::fileLimit + 1);
    }
}

// Runs two imports of the same file on one window, the first dismissed with Escape and the second
// answered.
TEST_F(BuddyCardIoTest, SeveralCardsAskWhichInFileOrder)
{
    picker.answer = QList<PlatformFile>{file(kThreeCards)};
    std::optional<std::optional<BuddyCard>> dismissed;
    importFromFile(&dismissed);
    ASSERT_TRUE(waitUntil([&] { return find<AlertDialog>(QStringLiteral("buddy-icard-pick")); }));
    AlertDialog *dialog = find<AlertDialog>(QStringLiteral("buddy-icard-pick"));
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Choose a contact"));
    QStringList shown;
    QStringList spoken;
    for (int i = 0; i < 3; ++i) {
        auto *option = dialog->findChild<QPushButton *>(QStringLiteral("buddy-icard-pick-%1").arg(i));
        ASSERT_TRUE(option);
        // A button's text doubles an ampersand to keep it from marking a shortcut: "Tom && Jerry"
        // appears as "Tom & Jerry". The accessible name has no such marks and is compared as it
        // stands.
        shown << option->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
        spoken << option->accessibleName();
    }
    const QStringList names{
        QStringLiteral("José Álvarez"), QStringLiteral("Tom & Jerry <b>bold</b>"), QStringLiteral("花子 佐藤")};
    EXPECT_EQ(shown, names);
    EXPECT_EQ(spoken, names);
    // The rows count from 0, so three cards end at 2.
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("buddy-icard-pick-3")), nullptr);
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return dismissed.has_value(); }));
    EXPECT_EQ(*dismissed, std::nullopt);
    EXPECT_EQ(host->currentToast(), nullptr);

    std::optional<std::optional<BuddyCard>> chosen;
    // The fake hands out copies of its answer, so the same three cards are served again.
    importFromFile(&chosen);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("buddy-icard-pick-0")); }));
    click(find(QStringLiteral("buddy-icard-pick-0")));
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    ASSERT_TRUE(chosen->has_value());
    EXPECT_EQ(chosen->value().name, QStringLiteral("José Álvarez"));
    EXPECT_EQ(chosen->value().email, QStringLiteral("jose@example.com"));
}

// One picker may be open at a time, whether it opens or saves, and a call refused for that reason
// ends without a toast.
TEST_F(BuddyCardIoTest, ADismissedSourceSheetOrABusyPickerGivesNothingWithoutAWord)
{
    std::optional<std::optional<BuddyCard>> dismissed;
    tasks.push_back(collectInto(importBuddyCard(screen), &dismissed));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("buddy-icard-from-file")); }));
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return dismissed.has_value(); }));
    EXPECT_EQ(*dismissed, std::nullopt);
    EXPECT_TRUE(picker.requests.isEmpty());

    picker.hold = std::make_shared<QPromise<void>>();
    picker.hold->start();
    picker.answer = QList<PlatformFile>{file("BEGIN:VCARD\nFN:First\nEND:VCARD\n")};
    std::optional<std::optional<BuddyCard>> first;
    importFromFile(&first);
    // Makes sure that the first import has really reached its picker before the second one starts.
    ASSERT_TRUE(waitUntil([&] { return picker.requests.size() == 1; }));
    std::optional<std::optional<BuddyCard>> second;
    importFromFile(&second);
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
    EXPECT_EQ(*second, std::nullopt);
    EXPECT_EQ(picker.requests.size(), 1) << "no second picker";
    // The save dialog is a picker too: one at a time.
    saver.path = QStringLiteral("/nonexistent/never.vcf");
    std::optional<bool> exported;
    // The fake has a path ready, so false together with an empty request list means that the
    // dialog was never asked, not that it was cancelled.
    tasks.push_back(collectInto(exportBuddyCard(screen, BuddyCard{.name = QStringLiteral("Ann")}), &exported));
    ASSERT_TRUE(waitUntil([&] { return exported.has_value(); }));
    EXPECT_FALSE(*exported);
    EXPECT_TRUE(saver.requests.isEmpty());
    EXPECT_EQ(host->currentToast(), nullptr);

    // The refused calls must not have disturbed the pick that was open: it still ends with its own
    // card.
    picker.hold->finish();
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ(first->value().name, QStringLiteral("First"));
}

// Each refused character becomes one underscore, spaces at the ends go and other scripts stay:
// "Ann/Lee" gives "Ann_Lee.vcf". When nothing is left, as with three spaces, the name is
// "buddy.vcf".
TEST(BuddyCardFileName, ProposesTheNameWithoutCharactersFileSystemsRefuse)
{
    const struct
    {
        std::optional<QString> name;
        const char *file;
    } cases[] = {
        {QStringLiteral("Ann/Lee"), "Ann_Lee.vcf"},
        {QStringLiteral(" Tobias Reyes "), "Tobias Reyes.vcf"},
        {QStringLiteral("a\\b:c*d?e\"f<g>h|i"), "a_b_c_d_e_f_g_h_i.vcf"},
        {QStringLiteral("José 佐藤"), "José 佐藤.vcf"},
        {QStringLiteral("   "), "buddy.vcf"},
        {std::nullopt, "buddy.vcf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(buddyCardFileName(BuddyCard{.name = c.name}), QString::fromUtf8(c.file)) << c.file;
}

// Goes first through the ways an export ends without a file, then through two exports that
// succeed.
TEST_F(BuddyCardIoTest, ExportWritesTheCardOnlyWhereTheDiverChose)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file cannot hold another file, so a path below it fails for root as well, unlike the
    // read-only directory.
    QFile blocker(dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString readOnly = dir.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool permissionsHold = geteuid() != 0; // root writes anywhere

    const struct
    {
        const char *what;
        std::optional<QString> path;
        bool throws;
        // Only tells whether a toast is due; its words are compared literally below.
        const char *toastKey;
    } cases[] = {
        {"cancelled", std::nullopt, false, nullptr},
        {"empty path", QString(), false, nullptr},
        {"failing dialog", std::nullopt, true, "icardExportFail"},
        {"under a plain file", dir.filePath(QStringLiteral("plain-file/Ann_Lee.vcf")), false, "icardExportFail"},
        {"read-only directory", readOnly + QStringLiteral("/Ann_Lee.vcf"), false, "icardExportFail"},
    };
    for (const auto &c : cases) {
        if (QString::fromUtf8(c.what) == QLatin1String("read-only directory") && !permissionsHold)
            continue;
        SCOPED_TRACE(c.what);
        window.reset();
        SetUp();
        saver.path = c.path;
        saver.throws = c.throws;
        std::optional<bool> written;
        tasks.push_back(collectInto(exportBuddyCard(screen, BuddyCard{.name = QStringLiteral("Ann/Lee")}), &written));
        ASSERT_TRUE(waitUntil([&] { return written.has_value(); }));
        EXPECT_FALSE(*written);
        if (c.toastKey) {
            EXPECT_EQ(toastText(), QStringLiteral("Could not export the iCard."));
        } else {
            EXPECT_EQ(host->currentToast(), nullptr);
        }
        ASSERT_EQ(saver.requests.size(), 1);
        EXPECT_EQ(saver.requests[0].dialogTitle, QStringLiteral("Export iCard"));
        EXPECT_EQ(saver.requests[0].suggestedName, QStringLiteral("Ann_Lee.vcf"));
        EXPECT_EQ(saver.requests[0].allowedExtensions, QStringList({"vcf"}));
        // The save dialog outlives the window too, and the next row expects exactly one request.
        saver.requests.clear();
    }
    // Hidden files are listed as well, so a temporary file left over from a failed write would
    // show up here.
    EXPECT_EQ(QDir(readOnly).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Twice to one path: the file holds the card once, in UTF-8.
    window.reset();
    SetUp();
    BuddyCard card;
    card.name = QStringLiteral("Łukasz 佐藤");
    card.city = QStringLiteral("Kraków");
    const QString path = dir.filePath(QStringLiteral("card.vcf"));
    saver.path = path;
    saver.throws = false;
    // The second round meets the file of the first. Appending would leave two cards in it.
    for (int round = 0; round < 2; ++round) {
        std::optional<bool> written;
        tasks.push_back(collectInto(exportBuddyCard(screen, card), &written));
        ASSERT_TRUE(waitUntil([&] { return written.has_value(); }));
        EXPECT_TRUE(*written);
    }
    EXPECT_EQ(host->currentToast(), nullptr) << "the callers say it was exported";
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_EQ(bytes, encodeVCard(card).toUtf8());
    EXPECT_EQ(bytes.count("BEGIN:VCARD"), 1);
    // Ł and 佐藤 spelled out as their UTF-8 bytes, which ties the encoding down without going
    // through encodeVCard. The escape before "ukasz" ends there because u is not a hex digit.
    EXPECT_TRUE(bytes.contains("FN:\xC5\x81ukasz \xE4\xBD\x90\xE8\x97\xA4\n"));
    EXPECT_EQ(parseVCards(vcardTextFromBytes(bytes)), QList<BuddyCard>({card}));
}
