// The buddy editor in a window against the local server: what a save sends,
// the checks that stop it, the portrait and what a failed upload keeps, iCards
// read into the form and written from it, and the links it opens.

#include "features/buddies/buddy_editor_page.h"

#include "api/related_record_calls.h"
#include "contacts/vcard.h"
#include "data/format.h"
#include "features/buddies/buddies_destinations.h"
#include "features/buddies/state/buddy_editor_state.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/qt_print.h"
#include "support/recording_launcher.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"
#include "widgets/person_avatar.h"
#include "widgets/suggest_frame.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace bj = boost::json;

// The exact English words of the three format checks. Both phone fields share one text, so a test
// knows which of them is meant only from the fields it has already mended.
const QString kEmailText = QStringLiteral("Enter a valid email address or leave the field empty.");
const QString kPhoneText = QStringLiteral("Enter a valid phone number or leave the field empty.");
const QString kWebsiteText = QStringLiteral("Enter a valid website or leave the field empty.");

// Serves portraits and card files alike, since both come through the active file picker. The
// request itself is ignored.
class BuddyPhotoPicker final : public FilePicker
{
public:
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *, FilePickRequest) override
    {
        // Counted before the throw, so a test can wait for a pick that fails.
        ++opened;
        if (throws)
            throw std::runtime_error("the picker went away");
        const std::optional<QList<PlatformFile>> answer = files; // a copy: GCC 12 moves out of a named member
        co_return answer;
    }
    std::optional<QList<PlatformFile>> files;
    bool throws = false;
    int opened = 0;
};

// Answers with path, nullopt being a cancelled dialog, or throws. The request is kept in either
// case, and the file itself is left to the export.
class BuddyCardSaveDialog final : public SaveFileChooser
{
public:
    QCoro::Task<std::optional<QString>> choosePath(QWidget *, SaveFileRequest request) override
    {
        requests.append(request);
        if (throws)
            throw std::runtime_error("the portal went away");
        const std::optional<QString> chosen = path;
        co_return chosen;
    }
    std::optional<QString> path;
    bool throws = false;
    QList<SaveFileRequest> requests;
};

