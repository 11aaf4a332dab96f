// The dive editor's profile card and dive-computer rows in the real window,
// over real HTTP against the local server, in both themes: the card's
// selector, texts and buttons in both layouts; a dump taken through the
// computer import sheet fills the form and is attached by the save; profile
// files; deleting the profile of a new and of a saved dive; and the table's
// answer kept in the pending dump.

#include "features/dive_edit/dive_profile_card.h"

#include "api/http_api.h"
#include "app_destinations.h"
#include "data/libdc_profile.h"
#include "data/live_computer.h"
#include "features/dive_edit/dive_profile_table_sheet.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/dive_edit/state/ask_send_dive_store.h"
#include "features/dive_edit/state/dive_editor_profiles.h"
#include "features/screen_waits.h"
#include "media/pick_image.h"
#include "widgets/dive_profile_chart.h"
#include "widgets/editor_window_test.h"

#include "support/computer_dump_gen.h"
#include "support/temp_settings.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <cmath>

#include <boost/json.hpp>

#include <gtest/gtest.h>

namespace {

// A live link that is never used: these dives come from dump files.
class IdleScanner final : public LiveComputerScanner
{
public:
    // Finds no devices and finishes at once, without a real link being opened.
    QCoro::Task<QList<LiveComputerHit>> scan(ComputerLinkKind, QString, QString) override { co_return {}; }
    QCoro::Task<DownloadedDump> download(LiveComputerHit) override
    {
        // The throw ends the call, but the co_return after it has to stay: it makes this function
        // a coroutine, so the exception is kept in the task and reaches whoever awaits it instead
        // of leaving the call directly.
        throw std::runtime_error("no computer here");
        co_return DownloadedDump{};
    }
    QCoro::Task<QByteArray> decodeDump(QByteArray bytes, QString, QString) override { co_return bytes; }
    void cancel() override { }
};

// Answers each pick with the next list of files queued by the test, whatever the request asks for.
// A test has to append to the queue before it clicks the control that picks.
class ProfileFilePicker final : public FilePicker
{
public:
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *, FilePickRequest) override
    {
        // takeFirst must not run on an empty list, so a pick with nothing queued gives nullopt.
        // Each entry serves one pick and is then gone.
        co_return files.isEmpty() ? std::nullopt : std::optional<QList<PlatformFile>>(files.takeFirst());
    }
    QList<QList<PlatformFile>> files;
};

// The id and the model names come back in the object names clicked by the import test, such as
// computer-import-vendor-shearwater and computer-import-model-Perdix 2, so both places have to
// change together.
const char *kProfileCatalogue = R"([{"id":"shearwater","label":"Shearwater","models":["Perdix 2","Teric"]}])";

// A small image that is really encoded as JPEG, so the bytes match the image/jpeg type they are
// later sent with.
QByteArray jpegBytes()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes, and saving to it needs it open for writing first.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Four points, with times in seconds: for a depth of 20 they are 0 at the start, 20 at 300, 10 at
// 1200 and 0 again at 1500.
DiveProfile labelledProfile(const QString &label, double depth)
{
    DiveProfile profile;
    profile.label = label;
    profile.points = {{0, 0.0, {}, {}}, {300, depth, {}, {}}, {1200, depth / 2, {}, {}}, {1500, 0.0, {}, {}}};
    profile.sampleCount = profile.points.size();
    return profile;
}

