// The dive editor's context rows in the real window against the local
// server, in both themes: the nearby dive centres and adopting one, the
// price row's currency, and the seen group's species search, chips and photos.

#include "features/dive_edit/dive_context_rows.h"

#include "api/dive_detail.h"
#include "api/http_api.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "support/test_destinations.h"
#include "widgets/editor_window_test.h"
#include "widgets/operator_suggest_field.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Answers each pick with the next queued files; a pick may be held open
// until the test releases it.
class HeldPicker final : public FilePicker
{
public:
    // Runs as a coroutine: without a promise in hold it completes without waiting, otherwise it
    // suspends until that promise finishes. Each call ends with the same single file, manta.jpg.
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *, FilePickRequest) override
    {
        // Counted before any wait, so a test can see that a pick has begun while it is still held
        // open.
        ++picks;
        // The local copy keeps the promise alive across the suspension. The test resets hold right
        // after finishing it, and by then the fixture's reference may be gone before this
        // coroutine resumes.
        std::shared_ptr<QPromise<void>> held = hold;
        if (held) {
            QFuture<void> released = held->future();
            co_await released;
        }
        // The length 15 is the four escaped bytes plus the eleven characters of "not-a-photo". The
        // text after \xe0 must not begin with a hex digit, or the compiler would read it as part
        // of the escape.
        co_return QList<PlatformFile>{{QStringLiteral("manta.jpg"), QByteArray("\xff\xd8\xff\xe0not-a-photo", 15)}};
    }

    int picks = 0;
    std::shared_ptr<QPromise<void>> hold;
};

// Fixture that keeps one editor open per test and answers its file picks from the picker member.
// Tests call open(), then drive the page through object names and compare the outcome with
// DiveEditorState and the server's request log.
class DiveContextRowsTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return testDestinations; }

    void SetUp() override
    {
        EditorWindowTest::SetUp();
        setActiveFilePicker(&picker);
    }

    void TearDown() override
    {
        // The picker is a member of the fixture, so the registered pointer has to go before the
        // fixture is destroyed.
        setActiveFilePicker(nullptr);
        EditorWindowTest::TearDown();
    }

    // Starts a new dive, or edits the given one, and polls until the page is shown and neither
    // hydrating nor loading its lists. On a timeout it records a failure and returns null, so
    // callers must assert the result before using it.
    NewDivePage *open(std::optional<DiveListItem> existing = std::nullopt)
    {
        NewDiveOptions options;
        if (existing) {
            options.existingDiveId = existing->id;
            options.seed = existing;
        }
        const QString key = existing ? QStringLiteral("edit-dive-page") : QStringLiteral("new-dive-page");
        // The task is held in the fixture because the editor stays open after this function
        // returns; its result is collected in saved.
        opened.emplace(collectInto(showNewDivePage(*api, window.get(), window->session(), options), &saved));
        NewDivePage *editor = nullptr;
        const bool ok = waitUntil([&] {
            // Looked up again on each poll, since the page may not exist yet; the pointer returned
            // is the one from the poll that succeeded.
            editor = shown<NewDivePage>(key);
            return editor && !editor->state().hydrating && !editor->state().listsLoading;
        });
        EXPECT_TRUE(ok);
        return ok ? editor : nullptr;
    }

    void press(QWidget *target) { clickInScroll(target); }

    // Sets the level on the state instead of clicking a segment, then delivers the pending layout
    // requests, so that the rows this level reveals have their places before a test clicks them.
    void chooseLevel(NewDivePage *editor, const QString &level)
    {
        editor->state().chooseLevel(level);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    HeldPicker picker;
    std::shared_ptr<TestDestinations> testDestinations = std::make_shared<TestDestinations>();
    std::optional<bool> saved;
    std::optional<QCoro::Task<void>> opened;
};

