// The dive editor's buddy group in the real window against the local server:
// typing after a pick, leaving the fields, the avatars of a chosen person,
// and each person's sign-off row with the road to a request and the offer
// after a save.

#include "features/dive_edit/dive_party_rows.h"

#include "api/http_api.h"
#include "api/signoff_records.h"
#include "app_destinations.h"
#include "features/dive_edit/dive_editor_form.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/dive_edit/state/ask_send_dive_store.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "features/screen_waits.h"
#include "media/pick_image.h"
#include "offline/offline_engine.h"
#include "support/png_bytes.h"
#include "widgets/editor_window_test.h"
#include "widgets/person_avatar.h"
#include "widgets/suggest_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Answers every pick with one small photo.
class OnePhotoPicker final : public FilePicker
{
public:
    // Stands in for the system's file dialog: it answers without asking and ignores the request,
    // so one tap on a photo button is enough to have a photo.
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *, FilePickRequest) override
    {
        ++picks;
        co_return QList<PlatformFile>{{QStringLiteral("face.png"), pngBytes(qRgb(200, 40, 40), QSize(32, 32))}};
    }
    int picks = 0;
};

// The tests store people and dives on the server first, open the editor, and then check both its
// state and the requests it sent. The log is cleared just before the step under test, so set-up
// calls do not count.
class DivePartyRowsTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    void SetUp() override
    {
        // Goes first, because the lines below need the window and its session.
        EditorWindowTest::SetUp();
        setActiveFilePicker(&picker);
        // The share question after a new dive is another feature's.
        AskSendDiveStore(window->session().userId).save(false);
        window->resize(1000, 900);
    }

    void TearDown() override
    {
        // The picker is a member of this fixture, so the global pointer to it is taken back before
        // the fixture goes away.
        setActiveFilePicker(nullptr);
        EditorWindowTest::TearDown();
    }

    std::string user() const { return server->userId(demoEmail); }

    // Writes a person straight into the demo account's list and returns the id. linkedUser is the
    // id of that person's own account, avatar a media id; left empty, they are stored as NULL. The
    // values become part of the SQL text as they are, so pass none with a single quote. Call it
    // before open(), which waits for a list with someone in it.
    std::string addBuddy(const std::string &id, const std::string &name, const std::string &email,
        const std::string &linkedUser = {}, const std::string &avatar = {})
    {
        // An empty value becomes a bare NULL and any other is put in quotes, so a person without
        // an account has no link rather than an empty one.
        const auto text = [](const std::string &v) { return v.empty() ? std::string("NULL") : "'" + v + "'"; };
        server->exec("INSERT INTO buddies(id, owner_id, name, email, linked_user_id, avatar_media_id, created_at) "
                     "VALUES ('"
            + id + "', '" + user() + "', '" + name + "', " + text(email) + ", " + text(linkedUser) + ", " + text(avatar)
            + ", 0)");
        return id;
    }

    // Opens the editor at the advanced level and waits until it has loaded.
    NewDivePage *open(std::optional<QString> diveId = std::nullopt, std::optional<Session> as = std::nullopt)
    {
        NewDiveOptions options;
        options.existingDiveId = diveId;
        // as replaces the window's session for this editor alone; the tests use it to turn
        // sign-off off.
        opened.emplace(
            collectInto(showNewDivePage(*api, window.get(), as.value_or(window->session()), options), &saved));
        // The page has another name for a stored dive than for a new one, and waiting for the
        // wrong one would run into the timeout.
        const QString key = diveId ? QStringLiteral("edit-dive-page") : QStringLiteral("new-dive-page");
        NewDivePage *editor = nullptr;
        const bool ok = waitUntil(
            [&] {
                editor = shown<NewDivePage>(key);
                // All the loads must be over, and the list must hold at least one person. With no
                // stored buddy this stays false until the 15 seconds are up.
                return editor && !editor->state().hydrating && editor->state().previewLoaded
                    && !editor->state().listsLoading && !editor->state().fiches.isEmpty();
            },
            15000);
        EXPECT_TRUE(ok);
        // The account's default level arrives with the profile.
        EXPECT_TRUE(waitUntil(nothingInFlight));
        // Clicked after the profile has come in, as its default level could otherwise undo the
        // choice. If the level is advanced already, the click is left out.
        if (ok && editor->state().level != QLatin1String("advanced"))
            click(shown(QStringLiteral("dive-level-advanced")));
        return ok ? editor : nullptr;
    }

    // Scrolls the widget into the window, then clicks it.
    void tap(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(clickInView(window.get(), widget, 8, 60)) << widget->objectName().toStdString();
    }

    // The suggest field around the line edit of key.
    SuggestField *fieldOf(const QString &key) const
    {
        // The key names the inner line edit, so the search climbs from there to the field around
        // it. The result is null when the edit is not on screen or has no such parent.
        QWidget *up = shown<QLineEdit>(key);
        while (up && !qobject_cast<SuggestField *>(up))
            up = up->parentWidget();
        return qobject_cast<SuggestField *>(up);
    }

    // Adds to what the field holds and does not replace it, so typing after a pick edits the
    // picked name. The tap also takes the focus from the field used before, which can set off that
    // field's leaving rule.
    void type(const QString &key, const QString &text)
    {
        QLineEdit *edit = shown<QLineEdit>(key);
        ASSERT_TRUE(edit) << key.toStdString();
        tap(edit);
        QTest::keyClicks(edit, text);
    }

    // Types into a person field and picks its first suggestion with the keyboard.
    void pickFirst(const QString &key, const QString &text)
    {
        // Returns once the keys are sent and does not check that the choice arrived, so callers
        // wait for the person's id in the state.
        type(key, text);
        QLineEdit *edit = shown<QLineEdit>(key);
        auto *field = qobject_cast<SuggestField *>(edit->parentWidget());
        for (QWidget *up = edit->parentWidget(); !field && up; up = up->parentWidget())
            field = qobject_cast<SuggestField *>(up);
        ASSERT_TRUE(field);
        // The list of the typed text, not the one loading left.
        ASSERT_TRUE(waitUntil([&] {
            return !field->suggestions().isEmpty()
                && field->suggestions().first().name.contains(text, Qt::CaseInsensitive);
        }));
        // Down moves from the text to the first suggestion and Return takes it.
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // What is on screen, for a failure's message.
    std::string overlaysShown() const
    {
        QStringList keys;
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            const QString key = widget->objectName();
            // A widget counts when it is visible and its name holds dialog, sheet or prompt. The
            // names are joined with commas.
            if (widget->isVisible()
                && (key.contains(QStringLiteral("dialog")) || key.contains(QStringLiteral("sheet"))
                    || key.contains(QStringLiteral("prompt"))))
                keys << key;
        }
        return keys.join(u',').toStdString();
    }

    // Saves a new dive whose buddy has an account: the invitation to adopt
    // it comes first and is answered "not now".
    void saveNewDiveWithLinkedBuddy()
    {
        tap(shown(QStringLiteral("dive-save")));
        // The invitation depends on the buddy's account, so with an unlinked buddy this wait
        // fails. The helper ends at the answer, and callers wait for saved themselves.
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-adopt-invite-not-now")) != nullptr; }))
            << overlaysShown();
        click(shown(QStringLiteral("dive-adopt-invite-not-now")));
    }

    // Looks for a visible label with exactly this text, wherever it is in the window.
    bool toastShows(const QString &text) const
    {
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }

    // The sign-off requests since the log was last cleared, as copies, so a result does not grow
    // with later requests.
    std::vector<localapi::LoggedRequest> validationPosts() const
    {
        std::vector<localapi::LoggedRequest> out;
        for (const localapi::LoggedRequest &request : server->requestLog()) {
            // The path has the dive's id in the middle, so only its end is compared.
            if (request.method == "POST" && request.path.ends_with("/validations"))
                out.push_back(request);
        }
        return out;
    }

    // Lives in the fixture because the app holds a plain pointer to it from SetUp to TearDown.
    OnePhotoPicker picker;
    // Stays empty while the editor is open and gets the result when it closes; several tests read
    // it to tell the two apart.
    std::optional<bool> saved;
    std::optional<QCoro::Task<void>> opened;
};