// Every test drives the page through its widgets and also reads and writes its DiveEditorState
// directly. The file picker, the scanner factory and the table opener are set globally, so each
// test has to leave them cleared for the next one.
class DiveProfileCardTest : public EditorWindowTest
{
protected:
    void SetUp() override
    {
        // The base comes first, because the window and its session are used below.
        EditorWindowTest::SetUp();
        setActiveFilePicker(&picker);
        setComputerScannerFactory([] { return std::make_unique<IdleScanner>(); });
        // The answer is stored per user id, which is why it is written only once the window has a
        // session. saveKeepingOpen answers the question about site photos and no other.
        AskSendDiveStore(window->session().userId).save(false);
    }
    void TearDown() override
    {
        // Cleared here and not at the end of a test, so that it also happens after a failed
        // assertion. The opener set by the table test refers to that test's local variables, which
        // are gone by now.
        setProfileTableOpener({});
        setComputerScannerFactory({});
        setActiveFilePicker(nullptr);
        EditorWindowTest::TearDown();
    }

    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    // Opens a new dive and waits until it has loaded.
    NewDivePage *openNewDive()
    {
        // The task and its result are members because the page stays open after this function
        // returns. closed gets its value only when the page's task finishes.
        opened.emplace(collectInto(showNewDivePage(*api, window.get(), window->session(), NewDiveOptions{}), &closed));
        NewDivePage *editor = nullptr;
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. The callers
        // assert the pointer instead, but after a timeout it can still point to a page that has
        // not finished loading, with this failure already recorded.
        EXPECT_TRUE(waitUntil([&] {
            editor = shown<NewDivePage>(QStringLiteral("new-dive-page"));
            return editor && !editor->state().hydrating && editor->state().previewLoaded;
        }));
        return editor;
    }

    // Clicks a control inside the form's scroll view once it is laid out in sight.
    void tap(QWidget *widget)
    {
        // A failed ASSERT leaves only this helper. The calling test goes on, so its own waits and
        // checks have to notice that the click did not happen.
        ASSERT_TRUE(widget);
        ASSERT_TRUE(clickInView(window.get(), widget, 8, 24)) << widget->objectName().toStdString();
    }
    void tapKey(const QString &key)
    {
        QWidget *widget = nullptr;
        // The widget is looked up again on each try, so a control that appears late or is enabled
        // late is still found, and the pointer used is the one from the last try.
        ASSERT_TRUE(waitUntil([&] { return (widget = shown(key)) && widget->isEnabled(); })) << key.toStdString();
        tap(widget);
    }

    // A button of the form's profile card.
    void tapCardButton(const char *key)
    {
        // The search starts from the visible card, because the inset of the wide layout uses some
        // of the same object names. findChild also returns hidden children, hence the separate
        // check for visibility.
        QWidget *button = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            QWidget *card = shown(QStringLiteral("dive-profile-card"));
            button = card ? card->findChild<QWidget *>(QString::fromLatin1(key)) : nullptr;
            return button && button->isVisible() && button->isEnabled();
        })) << key;
        tap(button);
    }

    // Gives an empty string both when the label is not shown and when it has no text, so a test
    // can simply wait for the result to become non-empty.
    QString footerError() const
    {
        const auto *label = shown<QLabel>(QStringLiteral("editor-footer-error"));
        return label ? label->text() : QString();
    }

    // Saves, keeping the editor open; the saved dive's id.
    std::optional<QString> saveKeepingOpen(NewDivePage *editor)
    {
        // The outer optional tells whether the save has finished, the inner one whether it gave an
        // id.
        std::optional<std::optional<QString>> saved;
        auto saving = collectInto(editor->save(true), &saved);
        // Photos saved with a new site bring the question whether the site takes them: no.
        EXPECT_TRUE(waitUntil(
            [&] {
                // Answered inside the wait, because the save may be held up by this question and
                // would then never finish on its own.
                if (QWidget *no = shown(QStringLiteral("adopt-site-photos-no")))
                    click(no);
                return saved.has_value();
            },
            15000));
        // A save that timed out and one that finished without an id both come back as nullopt;
        // only the first also fails the expectation above.
        return saved.value_or(std::nullopt);
    }

    // A site, depth and duration, so that the save takes the dive.
    static void fillRequired(DiveEditorState &state, const QString &site)
    {
        // The fields are written directly, so the page learns of them only through the notify at
        // the end. Depth and minutes are filled only when empty: a dive imported with 2 minutes
        // keeps its 2 and does not become 40.
        state.siteQuery.setText(site);
        state.newSite = true;
        if (state.depth.text().isEmpty())
            state.depth.setText(QStringLiteral("18"));
        if (state.minutes.text().isEmpty())
            state.minutes.setText(QStringLiteral("40"));
        state.notify();
    }

    // The position of the first logged request matching, or -1.
    int requestAt(const std::string &method, const std::function<bool(const std::string &)> &path) const
    {
        // Positions from two calls can be compared to prove an order, as long as the log is not
        // cleared between them.
        const std::vector<localapi::LoggedRequest> log = server->requestLog();
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].method == method && path(log[i].path))
                return int(i);
        }
        return -1;
    }

    TempSettings preferences;
    ProfileFilePicker picker;
    std::optional<bool> closed;
    std::optional<QCoro::Task<void>> opened;
};

