// Stepping an editor through its list, on the real sheet over the shell in
// both themes: the host, the step buttons, the footer and the question before
// unsaved edits are left behind.

#include "widgets/editor_step.h"

#include "data/edit_tracking.h"
#include "editor_window_test.h"
#include "widgets/alert_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One instance sits in the test fixture and each editor gets a pointer to it, so the count of
// saves carries on when a step replaces the editor.
struct SaveScript
{
    bool succeeds = true;
    int saves = 0;
};

// A small dive editor: one text, the step footer and a save that asks the
// local server (which a test scripts to accept or refuse, slowly).
class StepTestEditor : public QWidget, public HydrationEditTracking
{
public:
    // Builds the whole form before taking the edit baseline. Without a nav the footer gets no step
    // buttons, and edits are then not tracked either.
    StepTestEditor(const QString &id, std::optional<EditorStepNav> nav, bool readOnly, TestApi *api, QString token,
        SaveScript *script)
        : m_nav(std::move(nav))
        , m_readOnly(readOnly)
        , m_api(api)
        , m_token(std::move(token))
        , m_script(script)
    {
        // The record id becomes part of the object name: "d1" gives "dive-editor-d1". The tests
        // read this name to learn which record is open.
        setObjectName(stepEditorKey(QStringLiteral("dive"), id));
        auto *column = new QVBoxLayout(this);
        name = new QLineEdit(id, this);
        name->setObjectName(QStringLiteral("dive-name"));
        name->setAccessibleName(QStringLiteral("Name"));
        name->setReadOnly(readOnly);
        column->addWidget(name);
        column->addStretch(1);
        footer = new EditorPinnedFooter(QStringLiteral("dive-save"), this);
        footer->setHint(QStringLiteral("Saved to your logbook"));
        if (m_nav) {
            footer->setStepButtons(new EditorStepButtons(
                *m_nav, true, [this](int delta) { stepTo(delta); }, QStringLiteral("dive-step-up"),
                QStringLiteral("dive-step-down"), QStringLiteral("diveStepNewerTip"),
                QStringLiteral("diveStepOlderTip"), QMargins(0, 8, 0, 0)));
            footer->stepButtons()->setObjectName(QStringLiteral("dive-step-row"));
        }
        footer->setOnSave([] {});
        column->addWidget(footer);
        // Has to come after the name field is filled with the id, so that an untouched form counts
        // as unedited and any later typing shows up as a difference.
        captureEditBaseline();
    }

    EditSnapshot editSnapshot() const override { return {{QStringLiteral("text.name"), normEditText(name->text())}}; }
    // Without tracking, a step goes ahead without the question, even if the text differs from the
    // baseline.
    bool tracksEdits() const override { return m_nav.has_value() && !m_readOnly; }

    // Both the step buttons and the tests enter here. The request carries the copy key for the
    // question, the "dive" prefix found in dialog names such as "dive-step-save", and the save to
    // run if the user chooses it. The address of m_stepRunning is handed over so that the running
    // state outlasts this call, which returns before the question is answered.
    void stepTo(int delta)
    {
        EditorStepRequest request{
            QStringLiteral("diveStepUnsavedBody"), QStringLiteral("dive"), [this] { return saveForStep(); }};
        requestEditorStep(this, this, m_nav, &m_stepRunning, m_saving, delta, std::move(request));
    }