TEST_P(DivePartyRowsTest, TypingAfterAPickLeavingTheFieldsAndAvatars)
{
    // A complete image, since the avatars have to decode it before hasPicture() can be true.
    const std::string avatar
        = server->addMedia(user(), "image/png", pngBytes(qRgb(20, 120, 200), QSize(32, 32)).toStdString());
    // Only Mara's name contains the typed "Mar", so the first suggestion is certain to be her.
    addBuddy("b-mara", "Mara Lindqvist", "mara@example.com", {}, avatar);
    addBuddy("b-jeroen", "Jeroen Bakker", "jeroen@example.com");
    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    server->clearLog();

    // A chosen buddy's avatar is fetched once and shows in every avatar of that person.
    pickFirst(QStringLiteral("dive-buddy"), QStringLiteral("Mar"));
    ASSERT_TRUE(waitUntil([&] { return s.buddyId == QStringLiteral("b-mara"); }));
    EXPECT_EQ(s.buddyQuery.text(), QStringLiteral("Mara Lindqvist"));
    pickFirst(QStringLiteral("party-instructor"), QStringLiteral("Mar"));
    // Slot 2 is the instructor and slot 1, used further down, the divemaster.
    ASSERT_TRUE(waitUntil([&] { return s.extraParty[2]->buddyId == QStringLiteral("b-mara"); }));
    ASSERT_TRUE(waitUntil([&] {
        auto *a = shown<PersonAvatar>(QStringLiteral("dive-buddy-avatar"));
        auto *b = shown<PersonAvatar>(QStringLiteral("party-instructor-avatar"));
        return a && b && a->hasPicture() && b->hasPicture();
    }));
    // Without this a second fetch could still be under way and be missed by the count.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    qsizetype fetches = 0;
    // Compares the start of the path, so a request for another form of the same picture would
    // count too.
    for (const localapi::LoggedRequest &request : server->requestLog())
        fetches += request.path.starts_with("/media/" + avatar) ? 1 : 0;
    EXPECT_EQ(fetches, 1);
    saveShot(QStringLiteral("dive-party-avatars"));

    // Typing after a pick clears the buddy and closes the panel but keeps a picked photo.
    tap(shown(QStringLiteral("dive-buddy-photo-pick")));
    ASSERT_TRUE(waitUntil([&] { return s.buddyPhoto.has_value(); }));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("dive-buddy-photo-pick"))->text(), QStringLiteral("Photo chosen"));
    // Opens the panel by hand, so that the typing below has something to close.
    s.newBuddy = true;
    s.notify();
    type(QStringLiteral("dive-buddy"), QStringLiteral("x"));
    // Read at once: the change is handled while the key is, without a round trip to the server.
    EXPECT_FALSE(s.buddyId.has_value());
    EXPECT_FALSE(shown(QStringLiteral("extra-buddy-fields")));
    EXPECT_TRUE(s.buddyPhoto.has_value());

    // Typing in a slot also drops the slot's photo.
    tap(shown(QStringLiteral("party-instructor-photo-pick")));
    ASSERT_TRUE(waitUntil([&] { return s.extraParty[2]->photoBytes.has_value(); }));
    type(QStringLiteral("party-instructor"), QStringLiteral("x"));
    EXPECT_FALSE(s.extraParty[2]->buddyId.has_value());
    // Here the slot differs from the buddy field, which kept its photo above.
    EXPECT_FALSE(s.extraParty[2]->photoBytes.has_value());

    // Leaving the buddy field with a typed name opens the panel with that name;
    // leaving a slot does not.
    shown<QLineEdit>(QStringLiteral("dive-buddy"))->clear();
    // The state's text is emptied along with the widget's, so the name typed next stands alone and
    // not behind the old one.
    s.buddyQuery.setText(QString());
    type(QStringLiteral("dive-buddy"), QStringLiteral("Zeno Nobody"));
    // Set up before the field is used, because a spy misses signals sent before it was made.
    QSignalSpy divemasterLeft(fieldOf(QStringLiteral("party-divemaster")), &SuggestField::focusLost);
    // Clicking into this field takes the focus from the buddy field, and that is what opens the
    // buddy's panel.
    type(QStringLiteral("party-divemaster"), QStringLiteral("Yara Newcomer"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("extra-buddy-fields")) != nullptr; }));
    EXPECT_EQ(s.buddyName.text(), QStringLiteral("Zeno Nobody"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("dive-buddy-name"))->text(), QStringLiteral("Zeno Nobody"));
    // Now the divemaster field loses the focus in turn.
    tap(shown<QLineEdit>(QStringLiteral("dive-buddy-name")));
    // The next two checks expect that nothing opens. They mean something only after the field has
    // really been left, so its signal is awaited first.
    ASSERT_TRUE(waitUntil([&] { return divemasterLeft.count() >= 1; }));
    EXPECT_FALSE(s.extraParty[1]->isNew);
    EXPECT_FALSE(shown(QStringLiteral("party-divemaster-cert-number")));
    saveShot(QStringLiteral("dive-party-new-buddy"));
}