TEST_P(DiveProfileCardTest, TheCardShowsTheProfilesItHoldsInBothLayouts)
{
    NewDivePage *editor = openNewDive();
    ASSERT_TRUE(editor);
    DiveEditorState &state = editor->state();
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-group"))) << "no card without a profile";
    ASSERT_TRUE(shown(QStringLiteral("dive-computer-import")));
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-file"))) << "the file row is for the professional level";

    state.level = QStringLiteral("professional");
    state.profiles = {labelledProfile(QStringLiteral("Perdix"), 20), labelledProfile(QStringLiteral("Teric"), 25),
        labelledProfile(QStringLiteral("Backup"), 30)};
    // Out of range on purpose: with three profiles the card has to fall back to the last one, at
    // index 2.
    state.profileIndex = 5;
    state.hasProfile = true;
    // Without a count the subtitle only says that there is a curve. Once the count is set further
    // down, it shows the number instead.
    state.profileSampleCount = 0;
    state.notify();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-group")) != nullptr; }));
    EXPECT_TRUE(shown(QStringLiteral("dive-profile-file")));
    QWidget *card = shown(QStringLiteral("dive-profile-card"));
    ASSERT_TRUE(card);
    for (int i = 0; i < 3; ++i) {
        // The object names count from 0 and the button texts from 1, so dive-profile-select-2
        // reads "3".
        auto *segment = card->findChild<QPushButton *>(QStringLiteral("dive-profile-select-%1").arg(i));
        ASSERT_TRUE(segment && segment->isVisible()) << i;
        EXPECT_EQ(segment->text(), QString::number(i + 1));
        EXPECT_EQ(segment->isChecked(), i == 2) << "an index of 5 shows the third";
    }
    const auto cardText = [&](const char *key) {
        // A label that is missing and one that is hidden give the same marker, so a failed
        // comparison shows a readable text instead of crashing on a null pointer.
        const auto *label = card->findChild<QLabel *>(QString::fromLatin1(key));
        return label && label->isVisible() ? label->text() : QStringLiteral("(not shown)");
    };
    EXPECT_EQ(cardText("dive-profile-title"), u"Backup");
    EXPECT_EQ(cardText("dive-profile-subtitle"), u"Contains a depth curve");
    auto *chart = card->findChild<DiveProfileChart *>(QStringLiteral("dive-profile-chart"));
    ASSERT_TRUE(chart && chart->isVisible());
    EXPECT_EQ(chart->height(), 180);
    saveShot(QStringLiteral("dive-profile-card"));

    tap(card->findChild<QPushButton *>(QStringLiteral("dive-profile-select-0")));
    // The click has to write the index back to the state, replacing the 5 set above.
    EXPECT_EQ(state.profileIndex, 0);
    EXPECT_EQ(cardText("dive-profile-title"), u"Perdix");
    // The number comes from the state and not from the profile, which has only 4 points here. The
    // text groups the thousands.
    state.profileSampleCount = 1234;
    state.notify();
    EXPECT_EQ(cardText("dive-profile-subtitle"), u"1,234 samples");

    // The table button only at the professional level.
    const auto button = [&](const char *key) { return card->findChild<QWidget *>(QString::fromLatin1(key)); };
    EXPECT_TRUE(button("dive-profile-table")->isVisible());
    EXPECT_TRUE(button("dive-profile-table")->isEnabled());
    state.level = QStringLiteral("advanced");
    state.notify();
    // Hidden but still a child of the card: the pointer is used without a null check, so a card
    // that removed the button would crash this test.
    EXPECT_FALSE(button("dive-profile-table")->isVisible());
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-file")));

    // A curve without profiles on a dive without an id: nothing to view.
    state.level = QStringLiteral("professional");
    // hasProfile stays true from above, which keeps the card up although the list is now empty.
    // Viewing and editing need a profile, while deleting stays possible.
    state.profiles.clear();
    state.notify();
    EXPECT_EQ(cardText("dive-profile-title"), u"Computer profile");
    EXPECT_FALSE(button("dive-profile-open")->isEnabled());
    EXPECT_FALSE(button("dive-profile-table")->isEnabled());
    EXPECT_TRUE(button("dive-profile-delete")->isEnabled());
    EXPECT_FALSE(chart->isVisible());
    EXPECT_FALSE(button("dive-profile-select")->isVisible());

    // The wide layout shows the inset beside the form instead.
    state.profiles = {labelledProfile(QStringLiteral("Perdix"), 20)};
    state.notify();
    // The new size takes effect only once events have run, so the test waits for the inset instead
    // of checking straight away. Going back to 1000 below brings the card back in the same way.
    window->resize(1300, 860);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-inset")) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-group")));
    QWidget *inset = shown(QStringLiteral("dive-profile-inset"));
    auto *insetChart = inset->findChild<DiveProfileChart *>(QStringLiteral("dive-profile-chart"));
    ASSERT_TRUE(insetChart && insetChart->isVisible());
    EXPECT_EQ(insetChart->height(), 168);
    // No visibility check here: the inset does not contain these widgets at all, whereas the card
    // keeps its table button and hides it.
    EXPECT_FALSE(inset->findChild<QWidget *>(QStringLiteral("dive-profile-table")));
    EXPECT_FALSE(inset->findChild<QWidget *>(QStringLiteral("dive-profile-subtitle")));
    EXPECT_TRUE(inset->findChild<QWidget *>(QStringLiteral("dive-profile-open"))->isEnabled());
    saveShot(QStringLiteral("dive-profile-inset"));
    window->resize(1000, 800);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-group")) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-inset")));

    // A device name longer than the card is elided, not cut, and again to
    // the new width after a resize; the whole name stays its tooltip.
    const QString longName = QStringLiteral(
        "Shearwater Perdix 2 AI, back-up computer on the left wrist, second dive of the day at the wall");
    state.profiles = {labelledProfile(longName, 20)};
    state.notify();
    // card was found before the window went wide and back, so this relies on the same card widget
    // living through both changes of layout.
    auto *title = card->findChild<QLabel *>(QStringLiteral("dive-profile-title"));
    ASSERT_TRUE(title);
    const auto elidedToFit = [&] {
        // The text must end in an ellipsis, fit the label, and without its last character be the
        // start of the full name. The size check rules out a lone ellipsis, whose empty rest would
        // match any name.
        const QString text = title->text();
        return text.size() > 1 && text.endsWith(QChar(0x2026))
            && title->fontMetrics().horizontalAdvance(text) <= title->width()
            && longName.startsWith(text.chopped(1));
    };
    EXPECT_TRUE(waitUntil(elidedToFit)) << title->text().toStdString();
    EXPECT_EQ(title->toolTip(), longName);
    EXPECT_EQ(title->accessibleName(), longName);
    const QString atFirstWidth = title->text();
    const int firstWidth = title->width();
    window->resize(700, 800);
    // Waiting for the fit alone could pass at once on the old text and width, so the width must
    // have changed as well.
    EXPECT_TRUE(waitUntil([&] { return title->width() != firstWidth && elidedToFit(); }))
        << title->text().toStdString();
    EXPECT_NE(title->text(), atFirstWidth);
}