// Encodes a real JPEG in memory, so the page has something it can decode and show. The shade must
// lie between 0 and 255 to give a valid colour; 40 gives red 40, green 215, blue 90.
QByteArray jpeg(int shade)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(shade, 255 - shade, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Runs the editor against the local server with fake file dialogs. A test opens a sheet with
// open(), fills it by key, and ends it with saveAndClose() or the close button; result then holds
// the editor's answer.
class BuddyEditorPageTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because signing in needs its server.
        SignedInServerTest::SetUp();
        session = signIn();
        setActiveFilePicker(&picker);
        setActiveSaveFileChooser(&saver);
        host = showOverlayWindow(window, {1000, 900});
        ASSERT_TRUE(host);
        toasts = std::make_unique<ToastLog>(host);
        // Drops the requests made so far, so that a test counts just those of the editor.
        server->clearLog();
    }

    void TearDown() override
    {
        // The toast log was built on the window's host, so it goes before the window does.
        toasts.reset();
        setActiveFilePicker(nullptr);
        setActiveSaveFileChooser(nullptr);
        closeOverlayWindow(window);
        SignedInServerTest::TearDown();
    }

    // Hidden widgets do not count. That makes nullptr the way to check that a button, such as the
    // one that clears the birthday, is not on offer.
    template <typename T = QWidget> T *shown(const QString &key) const
    {
        for (T *widget : window->findChildren<T *>(key)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Without an entry the editor starts a new buddy, with one it edits that buddy. It returns
    // once the page is visible, so fields can be filled straight away.
    void open(std::optional<BuddyFiche> existing = std::nullopt)
    {
        // The answer of an earlier sheet must not pass for the answer of this one.
        result.reset();
        running.emplace(collectInto(showBuddyEditorPage(*api, window.get(), session, existing), &result));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buddy-editor-page")) != nullptr; }));
    }

    // Counts everything on the host, so a picker or source sheet still lying over the page also
    // means not closed.
    bool closed() const { return host->count() == 0; }

    // Waits for the widget first, so a click can directly follow the step that brings up its sheet
    // or row.
    void click(const QString &key)
    {
        QWidget *widget = nullptr;
        // The condition also stores the widget, so the one clicked is the one that ended the wait.
        ASSERT_TRUE(waitUntil([&] { return (widget = shown(key)) != nullptr; })) << key.toStdString();
        ASSERT_TRUE(clickInView(window.get(), widget)) << key.toStdString();
    }

    // A missing field gives a marker text instead of an empty string, so a comparison with an
    // empty string cannot succeed by accident.
    QString text(const QString &key) const
    {
        const auto *edit = shown<QLineEdit>(key);
        return edit ? edit->text() : QStringLiteral("(no field %1)").arg(key);
    }

    // Types into a field as a person does: what it held selected and deleted first.
    void type(const QString &key, const QString &typed)
    {
        auto *edit = shown<QLineEdit>(key);
        ASSERT_TRUE(edit) << key.toStdString();
        bringIntoView(edit);
        edit->setFocus();
        // Typing an empty text therefore just clears the field.
        if (!edit->text().isEmpty()) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        // Real key presses emit textEdited, which setText would not.
        QTest::keyClicks(edit, typed);
    }

    // Empty when no error label is visible, so a test can compare the line without checking for
    // the label first.
    QString errorLine() const
    {
        const auto *label = shown<QLabel>(QStringLiteral("buddy-editor-error"));
        return label ? label->text() : QString();
    }

    // Saves a sheet that is to close, and the one body it sent.
    bj::object saveAndClose(const std::string &method = "POST", const std::string &path = "/buddies")
    {
        click(QStringLiteral("buddy-editor-save"));
        // EXPECT instead of ASSERT, because the function returns a value and gtest's ASSERT macros
        // need a void one.
        EXPECT_TRUE(waitUntil([&] { return closed() && result.has_value(); }));
        // Requests are counted only after the last one has ended, so that a late second save would
        // be noticed.
        EXPECT_TRUE(waitUntilNoRequestInFlight());
        const auto sent = server->requests(method, path);
        EXPECT_EQ(sent.size(), 1u) << method << " " << path;
        // An empty object stands for nothing sent, since there is then no last request to read.
        return sent.empty() ? bj::object() : jsonBodyOf(sent.back());
    }

    // An entry on the server, as the logbook hands it to the editor.
    BuddyFiche entry(NewBuddy buddy)
    {
        // Created directly through the API, and the log is cleared so that this POST is not taken
        // for one of the editor's.
        const NamedEntity created = run(createBuddy(*api, token, buddy));
        server->clearLog();
        // createBuddy returns a NamedEntity, while the editor takes a whole entry, so it is read
        // back from the server. If it is not found the result has an empty id.
        return storedEntry(created.id).value_or(BuddyFiche());
    }

    // Asks the server anew, so it shows what was stored and not what the page believes.
    std::optional<BuddyFiche> storedEntry(const QString &id)
    {
        for (const BuddyFiche &fiche : run(api->listBuddyFiches(token, false))) {
            if (fiche.id == id)
                return fiche;
        }
        return std::nullopt;
    }

    // Returns all matches, so a test can see a second entry with the same name.
    QList<BuddyFiche> storedNamed(const QString &name)
    {
        QList<BuddyFiche> out;
        for (const BuddyFiche &fiche : run(api->listBuddyFiches(token, false))) {
            if (fiche.name == name)
                out.append(fiche);
        }
        return out;
    }

    // Picks a portrait and waits until the page has taken it in, so that a save may follow
    // directly.
    void pickPortrait(int shade = 40)
    {
        picker.files = QList<PlatformFile>{{QStringLiteral("ann.jpg"), jpeg(shade)}};
        const int before = picker.opened;
        click(QStringLiteral("buddy-editor-avatar-pick"));
        auto *avatar = shown<PersonAvatar>(QStringLiteral("buddy-editor-avatar"));
        ASSERT_TRUE(avatar);
        // The count alone would be too early, as it goes up when the picker opens. The picture
        // must have arrived and the page must be done with it as well.
        ASSERT_TRUE(waitUntil([&] { return picker.opened > before && avatar->hasPicture() && !state().busy; }));
    }

    // Reads a card through the source sheet and the file picker.
    void importCard(const QByteArray &vcard)
    {
        picker.files = QList<PlatformFile>{{QStringLiteral("card.vcf"), vcard}};
        const int before = picker.opened;
        host->hideToast(); // an export's toast lies over the source sheet's row
        click(QStringLiteral("buddy-editor-icard-import"));
        click(QStringLiteral("buddy-icard-from-file"));
        // The count shows that the picker was asked, and the missing row that the source sheet has
        // closed.
        ASSERT_TRUE(
            waitUntil([&] { return picker.opened > before && !shown(QStringLiteral("buddy-icard-from-file")); }));
        // The card may reach the fields just after the sheet is gone, so queued work runs before a
        // test reads them.
        settleQueued();
    }

    // Exports the form and reads back the file written.
    std::optional<BuddyCard> exportCard()
    {
        // Numbered by the exports so far, out0.vcf and then out1.vcf, so the file of an earlier
        // export is never read as the new one.
        const QString path = files.filePath(QStringLiteral("out%1.vcf").arg(saver.requests.size()));
        saver.path = path;
        const qsizetype before = saver.requests.size();
        const qsizetype toastsBefore = toasts->texts().size();
        click(QStringLiteral("buddy-editor-icard-export"));
        // A toast marks the end of the export. A cancelled export shows none, so tests click the
        // button themselves for that case.
        EXPECT_TRUE(waitUntil([&] { return toasts->texts().size() > toastsBefore; }));
        EXPECT_EQ(saver.requests.size(), before + 1);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QList<BuddyCard> cards = parseVCards(vcardTextFromBytes(file.readAll()));
        // nullopt also covers a file that was written but holds no card with a name.
        return cards.isEmpty() ? std::nullopt : std::optional<BuddyCard>(cards.first());
    }

    // Needs an open page: the reference belongs to the page found in the window and is no use
    // after that page is gone.
    BuddyEditorState &state() const
    {
        auto *page = window->findChild<BuddyEditorPage *>();
        EXPECT_TRUE(page);
        return page->state();
    }

    Session session;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    // Remembers toasts after they have gone, so a test can check everything said since a given
    // moment.
    std::unique_ptr<ToastLog> toasts;
    BuddyPhotoPicker picker;
    BuddyCardSaveDialog saver;
    QTemporaryDir files;
    // Unset while the editor is open. A completed save gives true; the close button gives false,
    // even when a save is still running.
    std::optional<bool> result;
    // Holds the coroutine of the current sheet; the next open() replaces it.
    std::optional<QCoro::Task<void>> running;
};

} // namespace