    // Locks the footer, asks the server and unlocks again, then returns whether the step may go
    // on. Everything up to the co_await runs before control returns to the event loop, so the
    // footer is busy before the answer can arrive.
    QCoro::Task<bool> saveForStep()
    {
        // The editor may be destroyed while the request is in flight. This guard lives in the
        // coroutine frame, not in the editor, so it can still be read after the wait.
        QPointer<StepTestEditor> self(this);
        m_saving = true;
        footer->setBusy(true);
        footer->setOnSave({});
        // The step buttons exist only when a nav was given, so this save must not be run on an
        // editor without one.
        footer->stepButtons()->setStepEnabled(false);
        // Counted before the answer is known, so a refused save counts too.
        ++m_script->saves;
        const QUrl url = m_api->endpoint(QStringLiteral("/test/save"));
        const HttpResponse response = co_await m_api->authedGet(url, m_token);
        // No member may be touched before this check. A vanished editor reports false, as a failed
        // save does.
        if (!self)
            co_return false;
        // The footer is unlocked for success and failure alike, so that after a refusal the user
        // can try again in the same editor.
        m_saving = false;
        footer->setBusy(false);
        footer->setOnSave([] {});
        footer->stepButtons()->setStepEnabled(true);
        // Only status 200 counts as saved. A 500 shows the error and returns false, which keeps
        // the record open.
        const bool ok = response.status == 200;
        if (!ok)
            footer->setError(QStringLiteral("Could not save"));
        co_return ok;
    }

    QLineEdit *name;
    EditorPinnedFooter *footer;

private:
    std::optional<EditorStepNav> m_nav;
    bool m_readOnly;
    TestApi *m_api;
    QString m_token;
    SaveScript *m_script;
    bool m_stepRunning = false;
    bool m_saving = false;
};

} // namespace

class EditorStepTest : public EditorWindowTest
{
protected:
    // Scripts the save answer from saveStatus as it stands now, so a test that wants a refusal
    // must set it before this call.
    void openHost(int initial, bool upIsNext = true, bool readOnly = false)
    {
        localapi::ScriptedAnswer save;
        save.method = "GET";
        save.path = "/test/save";
        save.status = saveStatus;
        save.body = "{}";
        // The delay keeps the request open long enough for a test to see the busy footer and to
        // try a second step meanwhile.
        save.delay = std::chrono::milliseconds(200);
        save.times = -1;
        server->script(save);
        hostWidget = new EditorStepHost<QString>(
            ids, initial, [this] { ++saves; }, [this](const QString &id) { changedTo << id; }, upIsNext,
            [this, readOnly](const QString &id, const EditorStepNav &nav) -> QWidget * {
                return new StepTestEditor(id, nav, readOnly, api.get(), token, &script);
            });
        openSheet(hostWidget);
    }

    // The cast holds because the factory above creates nothing but StepTestEditor. Fetch the
    // editor afresh after a step, since a pointer kept from before belongs to the old record.
    StepTestEditor *editor() const { return static_cast<StepTestEditor *>(hostWidget->editor()); }
    QAbstractButton *button(const char *key) const { return shown<QAbstractButton>(QLatin1String(key)); }
    // The keys add to the id already in the field: " North" typed into "d2" gives "d2 North".
    void type(const QString &text)
    {
        editor()->name->setFocus();
        QTest::keyClicks(editor()->name, text);
    }