TEST_P(DivePartyRowsTest, SignOffOffShowsNoRowChipOrOffer)
{
    // The buddy has an account and could be asked, so what keeps the sign-off rows away is the
    // session's setting.
    const std::string peer = server->createUser("peer@example.test", "peer password 1");
    addBuddy("b-peer", "Pia Peer", "peer@example.test", peer);
    // A copy is changed, so the window's own session keeps its value.
    Session off = window->session();
    off.diveValidation = false;
    NewDivePage *editor = open(std::nullopt, off);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    pickFirst(QStringLiteral("dive-buddy"), QStringLiteral("Pia"));
    ASSERT_TRUE(waitUntil([&] { return s.buddyId.has_value(); }));
    EXPECT_FALSE(shown(QStringLiteral("dive-validation-hint")));
    // The shortened prefix matches both the party-validate buttons and names that start with
    // party-validation.
    for (QPushButton *button : window->findChildren<QPushButton *>())
        EXPECT_FALSE(button->isVisible() && button->objectName().startsWith(QStringLiteral("party-validat")));
    // These go into the state directly; typing them is not what this test is about.
    s.siteQuery.setText(QStringLiteral("Quiet Reef"));
    s.depth.setText(QStringLiteral("12"));
    s.minutes.setText(QStringLiteral("35"));
    server->clearLog();
    // The invitation to adopt the dive still comes with sign-off off, as it hangs on the buddy's
    // account.
    saveNewDiveWithLinkedBuddy();
    // The editor closes without a further answer, which it could not do with an offer in between.
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); })) << overlaysShown();
    EXPECT_FALSE(shown(QStringLiteral("dive-krabbel-dialog")));
    EXPECT_TRUE(validationPosts().empty());
}