// A create leaves out the fields that are empty, so the first body is compared as a whole and any
// extra member would fail.
TEST_F(BuddyEditorPageTest, ACreateSendsOnlyWhatTheFormHoldsTrimmedAndTheCountryAsItsCode)
{
    open();
    EXPECT_EQ(shown<QLabel>(QStringLiteral("buddy-editor-title"))->text(), QStringLiteral("New buddy"));
    EXPECT_TRUE(shown(QStringLiteral("new-buddy-page")));
    type(QStringLiteral("buddy-editor-name"), QStringLiteral(" Ann Lee "));
    type(QStringLiteral("buddy-editor-phone"), QStringLiteral("+31 6 1234"));
    const bj::object body = saveAndClose();
    EXPECT_EQ(body, (bj::object{{"name", "Ann Lee"}, {"phone", "+31 6 1234"}}));
    EXPECT_EQ(result, true);
    ASSERT_EQ(storedNamed(QStringLiteral("Ann Lee")).size(), 1);

    // A typed name in any language, an alias or a code goes as the code; an
    // unknown text as typed; a picked row with its code.
    const struct
    {
        const char *typed;
        const char *pick; // a row to tap, or ""
        // Surrounding spaces go even from an unknown text: " Atlantis " is sent as "Atlantis".
        const char *sent;
    } countries[] = {
        {"Holland", "", "NL"},
        {"Nederland", "", "NL"},
        {"Netherlands", "", "NL"},
        {"nl", "", "NL"},
        {" Atlantis ", "", "Atlantis"},
        {"Belg", "buddy-editor-country-BE", "BE"},
    };
    for (const auto &c : countries) {
        SCOPED_TRACE(c.typed);
        server->clearLog();
        open();
        type(QStringLiteral("buddy-editor-name"), QStringLiteral("Cas"));
        type(QStringLiteral("buddy-editor-country"), QString::fromUtf8(c.typed));
        // Typing "Belg" brings up a row for Belgium. Tapping it puts the full name in the field,
        // while the save sends BE.
        if (*c.pick) {
            click(QString::fromUtf8(c.pick));
            EXPECT_EQ(text(QStringLiteral("buddy-editor-country")), QStringLiteral("Belgium"));
            EXPECT_FALSE(shown(QStringLiteral("buddy-editor-country-list"))) << "a pick empties the rows";
        }
        const bj::object sent = saveAndClose();
        EXPECT_EQ(sent.at("country"), bj::value(c.sent));
    }
}

// Unlike a create, an edit sends all its members, with null for an empty one. The first save
// changes only the email address, so the others show what an untouched field sends.
TEST_F(BuddyEditorPageTest, AnEditPatchesAllThirteenMembersAndKeepsAStoredSexItDoesNotKnow)
{
    NewBuddy buddy;
    buddy.name = QStringLiteral("Ann Lee");
    buddy.email = QStringLiteral("ann@reef.example");
    buddy.country = QStringLiteral("NL");
    // Not one of the choices in the list. The box shows "Not specified" for it, yet the save must
    // send X back as long as nobody picks something else.
    buddy.sex = QStringLiteral("X");
    buddy.birthday = QDate(1985, 3, 4);
    const BuddyFiche ann = entry(buddy);
    ASSERT_FALSE(ann.id.isEmpty());
    const std::string path = "/buddies/" + ann.id.toStdString();

    open(ann);
    EXPECT_TRUE(shown(QStringLiteral("edit-buddy-page")));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("buddy-editor-title"))->text(), QStringLiteral("Edit buddy"));
    EXPECT_EQ(text(QStringLiteral("buddy-editor-country")), QStringLiteral("Netherlands"));
    EXPECT_EQ(shown<QComboBox>(QStringLiteral("buddy-editor-sex"))->currentText(), QStringLiteral("Not specified"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("buddy-editor-birthday-value"))->text(), formatDate(QDate(1985, 3, 4)));
    type(QStringLiteral("buddy-editor-email"), QString());
    bj::object body = saveAndClose("PATCH", path);
    EXPECT_EQ(result, true);
    EXPECT_EQ(body.size(), 13u);
    // An emptied field goes as null and is not left out, so it differs from a field the request
    // does not mention.
    EXPECT_TRUE(body.at("email").is_null());
    EXPECT_EQ(body.at("sex"), "X");
    EXPECT_EQ(body.at("country"), "NL");
    EXPECT_EQ(body.at("birthday"), "1985-03-04");
    EXPECT_TRUE(body.at("phone").is_null());

    // Another choice replaces it.
    server->clearLog();
    // Opened from what the server holds now, because ann still has the email address that was just
    // cleared.
    open(storedEntry(ann.id));
    auto *sex = shown<QComboBox>(QStringLiteral("buddy-editor-sex"));
    ASSERT_TRUE(sex);
    ASSERT_EQ(sex->count(), 4);
    EXPECT_EQ(sex->itemText(1), QStringLiteral("Woman"));
    sex->setFocus();
    // One step down from "Not specified" in row 0 lands on row 1.
    QTest::keyClick(sex, Qt::Key_Down);
    EXPECT_EQ(sex->currentText(), QStringLiteral("Woman"));
    body = saveAndClose("PATCH", path);
    // The list shows the word in the language of the screen, but the stored value does not follow
    // it: "Woman" is sent as "Vrouw".
    EXPECT_EQ(body.at("sex"), "Vrouw");
}

