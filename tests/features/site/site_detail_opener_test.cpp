// The site detail page behind the shell's site-card opener, as the dive
// editor's site information opens it for a catalogue site.

#include "api/user_site.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/dive_edit/site_field.h"
#include "features/screen_waits.h"
#include "features/site/site_destinations.h"
#include "features/site/site_detail_page.h"
#include "features/site/site_detail_sections.h"
#include "features/site/state/site_detail_state.h"
#include "map/globe_selection.h"
#include "shell/app_shell.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/editor_window_test.h"
#include "widgets/suggest_field.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Runs the site page inside the full shell, reached from the dive editor or opened directly over
// it, once per theme. Each test keeps the running page task in the fixture and drives the widgets
// by object name, waiting for state and requests to settle between steps.
class SiteDetailOpenerTest : public EditorWindowTest
{
protected:
    // Gives the shell the site feature's destinations, so the site-card opener leads to the detail
    // page and not to the placeholder the first test checks for.
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<SiteDestinations>(); }

    // Stays empty until the editor's task finishes, which makes it the sign that the editor has
    // closed.
    std::optional<bool> saved;
    std::optional<QCoro::Task<void>> opened;
};

// Walks the whole round trip: pick a catalogue site in the editor, open its information, go back,
// and close the editor.
TEST_P(SiteDetailOpenerTest, SiteInformationOfACatalogueSiteOpensTheSitePage)
{
    GlobeMarkerFields marker;
    marker.siteId = QStringLiteral("cat-aliwal");
    marker.layer = QStringLiteral("catalog");
    marker.label = QStringLiteral("Aliwal Shoal");
    marker.position = {-30.259, 30.83};
    NewDiveOptions options;
    options.sites = {marker};
    opened.emplace(collectInto(showNewDivePage(*api, window.get(), window->session(), options), &saved));
    NewDivePage *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        editor = shown<NewDivePage>(QStringLiteral("new-dive-page"));
        // Typing waits until the editor has filled its fields and loaded its lists.
        return editor && !editor->state().hydrating && !editor->state().listsLoading;
    }));
    typeInto(QStringLiteral("dive-location"), QStringLiteral("Aliwal"));
    SuggestRow *hit = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (hit = shown<SuggestRow>(QStringLiteral("suggest-cat-aliwal"))) && nothingInFlight(); }));
    settleQueued();
    // The row is looked up again instead of using the earlier pointer, since the suggestions may
    // have been rebuilt while queued work ran.
    clickInScroll(shown<SuggestRow>(QStringLiteral("suggest-cat-aliwal")));
    // The information button is awaited because it shows only after the picked site has been taken
    // into the field.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-location-info")) != nullptr; }));
    clickInScroll(shown<QToolButton>(QStringLiteral("dive-location-info")));

    SiteDetailPage *page = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (page = shown<SiteDetailPage>(QStringLiteral("site-detail-page"))) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("placeholder-site-card")));
    EXPECT_EQ(page->state().siteId(), QStringLiteral("cat-aliwal"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-detail-conditions-watch")) != nullptr; }));
    saveShot(QStringLiteral("site-detail-from-dive-editor"));

    click(shown(QStringLiteral("site-detail-back")));
    // Both conditions matter: the page must be gone and the editor must have finished its own
    // opening step before its close button is used.
    ASSERT_TRUE(
        waitUntil([&] { return !shown(QStringLiteral("site-detail-page")) && !editor->state().openingSiteInfo; }));
    click(shown(QStringLiteral("new-dive-close")));
    // Any result will do, saved or not; the wait ensures the editor's task has ended before
    // teardown.
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
}

TEST_P(SiteDetailOpenerTest, AnOwnSiteOverTheShellInksItsSharesAndALinkReloadsTheGlobe)
{
    server->seedDemoLogbook(demoEmail);
    SiteSelection own;
    // The site is found by name because its id is only known from the server's answer.
    for (const UserSite &site : run(api->listMySites(token))) {
        if (site.name == QLatin1String("Blue Hole Dahab")) {
            own.siteId = site.id;
            own.position = {site.latitude.value_or(0), site.longitude.value_or(0)};
        }
    }
    // Without a match the id stays empty, and the test stops before opening a page for no site.
    ASSERT_FALSE(own.siteId.isEmpty());
    own.layer = QStringLiteral("own");
    own.name = QStringLiteral("Blue Hole Dahab");
    opened.emplace(showSiteDetailPage(*api, window.get(), window->session(), own, {}, nullptr));
    SiteDetailPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = shown<SiteDetailPage>(QStringLiteral("site-detail-page"));
        // The share name is part of the wait because the colour check below needs its label.
        return page && !page->state().loading() && shown(QStringLiteral("site-detail-share-name")) && nothingInFlight();
    }));

    // The buddy's share reads in the theme's ink, as the page's own dives do.
    const auto *name = shown<QLabel>(QStringLiteral("site-detail-share-name"));
    ASSERT_TRUE(name);
    // The expected ink comes from the theme the page is under, so the same line checks both light
    // and dark.
    EXPECT_EQ(name->palette().color(QPalette::WindowText), VelkoSurfaces::target(page).ink);

    // Linking to the catalogue asks the globe for its pins again.
    const int reloads = window->findChild<AppShell *>()->selection().reloadCount();
    auto *link = shown<QAbstractButton>(QStringLiteral("site-detail-link-catalog"));
    ASSERT_TRUE(link);
    clickInScroll(link, QStringLiteral("site-detail-scroll"));
    LinkCatalogDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window->findChild<LinkCatalogDialog *>()) && dialog->isVisible(); }));
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("link-catalog-search")), QStringLiteral("Bells"));
    QWidget *first = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The first result is read only once the search has ended, so a row from an earlier
        // keystroke is not clicked.
        return !dialog->searching() && (first = dialog->findChild<QWidget *>(QStringLiteral("link-catalog-result-0")))
            && first->isVisible();
    }));
    click(first);
    QWidget *confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = shown(QStringLiteral("link-catalog-confirm-link"))) != nullptr; }));
    click(confirm);
    ASSERT_TRUE(waitUntil([&] {
        // Linking moves the page to another site id. The wait needs that new site loaded as well
        // as the globe reloaded, in whichever order they come.
        return page->state().siteId() != own.siteId && !page->state().loading()
            && window->findChild<AppShell *>()->selection().reloadCount() > reloads;
    }));
    // The private site is still the diver's.
    bool kept = false;
    for (const UserSite &site : run(api->listMySites(token)))
        kept = kept || site.id == own.siteId;
    EXPECT_TRUE(kept);
}

// Each test above runs twice, once per theme, with the theme in its name.
INSTANTIATE_TEST_SUITE_P(Themes, SiteDetailOpenerTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