TEST_P(DivePartyRowsTest, AskingWithoutAPersonThenOnANewDiveSavesOnceAndAsksInApp)
{
    const std::string peer = server->createUser("peer@example.test", "peer password 1");
    addBuddy("b-peer", "Pia Peer", "peer@example.test", peer);
    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    ASSERT_TRUE(shown(QStringLiteral("dive-validation-hint")));

    // The row's button ends in none while no one is chosen and in the person's id afterwards, as
    // in the second tap below.
    tap(shown(QStringLiteral("party-validate-buddy-none")));
    EXPECT_EQ(s.sheetMessage, QStringLiteral("Pick a buddy, DM or instructor first."));
    EXPECT_TRUE(validationPosts().empty());

    pickFirst(QStringLiteral("dive-buddy"), QStringLiteral("Pia"));
    ASSERT_TRUE(waitUntil([&] { return s.buddyId == QStringLiteral("b-peer"); }));
    s.siteQuery.setText(QStringLiteral("Quiet Reef"));
    s.depth.setText(QStringLiteral("12"));
    s.minutes.setText(QStringLiteral("35"));
    server->clearLog();
    // The dive has no id yet, so this one tap has to save it first and then send the request for
    // it.
    tap(shown(QStringLiteral("party-validate-buddy-b-peer")));
    ASSERT_TRUE(waitUntil([&] { return toastShows(QStringLiteral("Requested — waiting for Pia Peer")); }));
    // Saved once, the editor still open, then asked in the app.
    EXPECT_EQ(server->requests("POST", "/dives").size(), 1u);
    // Still empty, so the save did not close the editor. The id of the stored dive is kept in the
    // state.
    EXPECT_FALSE(saved.has_value());
    ASSERT_TRUE(s.savedDiveId.has_value());
    const auto posts = validationPosts();
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_EQ(posts.size(), 1u);
    const boost::json::object body = jsonBodyOf(posts.front());
    // A buddy with an account is asked within the app, so no sheet is needed and no other channel
    // is named.
    EXPECT_EQ(boost::json::serialize(body.at("channels")), R"(["in_app"])");
    EXPECT_EQ(body.at("role").as_string(), "buddy");
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("party-validation-chip-buddy-b-peer")) != nullptr; }));
    saveShot(QStringLiteral("dive-party-requested"));
}