// Follows one birthday through the form: none, picked, kept after a cancel and cleared again.
TEST_F(BuddyEditorPageTest, TheBirthdayPickerOffers1920ToTodayAndAClearedBirthdayIsNotSent)
{
    open();
    type(QStringLiteral("buddy-editor-name"), QStringLiteral("Ann Lee"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("buddy-editor-birthday-value"))->text(), QStringLiteral("Not specified"));
    EXPECT_FALSE(shown(QStringLiteral("buddy-editor-birthday-clear")));
    // Today is taken before and after the picker opens, and either will do, so a run across
    // midnight still passes.
    const QDate before = QDate::currentDate();
    click(QStringLiteral("buddy-editor-birthday"));
    QCalendarWidget *calendar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (calendar = shown<QCalendarWidget>(QStringLiteral("date-picker-calendar"))); }));
    const QDate after = QDate::currentDate();
    EXPECT_EQ(calendar->minimumDate(), QDate(1920, 1, 1));
    EXPECT_TRUE(calendar->maximumDate() == before || calendar->maximumDate() == after)
        << calendar->maximumDate().toString(Qt::ISODate).toStdString();
    // Without a birthday the picker starts thirty years before today.
    EXPECT_TRUE(calendar->selectedDate() == before.addYears(-30) || calendar->selectedDate() == after.addYears(-30))
        << calendar->selectedDate().toString(Qt::ISODate).toStdString();
    calendar->setSelectedDate(QDate(1990, 5, 17));
    click(QStringLiteral("picker-ok"));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("date-picker")); }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("buddy-editor-birthday-value"))->text(), formatDate(QDate(1990, 5, 17)));

    // The picker opens on the birthday once there is one; cancelling keeps it.
    click(QStringLiteral("buddy-editor-birthday"));
    // The calendar of the first picker is gone, so the pointer has to be looked up again.
    ASSERT_TRUE(waitUntil([&] { return (calendar = shown<QCalendarWidget>(QStringLiteral("date-picker-calendar"))); }));
    EXPECT_EQ(calendar->selectedDate(), QDate(1990, 5, 17));
    click(QStringLiteral("picker-cancel"));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("date-picker")); }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("buddy-editor-birthday-value"))->text(), formatDate(QDate(1990, 5, 17)));

    click(QStringLiteral("buddy-editor-birthday-clear"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("buddy-editor-birthday-value"))->text(), QStringLiteral("Not specified"));
    // The clear button is there only while there is a date to clear.
    EXPECT_FALSE(shown(QStringLiteral("buddy-editor-birthday-clear")));
    const bj::object body = saveAndClose();
    // The cleared date is missing from the body altogether, like any field never filled in on a
    // create.
    EXPECT_FALSE(body.contains("birthday"));
}

// All five fields start out wrong. Each step mends one and saves again, so the error that follows
// shows the order of the checks: name, email, phone, work phone, website.
TEST_F(BuddyEditorPageTest, TheChecksStopASaveOneAtATimeInTheirOrder)
{
    // Catches the links the page opens, so the test can read them.
    RecordingLauncher launcher;
    open();
    // Only spaces, which counts as no name.
    type(QStringLiteral("buddy-editor-name"), QStringLiteral("   "));
    type(QStringLiteral("buddy-editor-email"), QStringLiteral("ann@reef"));
    type(QStringLiteral("buddy-editor-phone"), QStringLiteral("abc"));
    type(QStringLiteral("buddy-editor-phone-work"), QStringLiteral("abc"));
    type(QStringLiteral("buddy-editor-website"), QStringLiteral("ftp://x.org"));
    // An address that the website check refuses gets no button to open it.
    EXPECT_FALSE(shown(QStringLiteral("buddy-editor-website-open")));
    const struct
    {
        const char *key; // the field mended before the save, "" for none
        const char *typed;
        QString shown;
    } steps[] = {
        {"", "", QStringLiteral("Enter a name.")},
        {"buddy-editor-name", "Ann Lee", kEmailText},
        {"buddy-editor-email", "ann@reef.example", kPhoneText},
        {"buddy-editor-phone", "+31 (0)6-1234", kPhoneText}, // now the work phone's
        {"buddy-editor-phone-work", "020 555", kWebsiteText},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.typed);
        if (*step.key)
            type(QString::fromUtf8(step.key), QString::fromUtf8(step.typed));
        click(QStringLiteral("buddy-editor-save"));
        EXPECT_TRUE(waitUntil([&] { return errorLine() == step.shown; })) << errorLine().toStdString();
        // A refused save leaves the button in use, or the form could not be sent after mending.
        EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("buddy-editor-save"))->isEnabled());
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        // Any method and any path under /buddies: a check must stop the save before the first
        // request.
        EXPECT_TRUE(server->requests("*", "/buddies*").empty());
    }

    // A web site without a scheme passes, is sent as typed and can be opened.
    type(QStringLiteral("buddy-editor-website"), QStringLiteral(" example.org "));
    click(QStringLiteral("buddy-editor-website-open"));
    EXPECT_EQ(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org"))});
    const bj::object body = saveAndClose();
    EXPECT_EQ(body.at("website"), "example.org");
    EXPECT_EQ(body.at("phone"), "+31 (0)6-1234");
    EXPECT_EQ(body.at("email"), "ann@reef.example");
}

