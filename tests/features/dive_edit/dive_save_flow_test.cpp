// Saving from the dive editor in the real window against the local server,
// in both themes: Save with missing fields shows the dialog and the line
// above the button and writes nothing; a complete dive is saved and the
// editor closes; Save in the step question steps only after a successful save.

#include "features/dive_edit/dive_save_flow.h"

#include "api/http_api.h"
#include "app_destinations.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/dive_edit/state/ask_send_dive_store.h"
#include "widgets/editor_window_test.h"

#include "support/temp_settings.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

class DiveSaveFlowTest : public EditorWindowTest
{
protected:
    TempSettings preferences;

    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    bool loaded(NewDivePage *editor) const
    {
        return editor && !editor->state().hydrating && editor->state().previewLoaded;
    }

    QString labelText(const QString &key) const
    {
        const auto *label = shown<QLabel>(key);
        return label ? label->text() : QString();
    }
};

TEST_P(DiveSaveFlowTest, SaveChecksTheFormThenStoresTheDiveAndCloses)
{
    std::optional<bool> saved;
    auto opened = collectInto(showNewDivePage(*api, window.get(), window->session(), NewDiveOptions{}), &saved);
    NewDivePage *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return loaded(editor = shown<NewDivePage>(QStringLiteral("new-dive-page"))); }));
    server->clearLog();

    // Nothing filled in: the dialog names the three items, the line stays above Save.
    click(shown(QStringLiteral("dive-save")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-missing-fields")) != nullptr; }));
    const QWidget *dialog = shown(QStringLiteral("dive-missing-fields"));
    bool bodyShown = false;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        bodyShown = bodyShown
            || label->text() == QLatin1String("Fill in at least dive site, maximum depth and duration before saving.");
    EXPECT_TRUE(bodyShown);
    saveShot(QStringLiteral("dive-save-missing-fields"));
    click(shown(QStringLiteral("dive-missing-fields-ok")));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-missing-fields")); }));
    EXPECT_EQ(labelText(QStringLiteral("editor-footer-error")),
        QStringLiteral("Fill in at least dive site, maximum depth and duration."));
    for (const localapi::LoggedRequest &r : server->requestLog())
        EXPECT_EQ(r.method, "GET") << r.path;

    // The site, depth and duration controls come with the form's groups; set on the state here.
    DiveEditorState &state = editor->state();
    state.siteQuery.setText(QStringLiteral("Blue Hole"));
    state.newSite = true;
    state.depth.setText(QStringLiteral("21"));
    state.minutes.setText(QStringLiteral("48"));
    state.notify();
    click(shown(QStringLiteral("dive-save")));
    // The diver has linked buddies: the new dive is offered to them. Turning
    // "ask again" off and skipping still stores the answer.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-share-buddy-dialog")) != nullptr; }, 15000))
        << state.sheetMessage.value_or(QStringLiteral("(no message)")).toStdString();
    saveShot(QStringLiteral("dive-save-send-to-buddies"));
    // The dialog's column shows its rows once laid out, and may scroll.
    QWidget *ask = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ask = shown(QStringLiteral("share-ask-after-save"))) != nullptr; }));
    clickInScroll(ask, QStringLiteral("share-buddy-scroll"));
    click(shown(QStringLiteral("share-targets-skip")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }, 15000));
    EXPECT_TRUE(*saved);
    EXPECT_FALSE(shown(QStringLiteral("new-dive-page")));
    EXPECT_EQ(server->requests("POST", "/sites").size(), 1u);
    ASSERT_EQ(server->requests("POST", "/dives").size(), 1u);
    const DiveListResult dives = run(api->listDives(token));
    ASSERT_FALSE(dives.items.isEmpty());
    EXPECT_EQ(dives.items.first().siteName, QStringLiteral("Blue Hole"));
    EXPECT_FALSE(AskSendDiveStore(window->session().userId).load());

    // The next new dive asks nothing and closes.
    std::optional<bool> next;
    auto again = collectInto(showNewDivePage(*api, window.get(), window->session(), NewDiveOptions{}), &next);
    NewDivePage *second = nullptr;
    ASSERT_TRUE(waitUntil([&] { return loaded(second = shown<NewDivePage>(QStringLiteral("new-dive-page"))); }));
    second->state().siteId = dives.items.first().siteId;
    second->state().depth.setText(QStringLiteral("12"));
    second->state().minutes.setText(QStringLiteral("30"));
    second->state().startedAt = second->state().startedAt.addDays(-3);
    click(shown(QStringLiteral("dive-save")));
    ASSERT_TRUE(waitUntil([&] { return next.has_value(); }, 15000))
        << second->state().sheetMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(*next);
    EXPECT_FALSE(shown(QStringLiteral("dive-share-buddy-dialog")));
}

TEST_P(DiveSaveFlowTest, SaveInTheStepQuestionStepsOnlyAfterASuccessfulSave)
{
    QList<DiveListItem> dives;
    for (int i = 0; i < 2; ++i) {
        DiveDraft draft;
        draft.startedAt = QDateTime(QDate(2031, 7, 1 + i), QTime(9, 0)).toUTC();
        draft.durationS = 2400;
        draft.maxDepthM = 12.0 + i;
        draft.notes = QStringLiteral("Dive %1").arg(i + 1);
        dives.prepend(run(api->createDive(token, draft)));
    }
    std::optional<bool> saved;
    QStringList steppedTo;
    NewDiveOptions options;
    options.existingDiveId = dives.at(0).id;
    options.seed = dives.at(0);
    options.stepDives = dives;
    options.onStepTo = [&](const DiveListItem &dive) { steppedTo << dive.id; };
    auto opened = collectInto(showNewDivePage(*api, window.get(), window->session(), options), &saved);
    const auto page = [&] { return shown<NewDivePage>(QStringLiteral("edit-dive-page")); };
    ASSERT_TRUE(waitUntil([&] { return loaded(page()); }));

    // A typed change the save refuses (no site): no step.
    page()->state().notes.setText(QStringLiteral("Dive 2 with a turtle"));
    page()->state().siteId.reset();
    page()->state().siteQuery.setText({});
    click(shown(QStringLiteral("dive-step-down")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-step-save")) != nullptr; }));
    click(shown(QStringLiteral("dive-step-save")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-missing-fields")) != nullptr; }));
    click(shown(QStringLiteral("dive-missing-fields-ok")));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-missing-fields")); }));
    EXPECT_TRUE(steppedTo.isEmpty());
    EXPECT_EQ(page()->state().notes.text(), QStringLiteral("Dive 2 with a turtle"));

    // With the site filled in the save goes through and the editor steps on.
    page()->state().siteQuery.setText(QStringLiteral("Step Reef"));
    click(shown(QStringLiteral("dive-step-down")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-step-save")) != nullptr; }));
    click(shown(QStringLiteral("dive-step-save")));
    ASSERT_TRUE(waitUntil([&] { return steppedTo.size() == 1; }, 15000));
    EXPECT_EQ(steppedTo.first(), dives.at(1).id);
    EXPECT_EQ(run(api->getDive(token, dives.at(0).id)).notes, QStringLiteral("Dive 2 with a turtle"));

    click(shown(QStringLiteral("new-dive-close")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
}

INSTANTIATE_TEST_SUITE_P(Themes, DiveSaveFlowTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
