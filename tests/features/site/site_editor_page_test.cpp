// The site editor in the running window over the local server: the shell's
// new-site action, a map link pasted, the clipboard button, and stepping
// through the diver's sites with the unsaved-edits question.

#include "features/site/site_editor_page.h"

#include "api/http_api.h"
#include "app_destinations.h"
#include "support/fake_clock.h"
#include "widgets/editor_window_test.h"
#include "widgets/record_photo_banner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Opens the editor either through the shell's own action or directly with showSiteEditorPage(),
// and then works it through clicks and keys in the shared window. The tests read the outcome from
// the visible widgets, the editor's state and the server's log. They are parameterised by theme.
class SiteEditorPageTest : public EditorWindowTest
{
protected:
    // Supplies the application's own destinations, so the shell's new-site action leads to the
    // real editor.
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    // The page has a different key for a new site than for an existing one. The default is the
    // existing one, and tests that create a site pass the other.
    SiteEditorPage *page(const QString &key = QStringLiteral("edit-site-page")) const
    {
        return shown<SiteEditorPage>(key);
    }

    // Accepts null, so it can be polled with page() while no editor is shown yet.
    bool loaded(SiteEditorPage *editor) const { return editor && !editor->state().loading; }

    QStringList labelsUnder(QWidget *root) const
    {
        QStringList texts;
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisible())
                texts.append(label->text());
        }
        return texts;
    }

    // Puts text on the clipboard and pastes it into edit, as one change.
    void pasteInto(QLineEdit *edit, const QString &text)
    {
        // Typing a link would change the field once per character, and the editor could react to a
        // half-finished one. Selecting the old text first makes the paste replace it instead of
        // adding to it.
        QGuiApplication::clipboard()->setText(text);
        clickInScroll(edit, QStringLiteral("site-editor-scroll"));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }

    // Passed to the editors that the tests open themselves, so a delay such as the copy search's
    // passes by advance() and not by real waiting.
    FakeClock clock;
};

TEST_P(SiteEditorPageTest, NewSiteFromTheShellTakesANameAndAPastedMapLink)
{
    click(shown(QStringLiteral("nav-new-site")));
    SiteEditorPage *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = page(QStringLiteral("new-site-page"))) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("site-editor-header"))->text(), QStringLiteral("New dive site"));
    // A new site has no neighbours to step to and no position yet, so the step row, the
    // coordinates line and the map are absent.
    EXPECT_FALSE(shown(QStringLiteral("site-step-row")));
    EXPECT_TRUE(shown(QStringLiteral("site-editor-save")));
    EXPECT_FALSE(shown(QStringLiteral("site-editor-coords")));
    EXPECT_FALSE(shown(QStringLiteral("site-editor-map")));

    auto *name = shown<QLineEdit>(QStringLiteral("site-editor-name"));
    clickInScroll(name, QStringLiteral("site-editor-scroll"));
    QTest::keyClicks(name, QStringLiteral("Twin Reef"));
    EXPECT_EQ(editor->state().name.text(), QStringLiteral("Twin Reef"));
    // The title above the form follows the name while it is typed, before anything is saved.
    EXPECT_EQ(editor->findChild<CollapsingRecordHeroScroll *>()->title(), QStringLiteral("Twin Reef"));

    auto *paste = shown<QLineEdit>(QStringLiteral("site-editor-coord-paste"));
    // The pair after the @ sign is the position, and the rest of the link is dropped. The field
    // itself is rewritten to "52.37020, 4.89520" with five decimals, while the line below it shows
    // four decimals, the hemispheres and the source.
    pasteInto(paste, QStringLiteral("https://www.google.com/maps/place/Twin+Reef/@52.3702,4.8952,17z"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-editor-coords")) != nullptr; }));
    EXPECT_EQ(paste->text(), QStringLiteral("52.37020, 4.89520"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("site-editor-lat"))->text(), QStringLiteral("52.37020"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("site-editor-lon"))->text(), QStringLiteral("4.89520"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("site-editor-coords"))->text(),
        QStringLiteral("Chosen: 52.3702°N, 4.8952°E · paste"));
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-editor-map")) != nullptr; }));
    saveShot(QStringLiteral("site-editor-new"));

    // A clipboard without a pair: the footer says so, the position stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("no place here"));
    clickInScroll(shown(QStringLiteral("site-editor-coord-clipboard")), QStringLiteral("site-editor-scroll"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("editor-footer-error")) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("editor-footer-error"))->text(),
        QStringLiteral("No valid coordinates on the clipboard"));
    // The failed attempt must not clear or replace what the link gave.
    EXPECT_EQ(editor->state().latitude, 52.3702);

    click(shown(QStringLiteral("site-editor-close")));
    ASSERT_TRUE(waitUntil([&] { return !page(QStringLiteral("new-site-page")); }));
}