// The portrait travels separately from the entry: an upload, a link to the buddy and a title.
// Three sheets show when that happens and when it does not.
TEST_F(BuddyEditorPageTest, APortraitIsUploadedOnlyWhenPickedAndSaved)
{
    // Picked, then the sheet closed: nothing goes.
    open();
    type(QStringLiteral("buddy-editor-name"), QStringLiteral("Ann Lee"));
    pickPortrait();
    click(QStringLiteral("buddy-editor-close"));
    ASSERT_TRUE(waitUntil([&] { return closed() && result.has_value(); }));
    EXPECT_EQ(result, false);
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(server->requests("*", "/media*").empty());
    EXPECT_TRUE(server->requests("*", "/buddies*").empty());

    // Without a pick a save uploads nothing.
    open();
    type(QStringLiteral("buddy-editor-name"), QStringLiteral("Bea"));
    // Any media request here would mean that a sheet uploads without a pick, or that the portrait
    // from the closed sheet lived on.
    saveAndClose();
    EXPECT_TRUE(server->requests("*", "/media*").empty());

    // Picked and saved: the entry's avatar, titled after the name.
    server->clearLog();
    open();
    // The spaces check that the title of the picture uses the trimmed name too.
    type(QStringLiteral("buddy-editor-name"), QStringLiteral(" Ann Lee "));
    pickPortrait();
    const bj::object body = saveAndClose();
    EXPECT_EQ(body.at("name"), "Ann Lee");
    const auto uploads = server->requests("POST", "/media/upload");
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_TRUE(uploads.front().formPart("file"));
    EXPECT_EQ(uploads.front().formPart("file")->fileName, "ann.jpg");
    const QList<BuddyFiche> ann = storedNamed(QStringLiteral("Ann Lee"));
    ASSERT_EQ(ann.size(), 1);
    ASSERT_TRUE(ann.front().avatarMediaId);
    // The path comes from the stored entry, so the link and the title checked below belong to the
    // very picture the entry refers to.
    const std::string media = "/media/" + ann.front().avatarMediaId->toStdString();
    const auto attaches = server->requests("POST", media + "/attach");
    ASSERT_EQ(attaches.size(), 1u);
    const bj::object link = jsonBodyOf(attaches.front());
    EXPECT_EQ(link.at("entity_type"), "buddy");
    EXPECT_EQ(link.at("role"), "avatar");
    EXPECT_EQ(link.at("entity_id"), bj::value(ann.front().id.toStdString()));
    const auto renames = server->requests("PATCH", media);
    ASSERT_EQ(renames.size(), 1u);
    // The title is the name with a number after it.
    EXPECT_EQ(jsonBodyOf(renames.front()).at("title"), "Ann Lee 1");
}

// The entry is created before its portrait is sent, so a media failure leaves an entry on the
// server and the sheet open. The next save has to patch that entry and take up the portrait where
// it stopped.
TEST_F(BuddyEditorPageTest, AFailedPortraitAfterTheCreateKeepsTheFormAndTheNextSaveCreatesNoSecondEntry)
{
    const struct
    {
        const char *name;
        // One 500 fails the upload itself. A 0 followed by 500 lets the upload through and fails
        // the request that links it.
        std::vector<int> mediaAnswers; // the POSTs under /media in turn; 0 as the server would
        QString error;
        // A failed upload has to be repeated, which makes two in all. A stored picture is not sent
        // again, which leaves one.
        size_t uploads; // after the second save
    } cases[] = {
        {"Ann Lee", {500}, QStringLiteral("Photo could not be uploaded"), 2},
        // The picture is stored but not linked: the next save only links it.
        {"Bea Smit", {0, 500}, QStringLiteral("Photo could not be linked"), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        server->clearLog();
        for (const int status : c.mediaAnswers)
            server->script({.method = "POST", .path = "/media/*", .status = status, .body = "{}"});
        open();
        type(QStringLiteral("buddy-editor-name"), name);
        type(QStringLiteral("buddy-editor-city"), QStringLiteral("Zierikzee"));
        pickPortrait();
        click(QStringLiteral("buddy-editor-save"));
        ASSERT_TRUE(waitUntil([&] { return errorLine() == c.error; })) << errorLine().toStdString();
        EXPECT_FALSE(closed());
        EXPECT_EQ(text(QStringLiteral("buddy-editor-name")), name);
        EXPECT_EQ(text(QStringLiteral("buddy-editor-city")), QStringLiteral("Zierikzee"));
        EXPECT_TRUE(shown<PersonAvatar>(QStringLiteral("buddy-editor-avatar"))->hasPicture());
        EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("buddy-editor-save"))->isEnabled());
        // The entry is there in spite of the error, and its id is what the second save has to use.
        ASSERT_EQ(storedNamed(name).size(), 1);

        // A change between the saves shows that the second one also updates the entry, not just
        // the picture.
        type(QStringLiteral("buddy-editor-city"), QStringLiteral("Goes"));
        const bj::object body = saveAndClose("PATCH", "/buddies/" + storedNamed(name).front().id.toStdString());
        EXPECT_EQ(body.at("city"), "Goes");
        EXPECT_EQ(result, true);
        // The log has run since before the first save, so this one POST is the create from then.
        EXPECT_EQ(server->requests("POST", "/buddies").size(), 1u);
        EXPECT_EQ(server->requests("POST", "/media/upload").size(), c.uploads);
        const QList<BuddyFiche> stored = storedNamed(name);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.front().city, QStringLiteral("Goes"));
        ASSERT_TRUE(stored.front().avatarMediaId);
        const auto attaches
            = server->requests("POST", "/media/" + stored.front().avatarMediaId->toStdString() + "/attach");
        // In the first case the failed upload never gets as far as linking, so only the second
        // save does: one. In the second case both saves try: two. Both numbers equal the length of
        // the scripted answers.
        EXPECT_EQ(attaches.size(), c.mediaAnswers.size()) << "one attach per save";
        EXPECT_EQ(jsonBodyOf(attaches.back()).at("entity_type"), "buddy");
    }
}