    const QStringList ids{QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")};
    QPointer<EditorStepHost<QString>> hostWidget;
    SaveScript script;
    int saveStatus = 200;
    // Saves the host reported to its owner, unlike script.saves, which counts requests sent. A
    // refused save raises only the latter.
    int saves = 0;
    QStringList changedTo;
};

TEST_P(EditorStepTest, TheEndsOfTheListStopTheStepButSavedIsStillReported)
{
    openHost(0);
    EXPECT_EQ(editor()->objectName(), QStringLiteral("dive-editor-d1"));
    ASSERT_TRUE(button("dive-step-up") && button("dive-step-down"));
    EXPECT_FALSE(button("dive-step-up")->isEnabled());
    EXPECT_TRUE(button("dive-step-down")->isEnabled());
    // From index 0 this would lead to -1, so the index stays, yet the saved flag must still reach
    // the callback.
    hostWidget->step(-1, true);
    EXPECT_EQ(saves, 1) << "a save made for the step is reported even when the step is refused";
    EXPECT_EQ(hostWidget->index(), 0);
    EXPECT_TRUE(changedTo.isEmpty());

    click(button("dive-step-down"));
    ASSERT_TRUE(waitUntil([&] { return editor()->objectName() == QStringLiteral("dive-editor-d2"); }));
    click(button("dive-step-down"));
    ASSERT_TRUE(waitUntil([&] { return editor()->objectName() == QStringLiteral("dive-editor-d3"); }));
    EXPECT_EQ(changedTo, (QStringList{QStringLiteral("d2"), QStringLiteral("d3")}));
    EXPECT_FALSE(button("dive-step-down")->isEnabled());
    // Index 2 is the last of three. With the flag false nothing is reported, so saves stays at 1
    // from the earlier call.
    hostWidget->step(+1, false);
    EXPECT_EQ(hostWidget->index(), 2);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(shown(QStringLiteral("dive-editor-d2")), nullptr) << "one editor at a time";
}

TEST_P(EditorStepTest, DismissingTheQuestionKeepsRecordAndEdits)
{
    openHost(1);
    type(QStringLiteral(" North"));
    click(button("dive-step-down"));
    QWidget *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shown(QStringLiteral("dive-step-unsaved"))) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), QStringLiteral("Save changes?"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialog-body"))->text(),
        QStringLiteral("You changed this dive. Save your changes before moving on?"));
    saveShot(QStringLiteral("step-unsaved-dialog"));
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-step-unsaved")); }));
    // Waits for open requests to finish, so that a save or step wrongly started by the dismissal
    // would show in the checks below.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(editor()->objectName(), QStringLiteral("dive-editor-d2"));
    EXPECT_EQ(editor()->name->text(), QStringLiteral("d2 North"));

    click(button("dive-step-up"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-step-cancel")) != nullptr; }));
    click(shown(QStringLiteral("dive-step-cancel")));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-step-unsaved")); }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(editor()->objectName(), QStringLiteral("dive-editor-d2"));
    EXPECT_TRUE(editor()->hasUnsavedEdits());
    EXPECT_TRUE(changedTo.isEmpty());
    EXPECT_EQ(saves, 0);
}

TEST_P(EditorStepTest, AFailingSaveStaysAndASucceedingSaveStepsAfterReportingIt)
{
    saveStatus = 500;
    openHost(1);
    type(QStringLiteral("x"));
    click(button("dive-step-down"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-step-save")) != nullptr; }));
    click(shown(QStringLiteral("dive-step-save")));
    ASSERT_TRUE(waitUntil([&] { return editor()->footer->busy(); }));
    EXPECT_EQ(editor()->footer->saveButton()->text(), QStringLiteral("Working…"));
    saveShot(QStringLiteral("step-footer-busy"));
    ASSERT_TRUE(waitUntil([&] { return script.saves == 1 && !editor()->footer->busy(); }));
    // Gives work queued behind the failed save a chance to run, so a wrong step would be seen
    // here.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor()->objectName(), QStringLiteral("dive-editor-d2")) << "a failed save keeps the editor";
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(editor()->footer->saveButton()->text(), QStringLiteral("Save"));

    // The refusing answer has to go before the accepting one is added for the same path.
    server->clearScripts();
    server->script({.method = "GET", .path = "/test/save", .status = 200, .body = "{}", .times = -1});
    // The failed save left the "x" as an unsaved edit, so the question comes up again.
    click(button("dive-step-down"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-step-save")) != nullptr; }));
    click(shown(QStringLiteral("dive-step-save")));
    ASSERT_TRUE(waitUntil([&] { return editor()->objectName() == QStringLiteral("dive-editor-d3"); }));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(changedTo, QStringList{QStringLiteral("d3")});
}

TEST_P(EditorStepTest, DiscardStepsWithoutReportingASave)
{
    openHost(1);
    type(QStringLiteral("x"));
    click(button("dive-step-up"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-step-discard")) != nullptr; }));
    EXPECT_EQ(
        static_cast<QAbstractButton *>(shown(QStringLiteral("dive-step-discard")))->text(), QStringLiteral("Discard"));
    click(shown(QStringLiteral("dive-step-discard")));
    ASSERT_TRUE(waitUntil([&] { return editor()->objectName() == QStringLiteral("dive-editor-d1"); }));
    // The typed "x" went with the old editor.
    EXPECT_EQ(editor()->name->text(), QStringLiteral("d1")) << "a fresh editor for the new record";
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(changedTo, QStringList{QStringLiteral("d1")});
}

TEST_P(EditorStepTest, ASecondRequestWhileOneRunsIsIgnored)
{
    openHost(0);
    type(QStringLiteral("x"));
    // Calls stepTo directly, because the open question and the locked footer would keep clicks
    // from reaching the buttons.
    editor()->stepTo(+1);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-step-save")) != nullptr; }));
    const int overlays = host->count();
    editor()->stepTo(+1);
    QCoreApplication::processEvents();
    EXPECT_EQ(host->count(), overlays) << "no second question";
    click(shown(QStringLiteral("dive-step-save")));
    ASSERT_TRUE(waitUntil([&] { return editor()->footer->busy(); }));
    editor()->stepTo(+1); // while the save runs
    ASSERT_TRUE(waitUntil([&] { return editor()->objectName() == QStringLiteral("dive-editor-d2"); }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // Three requests were made from index 0. Had either of the later two been queued instead of
    // dropped, the index could have reached 2.
    EXPECT_EQ(hostWidget->index(), 1) << "exactly one step";
    EXPECT_EQ(script.saves, 1);
}

TEST_P(EditorStepTest, AReadOnlyEditorNeverAsks)
{
    openHost(0, true, true);
    // A read-only line edit refuses typing but still accepts setText, so the text really differs
    // from the baseline here.
    editor()->name->setText(QStringLiteral("changed anyway"));
    click(button("dive-step-down"));
    ASSERT_TRUE(waitUntil([&] { return editor()->objectName() == QStringLiteral("dive-editor-d2"); }));
    EXPECT_FALSE(shown(QStringLiteral("dive-step-unsaved")));
}

TEST_P(EditorStepTest, TooltipsSwapWithUpIsNext)
{
    openHost(1, true);
    EXPECT_EQ(button("dive-step-up")->toolTip(), QStringLiteral("Next dive in your logbook"));
    EXPECT_EQ(button("dive-step-down")->toolTip(), QStringLiteral("Previous dive in your logbook"));
    EXPECT_EQ(button("dive-step-up")->text(), QStringLiteral("Up"));
    // The first sheet must be gone before the second opens, as both hold buttons with the same
    // names and the lookup takes the first visible one.
    OverlayHost::close(hostWidget, false);
    ASSERT_TRUE(waitUntil([&] { return sheetResult.has_value(); }));

    openHost(1, false);
    EXPECT_EQ(button("dive-step-up")->toolTip(), QStringLiteral("Previous dive in your logbook"));
    EXPECT_EQ(button("dive-step-down")->toolTip(), QStringLiteral("Next dive in your logbook"));
}

TEST_P(EditorStepTest, TheFooterShowsWorkingAndARingWhileBusy)
{
    openHost(0);
    EditorPinnedFooter *footer = editor()->footer;
    QAbstractButton *save = footer->saveButton();
    EXPECT_EQ(save->objectName(), QStringLiteral("dive-save"));
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    EXPECT_EQ(save->height(), 48);
    // Pictures can be compared because the fixture sets the theme's transition time to 0, so no
    // colour is still changing between them.
    const QImage idle = save->grab().toImage();
    footer->setBusy(true);
    EXPECT_EQ(save->text(), QStringLiteral("Working…"));
    EXPECT_EQ(save->accessibleName(), QStringLiteral("Working…"));
    const QImage first = save->grab().toImage();
    EXPECT_NE(first, idle);
    // Nothing but the ring moves on a busy button.
    EXPECT_TRUE(waitUntil([&] { return save->grab().toImage() != first; })) << "the ring turns";
    footer->setError(QStringLiteral("Could not save"));
    EXPECT_TRUE(shown(QStringLiteral("editor-footer-error")));
    footer->setOnSave({});
    EXPECT_FALSE(save->isEnabled());
}

// Runs each test above once per theme, with themeName supplying the ending "Light" or "Dark".
INSTANTIATE_TEST_SUITE_P(Themes, EditorStepTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);