TEST_P(DiveProfileCardTest, AComputerDumpFillsTheFormAndTheSaveAttachesIt)
{
    // Scripted before the page opens, so the catalogue is ready whenever it is first asked for.
    localapi::ScriptedAnswer catalogue;
    catalogue.method = "GET";
    catalogue.path = "/imports/computers";
    catalogue.status = 200;
    catalogue.body = kProfileCatalogue;
    catalogue.times = -1;
    server->script(catalogue);
    NewDivePage *editor = openNewDive();
    ASSERT_TRUE(editor);
    DiveEditorState &state = editor->state();
    ASSERT_EQ(state.level, u"basic");

    tapKey(QStringLiteral("dive-computer-import"));
    const auto sheetClick = [&](const QString &key) {
        QWidget *widget = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (widget = shown(key)) && widget->isEnabled(); })) << key.toStdString();
        // A plain click, not tap, because the import sheet's controls are not inside the form's
        // scroll view.
        click(widget);
    };
    sheetClick(QStringLiteral("computer-import-vendor-shearwater"));
    sheetClick(QStringLiteral("computer-import-model-Perdix 2"));
    sheetClick(QStringLiteral("computer-import-source-dump"));
    // Three dives of 60 samples each. The test picks the one at index 2, the last, so code that
    // always took the first dive would fail on the index and on the date.
    const QByteArray dump = computerDump(3, 60);
    // Queued before the click that picks: one pick, holding one file.
    picker.files.append({{QStringLiteral("perdix.json"), dump}});
    sheetClick(QStringLiteral("computer-import-pick-dump"));
    sheetClick(QStringLiteral("computer-import-submit"));
    sheetClick(QStringLiteral("import-pick-2"));
    sheetClick(QStringLiteral("import-pick-confirm"));

    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-group")) != nullptr; }));
    // The import itself raised the level, which was basic when the page opened.
    EXPECT_EQ(state.level, u"professional");
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("dive-level-explorer"))->isChecked());
    EXPECT_EQ(state.pendingDumpIndex, 2);
    ASSERT_TRUE(state.pendingDump);
    // The pending dump is the whole file in its enriched form, not the raw bytes and not only the
    // chosen dive. The chosen dive is told apart by pendingDumpIndex.
    EXPECT_EQ(*state.pendingDump, enrichLibdcDump(dump));
    EXPECT_EQ(state.startedAt, QDateTime(QDate(2024, 5, 3), QTime(8, 30), Qt::UTC));
    ASSERT_EQ(state.profiles.size(), 1);
    // The expected points are read from the raw dump, so enriching must not alter the curve.
    EXPECT_EQ(state.profiles[0].points, profileFromLibdcDump(dump, 2)->points);
    EXPECT_EQ(state.minutes.text(), u"2");
    EXPECT_FALSE(state.depth.text().isEmpty());
    EXPECT_TRUE(shown(QStringLiteral("dive-profile-card"))->findChild<DiveProfileChart *>()->isVisible());
    saveShot(QStringLiteral("dive-profile-imported"));

    // Save: the dive, then its dump, then the photos.
    fillRequired(state, QStringLiteral("Perdix Reef"));
    state.pendingMedia.append(
        PendingMedia{std::nullopt, QStringLiteral("reef.jpg"), jpegBytes(), QStringLiteral("image/jpeg")});
    // Cleared so that the positions and counts below belong to this save alone.
    server->clearLog();
    const std::optional<QString> id = saveKeepingOpen(editor);
    ASSERT_TRUE(id) << state.sheetMessage.value_or(QString()).toStdString();
    const int created = requestAt("POST", [](const std::string &path) { return path == "/dives"; });
    const std::string attachPath = "/dives/" + id->toStdString() + "/attach-import";
    const int attached = requestAt("POST", [&](const std::string &path) { return path == attachPath; });
    const int photo
        = requestAt("POST", [](const std::string &path) { return path.find("media") != std::string::npos; });
    // A request that was never sent has position -1. With created at 0 or more, the two
    // comparisons below therefore prove that the other requests exist as well as their order.
    ASSERT_GE(created, 0);
    EXPECT_GT(attached, created);
    EXPECT_GT(photo, attached);
    const std::vector<localapi::LoggedRequest> attaches = server->requests("POST", attachPath);
    ASSERT_EQ(attaches.size(), 1u);
    const boost::json::object body = jsonBodyOf(attaches[0]);
    EXPECT_EQ(body.at("index"), 2);
    EXPECT_EQ(body.at("kind"), "libdivecomputer");
    // The index sent above refers to a place in the whole dump, so all three dives have to be sent
    // even though one is attached.
    EXPECT_EQ(body.at("dump").as_string(), enrichLibdcDump(dump).toStdString());
    EXPECT_FALSE(state.pendingDump) << "the dump is attached once";
    // Asked from the server again and not from the editor's state, so this proves that the
    // attached dump was read and its 60 samples stored.
    const QList<DiveProfile> stored = run(api->listDiveProfiles(token, *id));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].points.size(), 60);
}