// A held answer freezes the save halfway, once to look at the buttons and once to close the sheet
// underneath it.
TEST_F(BuddyEditorPageTest, WhileASaveRunsTheActionsWaitAndClosingStillWritesTheEntry)
{
    open();
    type(QStringLiteral("buddy-editor-name"), QStringLiteral("Ann Lee"));
    // The server takes the request but does not answer until releaseHeld().
    server->script(heldUntilReleased("POST", "/buddies"));
    click(QStringLiteral("buddy-editor-save"));
    // The request is in the log as soon as it arrives, so from here the save is surely under way.
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/buddies").size() == 1; }));
    for (const char *key :
        {"buddy-editor-icard-import", "buddy-editor-icard-export", "buddy-editor-save", "buddy-editor-avatar-pick"})
        EXPECT_FALSE(shown(QString::fromUtf8(key))->isEnabled()) << key;
    const auto *busy = shown<QLabel>(QStringLiteral("buddy-editor-save-busy"));
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->text(), QStringLiteral("Working…"));
    // Closing stays possible, so nobody is kept waiting by a slow server.
    EXPECT_TRUE(shown(QStringLiteral("buddy-editor-close"))->isEnabled());
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return closed() && result.has_value(); }));
    EXPECT_EQ(result, true);

    // Closed during the save: the entry and its portrait are written all the same.
    server->clearLog();
    open();
    type(QStringLiteral("buddy-editor-name"), QStringLiteral("Bea Smit"));
    pickPortrait();
    server->script(heldUntilReleased("POST", "/buddies"));
    click(QStringLiteral("buddy-editor-save"));
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/buddies").size() == 1; }));
    click(QStringLiteral("buddy-editor-close"));
    ASSERT_TRUE(waitUntil([&] { return closed() && result.has_value(); }));
    // The sheet answers for the moment it was closed, when the save had not ended, so it says
    // false although the entry is written later.
    EXPECT_EQ(result, false);
    server->releaseHeld();
    // No sheet is left to wait for, so the server is asked until the entry is there with its
    // portrait. The portrait comes last, which means the whole save went through.
    ASSERT_TRUE(waitUntil([&] {
        const QList<BuddyFiche> bea = storedNamed(QStringLiteral("Bea Smit"));
        return bea.size() == 1 && bea.front().avatarMediaId.has_value();
    }));
}

// A card fills in what it holds and leaves the other fields alone. The country needs more, since a
// card may give it as a code or as a name.
TEST_F(BuddyEditorPageTest, AnImportOnlyAddsAndFindsItsCountry)
{
    open();
    type(QStringLiteral("buddy-editor-name"), QStringLiteral("Ann Lee"));
    type(QStringLiteral("buddy-editor-email"), QStringLiteral("ann@reef.example"));
    type(QStringLiteral("buddy-editor-phone"), QStringLiteral("0612"));
    type(QStringLiteral("buddy-editor-professional-agency"), QStringLiteral("PADI"));
    type(QStringLiteral("buddy-editor-city"), QStringLiteral("Zierikzee"));
    // Has just a name and an email address: both replace what was typed, the name without its
    // spaces, while phone, agency and city stay.
    importCard("BEGIN:VCARD\nVERSION:3.0\nFN:  Bea Smit \nEMAIL:bea@reef.example\nEND:VCARD\n");
    EXPECT_EQ(text(QStringLiteral("buddy-editor-name")), QStringLiteral("Bea Smit"));
    EXPECT_EQ(text(QStringLiteral("buddy-editor-email")), QStringLiteral("bea@reef.example"));
    EXPECT_EQ(text(QStringLiteral("buddy-editor-phone")), QStringLiteral("0612"));
    EXPECT_EQ(text(QStringLiteral("buddy-editor-professional-agency")), QStringLiteral("PADI"));
    EXPECT_EQ(text(QStringLiteral("buddy-editor-city")), QStringLiteral("Zierikzee"));
    EXPECT_EQ(text(QStringLiteral("buddy-editor-country")), QString());

    // The country the card names; the code shows in the card the form exports.
    const struct
    {
        const char *card;
        const char *field;
        const char *code; // exported; the text when there is no code
        const char *row; // a row shown under the field
        int rows; // how many, or -1 for any
    } countries[] = {
        {"nl", "Netherlands", "NL", "buddy-editor-country-NL", -1},
        {"Belgium", "Belgium", "BE", "buddy-editor-country-BE", 1},
        // Several countries answer: none of them is taken.
        {"Guinea", "Guinea", "Guinea", "buddy-editor-country-GN", 4},
    };
    for (const auto &c : countries) {
        SCOPED_TRACE(c.card);
        // ADR has seven parts with the country last, so six semicolons leave the other parts
        // empty. The empty city part must not wipe out Zierikzee.
        importCard(QByteArray("BEGIN:VCARD\nFN:Bea Smit\nADR;TYPE=HOME:;;;;;;") + c.card + "\nEND:VCARD\n");
        EXPECT_EQ(text(QStringLiteral("buddy-editor-country")), QString::fromUtf8(c.field));
        EXPECT_TRUE(shown(QString::fromUtf8(c.row)));
        qsizetype rows = 0;
        for (const SuggestRow *row : window->findChildren<SuggestRow *>()) {
            // Other fields can offer rows of the same type, so the key decides which ones belong
            // to the country.
            if (row->isVisible() && row->objectName().startsWith(QLatin1String("buddy-editor-country-")))
                ++rows;
        }
        if (c.rows >= 0) {
            EXPECT_EQ(rows, c.rows);
        }
        const std::optional<BuddyCard> card = exportCard();
        ASSERT_TRUE(card);
        // Shows what the form holds behind the text: "nl" became NL, while "Guinea" matched four
        // rows and so stays plain text.
        EXPECT_EQ(card->country, QString::fromUtf8(c.code));
        EXPECT_EQ(card->city, QStringLiteral("Zierikzee"));
    }
    EXPECT_TRUE(server->requests("*", "/buddies*").empty()) << "an import saves nothing";
}