// The centres share one longitude and step north by 0.002 degrees, from 25.101 for dir-bay-0 to
// 25.111 for dir-bay-5. The site is later put exactly on dir-bay-0, the centre that is adopted at
// the end.
TEST_P(DiveContextRowsTest, SixNearbyCentresShowFiveChipsCollapseOnTypingAndAdoptOnATap)
{
    // Six directory centres around a quiet bay.
    for (int i = 0; i < 6; ++i)
        server->exec("INSERT OR IGNORE INTO operator_directory(id, name, city, country_code, lat, lon, suggested, "
                     "attribution) VALUES ('dir-bay-"
            + std::to_string(i) + "', 'Bay Centre " + std::to_string(i) + "', 'Bayville', 'EG', "
            + std::to_string(25.101 + i * 0.002) + ", 34.201, 0, 'local')");
    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    // A precondition of the whole test: without the directory in the session, a failure further
    // down would say nothing about the rows.
    ASSERT_TRUE(s.session().operatorsDirectory);
    chooseLevel(editor, QStringLiteral("advanced"));

    // No site position yet: the hint.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-nearby-schools-hint")) != nullptr; }));
    s.applyCoords(QStringLiteral("manual"), 25.101, 34.201);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-nearby-schools-chips")) != nullptr; }));
    // The title counts all six centres found, while the row below shows no more than five of them
    // as chips.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-nearby-schools-title"))->text(),
        QStringLiteral("Dive centres at this site (6)"));
    // Counts visible buttons with the chip prefix, so hidden chips and other buttons in the
    // container are left out. The container is dereferenced unchecked: call this only once it is
    // shown.
    const auto chips = [&] {
        int count = 0;
        for (QPushButton *chip : shown(QStringLiteral("dive-nearby-schools-chips"))->findChildren<QPushButton *>())
            count += chip->isVisible() && chip->objectName().startsWith(QStringLiteral("dive-nearby-chip-")) ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(waitUntil([&] { return chips() == 5; })) << chips();
    saveShot(QStringLiteral("dive-nearby-schools"));

    // A typed name collapses them; the reveal button shows them until the next keystroke.
    typeInto(QStringLiteral("dive-operator"), QStringLiteral("Ba"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-nearby-schools-reveal")) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("dive-nearby-schools-chips")));
    press(shown(QStringLiteral("dive-nearby-schools-reveal")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-nearby-schools-chips")) != nullptr; }));
    QTest::keyClicks(shown<QLineEdit>(QStringLiteral("dive-operator")), QStringLiteral("y"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-nearby-schools-reveal")) != nullptr; }));
    press(shown(QStringLiteral("dive-nearby-schools-reveal")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-nearby-chip-dir-bay-0")) != nullptr; }));

    // A chip's tap asks how to adopt it; "name only" makes it the dive's school.
    server->clearLog();
    press(shown(QStringLiteral("dive-nearby-chip-dir-bay-0")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("operator-adopt-name-only")) != nullptr; }));
    click(shown(QStringLiteral("operator-adopt-name-only")));
    // Adopting goes through the server, so the field and the request log are read only after the
    // state holds an operator id.
    ASSERT_TRUE(waitUntil([&] { return s.operatorId.has_value(); }));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("dive-operator"))->text(), QStringLiteral("Bay Centre 0"));
    const auto posts = server->requests("POST", "/operators/adopt");
    ASSERT_EQ(posts.size(), 1u);
    // Compared as text, so this also fixes the order of the keys and the compact form of the body.
    EXPECT_EQ(posts[0].body, R"({"directory_id":"dir-bay-0","name_only":true})");
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-operator-edit")) != nullptr; }));
}

TEST_P(DiveContextRowsTest, TheNewDiveCentreCaptionFollowsALanguageSwitch)
{
    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->state().session().operatorsDirectory);
    chooseLevel(editor, QStringLiteral("advanced"));
    typeInto(QStringLiteral("dive-operator"), QStringLiteral("Reef Divers"));
    // Gives an empty string while the row is absent, so a poll that falls between two rebuilds of
    // the list simply tries again.
    const auto caption = [&] {
        auto *row = shown<SuggestRow>(QStringLiteral("suggest-create-operator"));
        return row ? row->title() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return caption() == QStringLiteral("New dive centre: Reef Divers"); }))
        << caption().toStdString();

    // The name stays typed throughout, so the caption has to be rebuilt by the language change
    // itself and not by a keystroke. English comes last, which checks the way back and leaves
    // English bound.
    const struct
    {
        const char *language, *caption;
    } cases[] = {{"de", "Neue Tauchbasis: Reef Divers"}, {"fr", "Nouveau centre de plongée: Reef Divers"},
        {"en", "New dive centre: Reef Divers"}};
    for (const auto &c : cases) {
        UiCopy::bind(QString::fromLatin1(c.language));
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers at once and does not take ownership, which is why the event may live
        // on the stack; postEvent would need one on the heap.
        QCoreApplication::sendEvent(window.get(), &change);
        // The French caption has an accented letter, so captions are read as UTF-8; the language
        // codes are plain ASCII and Latin-1 is enough.
        EXPECT_TRUE(waitUntil([&] { return caption() == QString::fromUtf8(c.caption); }))
            << c.language << " " << caption().toStdString();
    }
}

TEST_P(DiveContextRowsTest, AStoredCurrencyOutsideTheListShowsAndSavesAsItIs)
{
    DiveDraft draft;
    draft.startedAt = QDateTime(QDate(2031, 2, 3), QTime(9, 0));
    draft.maxDepthM = 12;
    draft.durationS = 1800;
    draft.priceAmount = 350;
    draft.priceCurrency = QStringLiteral("MXN");
    draft.logLevel = QStringLiteral("advanced");
    // Created through the API first, so the editor opens on a dive that already carries its
    // currency.
    const DiveListItem dive = run(api->createDive(token, draft));
    NewDivePage *editor = open(dive);
    ASSERT_TRUE(editor);
    chooseLevel(editor, QStringLiteral("advanced"));
    auto *currency = shown<QComboBox>(QStringLiteral("dive-currency"));
    ASSERT_TRUE(currency);
    EXPECT_EQ(currency->currentText(), QStringLiteral("MXN"));
    EXPECT_EQ(currency->count(), 19);
    // Showing the row must not write a listed currency back over the stored one.
    EXPECT_EQ(editor->state().currency, QStringLiteral("MXN"));
}

TEST_P(DiveContextRowsTest, SpeciesSearchShowsSixHitsAddsChipsAndAPhotoWhileOnePickerRuns)
{
    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    chooseLevel(editor, QStringLiteral("advanced"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-seen-group")) != nullptr; }));

    typeInto(QStringLiteral("dive-taxon-search"), QStringLiteral("ar"));
    // Return starts this search and the button starts the next one, so both ways in are covered.
    QTest::keyClick(shown<QLineEdit>(QStringLiteral("dive-taxon-search")), Qt::Key_Return);
    // The state keeps all twelve hits; the limit of six applies only to the rows drawn from them.
    ASSERT_TRUE(waitUntil([&] { return s.taxonHits.size() == 12; }));
    ASSERT_TRUE(waitUntil([&] {
        int rows = 0;
        for (QPushButton *row : shown(QStringLiteral("dive-taxon-hits"))->findChildren<QPushButton *>())
            rows += row->isVisible() && row->objectName().startsWith(QStringLiteral("dive-taxon-hit-")) ? 1 : 0;
        return rows == 6;
    }));
    saveShot(QStringLiteral("dive-taxon-hits"));

    typeInto(QStringLiteral("dive-taxon-search"), QStringLiteral("napoleon"));
    press(shown(QStringLiteral("dive-taxon-search-go")));
    ASSERT_TRUE(
        waitUntil([&] { return shown(QStringLiteral("dive-taxon-hit-taxon-cheilinus-undulatus")) != nullptr; }));
    press(shown(QStringLiteral("dive-taxon-hit-taxon-cheilinus-undulatus")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-sighting-taxon-cheilinus-undulatus")) != nullptr; }));
    // Adding a hit empties the search field, ready for the next species.
    EXPECT_TRUE(shown<QLineEdit>(QStringLiteral("dive-taxon-search"))->text().isEmpty());
    typeInto(QStringLiteral("dive-taxon-search"), QStringLiteral("soepschildpad"));
    QTest::keyClick(shown<QLineEdit>(QStringLiteral("dive-taxon-search")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-taxon-hit-taxon-chelonia-mydas")) != nullptr; }));
    press(shown(QStringLiteral("dive-taxon-hit-taxon-chelonia-mydas")));
    ASSERT_TRUE(waitUntil([&] { return s.sightings.size() == 2; }));

    // A held picker for the wrasse: the turtle's chip does nothing meanwhile.
    picker.hold = std::make_shared<QPromise<void>>();
    // A promise that is started but not finished leaves its future pending, which is what holds
    // the pick open. It has to be in place before the chip is pressed, as pickFiles reads hold
    // when it is called.
    picker.hold->start();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-sighting-taxon-cheilinus-undulatus")) != nullptr; }));
    press(shown(QStringLiteral("dive-sighting-taxon-cheilinus-undulatus")));
    ASSERT_TRUE(waitUntil([&] { return picker.picks == 1; }));
    ASSERT_TRUE(waitUntil([&] {
        auto *turtle = shown<QPushButton>(QStringLiteral("dive-sighting-taxon-chelonia-mydas"));
        return turtle && !turtle->isEnabled();
    }));
    click(shown(QStringLiteral("dive-sighting-taxon-chelonia-mydas")));
    // Lets queued work run first; otherwise a second pick still waiting in the queue would go
    // unnoticed by the count below.
    settleQueued();
    EXPECT_EQ(picker.picks, 1);
    // Finish before reset: finishing resumes the waiting pick, and resetting then lets later picks
    // answer without a wait.
    picker.hold->finish();
    picker.hold.reset();
    ASSERT_TRUE(waitUntil([&] {
        auto *wrasse = shown<QPushButton>(QStringLiteral("dive-sighting-taxon-cheilinus-undulatus"));
        return wrasse && wrasse->text().endsWith(QStringLiteral(" · foto"));
    }));
    // The photo belongs to the sighting whose chip opened the picker, so the turtle's caption
    // stays without the suffix.
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("dive-sighting-taxon-chelonia-mydas"))
                     ->text()
                     .endsWith(QStringLiteral(" · foto")));
    EXPECT_FALSE(s.pickingFiles);
    saveShot(QStringLiteral("dive-sightings"));
}

INSTANTIATE_TEST_SUITE_P(Themes, DiveContextRowsTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