TEST_P(DivePartyRowsTest, AnUnlinkedPersonGetsTheSheetWithTheEditorsAddress)
{
    // No account, and an old address on file that differs from the one typed below. The button's
    // text later shows which of the two was used.
    addBuddy("b-sanne", "Sanne de Vries", "sanne.old@example.com");
    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    pickFirst(QStringLiteral("party-divemaster"), QStringLiteral("Sanne"));
    ASSERT_TRUE(waitUntil([&] { return s.extraParty[1]->buddyId == QStringLiteral("b-sanne"); }));
    // The spaces test the trimming. The typed address reads j***@x.nl on the button; the stored
    // one would begin with s.
    s.extraParty[1]->email->setText(QStringLiteral(" jan@x.nl "));
    s.siteQuery.setText(QStringLiteral("Quiet Reef"));
    s.depth.setText(QStringLiteral("12"));
    s.minutes.setText(QStringLiteral("35"));
    tap(shown(QStringLiteral("party-validate-divemaster-b-sanne")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("validate-dive-sheet")) != nullptr; }));
    // Opening the sheet already posts a request, for the QR code, before any e-mail is sent. The
    // channel is checked at the end.
    ASSERT_TRUE(waitUntil([&] { return !validationPosts().empty(); })) << overlaysShown();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("validation-send-email")) != nullptr; }));
    EXPECT_EQ(
        shown<QPushButton>(QStringLiteral("validation-send-email"))->text(), QStringLiteral("Send email (j***@x.nl)"));
    const auto posts = validationPosts();
    ASSERT_FALSE(posts.empty()) << overlaysShown() << " / " << s.sheetMessage.value_or(QString()).toStdString();
    EXPECT_EQ(boost::json::serialize(jsonBodyOf(posts.front()).at("channels")), R"(["qr"])");
}