// A picker that throws is treated like a cancelled one, for the portrait as well as for a card: no
// error line, no toast and a form that can still be saved.
TEST_F(BuddyEditorPageTest, AFailingPickerChangesNothingAndSaysNothing)
{
    open();
    type(QStringLiteral("buddy-editor-name"), QStringLiteral("Ann Lee"));
    picker.throws = true;
    click(QStringLiteral("buddy-editor-avatar-pick"));
    // The pick is over when the page is no longer busy; the count goes up before the exception is
    // thrown.
    ASSERT_TRUE(waitUntil([&] { return picker.opened == 1 && !state().busy; }));
    EXPECT_FALSE(shown<PersonAvatar>(QStringLiteral("buddy-editor-avatar"))->hasPicture());
    EXPECT_TRUE(shown(QStringLiteral("buddy-editor-avatar-pick"))->isEnabled());
    click(QStringLiteral("buddy-editor-icard-import"));
    click(QStringLiteral("buddy-icard-from-file"));
    ASSERT_TRUE(waitUntil([&] { return picker.opened == 2 && !shown(QStringLiteral("buddy-icard-from-file")); }));
    // Gives a late toast or change to the form the chance to show before the checks.
    settleQueued();
    EXPECT_EQ(text(QStringLiteral("buddy-editor-name")), QStringLiteral("Ann Lee"));
    EXPECT_EQ(errorLine(), QString());
    EXPECT_TRUE(toasts->texts().isEmpty()) << toasts->texts().join(u'|').toStdString();
    const bj::object body = saveAndClose();
    // Compared whole, so that nothing from the failed picks can slip into the entry.
    EXPECT_EQ(body, (bj::object{{"name", "Ann Lee"}}));
    EXPECT_TRUE(server->requests("*", "/media*").empty());
}

TEST_F(BuddyEditorPageTest, AnExportWritesTheFormAndSaysSoOnlyWhenTheFileWasWritten)
{
    open();
    // An empty form can be exported too. The file is written with an empty FN, under the name used
    // when there is none.
    const std::optional<BuddyCard> empty = exportCard();
    ASSERT_EQ(saver.requests.size(), 1);
    EXPECT_EQ(saver.requests.front().suggestedName, QStringLiteral("buddy.vcf"));
    EXPECT_EQ(toasts->last(), QStringLiteral("iCard exported."));
    QFile written(*saver.path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("\nFN:\n"));
    EXPECT_FALSE(empty) << "a card without a name reads as none";

    // The code wins over the text it shows; the agency stays out of the card.
    type(QStringLiteral("buddy-editor-name"), QStringLiteral("Ann Lee"));
    type(QStringLiteral("buddy-editor-professional-agency"), QStringLiteral("PADI"));
    type(QStringLiteral("buddy-editor-country"), QStringLiteral("Nether"));
    // After the tap the field reads "Netherlands" and the form holds NL as well, which is what
    // goes into the card.
    click(QStringLiteral("buddy-editor-country-NL"));
    std::optional<BuddyCard> card = exportCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(card->country, QStringLiteral("NL"));
    EXPECT_EQ(saver.requests.last().suggestedName, QStringLiteral("Ann Lee.vcf"));
    // Typing over a picked country drops its code, otherwise the card would still say NL. The
    // space at the end goes.
    type(QStringLiteral("buddy-editor-country"), QStringLiteral("Atlantis "));
    card = exportCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->country, QStringLiteral("Atlantis"));

    // Cancelled: no word. A failing dialog: its own word, never the success.
    const qsizetype before = toasts->texts().size();
    saver.path.reset();
    click(QStringLiteral("buddy-editor-icard-export"));
    // Three exports came before this one, so the cancelled dialog is the fourth request.
    ASSERT_TRUE(waitUntil([&] { return saver.requests.size() == 4; }));
    // A cancelled export gives nothing to wait for, so a wrong toast is given time to appear.
    settleQueued();
    saver.throws = true;
    click(QStringLiteral("buddy-editor-icard-export"));
    ASSERT_TRUE(waitUntil([&] { return toasts->texts().size() > before; }));
    settleQueued();
    // Covers everything said since before the cancelled export, so one text here also proves that
    // the cancelled one was silent.
    EXPECT_EQ(toasts->texts().mid(before), QStringList{QStringLiteral("Could not export the iCard.")});
    EXPECT_TRUE(server->requests("*", "/buddies*").empty()) << "an export sends nothing";
}