TEST_P(DiveProfileCardTest, AProfileFileShowsItsCardAndAnyOtherFileChangesNothing)
{
    NewDivePage *editor = openNewDive();
    ASSERT_TRUE(editor);
    DiveEditorState &state = editor->state();
    // The file row is hidden at the level the page opens with, and this button switches to the one
    // that shows it.
    tapKey(QStringLiteral("dive-level-explorer"));

    picker.files.append({{QStringLiteral("notes.txt"), QByteArray("Saw a turtle at the wall.\n")}});
    tapKey(QStringLiteral("dive-profile-file"));
    ASSERT_TRUE(waitUntil([&] { return !footerError().isEmpty(); }));
    EXPECT_EQ(footerError(), u"This file is not a recognised dive profile.");
    // A refused file must leave the form as it was, down to the empty depth, and not half filled.
    EXPECT_FALSE(state.hasProfile);
    EXPECT_FALSE(state.pendingDump);
    EXPECT_TRUE(state.depth.text().isEmpty());
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-group")));

    picker.files.append({{QStringLiteral("wall dive.htm"), htmProfilePage(30)}});
    tapKey(QStringLiteral("dive-profile-file"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-group")) != nullptr; }));
    QWidget *card = shown(QStringLiteral("dive-profile-card"));
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("dive-profile-title"))->text(), u"wall dive.htm");
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("dive-profile-subtitle"))->text(), u"31 samples");
    // Times are in seconds and the form takes whole minutes, rounded to the nearest: a last point
    // at 1500 gives 25, and one at 1530 gives 26.
    EXPECT_EQ(state.minutes.text(), QString::number(std::llround(state.profiles[0].points.last().t / 60.0)));
    // A profile file is turned into a dump as well, holding its dive at index 0, so the save can
    // attach it by the same path as a computer's dump.
    EXPECT_EQ(state.pendingDumpIndex, 0);
    ASSERT_TRUE(state.pendingDump);
    EXPECT_TRUE(looksLikeLibdcJson(*state.pendingDump));
}