// Walks from the second site to the third and back. The first step follows directly, the second
// has to pass the question about unsaved changes.
TEST_P(SiteEditorPageTest, StepsThroughTheSitesAndAsksOnlyAfterARealChange)
{
    const QList<UserSite> sites = run(api->listMySites(token));
    ASSERT_GE(sites.size(), 3);
    QStringList steppedTo;
    std::optional<bool> saved;
    SiteEditorRequest request;
    // Starting at index 1 leaves a neighbour on both sides, which is why at least three sites are
    // required.
    request.existing = sites.at(1);
    request.steps = sites;
    // Called with the site that the editor moved to, so the list records the steps in their order.
    request.onStep = [&](const UserSite &site) { steppedTo << site.id; };
    // The result arrives in saved when the editor closes. Until then it is empty, which the end of
    // the test uses to wait for the closing.
    auto opened = collectInto(showSiteEditorPage(*api, window.get(), window->session(), {}, request, clock), &saved);

    ASSERT_TRUE(waitUntil([&] { return loaded(page()); }));
    EXPECT_EQ(page()->state().name.text(), sites.at(1).name);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("site-editor-header"))->text(), QStringLiteral("Edit site"));
    EXPECT_FALSE(page()->state().hasUnsavedEdits());
    QWidget *stepRow = shown(QStringLiteral("site-step-row"));
    ASSERT_TRUE(stepRow);
    EXPECT_TRUE(stepRow->isAncestorOf(shown(QStringLiteral("site-step-up"))));

    // Right after opening: the step goes without a question.
    click(shown(QStringLiteral("site-step-down")));
    ASSERT_TRUE(waitUntil([&] { return loaded(page()) && page()->state().name.text() == sites.at(2).name; }));
    EXPECT_FALSE(shown(QStringLiteral("site-step-unsaved")));
    EXPECT_EQ(steppedTo, QStringList{sites.at(2).id});

    // Text in the paste and copy search fields alone is no edit.
    auto *paste = shown<QLineEdit>(QStringLiteral("site-editor-coord-paste"));
    // This text holds no coordinates, so the form's position does not change.
    pasteInto(paste, QStringLiteral("somewhere"));
    auto *search = shown<QLineEdit>(QStringLiteral("site-editor-copy-search"));
    clickInScroll(search, QStringLiteral("site-editor-scroll"));
    QTest::keyClicks(search, QStringLiteral("Vi"));
    EXPECT_FALSE(page()->state().hasUnsavedEdits());

    // A typed name: the step asks.
    auto *name = shown<QLineEdit>(QStringLiteral("site-editor-name"));
    clickInScroll(name, QStringLiteral("site-editor-scroll"));
    // Moves the cursor to the end, so that the typed text extends the name wherever the click had
    // put it.
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral(" North"));
    EXPECT_TRUE(page()->state().hasUnsavedEdits());
    click(shown(QStringLiteral("site-step-up")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-step-unsaved")) != nullptr; }));
    const QStringList texts = labelsUnder(shown(QStringLiteral("site-step-unsaved")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Save changes?"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("You changed this dive site. Save your changes before moving on?")))
        << texts.join(u'|').toStdString();
    saveShot(QStringLiteral("site-step-unsaved"));
    // A second request while the first runs does nothing.
    page()->stepTo(-1);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->findChildren<QWidget *>(QStringLiteral("site-step-unsaved")).size(), 1);

    // Discard steps without saving.
    click(shown(QStringLiteral("site-step-discard")));
    // Stepping up from index 2 leads back to index 1, and the name there is the stored one.
    ASSERT_TRUE(waitUntil([&] { return loaded(page()) && page()->state().name.text() == sites.at(1).name; }));
    EXPECT_EQ(steppedTo, (QStringList{sites.at(2).id, sites.at(1).id}));
    EXPECT_FALSE(page()->state().hasUnsavedEdits());

    click(shown(QStringLiteral("site-editor-close")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);
    // No PATCH for the third site means that the discarded name was not sent to the server. The
    // false result above says the same from the caller's side.
    EXPECT_TRUE(server->requests("PATCH", "/sites/" + sites.at(2).id.toStdString()).empty());
}

// The list leaves out the site being edited, so there is no position in it to step from. The
// editor must still open, without the step row.
TEST_P(SiteEditorPageTest, ASiteOutsideTheStepListOpensAlone)
{
    const QList<UserSite> sites = run(api->listMySites(token));
    ASSERT_GE(sites.size(), 2);
    std::optional<bool> saved;
    SiteEditorRequest request;
    request.existing = sites.at(0);
    // Everything but the first site, which is the one opened.
    request.steps = sites.mid(1);
    auto opened = collectInto(showSiteEditorPage(*api, window.get(), window->session(), {}, request, clock), &saved);
    ASSERT_TRUE(waitUntil([&] { return loaded(page()); }));
    EXPECT_FALSE(shown(QStringLiteral("site-step-row")));
    // Without stepping nothing counts as an edit.
    auto *name = shown<QLineEdit>(QStringLiteral("site-editor-name"));
    clickInScroll(name, QStringLiteral("site-editor-scroll"));
    QTest::keyClicks(name, QStringLiteral("x"));
    EXPECT_FALSE(page()->state().hasUnsavedEdits());
    click(shown(QStringLiteral("site-editor-close")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
}

// Follows a copy from the search to the filled form: typed letters, the delay, the hit, the
// request for its detail and the values taken from it.
TEST_P(SiteEditorPageTest, ACopyHitClickedFillsTheFormFromTheSitesDetail)
{
    const QList<UserSite> sites = run(api->listMySites(token));
    // The source needs both coordinates. Without them the coordinates line that the test waits for
    // after the click would not appear.
    const auto source = std::find_if(
        sites.begin(), sites.end(), [](const UserSite &site) { return site.latitude && site.longitude; });
    ASSERT_NE(source, sites.end());
    std::optional<bool> saved;
    auto opened = collectInto(
        showSiteEditorPage(*api, window.get(), window->session(), {}, SiteEditorRequest{}, clock), &saved);
    ASSERT_TRUE(waitUntil([&] { return loaded(page(QStringLiteral("new-site-page"))); }));
    SiteEditorPage *editor = page(QStringLiteral("new-site-page"));

    auto *search = shown<QLineEdit>(QStringLiteral("site-editor-copy-search"));
    clickInScroll(search, QStringLiteral("site-editor-scroll"));
    QTest::keyClicks(search, source->name.left(6));
    // The search waits for a pause in typing, and this moves the fake clock past it. Without the
    // step no hit would appear.
    clock.advance(SiteEditorState::copySearchDelay);
    const QString rowKey = QStringLiteral("site-editor-copy-") + source->id;
    ASSERT_TRUE(waitUntil([&] { return shown(rowKey) != nullptr; }));
    EXPECT_TRUE(shown(QStringLiteral("site-editor-copy-clear")));
    // Emptied after the hit is shown, so a detail request found below was caused by the click and
    // not by the search.
    server->clearLog();

    clickInScroll(shown(rowKey), QStringLiteral("site-editor-scroll"));
    ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", "/sites/" + source->id.toStdString()).empty(); }));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-editor-coords")) != nullptr; }));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("site-editor-name"))->text(), source->name);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("site-editor-copied"))->text(),
        QStringLiteral("Copied from %1 (own site)").arg(source->name));
    // Taking the hit ends the search: the field is emptied, and the hit and the clear button go
    // with it.
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(shown(rowKey));
    EXPECT_FALSE(shown(QStringLiteral("site-editor-copy-clear")));
    EXPECT_EQ(editor->state().latitude, source->latitude);
    // The source is kept along with the position, as with the pasted link, whose line ended in
    // "paste".
    EXPECT_EQ(editor->state().coordSource, QStringLiteral("copy"));
    saveShot(QStringLiteral("site-editor-copied"));

    click(shown(QStringLiteral("site-editor-close")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
}

// Runs the whole set once per theme, with themeName() supplying the readable part of the test
// names.
INSTANTIATE_TEST_SUITE_P(Themes, SiteEditorPageTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