// The button depends on the entry and on the fields as they are now: it needs a saved buddy with
// an address or a city, and it follows the typing.
TEST_F(BuddyEditorPageTest, DirectionsOnlyForAnEntryWithAnAddressOrAPlaceAndTheAddressGoesWhole)
{
    RecordingLauncher launcher;
    open();
    type(QStringLiteral("buddy-editor-address"), QStringLiteral("Dorpsstraat 1"));
    settleQueued();
    EXPECT_FALSE(shown(QStringLiteral("buddy-editor-route"))) << "never for a new entry";
    click(QStringLiteral("buddy-editor-close"));
    ASSERT_TRUE(waitUntil([&] { return closed(); }));

    NewBuddy buddy;
    buddy.name = QStringLiteral("Ann Lee");
    // A country alone is too vague to travel to. "Holland" also shows that a stored alias appears
    // under the country's full name.
    buddy.country = QStringLiteral("Holland");
    open(entry(buddy));
    EXPECT_EQ(text(QStringLiteral("buddy-editor-country")), QStringLiteral("Netherlands"));
    EXPECT_FALSE(shown(QStringLiteral("buddy-editor-route"))) << "not for a country alone";
    type(QStringLiteral("buddy-editor-city"), QStringLiteral("Zierikzee"));
    EXPECT_TRUE(shown(QStringLiteral("buddy-editor-route")));
    type(QStringLiteral("buddy-editor-address"), QStringLiteral("Dorpsstraat 1 & 2"));
    const struct
    {
        const char *country;
        const char *destination;
    } routes[] = {
        {"Netherlands", "Dorpsstraat 1 & 2, Zierikzee, Netherlands"},
        {"", "Dorpsstraat 1 & 2, Zierikzee"},
    };
    for (const auto &r : routes) {
        SCOPED_TRACE(r.destination);
        type(QStringLiteral("buddy-editor-country"), QString::fromUtf8(r.country));
        // Emptied for each row, because one click must open exactly one link.
        launcher.opened.clear();
        click(QStringLiteral("buddy-editor-route"));
        ASSERT_TRUE(waitUntil([&] { return !launcher.opened.isEmpty(); }));
        ASSERT_EQ(launcher.opened.size(), 1);
        const QUrl opened = launcher.opened.front();
        EXPECT_EQ(opened.scheme(), QStringLiteral("https"));
        // Decoded before the comparison, so the ampersand has to come back as part of the address.
        EXPECT_EQ(QUrlQuery(opened).queryItemValue(QStringLiteral("destination"), QUrl::FullyDecoded),
            QString::fromUtf8(r.destination));
        // An ampersand left bare in the link would split the address and make a third item.
        EXPECT_EQ(QUrlQuery(opened).queryItems().size(), 2) << "the address is one value";
    }
    type(QStringLiteral("buddy-editor-address"), QString());
    // A city of only spaces counts as none. The last row emptied the country, so nothing is left
    // to go to.
    type(QStringLiteral("buddy-editor-city"), QStringLiteral("  "));
    EXPECT_FALSE(shown(QStringLiteral("buddy-editor-route")));
}

// Goes through BuddiesDestinations instead of calling the page directly, so the way in that other
// screens use is checked as well.
TEST_F(BuddyEditorPageTest, TheShippedOpenerShowsTheStoredCountryByNameInTheBoundLanguage)
{
    const struct
    {
        const char *language;
        const char *stored;
        const char *shown;
        const char *sent;
    } cases[] = {
        {"en", "NL", "Netherlands", "NL"},
        {"en", "Holland", "Netherlands", "NL"},
        {"de", "nl", "Niederlande", "NL"},
        {"en", "Atlantis", "Atlantis", "Atlantis"},
    };
    BuddiesDestinations destinations;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // Bound before the editor opens, since the name of the country is shown in the language
        // bound at that time.
        UiCopy::bind(QString::fromUtf8(c.language));
        NewBuddy buddy;
        buddy.name = QStringLiteral("Ann Lee");
        buddy.country = QString::fromUtf8(c.stored);
        const BuddyFiche ann = entry(buddy);
        // Does by hand what open() does, because the sheet is started by another call here.
        result.reset();
        running.emplace(collectInto(destinations.openBuddyEditor(window.get(), *api, session, ann), &result));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("edit-buddy-page")) != nullptr; }));
        EXPECT_EQ(text(QStringLiteral("buddy-editor-name")), QStringLiteral("Ann Lee"));
        EXPECT_EQ(text(QStringLiteral("buddy-editor-country")), QString::fromUtf8(c.shown));
        const bj::object body = saveAndClose("PATCH", "/buddies/" + ann.id.toStdString());
        // The field is never touched, yet a save turns "Holland" and "nl" into NL. The language of
        // the screen makes no difference to what is sent.
        EXPECT_EQ(body.at("country"), bj::value(c.sent));
        EXPECT_EQ(result, true);
    }
    // The binding is shared by the whole program, so English is put back for whatever runs next.
    UiCopy::bind(QStringLiteral("en"));
}