TEST_P(DiveProfileCardTest, DeletingAProfileAsksTheServerOnlyForADiveItKnows)
{
    NewDivePage *editor = openNewDive();
    ASSERT_TRUE(editor);
    DiveEditorState &state = editor->state();
    const QByteArray htmDump = *dumpFromProfileFile(htmProfilePage(20));
    // Returns right after the confirming click, without waiting for the result, because the
    // callers expect different outcomes: the card gone or an error in the footer.
    const auto deleteProfile = [&] {
        tapCardButton("dive-profile-delete");
        QWidget *yes = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (yes = shown(QStringLiteral("dive-profile-delete-confirm-yes"))); }));
        EXPECT_TRUE(shown(QStringLiteral("dive-profile-delete-confirm")));
        click(yes);
    };

    // A new dive: cleared here, no request, and the save attaches nothing.
    ASSERT_TRUE(applyProfileOnly(state, htmDump, QStringLiteral("old.htm")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-group")) != nullptr; }));
    // Cleared after the page has loaded, so the check below sees only what the delete caused.
    server->clearLog();
    deleteProfile();
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-profile-group")); }));
    EXPECT_FALSE(state.pendingDump);
    EXPECT_TRUE(state.profiles.isEmpty());
    // The path test accepts anything, so no DELETE of any kind may have been sent.
    EXPECT_EQ(requestAt("DELETE", [](const std::string &) { return true; }), -1);
    fillRequired(state, QStringLiteral("Delete Reef"));
    const std::optional<QString> id = saveKeepingOpen(editor);
    ASSERT_TRUE(id) << state.sheetMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(server->requests("POST", "/dives/" + id->toStdString() + "/attach-import").empty());

    // The same dive, saved in this editor: its profile is on the server, so
    // the delete goes there too. A refusal keeps the card and says why.
    ASSERT_TRUE(applyProfileOnly(state, htmDump, QStringLiteral("old.htm")));
    // The same id as before shows that the second save went to the existing dive and did not
    // create another.
    ASSERT_EQ(saveKeepingOpen(editor), id);
    ASSERT_EQ(run(api->listDiveProfiles(token, *id)).size(), 1);
    const std::string profilePath = "/dives/" + id->toStdString() + "/profile";
    localapi::ScriptedAnswer refusal;
    refusal.method = "DELETE";
    refusal.path = profilePath;
    refusal.status = 500;
    refusal.body = R"({"error":"storage failed"})";
    // Meant for the first delete only: the second one below has to get past it and reach the
    // server's own handling.
    server->script(refusal);
    // Set by hand so the card is up for the delete, whatever the save did to this flag.
    state.hasProfile = true;
    state.notify();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-group")) != nullptr; }));
    deleteProfile();
    ASSERT_TRUE(waitUntil([&] { return !footerError().isEmpty(); }));
    EXPECT_EQ(footerError(), u"Dive profile could not be deleted");
    EXPECT_TRUE(shown(QStringLiteral("dive-profile-group")));
    // A failed delete must not leave the editor marked as busy, since the second attempt below
    // starts from the same page.
    EXPECT_FALSE(state.saving);

    server->clearLog();
    deleteProfile();
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-profile-group")); }));
    // The log was cleared before this attempt, so the refused request is not counted.
    EXPECT_EQ(server->requests("DELETE", profilePath).size(), 1u);
    EXPECT_TRUE(run(api->listDiveProfiles(token, *id)).isEmpty());
}

TEST_P(DiveProfileCardTest, TheTablesAnswerIsKeptInThePendingDump)
{
    NewDivePage *editor = openNewDive();
    ASSERT_TRUE(editor);
    DiveEditorState &state = editor->state();
    const QByteArray dump = enrichLibdcDump(computerDump(1, 40));
    ASSERT_TRUE(applyProfileOnly(state, dump, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-group")) != nullptr; }));
    const QList<DiveProfilePoint> original = state.profiles[0].points;

    // The real table applied untouched changes nothing, the dump's bytes included.
    const QByteArray before = *state.pendingDump;
    tapCardButton("dive-profile-table");
    QWidget *apply = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (apply = shown(QStringLiteral("dive-profile-table-apply"))); }));
    click(apply);
    // The state is compared only once the sheet has closed, when its answer has been dealt with.
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-profile-table-apply")); }));
    EXPECT_EQ(*state.pendingDump, before);
    EXPECT_EQ(state.profiles[0].points, original);

    // A depth typed into the real table is kept: the card and the dump follow.
    tapCardButton("dive-profile-table");
    // Looked up again, because the first sheet is gone and the old pointer with it.
    ASSERT_TRUE(waitUntil([&] { return (apply = shown(QStringLiteral("dive-profile-table-apply"))); }));
    auto *table = shown<DiveProfileTableSheet>(QStringLiteral("dive-profile-table-sheet"));
    QAbstractItemModel *model = table ? table->rows()->model() : window->findChild<QTableView *>()->model();
    // Row 5 of the table is points[5] and column 1 its depth. The comma is on purpose: "12,5" has
    // to be read as 12.5.
    ASSERT_TRUE(model->setData(model->index(5, 1), QStringLiteral("12,5"), Qt::EditRole));
    click(apply);
    // An exact comparison is fine here, as 12.5 has an exact binary form. The next wait lets the
    // sheet close, so that it does not cover the card button tapped later.
    ASSERT_TRUE(waitUntil([&] { return state.profiles[0].points[5].d == 12.5; }));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-profile-table-apply")); }));
    EXPECT_EQ(profileFromLibdcDump(*state.pendingDump, 0)->points[5].d, 12.5);

    // An edited profile answered by the opener replaces the shown one and the dump's samples.
    DiveProfile answered = state.profiles[0].copyWith({{0, 0.0, 24.0, 200.0}, {60, 9.5, {}, {}},
        {600, 21.25, 22.5, 150.0}, {1500, 4.0, {}, {}}, {1800, 0.0, {}, 120.0}});
    // Counts the calls of the opener and hides the fixture's member of the same name within this
    // test.
    int opened = 0;
    // From here on the card button calls this instead of showing the real sheet. It captures by
    // reference, so it must not be called after the test body has ended; TearDown removes it.
    setProfileTableOpener([&](QWidget *, bool, bool, DiveProfile) -> QCoro::Task<std::optional<DiveProfile>> {
        ++opened;
        // A copy: GCC 12 moves out of a variable named in co_return even when
        // the lambda only holds a reference to it.
        std::optional<DiveProfile> answer = answered;
        co_return answer;
    });
    tapCardButton("dive-profile-table");
    // The count is printed on failure: 0 means the opener was never reached, 1 that its answer was
    // not taken over.
    ASSERT_TRUE(waitUntil([&] { return state.profiles[0].points == answered.points; })) << opened;
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(state.profileSampleCount, 5);
    EXPECT_EQ(shown(QStringLiteral("dive-profile-card"))
                  ->findChild<QLabel *>(QStringLiteral("dive-profile-subtitle"))
                  ->text(),
        u"5 samples");
    // The dump must be rewritten along with the card, because the save sends the dump and not the
    // profile list.
    EXPECT_EQ(profileFromLibdcDump(*state.pendingDump, 0)->points, answered.points);

    fillRequired(state, QStringLiteral("Table Reef"));
    const std::optional<QString> id = saveKeepingOpen(editor);
    ASSERT_TRUE(id) << state.sheetMessage.value_or(QString()).toStdString();
    const std::vector<localapi::LoggedRequest> attaches
        = server->requests("POST", "/dives/" + id->toStdString() + "/attach-import");
    ASSERT_EQ(attaches.size(), 1u);
    // Read from the body that was actually sent, so an edit kept only in the editor's state would
    // not pass.
    const QByteArray sent = QByteArray::fromStdString(std::string(jsonBodyOf(attaches[0]).at("dump").as_string()));
    EXPECT_EQ(profileFromLibdcDump(sent, 0)->points, answered.points);
    const QList<DiveProfile> stored = run(api->listDiveProfiles(token, *id));
    ASSERT_EQ(stored.size(), 1);
    // Has to hold before the third point is read below, or the index could run past the end.
    ASSERT_EQ(stored[0].points.size(), answered.points.size());
    EXPECT_DOUBLE_EQ(stored[0].points[2].d, 21.25);
}

// Runs each test once per theme, with themeName supplying the part of the test name that tells the
// two runs apart.
INSTANTIATE_TEST_SUITE_P(Themes, DiveProfileCardTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