TEST_P(DivePartyRowsTest, TheOfferAfterASaveNamesTheFirstLinkedPersonNotHandledPerRole)
{
    const std::string peer = server->createUser("peer@example.test", "peer password 1");
    addBuddy("b-peer", "Pia Peer", "peer@example.test", peer);
    // First in the dive's buddies but without an account, so the offer has to pass over this
    // person.
    addBuddy("b-open", "Olaf Open", "olaf@example.com");
    DiveDraft draft;
    draft.startedAt = QDateTime(QDate(2031, 5, 1), QTime(9, 0)).toUTC();
    draft.durationS = 2400;
    draft.maxDepthM = 14.0;
    // Pia is both buddy and instructor. With the buddy role asked below, the instructor role is
    // still open. A check per person would find her handled and make no offer; a check per role
    // still makes one.
    draft.buddyIds = {QStringLiteral("b-open"), QStringLiteral("b-peer")};
    draft.instructorId = QStringLiteral("b-peer");
    const DiveListItem dive = run(api->createDive(token, draft));
    // The buddy role is asked already; the instructor role is not.
    run(api->requestDiveValidation(token, dive.id, QStringLiteral("b-peer"), QStringLiteral("buddy"),
        {QStringLiteral("in_app")}, QDate(2031, 5, 1)));

    NewDivePage *editor = open(dive.id);
    ASSERT_TRUE(editor);
    // The chip shows that the editor knows of the earlier request. Saving before that could offer
    // the buddy role again.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("party-validation-chip-buddy-b-peer")) != nullptr; }));
    editor->state().siteQuery.setText(QStringLiteral("Quiet Reef"));
    // Also drops the request made above through the API, so the last check sees the editor's own
    // requests.
    server->clearLog();
    // A plain tap on save: this stored dive goes to the offer without the invitation that a new
    // dive gets first.
    tap(shown(QStringLiteral("dive-save")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-krabbel-dialog")) != nullptr; }))
        << overlaysShown() << " / " << editor->state().sheetMessage.value_or(QString()).toStdString();
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-krabbel-body"))->text(),
        QStringLiteral("Ask Pia Peer for a sign-off? The buddy confirms the dive in the app."));
    // The question reads whole: title over body, each with the room its lines
    // take, the buttons under them, all on the sheet.
    QWidget *offer = shown(QStringLiteral("dive-krabbel-dialog"));
    auto *title = shown<QLabel>(QStringLiteral("dive-krabbel-title"));
    auto *body = shown<QLabel>(QStringLiteral("dive-krabbel-body"));
    QWidget *later = shown(QStringLiteral("dive-krabbel-later"));
    // Gives a widget's rectangle in the offer's coordinates. Positions are relative to each
    // widget's own parent, so they can't be compared directly.
    const auto onOffer = [&](QWidget *w) { return QRect(w->mapTo(offer, QPoint(0, 0)), w->size()); };
    for (QLabel *label : {title, body}) {
        EXPECT_TRUE(offer->rect().contains(onOffer(label))) << label->objectName().toStdString();
        // heightForWidth() is the height the wrapped text needs at the label's present width; a
        // lower label would cut off lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
    }
    // A QRect's bottom is its last row inside. A title from 20 with a height of 30 ends at 49, and
    // a body that starts at 50 passes.
    EXPECT_LE(onOffer(title).bottom(), onOffer(body).top());
    EXPECT_LE(onOffer(body).bottom(), onOffer(later).top());
    EXPECT_TRUE(offer->rect().contains(onOffer(later)));
    saveShot(QStringLiteral("dive-party-offer"));
    // Putting the offer off lets the editor close, with the dive saved and no one asked.
    tap(shown(QStringLiteral("dive-krabbel-later")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(validationPosts().empty());
}

TEST_P(DivePartyRowsTest, ALinkedBuddyAndANewDivemasterWithPhotoAreSavedOnce)
{
    const std::string peer = server->createUser("peer@example.test", "peer password 1");
    addBuddy("b-peer", "Pia Peer", "peer@example.test", peer);
    Session off = window->session();
    off.diveValidation = false; // no offer in the way of the save
    NewDivePage *editor = open(std::nullopt, off);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    pickFirst(QStringLiteral("dive-buddy"), QStringLiteral("Pia"));
    ASSERT_TRUE(waitUntil([&] { return s.buddyId == QStringLiteral("b-peer"); }));

    // The create row of the divemaster field opens its panel.
    type(QStringLiteral("party-divemaster"), QStringLiteral("Dirk Master"));
    // No stored person matches this name, so the row that Down reaches is the one to create it.
    QLineEdit *dm = shown<QLineEdit>(QStringLiteral("party-divemaster"));
    QTest::keyClick(dm, Qt::Key_Down);
    QTest::keyClick(dm, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return s.extraParty[1]->isNew; }));
    type(QStringLiteral("party-divemaster-agency"), QStringLiteral("PADI"));
    type(QStringLiteral("party-divemaster-cert-number"), QStringLiteral("DM-4711"));
    tap(shown(QStringLiteral("party-divemaster-photo-pick")));
    // The photo is held as bytes in the slot for now; the person it belongs to is created with the
    // save.
    ASSERT_TRUE(waitUntil([&] { return s.extraParty[1]->photoBytes.has_value(); }));
    saveShot(QStringLiteral("dive-party-new-divemaster"));
    s.siteQuery.setText(QStringLiteral("Quiet Reef"));
    s.depth.setText(QStringLiteral("12"));
    s.minutes.setText(QStringLiteral("35"));
    server->clearLog();
    saveNewDiveWithLinkedBuddy();
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); })) << overlaysShown();

    // One new person for the divemaster. The linked buddy exists already and must not be created
    // again.
    ASSERT_EQ(server->requests("POST", "/buddies").size(), 1u);
    // Read back from the server, so the checks below concern what was stored and not what the
    // editor holds.
    const QList<BuddyFiche> fiches = run(api->listBuddyFiches(token, false));
    std::optional<BuddyFiche> created;
    for (const BuddyFiche &fiche : fiches) {
        if (fiche.name == QStringLiteral("Dirk Master"))
            created = fiche;
    }
    // The lambda runs only when the assertion fails and lists the stored names with their
    // agencies.
    ASSERT_TRUE(created) << [&] {
        QStringList names;
        for (const BuddyFiche &fiche : fiches)
            names << fiche.name + u'/' + fiche.professionalAgency.value_or(QString());
        return names.join(u',').toStdString();
    }();
    EXPECT_EQ(created->professionalAgency, QStringLiteral("PADI"));
    EXPECT_EQ(created->certNumber, QStringLiteral("DM-4711"));
    EXPECT_TRUE(created->avatarMediaId.has_value());
    // The photo's role may travel as a form field of the upload or inside a JSON body, and either
    // one counts.
    bool avatarRole = false;
    for (const localapi::LoggedRequest &request : server->requestLog()) {
        for (const localapi::LoggedRequest::FormPart &part : request.form)
            avatarRole = avatarRole || (part.name == "role" && part.content == "avatar");
        if (request.method == "POST" && !request.body.empty() && request.body.find("\"avatar\"") != std::string::npos)
            avatarRole = true;
    }
    EXPECT_TRUE(avatarRole);
    const auto posts = server->requests("POST", "/dives");
    ASSERT_EQ(posts.size(), 1u);
    const boost::json::object body = jsonBodyOf(posts.front());
    // The dive must carry the id the server gave the new person, so the person has to be created
    // before the dive is posted.
    EXPECT_EQ(body.at("divemaster_id").as_string(), created->id.toStdString());
    EXPECT_EQ(boost::json::serialize(body.at("buddy_ids")), R"(["b-peer"])");
}

