// The dive editor in the real window over the shell, against the local
// server, in both themes: the shell's New dive opens it with its number line,
// and over a dive list it steps, asking before typed changes are dropped.

#include "features/dive_edit/new_dive_page.h"

#include "api/http_api.h"
#include "app_destinations.h"
#include "data/format.h"
#include "widgets/editor_window_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// Exercises the dive editor through the shell window with real clicks and typing against the local
// server, once per theme. One test opens an empty editor from the navigation and follows it from
// its loading state to the number line. The other creates dives over the API, opens the middle one
// and steps through the list, with and without a typed change. Both wait on the editor's state
// before checking anything, since loading runs asynchronously, and the notes text tells which dive
// is on screen.
class NewDivePageTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    // Looked up anew on each call, so no pointer is kept across a step. A new dive's editor has a
    // different key and is not found here.
    NewDivePage *page() const { return shown<NewDivePage>(QStringLiteral("edit-dive-page")); }

    // Dives of the signed-in diver, a day apart, in list order (newest first).
    QList<DiveListItem> makeDives(int count)
    {
        // Each dive is prepended, so for a count of 3 the list reads Dive 3, Dive 2, Dive 1. The
        // day is 1 + i in May, which limits count to 31.
        QList<DiveListItem> dives;
        for (int i = 0; i < count; ++i) {
            DiveDraft draft;
            draft.startedAt = QDateTime(QDate(2031, 5, 1 + i), QTime(9, 0)).toUTC();
            draft.durationS = 2400;
            draft.maxDepthM = 12.0 + i;
            draft.notes = QStringLiteral("Dive %1").arg(i + 1);
            draft.logLevel = QStringLiteral("advanced"); // notes show from this level
            dives.prepend(run(api->createDive(token, draft)));
        }
        EXPECT_TRUE(waitUntil([&] { return server->requests("POST", "/dives").size() >= size_t(count); }));
        return dives;
    }

    // Accepts null so that a wait can poll before the page exists. The preview must be in as well,
    // because the number line is checked after this.
    bool loaded(NewDivePage *editor) const
    {
        return editor && !editor->state().hydrating && editor->state().previewLoaded;
    }
};

TEST_P(NewDivePageTest, ShellNewDiveOpensTheEditorWithItsNumberLine)
{
    QWidget *nav = shown(QStringLiteral("nav-new-dive"));
    ASSERT_TRUE(nav);
    click(nav);
    NewDivePage *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shown<NewDivePage>(QStringLiteral("new-dive-page"))) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-title"))->text(), QStringLiteral("New dive"));
    // Checked as soon as the page appears, since the wait below ends only when loading is over.
    EXPECT_TRUE(shown(QStringLiteral("dive-hydrating")));
    EXPECT_TRUE(shown(QStringLiteral("dive-hydrating-bar")));
    // The lists load separately from the dive, so their flag is waited for on its own.
    ASSERT_TRUE(waitUntil([&] { return loaded(editor) && !editor->state().listsLoading; }));
    EXPECT_FALSE(shown(QStringLiteral("dive-hydrating")));
    EXPECT_FALSE(shown(QStringLiteral("dive-lists-loading-bar")));

    // Built with the application's date locale so that the expected month name matches the
    // label's.
    const QString date = QLocale(dateLocaleName()).toString(QDate::currentDate(), QStringLiteral("MMM d"));
    const QString line = shown<QLabel>(QStringLiteral("dive-number"))->text();
    EXPECT_EQ(line, QStringLiteral("Dive number 1  ·  1/1 on ") + date);
    EXPECT_EQ(editor->state().preview.number, 1);
    EXPECT_TRUE(editor->state().noPriorDive);
    saveShot(QStringLiteral("new-dive-editor"));

    click(shown(QStringLiteral("new-dive-close")));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("new-dive-page")); }));
}

