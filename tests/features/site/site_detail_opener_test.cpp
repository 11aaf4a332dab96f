// The site detail page behind the shell's site-card opener, as the dive
// editor's site information opens it for a catalogue site.

#include "features/dive_edit/new_dive_page.h"
#include "features/dive_edit/site_field.h"
#include "features/screen_waits.h"
#include "features/site/site_destinations.h"
#include "features/site/site_detail_page.h"
#include "features/site/state/site_detail_state.h"
#include "widgets/editor_window_test.h"
#include "widgets/suggest_field.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class SiteDetailOpenerTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<SiteDestinations>(); }

    std::optional<bool> saved;
    std::optional<QCoro::Task<void>> opened;
};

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
        return editor && !editor->state().hydrating && !editor->state().listsLoading;
    }));
    typeInto(QStringLiteral("dive-location"), QStringLiteral("Aliwal"));
    SuggestRow *hit = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (hit = shown<SuggestRow>(QStringLiteral("suggest-cat-aliwal"))) && nothingInFlight(); }));
    settleQueued();
    clickInScroll(shown<SuggestRow>(QStringLiteral("suggest-cat-aliwal")));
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
    ASSERT_TRUE(
        waitUntil([&] { return !shown(QStringLiteral("site-detail-page")) && !editor->state().openingSiteInfo; }));
    click(shown(QStringLiteral("new-dive-close")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
}

INSTANTIATE_TEST_SUITE_P(Themes, SiteDetailOpenerTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