// The owner asks an unlinked divemaster by e-mail from the editor; the
// divemaster's own account reads the mailed link and confirms with a
// credential; the owner's row then reads the confirmation.
TEST_P(DivePartyRowsTest, AMailedRequestConfirmedElsewhereShowsInTheOwnersRow)
{
    // This account is not linked to the buddy added below, although the address is the same. The
    // request therefore goes through the sheet and the mail and not through the app.
    const std::string validatorId = server->createUser("val@example.test", "another good password");
    server->exec("UPDATE users SET first_name = 'Vera', last_name = 'Val', display_name = 'Vera Val' WHERE id = '"
        + validatorId + "'");
    // The agency and number are the ones given at the confirmation, and they come back in the
    // chip's text at the end.
    server->exec("INSERT INTO professional_credentials(id, user_id, role, agency, member_id, created_at) VALUES "
                 "('dm1', '"
        + validatorId + "', 'divemaster', 'PADI', '4711', 1)");
    addBuddy("dm-vera", "Vera Val", "val@example.test");
    DiveDraft draft;
    draft.startedAt = QDateTime(QDate(2031, 5, 1), QTime(9, 0)).toUTC();
    draft.durationS = 2400;
    draft.maxDepthM = 14.0;
    draft.divemasterId = QStringLiteral("dm-vera");
    const DiveListItem dive = run(api->createDive(token, draft));

    NewDivePage *editor = open(dive.id);
    ASSERT_TRUE(editor);
    tap(shown(QStringLiteral("party-validate-divemaster-dm-vera")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("validation-send-email")) != nullptr; }));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("validation-send-email"))->text(),
        QStringLiteral("Send email (v***@example.test)"));
    // The button can be there before it is usable. The wait also covers the sheet's first request,
    // so that the tap does not come ahead of it.
    ASSERT_TRUE(waitUntil([&] {
        auto *send = shown<QPushButton>(QStringLiteral("validation-send-email"));
        return send && send->isEnabled() && !validationPosts().empty();
    }));
    tap(shown(QStringLiteral("validation-send-email")));
    std::optional<std::string> link;
    ASSERT_TRUE(waitUntil([&] {
        // Empty until the server has sent the mail, so it is asked again on each poll.
        link = server->lastMailedToken("val@example.test", "validation");
        return link.has_value();
    }));

    // A second client with its own offline engine plays the divemaster, apart from the owner's.
    // The engine is declared first because the client uses it and has to be destroyed before it.
    OfflineEngine validatorOffline;
    TestApi validator(validatorOffline, mediaCache.get());
    // Signs in with the other account; the owner's token would make the request and the
    // confirmation come from the same person.
    const QString validatorToken
        = *validator.sessionFromBody(QByteArray::fromStdString(server->signInAnswer("val@example.test"))).accessToken;
    // The mailed token is turned into a preview first, since the confirmation needs both the
    // request's id and the hash of its facts from there.
    const ValidationPreview preview
        = run(validator.scanDiveValidation(validatorToken, QString(), QString::fromStdString(*link)));
    ASSERT_TRUE(preview.id);
    run(validator.confirmDiveValidation(
        validatorToken, QStringLiteral("PADI"), preview.factsHash, QStringLiteral("4711"), QString(), *preview.id));

    // Closing the sheet reloads the party.
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(
        waitUntil([&] { return shown(QStringLiteral("party-validation-chip-divemaster-dm-vera")) != nullptr; }));
    // The text joins the way it was confirmed, the role, the account's display name and the
    // credential used.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("party-validation-chip-divemaster-dm-vera"))->text(),
        QStringLiteral("Confirmed via email/QR · divemaster Vera Val · PADI 4711"));
    saveShot(QStringLiteral("dive-party-confirmed"));
}

// Both themes run the same tests, and each run starts from SetUp, so one theme's people and dives
// are not counted on by the other.
INSTANTIATE_TEST_SUITE_P(Themes, DivePartyRowsTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