TEST_P(NewDivePageTest, StepsThroughTheListAndAsksOnlyAfterATypedChange)
{
    const QList<DiveListItem> dives = makeDives(3);
    std::optional<bool> saved;
    QStringList steppedTo;
    int hearts = 0;
    NewDiveOptions options;
    // The middle dive has a neighbour on both sides: Dive 3 above and Dive 1 below.
    options.existingDiveId = dives.at(1).id;
    options.seed = dives.at(1);
    options.stepDives = dives;
    options.dayPeers = dives;
    options.onStepTo = [&](const DiveListItem &dive) { steppedTo << dive.id; };
    options.onHeart = [&](DiveHeart) { ++hearts; };
    // saved stays empty while the editor is open, so the end of the test can wait on it to know
    // that the editor closed.
    auto opened = collectInto(showNewDivePage(*api, window.get(), window->session(), options), &saved);

    ASSERT_TRUE(waitUntil([&] { return loaded(page()); }));
    EXPECT_EQ(page()->state().notes.text(), QStringLiteral("Dive 2"));
    EXPECT_TRUE(page()->hasOnHeart());
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-title"))->text(), QStringLiteral("Edit dive"));
    // The up and down buttons sit in the keyed step row.
    QWidget *stepRow = shown(QStringLiteral("dive-step-row"));
    ASSERT_TRUE(stepRow);
    EXPECT_TRUE(stepRow->isAncestorOf(shown(QStringLiteral("dive-step-up"))));
    EXPECT_TRUE(stepRow->isAncestorOf(shown(QStringLiteral("dive-step-down"))));

    // What loading wrote is no edit: the step goes without a question.
    click(shown(QStringLiteral("dive-step-down")));
    // The old dive may still count as loaded right after the click; the notes text proves that the
    // step has happened.
    ASSERT_TRUE(waitUntil([&] { return loaded(page()) && page()->state().notes.text() == QLatin1String("Dive 1"); }));
    EXPECT_FALSE(shown(QStringLiteral("dive-step-unsaved")));
    EXPECT_EQ(steppedTo, QStringList{dives.at(2).id});
    // The heart callback goes with the dive the editor was opened on: gone on Dive 1, and back
    // once Dive 2 is shown again.
    EXPECT_FALSE(page()->hasOnHeart());

    // A typed change: the step asks, Cancel stays with the edit.
    auto *notes = page()->findChild<QPlainTextEdit *>(QStringLiteral("dive-notes"));
    ASSERT_TRUE(notes && notes->isVisible());
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("Dive 1"));
    clickInScroll(notes);
    // The click puts the caret somewhere inside the text, so it is moved to the end before typing.
    QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(notes, QStringLiteral(" and a turtle"));
    EXPECT_EQ(page()->state().notes.text(), QStringLiteral("Dive 1 and a turtle"));
    click(shown(QStringLiteral("dive-step-up")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-step-unsaved")) != nullptr; }));
    saveShot(QStringLiteral("dive-step-unsaved"));
    click(shown(QStringLiteral("dive-step-cancel")));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-step-unsaved")); }));
    EXPECT_EQ(page()->state().notes.text(), QStringLiteral("Dive 1 and a turtle"));
    // Still only the first step, so asking and cancelling did not report one.
    EXPECT_EQ(steppedTo.size(), 1);

    // Discard steps without saving.
    click(shown(QStringLiteral("dive-step-up")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-step-discard")) != nullptr; }));
    click(shown(QStringLiteral("dive-step-discard")));
    ASSERT_TRUE(waitUntil([&] { return loaded(page()) && page()->state().notes.text() == QLatin1String("Dive 2"); }));
    // The discarded step is reported like any other: first Dive 1, then Dive 2.
    EXPECT_EQ(steppedTo, (QStringList{dives.at(2).id, dives.at(1).id}));
    EXPECT_TRUE(page()->hasOnHeart());
    // The list is the caller's: the dive is the second of... its own day only.
    EXPECT_TRUE(shown<QLabel>(QStringLiteral("dive-number"))->text().contains(QStringLiteral("1/1")));

    click(shown(QStringLiteral("new-dive-close")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    // Closing after a discard answers false, and the request log confirms that the text typed into
    // Dive 1 was never sent.
    EXPECT_FALSE(*saved);
    EXPECT_EQ(hearts, 0);
    EXPECT_EQ(server->requests("PATCH", "/dives/" + dives.at(2).id.toStdString()).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Themes, NewDivePageTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
